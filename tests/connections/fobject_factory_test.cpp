// The connection window's window factory, script output, GRANT output and source history,
// against the sandbox server and real files.
#include "connections/fobjectfixture.h"

#include "connections/objectwindows.h"
#include "core/imainwindow.h"
#include "core/vlconst.h"
#include "core/vldatetime.h"
#include "core/vlfileutil.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "support/control.h"
#include "support/optionguard.h"
#include "ui/vlforms.h"
#include "ui/vllistview.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <set>
#include <stdexcept>
#include <tuple>

namespace {

// Puts a class's entries back as they were (none) when the test ends.
class ClassRegistration {
public:
    // Registering in the constructor and unregistering in the destructor ties the class to the
    // scope of the test, so the entry also goes when an ASSERT leaves the test early.
    ClassRegistration(const QString& name, const TObjectWindowClass& cls) : m_name(name)
    {
        RegisterObjectWindowClass(name, cls);
    }
    ~ClassRegistration() { UnregisterObjectWindowClass(m_name); }
    // A copy would unregister the name in its own destructor, while the first object still counts
    // on the entry.
    ClassRegistration(const ClassRegistration&) = delete;
    ClassRegistration& operator=(const ClassRegistration&) = delete;

private:
    // Kept because the destructor has to unregister under the same name.
    QString m_name;
};

// The window a test class opens: captioned as object windows are, and refusing (after bringing
// the open one to the front) when that caption is already open, as object windows do.
QWidget* OpenTestWindow(TfrmObject& owner, const TObjectWindowArgs& args)
{
    // The name "broken" stands for an object that cannot be read. The throw comes before a form
    // exists, so a failed opening leaves nothing behind in the MDI area.
    if (args.ObjectName == QLatin1String("broken"))
        throw std::runtime_error("cannot read the object");
    // For a table t in database db this gives "TABLE - db.t @ " followed by the owner's SID.
    // OpenTestWindows counts by the leading "TABLE - ", so the two have to change together.
    const QString caption = ObjectTypeName(args.ObjectType) + QStringLiteral(" - ") + args.Database +
                            QLatin1Char('.') + args.ObjectName + QStringLiteral(" @ ") + owner.SID();
    // The caption is the identity of a window: equal captions mean the same object on the same
    // connection. The refusal is an exception, which the tests see as a null result from
    // OpenObject.
    if (MainWindow()->FindWindow(TvlForm::staticMetaObject, caption, true))
        throw std::runtime_error("already open");
    // The title is set before the form is handed to the main window, so the next call for the same
    // object can find it by its caption.
    auto* form = new TvlForm(&owner);
    form->setWindowTitle(caption);
    MainWindow()->AddWindow(form)->show();
    return form;
}

// Counts the windows made by OpenTestWindow for tables, recognised by the start of their caption.
// Other windows in the area do not count, so the tests can compare with plain numbers.
int OpenTestWindows(QMdiArea* area)
{
    int n = 0;
    // A subwindow may hold no widget, so the pointer is tested before its title is read.
    for (QMdiSubWindow* sub : area->subWindowList())
        n += sub->widget() && sub->widget()->windowTitle().startsWith(QLatin1String("TABLE - ")) ? 1 : 0;
    return n;
}

// Reads the bytes as UTF-16 in the byte order of the machine. Two bytes make one QChar, so 50
// bytes give 25 characters, and an odd last byte would be dropped. The QString copies the data and
// does not depend on the array afterwards.
QString Utf16Text(const QByteArray& bytes)
{
    return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
}

}  // namespace

using testsupport::Control;
using ObjectFactory = ObjectWindowTest;

// Walks through the results of OpenObject: a window, null for a second opening, null when the
// class throws and null for a type without a class. The window count after each refusal shows that
// no half-made window stayed.
TEST_F(ObjectFactory, Issue28_OpeningTwiceReturnsTheWindowThenNullAndAFailingWindowGivesNull)
{
    Admin(QStringLiteral("create table `%1`.t (n int)").arg(m_database));
    ClassRegistration table(QStringLiteral("TfrmTable"), {OpenTestWindow, {}});
    TfrmObject* w = OpenWindow();
    auto* area = Control<QMdiArea>(m_main.get(), "mdiMain");

    QWidget* first = w->OpenObject(otTable, m_database, QStringLiteral("t"), omData, false, 0, QString());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->windowTitle().startsWith(QStringLiteral("TABLE - ") + m_database + QStringLiteral(".t @ ")));
    // OpenTestWindow finds the caption of the first window and throws; OpenObject has to turn that
    // into null instead of letting the exception out.
    EXPECT_EQ(w->OpenObject(otTable, m_database, QStringLiteral("t"), omData, false, 0, QString()), nullptr);
    EXPECT_EQ(OpenTestWindows(area), 1);
    EXPECT_EQ(w->OpenObject(otTable, m_database, QStringLiteral("broken"), omData, false, 0, QString()), nullptr);
    EXPECT_EQ(OpenTestWindows(area), 1);
    // A code whose class has not registered opens nothing.
    EXPECT_EQ(w->OpenObject(otView, m_database, QStringLiteral("t"), omData, false, 0, QString()), nullptr);
}

