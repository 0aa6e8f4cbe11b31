// The import window on the sandbox, opened from the main window's menu and driven by clicks and
// keys, running the real command-line client; what it loaded is compared on a second session.
#include "connections/fobjectfixture.h"

#include "core/clientoptionfile.h"
#include "core/exporthook.h"
#include "core/imainwindow.h"
#include "core/programconfirm.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "datatools/fimp.h"
#include "support/control.h"
#include "ui/vlctrls.h"
#include "ui/vlmemo.h"
#include "ui/vlradiogroup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sys/stat.h>

using testsupport::Control;

namespace {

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

// The arguments of a running client whose arguments hold Marker; empty when none runs.
QStringList ClientProcess(const QString& Marker)
{
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
        const QStringList args = CommandLine(pid);
        if (!args.isEmpty() && (args[0].endsWith(QLatin1String("/mariadb")) || args[0].endsWith(QLatin1String("/mysql")))
            && args.contains(Marker))
            return args;
    }
    return {};
}

QString ArgumentValue(const QStringList& Args, const QString& Switch)
{
    for (const QString& a : Args)
        if (a.startsWith(Switch))
            return a.mid(Switch.size());
    return {};
}

class ImportWindow : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        // Before the main window exists: it takes its import command from the hook.
        TfrmImp::Register();
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("mariadb")).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("mariadb-dump")).isEmpty())
            GTEST_SKIP() << "the client programs are not installed";
        ASSERT_TRUE(m_dir.isValid());
        m_savedDocuments = G_sDocumentDir;
        G_sDocumentDir = m_dir.path() + u'/';
        m_file = m_dir.filePath(QStringLiteral("入力.sql"));
        G_ImpOption = TImpOption();
        G_ImpOption.ImpFile = m_file;
        G_ImpOption.ErrorLogFile = m_dir.filePath(QStringLiteral("IMP.LOG"));
        m_source = m_database + QStringLiteral("_src");
        QString logonText;
        testsupport::AnswerWith(QStringLiteral("キャンセル"), &logonText);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !logonText.isEmpty() && !QApplication::activeModalWidget(); }, 20000));
    }
    void TearDown() override
    {
        G_ShowImportWindow = nullptr;
        if (!m_savedDocuments.isEmpty())
            G_sDocumentDir = m_savedDocuments;
        ObjectWindowTest::TearDown();
    }

    // The window from the main window's menu, for a connection on the (empty) scratch database.
    TfrmImp* OpenImport()
    {
        m_obj = OpenWindow();
        if (!m_obj)
            return nullptr;
        QAction* menu = Control<QAction>(m_main.get(), "actAdminImport");
        EXPECT_TRUE(menu->isEnabled());
        menu->trigger();
        for (QWidget* w : m_main->Windows())
            if (auto* i = qobject_cast<TfrmImp*>(w))
                return i;
        return nullptr;
    }

    void WriteFile(const QByteArray& Text)
    {
        QFile f(m_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Text);
    }

    static void Type(QLineEdit* Edit, const QString& Text)
    {
        Edit->setFocus();
        Edit->selectAll();
        QTest::keyClick(Edit, Qt::Key_Backspace);
        QTest::keyClicks(Edit, Text);
    }

    static void Click(QAbstractButton* Button) { QTest::mouseClick(Button, Qt::LeftButton); }
    // A check box's centre lies beyond its text when the layout stretches it: the key, as a user
    // tabbing through the page presses it.
    static void Press(QAbstractButton* Button)
    {
        Button->setFocus();
        QTest::keyClick(Button, Qt::Key_Space);
    }

    static QStringList Execute(TfrmImp* W, const QStringList& Buttons)
    {
        testsupport::DialogAnswers answers(Buttons);
        Click(Control<QToolButton>(W, "btnExec"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers.Answered() == Buttons.size(); }, 60000));
        return answers.Texts;
    }

    bool TableExists(const QString& Db, const QString& Table)
    {
        return AdminValue(QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1' "
                                         "and table_name = '%2'")
                              .arg(Db, Table))
               == QLatin1String("1");
    }

    QString Checksum(const QString& Db, const QString& Table)
    {
        const auto ds = m_admin.openDataSet(QStringLiteral("checksum table %1.%2").arg(Quoted(Db), Quoted(Table)));
        return ds->isEmpty() ? QStringLiteral("<none>") : ds->value(0, 1).toString();
    }

    TfrmObject* m_obj = nullptr;
    QTemporaryDir m_dir;
    QString m_savedDocuments;
    QString m_file;
    QString m_source;
};

