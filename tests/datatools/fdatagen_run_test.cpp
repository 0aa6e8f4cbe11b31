// The generator's runs on the sandbox, opened from the table window's 生成(&W) and driven by
// clicks: batches and commits, Esc, the error prompt, children per parent row, updates by key,
// the test run into a temporary copy, and the input checks. What a run stored is read on a
// second session; the tables live in a second database.
#include "connections/fobjectfixture.h"

#include "core/vlconst.h"
#include "core/vlfileutil.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "datatools/fdatagen.h"
#include "db/dataset.h"
#include "editors/table/ftable.h"
#include "sqlexec/fradata.h"
#include "support/control.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using testsupport::Control;

namespace {

class DataGenRun : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        // Before the main window exists: the table window takes its command from the hook.
        TfrmDataGenerate::Register();
        TfrmTable::Register();
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_data.isValid());
        m_savedData = G_sDataDir;
        G_sDataDir = m_data.path() + QLatin1Char('/');
        m_db = m_database + QStringLiteral("_run");
        CreateDatabase(m_db);
        m_form = OpenWindow();
    }
    void TearDown() override
    {
        if (!m_savedData.isNull())
            G_sDataDir = m_savedData;
        // The session may hold what a run read in its open transaction; the drop would wait on it.
        if (m_main)
            CloseConnectionWindows();
        ObjectWindowTest::TearDown();
    }

    QString Q(const QString& Table) const { return Quoted(m_db) + QLatin1Char('.') + Quoted(Table); }
    int Count(const QString& Table, const QString& Where = QStringLiteral("1"))
    {
        return AdminValue(QStringLiteral("select count(*) from %1 where %2").arg(Q(Table), Where)).toInt();
    }

    // Opens the generator from the table window's command, waits until it shows its rules and
    // runs Body in it; then closes it, which returns from the command.
    void Generate(const QString& Table, const std::function<void(TfrmDataGenerate*)>& Body)
    {
        // A table window already open is brought to the front instead of opened again.
        QPointer<QWidget>& table = m_tables[Table];
        if (!table)
            table = m_form->OpenObject(otTable, m_db, Table, omDefine, false, 0, QString());
        ASSERT_TRUE(table);
        auto* command = Control<QAction>(table, "actDataGenerate");
        ASSERT_TRUE(command->isEnabled());
        bool ran = false;
        testsupport::AnswerModal(
            [&](QWidget* w) {
                auto* g = qobject_cast<TfrmDataGenerate*>(w);
                if (!g)
                    throw std::logic_error("not the generator: " + w->windowTitle().toStdString());
                // Later dialogs are answered one by one; the window itself is not one of them.
                g->setProperty("vlmAnswered", true);
                auto* list = Control<TvlListView>(g, "lstColumn");
                EXPECT_TRUE(QTest::qWaitFor([&] {
                    for (int i = 0; i < list->topLevelItemCount(); ++i)
                        if (list->topLevelItem(i)->text(3).isEmpty())
                            return false;
                    return !list->selectedItems().isEmpty();
                }));
                EXPECT_TRUE(QTest::qWaitForWindowActive(g));
                Body(g);
                ran = true;
                Control<QToolButton>(g, "btnExit")->click();
            },
            30000);
        command->trigger();
        EXPECT_TRUE(ran);
    }

    static void Type(QWidget* Window, const char* Edit, const QString& Text)
    {
        auto* e = Control<QLineEdit>(Window, Edit);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        QTest::keyClicks(e, Text);
    }
    static void ClickMode(QWidget* Window, const char* Button)
    {
        auto* b = Control<QRadioButton>(Window, Button);
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    // Selects the row of Column, as a user does.
    static void Select(QWidget* Window, const QString& Column)
    {
        auto* list = Control<TvlListView>(Window, "lstColumn");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            if (list->topLevelItem(i)->text(0) == Column) {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(i)).center());
                break;
            }
        }
    }
    // Selects the row of Column and picks Kind for it.
    static void Rule(QWidget* Window, const QString& Column, const QString& Kind)
    {
        Select(Window, Column);
        auto* box = Control<QComboBox>(Window, "cmbSetType");
        const int index = box->findText(Kind);
        ASSERT_GE(index, 0) << Kind.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    static void FixedValue(QWidget* Window, const QString& Column, const QString& Value)
    {
        Rule(Window, Column, QStringLiteral("固定値"));
        auto* editor = Control<TvlMemo>(Window, "txtVariable");
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClicks(editor, Value);
    }
    static QStringList LogLines(QWidget* Window)
    {
        QStringList lines = Control<TvlMemo>(Window, "txtLog")->text().split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    static QStringList CommitCounts(QWidget* Window)
    {
        QStringList counts;
        const QRegularExpression line(QStringLiteral("^(\\d+) 件のデータを確定 \\(実行時間：\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\)$"));
        for (const QString& l : LogLines(Window))
            if (const auto m = line.match(l); m.hasMatch())
                counts << m.captured(1);
        return counts;
    }

    QTemporaryDir m_data;
    QString m_savedData;
    QString m_db;
    TfrmObject* m_form = nullptr;
    QMap<QString, QPointer<QWidget>> m_tables;
};

TEST_F(DataGenRun, BatchesCommitAsTheOptionSays)
{
    Admin(QStringLiteral("create table %1 (id int primary key, v int, s varchar(10))").arg(Q("t")));
    G_Option.DataGenCommit = 500;
    Generate(QStringLiteral("t"), [&](TfrmDataGenerate* g) {
        Type(g, "txtCount", QStringLiteral("1200"));
        testsupport::DialogAnswers answers({QStringLiteral("Yes")});
        Control<QToolButton>(g, "btnExec")->click();
        EXPECT_EQ(answers.Texts.value(0), QStringLiteral("データを生成します。よろしいですか？"));
        EXPECT_EQ(CommitCounts(g), (QStringList{"500", "1000", "1200"}));
        EXPECT_EQ(LogLines(g).first(), QStringLiteral("SQL 文の生成中..."));
        EXPECT_EQ(LogLines(g).last(), QStringLiteral("データ作成処理が終了しました。"));
        // The Esc hint goes with the run: neither the window's status bar nor the main window's
        // keeps it over a finished run.
        EXPECT_EQ(Control<QLabel>(g, "lblEscape")->text(), QString());
        EXPECT_FALSE(m_main->StatusPanelText(2).contains(QStringLiteral("[ESC]"))) << m_main->StatusPanelText(2).toStdString();
    });
    EXPECT_EQ(Count("t"), 1200);
    // The run saved its settings before it started.
    EXPECT_TRUE(QFile::exists(m_data.path() + QStringLiteral("/DATAGEN/t.prm")));

    Admin(QStringLiteral("create table %1 (id int primary key)").arg(Q("t0")));
    G_Option.DataGenCommit = 0;
    Generate(QStringLiteral("t0"), [&](TfrmDataGenerate* g) {
        Type(g, "txtCount", QStringLiteral("30"));
        testsupport::DialogAnswers answers({QStringLiteral("Yes")});
        Control<QToolButton>(g, "btnExec")->click();
        EXPECT_EQ(CommitCounts(g), QStringList{"30"});
    });
    EXPECT_EQ(Count("t0"), 30);
}

TEST_F(DataGenRun, EscRollsBackTheBatchUnderWay)
{
    Admin(QStringLiteral("create table %1 (id int primary key, v int)").arg(Q("t")));
    G_Option.DataGenCommit = 500;
    Generate(QStringLiteral("t"), [&](TfrmDataGenerate* g) {
        Type(g, "txtCount", QStringLiteral("100000"));
        auto* log = Control<TvlMemo>(g, "txtLog");
        // The user presses Esc once the second batch is committed.
        bool pressed = false;
        QObject::connect(log, &QsciScintilla::textChanged, g, [&] {
            if (!pressed && log->text().contains(QStringLiteral("1000 件のデータを確定"))) {
                pressed = true;
                QCoreApplication::postEvent(log, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            }
        });
        testsupport::DialogAnswers answers({QStringLiteral("Yes")});
        Control<QToolButton>(g, "btnExec")->click();
        EXPECT_TRUE(pressed);
        EXPECT_TRUE(log->updatesEnabled());
        const QStringList lines = LogLines(g);
        EXPECT_EQ(lines.mid(lines.size() - 4),
                  (QStringList{"", "処理を中断しました。", "", "データ作成処理が終了しました。"}));
        EXPECT_EQ(CommitCounts(g), (QStringList{"500", "1000"}));
    });
    EXPECT_EQ(Count("t"), 1000);
}

TEST_F(DataGenRun, AnErrorPromptEndsOrIgnores)
{
    Admin(QStringLiteral("create table %1 (id int primary key, v int)").arg(Q("t")));
    Admin(QStringLiteral("insert into %1 values (700, -1), (1100, -1)").arg(Q("t")));
    G_Option.DataGenCommit = 500;
    Generate(QStringLiteral("t"), [&](TfrmDataGenerate* g) {
        Type(g, "txtCount", QStringLiteral("1200"));
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("No")});
        Control<QToolButton>(g, "btnExec")->click();
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_TRUE(answers.Texts[1].contains(QStringLiteral("データ生成中にエラーが発生しました。")));
        // The first batch, and the commit at the end, which finds nothing new to store.
        EXPECT_EQ(CommitCounts(g), (QStringList{"500", "500"}));
        EXPECT_TRUE(LogLines(g).join(u'\n').contains(QStringLiteral("Duplicate entry '700'")));
    });
    EXPECT_EQ(Count("t"), 502);

    Admin(QStringLiteral("delete from %1 where id not in (700, 1100)").arg(Q("t")));
    QDir(m_data.path() + QStringLiteral("/DATAGEN")).removeRecursively();
    Generate(QStringLiteral("t"), [&](TfrmDataGenerate* g) {
        Type(g, "txtCount", QStringLiteral("1600"));
        int prompts = 0;
        // The run holds back the log's paints between its polls, never behind its question or
        // after its end.
        auto* log = Control<TvlMemo>(g, "txtLog");
        testsupport::DialogAnswers answers([&](QWidget* d) {
            if (auto* box = d->findChild<QCheckBox*>()) {
                EXPECT_TRUE(log->updatesEnabled());
                ++prompts;
                EXPECT_EQ(box->text(), QStringLiteral("以降のエラーを無視する"));
                box->setChecked(true);
            }
            testsupport::ClickButton(d, QStringLiteral("Yes"));
        });
        Control<QToolButton>(g, "btnExec")->click();
        EXPECT_EQ(prompts, 1);
        EXPECT_TRUE(log->updatesEnabled());
        // Batches two and three fail; the fourth and last stores the rows 1501 to 1600.
        EXPECT_EQ(CommitCounts(g), (QStringList{"500", "600"}));
        EXPECT_EQ(LogLines(g).last(), QStringLiteral("データ作成処理が終了しました。"));
    });
    EXPECT_EQ(Count("t"), 602);
}

