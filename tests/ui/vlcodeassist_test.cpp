/*
 * Drives SQL completion in a TvlMemo editor against a running server, from the key press to the
 * text that ends up in the editor. A request goes from the editor to its owning window, which runs
 * CodeAssist over its own connection; the result is a popup attached to the editor, or direct
 * insertion when one candidate is left. The fixture fills a login database and a second one, then
 * each test places text and caret, presses a key and reads the popup's rows or the editor's text.
 * Popup and editor share state: keys sent to the popup also edit the text, and closing it hands
 * its size back. A popup has to be closed before the next request, so loops close theirs on each
 * round.
 */
#include "ui/vlcodeassist.h"

#include "core/vloption.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "db/query.h"
#include "sqltext/vlkeyword.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/casenames.h"
#include "support/optionguard.h"
#include "support/property.h"
#include "support/sandbox.h"
#include "support/server.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <random>
#include <utility>

// A window with its own editor and connection that answers the editor's completion requests,
// as a window with an editor of its own does.
class AssistWindow : public QWidget, public ICodeAssistOwner {
public:
    // The window's query is built on Conn, so Conn has to outlive the window; TearDown keeps to
    // that order.
    AssistWindow(db::Connection& Conn, const QString& Schema) : FQuery(Conn), FSchema(Schema)
    {
        resize(900, 500);
        auto* layout = new QVBoxLayout(this);
        Memo = new TvlMemo(this);
        layout->addWidget(Memo);
        // The property set is taken into a local, changed in one field and assigned back whole, so
        // the editor's other settings stay as they were. SetUp fills G_slReserveWord before it
        // makes this window.
        TvlMemoProp prop = Memo->EditorProp();
        prop.ReserveWordList = G_slReserveWord;
        Memo->AssignEditorProp(prop);
    }

    // Counts the request before anything can throw, so failed requests are counted too. Exceptions
    // end here and become a message, because they must not travel up through Qt's event delivery.
    void CodeAssistRequest(TvlMemo* Editor, int X, int Y) override
    {
        ++Requests;
        try {
            CodeAssist(Editor, this, FQuery, FSchema, 0, false, X, Y);
        } catch (const std::exception& e) {
            // Before the message box: its focus change would close a leftover popup anyway.
            PopupLeftAfterFailure = Editor->CodeAssist != nullptr;
            ShowException(e);
        }
    }

    TvlMemo* Memo = nullptr;
    // Tells "nothing was asked" from "asked, but nothing to show": both leave the editor without a
    // popup.
    int Requests = 0;
    // Written only when a request throws, so it stays false in a run without failures.
    bool PopupLeftAfterFailure = false;

private:
    db::Query FQuery;
    QString FSchema;
};

class CodeAssistTest : public testsupport::ScratchDatabaseTest {
protected:
    CodeAssistTest() : ScratchDatabaseTest("vlm_assist") {}

    void SetUp() override
    {
        ScratchDatabaseTest::SetUp();
        // A skip or a fatal failure in the base SetUp merely returns from it, so the rest has to
        // be stopped by hand; otherwise the statements below would run without a usable server.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Made before the first change to G_Option and dropped in TearDown after the window has
        // gone.
        m_guard = std::make_unique<testsupport::OptionGuard>();
        G_Option.UseUpperName = false;
        // The keyword list is global and outlives a single test, so it is emptied before it is
        // loaded again.
        G_slReserveWord.clear();
        LoadMySQLKeywords(G_slReserveWord);
        // The names are picked for their clashes. emp and `EMP` differ only by case, sel_proc
        // shares the prefix "sel" with the keyword SELECT, and dept_id is a key column that does
        // not stand next to the other one. Changing a name or a column here changes the lists
        // expected in many tests below.
        for (const char* sql : {
                 "CREATE TABLE emp (id INT, name VARCHAR(20), nation CHAR(2), dept_id INT, PRIMARY KEY (id, dept_id))",
                 "CREATE TABLE dept (id INT PRIMARY KEY, dname VARCHAR(30))",
                 "CREATE TABLE `EMP` (`Big` INT)",
                 "CREATE INDEX ix_emp_name ON emp (name)",
                 "CREATE VIEW v_emp AS SELECT id, name FROM emp",
                 "CREATE PROCEDURE sel_proc() SELECT 1",
             })
            ASSERT_EQ(Server().Exec(QString::fromUtf8(sql)), QString()) << sql;
        // Held in an optional so that the second database can be made here, after the base SetUp,
        // and released in TearDown before the base one runs.
        m_shop.emplace(QStringLiteral("vlm_shop"));
        ASSERT_EQ(m_shop->Error(), QString());
        // The names test the sort order. With letters folded to upper case, S (0x53) comes before
        // the underscore (0x5F), so orders precedes order_items; lower-case byte order would turn
        // the two round, and would put Customer first only because of its capital.
        for (const char* sql : {"CREATE TABLE %1.orders (order_no INT PRIMARY KEY, total DECIMAL(10,2), tax INT)",
                                "CREATE TABLE %1.order_items (n INT)", "CREATE TABLE %1.Customer (n INT)"})
            ASSERT_EQ(Server().Exec(QString::fromUtf8(sql).arg(m_shop->Name())), QString()) << sql;
        // A session apart from the one Server() uses, so a test can kill it and still send
        // statements through Server().
        m_conn = Open(m_database);
        m_window = std::make_unique<AssistWindow>(*m_conn, m_database);
        m_window->show();
        // Qt gives keyboard focus only inside the active window, so the activation comes before
        // setFocus.
        QApplication::setActiveWindow(m_window.get());
        Memo()->setFocus();
    }

