#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// A database link of another database server as a plain value: its catalog query, the CREATE
// and DROP DATABASE LINK statements made from it, the link test and the domain lookup. Nothing
// here sends them: no server this program reaches has database links.

class IDormantCatalog;

/// The version from which a new link's window stays open after its creation.
constexpr int C_DBLINK_KEEP_OPEN_VER = 110000;

struct TDBLinkDef {
    QString Schema;  ///< the owner; "PUBLIC" for a public link
    QString Name;
    bool Public = false;
    QString User;
    /// The typed password; empty when none was typed (a stored one is never read back).
    QString Password;
    QString Using;
};

/// DBA_DB_LINKS for a privileged account, else ALL_DB_LINKS.
QString DBLinkQuery(bool DBAMODE);
/// The link's user and connect string onto Base; nothing when the catalog does not list it.
std::optional<TDBLinkDef> ReadDBLink(IDormantCatalog& Catalog, bool DBAMODE, const TDBLinkDef& Base);

/// Whether the user connects as the current user (no password).
bool IsCurrentUser(const QString& User);
void BuildDBLinkCreate(const TDBLinkDef& Def, QStringList& SQL);
void BuildDBLinkDrop(const TDBLinkDef& Def, QStringList& SQL);
/// The delete command's statement.
QString DBLinkDropStatement(const TDBLinkDef& Def);
/// The query that tests the link.
QString DBLinkTestQuery(const QString& Name);
QString DBLinkDomainQuery();
/// What a created link is called: a name without "." in upper case (ASCII letters) with
/// "." + the upper-case domain when there is one; a name with "." as it stands.
QString DBLinkFullName(const QString& Name, const QString& Domain);
