#include "connections/fobjectfixture.h"

#include "connections/fproject.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "core/wherehistory.h"
#include "mainwin/fmain.h"
#include "support/control.h"
#include "ui/vlctrls.h"

#include <QApplication>
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItemIterator>

#include <map>

using testsupport::Control;

namespace {

class ObjectListTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped())
            return;
        m_second = m_database + QStringLiteral("_b");
        // Equal to the first scratch name as a LIKE pattern ("_" matches "x"), never listed.
        m_lookAlike = m_database;
        m_lookAlike[m_lookAlike.lastIndexOf(QLatin1Char('_'))] = QLatin1Char('x');
        CreateDatabase(m_second);
        CreateDatabase(m_lookAlike);
        ShowEveryNode();
        G_Option.TreeSort = 0;
        G_Option.UserFirst = false;
        G_Option.Find = true;
        G_Option.FindAuto = true;
        G_Option.Progress = false;
    }

    void CreateObjects()
    {
        const QString a = QStringLiteral("`%1`.").arg(m_database);
        const QString b = QStringLiteral("`%1`.").arg(m_second);
        for (const QString& sql : {
                 QStringLiteral("create table %1t_parent (id int primary key, code varchar(10), unique key uk_code (code), constraint ck_id check (id > 0)) engine=InnoDB comment 'parent'"),
                 QStringLiteral("create table %1t_child (id int primary key, parent_id int, key idx_parent (parent_id), constraint fk_parent foreign key (parent_id) references t_parent (id)) engine=InnoDB"),
                 QStringLiteral("create view %1v_upd as select id, code from t_parent"),
                 QStringLiteral("create view %1v_sum as select count(*) as n from t_parent"),
                 QStringLiteral("create trigger %1trg_child before insert on t_child for each row set new.id = new.id"),
                 QStringLiteral("create procedure %1p_one() comment 'proc' select 1"),
                 QStringLiteral("create function %1f_one() returns int deterministic return 1"),
             }) {
            Admin(QStringLiteral("use `%1`").arg(m_database));
            Admin(sql.arg(a));
        }
        Admin(QStringLiteral("use `%1`").arg(m_second));
        Admin(QStringLiteral("create table %1other_t (id int primary key) engine=InnoDB").arg(b));
        Admin(QStringLiteral("create view %1v_other as select 1 as one").arg(b));
        Admin(QStringLiteral("create procedure %1p_other() select 1").arg(b));
        Admin(QStringLiteral("create table `%1`.t_parent (id int primary key)").arg(m_lookAlike));
    }

    void SetShownDatabases(TfrmObject* w, const QStringList& names)
    {
        ASSERT_TRUE(G_Registry->OpenKey(C_REG_ROOT + QStringLiteral("\\OBJECTTREE\\") + w->SID(), true));
        G_Registry->WriteString(QStringLiteral("Database"), names.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        G_Registry->CloseKey();
    }

    /// The list's rows as lines of caption, image index and every sub-item, scratch names and
    /// times replaced by placeholders, in text order (rows of equal name come from either schema).
    QStringList Rows(TfrmObject* w)
    {
        static const QRegularExpression time(QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"));
        QStringList lines;
        for (int i = 0; i < Control<TvlListView>(w, "lstObject")->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = Control<TvlListView>(w, "lstObject")->topLevelItem(i);
            QStringList cells{item->text(0), item->data(0, Qt::UserRole + 1).toString()};
            for (int c = 1; c < item->columnCount(); ++c)
                cells << item->text(c);
            QString line = cells.join(QLatin1Char('|'));
            line.replace(m_second, QStringLiteral("<db2>")).replace(m_database, QStringLiteral("<db1>"));
            line.replace(time, QStringLiteral("<time>"));
            lines << line;
        }
        lines.sort();
        return lines;
    }

    QTreeWidgetItem* FindNode(TfrmObject* w, const QStringList& path)
    {
        QTreeWidgetItem* node = Control<TvlTreeView>(w, "lstTree")->topLevelItem(0);
        for (const QString& text : path) {
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; node && i < node->childCount(); ++i) {
                if (node->child(i)->text(0) == text)
                    next = node->child(i);
            }
            node = next;
        }
        return node;
    }

    QStringList TreeTexts(TfrmObject* w)
    {
        QStringList texts;
        QTreeWidgetItem* root = Control<TvlTreeView>(w, "lstTree")->topLevelItem(0);
        for (int i = 0; root && i < root->childCount(); ++i)
            texts << root->child(i)->text(0);
        return texts;
    }

    void Show(TfrmObject* w, QTreeWidgetItem* node)
    {
        ASSERT_NE(node, nullptr);
        Control<TvlTreeView>(w, "lstTree")->setCurrentItem(node);
        w->ShowObject(false);
    }

    /// A right click into the list, as the user opens the object actions' menu: the window
    /// brings the actions up to date first. The menu is closed again.
    void OpenListMenu(TfrmObject* w)
    {
        QWidget* viewport = Control<TvlListView>(w, "lstObject")->viewport();
        const QPoint at(2, 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &event);
        QMenu* menu = Control<QMenu>(w, "mnuObject");
        EXPECT_TRUE(menu->isVisible());
        menu->hide();
    }

    QString m_second;
    QString m_lookAlike;
};