TEST_F(DataGenRun, AFailureBeforeTheRowsIsLoggedAndLeavesTheSessionAlone)
{
    Admin(QStringLiteral("create table %1 (id int primary key, v int)").arg(Q("t")));
    Admin(QStringLiteral("create table %1 (id int primary key)").arg(Q("pending")));
    m_form->ExecuteSQL(QStringLiteral("insert into %1 values (1)").arg(Q("pending")));
    Generate(QStringLiteral("t"), [&](TfrmDataGenerate* g) {
        Type(g, "txtCount", QStringLiteral("10"));
        TColParams& v = g->Model().Columns[1];
        TColParams link;
        link.ColumnName = v.ColumnName;
        link.DataType = v.DataType;
        v = link;
        v.SetType = stLink;
        v.LinkOwner = m_db;
        v.LinkTable = QStringLiteral("missing");
        v.LinkColumn = QStringLiteral("x");
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        Control<QToolButton>(g, "btnExec")->click();
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_TRUE(answers.Texts[1].contains(QStringLiteral("missing"))) << answers.Texts[1].toStdString();
        EXPECT_EQ(LogLines(g).last(), QStringLiteral("エラーのため処理を中断しました。確定したデータは 0 件です。"));
    });
    EXPECT_EQ(Count("t"), 0);
    EXPECT_EQ(m_form->OpenSQL(QStringLiteral("select count(*) from %1").arg(Q("pending"))).value(0, 0).toInt(), 1);
    m_form->ExecuteSQL(QStringLiteral("rollback"));
}

