#include "sqlexec/fsql.h"
#include "sqlexec/fsqllog.h"

#include "connections/dbversion.h"
#include "core/sqllog.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "platform/settingsstore.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"
#include "support/property.h"
#include "support/sandbox.h"
#include "support/server.h"
#include "../ui/fakes.h"

#include <QApplication>
#include <QDir>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using testsupport::Control;

namespace {

class LiveConnection : public FakeConnection {
public:
    LiveConnection(int Handle, const QString& Database) : FakeConnection(Handle, Database)
    {
        const testsupport::SandboxServer s = testsupport::sandbox();
        db::ConnectParams p;
        p.host = s.host;
        p.port = unsigned(s.port);
        p.socket = s.socket;
        p.user = s.user;
        p.password = s.password;
        p.database = Database;
        FConn.open(p);
        FVer = ComparableDBVersion(FConn.serverVersion()).DBVer;
    }
    db::Connection& dbsMain() override { return FConn; }
    void GetDatabase(QStringList& List) override { List = {LoginDatabase()}; }
    int DBVer() const override { return FVer; }
    QString Text() { return FConn.params().user + QStringLiteral(" @ ") + SID(); }

private:
    db::Connection FConn;
    int FVer = 0;
};

// Answers the next message box over the picker with OK and keeps its text; the picker itself is
// the active modal widget until the box shows.
void AnswerMessageOver(QWidget* Picker, QStringList* Seen)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    const QDeadlineTimer deadline(10000);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget* w = QApplication::activeModalWidget();
        if ((w && w != Picker && w->isVisible()) || deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            if (w && w != Picker) {
                *Seen << testsupport::MessageText(w);
                testsupport::ClickButton(w, QStringLiteral("OK"));
            }
        }
    });
    timer->start();
}

QByteArray Bytes(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& Path, const QByteArray& Data)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
}

class SQLHistoryTest : public testsupport::ScratchDatabaseTest {
protected:
    SQLHistoryTest() : ScratchDatabaseTest("vlm_sql32") {}

    void SetUp() override
    {
        ScratchDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_store = std::make_unique<platform::SettingsStore>(m_dir.path() + QStringLiteral("/settings.reg"));
        m_savedRegistry = G_Registry;
        G_Registry = new TvlRegistry(m_store.get());
        m_guard = std::make_unique<testsupport::OptionGuard>();
        G_Option.TempDir = m_dir.path() + QStringLiteral("/temp/");
        G_Option.SQLBuf = 3;
        G_Option.Encoding = 2;
        G_slSQLLogIdx.clear();
        G_slSQLLogFIdx.clear();
        m_main = std::make_unique<FakeMainWindow>();
        m_conn = std::make_unique<LiveConnection>(7, m_database);
        m_main->AddConnection(m_conn.get(), m_conn->Text());
        m_main->show();
        m_window = TfrmSQL::Open(m_conn.get());
        ASSERT_TRUE(m_window);
        QApplication::processEvents();
    }

    void TearDown() override
    {
        for (QMdiSubWindow* sub : m_main ? m_main->Mdi->subWindowList() : QList<QMdiSubWindow*>())
            delete sub;
        m_main.reset();
        m_conn.reset();
        m_guard.reset();
        if (m_store) {
            delete G_Registry;
            G_Registry = m_savedRegistry;
        }
        G_slSQLLogIdx.clear();
        G_slSQLLogFIdx.clear();
        ScratchDatabaseTest::TearDown();
    }

    QString Temp(const QString& Name) const { return G_Option.TempDir + Name; }
    QString EditorText() const { return m_window->Editor()->text(); }

    // Types nothing: the text is put in as a paste would, which marks the editor modified.
    void Run(const QString& Text)
    {
        m_window->Editor()->setText(Text);
        ExecuteAsIs();
    }
    void ExecuteAsIs()
    {
        testsupport::DialogAnswers answers(QStringList{});
        QTest::mouseClick(Control<QToolButton>(m_window, "btnExec"), Qt::LeftButton);
        QApplication::processEvents();
    }
    void Click(const char* Button)
    {
        QTest::mouseClick(Control<QToolButton>(m_window, Button), Qt::LeftButton);
        QApplication::processEvents();
    }

