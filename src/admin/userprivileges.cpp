#include "admin/userprivileges.h"

#include "admin/accountsource.h"
#include "core/vlstrutil.h"
#include "editors/common/catalogrows.h"
#include "editors/common/replacedefinition.h"
#include "editors/common/servertext.h"

#include <algorithm>

namespace {

// A privilege and the first version that lists it: 0 always, 800 from 8.0 (DBVer), a five-digit
// number from that release (DBVerEx).
struct TSysPrivilegeEntry {
    const char* Name;
    int Since;
};

constexpr TSysPrivilegeEntry kSysPrivileges[] = {
    {"ALL PRIVILEGES", 0},
    {"ALTER", 0},
    {"ALTER ROUTINE", 0},
    {"CREATE", 0},
    {"CREATE ROLE", 800},
    {"CREATE ROUTINE", 0},
    {"CREATE TABLESPACE", 0},
    {"CREATE TEMPORARY TABLES", 0},
    {"CREATE USER", 0},
    {"CREATE VIEW", 0},
    {"DELETE", 0},
    {"DROP", 0},
    {"DROP ROLE", 800},
    {"EVENT", 0},
    {"EXECUTE", 0},
    {"FILE", 0},
    {"GRANT OPTION", 0},
    {"INDEX", 0},
    {"INSERT", 0},
    {"LOCK TABLES", 0},
    {"PROCESS", 0},
    {"PROXY", 0},
    {"REFERENCES", 0},
    {"RELOAD", 0},
    {"REPLICATION CLIENT", 0},
    {"REPLICATION SLAVE", 0},
    {"SELECT", 0},
    {"SHOW DATABASES", 0},
    {"SHOW VIEW", 0},
    {"SHUTDOWN", 0},
    {"SUPER", 0},
    {"TRIGGER", 0},
    {"UPDATE", 0},
    {"USAGE", 0},
    {"APPLICATION_PASSWORD_ADMIN", 0},
    {"AUDIT_ABORT_EXEMPT", 80028},
    {"AUDIT_ADMIN", 0},
    {"AUTHENTICATION_POLICY_ADMIN", 80027},
    {"BACKUP_ADMIN", 0},
    {"BINLOG_ADMIN", 0},
    {"BINLOG_ENCRYPTION_ADMIN", 0},
    {"CLONE_ADMIN", 0},
    {"CONNECTION_ADMIN", 0},
    {"ENCRYPTION_KEY_ADMIN", 0},
    {"FIREWALL_ADMIN", 0},
    {"FIREWALL_EXEMPT", 80027},
    {"FIREWALL_USER", 0},
    {"FLUSH_OPTIMIZER_COSTS", 80023},
    {"FLUSH_STATUS", 80023},
    {"FLUSH_TABLES", 80023},
    {"FLUSH_USER_RESOURCES", 80023},
    {"GROUP_REPLICATION_ADMIN", 0},
    {"INNODB_REDO_LOG_ENABLE", 80021},
    {"INNODB_REDO_LOG_ARCHIVE", 0},
    {"NDB_STORED_USER", 0},
    {"PASSWORDLESS_USER_ADMIN", 80027},
    {"PERSIST_RO_VARIABLES_ADMIN", 0},
    {"REPLICATION_APPLIER", 0},
    {"REPLICATION_SLAVE_ADMIN", 0},
    {"RESOURCE_GROUP_ADMIN", 0},
    {"RESOURCE_GROUP_USER", 0},
    {"ROLE_ADMIN", 0},
    {"SENSITIVE_VARIABLES_OBSERVER", 80029},
    {"SESSION_VARIABLES_ADMIN", 80014},
    {"SET_USER_ID", 0},
    {"SHOW_ROUTINE", 80020},
    {"SKIP_QUERY_REWRITE", 80031},
    {"SYSTEM_USER", 80016},
    {"SYSTEM_VARIABLES_ADMIN", 0},
    {"TABLE_ENCRYPTION_ADMIN", 80016},
    {"VERSION_TOKEN_ADMIN", 0},
    {"XA_RECOVER_ADMIN", 0},
};

// MariaDB's own global privileges, which a MariaDB account can hold beside the common ones.
constexpr const char* kMariaDBSysPrivileges[] = {
    "BINLOG ADMIN",     "BINLOG MONITOR",  "BINLOG REPLAY",           "CONNECTION ADMIN",        "DELETE HISTORY",
    "FEDERATED ADMIN",  "READ_ONLY ADMIN", "REPLICATION MASTER ADMIN", "REPLICATION SLAVE ADMIN", "SET USER",
    "SLAVE MONITOR",
};

bool Listed(const TSysPrivilegeEntry& Entry, const TUserServer& Server)
{
    if (Entry.Since == 0)
        return true;
    return Entry.Since < 10000 ? Server.DBVer >= Entry.Since : Server.DBVerEx >= Entry.Since;
}

const QString kEnd = QStringLiteral(";");

}  // namespace

