#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class IConnectionWindow;

// What the profile, role and database-link windows read from their server. Their catalog is
// another server's data dictionary, which no server this program reaches has: the windows read
// it through this small interface, which a connection window answers with its own session and a
// test answers with fixture rows.

/// The catalog of one connection window, as the dormant windows read it. Interface thread only.
class IDormantCatalog {
public:
    virtual ~IDormantCatalog() = default;
    /// Every row of SQL, its ":NAME" parameters bound in order to Params, each field as text
    /// (NULL as an empty text). Throws db::DatabaseError (or another std::exception).
    virtual std::vector<QStringList> Rows(const QString& SQL, const QStringList& Params) = 0;
    /// The account the connection logged on as.
    virtual QString LoginUser() = 0;
};

/// The catalog of Owner: the installed one (SetDormantCatalog) when there is one, else Owner's
/// main session and login account.
std::shared_ptr<IDormantCatalog> DormantCatalog(IConnectionWindow& Owner);
/// Every window made afterwards reads Catalog instead of its connection window; null gives the
/// connection windows back. For tests.
void SetDormantCatalog(std::shared_ptr<IDormantCatalog> Catalog);

/// The first field of the first row; empty without a row.
QString FirstValue(const std::vector<QStringList>& Rows);

/// Statement with the word after every "IDENTIFIED BY" (a quoted name, a string or a bare word
/// on the same line) shown as '***', for the preview and the execution log.
QString MaskIdentifiedBy(const QString& Statement);

/// The ten blanks a password box shows for a stored password, which the catalog never gives back.
inline const QString C_PASSWORD_PLACEHOLDER = QString(10, QLatin1Char(' '));
