#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace db {
class Connection;
}

// One server account (a user name at a host name) as a plain value: what the account editor's
// controls hold, what the catalog gives for it, and the CREATE, ALTER and DROP USER statements
// made from it. The builders take the server's version numbers, so that every version gate can
// be checked without a server of that version.

/// The text both password boxes show for a loaded account: it stands for "unchanged".
inline const QString C_UNCHANGED_PASSWORD = QStringLiteral("          ");

/// What the version gates, the reader and the quoting look at.
struct TUserServer {
    int DBVer = 0;    ///< major × 100 + minor
    int DBVerEx = 0;  ///< major × 10000 + minor × 100 + patch
    bool TiDB = false;
    /// The server's version text names MariaDB: the account reader uses MariaDB's catalog form.
    bool MariaDB = false;
    /// How the session reads a backslash in a string literal (false under NO_BACKSLASH_ESCAPES).
    bool BackslashEscapes = true;

    bool PasswordPolicy() const { return DBVer >= 800; }
    bool FailedLogin() const { return DBVerEx >= 80019; }
    bool CommentAndAttributes() const { return DBVerEx >= 80021; }
};

// Item indexes of the editor's lists.
enum TUserAuth { uaNone = -1, uaEmpty = 0, uaBy = 1, uaAs = 2 };
enum TUserSSL { usNone = 0, usSSL = 1, usX509 = 2, usSpecified = 3 };
enum TUserExpire { ueNow = 0, ueDefault = 1, ueNever = 2, ueInterval = 3 };
enum TUserHistory { uhDefault = 0, uhCount = 1 };
enum TUserReuse { urDefault = 0, urDays = 1 };
enum TUserRequire { uqRequired = 0, uqDefault = 1, uqOptional = 2 };
enum TUserLockTime { ulDays = 0, ulUnbounded = 1 };

struct TUserDef {
    QString User;
    QString Host;
    QString Password1;
    QString Password2;
    QString Plugin;
    int Auth = uaNone;
    int SSL = usNone;
    QString Issuer;
    QString Subject;
    QString Cipher;
    bool Locked = false;
    QString Comment;
    /// The account's attributes other than "comment", as a JSON object text.
    QString Attribute;
    QString MaxQueries = QStringLiteral("0");
    QString MaxUpdates = QStringLiteral("0");
    QString MaxConnections = QStringLiteral("0");
    QString MaxUserConnections = QStringLiteral("0");
    int PassExpire = ueDefault;
    QString PassExpireDays;
    int PassHistory = uhDefault;
    QString PassHistoryCount;
    int PassReuse = urDefault;
    QString PassReuseDays;
    int PassRequire = uqDefault;
    bool PassFailed = false;
    QString PassFailedCount;
    bool PassLock = false;
    int PassLockKind = ulDays;
    QString PassLockDays;

    // Read with an existing account, not shown in a control.
    /// The stored credential (authentication_string) when it could be read.
    std::optional<QByteArray> AuthString;
    /// The attribute members the account had when read, so that members taken out of the box
    /// are removed on the server.
    QStringList AttributeKeys;
    /// A role (MariaDB keeps roles among the accounts, with an empty host): it has no password,
    /// TLS, limits or lock, and is written CREATE ROLE.
    bool Role = false;
    /// When the password was last set, as the catalog holds it (MariaDB: seconds since the
    /// epoch; MySQL: a timestamp); empty when unknown.
    QString PasswordChanged;
    /// The password has expired (PassExpire then shows "expire now") and, besides, the days it
    /// lives (empty: the server's default; "0": never), which the expiry box cannot show too.
    bool PasswordExpired = false;
    QString PasswordLifetime;
    /// MariaDB: the longest a statement may run, in seconds as the server writes it.
    QString MaxStatementTime;
    /// MariaDB: the IDENTIFIED clause of the account as the server writes it (every way of
    /// signing in, its stored credentials), written for the password boxes' placeholder.
    QString StoredAuth;

    bool operator==(const TUserDef&) const = default;
};

/// The account as statements name it: the user name, "@" and the host name, each through
/// QuoteIdentifierIfNeeded; without "@" when the host is empty.
QString UserAccountText(const QString& User, const QString& Host);

