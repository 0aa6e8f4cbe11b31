#include "monitor/fperform.h"

#include "core/vlfileutil.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlstrutil.h"
#include "core/vlsub.h"
#include "db/query.h"
#include "monitor/performstat.h"
#include "monitorwindowtest.h"
#include "ui/vlctrls.h"
#include "ui/vlradiogroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

using testsupport::Control;

namespace {

enum { tabTable, tabMemory, tabFile };

void ClickTab(QWidget* Window, int Tab)
{
    QTabBar* bar = Control<QTabWidget>(Window, "pagStat")->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Tab).center());
}

// Clicks a tool-bar command of the window as a user does.
void ClickCommand(QWidget* Window, const char* Action)
{
    auto* bar = Control<QToolBar>(Window, "tolCmd");
    QWidget* button = bar->widgetForAction(Control<QAction>(Window, Action));
    ASSERT_NE(button, nullptr) << Action;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Replaces the text of an editable box by typing.
void TypeInto(QWidget* Box, const QString& Text)
{
    QLineEdit* edit = qobject_cast<QLineEdit*>(Box);
    if (!edit)
        edit = qobject_cast<QComboBox*>(Box)->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, Text);
}

// Leaves only the statistics of Keep checked, toggling the others with the space bar.
void KeepCheckedOnly(QListWidget* List, const QStringList& Keep)
{
    List->setFocus();
    for (int i = 0; i < List->count(); ++i) {
        const bool wanted = Keep.contains(List->item(i)->text());
        if ((List->item(i)->checkState() == Qt::Checked) == wanted)
            continue;
        List->setCurrentRow(i);
        QTest::keyClick(List, Qt::Key_Space);
    }
}

// Every column of the list, also where a row stores fewer texts.
QStringList Cells(const QTreeWidgetItem* Item)
{
    QStringList out;
    for (int c = 0; c < Item->treeWidget()->columnCount(); ++c)
        out << Item->text(c);
    return out;
}

QStringList HeaderCaptions(TvlListView* List)
{
    return Cells(List->headerItem());
}

const QTreeWidgetItem* FindRow(TvlListView* List, const QStringList& Lead)
{
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        if (Cells(List->topLevelItem(i)).mid(0, Lead.size()) == Lead)
            return List->topLevelItem(i);
    return nullptr;
}