TEST_F(DataGenRun, ChildrenPerParentRow)
{
    Admin(QStringLiteral("create table %1 (pid int primary key)").arg(Q("parent")));
    Admin(QStringLiteral("insert into %1 values (1), (2), (3), (4)").arg(Q("parent")));
    Admin(QStringLiteral("create table %1 (pid int, n int, primary key (pid, n), foreign key (pid) references %2 (pid))")
              .arg(Q("child"), Q("parent")));
    G_Option.DataGenCommit = 500;
    const auto run = [&](const QString& From, const QString& To) {
        QDir(m_data.path() + QStringLiteral("/DATAGEN")).removeRecursively();
        Generate(QStringLiteral("child"), [&](TfrmDataGenerate* g) {
            EXPECT_TRUE(Control<QRadioButton>(g, "rdoMaster")->isChecked());
            Type(g, "txtCountFrom", From);
            Type(g, "txtCountTo", To);
            testsupport::DialogAnswers answers({QStringLiteral("Yes")});
            Control<QToolButton>(g, "btnExec")->click();
            EXPECT_EQ(answers.Answered(), 1) << answers.Texts.join(u'|').toStdString();
            EXPECT_EQ(LogLines(g).last(), QStringLiteral("データ作成処理が終了しました。")) << LogLines(g).join(u'\n').toStdString();
        });
    };
    run(QStringLiteral("3"), QStringLiteral("3"));
    EXPECT_EQ(AdminValue(QStringLiteral("select group_concat(c order by pid) from (select pid, count(*) c from %1 group by pid) x")
                             .arg(Q("child"))),
              QStringLiteral("3,3,3,3"));
    // Numbers start again for every parent row.
    EXPECT_EQ(Count("child", QStringLiteral("n = 1")), 4);

    Admin(QStringLiteral("delete from %1").arg(Q("child")));
    run(QStringLiteral("1"), QStringLiteral("5"));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from (select pid from %1 group by pid having count(*) between 1 and 5) x")
                             .arg(Q("child"))),
              QStringLiteral("4"));

    Admin(QStringLiteral("delete from %1").arg(Q("child")));
    Admin(QStringLiteral("delete from %1").arg(Q("parent")));
    QDir(m_data.path() + QStringLiteral("/DATAGEN")).removeRecursively();
    Generate(QStringLiteral("child"), [&](TfrmDataGenerate* g) {
        Type(g, "txtCountFrom", QStringLiteral("1"));
        Type(g, "txtCountTo", QStringLiteral("2"));
        testsupport::DialogAnswers answers({QStringLiteral("Yes")});
        Control<QToolButton>(g, "btnExec")->click();
        EXPECT_EQ(LogLines(g), (QStringList{"SQL 文の生成中...", "データ生成開始", "", "データ作成処理が終了しました。"}));
    });
    EXPECT_EQ(Count("child"), 0);
}

