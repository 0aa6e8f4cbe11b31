#pragma once

#include "editors/common/grantdef.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// The object-privilege window's data without its widgets: the fourteen privileges, the catalog
// queries that count one account's privileges and list every account's on an object, the
// boxes made from those counts, and the GRANT and REVOKE statements of an execution.

/// One privilege of the window's check list.
struct TObjectGrantItem {
    /// The check-list text, "SELECT(データ問合せ権)".
    QString Text;
    /// The privilege as statements name it, "SELECT".
    QString Keyword;
    /// The column alias of the counting queries.
    QString Alias;
    /// ALTER ROUTINE and EXECUTE: held on procedures and functions; the others on tables and views.
    bool Routine = false;
};

/// The fourteen privileges in list order.
const std::vector<TObjectGrantItem>& ObjectGrantItems();
/// True when privilege Index is one an object of ObjectType can carry.
bool ObjectGrantApplies(int Index, int ObjectType);

/// One selected object of the connection window's list.
struct TGrantObject {
    int ObjectType = 0;
    QString Schema;
    QString Name;
};
/// schema.name, each part quoted where it needs to be: the object's text in the grant list.
QString GrantObjectText(const TGrantObject& Object);
/// What GRANT and REVOKE name: "procedure " or "function " before a routine's text.
QString GrantObjectTarget(const TGrantObject& Object);

/// The query that counts, in one row of 28 columns, the privileges User at Host holds on Object:
/// columns 0 to 13 how often each privilege is granted, 14 to 27 how often with the grant
/// option; a NULL column counts nothing. Empty for a type without privileges. Its parameters,
/// in order, come from GrantCountParams.
QString GrantCountQuery(int ObjectType);
QStringList GrantCountParams(const TGrantObject& Object, const QString& User, const QString& Host);
/// The marks ("", "*" granted, "G" with the grant option) that a counting row gives, one per
/// privilege. Cells: the 28 columns as text, a NULL as an empty text; fewer cells count nothing.
QStringList GrantCountMarks(const QStringList& Cells);
/// The boxes of the check list for one account over the marks of every selected object (one
/// entry per object, of whatever type): checked when all hold the privilege, greyed when some.
std::vector<TGrantBoxes> ObjectGrantBoxes(const std::vector<QStringList>& ObjectMarks);

/// One row of the grant list: a privilege an account holds on an object.
struct TGrantListRow {
    QString User;
    QString Host;
    /// The privilege in upper case; "GRANT" for a routine's grant option.
    QString Privilege;
    bool Grantable = false;
    /// The object's index among the selected objects.
    int Object = -1;
};
/// The query of every grant on Object; empty for a type without privileges. Tables and views
/// read grantee, privilege_type and is_grantable; routines User, Host and Proc_priv. Its
/// parameters come from GrantListParams.
QString GrantListQuery(int ObjectType);
QStringList GrantListParams(const TGrantObject& Object);
/// Appends the grant-list rows of object Index from the rows of its GrantListQuery (each row's
/// cells as text), leaving out any row Rows already holds.
void AppendGrantListRows(const TGrantObject& Object, int Index, const std::vector<QStringList>& Catalog,
                         std::vector<TGrantListRow>& Rows);
/// The statement that revokes Row's privilege on Object (its grant option for "GRANT").
QString GrantListRevoke(const TGrantListRow& Row, const TGrantObject& Object, bool BackslashEscapes = true);

/// One privilege's boxes at execution time.
struct TObjectGrantCheck {
    TGrantBox L = TGrantBox::Unchecked;
    TGrantBox R = TGrantBox::Unchecked;
    /// L or R differs from the state the account's privileges were loaded with.
    bool Changed = false;
    bool EnabledL = false;
    /// R was checked when loaded: the privilege was held with the grant option on every object.
    bool HadOption = false;
};

/// The statements of an execution for one object.
struct TObjectGrantStep {
    QStringList Statements;
    /// "revoke grant option on …", run after Statements when no privilege of the execution
    /// keeps the option; the server's "There is no such grant defined" is no failure there.
    /// Empty when not run.
    QString RevokeOption;
};
/// The steps that bring Account (as GrantAccountText writes it) from the loaded boxes to Checks
/// (fourteen, in list order) on each object, in order. A checked R on one object keeps the
/// grant option of every later object too.
std::vector<TObjectGrantStep> ObjectGrantSteps(const std::vector<TGrantObject>& Objects,
                                               const std::vector<TObjectGrantCheck>& Checks, const QString& Account);

/// Part of a message that marks a failed REVOKE GRANT OPTION as nothing to revoke.
bool IsNoSuchGrant(const QString& Message);
/// Part of a message that marks a catalog read as refused for missing privileges.
bool IsSelectDenied(const QString& Message);
