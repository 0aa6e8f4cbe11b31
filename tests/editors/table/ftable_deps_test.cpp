// The table window's server commands against the sandbox: the dependents tree's pop-up opened
// by a right click, its items clicked, Enter and Delete on the tree, the table's Delete and the
// HeatWave commands. What reached the server is read back from the server's general log.
#include "connections/fobjectfixture.h"

#include "connections/objectwindows.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "editors/table/ftable.h"
#include "editors/trigger/ftrigger.h"
#include "support/control.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"

#include <QListWidget>

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Stands in for the index and constraint windows, which come with their own work: it records
// what the factory handed it.
struct TRecordedOpen {
    QString ClassName;
    TObjectWindowArgs Args;
};
std::vector<TRecordedOpen> g_opened;

void RegisterRecorder(const QString& ClassName)
{
    TObjectWindowClass cls;
    cls.Create = [ClassName](TfrmObject&, const TObjectWindowArgs& Args) -> QWidget* {
        g_opened.push_back({ClassName, Args});
        return nullptr;
    };
    RegisterObjectWindowClass(ClassName, cls);
}

class TableCommandsTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmTable::Register();
        TfrmTrigger::Register();
        g_opened.clear();
        RegisterRecorder(QStringLiteral("TfrmIndex"));
        RegisterRecorder(QStringLiteral("TfrmConst"));
        // Names quoted only where the server needs it, so statements read as written here.
        G_Option.UseUpperName = false;
        m_owner = OpenWindow();
    }

    void TearDown() override
    {
        UnregisterObjectWindowClass(QStringLiteral("TfrmIndex"));
        UnregisterObjectWindowClass(QStringLiteral("TfrmConst"));
        // The foreign key would keep the scratch database's parent table from being dropped first.
        if (m_owner)
            Admin(QStringLiteral("drop table if exists %1.child").arg(Quoted(m_database)));
        ObjectWindowTest::TearDown();
    }

    // A table with one dependent of every kind.
    void CreateFixture()
    {
        Admin(QStringLiteral("use ") + Quoted(m_database));
        Admin(QStringLiteral("create table parent (id int primary key)"));
        Admin(QStringLiteral("create table child (id int primary key, code int, pid int, qty int,"
                             " constraint uq_code unique (code), key idx_qty (qty),"
                             " constraint fk_parent foreign key (pid) references parent (id),"
                             " constraint ck_qty check (qty >= 0))"));
        Admin(QStringLiteral("create trigger trg_child before insert on child for each row set new.qty = 1"));
    }

    // From here on: the sandbox logs every statement to mysql.general_log from its start.
    void StartLog() { m_since = AdminValue(QStringLiteral("select now(6)")); }

    // The statements of the window's session since StartLog that start with Prefix, in order,
    // one a line.
    QString Logged(const QString& Prefix)
    {
        return AdminValue(QStringLiteral("select group_concat(convert(argument using utf8mb4) order by event_time "
                                         "separator '\\n') from mysql.general_log where thread_id = %1 and "
                                         "event_time >= '%3' and convert(argument using utf8mb4) like '%2%'")
                              .arg(m_owner->ServerSessionID())
                              .arg(Prefix, m_since));
    }

    TfrmTable* Open(const QString& name)
    {
        return qobject_cast<TfrmTable*>(m_owner->OpenObject(otTable, m_database, name, omDefine, false, 0, QString()));
    }

    static TvlTreeNode* Node(TfrmTable* form, const QString& root, const QString& name)
    {
        auto* tree = testsupport::Control<QTreeWidget>(form, "lstConst");
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* top = tree->topLevelItem(i);
            if (top->text(0) != root)
                continue;
            if (name.isEmpty())
                return static_cast<TvlTreeNode*>(top);
            for (int j = 0; j < top->childCount(); ++j)
                if (top->child(j)->text(0) == name)
                    return static_cast<TvlTreeNode*>(top->child(j));
        }
        return nullptr;
    }

    // A right click on the node, as the platform reports it; returns the menu that opened.
    static QMenu* RightClick(TfrmTable* form, QTreeWidgetItem* node)
    {
        auto* tree = testsupport::Control<QTreeWidget>(form, "lstConst");
        tree->scrollToItem(node);
        const QPoint pos = tree->visualItemRect(node).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, pos);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, tree->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(tree->viewport(), &event);
        auto* menu = testsupport::Control<QMenu>(form, "popConst");
        return menu->isVisible() ? menu : nullptr;
    }

    // The enabled items of the open pop-up by object name, then the menu closed.
    static QStringList Enabled(QMenu* menu)
    {
        QStringList names;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isEnabled())
                names << a->objectName();
        return names;
    }

    // Chooses the item by keys: moved onto it, then Enter.
    static void ClickItem(QMenu* menu, const char* name)
    {
        ASSERT_NE(menu, nullptr) << name;
        QAction* item = menu->findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(item, nullptr) << name;
        ASSERT_TRUE(item->isEnabled()) << name;
        menu->setActiveAction(item);
        QTest::keyClick(menu, Qt::Key_Return);
    }

    TfrmObject* m_owner = nullptr;
    QString m_since;
};

