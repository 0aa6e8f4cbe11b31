#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The storage options and partitioning of a table as plain values, and the CREATE TABLE lines
// written from them. No widgets: the storage frame fills these from its controls.

/// The partitioning kinds the storage frame edits, in the order of its kind list.
enum TStorageType {
    ptNormal,
    ptHash,
    ptLinearHash,
    ptKey,
    ptLinearKey,
    ptRange,
    ptList,
    ptSubRangeHash,
    ptSubRangeLinearHash,
    ptSubRangeKey,
    ptSubRangeLinearKey,
    ptSubListHash,
    ptSubListLinearHash,
    ptSubListKey,
    ptSubListLinearKey,
};
constexpr int StorageTypeCount = ptSubListLinearKey + 1;

QString StorageTypeCaption(TStorageType Kind);
/// The kind whose caption is Caption; ptNormal when none is.
TStorageType StorageTypeOfCaption(const QString& Caption);
/// The partition and subpartition method words ("range", "linear key"); empty for none.
std::pair<QString, QString> StorageMethodWords(TStorageType Kind);
/// The kind of the catalog's partition_method and subpartition_method (any case, blanks
/// trimmed); ptNormal for no partitioning and for every method the frame does not model
/// (RANGE COLUMNS, LIST COLUMNS, SYSTEM_TIME).
TStorageType StorageTypeOfMethods(const QString& Method, const QString& SubMethod);

bool IsHashKeyKind(TStorageType Kind);
bool IsRangeKind(TStorageType Kind);
bool IsListKind(TStorageType Kind);
bool IsSubPartitionKind(TStorageType Kind);

/// The default character set of a SHOW CREATE TABLE text, lower case: the text after
/// "DEFAULT CHARSET=" (any case) up to the first white space or the end; empty without it.
QString CharsetOfCreateTable(const QString& CreateText);
/// The partition clause of a SHOW CREATE TABLE text as the server wrote it, from its
/// "PARTITION BY" to the end (a MySQL version comment around it taken off); empty without one.
QString PartitionClauseOfCreateTable(const QString& CreateText);

/// STATS_PERSISTENT, STATS_AUTO_RECALC and STATS_SAMPLE_PAGES of a create_options text.
struct TStatsOptions {
    bool Persistent = false;
    bool AutoRecalc = false;
    int SamplePages = 0;  // 0: absent or not a number
};
TStatsOptions StatsOfCreateOptions(const QString& CreateOptions);

struct TStorageOptions {
    QString Engine;
    QString Charset;
    QString KeyBlockSize = QStringLiteral("0");
    QString RowFormat;
    bool InnoDB = true;  // the statistics lines are written for InnoDB only
    bool StatsPersistent = false;
    bool StatsAutoRecalc = false;
    QString StatsSamplePages;  // written when not empty
    /// A check box cannot say "the server's default": the statistics lines and the row format
    /// are written only where the table had them or the user chose them.
    bool WriteStatsPersistent = true;
    bool WriteStatsAutoRecalc = true;
    bool WriteRowFormat = true;
    /// The table's collation when it is not its character set's default; empty otherwise.
    QString Collation;
};
/// "engine = …", "character set = …", "key_block_size = …", the row format when given, and
/// for InnoDB the statistics lines.
QStringList StorageOptionLines(const TStorageOptions& Options);

struct TPartitionLine {
    QString Name;
    QString Bound;  // the upper bound of a range partition or the value list of a list one
    QString Comment;
    bool WriteComment = false;  // also an empty comment: the user cleared a stored one
};
struct TSubPartitionLine {
    QString Partition;  // the partition it belongs to
    QString Name;
    QString Comment;
    bool WriteComment = false;
};

/// The partition clause of Kind: "partition by …", "subpartition by …" and the partition list
/// in parentheses; nothing for ptNormal. Partitions without a name are passed over; a partition
/// of a subpartitioned kind with no subpartition line gets no subpartition block. Comments are
/// quoted for a session that reads backslashes as BackslashEscapes says.
QStringList PartitionClauseLines(TStorageType Kind, const QString& Expression, const QString& SubExpression,
                                 const std::vector<TPartitionLine>& Partitions,
                                 const std::vector<TSubPartitionLine>& SubPartitions, bool BackslashEscapes = true);
