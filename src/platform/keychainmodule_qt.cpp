/*
 * Runs one password job of the QtKeychain library to its end and hands the outcome back in plain
 * Qt Core types. Run builds the job for the wanted action, starts it and waits in a local event
 * loop until the job's finished signal or the timer ends the wait. ResultOf turns the library's
 * error into the answer's result, and the exported C function hands out the one module object.
 */
#include "platform/keychainmodule.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {

TKeychainAnswer::TResult ResultOf(QKeychain::Error Error)
{
    using R = TKeychainAnswer::TResult;
    switch (Error) {
    case QKeychain::NoError:
        return R::Ok;
    case QKeychain::EntryNotFound:
        return R::NotFound;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return R::NoBackend;
    case QKeychain::OtherError:
        return R::Other;
    default:
        return R::Failed;
    }
}

class TKeychainModule final : public IKeychainModule {
public:
    TKeychainAnswer Run(TJob Job, const QString& Service, const QString& Key, const QString& Text,
                        int TimeoutMs) override
    {
        QKeychain::Job* job = nullptr;
        switch (Job) {
        case TJob::Write: {
            auto* write = new QKeychain::WritePasswordJob(Service);
            write->setTextData(Text);
            job = write;
            break;
        }
        case TJob::Read:
            job = new QKeychain::ReadPasswordJob(Service);
            break;
        case TJob::Delete:
            job = new QKeychain::DeletePasswordJob(Service);
            break;
        }
        job->setKey(Key);
        // The job deletes itself when it finishes; after a time-out it is left to finish (and
        // delete itself) on its own, so the answer is shared with it.
        auto answer = std::make_shared<TKeychainAnswer>();
        QEventLoop loop;
        QPointer<QEventLoop> loopGuard(&loop);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);
        // The lambda holds its own reference to the answer and a guarded pointer to the loop:
        // after a time-out Run has returned, and the loop on its stack is gone when the job
        // finishes.
        QObject::connect(job, &QKeychain::Job::finished, job, [answer, loopGuard](QKeychain::Job* j) {
            answer->Result = ResultOf(j->error());
            answer->ErrorText = j->errorString();
            if (auto* r = qobject_cast<QKeychain::ReadPasswordJob*>(j))
                answer->Text = r->textData();
            if (loopGuard)
                loopGuard->quit();
        });
        QTimer::singleShot(TimeoutMs, &loop, &QEventLoop::quit);
        job->start();
        // A job that finishes inside start() has set its result already, and its quit() came
        // before the loop ran; entering exec() then would wait out the whole time limit.
        if (answer->Result == TKeychainAnswer::TResult::NoAnswer)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        return *answer;
    }
};

}  // namespace

extern "C" Q_DECL_EXPORT IKeychainModule* VelmoraKeychainModule()
{
    static TKeychainModule module;
    return &module;
}