QString GoldenPath()
{
    return QStringLiteral(VLM_FIXTURES_DIR "/objectlist.golden");
}

}  // namespace

// Every node kind, with and without the detail columns, listed from the two scratch databases.
TEST_F(ObjectListTest, ListsMatchTheGoldenFile)
{
    CreateObjects();
    TfrmObject* w = OpenWindow();
    SetShownDatabases(w, {m_database, m_second});
    w->Disp = 2;

    QStringList out;
    const auto dump = [&](const QString& label, QTreeWidgetItem* node) {
        Show(w, node);
        out << QStringLiteral("== ") + label + QStringLiteral(" [") + w->FViewType + QStringLiteral("]");
        out << Rows(w);
    };
    const QStringList types{"TABLE", "INDEX", "VIEW", "PROCEDURE", "FUNCTION", "TRIGGER", "CONSTRAINT"};
    for (bool detailed : {false, true}) {
        G_Option.TreeData = detailed;
        const QString d = detailed ? QStringLiteral("detailed ") : QStringLiteral("plain ");
        Control<QToolButton>(w, "btnTree1")->click();
        (void)QTest::qWaitFor([&] { return TreeTexts(w) == QStringList({m_database, m_second}); }, 20000);
        EXPECT_EQ(TreeTexts(w), QStringList({m_database, m_second}));
        dump(d + "server", Control<TvlTreeView>(w, "lstTree")->topLevelItem(0));
        dump(d + "database db1", FindNode(w, {m_database}));
        for (const QString& t : types)
            dump(d + "db1 / " + t, FindNode(w, {m_database, t}));
        Control<QToolButton>(w, "btnTree2")->click();
        (void)QTest::qWaitFor([&] { return TreeTexts(w) == types; }, 20000);
        EXPECT_EQ(TreeTexts(w), types);
        for (const QString& t : types)
            dump(d + t, FindNode(w, {t}));
        for (const QString& t : types)
            dump(d + t + " / db2", FindNode(w, {t, m_second}));
    }
    const QString text = out.join(QLatin1Char('\n')) + QLatin1Char('\n');
    EXPECT_FALSE(text.contains(m_lookAlike)) << "a LIKE-alike schema leaked into a list";

    QFile golden(GoldenPath());
    if (qEnvironmentVariableIsSet("VLM_UPDATE_GOLDEN")) {
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
        golden.write(text.toUtf8());
        return;
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << GoldenPath().toStdString();
    const QStringList expected = QString::fromUtf8(golden.readAll()).split(QLatin1Char('\n'));
    const QStringList actual = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i)
        ASSERT_EQ(actual.value(i), expected.value(i)) << "line " << i + 1;
}

