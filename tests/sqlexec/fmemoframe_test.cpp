#include "sqlexec/fmemoframe.h"

#include "connections/dbversion.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlstrutil.h"
#include "core/vlsub.h"
#include "platform/settingsstore.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "ui/vlcategory.h"
#include "ui/vlforms.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "support/casenames.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"
#include "support/property.h"
#include "support/realdrag.h"
#include "support/sandbox.h"
#include "support/server.h"
#include "../ui/fakes.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QListWidget>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QInputMethodEvent>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <random>

using testsupport::Control;

namespace {

// A connection window on a real session: what the frame reads of one.
class LiveConnection : public FakeConnection {
public:
    LiveConnection(const QString& Login, QStringList Databases)
        : FakeConnection(7, Login), FDatabases(std::move(Databases))
    {
        const testsupport::SandboxServer s = testsupport::sandbox();
        db::ConnectParams p;
        p.host = s.host;
        p.port = unsigned(s.port);
        p.socket = s.socket;
        p.user = s.user;
        p.password = s.password;
        p.database = Login;
        FConn.open(p);
        // The statements are chosen by the server's own version, as a real window does: the
        // 8.0 catalog tables do not exist on the sandbox's MariaDB.
        FVer = ComparableDBVersion(FConn.serverVersion()).DBVer;
        FVerEx = ComparableDBVersion(FConn.serverVersion()).DBVerEx;
    }
    db::Connection& dbsMain() override { return FConn; }
    void GetDatabase(QStringList& List) override { List = FDatabases; }
    int DBVer() const override { return FVer; }
    int DBVerEx() const override { return FVerEx; }
    QWidget* OpenObject(int Type, const QString& Database, const QString& Name, TOpenMode Mode, bool ShowRef, int Top,
                        const QString& Table) override
    {
        Opened << QStringLiteral("%1 %2 %3 %4 %5 %6 [%7]")
                      .arg(Type)
                      .arg(Database, Name)
                      .arg(int(Mode))
                      .arg(ShowRef)
                      .arg(Top)
                      .arg(Table);
        return nullptr;
    }
    QStringList Opened;

private:
    db::Connection FConn;
    QStringList FDatabases;
    int FVer = 0;
    int FVerEx = 0;
};

// Two databases whose names differ only where "_" stands: a LIKE on the first matches the second.
// Each test program runs its tests in processes of their own, side by side: the process id
// keeps their databases apart.
const QString C_MY = QStringLiteral("vlm_fr%1_my_db").arg(QCoreApplication::applicationPid());
const QString C_MYX = QStringLiteral("vlm_fr%1_myxdb").arg(QCoreApplication::applicationPid());

class MemoFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A store of the test's own: the frame reads and writes its rules and database sets.
        m_store = std::make_unique<platform::SettingsStore>(m_storeDir.path() + QStringLiteral("/settings.reg"));
        m_savedRegistry = G_Registry;
        G_Registry = new TvlRegistry(m_store.get());
        m_admin = std::make_unique<testsupport::AdminSession>();
        for (const QString& sql : {
                 QStringLiteral("DROP DATABASE IF EXISTS %1").arg(C_MY),
                 QStringLiteral("DROP DATABASE IF EXISTS %1").arg(C_MYX),
                 QStringLiteral("CREATE DATABASE %1").arg(C_MY),
                 QStringLiteral("CREATE DATABASE %1").arg(C_MYX),
                 QStringLiteral("CREATE TABLE %1.t1 (c1 INT, c2 INT, c3 INT)").arg(C_MY),
                 QStringLiteral("CREATE TABLE %1.refs (`it's` INT, `x\\` INT, `名前` INT, plain INT)").arg(C_MY),
                 QStringLiteral("CREATE TABLE %1.other_t (n INT)").arg(C_MYX),
                 QStringLiteral("CREATE TABLE %1.`x y` (`it's` INT)").arg(C_MYX),
             })
            ASSERT_EQ(m_admin->Exec(sql), QString()) << sql.toStdString();
        m_guard = std::make_unique<testsupport::OptionGuard>();
        m_conn = std::make_unique<LiveConnection>(C_MY, QStringList{C_MY, C_MYX});
        m_form = std::make_unique<TvlForm>(m_conn.get());
        m_form->resize(1000, 600);
        auto* lay = new QVBoxLayout(m_form.get());
        m_frame = new TfraMemo(m_form.get());
        lay->addWidget(m_frame);
        m_form->show();
        QApplication::setActiveWindow(m_form.get());
        m_frame->ShowData();
        m_frame->actShowPaletteExecute();
    }

    void TearDown() override
    {
        m_form.reset();
        m_conn.reset();
        m_guard.reset();
        delete G_Registry;
        G_Registry = m_savedRegistry;
        if (m_admin) {
            m_admin->Exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(C_MY));
            m_admin->Exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(C_MYX));
        }
    }

    QTreeWidgetItem* DbNode(const QString& Name) const
    {
        QTreeWidgetItem* root = m_frame->trvObject->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(0) == Name)
                return root->child(i);
        return nullptr;
    }

    static QStringList Texts(QTreeWidgetItem* Node)
    {
        QStringList t;
        for (int i = 0; i < Node->childCount(); ++i)
            t << Node->child(i)->text(0);
        return t;
    }

    // Expands the TABLE folder of a database node and returns it.
    QTreeWidgetItem* Tables(const QString& Name)
    {
        QTreeWidgetItem* db = DbNode(Name);
        EXPECT_NE(db, nullptr);
        if (!db)
            return nullptr;
        db->setExpanded(true);
        QTreeWidgetItem* folder = db->child(0);
        folder->setExpanded(true);
        return folder;
    }

    QTreeWidgetItem* Child(QTreeWidgetItem* Node, const QString& Text)
    {
        for (int i = 0; i < Node->childCount(); ++i)
            if (Node->child(i)->text(0) == Text)
                return Node->child(i);
        return nullptr;
    }

    // The reverse lookup's search box: Text typed and Enter pressed, as a user searches.
    void SearchList(const QString& Text)
    {
        auto* box = Control<QLineEdit>(m_frame, "txtListSearch");
        box->setFocus();
        box->clear();
        QTest::keyClicks(box, Text);
        QTest::keyClick(box, Qt::Key_Return);
    }

    void PressEnterIn(QWidget* w)
    {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
    }

    QTemporaryDir m_storeDir;
    std::unique_ptr<platform::SettingsStore> m_store;
    TvlRegistry* m_savedRegistry = nullptr;
    std::unique_ptr<testsupport::AdminSession> m_admin;
    std::unique_ptr<testsupport::OptionGuard> m_guard;
    std::unique_ptr<LiveConnection> m_conn;
    std::unique_ptr<TvlForm> m_form;
    TfraMemo* m_frame = nullptr;
};

