// The statistics dialog "統計情報" opened from the object list's menu by its key, on tables of
// databases other than the login one, driven by keys and clicks: one table (statistics, the
// exact-name rule, the histogram modes on MariaDB and MySQL 8's statements) and the selected
// tables of two databases at once.
#include "connections/fobjectfixture.h"

#include "connections/analyzesql.h"
#include "core/vloption.h"
#include "support/control.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using testsupport::Control;

namespace {

TEST(Issue94Statement, NamesAreQualifiedAndQuotedAndHistogramClausesFollowTheMode)
{
    struct Case {
        const char* name;
        QList<TAnalyzeTable> tables;
        TAnalyzeMode mode;
        QStringList columns;
        QString expected;
    };
    // Names are quoted when they need it: shop.orders stays bare, while b-2 has a hyphen, order
    // and select are reserved words, and "a b" has a space. A backtick inside a name is doubled,
    // so x`y becomes `x``y`. The bucket count of 100 is passed for each row but may show in the
    // creation statement alone.
    const Case cases[] = {
        {"one table", {{"shop", "orders"}}, TAnalyzeMode::Statistics, {}, "analyze table shop.orders"},
        {"tables of two databases", {{"a", "t1"}, {"b-2", "order"}, {"a", "x`y"}}, TAnalyzeMode::Statistics, {},
         "analyze table a.t1,`b-2`.`order`,a.`x``y`"},
        {"histogram creation", {{"shop", "h"}}, TAnalyzeMode::CreateHistogram, {"a", "b"},
         "analyze table shop.h update histogram on a,b with 100 buckets"},
        {"histogram removal", {{"shop", "h"}}, TAnalyzeMode::DropHistogram, {"a", "b"},
         "analyze table shop.h drop histogram on a,b"},
        {"quoted columns", {{"shop", "h"}}, TAnalyzeMode::DropHistogram, {"select", "a b"},
         "analyze table shop.h drop histogram on `select`,`a b`"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnalyzeTableSQL(c.tables, c.mode, c.columns, QStringLiteral("100")), c.expected) << c.name;
    // MariaDB's form; its statistics alone have no MariaDB form of their own.
    EXPECT_EQ(AnalyzeTableSQL({{"shop", "h"}}, TAnalyzeMode::CreateHistogram, {"a", "select"}, QStringLiteral("50"), true),
              QStringLiteral("set statement histogram_type = 'JSON_HB', histogram_size = 50 for analyze table shop.h "
                             "persistent for columns (a,`select`) indexes ()"));
    // Dropping on MariaDB ignores the bucket count passed in, 50 here, and collects the columns
    // again with histogram_size = 0, which leaves them without a histogram. SET STATEMENT confines
    // the setting to this one statement, so the session's own value stays.
    EXPECT_EQ(AnalyzeTableSQL({{"shop", "h"}}, TAnalyzeMode::DropHistogram, {"a"}, QStringLiteral("50"), true),
              QStringLiteral("set statement histogram_size = 0 for analyze table shop.h persistent for columns (a) "
                             "indexes ()"));
    EXPECT_EQ(AnalyzeTableSQL({{"shop", "h"}}, TAnalyzeMode::Statistics, {}, {}, true),
              QStringLiteral("analyze table shop.h"));
}

// Drives the dialog the way a user does. A test creates its tables, brings them into the list with
// ShowTables, marks them with Select and runs Analyze, whose callback works the open dialog.
// Results are then read from m_messages and from the server's statistics tables over the admin
// connection, so a statement that reached the wrong table is noticed.
class Issue94Analyze : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        // A skip or a failed assertion in the base SetUp returns from that function alone, so it
        // has to be asked for here before the window and databases are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ShowEveryNode();
        G_Option.Find = true;
        G_Option.FindAuto = true;
        G_Option.UseUpperName = false;
        m_db2 = m_database + QStringLiteral("_b");
        m_db3 = m_database + QStringLiteral("_c");
        CreateDatabase(m_db2);
        CreateDatabase(m_db3);
        // Table names no other run on the sandbox shares: the list of all databases is filtered by them.
        m_prefix = QStringLiteral("s") + m_database.right(6) + u'_';
        // Esc counts only in the active window; the main window's first activation offers a logon.
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
        w = OpenWindow();
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp was skipped or failed, so m_main may still be
        // null here.
        if (m_main)
            CloseConnectionWindows();
        ObjectWindowTest::TearDown();
    }