// Two databases whose names differ only by case, holding the same objects: each list of both
// names every index, constraint and view once per database, as the server's own SHOW
// statements and its catalog, read by a second session, give them.
TEST_F(ObjectListTest, Issue155_DatabasesThatDifferOnlyByCaseListEachObjectOnce)
{
    const QStringList twins{m_database + QStringLiteral("_case"), m_database + QStringLiteral("_CASE")};
    for (const QString& db : twins) {
        CreateDatabase(db);
        Admin(QStringLiteral("create table `%1`.t (id int primary key, v int, key ix (v), constraint ck check (v > 0))").arg(db));
        Admin(QStringLiteral("create view `%1`.vw as select id from `%1`.t").arg(db));
    }
    TfrmObject* w = OpenWindow();
    SetShownDatabases(w, twins);
    w->Disp = 2;
    Control<QToolButton>(w, "btnTree2")->click();
    QStringList expected[3];
    for (const QString& db : twins) {
        for (const QString& row : ObjectWindowTest::Rows(QStringLiteral("show index from `%1`.t").arg(db)))
            if (row.section(u'|', 3, 3) == QLatin1String("1"))
                expected[0] << row.section(u'|', 2, 2);
        for (const QString& row : ObjectWindowTest::Rows(QStringLiteral("select constraint_name from information_schema.table_constraints "
                                                      "where table_schema = '%1'").arg(db)))
            expected[1] << row;
        for (const QString& row : ObjectWindowTest::Rows(QStringLiteral("show full tables from `%1` where Table_type = 'VIEW'").arg(db)))
            expected[2] << row.section(u'|', 0, 0);
    }
    const QStringList types{QStringLiteral("INDEX"), QStringLiteral("CONSTRAINT"), QStringLiteral("VIEW")};
    for (bool detailed : {false, true}) {
        G_Option.TreeData = detailed;
        for (int t = 0; t < types.size(); ++t) {
            SCOPED_TRACE((types[t] + (detailed ? QStringLiteral(" detailed") : QString())).toStdString());
            Show(w, FindNode(w, {types[t]}));
            QStringList listed;
            for (int i = 0; i < Control<TvlListView>(w, "lstObject")->topLevelItemCount(); ++i)
                listed << Control<TvlListView>(w, "lstObject")->topLevelItem(i)->text(0);
            listed.sort();
            expected[t].sort();
            EXPECT_EQ(listed.join(u',').toStdString(), expected[t].join(u',').toStdString());
        }
    }
}

TEST_F(ObjectListTest, LevelOptionsAndLoginDatabaseFilter)
{
    CreateObjects();
    TfrmObject* w = OpenWindow();
    Control<QComboBox>(w, "cmbTree")->setCurrentIndex(1);
    Control<QComboBox>(w, "cmbTree")->activated(1);
    EXPECT_EQ(w->Disp, 1);
    EXPECT_EQ(TreeTexts(w), QStringList({m_database}));
    G_Option.ShowLevel0 = false;
    Show(w, Control<TvlTreeView>(w, "lstTree")->topLevelItem(0));
    EXPECT_EQ(Control<TvlListView>(w, "lstObject")->columnCount(), 0);
    G_Option.ShowLevel0 = true;
    Show(w, Control<TvlTreeView>(w, "lstTree")->topLevelItem(0));
    EXPECT_GT(Control<TvlListView>(w, "lstObject")->topLevelItemCount(), 0);
    for (const QString& row : Rows(w))
        EXPECT_TRUE(row.contains(QStringLiteral("|<db1>|"))) << row.toStdString();
    G_Option.ShowLevel1 = false;
    Show(w, FindNode(w, {m_database}));
    EXPECT_EQ(Control<TvlListView>(w, "lstObject")->topLevelItemCount(), 0);
}

TEST_F(ObjectListTest, ColumnWidthsComeBackPerLayout)
{
    CreateObjects();
    TfrmObject* w = OpenWindow();
    Show(w, FindNode(w, {m_database, QStringLiteral("CONSTRAINT")}));
    EXPECT_EQ(Control<TvlListView>(w, "lstObject")->columnWidth(4), 140);  // the layout's default
    Control<TvlListView>(w, "lstObject")->setColumnWidth(4, 222);
    Show(w, FindNode(w, {m_database, QStringLiteral("TABLE")}));
    EXPECT_EQ(Control<TvlListView>(w, "lstObject")->columnWidth(4), 160);
    Show(w, FindNode(w, {m_database, QStringLiteral("CONSTRAINT")}));
    EXPECT_EQ(Control<TvlListView>(w, "lstObject")->columnWidth(4), 222);
}

TEST_F(ObjectListTest, UserFirstPutsTheLoginDatabaseFirst)
{
    G_Option.UserFirst = true;
    G_Option.TreeSort = 1;
    TfrmObject* w = OpenWindow();
    EXPECT_TRUE(Control<QToolButton>(w, "btnTree2")->isChecked());
    EXPECT_FALSE(w->IsTreeDown());
    QTreeWidgetItem* tables = FindNode(w, {QStringLiteral("TABLE")});
    ASSERT_NE(tables, nullptr);
    ASSERT_GT(tables->childCount(), 2);
    EXPECT_EQ(tables->child(0)->text(0), m_database);
    EXPECT_EQ(tables->child(0)->data(0, Qt::UserRole + 1).toInt(), 1);
    EXPECT_EQ(tables->child(1)->data(0, Qt::UserRole + 1).toInt(), 2);
    for (int i = 2; i < tables->childCount(); ++i)
        EXPECT_LE(tables->child(i - 1)->text(0).compare(tables->child(i)->text(0), Qt::CaseInsensitive), 0);
}

