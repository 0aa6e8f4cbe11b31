// The export window on the sandbox, opened by the commands that open it, driven by clicks and
// keys, running the real dump program; the files it writes are loaded back with the real client.
#include "connections/fobjectfixture.h"

#include "core/exporthook.h"
#include "core/imainwindow.h"
#include "core/clientoptionfile.h"
#include "core/vlfileutil.h"
#include "core/vloption.h"
#include "datatools/fexp.h"
#include "datatools/fimp.h"
#include "editors/routine/fsample.h"
#include "support/control.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlradiogroup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <unistd.h>

using testsupport::Control;

namespace {

QPoint Caption(const QTreeWidget* list, QTreeWidgetItem* row)
{
    const QRect r = list->visualItemRect(row);
    return r.topLeft() + QPoint(12, r.height() / 2);
}

// The arguments of a running process, from /proc.
QStringList CommandLine(const QString& Pid)
{
    QFile f(QStringLiteral("/proc/%1/cmdline").arg(Pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList args;
    for (const QByteArray& a : f.readAll().split('\0'))
        if (!a.isEmpty())
            args << QString::fromLocal8Bit(a);
    return args;
}

// Running dump programs whose arguments name Database.
QStringList DumpProcesses(const QString& Database)
{
    QStringList found;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
        const QStringList args = CommandLine(pid);
        if (!args.isEmpty() && args[0].endsWith(QLatin1String("-dump")) && args.contains(Database))
            found << pid;
    }
    return found;
}

class ExportWindow : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        // Before the main window exists: it takes its export command from the hook.
        TfrmExp::Register();
        TfrmImp::Register();
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("mariadb-dump")).isEmpty())
            GTEST_SKIP() << "mariadb-dump is not installed";
        ShowEveryNode();
        G_Option.TreeSort = 0;
        ASSERT_TRUE(m_dir.isValid());
        m_file = m_dir.filePath(QStringLiteral("出力.sql"));
        TExpOption& o = G_ExpOption;
        o = TExpOption();
        o.ExpFile = m_file;
        o.TableData = o.TableDefine = o.Trigger = o.DropTable = o.CreateDb = true;
        o.Stored = true;
        o.DefCharset = -1;
        m_a = m_database + QStringLiteral("_a");
        m_b = m_database + QStringLiteral("_b");
        CreateFixture(m_a, QStringLiteral("t"));
        CreateFixture(m_b, QStringLiteral("u"));
        QString logonText;
        testsupport::AnswerWith(QStringLiteral("キャンセル"), &logonText);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !logonText.isEmpty() && !QApplication::activeModalWidget(); }, 20000));
    }
    void TearDown() override
    {
        G_ShowExportWindow = nullptr;
        G_ShowImportWindow = nullptr;
        ObjectWindowTest::TearDown();
    }

    // Japanese text, four-byte characters, every byte value, a trigger and two routines.
    void CreateFixture(const QString& Db, const QString& Table)
    {
        CreateDatabase(Db);
        const QString t = Quoted(Db) + u'.' + Quoted(Table);
        QString bytes;
        for (int i = 0; i < 256; ++i)
            bytes += QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0'));
        Admin(QStringLiteral("create table %1 (id int primary key, s varchar(60) character set utf8mb4, "
                             "b varbinary(300), bl blob, n int)").arg(t));
        Admin(QStringLiteral("insert into %1 values (1, '日本語のテキスト「引用」', unhex('%2'), unhex('%2'), 1), "
                             "(2, '😀𩸽 four bytes', 0x00, '', null), (3, 'back\\\\slash ''quote''', null, null, 3)")
                  .arg(t, bytes));
        Admin(QStringLiteral("create trigger %1 before insert on %2 for each row set new.n = coalesce(new.n, 0) + 1")
                  .arg(Quoted(Db) + QStringLiteral(".`trg_") + Table + u'`', t));
        Admin(QStringLiteral("create procedure %1.p() select '手続き😀'").arg(Quoted(Db)));
        Admin(QStringLiteral("create function %1.f(x int) returns int deterministic return x + 1").arg(Quoted(Db)));
    }

    // What the restore must bring back: checksums and the definitions' texts.
    QStringList Snapshot(const QString& Db, const QString& Table, bool Routines = true)
    {
        QStringList out;
        const QString t = Quoted(Db) + u'.' + Quoted(Table);
        const auto cell = [this](const QString& Sql, int Column) {
            const auto ds = m_admin.openDataSet(Sql);
            return ds->isEmpty() ? QStringLiteral("<none>") : ds->value(0, Column).toString();
        };
        out << cell(QStringLiteral("checksum table ") + t, 1) << cell(QStringLiteral("show create table ") + t, 1)
            << cell(QStringLiteral("show create trigger ") + Quoted(Db) + QStringLiteral(".`trg_") + Table + u'`', 2);
        if (Routines)
            out << cell(QStringLiteral("show create procedure ") + Quoted(Db) + QStringLiteral(".p"), 2)
                << cell(QStringLiteral("show create function ") + Quoted(Db) + QStringLiteral(".f"), 2);
        return out;
    }

    // The file through the command-line client, as a user restores it; "" or its messages.
    QString Load(const QStringList& Extra = {})
    {
        const QString options = WriteClientOptionFile(m_server.user, m_server.password);
        QProcess client;
        client.setStandardInputFile(m_file);
        client.start(QStringLiteral("mariadb"), QStringList{"--defaults-file=" + options, "--socket=" + m_server.socket,
                                                            "--default-character-set=utf8mb4"} + Extra);
        const bool ended = client.waitForFinished(120000);
        RemoveClientOptionFile(options);
        if (!ended || client.exitCode() != 0)
            return QStringLiteral("load failed: ") + QString::fromUtf8(client.readAllStandardError());
        return QString();
    }

    // The export file through the import window of the main window's menu, as a user restores
    // it; the window's closing message.
    QString ImportThroughWindow()
    {
        G_ImpOption = TImpOption();
        G_ImpOption.ImpFile = m_file;
        G_ImpOption.SaveErrorLog = true;
        G_ImpOption.ErrorLogFile = m_dir.filePath(QStringLiteral("IMP.LOG"));
        Control<QAction>(m_main.get(), "actAdminImport")->trigger();
        TfrmImp* imp = nullptr;
        for (QWidget* win : m_main->Windows())
            if (auto* i = qobject_cast<TfrmImp*>(win))
                imp = i;
        if (!imp)
            return QStringLiteral("no import window");
        // The file's USE decides where it lands; the window says so.
        const auto* target = imp->findChild<QLabel*>(QStringLiteral("lblTarget"));
        EXPECT_TRUE(target && target->text().contains(QStringLiteral("USE")));
        testsupport::DialogAnswers answers({"Yes", "OK"});
        QTest::mouseClick(Control<QToolButton>(imp, "btnExec"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers.Answered() == 2; }, 60000));
        return answers.Texts.value(1) + (answers.Texts.value(1).startsWith(QStringLiteral("インポート時に"))
                                             ? u'\n' + Control<TvlMemo>(imp, "txtLog")->text()
                                             : QString());
    }

    TfrmExp* ExportWindowOpen() const
    {
        for (QWidget* w : m_main->Windows())
            if (auto* e = qobject_cast<TfrmExp*>(w))
                return e;
        return nullptr;
    }

    static void SelectRows(TvlListView* List, const std::function<bool(QTreeWidgetItem*)>& Wanted)
    {
        List->clearSelection();
        bool first = true;
        for (int i = 0; i < List->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = List->topLevelItem(i);
            if (!Wanted(row))
                continue;
            List->scrollToItem(row);
            QTest::mouseClick(List->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                              Caption(List, row));
            first = false;
        }
    }

    static QStringList Rows(TvlListView* List)
    {
        QStringList out;
        for (int i = 0; i < List->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = List->topLevelItem(i);
            out << (row->text(1).isEmpty() ? row->text(0) : row->text(0) + u'.' + row->text(1));
        }
        return out;
    }

    static void Type(QLineEdit* Edit, const QString& Text)
    {
        Edit->setFocus();
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Backspace);
        QTest::keyClicks(Edit, Text);
    }

    static void Page(TfrmExp* W, const char* Name)
    {
        auto* pages = Control<QTabWidget>(W, "pagExp");
        pages->setCurrentWidget(Control<QWidget>(W, Name));
    }

    // Clicks 実行 and answers the dialogs with Buttons; their texts in order.
    static QStringList Execute(TfrmExp* W, const QStringList& Buttons)
    {
        testsupport::DialogAnswers answers(Buttons);
        QTest::mouseClick(Control<QToolButton>(W, "btnExec"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers.Answered() == Buttons.size(); }, 20000));
        return answers.Texts;
    }

    QTemporaryDir m_dir;
    QString m_file;
    QString m_a;
    QString m_b;
};

