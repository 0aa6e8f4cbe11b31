// The database window against the sandbox: create, change the collation, the messages of a
// compile with nothing to do and of the source tab, the privilege tab, delete and the script.
#include "connections/fobjectfixture.h"

#include "connections/objectwindows.h"
#include "core/vlconst.h"
#include "core/vlstrutil.h"
#include "editors/database/fdatabase.h"
#include "support/control.h"
#include "ui/vlchklst.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QBuffer>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

namespace {

using testsupport::AnswerWith;
using testsupport::Control;

// Drives the database window as a user would, through its named controls and actions, and then
// asks the server what really happened. The fixture opens a connection window for each test and
// keeps it in m_owner, from which the database windows are created. Db and Admin prepare server
// state, Choose and ShowMain imitate the user, and Schemata reads the result from the catalog.
// Message boxes block the code that raises them, so their answer is set up before the action that
// brings them up.
class DatabaseWindowTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be tested here before a window is opened.
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmDatabase::Register();
        m_owner = OpenWindow();
        ASSERT_NE(m_owner, nullptr);
        // G_Option is global, so the values are set for each test rather than taken over from
        // whatever ran before.
        G_Option.ShowDDL = false;
        G_Option.CloseDDL = true;
    }

    // The user picks Text from a drop-down list.
    static void Choose(QComboBox* Combo, const QString& Text)
    {
        const int index = Combo->findText(Text);
        // A failed ASSERT leaves only this helper; the calling test goes on with the old choice.
        ASSERT_GE(index, 0) << Text.toStdString();
        Combo->setFocus();
        Combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so
        // handlers on that signal would not run without this line.
        emit Combo->activated(index);
    }

    QString Schemata(const QString& Name)
    {
        // Gives "latin1/latin1_bin" for example, and an empty string when the database does not
        // exist. Name goes into the literal as it is, so it must hold no single quote.
        return AdminValue(QStringLiteral("select concat(default_character_set_name, '/', default_collation_name) "
                                         "from information_schema.schemata where schema_name = '")
                          + Name + QLatin1Char('\''));
    }

    // Clicks reach only a shown window; the first activation's logon dialog is cancelled.
    void ShowMain()
    {
        if (!m_main->isVisible()) {
            m_main->resize(1300, 900);
            ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
        }
    }

    void Db(const QString& Sql)
    {
        // Exec reports failure as text; the check is not fatal, so the test goes on after a failed
        // statement.
        const QString error = Server().Exec(Sql);
        EXPECT_TRUE(error.isEmpty()) << Sql.toStdString() << ": " << error.toStdString();
    }

    TfrmObject* m_owner = nullptr;
};

TEST_F(DatabaseWindowTest, Issue43_CreateThenChangeCollationThenNothingToChange)
{
    const QString name = m_database + QStringLiteral("_n");
    // Recorded before the database exists, so the fixture knows the name even if the test stops
    // halfway.
    m_databases << name;
    // An empty name opens the window for a new database. Page 1 is the source and page 2 the
    // privileges; both stay hidden until there is a database to show.
    TfrmDatabase* window = TfrmDatabase::Create(*m_owner, QString(), omDefine);
    EXPECT_EQ(window->windowTitle(), "DATABASE - 新規");
    auto* tabs = Control<QTabWidget>(window, "pagObject");
    EXPECT_FALSE(tabs->isTabVisible(1));
    EXPECT_FALSE(tabs->isTabVisible(2));
    auto* charset = Control<QComboBox>(window, "cmbCharacterSet");
    auto* collate = Control<QComboBox>(window, "cmbCollate");
    EXPECT_EQ(charset->itemText(0), "");
    QTest::keyClicks(Control<QLineEdit>(window, "txtName"), name);
    Choose(charset, "latin1");
    Choose(collate, "latin1_general_ci");
    Control<QAction>(window, "actCompile")->trigger();
    EXPECT_EQ(Schemata(name), "latin1/latin1_general_ci");
    // The same window now edits the database it has just made, so the next compile must alter
    // rather than create.
    EXPECT_FALSE(window->IsNew());
    EXPECT_TRUE(tabs->isTabVisible(2));
    EXPECT_EQ(collate->currentText(), "latin1_general_ci");

    // Only the collation changes.
    QStringList alter;
    Choose(collate, "latin1_bin");
    // Built without being sent, so the statement can be compared before the compile below runs it.
    window->BuildAlterScript(alter);
    EXPECT_EQ(alter.join("|").toStdString(), ("alter database " + QuoteIdentifierIfNeeded(name) + "|collate 'latin1_bin'|;").toStdString());
    Control<QAction>(window, "actCompile")->trigger();
    EXPECT_EQ(Schemata(name), "latin1/latin1_bin");

    // Nothing left to change: the command is disabled, and a compile (as the tab change runs
    // it) says so.
    EXPECT_FALSE(Control<QAction>(window, "actCompile")->isEnabled());
    QString seen;
    AnswerWith(QStringLiteral("OK"), &seen);
    // Called directly because trigger() does nothing on a disabled action.
    window->Compile(window);
    EXPECT_TRUE(seen.contains("変更箇所が見つかりませんでした。")) << seen.toStdString();
}