    TvlListView* List() { return Control<TvlListView>(w, "lstObject"); }

    /// The tables of Database (TreeSort 0), or with Database empty the tables of every database
    /// (TreeSort 1) whose names hold this run's prefix, typed into the search field.
    void ShowTables(const QString& Database)
    {
        // The sort mode has to be set before ApplyViewOptions, which reads it to rebuild the view.
        G_Option.TreeSort = Database.isEmpty() ? 1 : 0;
        w->ApplyViewOptions(true);
        auto* find = Control<TvlComboBox>(w, "cmbFind");
        // Cleared in both modes, so that a prefix typed by an earlier call does not go on
        // filtering a single database's tables. The prefix is typed key by key instead of being
        // set, to go through the same edit signals as a user's input.
        find->lineEdit()->clear();
        if (Database.isEmpty())
            QTest::keyClicks(find->lineEdit(), m_prefix);
        ShowNode(w, Database.isEmpty() ? QStringList{QStringLiteral("TABLE")} : QStringList{Database, QStringLiteral("TABLE")});
    }

    /// A click on the first row named, Ctrl+clicks on the others: "name@database" each.
    void Select(const QStringList& Rows)
    {
        // The selection must start empty, or rows left from an earlier call would break the count
        // checked at the end. A failed assertion in here leaves this helper alone, and the calling
        // test goes on.
        List()->clearSelection();
        bool first = true;
        for (const QString& r : Rows) {
            QTreeWidgetItem* row = Row(r);
            ASSERT_NE(row, nullptr) << qPrintable(r);
            // visualItemRect gives a place in the viewport, so the row is scrolled into view
            // before its rectangle is taken; a click outside the visible area would miss it.
            List()->scrollToItem(row);
            const QRect rect = List()->visualItemRect(row);
            QTest::mouseClick(List()->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                              rect.topLeft() + QPoint(12, rect.height() / 2));
            first = false;
        }
        ASSERT_EQ(Selected().size(), Rows.size());
    }

    // The database is part of the key because the list over all databases can show the same table
    // name more than once. Column 0 holds the name and column 1 the database, giving "h@db".
    // Returns null when no row matches.
    QTreeWidgetItem* Row(const QString& NameAtDatabase)
    {
        for (int i = 0; i < List()->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = List()->topLevelItem(i);
            if (row->text(0) + u'@' + row->text(1) == NameAtDatabase)
                return row;
        }
        return nullptr;
    }

    // Rows come back in the order of the list, not in the order they were clicked, which matters
    // to tests that compare the whole result.
    QStringList Selected()
    {
        QStringList rows;
        for (int i = 0; i < List()->topLevelItemCount(); ++i) {
            if (List()->topLevelItem(i)->isSelected())
                rows << List()->topLevelItem(i)->text(0) + u'@' + List()->topLevelItem(i)->text(1);
        }
        return rows;
    }