// Each class is registered with the same recorder, and every call passes the same database, table
// and row limit. Whatever differs in the recorded arguments was therefore decided by OpenObject
// for that type.
TEST_F(ObjectFactory, Issue28_EachClassGetsOnlyTheArgumentsItTakes)
{
    // Declared before the registrations, so it is destroyed after them: the recorder they hold
    // writes into this list by reference.
    QList<TObjectWindowArgs> opened;
    // Returning null opens no window, so the cases cannot disturb each other through captions
    // already open.
    const auto record = [&opened](TfrmObject&, const TObjectWindowArgs& a) -> QWidget* {
        opened << a;
        return nullptr;
    };
    ClassRegistration table(QStringLiteral("TfrmTable"), {record, {}});
    ClassRegistration index(QStringLiteral("TfrmIndex"), {record, {}});
    ClassRegistration trigger(QStringLiteral("TfrmTrigger"), {record, {}});
    ClassRegistration constraint(QStringLiteral("TfrmConst"), {record, {}});
    ClassRegistration database(QStringLiteral("TfrmDatabase"), {record, {}});
    TfrmObject* w = OpenWindow();

    // The field passed is the mode given to OpenObject; table, mode and top are what should arrive
    // at the class.
    struct Case {
        const char* name;
        int type;
        QString table;
        TOpenMode passed;
        TOpenMode mode;
        int top;
    };
    // Each call passes a limit of 50 and the table "t". The table case should receive 50 and no
    // table name, the index case 0 and "t". The constraint case is given omData and should receive
    // omDefine.
    const Case cases[] = {
        {"table keeps its row limit", otTable, "", omData, omData, 50},
        {"index keeps its table", otIndex, "t", omSource, omSource, 0},
        {"trigger never gets its table", otTrigger, "", omSource, omSource, 0},
        {"constraint has no open mode", otConstraint, "t", omData, omDefine, 0},
        {"database takes only its name", otDatabase, "", omGrant, omGrant, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        w->OpenObject(c.type, QStringLiteral("db"), QStringLiteral("obj"), c.passed, true, 50,
                      QStringLiteral("t"));
        // An ASSERT, because the lines below index the first element and an empty list would be
        // read out of range.
        ASSERT_EQ(opened.size(), 1);
        EXPECT_EQ(opened[0].ObjectType, c.type);
        EXPECT_EQ(opened[0].ObjectName, QStringLiteral("obj"));
        // A database has no database around it: its own name travels in ObjectName and the
        // Database field arrives empty.
        EXPECT_EQ(opened[0].Database, c.type == otDatabase ? QString() : QStringLiteral("db"));
        EXPECT_EQ(opened[0].TableName, c.table);
        EXPECT_EQ(opened[0].OpenMode, c.mode);
        EXPECT_EQ(opened[0].DefTopRecord, c.top);
    }
}

// Writes the same text through a memory buffer and through a file. With the encoding option at 0
// the buffer is expected to hold UTF-16 and the file the bytes of encoding 0, so the kind of
// stream decides.
TEST_F(ObjectFactory, Issue28_ScriptOutputKeepsWhatWasWrittenAndFollowsTheStreamsEncoding)
{
    QList<TObjectScriptArgs> asked;
    // The arguments are recorded and the text is written before the throw. A failing object thus
    // leaves both a record and some output, which is what the first half of the test looks at.
    const auto writer = [&asked](TfrmObject&, const TObjectScriptArgs& a, QIODevice& stream) {
        asked << a;
        WriteScriptText(stream, QStringLiteral("create table 表 (n int);\r\n"));
        if (a.ObjectName == QLatin1String("broken"))
            throw std::runtime_error("lost the object half way");
    };
    ClassRegistration table(QStringLiteral("TfrmTable"), {{}, writer});
    ClassRegistration index(QStringLiteral("TfrmIndex"), {{}, writer});
    TfrmObject* w = OpenWindow();
    G_Option.Encoding = 0;
    // Set here so that the Index field of the recorded arguments can be seen to come from the
    // script option.
    G_ScriptOption.Index = true;

    QBuffer memory;
    memory.open(QIODevice::WriteOnly);
    // The exception of the writer must not come out of OutputScript. The last argument is a table
    // name, which a table has no use for, so it should reach the writer empty.
    w->OutputScript(otTable, QStringLiteral("db"), QStringLiteral("broken"), memory, QStringLiteral("db2"),
                    QStringLiteral("t2"), QStringLiteral("ignored"));
    // The text written before the failure is still there in full; an error does not take back
    // output already in the stream.
    EXPECT_EQ(Utf16Text(memory.data()), QStringLiteral("create table 表 (n int);\r\n"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].NewDatabase, QStringLiteral("db2"));
    EXPECT_EQ(asked[0].NewObjectName, QStringLiteral("t2"));
    EXPECT_TRUE(asked[0].TableName.isEmpty());
    EXPECT_TRUE(asked[0].Index);

    // Invisible indexes are scripted by the index class, with their table and the target the
    // caller names (a re-creation puts them on the new table).
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("out.sql")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The type sent is otInvisibleIndex while only TfrmIndex is registered for indexes. The writer
    // being called at all shows the mapping, and the type it receives stays otInvisibleIndex.
    w->OutputScript(otInvisibleIndex, QStringLiteral("db"), QStringLiteral("ix"), file, QStringLiteral("db2"),
                    QStringLiteral("ix2"), QStringLiteral("t"));
    // Codes without a registered class write nothing.
    w->OutputScript(otView, QStringLiteral("db"), QStringLiteral("v"), file, {}, {}, {});
    // Closed so that buffered data reaches the disk and the same object can be opened again for
    // reading.
    file.close();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1].ObjectType, otInvisibleIndex);
    EXPECT_EQ(asked[1].TableName, QStringLiteral("t"));
    EXPECT_EQ(asked[1].NewDatabase, QStringLiteral("db2"));
    EXPECT_EQ(asked[1].NewObjectName, QStringLiteral("ix2"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds exactly one script, so the call for the view added nothing. The expected
    // bytes come from the encoder itself, since encoding 0 is not the UTF-8 of the source text.
    EXPECT_EQ(file.readAll(), TvlTextEncoding(0).Encode(QStringLiteral("create table 表 (n int);\r\n")));
}

namespace {
using PrivilegeRows = std::set<std::tuple<QString, QString, QString, QString>>;
}

// Holds two databases with the same objects. Privileges are granted in the first, written out by
// OutputGrant, replayed in the second and then compared through the catalog, so the check is on
// the effect of the statements and not on their wording.
class ObjectGrant : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        // A skip or a fatal failure inside the base SetUp returns only from that function. Without
        // this test the statements below would run although the fixture is not ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_copy = m_database + QStringLiteral("_copy");
        CreateDatabase(m_copy);
        for (const QString& db : {m_database, m_copy}) {
            Admin(QStringLiteral("create table `%1`.t (n int)").arg(db));
            Admin(QStringLiteral("create view `%1`.v as select 1 as n").arg(db));
            Admin(QStringLiteral("create procedure `%1`.p() begin end").arg(db));
            Admin(QStringLiteral("create function `%1`.f() returns int return 1").arg(db));
            // The routine q is for the case of an account that holds nothing but the grant option.
            Admin(QStringLiteral("create procedure `%1`.q() begin end").arg(db));
        }
    }
    void TearDown() override
    {
        // The administrator session may not be open when SetUp was skipped or failed. Accounts do
        // not belong to a database, so dropping the test databases would leave them on the server.
        if (m_admin.isOpen())
            DropAccounts();
        ObjectWindowTest::TearDown();
    }
    // Accounts are server-wide and the tests of this program run side by side: each test uses
    // accounts no other test touches.
    void CreateAccounts(const QStringList& accounts)
    {
        // Stored before the drop, because DropAccounts works from this list. The drop clears what
        // an aborted run left behind, as "create user" fails for an account that exists. The
        // entries are complete SQL account literals and go into the statements as they are.
        m_accounts = accounts;
        DropAccounts();
        for (const QString& account : accounts)
            Admin(QStringLiteral("create user ") + account);
    }
    void DropAccounts()
    {
        // as_const keeps the range loop from detaching the shared list. "if exists" lets the same
        // function serve before creation and after a test.
        for (const QString& account : std::as_const(m_accounts))
            Admin(QStringLiteral("drop user if exists ") + account);
    }
    // Filled by CreateAccounts and read again in TearDown; in a test that makes no accounts it
    // stays empty and the drop does nothing.
    QStringList m_accounts;
    // The privileges held on an object, as the catalog lists them, without the schema.
    PrivilegeRows Privileges(const QString& db, const QString& name, int type)
    {
        // Every query gives four columns, so one row type serves all. The database query has no
        // object name to compare: its condition '%2' = '' holds for the empty name used by the
        // database case and uses up the second placeholder. Routine privileges come from
        // mysql.procs_priv, with all privileges of an account on a routine in one column.
        QString sql;
        if (type == otTable || type == otView)
            sql = QStringLiteral("select grantee, privilege_type, is_grantable, table_name from information_schema.table_privileges "
                                 "where table_schema = '%1' and table_name = '%2'");
        else if (type == otDatabase)
            sql = QStringLiteral("select grantee, privilege_type, is_grantable, '' from information_schema.schema_privileges "
                                 "where table_schema = '%1' and '%2' = ''");
        else
            sql = QStringLiteral("select concat(User, '@', Host), Proc_priv, Routine_type, Routine_name from mysql.procs_priv "
                                 "where Db = '%1' and Routine_name = '%2'");
        // A set, so the order in which the server returns the rows has no influence on the
        // comparison.
        PrivilegeRows rows;
        // The form of arg with two strings replaces both placeholders in one pass, so a percent
        // sign inside the first value is not taken for a placeholder.
        auto ds = m_admin.openDataSet(sql.arg(db, name));
        for (qsizetype r = 0; r < ds->recordCount(); ++r)
            rows.emplace(ds->value(r, 0).toString(), ds->value(r, 1).toString(), ds->value(r, 2).toString(),
                         ds->value(r, 3).toString());
        return rows;
    }
    // Always writes from m_database, the side on which the privileges were granted. The bytes are
    // read as UTF-8, so the calling test sets the encoding option to 2 first.
    QString Grants(TfrmObject* w, const QString& name, int type)
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        w->OutputGrant(m_database, name, out, type);
        return QString::fromUtf8(out.data());
    }
    // Runs a written statement list on the administrator's session in Database.
    void Replay(const QString& text, const QString& database)
    {
        // Statements written without a schema resolve against the current database, so this line
        // decides where the privileges land.
        Admin(QStringLiteral("use ") + Quoted(database));
        QString statement;
        for (const QString& line : text.split(QStringLiteral("\r\n"))) {
            // A statement ends at a line that holds only a semicolon. "grant ...\r\n;\r\n" splits
            // into the statement, ";" and an empty string: the first is collected, the second runs
            // it, and the third adds a lone line feed.
            if (line == QLatin1String(";")) {
                Admin(statement);
                statement.clear();
            } else {
                statement += line + QLatin1Char('\n');
            }
        }
        // Trimmed because of that last line feed. Any other remainder is a statement whose
        // terminator was not written and which therefore did not run.
        EXPECT_TRUE(statement.trimmed().isEmpty()) << statement.toStdString();
    }
    QString m_copy;
};