TEST_F(MemoFrameTest, Issue22_TreeListsOnlyItsOwnDatabaseAndReadsLazily)
{
    QTreeWidgetItem* root = m_frame->trvObject->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), m_conn->SID());
    EXPECT_EQ(Texts(root), QStringList{C_MY});   // login database only, by default
    QTreeWidgetItem* db = DbNode(C_MY);
    EXPECT_EQ(Texts(db), (QStringList{"TABLE", "VIEW", "PROCEDURE", "FUNCTION"}));
    // Not read before the first expansion.
    ASSERT_EQ(db->child(0)->childCount(), 1);
    EXPECT_EQ(db->child(0)->child(0)->text(0), "dummy");

    QTreeWidgetItem* tables = Tables(C_MY);
    EXPECT_EQ(Texts(tables), (QStringList{"refs", "t1"}));
    QTreeWidgetItem* t1 = Child(tables, "t1");
    ASSERT_EQ(Texts(t1), QStringList{"dummy"});
    t1->setExpanded(true);
    EXPECT_EQ(Texts(t1), (QStringList{"c1", "c2", "c3"}));
}

TEST_F(MemoFrameTest, Issue22_EnterInTheTreeInsertsSelectedNames)
{
    QTreeWidgetItem* t1 = Child(Tables(C_MY), "t1");
    t1->setExpanded(true);
    m_frame->trvObject->clearSelection();
    QApplication::processEvents();
    // Ctrl clicks select the second column, then the first: the text follows the tree order.
    for (const char* name : {"c2", "c1"}) {
        QTreeWidgetItem* c = Child(t1, name);
        m_frame->trvObject->scrollToItem(c);
        const QRect r = m_frame->trvObject->visualItemRect(c);
        ASSERT_TRUE(r.isValid()) << m_frame->trvObject->width() << " " << Control<QWidget>(m_frame, "pnlToolPalette")->width();
        QTest::mouseClick(m_frame->trvObject->viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
    }
    ASSERT_EQ(m_frame->trvObject->selectedItems().size(), 2);
    PressEnterIn(m_frame->trvObject);
    EXPECT_EQ(Control<TvlMemo>(m_frame, "txtSQL")->text(), "c1, c2");

    // An Enter pressed elsewhere and released over the tree inserts nothing.
    Control<TvlMemo>(m_frame, "txtSQL")->clear();
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(m_frame->trvObject, &release);
    EXPECT_EQ(Control<TvlMemo>(m_frame, "txtSQL")->text(), "");
}

TEST_F(MemoFrameTest, Issue22_TableOfAnotherDatabaseIsSchemaQualifiedAndQuoted)
{
    Control<QComboBox>(m_frame, "cmbTree")->setCurrentIndex(0);
    emit Control<QComboBox>(m_frame, "cmbTree")->activated(0);
    QTreeWidgetItem* tables = Tables(C_MYX);
    ASSERT_NE(tables, nullptr);
    EXPECT_EQ(Texts(tables), (QStringList{"other_t", "x y"}));
    m_frame->trvObject->clearSelection();
    Child(tables, "x y")->setSelected(true);
    m_frame->actInsertNodeText->trigger();
    EXPECT_EQ(Control<TvlMemo>(m_frame, "txtSQL")->text(), QuoteIdentifierIfNeeded(C_MYX) + "." + QuoteIdentifierIfNeeded("x y"));
    EXPECT_EQ(Control<TvlMemo>(m_frame, "txtSQL")->text(), C_MYX + ".`x y`");
}

TEST_F(MemoFrameTest, Issue22_CaretAndDropWorkInDisplayColumns)
{
    Control<TvlMemo>(m_frame, "txtSQL")->setText("ab");
    Control<TvlMemo>(m_frame, "txtSQL")->setCursorPosition(0, 2);
    const QPoint before = m_frame->CaretCell();
    m_frame->InsertTextAtCaret(QStringLiteral("名a"));
    EXPECT_EQ(Control<TvlMemo>(m_frame, "txtSQL")->text(), QStringLiteral("ab名a"));
    EXPECT_EQ(m_frame->CaretCell().x() - before.x(), 3);
    EXPECT_EQ(m_frame->StrByteLength(QStringLiteral("ｱ\t")), 2 + Control<TvlMemo>(m_frame, "txtSQL")->EditorProp().CaretTabSpaceCount);

    // Right of the line's end the row is padded; below the last line rows are appended.
    Control<TvlMemo>(m_frame, "txtSQL")->setText("ab");
    m_frame->DropTextAt("t", 0, 5);
    EXPECT_EQ(Control<TvlMemo>(m_frame, "txtSQL")->text(), "ab   t");
    m_frame->DropTextAt("u", 2, 1);
    EXPECT_EQ(Control<TvlMemo>(m_frame, "txtSQL")->text(), "ab   t\n\n u");
}

// Types as a user does: ASCII by keys, other text committed by the input method.
void TypeText(QWidget* Widget, const QString& Text)
{
    for (const QChar c : Text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(Widget, QString(c));
        } else {
            QInputMethodEvent e;
            e.setCommitString(QString(c));
            QApplication::sendEvent(Widget, &e);
        }
    }
}