TEST_F(TableCommandsTest, Issue41_PopupEnablingByNodeKindAndState)
{
    CreateFixture();
    TfrmTable* form = Open(QStringLiteral("child"));
    ASSERT_NE(form, nullptr);
    struct Case {
        const char* root;
        const char* name;
        QStringList enabled;
    };
    const QStringList objectOnly = {"mnuConstOpen", "mnuConstDelete", "mnuConstNew"};
    // This server reads as 5.7, but as MariaDB from 10.6 it ignores indexes: a used index offers
    // Disable. A check constraint offers neither switch: MariaDB enforces every check.
    const Case cases[] = {
        {"CONSTRAINT", "PRIMARY", objectOnly},
        {"CONSTRAINT", "uq_code", objectOnly},
        {"CONSTRAINT", "fk_parent", objectOnly},
        {"CONSTRAINT", "ck_qty", objectOnly},
        {"INDEX", "idx_qty", objectOnly + QStringList{"mnuConstDisable"}},
        {"TRIGGER", "trg_child", objectOnly},
        {"INDEX", "", {"mnuConstNew"}},
        {"TRIGGER", "", {"mnuConstNew"}},
    };
    for (const Case& c : cases) {
        TvlTreeNode* node = Node(form, QLatin1String(c.root), QLatin1String(c.name));
        ASSERT_NE(node, nullptr) << c.name;
        QMenu* menu = RightClick(form, node);
        ASSERT_NE(menu, nullptr) << c.name;
        EXPECT_EQ(Enabled(menu), c.enabled) << c.root << "/" << c.name << ": " << Enabled(menu).join(u',').toStdString();
        menu->hide();
    }
    // The server is the judge: it has no statement that would switch the check off.
    EXPECT_NE(AdminValue(QStringLiteral("select version()")).indexOf(QStringLiteral("MariaDB")), -1);
    testsupport::AdminSession second(m_database);
    EXPECT_NE(second.Exec(QStringLiteral("alter table child alter constraint ck_qty not enforced")), QString());

    // 8.0 and states set here: a disabled check offers Enable, an invisible index Enable, a
    // visible one Disable.
    m_owner->SetVersion(800, 80023);
    TvlTreeNode* check = Node(form, QStringLiteral("CONSTRAINT"), QStringLiteral("ck_qty"));
    check->SetSubItems({QStringLiteral("CHECK"), QString(), QStringLiteral("DISABLED")});
    QMenu* menu = RightClick(form, check);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Enabled(menu), objectOnly + QStringList{"mnuConstEnable"});
    menu->hide();
    TvlTreeNode* index = Node(form, QStringLiteral("INDEX"), QStringLiteral("idx_qty"));
    menu = RightClick(form, index);
    EXPECT_EQ(Enabled(menu), objectOnly + QStringList{"mnuConstDisable"});
    menu->hide();
    index->SetData(otInvisibleIndex);
    index->SetSubItems({QStringLiteral("NONUNIQUE INDEX"), QString(), QStringLiteral("INVISIBLE"), m_database});
    menu = RightClick(form, index);
    EXPECT_EQ(Enabled(menu), objectOnly + QStringList{"mnuConstEnable"});
    menu->hide();

    // TiDB with a clustered primary key: its Delete stays off.
    m_owner->SetFlavour(true, false, false, false);
    menu = RightClick(form, Node(form, QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY")));
    EXPECT_EQ(Enabled(menu), objectOnly);
    menu->hide();
    m_owner->SetFlavour(false, false, false, false);

    // The 8.0 statements, by their text (this server refuses them).
    StartLog();
    menu = RightClick(form, index);
    {
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        ClickItem(menu, "mnuConstEnable");
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_TRUE(answers.Texts[0].contains(QString::fromUtf8("インデックスを有効にしますか？")));
    }
    menu = RightClick(form, Node(form, QStringLiteral("CONSTRAINT"), QStringLiteral("ck_qty")));
    {
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        ClickItem(menu, "mnuConstEnable");
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_TRUE(answers.Texts[0].contains(QString::fromUtf8("制約を有効にしますか？")));
    }
    const QString table = m_database + QStringLiteral(".child");
    EXPECT_EQ(Logged(QStringLiteral("alter table")),
              QStringLiteral("alter table %1 alter index idx_qty visible\n"
                             "alter table %1 alter constraint ck_qty enforced")
                  .arg(table));
}

// MariaDB's ignored index is this program's invisible one: shown so, offered 有効にする, and
// switched with MariaDB's words on the table of a second database, not on the same-named decoy.
TEST_F(TableCommandsTest, Issue123_IgnoredIndexShownInvisibleAndSwitched)
{
    const QString other = m_database + QStringLiteral("_i");
    CreateDatabase(other);
    for (const QString& db : {other, m_database})
        Admin(QStringLiteral("create table %1.t (id int primary key, a int, b int, key ka (a), key kb (b))").arg(Quoted(db)));
    Admin(QStringLiteral("alter table %1.t alter index ka ignored").arg(Quoted(other)));
    const auto ignored = [&](const QString& Db) {
        return AdminValue(QStringLiteral("select group_concat(index_name, '=', ignored order by index_name) from "
                                         "information_schema.statistics where table_schema = '%1' and table_name = 't' "
                                         "and seq_in_index = 1")
                              .arg(Db));
    };
    ASSERT_EQ(ignored(other), QStringLiteral("ka=YES,kb=NO,PRIMARY=NO"));
    const QString decoy = ignored(m_database);
    auto* form = qobject_cast<TfrmTable*>(m_owner->OpenObject(otTable, other, QStringLiteral("t"), omDefine, false, 0, QString()));
    ASSERT_NE(form, nullptr);
    const QStringList objectOnly = {"mnuConstOpen", "mnuConstDelete", "mnuConstNew"};
    const auto check = [&](const char* Name, int Image, const char* State, const char* Offered) {
        SCOPED_TRACE(Name);
        TvlTreeNode* node = Node(form, QStringLiteral("INDEX"), QLatin1String(Name));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Data().toInt(), Image);
        EXPECT_EQ(node->SubItems().value(2), QLatin1String(State));
        QMenu* menu = RightClick(form, node);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(Enabled(menu), objectOnly + QStringList{QLatin1String(Offered)});
        menu->hide();
    };
    check("ka", otInvisibleIndex, "INVISIBLE", "mnuConstEnable");
    check("kb", otIndex, "VISIBLE", "mnuConstDisable");

    for (const auto& [name, item] : {std::pair{"ka", "mnuConstEnable"}, std::pair{"kb", "mnuConstDisable"}}) {
        QMenu* menu = RightClick(form, Node(form, QStringLiteral("INDEX"), QLatin1String(name)));
        testsupport::DialogAnswers answers({QStringLiteral("Yes")});
        ClickItem(menu, item);
        EXPECT_EQ(answers.Answered(), 1) << name;
    }
    EXPECT_EQ(ignored(other), QStringLiteral("ka=NO,kb=YES,PRIMARY=NO"));
    EXPECT_EQ(ignored(m_database), decoy);
    // The tree read again: each index in its new state.
    check("ka", otIndex, "VISIBLE", "mnuConstDisable");
    check("kb", otInvisibleIndex, "INVISIBLE", "mnuConstEnable");
}