// Grants are made on a table, a view, both kinds of routine and the database, with and without the
// grant option. Each object is then written out, replayed in the copy and compared with its
// original.
TEST_F(ObjectGrant, Issue28_StatementsRecreateThePrivilegesOfAwkwardAccounts)
{
    // Awkward, and this process's own: other programs make and drop accounts of the same kind.
    const QString pid = QString::number(QCoreApplication::applicationPid());
    // In SQL the doubled quote is one quote: with process 42 the user is o'neil42. The host
    // contains a percent sign, which a written grant has to keep.
    const QString oneil = QStringLiteral("'o''neil%1'@'10.0.0.%'").arg(pid);
    // The backtick in this name has to be doubled when the account is written in backticks.
    const QString bq = QStringLiteral("'b`q%1'@'localhost'").arg(pid);
    CreateAccounts({oneil, bq});
    for (const QString& db : {m_database}) {
        // The two-argument arg matters here: the account text contains a percent sign of its own,
        // and a single pass leaves inserted text alone.
        Admin(QStringLiteral("grant select, insert on `%1`.t to %2 with grant option").arg(db, oneil));
        Admin(QStringLiteral("grant update on `%1`.t to %2").arg(db, bq));
        Admin(QStringLiteral("grant select on `%1`.v to %2").arg(db, bq));
        Admin(QStringLiteral("grant execute, alter routine on procedure `%1`.p to %2 with grant option").arg(db, oneil));
        Admin(QStringLiteral("grant execute on procedure `%1`.p to %2").arg(db, bq));
        Admin(QStringLiteral("grant execute on function `%1`.f to %2").arg(db, bq));
        Admin(QStringLiteral("grant select, create view on `%1`.* to %2").arg(db, oneil));
        Admin(QStringLiteral("grant delete on `%1`.* to %2 with grant option").arg(db, bq));
        // Gives q an entry in the routine privileges that names no privilege except the grant
        // option itself, for the empty result expected at the end.
        Admin(QStringLiteral("grant grant option on procedure `%1`.q to %2").arg(db, bq));
    }
    // With this setting the object names are written without their schema, so text produced for
    // m_database can be run unchanged in the copy.
    G_ScriptOption.Owner = 2;
    G_Option.Encoding = 2;
    TfrmObject* w = OpenWindow();

    struct Case {
        const char* name;
        QString object;
        int type;
    };
    // The database case passes an empty object name, which is also what makes the condition in
    // Privileges true.
    const Case cases[] = {
        {"table", "t", otTable}, {"view", "v", otView}, {"procedure", "p", otProcedure},
        {"function", "f", otFunction}, {"database", "", otDatabase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrivilegeRows original = Privileges(m_database, c.object, c.type);
        // Two empty sets would compare equal, so a grant that did not take effect must stop the
        // test here.
        ASSERT_FALSE(original.empty());
        QString text = Grants(w, c.object, c.type);
        // Database grants always name their schema: they are pointed at the copy here.
        if (c.type == otDatabase)
            text.replace(QStringLiteral(" on ") + QuoteIdentifierIfNeeded(m_database) + QStringLiteral(".*"),
                         QStringLiteral(" on ") + Quoted(m_copy) + QStringLiteral(".*"));
        // A statement the server refuses ends the test with the whole script in the message; the
        // comparison below would otherwise only show missing rows.
        ASSERT_NO_THROW(Replay(text, m_copy)) << text.toStdString();
        // Equality of the sets catches privileges that were added as well as those that were lost,
        // including a wrong grant option.
        EXPECT_EQ(Privileges(m_copy, c.object, c.type), original) << text.toStdString();
    }
    // A routine whose only entry is the grant option has nothing to grant.
    EXPECT_EQ(Grants(w, QStringLiteral("q"), otProcedure), QString());
    // Accounts and other codes write nothing.
    EXPECT_EQ(Grants(w, QStringLiteral("t"), otUser), QString());
}

// Runs one grant on the same table name through the settings of the Owner option, once for the
// login database and once for another one, and compares the complete text.
TEST_F(ObjectGrant, Issue28_OwnerOptionDecidesTheSchemaQualifier)
{
    CreateAccounts({QStringLiteral("'owner`test'@'localhost'")});
    // The same grant exists in both databases, so every case should give exactly one statement and
    // only the qualifier can differ.
    Admin(QStringLiteral("grant select on `%1`.t to 'owner`test'@'localhost'").arg(m_copy));
    Admin(QStringLiteral("grant select on `%1`.t to 'owner`test'@'localhost'").arg(m_database));
    TfrmObject* w = OpenWindow();
    struct Case {
        int owner;
        QString database;
        bool qualified;
    };
    // Setting 0 qualifies even in the login database. Setting 1 leaves the schema out for the
    // login database and writes it for the copy. Setting 2 leaves it out even for the copy.
    const Case cases[] = {{0, m_database, true}, {1, m_database, false}, {1, m_copy, true}, {2, m_copy, false}};
    for (const Case& c : cases) {
        // Both traces are needed to name a failing case, since neither the setting nor the
        // database is unique in the list.
        SCOPED_TRACE(c.owner);
        SCOPED_TRACE(c.database.toStdString());
        G_ScriptOption.Owner = c.owner;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        w->OutputGrant(c.database, QStringLiteral("t"), out, otTable);
        // The account owner`test appears in backticks with the inner one doubled. The semicolon on
        // a line of its own is the terminator that Replay splits at.
        const QString expected = QStringLiteral("grant SELECT on ") +
                                 (c.qualified ? QuoteIdentifierIfNeeded(c.database) + QStringLiteral(".") : QString()) +
                                 QuoteIdentifierIfNeeded(QStringLiteral("t")) + QStringLiteral(" to `owner``test`@`localhost`\r\n;\r\n");
        EXPECT_EQ(QString::fromUtf8(out.data()), expected);
    }
}

// Sends the saved sources into a temporary folder, laid out as base, database, type and file, for
// example history/db/TABLE/t.sql. Dialogs, header lines and numbering start switched off, and each
// test turns on the one it is about.
class SourceHistory : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The folder is not created here; a save has to make it together with the levels below.
        // The tests append names directly, so the slash at the end is needed.
        m_base = m_dir.path() + QStringLiteral("/history/");
        G_Option.SaveBeforeSrc = G_Option.SaveAfterSrc = true;
        // Before and after share one folder, so for the same object both write to the same path.
        // The header test relies on this.
        G_Option.SaveBeforeSrcDir = G_Option.SaveAfterSrcDir = m_base;
        // A dialog would wait for an answer that these tests do not give, except the one that
        // turns it on.
        G_Option.SaveBeforeSrcDialog = G_Option.SaveAfterSrcDialog = false;
        G_Option.SaveBeforeSrcHead = G_Option.SaveAfterSrcHead = false;
        G_Option.SaveBeforeSrcRenum = G_Option.SaveAfterSrcRenum = false;
        G_Option.Encoding = 2;
        // Without a name table the file takes its name from the object.
        G_ScriptOption.NameTable.clear();
    }
    // A missing file gives a marker instead of empty bytes, so it cannot pass for an empty file
    // and shows up by itself in the failure message.
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir m_dir;
    QString m_base;
    // Counted up before use, so the first script of a test is v1. Each test has its own fixture
    // object and starts from 0 again.
    int m_version = 0;
    // Each script differs, so a file shows which save wrote it.
    ClassRegistration m_table{QStringLiteral("TfrmTable"),
                              {{}, [this](TfrmObject&, const TObjectScriptArgs& a, QIODevice& s) {
                                   WriteScriptText(s, QStringLiteral("-- %1 v%2\r\n").arg(a.ObjectName).arg(++m_version));
                               }}};
};