TEST_F(MemoFrameTest, Issue22_ReverseLookupFindsNamesWithQuotesBackslashesAndKanji)
{
    // No error box may show: one that does fails the test and is closed.
    testsupport::DialogAnswers errors{QStringList{}};
    Control<QComboBox>(m_frame, "cmbList")->setCurrentIndex(0);
    for (const QString& search : {QStringLiteral("it's"), QStringLiteral("x\\"), QStringLiteral("名前")}) {
        Control<QLineEdit>(m_frame, "txtListSearch")->setFocus();
        Control<QLineEdit>(m_frame, "txtListSearch")->clear();
        TypeText(Control<QLineEdit>(m_frame, "txtListSearch"), search);
        QTest::keyClick(Control<QLineEdit>(m_frame, "txtListSearch"), Qt::Key_Return);
        QStringList found;
        for (int r = 0; r < Control<TvlListView>(m_frame, "lstObject")->topLevelItemCount(); ++r) {
            QTreeWidgetItem* it = Control<TvlListView>(m_frame, "lstObject")->topLevelItem(r);
            found << it->text(2) + "." + it->text(0) + "." + it->text(1);
        }
        if (search == "it's")
            EXPECT_EQ(found, (QStringList{C_MY + ".refs.it's", C_MYX + ".x y.it's"}));
        else
            EXPECT_EQ(found, QStringList{C_MY + ".refs." + search}) << search.toStdString();
    }
    // The wildcards typed by the user stay wildcards.
    Control<QLineEdit>(m_frame, "txtListSearch")->clear();
    TypeText(Control<QLineEdit>(m_frame, "txtListSearch"), "p_a%n");
    QTest::keyClick(Control<QLineEdit>(m_frame, "txtListSearch"), Qt::Key_Return);
    ASSERT_EQ(Control<TvlListView>(m_frame, "lstObject")->topLevelItemCount(), 1);
    EXPECT_EQ(Control<TvlListView>(m_frame, "lstObject")->topLevelItem(0)->text(1), "plain");

    // Enter on a selected item inserts its object, schema-qualified outside the login database.
    Control<TvlListView>(m_frame, "lstObject")->clearSelection();
    Control<QLineEdit>(m_frame, "txtListSearch")->clear();
    TypeText(Control<QLineEdit>(m_frame, "txtListSearch"), "it's");
    QTest::keyClick(Control<QLineEdit>(m_frame, "txtListSearch"), Qt::Key_Return);
    Control<TvlListView>(m_frame, "lstObject")->topLevelItem(0)->setSelected(true);
    Control<TvlListView>(m_frame, "lstObject")->topLevelItem(1)->setSelected(true);
    PressEnterIn(Control<TvlListView>(m_frame, "lstObject"));
    EXPECT_EQ(Control<TvlMemo>(m_frame, "txtSQL")->text(), "refs " + C_MYX + ".`x y`");
}

// The palette's TABLE folder of a second database lists every table the server's own list
// names, a system-versioned one too; the login database's table of that name stays out.
TEST_F(MemoFrameTest, Issue123_TableFolderListsSystemVersionedTables)
{
    for (const QString& sql : {QStringLiteral("CREATE TABLE %1.hist (id INT) WITH SYSTEM VERSIONING").arg(C_MYX),
                               QStringLiteral("CREATE TABLE %1.hist2 (id INT)").arg(C_MY),
                               QStringLiteral("CREATE VIEW %1.vw AS SELECT n FROM %1.other_t").arg(C_MYX)})
        ASSERT_EQ(m_admin->Exec(sql), QString()) << sql.toStdString();
    QStringList expected;
    for (const auto& row : m_admin->Query(QStringLiteral("SHOW FULL TABLES FROM %1 WHERE Table_type = 'BASE TABLE'").arg(C_MYX)))
        expected << row[0].value_or(QString());
    expected.sort();
    ASSERT_TRUE(expected.contains(QStringLiteral("hist"))) << expected.join(u',').toStdString();
    // Every database in the tree.
    Control<QComboBox>(m_frame, "cmbTree")->setCurrentIndex(0);
    emit Control<QComboBox>(m_frame, "cmbTree")->activated(0);
    QTreeWidgetItem* tables = Tables(C_MYX);
    ASSERT_NE(tables, nullptr);
    QStringList listed = Texts(tables);
    listed.sort();
    EXPECT_EQ(listed, expected);
}

// The reverse lookup on a server without usage tables: the views whose names match, with the
// tables their stored definitions join, and the views that call a matching function; the
// same-named view of the login database with its own table.
TEST_F(MemoFrameTest, Issue123_ReverseLookupFindsViewsByTheirDefinitions)
{
    for (const QString& sql : {
             QStringLiteral("CREATE TABLE %1.base1 (k INT)").arg(C_MYX),
             QStringLiteral("CREATE FUNCTION %1.fx() RETURNS INT DETERMINISTIC RETURN 1").arg(C_MYX),
             QStringLiteral("CREATE VIEW %1.vjoin AS SELECT 1 AS c FROM %1.other_t AS a JOIN (%1.`x y` b, %1.base1) "
                            "ON 1 = 1 LEFT JOIN %1.other_t c ON 1 = 1").arg(C_MYX),
             QStringLiteral("CREATE VIEW %1.vcall AS SELECT %1.fx() AS c FROM %1.base1").arg(C_MYX),
             QStringLiteral("CREATE VIEW %1.vjoin AS SELECT c1 FROM %1.t1").arg(C_MY),
         })
        ASSERT_EQ(m_admin->Exec(sql), QString()) << sql.toStdString();
    testsupport::DialogAnswers errors{QStringList{}};
    Control<QComboBox>(m_frame, "cmbList")->setCurrentIndex(0);
    auto* list = Control<TvlListView>(m_frame, "lstObject");
    const auto search = [&](const QString& Text) {
        SearchList(Text);
        QStringList rows;
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            const QTreeWidgetItem* it = list->topLevelItem(r);
            rows << QStringLiteral("%1(%2) %3(%4) %5")
                        .arg(it->text(0))
                        .arg(it->data(0, TfraMemo::ImageRole).toInt())
                        .arg(it->text(1))
                        .arg(it->data(1, TfraMemo::ImageRole).toInt())
                        .arg(it->text(2));
        }
        return rows;
    };
    // By the referenced name, as the server sorts them.
    EXPECT_EQ(search(QStringLiteral("vjoin")),
              (QStringList{"base1(46) vjoin(48) " + C_MYX, "other_t(46) vjoin(48) " + C_MYX,
                           "t1(46) vjoin(48) " + C_MY, "x y(46) vjoin(48) " + C_MYX}));
    EXPECT_EQ(search(QStringLiteral("fx")), (QStringList{"fx(53) vcall(48) " + C_MYX}));
    EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join(u'\n').toStdString();
}

