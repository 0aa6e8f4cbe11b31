#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class DataSet;
}

// The performance window without its widgets: the statistics queries, the list rows made from
// their results, the snapshot files (names, dates, content) and the values and increments the
// snapshot columns show. Snapshot names are KIND + CONN + "yyyyMMddHHmm" [+ two digits] + ".log"
// in the folder "stat/" of the data folder. Interface thread only (G_sDataDir is read by the
// callers, not here).

/// The tabs of the window, in their order.
enum TStatTab { stTable, stMemory, stFile };

/// The kind part of a snapshot name: "SEGSTAL" or "SEGSTOB" (table tab, Grouping 0 or 1),
/// "MEMSTAT", "FILSTAT".
QString StatKindName(TStatTab Tab, int Grouping);

/// The connection part of a snapshot name: the connection's SID without the characters a file
/// name may not hold.
QString StatConnName(const QString& SID);

/// True when Name (no folder) is Kind, Conn, twelve digits that are a date to the minute,
/// optionally two more digits, and ".log": a connection whose SID extends Conn ("…:3306" beside
/// "…:330" or "…:33") is not matched.
bool IsSnapshotFileName(const QString& Name, const QString& Kind, const QString& Conn);

/// The names (no folder) of Folder's snapshot files of Kind and Conn, ascending: oldest first.
QStringList SnapshotFiles(const QString& Folder, const QString& Kind, const QString& Conn);

/// The last LogCount names of Files (ascending); none for LogCount 0 or less.
QStringList NewestSnapshots(const QStringList& Files, int LogCount);

/// A snapshot's date label "yy/MM/dd HH:mm" from the twelve characters after Kind (seven
/// characters) and Conn; empty when they are not a date.
QString SnapshotFileDate(const QString& FileName, const QString& Conn);

/// The path of a new snapshot saved at Now: Folder, Kind, Conn, Now to the minute and ".log";
/// "01", "02", … before ".log" when that file exists.
QString NewSnapshotPath(const QString& Folder, const QString& Kind, const QString& Conn, const QDateTime& Now);

/// One line of a snapshot file: a row's key and its value.
struct TSnapshotLine {
    QString Key;
    QString Value;
};

/// The file's bytes: UTF-8 with a byte-order mark, each line key TAB value CR LF.
QByteArray SnapshotFileBytes(const QList<TSnapshotLine>& Lines);
/// The lines of a file's bytes: split at the first TAB (a line without one has an empty key);
/// a byte-order mark and CR LF or LF line ends are taken off.
QList<TSnapshotLine> ParseSnapshot(const QByteArray& Bytes);
/// Writes the file, making its folder. The failure's text; empty on success.
QString WriteSnapshotFile(const QString& Path, const QList<TSnapshotLine>& Lines);

/// The list's rows as their cell texts.
using TStatRow = QStringList;

/// How a tab lays out its rows: the leading result fields shown, the cells that make a row's
/// key (the leading cells and the statistic's name), the "現在値" column and the first snapshot
/// column.
struct TStatLayout {
    int Leading = 3;
    int KeyCells = 4;
    int ValueColumn = 4;
    int FirstSnapshot = 5;
};
TStatLayout StatLayoutOf(TStatTab Tab);

/// A row's key: its first KeyCells cells concatenated without separator.
QString StatRowKey(const TStatRow& Row, int KeyCells);

/// The lines a save writes: each row's key and its ValueColumn cell, in row order.
QList<TSnapshotLine> SnapshotLinesOf(const QList<TStatRow>& Rows, int KeyCells, int ValueColumn);

/// The rows of the list by their keys, built once per reload and shared by every snapshot
/// column. Rows that share a key take the lines of that key in their order.
class TStatKeyIndex {
public:
    TStatKeyIndex(const QList<TStatRow>& Rows, int KeyCells);
    // The table's keys point into FKeyBytes.
    TStatKeyIndex(const TStatKeyIndex&) = delete;
    TStatKeyIndex& operator=(const TStatKeyIndex&) = delete;

    /// Puts the value of each line of a snapshot file's bytes (as ParseSnapshot reads them) into
    /// column Column of the row of its key, whatever the order of rows and lines; lines without
    /// a row are skipped.
    void Fill(QList<TStatRow>& Rows, int Column, const QByteArray& File) const;

private:
    QByteArrayView KeyOf(qsizetype Row) const;

    /// Every row's key as UTF-8, one after the other in row order (row r's from FKeyEnd[r - 1]
    /// to FKeyEnd[r]), so that a file's keys are compared without decoding them. A file saved
    /// from the same list has its lines in row order, and a line whose key is that of the row
    /// after the last one filled needs no lookup.
    QByteArray FKeyBytes;
    QList<qsizetype> FKeyEnd;
    /// The first row of each key; the keys are views into FKeyBytes.
    QHash<QByteArray, int> FFirst;
    /// Rows whose key no other row has.
    std::vector<bool> FUnique;
    /// The next row with the same key; -1 after the last.
    QList<int> FNext;
};

/// The increments: for every column from First up to the second-to-last, left to right, each
/// cell becomes itself minus its right neighbour, as 64-bit integers (a text that is not an
/// integer counts as 0). The last column keeps its value.
void ApplyIncrements(QList<TStatRow>& Rows, int First, int ColumnCount);

/// The statement that lists the statistic columns of the table tab.
QString StatItemsSQL();
/// The table tab's statement over Columns (the checked statistics, in order): Grouping 0 sums
/// per schema (":OWNER" only when SchemaFilter), Grouping 1 lists each table and index
/// (":OWNER", ":NAME", ":IXNAME"). Empty when Columns is empty.
QString TableStatSQL(const QStringList& Columns, int Grouping, bool SchemaFilter);
/// The memory and file tabs' statements.
QString MemoryStatSQL();
QString FileStatSQL();

/// The list rows of a result (read completely first): for every record, one row per field from
/// the fourth on: the first Leading fields as text (NULL as ""), the field's name, its value as
/// the server sent it, and Snapshots empty cells.
QList<TStatRow> StatRowsOf(db::DataSet& Data, int Leading, int Snapshots);
