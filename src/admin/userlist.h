#pragma once

#include "admin/userdefinition.h"

#include <QString>
#include <QStringList>

// What the account list reads and sends, without its window: the list query by server, the
// texts of a row, the statements of its actions and the file a row's script goes to.

/// The account list's query: user, host, the locked flag ('Y' or 'N'), the password expiry,
/// (from 8.0) the metadata attribute, the password lifetime in days, and whether the password
/// has expired ('Y' or 'N': expired by PASSWORD EXPIRE, or its lifetime has run out). On MariaDB,
/// whose mysql.user lacks the locked flag and the password dates, the same columns come from
/// mysql.global_priv.
QString UserListSQL(const TUserServer& Server);

/// Turns the fields of one record of UserListSQL into the row's texts: the locked flag into
/// "LOCKED", else "EXPIRED" for an expired password, else "OPEN"; the expiry into "EXPIRED" for
/// an expired password, else "NEVER" for a lifetime of 0 days (PASSWORD EXPIRE NEVER);
/// with Comment (8.0 and later) the fifth field, the metadata JSON, into the value of its member
/// "comment" (empty without one), else the fifth field is dropped. The lifetime and the
/// expired flag are dropped.
void UserListRowTexts(QStringList& Values, bool Comment);

/// "alter user <account><Suffix>" for the list's expire, lock and unlock (Suffix " password
/// expire", " account lock" or " account unlock"); the account as UserAccountText writes it.
QString UserListAlterStatement(const QString& User, const QString& Host, const QString& Suffix);

/// The name (without extension) of the file an account's script goes to when each account
/// gets its own: user name, "@", host name, each part made safe for a file name on its own.
QString UserScriptFileName(const QString& User, const QString& Host);
