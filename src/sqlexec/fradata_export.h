#pragma once

#include "core/vloption.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class DataSet;
}

/// The exports of a result set: every record of a data set to a CSV file, to clipboard text or
/// to a new .xlsx workbook. No widgets here: the frame's handlers ask, refresh and report.

/// How a running export reports and learns that the user wants it to stop. Both may be empty.
struct TExportProgress {
    /// Called with (records done, total) now and then.
    std::function<void(qsizetype, qsizetype)> Step;
    /// Polled every 64 records; true ends the export with what is done.
    std::function<bool()> Cancelled;
};

struct TExportResult {
    qsizetype Records = 0;  ///< records written
    bool Interrupted = false;
    int CutValues = 0;      ///< workbook cells cut to the longest text a cell holds
    bool Overflow = false;  ///< the records passed the sheet's last row or column: nothing written
};

/// The text a field exports as: BLOB and narrow memo empty, binary as upper-case hexadecimal
/// digits (two per byte), dates in the program's format, NULL empty, others their text.
QString ExportValueText(const db::DataSet& Data, qsizetype Row, int Field);
/// The title of each field: display names, or Comment(name) where it gives a non-empty text;
/// empty for tmNone.
QStringList ExportTitles(const db::DataSet& Data, TTitleMode Mode,
                         const std::function<QString(const QString&)>& Comment);
/// A value for a tab-separated paste: a value holding TAB, LF, CR or '"' has its line breaks
/// made LF and is put in double quotes with inner ones doubled; others stay as they are.
QString ClipboardQuoted(const QString& Value);
/// True when a CSV value must be quoted under "必要なときのみ囲う": it holds a comma, a double
/// quote, an ASCII white-space character or the ideographic space.
bool CSVNeedsQuotes(const QString& Value);

struct TCSVOptions {
    int Quotation = 0;  ///< 0 every value, 1 character columns, 2 when needed
    bool CRLF = true;
    int Encoding = 2;   ///< the option Encoding's numbers
    QStringList Titles; ///< empty: no title line
};
/// Writes every record of Data to FileName, created or replaced, without a byte-order mark: the
/// records it holds, then those still streaming from the server, read into Data a block at a
/// time and written as they come; the text goes to the file once per 65536 records or 1 MiB of
/// text, whichever comes first. Past the data set's memory budget only the rows it keeps are
/// written. The file takes its name only at the end (after Esc too, with the records so far):
/// EFileError when it cannot be created or written and db::DatabaseError when the rows stop
/// coming leave a file of that name as it was.
TExportResult WriteCSV(db::DataSet& Data, const QString& FileName, const TCSVOptions& Options,
                       const TExportProgress& Progress);

/// The clipboard text of every record: the titles (when not empty) joined by Separator, not
/// quoted, then each record's values with ClipboardQuoted; CR LF after each line. Every record
/// is read into Data, a block at a time, and written as it arrives; after a stop the rest is
/// still read, not written.
QString ClipboardExportText(db::DataSet& Data, QChar Separator, const QStringList& Titles,
                            const TExportProgress& Progress, TExportResult* Result);

struct TXlsxOptions {
    QString SheetName;
    bool Horizontal = false;  ///< records as columns
    int StartRow = 0;         ///< 0-based
    int StartCol = 0;
    bool NumbersAsText = false;
    QStringList Titles;       ///< empty: no title cells
    /// A template workbook to fill instead of a new one, when it exists as a file; the sheet
    /// is then found by name without regard to case, or added, or the active one.
    QString FormFile;
};
/// The records of a result of Records records and Fields fields fit a sheet from the start cell.
bool XlsxFits(qsizetype Records, int Fields, const TXlsxOptions& Options);
/// Writes every record of Data (every one it keeps, past its memory budget) to a new workbook
/// FileName, or to FileName filled from the template Options.FormFile: the records it holds,
/// then those still streaming from the server, read into Data a block at a time and written as
/// they come. Returns the failure's text in *Error (empty on success). A record that would pass
/// the sheet's last row (or column, records as columns) gives up the workbook: Overflow, no
/// record written, a file of that name as it was; so does db::DatabaseError when the rows stop
/// coming. After Esc the workbook is saved with the records so far.
TExportResult WriteXlsx(db::DataSet& Data, const QString& FileName, const TXlsxOptions& Options,
                        const TExportProgress& Progress, QString* Error);

/// The text telling that an export was stopped after Records records.
QString ExportInterruptedText(qsizetype Records);
