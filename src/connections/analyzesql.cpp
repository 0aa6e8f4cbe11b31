/*
 * Builds the text of an ANALYZE TABLE statement for MySQL or MariaDB and picks the error rows out
 * of a result. Nothing here sends the text: running it is left to the caller, and the row reader
 * takes an open data set.
 */
#include "connections/analyzesql.h"

#include "core/vlstrutil.h"
#include "db/dataset.h"

QString AnalyzeTableSQL(const QList<TAnalyzeTable>& Tables, TAnalyzeMode Mode, const QStringList& Columns,
                        const QString& Buckets, bool MariaDB)
{
    QStringList names;
    for (const TAnalyzeTable& t : Tables) {
        // Qualified: the session's current database need not be the table's.
        const QString prefix = t.Database.isEmpty() ? QString() : QuoteIdentifierIfNeeded(t.Database) + u'.';
        names << prefix + QuoteIdentifierIfNeeded(t.Name);
    }
    QString sql = QStringLiteral("analyze table ") + names.join(u',');
    // Columns and Buckets are not looked at in this mode, and the text is the same for both
    // servers.
    if (Mode == TAnalyzeMode::Statistics)
        return sql;
    QStringList quoted;
    for (const QString& c : Columns)
        quoted << QuoteIdentifierIfNeeded(c);
    if (MariaDB) {
        // The setting holds for this one statement: the session's own stays as it was.
        const QString setting = Mode == TAnalyzeMode::CreateHistogram
                                    ? QStringLiteral("histogram_type = 'JSON_HB', histogram_size = ") + Buckets
                                    : QStringLiteral("histogram_size = 0");
        // Table t, columns a and b and Buckets 100 give "set statement histogram_type = 'JSON_HB',
        // histogram_size = 100 for analyze table t persistent for columns (a,b) indexes ()"; the
        // empty index list keeps index statistics out of the run.
        return QStringLiteral("set statement ") + setting + QStringLiteral(" for ") + sql
               + QStringLiteral(" persistent for columns (") + quoted.join(u',') + QStringLiteral(") indexes ()");
    }
    sql += (Mode == TAnalyzeMode::CreateHistogram ? QStringLiteral(" update histogram on ")
                                                   : QStringLiteral(" drop histogram on "))
           + quoted.join(u',');
    if (Mode == TAnalyzeMode::CreateHistogram)
        sql += QStringLiteral(" with ") + Buckets + QStringLiteral(" buckets");
    return sql;
}

int MaxHistogramBuckets(bool MariaDB)
{
    return MariaDB ? 255 : 1024;
}

QStringList AnalyzeErrorRows(db::DataSet& Result)
{
    Result.fetchAll();
    QStringList errors;
    // Columns 2 and 3 are read below, so a result with fewer than four columns gives an empty
    // list.
    if (Result.fieldCount() < 4)
        return errors;
    for (qsizetype row = 0; row < Result.recordCount(); ++row) {
        if (Result.value(row, 2).toString().compare(QLatin1String("Error"), Qt::CaseInsensitive) == 0)
            errors << Result.value(row, 0).toString() + QStringLiteral(": ") + Result.value(row, 3).toString();
    }
    return errors;
}