TEST_F(ObjectListTest, NameFilterMatchesAnywhereAndKeepsNewestFirst)
{
    CreateObjects();
    TfrmObject* w = OpenWindow();
    QTreeWidgetItem* tables = FindNode(w, {m_database, QStringLiteral("TABLE")});
    struct Case {
        const char* text;
        QStringList names;
    };
    const Case cases[] = {
        {"ARE", {"t_parent"}},      // in the middle, any letter case
        {"t_%", {"t_child", "t_parent"}},
        {"child", {"t_child"}},
        {"ARE", {"t_parent"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Control<TvlComboBox>(w, "cmbFind")->setEditText(QString::fromUtf8(c.text));
        Show(w, tables);
        QStringList names;
        for (int i = 0; i < Control<TvlListView>(w, "lstObject")->topLevelItemCount(); ++i)
            names << Control<TvlListView>(w, "lstObject")->topLevelItem(i)->text(0);
        EXPECT_EQ(names, c.names);
    }
    QStringList history;
    for (int i = 0; i < Control<TvlComboBox>(w, "cmbFind")->count(); ++i)
        history << Control<TvlComboBox>(w, "cmbFind")->itemText(i);
    EXPECT_EQ(history, QStringList({"ARE", "child", "t_%"}));
    QStringList stored;
    LoadWhereHistory(QStringLiteral("%"), QStringLiteral("%"), stored);
    EXPECT_EQ(stored, history);

    // Typed and confirmed with Enter in the search field, as the user does.
    Control<TvlTreeView>(w, "lstTree")->setCurrentItem(tables);
    Control<TvlComboBox>(w, "cmbFind")->lineEdit()->clear();
    // The combo box holds the focus for its line edit, so the window system delivers keys to it.
    ASSERT_EQ(Control<TvlComboBox>(w, "cmbFind")->lineEdit()->focusProxy(), Control<TvlComboBox>(w, "cmbFind"));
    QTest::keyClicks(Control<TvlComboBox>(w, "cmbFind"), QStringLiteral("chi"));
    QTest::keyClick(Control<TvlComboBox>(w, "cmbFind"), Qt::Key_Return);
    ASSERT_EQ(Control<TvlListView>(w, "lstObject")->topLevelItemCount(), 1);
    EXPECT_EQ(Control<TvlListView>(w, "lstObject")->topLevelItem(0)->text(0), QStringLiteral("t_child"));
    EXPECT_EQ(Control<TvlComboBox>(w, "cmbFind")->itemText(0), QStringLiteral("chi"));

    // The full-text search lists everything and leaves the history alone.
    Control<TvlComboBox>(w, "cmbFind")->setEditText(QStringLiteral("zzz"));
    Control<TvlTreeView>(w, "lstTree")->setCurrentItem(tables);
    w->ShowObject(true);
    EXPECT_EQ(Control<TvlListView>(w, "lstObject")->topLevelItemCount(), 2);
    EXPECT_EQ(Control<TvlComboBox>(w, "cmbFind")->count(), 4);
}

TEST_F(ObjectListTest, PickerWritesTheCheckedDatabasesAndTheTreeShowsThem)
{
    TfrmObject* w = OpenWindow();
    bool refusedEmpty = false;
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
        auto* dlg = qobject_cast<TfrmProject*>(QApplication::activeModalWidget());
        if (!dlg) {
            // The warning about an empty choice: answer it, then check two databases.
            if (QWidget* box = QApplication::activeModalWidget()) {
                refusedEmpty = true;
                for (auto* b : box->findChildren<QPushButton*>())
                    b->click();
            }
            return;
        }
        if (!refusedEmpty) {
            // Clicked from the event loop: the warning's own loop must not run inside this tick.
            QTimer::singleShot(0, Control<QPushButton>(dlg, "btnOk"), &QPushButton::click);
            return;
        }
        timer->stop();
        timer->deleteLater();
        for (int i = 0; i < Control<QListWidget>(dlg, "chkDatabaseList")->count(); ++i) {
            QListWidgetItem* item = Control<QListWidget>(dlg, "chkDatabaseList")->item(i);
            item->setCheckState(item->text() == m_database || item->text() == m_second ? Qt::Checked : Qt::Unchecked);
        }
        Control<QPushButton>(dlg, "btnOk")->click();
    });
    timer->start();
    Control<QComboBox>(w, "cmbTree")->setCurrentIndex(2);
    Control<QComboBox>(w, "cmbTree")->activated(2);
    EXPECT_TRUE(refusedEmpty);
    EXPECT_EQ(w->Disp, 2);
    ASSERT_TRUE(G_Registry->OpenKey(C_REG_ROOT + QStringLiteral("\\OBJECTTREE\\") + w->SID(), false));
    const QString stored = G_Registry->ReadString(QStringLiteral("Database"));
    G_Registry->CloseKey();
    QStringList expected{m_database, m_second};
    expected.sort();
    EXPECT_EQ(stored, expected.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    EXPECT_EQ(TreeTexts(w), expected);

    // Cancelling puts the combo back and keeps the tree.
    Control<QComboBox>(w, "cmbTree")->setCurrentIndex(1);
    Control<QComboBox>(w, "cmbTree")->activated(1);
    testsupport::AnswerWith(QStringLiteral("キャンセル"));
    Control<QComboBox>(w, "cmbTree")->setCurrentIndex(2);
    Control<QComboBox>(w, "cmbTree")->activated(2);
    EXPECT_EQ(w->Disp, 1);
    EXPECT_EQ(Control<QComboBox>(w, "cmbTree")->currentIndex(), 1);
    EXPECT_EQ(TreeTexts(w), QStringList({m_database}));
}

TEST_F(ObjectListTest, RenameInPlaceQualifiesWithTheRowsDatabase)
{
    CreateObjects();
    G_Option.UseUpperName = false;
    TfrmObject* w = OpenWindow();
    // Another window of the session moved the current database.
    w->ExecuteSQL(QStringLiteral("use `%1`").arg(m_second));
    Show(w, FindNode(w, {m_database, QStringLiteral("TABLE")}));
    QTreeWidgetItem* row = Control<TvlListView>(w, "lstObject")->findItems(QStringLiteral("t_child"), Qt::MatchExactly).value(0);
    ASSERT_NE(row, nullptr);
    row->setText(0, QStringLiteral("T_Kid"));
    EXPECT_EQ(row->text(0), QStringLiteral("t_kid"));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.tables where table_schema = '%1' and table_name = 't_kid'").arg(m_database)), "1");

    Show(w, FindNode(w, {m_database, QStringLiteral("INDEX")}));
    row = Control<TvlListView>(w, "lstObject")->findItems(QStringLiteral("idx_parent"), Qt::MatchExactly).value(0);
    ASSERT_NE(row, nullptr);
    row->setText(0, QStringLiteral("idx_p2"));
    EXPECT_EQ(AdminValue(QStringLiteral("select table_name from information_schema.statistics where table_schema = '%1' and index_name = 'idx_p2'").arg(m_database)), "t_kid");

    // A failing rename keeps the old caption.
    testsupport::AnswerWith(QStringLiteral("OK"));
    row->setText(0, QStringLiteral("primary"));
    EXPECT_EQ(row->text(0), QStringLiteral("idx_p2"));

    // Views and rows of other databases are not editable.
    Show(w, FindNode(w, {m_database, QStringLiteral("VIEW")}));
    EXPECT_FALSE(Control<TvlListView>(w, "lstObject")->topLevelItem(0)->flags() & Qt::ItemIsEditable);
    Show(w, FindNode(w, {m_second, QStringLiteral("TABLE")}));
    EXPECT_FALSE(Control<TvlListView>(w, "lstObject")->topLevelItem(0)->flags() & Qt::ItemIsEditable);
}

// A rename typed in the list is asked about as every typed name is: a character that reads as
// nothing (a soft hyphen, a Hangul filler) or a blank around it. キャンセル keeps the old name,
// はい renames to the name as it reads, いいえ sends it as typed; the server's catalog judges.
TEST_F(ObjectListTest, Issue158_ARenameInPlaceIsAskedAboutAsATypedName)
{
    CreateObjects();
    G_Option.UseUpperName = false;
    TfrmObject* w = OpenWindow();
    Show(w, FindNode(w, {m_database, QStringLiteral("TABLE")}));
    const auto tables = [&] {
        return AdminValue(QStringLiteral("select group_concat(concat('[', table_name, ']') order by table_name) from "
                                         "information_schema.tables where table_schema = '%1' and table_name like 't\\_k%%'")
                              .arg(m_database));
    };
    const struct {
        const char* from;
        QString typed;
        const char* answer;
        QString question;
        QString after;  // the caption, and the table the server then has
    } cases[] = {
        {"t_child", QStringLiteral("t_ki\u00ADd"), "Cancel",
         QStringLiteral("オブジェクト名「t_ki<U+00AD>d」に見えない文字が含まれています。見えない文字を取り除きますか？"), QStringLiteral("t_child")},
        {"t_child", QStringLiteral("t_ki\u00ADd"), "Yes",
         QStringLiteral("オブジェクト名「t_ki<U+00AD>d」に見えない文字が含まれています。見えない文字を取り除きますか？"), QStringLiteral("t_kid")},
        {"t_kid", QStringLiteral("t_kid2\u3164"), "No",
         QStringLiteral("オブジェクト名「t_kid2<U+3164>」に見えない文字が含まれています。見えない文字を取り除きますか？"),
         QStringLiteral("t_kid2\u3164")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        QTreeWidgetItem* row =
            Control<TvlListView>(w, "lstObject")->findItems(QLatin1String(c.from), Qt::MatchExactly).value(0);
        ASSERT_NE(row, nullptr);
        QString asked;
        testsupport::AnswerWith(QString::fromLatin1(c.answer), &asked);
        row->setText(0, c.typed);
        EXPECT_EQ(asked, c.question);
        EXPECT_EQ(row->text(0), c.after);
        const QString now = c.after == QLatin1String("t_child") ? QString() : u'[' + c.after + u']';
        EXPECT_EQ(tables(), now);
    }
}

TEST_F(ObjectListTest, ActionsFollowTheSelection)
{
    CreateObjects();
    TfrmObject* w = OpenWindow();
    Show(w, FindNode(w, {m_database}));
    const auto enabled = [w](const char* name) { return Control<QAction>(w, name)->isEnabled(); };
    // The object commands that act so far follow the selection (checked below) or, as the text
    // search, are always there; the others stay disabled whatever the selection, so that none is
    // enabled and does nothing.
    const QStringList acting{"actRename", "actDelete", "actComment", "actCopy", "actGrep",
                             "actAddWorkSpace", "actScript", "actPrint", "actExport", "actAnalyze"};
    const auto othersDisabled = [w, acting] {
        for (QAction* a : w->findChildren<QAction*>()) {
            if (a->objectName().startsWith(QLatin1String("act")) && !acting.contains(a->objectName()))
                EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        }
        EXPECT_FALSE(Control<QMenu>(w, "mnuReport")->isEnabled());
        EXPECT_FALSE(Control<QMenu>(w, "mnuCommand")->isEnabled());
    };
    OpenListMenu(w);
    othersDisabled();
    EXPECT_FALSE(enabled("actRename"));
    EXPECT_FALSE(enabled("actDelete"));
    EXPECT_FALSE(enabled("actComment"));
    EXPECT_FALSE(enabled("actCopy"));
    EXPECT_FALSE(enabled("actAddWorkSpace"));
    EXPECT_FALSE(enabled("actScript"));
    EXPECT_FALSE(enabled("actPrint"));
    EXPECT_TRUE(enabled("actGrep"));
    EXPECT_FALSE(Control<QAction>(w, "actNew")->isVisible());
    struct Case {
        const char* row;
        bool rename;
        bool comment;  // the comment check reads stored programs only
    };
    const Case cases[] = {
        {"t_parent", true, false}, {"v_upd", false, false}, {"p_one", false, true}, {"trg_child", false, true},
        {"idx_parent", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Control<TvlListView>(w, "lstObject")->clearSelection();
        QTreeWidgetItem* item = Control<TvlListView>(w, "lstObject")->findItems(QLatin1String(c.row), Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr);
        Control<TvlListView>(w, "lstObject")->setCurrentItem(item);
        item->setSelected(true);
        OpenListMenu(w);
        EXPECT_EQ(enabled("actRename"), c.rename);
        EXPECT_TRUE(enabled("actDelete"));
        EXPECT_TRUE(enabled("actCopy"));
        EXPECT_TRUE(enabled("actAddWorkSpace"));
        EXPECT_TRUE(enabled("actScript"));
        EXPECT_TRUE(enabled("actPrint"));
        EXPECT_EQ(enabled("actComment"), c.comment);
        othersDisabled();
    }
    // The search field takes the clipboard keys while it has the focus.
    QAction* copy = Control<QAction>(w, "actCopy");
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(Control<TvlComboBox>(w, "cmbFind")->lineEdit(), &in);
    EXPECT_TRUE(copy->shortcut().isEmpty());
    QCoreApplication::sendEvent(Control<TvlListView>(w, "lstObject"), &in);
    EXPECT_EQ(copy->shortcut(), QKeySequence(QKeySequence::Copy));

    // A type node offers the one new-object action of its type.
    Show(w, FindNode(w, {m_database, QStringLiteral("VIEW")}));
    OpenListMenu(w);
    EXPECT_TRUE(Control<QAction>(w, "actNew")->isVisible());
    EXPECT_EQ(Control<QAction>(w, "actNew")->data().toInt(), 48);
}

TEST_F(ObjectListTest, EscStopsALongFillAndSaysSo)
{
    // Enough rows for several Esc polls in each fill (one every 256 rows; a stop at the first,
    // F5 and Enter at the first and the second). Every table costs the server a file and a
    // catalog read at each of the fills below, and the window lists the login database as it
    // opens, so the tables stand in the second database and are no more than the polls need.
    const int tables = 1500;
    // Made on the server in one call: 1,500 round trips would dominate the test's time.
    Admin(QStringLiteral(
              "create procedure `%1`.make_tables(n int) begin declare i int default 0; "
              "while i < n do set @s = concat('create table `%1`.t', lpad(i, 5, '0'), ' (id int) engine=MEMORY'); "
              "prepare st from @s; execute st; deallocate prepare st; set i = i + 1; end while; end")
              .arg(m_second));
    Admin(QStringLiteral("call `%1`.make_tables(%2)").arg(m_second).arg(tables));
    Admin(QStringLiteral("drop procedure `%1`.make_tables").arg(m_second));
    TfrmObject* w = OpenWindow();
    // Esc counts only in the active window; the main window's first activation offers a logon.
    QString logonText;
    testsupport::AnswerWith(QStringLiteral("キャンセル"), &logonText);
    m_main->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !logonText.isEmpty() && !QApplication::activeModalWidget(); }, 20000)) << "waited for: !logonText.isEmpty() && !QApplication::activeModalWidget()";
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    Control<TvlTreeView>(w, "lstTree")->setCurrentItem(FindNode(w, {m_second, QStringLiteral("TABLE")}));
    QCoreApplication::processEvents();
    QCoreApplication::postEvent(Control<TvlListView>(w, "lstObject"), new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    w->ShowObject(false);
    EXPECT_TRUE(w->ObjectListCancelled());
    const int shown = Control<TvlListView>(w, "lstObject")->topLevelItemCount();
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, tables);
    const QString status = m_main->StatusPanelText(2);
    EXPECT_TRUE(status.contains(QStringLiteral("中断"))) << status.toStdString();
    // The rows kept are sorted by name.
    for (int i = 1; i < shown; ++i)
        EXPECT_LE(Control<TvlListView>(w, "lstObject")->topLevelItem(i - 1)->text(0), Control<TvlListView>(w, "lstObject")->topLevelItem(i)->text(0));

    // Without Esc the whole database is listed.
    w->ShowObject(false);
    EXPECT_FALSE(w->ObjectListCancelled());
    EXPECT_EQ(Control<TvlListView>(w, "lstObject")->topLevelItemCount(), tables);

    // F5 and Enter in the search field while the list fills stop that fill and start one new
    // fill: every table is listed once.
    Control<TvlComboBox>(w, "cmbFind")->setEditText(QString());
    int pressed = 0;
    // The keys arrive at the fill's first and second event polls, whatever the machine's speed.
    QTimer::singleShot(0, w, [&] {
        QTest::keyClick(Control<TvlListView>(w, "lstObject"), Qt::Key_F5);
        ++pressed;
        QTimer::singleShot(0, w, [&] {
            QTest::keyClick(Control<TvlComboBox>(w, "cmbFind"), Qt::Key_Return);
            ++pressed;
        });
    });
    Control<TvlListView>(w, "lstObject")->setFocus();
    w->ShowObject(false);
    EXPECT_EQ(pressed, 2);
    EXPECT_FALSE(w->ObjectListCancelled());
    QSet<QString> names;
    for (int i = 0; i < Control<TvlListView>(w, "lstObject")->topLevelItemCount(); ++i)
        names.insert(Control<TvlListView>(w, "lstObject")->topLevelItem(i)->text(0));
    EXPECT_EQ(Control<TvlListView>(w, "lstObject")->topLevelItemCount(), tables);
    EXPECT_EQ(names.size(), tables);
    const QString after = m_main->StatusPanelText(2);
    EXPECT_EQ(after, QString::number(tables) + QStringLiteral("個のオブジェクトがあります。"));
}

