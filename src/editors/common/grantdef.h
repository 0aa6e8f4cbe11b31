#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The object privilege frame's data without its widgets: the privileges of each level, the
// catalog query, the marks of each account and the GRANT and REVOKE statements made from them.

/// One privilege column: the server's name (the column caption) and the check-list label.
struct TGrantPrivilege {
    QString Name;
    QString Label;
};

/// The privilege level of an owner window's object type: 2 (schema) for the database window's
/// types 1 and 2, the type itself otherwise (46 table, 48 view, 52 procedure, 53 function).
int GrantLevel(int OwnerObjType);
/// The privileges of a level in column order; empty for a level without privileges.
const std::vector<TGrantPrivilege>& GrantPrivileges(int Level);

/// The catalog query of a level: columns grantee, privilege_type, is_grantable (and host at
/// routine level); empty for a level without one. GrantQueryParams gives its values in order.
QString GrantQuery(int Level);
QStringList GrantQueryParams(int Level, const QString& Schema, const QString& ObjName);

/// Splits the catalog's 'user'@'host' into its two parts; false when Text has not that shape.
bool SplitGrantee(const QString& Text, QString& User, QString& Host);
/// Splits GetRole's user@host at its last "@".
void SplitAccount(const QString& Text, QString& User, QString& Host);

/// A mark: "" not granted, "*" granted, "G" granted with the grant option.
inline bool MarkGranted(const QString& Mark) { return !Mark.isEmpty(); }

/// One account row: the current and the loaded mark of each privilege of the level.
struct TGrantAccount {
    QString User;
    QString Host;
    QStringList Current;
    QStringList Loaded;
    /// The account holds at least one listed privilege on the object.
    bool Holds = false;
};

/// The account as GRANT and REVOKE name it: 'user'@'host', each part a string literal, the
/// host left out when it is "%". Quoted for a session that reads backslashes as
/// BackslashEscapes says (false under NO_BACKSLASH_ESCAPES).
QString GrantAccountText(const QString& User, const QString& Host, bool BackslashEscapes = true);
/// What the statements grant on: `schema`.*, `schema`.`name`, procedure or function.
QString GrantTarget(int Level, const QString& Schema, const QString& ObjName);
/// The statement list (each statement followed by a ";" line) that brings the accounts from
/// their loaded marks to their current ones. Privileges that stay granted are granted again.
QStringList GrantSource(int Level, const QString& Schema, const QString& ObjName,
                        const std::vector<TGrantAccount>& Accounts, bool BackslashEscapes = true);

/// A box of the check list: the numbers are TCheckBoxState's.
enum class TGrantBox { Unchecked = 0, Checked = 1, Grayed = 2 };
struct TGrantBoxes {
    TGrantBox Granted = TGrantBox::Unchecked;
    TGrantBox Option = TGrantBox::Unchecked;
};
/// Per privilege, the two boxes over the selected accounts: checked when all hold it, greyed
/// when some do, unchecked when none.
std::vector<TGrantBoxes> GrantBoxStates(const std::vector<const TGrantAccount*>& Selected, int Count);
/// Writes the boxes into the current marks of the selected accounts; a greyed box leaves each
/// account's own state of that box.
void ApplyGrantBoxes(const std::vector<TGrantAccount*>& Selected, const std::vector<TGrantBoxes>& Boxes);