    /// Opens the list's menu with a right click and chooses "統計情報(&A)" by its key. Drive
    /// works the dialog; every message box answers OK, its text going to m_messages. The dialog
    /// is closed with キャンセル unless Drive closed it. False when no dialog came.
    bool Analyze(const std::function<void(QWidget*)>& Drive)
    {
        // The answerer is set up before the menu is opened, because the key press at the end opens
        // the dialog in a nested event loop and returns once the dialog has closed. Everything
        // Drive does therefore happens inside that key press, and shown has its final value when
        // the press returns.
        m_messages.clear();
        bool shown = false;
        // The dialog's own answerer has ended its timer: the boxes opened under it need another.
        testsupport::AnswerModal([&](QWidget* dialog) {
            ASSERT_EQ(dialog->objectName(), QStringLiteral("frmAnalyze"));
            shown = true;
            dialog->setProperty("vlmAnswered", true);
            // Lives until the end of this callback, so it covers each message box that Drive
            // raises. The texts are stored in the order the boxes appear, and OK is clicked at
            // once because a box left open would block the click that caused it.
            testsupport::DialogAnswers boxes([&](QWidget* box) {
                m_messages << testsupport::MessageText(box);
                testsupport::ClickButton(box, QStringLiteral("OK"));
            });
            dialog->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
            Drive(dialog);
            // A dialog still open would keep its modal loop running, and the key press that opened
            // it would not return. This also holds when an assertion in Drive fails, since that
            // leaves Drive alone and comes back here.
            if (dialog->isVisible())
                QTest::mouseClick(Control<QPushButton>(dialog, "btnCancel"), Qt::LeftButton);
        });
        QWidget* viewport = List()->viewport();
        const QPoint at(4, 4);
        // The context menu event is sent without a mouse press before it. A real press at this
        // point could replace the selection that Select built with the row under the cursor.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QCoreApplication::sendEvent(viewport, &menuEvent);
        auto* menu = Control<QMenu>(w, "mnuObject");
        EXPECT_TRUE(menu->isVisible());
        QAction* action = Control<QAction>(w, "actAnalyze");
        EXPECT_TRUE(action->isEnabled());
        QTest::keyClick(menu, Qt::Key_A);
        return shown;
    }

    // The click is handled before this returns, with the message boxes opened and answered inside
    // it, so callers can read m_messages on the next line.
    static void Start(QWidget* Dialog) { QTest::mouseClick(Control<QPushButton>(Dialog, "btnOk"), Qt::LeftButton); }

    /// A click on the button's circle: a radio button spans the dialog, its text does not.
    static void Choose(QRadioButton* Button)
    {
        QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(6, Button->height() / 2));
        EXPECT_TRUE(Button->isChecked()) << qPrintable(Button->objectName());
    }

    /// Selects the edit's text and types over it (an empty Text deletes it).
    static void Type(QLineEdit* Edit, const QString& Text)
    {
        // Selecting everything first makes the new text replace the old. Deleting needs its own
        // key, because keyClicks with an empty text sends nothing and the old content would stay.
        // The edit may correct the text while it is typed, so callers check what it holds
        // afterwards.
        Edit->setFocus();
        QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
        if (Text.isEmpty())
            QTest::keyClick(Edit, Qt::Key_Delete);
        else
            QTest::keyClicks(Edit, Text);
    }

    /// Ticks the column entries named, each by selecting it and pressing Space.
    static void Tick(QWidget* Dialog, const QStringList& Columns)
    {
        auto* list = Control<TvlListView>(Dialog, "lstColumn");
        list->setFocus();
        for (const QString& c : Columns) {
            QTreeWidgetItem* item = list->findItems(c, Qt::MatchExactly).value(0);
            ASSERT_NE(item, nullptr) << qPrintable(c);
            list->setCurrentItem(item);
            // Space toggles the box, so an entry already ticked would be cleared by this. The
            // check below therefore also shows that the entry was unticked before.
            QTest::keyClick(list, Qt::Key_Space);
            EXPECT_EQ(item->checkState(0), Qt::Checked) << qPrintable(c);
        }
    }

    static QStringList Entries(QWidget* Dialog)
    {
        auto* list = Control<TvlListView>(Dialog, "lstColumn");
        QStringList names;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            names << list->topLevelItem(i)->text(0);
        return names;
    }

    // Only the database name is quoted. Definition is the table name followed by its column list,
    // as in "another (id int primary key)", and goes into the statement unchanged. InnoDB is named
    // because the checks below read its persistent statistics table.
    void CreateTable(const QString& Database, const QString& Definition)
    {
        Admin(QStringLiteral("create table %1.%2 engine=InnoDB").arg(Quoted(Database), Definition));
    }

    /// Dates the persistent statistics of the table back, so that an analysis shows.
    void AgeStatistics(const QString& Database, const QString& Table)
    {
        Admin(QStringLiteral("update mysql.innodb_table_stats set last_update = '2001-01-01 00:00:00'"
                             " where database_name = '%1' and table_name = '%2'").arg(Database, Table));
    }
    // AgeStatistics sets the date to 2001-01-01, which is before the limit, so a table counts here
    // once a later analysis has renewed its row. The table has to be aged first: creating it can
    // already leave a recent date, and the answer would be true without any analysis. A table with
    // no row gives false.
    bool Analysed(const QString& Database, const QString& Table)
    {
        return AdminValue(QStringLiteral("select count(*) from mysql.innodb_table_stats where database_name = '%1'"
                                         " and table_name = '%2' and last_update > '2001-01-02'").arg(Database, Table))
               == QLatin1String("1");
    }

    TfrmObject* w = nullptr;
    QString m_db2;
    QString m_db3;
    QString m_prefix;
    QStringList m_messages;
};