// Tables whose names differ only by case, generated in the second database with a view that
// joins them all, beside a same-named decoy table in the login one: the reverse lookup by the
// view's name gives a row for each table the view reads, and by a column's name a row for each
// table holding it, as the catalog read by a second session and compared exactly names them.
TEST_F(MemoFrameTest, Issue155_ReverseLookupKeepsNamesThatDifferOnlyByCase)
{
    const testsupport::PropertyCases run("MemoFrameTest.Issue155_ReverseLookupKeepsNamesThatDifferOnlyByCase", 155);
    const std::vector<std::uint32_t> seeds = run.Seeds(20, 1);
    std::mt19937 random(seeds.front());
    SCOPED_TRACE(seeds.front());
    const QStringList tables = testsupport::CaseSpellings(random, 2 + int(random() % 2));
    const QString column = testsupport::CaseSpellings(random, 1).first();
    const QString view = testsupport::CaseSpellings(random, 1).first();
    QStringList sql;
    QStringList joined;
    for (const QString& table : tables) {
        sql << QStringLiteral("CREATE TABLE %1.`%2` (`%3` INT)").arg(C_MYX, table, column);
        joined << QStringLiteral("%1.`%2`").arg(C_MYX, table);
    }
    sql << QStringLiteral("CREATE VIEW %1.`%2` AS SELECT 1 AS one FROM %3").arg(C_MYX, view, joined.join(u','))
        << QStringLiteral("CREATE TABLE %1.`%2` (decoy INT)").arg(C_MY, tables.first());
    for (const QString& statement : sql)
        ASSERT_EQ(m_admin->Exec(statement), QString()) << statement.toStdString();
    testsupport::DialogAnswers errors{QStringList{}};
    Control<QComboBox>(m_frame, "cmbList")->setCurrentIndex(0);
    auto* list = Control<TvlListView>(m_frame, "lstObject");
    const auto search = [&](const QString& Text) {
        SearchList(Text);
        QStringList rows;
        for (int r = 0; r < list->topLevelItemCount(); ++r)
            rows << list->topLevelItem(r)->text(2) + u' ' + list->topLevelItem(r)->text(0) + u' '
                        + list->topLevelItem(r)->text(1);
        rows.sort();
        return rows.join(u'\n').toStdString();
    };
    QStringList reads;
    for (const QString& table : tables)
        reads << C_MYX + u' ' + table + u' ' + view;
    reads.sort();
    EXPECT_EQ(search(view), reads.join(u'\n').toStdString());
    QStringList holders;
    for (const auto& row : m_admin->Query(QStringLiteral("SELECT table_schema, table_name, column_name FROM "
                                                         "information_schema.columns WHERE table_schema IN ('%1', '%2')")
                                              .arg(C_MY, C_MYX)))
        if (row[2]->contains(column, Qt::CaseInsensitive))
            holders << *row[0] + u' ' + *row[1] + u' ' + *row[2];
    holders.sort();
    ASSERT_EQ(holders.size(), tables.size());
    EXPECT_EQ(search(column), holders.join(u'\n').toStdString());
    EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join(u'\n').toStdString();
}

TEST_F(MemoFrameTest, Issue22_CtrlSpaceInTheEditorCompletesAgainstTheWindowsConnection)
{
    Control<TvlMemo>(m_frame, "txtSQL")->setText("select * from t1 x where x.");
    Control<TvlMemo>(m_frame, "txtSQL")->setCursorPosition(0, 27);
    Control<TvlMemo>(m_frame, "txtSQL")->setFocus();
    QTest::keyClick(Control<TvlMemo>(m_frame, "txtSQL"), Qt::Key_Space, Qt::ControlModifier);
    auto* popup = qobject_cast<QTreeWidget*>(Control<TvlMemo>(m_frame, "txtSQL")->CodeAssist.data());
    ASSERT_NE(popup, nullptr);
    QStringList names;
    for (int i = 0; i < popup->topLevelItemCount(); ++i)
        names << popup->topLevelItem(i)->text(0);
    EXPECT_EQ(names, (QStringList{"*", "c1", "c2", "c3"}));
}