    // Opens the picker with 履歴, lets Act work in it, and returns after it closed.
    void InPicker(const std::function<void(TfrmSQLLog*)>& Act)
    {
        bool reached = false;
        testsupport::AnswerModal([&](QWidget* w) {
            auto* picker = qobject_cast<TfrmSQLLog*>(w);
            ASSERT_TRUE(picker) << qPrintable(w->metaObject()->className());
            reached = true;
            picker->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(picker));
            Act(picker);
            if (picker->isVisible())
                picker->close();
        });
        Click("btnLog");
        EXPECT_TRUE(reached);
    }
    static TvlListView* List(TfrmSQLLog* Picker) { return Control<TvlListView>(Picker, "lstSQL"); }
    static void ShowPage(TfrmSQLLog* Picker, int Page)
    {
        auto* tabs = Control<QTabWidget>(Picker, "pagSQLList");
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Page).center());
        ASSERT_EQ(tabs->currentIndex(), Page);
    }
    static void ClickRow(TfrmSQLLog* Picker, int Row, Qt::KeyboardModifiers Mods = {})
    {
        TvlListView* list = List(Picker);
        const QRect r = list->visualItemRect(list->topLevelItem(Row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Mods, r.center());
    }
    static void ClickIn(TfrmSQLLog* Picker, const char* Button)
    {
        QTest::mouseClick(Control<QToolButton>(Picker, Button), Qt::LeftButton);
    }

    // Three entries: SQLLOG3 "select 3" newest, SQLLOG1 "select 1" oldest.
    void RunThree()
    {
        for (int i = 1; i <= 3; ++i)
            Run(QStringLiteral("select %1").arg(i));
        ASSERT_EQ(G_slSQLLogIdx, (QStringList{"SQLLOG3.SQL", "SQLLOG2.SQL", "SQLLOG1.SQL"}));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<platform::SettingsStore> m_store;
    TvlRegistry* m_savedRegistry = nullptr;
    std::unique_ptr<testsupport::OptionGuard> m_guard;
    std::unique_ptr<FakeMainWindow> m_main;
    std::unique_ptr<LiveConnection> m_conn;
    QPointer<TfrmSQL> m_window;
};

}  // namespace

TEST_F(SQLHistoryTest, Issue32_OpeningWritesBothIndexesWithMarkAndLineEnds)
{
    // Opened on empty lists: both index files exist, holding only the byte-order mark.
    EXPECT_EQ(Bytes(Temp("SQLLOG.IDX")), QByteArray("\xEF\xBB\xBF"));
    EXPECT_EQ(Bytes(Temp("SQLLOGF.IDX")), QByteArray("\xEF\xBB\xBF"));
    Run(QStringLiteral("select 1"));
    EXPECT_EQ(Bytes(Temp("SQLLOG.IDX")), QByteArray("\xEF\xBB\xBFSQLLOG1.SQL\r\n"));
    EXPECT_EQ(Bytes(Temp("SQLLOG1.SQL")), QByteArray("\xEF\xBB\xBFselect 1\r\n"));
}