// After logon the login database is selected and its objects are listed without a click.
TEST_F(ObjectListTest, LoginDatabaseIsListedAfterLogon)
{
    CreateObjects();
    TfrmObject* w = OpenWindow();
    ASSERT_NE(Control<TvlTreeView>(w, "lstTree")->currentItem(), nullptr);
    EXPECT_EQ(Control<TvlTreeView>(w, "lstTree")->currentItem()->text(0), m_database);
    ASSERT_GT(Control<TvlListView>(w, "lstObject")->topLevelItemCount(), 0);
    QStringList names;
    for (int i = 0; i < Control<TvlListView>(w, "lstObject")->topLevelItemCount(); ++i)
        names << Control<TvlListView>(w, "lstObject")->topLevelItem(i)->text(0);
    EXPECT_TRUE(names.contains(QStringLiteral("t_parent"))) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("v_upd"))) << names.join(QLatin1Char(' ')).toStdString();
}

using Issue14 = ObjectListTest;

TEST_F(Issue14, MariaDbReadsAsMysql57UnlessTheCommandLineSaysOtherwise)
{
    ASSERT_TRUE(AdminValue(QStringLiteral("select version()")).contains(QStringLiteral("MariaDB")))
        << "the sandbox is expected to be MariaDB";
    CreateObjects();
    TfrmObject* w = OpenWindow();
    EXPECT_EQ(w->DBVer(), 507);
    EXPECT_EQ(w->DBVerEx(), 50799);
    // The constraint state actions need MySQL 8.0.16's enforced column.
    Show(w, FindNode(w, {m_database, QStringLiteral("CONSTRAINT")}));
    OpenListMenu(w);
    EXPECT_FALSE(Control<QAction>(w, "actConstEnable")->isVisible());
    EXPECT_EQ(Control<TvlListView>(w, "lstObject")->findItems(QStringLiteral("ck_id"), Qt::MatchExactly).size(), 1);

    G_nVersionOverride = 802;
    TfrmObject* forced = OpenWindow();
    EXPECT_EQ(forced->DBVer(), 802);
    EXPECT_EQ(forced->DBVerEx(), 802);
}

