#include "sqlexec/fexecscript.h"

#include "connections/dbversion.h"
#include "core/editorsettings.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/connectparams.h"
#include "platform/settingsstore.h"
#include "sqlexec/scriptrunner.h"
#include "ui/vlmemo.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"
#include "support/sandbox.h"
#include "support/server.h"
#include "../ui/fakes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using testsupport::Control;

namespace {

db::ConnectParams SandboxParams(const QString& Database)
{
    const testsupport::SandboxServer s = testsupport::sandbox();
    db::ConnectParams p;
    p.host = s.host;
    p.port = unsigned(s.port);
    p.socket = s.socket;
    p.user = s.user;
    p.password = s.password;
    p.database = Database;
    return p;
}

// A connection window on a real session of the sandbox.
class LiveConnection : public FakeConnection {
public:
    LiveConnection(int Handle, const QString& Database) : FakeConnection(Handle, Database)
    {
        FConn.open(SandboxParams(Database));
    }
    db::Connection& dbsMain() override { return FConn; }
    QString Text() { return FConn.params().user + QStringLiteral(" @ ") + SID(); }

private:
    db::Connection FConn;
};

void WriteFile(const QString& Path, const QByteArray& Bytes)
{
    QFile f(Path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
}

// ---- the runner on its own

class ScriptRunnerTest : public testsupport::ScratchDatabaseTest {
protected:
    ScriptRunnerTest() : ScratchDatabaseTest("vlm_scr46") {}
    void SetUp() override
    {
        ScratchDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_conn.open(SandboxParams(m_database));
        m_runner.SetConnection(&m_conn);
        m_runner.OnSpool = [this](TScriptSpoolKind Kind, const QString& Text) {
            const char* tag = Kind == TScriptSpoolKind::skEcho ? "E " : Kind == TScriptSpoolKind::skError ? "X " : "F ";
            m_spool << QLatin1String(tag) + Text;
        };
        m_runner.OnProgress = [this](int P) { m_progress << P; };
    }
    QStringList Kinds(const char* Tag) const
    {
        QStringList out;
        for (const QString& s : m_spool)
            if (s.startsWith(QLatin1String(Tag)))
                out << s.mid(2);
        return out;
    }
    db::Connection m_conn;
    TScriptRunner m_runner;
    QStringList m_spool;
    QList<int> m_progress;
};

TEST_F(ScriptRunnerTest, Issue46_DelimiterBlockProcedureAndCallRun)
{
    const TScriptRunResult r = m_runner.Run(QStringLiteral(
        "create table t (id int primary key, s varchar(20));\n"
        "-- a comment; with a semicolon\n"
        "insert into t values (1, 'a;b'), (2, 'it''s');\n"
        "DELIMITER //\n"
        "create procedure p_add(in n int)\nbegin\n  insert into t values (n, concat('n', n));\n  select n;\nend//\n"
        "DELIMITER ;\n"
        "call p_add(3);\n"
        "select * from t;"));
    EXPECT_EQ(r.SuccessCount, 5);
    EXPECT_EQ(r.ErrorCount, 0);
    EXPECT_FALSE(r.Aborted);
    EXPECT_EQ(Server().Value(QStringLiteral("select group_concat(s order by id) from ") + m_database + QStringLiteral(".t")),
              QStringLiteral("a;b,it's,n3"));
    EXPECT_EQ(Kinds("F ").size(), 5);
    for (const QString& f : Kinds("F "))
        EXPECT_TRUE(f.contains(QLatin1Char('['))) << f.toStdString();
    // Progress only moves forward and ends at 1000.
    ASSERT_FALSE(m_progress.isEmpty());
    EXPECT_EQ(m_progress.first(), 0);
    EXPECT_EQ(m_progress.last(), 1000);
    EXPECT_TRUE(std::is_sorted(m_progress.begin(), m_progress.end()));
}

TEST_F(ScriptRunnerTest, Issue46_ErrorsGoOnOrBreakAndMissingDropIsDone)
{
    const QString script = QStringLiteral(
        "create table t (id int primary key);\n"
        "drop table if_i_only_existed;\n"
        "drop procedure nobody_here;\n"
        "insert into t values (1);\n"
        "insert into t values (1);\n"
        "insert into nowhere values (1);\n"
        "insert into t values (2);\n");
    TScriptRunResult r = m_runner.Run(script);
    EXPECT_EQ(r.SuccessCount, 5);
    EXPECT_EQ(r.ErrorCount, 2);
    const QStringList errors = Kinds("X ");
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("ERROR: Duplicate entry '1'"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].startsWith(QStringLiteral("ERROR: Table '"))) << errors[1].toStdString();
    EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from ") + m_database + QStringLiteral(".t")), QStringLiteral("2"));

    // Break on error: the file ends at the duplicate and the last insert is never sent.
    ASSERT_EQ(Server().Exec(QStringLiteral("drop table ") + m_database + QStringLiteral(".t")), QString());
    m_spool.clear();
    m_runner.SetBreakOnError(true);
    r = m_runner.Run(script);
    EXPECT_EQ(r.SuccessCount, 4);
    EXPECT_EQ(r.ErrorCount, 1);
    EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from ") + m_database + QStringLiteral(".t")), QStringLiteral("1"));
    EXPECT_EQ(Kinds("E ").size(), 5);
}

TEST_F(ScriptRunnerTest, Issue46_EchoIsCutAtEightyCharacters)
{
    const QString longSelect = QStringLiteral("select '") + QString(100, QLatin1Char('x')) + QStringLiteral("'");
    const QString exact = QStringLiteral("select '") + QString(71, QLatin1Char('y')) + QStringLiteral("'");
    ASSERT_EQ(exact.size(), 80);
    m_runner.Run(longSelect + QStringLiteral(";\n") + exact + QStringLiteral(";\n"));
    const QStringList echoes = Kinds("E ");
    ASSERT_EQ(echoes.size(), 2);
    EXPECT_EQ(echoes[0], longSelect.left(80) + QStringLiteral(" ..."));
    EXPECT_EQ(echoes[1], exact);
}

TEST_F(ScriptRunnerTest, Issue46_AbortTakesEffectBeforeTheNextStatement)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("create table ") + m_database + QStringLiteral(".t (id int)")), QString());
    QString script;
    for (int i = 1; i <= 20; ++i)
        script += QStringLiteral("insert into t values (%1);\n").arg(i);
    int statements = 0;
    m_runner.OnProgress = [&](int P) {
        if (P > 0 && ++statements == 3)
            m_runner.Abort();
    };
    const TScriptRunResult r = m_runner.Run(script);
    EXPECT_TRUE(r.Aborted);
    EXPECT_EQ(r.SuccessCount, 3);
    EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from ") + m_database + QStringLiteral(".t")), QStringLiteral("3"));
}