TEST_F(SQLHistoryTest, Issue32_ChangedRunsAreRecordedAndStepped)
{
    RunThree();
    // The fourth changed run drops the oldest line and takes its number, overwriting its file.
    Run(QStringLiteral("select 4"));
    EXPECT_EQ(G_slSQLLogIdx, (QStringList{"SQLLOG1.SQL", "SQLLOG3.SQL", "SQLLOG2.SQL"}));
    EXPECT_EQ(Bytes(Temp("SQLLOG1.SQL")), QByteArray("\xEF\xBB\xBFselect 4\r\n"));
    EXPECT_EQ(m_window->LogPosition(), 0);

    Click("btnPrev");
    EXPECT_EQ(EditorText(), QStringLiteral("select 3"));
    EXPECT_EQ(m_window->LogPosition(), 1);
    // Running the shown entry unchanged records nothing.
    ExecuteAsIs();
    EXPECT_EQ(G_slSQLLogIdx, (QStringList{"SQLLOG1.SQL", "SQLLOG3.SQL", "SQLLOG2.SQL"}));
    EXPECT_EQ(m_window->LogPosition(), 1);

    Click("btnPrev");
    EXPECT_EQ(EditorText(), QStringLiteral("select 2"));
    Click("btnPrev");  // at the oldest: nothing changes
    EXPECT_EQ(EditorText(), QStringLiteral("select 2"));
    EXPECT_EQ(m_window->LogPosition(), 2);

    for (const char* expected : {"select 3", "select 4", ""}) {
        Click("btnNext");
        EXPECT_EQ(EditorText(), QString::fromUtf8(expected));
    }
    EXPECT_EQ(m_window->LogPosition(), -1);
    m_window->Editor()->setText(QStringLiteral("typed"));
    Click("btnNext");  // nothing newer than an empty editor
    EXPECT_EQ(EditorText(), QStringLiteral("typed"));
}

TEST_F(SQLHistoryTest, Issue32_RecordingOffKeepsThePosition)
{
    RunThree();
    Click("btnPrev");
    ASSERT_EQ(m_window->LogPosition(), 1);
    G_Option.SQLBuf = 0;
    Run(QStringLiteral("select 99"));
    EXPECT_EQ(G_slSQLLogIdx, (QStringList{"SQLLOG3.SQL", "SQLLOG2.SQL", "SQLLOG1.SQL"}));
    EXPECT_EQ(m_window->LogPosition(), 1);
    EXPECT_FALSE(QFileInfo::exists(Temp("SQLLOG4.SQL")));
}

TEST_F(SQLHistoryTest, Issue32_PickerFavouriteThenPrevContinuesInTheHistory)
{
    G_Option.SQLBuf = 4;
    for (int i = 1; i <= 4; ++i)
        Run(QStringLiteral("select %1").arg(i));
    ASSERT_EQ(G_slSQLLogIdx, (QStringList{"SQLLOG4.SQL", "SQLLOG3.SQL", "SQLLOG2.SQL", "SQLLOG1.SQL"}));
    G_slSQLLogFIdx = QStringList{"SQLLOGF1.SQL a", "SQLLOGF2.SQL b", "SQLLOGF3.SQL c"};
    for (int i = 1; i <= 3; ++i)
        WriteFile(Temp(QStringLiteral("SQLLOGF%1.SQL").arg(i)), QStringLiteral("select 'fav%1'\r\n").arg(i).toUtf8());

    QString preview;
    InPicker([&](TfrmSQLLog* picker) {
        ShowPage(picker, 1);
        ASSERT_EQ(List(picker)->topLevelItemCount(), 3);
        EXPECT_EQ(List(picker)->topLevelItem(1)->text(0), QStringLiteral("b"));
        ClickRow(picker, 2);
        preview = Control<TvlMemo>(picker, "txtSQL")->text();
        ClickIn(picker, "btnSelect");
    });
    EXPECT_EQ(preview, QStringLiteral("select 'fav3'"));
    EXPECT_EQ(EditorText(), QStringLiteral("select 'fav3'"));
    EXPECT_EQ(m_window->LogPosition(), 2);
    Click("btnPrev");
    EXPECT_EQ(EditorText(), QStringLiteral("select 1"));  // history entry 3
}

