// The table window against the sandbox: the definition read from the catalog, the dependents
// tree, one window per table and connection, and the column grid's rules driven by keys and clicks.
#include "connections/fobjectfixture.h"

#include "core/vlconst.h"
#include "editors/table/ftable.h"
#include "mainwin/fmain.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTabWidget>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

class TableWindowTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmTable::Register();
        m_owner = OpenWindow();
    }

    // The fixture: every column type, the defaults the loader must keep apart, generated
    // columns, Japanese comments; a parent table in another schema, constraints, indexes and
    // two triggers.
    void CreateFixture()
    {
        m_other = m_database + QStringLiteral("_ref");
        CreateDatabase(m_other);
        Admin(QStringLiteral("create table %1.parent (pid int primary key, pcode int, unique key pk2 (pid, pcode))")
                  .arg(Quoted(m_other)));
        Admin(QStringLiteral("use ") + Quoted(m_database));
        Admin(QString::fromUtf8(
            "create table `商品` ("
            " id int not null auto_increment comment '番号',"
            " c_smallint smallint, c_tinyint tinyint(3) unsigned, c_mediumint mediumint, c_bigint bigint unsigned,"
            " c_decimal decimal(10,2) unsigned zerofill, c_float float, c_double double, c_bit bit(4),"
            " c_bool bool, c_char char(4) collate utf8mb4_bin, c_varchar varchar(20) default 'abc' comment '名前',"
            " c_empty varchar(10) not null default '', c_binary binary(2), c_varbinary varbinary(8),"
            " c_blob blob, c_tinyblob tinyblob, c_mediumblob mediumblob, c_longblob longblob,"
            " c_text text, c_tinytext tinytext, c_mediumtext mediumtext, c_longtext longtext,"
            " c_enum enum('reset','enumerate'), c_set set('a','b'), c_json json, c_date date,"
            " c_datetime datetime(3), c_timestamp timestamp not null default current_timestamp"
            " on update current_timestamp comment '更新日時', c_time time, c_year year,"
            " c_geometry geometry, c_point point, c_linestring linestring, c_polygon polygon,"
            " c_virtual int as (c_smallint + 1) virtual, c_stored int as (c_smallint * 2) stored,"
            " code varchar(10), ref_id int, ref_code int,"
            " primary key (id), constraint uq_code unique (code), key idx_small (c_smallint, c_bigint desc),"
            " constraint fk_parent foreign key (ref_id, ref_code) references %1.parent (pid, pcode)"
            " on delete cascade"
            ") comment '商品マスタ'")
                  .arg(Quoted(m_other)));
        Admin(QString::fromUtf8("create trigger trg_b before insert on `商品` for each row set new.c_smallint = 1"));
        Admin(QString::fromUtf8("create trigger trg_a after update on `商品` for each row set @x = 1"));
    }

    // With VLM_WRITE_ACTUAL set, what the window showed is written beside the build for review.
    static QString ReadFixture(const QString& name, const QString& actual)
    {
        if (qEnvironmentVariableIsSet("VLM_WRITE_ACTUAL")) {
            QFile out(QStringLiteral("/tmp/") + name + QStringLiteral(".actual"));
            if (out.open(QIODevice::WriteOnly))
                out.write(actual.toUtf8());
        }
        QFile f(QStringLiteral(VLM_FIXTURES_DIR "/") + name);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("<missing fixture ") + name + QLatin1Char('>');
        return QString::fromUtf8(f.readAll());
    }

    // Every grid row: its ordinal slot, then its ten cells joined by " | ".
    static QString DumpGrid(TvlStringGrid* grid)
    {
        QString out;
        for (int r = 0; r < grid->RowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid->ColCount(); ++c)
                cells << grid->Cells(c, r);
            out += (r == 0 ? QStringLiteral("-") : grid->Objects(TfrmTable::colName, r).toString())
                   + QStringLiteral(": ") + cells.join(QStringLiteral(" | ")) + u'\n';
        }
        return out;
    }

    QString DumpTree(QTreeWidget* tree) const
    {
        QString out;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            auto* root = static_cast<TvlTreeNode*>(tree->topLevelItem(i));
            out += root->text(0) + QStringLiteral(" [") + root->Data().toString() + QStringLiteral("]\n");
            for (int j = 0; j < root->childCount(); ++j) {
                auto* node = static_cast<TvlTreeNode*>(root->child(j));
                QString line = QStringLiteral("  ") + node->text(0) + QStringLiteral(" [") + node->Data().toString()
                               + QStringLiteral("] ") + node->SubItems().join(QStringLiteral(" | "));
                line.replace(m_other, QStringLiteral("<other>"));
                line.replace(m_database, QStringLiteral("<db>"));
                out += line + u'\n';
            }
        }
        return out;
    }

    TfrmTable* Open(const QString& name, TfrmObject* owner = nullptr)
    {
        return qobject_cast<TfrmTable*>(
            (owner ? owner : m_owner)->OpenObject(otTable, m_database, name, omDefine, false, 0, QString()));
    }

    // Clicks a cell of the grid (grid numbering: row 0 is the header).
    static void ClickCell(TvlStringGrid* grid, int col, int row)
    {
        const QRect rect = grid->visualRect(grid->model()->index(row - 1, col));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // Types as a user does: the first key opens the cell's editor, the rest go into it.
    static void TypeInto(TvlStringGrid* grid, const QString& text)
    {
        const auto target = [grid]() -> QWidget* {
            if (QWidget* editor = grid->InplaceEditor())
                return editor;
            return grid;
        };
        for (QChar ch : text)
            QTest::keyClick(target(), ch.toLatin1());
        QTest::keyClick(target(), Qt::Key_Return);
    }

    void TearDown() override
    {
        // The fixture's foreign key would keep the other schema from being dropped.
        if (!m_other.isEmpty())
            Admin(QStringLiteral("drop table if exists %1.`商品`").arg(Quoted(m_database)));
        ObjectWindowTest::TearDown();
    }

    TfrmObject* m_owner = nullptr;
    QString m_other;
};