TEST(MemoFrameSql, Issue22_ReverseLookupStatementFor800)
{
    const QString in = QStringLiteral("in (binary convert(:S0 using utf8mb3),binary convert(:S1 using utf8mb3))");
    EXPECT_EQ(TfraMemo::ReferenceSQL(800, 2),
              " select 'VIEW' as obj_type, view_schema as obj_schema, view_name as obj_name, 'TABLE' as ref_obj_type,"
              " table_schema as ref_obj_schema, table_name as ref_obj_name from information_schema.view_table_usage"
              " where view_schema " + in + " and lower(view_name) like :PATTERN union all select 'VIEW', table_schema,"
              " table_name, 'FUNCTION', specific_schema, specific_name from information_schema.view_routine_usage"
              " where table_schema " + in + " and lower(specific_name) like :PATTERN union all"
              " select 'COLUMN' as obj_type, c.table_schema as obj_schema, c.column_name as obj_name,"
              " case when t.table_type = 'VIEW' then 'VIEW' else 'TABLE' end as ref_obj_type,"
              " c.table_schema as ref_obj_schema, c.table_name as ref_obj_name from information_schema.columns c"
              " inner join information_schema.tables t on binary c.table_schema = binary t.table_schema"
              " and binary c.table_name = binary t.table_name where c.table_schema " + in +
              " and lower(c.column_name) like :PATTERN order by 6");
    EXPECT_FALSE(TfraMemo::ReferenceSQL(507, 1).contains("view_table_usage"));
}

TEST_F(MemoFrameTest, Issue22_SaveAsProposesObjectNameAndWritesWithoutByteOrderMark)
{
    EXPECT_EQ(m_frame->DefaultScriptFileName(), "Script.sql");
    m_form->SetObjType(otTable);
    auto* db = new QComboBox(m_form.get());
    db->setObjectName("cmbDatabase");
    db->addItem("d");
    auto* name = new QLineEdit("t", m_form.get());
    name->setObjectName("txtName");
    EXPECT_EQ(m_frame->DefaultScriptFileName(), "d.t.sql");

    QTemporaryDir dir;
    Control<TvlMemo>(m_frame, "txtSQL")->setText(QStringLiteral("select '名前'"));
    struct Case {
        int encoding;
        QByteArray bytes;
    };
    const QString text = QStringLiteral("select '名前'");
    QByteArray utf16le(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    for (const Case& c : {Case{0, QByteArray("select '\x96\xbc\x91\x4f'")}, Case{3, utf16le}}) {
        G_Option.Encoding = c.encoding;
        Control<TvlMemo>(m_frame, "txtSQL")->setModified(true);
        const QString path = m_frame->SaveToFile(dir.filePath("x"), 1);
        EXPECT_EQ(path, dir.filePath("x.sql"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes) << c.encoding;
        EXPECT_FALSE(Control<TvlMemo>(m_frame, "txtSQL")->isModified());
    }
    EXPECT_EQ(m_frame->SaveToFile(dir.filePath("x.log"), 1), dir.filePath("x.log"));
    EXPECT_EQ(m_frame->SaveToFile(dir.filePath("y"), 2), dir.filePath("y.txt"));
}

TEST_F(MemoFrameTest, Issue112_PaletteIsCategoryPanelsOneExpandedAtATime)
{
    auto* group = Control<TvlCategoryGroup>(m_frame, "ctgToolPalette");
    QWidget* tree = Control<QWidget>(m_frame, "cpnlObjTree");
    QWidget* ref = Control<QWidget>(m_frame, "cpnlRefSearch");
    QWidget* conv = Control<QWidget>(m_frame, "cpnlConvert");
    ASSERT_EQ(group->Panels(), (QList<QWidget*>{tree, ref, conv}));
    auto expanded = [&] {
        QList<QWidget*> open;
        for (QWidget* p : group->Panels())
            if (group->IsExpanded(p))
                open << p;
        return open;
    };
    // The frame opens on the object tree; the other headers stay in view below it.
    EXPECT_EQ(expanded(), QList<QWidget*>{tree});
    EXPECT_TRUE(m_frame->trvObject->isVisible());
    EXPECT_TRUE(group->Header(conv)->isVisible());

    // A header's click expands its panel and collapses the one that was open.
    QTest::mouseClick(group->Header(ref), Qt::LeftButton);
    EXPECT_EQ(expanded(), QList<QWidget*>{ref});
    EXPECT_TRUE(Control<TvlListView>(m_frame, "lstObject")->isVisible());
    EXPECT_FALSE(m_frame->trvObject->isVisible());
    // The open panel takes the group less the two other headers and 8 pixels.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ref->height() == group->height() - 2 * group->HeaderHeight() - 8; }))
        << ref->height() << " of " << group->height();
    EXPECT_EQ(ref->y() + ref->height() + 4, conv->y());

    // A click on the open panel's header collapses it: only the headers are left.
    QTest::mouseClick(group->Header(ref), Qt::LeftButton);
    EXPECT_TRUE(expanded().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ref->height() == group->HeaderHeight(); })) << ref->height();

    // Showing the frame again opens the tree alone.
    QTest::mouseClick(group->Header(conv), Qt::LeftButton);
    m_frame->ShowData();
    EXPECT_EQ(expanded(), QList<QWidget*>{tree});
}

TEST_F(MemoFrameTest, Issue112_CtrlZAndCtrlYInThePaletteUndoAndRedoInTheEditor)
{
    auto* memo = Control<TvlMemo>(m_frame, "txtSQL");
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("select 1"));
    QTreeWidgetItem* t1 = Child(Tables(C_MY), "t1");
    ASSERT_NE(t1, nullptr);
    QTreeWidget* tree = m_frame->trvObject;

    // Nothing selected in the tree: the keys leave the editor alone.
    tree->clearSelection();
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->text(), QStringLiteral("select 1"));

    t1->setSelected(true);
    QTest::keyClick(tree, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->text(), QString());
    EXPECT_EQ(QApplication::focusWidget(), tree);
    QTest::keyClick(tree, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(memo->text(), QStringLiteral("select 1"));
    EXPECT_EQ(QApplication::focusWidget(), tree);

    // The same from the reverse-lookup list, with an item selected.
    QTest::mouseClick(Control<QToolButton>(m_frame, "cpnlRefSearchHeader"), Qt::LeftButton);
    auto* search = Control<QLineEdit>(m_frame, "txtListSearch");
    search->setFocus();
    search->clear();
    QTest::keyClicks(search, QStringLiteral("c1"));
    QTest::keyClick(search, Qt::Key_Return);
    auto* list = Control<TvlListView>(m_frame, "lstObject");
    ASSERT_GE(list->topLevelItemCount(), 1);
    list->topLevelItem(0)->setSelected(true);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->text(), QString());
    EXPECT_EQ(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(memo->text(), QStringLiteral("select 1"));
}

