// The questions of the stay-on-top and modal windows stand above the window that asks, as the
// window manager stacks them. Runs on X with a window manager (tests/support/xwm-run): the
// offscreen platform has no stacking, and without a window manager nothing keeps one window above
// another. The stacking and the transient owner are read from the X server with xprop.
#include "mainwin/programwindowtest.h"
#include "connections/fddlexec.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "datatools/fdatagen.h"
#include "editors/common/ffieldlist.h"
#include "connections/fgrep.h"
#include "connections/fproject.h"
#include "reports/fusrcmd.h"
#include "sqlexec/fnametbl.h"
#include "sqlexec/fsqllog.h"
#include "support/control.h"
#include "ui/vllistview.h"
#include "ui/vlforms.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using testsupport::Control;

namespace {

QString Run(const QString& Program, const QStringList& Arguments)
{
    QProcess p;
    // Window names are UTF-8; xprop writes them as they are only under a UTF-8 locale.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(environment);
    p.start(Program, Arguments);
    if (!p.waitForFinished(10000))
        return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QList<quint64> Ids(const QString& Text)
{
    QList<quint64> ids;
    const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = hex.globalMatch(Text.section(QLatin1Char('#'), 1)); it.hasNext();)
        ids << it.next().captured().toULongLong(nullptr, 16);
    return ids;
}

// The managed windows from the bottom of the stack to its top, as the window manager says.
QList<quint64> Stacking()
{
    return Ids(Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
}

quint64 TransientFor(quint64 Window)
{
    return Ids(Run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(Window), QStringLiteral("WM_TRANSIENT_FOR")}))
        .value(0);
}

bool Viewable(quint64 Window)
{
    return Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(Window)})
        .contains(QStringLiteral("Map State: IsViewable"));
}

// A window's _NET_WM_NAME as the window manager shows it in the title bar.
QString WindowName(quint64 Window)
{
    const QString out = Run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(Window), QStringLiteral("_NET_WM_NAME")});
    const qsizetype open = out.indexOf(QLatin1Char('"'));
    const qsizetype close = out.lastIndexOf(QLatin1Char('"'));
    return open >= 0 && close > open ? out.mid(open + 1, close - open - 1) : QString();
}

QString Hex(quint64 Id)
{
    return QStringLiteral("0x") + QString::number(Id, 16);
}

QString Names(const QList<quint64>& Ids)
{
    QStringList out;
    for (quint64 id : Ids) {
        QString name = Hex(id);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->internalWinId() == id)
                name += QLatin1Char('(') + w->windowTitle() + QLatin1Char(')');
        out << name;
    }
    return out.join(QLatin1Char(' '));
}

// Upper (a question or a child window) is transient for Asking, shown, and the top of the
// stack: above Asking and every other window.
void ExpectAbove(QWidget* Upper, QWidget* Asking)
{
    SCOPED_TRACE(Upper->window()->windowTitle().toStdString() + " over " + Asking->window()->windowTitle().toStdString());
    const quint64 upper = Upper->window()->winId();
    const quint64 asking = Asking->window()->winId();
    // The window manager takes the new window in its own time.
    QTest::qWaitFor([&] { return Stacking().endsWith(upper); }, 5000);
    const QList<quint64> stack = Stacking();
    EXPECT_EQ(TransientFor(upper), asking) << Hex(TransientFor(upper)).toStdString();
    EXPECT_EQ(stack.value(stack.size() - 1), upper) << Names(stack).toStdString();
    EXPECT_GT(stack.indexOf(upper), stack.indexOf(asking)) << Names(stack).toStdString();
    EXPECT_GE(stack.indexOf(asking), 0) << Names(stack).toStdString();
    EXPECT_TRUE(Viewable(upper));
}