    // Releases things in the reverse order of SetUp: the window's query uses the connection, so
    // the window goes first. Each reset does nothing on an empty holder, so this also works when
    // SetUp returned early.
    void TearDown() override
    {
        m_window.reset();
        m_conn.reset();
        m_shop.reset();
        m_guard.reset();
        ScratchDatabaseTest::TearDown();
    }

    // Without a User both the name and the password come from the sandbox, and a Password passed
    // alone is ignored. With a User the given Password is used as it is, even when empty.
    static std::unique_ptr<db::Connection> Open(const QString& Database, const QString& User = {},
                                                const QString& Password = {})
    {
        const testsupport::SandboxServer s = testsupport::sandbox();
        db::ConnectParams p;
        p.host = s.host;
        p.port = unsigned(s.port);
        p.socket = s.socket;
        p.user = User.isEmpty() ? s.user : User;
        p.password = User.isEmpty() ? s.password : Password;
        p.database = Database;
        auto c = std::make_unique<db::Connection>();
        c->open(p);
        return c;
    }

    TvlMemo* Memo() const { return m_window->Memo; }
    // Read anew on each call, since keys can close the popup. The result is null both when nothing
    // is attached and when the attached object is of another class.
    TvlCodeAssist* Popup() const { return qobject_cast<TvlCodeAssist*>(Memo()->CodeAssist.data()); }

    // The editor holds Text with the caret at "|" (or at the end).
    void SetText(const QString& Text)
    {
        // Example: "a\nb|c" gives at = 3 and the text "a\nbc"; the part before the caret is
        // "a\nb", so row = 1 and col = 3 - (1 + 1) = 1. On a first line lastIndexOf returns -1,
        // which makes the subtrahend 0 and col the whole length. The first "|" sets the caret, but
        // every "|" is removed, so test text cannot contain one of its own.
        const qsizetype at = Text.indexOf(u'|');
        Memo()->setText(QString(Text).remove(u'|'));
        const QString before = at < 0 ? Text : Text.left(at);
        const qsizetype row = before.count(u'\n');
        const qsizetype col = before.size() - (before.lastIndexOf(u'\n') + 1);
        Memo()->setCursorPosition(int(row), int(col));
    }

    // The key event is delivered before this returns, so callers can look at the popup or the text
    // straight away.
    void CtrlSpace() { QTest::keyClick(Memo(), Qt::Key_Space, Qt::ControlModifier); }

    // Returns the rows loaded so far, which for a long list is fewer than FilteredCount(). Without
    // a popup the list is empty, and tests use that to expect "no popup".
    QStringList Visible() const
    {
        QStringList names;
        if (TvlCodeAssist* p = Popup())
            for (int i = 0; i < p->topLevelItemCount(); ++i)
                names << p->topLevelItem(i)->text(0);
        return names;
    }

    // The members are declared in the order SetUp fills them, so implicit destruction, which runs
    // backwards, also takes the window before its connection.
    std::unique_ptr<testsupport::OptionGuard> m_guard;
    std::optional<testsupport::ScratchDatabase> m_shop;
    std::unique_ptr<db::Connection> m_conn;
    std::unique_ptr<AssistWindow> m_window;
};