TEST_F(DataGenRun, Issue107_ParentModeFillsAChildKeyedByItsOwnSequenceWithTheParentsDates)
{
    Admin(QStringLiteral("create table %1 (pid int primary key, made datetime, kind int)").arg(Q("parent")));
    Admin(QStringLiteral("insert into %1 values (1, '2006-02-15 05:02:19', 5), (2, '2007-03-16 06:03:20', 5), "
                         "(3, '2008-04-17 07:04:21', 5)")
              .arg(Q("parent")));
    Admin(QStringLiteral("create table %1 (code int primary key)").arg(Q("category")));
    Admin(QStringLiteral("insert into %1 values (10), (20)").arg(Q("category")));
    // The key is a sequence of its own; a second foreign key names another parent.
    Admin(QStringLiteral("create table %1 (id int primary key, pid int, made datetime, code int, "
                         "foreign key (pid) references %2 (pid), foreign key (code) references %3 (code))")
              .arg(Q("child"), Q("parent"), Q("category")));
    Generate(QStringLiteral("child"), [&](TfrmDataGenerate* g) {
        EXPECT_TRUE(Control<QRadioButton>(g, "rdoMaster")->isChecked());
        Type(g, "txtCountFrom", QStringLiteral("3"));
        Type(g, "txtCountTo", QStringLiteral("3"));
        testsupport::DialogAnswers answers({QStringLiteral("Yes")});
        Control<QToolButton>(g, "btnExec")->click();
        EXPECT_EQ(answers.Texts, QStringList{QStringLiteral("データを生成します。よろしいですか？")});
        EXPECT_EQ(LogLines(g).last(), QStringLiteral("データ作成処理が終了しました。")) << LogLines(g).join(u'\n').toStdString();
    });
    EXPECT_EQ(Count("child"), 9);
    EXPECT_EQ(AdminValue(QStringLiteral("select group_concat(id order by id) from %1").arg(Q("child"))),
              QStringLiteral("1,2,3,4,5,6,7,8,9"));
    // Each child carries its parent's date as the parent has it.
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from %1 c join %2 p on p.pid = c.pid and p.made = c.made")
                             .arg(Q("child"), Q("parent"))),
              QStringLiteral("9"));
    EXPECT_EQ(Count("child", QStringLiteral("code not in (10, 20)")), 0);
}

TEST_F(DataGenRun, Issue107_ATextDefaultBecomesAFixedValueThatRuns)
{
    Admin(QStringLiteral("create table %1 (id int primary key, s varchar(5) default 'ab''c')").arg(Q("t")));
    Generate(QStringLiteral("t"), [&](TfrmDataGenerate* g) {
        Type(g, "txtCount", QStringLiteral("50"));
        testsupport::DialogAnswers answers({QStringLiteral("Yes")});
        Control<QToolButton>(g, "btnExec")->click();
        EXPECT_EQ(answers.Texts, QStringList{QStringLiteral("データを生成します。よろしいですか？")});
        EXPECT_EQ(LogLines(g).last(), QStringLiteral("データ作成処理が終了しました。")) << LogLines(g).join(u'\n').toStdString();
    });
    EXPECT_EQ(Count("t"), 50);
    EXPECT_EQ(Count("t", QStringLiteral("s = 'ab''c'")), 50);
}

