// The yardstick of the idle benchmark: bare Qt widgets in the shape of the program left alone —
// a main window with menus, a tool bar and a status bar around an MDI area holding a tree beside
// a list, and an editor window holding the same script, its editor focused — measured as
// idle_bench measures the program.
//   idle_bare FILE SECONDS
#include "idlewatch.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <cstdio>
#include <cstdlib>

static void RunEventLoop(int Ms)
{
    QEventLoop loop;
    QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: idle_bare FILE SECONDS\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    const int seconds = std::atoi(argv[2]);
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "idle_bare: cannot read %s\n", argv[1]);
        return 1;
    }

    QMainWindow main;
    for (const char* title : {"File", "Edit", "View", "Tools", "Window", "Help"})
        main.menuBar()->addMenu(QString::fromLatin1(title))->addAction(QStringLiteral("Item"));
    QToolBar* tools = main.addToolBar(QStringLiteral("Tools"));
    for (int i = 0; i < 12; ++i)
        tools->addAction(QStringLiteral("T%1").arg(i));
    main.statusBar()->showMessage(QStringLiteral("Ready"));
    auto* area = new QMdiArea;
    main.setCentralWidget(area);

    auto* objects = new QSplitter;
    auto* tree = new QTreeWidget;
    for (int i = 0; i < 20; ++i)
        new QTreeWidgetItem(tree, {QStringLiteral("node %1").arg(i)});
    auto* list = new QListWidget;
    for (int i = 0; i < 200; ++i)
        list->addItem(QStringLiteral("object %1").arg(i));
    objects->addWidget(tree);
    objects->addWidget(list);
    area->addSubWindow(objects)->resize(700, 500);

    auto* editor = new QsciScintilla;
    editor->setUtf8(true);
    editor->setText(QString::fromUtf8(file.readAll()));
    area->addSubWindow(editor)->resize(900, 600);

    main.resize(1400, 900);
    main.show();
    main.activateWindow();
    QTest::qWaitForWindowActive(&main);
    editor->setFocus(Qt::MouseFocusReason);
    RunEventLoop(3000);

    const TIdleUsage before = IdleUsageNow();
    TTimerCount timers;
    RunEventLoop(seconds * 1000);
    const TIdleUsage after = IdleUsageNow();
    const double used = after.CpuSeconds - before.CpuSeconds;
    std::printf("editor_bytes=%lld focused=%d idle_seconds=%d cpu_seconds=%.3f cpu_percent=%.3f wakeups_per_s=%.2f\n",
                static_cast<long long>(editor->length()), QApplication::focusWidget() == editor ? 1 : 0, seconds, used,
                100.0 * used / seconds, double(after.Wakeups - before.Wakeups) / seconds);
    std::fprintf(stderr, "timers: %s\n", qPrintable(timers.Summary(seconds)));
    std::fprintf(stderr, "threads: %s\n", qPrintable(ThreadWakeupSummary(before, after, seconds)));
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(editor->length() > 0 ? 0 : 1);
}