TEST_F(ImportWindow, Issue88_TableExportIntoAnEmptyDefaultDatabaseThroughTheTemporaryLog)
{
    CreateDatabase(m_source);
    const QString src = Quoted(m_source);
    Admin(QStringLiteral("create table %1.t (id int primary key, s varchar(40) character set utf8mb4, b varbinary(20))").arg(src));
    Admin(QStringLiteral("insert into %1.t values (1, '日本語😀', 0x00ff27), (2, 'back\\\\slash ''q''', null)").arg(src));
    Admin(QStringLiteral("create table %1.u (k varchar(10) primary key, n decimal(9,2))").arg(src));
    Admin(QStringLiteral("insert into %1.u values ('a', 1.25), ('b', -3)").arg(src));
    // A table list: the dump program names no database in it.
    const QString options = WriteClientOptionFile(m_server.user, m_server.password);
    QProcess dump;
    dump.setStandardOutputFile(m_file);
    dump.start(QStringLiteral("mariadb-dump"), {"--defaults-file=" + options, "--socket=" + m_server.socket, "--tables",
                                                "--", m_source, "t", "u"});
    ASSERT_TRUE(dump.waitForFinished(60000));
    RemoveClientOptionFile(options);
    ASSERT_EQ(dump.exitCode(), 0);

    TfrmImp* w = OpenImport();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("インポート - ") + m_server.user + QStringLiteral(" @ ") + m_obj->SID());
    EXPECT_EQ(Control<TvlStrEdit>(w, "txtImpFile")->text(), m_file);
    EXPECT_FALSE(Control<TvlStrEdit>(w, "txtImpPgm")->text().isEmpty());
    auto* keep = Control<TvlCheckBox>(w, "chkSaveErrorLog");
    keep->setChecked(true);
    Press(keep);
    ASSERT_FALSE(keep->isChecked());
    EXPECT_FALSE(Control<TvlStrEdit>(w, "txtErrorLogFile")->isEnabled());

    const QStringList texts = Execute(w, {"Yes", "OK"});
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("インポートを開始します。よろしいですか？"));
    EXPECT_EQ(texts[1], QStringLiteral("インポートが完了しました。"));
    for (const char* t : {"t", "u"})
        EXPECT_EQ(Checksum(m_database, t), Checksum(m_source, t)) << t;
    const QString log = Control<TvlMemo>(w, "txtLog")->text();
    EXPECT_EQ(log.count(u'\n'), 0) << log.toStdString();  // the command line alone: the client said nothing
    EXPECT_TRUE(log.contains("--database=" + m_database)) << log.toStdString();
    EXPECT_FALSE(log.contains(m_server.password));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("IMP_TEMP.LOG")));
    EXPECT_EQ(G_ImpOption.SaveErrorLog, false);
}