TEST_F(DataGenRun, Issue107_TheFixedValueCheckWorksOnASessionInAutocommit)
{
    Admin(QStringLiteral("create table %1 (id int primary key, n int)").arg(Q("t")));
    // A session left in autocommit (as a call that switched it leaves it).
    m_form->ExecuteSQL(QStringLiteral("set autocommit=1"));
    Generate(QStringLiteral("t"), [&](TfrmDataGenerate* g) {
        Type(g, "txtCount", QStringLiteral("3"));
        FixedValue(g, QStringLiteral("n"), QStringLiteral("41 + 1"));
        {
            testsupport::DialogAnswers none(QStringList{});
            EXPECT_TRUE(g->InputCheck());
            EXPECT_EQ(none.Answered(), 0) << none.Texts.join(u'|').toStdString();
        }
        FixedValue(g, QStringLiteral("n"), QStringLiteral("nmae + 1"));
        testsupport::DialogAnswers refused({QStringLiteral("OK")});
        EXPECT_FALSE(g->InputCheck());
        EXPECT_EQ(refused.Texts, QStringList{QStringLiteral("固定値として設定された値が無効です。")});
    });
    EXPECT_TRUE(m_form->dbsMain().autocommit());
    m_form->ExecuteSQL(QStringLiteral("set autocommit=0"));
}

// A transaction of the user's that holds one of MariaDB's account tables (Aria, read under
// autocommit off) refuses SAVEPOINT (1178). The fixed-value check then has the server prepare
// the value, which runs nothing; the test run works, and the user's transaction stays as it was.
TEST_F(DataGenRun, Issue119_TheFixedValueCheckWorksInATransactionThatTakesNoSavepoint)
{
    Admin(QStringLiteral("create table %1 (id int primary key, n int)").arg(Q("t")));
    Admin(QStringLiteral("create table %1 (id int primary key)").arg(Q("pending")));
    m_form->ExecuteSQL(QStringLiteral("insert into %1 values (7)").arg(Q("pending")));
    m_form->ExecuteSQL(QStringLiteral("select count(*) from mysql.global_priv"));
    try {
        m_form->ExecuteSQL(QStringLiteral("savepoint vlm_probe"));
        ADD_FAILURE() << "the transaction takes a savepoint: nothing to check";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.errorNumber(), 1178u) << e.what();
    }
    Generate(QStringLiteral("t"), [&](TfrmDataGenerate* g) {
        Type(g, "txtCount", QStringLiteral("3"));
        Type(g, "txtRecord", QStringLiteral("3"));
        FixedValue(g, QStringLiteral("n"), QStringLiteral("nmae + 1"));
        {
            testsupport::DialogAnswers refused({QStringLiteral("OK")});
            EXPECT_FALSE(g->InputCheck());
            EXPECT_EQ(refused.Texts, QStringList{QStringLiteral("固定値として設定された値が無効です。")});
        }
        FixedValue(g, QStringLiteral("n"), QStringLiteral("41 + 1"));
        testsupport::DialogAnswers answers({QStringLiteral("Yes")});
        Control<QToolButton>(g, "btnTest")->click();
        // The question alone: no error.
        EXPECT_EQ(answers.Answered(), 1) << answers.Texts.join(u'|').toStdString();
        auto* frame = Control<TfraData>(g, "fraData");
        ASSERT_TRUE(frame->Data());
        ASSERT_EQ(frame->Data()->recordCount(), 3);
        EXPECT_EQ(frame->Data()->value(2, 1).toInt(), 42);
    });
    EXPECT_EQ(Count("t"), 0);
    EXPECT_EQ(Count("pending"), 0);
    EXPECT_EQ(m_form->OpenSQL(QStringLiteral("select @@in_transaction")).value(0, 0).toInt(), 1);
    EXPECT_EQ(m_form->OpenSQL(QStringLiteral("select count(*) from %1").arg(Q("pending"))).value(0, 0).toInt(), 1);
    m_form->ExecuteSQL(QStringLiteral("rollback"));
}