TEST_F(ExportWindow, Issue87_DatabasesFromTheMainMenuComeBackWholeFromTheFile)
{
    TfrmObject* obj = OpenWindow();
    ASSERT_NE(obj, nullptr);
    QAction* menu = Control<QAction>(m_main.get(), "actAdminExport");
    ASSERT_TRUE(menu->isEnabled());
    menu->trigger();
    TfrmExp* w = ExportWindowOpen();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("エクスポート - ") + m_server.user + QStringLiteral(" @ ") + obj->SID());
    EXPECT_EQ(Control<TvlRadioGroup>(w, "rdoMode")->ItemIndex(), 1);
    auto* all = Control<TvlListView>(w, "lstAll");
    auto* chosen = Control<TvlListView>(w, "lstSelect");
    EXPECT_EQ(Rows(chosen), QStringList{m_database});
    EXPECT_FALSE(Rows(all).contains(m_database));
    EXPECT_EQ(Control<TvlComboBox>(w, "cmbDefCharset")->currentText(), QStringLiteral("utf8mb4"));

    // The login database back, the two others over.
    QTest::mouseClick(Control<QPushButton>(w, "btnDelAll"), Qt::LeftButton);
    SelectRows(all, [&](QTreeWidgetItem* r) { return r->text(0) == m_a || r->text(0) == m_b; });
    QTest::mouseClick(Control<QPushButton>(w, "btnIns"), Qt::LeftButton);
    EXPECT_EQ(Rows(chosen), (QStringList{m_a, m_b}));
    ASSERT_EQ(Control<TvlStrEdit>(w, "txtExpFile")->text(), m_file);

    const QStringList beforeA = Snapshot(m_a, "t");
    const QStringList beforeB = Snapshot(m_b, "u");
    const QStringList texts = Execute(w, {"Yes", "OK"});
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1], QStringLiteral("エクスポートを完了しました。"));
    const QString log = Control<TvlMemo>(w, "txtLog")->text();
    EXPECT_TRUE(log.startsWith(QFileInfo(Control<TvlStrEdit>(w, "txtExpPgm")->text()).filePath() + " --defaults-file="))
        << log.toStdString();
    EXPECT_FALSE(log.contains(m_server.password));
    EXPECT_EQ(G_ExpOption.ExpFile, m_file);
    EXPECT_TRUE(G_ExpOption.Stored);

    Admin(QStringLiteral("drop database ") + Quoted(m_a));
    Admin(QStringLiteral("drop database ") + Quoted(m_b));
    ASSERT_EQ(Load(), QString());
    EXPECT_EQ(Snapshot(m_a, "t"), beforeA);
    EXPECT_EQ(Snapshot(m_b, "u"), beforeB);

    // The same window again brings the open one forward.
    menu->trigger();
    EXPECT_EQ(ExportWindowOpen(), w);
}