TEST_F(TableCommandsTest, Issue41_DeleteEachKindRebuildsTheTree)
{
    CreateFixture();
    TfrmTable* form = Open(QStringLiteral("child"));
    ASSERT_NE(form, nullptr);
    StartLog();
    struct Case {
        const char* root;
        const char* name;
        const char* question;
        const char* done;
    };
    const Case cases[] = {
        {"INDEX", "idx_qty", "インデックスを削除しますか？", "インデックスが削除されました。"},
        {"TRIGGER", "trg_child", "トリガーを削除しますか？", "トリガーが削除されました。"},
        {"CONSTRAINT", "fk_parent", "制約を削除しますか？", "制約が削除されました。"},
        {"CONSTRAINT", "ck_qty", "制約を削除しますか？", "制約が削除されました。"},
        {"CONSTRAINT", "uq_code", "制約を削除しますか？", "制約が削除されました。"},
        {"CONSTRAINT", "PRIMARY", "制約を削除しますか？", "制約が削除されました。"},
    };
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        TvlTreeNode* node = Node(form, QLatin1String(c.root), QLatin1String(c.name));
        ASSERT_NE(node, nullptr) << c.name;
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        if (n % 2) {
            QMenu* menu = RightClick(form, node);
            ASSERT_NE(menu, nullptr);
            ClickItem(menu, "mnuConstDelete");
        } else {
            // The Delete key on the node does the same.
            auto* tree = testsupport::Control<QTreeWidget>(form, "lstConst");
            tree->setCurrentItem(node);
            QTest::keyClick(tree, Qt::Key_Delete);
        }
        ASSERT_EQ(answers.Answered(), 2) << c.name;
        EXPECT_EQ(answers.Texts[0], QString::fromUtf8(c.question)) << c.name;
        EXPECT_EQ(answers.Texts[1], QString::fromUtf8(c.done)) << c.name;
        EXPECT_EQ(Node(form, QLatin1String(c.root), QLatin1String(c.name)), nullptr) << c.name;
    }
    const QString table = m_database + QStringLiteral(".child");
    EXPECT_EQ(Logged(QStringLiteral("drop ")),
              QStringLiteral("drop index idx_qty on %1\ndrop trigger %2.trg_child").arg(table, m_database));
    EXPECT_EQ(Logged(QStringLiteral("alter table")),
              QStringLiteral("alter table %1 drop foreign key fk_parent\nalter table %1 drop constraint ck_qty\n"
                             "alter table %1 drop key uq_code\nalter table %1 drop primary key")
                  .arg(table));

    // No: nothing runs, the node stays.
    Admin(QStringLiteral("alter table %1.child add key idx_new (qty)").arg(Quoted(m_database)));
    form->Reload(nullptr);
    TvlTreeNode* node = Node(form, QStringLiteral("INDEX"), QStringLiteral("idx_new"));
    ASSERT_NE(node, nullptr);
    testsupport::DialogAnswers answers({QStringLiteral("No")});
    QMenu* menu = RightClick(form, node);
    ClickItem(menu, "mnuConstDelete");
    EXPECT_EQ(answers.Answered(), 1);
    EXPECT_NE(Node(form, QStringLiteral("INDEX"), QStringLiteral("idx_new")), nullptr);
}

