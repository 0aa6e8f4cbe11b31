#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class Connection;
}

/// Runs SQL with its ":NAME" parameters bound in order to Params and returns every row, each
/// field as text (NULL as an empty text). For the catalog reads of the object windows and their
/// definition readers. Throws db::DatabaseError.
std::vector<QStringList> ReadCatalogRows(db::Connection& Connection, const QString& SQL, const QStringList& Params);