TEST_F(SQLHistoryTest, Issue32_PickerRegistersDeletesAndAnswersNothingOnTheCloseBox)
{
    RunThree();
    G_slSQLLogFIdx = QStringList{"SQLLOGF1.SQL older one"};
    WriteFile(Temp("SQLLOGF1.SQL"), "select 'old'\r\n");
    QStringList messages;
    InPicker([&](TfrmSQLLog* picker) {
        TvlListView* list = List(picker);
        ASSERT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("select 3"));
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        AnswerMessageOver(picker, &messages);
        ClickIn(picker, "btnRegist");
        // Delete entries 0 and 2 (Ctrl-click), by the Delete key.
        ClickRow(picker, 0);
        ClickRow(picker, 2, Qt::ControlModifier);
        ASSERT_EQ(list->selectedItems().size(), 2);
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_EQ(list->topLevelItemCount(), 1);
        ClickRow(picker, 0);
        picker->close();  // the close box: nothing chosen, although a row is selected
    });
    EXPECT_EQ(messages, QStringList{QStringLiteral("お気に入りSQLに登録しました。")});
    EXPECT_EQ(EditorText(), QStringLiteral("select 3"));  // untouched by the picker
    // Visited from the last selected row up: the newest entry gets the highest number and
    // stands first, the three in the history's order ahead of the older favourite.
    EXPECT_EQ(G_slSQLLogFIdx, (QStringList{"SQLLOGF4.SQL お気に入りSQL", "SQLLOGF3.SQL お気に入りSQL",
                                           "SQLLOGF2.SQL お気に入りSQL", "SQLLOGF1.SQL older one"}));
    // Each a copy of its entry.
    EXPECT_EQ(Bytes(Temp("SQLLOGF4.SQL")), QByteArray("\xEF\xBB\xBFselect 3\r\n"));
    EXPECT_EQ(Bytes(Temp("SQLLOGF3.SQL")), QByteArray("\xEF\xBB\xBFselect 2\r\n"));
    EXPECT_EQ(Bytes(Temp("SQLLOGF2.SQL")), QByteArray("\xEF\xBB\xBFselect 1\r\n"));
    EXPECT_EQ(G_slSQLLogIdx, QStringList{"SQLLOG2.SQL"});
    EXPECT_EQ(Bytes(Temp("SQLLOG.IDX")), QByteArray("\xEF\xBB\xBFSQLLOG2.SQL\r\n"));
    EXPECT_TRUE(QFileInfo::exists(Temp("SQLLOG3.SQL")));
    EXPECT_TRUE(QFileInfo::exists(Temp("SQLLOG1.SQL")));
    EXPECT_TRUE(Bytes(Temp("SQLLOGF.IDX")).startsWith("\xEF\xBB\xBFSQLLOGF4.SQL "));
    EXPECT_TRUE(Bytes(Temp("SQLLOGF.IDX")).endsWith("older one\r\n"));
    for (const QString& name : QStringList{"SQLLOG.IDX", "SQLLOGF.IDX", "SQLLOG2.SQL", "SQLLOGF3.SQL"})
        EXPECT_EQ(QFile::permissions(Temp(name)) & 0x7077, QFile::ReadOwner | QFile::WriteOwner) << qPrintable(name);
}

TEST_F(SQLHistoryTest, Issue32_PickerRenamesMovesAndFindsFavourites)
{
    RunThree();
    G_slSQLLogFIdx = QStringList{"SQLLOGF1.SQL one", "SQLLOGF2.SQL two"};
    WriteFile(Temp("SQLLOGF1.SQL"), "select 'first'\r\n");
    WriteFile(Temp("SQLLOGF2.SQL"), "select 'needle'\r\n");
    QStringList warnings;
    InPicker([&](TfrmSQLLog* picker) {
        TvlListView* list = List(picker);
        ShowPage(picker, 1);
        // Find looks into the entry files.
        auto* find = Control<QLineEdit>(picker, "txtFind");
        find->setText(QStringLiteral("NEEDLE"));
        QTest::keyClick(find, Qt::Key_Return);
        ASSERT_TRUE(list->currentItem());
        EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 1);
        // Rename row 1 with F2 to a title with blanks.
        QApplication::setActiveWindow(picker);  // the offscreen platform leaves the main window active
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : list->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                editor = e;
        ASSERT_TRUE(editor) << "no caption editor";
        // What the editor's commit does to the row (under the offscreen platform the editor
        // loses its focus at once, so the commit is made here).
        list->topLevelItem(1)->setText(0, QStringLiteral("  my  best query "));
        EXPECT_EQ(G_slSQLLogFIdx[1], QStringLiteral("SQLLOGF2.SQL my  best query"));
        // Up moves it first; with two rows selected nothing moves.
        ClickIn(picker, "btnUp");
        EXPECT_EQ(G_slSQLLogFIdx[0], QStringLiteral("SQLLOGF2.SQL my  best query"));
        EXPECT_TRUE(list->topLevelItem(0)->isSelected());
        ClickRow(picker, 1, Qt::ControlModifier);
        AnswerMessageOver(picker, &warnings);
        ClickIn(picker, "btnDown");
        EXPECT_EQ(G_slSQLLogFIdx[0], QStringLiteral("SQLLOGF2.SQL my  best query"));
        ClickIn(picker, "btnExit");
    });
    EXPECT_EQ(warnings, QStringList{QStringLiteral("同時に複数行を移動する事は出来ません。１行だけ選択して下さい。")});
    // The index is written on the close; a reload keeps the whole title.
    LoadSQLLogLists();
    ASSERT_EQ(G_slSQLLogFIdx.size(), 2);
    EXPECT_EQ(G_slSQLLogFIdx[0], QStringLiteral("SQLLOGF2.SQL my  best query"));
    EXPECT_EQ(SQLLogFavoriteTitle(G_slSQLLogFIdx[0]), QStringLiteral("my  best query"));
    EXPECT_EQ(EditorText(), QStringLiteral("select 3"));  // Exit chose nothing
}