QStringList UserSysPrivilegeNames(const TUserServer& Server)
{
    QStringList names;
    for (const TSysPrivilegeEntry& e : kSysPrivileges)
        if (Listed(e, Server))
            names << QString::fromLatin1(e.Name);
    if (Server.MariaDB)
        for (const char* name : kMariaDBSysPrivileges)
            names << QString::fromLatin1(name);
    return names;
}

QString UserSysPrivilegeQuery(const QStringList& Names)
{
    QStringList parts{QStringLiteral("select ")};
    for (const QString& name : Names)
        parts << QStringLiteral("sum(case when privilege_type = '") + name + QStringLiteral("' then 1 else 0 end), ");
    for (const QString& name : Names)
        parts << QStringLiteral("sum(case when is_grantable = 'YES' then (case when privilege_type = '") + name
                     + QStringLiteral("' then 1 else 0 end) else 0 end), ");
    // The very last part closes without the comma.
    if (!Names.isEmpty()) {
        parts.last().chop(QStringLiteral("end), ").size());
        parts.last() += QStringLiteral("end) ");
    }
    parts << QStringLiteral("from information_schema.user_privileges where grantee = :GRANTEE");
    return parts.join(QLatin1Char('\n'));
}

QString UserObjPrivilegeQuery(const TUserServer& Server)
{
    QString sql = QStringLiteral("select 'TABLE' object_type, PRIVILEGE_TYPE, TABLE_SCHEMA, TABLE_NAME, IS_GRANTABLE, '' "
                                 "COLUMN_NAME from information_schema.table_privileges where GRANTEE = :GRANTEE and "
                                 "PRIVILEGE_TYPE != 'USAGE' "
                                 "union select 'SCHEMA', PRIVILEGE_TYPE, TABLE_SCHEMA, '', IS_GRANTABLE, '' from "
                                 "information_schema.schema_privileges where GRANTEE = :GRANTEE and PRIVILEGE_TYPE != "
                                 "'USAGE' "
                                 "union select 'COLUMN', PRIVILEGE_TYPE, TABLE_SCHEMA, TABLE_NAME, IS_GRANTABLE, "
                                 "COLUMN_NAME from information_schema.column_privileges where GRANTEE = :GRANTEE ");
    if (!Server.TiDB) {
        sql += QStringLiteral("union select Routine_type, Proc_priv, Db, Routine_name, case when Proc_priv like '%Grant%' "
                              "then 'Y' else 'N' end, '' from mysql.procs_priv where Host = :HOST and User = :USER "
                              "union select 'PROXY', Proxied_user, '', Proxied_host, case when With_grant then 'Y' else "
                              "'N' end, '' from mysql.proxies_priv where Host = :HOST and User = :USER ");
        if (Server.MariaDB)
            sql += QStringLiteral("union select 'ROLE', Role, '', '', Admin_option, '' from mysql.roles_mapping where "
                                  "Host = :HOST and User = :USER ");
        else if (Server.DBVer >= 800)
            sql += QStringLiteral("union select 'ROLE', FROM_USER, '', FROM_HOST, WITH_ADMIN_OPTION, '' from "
                                  "mysql.role_edges where TO_HOST = :HOST and TO_USER = :USER ");
    }
    return sql + QStringLiteral("\norder by 3, 4, 2");
}

