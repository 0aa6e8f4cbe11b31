// The script-name table window as a user reaches it: the list's "スクリプト出力(&S)", the options
// dialog's "設定", then the window's own buttons; every dialog answered by timer.
#include "connections/fobjectfixture.h"
#include "connections/logonsupport.h"
#include "connections/nametableref.h"
#include "db/query.h"

#include "core/vloption.h"
#include "sqlexec/fnametbl.h"
#include "sqlexec/fradata.h"
#include "support/casenames.h"
#include "support/control.h"
#include "support/property.h"
#include "ui/fsoption.h"
#include "ui/vllistview.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <random>
#include <thread>

using testsupport::Control;

// Runs each value through the parser and through the quoting, so both must agree on where the name
// splits. In "my.db"."a""b" the dot inside the quotes does not split, and the doubled quote
// becomes a single one in the table name.
TEST(Issue58_NameTableValue, SchemaAndTableSplitAtTheFirstDotOutsideQuotes)
{
    struct Case {
        const char* value;
        const char* schema;
        const char* table;
        const char* quoted;
    };
    // Without a dot the parsed schema stays empty, and the login database is filled in only when
    // quoting: names becomes `login`.`names`. In the last row the backtick inside the name is
    // doubled, so the text after it stays part of the identifier instead of becoming a statement.
    const Case cases[] = {
        {"names", "", "names", "`login`.`names`"},
        {"shop.names", "shop", "names", "`shop`.`names`"},
        {"\"my.db\".\"a\"\"b\"", "my.db", "a\"b", "`my.db`.`a\"b`"},
        {"`x.y`.t", "x.y", "t", "`x.y`.`t`"},
        {"s.t`; drop table x; --", "s", "t`; drop table x; --", "`s`.`t``; drop table x; --`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const TNameTableRef ref = ParseNameTable(QString::fromUtf8(c.value));
        EXPECT_EQ(ref.Schema, QString::fromUtf8(c.schema));
        EXPECT_EQ(ref.Table, QString::fromUtf8(c.table));
        EXPECT_EQ(QuoteQualifiedName(QString::fromUtf8(c.value), QStringLiteral("login")), QString::fromUtf8(c.quoted));
    }
    // Compares the whole statement character by character, double spaces included; plain names go
    // in unquoted.
    EXPECT_EQ(NameTableCreateSQL(QStringLiteral("shop"), QStringLiteral("script_names")),
              QStringLiteral("create table shop.script_names(  db varchar(255) collate utf8mb4_bin,  object_name varchar(255) "
                             "collate utf8mb4_bin,  object_type varchar(255) collate utf8mb4_bin,  script_name "
                             "varchar(255) collate utf8mb4_bin)  character set = utf8mb4"));
}

namespace {

// The answer callbacks compare a box's text with this constant to tell the notice, which takes OK,
// from the questions, which take Yes. A change of the wording therefore breaks the answers as well
// as the expected lists.
const QString kUncommitted = QStringLiteral("初期データを登録しました。\nコミットするまで確定されません（ロールバックで取り消されます）。");

// Each test sets w to an open object window with its list shown, then lets OpenFromOptions walk
// through the dialogs. That leaves its findings in Boxes, Caption and OptionsText for checks after
// everything has closed. The login database m_database and the second database m_shop hold
// different tables, so rows taken from the wrong schema show up.
class NameTableTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        // A skip or fatal failure in the base only ends the base's own SetUp, so it has to be
        // asked for here before the databases are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmNameTable::Register();
        ShowEveryNode();
        G_Option.TreeSort = 0;
        G_Option.Find = false;
        // The options are global to the process. A fresh value drops name-table entries of earlier
        // tests, so Stored() can only see what this test put there.
        G_ScriptOption = TScriptOption();
        G_ScriptOption.Path = QStringLiteral("/nonexistent/");
        m_shop = m_database + QStringLiteral("_shop");
        CreateDatabase(m_shop);
        // With its primary key and ix_a this table gives a known number of objects, on which the
        // row counts in the tests rest.
        Admin(QStringLiteral("create table %1.orders (id int primary key, qty int, key ix_a (qty))").arg(Quoted(m_shop)));
        Admin(QStringLiteral("create table %1.other (a int)").arg(Quoted(m_database)));
    }
    void TearDown() override
    {
        G_ShowNameTableWindow = nullptr;
        // The rows of the initial data wait for a commit in the window's session, which holds
        // the table until it ends.
        if (m_main)
            CloseConnectionWindows();
        ObjectWindowTest::TearDown();
    }

    /// From the list's menu to the options dialog, its name-table box set to Typed and "設定"
    /// clicked; InWindow gets the name-table window, every message box inside it goes to
    /// Boxes (answered by Answer). The options dialog is cancelled at the end.
    void OpenFromOptions(const QString& Typed, const std::function<void(TfrmNameTable*)>& InWindow,
                         const std::function<QString(const QString&)>& Answer)
    {
        // Needs w set and its list filled, because the first item is selected without a check.
        auto* list = Control<TvlListView>(w, "lstObject");
        list->topLevelItem(0)->setSelected(true);
        QWidget* viewport = list->viewport();
        // Sends the right-click a user would make, so the list handles it as usual. The menu is
        // then hidden, because the action is triggered directly further down.
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), viewport->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(viewport, &menuEvent);
        Control<QMenu>(w, "mnuObject")->hide();
        bool windowSeen = false;
        testsupport::DialogAnswers answers([&](QWidget* dialog) {
            // The windows these open run loops of their own: their clicks come after the
            // answer, which the answerer does not take while it runs.
            if (dialog->objectName() == QLatin1String("frmScriptOption")) {
                // The outer parameter is gone when this runs, so `dialog` is captured by value.
                // The captured references stay valid because the trigger below does not return
                // before the dialogs are closed.
                QTimer::singleShot(0, dialog, [&, dialog] {
                    auto* combo = Control<QComboBox>(dialog, "cmbNameTable");
                    combo->setEditText(Typed);
                    auto* button = Control<QAbstractButton>(dialog, "btnNameTable");
                    EXPECT_TRUE(button->isEnabled());
                    QTest::mouseClick(button, Qt::LeftButton);
                    // The click returns only after the name-table window has closed, so this is
                    // the text that the window handed back to the box.
                    OptionsText = combo->currentText();
                    // Since the options are cancelled, a changed entry in Stored() must come from
                    // the name-table window itself.
                    testsupport::ClickButton(dialog, QStringLiteral("btnCancel"));
                });
            } else if (auto* window = qobject_cast<TfrmNameTable*>(dialog)) {
                windowSeen = true;
                // Taken before InWindow types anything, so it shows the table the window was
                // opened for.
                Caption = window->windowTitle();
                QTimer::singleShot(0, window, [&, window] {
                    InWindow(window);
                    QTest::mouseClick(Control<QAbstractButton>(window, "btnExit"), Qt::LeftButton);
                });
            } else {
                const QString text = testsupport::MessageText(dialog);
                Boxes << text;
                // The check box is set before the button is clicked, because the click ends the
                // dialog.
                if (!dialog->findChildren<QCheckBox*>().isEmpty())
                    dialog->findChildren<QCheckBox*>().constFirst()->setChecked(CheckAll);
                testsupport::ClickButton(dialog, Answer(text));
            }
        });
        // Blocks until the options dialog has closed, so all results are ready when the function
        // returns. If the name-table window never came up, the check after it fails even when a
        // test's own expectations would hold.
        Control<QAction>(w, "actScript")->trigger();
        EXPECT_TRUE(windowSeen);
    }
    static void Type(TfrmNameTable* Window, const char* Combo, const QString& Text)
    {
        Control<QComboBox>(Window, Combo)->setEditText(Text);
    }
    static void Commit(TfrmNameTable* Window)
    {
        QTest::mouseClick(Control<QToolButton>(Window, "btnCommit"), Qt::LeftButton, {}, QPoint(5, 5));
    }
    // Gives -1 when no data set is open, which keeps a table that failed to open apart from an
    // empty one. All rows are fetched first so that the count covers the whole table.
    static int Rows(TfrmNameTable* Window)
    {
        db::DataSet* data = Control<TfraData>(Window, "fraData")->Data();
        if (!data)
            return -1;
        data->fetchAll();
        return int(data->recordCount());
    }
    // Entries have the form database=value and are looked up by login database: with "db1=before"
    // stored and db1 as the login database this gives "before".
    QString Stored() { return NameTableEntry(G_ScriptOption.NameTable, m_database); }
    // In the window: the schema typed, the table made, its initial data registered; then the
    // table's rows, each as its database, object name and object type.
    static QList<QStringList> InitialData(TfrmNameTable* Window, const QString& Schema)
    {
        // The commit has to come before the menu action, because it creates and opens the table
        // that the action fills. Rows() is called for its fetch, so that the loop sees every row.
        // Without a data set the list stays empty.
        Type(Window, "cmbSchema", Schema);
        Commit(Window);
        Window->findChild<QAction*>(QStringLiteral("mnuInstData"))->trigger();
        Rows(Window);
        QList<QStringList> rows;
        db::DataSet* data = Control<TfraData>(Window, "fraData")->Data();
        for (qsizetype r = 0; data && r < data->recordCount(); ++r)
            rows << QStringList{data->value(r, 0).toString(), data->value(r, 1).toString(), data->value(r, 2).toString()};
        return rows;
    }

    QString m_shop;
    TfrmObject* w = nullptr;
    QStringList Boxes;
    QString Caption;
    QString OptionsText;
    bool CheckAll = false;
};