TEST_F(Issue94Analyze, OneTableIsAnalysedAndANameInAnotherCaseIsRefused)
{
    CreateTable(m_db2, QStringLiteral("Orders (id int primary key, total int)"));
    // The second table makes the dialog's list hold two names, which shows that it offers the
    // tables of this database and not just the selected one.
    CreateTable(m_db2, QStringLiteral("another (id int primary key)"));
    AgeStatistics(m_db2, QStringLiteral("Orders"));
    ShowTables(m_db2);
    Select({QStringLiteral("Orders@") + m_db2});
    ASSERT_TRUE(Analyze([&](QWidget* dialog) {
        auto* table = Control<TvlComboBox>(dialog, "cmbTableName");
        EXPECT_TRUE(table->isEnabled());
        EXPECT_EQ(table->currentText(), QStringLiteral("Orders"));
        EXPECT_EQ(table->count(), 2);
        EXPECT_TRUE(Control<QRadioButton>(dialog, "rdoNormal")->isChecked());
        EXPECT_FALSE(Control<QLineEdit>(dialog, "txtBuckets")->isEnabled());
        Start(dialog);
        ASSERT_EQ(m_messages.size(), 1);
        EXPECT_EQ(m_messages[0], QStringLiteral("統計情報の生成が完了しました。"));
        // A finished run leaves the dialog open, and the rest of this callback depends on that for
        // its two further starts.
        EXPECT_TRUE(dialog->isVisible());

        // Typed names read in lower case here: "orders" is not the catalog's "Orders".
        Type(table->lineEdit(), QStringLiteral("ORDERS"));
        EXPECT_EQ(table->currentText(), QStringLiteral("orders"));
        // Three starts give three messages: the exact name succeeds, "orders" is refused as
        // unknown, and the empty field asks for a table. The whole list is compared after the
        // dialog has closed.
        Start(dialog);
        Type(table->lineEdit(), QString());
        Start(dialog);
    }));
    EXPECT_EQ(m_messages, (QStringList{QStringLiteral("統計情報の生成が完了しました。"),
                                       QStringLiteral("指定したテーブルは存在しません。"),
                                       QStringLiteral("テーブルを指定してください。")}));
    EXPECT_TRUE(Analysed(m_db2, QStringLiteral("Orders")));
}

