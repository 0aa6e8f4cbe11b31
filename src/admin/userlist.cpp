#include "admin/userlist.h"

#include "core/vlfileutil.h"

#include <nlohmann/json.hpp>

using TJson = nlohmann::ordered_json;

QString UserListSQL(const TUserServer& Server)
{
    if (Server.MariaDB) {
        // The expiry is the last change plus the lifetime in days that applies: the account's
        // own, or the server's default where it has none (-1, which MySQL keeps as a NULL
        // lifetime); none when that lifetime is 0 (never). A last change of 0 is a password
        // expired by PASSWORD EXPIRE, whatever its lifetime; one whose lifetime has run out is
        // expired too.
        return QStringLiteral(
            "select User, Host, case when json_value(Priv, '$.account_locked') in ('true', '1') then 'Y' else 'N' end, "
            "case when %1 > 0 then from_unixtime(cast(json_value(Priv, '$.password_last_changed') as unsigned)) + "
            "interval %1 day end, null, "
            "json_value(Priv, '$.password_lifetime'), "
            "case when cast(json_value(Priv, '$.password_last_changed') as unsigned) = 0 then 'Y' "
            "when %1 > 0 and from_unixtime(cast(json_value(Priv, '$.password_last_changed') as unsigned)) + interval %1 "
            "day <= now() then 'Y' else 'N' end from mysql.global_priv")
            .arg(QStringLiteral("if(ifnull(json_value(Priv, '$.password_lifetime'), -1) = -1, "
                                "@@global.default_password_lifetime, cast(json_value(Priv, '$.password_lifetime') as signed))"));
    }
    // The expiry by the lifetime that applies (the account's own, else the server's default),
    // none for 0 days (PASSWORD EXPIRE NEVER, which UserListRowTexts names); then the lifetime,
    // then whether the password has expired: an expired password has to be told apart from its
    // date.
    return QStringLiteral("select user, host, account_locked, case when ifnull(password_lifetime, "
                          "@@global.default_password_lifetime) > 0 then password_last_changed + interval "
                          "ifnull(password_lifetime, @@global.default_password_lifetime) day end, ")
           + (Server.DBVer < 800 ? QStringLiteral("null") : QStringLiteral("User_attributes->>\"$.metadata\""))
           + QStringLiteral(", password_lifetime, case when password_expired = 'Y' or ifnull(password_lifetime, "
                            "@@global.default_password_lifetime) > 0 and password_last_changed + interval "
                            "ifnull(password_lifetime, @@global.default_password_lifetime) day <= now() then 'Y' else 'N' "
                            "end from mysql.user");
}

void UserListRowTexts(QStringList& Values, bool Comment)
{
    while (Values.size() < 7)
        Values << QString();
    const bool expired = Values[6] == QLatin1String("Y");
    // A locked account signs in with no password; an expired password signs in to nothing but
    // setting a new one.
    Values[2] = Values[2] == QLatin1String("Y") ? QStringLiteral("LOCKED") : expired ? QStringLiteral("EXPIRED") : QStringLiteral("OPEN");
    // A lifetime of 0 days is PASSWORD EXPIRE NEVER, as SHOW CREATE USER writes it.
    if (expired)
        Values[3] = QStringLiteral("EXPIRED");
    else if (Values[5].trimmed() == QLatin1String("0"))
        Values[3] = QStringLiteral("NEVER");
    if (!Comment) {
        Values.resize(4);
        return;
    }
    QString comment;
    if (!Values[4].isEmpty()) {
        const TJson json = TJson::parse(Values[4].toStdString(), nullptr, false);
        if (!json.is_discarded() && json.is_object() && json.contains("comment")) {
            const TJson& value = json.at("comment");
            comment = QString::fromStdString(value.is_string() ? value.get<std::string>() : value.dump());
        }
    }
    Values[4] = comment;
    Values.resize(5);
}

QString UserListAlterStatement(const QString& User, const QString& Host, const QString& Suffix)
{
    return QStringLiteral("alter user ") + UserAccountText(User, Host) + Suffix;
}

QString UserScriptFileName(const QString& User, const QString& Host)
{
    return SanitizeFileName(User) + QLatin1Char('@') + SanitizeFileName(Host);
}