TEST_F(TableWindowTest, Issue36_GridEqualsGolden)
{
    CreateFixture();
    TfrmTable* form = Open(QString::fromUtf8("商品"));
    ASSERT_NE(form, nullptr);
    auto* grid = testsupport::Control<TvlStringGrid>(form, "grdColumn");
    const QString shown = DumpGrid(grid);
    EXPECT_EQ(shown, ReadFixture(QStringLiteral("table36_grid.txt"), shown));
    EXPECT_EQ(testsupport::Control<QLineEdit>(form, "txtComment")->text(), QString::fromUtf8("商品マスタ"));
    EXPECT_EQ(form->Primary(), QStringList{QStringLiteral("id")});
    EXPECT_FALSE(form->Modified());
    EXPECT_FALSE(grid->IsChanged());
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("TABLE - ") + m_database + QString::fromUtf8(".商品 @ ") + m_owner->SID());
    // This server (MariaDB 10.3 and later) has invisible columns: the visible column is shown.
    EXPECT_FALSE(grid->isColumnHidden(TfrmTable::colVisible));
}

TEST_F(TableWindowTest, Issue36_DependentsEqualGolden)
{
    CreateFixture();
    TfrmTable* form = Open(QString::fromUtf8("商品"));
    ASSERT_NE(form, nullptr);
    const QString shown = DumpTree(testsupport::Control<QTreeWidget>(form, "lstConst"));
    EXPECT_EQ(shown, ReadFixture(QStringLiteral("table36_dependents.txt"), shown));
}

