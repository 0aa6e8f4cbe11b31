#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace db {
class DataSet;
}

/// What the statistics dialog runs on one table.
enum class TAnalyzeMode { Statistics, CreateHistogram, DropHistogram };

/// One table of a statement: its database (empty: unqualified) and name.
struct TAnalyzeTable {
    QString Database;
    QString Name;
};

/// "analyze table" and the tables, each as its quoted database, "." and quoted name, joined by
/// ","; for a histogram mode (Tables holds one table), " update histogram on " or
/// " drop histogram on " and the quoted Columns joined by "," without blanks, creation ending
/// with " with " + Buckets + " buckets".
/// MariaDB (told by the server's version text) keeps histograms in mysql.column_stats and builds
/// them with its statistics of the columns: "analyze table t persistent for columns (…) indexes
/// ()" under "set statement", with histogram_type JSON_HB and histogram_size Buckets to create,
/// histogram_size 0 (statistics kept, histogram gone) to drop.
QString AnalyzeTableSQL(const QList<TAnalyzeTable>& Tables, TAnalyzeMode Mode = TAnalyzeMode::Statistics,
                        const QStringList& Columns = {}, const QString& Buckets = {}, bool MariaDB = false);
/// The most buckets a histogram of the server can have.
int MaxHistogramBuckets(bool MariaDB);

/// The rows of an ANALYZE result whose Msg_type (third column) is "Error", each as its Table
/// (first column), ": " and its Msg_text (fourth column), in the server's order; reads the
/// whole result. A server reports a table it cannot analyse this way, not by an error.
QStringList AnalyzeErrorRows(db::DataSet& Result);
