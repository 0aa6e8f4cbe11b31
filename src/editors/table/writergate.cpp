#include "editors/table/writergate.h"

#include "core/vlstrutil.h"
#include "db/connectparams.h"
#include "db/dataset.h"
#include "db/databaseerror.h"

#include <algorithm>
#include <chrono>

TWriterGate::~TWriterGate()
{
    Release();
}

void TWriterGate::Hold(const db::ConnectParams& Params, const QString& Schema, const QString& Table,
                       quint64 SwapSession, int WaitSeconds)
{
    Release();
    m_stop = false;
    m_forSwap = false;
    m_lock.open(Params);
    try {
        m_lock.execute(QStringLiteral("set session lock_wait_timeout = %1").arg(WaitSeconds));
        m_lock.execute(QStringLiteral("lock tables ") + QuoteIdentifier(Schema) + u'.' + QuoteIdentifier(Table)
                       + QStringLiteral(" read"));
    } catch (...) {
        m_lock.close();
        throw;
    }
    m_watcher = std::thread([this, SwapSession] { Watch(SwapSession); });
}

void TWriterGate::Watch(quint64 SwapSession)
{
    // The session and its statements belong to this thread from here on.
    const QString waiting = QStringLiteral(
                                "select state = 'Waiting for table metadata lock' and info like 'rename table %', info "
                                "from information_schema.processlist where id = %1")
                                .arg(SwapSession);
    // Each look costs the server as much as a short query. While the swapping session stays
    // in one statement (the copy, an index build) the looks thin out, to a twentieth of a
    // second at most: that is all the swap can wait longer. A new statement brings them back
    // to every few milliseconds, for the swap follows the copy within a few statements.
    constexpr std::chrono::milliseconds Often(5), Seldom(50);
    std::chrono::milliseconds pause = Often;
    QString lastStatement;
    while (!m_stop) {
        try {
            const std::unique_ptr<db::DataSet> row = m_lock.openDataSet(waiting);
            row->fetchAll();
            // The swapping session gone (killed, the program's run over): nothing is to swap.
            if (row->recordCount() == 0)
                break;
            if (row->value(0, 0).toInt() == 1) {
                m_forSwap = true;
                break;
            }
            const QString statement = row->isNull(0, 1) ? QString() : row->value(0, 1).toString();
            pause = !statement.isEmpty() && statement == lastStatement ? std::min(pause * 2, Seldom) : Often;
            lastStatement = statement;
        } catch (const std::exception&) {
            break;  // the gate's session lost: its lock went with it
        }
        std::this_thread::sleep_for(pause);
    }
    try {
        if (m_lock.isOpen())
            m_lock.execute(QStringLiteral("unlock tables"));
    } catch (const std::exception&) {
    }
    m_lock.close();
}

void TWriterGate::Release()
{
    m_stop = true;
    if (m_watcher.joinable())
        m_watcher.join();
    m_lock.close();
}