// An ALTER from the grid reaches the server with one line end between its lines: no stray CR.
TEST_F(TableCommandsTest, Issue54_AlterSentWithOneLineEnd)
{
    CreateFixture();
    TfrmTable* form = Open(QStringLiteral("child"));
    ASSERT_NE(form, nullptr);
    // Through the preview, which hands the statement list on untouched: each line end is sent
    // once, as the generator wrote it.
    G_Option.ShowDDL = true;
    G_Option.CloseDDL = true;
    auto* grid = testsupport::Control<TvlStringGrid>(form, "grdColumn");
    const int row = grid->RowCount() - 1;
    grid->SetEditText(TfrmTable::colName, row, QStringLiteral("extra"));
    grid->SetEditText(TfrmTable::colType, row, QStringLiteral("int"));
    ASSERT_FALSE(form->NeedsCreateScript());
    StartLog();
    testsupport::DialogAnswers answers({QStringLiteral("btnOK")});
    testsupport::Control<QAction>(form, "actCompile")->trigger();
    EXPECT_EQ(answers.Answered(), 1);
    EXPECT_EQ(AdminValue(QStringLiteral("select replace(replace(convert(argument using utf8mb4), '\\r', '<CR>'), '\\n', "
                                        "'<LF>') from mysql.general_log where thread_id = %1 and event_time >= '%2' "
                                        "and argument like 'alter table%add%'")
                             .arg(m_owner->ServerSessionID())
                             .arg(m_since))
                  .toStdString(),
              QStringLiteral("alter table %1.child<LF>add extra int").arg(m_database).toStdString());
}