TEST_F(MemoFrameTest, Issue22_PaletteWidthAndCtrlWheelFontSize)
{
    m_frame->actHidePaletteExecute();
    EXPECT_TRUE(Control<QWidget>(m_frame, "pnlToolPalette")->isHidden());
    m_frame->actShowPaletteExecute();
    EXPECT_FALSE(Control<QWidget>(m_frame, "pnlToolPalette")->isHidden());
    Control<QSpinBox>(m_frame, "spnFontSize")->setValue(50);
    QWheelEvent up(QPointF(10, 10), m_frame->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_frame, &up);
    EXPECT_EQ(Control<QSpinBox>(m_frame, "spnFontSize")->value(), 50);
    EXPECT_EQ(Control<TvlMemo>(m_frame, "txtSQL")->EditorProp().FontSize, 50);
    Control<QSpinBox>(m_frame, "spnFontSize")->setValue(6);
    QWheelEvent down(QPointF(10, 10), m_frame->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_frame, &down);
    EXPECT_EQ(Control<QSpinBox>(m_frame, "spnFontSize")->value(), 6);
}


// The item of a tree or list under the mouse: clicked, right-clicked or double-clicked by the
// mouse as a user does.
QPoint ItemCentre(QTreeWidget* Tree, QTreeWidgetItem* Item)
{
    Tree->scrollToItem(Item);
    return Tree->visualItemRect(Item).center();
}

// A right click as the window system gives it: the press (which selects), then the request
// for the context menu at the same point.
void RightClick(QTreeWidget* Tree, const QPoint& At, Qt::KeyboardModifiers Keys = {})
{
    QTest::mouseClick(Tree->viewport(), Qt::RightButton, Keys, At);
    QContextMenuEvent e(QContextMenuEvent::Mouse, At, Tree->viewport()->mapToGlobal(At), Keys);
    QApplication::sendEvent(Tree->viewport(), &e);
}