QByteArray ReadFile(const QString& Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class PerformWindowTest : public MonitorWindowTest {
protected:
    void SetUp() override
    {
        TfrmPerform::Register();
        MonitorWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        QDir(StatFolder()).removeRecursively();
        // The memory tab lists ten statistics for each memory event of every account the server
        // has seen since it started. A test run's server has seen hundreds (each test's own
        // accounts), which made every reload, save and workbook of that tab here read half a
        // million rows; forgetting the accounts that have no session left keeps it to the
        // sessions open now. No test reads another account's statistics.
        Admin(QStringLiteral("truncate table performance_schema.accounts"));
        // Table I/O is counted only while its instrument is on.
        Admin(QStringLiteral("update performance_schema.setup_instruments set enabled = 'YES', timed = 'YES'"
                             " where name = 'wait/io/table/sql/handler'"));
        Admin(QStringLiteral("create table %1.t (id int primary key, v int)").arg(Quoted(m_second)));
        Admin(QStringLiteral("insert into %1.t values (1, 10), (2, 20), (3, 30)").arg(Quoted(m_second)));
        ReadFixture();
    }
    void TearDown() override
    {
        // No question may come while the main window closes.
        G_Option.PerformMode = pmNone;
        QDir(StatFolder()).removeRecursively();
        MonitorWindowTest::TearDown();
    }

    static QString StatFolder() { return G_sDataDir + QStringLiteral("stat/"); }
    void ReadFixture() { AdminValue(QStringLiteral("select sum(v) from %1.t").arg(Quoted(m_second))); }
    TfrmPerform* Open()
    {
        TfrmPerform* w = OpenFromMenu<TfrmPerform>("actAdminPerform");
        EXPECT_NE(w, nullptr);
        return w;
    }
    /// The last statement on the window's connection that read the named statistics table.
    QString SentStatement(TfrmObject* Owner, const QString& Table)
    {
        // The server records a statement's end after the client has its answer: a busy server
        // can still show the statement before as the session's last.
        const QString unfinished =
            QStringLiteral("select count(*) from performance_schema.events_statements_current c"
                           " join performance_schema.threads t on t.thread_id = c.thread_id"
                           " where t.processlist_id = %1 and c.end_event_id is null")
                .arg(Owner->dbsMain().threadId());
        EXPECT_TRUE(QTest::qWaitFor([&] { return AdminValue(unfinished) == QLatin1String("0"); }, 10000));
        return AdminValue(
            QStringLiteral("select h.sql_text from performance_schema.events_statements_history h"
                           " join performance_schema.threads t on t.thread_id = h.thread_id"
                           " where t.processlist_id = %1 and h.sql_text like '%%2%' order by h.event_id desc limit 1")
                .arg(Owner->dbsMain().threadId())
                .arg(Table));
    }
    /// Shows the fixture table alone on the table tab (grouping by object, COUNT_READ and
    /// COUNT_FETCH) and reloads.
    void ShowFixtureRows(TfrmPerform* W)
    {
        KeepCheckedOnly(Control<QListWidget>(W, "chkShowColumn"), {"COUNT_READ", "COUNT_FETCH"});
        QTest::mouseClick(Control<TvlRadioGroup>(W, "rdoGrouping")->Button(1), Qt::LeftButton);
        TypeInto(Control<QComboBox>(W, "cmbSchema"), m_second);
        TypeInto(Control<QComboBox>(W, "cmbTableName"), QStringLiteral("t"));
        ClickCommand(W, "actRefresh");
    }
};

TEST_F(PerformWindowTest, Issue73_TableTabQueriesBothGroupingsAndGrows)
{
    // The statements a session sent are kept only while the statement consumers are on.
    const QString consumers = QStringLiteral(" where name in ('events_statements_current', 'events_statements_history')");
    const QString wasOn = AdminValue(
        QStringLiteral("select group_concat(enabled order by name) from performance_schema.setup_consumers") + consumers);
    Admin(QStringLiteral("update performance_schema.setup_consumers set enabled = 'YES'") + consumers);
    const auto restore = qScopeGuard([&] {
        if (wasOn != QStringLiteral("YES,YES"))
            Admin(QStringLiteral("update performance_schema.setup_consumers set enabled = 'NO'") + consumers);
    });
    TfrmObject* owner = OpenWindow();
    TfrmPerform* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("パフォーマンス情報 - ") + owner->DisplayName());
    EXPECT_EQ(Control<QTabWidget>(w, "pagStat")->currentIndex(), tabTable);

    // Every statistic column of the table view, in its order, checked.
    auto* items = Control<QListWidget>(w, "chkShowColumn");
    QStringList expected;
    {
        std::unique_ptr<db::DataSet> data = db::Query(m_admin, StatItemsSQL()).open();
        for (qsizetype r = 0; r < data->recordCount(); ++r)
            expected << data->value(r, 0).toString();
    }
    ASSERT_TRUE(expected.contains(QStringLiteral("COUNT_READ")));
    QStringList shown;
    for (int i = 0; i < items->count(); ++i) {
        shown << items->item(i)->text();
        EXPECT_EQ(items->item(i)->checkState(), Qt::Checked) << i;
    }
    EXPECT_EQ(shown, expected);

    // One row per table and statistic; the statement is the one of the grouping by object.
    ShowFixtureRows(w);
    auto* list = Control<TvlListView>(w, "lstSegStat");
    const QString literal = u'\'' + m_second + u'\'';
    // Each statistic's name as the identifier helper writes it.
    const QString read_ = QuoteIdentifierIfNeeded(QStringLiteral("COUNT_READ"));
    const QString fetch = QuoteIdentifierIfNeeded(QStringLiteral("COUNT_FETCH"));
    EXPECT_EQ(SentStatement(owner, QStringLiteral("table_io_waits_summary_by_table")).toStdString(),
              QStringLiteral("select object_schema, object_name, 'TABLE' as type_name, %2,%3 from "
                             "performance_schema.table_io_waits_summary_by_table where object_schema like %1 and "
                             "object_name like 't' union all select object_schema, concat(index_name,'(',object_name,')') "
                             "as index_name, 'INDEX' as type_name, %2,%3 from "
                             "performance_schema.table_io_waits_summary_by_index_usage where object_schema like %1 and "
                             "object_name like 't' and index_name like '%'")
                  .arg(literal, read_, fetch)
                  .toStdString());
    const QTreeWidgetItem* read = FindRow(list, {m_second, "t", "TABLE", "COUNT_READ"});
    ASSERT_NE(read, nullptr) << Cells(list->topLevelItem(0)).join(u'|').toStdString();
    ASSERT_NE(FindRow(list, {m_second, "t", "TABLE", "COUNT_FETCH"}), nullptr);
    ASSERT_NE(FindRow(list, {m_second, "PRIMARY(t)", "INDEX", "COUNT_READ"}), nullptr);
    EXPECT_EQ(list->columnCount(), 5);
    const qlonglong before = read->text(4).toLongLong();

    // Reads of the table show on the next reload.
    for (int i = 0; i < 3; ++i)
        ReadFixture();
    ClickCommand(w, "actRefresh");
    read = FindRow(list, {m_second, "t", "TABLE", "COUNT_READ"});
    ASSERT_NE(read, nullptr);
    EXPECT_GE(read->text(4).toLongLong(), before + 9);

    // Summed per database, filtered on the typed database.
    QTest::mouseClick(Control<TvlRadioGroup>(w, "rdoGrouping")->Button(0), Qt::LeftButton);
    ClickCommand(w, "actRefresh");
    EXPECT_EQ(SentStatement(owner, QStringLiteral("table_io_waits_summary_by_table")).toStdString(),
              QStringLiteral("select object_schema, '' as object_name, 'TABLE' as type_name, sum(%2) as "
                             "COUNT_READ,sum(%3) as COUNT_FETCH from "
                             "performance_schema.table_io_waits_summary_by_table where object_schema like %1 group "
                             "by binary object_schema, object_schema union all select object_schema, '' as object_name, "
                             "'INDEX' as type_name, sum(%2) as COUNT_READ,sum(%3) as COUNT_FETCH from "
                             "performance_schema.table_io_waits_summary_by_index_usage where object_schema like %1 "
                             "group by binary object_schema, object_schema")
                  .arg(literal, read_, fetch)
                  .toStdString());
    EXPECT_NE(FindRow(list, {m_second, "", "TABLE", "COUNT_READ"}), nullptr);
    EXPECT_NE(FindRow(list, {m_second, "", "INDEX", "COUNT_FETCH"}), nullptr);

    // With no statistic checked the tab stays empty, without a message.
    KeepCheckedOnly(items, {});
    testsupport::DialogAnswers none(QStringList{});
    ClickCommand(w, "actRefresh");
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(none.Answered(), 0);
}

