#include "dormant/trdexec.h"

#include "core/vlmsg.h"
#include "db/databaseerror.h"
#include "dormant/debugsql.h"
#include "ui/vlui.h"

#include <QCoreApplication>

// Runs Work on the interface thread and waits for it.
static void OnInterfaceThread(const std::function<void()>& Work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), Work, Qt::BlockingQueuedConnection);
}

static QString MessageOf(const std::exception& E)
{
    if (const auto* db = dynamic_cast<const db::DatabaseError*>(&E))
        return db->message();
    return QString::fromUtf8(E.what());
}

TtrdExec::TtrdExec(IDebugRunner& OwnerForm, std::unique_ptr<IDebugTarget> Query, bool CanOpen)
    : FOwner(&OwnerForm), FQuery(std::move(Query)), FCanOpen(CanOpen)
{
    FOwner->RunStatus() = esRunning;
    // The thread object lives on the interface thread, so the handler runs there.
    connect(this, &QThread::finished, this, [this] {
        if (OnTerminate)
            OnTerminate();
        deleteLater();
    });
}

TtrdExec::~TtrdExec()
{
    wait();
}

void TtrdExec::run()
{
    OnInterfaceThread([this] { FOwner->StopKeepAlive(); });
    try {
        FOwner->DebugErrors().clear();
        if (FCanOpen) {
            FQuery->Open();
            FQuery->DebugOff();
        } else {
            FQuery->Execute();
            const QString text = FQuery->DebugErrorText();
            if (FOwner->RunStatus() != esEndComplite && !text.isEmpty()) {
                FOwner->DebugErrors() = DebugErrorLines(text);
                const QString warning = DebugErrorWarning(FOwner->DebugErrors());
                OnInterfaceThread([&warning] { MsgBox(warning, MB_ICONWARNING); });
            }
        }
        FOwner->RunStatus() = esEndComplite;
    } catch (const std::exception& e) {
        FOwner->RunStatus() = esEndError;
        if (IsDebugEndError(MessageOf(e)))
            OnInterfaceThread([] { MsgBox(QStringLiteral("デバッグを終了しました。"), MB_ICONWARNING); });
        else
            OnInterfaceThread([&e] { ShowException(e); });
    }
    OnInterfaceThread([this] { FOwner->ApplyKeepAlive(); });
}