TEST_F(TableCommandsTest, Issue41_OpenAndNewGoThroughTheFactory)
{
    CreateFixture();
    TfrmTable* form = Open(QStringLiteral("child"));
    ASSERT_NE(form, nullptr);

    // New on the root "INDEX": an empty index window for this table.
    QMenu* menu = RightClick(form, Node(form, QStringLiteral("INDEX"), QString()));
    ASSERT_NE(menu, nullptr);
    ClickItem(menu, "mnuConstNew");
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0].ClassName, QStringLiteral("TfrmIndex"));
    EXPECT_EQ(g_opened[0].Args.ObjectName, QString());
    EXPECT_EQ(g_opened[0].Args.Database, m_database);
    EXPECT_EQ(g_opened[0].Args.TableName, QStringLiteral("child"));

    // Enter on a constraint or an index opens its window.
    auto* tree = testsupport::Control<QTreeWidget>(form, "lstConst");
    tree->setFocus();
    tree->setCurrentItem(Node(form, QStringLiteral("CONSTRAINT"), QStringLiteral("fk_parent")));
    QTest::keyClick(tree, Qt::Key_Return);
    ASSERT_EQ(g_opened.size(), 2u);
    EXPECT_EQ(g_opened[1].ClassName, QStringLiteral("TfrmConst"));
    EXPECT_EQ(g_opened[1].Args.ObjectName, QStringLiteral("fk_parent"));
    EXPECT_EQ(g_opened[1].Args.TableName, QStringLiteral("child"));
    tree->setCurrentItem(Node(form, QStringLiteral("INDEX"), QStringLiteral("idx_qty")));
    QTest::keyClick(tree, Qt::Key_Enter);
    ASSERT_GE(g_opened.size(), 3u);
    EXPECT_EQ(g_opened.back().ClassName, QStringLiteral("TfrmIndex"));
    EXPECT_EQ(g_opened.back().Args.ObjectName, QStringLiteral("idx_qty"));

    // New on the trigger root: a new trigger window on this table.
    menu = RightClick(form, Node(form, QStringLiteral("TRIGGER"), QString()));
    ClickItem(menu, "mnuConstNew");
    auto triggers = m_main->findChildren<TfrmTrigger*>();
    ASSERT_EQ(triggers.size(), 1);
    EXPECT_TRUE(triggers[0]->IsNew());
    EXPECT_EQ(testsupport::Control<QComboBox>(triggers[0], "cmbTableName")->currentText(), QStringLiteral("child"));
    // Open on the trigger: its window.
    menu = RightClick(form, Node(form, QStringLiteral("TRIGGER"), QStringLiteral("trg_child")));
    ClickItem(menu, "mnuConstOpen");
    triggers = m_main->findChildren<TfrmTrigger*>();
    ASSERT_EQ(triggers.size(), 2);
}