// Four saves with a maximum of three: v1, v2 and v3 fill _001 to _003, then v4 replaces _003. The
// count of files shows that no _004 was made.
TEST_F(SourceHistory, Issue28_NumberingFillsUpToTheMaximumThenReplacesTheLast)
{
    G_Option.SaveBeforeSrcRenum = true;
    G_Option.SaveBeforeSrcRenumMax = 3;
    TfrmObject* w = OpenWindow();
    const QString folder = m_base + m_database + QStringLiteral("/TABLE/");
    for (int i = 0; i < 4; ++i)
        w->SaveBeforeSource(m_database, QStringLiteral("t"), otTable, QString());
    EXPECT_EQ(Read(folder + QStringLiteral("t_001.sql")), QByteArray("-- t v1\r\n"));
    EXPECT_EQ(Read(folder + QStringLiteral("t_002.sql")), QByteArray("-- t v2\r\n"));
    EXPECT_EQ(Read(folder + QStringLiteral("t_003.sql")), QByteArray("-- t v4\r\n"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);

    // The after-history is off: nothing more is written.
    G_Option.SaveAfterSrc = false;
    // The count staying at three afterwards shows that this call left the folder alone.
    w->SaveAfterSource(m_database, QStringLiteral("t"), otTable, QString());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
}

TEST_F(SourceHistory, Issue28_HeaderLineInTheChosenEncodingWithoutByteOrderMark)
{
    // Stays alive to the end of the test, around the change of the date and time formats below.
    const testsupport::OptionGuard formats;
    G_Option.SaveAfterSrcHead = true;
    // In this format "nn" stands for the minutes. The pattern below expects two digits in every
    // part after the year.
    ApplyDateTimeFormats(QStringLiteral("yyyy/mm/dd"), QStringLiteral("hh:nn:ss"));
    TfrmObject* w = OpenWindow();
    const QString file = m_base + m_database + QStringLiteral("/TABLE/t.sql");
    // Matches for example "-- 2001/02/03 04:05:06 変更後ソース" and then the script line. The anchors
    // allow nothing before or after these two lines.
    const QRegularExpression header(QStringLiteral("^-- \\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2} 変更後ソース\r\n-- t v\\d\r\n$"));
    // Numbering is off, so the second round replaces the file of the first and Read sees only the
    // encoding just chosen.
    for (int encoding : {0, 3}) {
        SCOPED_TRACE(encoding);
        G_Option.Encoding = encoding;
        w->SaveAfterSource(m_database, QStringLiteral("t"), otTable, QString());
        const QByteArray bytes = Read(file);
        // Checked on the raw bytes, where a byte order mark would come first. Encoding 3 is
        // expected with two bytes per character, low byte first; the length 6 is given because the
        // text contains zero bytes and would otherwise end at the first.
        EXPECT_TRUE(bytes.startsWith(encoding == 3 ? QByteArray("-\0-\0 \0", 6) : QByteArray("-- ")));
        const QString text = TvlTextEncoding(encoding).Decode(bytes);
        EXPECT_TRUE(header.match(text).hasMatch()) << text.toStdString();
    }
    G_Option.SaveBeforeSrcHead = true;
    G_Option.Encoding = 2;
    // Writes to the t.sql read above, since both histories share the folder; the header now has to
    // carry the wording for the source before the change.
    w->SaveBeforeSource(m_database, QStringLiteral("t"), otTable, QString());
    EXPECT_TRUE(QString::fromUtf8(Read(file)).contains(QStringLiteral(" 変更前ソース\r\n")));
}

// Database names and script names containing path parts are used to build file paths. The expected
// files show the slashes removed and the rest of the name kept.
TEST_F(SourceHistory, Issue28_NamesFromTheServerAndTheNameTableStayUnderTheBaseFolder)
{
    // A name table whose name needs quoting, kept unquoted in the option as users type it.
    Admin(QStringLiteral("create table `%1`.`script names` (db varchar(64), object_name varchar(64), "
                         "object_type varchar(30), script_name varchar(200))").arg(m_database));
    // The first row belongs to a database name that points upwards, the second gives the real
    // database a script name that does so.
    Admin(QStringLiteral("insert into `%1`.`script names` values ('../x', 't', 'TABLE', 'a/b'), "
                         "('%1', 't', 'TABLE', '../../escaped')").arg(m_database));
    // Entries have the form key=table. The first must be passed over. The second is also used for
    // the object in "../x", so its key is not compared with the database of the saved object.
    G_ScriptOption.NameTable = {QStringLiteral("other=nothing"), m_database + QStringLiteral("=") + m_database +
                                                                     QStringLiteral(".script names")};
    TfrmObject* w = OpenWindow();

    // "../x" loses its slash and becomes the folder "..x", an ordinary name; the script name "a/b"
    // becomes "ab".
    w->SaveAfterSource(QStringLiteral("../x"), QStringLiteral("t"), otTable, QString());
    EXPECT_EQ(Read(m_base + QStringLiteral("..x/TABLE/ab.sql")), QByteArray("-- t v1\r\n"));
    // "../../escaped" becomes "....escaped", and the extension is added after it.
    w->SaveAfterSource(m_database, QStringLiteral("t"), otTable, QString());
    EXPECT_EQ(Read(m_base + m_database + QStringLiteral("/TABLE/....escaped.sql")), QByteArray("-- t v2\r\n"));
    // Nothing was written beside the base folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("history")});
    // Codes without a type name keep their history directly in the database folder.
    ClassRegistration db(QStringLiteral("TfrmDatabase"), {{}, [](TfrmObject&, const TObjectScriptArgs&, QIODevice& s) {
                                                              WriteScriptText(s, QStringLiteral("create database x;\r\n"));
                                                          }});
    // The name table has no row for this object, so the file is named after the object itself.
    w->SaveAfterSource(m_database, m_database, otDatabase, QString());
    EXPECT_EQ(Read(m_base + m_database + QStringLiteral("/") + m_database + QStringLiteral(".sql")),
              QByteArray("create database x;\r\n"));
}

// Opening objects from the list: rows chosen and commands given with the keys and clicks of a
// user, windows from a test class registered for tables.
class OpenFromList : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* name : {"a1", "a2", "a3", "a4", "a5"})
            Admin(QStringLiteral("create table `%1`.%2 (n int)").arg(m_database, QLatin1String(name)));
    }
    // Must run before Row, Select and SelectedNames, which use the list found here. It returns
    // with the main window active and the logon dialog answered.
    TfrmObject* Open()
    {
        TfrmObject* w = OpenWindow();
        // Esc counts only in the active window; the main window's first activation offers a logon.
        QString logonText;
        // Arranged before the window is shown, because the dialog is modal and nothing after it
        // would run until it is answered.
        testsupport::AnswerWith(QStringLiteral("キャンセル"), &logonText);
        m_main->show();
        // Both conditions are needed: the text stays empty until the dialog has been seen, and the
        // dialog may still be open when the text is there.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !logonText.isEmpty() && !QApplication::activeModalWidget(); }, 5000));
        // The dialog may have taken the activation with it, so the window asks for it again before
        // the tests send keys.
        m_main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
        m_list = Control<TvlListView>(w, "lstObject");
        return w;
    }
    // Finds a row by the exact text of its first column. A missing row is reported as a test
    // failure and gives null.
    QTreeWidgetItem* Row(const QString& name) const
    {
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            if (m_list->topLevelItem(i)->text(0) == name)
                return m_list->topLevelItem(i);
        ADD_FAILURE() << "no row " << name.toStdString();
        return nullptr;
    }
    // A point on the row's caption (the row is wider than the list).
    QPoint At(QTreeWidgetItem* row) const { return m_list->visualItemRect(row).topLeft() + QPoint(12, 8); }
    // Clicks the rows, the first plainly and the others with Ctrl held.
    void Select(const QStringList& names)
    {
        // Empty for the first click, which replaces the selection left by an earlier step. Ctrl
        // toggles a row, so a name must not appear twice in the list.
        Qt::KeyboardModifiers modifiers;
        for (const QString& name : names) {
            QTreeWidgetItem* row = Row(name);
            // The click goes to a point in the visible part of the list, so the row has to be
            // scrolled into view before that point is worked out.
            m_list->scrollToItem(row);
            // Item views take mouse events on their viewport, not on the widget around it.
            QTest::mouseClick(m_list->viewport(), Qt::LeftButton, modifiers, At(row));
            modifiers = Qt::ControlModifier;
        }
    }
    // Gives the names in the order of the list, not in the order of the clicks, so expected values
    // have to follow the list.
    QStringList SelectedNames() const
    {
        QStringList names;
        for (int i = 0; i < m_list->topLevelItemCount(); ++i)
            if (m_list->topLevelItem(i)->isSelected())
                names << m_list->topLevelItem(i)->text(0);
        return names;
    }
    // Null until Open has found the list.
    TvlListView* m_list = nullptr;
};