/// The account query's text for the server (parameters :HOST, then :USER).
QString UserAccountQuery(const TUserServer& Server);
/// The stored credential of an account, in hex (parameters :HOST, then :USER).
QString UserAuthStringQuery();
/// Whether an account is a role ('Y'), MariaDB only (parameters :HOST, then :USER).
QString UserRoleQuery();
/// The accounts a role is granted to, with the admin option ('Y'/'N'), MariaDB only
/// (parameter :ROLE).
QString RoleMemberQuery();
/// When an account's password was last set (parameters :HOST, then :USER).
QString UserPasswordAgeQuery(const TUserServer& Server);
/// The statements that set when an account's password was last set back to a value
/// UserPasswordAgeQuery read (parameters :AGE, :HOST, :USER): a re-created account keeps its
/// password's age. No statement sets it, so the account table itself is written.
QStringList UserPasswordAgeRestoreSQL(const TUserServer& Server);

/// Fills Def from one row of UserAccountQuery (NULL read as empty text) the way the editor's
/// controls take it; Def keeps what the row does not set.
void ApplyUserAccountRow(TUserDef& Def, const QStringList& Row, const TUserServer& Server);

/// Reads the account User@Host; nullopt when the catalog has no such account. Throws
/// db::DatabaseError. The stored credential is read separately; when it cannot be read
/// (no right to mysql.user's column) AuthString stays empty.
std::optional<TUserDef> ReadUserDefinition(db::Connection& Connection, const QString& User, const QString& Host,
                                           const TUserServer& Server);

/// The CREATE USER statements (and the attribute statement) for Def, closed by ";" lines.
/// Passwords: a password box that holds the ten blanks of a loaded account stands for the
/// stored credential, written as "identified with <plugin> as <hash>"; when that is unknown the
/// account is written without credential and locked, with a comment line saying so.
QStringList BuildUserCreateScript(const TUserDef& Def, const TUserServer& Server);
/// The ALTER USER statements that turn Loaded into Def; empty when nothing changed.
QStringList BuildUserAlterScript(const TUserDef& Loaded, const TUserDef& Def, const TUserServer& Server);
/// "drop user <account>" and ";".
QStringList BuildUserDropScript(const QString& User, const QString& Host);

/// An account a role is granted to.
struct TRoleMember {
    QString User;
    QString Host;
    bool Admin = false;
};
/// CREATE ROLE for Role and GRANTs that give it to exactly its Members as they hold it, run by
/// Runner (the account that reads the text; its user and host). Whoever creates a role holds it
/// with the admin option, and only a holder with that option can grant it: the runner creates
/// it and grants it to every member. A runner among the members creates it for itself by name
/// (and gives up an admin option it does not hold); any other runner takes itself off last.
/// Each statement closed by a ";" line.
QStringList BuildRoleCreateScript(const QString& Role, const std::vector<TRoleMember>& Members,
                                  const TRoleMember& Runner);
/// Reads the members of Role. Throws db::DatabaseError.
std::vector<TRoleMember> ReadRoleMembers(db::Connection& Connection, const QString& Role);
/// The session's own account (current_user()), as the server names it. Throws db::DatabaseError.
TRoleMember ReadSessionAccount(db::Connection& Connection);

/// A failed check: the message and the objectName of the control to focus.
struct TUserCheck {
    QString Message;
    QString Control;
};
/// The checks before a compile, in order. OnDefine: the definition page is active (the checks
/// of the controls apply only there). Loaded is the account as read (ignored when IsNew).
std::optional<TUserCheck> CheckUserDefinition(const TUserDef& Loaded, const TUserDef& Def, bool IsNew, bool OnDefine);

/// The source-page check: true when a line holding "IDENTIFIED BY" holds nothing else but
/// blanks, i.e. the password was left out.
bool SourceLacksPassword(const QStringList& Lines);

/// Statement with every password literal after "identified [with <plugin>] by" and "password("
/// shown as '***', for the preview and the execution log; the real text is what runs.
QString MaskUserPasswords(const QString& Statement);
