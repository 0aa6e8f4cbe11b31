#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <variant>
#include <vector>

namespace platform {

namespace detail {
struct XlsxWorkbookData;
}

/// A value of XlsxWorkbook::writeBlock: nothing (the cell is emptied, its style kept), a number or
/// a text.
using XlsxValue = std::variant<std::monostate, double, QString>;

/// An .xlsx or .xlsm workbook opened to be filled: the engine behind report templates and the
/// result export's template form. It edits the package in place of a spreadsheet program: sheets
/// are listed, added, copied, deleted and renamed, blocks of cells are copied as a spreadsheet
/// copies them, cells are written, and the package is saved under a name. Every part it does not
/// edit (styles, shared strings, drawings, images, printer settings, macros) goes back unchanged;
/// the calculation chain is dropped and the workbook asks for a full recalculation when opened.
///
/// Sheets are numbered from 0 in tab order; rows and columns are 0-based. A sheet's XML is read
/// only when the sheet is first edited, and written once per save. Functions that can fail
/// return false and put a sentence for the user into *error (which may be null).
class XlsxWorkbook {
public:
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxCellText = 32767;
    static constexpr int MaxSheetName = 31;
    /// What open() reads at most: a small package can expand to gigabytes, so a part larger than
    /// MaxPartBytes, parts larger than MaxPackageBytes in all, or a part over a megabyte that
    /// expands to more than MaxExpansion times its compressed size is refused before it is read.
    static constexpr qint64 MaxPartBytes = qint64(256) << 20;
    static constexpr qint64 MaxPackageBytes = qint64(512) << 20;
    static constexpr int MaxExpansion = 200;

    XlsxWorkbook();
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    /// Reads the package FileName; on failure the workbook stays as it was.
    bool open(const QString& fileName, QString* error);
    /// Starts a new workbook of one empty sheet named SheetName ("Sheet1" when empty).
    void createNew(const QString& sheetName = QString());

    int sheetCount() const;
    QStringList sheetNames() const;
    /// The sheet named Name without regard to letter case, or -1.
    int sheetIndex(const QString& name) const;
    /// Why Name cannot name a sheet of this workbook (empty, too long, a character of []:*?/\,
    /// quotes at either end, or the name of another sheet than Except in any letter case); empty
    /// when it can.
    QString sheetNameError(const QString& name, int except = -1) const;

    /// Adds an empty sheet before Position (sheetCount(): at the end).
    bool addSheet(int position, const QString& name, QString* error);
    /// Copies sheet From with its cells, drawings and sheet-level names before Position.
    bool copySheet(int from, int position, const QString& name, QString* error);
    bool deleteSheet(int index, QString* error);
    bool renameSheet(int index, const QString& name, QString* error);
    int activeSheet() const;
    void setActiveSheet(int index);
    /// The cell selected when the sheet is shown.
    void setSelectedCell(int sheet, int row, int column);

    /// Copies the block of Rows x Columns cells at (Top, Left) of Sheet so that its corner lands
    /// on (Row, Column): values, formulas with relative references shifted, styles, merged ranges
    /// inside it, and the heights of its rows (moving down) or widths of its columns (across).
    bool copyBlock(int sheet, int top, int left, int rows, int columns, int row, int column, QString* error);
    /// Writes Text as a text cell whatever it starts with; true when it was cut to MaxCellText.
    /// The cell keeps its style. Positions must be on the sheet.
    bool writeText(int sheet, int row, int column, const QString& text);
    void writeNumber(int sheet, int row, int column, double value);
    /// Writes a rectangle of Rows x Columns values given row by row; cells that receive no value
    /// (monostate, or past the end of Values) are emptied and keep their style.
    bool writeBlock(int sheet, int top, int left, int rows, int columns, const std::vector<XlsxValue>& values,
                    QString* error);
    void setColumnWidth(int sheet, int column, double width);

    /// Saves the workbook to FileName through a temporary file beside it that replaces FileName
    /// only when complete; a failure leaves an existing file as it was.
    bool save(const QString& fileName, QString* error);

private:
    bool loadSheet(int index, QString* error);
    std::unique_ptr<detail::XlsxWorkbookData> d;
};

}  // namespace platform