TEST_F(DataGenRun, Issue107_ATimestampDateSequenceStaysWithinItsRange)
{
    // A TIMESTAMP key gets 連番(日付) by default; from 2030-01-01 its days run out after
    // 2038-01-18, 2940 rows on.
    Admin(QStringLiteral("create table %1 (id int primary key, at timestamp null, unique key (at))").arg(Q("t")));
    const auto refusal = [](const QString& From, int Fit) {
        return QStringLiteral("列 at の連番(日付)は timestamp 型の範囲 (1970-01-02 ～ 2038-01-18) を超えます。\n"
                              "開始日 %1 から作成できるのは %2 件までです。開始日か件数を見直して下さい。")
            .arg(From)
            .arg(Fit);
    };
    const auto lines = [](QString Text) { return Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); };
    const auto startOn = [](TfrmDataGenerate* g, QDate Day) {
        EXPECT_EQ(Control<QComboBox>(g, "cmbSetType")->currentText(), QStringLiteral("連番(日付)"));
        Control<QDateTimeEdit>(g, "dtpDateFrom")->setDateTime(QDateTime(Day, QTime(0, 0)));
    };
    Generate(QStringLiteral("t"), [&](TfrmDataGenerate* g) {
        Select(g, QStringLiteral("at"));
        startOn(g, QDate(2030, 1, 1));
        Type(g, "txtCount", QStringLiteral("2941"));
        {
            testsupport::DialogAnswers answers({QStringLiteral("OK")});
            Control<QToolButton>(g, "btnExec")->click();
            ASSERT_EQ(answers.Texts.size(), 1);
            EXPECT_EQ(lines(answers.Texts[0]), refusal(QStringLiteral("2030-01-01"), 2940));
        }
        EXPECT_EQ(Count("t"), 0);
        Type(g, "txtCount", QStringLiteral("2940"));
        testsupport::DialogAnswers answers({QStringLiteral("Yes")});
        Control<QToolButton>(g, "btnExec")->click();
        EXPECT_EQ(LogLines(g).last(), QStringLiteral("データ作成処理が終了しました。")) << LogLines(g).join(u'\n').toStdString();
    });
    EXPECT_EQ(Count("t"), 2940);
    EXPECT_EQ(AdminValue(QStringLiteral("select concat(min(at), '|', max(at)) from %1").arg(Q("t"))),
              QStringLiteral("2030-01-01 00:00:00|2038-01-18 00:00:00"));

    // The rows an update numbers are known once they are read: refused then, nothing written.
    Admin(QStringLiteral("create table %1 (id int primary key, at timestamp null)").arg(Q("u")));
    Admin(QStringLiteral("insert into %1 (id) select seq from %2.seq_1_to_2940").arg(Q("u"), Quoted(m_db)));
    Generate(QStringLiteral("u"), [&](TfrmDataGenerate* g) {
        ClickMode(g, "rdoUpdate");
        Rule(g, QStringLiteral("at"), QStringLiteral("連番(日付)"));
        startOn(g, QDate(2030, 1, 2));
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        Control<QToolButton>(g, "btnExec")->click();
        ASSERT_EQ(answers.Texts.size(), 2);
        EXPECT_EQ(lines(answers.Texts[1]), refusal(QStringLiteral("2030-01-02"), 2939));
    });
    EXPECT_EQ(Count("u", QStringLiteral("at is not null")), 0);
}

TEST_F(DataGenRun, UpdateFindsKeysWithQuotesAndBackslashes)
{
    Admin(QStringLiteral("create table %1 (k varchar(20) primary key, v int)").arg(Q("u")));
    Admin(QStringLiteral("insert into %1 values ('o''brien\\\\', 1), ('o''brien', 2), ('obrien\\\\', 3)").arg(Q("u")));
    ASSERT_EQ(AdminValue(QStringLiteral("select k from %1 where v = 1").arg(Q("u"))), QStringLiteral("o'brien\\"));
    Generate(QStringLiteral("u"), [&](TfrmDataGenerate* g) {
        ClickMode(g, "rdoUpdate");
        FixedValue(g, QStringLiteral("v"), QStringLiteral("7"));
        auto* where = Control<TvlMemo>(g, "txtWhere");
        where->setFocus();
        QTest::keyClicks(where, "v = 1");
        {
            testsupport::DialogAnswers answers({QStringLiteral("Yes")});
            Control<QToolButton>(g, "btnExec")->click();
            EXPECT_EQ(answers.Texts.value(0), QStringLiteral("データを更新します。よろしいですか？"));
        }
        EXPECT_EQ(CommitCounts(g), QStringList{"1"});
        EXPECT_EQ(LogLines(g).last(), QStringLiteral("データ更新処理が終了しました。"));

        // A WHERE text the server refuses changes nothing.
        where->selectAll();
        QTest::keyClick(where, Qt::Key_Delete);
        QTest::keyClicks(where, "v = = 2");
        testsupport::DialogAnswers refused({QStringLiteral("Yes"), QStringLiteral("OK")});
        Control<QToolButton>(g, "btnExec")->click();
        EXPECT_EQ(refused.Texts.value(1), QStringLiteral("エラーが発生しました。WHERE句の指定に誤りがないかご確認ください。"));
    });
    EXPECT_EQ(AdminValue(QStringLiteral("select group_concat(v order by v) from %1").arg(Q("u"))), QStringLiteral("2,3,7"));
}