// "source" reads a file beside the script that names it, and refuses to nest without end (a file
// that reads itself); a set the client library does not know is refused by name. The session
// has its own character set back after the run, and takes one statement per text again.
TEST_F(ScriptRunnerTest, Issue135_SourceNestsBesideItsScriptAndTheSessionIsLeftAsItWas)
{
    ASSERT_EQ(Server().Exec(QStringLiteral("create table ") + m_database + QStringLiteral(".t (id int)")), QString());
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("sub"));
    WriteFile(dir.filePath(QStringLiteral("sub/self.sql")), "insert into t values (1);\nsource self.sql\n");
    const QString charset = m_conn.params().characterSet;
    const TScriptRunResult r =
        m_runner.Run("\\. sub/self.sql\ncharset no_such_set\ninsert into t values (2);\n", QStringLiteral("utf8mb4"), dir.path());
    EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from ") + m_database + QStringLiteral(".t where id = 1")),
              QString::number(TScriptRunner::MaxSourceDepth));
    EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from ") + m_database + QStringLiteral(".t where id = 2")),
              QStringLiteral("1"));
    EXPECT_EQ(r.ErrorCount, 2);
    const QStringList errors = Kinds("X ");
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("入れ子が深すぎます"))) << errors[0].toStdString();
    EXPECT_EQ(errors[1], QStringLiteral("ERROR: 文字セット no_such_set はありません。"));
    EXPECT_EQ(m_conn.params().characterSet, charset);
    EXPECT_THROW(m_conn.execute(QStringLiteral("select 1; select 2")), db::DatabaseError);
}

TEST(ScriptFileTest, Issue46_LoadStates)
{
    QTemporaryDir dir;
    const QString blank = dir.filePath(QStringLiteral("blank.sql"));
    WriteFile(blank, QByteArray("\xEF\xBB\xBF \r\n\t\n  \r\n"));
    TScriptFile file;
    EXPECT_EQ(LoadScriptFile(blank, TvlTextEncoding(2), file), TScriptFileState::sfEmpty);
    EXPECT_EQ(LoadScriptFile(dir.filePath(QStringLiteral("none.sql")), TvlTextEncoding(2), file),
              TScriptFileState::sfUnreadable);
    QString text;
    EXPECT_FALSE(ReadScriptText(dir.filePath(QStringLiteral("none.sql")), TvlTextEncoding(2), text));
}