TEST_F(Issue94Analyze, Issue109_HistogramsAreBuiltAndDroppedInMariaDBsColumnStatistics)
{
    // The table in a second database; the same-named one of the login database gets nothing.
    for (const QString& db : {m_db2, m_database}) {
        CreateTable(db, QStringLiteral("h (a int, b int, c int)"));
        // seq_1_to_300 is a table of MariaDB's Sequence engine holding 1 to 300. That gives a 300
        // distinct values, b seven (0 to 6) and c three (0 to 2), enough for five buckets in both
        // columns ticked below.
        Admin(QStringLiteral("insert into %1.h select seq, seq mod 7, seq mod 3 from %1.seq_1_to_300").arg(Quoted(db)));
    }
    // What the server keeps: "column:type:buckets" per column of a histogram.
    const auto histograms = [&](const QString& Database) {
        // Reading the bucket count out of the stored JSON shows what was really built, not what
        // was asked for. With no matching row group_concat gives NULL, which is compared as an
        // empty string at the end of the test.
        return AdminValue(QStringLiteral("select group_concat(concat(column_name, ':', hist_type, ':', "
                                         "json_length(histogram, '$.histogram_hb')) order by column_name) from "
                                         "mysql.column_stats where db_name = '%1' and table_name = 'h' and hist_type "
                                         "is not null")
                              .arg(Database));
    };
    ShowTables(m_db2);
    Select({QStringLiteral("h@") + m_db2});
    ASSERT_TRUE(Analyze([&](QWidget* dialog) {
        auto* create = Control<QRadioButton>(dialog, "rdoCreateHistogram");
        auto* buckets = Control<QLineEdit>(dialog, "txtBuckets");
        ASSERT_TRUE(create->isEnabled());
        ASSERT_TRUE(Control<QRadioButton>(dialog, "rdoDeleteHistogram")->isEnabled());
        Choose(create);
        EXPECT_EQ(Entries(dialog), (QStringList{"a", "b", "c"}));
        // MariaDB's histograms have at most 255 buckets.
        Type(buckets, QStringLiteral("2000"));
        // The limit is applied while typing: 2000 goes past 255 and is held there. The same input
        // stops at 1024 when the server is read as MySQL 8.
        EXPECT_EQ(buckets->text(), QStringLiteral("255"));
        Type(buckets, QStringLiteral("5"));
        Tick(dialog, {"a", "b"});
        Start(dialog);
        ASSERT_EQ(m_messages, QStringList{QStringLiteral("ヒストグラム統計の生成が完了しました。")});
        m_messages.clear();
        // b has 7 values: 5 buckets for each column.
        EXPECT_EQ(histograms(m_db2), QStringLiteral("a:JSON_HB:5,b:JSON_HB:5"));

        Choose(Control<QRadioButton>(dialog, "rdoDeleteHistogram"));
        // a was ticked in the creation mode too. Tick expects its key press to leave the box
        // checked, so this also shows that changing the mode cleared the earlier ticks.
        Tick(dialog, {"a"});
        Start(dialog);
        ASSERT_EQ(m_messages, QStringList{QStringLiteral("ヒストグラム統計を削除しました。")});
        // Removing a's histogram must leave b's alone, so one entry is still there.
        EXPECT_EQ(histograms(m_db2), QStringLiteral("b:JSON_HB:5"));
    }));
    // The login database has a table h as well. A statement with an unqualified name would have
    // put the histograms there.
    EXPECT_EQ(histograms(m_database), QString());
}

TEST_F(Issue94Analyze, HistogramModesFollowTheVersionAndTheirStatementsReachTheServer)
{
    CreateTable(m_db2, QStringLiteral("h (a int, b int, c int)"));
    ShowTables(m_db2);
    Select({QStringLiteral("h@") + m_db2});

    // Read as 8.0, the histogram commands go to a server that has no such syntax.
    w->SetVersion(800, 80000);
    const QString failed = QStringLiteral("統計情報の生成に失敗しました。\r\n");
    ASSERT_TRUE(Analyze([&](QWidget* dialog) {
        auto* create = Control<QRadioButton>(dialog, "rdoCreateHistogram");
        auto* drop = Control<QRadioButton>(dialog, "rdoDeleteHistogram");
        auto* buckets = Control<QLineEdit>(dialog, "txtBuckets");
        ASSERT_TRUE(create->isEnabled());
        ASSERT_TRUE(drop->isEnabled());
        Choose(create);
        EXPECT_TRUE(buckets->isEnabled());
        EXPECT_TRUE(Control<TvlListView>(dialog, "lstColumn")->isEnabled());
        EXPECT_EQ(Entries(dialog), (QStringList{"a", "b", "c"}));
        // Started with no column ticked, so the dialog has to refuse. takeLast empties m_messages
        // again, which lets the size checks after the later starts count one new message each.
        Start(dialog);
        ASSERT_EQ(m_messages.size(), 1);
        EXPECT_EQ(m_messages.takeLast(), QStringLiteral("列を指定してください。"));

        Type(buckets, QString());
        // An emptied field becomes 1, the lower limit, so the statement does not go out without a
        // bucket count.
        EXPECT_EQ(buckets->text(), QStringLiteral("1"));
        Type(buckets, QStringLiteral("2000"));
        EXPECT_EQ(buckets->text(), QStringLiteral("1024"));
        Type(buckets, QStringLiteral("100"));
        EXPECT_EQ(buckets->text(), QStringLiteral("100"));

        Tick(dialog, {"a", "b"});
        Start(dialog);
        ASSERT_EQ(m_messages.size(), 1);
        const QString created = m_messages.takeLast();
        // The server quotes a rejected statement from the point it could not parse. Finding the
        // clause after "near" proves that the columns and the bucket count arrived as intended,
        // although this server cannot run them. The removal below is checked in the same way.
        EXPECT_TRUE(created.startsWith(failed)) << qPrintable(created);
        EXPECT_TRUE(created.contains(QStringLiteral("near 'update histogram on a,b with 100 buckets'"))) << qPrintable(created);

        Choose(drop);
        // Removing a histogram takes no bucket count, so the field is closed while the column list
        // stays available.
        EXPECT_FALSE(buckets->isEnabled());
        EXPECT_EQ(Entries(dialog), (QStringList{"a", "b", "c"}));
        Tick(dialog, {"a", "b"});
        Start(dialog);
        ASSERT_EQ(m_messages.size(), 1);
        const QString dropped = m_messages.takeLast();
        EXPECT_TRUE(dropped.startsWith(failed)) << qPrintable(dropped);
        EXPECT_TRUE(dropped.contains(QStringLiteral("near 'drop histogram on a,b'"))) << qPrintable(dropped);

        Choose(Control<QRadioButton>(dialog, "rdoNormal"));
        // Plain statistics apply to the whole table, so going back to this mode empties the column
        // list and disables it.
        EXPECT_EQ(Entries(dialog), QStringList());
        EXPECT_FALSE(Control<TvlListView>(dialog, "lstColumn")->isEnabled());
    }));
}