TEST_F(DataGenRun, TestRunLeavesTheSessionAsItWas)
{
    Admin(QStringLiteral("create table %1 (id int primary key, s varchar(8))").arg(Q("t")));
    Admin(QStringLiteral("create table %1 (id int primary key)").arg(Q("pending")));
    // No current database: the one the session used is gone.
    const QString gone = m_database + QStringLiteral("_gone");
    CreateDatabase(gone);
    m_form->ExecuteSQL(QStringLiteral("use ") + Quoted(gone));
    Admin(QStringLiteral("drop database ") + Quoted(gone));
    m_form->ExecuteSQL(QStringLiteral("insert into %1 values (99)").arg(Q("pending")));
    const QString before = QDateTime::currentDateTime().toString(QStringLiteral("MMddhhmmss"));
    Generate(QStringLiteral("t"), [&](TfrmDataGenerate* g) {
        Type(g, "txtCount", QStringLiteral("20"));
        Type(g, "txtRecord", QStringLiteral("5"));
        testsupport::DialogAnswers answers({QStringLiteral("Yes")});
        Control<QToolButton>(g, "btnTest")->click();
        ASSERT_EQ(answers.Answered(), 1);
        auto* frame = Control<TfraData>(g, "fraData");
        ASSERT_TRUE(frame->isVisible());
        ASSERT_TRUE(frame->Data());
        EXPECT_EQ(frame->Data()->recordCount(), 5);
    });
    const QString after = QDateTime::currentDateTime().toString(QStringLiteral("MMddhhmmss"));
    EXPECT_EQ(Count("t"), 0);
    // The insert made before is still pending on the session, not committed by the test.
    EXPECT_EQ(Count("pending"), 0);
    EXPECT_EQ(m_form->OpenSQL(QStringLiteral("select count(*) from %1").arg(Q("pending"))).value(0, 0).toInt(), 1);
    // The copy is gone from the session.
    QStringList stamps{before, after};
    stamps.removeDuplicates();
    for (const QString& stamp : stamps) {
        const QString copy = Quoted(m_db) + QLatin1Char('.') + Quoted(TempTableName(QStringLiteral("t")) + stamp);
        EXPECT_THROW(m_form->OpenSQL(QStringLiteral("select 1 from ") + copy), db::DatabaseError) << stamp.toStdString();
    }
    m_form->ExecuteSQL(QStringLiteral("rollback"));
}