TEST_F(SQLHistoryTest, Issue32_OpenedAndDroppedFilesComeInNameOrder)
{
    const QString dir = m_dir.path() + QStringLiteral("/files/");
    QDir().mkpath(dir);
    WriteFile(dir + "b.sql", "select 'b'\r\n");
    WriteFile(dir + "A.sql", "\xEF\xBB\xBFselect 'A'\r\n");
    WriteFile(dir + "c.txt", "select 'c'\n");
    testsupport::AnswerModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("ファイルを開く"));
        dialog->setDirectory(dir);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(QStringLiteral("\"b.sql\" \"A.sql\""));
        QTest::keyClick(name, Qt::Key_Return);
    });
    Click("btnOpen");
    EXPECT_EQ(EditorText(), QStringLiteral("select 'A'\nselect 'b'"));

    // Three files dropped on the editor replace its text, in name order.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(dir + "c.txt"), QUrl::fromLocalFile(dir + "b.sql"),
                  QUrl::fromLocalFile(dir + "A.sql")});
    QWidget* target = m_window->Editor()->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_EQ(EditorText(), QStringLiteral("select 'A'\nselect 'b'\nselect 'c'"));
    // The dropped text is a change of the editor: its run is recorded (the three lines are one
    // statement to the server, which answers with a syntax error).
    const QStringList before = G_slSQLLogIdx;
    {
        testsupport::DialogAnswers answers(QStringList{QStringLiteral("OK")});
        Click("btnExec");
    }
    ASSERT_EQ(G_slSQLLogIdx.size(), before.size() + 1);
    EXPECT_EQ(Bytes(Temp(G_slSQLLogIdx.first())), QByteArray("\xEF\xBB\xBFselect 'A'\r\nselect 'b'\r\nselect 'c'\r\n"));
}

TEST_F(SQLHistoryTest, Issue32_SaveAddsTheFilterExtensionWithoutMarkAndLaterEntriesFollow)
{
    const QString dir = m_dir.path() + QStringLiteral("/out/");
    QDir().mkpath(dir);
    m_window->Editor()->setText(QStringLiteral("select 1\nselect 2"));
    QString info;
    testsupport::AnswerModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("名前を付けて保存"));
        dialog->setDirectory(dir);
        dialog->selectNameFilter(dialog->nameFilters().value(1));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(QStringLiteral("script"));
        testsupport::AnswerModal([&](QWidget* box) {
            info = testsupport::MessageText(box);
            testsupport::ClickButton(box, QStringLiteral("OK"));
        });
        QTest::keyClick(name, Qt::Key_Return);
    });
    Click("btnSave");
    EXPECT_EQ(info, QStringLiteral("ファイルに出力しました。"));
    EXPECT_EQ(Bytes(dir + "script.txt"), QByteArray("select 1\r\nselect 2\r\n"));

    Run(QStringLiteral("select 'after save'"));
    EXPECT_EQ(Bytes(Temp("SQLLOG1.SQL")), QByteArray("select 'after save'\r\n"));
}

