#include "db/pendingchanges.h"

#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"

#include <QRegularExpression>
#include <QStringList>

namespace db {

PendingChanges pendingChanges(Connection& Session)
{
    PendingChanges p;
    // The status of the last answer says whether a transaction is open: none open, nothing held.
    // An open one may only have read (with autocommit off a read opens one too).
    p.open = Session.inTransaction();
    if (!p.open) {
        p.known = true;
        return p;
    }
    // What the transaction changed: InnoDB's own account of it, read as it stands (its table in
    // information_schema is a copy refreshed at most every tenth of a second, which may still
    // show a transaction just committed, or not yet the rows just written).
    QString status;
    try {
        const std::unique_ptr<DataSet> rows = Session.openDataSet(QStringLiteral("SHOW ENGINE INNODB STATUS"));
        if (rows->recordCount() == 0 || rows->fieldCount() < 3)
            return p;
        status = rows->value(0, 2).toString();
    } catch (const DatabaseError& e) {
        // 1227: no PROCESS privilege. Anything else is a session that is gone.
        if (e.errorNumber() != 1227)
            throw;
        return p;
    }
    p.known = pendingRowsOf(status, Session.threadId(), &p.rows);
    return p;
}

bool pendingRowsOf(const QString& Status, quint64 ThreadId, unsigned long long* Rows)
{
    *Rows = 0;
    const QStringList lines = Status.split(QLatin1Char('\n'));
    const QString mine = QStringLiteral(" thread id %1,").arg(ThreadId);
    qsizetype block = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith(QLatin1String("---TRANSACTION ")))
            block = i;
        else if (block >= 0 && line.contains(mine)
                 && (line.startsWith(QLatin1String("MariaDB")) || line.startsWith(QLatin1String("MySQL")))) {
            static const QRegularExpression undo(QStringLiteral("undo log entries (\\d+)"));
            for (qsizetype k = block; k < i; ++k)
                if (const QRegularExpressionMatch m = undo.match(lines[k]); m.hasMatch())
                    *Rows = m.captured(1).toULongLong();
            return true;
        }
    }
    // The list is cut short on a server with very many transactions: then the session's may
    // be among those left out.
    return !Status.contains(QLatin1String("truncated"));
}

QString pendingChangesText(const PendingChanges& Pending)
{
    if (Pending.known)
        return Pending.rows == 0
                   ? QString()
                   : QStringLiteral("この接続には確定されていない %1 行の変更があります。"
                                    "コミットすると確定し、ロールバックすると取り消されます。")
                         .arg(Pending.rows);
    return Pending.open ? QStringLiteral("この接続のトランザクションは開いたままです。確定されていない変更があるかどうかは、"
                                         "PROCESS 権限がないためサーバーに確かめられません。")
                        : QString();
}

}  // namespace db