QMenu* ShownPopup()
{
    EXPECT_TRUE(QTest::qWaitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Picks the entry Text of the pop-up menu showing now.
void ChooseFromPopup(const QString& Text)
{
    QMenu* menu = ShownPopup();
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions()) {
        if (a->text() == Text) {
            ASSERT_TRUE(a->isEnabled()) << Text.toStdString();
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return;
        }
    }
    ADD_FAILURE() << "no menu entry " << Text.toStdString();
    menu->close();
}

TEST_F(MemoFrameTest, Issue22_OpenDefinitionFromTheTreeMenuAndByDoubleClickInTheList)
{
    QTreeWidgetItem* t1 = Child(Tables(C_MY), "t1");
    t1->setExpanded(true);
    // A column opens its table; right click selects the node it lands on.
    RightClick(m_frame->trvObject, ItemCentre(m_frame->trvObject, Child(t1, "c2")));
    ChooseFromPopup(QStringLiteral("定義情報を開く(&O)"));
    ASSERT_EQ(m_conn->Opened, QStringList{QStringLiteral("46 %1 t1 0 0 0 []").arg(C_MY)});

    // Two nodes selected: the menu offers no definition to open.
    Child(t1, "c1")->setSelected(true);
    RightClick(m_frame->trvObject, ItemCentre(m_frame->trvObject, Child(t1, "c3")), Qt::ControlModifier);
    QMenu* menu = ShownPopup();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(m_frame->actOpenDefineForTree->isEnabled());
    EXPECT_TRUE(m_frame->actInsertNodeText->isEnabled());
    menu->close();

    // A double click on a found column opens the table that holds it, in its own database.
    QTest::mouseClick(Control<QToolButton>(m_frame, "cpnlRefSearchHeader"), Qt::LeftButton);
    Control<QComboBox>(m_frame, "cmbList")->setCurrentIndex(0);
    Control<QLineEdit>(m_frame, "txtListSearch")->setFocus();
    Control<QLineEdit>(m_frame, "txtListSearch")->clear();
    QTest::keyClicks(Control<QLineEdit>(m_frame, "txtListSearch"), "it's");
    QTest::keyClick(Control<QLineEdit>(m_frame, "txtListSearch"), Qt::Key_Return);
    auto* list = Control<TvlListView>(m_frame, "lstObject");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    QApplication::processEvents();   // the page just shown gets its size
    const QPoint at = ItemCentre(list, list->topLevelItem(1));
    ASSERT_TRUE(list->viewport()->rect().contains(at));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(m_conn->Opened.value(1), QStringLiteral("46 %1 x y 0 0 0 []").arg(C_MYX));
}

TEST_F(MemoFrameTest, Issue22_ExpandAllReadsEveryLevelAfterAskingAndCollapseAllClosesThem)
{
    QTreeWidgetItem* db = DbNode(C_MY);
    m_frame->trvObject->clearSelection();
    db->setSelected(true);
    {
        // Declined: nothing is read.
        testsupport::DialogAnswers answers{QStringList{"No"}};
        m_frame->actTreeExpandAllNode->trigger();
        EXPECT_EQ(answers.Answered(), 1);
    }
    EXPECT_EQ(db->child(0)->child(0)->text(0), "dummy");
    {
        testsupport::DialogAnswers answers{QStringList{"Yes"}};
        m_frame->actTreeExpandAllNode->trigger();
    }
    QTreeWidgetItem* t1 = Child(db->child(0), "t1");
    ASSERT_NE(t1, nullptr);
    EXPECT_TRUE(t1->isExpanded());
    EXPECT_EQ(Texts(t1), (QStringList{"c1", "c2", "c3"}));
    EXPECT_EQ(Texts(Child(db->child(0), "refs")).size(), 4);
    EXPECT_TRUE(db->child(3)->isExpanded());   // an empty FUNCTION folder: read, nothing under it

    m_frame->actTreeCollapseAllNode->trigger();
    EXPECT_FALSE(db->isExpanded());
    EXPECT_FALSE(db->child(0)->isExpanded());
    EXPECT_FALSE(t1->isExpanded());
}

TEST_F(MemoFrameTest, Issue22_ChoosingTheConfiguredSetAsksForItsDatabases)
{
    auto* cmb = Control<QComboBox>(m_frame, "cmbTree");
    ASSERT_EQ(cmb->currentIndex(), 1);
    auto choose = [&](bool Ok) {
        testsupport::AnswerModal([Ok](QWidget* dlg) {
            auto* names = dlg->findChild<QListWidget*>(QStringLiteral("chkDatabaseList"));
            ASSERT_NE(names, nullptr);
            for (int i = 0; i < names->count(); ++i)
                if (names->item(i)->text() == C_MYX)
                    names->item(i)->setCheckState(Qt::Checked);
            testsupport::ClickButton(dlg, Ok ? QStringLiteral("btnOk") : QStringLiteral("btnCancel"));
        });
        cmb->setFocus();
        QTest::keyClick(cmb, Qt::Key_Down);   // from "ログインデータベース" to "設定"
    };
    // Cancelled: the combo goes back and the tree stays.
    choose(false);
    EXPECT_EQ(cmb->currentIndex(), 1);
    EXPECT_EQ(Texts(m_frame->trvObject->topLevelItem(0)), QStringList{C_MY});

    choose(true);
    EXPECT_EQ(cmb->currentIndex(), 2);
    EXPECT_EQ(Texts(m_frame->trvObject->topLevelItem(0)), QStringList{C_MYX});
    ASSERT_TRUE(G_Registry->OpenKey(C_REG_ROOT + QStringLiteral("\\EDITOR"), false));
    EXPECT_EQ(G_Registry->ReadInteger(QStringLiteral("SchemaDisp")), 2);
    G_Registry->CloseKey();

    // The reverse lookup's "設定" searches the same set.
    QApplication::setActiveWindow(m_form.get());
    Control<QComboBox>(m_frame, "cmbList")->setCurrentIndex(2);
    Control<QLineEdit>(m_frame, "txtListSearch")->setFocus();
    QTest::keyClicks(Control<QLineEdit>(m_frame, "txtListSearch"), "it's");
    QTest::keyClick(Control<QLineEdit>(m_frame, "txtListSearch"), Qt::Key_Return);
    ASSERT_EQ(Control<TvlListView>(m_frame, "lstObject")->topLevelItemCount(), 1);
    EXPECT_EQ(Control<TvlListView>(m_frame, "lstObject")->topLevelItem(0)->text(2), C_MYX);
}

TEST_F(MemoFrameTest, Issue22_HeaderButtonsRunTheMainWindowsCommandsAndStayDisabledWithoutThem)
{
    FakeMainWindow main;
    int undone = 0;
    auto* undo = new QAction(QStringLiteral("元に戻す(&U)"), &main);
    undo->setObjectName(QStringLiteral("actEditUndo"));
    QObject::connect(undo, &QAction::triggered, [&] { ++undone; });
    m_frame->ShowData();

    QTest::mouseClick(Control<QToolButton>(m_frame, "btnUndo"), Qt::LeftButton);
    EXPECT_EQ(undone, 1);
    undo->setEnabled(false);
    EXPECT_FALSE(Control<QToolButton>(m_frame, "btnUndo")->isEnabled());
    // Commands the main window does not have yet.
    EXPECT_FALSE(Control<QToolButton>(m_frame, "btnRedo")->isEnabled());
    EXPECT_FALSE(Control<QToolButton>(m_frame, "btnOpenEditOption")->isEnabled());

    // The editor options command, once the main window has it, opens from the frame; the
    // frame's size box then shows what the options gave its editor.
    auto* option = new QAction(QStringLiteral("エディタオプション(&E)..."), &main);
    option->setObjectName(QStringLiteral("actToolEditorOption"));
    option->setEnabled(false);
    QObject::connect(option, &QAction::triggered, [&] {
        TvlMemoProp prop = Control<TvlMemo>(m_frame, "txtSQL")->EditorProp();
        prop.FontSize = 17;
        Control<TvlMemo>(m_frame, "txtSQL")->AssignEditorProp(prop);
    });
    m_frame->ShowData();
    EXPECT_FALSE(Control<QToolButton>(m_frame, "btnOpenEditOption")->isEnabled());
    option->setEnabled(true);
    ASSERT_TRUE(Control<QToolButton>(m_frame, "btnOpenEditOption")->isEnabled());
    QTest::mouseClick(Control<QToolButton>(m_frame, "btnOpenEditOption"), Qt::LeftButton);
    EXPECT_EQ(Control<QSpinBox>(m_frame, "spnFontSize")->value(), 17);
}

TEST_F(MemoFrameTest, Issue22_ConversionPanelCopiesSourceAndRestoresSql)
{
    auto* memo = Control<TvlMemo>(m_frame, "txtSQL");
    auto* rule = Control<QComboBox>(m_frame, "cmbRule");
    ASSERT_EQ(rule->count(), 11);
    rule->setCurrentIndex(2);
    emit rule->activated(2);   // "VB.net"
    EXPECT_EQ(Control<QLineEdit>(m_frame, "txtRowSt")->text(), "sql = sql & ");

    // A selection over part of two lines converts both whole lines and shows them selected.
    memo->setText("select \"a\"\nfrom t\nwhere 1");
    memo->setSelection(0, 3, 1, 2);
    {
        testsupport::DialogAnswers answers{QStringList{"OK"}};
        QTest::mouseClick(Control<QPushButton>(m_frame, "btnSource"), Qt::LeftButton);
        EXPECT_EQ(answers.Texts.value(0),
                  QStringLiteral("エディタの文字列をソース化してクリップボードへ転送しました。"));
    }
    EXPECT_EQ(QApplication::clipboard()->text(), "sql = sql & \" select \"\"a\"\"\"\r\nsql = sql & \" from t\"");
    EXPECT_EQ(memo->selectedText(), "select \"a\"\nfrom t");

    // Back to SQL, the whole text: the escapes undone, the added blank kept.
    memo->setText(QApplication::clipboard()->text().replace("\r\n", "\n"));
    QTest::mouseClick(Control<QPushButton>(m_frame, "btnSQL"), Qt::LeftButton);
    EXPECT_EQ(memo->text(), " select \"a\"\n from t");
    EXPECT_EQ(memo->selectedText(), memo->text());

    // Perl: what Perl would interpolate is escaped, and undone on the way back.
    rule->setCurrentIndex(9);
    emit rule->activated(9);
    memo->setText("select '@v', '$x'");
    {
        testsupport::DialogAnswers answers{QStringList{"OK"}};
        QTest::mouseClick(Control<QPushButton>(m_frame, "btnSource"), Qt::LeftButton);
    }
    EXPECT_EQ(QApplication::clipboard()->text(), "$sql = $sql . \" select '\\@v', '\\$x'\";");
    memo->setText(QApplication::clipboard()->text());
    QTest::mouseClick(Control<QPushButton>(m_frame, "btnSQL"), Qt::LeftButton);
    EXPECT_EQ(memo->text(), " select '@v', '$x'");
}

TEST_F(MemoFrameTest, Issue22_UserRuleAddedFromThePanelIsStoredAndReadBack)
{
    auto* rule = Control<QComboBox>(m_frame, "cmbRule");
    EXPECT_FALSE(Control<QToolButton>(m_frame, "btnRuleDel")->isEnabled());
    Control<QLineEdit>(m_frame, "txtRowSt")->setText("q += ");
    Control<QLineEdit>(m_frame, "txtStrChar")->setText("`");
    {
        testsupport::DialogAnswers answers([](QWidget* dlg) {
            if (auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("Edit")))
                edit->setText(QStringLiteral("自作"));
            testsupport::ClickButton(dlg, QStringLiteral("OK"));
        });
        QTest::mouseClick(Control<QToolButton>(m_frame, "btnRuleAdd"), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return answers.Answered() == 2; }));   // the name, then "ルールを追加しました。"
    }
    EXPECT_EQ(rule->count(), 12);
    EXPECT_EQ(rule->currentText(), QStringLiteral("自作"));
    EXPECT_TRUE(Control<QToolButton>(m_frame, "btnRuleDel")->isEnabled());

    // Another frame's loading reads the slot and the selection from the store.
    rule->setCurrentIndex(0);
    emit rule->activated(0);
    rule->setCurrentIndex(11);
    emit rule->activated(11);
    Control<QLineEdit>(m_frame, "txtRowSt")->clear();
    m_frame->ShowData();
    EXPECT_EQ(rule->count(), 12);
    EXPECT_EQ(rule->currentIndex(), 11);
    EXPECT_EQ(Control<QLineEdit>(m_frame, "txtRowSt")->text(), "q += ");
    EXPECT_EQ(Control<QLineEdit>(m_frame, "txtStrChar")->text(), "`");
}