TEST_F(SQLHistoryTest, Issue32_MaximisedCloseKeepsTheStoredSizeAndTheMenuFollowsActivation)
{
    QMdiSubWindow* sub = m_main->Mdi->subWindowList().value(0);
    ASSERT_TRUE(sub);
    const auto hasMenu = [&] {
        for (QAction* a : m_main->menuBar()->actions())
            if (a->text() == QStringLiteral("SQL実行(&O)"))
                return true;
        return false;
    };
    m_main->Mdi->setActiveSubWindow(sub);
    QApplication::processEvents();
    EXPECT_TRUE(hasMenu());

    // A second window takes the bar over; the first one's menu goes.
    QPointer<TfrmSQL> second = TfrmSQL::Open(m_conn.get());
    QMdiSubWindow* secondSub = m_main->Mdi->subWindowList().value(1);
    m_main->Mdi->setActiveSubWindow(secondSub);
    QApplication::processEvents();
    int menus = 0;
    for (QAction* a : m_main->menuBar()->actions())
        menus += a->text() == QStringLiteral("SQL実行(&O)");
    EXPECT_EQ(menus, 1);
    secondSub->close();
    QApplication::processEvents();

    // Normal close stores the size, a maximised one leaves it.
    m_main->Mdi->setActiveSubWindow(sub);
    sub->showNormal();
    sub->resize(700, 500);
    TvlRegistry reg;  // the window keeps its layout in the program's own settings
    ASSERT_TRUE(reg.OpenKey(C_REG_ROOT + QStringLiteral("\\GUI\\EXECSQL"), true));
    reg.DeleteValue(QStringLiteral("ShowBuild"));
    reg.WriteInteger(QStringLiteral("Width"), 640);
    reg.WriteInteger(QStringLiteral("Height"), 480);
    reg.CloseKey();
    sub->showMaximized();
    QApplication::processEvents();
    sub->close();
    QApplication::processEvents();
    EXPECT_FALSE(hasMenu());
    ASSERT_TRUE(reg.OpenKey(C_REG_ROOT + QStringLiteral("\\GUI\\EXECSQL"), false));
    EXPECT_EQ(reg.GetInteger(QStringLiteral("Width"), 0), 640);
    EXPECT_EQ(reg.GetInteger(QStringLiteral("Height"), 0), 480);
    EXPECT_TRUE(reg.ValueExists(QStringLiteral("ShowBuild")));
    reg.CloseKey();
}

// A password typed into SQL runs as typed, and the history keeps the statement with the
// literal masked.
TEST_F(SQLHistoryTest, Issue55_PasswordsRunAsTypedAndAreMaskedInTheHistory)
{
    const QString user = m_database.left(24) + QStringLiteral("_pw");
    const QString secret = QStringLiteral("Hist-Secret-55");
    const auto drop = qScopeGuard([&] {
        Server().Exec(QStringLiteral("DROP USER IF EXISTS '%1'@'localhost', '%1'@'%'").arg(user));
    });
    const QString typed = QStringLiteral("CREATE USER '%1'@'localhost' IDENTIFIED BY '%2',\n"
                                         "  '%1'@'%' IDENTIFIED BY '%2'").arg(user, secret);
    m_window->Editor()->setText(typed);
    {
        testsupport::DialogAnswers answers(QStringList{QStringLiteral("OK")});
        QTest::mouseClick(Control<QToolButton>(m_window, "btnExec"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers.Answered() == 1; }, 10000));
        EXPECT_TRUE(answers.Texts.value(0).contains(QStringLiteral("SQLを実行しました。"))) << qPrintable(answers.Texts.value(0));
    }
    ASSERT_EQ(G_slSQLLogIdx, QStringList{QStringLiteral("SQLLOG1.SQL")});
    const QByteArray kept = Bytes(Temp("SQLLOG1.SQL"));
    EXPECT_FALSE(kept.contains(secret.toUtf8())) << kept.constData();
    EXPECT_EQ(kept, QByteArray("\xEF\xBB\xBF") + QStringLiteral("CREATE USER '%1'@'localhost' IDENTIFIED BY '***',\r\n"
                                                                   "  '%1'@'%' IDENTIFIED BY '***'\r\n")
                                                        .arg(user)
                                                        .toUtf8());
    // The statement ran with the password typed: the account logs on with it.
    const testsupport::SandboxServer s = testsupport::sandbox();
    db::ConnectParams p;
    p.host = s.host;
    p.port = unsigned(s.port);
    p.socket = s.socket;
    p.user = user;
    p.password = secret;
    db::Connection logon;
    EXPECT_NO_THROW(logon.open(p));
}