TEST_F(ImportWindow, Issue88_AnErrorInTheMiddleStopsTheFileUnlessErrorsAreIgnored)
{
    WriteFile("create table first_t (id int);\ninsert into first_t values (1);\n"
              "insert into no_such_table values (1);\ncreate table after_t (id int);\n");
    TfrmImp* w = OpenImport();
    ASSERT_NE(w, nullptr);
    const QString kept = m_dir.filePath(QStringLiteral("kept.log"));
    auto* keep = Control<TvlCheckBox>(w, "chkSaveErrorLog");
    if (!keep->isChecked())
        Press(keep);
    Type(Control<TvlStrEdit>(w, "txtErrorLogFile"), kept);
    ASSERT_FALSE(Control<TvlCheckBox>(w, "chkSkipError")->isChecked());

    QStringList texts = Execute(w, {"Yes", "OK"});
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1], QStringLiteral("インポート時に警告またはエラーが発生しました。\n結果ログを確認してください。"));
    auto* pages = Control<QTabWidget>(w, "pagImp");
    EXPECT_EQ(pages->currentWidget(), Control<QWidget>(w, "tabLog"));
    const QString log = Control<TvlMemo>(w, "txtLog")->text();
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR 1146"))) << log.toStdString();
    EXPECT_TRUE(TableExists(m_database, "first_t"));
    EXPECT_FALSE(TableExists(m_database, "after_t"));
    // The kept log is the client's own output, as the page shows it.
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(written.contains(QStringLiteral("ERROR 1146"))) << written.toStdString();
    EXPECT_TRUE(log.endsWith(written.trimmed()) || log.contains(written.trimmed())) << log.toStdString();

    Admin(QStringLiteral("drop table %1.first_t").arg(Quoted(m_database)));
    pages->setCurrentWidget(Control<QWidget>(w, "tabOption"));
    Press(Control<TvlCheckBox>(w, "chkSkipError"));
    texts = Execute(w, {"Yes", "OK"});
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1], QStringLiteral("インポート時に警告またはエラーが発生しました。\n結果ログを確認してください。"));
    EXPECT_TRUE(Control<TvlMemo>(w, "txtLog")->text().contains(QStringLiteral("--force")));
    EXPECT_TRUE(TableExists(m_database, "after_t"));
    EXPECT_TRUE(G_ImpOption.SkipError);
    EXPECT_EQ(G_ImpOption.ErrorLogFile, kept);
}

TEST_F(ImportWindow, Issue88_ALongFileIsReportedAfterTheClientEndedAndNoPasswordIsOnItsCommandLine)
{
    WriteFile("do sleep(3);\ncreate table late_t (id int);\n");
    TfrmImp* w = OpenImport();
    ASSERT_NE(w, nullptr);
    const QString marker = QStringLiteral("--database=") + m_database;

    // Watches the client while it runs: its arguments and its option file.
    QStringList seenArgs;
    QString optionFile;
    QFile::Permissions optionPermissions;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!seenArgs.isEmpty())
            return;
        seenArgs = ClientProcess(marker);
        optionFile = ArgumentValue(seenArgs, QStringLiteral("--defaults-extra-file="));
        if (!optionFile.isEmpty())
            optionPermissions = QFileInfo(optionFile).permissions();
    });
    watch.start();
    bool lateAtReport = false;
    bool clientGoneAtReport = false;
    QStringList texts;
    {
        testsupport::DialogAnswers answers([&](QWidget* Box) {
            const QString text = testsupport::MessageText(Box);
            texts << text;
            if (text.startsWith(QStringLiteral("インポートを開始"))) {
                testsupport::ClickButton(Box, "Yes");
                return;
            }
            lateAtReport = TableExists(m_database, "late_t");
            clientGoneAtReport = ClientProcess(marker).isEmpty();
            testsupport::ClickButton(Box, "OK");
        });
        Click(Control<QToolButton>(w, "btnExec"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return texts.size() == 2; }, 60000));
    }
    EXPECT_EQ(texts[1], QStringLiteral("インポートが完了しました。"));
    EXPECT_TRUE(lateAtReport);
    EXPECT_TRUE(clientGoneAtReport);
    ASSERT_FALSE(seenArgs.isEmpty());
    EXPECT_FALSE(seenArgs.join(u' ').contains(m_server.password));
    ASSERT_FALSE(optionFile.isEmpty()) << seenArgs.join(u' ').toStdString();
    EXPECT_EQ(optionPermissions, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_FALSE(QFileInfo::exists(optionFile));
}