TEST_F(TableCommandsTest, Issue41_TableDeleteDropsAndCloses)
{
    Admin(QStringLiteral("create table %1.t (a int)").arg(Quoted(m_database)));
    TfrmTable* form = Open(QStringLiteral("t"));
    ASSERT_NE(form, nullptr);
    QPointer<TfrmTable> alive(form);
    auto* bar = testsupport::Control<QToolBar>(form, "tolCmd");
    QWidget* button = bar->widgetForAction(testsupport::Control<QAction>(form, "actDelete"));
    ASSERT_TRUE(button->isEnabled());
    {
        testsupport::DialogAnswers answers({QStringLiteral("No")});
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(answers.Answered(), 1);
    }
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1'")
                             .arg(m_database)),
              QStringLiteral("1"));
    {
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_EQ(answers.Texts[1], QString::fromUtf8("オブジェクトが削除されました。"));
    }
    QApplication::processEvents();
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1'")
                             .arg(m_database)),
              QStringLiteral("0"));
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
}

TEST_F(TableCommandsTest, Issue41_HeatWaveOnlyOnTheCloudService)
{
    Admin(QStringLiteral("use ") + Quoted(m_database));
    Admin(QStringLiteral("create table t (a int)"));
    TfrmTable* form = Open(QStringLiteral("t"));
    ASSERT_NE(form, nullptr);
    auto* link = testsupport::Control<QAction>(form, "actLink");
    auto* load = testsupport::Control<QAction>(form, "actmnuLinkLoad");
    auto* unload = testsupport::Control<QAction>(form, "actmnuLinkUnload");
    EXPECT_FALSE(link->isEnabled());
    EXPECT_FALSE(load->isEnabled());
    EXPECT_FALSE(unload->isEnabled());

    m_owner->SetFlavour(false, true, false, false);
    form->Reload(nullptr);
    EXPECT_TRUE(link->isEnabled());
    StartLog();
    // Opening the link menu runs the state query; on this server it fails and the items keep
    // their state, so Load is enabled here by hand for the statements that follow.
    auto* menu = testsupport::Control<QMenu>(form, "popLink");
    auto* bar = testsupport::Control<QToolBar>(form, "tolCmd");
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(link));
    ASSERT_NE(button, nullptr);
    // The menu is closed once it is up (its state query has run by then).
    QObject::connect(menu, &QMenu::aboutToShow, menu, &QMenu::hide,
                     Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(load->isEnabled());
    EXPECT_EQ(Logged(QStringLiteral("select load_status")),
              QStringLiteral("select load_status from performance_schema.rpd_tables a inner join "
                             "performance_schema.rpd_table_id b on a.id = b.id where b.schema_name = '%1' and "
                             "b.table_name = 't'")
                  .arg(m_database));

    load->setEnabled(true);
    {
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        load->trigger();
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_EQ(answers.Texts[0], QString::fromUtf8("HeatWaveにデータをロードしますか？\r\n一度実行した後は自動的に変更が連携されます。"));
    }
    unload->setEnabled(true);
    {
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        unload->trigger();
        ASSERT_EQ(answers.Answered(), 2);
        EXPECT_EQ(answers.Texts[0], QString::fromUtf8("HeatWaveからデータをアンロードしますか？"));
    }
    // This server refuses each statement, so the load stops after its first. (A table that
    // already names the engine cannot be made here: this server refuses the option.)
    EXPECT_EQ(Logged(QStringLiteral("alter table")),
              QStringLiteral("alter table %1.t secondary_engine=rapid\nalter table %1.t secondary_unload").arg(m_database));
    EXPECT_TRUE(Logged(QStringLiteral("select table_name from information_schema.tables where create_options"))
                    .startsWith(QStringLiteral("select table_name from information_schema.tables where create_options "
                                               "like '%SECONDARY_ENGINE=\"rapid\"%' and table_schema = '%1' and "
                                               "table_name = 't'")
                                    .arg(m_database)));
}

}  // namespace
