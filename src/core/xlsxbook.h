#pragma once

#include <QByteArrayView>
#include <QString>

#include <memory>

/// A new .xlsx workbook written cell by cell through libxlsxwriter, one sheet. In constant-memory
/// mode each row goes to disk when a later row is started, so rows must be written in ascending
/// order (cells within a row in any order) and memory stays flat whatever the size; without it
/// cells may come in any order and the whole sheet is held until Close().
/// Cell positions are 0-based. Failures are kept, not thrown: Close() returns the first one.
class TXlsxBook {
public:
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    /// The most characters a cell holds; longer texts are cut to it.
    static constexpr int MaxCellText = 32767;

    /// A new workbook for FileName with one sheet named SheetName, or the default name when it
    /// is empty. It is written beside FileName and takes that name (replacing a file of that
    /// name) only when Close() succeeds: until then, and after a failure or Abandon(), a file
    /// of that name stays as it was.
    TXlsxBook(const QString& FileName, const QString& SheetName, bool ConstantMemory = true);
    ~TXlsxBook();
    TXlsxBook(const TXlsxBook&) = delete;
    TXlsxBook& operator=(const TXlsxBook&) = delete;

    bool IsOpen() const;
    /// A column's width in characters and whether its cells are text ("@").
    void SetColumn(int Column, double Width, bool Text);
    /// A row's cells are text ("@"); before any cell of the row is written.
    void SetTextRow(int Row);
    /// Writes Text as a text cell; true when it had to be cut to MaxCellText.
    bool WriteText(int Row, int Column, const QString& Text);
    /// The same for non-empty text already in valid UTF-8 of at most MaxCellText bytes (so it
    /// needs no cut), without a detour through UTF-16.
    void WriteUtf8(int Row, int Column, QByteArrayView Text);
    void WriteNumber(int Row, int Column, double Value);
    /// Saves and closes the workbook; the first failure's text, empty on success.
    QString Close();
    /// Gives the workbook up: nothing is saved (the destructor does the same without Close()).
    void Abandon();

private:
    struct TPrivate;
    std::unique_ptr<TPrivate> d;
};

/// Makes way for a new workbook FileName: an existing file of that name is removed and its folder
/// made. The failure's text; empty when the workbook can be written.
QString MakeWayForWorkbook(const QString& FileName);

/// Whether a number cell gives back the value Decimal (an optional sign, digits, an optional point
/// and digits: an integer or decimal as the server writes it). A cell holds a double: every value
/// of at most 15 significant digits comes back from it, and every integer up to 2^53 in size; the
/// rest (BIGINT UNSIGNED's top, long DECIMALs) would lose digits and belongs in a text cell. True
/// for text of any other shape, which this cannot judge.
bool XlsxNumberKeepsDigits(QByteArrayView Decimal);

/// The column letters of a 0-based column: 0 "A", 25 "Z", 26 "AA", 255 "IV".
QString XlsxColumnName(int Column);