// "sele" fits SELECT and nothing else in the login database, so no popup is shown. The whole typed
// part is replaced, not merely completed: the result is SELECT, not seleCT.
TEST_F(CodeAssistTest, Issue21_SingleKeywordInsertedAtOnce)
{
    SetText(QStringLiteral("sele"));
    CtrlSpace();
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(Memo()->text(), QStringLiteral("SELECT"));
}

TEST_F(CodeAssistTest, Issue21_PrefixListsObjectsAndKeywordsWithoutInsertingBlank)
{
    // One letter less than in the test above brings in sel_proc beside SELECT, and two candidates
    // are enough for a popup.
    SetText(QStringLiteral("sel"));
    CtrlSpace();
    ASSERT_NE(Popup(), nullptr);
    EXPECT_TRUE(Popup()->isVisible());
    EXPECT_EQ(Memo()->text(), QStringLiteral("sel"));   // Ctrl+Space types no blank
    const QStringList names = Visible();
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(names[0], QStringLiteral("sel_proc"));   // objects first, then the keywords
    EXPECT_EQ(Popup()->topLevelItem(0)->text(1), QStringLiteral("PROCEDURE"));
    EXPECT_TRUE(names.contains(QStringLiteral("SELECT")));
    // Matching ignores case: the typed "sel" has to find the upper-case keyword as well.
    for (const QString& n : names)
        EXPECT_TRUE(n.startsWith(QStringLiteral("sel"), Qt::CaseInsensitive)) << n.toStdString();
    EXPECT_EQ(Popup()->headerItem()->text(0), QStringLiteral("オブジェクト名"));
}

// Row 0 is the star, so table column n stands in row n: id in row 1, dept_id in row 4. PRIMARY KEY
// (id, dept_id) puts the key image on rows 1 and 4. The name column in row 2 belongs to the index
// ix_emp_name and still has no image, so being indexed is not enough.
TEST_F(CodeAssistTest, Issue21_TableColumnsWithStarFirstAndKeysMarked)
{
    SetText(QStringLiteral("select emp."));
    QTest::keyClick(Memo(), Qt::Key_F6, Qt::ShiftModifier);   // F6 asks whatever the modifiers
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Visible(), (QStringList{"*", "id", "name", "nation", "dept_id"}));
    EXPECT_EQ(Popup()->headerItem()->text(0), QStringLiteral("列名"));
    // The type is shown as the server reports it, with a display width, although the table was
    // declared with plain INT.
    EXPECT_EQ(Popup()->topLevelItem(1)->text(1), QStringLiteral("int(11)"));
    EXPECT_TRUE(Popup()->topLevelItem(0)->icon(0).isNull());
    EXPECT_FALSE(Popup()->topLevelItem(1)->icon(0).isNull());   // key columns carry the key image
    EXPECT_TRUE(Popup()->topLevelItem(2)->icon(0).isNull());
    EXPECT_FALSE(Popup()->topLevelItem(4)->icon(0).isNull());
}

// A system-versioned table of a second database is a table to completion: listed among the
// database's tables as the server's own SHOW FULL TABLES names them, and its columns offered.
TEST_F(CodeAssistTest, Issue123_SystemVersionedTableCompletedAsATable)
{
    const QString shop = m_shop->Name();
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE %1.hist (hid INT, note INT) WITH SYSTEM VERSIONING").arg(shop)),
              QString());
    // A table of the same name in the login database, with another column. If the database part of
    // the typed name were dropped, "other" would be offered below instead of hid and note.
    ASSERT_EQ(Server().Exec(QStringLiteral("CREATE TABLE hist (other INT)")), QString());
    QStringList tables;
    for (const auto& row : Server().Query(QStringLiteral("SHOW FULL TABLES FROM %1 WHERE Table_type = 'BASE TABLE'").arg(shop)))
        tables << row[0].value_or(QString());
    // Makes sure the reference list really holds hist; without this, two lists that both lack it
    // would compare equal.
    ASSERT_TRUE(tables.contains(QStringLiteral("hist")));
    SetText(shop + QStringLiteral("."));
    CtrlSpace();
    QStringList listed;
    // The loop condition asks for the popup first, so a missing popup gives an empty list and a
    // failed comparison, not a crash. The type column keeps indexes and constraints out.
    for (int i = 0; Popup() && i < Popup()->topLevelItemCount(); ++i)
        if (Popup()->topLevelItem(i)->text(1) == QLatin1String("TABLE"))
            listed << Popup()->topLevelItem(i)->text(0);
    // Both lists are sorted alike because this test is about which tables are offered; their order
    // is checked in Issue21_TokenResolution.
    listed.sort(Qt::CaseInsensitive);
    tables.sort(Qt::CaseInsensitive);
    EXPECT_EQ(listed, tables);
    Memo()->CloseCodeAssist();

    SetText(QStringLiteral("select ") + shop + QStringLiteral(".hist."));
    CtrlSpace();
    EXPECT_EQ(Visible(), (QStringList{"*", "hid", "note"}));
}