QStringList UserObjPrivilegeParams(const TUserServer& Server, const QString& User, const QString& Host)
{
    // A name used again takes the value of its first use.
    QStringList params{UserGranteeText(User, Host)};
    if (!Server.TiDB)
        params << Host << User;
    return params;
}

QString UserGranteeText(const QString& User, const QString& Host)
{
    return QLatin1Char('\'') + User + QStringLiteral("'@'") + Host + QLatin1Char('\'');
}

std::vector<TUserSysGrant> UserSysGrantsFromRow(const QStringList* Row, int Count)
{
    std::vector<TUserSysGrant> grants(size_t(std::max(Count, 0)));
    if (!Row)
        return grants;
    for (int i = 0; i < Count; ++i) {
        TUserSysGrant& g = grants[size_t(i)];
        g.Granted = Row->value(i) == QLatin1String("1");
        g.Grantable = g.Granted && Row->value(Count + i) == QLatin1String("1");
    }
    return grants;
}

std::vector<TUserObjGrant> UserObjGrantsFromRows(const std::vector<QStringList>& Rows)
{
    std::vector<TUserObjGrant> items;
    for (const QStringList& row : Rows) {
        const QString type = row.value(0);
        const QString schema = QuoteIdentifierIfNeeded(row.value(2));
        const QString object = schema + QLatin1Char('.') + QuoteIdentifierIfNeeded(row.value(3));
        const bool yes = row.value(4) == QLatin1String("YES") || row.value(4) == QLatin1String("Y");
        if (type == QLatin1String("TABLE")) {
            items.push_back({row.value(1).trimmed() + QStringLiteral(" ON ") + object, yes});
        } else if (type == QLatin1String("SCHEMA")) {
            items.push_back({row.value(1).trimmed() + QStringLiteral(" ON ") + schema + QStringLiteral(".*"), yes});
        } else if (type == QLatin1String("COLUMN")) {
            items.push_back({row.value(1).trimmed() + QStringLiteral(" (") + QuoteIdentifierIfNeeded(row.value(5))
                                 + QStringLiteral(") ON ") + object,
                             yes});
        } else if (type == QLatin1String("PROXY")) {
            // The anonymous account has an empty name, which only quoting can write.
            const QString user = row.value(1).isEmpty() ? QStringLiteral("''") : QuoteIdentifierIfNeeded(row.value(1));
            items.push_back({QStringLiteral("PROXY ON ") + user + QLatin1Char('@') + QuoteIdentifierIfNeeded(row.value(3)), yes});
        } else if (type == QLatin1String("ROLE")) {
            items.push_back({UserAccountText(row.value(1), row.value(3)), yes, true});
        } else {
            QStringList set = row.value(1).toUpper().split(QLatin1Char(','));
            std::sort(set.begin(), set.end());
            for (const QString& part : std::as_const(set)) {
                const QString privilege = part.trimmed();
                if (privilege == QLatin1String("GRANT"))
                    continue;
                items.push_back({privilege + QStringLiteral(" ON ") + type + QLatin1Char(' ') + object, yes});
            }
        }
    }
    return items;
}

std::vector<TUserSysGrant> ReadUserSysGrants(db::Connection& Connection, const QStringList& Names, const QString& User,
                                             const QString& Host)
{
    const std::vector<QStringList> rows =
        ReadCatalogRows(Connection, UserSysPrivilegeQuery(Names), {UserGranteeText(User, Host)});
    return UserSysGrantsFromRow(rows.empty() ? nullptr : &rows.front(), int(Names.size()));
}