// The program itself, started as a user starts it without arguments: the logon dialog stands
// above the main window, and every caption is the window's own, with nothing appended.
TEST(RealProgram, TheLogonDialogStandsAboveTheMainWindowWithItsOwnCaption)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs X with a window manager (tests/support/xwm-run)";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    const QList<quint64> before = Stacking();
    program.start(QStringLiteral(VLM_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10000)) << qPrintable(program.errorString());
    const auto names = [&] {
        QList<std::pair<quint64, QString>> windows;
        for (quint64 id : Stacking())
            if (!before.contains(id))
                windows.push_back({id, WindowName(id)});
        return windows;
    };
    const auto find = [&](const QString& Name) -> quint64 {
        for (const auto& [id, name] : names())
            if (name == Name)
                return id;
        return 0;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return find(QStringLiteral("ログオン")) && find(QStringLiteral("Velmora for MySQL")); }, 60000));
    const quint64 logon = find(QStringLiteral("ログオン"));
    const quint64 main = find(QStringLiteral("Velmora for MySQL"));
    QStringList shown;
    for (const auto& [id, name] : names())
        shown << name;
    EXPECT_TRUE(logon && main) << shown.join(QStringLiteral(" | ")).toStdString();
    if (logon && main) {
        EXPECT_EQ(TransientFor(logon), main);
        QTest::qWaitFor([&] { return Stacking().endsWith(logon); }, 5000);
        EXPECT_TRUE(Stacking().endsWith(logon)) << Names(Stacking()).toStdString();
        EXPECT_TRUE(Viewable(logon));
    }
    program.kill();
    program.waitForFinished(10000);
}

class StackingTest : public ProgramWindowTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs X with a window manager (tests/support/xwm-run)";
        ProgramWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ShowEveryNode();
        G_ScriptOption = TScriptOption();
        Admin(QStringLiteral("create table %1.orders (id int primary key, qty int)").arg(Quoted(m_database)));
        m_form = OpenWindow();
        ASSERT_TRUE(m_form);
        m_form->ShowObject(false);
    }
    void TearDown() override
    {
        if (m_main)
            CloseConnectionWindows();
        ObjectWindowTest::TearDown();
    }

    TfrmObject* m_form = nullptr;
};

// スクリプト出力 is modal and stays on top: its own warning, the name-table window it opens and
// that window's question all stand above it; the question is what a Return would answer.
TEST_F(StackingTest, ScriptOutputItsNameTableWindowAndTheirQuestionsStandAboveIt)
{
    auto* list = Control<TvlListView>(m_form, "lstObject");
    ASSERT_GT(list->topLevelItemCount(), 0);
    list->topLevelItem(0)->setSelected(true);
    // The list's menu enables its commands for the selection, as a right click does.
    QWidget* viewport = list->viewport();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), viewport->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(viewport, &menuEvent);
    Control<QMenu>(m_form, "mnuObject")->hide();
    G_ScriptOption.Path.clear();
    QStringList seen;
    bool tableWindowSeen = false;
    testsupport::DialogAnswers answers([&](QWidget* dialog) {
        if (dialog->objectName() == QLatin1String("frmScriptOption")) {
            QTimer::singleShot(0, dialog, [&, dialog] {
                ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
                // No output folder: the dialog warns.
                testsupport::AnswerModal([&, dialog](QWidget* box) {
                    seen << testsupport::MessageText(box);
                    ExpectAbove(box, dialog);
                    testsupport::ClickButton(box, QStringLiteral("OK"));
                });
                QTest::mouseClick(Control<QAbstractButton>(dialog, "btnOk"), Qt::LeftButton);
                Control<QComboBox>(dialog, "cmbNameTable")->setEditText(QStringLiteral("script_names"));
                QTest::mouseClick(Control<QAbstractButton>(dialog, "btnNameTable"), Qt::LeftButton);
                testsupport::ClickButton(dialog, QStringLiteral("btnCancel"));
            });
        } else if (auto* window = qobject_cast<TfrmNameTable*>(dialog)) {
            tableWindowSeen = true;
            QTimer::singleShot(0, window, [&, window] {
                QWidget* options = nullptr;
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("frmScriptOption") && w->isVisible())
                        options = w;
                ASSERT_TRUE(options);
                ExpectAbove(window, options);
                testsupport::AnswerModal([&, window](QWidget* box) {
                    seen << testsupport::MessageText(box);
                    ExpectAbove(box, window);
                    testsupport::ClickButton(box, QStringLiteral("No"));
                });
                QTest::mouseClick(Control<QToolButton>(window, "btnCommit"), Qt::LeftButton, {}, QPoint(5, 5));
                QTest::mouseClick(Control<QAbstractButton>(window, "btnExit"), Qt::LeftButton);
            });
        } else {
            ADD_FAILURE() << "unexpected dialog: " << testsupport::DialogText(dialog).toStdString();
            dialog->close();
        }
    });
    Control<QAction>(m_form, "actScript")->trigger();
    EXPECT_TRUE(tableWindowSeen);
    EXPECT_EQ(seen, QStringList({QStringLiteral("出力先を指定してください。"),
                                 QStringLiteral("テーブルが見つかりません。新規作成しますか？")}));
}

