#include "connections/fobjectfixture.h"

#include "core/imainwindow.h"
#include "core/usercmd.h"
#include "core/vldoc.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "sqlexec/fsql.h"
#include "support/control.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using testsupport::Control;

namespace {

const QString kDone = QStringLiteral("コマンドを実行しました。");

// A connection window on the sandbox with the commands' data folder of its own and a second
// database holding the objects the commands run on.
class UserCommandTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        TfrmSQL::Register();
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_data.isValid());
        m_savedDataDir = G_sDataDir;
        G_sDataDir = m_data.path() + QLatin1Char('/');
        ShowEveryNode();
        G_Option.TreeSort = 0;
        G_Option.TreeData = false;
        G_Option.Find = false;
        m_db2 = m_database + QStringLiteral("_u");
        CreateDatabase(m_db2);
        Admin(QStringLiteral("create table %1.log (s varchar(200), n varchar(200), seq int auto_increment primary key)")
                  .arg(Quoted(m_db2)));
    }
    void TearDown() override
    {
        // The window's session ends its transaction: the scratch databases drop without waiting
        // for its locks.
        for (TfrmObject* form : m_main ? m_main->ConnectionWindows() : QList<TfrmObject*>())
            form->ExecuteSQL(QStringLiteral("commit"));
        if (!m_savedDataDir.isNull())
            G_sDataDir = m_savedDataDir;
        ObjectWindowTest::TearDown();
        G_OpenSQLWindow = nullptr;
        G_RunInSQLWindow = nullptr;
    }

    void Command(const QString& Name, const QString& SQL, int Seq = 0, bool Error = false, bool SQLWindow = false,
                 bool Dialog = false, int ShortCut = 0)
    {
        TUserCommand c;
        c.Seq = Seq;
        c.Name = Name;
        c.SQL = SQL;
        c.Error = Error;
        c.SQLWindow = SQLWindow;
        c.Dialog = Dialog;
        c.ShortCut = ShortCut;
        WriteUserCommand(Name, c);
    }
    void Table(const QString& Name, const QString& Columns = QStringLiteral("a int"))
    {
        Admin(QStringLiteral("create table %1.%2 (%3)").arg(Quoted(m_db2), Quoted(Name), Columns));
    }
    /// Opens the connection window (its menu is built from the commands written so far) and
    /// lists the second database's tables with Names selected.
    void OpenOn(const QStringList& Names)
    {
        m_main->SetCommandList();
        w = OpenWindow();
        ShowNode(w, {m_db2, QStringLiteral("TABLE")});
        List()->clearSelection();
        for (const QString& name : Names) {
            QTreeWidgetItem* row = List()->findItems(name, Qt::MatchExactly).value(0);
            ASSERT_NE(row, nullptr) << name.toStdString();
            row->setSelected(true);
        }
    }
    TvlListView* List() { return Control<TvlListView>(w, "lstObject"); }
    QStringList Selected()
    {
        QStringList names;
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            if (List()->topLevelItem(i)->isSelected())
                names << List()->topLevelItem(i)->text(0);
        return names;
    }
    static QStringList Captions(const QList<QAction*>& Items)
    {
        QStringList texts;
        for (const QAction* a : Items)
            texts << a->text();
        return texts;
    }
    QList<QAction*> ConnectionItems() { return Control<QMenu>(w, "mnuCommand")->actions(); }
    /// Clicks the connection window's item Name, answering every box with Buttons in turn;
    /// returns the boxes' texts.
    QStringList Run(const QString& Name, const QStringList& Buttons = {QStringLiteral("OK")})
    {
        QAction* item = nullptr;
        for (QAction* a : ConnectionItems())
            if (a->text() == Name)
                item = a;
        EXPECT_NE(item, nullptr) << Name.toStdString();
        if (!item)
            return {};
        testsupport::DialogAnswers answers(Buttons);
        item->trigger();
        return answers.Texts;
    }
    /// The log's rows as the command's session left them (committed first).
    QStringList Log()
    {
        w->ExecuteSQL(QStringLiteral("commit"));
        return AdminValue(QStringLiteral("select group_concat(concat(s, '|', n) order by seq separator '\\n') from %1.log")
                              .arg(Quoted(m_db2)))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    bool Exists(const QString& Table)
    {
        return AdminValue(QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1' "
                                         "and table_name = '%2'")
                              .arg(m_db2, Table))
               == QLatin1String("1");
    }

    QTemporaryDir m_data;
    QString m_savedDataDir;
    QString m_db2;
    TfrmObject* w = nullptr;
};

}  // namespace