// Opens an unqualified name, redirects it to the second schema, and registers the initial data
// twice with one new table in between. The first round shows which objects are named, the second
// that existing rows are not repeated.
TEST_F(NameTableTest, Issue58_FirstUseCreatesTheTableAndInitialDataAddsOnlyNewObjectsOfItsSchema)
{
    w = OpenWindow();
    w->ShowObject(false);
    int afterFirst = -1;
    int afterSecond = -1;
    QStringList schemas;
    OpenFromOptions(
        QStringLiteral("names"),
        [&](TfrmNameTable* window) {
            // An unqualified name is resolved to the login database, so the box starts there and
            // the test has to type the other schema.
            EXPECT_EQ(Control<QComboBox>(window, "cmbSchema")->currentText(), m_database);
            EXPECT_EQ(Control<QComboBox>(window, "cmbName")->currentText(), QStringLiteral("names"));
            Type(window, "cmbSchema", m_shop);
            Commit(window);
            // A failed assertion here leaves only this lambda; OpenFromOptions still clicks the
            // exit button and cancels the options.
            ASSERT_EQ(Rows(window), 0);
            window->findChild<QAction*>(QStringLiteral("mnuInstData"))->trigger();
            afterFirst = Rows(window);
            // The window said so: the rows wait for the window's commit, unseen by others.
            EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from %1.names").arg(Quoted(m_shop))), QStringLiteral("0"));
            db::DataSet* data = Control<TfraData>(window, "fraData")->Data();
            for (qsizetype r = 0; data && r < data->recordCount(); ++r)
                schemas << data->value(r, 0).toString();
            // Made by the administrator's session while the window is open. It has no keys, so it
            // should add a single row.
            Admin(QStringLiteral("create table %1.added (a int)").arg(Quoted(m_shop)));
            window->findChild<QAction*>(QStringLiteral("mnuInstData"))->trigger();
            afterSecond = Rows(window);
        },
        [](const QString& Text) { return Text == kUncommitted ? QStringLiteral("OK") : QStringLiteral("Yes"); });
    // The table is created once, so its question comes once, while each registration asks and then
    // reports. An extra error box would also change this list.
    EXPECT_EQ(Boxes, QStringList({QStringLiteral("テーブルが見つかりません。新規作成しますか？"),
                                  QStringLiteral("初期データを登録しますか？"), kUncommitted,
                                  QStringLiteral("初期データを登録しますか？"), kUncommitted}));
    const QString created = AdminValue(QStringLiteral("show create table %1.names").arg(Quoted(m_shop)));
    EXPECT_FALSE(created.isEmpty());
    // The statement text is in the second column of SHOW CREATE TABLE, hence index 1.
    auto ds = m_admin.openDataSet(QStringLiteral("show create table %1.names").arg(Quoted(m_shop)));
    const QString text = ds->value(0, 1).toString();
    EXPECT_TRUE(text.contains(QStringLiteral("`script_name` varchar(255)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("utf8mb4_bin"))) << text.toStdString();
    // The chosen schema is not the login database, so it has to be stored with the name. The
    // options box must show the same text.
    EXPECT_EQ(Stored(), m_shop + QStringLiteral(".names"));
    EXPECT_EQ(OptionsText, m_shop + QStringLiteral(".names"));
    // orders, its PRIMARY and ix_a (once each, whatever their columns), its PRIMARY constraint,
    // the name table itself; nothing of the login database.
    EXPECT_EQ(afterFirst, 5);
    schemas.removeDuplicates();
    EXPECT_EQ(schemas, QStringList{m_shop});
    // Five rows become six: only the table `added` is new, and the earlier objects are not
    // registered a second time.
    EXPECT_EQ(afterSecond, afterFirst + 1);
    EXPECT_TRUE(Caption.startsWith(QStringLiteral("スクリプト名テーブル編集 - ") + m_database + QStringLiteral(".names @ ")))
        << Caption.toStdString();
}

// A system-versioned table gets its script name with the other tables, as the server's own
// SHOW FULL TABLES names the tables of the schema.
TEST_F(NameTableTest, Issue123_InitialDataNamesSystemVersionedTables)
{
    Admin(QStringLiteral("create table %1.hist (id int) with system versioning").arg(Quoted(m_shop)));
    // A plain table of the same name in the login database, so a lookup that ignores the schema
    // would not go unnoticed.
    Admin(QStringLiteral("create table %1.hist (id int)").arg(Quoted(m_database)));
    w = OpenWindow();
    w->ShowObject(false);
    QStringList tables;
    OpenFromOptions(
        QStringLiteral("names"),
        [&](TfrmNameTable* window) {
            for (const QStringList& row : InitialData(window, m_shop))
                if (row[2] == QLatin1String("TABLE"))
                    tables << row[0] + u'.' + row[1];
        },
        [](const QString& Text) { return Text == kUncommitted ? QStringLiteral("OK") : QStringLiteral("Yes"); });
    // Read after the run, so the name table itself is in the list, just as it is among the
    // registered rows.
    QStringList expected;
    auto rows = m_admin.openDataSet(QStringLiteral("show full tables from %1 where Table_type = 'BASE TABLE'").arg(Quoted(m_shop)));
    rows->fetchAll();
    for (qsizetype r = 0; r < rows->recordCount(); ++r)
        expected << m_shop + u'.' + rows->value(r, 0).toString();
    expected.sort();
    tables.sort();
    // Without this check the comparison could pass with the versioned table absent from both
    // lists.
    ASSERT_TRUE(expected.contains(m_shop + QStringLiteral(".hist")));
    EXPECT_EQ(tables, expected);
}

// Tables, views, indexes and triggers whose names differ only by case, generated in the second
// database beside a same-named decoy in the login one: the initial data names each object the
// server holds once, as the server's own SHOW statements and its catalog, read by a second
// session, name them.
TEST_F(NameTableTest, Issue155_InitialDataNamesEveryObjectOfNamesThatDifferOnlyByCase)
{
    const testsupport::PropertyCases run("NameTableTest.Issue155_InitialDataNamesEveryObjectOfNamesThatDifferOnlyByCase", 155);
    // All names come from one generator started with the first seed. The trace prints that seed
    // with a failure, so the same names can be made again.
    const std::vector<std::uint32_t> seeds = run.Seeds(20, 1);
    std::mt19937 random(seeds.front());
    SCOPED_TRACE(seeds.front());
    const QStringList tables = testsupport::CaseSpellings(random, 3);
    const QStringList indexes = testsupport::CaseSpellings(random, 3);
    const QStringList views = testsupport::CaseSpellings(random, 2);
    const QStringList triggers = testsupport::CaseSpellings(random, 2);
    const QString shop = Quoted(m_shop);
    // Table, index, view and trigger are paired by position. There must be at least as many index
    // names as tables, and no more views or triggers than tables.
    for (qsizetype i = 0; i < tables.size(); ++i)
        Admin(QStringLiteral("create table %1.`%2` (id int primary key, v int, key `%3` (v, id))").arg(shop, tables[i], indexes[i]));
    for (qsizetype i = 0; i < views.size(); ++i)
        Admin(QStringLiteral("create view %1.`%2` as select id from %1.`%3`").arg(shop, views[i], tables[i]));
    for (qsizetype i = 0; i < triggers.size(); ++i)
        Admin(QStringLiteral("create trigger %1.`%2` before insert on %1.`%3` for each row set new.v = 1")
                  .arg(shop, triggers[i], tables[i]));
    Admin(QStringLiteral("create table %1.`%2` (decoy int)").arg(Quoted(m_database), tables.first()));
    w = OpenWindow();
    w->ShowObject(false);
    QStringList named;
    OpenFromOptions(
        QStringLiteral("names"),
        [&](TfrmNameTable* window) {
            // Each row becomes one line of schema, object and type, the same form in which the
            // expected lines are built below.
            for (const QStringList& row : InitialData(window, m_shop))
                named << row[0] + u' ' + row[1] + u' ' + row[2];
        },
        [](const QString& Text) { return Text == kUncommitted ? QStringLiteral("OK") : QStringLiteral("Yes"); });
    // Reads one column of a statement's whole result through the administrator's session,
    // independent of the window's connection.
    const auto column = [this](const QString& Sql, int Column) {
        QStringList values;
        auto rows = m_admin.openDataSet(Sql);
        rows->fetchAll();
        for (qsizetype r = 0; r < rows->recordCount(); ++r)
            values << rows->value(r, Column).toString();
        return values;
    };
    QStringList expected;
    const QString prefix = m_shop + u' ';
    for (const QString& view : column(QStringLiteral("show full tables from %1 where Table_type = 'VIEW'").arg(shop), 0))
        expected << prefix + view + QStringLiteral(" VIEW");
    for (const QString& table : column(QStringLiteral("show full tables from %1 where Table_type <> 'VIEW'").arg(shop), 0)) {
        expected << prefix + table + QStringLiteral(" TABLE");
        // SHOW INDEX gives one row per indexed column, with the key name at index 2. The key on
        // (v, id) therefore comes twice and is reduced to one. The comparison is case-sensitive,
        // so spellings that differ by case stay apart.
        QStringList keys = column(QStringLiteral("show index from %1.`%2`").arg(shop, table), 2);
        keys.removeDuplicates();
        // Index names are unique only within their table, so the table is added in parentheses, as
        // in PRIMARY(orders).
        for (const QString& key : keys)
            expected << prefix + key + u'(' + table + QStringLiteral(") INDEX");
    }
    for (const QString& trigger : column(QStringLiteral("show triggers from %1").arg(shop), 0))
        expected << prefix + trigger + QStringLiteral(" TRIGGER");
    // MariaDB's SHOW statements list no constraint by name: the catalog, compared here exactly.
    const QString constraints = QStringLiteral("select constraint_name, table_name from information_schema.table_constraints "
                                               "where table_schema = '%1'").arg(m_shop);
    // The same statement is read twice, once per column, and the two lists are paired by position.
    const QStringList names = column(constraints, 0), owners = column(constraints, 1);
    for (qsizetype i = 0; i < names.size(); ++i)
        expected << prefix + names[i] + u'(' + owners[i] + QStringLiteral(") CONSTRAINT");
    expected.sort();
    named.sort();
    // Each of the three tables gives four lines: the table, its index, its PRIMARY index and the
    // PRIMARY constraint. With two views and two triggers that makes at least 16, so two nearly
    // empty lists cannot pass as equal.
    ASSERT_GE(expected.size(), 3 * 4 + 2 + 2);
    // Joined into one text so that a failure shows the differing lines.
    EXPECT_EQ(named.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

// While another session creates a table in a third database (the server holds that table's
// definition locked until its statement ends), the initial data of one schema reads nothing of
// other databases, so it is not refused for that table.
TEST_F(NameTableTest, InitialDataOfItsSchemaIsNotStoppedByATableBeingCreatedInAnotherDatabase)
{
    const QString busy = m_database + QStringLiteral("_busy");
    CreateDatabase(busy);
    db::ConnectParams params;
    params.socket = m_server.socket;
    params.user = m_server.user;
    params.password = m_server.password;
    // Declared before the thread and the guard below, so it is destroyed after the thread has been
    // joined.
    db::Connection creator;
    creator.open(params);
    std::atomic<bool> done{false};
    std::thread creating([&] {
        try {
            // The sleep keeps the statement running for up to 60 s, during which the definition
            // stays locked. Cancelling it makes execute() throw, and an exception that left the
            // thread would end the whole program, so it is swallowed.
            db::Query(creator, QStringLiteral("create table %1.t as select sleep(60) as s").arg(Quoted(busy))).execute();
        } catch (const std::exception&) {
        }
        done = true;
    });
    // Runs on every way out, failed assertions included, because destroying a thread that was not
    // joined ends the program. The cancel comes first; otherwise the join would wait for the rest
    // of the sleep.
    const auto stop = qScopeGuard([&] {
        db::Connection::cancelQuery(params, creator.threadId());
        creating.join();
    });
    // This state shows that the statement has reached sleep(), so the table is really being
    // created at that moment.
    const QString running = QStringLiteral("select count(*) from information_schema.processlist where id = %1 and state = 'User sleep'")
                                .arg(creator.threadId());
    // Also stops waiting when the statement has already ended, for example with an error; the next
    // check then fails the test without using up the 20 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return done || AdminValue(running) == QLatin1String("1"); }, 20000));
    ASSERT_FALSE(done);

    w = OpenWindow();
    w->ShowObject(false);
    int rows = -1;
    QStringList schemas;
    OpenFromOptions(
        QStringLiteral("names"),
        [&](TfrmNameTable* window) {
            const QList<QStringList> data = InitialData(window, m_shop);
            rows = int(data.size());
            for (const QStringList& row : data)
                schemas << row[0];
        },
        [](const QString& Text) { return Text == kUncommitted ? QStringLiteral("OK") : QStringLiteral("Yes"); });
    // Only the usual question, question and notice: a refusal by the server would add a box or
    // replace one.
    EXPECT_EQ(Boxes, QStringList({QStringLiteral("テーブルが見つかりません。新規作成しますか？"),
                                  QStringLiteral("初期データを登録しますか？"), kUncommitted}));
    // The table orders, its two indexes, its PRIMARY constraint and the name table.
    EXPECT_EQ(rows, 5);
    schemas.removeDuplicates();
    EXPECT_EQ(schemas, QStringList{m_shop});
    // The result only counts if the lock lasted the whole time. Had the other statement ended
    // earlier, the rows could have been read without meeting it.
    EXPECT_FALSE(done) << "the other session's statement ended before the initial data was read";
}

// The table exists but has only two of the four columns. The entry "before" is a marker: it must
// survive the refused commit unchanged.
TEST_F(NameTableTest, Issue58_ATableOfAnotherLayoutIsRefusedAndNotStored)
{
    G_ScriptOption.NameTable = QStringList{m_database + QStringLiteral("=before")};
    Admin(QStringLiteral("create table %1.names (db varchar(255), object_name varchar(255))").arg(Quoted(m_shop)));
    w = OpenWindow();
    w->ShowObject(false);
    OpenFromOptions(
        QStringLiteral("before"),
        [&](TfrmNameTable* window) {
            Type(window, "cmbSchema", m_shop);
            Type(window, "cmbName", QStringLiteral("names"));
            Commit(window);
        },
        [](const QString&) { return QStringLiteral("OK"); });
    // The table exists, so no question about creating it appears, and the layout message is the
    // only box.
    EXPECT_EQ(Boxes, QStringList{QStringLiteral("テーブルレイアウトが一致しません。")});
    EXPECT_EQ(Stored(), QStringLiteral("before"));
}

TEST_F(NameTableTest, Issue58_ACreateRefusedForPrivilegesShowsTheServerMessageAndKeepsTheSetting)
{
    // The account has SELECT on everything and nothing more, so the window can read the objects
    // while CREATE TABLE is denied.
    logontest::ScratchAccount account(QStringLiteral("pw-58"));
    ASSERT_TRUE(account.Ok()) << account.Error().toStdString();
    G_ScriptOption.NameTable = QStringList{m_database + QStringLiteral("=before")};
    // Connects over TCP with the restricted account instead of through OpenWindow(). The parent is
    // still m_main.
    w = TfrmObject::Create(m_main.get(), account.User(), account.Password(), QStringLiteral("127.0.0.1"), m_server.port,
                           m_database, QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
    w->ShowObject(false);
    OpenFromOptions(
        QStringLiteral("before"),
        [&](TfrmNameTable* window) {
            // Only the name is typed; the schema stays the login database that the window started
            // with.
            Type(window, "cmbName", QStringLiteral("names"));
            Commit(window);
        },
        [](const QString& text) {
            return text.contains(QStringLiteral("新規作成しますか")) ? QStringLiteral("Yes") : QStringLiteral("OK");
        });
    // Fatal, because the next line reads the second box. The first is the question about creating
    // the table, the second the server's refusal.
    ASSERT_EQ(Boxes.size(), 2);
    EXPECT_TRUE(Boxes[1].contains(QStringLiteral("CREATE command denied"))) << Boxes[1].toStdString();
    EXPECT_EQ(Stored(), QStringLiteral("before"));
}

}  // namespace