// The test-data generator is modal and stays on top: its input checks stand above it.
TEST_F(StackingTest, TheGeneratorsQuestionsStandAboveIt)
{
    QWidget* table = m_form->OpenObject(otTable, m_database, QStringLiteral("orders"), omDefine, false, 0, QString());
    ASSERT_TRUE(table);
    QString text;
    bool ran = false;
    testsupport::AnswerModal(
        [&](QWidget* w) {
            auto* g = qobject_cast<TfrmDataGenerate*>(w);
            ASSERT_TRUE(g) << w->windowTitle().toStdString();
            g->setProperty("vlmAnswered", true);
            EXPECT_TRUE(QTest::qWaitForWindowActive(g));
            testsupport::AnswerModal([&, g](QWidget* box) {
                text = testsupport::MessageText(box);
                ExpectAbove(box, g);
                testsupport::ClickButton(box, QStringLiteral("OK"));
            });
            EXPECT_FALSE(g->InputCheck());
            ran = true;
            Control<QToolButton>(g, "btnExit")->click();
        },
        30000);
    Control<QAction>(table, "actDataGenerate")->trigger();
    EXPECT_TRUE(ran);
    EXPECT_EQ(text, QStringLiteral("作成件数を入力して下さい。"));
}

// Every other window that stays on top, opened as its command opens it: a question it asks
// stands above it, not under it beside the main window.
TEST_F(StackingTest, AQuestionOfAnyStayOnTopWindowStandsAboveIt)
{
    QWidget* main = m_main.get();
    // Asks from inside Window and checks where the question stands.
    const auto ask = [](QWidget* Window) {
        ASSERT_TRUE(Window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
        QString text;
        testsupport::AnswerModal([&](QWidget* box) {
            text = testsupport::MessageText(box);
            ExpectAbove(box, Window);
            testsupport::ClickButton(box, QStringLiteral("OK"));
        });
        MsgBox(QStringLiteral("確認"), MB_ICONINFORMATION);
        EXPECT_EQ(text, QStringLiteral("確認"));
    };
    QString grepText;
    int grepMode = 0;
    bool grepCase = false;
    QStringList fields;
    const std::pair<const char*, std::function<void()>> modal[] = {
        {"SQL 一覧", [&] { TfrmSQLLog::ShowWindow(main); }},
        {"ユーザー定義コマンド", [&] { TfrmUserCommand::ShowWindow(main); }},
        {"GREP", [&] { TfrmGrep::ShowWindow(grepText, grepMode, grepCase); }},
        {"表示データベース設定", [&] { TfrmProject::ShowWindow(m_form, QString()); }},
        {"項目一覧", [&] { TfrmFieldList::ShowWindow(m_form, m_database, QStringLiteral("orders"), fields); }},
    };
    for (const auto& [name, open] : modal) {
        SCOPED_TRACE(name);
        bool asked = false;
        testsupport::AnswerModal([&](QWidget* window) {
            ask(window);
            asked = true;
            window->close();
        });
        open();
        EXPECT_TRUE(asked);
    }
}

// At the program's exit every changed window asks in turn, and the one asking is the active
// window, above every other: a window answered before it must not cover the edits it asks about.
TEST_F(StackingTest, Issue137_AtExitTheWindowAskedAboutIsActiveAndOnTop)
{
    Admin(QStringLiteral("create table %1.lines (id int primary key)").arg(Quoted(m_database)));
    auto* mdi = Control<QMdiArea>(m_main.get(), "mdiMain");
    QList<TvlForm*> forms;
    for (const QString& table : {QStringLiteral("orders"), QStringLiteral("lines")}) {
        auto* form = qobject_cast<TvlForm*>(m_form->OpenObject(otTable, m_database, table, omDefine, false, 0, QString()));
        ASSERT_TRUE(form);
        form->SetModified(true);
        forms << form;
    }
    // Side by side is not enough: each window covers most of the area, as a user leaves them.
    for (QMdiSubWindow* sub : mdi->subWindowList())
        sub->setGeometry(QRect(QPoint(0, 0), mdi->viewport()->size()));
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    // Another window of the desktop, active when the exit comes (as when the session ends).
    auto other = std::make_unique<QWidget>();
    other->setWindowTitle(QStringLiteral("other"));
    other->resize(mdi->size());
    QStringList asked;
    testsupport::DialogAnswers answers([&](QWidget* Box) {
        // The window the question is about: the active one, on top of the area's stack, the
        // main window the active one of the desktop.
        QMdiSubWindow* active = mdi->activeSubWindow();
        const QList<QMdiSubWindow*> stack = mdi->subWindowList(QMdiArea::StackingOrder);
        auto* form = active ? qobject_cast<TvlForm*>(active->widget()) : nullptr;
        asked << (form ? form->windowTitle() : QStringLiteral("<none>"));
        EXPECT_TRUE(form && form->Modified()) << asked.last().toStdString();
        EXPECT_EQ(stack.value(stack.size() - 1), active) << asked.last().toStdString();
        // Whole on the screen: not left an icon, the area's window the desktop's active one.
        EXPECT_TRUE(active && !active->isMinimized() && active->isVisible()) << asked.last().toStdString();
        EXPECT_EQ(QApplication::activeWindow() == Box->window() ? m_main.get() : QApplication::activeWindow(), m_main.get());
        ExpectAbove(Box, m_main.get());
        const QList<quint64> desktop = Stacking();
        EXPECT_GT(desktop.indexOf(m_main->winId()), desktop.indexOf(other->winId())) << Names(desktop).toStdString();
        // The first is answered No and stays open until every window has answered; the second
        // ends the exit.
        testsupport::ClickButton(Box, asked.size() == 1 ? QStringLiteral("No") : QStringLiteral("Cancel"));
    });
    // The newest asks first; make the other active before the exit, so the second to ask lies
    // under it.
    mdi->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(forms[0]->parentWidget()));
    // The user left the other one an icon.
    qobject_cast<QMdiSubWindow*>(forms[1]->parentWidget())->showMinimized();
    QApplication::processEvents();
    other->move(m_main->mapToGlobal(QPoint(0, 0)));
    other->show();
    other->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(other.get()));
    m_main->close();
    EXPECT_EQ(answers.Answered(), 2);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_NE(asked[0], asked[1]);
    for (TvlForm* form : forms)
        form->SetModified(false);
}

