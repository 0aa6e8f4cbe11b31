#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QFile;
class QIODevice;
struct TScriptOption;

namespace db {
class Connection;
}

// The rows of a table as INSERT statements, apart from the table window: where a table's data
// file lies and how one statement per row is written. No widgets; the window's GetScript
// supplies the column list, the target and the output.

/// Whether a table of Engine (as SHOW CREATE TABLE names it, any case) keeps its own rows. A
/// MERGE table's rows live in its member tables, a FEDERATED, SPIDER or CONNECT table's on
/// another server or in a file, and a BLACKHOLE table keeps none: rows written into such a table
/// as a script runs would land a second time where they already are, or nowhere.
bool EngineKeepsOwnRows(const QString& Engine);

/// Where the INSERT statements of one table go when they do not go into the script itself.
struct TDataFile {
    /// The folders to make (when missing), outermost first.
    QStringList Folders;
    QString FileName;
    /// True: an existing file is appended to (one file shared by every table of a run);
    /// false: the file is created anew.
    bool Append = false;
};

/// The data file of Database.Table for the options' InsertMode 1 or 2 and Dir, below Option.Path
/// (a separator is put after it when it has none). DatabasesFirst: the object tree shows
/// databases before object types. Each name passes SanitizeFileName, so a table named "../x"
/// stays inside the output folder. Throws EFileError for any other InsertMode.
TDataFile DataFileFor(const TScriptOption& Option, bool DatabasesFirst, const QString& Database, const QString& Table);

/// Opens the data file (making its folders first; a folder that cannot be made is noticed when
/// the file cannot be opened). Throws EFileError when the file cannot be opened for writing.
void OpenDataFile(const TDataFile& File, QFile& Device);

/// What one table's INSERT statements are made of.
struct TInsertStatementShape {
    /// The text after "insert into ": schema prefix and table, quoted as needed.
    QString Target;
    /// The columns written, quoted as needed; the SELECT reads these same columns.
    QStringList Columns;
    /// The table read, quoted ("schema.table").
    QString Source;
};

/// Reads Shape's columns from Shape.Source on Connection, row by row without keeping the rows,
/// and writes one statement per row:
///   "insert into " + Target + "(" + columns joined by "," + ") values(" + values joined by
///   "," + ")" and then a line ";",
/// where a new line starts after any value (with its comma) that leaves the line longer than 70
/// characters, so ")" may stand alone on the last line. Lines end in CR LF. Values: NULL as
/// null; numbers as the server sends them; binary strings, BLOBs, BIT and geometry as hex
/// literals (an empty one as ''); everything else as a quoted string escaped by the client
/// library for the session (quote, backslash, NUL, CR, LF, Ctrl-Z), an empty string as ''.
/// A string value of more than a mebibyte is gathered first in a variable (@vlm_value1, …)
/// by statements of a mebibyte each, which the INSERT names (a text value converted back into
/// the session's character set) and which is emptied after it: no statement passes a client's
/// packet limit. The rows are read with the session at UTC (its zone put back after) and
/// written between "start transaction" and "commit"; a table with TIMESTAMP columns sets
/// time_zone to '+00:00' before them and back after, as the server's dump tool does.
///
/// Output is called once, when the first row has arrived, and gives the device the statements
/// go to; a table without rows calls it never. Text goes into a QBuffer as UTF-16LE and into any
/// other device in the encoding of the option Encoding, never with a byte-order mark. Returns
/// the rows written. A server error while reading ends the statements after the rows already
/// written (they reach the device) and leaves as db::DatabaseError; the connection is usable
/// again afterwards.
qint64 WriteInsertStatements(db::Connection& Connection, const TInsertStatementShape& Shape,
                             const std::function<QIODevice&()>& Output);