TEST_F(DatabaseWindowTest, Issue43_CharacterSetChoiceKeepsCollationOnlyWhenItFits)
{
    Db(QStringLiteral("alter database ") + Quoted(m_database) + QStringLiteral(" character set latin1 collate latin1_bin"));
    TfrmDatabase* window = TfrmDatabase::Create(*m_owner, m_database, omDefine);
    auto* charset = Control<QComboBox>(window, "cmbCharacterSet");
    auto* collate = Control<QComboBox>(window, "cmbCollate");
    EXPECT_EQ(charset->currentText(), "latin1");
    EXPECT_EQ(collate->currentText(), "latin1_bin");
    // With no character set chosen the list offers the collations of other sets too, so latin1_bin
    // can stay selected.
    Choose(charset, "");
    EXPECT_EQ(collate->currentText(), "latin1_bin");
    // Index 0 is the blank entry and a missing text gives -1, so a real match lies above 0.
    EXPECT_GT(collate->findText("utf8mb4_bin"), 0);
    Choose(charset, "utf8mb4");
    // latin1_bin does not belong to utf8mb4, so the choice falls back to the blank entry.
    EXPECT_EQ(collate->currentIndex(), 0);
    EXPECT_TRUE(window->Modified());
    window->SetModified(false);  // no close question at tear-down
}

TEST_F(DatabaseWindowTest, Issue43_SourceTabOfExistingDatabaseIsRefused)
{
    // The table is a witness: had the database been dropped and created again, the count at the
    // end would be 0.
    Db(QStringLiteral("create table keep (a int)"));
    TfrmDatabase* window = TfrmDatabase::Create(*m_owner, m_database, omSource);
    auto* tabs = Control<QTabWidget>(window, "pagObject");
    EXPECT_EQ(tabs->currentIndex(), 1);
    QString seen;
    AnswerWith(QStringLiteral("OK"), &seen);
    Control<QAction>(window, "actCompile")->trigger();
    EXPECT_EQ(seen, QString::fromUtf8("変更箇所が見つかりませんでした。"));
    TvlMemo* editor = Control<QWidget>(window, "fraMemo")->findChild<TvlMemo*>();
    // The edit makes the text differ from the loaded one, so this compile gets past the check for
    // no changes and reaches the refusal.
    editor->setText(editor->text().replace(QStringLiteral("create database"), QStringLiteral("create database if not exists")));
    AnswerWith(QStringLiteral("OK"), &seen);
    Control<QAction>(window, "actCompile")->trigger();
    EXPECT_TRUE(seen.contains("既存のデータベース")) << seen.toStdString();
    window->SetModified(false);
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.tables where table_schema = '")
                         + m_database + QStringLiteral("'")),
              "1");
}

TEST_F(DatabaseWindowTest, Issue43_SchemaPrivilegesFromTheGrantTab)
{
    // Awkward, and this process's own: other programs make and drop accounts of the same kind.
    const QString account = QStringLiteral("'o''neil%1'@'10.0.0.%'").arg(QCoreApplication::applicationPid());
    // The doubled quote stands for one, and arg() puts the process id in place of %1, leaving the
    // % of the host part alone.
    Db(QStringLiteral("create or replace user ") + account);
    Db(QStringLiteral("grant select, insert on ") + Quoted(m_database) + QStringLiteral(".* to ") + account);
    TfrmDatabase* window = TfrmDatabase::Create(*m_owner, m_database, omGrant);
    ShowMain();
    qobject_cast<QMdiSubWindow*>(window->parentWidget())->resize(1100, 700);
    // Lets the resize and layout take effect, since the click positions below are computed from
    // the item rectangles.
    QApplication::processEvents();
    auto* list = Control<TvlListView>(window, "lstGrant");
    auto* checks = Control<TvlCheckListBox>(window, "chkGrant");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(checks->count(), 18);
    EXPECT_EQ(list->headerItem()->text(2), "ALTER");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->topLevelItem(0)).center());
    // Inside the MDI area the click does not always reach the list under offscreen.
    list->topLevelItem(0)->setSelected(true);
    // INSERT (11) is revoked, EVENT (8) granted with the grant option.
    for (auto [index, option] : {std::pair{11, false}, std::pair{8, true}}) {
        const QRect r = checks->visualItemRect(checks->item(index));
        checks->scrollToItem(checks->item(index));
        // The two boxes lie side by side at the left of the row. With a check width of 20 the
        // click lands 10 pixels in for the privilege and 30 for its grant option.
        QTest::mouseClick(checks->viewport(), Qt::LeftButton, {},
                          QPoint(checks->visualItemRect(checks->item(index)).left() + checks->CheckWidth() * (option ? 3 : 1) / 2,
                                 checks->visualItemRect(checks->item(index)).center().y()));
        (void)r;
    }
    Control<QAction>(window, "actCompile")->trigger();
    // SELECT was granted without the option but reads YES: the server keeps the grant option once
    // for an account on a database, so giving it with EVENT covers SELECT too.
    EXPECT_EQ(AdminValue(QStringLiteral("select group_concat(concat(privilege_type, ':', is_grantable) order by 1) "
                                        "from information_schema.schema_privileges where table_schema = '")
                         + m_database + QStringLiteral("'")),
              "EVENT:YES,SELECT:YES");
    // Accounts belong to the server, not to the database, so dropping the test database would
    // leave this one behind.
    Db(QStringLiteral("drop user ") + account);
}