TEST_F(TableWindowTest, Issue36_OneWindowPerTableAndConnection)
{
    Admin(QStringLiteral("create table %1.t (a int)").arg(Quoted(m_database)));
    TfrmTable* first = Open(QStringLiteral("t"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Open(QStringLiteral("t")), nullptr);
    EXPECT_EQ(m_main->findChildren<TfrmTable*>().size(), 1);

    // A connection logged on to another database has another SID, so its own window.
    const QString otherLogin = m_database + QStringLiteral("_login");
    CreateDatabase(otherLogin);
    TfrmObject* second = TfrmObject::Create(m_main.get(), m_server.user, m_server.password, QString(), 3306,
                                            otherLogin, QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
    ASSERT_NE(second, nullptr);
    TfrmTable* other = Open(QStringLiteral("t"), second);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(m_main->findChildren<TfrmTable*>().size(), 2);
}

TEST_F(TableWindowTest, Issue36_NewTable)
{
    TfrmTable* form = Open(QString());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8("TABLE - 新規"));
    auto* tree = testsupport::Control<QTreeWidget>(form, "lstConst");
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tree->topLevelItem(i)->childCount(), 0);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("CONSTRAINT"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("INDEX"));
    EXPECT_EQ(tree->topLevelItem(2)->text(0), QStringLiteral("TRIGGER"));
    EXPECT_TRUE(testsupport::Control<QWidget>(form, "pnlName")->isEnabled());
    auto* pages = testsupport::Control<QTabWidget>(form, "pagObject");
    QStringList visible;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->isTabVisible(i))
            visible << pages->tabText(i);
    EXPECT_EQ(visible, (QStringList{QString::fromUtf8("定義情報"), QString::fromUtf8("領域情報")}));
    auto* grid = testsupport::Control<TvlStringGrid>(form, "grdColumn");
    EXPECT_EQ(grid->RowCount(), 2);

    // Opening the schema list reads the schemas then.
    auto* schemas = testsupport::Control<QComboBox>(form, "cmbDatabase");
    QTest::mouseClick(schemas, Qt::LeftButton);
    EXPECT_GE(schemas->findText(m_database), 0);
    schemas->hidePopup();
}

