#include "db/sessionstate.h"

#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"

#include <QRegularExpression>

namespace db {

std::optional<PendingWrites> writesOfTrackedState(QByteArrayView state)
{
    if (state.size() != 8)
        return std::nullopt;
    if (state[0] == '_')
        return PendingWrites::None;
    return state[4] == 'W' ? PendingWrites::Some : PendingWrites::None;
}

static QString listing(const QString& title, const QStringList& changes)
{
    if (changes.isEmpty())
        return {};
    QString text = QStringLiteral("\r\n") + title;
    for (const QString& change : changes)
        text += QStringLiteral("\r\n  ") + change;
    return text;
}

QString lossAccount(PendingWrites pending, const QStringList& changes)
{
    switch (pending) {
    case PendingWrites::Some:
        return QStringLiteral("\r\n開いていたトランザクションはサーバーでロールバックされ、COMMIT していない変更は取り消されました。")
            + listing(QStringLiteral("取り消された変更:"), changes);
    case PendingWrites::Unknown:
        return QStringLiteral("\r\nCOMMIT していない変更があった場合、それは失われた可能性があります"
                              " (このセッションのトランザクションが書き込んでいたかどうかを、サーバーから確かめられませんでした)。");
    case PendingWrites::None:
        break;
    }
    return QStringLiteral("\r\nCOMMIT していない変更はなく、失われたものはありません。");
}

// The server's advice after a lock wait: restarting means a rollback of what the transaction kept.
static QString withoutRestartAdvice(const QString& text)
{
    static const QRegularExpression advice(QStringLiteral("\\s*;\\s*try restarting transaction\\.?\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString cut = text;
    cut.remove(advice);
    return cut;
}

QString failureAccount(unsigned errorNumber, const QString& serverText, TransactionAfter after, PendingWrites pending,
                       const QStringList& changes)
{
    if (after == TransactionAfter::Ended) {
        QString text = serverText + QStringLiteral("\r\nサーバーはこのトランザクション全体をロールバックしました。");
        switch (pending) {
        case PendingWrites::Some:
            return text + QStringLiteral("COMMIT していなかった変更はすべて取り消されました。")
                + listing(QStringLiteral("取り消された変更:"), changes);
        case PendingWrites::Unknown:
            return text + QStringLiteral("COMMIT していない変更があった場合、それも取り消されています"
                                         " (書き込んでいたかどうかを、サーバーから確かめられませんでした)。");
        case PendingWrites::None:
            return text + QStringLiteral("COMMIT していない変更はなかったため、失われたものはありません。");
        }
    }
    constexpr unsigned kLockWaitTimeout = 1205;
    if (after != TransactionAfter::Kept || errorNumber != kLockWaitTimeout)
        return serverText;
    QString text = withoutRestartAdvice(serverText)
        + QStringLiteral("\r\nロック待ちが時間切れになり、取り消されたのはこの文だけです。トランザクションは開いたままです。");
    switch (pending) {
    case PendingWrites::Some:
        return text + QStringLiteral("それまでの変更は保たれていますが、まだ COMMIT されていません"
                                     " (COMMIT か ROLLBACK まで、このセッションはそのロックを保持します)。")
            + listing(QStringLiteral("保留中の変更:"), changes);
    case PendingWrites::Unknown:
        return text + QStringLiteral("それまでの変更があれば、保たれたまま、まだ COMMIT されていません。");
    case PendingWrites::None:
        break;
    }
    return text;
}

SessionHoldings holdingsIn(const QString& status, quint64 threadId)
{
    SessionHoldings held;
    // One block per transaction: "---TRANSACTION …", its counts, then "MySQL thread id N," (or
    // "MariaDB thread id N,").
    const QRegularExpression thread(QStringLiteral("\\b(?:MySQL|MariaDB) thread id %1,").arg(threadId));
    const QRegularExpressionMatch owner = thread.match(status);
    if (!owner.hasMatch())
        return held;
    const qsizetype start = status.lastIndexOf(QLatin1String("---TRANSACTION"), owner.capturedStart());
    if (start < 0)
        return held;
    held.listed = true;
    const QString block = status.mid(start, owner.capturedStart() - start);
    held.transaction = !block.contains(QLatin1String("not started"));
    static const QRegularExpression structs(QStringLiteral("(\\d+) lock struct\\(s\\)"));
    static const QRegularExpression rowLocks(QStringLiteral("(\\d+) row lock\\(s\\)"));
    static const QRegularExpression undo(QStringLiteral("undo log entries (\\d+)"));
    if (const QRegularExpressionMatch m = structs.match(block); m.hasMatch())
        held.lockStructs = m.captured(1).toLongLong();
    if (const QRegularExpressionMatch m = rowLocks.match(block); m.hasMatch())
        held.rowsLocked = m.captured(1).toLongLong();
    if (const QRegularExpressionMatch m = undo.match(block); m.hasMatch())
        held.undoEntries = m.captured(1).toLongLong();
    return held;
}

std::optional<SessionHoldings> askHoldings(Connection& connection)
{
    FetchOptions read;
    read.ownRead = true;
    try {
        const quint64 id = connection.threadId();
        const std::unique_ptr<DataSet> rows = connection.openDataSetRaw("SHOW ENGINE INNODB STATUS", read);
        if (rows->recordCount() == 0 || rows->fieldCount() < 3)
            return std::nullopt;
        return holdingsIn(rows->value(0, 2).toString(), id);
    } catch (const DatabaseError&) {
        // An account without PROCESS is refused; a lost session is told by the next statement.
        if (connection.isLost())
            connection.setLossShown(false);
        return std::nullopt;
    }
}

QString preparedXaAccount(const QStringList& prepared, const std::optional<QStringList>& stillHeld)
{
    QString text;
    for (const QString& xid : prepared) {
        if (!stillHeld)
            text += QStringLiteral("\r\nPREPARE した XA トランザクション %1 は、接続が切れてもサーバーに残るはずです"
                                   " (サーバーに確かめられませんでした)。XA RECOVER で確かめ、XA COMMIT %1 か XA ROLLBACK %1 で終えてください。")
                        .arg(xid);
        else if (stillHeld->contains(xid))
            text += QStringLiteral("\r\nPREPARE した XA トランザクション %1 はサーバーに残っていて、その変更は失われていません。"
                                   "COMMIT も ROLLBACK もされておらず、ロックも保持されたままです。"
                                   "どのセッションからでも XA COMMIT %1 か XA ROLLBACK %1 で終えてください。")
                        .arg(xid);
        else
            text += QStringLiteral("\r\nPREPARE した XA トランザクション %1 は、もうサーバーにありません"
                                   " (ほかのセッションが XA COMMIT か XA ROLLBACK で終えました)。")
                        .arg(xid);
    }
    return text;
}

QString locksKeptNotice(Connection& connection, const QString& table)
{
    if (!connection.isOpen() || !connection.inTransaction())
        return {};
    const std::optional<SessionHoldings> held = askHoldings(connection);
    if (!held)
        return QStringLiteral("\r\n表 %1 への書き込みは取り消しましたが、セーブポイントまで戻してもロックは解放されません。"
                              "この接続のトランザクションは開いたままで、ロックを保持している可能性があります。"
                              "ロックは COMMIT か ROLLBACK まで解放されません。")
            .arg(table);
    if (!held->transaction || held->lockStructs == 0)
        return {};
    return QStringLiteral("\r\n表 %1 への書き込みは取り消しましたが、セーブポイントまで戻してもロックは解放されません。"
                          "この接続のトランザクションは開いたままで、ロックを保持しています (サーバーによれば、ロック %2 件、"
                          "うち行のロック %3)。ロックは COMMIT か ROLLBACK まで解放されず、それまでほかのセッションはロックされた行や表を"
                          "変更できません。")
        .arg(table)
        .arg(held->lockStructs)
        .arg(held->rowsLocked);
}

}  // namespace db