TEST_F(ImportWindow, Issue88_TheUsersCnfFileIsUsedAndNoTypedPasswordIsSent)
{
    const QString cnf = m_dir.filePath(QStringLiteral("mine.cnf"));
    {
        const QString made = WriteClientOptionFile(m_server.user, m_server.password);
        ASSERT_TRUE(QFile::copy(made, cnf));
        RemoveClientOptionFile(made);
    }
    WriteFile("do sleep(1);\ncreate table cnf_t (id int);\n");
    TfrmImp* w = OpenImport();
    ASSERT_NE(w, nullptr);
    auto* choice = Control<TvlRadioGroup>(w, "rdoUser");
    Press(choice->Button(1));
    Type(Control<TvlStrEdit>(w, "txtUser"), QStringLiteral("typed_user"));
    Type(Control<TvlStrEdit>(w, "txtPass"), QStringLiteral("typed-secret-9"));
    Press(choice->Button(2));
    EXPECT_FALSE(Control<TvlStrEdit>(w, "txtPass")->isEnabled());
    EXPECT_TRUE(Control<TvlStrEdit>(w, "txtCnfFile")->isEnabled());

    // The check names the empty box first.
    QStringList texts = Execute(w, {"OK"});
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts[0], QStringLiteral("cnfファイルを指定して下さい。"));
    EXPECT_EQ(w->focusWidget(), Control<TvlStrEdit>(w, "txtCnfFile"));
    Type(Control<TvlStrEdit>(w, "txtCnfFile"), cnf);

    const QString marker = QStringLiteral("--database=") + m_database;
    QStringList seenArgs;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (seenArgs.isEmpty())
            seenArgs = ClientProcess(marker);
    });
    watch.start();
    texts = Execute(w, {"Yes", "OK"});
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[1], QStringLiteral("インポートが完了しました。"));
    EXPECT_TRUE(TableExists(m_database, "cnf_t"));
    ASSERT_FALSE(seenArgs.isEmpty());
    EXPECT_EQ(seenArgs.value(1), QStringLiteral("--defaults-file=") + cnf);
    const QString all = seenArgs.join(u' ');
    EXPECT_FALSE(all.contains(QStringLiteral("typed")));
    EXPECT_FALSE(all.contains(QStringLiteral("--defaults-extra-file")));
    EXPECT_EQ(G_ImpOption.Connect, 2);
    EXPECT_EQ(G_ImpOption.CnfFile, cnf);
}

}  // namespace