// Passwords the server reads from any spelling leave no trace in the history: after IDENTIFIED
// BY, IDENTIFIED VIA … USING PASSWORD(), SET PASSWORD = PASSWORD(), and in statements run from
// a text spelled as a literal, a character set's literal, hexadecimal and bit values, pieces
// joined by CONCAT or written one after another (EXECUTE IMMEDIATE, PREPARE … FROM). The server
// judges: a spelling counts when the statement, run from the SQL window, lets the account log on
// with the password; the statement the history keeps, run again, must not; and no piece of the
// password, as typed, reversed, in hexadecimal or in bits, is in the kept text (nor in that of a
// SELECT PASSWORD(…) of any spelling).
TEST_F(SQLHistoryTest, Issue137_NoPasswordSpellingSurvivesInTheHistory)
{
    const QString user = m_database.left(20) + QStringLiteral("_p137");
    const QString account = QStringLiteral("'%1'@'localhost'").arg(user);
    ASSERT_EQ(Server().Exec(QStringLiteral("create user %1 identified by 'start-137'").arg(account)), QString());
    const auto drop = qScopeGuard([&] { Server().Exec(QStringLiteral("drop user if exists %1").arg(account)); });
    const QString secret = QStringLiteral("Zq7Kx9Wp3");
    QString reversed = secret;
    std::reverse(reversed.begin(), reversed.end());
    const auto hexOf = [](const QString& Text) { return QString::fromLatin1(Text.toUtf8().toHex().toUpper()); };
    const auto bitsOf = [](const QString& Text) {
        QString bits;
        for (const char c : Text.toUtf8())
            bits += QStringLiteral("%1").arg(uint(uchar(c)), 8, 2, QLatin1Char('0'));
        return bits;
    };
    const auto literal = [](QString Text) { return u'\'' + Text.replace(u'\'', QStringLiteral("''")) + u'\''; };
    // The ways to write a text the server reads as that text; pieces cut inside the password.
    const auto spellings = [&](const QString& Text) {
        const qsizetype cut = Text.indexOf(secret) + 4;
        return QStringList{
            literal(Text), QStringLiteral("_utf8mb4") + literal(Text), QStringLiteral("0x") + hexOf(Text),
            QStringLiteral("X'%1'").arg(hexOf(Text)), QStringLiteral("x'%1'").arg(hexOf(Text).toLower()),
            QStringLiteral("b'%1'").arg(bitsOf(Text)), QStringLiteral("0b") + bitsOf(Text),
            QStringLiteral("CONCAT(%1, %2)").arg(literal(Text.left(cut)), literal(Text.mid(cut))),
            QStringLiteral("concat(0x%1, (%2), X'%3')").arg(hexOf(Text.left(cut)), literal(Text.mid(cut, 2)), hexOf(Text.mid(cut + 2))),
            literal(Text.left(cut)) + u' ' + literal(Text.mid(cut)),
        };
    };
    const QStringList direct{
        QStringLiteral("ALTER USER %1 IDENTIFIED BY '%2'"),
        QStringLiteral("ALTER USER %1 IDENTIFIED BY \"%2\" PASSWORD EXPIRE NEVER"),
        QStringLiteral("GRANT USAGE ON *.* TO %1 IDENTIFIED BY '%2'"),
        QStringLiteral("SET PASSWORD FOR %1 = PASSWORD('%2')"),
        QStringLiteral("alter user %1 identified via mysql_native_password using password('%2')"),
    };
    // Each form as typed; of the grid of form, spelling and way of running the text, the test
    // run takes the half whose three numbers add up to an even number, which still holds each
    // pair of values of any two of them; the property run takes the whole grid.
    const testsupport::PropertyCases run("SQLHistoryTest.Issue137_NoPasswordSpellingSurvivesInTheHistory", 137);
    QStringList statements;
    for (int f = 0; f < direct.size(); ++f) {
        const QString inner = direct[f].arg(account, secret);
        statements << inner;
        const QStringList texts = spellings(inner);
        for (int t = 0; t < texts.size(); ++t) {
            if (run.Whole() || (f + t) % 2 == 0)
                statements << QStringLiteral("EXECUTE IMMEDIATE ") + texts[t];
            if (run.Whole() || (f + t) % 2 == 1)
                statements << QStringLiteral("PREPARE s137 FROM %1\n;\nEXECUTE s137").arg(texts[t]);
        }
    }
    // Not a change of the account, yet a password typed in all the same.
    QStringList computed;
    for (const QString& text : spellings(secret) + QStringList{QStringLiteral("UNHEX('%1')").arg(hexOf(secret)),
                                                               QStringLiteral("REVERSE(%1)").arg(literal(reversed))})
        computed << QStringLiteral("SELECT PASSWORD(%1)").arg(text);
    const auto logsOn = [&] {
        const testsupport::SandboxServer s = testsupport::sandbox();
        db::ConnectParams p;
        p.socket = s.socket;
        p.user = user;
        p.password = secret;
        db::Connection c;
        try {
            c.open(p);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    // The server's answer to the reset says the password is no longer the secret; a log-on to
    // see it again cost as much as the case itself under the sanitizers.
    const auto reset = [&] {
        ASSERT_EQ(Server().Exec(QStringLiteral("alter user %1 identified by 'reset-137'").arg(account)), QString());
    };
    // Pieces of the password no kept text may hold.
    QStringList pieces;
    for (qsizetype i = 0; i + 3 <= secret.size(); ++i)
        pieces << secret.mid(i, 3) << reversed.mid(i, 3);
    const QString hex = hexOf(secret);
    const QString bits = bitsOf(secret);
    for (qsizetype i = 0; i + 6 <= hex.size(); i += 2)
        pieces << hex.mid(i, 6) << hex.mid(i, 6).toLower();
    for (qsizetype i = 0; i + 16 <= bits.size(); i += 8)
        pieces << bits.mid(i, 16);
    int counted = 0;
    for (const QString& sql : statements + computed) {
        SCOPED_TRACE(sql.toStdString());
        reset();
        m_window->Editor()->setText(sql);
        {
            testsupport::DialogAnswers answers([](QWidget* Dialog) { testsupport::ClickButton(Dialog, QStringLiteral("OK")); });
            QTest::mouseClick(Control<QToolButton>(m_window, "btnExec"), Qt::LeftButton);
            QApplication::processEvents();
        }
        ASSERT_FALSE(G_slSQLLogIdx.isEmpty());
        QString kept = QString::fromUtf8(Bytes(Temp(G_slSQLLogIdx.first())));
        kept.remove(QChar(0xFEFF));
        for (const QString& piece : pieces)
            EXPECT_FALSE(kept.contains(piece)) << piece.toStdString() << " in " << kept.toStdString();
        if (!logsOn())
            continue;
        ++counted;
        reset();
        for (const QString& statement : kept.split(QStringLiteral("\r\n;\r\n")))
            Server().Exec(statement.trimmed());
        EXPECT_FALSE(logsOn()) << "the kept text sets the password again: " << kept.toStdString();
    }
    // Every account statement is one the server runs.
    EXPECT_EQ(counted, statements.size());
}