// A new table's window cascaded into a main window of 1100 pixels is about 960 wide: the
// schema and name boxes on its tool bar must still show, or the table cannot be named.
TEST_F(TableWindowTest, Issue36_NewTableNameBoxesShowInANarrowWindow)
{
    m_main->resize(1300, 900);
    ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
    TfrmTable* form = Open(QString());
    ASSERT_NE(form, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->resize(960, 530);
    (void)QTest::qWaitFor([&] { return testsupport::Control<QWidget>(form, "txtName")->isVisible(); }, 20000);
    EXPECT_TRUE(testsupport::Control<QWidget>(form, "cmbDatabase")->isVisible());
    EXPECT_TRUE(testsupport::Control<QWidget>(form, "txtName")->isVisible());
    EXPECT_GE(testsupport::Control<QWidget>(form, "txtName")->width(), 100);
}

// A change on the storage tab offers the compile at once, as a change on the grid does.
TEST_F(TableWindowTest, Issue39_StorageChangeEnablesCompile)
{
    Admin(QStringLiteral("create table %1.t (a int)").arg(Quoted(m_database)));
    TfrmTable* form = Open(QStringLiteral("t"));
    ASSERT_NE(form, nullptr);
    auto* pages = testsupport::Control<QTabWidget>(form, "pagObject");
    pages->tabBar()->setCurrentIndex(pages->indexOf(testsupport::Control<QWidget>(form, "tabStorage")));
    auto* compile = testsupport::Control<QAction>(form, "actCompile");
    EXPECT_FALSE(compile->isEnabled());
    auto* kind = testsupport::Control<QComboBox>(form, "cmbStorageType");
    kind->setFocus();
    QTest::keyClick(kind, Qt::Key_Down);
    EXPECT_NE(kind->currentIndex(), 0);
    EXPECT_TRUE(form->Modified());
    EXPECT_TRUE(compile->isEnabled());
    form->SetModified(false);
}

TEST_F(TableWindowTest, Issue36_ExistingTableNamePanelLockedAndMissingTableRefused)
{
    Admin(QStringLiteral("create table %1.t (a int)").arg(Quoted(m_database)));
    TfrmTable* form = Open(QStringLiteral("t"));
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(testsupport::Control<QWidget>(form, "pnlName")->isEnabled());
    // Nothing to compile yet; data generation is off while no generator is registered (the
    // program registers it at start; this test program does not).
    for (const char* name : {"actCompile", "actDataGenerate"})
        EXPECT_FALSE(testsupport::Control<QAction>(form, name)->isEnabled()) << name;
    for (const char* name : {"actOutput", "actPrint", "actSave", "actDelete"})
        EXPECT_TRUE(testsupport::Control<QAction>(form, name)->isEnabled()) << name;

    QString seen;
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    EXPECT_EQ(Open(QStringLiteral("missing")), nullptr);
    EXPECT_TRUE(seen.contains(QString::fromUtf8("定義情報を読み込めませんでした。"))) << seen.toStdString();
    EXPECT_EQ(m_main->findChildren<TfrmTable*>().size(), 1);
}

// A foreign key names the columns it refers to, also where they are the first of a longer index
// of the other table, and where that table is gone (made with the checks off).
TEST_F(TableWindowTest, Issue111_ForeignKeyNamesItsOwnReferencedColumns)
{
    Admin(QStringLiteral("create table %1.p2 (a int, b int, key k_ab (a, b))").arg(Quoted(m_database)));
    Admin(QStringLiteral("set session foreign_key_checks = 0"));
    Admin(QStringLiteral("create table %1.c2 (id int primary key, x int, y int, constraint fk_prefix foreign key (x) "
                         "references %1.p2 (a), constraint fk_gone foreign key (y) references %1.gone (g))")
              .arg(Quoted(m_database)));
    Admin(QStringLiteral("set session foreign_key_checks = 1"));
    TfrmTable* form = Open(QStringLiteral("c2"));
    ASSERT_NE(form, nullptr);
    QStringList keys;
    auto* tree = testsupport::Control<QTreeWidget>(form, "lstConst");
    for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i) {
        auto* node = static_cast<TvlTreeNode*>(tree->topLevelItem(0)->child(i));
        if (node->SubItems().value(0) == QLatin1String("FOREIGN KEY"))
            keys << QString(node->text(0) + u' ' + node->SubItems().value(1)).replace(m_database, QStringLiteral("<db>"));
    }
    keys.sort();
    EXPECT_EQ(keys.join(u'\n').toStdString(),
              "fk_gone (`y`) references `<db>`.`gone` (`g`)\n"
              "fk_prefix (`x`) references `<db>`.`p2` (`a`)");
}