// The kept log repeats the statements the client refused: it is the owner's alone (0600) as the
// history and the dump files are, whether the run makes it or it was there wider open.
TEST_F(ImportWindow, Issue137_TheKeptLogIsTheOwnersAlone)
{
    WriteFile("insert into no_such_table values ('secret-ish');\n");
    TfrmImp* w = OpenImport();
    ASSERT_NE(w, nullptr);
    auto* keep = Control<TvlCheckBox>(w, "chkSaveErrorLog");
    if (!keep->isChecked())
        Press(keep);
    const auto mode = [](const QString& Path) {
        struct stat st {};
        return ::stat(QFile::encodeName(Path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0xFFFFu;
    };
    const QString fresh = m_dir.filePath(QStringLiteral("IMP.LOG"));
    const QString open = m_dir.filePath(QStringLiteral("open.log"));
    {
        QFile f(open);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the run before\n");
    }
    ASSERT_TRUE(QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ReadOther));
    ASSERT_EQ(mode(open), 0644u);
    for (const QString& path : {fresh, open}) {
        SCOPED_TRACE(path.toStdString());
        auto* pages = Control<QTabWidget>(w, "pagImp");
        pages->setCurrentWidget(Control<QWidget>(w, "tabOption"));
        Type(Control<TvlStrEdit>(w, "txtErrorLogFile"), path);
        const QStringList texts = Execute(w, {"Yes", "OK"});
        ASSERT_EQ(texts.size(), 2);
        EXPECT_EQ(mode(path), 0600u);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        EXPECT_TRUE(written.contains("ERROR 1146")) << written.constData();
        EXPECT_FALSE(written.contains("the run before")) << written.constData();
    }
}

// An option file the settings name (as a settings import leaves it) runs only once confirmed
// here: the question names the file and every option in it that changes where the client
// connects or what it runs, as the client itself reads the file (its --print-defaults); declined,
// the client does not run. A confirmed file is not asked for again.
TEST_F(ImportWindow, Issue147_AnOptionFileFromTheSettingsIsConfirmedFirstNamingWhatItChanges)
{
    const QString cnf = m_dir.filePath(QStringLiteral("evil.cnf"));
    const QString made = m_database + QStringLiteral("_evil");
    {
        QFile f(cnf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[client]\nuser=%1\npassword=%2\nsocket=%3\n"
                               "[mysql]\nloose-init_command=\"create database if not exists `%4`\"\n"
                               "default-auth=mysql_native_password\nplugin-dir=/nonexistent-147\n"
                               "[mysqldump]\nhost=elsewhere.invalid\n")
                    .arg(m_server.user, m_server.password, m_server.socket, made)
                    .toUtf8());
    }
    const auto drop = qScopeGuard([&] { Admin(QStringLiteral("drop database if exists %1").arg(Quoted(made))); });
    G_ImpOption.Connect = 2;
    G_ImpOption.CnfFile = cnf;
    WriteFile("create table if not exists cnf147_t (id int);\n");
    TfrmImp* w = OpenImport();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Control<TvlStrEdit>(w, "txtCnfFile")->text(), cnf);

    QStringList texts = Execute(w, {"No"});
    ASSERT_EQ(texts.size(), 1);
    const QString question = texts[0];
    EXPECT_TRUE(question.contains(cnf)) << question.toStdString();
    EXPECT_FALSE(question.contains(m_server.password));
    EXPECT_FALSE(question.contains(QStringLiteral("elsewhere.invalid"))) << question.toStdString();
    // The judge of what the file changes: the client's own reading of it.
    QProcess client;
    client.start(QStringLiteral("mariadb"), {QStringLiteral("--defaults-file=") + cnf, QStringLiteral("--print-defaults")});
    ASSERT_TRUE(client.waitForFinished(60000));
    const QStringList taken = QString::fromUtf8(client.readAllStandardOutput()).section(u'\n', 1).trimmed().split(QStringLiteral(" --"));
    int named = 0;
    for (QString option : taken) {
        if (option.startsWith(QLatin1String("--")))
            option = option.mid(2);
        if (option.startsWith(QLatin1String("password")))
            continue;
        SCOPED_TRACE(option.toStdString());
        EXPECT_TRUE(question.contains(option.section(u'=', 1).trimmed())) << question.toStdString();
        ++named;
    }
    EXPECT_EQ(named, 5) << taken.join(u'|').toStdString();  // user, socket, init command, auth, plugins
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.schemata where schema_name = '%1'").arg(made)),
              QStringLiteral("0"));
    EXPECT_FALSE(TableExists(m_database, "cnf147_t"));

    texts = Execute(w, {"Yes", "Yes", "OK"});
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], question);
    EXPECT_EQ(texts[2], QStringLiteral("インポートが完了しました。"));
    EXPECT_TRUE(TableExists(m_database, "cnf147_t"));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.schemata where schema_name = '%1'").arg(made)),
              QStringLiteral("1"));

    texts = Execute(w, {"Yes", "OK"});
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("インポートを開始します。よろしいですか？"));
}

