#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include <QByteArray>

namespace db {
class Connection;
class DataSet;
}

/// Runs SQL with its ":NAME" parameters bound in order to Params and returns every row, each
/// field as text (NULL as an empty text). For the catalog reads of the object windows and their
/// definition readers. Throws db::DatabaseError.
std::vector<QStringList> ReadCatalogRows(db::Connection& Connection, const QString& SQL, const QStringList& Params);

/// SQL with its ":NAME" parameters bound in order to Params, as ReadCatalogRows sends it.
QByteArray CatalogStatement(db::Connection& Connection, const QString& SQL, const QStringList& Params);

/// Every row of a data set read whole, as ReadCatalogRows gives them.
std::vector<QStringList> CatalogRowsOf(const db::DataSet& Data);