// A drag from the tree to the editor as the mouse makes it: press on a node, move past the
// drag distance (the tree starts a QDrag), move over the editor and release there. Only a
// platform that carries a drag can run it: the offscreen one ends every drag at once, so the
// program's ctest list runs this test a second time on X (Xvfb).
TEST_F(MemoFrameTest, Issue22_RealDragFromTheTreeDropsAtTheCellUnderTheMouse)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        GTEST_SKIP() << "the offscreen platform carries no drag; run under X (ctest runs it under Xvfb)";
    auto* memo = Control<TvlMemo>(m_frame, "txtSQL");
    memo->setText("ab\ncd");
    QTreeWidgetItem* tables = Tables(C_MY);
    QTreeWidgetItem* t1 = Child(tables, "t1");
    ASSERT_NE(t1, nullptr);
    m_frame->trvObject->clearSelection();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
    const QPoint from = ItemCentre(m_frame->trvObject, t1);
    QTest::mouseClick(m_frame->trvObject->viewport(), Qt::LeftButton, {}, from);
    ASSERT_EQ(m_frame->trvObject->selectedItems().size(), 1);

    // Row 1, six cells in: right of "cd", so the row is padded up to there.
    QWidget* target = memo->viewport();
    const int pos1 = int(memo->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, 1L));
    const int charWidth = int(memo->SendScintilla(QsciScintilla::SCI_TEXTWIDTH, 0UL, "x"));
    const QPoint to(int(memo->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, long(pos1))) + 6 * charWidth,
                    int(memo->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, long(pos1))) +
                        memo->textHeight(1) / 2);
    const QPoint mid = target->mapFromGlobal(m_frame->trvObject->viewport()->mapToGlobal(from)) / 2 + to / 2;
    ASSERT_TRUE(testsupport::RealDrag(m_frame->trvObject->viewport(), from, QPoint(0, 10), target,
                                      {mid, to - QPoint(3, 0), to}));
    (void)QTest::qWaitFor([&] { return memo->text() == "ab\ncd    t1"; }, 20000);
    EXPECT_EQ(memo->text(), "ab\ncd    t1");
    EXPECT_EQ(m_frame->CaretCell(), QPoint(8, 1));
    EXPECT_TRUE(m_frame->trvObject->selectedItems().isEmpty());   // a drop from the tree clears it
}

}  // namespace