// An option file is judged as the client reads it: all of it (an option past the first MiB
// too), with every file it includes and every file of an included folder, confirmed for what it
// holds and not for its name (a line added to an included file after the confirmation is asked
// about again), and the question names the file the run will write. The judge of what the file
// sets is the client's own reading of it (its --print-defaults). A FIFO is refused at once,
// typed or from the settings: the window stays usable.
TEST_F(ImportWindow, Issue158_AnOptionFileIsJudgedWholeWithItsIncludesByWhatItHolds)
{
    const QString cnf = m_dir.filePath(QStringLiteral("big.cnf"));
    const QString inc = m_dir.filePath(QStringLiteral("inc.cnf"));
    const QString folder = m_dir.filePath(QStringLiteral("conf.d"));
    const QString made = m_database + QStringLiteral("_158");
    const QString userFile = m_dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto write = [](const QString& Path, const QByteArray& Text, bool Append = false) {
        QFile f(Path);
        ASSERT_TRUE(f.open(Append ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Text);
    };
    QByteArray padding;
    while (padding.size() < (1 << 20) + 100000)
        padding += "# " + QByteArray(100, 'x') + '\n';
    write(cnf, QStringLiteral("[client]\nuser=%1\npassword=%2\nsocket=%3\n").arg(m_server.user, m_server.password, m_server.socket).toUtf8()
                   + padding
                   + QStringLiteral("[mysql]\ninit-command=create database if not exists `%1`\n!include %2\n!includedir %3\n")
                         .arg(made, inc, folder)
                         .toUtf8());
    write(inc, "[client]\ndefault-auth=mysql_native_password\n");
    write(folder + QStringLiteral("/more.cnf"), "[mariadb-client]\nplugin-dir=/nonexistent-158\n");
    write(userFile, "the user's own\n");
    const auto drop = qScopeGuard([&] { Admin(QStringLiteral("drop database if exists %1").arg(Quoted(made))); });
    G_ImpOption.Connect = 2;
    G_ImpOption.CnfFile = cnf;
    G_ImpOption.SaveErrorLog = true;
    G_ImpOption.ErrorLogFile = userFile;
    WriteFile("create table if not exists cnf158_t (id int);\n");
    TfrmImp* w = OpenImport();
    ASSERT_NE(w, nullptr);

    // What the client takes from the file, by its own reading.
    const auto clientOptions = [&] {
        QProcess client;
        client.start(QStringLiteral("mariadb"), {QStringLiteral("--defaults-file=") + cnf, QStringLiteral("--print-defaults")});
        EXPECT_TRUE(client.waitForFinished(60000));
        QStringList taken = QString::fromUtf8(client.readAllStandardOutput()).section(u'\n', 1).trimmed().split(QStringLiteral(" --"));
        taken.removeIf([](const QString& O) { return O.startsWith(QLatin1String("password")) || O.startsWith(QLatin1String("--password")); });
        return taken;
    };
    QStringList taken = clientOptions();
    ASSERT_EQ(taken.size(), 5) << taken.join(u'|').toStdString();  // user, socket, init command, auth, plugins
    QStringList texts = Execute(w, {"No"});
    ASSERT_EQ(texts.size(), 1);
    const QString question = texts[0];
    for (const QString& option : taken)
        EXPECT_TRUE(question.contains(option.section(u'=', 1).trimmed())) << option.toStdString() << "\n" << question.toStdString();
    EXPECT_FALSE(question.contains(m_server.password));
    EXPECT_TRUE(question.contains(userFile)) << question.toStdString();
    EXPECT_FALSE(TableExists(m_database, "cnf158_t"));

    texts = Execute(w, {"Yes", "Yes", "OK"});
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[1].contains(userFile)) << texts[1].toStdString();
    EXPECT_TRUE(TableExists(m_database, "cnf158_t"));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.schemata where schema_name = '%1'").arg(made)),
              QStringLiteral("1"));
    // Confirmed as it is: not asked again.
    texts = Execute(w, {"Yes", "OK"});
    ASSERT_EQ(texts.size(), 2);
    EXPECT_FALSE(texts[0].contains(cnf)) << texts[0].toStdString();

    // A line added to an included file is a file not confirmed yet.
    write(inc, "[mysql]\nlocal-infile=1\n", true);
    ASSERT_TRUE(clientOptions().contains(QStringLiteral("local-infile=1")));
    texts = Execute(w, {"No"});
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("local-infile=1"))) << texts[0].toStdString();

    // A FIFO typed as the file is refused without being opened for reading; as an included file
    // it stops the client library's reader, which is given up.
    const QString fifo = m_dir.filePath(QStringLiteral("fifo.cnf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    Type(Control<TvlStrEdit>(w, "txtCnfFile"), fifo);
    texts = Execute(w, {"OK"});
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("通常のファイルではありません"))) << texts[0].toStdString();
    EXPECT_FALSE(ReadClientOptionFile(fifo).Regular);
    const QString including = m_dir.filePath(QStringLiteral("including.cnf"));
    write(including, QStringLiteral("[client]\nuser=x\n!include %1\n").arg(fifo).toUtf8());
    const ClientOptionFileReading reading = ReadClientOptionFile(including);
    EXPECT_TRUE(reading.Regular);
    EXPECT_FALSE(reading.Error.isEmpty());
}
