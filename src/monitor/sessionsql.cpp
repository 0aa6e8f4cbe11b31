#include "monitor/sessionsql.h"

QString SessionListSQL(bool UserSessions, bool BackgroundSessions)
{
    QString sql = QStringLiteral(
        "select id, state, user, host, db, time, command, info from information_schema.processlist ");
    if (UserSessions && !BackgroundSessions)
        sql += QStringLiteral("where user not in ('system user', 'event_scheduler') ");
    else if (!UserSessions && BackgroundSessions)
        sql += QStringLiteral("where user in ('system user', 'event_scheduler') ");
    return sql;
}

QString SessionKillSQL(const QString& ProcessID, const TSessionFlavour& Flavour, bool QueryOnly)
{
    // The caption comes from the server, but a lock window's row of a background thread has
    // none, and nothing that is not a plain number may reach the statement.
    bool ok = false;
    const QString trimmed = ProcessID.trimmed();
    const qulonglong id = trimmed.toULongLong(&ok);
    if (!ok || trimmed.startsWith(u'+'))
        return QString();
    const QString number = QString::number(id);
    if (Flavour.TiDB)
        return (QueryOnly ? QStringLiteral("kill tidb query ") : QStringLiteral("kill tidb connection ")) + number;
    if (Flavour.Aurora || Flavour.RDS)
        return (QueryOnly ? QStringLiteral("CALL mysql.rds_kill_query(") : QStringLiteral("CALL mysql.rds_kill(")) + number
               + u')';
    return (QueryOnly ? QStringLiteral("kill query ") : QStringLiteral("kill connection ")) + number;
}