TEST_F(ExportWindow, Issue87_TablesOfTwoDatabasesFromTheObjectList)
{
    TfrmObject* obj = OpenWindow();
    ASSERT_NE(obj, nullptr);
    ShowNode(obj, {m_a, QStringLiteral("TABLE")});
    auto* list = Control<TvlListView>(obj, "lstObject");
    SelectRows(list, [](QTreeWidgetItem* r) { return r->text(0) == QLatin1String("t"); });
    ASSERT_EQ(list->selectedItems().size(), 1);
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5));
    QCoreApplication::sendEvent(list, &menuKey);
    auto* popup = Control<QMenu>(obj, "mnuObject");
    QAction* exportAction = nullptr;
    for (QAction* a : popup->actions())
        if (a->objectName() == QLatin1String("actExport"))
            exportAction = a;
    ASSERT_NE(exportAction, nullptr);
    ASSERT_TRUE(exportAction->isEnabled());
    popup->close();
    exportAction->trigger();
    TfrmExp* w = ExportWindowOpen();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Control<TvlRadioGroup>(w, "rdoMode")->ItemIndex(), 2);
    auto* chosen = Control<TvlListView>(w, "lstSelect");
    EXPECT_EQ(Rows(chosen), QStringList{m_a + ".t"});

    // The other database's table by the search box, Enter, and the move button.
    Type(Control<TvlStrEdit>(w, "txtFind"), m_b);
    QTest::keyClick(Control<TvlStrEdit>(w, "txtFind"), Qt::Key_Return);
    auto* all = Control<TvlListView>(w, "lstAll");
    ASSERT_EQ(all->selectedItems().size(), 1);
    all->setFocus();
    QTest::keyClick(all, Qt::Key_Return);
    EXPECT_EQ(Rows(chosen), (QStringList{m_a + ".t", m_b + ".u"}));

    const QStringList beforeA = Snapshot(m_a, "t", false);
    const QStringList beforeB = Snapshot(m_b, "u", false);
    const QStringList texts = Execute(w, {"Yes", "OK"});
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1], QStringLiteral("エクスポートを完了しました。"));
    EXPECT_EQ(Control<TvlMemo>(w, "txtLog")->text().count(QStringLiteral("--defaults-file=")), 2);

    Admin(QStringLiteral("drop table ") + Quoted(m_a) + ".t");
    Admin(QStringLiteral("drop table ") + Quoted(m_b) + ".u");
    ASSERT_EQ(Load(), QString());
    EXPECT_EQ(Snapshot(m_a, "t", false), beforeA);
    EXPECT_EQ(Snapshot(m_b, "u", false), beforeB);
}

