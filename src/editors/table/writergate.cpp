#include "editors/table/writergate.h"

#include "core/vlstrutil.h"
#include "db/dataset.h"
#include "db/databaseerror.h"

#include <algorithm>

namespace {

// Each look costs the server as much as a short query. While the swapping session stays in one
// statement (the copy, an index build) the looks thin out, to a twentieth of a second at most:
// that is all the swap can wait longer. A new statement brings them back to every few
// milliseconds, for the swap follows the copy within a few statements.
constexpr std::chrono::milliseconds C_OFTEN(5), C_SELDOM(50);

}  // namespace

TWriterGate::~TWriterGate()
{
    Release();
}

void TWriterGate::Hold(const db::ConnectParams& Params, const QString& Schema, const QString& Table,
                       quint64 SwapSession, int WaitSeconds, const QString& HandOver)
{
    Release();
    m_stop = false;
    m_forSwap = false;
    m_handedOver = false;
    m_letGo = false;
    m_bridgeState = 0;
    m_params = Params;
    m_handOver = HandOver;
    const QString table = QuoteIdentifier(Schema) + u'.' + QuoteIdentifier(Table);
    m_lockWrite = QStringLiteral("lock tables ") + table + QStringLiteral(" write");
    m_lock.open(Params);
    try {
        // The bridge's session is ready before anything waits on it: opened at the swap, it
        // could come too late to be queued ahead of the writers.
        if (!m_handOver.isEmpty()) {
            m_bridge.open(Params);
            m_bridgeId = m_bridge.threadId();
        }
        m_lock.execute(QStringLiteral("set session lock_wait_timeout = %1").arg(WaitSeconds));
        m_lock.execute(QStringLiteral("lock tables ") + table + QStringLiteral(" read"));
    } catch (...) {
        m_lock.close();
        m_bridge.close();
        throw;
    }
    m_heldSince = std::chrono::steady_clock::now();
    m_watcher = std::thread([this, SwapSession] { Watch(SwapSession); });
}

TWriterGate::TLook TWriterGate::Look(quint64 Session, const QString& Condition)
{
    const std::unique_ptr<db::DataSet> row = m_lock.openDataSet(
        QStringLiteral("select state = 'Waiting for table metadata lock' and %1, info from information_schema.processlist "
                       "where id = %2")
            .arg(Condition)
            .arg(Session));
    row->fetchAll();
    if (row->recordCount() == 0)
        return TLook::Gone;
    return row->value(0, 0).toInt() == 1 ? TLook::Waiting : TLook::Other;
}

void TWriterGate::Watch(quint64 SwapSession)
{
    // The sessions and their statements belong to this thread from here on.
    const auto exactly = [this](const QString& Statement) {
        return QStringLiteral("info = ") + QString::fromUtf8(m_lock.quoteText(Statement));
    };
    std::chrono::milliseconds pause = C_OFTEN;
    QString lastStatement;
    bool renameWaits = false;
    try {
        while (!m_stop) {
            const std::unique_ptr<db::DataSet> row = m_lock.openDataSet(
                QStringLiteral("select state = 'Waiting for table metadata lock' and info like 'rename table %', info "
                               "from information_schema.processlist where id = %1")
                    .arg(SwapSession));
            row->fetchAll();
            // The swapping session gone (killed, the program's run over): nothing is to swap.
            if (row->recordCount() == 0)
                break;
            if (row->value(0, 0).toInt() == 1) {
                renameWaits = true;
                break;
            }
            const QString statement = row->isNull(0, 1) ? QString() : row->value(0, 1).toString();
            pause = !statement.isEmpty() && statement == lastStatement ? std::min(pause * 2, C_SELDOM) : C_OFTEN;
            lastStatement = statement;
            std::this_thread::sleep_for(pause);
        }
        if (renameWaits && !m_handOver.isEmpty()) {
            // The bridge's request waits behind the RENAME before the first lock lets go.
            m_bridgeState = 1;
            m_bridgeThread = std::thread([this] { Bridge(); });
            const QString bridgeWaits = exactly(m_lockWrite);
            while (!m_stop && m_bridgeState == 1 && Look(m_bridgeId, bridgeWaits) != TLook::Waiting)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } catch (const std::exception&) {
        // The gate's session lost: its lock went with it.
    }
    m_forSwap = renameWaits;
    try {
        if (m_lock.isOpen())
            m_lock.execute(QStringLiteral("unlock tables"));
    } catch (const std::exception&) {
    }
    if (m_bridgeThread.joinable()) {
        // The swap goes through, the bridge holds the new table; it lets go when the swapping
        // session asks for the table with the hand-over statement (or is gone).
        const QString handOverWaits = exactly(m_handOver);
        try {
            while (!m_stop && m_bridgeState != 3) {
                if (m_bridgeState == 2) {
                    const TLook look = Look(SwapSession, handOverWaits);
                    if (look == TLook::Gone)
                        break;
                    if (look == TLook::Waiting) {
                        m_handedOver = true;
                        break;
                    }
                }
                std::this_thread::sleep_for(C_OFTEN);
            }
        } catch (const std::exception&) {
        }
        m_letGo = true;
    }
    m_lock.close();
}

void TWriterGate::Bridge()
{
    try {
        m_bridge.execute(m_lockWrite);
    } catch (const std::exception&) {
        m_bridgeState = 3;
        m_bridge.close();
        return;
    }
    m_bridgeState = 2;
    while (!m_letGo && !m_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    try {
        m_bridge.execute(QStringLiteral("unlock tables"));
    } catch (const std::exception&) {
    }
    m_bridgeState = 3;
    m_bridge.close();
}

void TWriterGate::Release()
{
    m_stop = true;
    if (m_watcher.joinable())
        m_watcher.join();
    if (m_bridgeThread.joinable()) {
        // A bridge still waiting for the table is stopped where it waits.
        if (m_bridgeState == 1) {
            try {
                db::Connection::cancelQuery(m_params, m_bridgeId);
            } catch (const std::exception&) {
            }
        }
        m_letGo = true;
        m_bridgeThread.join();
    }
    m_lock.close();
    m_bridge.close();
}