// Each case: the editor text with the caret at "|", and the names the popup shows (empty: none).
TEST_F(CodeAssistTest, Issue21_TokenResolution)
{
    const QString shop = m_shop->Name();
    const QString db = m_database;
    struct Case {
        QString text;
        QStringList shown;
    };
    const QStringList empCols{"*", "id", "name", "nation", "dept_id"};
    // In the first two cases the alias stands after the caret, so the text behind the caret has to
    // be read too. A lone "." with "from emp e, dept" offers the columns of dept, the table
    // without an alias. A typed prefix drops the star, which does not start with it: "t" leaves
    // total and tax, in column order. Names of too many parts, or unknown ones, give no popup.
    const Case cases[] = {
        {"select e.| from emp e", empCols},
        {"select x.| from " + shop + ".orders x", {"*", "order_no", "total", "tax"}},
        {"select .| from emp e, dept", {"*", "id", "dname"}},
        // Objects of another schema, without keywords, in the server's collation order; one name
        // per type (PRIMARY is an index
        // and a constraint).
        {shop + ".|", {"Customer", "orders", "order_items", "PRIMARY", "PRIMARY"}},
        {shop + ".ORD|", {"orders", "order_items"}},
        {db + ".|", {"dept", "EMP", "emp", "ix_emp_name", "PRIMARY", "v_emp", "sel_proc", "PRIMARY"}},
        {shop + ".orders.|", {"*", "order_no", "total", "tax"}},
        {shop + ".orders.t|", {"total", "tax"}},
        {db + ".emp.na|", {"name", "nation"}},
        {"emp.na|", {"name", "nation"}},
        {"v_emp.|", {"*", "id", "name"}},
        {"a.b.c.d|", {}},
        {"a.b.c.d.e|", {}},
        {"...|", {}},
        {"nosuch.|", {}},
        {"EMP.|", empCols},   // looked up in lower case while UseUpperName is off
        {"`EMP`.|", {"*", "Big"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        SetText(c.text);
        CtrlSpace();
        EXPECT_EQ(Visible(), c.shown);
        // A popup left attached would get in the way of the next case's request. Cases without a
        // popup come through here as well.
        Memo()->CloseCodeAssist();
    }
}

// Tables, views, indexes and triggers whose names differ only by case, generated in a second
// database beside a same-named decoy in the login one: the database's object list offers every
// one the server holds, once per kind, as the server's own SHOW statements name them.
TEST_F(CodeAssistTest, Issue155_NamesThatDifferOnlyByCaseAreEachOffered)
{
    const testsupport::PropertyCases run("CodeAssistTest.Issue155_NamesThatDifferOnlyByCaseAreEachOffered", 155);
    for (const std::uint32_t seed : run.Seeds(30, 3)) {
        // Prints the seed with a failure. The sequence of mt19937 is fixed by the C++ standard, so
        // a seed yields the same numbers on every platform.
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        testsupport::ScratchDatabase other(QStringLiteral("vlm_case"));
        ASSERT_EQ(other.Error(), QString());
        const QString db = other.Name();
        // Gives 2 to 4 tables. Two is the least that works, because the two views and two triggers
        // below take their table from tables[0] and tables[1].
        const QStringList tables = testsupport::CaseSpellings(random, 2 + int(random() % 3));
        const QStringList indexes = testsupport::CaseSpellings(random, int(tables.size()));
        const QStringList views = testsupport::CaseSpellings(random, 2);
        const QStringList triggers = testsupport::CaseSpellings(random, 2);
        QStringList sql;
        // The second key has two columns, so SHOW INDEX returns two rows for it, and PRIMARY turns
        // up in every table. Both must be offered just once.
        for (qsizetype i = 0; i < tables.size(); ++i)
            sql << QStringLiteral("CREATE TABLE %1.`%2` (id INT PRIMARY KEY, v INT, KEY `%3` (v, id))")
                       .arg(db, tables[i], indexes[i]);
        for (qsizetype i = 0; i < views.size(); ++i)
            sql << QStringLiteral("CREATE VIEW %1.`%2` AS SELECT id FROM %1.`%3`").arg(db, views[i], tables[i]);
        for (qsizetype i = 0; i < triggers.size(); ++i)
            sql << QStringLiteral("CREATE TRIGGER %1.`%2` BEFORE INSERT ON %1.`%3` FOR EACH ROW SET NEW.v = 1")
                       .arg(db, triggers[i], tables[i]);
        // Written without a database name, so it lands in the session's current database, not in
        // the generated one.
        sql << QStringLiteral("CREATE TABLE `%1` (decoy INT)").arg(tables.last());
        for (const QString& statement : sql)
            ASSERT_EQ(Server().Exec(statement), QString()) << statement.toStdString();

        // The server's own account, read by a second session: name and kind, each once.
        QStringList expected;
        // The second column is the kind of object; whatever is not a view is expected as a TABLE.
        for (const auto& row : Server().Query(QStringLiteral("SHOW FULL TABLES FROM %1").arg(db)))
            expected << row[0].value_or(QString()) + (row[1] == QStringLiteral("VIEW") ? QStringLiteral(" VIEW") : QStringLiteral(" TABLE"));
        // Views are left out because they have no indexes. The third column of SHOW INDEX is the
        // key's name, repeated for each column of the key until removeDuplicates below folds the
        // rows.
        for (const auto& row : Server().Query(QStringLiteral("SHOW FULL TABLES FROM %1 WHERE Table_type <> 'VIEW'").arg(db)))
            for (const auto& index : Server().Query(QStringLiteral("SHOW INDEX FROM %1.`%2`").arg(db, *row[0])))
                expected << *index[2] + QStringLiteral(" INDEX");
        for (const auto& row : Server().Query(QStringLiteral("SHOW TRIGGERS FROM %1").arg(db)))
            expected << *row[0] + QStringLiteral(" TRIGGER");
        expected << QStringLiteral("PRIMARY CONSTRAINT");
        expected.removeDuplicates();
        expected.sort();
        // Checks the reference list itself: n tables and n indexes, one PRIMARY index, two views
        // and two triggers, one PRIMARY constraint. Three tables give 2 * 3 + 1 + 4 + 1 = 12. A
        // smaller number means that names were merged, and the comparison below would prove
        // little.
        ASSERT_EQ(expected.size(), 2 * tables.size() + 1 + 4 + 1) << expected.join(u',').toStdString();

        SetText(db + QStringLiteral("."));
        CtrlSpace();
        ASSERT_NE(Popup(), nullptr);
        // End loads the rows a long popup holds back, so the comparison covers the whole list.
        QTest::keyClick(Popup(), Qt::Key_End);
        // Duplicates are kept here, unlike in the expected list, so a name offered twice under one
        // kind makes the test fail.
        QStringList offered;
        for (int i = 0; i < Popup()->topLevelItemCount(); ++i)
            offered << Popup()->topLevelItem(i)->text(0) + u' ' + Popup()->topLevelItem(i)->text(1);
        offered.sort();
        // Joined by line breaks so that a failure prints a difference line by line.
        EXPECT_EQ(offered.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
        Memo()->CloseCodeAssist();
    }
}

// With the option on, EMP is looked up as written and finds the table `EMP`, not emp. End selects
// the last row, Big, and its capital letter is why it goes in between backticks; the typed "EMP."
// before it stays as it was.
TEST_F(CodeAssistTest, Issue21_UseUpperNameLooksUpAsWrittenAndQuotesOnInsert)
{
    G_Option.UseUpperName = true;
    SetText(QStringLiteral("EMP.|"));
    CtrlSpace();
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Visible(), (QStringList{"*", "Big"}));
    QTest::keyClick(Popup(), Qt::Key_End);
    QTest::keyClick(Popup(), Qt::Key_Return);
    EXPECT_EQ(Memo()->text(), QStringLiteral("EMP.`Big`"));

    // A keyword goes in as listed, a plain lower-case name unchanged.
    for (const auto& [text, expected] : {std::pair{"selec", "SELECT"}, std::pair{"ix_emp_na", "ix_emp_name"}}) {
        // Each text has one candidate, so it is inserted without a popup. SELECT is in capitals
        // yet gets no backticks, unlike Big above: keywords are not quoted as names.
        SetText(QString::fromLatin1(text));
        CtrlSpace();
        EXPECT_EQ(Memo()->text(), QString::fromLatin1(expected));
    }
}

// Lower-case letters, underscores and the Japanese name pass unchanged; capitals, blanks and
// punctuation bring backticks, and a backtick inside is doubled. A name already enclosed as a
// whole stays as it is. "`q` (1)" starts with a backtick but does not end with one, so it counts
// as a raw name: both backticks are doubled and a new pair goes round the outside.
TEST(QuoteCandidateName, Cases)
{
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Customer", "`Customer`"},       {"order_items", "order_items"}, {"a b`c", "`a b``c`"},
        {"a-b", "`a-b`"},                 {"`X`", "`X`"},                 {"f(x)", "`f(x)`"},
        {"`q` (1)", "```q`` (1)`"},       {"x@y", "`x@y`"},               {"名前", "名前"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuoteCandidateName(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
}

// Backticks keep the case whatever the option says; an unquoted name is lowered only while
// UseUpperName is off.
TEST(CatalogNames, NormalizeAndUnquote)
{
    testsupport::OptionGuard guard;
    G_Option.UseUpperName = false;
    EXPECT_EQ(NormalizeCatalogName(QStringLiteral("EMP")), QStringLiteral("emp"));
    EXPECT_EQ(NormalizeCatalogName(QStringLiteral("`EMP`")), QStringLiteral("EMP"));
    G_Option.UseUpperName = true;
    EXPECT_EQ(NormalizeCatalogName(QStringLiteral("EMP")), QStringLiteral("EMP"));
    // Reading stops at the closing backtick: the doubled one inside becomes a single one, and the
    // rest, ".c", is dropped.
    EXPECT_EQ(UnquoteBacktickName(QStringLiteral("`a``b`.c")), QStringLiteral("a`b"));
    EXPECT_EQ(UnquoteBacktickName(QStringLiteral("Ab")), QStringLiteral("Ab"));
    // UseUpperName is still on here, and the unquoted reference is lowered all the same, so this
    // function does not follow the option as NormalizeCatalogName does. The trailing semicolon
    // goes in both forms.
    EXPECT_EQ(NormalizeTableReference(QStringLiteral("Orders;")), QStringLiteral("orders"));
    EXPECT_EQ(NormalizeTableReference(QStringLiteral("`Orders`;")), QStringLiteral("Orders"));
}

TEST_F(CodeAssistTest, Issue21_FilterTypedIntoPopupAndEditorAlike)
{
    SetText(QStringLiteral("select emp."));
    CtrlSpace();
    ASSERT_NE(Popup(), nullptr);
    // The keys go to the popup, which passes them on to the editor. The filter ignores case, while
    // the editor receives "nA" exactly as typed.
    QTest::keyClicks(Popup(), QStringLiteral("nA"));
    EXPECT_EQ(Visible(), (QStringList{"name", "nation"}));
    EXPECT_EQ(Memo()->text(), QStringLiteral("select emp.nA"));
    QTest::keyClick(Popup(), Qt::Key_Backspace);
    QTest::keyClick(Popup(), Qt::Key_Backspace);
    EXPECT_EQ(Memo()->text(), QStringLiteral("select emp."));
    EXPECT_EQ(Visible().size(), 5);
    QTest::keyClick(Popup(), Qt::Key_Backspace);   // at the filter's start: closes, one more goes
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(Memo()->text(), QStringLiteral("select emp"));
}

TEST_F(CodeAssistTest, Issue21_AcceptReplacesPartialWord)
{
    // No key moves the selection first, so the first row, name, is the one accepted. Return only
    // accepts; the comma accepts and is then typed behind the name.
    for (const auto& [key, expected] : {std::pair{Qt::Key_Return, "select emp.name"}, std::pair{Qt::Key_Comma, "select emp.name,"}}) {
        SCOPED_TRACE(expected);
        SetText(QStringLiteral("select emp.na"));
        CtrlSpace();
        ASSERT_NE(Popup(), nullptr);
        ASSERT_EQ(Visible(), (QStringList{"name", "nation"}));
        if (key == Qt::Key_Comma)
            QTest::keyClicks(Popup(), QStringLiteral(","));
        else
            QTest::keyClick(Popup(), key);
        EXPECT_EQ(Popup(), nullptr);
        EXPECT_EQ(Memo()->text(), QString::fromLatin1(expected));
        EXPECT_TRUE(Memo()->hasFocus());
    }
}

TEST_F(CodeAssistTest, Issue21_LongListLoadsHundredUntilEnd)
{
    QString cols;
    // The number is padded to three digits, so the columns run from c000 to c248. With id that
    // makes 250, and the star brings the list to 251.
    for (int i = 0; i < 249; ++i)
        cols += QStringLiteral(", c%1 INT").arg(i, 3, 10, QLatin1Char('0'));
    ASSERT_EQ(Server().Exec("CREATE TABLE wide (id INT" + cols + ")"), QString());
    SetText(QStringLiteral("wide."));
    CtrlSpace();
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->FilteredCount(), 251);   // "*" and 250 columns
    EXPECT_EQ(Popup()->topLevelItemCount(), 100);
    // One step down adds one row to the hundred loaded at first, and End loads all the rest.
    QTest::keyClick(Popup(), Qt::Key_Down);
    EXPECT_EQ(Popup()->topLevelItemCount(), 101);
    QTest::keyClick(Popup(), Qt::Key_End);
    EXPECT_EQ(Popup()->topLevelItemCount(), 251);
}

TEST_F(CodeAssistTest, Issue21_DotWaitsForTheDelayAndCaretMoveCancels)
{
    Memo()->CodeAssistCallOfDot = true;
    Memo()->CodeAssistDelayShow = true;
    Memo()->CodeAssistDelayTime = 500;
    SetText(QStringLiteral("select emp"));
    QElapsedTimer t;
    t.start();
    QTest::keyClicks(Memo(), QStringLiteral("."));
    EXPECT_EQ(Popup(), nullptr);
    // The delay is the timer's; how late a loaded machine runs it says nothing about the code.
    EXPECT_EQ(testsupport::Control<QTimer>(Memo(), "tmrCodeAssist")->interval(), 500);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Popup() != nullptr; }, 20000));
    // A coarse QTimer, Qt's default kind, may fire up to 5 per cent early, which is 475 ms here,
    // so the bound lies below 500.
    EXPECT_GE(t.elapsed(), 450);
    EXPECT_EQ(Visible().size(), 5);
    Memo()->CloseCodeAssist();

    SetText(QStringLiteral("select emp"));
    QTest::keyClicks(Memo(), QStringLiteral(".n"));
    // The pending request ends, stopped by the caret's move or run out; it asks for nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !testsupport::Control<QTimer>(Memo(), "tmrCodeAssist")->isActive(); }, 20000));
    EXPECT_EQ(Popup(), nullptr);
    // The one request is that of the first half; the dot followed by "n" added none.
    EXPECT_EQ(m_window->Requests, 1);
}

