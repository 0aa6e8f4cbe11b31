// Runs a script file in the SQL window's semicolon mode, the file dropped on the window and the
// result messages quieted as a user does (the first message's "以降の結果ダイアログを表示しない"
// ticked), and reports the time of the run (the process as a whole is timed by sqlwindow.sh) and
// the process's peak memory: whole (VmHWM), anonymous and file pages.
//   sqlwindow_bench FILE            the whole run on VLM_BENCH_DB; prints seconds and statements
//   sqlwindow_bench --split FILE    the splitter alone over FILE and over FILE four times;
//                                   prints MB/s of each (linear: the two rates stay close)
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD. Runs on the offscreen platform with settings in a scratch folder.
#include "benchwindow.h"
#include "connections/fobject.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "db/scriptsplitter.h"
#include "sqlexec/fsql.h"
#include "support/control.h"
#include "ui/vlmemo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

// Peak resident memory of this process by kind (with VLM_BENCH_SAMPLE_MEMORY set), sampled every 2 ms from /proc/self/status by a
// thread of its own (the run holds the interface thread): the kernel keeps only the peak of
// the whole (VmHWM), while anonymous memory is what the program allocates and file pages are
// its libraries and fonts.
class TMemorySampler {
public:
    TMemorySampler() : FThread([this] { Loop(); }) {}
    ~TMemorySampler() { Stop(); }
    void Stop()
    {
        if (FThread.joinable()) {
            FStop = true;
            FThread.join();
        }
    }
    long PeakAnonKiB() const { return FAnon; }
    long PeakFileKiB() const { return FFile; }

    static long StatusKiB(const char* Name)
    {
        std::FILE* f = std::fopen("/proc/self/status", "r");
        if (!f)
            return -1;
        char line[256];
        long value = -1;
        const std::size_t n = std::strlen(Name);
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, Name, n) == 0 && line[n] == ':') {
                value = std::strtol(line + n + 1, nullptr, 10);
                break;
            }
        }
        std::fclose(f);
        return value;
    }

private:
    void Loop()
    {
        while (!FStop) {
            FAnon = std::max(FAnon.load(), StatusKiB("RssAnon"));
            FFile = std::max(FFile.load(), StatusKiB("RssFile"));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::atomic<bool> FStop{false};
    std::atomic<long> FAnon{0};
    std::atomic<long> FFile{0};
    std::thread FThread;
};

static double SplitRate(const QString& Script, int* Count)
{
    QElapsedTimer t;
    t.start();
    db::ScriptSplitter splitter(Script);
    db::ScriptStatement st;
    int n = 0;
    while (splitter.next(st))
        ++n;
    *Count = n;
    return Script.size() * 2.0 / 1e6 / (t.nsecsElapsed() / 1e9);
}

int main(int argc, char** argv)
{
    // Sampling costs some CPU of its own: only the memory runs ask for it.
    std::unique_ptr<TMemorySampler> memory;
    if (qEnvironmentVariableIsSet("VLM_BENCH_SAMPLE_MEMORY"))
        memory = std::make_unique<TMemorySampler>();
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    // A user's settings and history folders are there from earlier starts: the script keeps one
    // across runs, so that a run is not a first start writing every option key.
    if (const QByteArray kept = qgetenv("VLM_BENCH_HOME"); !kept.isEmpty()) {
        qputenv("XDG_CONFIG_HOME", kept);
        qputenv("XDG_DATA_HOME", kept);
    }
    QApplication app(argc, argv);
    const bool splitOnly = argc > 2 && std::strcmp(argv[1], "--split") == 0;
    QFile file(QString::fromLocal8Bit(argv[argc - 1]));
    if (argc < 2 || !file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "sqlwindow_bench: no script file\n");
        return 2;
    }
    if (splitOnly) {
        const QString script = QString::fromUtf8(file.readAll());
        int n1 = 0, n4 = 0;
        const double r1 = SplitRate(script, &n1);
        const double r4 = SplitRate(script.repeated(4), &n4);
        std::printf("statements=%d rate_MBps=%.1f statements_x4=%d rate_x4_MBps=%.1f\n", n1, r1, n4, r4);
        return 0;
    }
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts
    G_Option.QueryAnalysisAlertSizeKB = 0;  // no size question: the run is what is measured
    G_Option.Encoding = 2;                  // the script is UTF-8
    TfrmObject* w = OpenSandboxWindow(qEnvironmentVariable("VLM_BENCH_DB"));
    auto* sql = new TfrmSQL(w);
    testsupport::Control<QCheckBox>(sql, "chkSemikoron")->setChecked(true);
    // As a user brings a script: dropped on the window (read in the option encoding, UTF-8).
    QElapsedTimer dropClock;
    dropClock.start();
    sql->DropFiles({file.fileName()});
    const double dropSeconds = dropClock.nsecsElapsed() / 1e9;
    int messages = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box)
            return;
        ++messages;
        for (QCheckBox* c : box->findChildren<QCheckBox*>())
            c->setChecked(true);
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
            if (b->objectName() == QLatin1String("OK"))
                b->click();
    });
    answer.start(5);
    QElapsedTimer t;
    t.start();
    testsupport::Control<QToolButton>(sql, "btnExec")->click();
    const double seconds = t.elapsed() / 1000.0;
    std::printf("drop_seconds=%.3f seconds=%.3f messages=%d", dropSeconds, seconds, messages);
    if (memory) {
        memory->Stop();
        std::printf(" hwm_KiB=%ld peak_anon_KiB=%ld peak_file_KiB=%ld", TMemorySampler::StatusKiB("VmHWM"),
                    memory->PeakAnonKiB(), memory->PeakFileKiB());
    }
    std::printf("\n");
    return messages == 1 ? 0 : 1;
}
