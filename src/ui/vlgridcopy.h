#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

// The clipboard text of the data grids: selected records as tab-separated lines, and the
// reverse, lines of such text as new records. Both grids share these, so a block copied from
// either grid pastes back into either. Interface thread only (they walk a live data set).

namespace db {
class DataSet;
}

/// What a grid copies from its selection. Start and End are positions in Order (0-based, in
/// either order); Whole takes every visible field instead. Order is the fields in the grid's
/// order (empty: the data set's field order); Visible is per field of the data set (a missing
/// entry counts as visible).
struct TGridCopyRange {
    int Start = 0;
    int End = 0;
    bool Whole = false;
    std::vector<bool> Visible;
    std::vector<int> Order;
};

/// The value of a field as the copy writes it, before quoting: dates in the program's formats
/// and BIT as a number (as the grid shows them), other values the server's text, NULL empty.
QString GridFieldText(const db::DataSet& DataSet, qsizetype Row, int Field);

/// Quotes a value that holds a TAB, LF, CR or double quote, inner quotes doubled and line breaks
/// kept as they are. Other values are returned unchanged (blanks kept).
QString QuoteGridValue(const QString& Value);

/// The text of the records named by Bookmarks (data-set order), one line per record; lines end
/// in CR LF only when there is more than one record. The data set's current record is left
/// where it was. A bookmark the data set no longer knows is skipped.
QString GridCopyText(const db::DataSet& DataSet, const std::vector<QByteArray>& Bookmarks,
                     const TGridCopyRange& Range);

/// A large clipboard text is written once from start to end into fresh memory: with huge pages
/// the kernel maps it in 2 MiB steps instead of taking a page fault every 4 KiB. A hint for
/// the whole 2 MiB pages inside Data's Bytes; failure is harmless.
void PreferHugePages(void* Data, size_t Bytes);

/// Splits pasted text into records of values, reading exactly the quoting QuoteGridValue
/// writes: a value that starts with a double quote runs to the quote that is not doubled, a
/// doubled quote inside stays one quote. CR LF and LF end a record; a lone CR outside quotes
/// stays in the value. A last line without a line end still counts as a record.
std::vector<QStringList> ParseGridPaste(const QString& Text);

/// Whether Text is tabular (holds CR LF or TAB); other text is pasted into the cell editor.
bool IsTabularPaste(const QString& Text);

/// Inserts one record per pasted line, the first at the current position and each next one
/// after it, so they stand in the order pasted; fields in field order through their text;
/// values beyond the last field are dropped. Every record is posted, the last one too, which
/// stays the current record. Errors of the data set propagate; records posted before them stay.
void PasteGridRecords(db::DataSet& DataSet, const QString& Text);