TEST_F(ExportWindow, Issue87_AllDatabasesFromTheServerNode)
{
    TfrmObject* obj = OpenWindow();
    ASSERT_NE(obj, nullptr);
    auto* tree = Control<QTreeWidget>(obj, "lstTree");
    QTreeWidgetItem* server = tree->topLevelItem(0);
    ASSERT_NE(server, nullptr);
    // The tree opens on the login database; with many databases on the server the server node
    // is scrolled out of view.
    tree->scrollToItem(server);
    const QPoint at = Caption(tree, server);
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(tree->viewport(), &e);
    auto* popup = Control<QMenu>(obj, "popTree");
    QAction* dbExport = nullptr;
    for (QAction* a : popup->actions())
        if (a->objectName() == QLatin1String("actDBExport"))
            dbExport = a;
    ASSERT_NE(dbExport, nullptr);
    ASSERT_TRUE(dbExport->isVisible() && dbExport->isEnabled());
    popup->close();
    dbExport->trigger();
    TfrmExp* w = ExportWindowOpen();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Control<TvlRadioGroup>(w, "rdoMode")->ItemIndex(), 0);
    EXPECT_EQ(Control<TvlListView>(w, "lstAll")->topLevelItemCount(), 0);

    const QStringList before = Snapshot(m_a, "t");
    const QStringList texts = Execute(w, {"Yes", "OK"});
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1], QStringLiteral("エクスポートを完了しました。")) << Control<TvlMemo>(w, "txtLog")->text().toStdString();

    // Only this database is read back from the server's whole dump.
    Admin(QStringLiteral("drop database ") + Quoted(m_a));
    Admin(QStringLiteral("create database ") + Quoted(m_a));
    ASSERT_EQ(Load({"--one-database", m_a}), QString());
    EXPECT_EQ(Snapshot(m_a, "t"), before);
}