TEST_F(CodeAssistTest, Issue21_LongDelayCappedAtTenSeconds)
{
    Memo()->CodeAssistCallOfDot = true;
    Memo()->CodeAssistDelayShow = true;
    // A minute is asked for and the timer gets 10000 ms. The wait below allows three times that,
    // so a slow machine does not fail the test.
    Memo()->CodeAssistDelayTime = 60000;
    SetText(QStringLiteral("emp"));
    QElapsedTimer t;
    t.start();
    QTest::keyClicks(Memo(), QStringLiteral("."));
    EXPECT_EQ(testsupport::Control<QTimer>(Memo(), "tmrCodeAssist")->interval(), 10000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Popup() != nullptr; }, 30000));
    EXPECT_GE(t.elapsed(), 9500);
}

TEST_F(CodeAssistTest, Issue21_DotWithoutTheOptionTypesOnly)
{
    // The dot option is not switched on here, so the dot has to go in as plain text.
    SetText(QStringLiteral("emp"));
    QTest::keyClicks(Memo(), QStringLiteral("."));
    EXPECT_EQ(Memo()->text(), QStringLiteral("emp."));
    EXPECT_EQ(m_window->Requests, 0);
    for (int key : {Qt::Key_Backspace, Qt::Key_Tab, Qt::Key_Return})
        QTest::keyClick(Memo(), Qt::Key(key));
    EXPECT_EQ(m_window->Requests, 0);
}