// A run on a session with no transaction open leaves none, whatever it stored: a run every
// batch of which the server refused (a duplicate key) used to leave the transaction its failed
// INSERT began, and its locks stalled another session's ALTER TABLE until the session's next
// COMMIT. The server tells what the session holds.
TEST_F(DataGenRun, Issue131_ARunLeavesNoTransactionOnASessionThatHadNone)
{
    G_Option.DataGenCommit = 500;
    const quint64 session = m_form->dbsMain().threadId();
    struct Case {
        const char* what;
        QString table;
        const char* button;
    };
    // A table of its own each: the generator keeps each table's settings.
    const Case cases[] = {
        {"an insert run whose one batch hits a duplicate key", QStringLiteral("t"), "btnExec"},
        {"a test run", QStringLiteral("u"), "btnTest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Admin(QStringLiteral("create table %1 (id int primary key, v int)").arg(Q(c.table)));
        Admin(QStringLiteral("insert into %1 values (5, -1)").arg(Q(c.table)));
        m_form->ExecuteSQL(QStringLiteral("rollback"));
        ASSERT_EQ(SessionHolds(session), QStringList());
        Generate(c.table, [&](TfrmDataGenerate* g) {
            Type(g, "txtCount", QStringLiteral("10"));
            testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
            Control<QToolButton>(g, c.button)->click();
            EXPECT_GE(answers.Answered(), 1);
            EXPECT_EQ(SessionHolds(session), QStringList());
        });
        EXPECT_EQ(Count(c.table), 1);
        // Another session's DDL on the table goes through at once.
        Admin(QStringLiteral("set session lock_wait_timeout = 5"));
        Admin(QStringLiteral("alter table %1 comment 'x'").arg(Q(c.table)));
    }
}

TEST_F(DataGenRun, InputChecksInTheirOrder)
{
    Admin(QStringLiteral("create table %1 (id int primary key, d decimal(5,2), s varchar(4), dt datetime, n int)").arg(Q("t")));
    Admin(QStringLiteral("create table %1 (a int)").arg(Q("nokey")));
    m_form->ExecuteSQL(QStringLiteral("insert into %1 values (1, 1, 'a', now(), 1)").arg(Q("t")));
    Generate(QStringLiteral("t"), [&](TfrmDataGenerate* g) {
        const auto expectRefused = [&](const QString& Message) {
            testsupport::DialogAnswers answers({QStringLiteral("OK")});
            EXPECT_FALSE(g->InputCheck()) << Message.toStdString();
            EXPECT_EQ(answers.Texts.value(0), Message);
        };
        expectRefused(QStringLiteral("作成件数を入力して下さい。"));
        Type(g, "txtCount", QStringLiteral("10"));
        TColParams& d = g->Model().Columns[1];
        TColParams& s = g->Model().Columns[2];
        TColParams& dt = g->Model().Columns[3];
        TColParams& n = g->Model().Columns[4];
        Rule(g, QStringLiteral("d"), QStringLiteral("連番"));
        Type(g, "txtNumFrom", QStringLiteral("1000.5"));
        Type(g, "txtMarume", QStringLiteral("1"));
        expectRefused(QStringLiteral("開始値の値が大きすぎます。"));
        Type(g, "txtNumFrom", QStringLiteral("1000"));
        Type(g, "txtMarume", QStringLiteral("0"));
        expectRefused(QStringLiteral("増分値が指定されていません。"));
        Rule(g, QStringLiteral("d"), QStringLiteral("乱数値(数値)"));
        Type(g, "txtNumTo", QStringLiteral("2000"));
        expectRefused(QStringLiteral("終了値の値が大きすぎます。"));
        Type(g, "txtNumTo", QStringLiteral("10"));
        d.FlgPrefix = true;
        expectRefused(QStringLiteral("接頭句が指定されていません。"));
        d.FlgPrefix = false;
        Rule(g, QStringLiteral("s"), QStringLiteral("乱数値(文字)"));
        Type(g, "txtStrDigit", QStringLiteral("5"));
        expectRefused(QStringLiteral("指定した長さが列の長さを超えています。"));
        EXPECT_EQ(g->focusWidget(), Control<QWidget>(g, "txtStrDigit"));
        Type(g, "txtStrDigit", QStringLiteral(""));
        dt.SetType = stRandDate;
        dt.DateFrom = QDateTime(QDate(2024, 5, 1), QTime(0, 0));
        dt.DateTo = QDateTime(QDate(2024, 4, 1), QTime(0, 0));
        expectRefused(QStringLiteral("From ＞ To の指定はできません。"));
        dt.DateTo = dt.DateFrom;
        const struct {
            TSetType kind;
            const char* message;
        } rules[] = {
            {stIn, "選択値が指定されていません。"},
            {stVar, "固定値が指定されていません。"},
            {stTemplate, "テンプレートファイルが指定されていません。"},
            {stLink, "リンクテーブルが指定されていません。"},
        };
        for (const auto& r : rules) {
            TColParams fresh;
            fresh.ColumnName = n.ColumnName;
            fresh.DataType = n.DataType;
            fresh.Length = n.Length;
            n = fresh;
            n.SetType = r.kind;
            expectRefused(QString::fromUtf8(r.message));
        }
        n.LinkTable = QStringLiteral("x");
        expectRefused(QStringLiteral("リンクテーブル列が指定されていません。"));
        n.SetType = stTemplate;
        n.TemplateName2 = QStringLiteral("only2");
        s.StrDigit.clear();

        // A fixed value runs on the server inside a savepoint, leaving the session's work alone.
        FixedValue(g, QStringLiteral("n"), QStringLiteral("nmae + 1"));
        expectRefused(QStringLiteral("固定値として設定された値が無効です。"));
        FixedValue(g, QStringLiteral("n"), QStringLiteral("NOW()"));
        {
            testsupport::DialogAnswers none(QStringList{});
            EXPECT_TRUE(g->InputCheck());
            EXPECT_EQ(none.Answered(), 0);
        }
        EXPECT_EQ(m_form->OpenSQL(QStringLiteral("select count(*) from %1").arg(Q("t"))).value(0, 0).toInt(), 1);

        ClickMode(g, "rdoUpdate");
        for (TColParams& c : g->Model().Columns)
            if (c.ColumnName != QLatin1String("id"))
                c.SetType = stNone;
        expectRefused(QStringLiteral("いずれかの項目に設定値を指定して下さい。"));
        ClickMode(g, "rdoMaster");
        Control<QComboBox>(g, "cmbMasterSchema")->setEditText(QString());
        expectRefused(QStringLiteral("親テーブルを指定して下さい。"));
    });
    Generate(QStringLiteral("nokey"), [&](TfrmDataGenerate* g) {
        ClickMode(g, "rdoUpdate");
        testsupport::DialogAnswers answers({QStringLiteral("OK")});
        EXPECT_FALSE(g->InputCheck());
        EXPECT_EQ(answers.Texts.value(0), QStringLiteral("主キーのないテーブルのupdateは行えません。"));
    });
    EXPECT_EQ(Count("t"), 0);
    m_form->ExecuteSQL(QStringLiteral("rollback"));
}

}  // namespace