TEST_F(Issue94Analyze, SelectedTablesOfTwoDatabasesAreAnalysedWhereTheyAre)
{
    const QString t1 = m_prefix + QStringLiteral("one"), t2 = m_prefix + QStringLiteral("two"),
                  t3 = m_prefix + QStringLiteral("three");
    CreateTable(m_db2, t1 + QStringLiteral(" (id int primary key)"));
    CreateTable(m_db2, t2 + QStringLiteral(" (id int primary key)"));
    CreateTable(m_db3, t3 + QStringLiteral(" (id int primary key)"));
    // The same name in the login database, which an unqualified name would reach.
    CreateTable(m_database, t1 + QStringLiteral(" (id int primary key)"));
    // The login database's table is aged too, although it is not selected. Otherwise its recent
    // creation date would make the last Analysed check true even if the dialog never touched it.
    for (const auto& [db, t] : {std::pair{m_db2, t1}, {m_db2, t2}, {m_db3, t3}, {m_database, t1}})
        AgeStatistics(db, t);
    ShowTables(QString());
    const QStringList rows{t1 + u'@' + m_db2, t2 + u'@' + m_db2, t3 + u'@' + m_db3};
    Select(rows);
    ASSERT_TRUE(Analyze([&](QWidget* dialog) {
        auto* table = Control<TvlComboBox>(dialog, "cmbTableName");
        // With several tables selected the name field shows a placeholder and cannot be edited.
        // The histogram modes are closed as well, since their columns belong to one table.
        EXPECT_FALSE(table->isEnabled());
        EXPECT_EQ(table->currentText(), QStringLiteral("(複数選択)"));
        EXPECT_FALSE(Control<QRadioButton>(dialog, "rdoCreateHistogram")->isEnabled());
        EXPECT_FALSE(Control<QRadioButton>(dialog, "rdoDeleteHistogram")->isEnabled());
        Start(dialog);
        // Everything was walked: a second start finds no selection.
        Start(dialog);
    }));
    EXPECT_EQ(m_messages, (QStringList{QStringLiteral("統計情報の収集が完了しました。"),
                                       QStringLiteral("テーブルを指定してください。")}));
    EXPECT_TRUE(Analysed(m_db2, t1));
    EXPECT_TRUE(Analysed(m_db2, t2));
    EXPECT_TRUE(Analysed(m_db3, t3));
    EXPECT_FALSE(Analysed(m_database, t1));
    // The walk takes each table out of the selection when it is done with it, so a full run ends
    // with nothing selected.
    EXPECT_EQ(Selected(), QStringList());
    // The list's change handler is back: a click shows the selection count.
    QTreeWidgetItem* row = Row(rows[2]);
    const QRect rect = List()->visualItemRect(row);
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, rect.topLeft() + QPoint(12, rect.height() / 2));
    EXPECT_EQ(m_main->StatusPanelText(2),
              QStringLiteral("%1個中 1個のオブジェクトを選択中。").arg(List()->topLevelItemCount()));
}