// The class itself presses Esc while the second row is being opened, which is a key arriving in
// the middle of the walk. The walk should finish that row and stop before the third.
TEST_F(OpenFromList, Issue28_EscAfterTwoRowsLeavesTheRestSelectedAndTheStatusAtTheSelection)
{
    QStringList opened;
    ClassRegistration table(QStringLiteral("TfrmTable"), {[&](TfrmObject&, const TObjectWindowArgs& a) -> QWidget* {
                                                              opened << a.ObjectName;
                                                              // At this point a2 is recorded and its opening has
                                                              // not returned yet.
                                                              if (opened.size() == 2)
                                                                  QTest::keyClick(m_list, Qt::Key_Escape);
                                                              return nullptr;
                                                          }, {}});
    Open();
    Select({"a1", "a2", "a3", "a4", "a5"});
    ASSERT_EQ(SelectedNames().size(), 5);
    QTest::keyClick(m_list, Qt::Key_Return);
    EXPECT_EQ(opened, QStringList({"a1", "a2"}));
    // Opened rows lose their selection one by one, so what is left are the rows not reached: five
    // less a1 and a2.
    EXPECT_EQ(SelectedNames(), QStringList({"a3", "a4", "a5"}));
    // The status counts 3 selected out of 5 objects, so it was brought up to date after the
    // interrupted walk.
    EXPECT_EQ(m_main->StatusPanelText(2), QStringLiteral("5個中 3個のオブジェクトを選択中。"));
    // A null override cursor shows that no wait cursor is left behind when the walk ends early.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The row that throws lies between two good ones, so the opening of a3 shows that the walk went on
// after the error.
TEST_F(OpenFromList, Issue28_AFailingWindowDoesNotStopTheOthersAndADoubleClickOpensOne)
{
    // A real table of this name is needed to get a row in the list; OpenTestWindow then throws for
    // it.
    Admin(QStringLiteral("create table `%1`.broken (n int)").arg(m_database));
    ClassRegistration table(QStringLiteral("TfrmTable"), {OpenTestWindow, {}});
    TfrmObject* w = Open();
    auto* area = Control<QMdiArea>(m_main.get(), "mdiMain");
    Select({"a1", "broken", "a3"});
    QAction* openDefine = w->findChild<QAction*>(QStringLiteral("actOpenDefine"));
    ASSERT_TRUE(openDefine->isEnabled());
    openDefine->trigger();
    // The failed row is deselected as well, unlike a failing execute, which stops and keeps its
    // rows selected.
    EXPECT_TRUE(SelectedNames().isEmpty());
    EXPECT_EQ(OpenTestWindows(area), 2);

    // Waits past the double-click interval so the next click is not joined with the last one made
    // by Select.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // The plain click comes first, as with a real double-click, and selects a5 alone.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, At(Row("a5")));
    QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, {}, At(Row("a5")));
    EXPECT_EQ(OpenTestWindows(area), 3);
    // The last argument is false because this only asks whether the window exists, without
    // bringing it to the front.
    EXPECT_NE(m_main->FindWindow(TvlForm::staticMetaObject,
                                 QStringLiteral("TABLE - ") + m_database + QStringLiteral(".a5 @ ") + w->SID(), false),
              nullptr);
}