// Two databases whose names differ only by case are summed apart, each as the server counts
// its own tables (read by the test's own session from the per-table statistics).
TEST_F(PerformWindowTest, Issue155_DatabasesThatDifferOnlyByCaseAreSummedApart)
{
    const QString twin = m_second.toUpper();
    ASSERT_NE(twin, m_second);
    CreateDatabase(twin);
    Admin(QStringLiteral("create table %1.t (id int primary key, v int)").arg(Quoted(twin)));
    Admin(QStringLiteral("insert into %1.t values (1, 1)").arg(Quoted(twin)));
    for (int i = 0; i < 4; ++i)
        AdminValue(QStringLiteral("select sum(v) from %1.t").arg(Quoted(twin)));
    TfrmObject* owner = OpenWindow();
    ASSERT_NE(owner, nullptr);
    TfrmPerform* w = Open();
    ASSERT_NE(w, nullptr);
    KeepCheckedOnly(Control<QListWidget>(w, "chkShowColumn"), {"COUNT_READ"});
    QTest::mouseClick(Control<TvlRadioGroup>(w, "rdoGrouping")->Button(0), Qt::LeftButton);
    TypeInto(Control<QComboBox>(w, "cmbSchema"), m_second);
    ClickCommand(w, "actRefresh");
    auto* list = Control<TvlListView>(w, "lstSegStat");
    // The server's own count per database, by the bytes of its name.
    const auto counted = [this](const QString& Db) {
        return AdminValue(QStringLiteral("select sum(count_read) from performance_schema.table_io_waits_summary_by_table"
                                         " where binary object_schema = binary '%1'")
                              .arg(Db));
    };
    for (const QString& db : {m_second, twin}) {
        SCOPED_TRACE(db.toStdString());
        const QTreeWidgetItem* row = FindRow(list, {db, "", "TABLE", "COUNT_READ"});
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(4), counted(db));
    }
}