// The statement execution window disables the main window while it is open: it stands above it
// while a run stopped on an error waits for the user, when the main window is raised (as a click
// on its title bar raises it) and after its close question is answered No.
TEST_F(StackingTest, Issue160_TheExecutionWindowStaysAboveTheDisabledMainWindow)
{
    QWidget* main = m_main.get();
    const QString table = Quoted(m_database) + QStringLiteral(".exec_first");
    TfrmDDLExec::ShowWindow(m_form, {QStringLiteral("create table %1 (a int)").arg(table), QStringLiteral(";"),
                                     QStringLiteral("select nothing_here from %1").arg(table)},
                            false);
    QPointer<TfrmDDLExec> window = TfrmDDLExec::Current();
    ASSERT_TRUE(window) << "the run stopped on its error and waits";
    EXPECT_FALSE(main->isEnabled());
    ExpectAbove(window, main);

    // The main window raised by the window manager's own rule, as a click on its title bar does:
    // a plain window raised last is on top, and the execution window still above the main one.
    QWidget probe;
    probe.setWindowTitle(QStringLiteral("probe"));
    probe.resize(200, 100);
    probe.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&probe));
    QTest::qWaitFor([&] { return Stacking().endsWith(probe.winId()); }, 5000);
    main->raise();
    // Waits for the raise itself: the main window above the probe.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QList<quint64> stack = Stacking();
        return stack.indexOf(main->winId()) > stack.indexOf(probe.winId());
    }, 5000)) << Names(Stacking()).toStdString();
    ExpectAbove(window, main);

    // 「処理を中断しますか？」 → いいえ: the window stays, above the main window.
    {
        testsupport::DialogAnswers answers(QStringList{QStringLiteral("No")});
        window->close();
        ASSERT_EQ(answers.Answered(), 1);
        EXPECT_EQ(answers.Texts.value(0), QStringLiteral("処理を中断しますか？"));
    }
    ASSERT_TRUE(window && window->isVisible());
    ExpectAbove(window, main);

    {
        testsupport::DialogAnswers answers(QStringList{QStringLiteral("Yes")});
        window->close();
    }
    TfrmDDLExec::WaitProc();
    EXPECT_TRUE(main->isEnabled());
}