// Each case opens two rows through the prompt for the number of records, then checks the limit
// that reached the class and the default left in the options.
TEST_F(OpenFromList, Issue28_DataWithARowLimitAsksForTheNumberAndMayKeepItAsDefault)
{
    QList<TObjectWindowArgs> opened;
    ClassRegistration table(QStringLiteral("TfrmTable"), {[&](TfrmObject&, const TObjectWindowArgs& a) -> QWidget* {
                                                              opened << a;
                                                              return nullptr;
                                                          }, {}});
    G_Option.DefTopRecord = 1000;
    TfrmObject* w = Open();
    QAction* dataTop = w->findChild<QAction*>(QStringLiteral("actOpenDataTop"));
    struct Case {
        const char* name;
        QString typed;
        bool makeDefault;
        int top;
        int defaultAfter;
    };
    // The cases build on each other. The empty answer passes 0 and leaves the default at 1000
    // although the box is ticked; 250 with the box becomes the new default; 120 without it goes to
    // the windows while the default stays 250.
    const Case cases[] = {
        {"empty answer opens with 0", "", true, 0, 1000},
        {"250 kept as the default", "250", true, 250, 250},
        {"120 for this time only", "120", false, 120, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        opened.clear();
        Select({"a2", "a4"});
        ASSERT_TRUE(dataTop->isEnabled());
        QString prompt;
        // Installed before the command is triggered, since the trigger does not return while the
        // dialog is open.
        testsupport::AnswerModal([&](QWidget* dialog) {
            prompt = testsupport::DialogText(dialog);
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("Edit"));
            // The field is cleared explicitly. In the case with the empty answer nothing is typed,
            // so a selected number would otherwise stay.
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, c.typed);
            // Space toggles the box, so this relies on the dialog opening with the box clear every
            // time.
            if (c.makeDefault)
                QTest::keyClick(dialog->findChild<QCheckBox*>(QStringLiteral("Check0")), Qt::Key_Space);
            testsupport::ClickButton(dialog, QStringLiteral("OK"));
        });
        dataTop->trigger();
        EXPECT_TRUE(prompt.contains(QStringLiteral("レコード件数")));
        // One answer was arranged and two windows were asked for: the prompt comes once for the
        // whole selection.
        ASSERT_EQ(opened.size(), 2);
        for (const TObjectWindowArgs& a : opened) {
            EXPECT_EQ(a.OpenMode, omData);
            EXPECT_EQ(a.DefTopRecord, c.top);
        }
        EXPECT_EQ(G_Option.DefTopRecord, c.defaultAfter);
    }
    // Cancel opens nothing.
    opened.clear();
    Select({"a1"});
    testsupport::AnswerWith(QStringLiteral("Cancel"));
    dataTop->trigger();
    EXPECT_TRUE(opened.isEmpty());
}

