#include "editors/common/catalogrows.h"

#include "db/catalogreadscope.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"

#include <memory>

namespace {

void Bind(db::Query& Query, const QStringList& Params)
{
    QVariantList values;
    for (const QString& p : Params)
        values.append(p);
    Query.setParams(values);
}

}  // namespace

std::vector<QStringList> ReadCatalogRows(db::Connection& Connection, const QString& SQL, const QStringList& Params)
{
    const db::CatalogReadScope scope(Connection);
    db::Query query(Connection, SQL);
    Bind(query, Params);
    const std::unique_ptr<db::DataSet> ds = query.open();
    ds->fetchAll();
    return CatalogRowsOf(*ds);
}

QByteArray CatalogStatement(db::Connection& Connection, const QString& SQL, const QStringList& Params)
{
    db::Query query(Connection, SQL);
    Bind(query, Params);
    return query.boundSql();
}

std::vector<QStringList> CatalogRowsOf(const db::DataSet& Data)
{
    std::vector<QStringList> rows;
    rows.reserve(size_t(Data.recordCount()));
    for (qsizetype r = 0; r < Data.recordCount(); ++r) {
        QStringList row;
        for (int f = 0; f < Data.fieldCount(); ++f)
            row.append(Data.isNull(r, f) ? QString() : Data.value(r, f).toString());
        rows.push_back(row);
    }
    return rows;
}