// A failed catalog query used to leave a hidden popup attached to the editor, so every later
// request was ignored: the failure shows the server's message once and the next request works.
// The session is killed the moment the popup is made, so the key query after it fails.
TEST_F(CodeAssistTest, Issue21_FailedQueryShowsMessageAndNextRequestWorks)
{
    // The popup's reads all go out together before it is made: the session is lost under that
    // one exchange.
    const QString id = QString::number(m_conn->threadId());
    EXPECT_EQ(Server().Exec("KILL " + id), QString());
    SetText(QStringLiteral("select emp."));
    {
        // In place before the key is pressed, because a modal message box holds up the call until
        // something answers it.
        testsupport::DialogAnswers answers(QStringList{QStringLiteral("OK")});
        CtrlSpace();
        (void)QTest::qWaitFor([&] { return answers.Answered() > 0; }, 20000);
        // Gives a second message the chance to appear, so that the count of one means something.
        QCoreApplication::processEvents();
        EXPECT_EQ(answers.Answered(), 1);
        ASSERT_EQ(answers.Texts.size(), 1);
        EXPECT_FALSE(answers.Texts[0].isEmpty());
    }
    EXPECT_FALSE(m_window->PopupLeftAfterFailure);
    EXPECT_EQ(Memo()->CodeAssist, nullptr);

    const db::ConnectParams params = m_conn->params();
    // Opens the same connection object again, so the window's query keeps the connection it was
    // built on. Text and caret are still in place, and the key alone repeats the request.
    m_conn->open(params);
    CtrlSpace();
    ASSERT_NE(Popup(), nullptr);
    EXPECT_TRUE(Popup()->isVisible());
    EXPECT_EQ(Visible().size(), 5);
}

