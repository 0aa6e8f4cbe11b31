#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class IConnectionWindow;
namespace db {
class Connection;
}

// What stored view and routine definitions name, read from their text: the facts of the usage
// catalog (view_table_usage, view_routine_usage) on a server that keeps none (MariaDB), for the
// relation matrix, the cross-reference frame and the SQL window's reverse lookup alike.

/// Whether a session reads relations from stored definitions: a server whose version text names
/// MariaDB keeps no usage tables, unless "/V=" gave it a version from MySQL 8.0.13 on, where the
/// MySQL statements run as they are.
bool RelationsFromDefinitions(const QString& VersionText, int DBVerEx);

/// Whether a connection's cross references can be read: MySQL 8's usage tables, or the stored
/// definitions where they stand for them (a closed session reads none).
bool HasCrossReferences(IConnectionWindow& Connection);

/// An object a definition names: its database and name, unquoted.
struct TDefinedName {
    QString Database;
    QString Name;
    bool operator==(const TDefinedName&) const = default;
};

/// What the text of a definition names. Names without a database are in the definition's own.
struct TDefinitionNames {
    /// The tables and views its statements read or change (a view's SELECT, or every SELECT,
    /// INSERT, REPLACE, UPDATE, DELETE and TRUNCATE of a routine body), each once, in the order
    /// first named: every table reference of a FROM, JOIN or USING list at any depth of
    /// parentheses, with or without AS before an alias. A name the text defines itself (a CTE)
    /// is left out; the caller still keeps only what the catalog knows.
    QList<TDefinedName> Tables;
    /// The names it calls as functions (a name, qualified or bare, directly followed by "(")
    /// outside the places that name tables, each once: built-in functions are among them, so
    /// the caller keeps only the stored functions the catalog knows.
    QList<TDefinedName> Calls;
};

/// Reads Definition, stored in Database, outside its literals and comments.
TDefinitionNames ReadDefinitionNames(const QString& Definition, const QString& Database);

/// The tables and views of ReadDefinitionNames.
QList<TDefinedName> DefinitionTables(const QString& Definition, const QString& Database);

/// Whether Definition, stored in DefinitionDatabase, calls the stored function Database.Function:
/// its name qualified by its database, or bare in DefinitionDatabase, directly followed by "(".
bool DefinitionCallsFunction(const QString& Definition, const QString& DefinitionDatabase, const QString& Database,
                             const QString& Function);

/// One session's stored view definitions and catalog, read as the questions come and kept for
/// the life of the object: a reload of a window makes a new one. Every question throws
/// db::DatabaseError when the catalog cannot be read. Interface thread only.
class TDefinitionCatalog {
public:
    /// A related object: database, name and kind ("BASE TABLE", "VIEW" or "FUNCTION").
    struct TRelated {
        QString Database;
        QString Name;
        QString Kind;
        bool operator==(const TRelated&) const = default;
    };

    explicit TDefinitionCatalog(db::Connection& Connection);

    /// The tables and views the view reads, then the stored functions it calls, as far as the
    /// catalog knows them; empty when the view has no readable definition.
    QList<TRelated> ViewReferences(const QString& Database, const QString& View);
    /// The tables and views a routine of RoutineType ("PROCEDURE" or "FUNCTION") reads or changes.
    QList<TRelated> RoutineReferences(const QString& Database, const QString& Routine, const QString& RoutineType);
    /// The views whose definitions name the table or view Database.Name.
    QList<TDefinedName> ViewsReading(const QString& Database, const QString& Name);
    /// The views whose definitions call the stored function Database.Function.
    QList<TDefinedName> ViewsCalling(const QString& Database, const QString& Function);
    /// Every readable view of the given databases with what its definition names (catalog names
    /// only), in the catalog's order.
    struct TViewUse {
        TDefinedName View;
        QList<TRelated> Tables;
        QList<TRelated> Functions;
    };
    QList<TViewUse> ViewUses(const QList<QString>& Databases);

private:
    struct TView {
        TDefinedName Name;
        TDefinitionNames Names;
    };
    const QList<TView>& Views();
    QList<TRelated> Known(const TDefinitionNames& Names);
    std::optional<QString> TableKind(const TDefinedName& Name);
    bool IsFunction(const TDefinedName& Name);

    db::Connection& FConnection;
    std::optional<QList<TView>> FViews;
    QHash<QString, std::optional<QString>> FTableKinds;
    QHash<QString, bool> FFunctions;
};