// A script is its bytes, as the server's client sends them: binary strings and a file in another
// encoding than the option names go as they are, in the session character set of the option's
// encoding; only UTF-16 and UTF-7, which no client character set reads, become UTF-8 text.
TEST(ScriptFileTest, Issue135_AFileIsItsBytesInTheOptionsCharacterSet)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        int encoding;
        TScriptFileState state;
        QByteArray sent;
        const char* charset;
    };
    const QByteArray png = QByteArrayLiteral("insert into t values (_binary'\x89PNG\r\n\x1a\n\0');\n");
    const QByteArray sjis = TvlTextEncoding(0).Encode(QStringLiteral("select '表示';\n"));
    const QString text = QStringLiteral("select '日本語';\n");
    QByteArray utf16 = QByteArrayLiteral("\xFF\xFE");
    for (const QChar c : text)
        utf16 += char(c.unicode() & 0xFF), utf16 += char(c.unicode() >> 8);
    const Case cases[] = {
        {"binary string in a UTF-8 file", png, 2, TScriptFileState::sfOk, png, "utf8mb4"},
        {"Shift-JIS bytes under the UTF-8 option", sjis, 2, TScriptFileState::sfOk, sjis, "utf8mb4"},
        {"Shift-JIS bytes under their own option", sjis, 0, TScriptFileState::sfOk, sjis, "cp932"},
        {"UTF-16 with its mark becomes UTF-8", utf16, 3, TScriptFileState::sfOk, text.toUtf8(), "utf8mb4"},
        {"bytes that are no UTF-16", QByteArrayLiteral("select 1;"), 3, TScriptFileState::sfUnreadable, QByteArray(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("case.sql"));
        WriteFile(path, c.bytes);
        TScriptFile file;
        EXPECT_EQ(LoadScriptFile(path, TvlTextEncoding(c.encoding), file), c.state);
        if (c.state != TScriptFileState::sfOk)
            continue;
        EXPECT_EQ(file.Bytes.toHex().toStdString(), c.sent.toHex().toStdString());
        EXPECT_EQ(file.Charset, QLatin1String(c.charset));
    }
    // The viewer shows a file in the option's encoding, what it cannot read as substitutes.
    const QString path = dir.filePath(QStringLiteral("viewer.sql"));
    WriteFile(path, sjis);
    QString shown;
    ASSERT_TRUE(ReadScriptText(path, TvlTextEncoding(0), shown));
    EXPECT_EQ(shown, QStringLiteral("select '表示';\n"));
    WriteFile(path, png);
    ASSERT_TRUE(ReadScriptText(path, TvlTextEncoding(2), shown));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("insert into t values (_binary'\uFFFDPNG"))) << shown.toStdString();
}

// ---- the window

class ExecScriptWindowTest : public testsupport::ScratchDatabaseTest {
protected:
    ExecScriptWindowTest() : ScratchDatabaseTest("vlm_scrw46") {}

    void SetUp() override
    {
        ScratchDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_store = std::make_unique<platform::SettingsStore>(m_dir.path() + QStringLiteral("/settings.reg"));
        m_savedRegistry = G_Registry;
        G_Registry = new TvlRegistry(m_store.get());
        m_guard = std::make_unique<testsupport::OptionGuard>();
        G_Option.Encoding = 2;
        ASSERT_EQ(Server().Exec(QStringLiteral("create table ") + m_database
                                + QStringLiteral(".t (id int primary key, s varchar(40))")),
                  QString());
        m_main = std::make_unique<FakeMainWindow>();
        m_conn = std::make_unique<LiveConnection>(7, m_database);
        m_main->AddConnection(m_conn.get(), m_conn->Text());
        m_main->show();
        m_window = TfrmExecScript::ShowWindow(m_conn.get());
        QApplication::processEvents();
    }

    void TearDown() override
    {
        if (m_window)
            delete m_window.data();
        m_main.reset();
        m_conn.reset();
        m_guard.reset();
        if (m_store) {
            delete G_Registry;
            G_Registry = m_savedRegistry;
        }
        ScratchDatabaseTest::TearDown();
    }

    QString File(const QString& Name, const QByteArray& Bytes)
    {
        const QString path = m_dir.filePath(Name);
        WriteFile(path, Bytes);
        return path;
    }

    QTreeWidget* List() { return Control<QTreeWidget>(m_window, "lstFile"); }
    QStringList Column(int Col)
    {
        QStringList out;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            out << List()->topLevelItem(i)->text(Col);
        return out;
    }
    QString Log() { return Control<TvlMemo>(m_window, "txtLog")->text(); }