// A table row is selected while a new view is requested, so anything taken over from the selection
// would show in the recorded arguments.
TEST_F(OpenFromList, Issue28_NewObjectOpensAnEmptyWindowInTheLoginDatabase)
{
    QList<TObjectWindowArgs> opened;
    ClassRegistration view(QStringLiteral("TfrmView"), {[&](TfrmObject&, const TObjectWindowArgs& a) -> QWidget* {
                                                            opened << a;
                                                            return nullptr;
                                                        }, {}});
    TfrmObject* w = Open();
    Select({"a1"});
    QAction* newView = w->findChild<QAction*>(QStringLiteral("actNewView"));
    ASSERT_TRUE(newView->isEnabled());
    // This test registers a class for views and none for tables, and the two commands are enabled
    // accordingly.
    EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("actNewTable"))->isEnabled());
    newView->trigger();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].ObjectType, otView);
    EXPECT_EQ(opened[0].Database, m_database);
    EXPECT_TRUE(opened[0].ObjectName.isEmpty());
    EXPECT_EQ(opened[0].OpenMode, omDefine);
    // The selection is not the new command's business.
    EXPECT_EQ(SelectedNames(), QStringList({"a1"}));
}

// Drives the file dialog as a user would and looks for the file it should have written, once for
// each filter and once for a name that already has an extension.
TEST_F(SourceHistory, Issue28_SaveDialogAddsTheExtensionOfTheChosenFilter)
{
    G_Option.SaveBeforeSrcDialog = true;
    TfrmObject* w = OpenWindow();
    const QString folder = m_base + m_database + QStringLiteral("/TABLE/");
    // The field filter is the position in the dialog's list of file types.
    struct Case {
        const char* name;
        QString typed;
        int filter;
        QString written;
    };
    // The filter for all files adds .sql. That case types "abd" because abc.sql already exists
    // from the first case and would prove nothing. The name with .csv keeps it although the text
    // filter is chosen.
    const Case cases[] = {
        {"SQL filter", "abc", 0, "abc.sql"},
        {"text filter", "abc", 1, "abc.txt"},
        {"all files", "abd", 2, "abd.sql"},
        {"known extension stays", "abc.csv", 1, "abc.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString proposed;
        testsupport::AnswerModal([&](QWidget* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            proposed = name->text();
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            types->setCurrentIndex(c.filter);
            // Changing the index from code does not emit activated, which Qt keeps for a choice by
            // the user, so the signal is sent by hand.
            types->activated(c.filter);
            // Typing then replaces the proposed name instead of adding to it.
            name->selectAll();
            QTest::keyClicks(name, c.typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        w->SaveBeforeSource(m_database, QStringLiteral("t"), otTable, QString());
        // The proposal is built from the object each time, not from the name typed in the case
        // before.
        EXPECT_EQ(proposed, QStringLiteral("t.sql"));
        EXPECT_TRUE(QFile::exists(folder + c.written)) << QDir(folder).entryList(QDir::Files).join(u' ').toStdString();
    }
    const int files = int(QDir(folder).entryList(QDir::Files).size());
    // Rejecting is what Cancel does. The unchanged count below shows that the save was given up
    // and did not fall back to the proposed name.
    testsupport::AnswerModal([](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    w->SaveBeforeSource(m_database, QStringLiteral("t"), otTable, QString());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), files);
}

// Runs in two parts over the same registration: first both routines start, then the flag makes the
// class throw and the walk has to stop at the first row.
TEST_F(OpenFromList, Issue28_ExecuteOpensRoutinesOnlyAndAnErrorStopsTheWalk)
{
    Admin(QStringLiteral("create procedure `%1`.b_proc() begin end").arg(m_database));
    Admin(QStringLiteral("create function `%1`.b_func() returns int return 1").arg(m_database));
    QList<TObjectWindowArgs> started;
    // Captured by reference, so setting it later changes what the registered class does.
    bool fail = false;
    ClassRegistration exec(QStringLiteral("TfrmExecProc"), {[&](TfrmObject&, const TObjectWindowArgs& a) -> QWidget* {
                                                               if (fail)
                                                                   throw std::runtime_error("no such routine");
                                                               started << a;
                                                               return nullptr;
                                                           }, {}});
    TfrmObject* w = Open();
    QAction* run = w->findChild<QAction*>(QStringLiteral("actExec"));
    Select({"a1"});
    EXPECT_FALSE(run->isEnabled());
    // One routine in the selection is enough to enable the command; the table a1 is passed over,
    // as the two recorded starts show.
    Select({"a1", "b_func", "b_proc"});
    ASSERT_TRUE(run->isEnabled());
    run->trigger();
    ASSERT_EQ(started.size(), 2);
    // In list order.
    EXPECT_EQ(started[0].ObjectName, m_list->indexOfTopLevelItem(Row("b_func")) < m_list->indexOfTopLevelItem(Row("b_proc"))
                                         ? QStringLiteral("b_func") : QStringLiteral("b_proc"));
    for (const TObjectWindowArgs& a : started) {
        EXPECT_EQ(a.Database, m_database);
        EXPECT_EQ(a.ObjectType, a.ObjectName == QLatin1String("b_func") ? otFunction : otProcedure);
    }
    // The table is deselected too, although nothing was started for it.
    EXPECT_TRUE(SelectedNames().isEmpty());

    // The error is shown and the rows after it stay selected.
    fail = true;
    Select({"b_func", "b_proc"});
    QString shown;
    // Arranged before the trigger, because the message box is modal.
    testsupport::AnswerWith(QStringLiteral("OK"), &shown);
    run->trigger();
    EXPECT_TRUE(shown.contains(QStringLiteral("no such routine")));
    // Both rows are still selected: the failing row keeps its selection and the one after it was
    // not tried.
    EXPECT_EQ(SelectedNames().size(), 2);
    // The wait cursor has to be taken away on the path through the error as well.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A window's caption shows a bidirectional control or a zero-width character of the name it
// holds, and follows a new title; the window keeps the name itself, by which a second opening
// finds it instead of making another.
TEST_F(ObjectFactory, Issue147_ACaptionShowsTheControlsOfADisguisedName)
{
    // U+202E is the right-to-left override: after it the rest is displayed reversed, so the end of
    // the name reads like a different extension.
    const QString name = QStringLiteral("rtl\u202Egpj.exe");
    Admin(QStringLiteral("create table %1.%2 (n int)").arg(Quoted(m_database), Quoted(name)));
    ClassRegistration table(QStringLiteral("TfrmTable"), {OpenTestWindow, {}});
    TfrmObject* w = OpenWindow();
    QWidget* first = w->OpenObject(otTable, m_database, name, omData, false, 0, QString());
    ASSERT_NE(first, nullptr);
    // The form sits in an MDI subwindow whose title is a separate string. This lets the displayed
    // caption differ from the title by which the form is found.
    auto* frame = qobject_cast<QMdiSubWindow*>(first->parentWidget());
    ASSERT_NE(frame, nullptr);
    const QString shown = QStringLiteral("TABLE - ") + m_database + QStringLiteral(".rtl<U+202E>gpj.exe @ ") + w->SID();
    EXPECT_EQ(frame->windowTitle(), shown);
    EXPECT_TRUE(first->windowTitle().contains(name));
    // The search goes by the form's own title with the character itself in it. If the form held
    // the displayed text, the captions would not match and a second window would open.
    EXPECT_EQ(w->OpenObject(otTable, m_database, name, omData, false, 0, QString()), nullptr);
    EXPECT_EQ(OpenTestWindows(Control<QMdiArea>(m_main.get(), "mdiMain")), 1);
    // A later change of the form's title has to pass through the same replacement on its way to
    // the frame, with the added text at the end.
    first->setWindowTitle(first->windowTitle() + QStringLiteral(" *"));
    EXPECT_EQ(frame->windowTitle(), shown + QStringLiteral(" *"));
}