TEST_F(ExportWindow, Issue87_FailuresInsideTheToolAreReportedAsFailures)
{
    TfrmObject* obj = OpenWindow();
    ASSERT_NE(obj, nullptr);
    // A table that is not there, without エラーを無視する.
    TfrmExp* w = TfrmExp::ShowWindow(obj, 2, m_a + ".nosuch");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(Rows(Control<TvlListView>(w, "lstSelect")), QStringList{m_a + ".nosuch"});
    QStringList texts = Execute(w, {"Yes", "OK"});
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("エクスポートに失敗しました。"))) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains(QStringLiteral("nosuch"))) << texts[1].toStdString();

    // A wrong password for a named user.
    Page(w, "tabOption");
    auto* user = Control<TvlRadioGroup>(w, "rdoUser");
    QTest::mouseClick(user->Button(1), Qt::LeftButton);
    Type(Control<TvlStrEdit>(w, "txtUser"), m_server.user);
    Type(Control<TvlStrEdit>(w, "txtPass"), QStringLiteral("not the password"));
    texts = Execute(w, {"Yes", "Yes", "OK"});
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[1], QStringLiteral("指定したファイルは既に存在しています。上書きしますか？"));
    EXPECT_TRUE(texts[2].startsWith(QStringLiteral("エクスポートに失敗しました。"))) << texts[2].toStdString();
    EXPECT_TRUE(Control<TvlMemo>(w, "txtLog")->text().contains(QStringLiteral("Access denied")));
    EXPECT_EQ(G_ExpOption.User, m_server.user);
}

// While the dump program waits for a table another session holds, its command line is read
// from /proc: no password, and the option file it names is 0600; the file goes with the run.
TEST_F(ExportWindow, Issue87_NoPasswordOnTheCommandLineInForegroundAndBackground)
{
    TfrmObject* obj = OpenWindow();
    ASSERT_NE(obj, nullptr);
    TfrmExp* w = TfrmExp::ShowWindow(obj, 1, m_a);
    ASSERT_NE(w, nullptr);
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "background" : "foreground");
        // A new file, then one that was there readable by everyone: both end as the owner's alone.
        QFile::remove(m_file);
        if (background) {
            QFile old(m_file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.close();
            ASSERT_TRUE(QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                                                          | QFile::ReadGroup | QFile::ReadOther));
        }
        Control<TvlCheckBox>(w, "chkBackground")->setChecked(background);
        Admin(QStringLiteral("lock tables ") + Quoted(m_a) + QStringLiteral(".t write"));
        QStringList seen;
        QString optionFile;
        QFileDevice::Permissions permissions;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const QStringList pids = DumpProcesses(m_a);
            if (pids.isEmpty() || !seen.isEmpty())
                return;
            seen = CommandLine(pids[0]);
            for (const QString& a : std::as_const(seen))
                if (a.startsWith(QLatin1String("--defaults-file=")))
                    optionFile = a.mid(16);
            permissions = QFile::permissions(optionFile);
            // The table blocks the run until the probe has looked.
            Admin(QStringLiteral("unlock tables"));
        });
        probe.start(20);
        // The file that was there is overwritten after a question.
        const QStringList texts = Execute(w, background ? QStringList{"Yes", "Yes", "OK"} : QStringList{"Yes", "OK"});
        ASSERT_EQ(texts.size(), background ? 3 : 2);
        if (background)
            EXPECT_EQ(texts.last(), QStringLiteral("エクスポートを開始しました。\n終了確認はセッション情報画面で行って下さい。"));
        else
            EXPECT_EQ(texts.last(), QStringLiteral("エクスポートを完了しました。"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !seen.isEmpty(); }, 30000));
        probe.stop();
        for (const QString& a : std::as_const(seen))
            EXPECT_FALSE(a.contains(m_server.password)) << a.toStdString();
        EXPECT_FALSE(optionFile.isEmpty());
        EXPECT_EQ(permissions, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        // The background run's file is complete once the program has ended and the option file gone.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(optionFile) && DumpProcesses(m_a).isEmpty(); }, 60000));
        QFile out(m_file);
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        const QByteArray bytes = out.readAll();
        EXPECT_TRUE(bytes.contains("-- Dump completed")) << bytes.right(200).toStdString();
        EXPECT_TRUE(bytes.contains("日本語のテキスト「引用」"));
        EXPECT_TRUE(bytes.contains("😀𩸽 four bytes"));
        EXPECT_EQ(QFile::permissions(m_file), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    }
}