TEST_F(TableWindowTest, Issue36_GridRulesByKeysAndClicks)
{
    Admin(QStringLiteral("create table %1.t (id int primary key, name varchar(10))").arg(Quoted(m_database)));
    TfrmTable* form = Open(QStringLiteral("t"));
    ASSERT_NE(form, nullptr);
    QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(form->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->resize(1000, 600);
    QApplication::processEvents();
    auto* grid = testsupport::Control<TvlStringGrid>(form, "grdColumn");
    auto* up = testsupport::Control<QAction>(form, "actColUp");
    ASSERT_EQ(grid->RowCount(), 4);

    ClickCell(grid, TfrmTable::colName, 1);
    EXPECT_FALSE(up->isEnabled());
    ClickCell(grid, TfrmTable::colName, 2);
    EXPECT_TRUE(up->isEnabled());
    ClickCell(grid, TfrmTable::colName, 3);
    EXPECT_FALSE(up->isEnabled());

    // Typing into the entry row adds a column and a fresh entry row.
    TypeInto(grid, QStringLiteral("memo"));
    ASSERT_EQ(grid->RowCount(), 5);
    EXPECT_EQ(grid->Cells(TfrmTable::colName, 3), QStringLiteral("memo"));
    EXPECT_EQ(grid->Objects(TfrmTable::colName, 3).toInt(), 0);
    EXPECT_TRUE(grid->Checked(TfrmTable::colVisible, 4));
    EXPECT_EQ(grid->Objects(TfrmTable::colName, 4).toInt(), 0);
    EXPECT_EQ(grid->Objects(TfrmTable::colName, 2).toInt(), 2);
    EXPECT_TRUE(form->Modified());

    // Checking the key checks NOT NULL; unchecking NOT NULL of a key column is undone.
    ClickCell(grid, TfrmTable::colKey, 2);
    EXPECT_TRUE(grid->Checked(TfrmTable::colKey, 2));
    EXPECT_TRUE(grid->Checked(TfrmTable::colNotNull, 2));
    ClickCell(grid, TfrmTable::colNotNull, 2);
    EXPECT_TRUE(grid->Checked(TfrmTable::colNotNull, 2));

    // "json" empties the length and locks it; varchar's length stays editable.
    ClickCell(grid, TfrmTable::colLength, 2);
    EXPECT_TRUE(grid->Editing());
    ClickCell(grid, TfrmTable::colType, 2);
    TypeInto(grid, QStringLiteral("json"));
    EXPECT_EQ(grid->Cells(TfrmTable::colType, 2), QStringLiteral("json"));
    EXPECT_EQ(grid->Cells(TfrmTable::colLength, 2), QString());
    ClickCell(grid, TfrmTable::colLength, 2);
    EXPECT_FALSE(grid->Editing());
    QTest::keyClick(grid, Qt::Key_5);
    EXPECT_EQ(grid->Cells(TfrmTable::colLength, 2), QString());
    // Closing a modified window asks first; the test's edits are not to be kept.
    form->SetModified(false);
}

}  // namespace