    // Presses 実行, answers the question with the two boxes set as given and Yes, runs During
    // while the progress dialog shows, and returns the final message.
    QString Execute(bool CompDel, bool ErrStop, std::function<void(QWidget*)> During = {})
    {
        QStringList seen;
        QString final;
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            const QList<QCheckBox*> boxes = Dialog->findChildren<QCheckBox*>();
            if (boxes.size() == 2) {
                seen << boxes[0]->text() << boxes[1]->text();
                if (boxes[0]->isChecked() != CompDel)
                    boxes[0]->click();
                if (boxes[1]->isChecked() != ErrStop)
                    boxes[1]->click();
                testsupport::ClickButton(Dialog, QStringLiteral("Yes"));
                return;
            }
            final = testsupport::MessageText(Dialog);
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        });
        QTimer watch;
        bool done = false;
        if (During) {
            watch.setInterval(2);
            QObject::connect(&watch, &QTimer::timeout, [&] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (!done && w->objectName() == QLatin1String("frmExecScrProgress") && w->isVisible()) {
                        done = true;
                        During(w);
                    }
            });
            watch.start();
        }
        QTest::mouseClick(Control<QToolButton>(m_window, "btnExec"), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(seen, (QStringList{QStringLiteral("正常終了したスクリプトをリストから削除する"),
                                     QStringLiteral("エラーが発生した時点で処理を中断する")}));
        return final;
    }

    // The log with every time and the scratch folder replaced.
    QString MaskedLog()
    {
        QString log = Log();
        log.replace(QDir::toNativeSeparators(m_dir.path()), QStringLiteral("<dir>"));
        log.replace(m_database, QStringLiteral("<db>"));
        log.replace(QRegularExpression(QStringLiteral("：[0-9,]+ ms")), QStringLiteral("：<t> ms"));
        return log;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<platform::SettingsStore> m_store;
    TvlRegistry* m_savedRegistry = nullptr;
    std::unique_ptr<testsupport::OptionGuard> m_guard;
    std::unique_ptr<FakeMainWindow> m_main;
    std::unique_ptr<LiveConnection> m_conn;
    QPointer<TfrmExecScript> m_window;
};

QString Golden(const QString& Name)
{
    QFile f(QStringLiteral(VLM_GOLDEN_DIR "/") + Name);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing golden ") + Name + QStringLiteral(">");
    return QString::fromUtf8(f.readAll());
}

}  // namespace