TEST_F(ExportWindow, Issue107_OwnExportComesBackWholeThroughTheImportWindowUnderAnotherLocale)
{
    // The client's locale names no UTF-8 set (and is not even installed).
    struct Locale {
        QByteArray Saved = qgetenv("LC_ALL");
        bool Had = qEnvironmentVariableIsSet("LC_ALL");
        Locale() { qputenv("LC_ALL", "ja_JP.eucJP"); }
        ~Locale() { Had ? qputenv("LC_ALL", Saved) : qunsetenv("LC_ALL"); }
    } locale;
    TfrmObject* obj = OpenWindow();
    ASSERT_NE(obj, nullptr);
    // The export's own defaults: no SET NAMES in the file.
    TfrmExp* w = TfrmExp::ShowWindow(obj, 1, m_a);
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(Control<TvlCheckBox>(w, "chkOutputCharset")->isChecked());
    const QStringList before = Snapshot(m_a, "t");
    ASSERT_EQ(Execute(w, {"Yes", "OK"}).value(1), QStringLiteral("エクスポートを完了しました。"));
    Admin(QStringLiteral("drop database ") + Quoted(m_a));

    EXPECT_EQ(ImportThroughWindow(), QStringLiteral("インポートが完了しました。"));
    EXPECT_EQ(Snapshot(m_a, "t"), before);
    const auto ds = m_admin.openDataSet(QStringLiteral("select s from %1.t where id = 2").arg(Quoted(m_a)));
    ASSERT_FALSE(ds->isEmpty());
    EXPECT_EQ(ds->value(0, 0).toString(), QStringLiteral("😀𩸽 four bytes"));
}

// Comments of every kind inside routine and trigger bodies: the server keeps them, the export
// writes them, and the import must send them, or the bodies come back changed.
TEST_F(ExportWindow, Issue124_CommentsInBodiesSurviveTheProgramsOwnExportAndImport)
{
    const QString db = Quoted(m_a);
    Admin(QStringLiteral("create procedure %1.commented(in n int)\nbegin\n  -- the line comment 日本語\n"
                         "  select n; # the hash comment\n  /* the block comment */ select n + 1;\nend").arg(db));
    Admin(QStringLiteral("create function %1.fc(x int) returns int deterministic\n-- why plus two\nreturn x + 2").arg(db));
    Admin(QStringLiteral("create trigger %1.trg_after after update on %1.t for each row\nbegin\n"
                         "  -- counted elsewhere\n  set @vlm_seen = new.id; # kept\nend").arg(db));
    const QString bodies = QStringLiteral(
        "select group_concat(concat(routine_name, ':', routine_definition) order by routine_name separator '|') "
        "from information_schema.routines where routine_schema = '%1' union all "
        "select group_concat(concat(trigger_name, ':', action_statement) order by trigger_name separator '|') "
        "from information_schema.triggers where trigger_schema = '%1'").arg(m_a);
    const auto read = [&] {
        const auto ds = m_admin.openDataSet(bodies);
        ds->fetchAll();
        QStringList out;
        for (qsizetype r = 0; r < ds->recordCount(); ++r)
            out << ds->value(r, 0).toString();
        return out;
    };
    const QStringList before = read();
    ASSERT_EQ(before.size(), 2);
    ASSERT_TRUE(before[0].contains(QStringLiteral("-- the line comment 日本語"))) << before[0].toStdString();
    ASSERT_TRUE(before[1].contains(QStringLiteral("-- counted elsewhere"))) << before[1].toStdString();

    TfrmObject* obj = OpenWindow();
    ASSERT_NE(obj, nullptr);
    TfrmExp* w = TfrmExp::ShowWindow(obj, 1, m_a);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Execute(w, {"Yes", "OK"}).value(1), QStringLiteral("エクスポートを完了しました。"));
    Admin(QStringLiteral("drop database ") + db);
    EXPECT_EQ(ImportThroughWindow(), QStringLiteral("インポートが完了しました。"));
    EXPECT_EQ(read(), before);
}