TEST_F(PerformWindowTest, Issue73_SaveWritesSnapshotsAndTheDeleteDialogRemovesChosenOnes)
{
    TfrmObject* owner = OpenWindow();
    TfrmPerform* w = Open();
    ASSERT_NE(w, nullptr);
    ClickTab(w, tabMemory);
    auto* list = Control<TvlListView>(w, "lstMemoryStat");
    ASSERT_GT(list->topLevelItemCount(), 0);
    const QString conn = SanitizeFileName(owner->SID());
    const QString folder = StatFolder();

    // Saving writes the rows' keys and current values; a second save in the minute gets "01".
    QStringList saved;
    for (int attempt = 0; attempt < 2; ++attempt) {
        QDir(folder).removeRecursively();
        for (int i = 0; i < 2; ++i) {
            testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
            Control<QAction>(w, "actSave")->trigger();
            ASSERT_EQ(answers.Answered(), 2);
            EXPECT_EQ(answers.Texts.value(1), QStringLiteral("保存が完了しました。"));
        }
        saved = QDir(folder).entryList(QDir::Files, QDir::Name);
        ASSERT_EQ(saved.size(), 2);
        if (saved[0].chopped(4) + QStringLiteral("01.log") == saved[1])
            break;  // else the minute turned between the two saves
    }
    const QString stamp = saved[0].mid(7 + conn.size(), 12);
    EXPECT_EQ(saved[0], QStringLiteral("MEMSTAT") + conn + stamp + QStringLiteral(".log"));
    EXPECT_EQ(saved[1], QStringLiteral("MEMSTAT") + conn + stamp + QStringLiteral("01.log"));
    EXPECT_TRUE(QDateTime::fromString(stamp, QStringLiteral("yyyyMMddHHmm")).isValid()) << stamp.toStdString();

    // The last save wrote the rows it had just read, then read them again to show the snapshot
    // beside 現在値 (its newest column, 5). Memory rows of server threads come and go between the
    // two reads on a busy server, so the file is held against the list by key: a row in both
    // shows the file's value there, a row the file lacks shows none.
    const QByteArray bytes = ReadFile(folder + saved[1]);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), bytes.count('\n'));
    const QList<TSnapshotLine> lines = ParseSnapshot(bytes);
    ASSERT_FALSE(lines.isEmpty());
    QHash<QString, QString> written;
    for (const TSnapshotLine& line : lines) {
        bool number = false;
        line.Value.toLongLong(&number);
        EXPECT_TRUE(number) << line.Value.toStdString();
        written.insert(line.Key, line.Value);
    }
    int inBoth = 0;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QStringList cells = Cells(list->topLevelItem(i));
        const QString key = cells[0] + cells[1] + cells[2] + cells[3];
        const auto found = written.constFind(key);
        if (found == written.cend()) {
            ASSERT_EQ(cells.value(5), QString()) << key.toStdString();
            continue;
        }
        ++inBoth;
        ASSERT_EQ(cells.value(5), *found) << key.toStdString();
    }
    EXPECT_GT(inBoth * 2, list->topLevelItemCount());
    // Both snapshots stand beside 現在値 under their date.
    const QString date = stamp.mid(2, 2) + u'/' + stamp.mid(4, 2) + u'/' + stamp.mid(6, 2) + u' ' + stamp.mid(8, 2) +
                         u':' + stamp.mid(10, 2);
    EXPECT_EQ(HeaderCaptions(list).mid(4), (QStringList{"現在値", date, date}));

    // An older snapshot of this connection, and one of a connection whose SID extends this one.
    const QString older = QStringLiteral("MEMSTAT") + conn + QStringLiteral("202401020304.log");
    const QString foreign = QStringLiteral("MEMSTAT") + conn + QStringLiteral("6202401020304.log");
    ASSERT_TRUE(QFile::copy(folder + saved[0], folder + older));
    ASSERT_TRUE(QFile::copy(folder + saved[0], folder + foreign));
    ClickCommand(w, "actRefresh");
    EXPECT_EQ(HeaderCaptions(list).mid(4), (QStringList{"現在値", date, date, "24/01/02 03:04"}));

    // The dialog lists this connection's snapshots, oldest first; the first and the last go.
    QStringList listed;
    {
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("システム統計履歴の削除"));
            auto* log = Control<QListWidget>(Dialog, "lstLog");
            log->setFocus();
            for (int i = 0; i < log->count(); ++i) {
                listed << log->item(i)->text();
                EXPECT_EQ(log->item(i)->checkState(), Qt::Unchecked);
                if (i == 0 || i == log->count() - 1) {
                    log->setCurrentRow(i);
                    QTest::keyClick(log, Qt::Key_Space);
                }
            }
            testsupport::ClickButton(Dialog, QStringLiteral("btnDelete"));
        });
        Control<QAction>(w, "actDelete")->trigger();
        ASSERT_EQ(answers.Answered(), 1);
    }
    EXPECT_EQ(listed, (QStringList{"24/01/02 03:04", date, date}));
    QStringList left = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, (QStringList{saved[0], foreign}));
    EXPECT_EQ(HeaderCaptions(list).mid(4), (QStringList{"現在値", date}));

    // 閉じる deletes nothing.
    testsupport::DialogAnswers close({QStringLiteral("btnExit")});
    Control<QAction>(w, "actDelete")->trigger();
    EXPECT_EQ(close.Answered(), 1);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), left);
}