TEST_F(UserCommandTest, Issue66_MenusListTheCommandsInOrderWithTheirKeys)
{
    Command(QStringLiteral("B"), QStringLiteral("select 1"), 1, false, false, false, 0x6074);
    Command(QStringLiteral("A"), QStringLiteral("select 1"), 2);
    Command(QStringLiteral("C"), QStringLiteral("select 1"), 1);
    OpenOn({});
    EXPECT_EQ(Captions(m_main->CommandItems()), QStringList({"B", "C", "A"}));
    EXPECT_EQ(Captions(ConnectionItems()), QStringList({"B", "C", "A"}));
    EXPECT_EQ(m_main->CommandItems().value(0)->shortcut(), QKeySequence(QStringLiteral("Shift+Ctrl+F5")));
    EXPECT_EQ(ConnectionItems().value(0)->shortcut(), QKeySequence(QStringLiteral("Shift+Ctrl+F5")));
    // The items stand above the separator and the editor's command.
    const QList<QAction*> all = Control<QMenu>(m_main.get(), "mnuCommandMenu")->actions();
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all[3]->objectName(), QStringLiteral("mnuTB1"));
    EXPECT_EQ(all[4]->objectName(), QStringLiteral("actToolCommandSetup"));
    EXPECT_TRUE(all[4]->isEnabled());

    // Rebuilt from the files: A(2), B(2), C(1) is C, B, A in both menus; a name with "&" keeps its
    // caption as it stands. A broken file and one of version 3 cannot run, so neither menu lists
    // them, and the rest keep their order.
    Command(QStringLiteral("B"), QStringLiteral("select 1"), 2);
    QFile broken(G_sDataDir + QStringLiteral("USERCMD/Z.cmd"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<VLDOC VLDOC-VERSION=\"2\"><USERCMD SEQ=\"1\" ");
    broken.close();
    QFile v3(G_sDataDir + QStringLiteral("USERCMD/Y.cmd"));
    ASSERT_TRUE(v3.open(QIODevice::WriteOnly));
    v3.write(R"x(<VLDOC VLDOC-VERSION="3"><USERCMD SEQ="0" SQL="create table x3 (a int)"/></VLDOC>)x");
    v3.close();
    Command(QStringLiteral("R&D"), QStringLiteral("select 1"), 3);
    m_main->SetCommandList();
    EXPECT_EQ(Captions(m_main->CommandItems()), QStringList({"C", "B", "A", "R&&D"}));
    EXPECT_EQ(Captions(ConnectionItems()), QStringList({"C", "B", "A", "R&&D"}));
    EXPECT_TRUE(m_main->CommandItems().value(0)->shortcut().isEmpty());
    EXPECT_FALSE(Exists(QStringLiteral("x3")));
    EXPECT_TRUE(Control<QMenu>(w, "mnuCommand")->isEnabled());
}

TEST_F(UserCommandTest, Issue66_PerObjectRunPutsEachTablesNamesInAndReportsOnce)
{
    Table(QStringLiteral("t1"));
    Table(QStringLiteral("t2"));
    Command(QStringLiteral("sel"), QStringLiteral("select * from &owner.&name"));
    Command(QStringLiteral("log"), QStringLiteral("insert into &OWNER.log (s, n) values ('&owner', '&NAME &2 &12')"));
    Command(QStringLiteral("once"), QStringLiteral("insert into %1.log (s, n) values ('once', 'x')").arg(m_db2));
    OpenOn({QStringLiteral("t1"), QStringLiteral("t2")});
    EXPECT_EQ(Run(QStringLiteral("sel")), QStringList({kDone}));
    EXPECT_TRUE(Selected().isEmpty());

    List()->topLevelItem(0)->setSelected(true);  // log
    for (const QString& name : {QStringLiteral("t1"), QStringLiteral("t2")})
        List()->findItems(name, Qt::MatchExactly).value(0)->setSelected(true);
    EXPECT_EQ(Run(QStringLiteral("log")), QStringList({kDone}));
    // Rows of five sub-items: &12 is the schema followed by the digit 2.
    EXPECT_EQ(Log(), QStringList({m_db2 + QStringLiteral("|log TABLE ") + m_db2 + QStringLiteral("2"),
                                  m_db2 + QStringLiteral("|t1 TABLE ") + m_db2 + QStringLiteral("2"),
                                  m_db2 + QStringLiteral("|t2 TABLE ") + m_db2 + QStringLiteral("2")}));

    // Without "&" the text runs once, whatever is selected; with "&" and no selection nothing runs.
    List()->findItems(QStringLiteral("t1"), Qt::MatchExactly).value(0)->setSelected(true);
    List()->findItems(QStringLiteral("t2"), Qt::MatchExactly).value(0)->setSelected(true);
    EXPECT_EQ(Run(QStringLiteral("once")), QStringList({kDone}));
    EXPECT_EQ(Log().size(), 4);
    EXPECT_EQ(Selected().size(), 2);
    List()->clearSelection();
    EXPECT_TRUE(Run(QStringLiteral("log"), {}).isEmpty());
    EXPECT_EQ(Log().size(), 4);
}