// 閉じる on a task-bar tab's menu closes that tab's window and leaves the user in the window that
// was active before the tab was pressed, not in the next window of the area.
TEST_F(StackingTest, Issue160_ClosingAWindowFromItsTabGivesTheFocusBack)
{
    for (const char* table : {"t_one", "t_two", "t_three"})
        Admin(QStringLiteral("create table %1.%2 (id int)").arg(Quoted(m_database), QLatin1String(table)));
    auto* mdi = Control<QMdiArea>(m_main.get(), "mdiMain");
    QList<QPointer<QWidget>> forms;
    for (const char* table : {"t_one", "t_two", "t_three"}) {
        QWidget* form = m_form->OpenObject(otTable, m_database, QLatin1String(table), omDefine, false, 0, QString());
        ASSERT_TRUE(form) << table;
        forms << form;
    }
    const auto subOf = [](QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); };
    auto* bar = Control<QTabBar>(m_main.get(), "pagTaskBar");
    const auto tabOf = [&](QWidget* form) {
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabToolTip(i) == form->windowTitle())
                return i;
        return -1;
    };
    // The user works in the first table window, then closes the second from its tab.
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    mdi->setActiveSubWindow(subOf(forms[0]));
    ASSERT_EQ(mdi->activeSubWindow(), subOf(forms[0]));
    const int tab = tabOf(forms[1]);
    ASSERT_GE(tab, 0);
    const QPoint at = bar->tabRect(tab).center();
    QTest::mouseMove(bar, at);
    QTest::mousePress(bar, Qt::RightButton, {}, at);
    QTest::mouseRelease(bar, Qt::RightButton, {}, at);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    QCoreApplication::sendEvent(bar, &menuEvent);
    auto* menu = Control<QMenu>(m_main.get(), "popTask");
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    menu->setActiveAction(Control<QAction>(m_main.get(), "mnuCloseWindow"));
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !forms[1]; })) << "the tab's window closed";
    EXPECT_EQ(mdi->activeSubWindow(), subOf(forms[0]));
    EXPECT_EQ(bar->currentIndex(), tabOf(forms[0]));
    QTest::qWaitFor([] { return QApplication::focusWidget() != nullptr; }, 2000);
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && forms[0]->isAncestorOf(focus)) << (focus ? focus->objectName().toStdString() : "no focus");
}

}  // namespace