std::vector<TUserObjGrant> ReadUserObjGrants(db::Connection& Connection, const TUserServer& Server, const QString& User,
                                             const QString& Host)
{
    return UserObjGrantsFromRows(
        ReadCatalogRows(Connection, UserObjPrivilegeQuery(Server), UserObjPrivilegeParams(Server, User, Host)));
}

QStringList BuildUserGrantScript(const QString& Account, const QStringList& Names, const std::vector<TUserSysGrant>& Sys,
                                 const std::vector<TUserObjGrant>& Obj)
{
    const QString option = QStringLiteral(" with grant option");
    QStringList lines;
    for (size_t i = 0; i < Sys.size() && i < size_t(Names.size()); ++i) {
        if (!Sys[i].Granted)
            continue;
        lines << QStringLiteral("grant ") + Names[qsizetype(i)] + QStringLiteral(" on *.* to ") + Account
                     + (Sys[i].Grantable ? option : QString())
              << kEnd;
    }
    for (const TUserObjGrant& item : Obj)
        lines << QStringLiteral("grant ") + item.Text + QStringLiteral(" to ") + Account
                     + (item.Grantable ? (item.Role ? QStringLiteral(" with admin option") : option) : QString())
              << kEnd;
    return lines;
}

TUserSysChange BuildUserSysChange(const QString& Account, const QStringList& Names,
                                  const std::vector<TUserSysGrant>& Saved, const std::vector<TUserSysGrant>& Now)
{
    TUserSysChange change;
    if (Saved == Now)
        return change;
    const TUserSysGrant none;
    QStringList granted, added, revoked;
    bool optionNow = false, optionSaved = false;
    for (size_t i = 0; i < Now.size() && i < size_t(Names.size()); ++i) {
        const TUserSysGrant& now = Now[i];
        const TUserSysGrant& saved = i < Saved.size() ? Saved[i] : none;
        // A right check counts only beside its left one.
        optionNow = optionNow || (now.Granted && now.Grantable);
        optionSaved = optionSaved || (saved.Granted && saved.Grantable);
        if (now == saved)
            continue;
        const QString& name = Names[qsizetype(i)];
        if (!now.Granted) {
            if (saved.Granted)
                revoked << name;
        } else if (!saved.Granted || (now.Grantable && !saved.Grantable)) {
            granted << name;
            if (!saved.Granted)
                added << name;
        }
    }
    const QString onAll = QStringLiteral(" on *.* ");
    if (!granted.isEmpty()) {
        change.Grant = QStringLiteral("grant ") + granted.join(QStringLiteral(", ")) + onAll + QStringLiteral("to ") + Account
                       + (optionNow ? QStringLiteral(" with grant option") : QString());
        if (optionNow && !optionSaved)
            added << QStringLiteral("grant option");
        if (!added.isEmpty())
            change.Undo = QStringLiteral("revoke ") + added.join(QStringLiteral(", ")) + onAll + QStringLiteral("from ") + Account;
    }
    if (!optionNow)
        revoked << QStringLiteral("grant option");
    if (!revoked.isEmpty())
        change.Revoke = QStringLiteral("revoke ") + revoked.join(QStringLiteral(", ")) + onAll + QStringLiteral("from ") + Account;
    return change;
}

QString UserSysChangeRefusal(const std::vector<TUserSysGrant>& Saved, const std::vector<TUserSysGrant>& Now)
{
    bool takenOff = false, left = false;
    for (size_t i = 0; i < Now.size(); ++i) {
        const bool saved = i < Saved.size() && Saved[i].Granted && Saved[i].Grantable;
        takenOff = takenOff || (saved && !Now[i].Grantable && Now[i].Granted);
        left = left || (Now[i].Granted && Now[i].Grantable);
    }
    if (!takenOff || !left)
        return QString();
    return QStringLiteral("GRANT OPTION はグローバル権限全体に付くため、一部の権限からだけ外すことはできません。"
                          "外す場合は全ての権限の右側のチェックを外して下さい。");
}