TEST_F(DatabaseWindowTest, Issue43_DeleteDropsAndScriptRecreatesUnderAnotherName)
{
    const QString name = m_database + QStringLiteral("_d");
    const QString copy = m_database + QStringLiteral("_c");
    m_databases << name << copy;
    Db(QStringLiteral("create database ") + Quoted(name) + QStringLiteral(" character set latin1 collate latin1_general_cs"));

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TfrmDatabase::GetScript(*m_owner, name, buffer);
    const QByteArray bytes = buffer.data();
    // The script is written as UTF-16, two bytes to a code unit, hence the size halved. The exact
    // comparison below also shows that no byte order mark comes first.
    const QString script = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    EXPECT_EQ(script.toStdString(), ("create database " + QuoteIdentifierIfNeeded(name) + "\r\ncharacter set 'latin1'\r\ncollate 'latin1_general_cs'\r\n;\r\n").toStdString());
    QString sql = script;
    // The text goes out as one statement, so the terminator is taken off and the line ends become
    // spaces.
    sql.replace(QuoteIdentifierIfNeeded(name), Quoted(copy)).remove(QStringLiteral(";")).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    Admin(sql);
    EXPECT_EQ(Schemata(copy), "latin1/latin1_general_cs");

    TfrmDatabase* window = TfrmDatabase::Create(*m_owner, name, omDefine);
    // Two boxes are expected in this order, a question and then a message; the count below proves
    // that both appeared.
    testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
    Control<QAction>(window, "actDelete")->trigger();
    EXPECT_EQ(answers.Answered(), 2);
    EXPECT_EQ(Schemata(name), "");
}

// The source page is the server's definition, its comment included (quotes, a backslash and "*/"
// in it): the text run under another name makes a database the server shows alike, and the
// script says the same. Compiled unchanged, the page sends nothing.
TEST_F(DatabaseWindowTest, Issue143_SourceCarriesTheDatabasesComment)
{
    const QString name = m_database + QStringLiteral("_m");
    const QString copy = m_database + QStringLiteral("_n");
    m_databases << name << copy;
    // Four backslashes in this source are two in the SQL text, which the server stores as one.
    Db(QStringLiteral("create database %1 character set utf8mb4 collate utf8mb4_bin comment 'it''s \\\\ a */ \"note\"'")
           .arg(Quoted(name)));
    // Puts <db> in place of the name, so the definitions of two databases can be compared as text.
    const auto shown = [this](const QString& Name) {
        QString text = Rows(QStringLiteral("show create database ") + Quoted(Name)).join(u'\n');
        return text.replace(Name, QStringLiteral("<db>")).toStdString();
    };
    // Without this check a server that shows no comment would let the comparison of the two
    // databases pass and prove nothing.
    ASSERT_NE(shown(name).find("COMMENT"), std::string::npos) << shown(name);

    TfrmDatabase* window = TfrmDatabase::Create(*m_owner, name, omSource);
    ASSERT_NE(window, nullptr);
    TvlMemo* editor = Control<QWidget>(window, "fraMemo")->findChild<TvlMemo*>();
    const QString text = editor->text();
    EXPECT_TRUE(text.contains(QStringLiteral("comment 'it''s \\\\ a */ \"note\"'"))) << text.toStdString();
    // The server's own clock, to the microsecond, marks the point from which definition writes are
    // counted.
    const QString general = AdminValue(QStringLiteral("select now(6)"));
    QString seen;
    AnswerWith(QStringLiteral("OK"), &seen);
    Control<QAction>(window, "actCompile")->trigger();
    EXPECT_EQ(seen, QString::fromUtf8("変更箇所が見つかりませんでした。"));
    EXPECT_EQ(DefinitionWritesSince(m_owner, general), "0");

    QString sql = text;
    // Only the terminator on its own line is removed; the rest runs exactly as the page shows it,
    // comment included.
    sql.replace(QuoteIdentifierIfNeeded(name), Quoted(copy)).replace(QStringLiteral("\n;"), QString());
    Admin(sql);
    EXPECT_EQ(shown(copy), shown(name));

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    TfrmDatabase::GetScript(*m_owner, name, buffer);
    const QByteArray bytes = buffer.data();
    const QString script = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    // The script is the page's text with CRLF line ends and one more at the close.
    EXPECT_EQ(script.toStdString(), QString(text).replace(u'\n', QStringLiteral("\r\n")).append(QStringLiteral("\r\n")).toStdString());
}

}  // namespace