TEST_F(UserCommandTest, Issue66_ErrorsIgnoredOrShown)
{
    Table(QStringLiteral("a1"), QStringLiteral("c int"));
    Table(QStringLiteral("a2"), QStringLiteral("d int"));
    Table(QStringLiteral("a3"), QStringLiteral("c int"));
    Command(QStringLiteral("ignore"), QStringLiteral("select c from &owner.&name"), 0, true);
    Command(QStringLiteral("stop"), QStringLiteral("select c from &owner.&name"), 0, false);
    Command(QStringLiteral("bad"), QStringLiteral("select nothing_here"), 0, false);
    Command(QStringLiteral("badignored"), QStringLiteral("select nothing_here"), 0, true);
    OpenOn({QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")});

    // ERROR set: the run goes on; the failed row stays selected, and the message counts.
    const QStringList ignored = Run(QStringLiteral("ignore"));
    EXPECT_EQ(Selected(), QStringList({"a2"}));
    ASSERT_EQ(ignored.size(), 1);
    EXPECT_TRUE(ignored[0].contains(QStringLiteral("実行: 2 件"))) << ignored[0].toStdString();
    EXPECT_TRUE(ignored[0].contains(QStringLiteral("エラー: 1 件")));

    // Not set: the server's message and the statement, and the run ends there.
    OpenOn({QStringLiteral("a1"), QStringLiteral("a2"), QStringLiteral("a3")});
    const QStringList shown = Run(QStringLiteral("stop"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("Unknown column"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("select c from %1.a2").arg(m_db2))) << shown[0].toStdString();
    EXPECT_EQ(Selected(), QStringList({"a2", "a3"}));

    // A single run: the error with its statement, or with ERROR set the plain success.
    const QStringList single = Run(QStringLiteral("bad"));
    ASSERT_EQ(single.size(), 1);
    EXPECT_TRUE(single[0].contains(QStringLiteral("select nothing_here")));
    EXPECT_EQ(Run(QStringLiteral("badignored")), QStringList({kDone}));
}

TEST_F(UserCommandTest, Issue66_SQLWindowModeOpensOneWindowPerObject)
{
    Table(QStringLiteral("t1"));
    Table(QStringLiteral("t2"));
    Command(QStringLiteral("win"), QStringLiteral("select * from &owner.&name"), 0, false, true);
    OpenOn({QStringLiteral("t1"), QStringLiteral("t2")});
    EXPECT_TRUE(Run(QStringLiteral("win"), {}).isEmpty());
    QStringList texts;
    for (TfrmSQL* sql : m_main->findChildren<TfrmSQL*>())
        texts << sql->Editor()->text();
    texts.sort();
    EXPECT_EQ(texts, QStringList({QStringLiteral("select * from %1.t1").arg(m_db2),
                                  QStringLiteral("select * from %1.t2").arg(m_db2)}));
    EXPECT_TRUE(Selected().isEmpty());
}

TEST_F(UserCommandTest, Issue66_CraftedNamesAreSubstitutedWithoutASecondStatement)
{
    // A name cannot end in a blank: the comment holds one more word.
    const QString evil = QStringLiteral("t`; drop table x; -- c");
    const QString quote = QStringLiteral("q'); drop table x; -- c");
    Table(evil);
    Table(quote);
    Table(QStringLiteral("x"));
    Command(QStringLiteral("sel"), QStringLiteral("select * from &owner.&name"));
    Command(QStringLiteral("log"), QStringLiteral("insert into &owner.log (s, n) values ('&owner', '&name')"));
    OpenOn({evil, quote});
    EXPECT_EQ(Run(QStringLiteral("sel")), QStringList({kDone}));
    EXPECT_TRUE(Selected().isEmpty());
    EXPECT_TRUE(Exists(QStringLiteral("x")));

    List()->findItems(evil, Qt::MatchExactly).value(0)->setSelected(true);
    List()->findItems(quote, Qt::MatchExactly).value(0)->setSelected(true);
    EXPECT_EQ(Run(QStringLiteral("log")), QStringList({kDone}));
    QStringList expected = {m_db2 + u'|' + quote, m_db2 + u'|' + evil};
    QStringList logged = Log();
    logged.sort();
    expected.sort();
    EXPECT_EQ(logged, expected);
    EXPECT_TRUE(Exists(QStringLiteral("x")));
}

TEST_F(UserCommandTest, Issue66_EscStopsARunAndTheMessageSaysSo)
{
    Table(QStringLiteral("e1"));
    Table(QStringLiteral("e2"));
    Table(QStringLiteral("e3"));
    Command(QStringLiteral("log"), QStringLiteral("insert into &owner.log (s, n) values ('&owner', '&name')"));
    // Esc counts only in the active window.
    ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
    OpenOn({QStringLiteral("e1"), QStringLiteral("e2"), QStringLiteral("e3")});
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    // Esc once the first object is done: the walk looks for it before the second.
    QTimer esc;
    esc.setInterval(0);
    QObject::connect(&esc, &QTimer::timeout, [&] {
        if (!List()->findItems(QStringLiteral("e1"), Qt::MatchExactly).value(0)->isSelected()) {
            esc.stop();
            QTest::keyClick(List(), Qt::Key_Escape);
        }
    });
    esc.start();
    const QStringList texts = Run(QStringLiteral("log"));
    ASSERT_EQ(texts.size(), 1);
    EXPECT_FALSE(texts[0].contains(kDone)) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("中断"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("実行: 1 件")));
    EXPECT_TRUE(texts[0].contains(QStringLiteral("未処理: 2 件")));
    EXPECT_EQ(Log(), QStringList({m_db2 + QStringLiteral("|e1")}));
    EXPECT_EQ(Selected(), QStringList({"e2", "e3"}));
}

TEST_F(UserCommandTest, Issue66_DialogQuestionAndTheMainWindowsKey)
{
    Command(QStringLiteral("ask"), QStringLiteral("insert into %1.log (s, n) values ('ask', 'x')").arg(m_db2), 0, false,
            false, true, 0x6074);
    ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
    OpenOn({});
    const QStringList no = Run(QStringLiteral("ask"), {QStringLiteral("No")});
    ASSERT_EQ(no.size(), 1);
    EXPECT_TRUE(no[0].contains(QStringLiteral("ask を実行しますか？")));
    EXPECT_TRUE(Log().isEmpty());

    // Shift+Ctrl+F5 in the connection window runs it through the main window's item.
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
    QTest::keyClick(List(), Qt::Key_F5, Qt::ShiftModifier | Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.Answered() == 2; }));
    EXPECT_EQ(answers.Texts.value(1), kDone);
    EXPECT_EQ(Log(), QStringList({"ask|x"}));
}