TEST_F(PerformWindowTest, Issue73_SnapshotColumnsByKeyAndIncrements)
{
    TfrmObject* owner = OpenWindow();
    TfrmPerform* w = Open();
    ASSERT_NE(w, nullptr);
    ShowFixtureRows(w);
    auto* list = Control<TvlListView>(w, "lstSegStat");
    const int count = list->topLevelItemCount();
    ASSERT_GE(count, 4);

    // Three snapshots with a value of its own for every row (oldest 10·(i+1), middle 30·(i+1),
    // newest 60·(i+1)); the newest lists its rows backwards but has as many lines as the list.
    QList<TSnapshotLine> oldest, middle, newest;
    QStringList current;
    for (int i = 0; i < count; ++i) {
        const QStringList cells = Cells(list->topLevelItem(i));
        const QString key = cells[0] + cells[1] + cells[2] + cells[3];
        oldest.append({key, QString::number(10 * (i + 1))});
        middle.append({key, QString::number(30 * (i + 1))});
        newest.prepend({key, QString::number(60 * (i + 1))});
        current << cells[4];
    }
    const QString base = StatFolder() + QStringLiteral("SEGSTOB") + SanitizeFileName(owner->SID());
    ASSERT_EQ(WriteSnapshotFile(base + QStringLiteral("202401010000.log"), oldest), QString());
    ASSERT_EQ(WriteSnapshotFile(base + QStringLiteral("202401020000.log"), middle), QString());
    ASSERT_EQ(WriteSnapshotFile(base + QStringLiteral("202401030000.log"), newest), QString());
    // A grouping of its own: the per-database snapshots are not shown here.
    ASSERT_EQ(WriteSnapshotFile(StatFolder() + QStringLiteral("SEGSTAL") + SanitizeFileName(owner->SID()) +
                                    QStringLiteral("202401040000.log"),
                                oldest),
              QString());

    ClickCommand(w, "actRefresh");
    ASSERT_EQ(list->topLevelItemCount(), count);
    EXPECT_EQ(HeaderCaptions(list).mid(4), (QStringList{"現在値", "24/01/03 00:00", "24/01/02 00:00", "24/01/01 00:00"}));
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const QStringList cells = Cells(list->topLevelItem(i));
        EXPECT_EQ(cells[4], current[i]);
        EXPECT_EQ(cells.mid(5), (QStringList{QString::number(60 * (i + 1)), QString::number(30 * (i + 1)),
                                             QString::number(10 * (i + 1))}));
    }

    // 増分値表示: each column less its right neighbour, the oldest as it is.
    QTest::mouseClick(Control<QCheckBox>(w, "chkInc"), Qt::LeftButton);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        const QStringList cells = Cells(list->topLevelItem(i));
        EXPECT_EQ(cells.mid(4), (QStringList{QString::number(current[i].toLongLong() - 60 * (i + 1)),
                                             QString::number(30 * (i + 1)), QString::number(20 * (i + 1)),
                                             QString::number(10 * (i + 1))}));
    }

    // 履歴数 2 keeps the two newest; 0 none.
    TypeInto(Control<TvlNumEdit>(w, "txtLogCount"), QStringLiteral("2"));
    ClickCommand(w, "actRefresh");
    EXPECT_EQ(HeaderCaptions(list).mid(5), (QStringList{"24/01/03 00:00", "24/01/02 00:00"}));
    EXPECT_EQ(Cells(list->topLevelItem(0)).mid(5), (QStringList{"30", "30"}));
    TypeInto(Control<TvlNumEdit>(w, "txtLogCount"), QStringLiteral("0"));
    ClickCommand(w, "actRefresh");
    EXPECT_EQ(list->columnCount(), 5);
}