QString UserRevokeStatement(const QString& Account, const TUserObjGrant& Item)
{
    return QStringLiteral("revoke ") + Item.Text + QStringLiteral(" from ") + Account;
}

namespace {

// The words of a statement outside quotes, each quoted text kept whole with its quotes.
QStringList UnquotedWords(const QString& Text)
{
    QStringList words;
    QString word;
    QChar quote;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (!quote.isNull()) {
            word += c;
            if (c == QLatin1Char('\\') && quote != QLatin1Char('`') && i + 1 < Text.size())
                word += Text[++i];
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c.isSpace()) {
            if (!word.isEmpty())
                words << word;
            word.clear();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
            quote = c;
        word += c;
    }
    if (!word.isEmpty())
        words << word;
    return words;
}

}  // namespace

QString GlobalGrantWithoutAccountClauses(const QString& Line)
{
    const QStringList words = UnquotedWords(Line);
    const auto is = [&](qsizetype i, const char* Word) {
        return i < words.size() && words[i].compare(QLatin1String(Word), Qt::CaseInsensitive) == 0;
    };
    qsizetype on = -1;
    for (qsizetype i = 0; i < words.size() && on < 0; ++i)
        if (is(i, "ON"))
            on = i;
    if (!is(0, "GRANT") || on < 0 || words.value(on + 1) != QLatin1String("*.*") || !is(on + 2, "TO"))
        return Line;
    // The account's own clauses begin after the grantee.
    qsizetype end = on + 4;
    while (end < words.size() && !is(end, "IDENTIFIED") && !is(end, "REQUIRE") && !is(end, "WITH"))
        ++end;
    QString out = words.mid(0, end).join(QLatin1Char(' '));
    for (qsizetype i = end; i + 1 < words.size(); ++i)
        if (is(i, "GRANT") && is(i + 1, "OPTION"))
            return out + QStringLiteral(" WITH GRANT OPTION");
    return out;
}

QStringList UserGrantScriptFromShowGrants(const QStringList& Lines)
{
    QStringList script;
    for (const QString& line : Lines) {
        if (line.trimmed().isEmpty())
            continue;
        script << GlobalGrantWithoutAccountClauses(line.trimmed()) << kEnd;
    }
    return script;
}

QStringList ReadUserShowGrants(db::Connection& Connection, const QString& User, const QString& Host)
{
    QStringList lines;
    for (const QStringList& row :
         ReadCatalogRows(Connection, QStringLiteral("show grants for ") + UserAccountText(User, Host), {}))
        lines << row.value(0);
    return OwnGrantStatements(lines, User, Host, SessionLexOptions(Connection));
}

QStringList ReadAccountServerText(db::Connection& Connection, const TUserServer& Server, const QString& User,
                                  const QString& Host, bool Role)
{
    QStringList text;
    if (!(Role && Server.MariaDB))
        for (const QStringList& row :
             ReadCatalogRows(Connection, QStringLiteral("show create user ") + UserAccountText(User, Host), {}))
            text << row.value(0);
    QStringList grants = ReadUserShowGrants(Connection, User, Host);
    grants.sort();
    text << grants;
    if (Role && Server.MariaDB)
        for (const TRoleMember& m : ReadRoleMembers(Connection, User))
            text << QStringLiteral("grant ") + UserAccountText(User, QString()) + QStringLiteral(" to ")
                        + UserAccountText(m.User, m.Host) + (m.Admin ? QStringLiteral(" with admin option") : QString());
    return text;
}