TEST_F(CodeAssistTest, Issue21_PopupPlacementAndSizeKeptByEditor)
{
    Memo()->CASize = {300, 180, {120, 90}};
    SetText(QStringLiteral("emp."));
    CtrlSpace();
    ASSERT_NE(Popup(), nullptr);
    EXPECT_EQ(Popup()->size(), QSize(300, 180));
    // The text is on the first row, so the top of the viewport, in window coordinates, serves as
    // the height to compare with.
    const QPoint caret = Memo()->viewport()->mapTo(m_window.get(), QPoint(0, 0));
    EXPECT_GT(Popup()->y(), caret.y());   // below the caret's row, not over it
    Popup()->resize(350, 220);
    Popup()->setColumnWidth(0, 150);
    // Closing by Esc writes the popup's present size and column widths back to CASize, where the
    // next popup finds them.
    QTest::keyClick(Popup(), Qt::Key_Escape);
    EXPECT_EQ(Popup(), nullptr);
    EXPECT_EQ(Memo()->text(), QStringLiteral("emp."));   // Esc types nothing
    EXPECT_EQ(Memo()->CASize.Width, 350);
    EXPECT_EQ(Memo()->CASize.Height, 220);
    EXPECT_EQ(Memo()->CASize.ColumnWidth[0], 150);

    // Near the editor's right edge the popup moves left and is 150 pixels high.
    SetText(QString(100, u' ') + QStringLiteral("emp."));
    CtrlSpace();
    ASSERT_NE(Popup(), nullptr);
    const QRect memoRect(Memo()->mapTo(m_window.get(), QPoint(0, 0)), Memo()->size());
    // QRect::right() is left + width - 1 on both sides, so the missing pixel cancels out.
    EXPECT_LE(Popup()->geometry().right(), memoRect.right() - 29);
    // The height of 220 kept a moment ago is not used in this position.
    EXPECT_EQ(Popup()->height(), 150);
}

TEST_F(CodeAssistTest, Issue21_WheelLoadsMoreCandidates)
{
    QString cols;
    for (int i = 0; i < 249; ++i)
        cols += QStringLiteral(", c%1 INT").arg(i, 3, 10, QLatin1Char('0'));
    ASSERT_EQ(Server().Exec("CREATE TABLE wide (id INT" + cols + ")"), QString());
    SetText(QStringLiteral("wide."));
    CtrlSpace();
    ASSERT_NE(Popup(), nullptr);
    // Wheel angles are in eighths of a degree, so 120 is the usual notch of 15 degrees, and the
    // minus sign scrolls down.
    QWheelEvent wheel(QPointF(10, 10), Popup()->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Sent to the viewport, since that is where a scroll area receives its wheel events. A notch
    // loads 8 rows (100 to 108), and Page Down loads another 8.
    QApplication::sendEvent(Popup()->viewport(), &wheel);
    EXPECT_EQ(Popup()->topLevelItemCount(), 108);
    QTest::keyClick(Popup(), Qt::Key_PageDown);
    EXPECT_EQ(Popup()->topLevelItemCount(), 116);
}