TEST_F(PerformWindowTest, Issue73_AutoSaveAtDisconnect)
{
    G_Option.PerformMode = pmSave;
    G_Option.PerformDay = 0;
    G_Option.PerformDialog = true;
    G_dtLastAutoSave = TvlRegistry::DoubleToDateTime(0);
    TfrmObject* owner = OpenWindow();
    ASSERT_TRUE(owner->DBAMODE());
    const QString question = QStringLiteral(
        "パフォーマンス情報の自動保存設定が有効になっています。\r\n現在のパフォーマンス情報を保存しますか？");

    // Cancel keeps the connection and saves nothing.
    {
        testsupport::DialogAnswers answers({QStringLiteral("Cancel")});
        Control<QAction>(m_main.get(), "actDBLogoff")->trigger();
        ASSERT_EQ(answers.Answered(), 1);
        EXPECT_EQ(answers.Texts[0], question);
    }
    EXPECT_EQ(m_main->ConnectionWindows().size(), 1);
    EXPECT_FALSE(QDir(StatFolder()).exists());

    // Yes saves the file, memory and table snapshots, says so, and the connection closes.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    {
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        Control<QAction>(m_main.get(), "actDBLogoff")->trigger();
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_EQ(answers.Texts[1], QStringLiteral("保存しました。"));
    }
    EXPECT_TRUE(m_main->ConnectionWindows().isEmpty());
    QStringList kinds;
    for (const QString& name : QDir(StatFolder()).entryList(QDir::Files, QDir::Name)) {
        EXPECT_FALSE(ReadFile(StatFolder() + name).isEmpty()) << name.toStdString();
        kinds << name.left(7);
    }
    EXPECT_EQ(kinds, (QStringList{"FILSTAT", "MEMSTAT", "SEGSTAL"}));
    EXPECT_GE(G_dtLastAutoSave, before);

    // With a day to wait since that save nothing is asked.
    G_Option.PerformDay = 1;
    OpenWindow();
    {
        testsupport::DialogAnswers none(QStringList{});
        Control<QAction>(m_main.get(), "actDBLogoff")->trigger();
        EXPECT_EQ(none.Answered(), 0);
    }
    EXPECT_TRUE(m_main->ConnectionWindows().isEmpty());
}