// Every node of the tree selected with the arrow keys, database-first and type-first, with and
// without the detail columns, on the sandbox as it is: no list may end in an error message.
TEST_F(Issue14, EveryNodeListsWithoutAnErrorInBothOrders)
{
    CreateObjects();
    TfrmObject* w = OpenWindow();
    SetShownDatabases(w, {m_database, m_second});
    w->Disp = 2;
    // The main window's first activation offers a logon: decline it before recording.
    QString logonText;
    testsupport::AnswerWith(QStringLiteral("キャンセル"), &logonText);
    m_main->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !logonText.isEmpty() && !QApplication::activeModalWidget(); }, 20000)) << "waited for: !logonText.isEmpty() && !QApplication::activeModalWidget()";

    // Notes the text of every dialog that opens and closes it.
    testsupport::DialogAnswers errors([](QWidget* modal) {
        const QList<QAbstractButton*> buttons = modal->findChildren<QAbstractButton*>();
        if (buttons.isEmpty())
            modal->close();
        else
            buttons.first()->click();
    });
    int visited = 0;
    for (bool detailed : {false, true}) {
        G_Option.TreeData = detailed;
        for (QToolButton* order : {Control<QToolButton>(w, "btnTree1"), Control<QToolButton>(w, "btnTree2")}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(order->objectName()).arg(detailed).toStdString());
            QTest::mouseClick(order, Qt::LeftButton);
            Control<TvlTreeView>(w, "lstTree")->expandAll();
            Control<TvlTreeView>(w, "lstTree")->setFocus();
            int nodes = 0;
            for (QTreeWidgetItemIterator it(Control<TvlTreeView>(w, "lstTree")); *it; ++it)
                ++nodes;
            EXPECT_EQ(nodes, order == Control<QToolButton>(w, "btnTree1") ? 1 + 2 * 8 : 1 + 7 * 3);
            QTreeWidgetItem* last = nullptr;
            // From the last node upwards: the tree opens with the first or the login node selected.
            for (int i = 0; i < nodes; ++i) {
                // Emptied here so that the fill of the newly selected node can be seen.
                Control<TvlListView>(w, "lstObject")->clear();
                Control<TvlListView>(w, "lstObject")->setColumnCount(0);
                QTest::keyClick(Control<TvlTreeView>(w, "lstTree"), i == 0 ? Qt::Key_End : Qt::Key_Up);
                ASSERT_NE(Control<TvlTreeView>(w, "lstTree")->currentItem(), last);
                last = Control<TvlTreeView>(w, "lstTree")->currentItem();
                // The list follows the selection after a short delay.
                ASSERT_TRUE(QTest::qWaitFor([&] { return Control<TvlListView>(w, "lstObject")->columnCount() > 0; }, 20000)) << "waited for: Control<TvlListView>(w, \"lstObject\")->columnCount() > 0";
                ++visited;
            }
        }
    }
    EXPECT_EQ(visited, 2 * (17 + 22));
    EXPECT_TRUE(errors.Texts.isEmpty()) << errors.Texts.join(QLatin1Char('\n')).toStdString();
}
