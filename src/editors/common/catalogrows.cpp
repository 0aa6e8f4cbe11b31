#include "editors/common/catalogrows.h"

#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"

#include <memory>

std::vector<QStringList> ReadCatalogRows(db::Connection& Connection, const QString& SQL, const QStringList& Params)
{
    db::Query query(Connection, SQL);
    QVariantList values;
    for (const QString& p : Params)
        values.append(p);
    query.setParams(values);
    const std::unique_ptr<db::DataSet> ds = query.open();
    ds->fetchAll();
    std::vector<QStringList> rows;
    rows.reserve(size_t(ds->recordCount()));
    for (qsizetype r = 0; r < ds->recordCount(); ++r) {
        QStringList row;
        for (int f = 0; f < ds->fieldCount(); ++f)
            row.append(ds->isNull(r, f) ? QString() : ds->value(r, f).toString());
        rows.push_back(row);
    }
    return rows;
}