// A command's file that went bad after the menus were built: clicking it says so, names the
// command and its file, and sends nothing (the second session finds the log untouched).
TEST_F(UserCommandTest, Issue160_ACommandWhoseFileWentBadSaysSoAndRunsNothing)
{
    const QString insert = QStringLiteral("insert into %1.log (s, n) values ('ran', 'x')").arg(m_db2);
    struct Case {
        const char* name;
        const char* content;  // null: the file is removed
        const char* why;
    };
    const Case cases[] = {
        {"cut", "<VLDOC VLDOC-VERSION=\"2\"><USERCMD SEQ=\"1\" ", "形式を認識できません"},
        {"newer", "<VLDOC VLDOC-VERSION=\"3\"><USERCMD SEQ=\"0\" SQL=\"select 1\"/></VLDOC>", "バージョン"},
        {"empty", "<VLDOC VLDOC-VERSION=\"2\"><OTHER/></VLDOC>", "SQL がありません"},
        {"gone", nullptr, ""},
    };
    for (const Case& c : cases)
        Command(QLatin1String(c.name), insert);
    OpenOn({});
    for (const Case& c : cases) {
        const QString path = VLDocPath(TVLDocKind::UserCmd, QLatin1String(c.name));
        QFile file(path);
        if (c.content) {
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << c.name;
            file.write(c.content);
            file.close();
        } else {
            ASSERT_TRUE(file.remove()) << c.name;
        }
        const QStringList shown = Run(QLatin1String(c.name));
        ASSERT_EQ(shown.size(), 1) << c.name;
        EXPECT_TRUE(shown[0].contains(QStringLiteral("ユーザー定義コマンド「%1」を実行できません").arg(c.name)))
            << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(QString::fromUtf8(c.why))) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(path)) << shown[0].toStdString();
    }
    EXPECT_TRUE(Log().isEmpty());
}