namespace {

TEST_F(TableWindowTest, Issue36_TabChangeAndReloadAskWhileModified)
{
    Admin(QStringLiteral("create table %1.t (a int) comment 'before'").arg(Quoted(m_database)));
    TfrmTable* form = Open(QStringLiteral("t"));
    ASSERT_NE(form, nullptr);
    auto* comment = testsupport::Control<QLineEdit>(form, "txtComment");
    auto* pages = testsupport::Control<QTabWidget>(form, "pagObject");
    comment->setFocus();
    comment->selectAll();
    QTest::keyClicks(comment, QStringLiteral("after"));
    EXPECT_TRUE(form->Modified());

    // Cancel stays on the tab with the edit kept.
    QString seen;
    testsupport::AnswerWith(QStringLiteral("Cancel"), &seen);
    pages->setCurrentIndex(1);
    EXPECT_TRUE(seen.contains(QString::fromUtf8("情報が変更されています。コンパイルしますか？")));
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(comment->text(), QStringLiteral("after"));

    // No discards the edit and the new tab loads the definition again.
    testsupport::AnswerWith(QStringLiteral("No"));
    pages->setCurrentIndex(1);
    EXPECT_EQ(pages->currentIndex(), 1);
    EXPECT_EQ(comment->text(), QStringLiteral("before"));
    EXPECT_FALSE(form->Modified());

    // Reload asks only while something is pending; No keeps the edit.
    pages->setCurrentIndex(0);
    QTest::keyClicks(comment, QStringLiteral("x"));
    ASSERT_TRUE(form->Modified());
    seen.clear();
    testsupport::AnswerWith(QStringLiteral("No"), &seen);
    testsupport::Control<QAction>(form, "actRefresh")->trigger();
    EXPECT_TRUE(seen.contains(QString::fromUtf8("全ての変更を取り消しますか？")));
    EXPECT_TRUE(form->Modified());
    testsupport::AnswerWith(QStringLiteral("Yes"));
    testsupport::Control<QAction>(form, "actRefresh")->trigger();
    EXPECT_FALSE(form->Modified());
    EXPECT_EQ(comment->text(), QStringLiteral("before"));
}

TEST_F(TableWindowTest, Issue36_ColumnInsertDeleteAndMove)
{
    Admin(QStringLiteral("create table %1.t (a int, b int, c int)").arg(Quoted(m_database)));
    TfrmTable* form = Open(QStringLiteral("t"));
    ASSERT_NE(form, nullptr);
    auto* grid = testsupport::Control<TvlStringGrid>(form, "grdColumn");
    auto* down = testsupport::Control<QAction>(form, "actColDown");
    ClickCell(grid, TfrmTable::colName, 3);
    EXPECT_FALSE(down->isEnabled());  // the last column
    ClickCell(grid, TfrmTable::colName, 1);
    ASSERT_TRUE(down->isEnabled());
    down->trigger();
    EXPECT_EQ(grid->Cells(TfrmTable::colName, 1), QStringLiteral("b"));
    EXPECT_EQ(grid->Cells(TfrmTable::colName, 2), QStringLiteral("a"));
    // A moved row keeps its ordinal, so the generator sees the changed order.
    EXPECT_EQ(grid->Objects(TfrmTable::colName, 2).toInt(), 1);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_TRUE(form->Modified());
    form->SetModified(false);

    QTest::mouseClick(testsupport::Control<QToolButton>(form, "btnColInsert"), Qt::LeftButton);
    EXPECT_EQ(grid->RowCount(), 6);
    EXPECT_EQ(grid->Cells(TfrmTable::colName, 2), QString());
    EXPECT_EQ(grid->Objects(TfrmTable::colName, 2).toInt(), 0);
    EXPECT_EQ(grid->Cells(TfrmTable::colName, 3), QStringLiteral("a"));
    EXPECT_FALSE(form->Modified());

    ClickCell(grid, TfrmTable::colName, 3);
    QTest::mouseClick(testsupport::Control<QToolButton>(form, "btnColDelete"), Qt::LeftButton);
    EXPECT_EQ(grid->RowCount(), 5);
    EXPECT_EQ(grid->Cells(TfrmTable::colName, 3), QStringLiteral("c"));
    EXPECT_TRUE(form->Modified());
    form->SetModified(false);
}

// The schema box of a new table takes typed names in lower case, as the name box does.
TEST_F(TableWindowTest, Issue36_NewTableSchemaTypedInLowerCase)
{
    TfrmTable* form = Open(QString());
    ASSERT_NE(form, nullptr);
    auto* schemas = testsupport::Control<QComboBox>(form, "cmbDatabase");
    schemas->lineEdit()->clear();
    QTest::keyClicks(schemas->lineEdit(), QStringLiteral("MyDb"));
    EXPECT_EQ(schemas->currentText(), QStringLiteral("mydb"));
    EXPECT_TRUE(form->Modified());
    form->SetModified(false);
}

// Enter in the search box finds the next column by name from the current row, and again from there.
TEST_F(TableWindowTest, Issue36_ColumnSearchByEnter)
{
    Admin(QStringLiteral("create table %1.t (id int, name_a int, other int, name_b int)").arg(Quoted(m_database)));
    TfrmTable* form = Open(QStringLiteral("t"));
    ASSERT_NE(form, nullptr);
    auto* grid = testsupport::Control<TvlStringGrid>(form, "grdColumn");
    auto* find = testsupport::Control<QLineEdit>(form, "txtFind");
    ClickCell(grid, TfrmTable::colName, 1);
    find->setFocus();
    QTest::keyClicks(find, QStringLiteral("name"));
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(grid->Row(), 2);
    QTest::keyClick(find, Qt::Key_Return);
    EXPECT_EQ(grid->Row(), 4);
    EXPECT_EQ(find->text(), QStringLiteral("name"));  // the key never reaches the box as text
}

}  // namespace