TEST_F(Issue94Analyze, ATableDroppedBehindTheListIsReportedWithTheServersText)
{
    const QString t1 = m_prefix + QStringLiteral("kept"), t2 = m_prefix + QStringLiteral("gone");
    CreateTable(m_db2, t1 + QStringLiteral(" (id int primary key)"));
    CreateTable(m_db3, t2 + QStringLiteral(" (id int primary key)"));
    ShowTables(QString());
    Select({t1 + u'@' + m_db2, t2 + u'@' + m_db3});
    // Dropped over the admin connection after the selection was made, so the list still shows the
    // table and the walk still tries to analyse it.
    Admin(QStringLiteral("drop table %1.%2").arg(Quoted(m_db3), Quoted(t2)));
    ASSERT_TRUE(Analyze([&](QWidget* dialog) { Start(dialog); }));
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("統計情報の集計に失敗しました。\r\n"))) << qPrintable(m_messages[0]);
    // Both place markers occur twice, and arg replaces every occurrence, so the expected text
    // names the table in front of the server's message and again inside it.
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("%1.%2: Table '%1.%2' doesn't exist").arg(m_db3, t2)))
        << qPrintable(m_messages[0]);
    // The tables are in different databases, and the one that still exists must not be reported
    // among the failures.
    EXPECT_FALSE(m_messages[0].contains(t1)) << qPrintable(m_messages[0]);
}

TEST_F(Issue94Analyze, EscAfterTheFirstTableAnalysesOnlyThatOne)
{
    QStringList tables;
    for (const char* n : {"e1", "e2", "e3"}) {
        tables << m_prefix + QLatin1String(n);
        CreateTable(m_db2, tables.last() + QStringLiteral(" (id int primary key)"));
        AgeStatistics(m_db2, tables.last());
    }
    ShowTables(QString());
    Select({tables[0] + u'@' + m_db2, tables[1] + u'@' + m_db2, tables[2] + u'@' + m_db2});
    // The user presses Esc as the walk leaves the first table.
    bool pressed = false;
    // The walk deselects a table once it is done with it, and this signal is the moment used to
    // press Esc. The key is delivered while the walk is still inside the signal, so the stop
    // request is in place before the next table starts. The pressed flag keeps it to one key
    // press, and the dialog's name keeps a message box from receiving it.
    const QMetaObject::Connection watch = QObject::connect(
        List()->selectionModel(), &QItemSelectionModel::selectionChanged, [&](const QItemSelection&, const QItemSelection& off) {
            QWidget* dialog = QApplication::activeModalWidget();
            if (pressed || off.isEmpty() || !dialog || dialog->objectName() != QLatin1String("frmAnalyze"))
                return;
            pressed = true;
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
    ASSERT_TRUE(Analyze([&](QWidget* dialog) {
        Start(dialog);
        EXPECT_TRUE(dialog->isVisible()) << "Esc during the run closed the dialog";
    }));
    // The handler refers to the local variable pressed, while the list lives on until TearDown.
    // Left connected, a later change of selection would use a variable that no longer exists.
    QObject::disconnect(watch);
    EXPECT_TRUE(pressed);
    ASSERT_EQ(m_messages.size(), 1);
    // One table collected and two left make up the three selected.
    EXPECT_EQ(m_messages[0], QStringLiteral("統計情報の収集を中断しました。\r\n収集: 1 件\r\n未処理: 2 件"));
    EXPECT_TRUE(Analysed(m_db2, tables[0]));
    EXPECT_FALSE(Analysed(m_db2, tables[1]));
    EXPECT_FALSE(Analysed(m_db2, tables[2]));
    // The tables not reached stay selected, so what remains to be done is still visible in the
    // list. The order is the list's, which matches e2 before e3.
    EXPECT_EQ(Selected(), (QStringList{tables[1] + u'@' + m_db2, tables[2] + u'@' + m_db2}));
}

}  // namespace