TEST_F(ExportWindow, Issue87_ToolHelpAndAToolThatIsNoProgram)
{
    TfrmObject* obj = OpenWindow();
    ASSERT_NE(obj, nullptr);
    TfrmExp* w = TfrmExp::ShowWindow(obj, 0, QString());
    ASSERT_NE(w, nullptr);
    Page(w, "tabOption");
    auto* tool = Control<TvlStrEdit>(w, "txtExpPgm");
    EXPECT_TRUE(QFileInfo(tool->text()).fileName().endsWith(QLatin1String("dump")));
    QTest::mouseClick(Control<QToolButton>(w, "btnHelp"), Qt::LeftButton);
    ASSERT_FALSE(w->HelpWindow.isNull());
    EXPECT_TRUE(w->HelpWindow->isVisible());
    EXPECT_EQ(w->HelpWindow->windowTitle(), QStringLiteral("エクスポート-ヘルプ-"));
    EXPECT_TRUE(w->HelpWindow->Text()->text().contains(QStringLiteral("--no-data")));

    QFile text(m_dir.filePath(QStringLiteral("not-a-program")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("x");
    text.close();
    for (const QString& path : {text.fileName(), m_dir.filePath(QStringLiteral("missing"))}) {
        Type(tool, path);
        Page(w, "tabSelect");
        const QStringList texts = Execute(w, {"OK"});
        ASSERT_EQ(texts.size(), 1);
        EXPECT_EQ(texts[0], QStringLiteral("使用ツールで指定されたパスが見つかりません。"));
        EXPECT_EQ(Control<QTabWidget>(w, "pagExp")->currentWidget(), Control<QWidget>(w, "tabOption"));
    }
    Type(tool, QString());
    EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("actHelp"))->isEnabled());
    EXPECT_FALSE(QFileInfo::exists(m_file));
}

// A tool path this user has not confirmed here (as one a settings import brought) is asked for
// before it runs, for the export and for its help; declined, it never runs.
TEST_F(ExportWindow, Issue108_AToolNotConfirmedHereIsAskedForBeforeItRuns)
{
    TfrmObject* obj = OpenWindow();
    ASSERT_NE(obj, nullptr);
    TfrmExp* w = TfrmExp::ShowWindow(obj, 0, QString());
    ASSERT_NE(w, nullptr);
    const QString planted = m_dir.filePath(QStringLiteral("planted.sh"));
    {
        QFile f(planted);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ntouch \"$0.ran\"\n");
    }
    ASSERT_TRUE(QFile::setPermissions(planted, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    Page(w, "tabOption");
    Type(Control<TvlStrEdit>(w, "txtExpPgm"), planted);
    Page(w, "tabSelect");
    QStringList texts = Execute(w, {"No"});
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(planted)) << texts[0].toStdString();
    {
        testsupport::DialogAnswers answers(QStringList{QStringLiteral("No")});
        QTest::mouseClick(Control<QToolButton>(w, "btnHelp"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers.Answered() == 1; }, 20000));
        texts = answers.Texts;
    }
    EXPECT_TRUE(texts.value(0).contains(planted)) << texts.value(0).toStdString();
    EXPECT_FALSE(QFileInfo::exists(planted + QStringLiteral(".ran")));
    EXPECT_FALSE(QFileInfo::exists(m_file));
}

}  // namespace