std::optional<QSet<QString>> ReadUserHeldPrivileges(db::Connection& Connection, const QString& User, const QString& Host,
                                                    const QString& Object, const db::detail::LexOptions& Options)
{
    const std::vector<TSqlWord> w = SqlWords(Object, Options);
    const auto name = [&](size_t i) { return i < w.size() && (w[i].Kind == TSqlWord::Name || w[i].Kind == TSqlWord::Word); };
    const auto symbol = [&](size_t i, QChar c) { return i < w.size() && w[i].Kind == TSqlWord::Symbol && w[i].Text == c; };
    if (w.size() == 3 && symbol(0, u'*') && symbol(1, u'.') && symbol(2, u'*')) {
        // ALL on *.* is every privilege the server has: its own list names them. The catalog's
        // list of an account's global privileges leaves roles out.
        QSet<QString> held;
        for (const QStringList& row : ReadCatalogRows(Connection, QStringLiteral("show privileges"), {})) {
            const QString privilege = row.value(0).trimmed().toUpper();
            if (privilege != QLatin1String("USAGE") && privilege != QLatin1String("GRANT OPTION")
                && privilege != QLatin1String("PROXY") && !privilege.isEmpty())
                held.insert(privilege);
        }
        if (held.isEmpty())
            return std::nullopt;
        return held;
    }
    if (w.size() != 3 || !name(0) || !symbol(1, u'.'))
        return std::nullopt;
    std::vector<QStringList> rows;
    const QString grantee = UserGranteeText(User, Host);
    if (symbol(2, u'*'))
        rows = ReadCatalogRows(Connection,
                               QStringLiteral("select privilege_type from information_schema.schema_privileges where "
                                              "grantee = :GRANTEE and table_schema = :SCHEMA"),
                               {grantee, w[0].Text});
    else if (name(2))
        rows = ReadCatalogRows(Connection,
                               QStringLiteral("select privilege_type from information_schema.table_privileges where "
                                              "grantee = :GRANTEE and table_schema = :SCHEMA and table_name = :TABLE"),
                               {grantee, w[0].Text, w[2].Text});
    else
        return std::nullopt;
    QSet<QString> held;
    for (const QStringList& row : rows)
        held.insert(row.value(0).trimmed().toUpper());
    if (held.isEmpty())
        return std::nullopt;
    return held;
}

QStringList AccountRunReport(const QStringList& Before, const QStringList& Now, bool TookBack)
{
    if (Before == Now)
        return {TookBack ? QStringLiteral("変更前の状態に戻しました。") : QStringLiteral("サーバー上の定義は変更されていません。")};
    QStringList out{QStringLiteral("サーバー上の定義は変更前と次の点が異なります。")};
    for (const QString& line : Before)
        if (!Now.contains(line))
            out << QStringLiteral("- ") + line;
    for (const QString& line : Now)
        if (!Before.contains(line))
            out << QStringLiteral("+ ") + line;
    return out;
}

QStringList UserSchemaPrivilegeNames(const TUserServer& Server)
{
    QStringList names{QStringLiteral("SELECT"),       QStringLiteral("INSERT"),
                      QStringLiteral("UPDATE"),       QStringLiteral("DELETE"),
                      QStringLiteral("CREATE"),       QStringLiteral("DROP"),
                      QStringLiteral("REFERENCES"),   QStringLiteral("INDEX"),
                      QStringLiteral("ALTER"),        QStringLiteral("CREATE TEMPORARY TABLES"),
                      QStringLiteral("LOCK TABLES"),  QStringLiteral("EXECUTE"),
                      QStringLiteral("CREATE VIEW"),  QStringLiteral("SHOW VIEW"),
                      QStringLiteral("CREATE ROUTINE"), QStringLiteral("ALTER ROUTINE"),
                      QStringLiteral("EVENT"),        QStringLiteral("TRIGGER")};
    if (Server.MariaDB)
        names << QStringLiteral("DELETE HISTORY");
    return names;
}

QString BuildUserSchemaGrant(const QString& Account, const QString& Schema, const QStringList& Privileges, bool Grantable)
{
    if (Privileges.isEmpty() || Schema.isEmpty())
        return QString();
    return QStringLiteral("grant ") + Privileges.join(QStringLiteral(", ")) + QStringLiteral(" on ") + QuoteIdentifier(Schema)
           + QStringLiteral(".* to ") + Account + (Grantable ? QStringLiteral(" with grant option") : QString());
}