TEST_F(ExecScriptWindowTest, Issue46_TwoFilesOneFailingGoldenLogAndMarks)
{
    m_window->AddFiles({File(QStringLiteral("a_ok.sql"), "insert into t values (1, 'one');\ninsert into t values (2, 'two');\n"),
                        File(QStringLiteral("b_bad.sql"),
                             "insert into t values (3, 'three');\ninsert into t values (1, 'again');\n"
                             "insert into missing_table values (1);\ninsert into t values (4, 'four');\n")});
    EXPECT_EQ(Column(TfrmExecScript::colNo), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(Column(TfrmExecScript::colExt), (QStringList{QStringLiteral(".sql"), QStringLiteral(".sql")}));
    const QString final = Execute(false, false);
    EXPECT_EQ(final, QStringLiteral("スクリプトの実行を終了しました。\r\n( 2個のエラーが発生しました )"));
    EXPECT_EQ(Column(TfrmExecScript::colMark), (QStringList{QStringLiteral("OK"), QStringLiteral("NG")}));
    EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from ") + m_database + QStringLiteral(".t")), QStringLiteral("4"));
    EXPECT_EQ(MaskedLog(), Golden(QStringLiteral("execscript_two_files.txt")));
    // The error headings carry row mark 1.
    auto* log = Control<TvlMemo>(m_window, "txtLog");
    int marked = 0;
    for (int line = 0; line < log->lines(); ++line)
        if (log->RowMarks(line) & 2) {
            ++marked;
            EXPECT_TRUE(log->text(line).startsWith(QStringLiteral("《エラー》"))) << line;
        }
    EXPECT_EQ(marked, 2);
    EXPECT_EQ(Control<QTabWidget>(m_window, "pagMain")->currentWidget()->objectName(), QStringLiteral("tabLog"));
    // The log stays plain after the window base handed its editors the common properties.
    EXPECT_FALSE(log->EditorProp().ColorReserve.Visible);
    EXPECT_FALSE(log->EditorProp().ColorStr.Visible);
    EXPECT_FALSE(log->EditorProp().RetMarkVisible || log->EditorProp().SpaceMarkVisible
                 || log->EditorProp().TabMarkVisible || log->EditorProp().EofMarkVisible);
    EXPECT_TRUE(Control<TvlMemo>(m_window, "txtSQL")->EditorProp().ColorReserve.Visible);
    EXPECT_TRUE(G_Option.ScriptErrStop == false && G_Option.ScriptCompDel == false);
}

TEST_F(ExecScriptWindowTest, Issue46_ErrStopEndsAtFirstFailingFileAndCompDelKeepsTheRest)
{
    m_window->AddFiles({File(QStringLiteral("1.sql"), "insert into t values (1, 'a');\n"),
                        File(QStringLiteral("2.sql"), "insert into t values (1, 'dup');\ninsert into t values (2, 'b');\n"),
                        File(QStringLiteral("3.sql"), "insert into t values (3, 'c');\n")});
    const QString final = Execute(true, true);
    EXPECT_EQ(final, QStringLiteral("スクリプトの実行を終了しました。\r\n( 1個のエラーが発生しました )"));
    EXPECT_TRUE(G_Option.ScriptErrStop);
    EXPECT_TRUE(G_Option.ScriptCompDel);
    // 1.sql ran and went; 2.sql failed at its first statement; 3.sql never started.
    EXPECT_EQ(Column(TfrmExecScript::colName), (QStringList{QStringLiteral("2.sql"), QStringLiteral("3.sql")}));
    EXPECT_EQ(Column(TfrmExecScript::colMark), (QStringList{QStringLiteral("NG"), QString()}));
    EXPECT_EQ(Column(TfrmExecScript::colNo), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(Server().Value(QStringLiteral("select group_concat(id order by id) from ") + m_database + QStringLiteral(".t")),
              QStringLiteral("1"));
    EXPECT_TRUE(Log().contains(QStringLiteral("　　総正常終了数：1\n　　総エラー数　：1")));
    EXPECT_FALSE(Log().contains(QStringLiteral("3.sql")));
}

TEST_F(ExecScriptWindowTest, Issue46_CompDelRemovesOnlyOkRowsAndRenumbers)
{
    m_window->AddFiles({File(QStringLiteral("a.sql"), "insert into t values (1, 'a');\n"),
                        File(QStringLiteral("b.sql"), "insert into nowhere values (1);\n"),
                        File(QStringLiteral("c.sql"), "insert into t values (2, 'c');\n"),
                        File(QStringLiteral("d.sql"), "  \r\n\r\n\t \n")});
    const QString final = Execute(true, false);
    EXPECT_EQ(final, QStringLiteral("スクリプトの実行を終了しました。\r\n( 2個のエラーが発生しました )"));
    EXPECT_EQ(Column(TfrmExecScript::colName), (QStringList{QStringLiteral("b.sql"), QStringLiteral("d.sql")}));
    EXPECT_EQ(Column(TfrmExecScript::colNo), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(Column(TfrmExecScript::colMark), (QStringList{QStringLiteral("NG"), QStringLiteral("NG")}));
    // The blank file is not run and counts one error.
    EXPECT_TRUE(Log().contains(QStringLiteral("《エラー》\n") + QDir::toNativeSeparators(m_dir.filePath(QStringLiteral("d.sql")))
                               + QStringLiteral("\nファイルの中身がありません。\n")));
}

TEST_F(ExecScriptWindowTest, Issue46_Cp932FileWithEncodingZeroKeepsJapanese)
{
    G_Option.Encoding = 0;
    const QString path = File(QStringLiteral("sjis.sql"),
                              TvlTextEncoding(0).Encode(QStringLiteral("insert into t values (1, '日本語のテキスト①');\n")));
    m_window->AddFiles({path});
    // The viewer shows the file in the option's encoding.
    List()->setCurrentItem(List()->topLevelItem(0));
    QApplication::processEvents();
    EXPECT_TRUE(Control<TvlMemo>(m_window, "txtSQL")->text().contains(QStringLiteral("日本語のテキスト")));
    EXPECT_EQ(Execute(false, false), QStringLiteral("スクリプトの実行を終了しました。"));
    EXPECT_EQ(Server().Value(QStringLiteral("select s from ") + m_database + QStringLiteral(".t where id = 1")),
              QStringLiteral("日本語のテキスト①"));

    // Under the UTF-8 option the same bytes go as they are, as the client sends them: the server
    // refuses them as UTF-8 and stores nothing.
    G_Option.Encoding = 2;
    ASSERT_EQ(Server().Exec(QStringLiteral("delete from ") + m_database + QStringLiteral(".t")), QString());
    EXPECT_EQ(Execute(false, false), QStringLiteral("スクリプトの実行を終了しました。\r\n( 1個のエラーが発生しました )"));
    EXPECT_TRUE(Log().contains(QStringLiteral("Incorrect string value"))) << Log().toStdString();
    EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from ") + m_database + QStringLiteral(".t")), QStringLiteral("0"));
}

TEST_F(ExecScriptWindowTest, Issue46_StopDuringALongFileEndsAfterTheCurrentStatement)
{
    QByteArray script = "DELIMITER //\ncreate procedure slow_add(in n int)\nbegin\n  do sleep(0.02);\n"
                        "  insert into t values (n, 'x');\nend//\nDELIMITER ;\n";
    for (int i = 1; i <= 200; ++i)
        script += "call slow_add(" + QByteArray::number(i) + ");\n";
    m_window->AddFiles({File(QStringLiteral("long.sql"), script), File(QStringLiteral("after.sql"), "insert into t values (999, 'z');\n")});
    int stoppedAt = -1;
    const QString final = Execute(false, false, [&](QWidget* Progress) {
        // Once the server holds the rows of two calls, press 中断(&D) as a user does.
        auto* bar = Progress->findChild<QProgressBar*>(QStringLiteral("barFile"));
        auto* poll = new QTimer(Progress);
        QObject::connect(poll, &QTimer::timeout, Progress, [&, Progress, bar, poll] {
            if (Server().Value(QStringLiteral("select count(*) from ") + m_database + QStringLiteral(".t")).toInt() < 2)
                return;
            poll->stop();
            stoppedAt = bar->value();
            QTest::mouseClick(Progress->findChild<QPushButton*>(QStringLiteral("btnStop")), Qt::LeftButton);
        });
        poll->start(10);
    });
    EXPECT_EQ(final, QStringLiteral("スクリプトの実行を終了しました。"));
    EXPECT_GT(stoppedAt, 0);
    const int rows = Server().Value(QStringLiteral("select count(*) from ") + m_database + QStringLiteral(".t")).toInt();
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 200);
    EXPECT_TRUE(Log().contains(QStringLiteral("スクリプト実行 終了\n")));
    EXPECT_TRUE(Log().contains(QStringLiteral("　　総正常終了数：") + QString::number(rows + 1) + QLatin1Char('\n')));
    // A file left half-way is neither OK nor NG; the next file never starts.
    EXPECT_EQ(Column(TfrmExecScript::colMark), (QStringList{QString(), QString()}));
    EXPECT_FALSE(Log().contains(QStringLiteral("after.sql")));
    // Every window is usable again and the progress dialog is gone.
    EXPECT_TRUE(m_main->isEnabled());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_NE(w->objectName(), QStringLiteral("frmExecScrProgress"));
}

TEST_F(ExecScriptWindowTest, Issue46_ListEditingActionsAndMoves)
{
    auto* exec = m_window->findChild<QAction*>(QStringLiteral("actExec"));
    auto* up = m_window->findChild<QAction*>(QStringLiteral("actUp"));
    auto* down = m_window->findChild<QAction*>(QStringLiteral("actDown"));
    EXPECT_FALSE(exec->isEnabled());
    m_window->AddFiles({File(QStringLiteral("a.sql"), "select 1;"), File(QStringLiteral("b.txt"), "select 2;"),
                        File(QStringLiteral("c"), "select 3;")});
    EXPECT_TRUE(exec->isEnabled());
    EXPECT_EQ(Column(TfrmExecScript::colExt), (QStringList{QStringLiteral(".sql"), QStringLiteral(".txt"), QString()}));
    QTreeWidget* list = List();
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_FALSE(up->isEnabled());
    EXPECT_TRUE(down->isEnabled());
    QTest::keyClick(list, Qt::Key_Down, Qt::NoModifier);
    QTest::keyClick(list, Qt::Key_Down, Qt::NoModifier);
    EXPECT_TRUE(up->isEnabled());
    EXPECT_FALSE(down->isEnabled());
    up->trigger();
    EXPECT_EQ(Column(TfrmExecScript::colName), (QStringList{QStringLiteral("a.sql"), QStringLiteral("c"), QStringLiteral("b.txt")}));
    EXPECT_EQ(Column(TfrmExecScript::colNo), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(list->selectedItems().value(0)->text(TfrmExecScript::colName), QStringLiteral("c"));
    // Two rows selected: moving is refused with the warning.
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(list->selectedItems().size(), 2);
    EXPECT_FALSE(up->isEnabled());
    QString seen;
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    m_window->actUpExecute();
    EXPECT_TRUE(seen.contains(QStringLiteral("同時に複数行を移動する事は出来ません。１行だけ選択して下さい。")));
    // Delete removes the selected rows and renumbers.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(Column(TfrmExecScript::colName), QStringList{QStringLiteral("a.sql")});
    EXPECT_EQ(Column(TfrmExecScript::colNo), QStringList{QStringLiteral("1")});
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("スクリプト実行 - ") + m_conn->Text());
}

TEST_F(ExecScriptWindowTest, Issue46_ConnectionGoneClosesTheRunner)
{
    m_main->RemoveConnectionItem(m_conn.get());
    m_window->DBChange(nullptr);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_window.isNull());
}

// Files dropped from the file manager come in sorted by name without regard to case.
TEST_F(ExecScriptWindowTest, Issue46_DroppedFilesAreSortedWithoutCase)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(File(QStringLiteral("b.sql"), "select 1;")),
                  QUrl::fromLocalFile(File(QStringLiteral("C.sql"), "select 1;")),
                  QUrl::fromLocalFile(File(QStringLiteral("a.sql"), "select 1;"))});
    const QPoint at = m_window->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window, &drop);
    EXPECT_EQ(Column(TfrmExecScript::colName), (QStringList{QStringLiteral("a.sql"), QStringLiteral("b.sql"), QStringLiteral("C.sql")}));
    EXPECT_EQ(Column(TfrmExecScript::colNo), (QStringList{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(G_Option.ScrExecDir, QFileInfo(m_dir.filePath(QStringLiteral("a.sql"))).absolutePath());
}

// The window's menu "スクリプト実行(&O)" with 実行 stands in the main menu bar while the runner is
// the active window, and goes when another window is activated or the runner closes.
TEST_F(ExecScriptWindowTest, Issue46_TheWindowMenuIsInTheMainMenuBarWhileActive)
{
    const auto menu = [&]() -> QMenu* {
        for (QAction* a : m_main->menuBar()->actions())
            if (a->text() == QStringLiteral("スクリプト実行(&O)"))
                return a->menu();
        return nullptr;
    };
    QMdiSubWindow* sub = nullptr;
    for (QMdiSubWindow* s : m_main->Mdi->subWindowList())
        if (s->widget() == m_window)
            sub = s;
    ASSERT_NE(sub, nullptr);
    auto* other = new QWidget;
    QMdiSubWindow* otherSub = m_main->Mdi->addSubWindow(other);
    otherSub->show();
    m_main->Mdi->setActiveSubWindow(sub);
    QApplication::processEvents();
    ASSERT_NE(menu(), nullptr);
    ASSERT_EQ(menu()->actions().size(), 1);
    EXPECT_EQ(menu()->actions().first()->text(), QStringLiteral("実行(&E)"));

    m_main->Mdi->setActiveSubWindow(otherSub);
    QApplication::processEvents();
    EXPECT_EQ(menu(), nullptr);

    m_main->Mdi->setActiveSubWindow(sub);
    QApplication::processEvents();
    ASSERT_NE(menu(), nullptr);
    sub->close();
    QApplication::processEvents();
    EXPECT_EQ(menu(), nullptr);
}

// Every error stands under the statement or client command it belongs to, with its line (in the
// file that "source" read, for a statement of that file): a refused command, a set the library
// does not know, a file "source" cannot open (named by the path it tried), an unknown backslash
// command and the statement that keeps it, a statement of a file read by "source".
TEST_F(ExecScriptWindowTest, Issue146_EachErrorIsLoggedUnderItsOwnCommandAndLine)
{
    QDir(m_dir.path()).mkpath(QStringLiteral("sub"));
    WriteFile(m_dir.filePath(QStringLiteral("sub/inc.sql")), "insert into t values (3, 'inc');\n\n\ninsert into nowhere2 values (1);\n");
    m_window->AddFiles({File(QStringLiteral("cmds.sql"),
                             "create table log (id int);\n"        // 1
                             "insert into t values (1, 'a');\n"    // 2
                             "pager less\n"                        // 3
                             "charset no_such_set\n"               // 4
                             "-- a comment\n"                      // 5
                             "source missing.sql\n"                // 6
                             "insert into t values (2, 'b');\n"    // 7
                             "\\. sub/inc.sql\n"                   // 8
                             "insert into t values (4, 'd');\n"    // 9
                             "--x\n"                               // 10
                             "insert into nowhere values (1);\n"   // 11
                             "select 1 \\z;\n")});                 // 12
    Execute(false, false);
    const QStringList lines = MaskedLog().split(QLatin1Char('\n'));
    // Each error: its heading, the command or statement, and the start of the message.
    QStringList errors;
    for (qsizetype i = 0; i + 2 < lines.size(); ++i)
        if (lines[i].startsWith(QStringLiteral("《エラー》")))
            errors << lines[i] + QStringLiteral(" | ") + lines[i + 1] + QStringLiteral(" | ") + lines[i + 2];
    const QStringList expected{
        QStringLiteral("《エラー》 3番目のクエリ（3 行目） | pager less | ERROR: クライアントのコマンド「pager less」(pager (\\P))"),
        QStringLiteral("《エラー》 4番目のクエリ（4 行目） | charset no_such_set | ERROR: 文字セット no_such_set はありません。"),
        QStringLiteral("《エラー》 5番目のクエリ（6 行目） | source missing.sql | ERROR: ファイル '<dir>/missing.sql' を開けません。"),
        QStringLiteral("《エラー》 8番目のクエリ（<dir>/sub/inc.sql の 4 行目） | insert into nowhere2 values (1) | ERROR: Table '<db>.nowhere2' doesn't exist"),
        QStringLiteral("《エラー》 10番目のクエリ（11 行目） | insert into nowhere values (1) | ERROR: Table '<db>.nowhere' doesn't exist"),
        QStringLiteral("《エラー》 11番目のクエリ（12 行目） | \\z | ERROR: クライアントのコマンド「\\z」はありません。"),
        QStringLiteral("《エラー》 12番目のクエリ（12 行目） | select 1 \\z | ERROR: You have an error in your SQL syntax;"),
    };
    ASSERT_EQ(errors.size(), expected.size()) << errors.join(QLatin1Char('\n')).toStdString();
    for (qsizetype i = 0; i < errors.size(); ++i)
        EXPECT_TRUE(errors[i].startsWith(expected[i])) << errors[i].toStdString() << "\nexpected the start:\n" << expected[i].toStdString();
}

// A run that leaves rows uncommitted on the session (autocommit off, no COMMIT) says so, and only
// then: a second session sees none of them; after a run that only reads, or one that commits,
// the message is the plain one.
TEST_F(ExecScriptWindowTest, Issue146_TheFinalMessageSaysWhatTheSessionHoldsUncommitted)
{
    const QString plain = QStringLiteral("スクリプトの実行を終了しました。");
    const QString count = QStringLiteral("select count(*) from ") + m_database + QStringLiteral(".t");
    m_window->AddFiles({File(QStringLiteral("open.sql"), "set autocommit=0;\ninsert into t values (1, 'a');\ninsert into t values (2, 'b');\n")});
    EXPECT_EQ(Execute(false, false), plain + QStringLiteral("\r\nこの接続には確定されていない 2 行の変更があります。"
                                                            "コミットすると確定し、ロールバックすると取り消されます。"));
    EXPECT_EQ(Server().Value(count), QStringLiteral("0"));
    EXPECT_TRUE(Log().contains(QStringLiteral("この接続には確定されていない 2 行の変更があります。"))) << Log().toStdString();

    // Reading on: the rows are still held.
    List()->clear();
    m_window->AddFiles({File(QStringLiteral("read.sql"), "select * from t;\n")});
    EXPECT_TRUE(Execute(false, false).contains(QStringLiteral("確定されていない 2 行の変更")));

    List()->clear();
    m_window->AddFiles({File(QStringLiteral("commit.sql"), "commit;\nselect * from t;\n")});
    EXPECT_EQ(Execute(false, false), plain);
    EXPECT_EQ(Server().Value(count), QStringLiteral("2"));
    // The session still has autocommit off and a transaction open that only read: nothing is held.
    EXPECT_TRUE(m_conn->dbsMain().inTransaction());
}

// A script larger than the viewer's head (a dump of a large table) is shown by its head only,
// under a note, and runs whole all the same. Judged by the file's own text and by the server's
// count of the rows: the viewer shows nothing that is not the file's beginning, cuts no line
// or character in two, and the run takes the part it did not show. Once on many lines and
// once on a single line (an extended INSERT, which is also run), cut inside a three-byte
// character.
TEST_F(ExecScriptWindowTest, ALargeFileIsShownByItsHeadAndRunsWhole)
{
    // Long values: few rows for the server to write.
    ASSERT_EQ(Server().Exec(QStringLiteral("create table ") + m_database + QStringLiteral(".big (id int primary key, s text)")),
              QString());
    const QByteArray value = QByteArray("あいう").repeated(300);
    for (const bool oneLine : {false, true}) {
        SCOPED_TRACE(oneLine ? "one line" : "many lines");
        QByteArray rows;
        int count = 0;
        while (rows.size() < TfrmExecScript::ViewerHeadBytes + 64 * 1024) {
            rows += (count ? "," : "") + QByteArray(oneLine ? "" : "\n") + "(" + QByteArray::number(count + 1)
                + ", '行" + QByteArray::number(count) + value + "')";
            ++count;
        }
        const QByteArray tail = ";\ninsert into big values (0, 'the last statement');\n";
        QByteArray script;
        // A comment in front moves the head's end inside a character of the values.
        for (int pad = 0; pad < 64; ++pad) {
            script = "/* " + QByteArray(pad, '.') + " */ insert into big values " + rows + tail;
            if ((static_cast<unsigned char>(script[TfrmExecScript::ViewerHeadBytes]) & 0xC0) == 0x80)
                break;
        }
        ASSERT_EQ(static_cast<unsigned char>(script[TfrmExecScript::ViewerHeadBytes]) & 0xC0, 0x80);
        const QString path = File(QStringLiteral("big.sql"), script);
        m_window->AddFiles({path});
        List()->setCurrentItem(List()->topLevelItem(List()->topLevelItemCount() - 1));
        QApplication::processEvents();
        const QString shown = Control<TvlMemo>(m_window, "txtSQL")->text();
        const qsizetype noteEnd = shown.indexOf(QStringLiteral("\r\n"));
        ASSERT_GT(noteEnd, 0);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("-- 《ファイルが大きいため"))) << shown.left(200).toStdString();
        EXPECT_TRUE(shown.left(noteEnd).contains(QLocale(QLocale::English).toString(qint64(script.size()))));
        const QByteArray head = shown.mid(noteEnd + 2).toUtf8();
        EXPECT_TRUE(script.startsWith(head));
        EXPECT_LE(head.size(), TfrmExecScript::ViewerHeadBytes);
        EXPECT_GT(head.size(), TfrmExecScript::ViewerHeadBytes - (oneLine ? 3 : value.size() + 40));
        if (!oneLine)
            EXPECT_TRUE(head.endsWith('\n'));
        EXPECT_FALSE(head.contains("the last statement"));

        if (oneLine) {
            EXPECT_EQ(Execute(false, false), QStringLiteral("スクリプトの実行を終了しました。"));
            EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from ") + m_database + QStringLiteral(".big")),
                      QString::number(count + 1));
        }
        List()->selectAll();
        m_window->actRemoveExecute();
    }
}
