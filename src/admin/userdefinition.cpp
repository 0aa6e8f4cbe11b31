/*
 * Reads a MySQL, MariaDB or TiDB account from the server's catalog into a TUserDef and turns
 * definitions back into CREATE, ALTER and DROP text. ReadUserDefinition runs the queries built
 * here and passes the account row to ApplyUserAccountRow, which relies on a fixed slot number for
 * each column. The stored password is represented by the placeholder C_UNCHANGED_PASSWORD, and the
 * script builders compare against it to tell a typed password from an untouched one. The ALTER
 * script compares a loaded definition with an edited one, while the CREATE script writes one
 * definition out in full. Scripts are lists of lines in which ";" stands on a line of its own.
 * Roles, their members and the checks on the entered fields are handled here too.
 */
#include "admin/userdefinition.h"

#include "admin/accountsource.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "editors/common/catalogrows.h"
#include "editors/common/replacedefinition.h"

#include <QRegularExpression>

#include <algorithm>

#include <nlohmann/json.hpp>

using TJson = nlohmann::ordered_json;

namespace {

// Whether a backslash needs escaping depends on the server, so literals in the statements go
// through here rather than being quoted by hand.
QString Quote(const QString& S, const TUserServer& Server)
{
    return QuoteString(S, Server.BackslashEscapes);
}

// Gives nullopt for malformed text and also for valid JSON that is not an object, such as [1] or
// 5, so callers can iterate over members without testing the kind again.
std::optional<TJson> ParseObject(const QString& Text)
{
    // The false turns exceptions off: a syntax error comes back as a discarded value, which the
    // next test catches.
    TJson json = TJson::parse(Text.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return json;
}

// Members in their order, each value as the JSON it was: numbers stay numbers, nested objects
// stay objects, strings keep their escapes.
QString ObjectText(const TJson& Object)
{
    // An object without members becomes empty text, not "{}", because callers take empty text to
    // mean that there is no attribute to show or send.
    if (Object.empty())
        return QString();
    QStringList members;
    // Key and value are dumped separately so that ": " and ", " can be put between them:
    // {"a":1,"b":"x"} becomes {"a": 1, "b": "x"}. The key is wrapped in a TJson so that it gets
    // its quotes and escapes.
    for (auto it = Object.begin(); it != Object.end(); ++it)
        members << QString::fromStdString(TJson(it.key()).dump() + ": " + it.value().dump());
    return QLatin1Char('{') + members.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// A string comes back without its quotes and any other value as its JSON text, so 3 and "3" both
// give 3 and the caller need not care which form the server stored.
QString JsonScalarText(const TJson& Value)
{
    return Value.is_string() ? QString::fromStdString(Value.get<std::string>()) : QString::fromStdString(Value.dump());
}

// A stored credential as a literal: quoted when it is printable text (mysql_native_password's
// "*…" form), else a hex literal (caching_sha2_password's salt holds any byte).
QString CredentialLiteral(const QByteArray& Bytes, const TUserServer& Server)
{
    // One byte outside 0x20 to 0x7e is enough to send the whole credential as hex. The cast to
    // uchar matters where char is signed: a byte such as 0xA5 would otherwise compare as negative.
    for (const char c : Bytes)
        if (uchar(c) < 0x20 || uchar(c) > 0x7e)
            return QStringLiteral("X'") + QString::fromLatin1(Bytes.toHex().toUpper()) + QLatin1Char('\'');
    // Only printable ASCII is left at this point, so the conversion from Latin-1 loses nothing.
    return Quote(QString::fromLatin1(Bytes), Server);
}

// True while the first password box still holds the placeholder that ApplyUserAccountRow put
// there, meaning that the credential has to come from what was read with the account.
bool KeepsStoredPassword(const TUserDef& Def)
{
    return Def.Password1 == C_UNCHANGED_PASSWORD;
}

// Writes the clause for a credential held in Password1: with uaAs it is an already stored form,
// otherwise clear text that the server hashes. The plugin name goes in unquoted, which is why
// CheckUserDefinition restricts its characters.
QString AuthLine(const TUserDef& Def, const TUserServer& Server)
{
    // MariaDB knows no "identified with <plugin> by": a plugin takes the password through its
    // own PASSWORD() there, and a stored credential follows "using".
    if (Server.MariaDB && !Def.Plugin.isEmpty()) {
        QString line = QStringLiteral("identified via ") + Def.Plugin + QStringLiteral(" using ");
        // For plugin ed25519 and password x this gives: identified via ed25519 using
        // password('x'). With uaAs the literal follows "using" directly, because PASSWORD() would
        // hash it a second time.
        return Def.Auth == uaAs ? line + Quote(Def.Password1, Server)
                                : line + QStringLiteral("password(") + Quote(Def.Password1, Server) + QLatin1Char(')');
    }
    QString line = QStringLiteral("identified");
    if (!Def.Plugin.isEmpty())
        line += QStringLiteral(" with ") + Def.Plugin;
    line += Def.Auth == uaAs ? QStringLiteral(" as ") : QStringLiteral(" by ");
    return line + Quote(Def.Password1, Server);
}

// The ways of signing in of MariaDB's IDENTIFIED VIA a [USING …] OR b …, each as written; empty
// for a clause of any other form.
QStringList SignInMethods(const QString& Clause)
{
    // The words carry their positions in Clause, so a method can be cut out of the original text
    // with its spacing and quoting intact.
    const std::vector<TSqlWord> w = SqlWords(Clause);
    if (w.size() < 3 || !w[0].Is("identified") || !w[1].Is("via"))
        return {};
    QStringList methods;
    size_t from = 2;
    int depth = 0;
    // The loop runs one step past the last word so that the end of the clause closes the last
    // method just as an "or" does. In "identified via unix_socket or pam", step 3 is the "or" and
    // adds unix_socket, and step 5 equals the word count and adds pam.
    for (size_t i = 2; i <= w.size(); ++i) {
        // Tracks the nesting of parentheses, so that an "or" inside an argument list does not
        // split a method in two.
        if (i < w.size() && w[i].Kind == TSqlWord::Symbol)
            depth += w[i].Text == QLatin1String("(") ? 1 : w[i].Text == QLatin1String(")") ? -1 : 0;
        if (i < w.size() && !(depth == 0 && w[i].Is("or")))
            continue;
        // No word between two separators, or none after the last "or", means the clause is not of
        // the expected form. The whole result is dropped, and ChangedAuthLine then falls back to a
        // plain AuthLine.
        if (i == from)
            return {};
        methods << Clause.mid(w[from].Start, w[i - 1].End - w[from].Start);
        from = i + 1;
    }
    return methods;
}

// Whether the server turns PASSWORD('…') into the plugin's own credential: the plugins that
// hash a password do; the others take a credential of another kind after USING (pam a service
// name) and refuse PASSWORD() (ERROR 1699).
bool PluginHashesPassword(const QString& Plugin)
{
    static const QStringList hashing = {QStringLiteral("mysql_native_password"), QStringLiteral("mysql_old_password"),
                                        QStringLiteral("ed25519"), QStringLiteral("parsec")};
    return hashing.contains(Plugin, Qt::CaseInsensitive);
}

// A new password (or plugin) for an account that signs in more than one way replaces the way
// the password belongs to and keeps the others as the server wrote them. That is the way of the
// account's plugin when the server writes it with a credential (USING …); mysql.user names the
// chain's last way, which may take none (unix_socket after ed25519), and the password then goes
// to the first way written with one. A new password typed in clear text alone goes to every way
// that holds a password: one left with the old password would still let the old one in.
QString ChangedAuthLine(const TUserDef& Loaded, const TUserDef& Def, const TUserServer& Server)
{
    // Only MariaDB can chain methods. Elsewhere the list stays empty, and the test below sends the
    // change through AuthLine as a single method.
    const QStringList methods = Server.MariaDB ? SignInMethods(Loaded.StoredAuth) : QStringList();
    if (methods.size() < 2 || Def.Plugin.isEmpty())
        return AuthLine(Def, Server);
    // Two candidates are collected in one pass, with -1 for not found: the way that uses the
    // account's plugin and the first way written with a credential. Beside them goes the list of
    // ways whose plugin hashes passwords.
    qsizetype ofPlugin = -1, firstTaking = -1;
    bool pluginTakes = false;
    QList<qsizetype> holdingPassword;
    for (qsizetype i = 0; i < methods.size(); ++i) {
        const std::vector<TSqlWord> w = SqlWords(methods[i], {}, 2);
        const bool takes = w.size() > 1 && w[1].Is("using");
        if (takes && firstTaking < 0)
            firstTaking = i;
        if (takes && PluginHashesPassword(w.front().Text))
            holdingPassword << i;
        // The first way with the loaded plugin wins, and a later repeat of the same plugin is
        // ignored. The comparison uses Loaded, not Def, because the chain still names the old
        // plugin.
        if (ofPlugin < 0 && !w.empty() && w.front().Text.compare(Loaded.Plugin, Qt::CaseInsensitive) == 0) {
            ofPlugin = i;
            pluginTakes = takes;
        }
    }
    // Order of preference: the plugin's own way if it takes a credential, then the first way that
    // takes one, then the plugin's way, then way 0. For "ed25519 using … or unix_socket" with
    // unix_socket loaded, ofPlugin is 1 but takes nothing and firstTaking is 0, so way 0 is
    // changed.
    const qsizetype changed = pluginTakes ? ofPlugin : firstTaking >= 0 ? firstTaking : std::max<qsizetype>(ofPlugin, 0);
    // A credential given with uaAs is in the format of one plugin, so it may not be spread over
    // several ways as a clear text password can.
    const bool passwordOnly = Def.Plugin == Loaded.Plugin && Def.Auth != uaAs;
    QList<qsizetype> targets{changed};
    if (passwordOnly && !holdingPassword.isEmpty())
        targets = holdingPassword;
    QStringList ways = methods;
    // Ways that are not targets keep the text cut from the server's own clause, so their
    // credentials survive the change.
    for (const qsizetype i : targets) {
        TUserDef way = Def;
        // The password alone changed: each way keeps its own plugin.
        if (Def.Plugin == Loaded.Plugin)
            way.Plugin = SqlWords(methods[i], {}, 1).front().Text;
        // AuthLine writes a whole clause, while the chain needs the prefix once. Cutting by its
        // length works because a MariaDB server and a non-empty plugin, both ensured above, make
        // AuthLine start with exactly this text.
        ways[i] = AuthLine(way, Server).mid(QStringLiteral("identified via ").size());
    }
    return QStringLiteral("identified via ") + ways.join(QStringLiteral(" or "));
}

// The three simple kinds return at once. What is left is the kind with named requirements, where
// each non-empty field adds its own part after "require".
QString TlsLine(const TUserDef& Def, const TUserServer& Server)
{
    QString line = QStringLiteral("require");
    switch (Def.SSL) {
    case usNone: return line + QStringLiteral(" none");
    case usSSL: return line + QStringLiteral(" ssl");
    case usX509: return line + QStringLiteral(" x509");
    default: break;
    }
    if (!Def.Issuer.isEmpty())
        line += QStringLiteral(" issuer ") + Quote(Def.Issuer, Server);
    if (!Def.Subject.isEmpty())
        line += QStringLiteral(" subject ") + Quote(Def.Subject, Server);
    if (!Def.Cipher.isEmpty())
        line += QStringLiteral(" cipher ") + Quote(Def.Cipher, Server);
    return line;
}

// The four limits are written together, so changing one of them restates the others with the
// values in Def. They are inserted as bare numbers, without quotes.
QString LimitsLine(const TUserDef& Def, const TUserServer& Server)
{
    QString line = QStringLiteral("with max_queries_per_hour ") + Def.MaxQueries + QStringLiteral(" max_updates_per_hour ")
                   + Def.MaxUpdates + QStringLiteral(" max_connections_per_hour ") + Def.MaxConnections
                   + QStringLiteral(" max_user_connections ") + Def.MaxUserConnections;
    // MariaDB's fifth limit has no box: it is written as read.
    if (Server.MariaDB && !Def.MaxStatementTime.isEmpty())
        line += QStringLiteral(" max_statement_time ") + Def.MaxStatementTime;
    return line;
}

// The policy parts end in a blank so that callers can simply append them to one another. The last
// case names neither an interval nor a keyword, which makes the password expire at once.
QString ExpirePart(const TUserDef& Def)
{
    switch (Def.PassExpire) {
    case ueInterval: return QStringLiteral("password expire interval ") + Def.PassExpireDays + QStringLiteral(" day ");
    case ueDefault: return QStringLiteral("password expire DEFAULT ");
    case ueNever: return QStringLiteral("password expire NEVER ");
    default: return QStringLiteral("password expire  ");
    }
}

// A count of 5 gives "password history 5 "; otherwise the account goes back to the server's global
// setting through DEFAULT.
QString HistoryPart(const TUserDef& Def)
{
    return QStringLiteral("password history ")
           + (Def.PassHistory == uhCount ? Def.PassHistoryCount : QStringLiteral("DEFAULT")) + QLatin1Char(' ');
}

QString ReusePart(const TUserDef& Def)
{
    return QStringLiteral("password reuse interval ")
           + (Def.PassReuse == urDays ? Def.PassReuseDays + QStringLiteral(" day ") : QStringLiteral("DEFAULT "));
}

// PassRequire itself is the index into the list, so the order of the texts has to follow the order
// of the enum. The empty first entry leaves a bare "password require current", which is the form
// that demands the current password.
QString RequirePart(const TUserDef& Def)
{
    static const QStringList texts = {QString(), QStringLiteral("DEFAULT"), QStringLiteral("OPTIONAL")};
    return QStringLiteral("password require current ") + texts.value(Def.PassRequire) + QLatin1Char(' ');
}

QString FailedPart(const TUserDef& Def)
{
    return QStringLiteral("failed_login_attempts ") + Def.PassFailedCount + QLatin1Char(' ');
}

// UNBOUNDED keeps an account locked until it is unlocked explicitly. Otherwise the number of days
// is written without a unit, as this option expects.
QString LockTimePart(const TUserDef& Def)
{
    return QStringLiteral("password_lock_time ")
           + (Def.PassLockKind == ulUnbounded ? QStringLiteral("UNBOUNDED") : Def.PassLockDays) + QLatin1Char(' ');
}

QString LockLine(bool Locked)
{
    return Locked ? QStringLiteral("account lock") : QStringLiteral("account unlock");
}

// The attribute gets an ALTER USER of its own because MySQL accepts either COMMENT or ATTRIBUTE in
// one statement, not both.
QString AttributeStatement(const TUserDef& Def, const QString& Text, const TUserServer& Server)
{
    return QStringLiteral("alter user ") + UserAccountText(Def.User, Def.Host) + QStringLiteral(" attribute ")
           + Quote(Text, Server);
}

// The attribute text an ALTER sends: the box as typed, with the members read with the account
// but no longer in the box named with null, which removes them (the server merges the object
// into the stored one).
QString AttributeChangeText(const TUserDef& Loaded, const TUserDef& Def)
{
    // A blank box counts as an empty object, so clearing it removes the members that were read.
    // Text that does not parse is returned unchanged, which leaves the verdict to the server.
    std::optional<TJson> json = Def.Attribute.trimmed().isEmpty() ? TJson::object() : ParseObject(Def.Attribute);
    if (!json)
        return Def.Attribute;
    bool added = false;
    // With a and b loaded and {"a": 1} in the box, b is added as null and the text sent is {"a":
    // 1, "b": null}. Merely leaving b out would keep it, since the server merges.
    for (const QString& key : Loaded.AttributeKeys) {
        if (!json->contains(key.toStdString())) {
            (*json)[key.toStdString()] = nullptr;
            added = true;
        }
    }
    // The object is rebuilt only when a null was added or the box is blank; otherwise the typed
    // text goes out with its own spacing. A blank box with no loaded members gives empty text, and
    // BuildUserAlterScript then sends nothing.
    return added || Def.Attribute.trimmed().isEmpty() ? ObjectText(*json) : Def.Attribute;
}

}  // namespace

// An empty host leaves out the "@" part altogether, which is the form a role needs, as a role has
// a name only.
QString UserAccountText(const QString& User, const QString& Host)
{
    QString text = QuoteIdentifierIfNeeded(User);
    if (!Host.isEmpty())
        text += QLatin1Char('@') + QuoteIdentifierIfNeeded(Host);
    return text;
}

// Builds a select whose column positions are a contract with ApplyUserAccountRow: 0 to 2 identity,
// 3 to 6 TLS, 7 to 10 limits, 11 locked, 12 expired, 13 to 16 password policy, 17 failed login
// settings, 18 comment, 19 attributes, 20 MariaDB's statement time. A column added in one branch
// must keep these positions in the others.
QString UserAccountQuery(const TUserServer& Server)
{
    static const QStringList tls = {QStringLiteral("ssl_type"), QStringLiteral("x509_issuer"),
                                    QStringLiteral("x509_subject"), QStringLiteral("ssl_cipher")};
    static const QStringList limits = {QStringLiteral("max_questions"), QStringLiteral("max_updates"),
                                       QStringLiteral("max_connections"), QStringLiteral("max_user_connections")};
    static const QStringList policy = {QStringLiteral("password_lifetime"), QStringLiteral("Password_reuse_history"),
                                       QStringLiteral("Password_reuse_time"), QStringLiteral("Password_require_current")};
    const QString from = QStringLiteral(" from mysql.user where Host = :HOST and User = :USER");
    // Placeholders for columns a server does not offer, so that later columns keep their slot
    // numbers.
    const auto nulls = [](int n) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << QStringLiteral("null");
        return out;
    };
    QStringList cols;
    // The join brings in the comment and attributes. Host and User exist on both sides, so the
    // columns of mysql.user carry the prefix a to avoid an ambiguous name. Slot 18 takes the
    // comment out of the JSON as plain text, while slot 19 carries the whole object.
    if (Server.DBVerEx >= 80021) {
        const auto a = [](const QStringList& names) {
            QStringList out;
            for (const QString& n : names)
                out << QStringLiteral("a.") + n;
            return out;
        };
        cols << a({QStringLiteral("Host"), QStringLiteral("User"), QStringLiteral("plugin")}) << a(tls) << a(limits)
             << a({QStringLiteral("account_locked"), QStringLiteral("password_expired")}) << a(policy)
             << QStringLiteral("a.User_attributes->>\"$.Password_locking\"")
             << QStringLiteral("b.ATTRIBUTE->>\"$.comment\"") << QStringLiteral("ATTRIBUTE");
        return QStringLiteral("select ") + cols.join(QStringLiteral(", "))
               + QStringLiteral(" from mysql.user a inner join information_schema.user_attributes b on a.Host = b.HOST "
                                "and a.User = b.USER where a.Host = :HOST and a.User = :USER");
    }
    cols << QStringLiteral("Host") << QStringLiteral("User") << QStringLiteral("plugin");
    if (Server.DBVerEx >= 80019) {
        cols << tls << limits << QStringLiteral("account_locked") << QStringLiteral("password_expired") << nulls(4)
             << QStringLiteral("User_attributes->>\"$.Password_locking\"") << QStringLiteral("null");
    } else if (Server.TiDB) {
        // The eight nulls stand for the four TLS and four limit columns, which puts account_locked
        // in slot 11 as in the other branches.
        cols << nulls(8) << QStringLiteral("account_locked") << QStringLiteral("password_expired") << nulls(6);
    } else if (Server.MariaDB) {
        // MariaDB's mysql.user is a view without account_locked: the locked state is the JSON
        // member account_locked of mysql.global_priv for the same account.
        cols << tls << limits
             << QStringLiteral("(select case when json_value(p.Priv, '$.account_locked') in ('true', '1') then 'Y' "
                               "else 'N' end from mysql.global_priv p where p.Host = u.Host and p.User = u.User)")
             << QStringLiteral("password_expired")
             // The expiry interval lives in the same JSON: -1 (or none) the server's default,
             // 0 never, else the days.
             << QStringLiteral("(select nullif(json_value(p.Priv, '$.password_lifetime'), '-1') from mysql.global_priv p "
                               "where p.Host = u.Host and p.User = u.User)")
             << nulls(6)
             // Slot 20: MariaDB's own limit, in the same JSON.
             << QStringLiteral("(select json_value(p.Priv, '$.max_statement_time') from mysql.global_priv p "
                               "where p.Host = u.Host and p.User = u.User)");
        // The alias u is needed by the subselects above: they tie their row of global_priv to the
        // outer account through u.Host and u.User, and a bare Host there would mean the column of
        // p.
        return QStringLiteral("select ") + cols.join(QStringLiteral(", "))
               + QStringLiteral(" from mysql.user u where Host = :HOST and User = :USER");
    } else {
        cols << tls << limits << QStringLiteral("account_locked") << QStringLiteral("password_expired") << nulls(6);
    }
    return QStringLiteral("select ") + cols.join(QStringLiteral(", ")) + from;
}

QString UserAuthStringQuery()
{
    // A credential may hold arbitrary bytes, so it travels as hex text and ReadUserDefinition
    // turns it back into bytes.
    return QStringLiteral("select hex(authentication_string) from mysql.user where Host = :HOST and User = :USER");
}

QString UserRoleQuery()
{
    return QStringLiteral("select is_role from mysql.user where Host = :HOST and User = :USER");
}

// ReadRoleMembers takes the columns by position, so their order here must stay user, host, admin
// option.
QString RoleMemberQuery()
{
    return QStringLiteral("select User, Host, Admin_option from mysql.roles_mapping where Role = :ROLE order by User, Host");
}

QString UserPasswordAgeQuery(const TUserServer& Server)
{
    // MariaDB's mysql.user is a view without password_last_changed: the JSON of mysql.global_priv
    // holds it.
    if (Server.MariaDB)
        return QStringLiteral("select json_value(Priv, '$.password_last_changed') from mysql.global_priv "
                              "where Host = :HOST and User = :USER");
    return QStringLiteral("select password_last_changed from mysql.user where Host = :HOST and User = :USER");
}

// Writes back an age obtained with UserPasswordAgeQuery, in the same form that query returned it.
// The statements must run in this order: a direct write to the grant tables has no effect on the
// running server until the privileges are reloaded.
QStringList UserPasswordAgeRestoreSQL(const TUserServer& Server)
{
    // On MariaDB the cast keeps the age a JSON number; a bound text value would otherwise be
    // stored as a string.
    const QString update =
        Server.MariaDB ? QStringLiteral("update mysql.global_priv set Priv = json_set(Priv, '$.password_last_changed', "
                                        "cast(:AGE as unsigned)) where Host = :HOST and User = :USER")
                       : QStringLiteral("update mysql.user set password_last_changed = :AGE where Host = :HOST and User = :USER");
    return {update, QStringLiteral("flush privileges")};
}

// Fills Def from one row laid out as in UserAccountQuery. QStringList::value gives empty text for
// a missing slot, so the shorter rows of some servers can be read with the same code. The user
// name in slot 1 is not taken over; the caller sets it.
void ApplyUserAccountRow(TUserDef& Def, const QStringList& Row, const TUserServer& Server)
{
    // Both boxes get the same placeholder, so they agree with each other, and a later difference
    // from the loaded definition shows that something was typed.
    Def.Password1 = C_UNCHANGED_PASSWORD;
    Def.Password2 = C_UNCHANGED_PASSWORD;
    Def.Host = Row.value(0);
    Def.Plugin = Row.value(2);
    const QString ssl = Row.value(3);
    if (ssl.isEmpty()) {
        Def.SSL = usNone;
    } else if (ssl == QLatin1String("ANY")) {
        Def.SSL = usSSL;
    } else if (ssl == QLatin1String("X509")) {
        Def.SSL = usX509;
    } else if (ssl == QLatin1String("SPECIFIED")) {
        // Issuer, subject and cipher count only for this kind; for the other kinds they are left
        // untouched.
        Def.SSL = usSpecified;
        Def.Issuer = Row.value(4);
        Def.Subject = Row.value(5);
        Def.Cipher = Row.value(6);
    }
    Def.MaxQueries = Row.value(7);
    Def.MaxUpdates = Row.value(8);
    Def.MaxConnections = Row.value(9);
    Def.MaxUserConnections = Row.value(10);
    Def.Locked = Row.value(11) == QLatin1String("Y");
    Def.PasswordExpired = Row.value(12) == QLatin1String("Y");
    // The raw lifetime is kept beside PassExpire, because an expired password hides it below: with
    // "Y" in slot 12 and 90 in slot 13, PassExpire becomes ueNow and only this field still knows
    // the 90 days.
    Def.PasswordLifetime = Row.value(13);
    if (Server.MariaDB)
        Def.MaxStatementTime = Row.value(20);
    // The order of the tests matters: expiry that has already happened comes first, then no value
    // for the server default, then 0 for never. Anything else is a number of days.
    if (Row.value(12) == QLatin1String("Y")) {
        Def.PassExpire = ueNow;
    } else if (Row.value(13).isEmpty()) {
        Def.PassExpire = ueDefault;
    } else if (Row.value(13) == QLatin1String("0")) {
        Def.PassExpire = ueNever;
    } else {
        Def.PassExpire = ueInterval;
        Def.PassExpireDays = Row.value(13);
    }
    if (Row.value(14).isEmpty()) {
        Def.PassHistory = uhDefault;
    } else {
        Def.PassHistory = uhCount;
        Def.PassHistoryCount = Row.value(14);
    }
    if (Row.value(15).isEmpty()) {
        Def.PassReuse = urDefault;
    } else {
        Def.PassReuse = urDays;
        Def.PassReuseDays = Row.value(15);
    }
    // Empty is a state of its own here, the server's default, and must not be mixed up with "N",
    // which makes the current password optional.
    const QString require = Row.value(16);
    if (require == QLatin1String("Y"))
        Def.PassRequire = uqRequired;
    else if (require.isEmpty())
        Def.PassRequire = uqDefault;
    else if (require == QLatin1String("N"))
        Def.PassRequire = uqOptional;
    if (Server.FailedLogin() && !Row.value(17).isEmpty()) {
        // For {"failed_login_attempts": 3, "password_lock_time_days": 2} the count becomes "3" and
        // the lock "2" days. A lock time of -1 stands for unbounded and leaves PassLockDays alone.
        // Text that is not an object sets neither option.
        if (std::optional<TJson> locking = ParseObject(Row.value(17))) {
            for (auto it = locking->begin(); it != locking->end(); ++it) {
                const QString value = JsonScalarText(it.value());
                if (it.key() == "failed_login_attempts") {
                    Def.PassFailed = true;
                    Def.PassFailedCount = value;
                } else if (it.key() == "password_lock_time_days") {
                    Def.PassLock = true;
                    Def.PassLockKind = value == QLatin1String("-1") ? ulUnbounded : ulDays;
                    if (Def.PassLockKind == ulDays)
                        Def.PassLockDays = value;
                }
            }
        }
    }
    if (Server.CommentAndAttributes()) {
        Def.Comment = Row.value(18);
        // Cleared first, so that a missing or unreadable attribute does not leave the text or keys
        // of an earlier load behind.
        Def.Attribute.clear();
        Def.AttributeKeys.clear();
        if (!Row.value(19).isEmpty()) {
            if (std::optional<TJson> attributes = ParseObject(Row.value(19))) {
                // The comment has its own field and its own clause. Left in here it would also
                // land in AttributeKeys, and AttributeChangeText would then send it as null and
                // delete the comment.
                attributes->erase("comment");
                for (auto it = attributes->begin(); it != attributes->end(); ++it)
                    Def.AttributeKeys << QString::fromStdString(it.key());
                Def.Attribute = ObjectText(*attributes);
            }
        }
    }
}

// Gives nullopt when the account does not exist. An error from the account or role query reaches
// the caller, while errors from the later credential queries are absorbed.
std::optional<TUserDef> ReadUserDefinition(db::Connection& Connection, const QString& User, const QString& Host,
                                           const TUserServer& Server)
{
    // The values are given in the order in which :HOST and :USER appear in the query, host first.
    const std::vector<QStringList> rows = ReadCatalogRows(Connection, UserAccountQuery(Server), {Host, User});
    if (rows.empty())
        return std::nullopt;
    TUserDef def;
    def.User = User;
    ApplyUserAccountRow(def, rows.front(), Server);
    if (Server.MariaDB) {
        const std::vector<QStringList> role = ReadCatalogRows(Connection, UserRoleQuery(), {Host, User});
        // A role does not sign in, so the credential, the password age and the sign-in clause are
        // not queried for it.
        def.Role = !role.empty() && role.front().value(0) == QLatin1String("Y");
        if (def.Role)
            return def;
    }
    // The reads run from the credential to the sign-in clause, and a failure stops the rest but
    // keeps what was already stored in def.
    try {
        const std::vector<QStringList> hash = ReadCatalogRows(Connection, UserAuthStringQuery(), {Host, User});
        // A row with an empty credential still sets AuthString, to an empty array. Only a missing
        // row or an error leaves it unset, and that is the difference BuildUserCreateScript tests.
        if (!hash.empty())
            def.AuthString = QByteArray::fromHex(hash.front().value(0).toLatin1());
        const std::vector<QStringList> age = ReadCatalogRows(Connection, UserPasswordAgeQuery(Server), {Host, User});
        if (!age.empty())
            def.PasswordChanged = age.front().value(0);
        // Every way MariaDB lets the account sign in (IDENTIFIED VIA … OR …), as it writes them.
        if (Server.MariaDB) {
            const std::vector<QStringList> shown =
                ReadCatalogRows(Connection, QStringLiteral("show create user ") + UserAccountText(User, Host), {});
            if (!shown.empty())
                def.StoredAuth = CreateUserAuthClause(shown.front().value(0));
        }
    } catch (const db::DatabaseError&) {
        // Without the right to read the credential the account is still shown; its CREATE text
        // then carries no password.
    }
    return def;
}

// Writes the whole account as a script that can recreate it. The credential comes from the first
// source that applies: a typed password, MariaDB's own clause, or the stored bytes with their
// plugin.
QStringList BuildUserCreateScript(const TUserDef& Def, const TUserServer& Server)
{
    QStringList lines;
    const bool stored = KeepsStoredPassword(Def);
    // A stored credential can be written only together with its plugin, as the bytes mean nothing
    // without it. If either is missing, the script says so in a comment line and locks the
    // account, so that no open account without a password is created.
    const bool credentialKnown = !stored || (Def.AuthString && !Def.Plugin.isEmpty());
    if (!credentialKnown)
        lines << QStringLiteral("-- 保存されているパスワードを読み込めなかったため、パスワードなしでロックして作成します。");
    lines << QStringLiteral("create user ") + UserAccountText(Def.User, Def.Host);
    if (!stored)
        lines << AuthLine(Def, Server);
    else if (Server.MariaDB && !Def.StoredAuth.isEmpty())
        lines << Def.StoredAuth;
    else if (credentialKnown)
        lines << QStringLiteral("identified with ") + Def.Plugin + QStringLiteral(" as ")
                     + CredentialLiteral(*Def.AuthString, Server);
    lines << TlsLine(Def, Server) << LimitsLine(Def, Server);
    // An expired password that also has a lifetime of its own: the lifetime here, the expiry by a
    // statement of its own after (CREATE USER takes one PASSWORD EXPIRE).
    TUserDef expiry = Def;
    // With an expired password and a lifetime of 90, CREATE gets "password expire interval 90 day"
    // and a following ALTER USER expires the password. A lifetime of 0 becomes NEVER in the same
    // way. The copy in expiry leaves Def as it was.
    const bool expireAfter = Def.PassExpire == ueNow && Def.PasswordExpired && !Def.PasswordLifetime.isEmpty();
    if (expireAfter) {
        expiry.PassExpire = Def.PasswordLifetime == QLatin1String("0") ? ueNever : ueInterval;
        expiry.PassExpireDays = Def.PasswordLifetime;
    }
    // The password options share one line, built from parts that each end in a blank. Those for
    // history, reuse and current password are added only where the server knows them.
    QString options = ExpirePart(expiry);
    if (Server.PasswordPolicy())
        options += HistoryPart(Def) + ReusePart(Def) + RequirePart(Def);
    if (Def.PassFailed)
        options += FailedPart(Def);
    if (Def.PassLock)
        options += LockTimePart(Def);
    lines << options << LockLine(Def.Locked || !credentialKnown);
    if (!Def.Comment.isEmpty())
        lines << QStringLiteral("comment ") + Quote(Def.Comment, Server);
    lines << QStringLiteral(";");
    if (expireAfter)
        lines << QStringLiteral("alter user ") + UserAccountText(Def.User, Def.Host) + QStringLiteral(" password expire")
              << QStringLiteral(";");
    // This has to follow the CREATE, since ALTER USER needs an existing account.
    if (!Def.Attribute.isEmpty())
        lines << AttributeStatement(Def, Def.Attribute, Server) << QStringLiteral(";");
    return lines;
}

// Compares the edited definition with the loaded one and writes clauses only for groups that
// differ. An empty result means nothing needs to be run. The order of the comparisons is the order
// in the statement, and the ALTER USER grammar wants authentication, REQUIRE, WITH, then the
// password and lock options, with the comment last.
QStringList BuildUserAlterScript(const TUserDef& Loaded, const TUserDef& Def, const TUserServer& Server)
{
    QStringList clauses;
    if (Def.Password1 != Loaded.Password1 || Def.Plugin != Loaded.Plugin || Def.Auth != Loaded.Auth)
        clauses << ChangedAuthLine(Loaded, Def, Server);
    if (Def.SSL != Loaded.SSL || Def.Issuer != Loaded.Issuer || Def.Subject != Loaded.Subject
        || Def.Cipher != Loaded.Cipher)
        clauses << TlsLine(Def, Server);
    // A difference in one limit rewrites the whole WITH line, because LimitsLine has no form for a
    // single limit.
    if (Def.MaxQueries != Loaded.MaxQueries || Def.MaxUpdates != Loaded.MaxUpdates
        || Def.MaxConnections != Loaded.MaxConnections || Def.MaxUserConnections != Loaded.MaxUserConnections)
        clauses << LimitsLine(Def, Server);
    QString options;
    if (Def.PassExpire != Loaded.PassExpire || Def.PassExpireDays != Loaded.PassExpireDays)
        options += ExpirePart(Def);
    if (Def.PassHistory != Loaded.PassHistory || Def.PassHistoryCount != Loaded.PassHistoryCount)
        options += HistoryPart(Def);
    if (Def.PassReuse != Loaded.PassReuse || Def.PassReuseDays != Loaded.PassReuseDays)
        options += ReusePart(Def);
    if (Def.PassRequire != Loaded.PassRequire)
        options += RequirePart(Def);
    // The count is looked at only while the option is switched on, so a leftover number in a
    // disabled box does not cause a clause.
    if (Def.PassFailed && (Def.PassFailed != Loaded.PassFailed || Def.PassFailedCount != Loaded.PassFailedCount))
        options += FailedPart(Def);
    if (Def.PassLock
        && (Def.PassLock != Loaded.PassLock || Def.PassLockKind != Loaded.PassLockKind
            || Def.PassLockDays != Loaded.PassLockDays))
        options += LockTimePart(Def);
    if (!options.isEmpty())
        clauses << options;
    if (Def.Locked != Loaded.Locked)
        clauses << LockLine(Def.Locked);
    // A cleared comment is written as an empty one: without a clause the statement would
    // change nothing and still be reported as done.
    if (Def.Comment != Loaded.Comment)
        clauses << QStringLiteral("comment ") + Quote(Def.Comment, Server);
    QStringList lines;
    if (!clauses.isEmpty())
        lines << QStringLiteral("alter user ") + UserAccountText(Def.User, Def.Host) << clauses << QStringLiteral(";");
    // Kept apart from the clauses, so a change to the attribute alone yields just the attribute
    // statement and no empty ALTER USER before it.
    if (Def.Attribute != Loaded.Attribute) {
        const QString text = AttributeChangeText(Loaded, Def);
        if (!text.isEmpty())
            lines << AttributeStatement(Def, text, Server) << QStringLiteral(";");
    }
    return lines;
}

QStringList BuildUserDropScript(const QString& User, const QString& Host)
{
    return {QStringLiteral("drop user ") + UserAccountText(User, Host), QStringLiteral(";")};
}

// Recreates a role with its members. MariaDB makes whoever runs CREATE ROLE its administrator
// unless WITH ADMIN says otherwise, so the script uses that right for the grants and takes back at
// the end whatever the runner did not hold before.
QStringList BuildRoleCreateScript(const QString& Role, const std::vector<TRoleMember>& Members, const TRoleMember& Runner)
{
    const QString role = UserAccountText(Role, QString());
    // A member without a host is itself a role and cannot be the runner, even if the names match.
    // User names are compared exactly and host names without regard to case.
    const auto isRunner = [&](const TRoleMember& M) {
        return !M.Host.isEmpty() && M.User == Runner.User && M.Host.compare(Runner.Host, Qt::CaseInsensitive) == 0;
    };
    const auto runner = std::find_if(Members.begin(), Members.end(), isRunner);
    QStringList lines{QStringLiteral("create role ") + role};
    // Named, the runner who holds the role reads as what the server shows: its own member row.
    if (runner != Members.end())
        lines.last() += QStringLiteral(" with admin ") + UserAccountText(runner->User, runner->Host);
    lines << QStringLiteral(";");
    // The runner is skipped, having received the role with the CREATE already.
    for (auto it = Members.begin(); it != Members.end(); ++it)
        if (it != runner)
            lines << QStringLiteral("grant ") + role + QStringLiteral(" to ") + UserAccountText(it->User, it->Host)
                         + (it->Admin ? QStringLiteral(" with admin option") : QString())
                  << QStringLiteral(";");
    // The revokes come last because granting a role needs its admin option. A runner who is not a
    // member loses the role altogether; one who is a plain member keeps it and loses only the
    // admin option.
    if (runner == Members.end())
        lines << QStringLiteral("revoke ") + role + QStringLiteral(" from current_user") << QStringLiteral(";");
    else if (!runner->Admin)
        lines << QStringLiteral("revoke admin option for ") + role + QStringLiteral(" from ")
                     + UserAccountText(runner->User, runner->Host)
              << QStringLiteral(";");
    return lines;
}

std::vector<TRoleMember> ReadRoleMembers(db::Connection& Connection, const QString& Role)
{
    std::vector<TRoleMember> members;
    for (const QStringList& row : ReadCatalogRows(Connection, RoleMemberQuery(), {Role}))
        members.push_back({row.value(0), row.value(1), row.value(2) == QLatin1String("Y")});
    return members;
}

// Finds the account the server matched for this session, which may differ from the name and host
// given at login. Empty text and no host come back if the query yields no row.
TRoleMember ReadSessionAccount(db::Connection& Connection)
{
    // A user name may hold "@"; a host name never does.
    const std::vector<QStringList> rows = ReadCatalogRows(Connection, QStringLiteral("select current_user()"), {});
    const QString account = rows.empty() ? QString() : rows.front().value(0);
    const qsizetype at = account.lastIndexOf(u'@');
    // For "a@b@localhost" the split at the last "@" gives user "a@b" and host "localhost".
    // BuildRoleCreateScript compares just the user and host of this value and takes the admin flag
    // from the matching member.
    return at < 0 ? TRoleMember{account, QString(), true} : TRoleMember{account.left(at), account.mid(at + 1), true};
}

// Returns the first problem as a message with the name of the field it belongs to, or nullopt if
// there is none. Without OnDefine, only name and host are checked.
std::optional<TUserCheck> CheckUserDefinition(const TUserDef& Loaded, const TUserDef& Def, bool IsNew, bool OnDefine)
{
    const auto blank = [](const QString& S) { return S.trimmed().isEmpty(); };
    if (blank(Def.User))
        return TUserCheck{QStringLiteral("名前を入力して下さい。"), QStringLiteral("txtName")};
    // A role has no host (and no password).
    if (blank(Def.Host) && !(Def.Role && !IsNew))
        return TUserCheck{QStringLiteral("ホストを入力して下さい。"), QStringLiteral("txtHost")};
    // An existing role has neither a password nor a password policy, so the rest does not apply to
    // it.
    if (!OnDefine || (Def.Role && !IsNew))
        return std::nullopt;
    const QString enterPassword = QStringLiteral("パスワードを入力して下さい。");
    // A new plugin or a new way of giving the credential needs the credential itself: the
    // untouched boxes hold only the placeholder of the stored one.
    const bool credentialChanged = !IsNew && (Def.Plugin != Loaded.Plugin || Def.Auth != Loaded.Auth);
    // For an existing account an untouched box still equals its loaded value and needs no entry,
    // while a new account has nothing stored to fall back on. Text made up of blanks counts as
    // missing.
    const bool need1 = IsNew || credentialChanged || Def.Password1 != Loaded.Password1;
    const bool need2 = IsNew || credentialChanged || Def.Password2 != Loaded.Password2;
    if (need1 && blank(Def.Password1))
        return TUserCheck{enterPassword, QStringLiteral("txtPassword1")};
    if (need2 && blank(Def.Password2))
        return TUserCheck{enterPassword, QStringLiteral("txtPassword2")};
    if (Def.Password1 != Def.Password2)
        return TUserCheck{QStringLiteral("パスワードが一致しません。"), QStringLiteral("txtPassword2")};
    // The name is written into the statement without quotes, hence the narrow set of characters.
    // An empty name passes and means that no plugin is named.
    static const QRegularExpression pluginName(QStringLiteral("^[A-Za-z0-9_]*$"));
    if (!pluginName.match(Def.Plugin).hasMatch())
        return TUserCheck{QStringLiteral("プラグイン名には英数字と「_」だけを使用して下さい。"), QStringLiteral("txtPlugin")};
    // The numbers below are demanded only while the choice that writes them is active.
    // PassExpireDays, for example, matters under ueInterval, since ExpirePart ignores it in the
    // other cases.
    const auto number = [](const QString& Part) { return QStringLiteral("[%1] 数値を入力してください。").arg(Part); };
    if (Def.PassExpire == ueInterval && Def.PassExpireDays.isEmpty())
        return TUserCheck{number(QStringLiteral("PASSWORD EXPIRE")), QStringLiteral("txtPassExpire")};
    if (Def.PassHistory == uhCount && Def.PassHistoryCount.isEmpty())
        return TUserCheck{number(QStringLiteral("PASSWORD HISTORY")), QStringLiteral("txtPassHistory")};
    if (Def.PassReuse == urDays && Def.PassReuseDays.isEmpty())
        return TUserCheck{number(QStringLiteral("PASSWORD REUSE INTERVAL")), QStringLiteral("txtPassReuse")};
    if (Def.PassFailed && Def.PassFailedCount.isEmpty())
        return TUserCheck{number(QStringLiteral("FAILED_LOGIN_ATTEMPTS")), QStringLiteral("txtPassFailed")};
    if (Def.PassLock && Def.PassLockKind == ulDays && Def.PassLockDays.isEmpty())
        return TUserCheck{number(QStringLiteral("PASSWORD_LOCK_TIME")), QStringLiteral("txtPassLock")};
    return std::nullopt;
}

// Looks for a line that holds nothing but IDENTIFIED BY, in upper case: "  IDENTIFIED BY " gives
// true, while "IDENTIFIED BY 'x'" leaves the literal over and does not count.
bool SourceLacksPassword(const QStringList& Lines)
{
    for (const QString& line : Lines) {
        if (!line.contains(QLatin1String("IDENTIFIED BY")))
            continue;
        QString rest = line;
        rest.remove(QStringLiteral("IDENTIFIED BY"));
        if (rest.trimmed().isEmpty())
            return true;
    }
    return false;
}

// Replaces the literal after "identified by", with or without a plugin in between, and the one
// inside "password(" by a fixed mask, so the length of the password does not show either.
QString MaskUserPasswords(const QString& Statement)
{
    // The first group is the lead-in, the second the whole literal in single or double quotes.
    // Doubled quotes and backslash pairs are consumed as units, so 'a''b' is taken as one literal
    // and not cut after the a. The dot must match line breaks too, for a backslash followed by
    // one.
    static const QRegularExpression secret(
        QStringLiteral(R"(((?:\bidentified\s+(?:(?:with|via)\s+\w+\s+)?by|\bpassword\s*\()\s*)('(?:[^'\\]|''|\\.)*'|"(?:[^"\\]|""|\\.)*"))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString out = Statement;
    // The lead-in is put back as it was written, so "identified by 'a''b'" becomes "identified by
    // '***'".
    out.replace(secret, QStringLiteral("\\1'***'"));
    return out;
}