TEST_F(PerformWindowTest, Issue73_AutoSaveNeverAsksWithoutAdministrator)
{
    G_Option.PerformMode = pmSave;
    G_Option.PerformDay = 0;
    G_dtLastAutoSave = TvlRegistry::DoubleToDateTime(0);
    const QString user = m_database.right(12) + QStringLiteral("_pf");
    Admin(QStringLiteral("create user '%1'@'localhost' identified by 'pw73'").arg(user));
    const auto drop = qScopeGuard([&] { Admin(QStringLiteral("drop user '%1'@'localhost'").arg(user)); });
    Admin(QStringLiteral("grant select on %1.* to '%2'@'localhost'").arg(Quoted(m_database), user));
    TfrmObject* owner = OpenWindow(user, QStringLiteral("pw73"));
    ASSERT_FALSE(owner->DBAMODE());
    testsupport::DialogAnswers none(QStringList{});
    Control<QAction>(m_main.get(), "actDBLogoff")->trigger();
    EXPECT_EQ(none.Answered(), 0);
    EXPECT_TRUE(m_main->ConnectionWindows().isEmpty());
    EXPECT_FALSE(QDir(StatFolder()).exists());
}

TEST_F(PerformWindowTest, Issue73_MemoryWorkbookLeavesOutTheUser)
{
    OpenWindow();
    TfrmPerform* w = Open();
    ASSERT_NE(w, nullptr);
    ClickTab(w, tabMemory);
    auto* list = Control<TvlListView>(w, "lstMemoryStat");
    ASSERT_GT(list->topLevelItemCount(), 0);
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/memory.xlsx");
    QString proposed;
    testsupport::DialogAnswers answers([&](QWidget* Dialog) {
        if (auto* save = qobject_cast<QFileDialog*>(Dialog)) {
            proposed = save->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            testsupport::ChooseFile(save, file);
            return;
        }
        testsupport::ClickButton(Dialog, QStringLiteral("OK"));
    });
    Control<QAction>(w, "actExcel")->trigger();
    ASSERT_EQ(answers.Answered(), 2);
    EXPECT_EQ(proposed, QStringLiteral("MEMSTAT.xlsx"));
    EXPECT_EQ(answers.Texts[1], QStringLiteral("ファイルに出力しました。"));

    // Only the first two rows are read: the sheet holds every row of the list (tens of megabytes
    // of XML on a server that has run a while), which a full load takes minutes over.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import sys,openpyxl\n"
                                                  "ws=openpyxl.load_workbook(sys.argv[1],read_only=True).active\n"
                                                  "for row in ws.iter_rows(max_row=2,values_only=True):\n"
                                                  "  print('\\t'.join('' if v is None else str(v) for v in row))\n"),
             file});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList rows = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], HeaderCaptions(list).mid(1).join(u'\t'));
    EXPECT_FALSE(rows[0].contains(QStringLiteral("ユーザー")));
    EXPECT_EQ(rows[1], Cells(list->topLevelItem(0)).mid(1).join(u'\t'));
}
