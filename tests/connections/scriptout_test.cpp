// Script output and printing of the selected objects, with the real object windows writing the
// scripts: the list's context menu, the options dialog answered as a user does, the files read
// back (and run again) and the print read back from a PDF file.
#include "connections/fobjectfixture.h"
#include "connections/objectcommands.h"
#include "connections/objectwindows.h"
#include "connections/scriptoutput.h"

#include "core/vlconst.h"
#include "core/vloption.h"
#include "db/scriptsplitter.h"
#include "editors/index/fconst.h"
#include "editors/index/findex.h"
#include "editors/routine/fsource.h"
#include "editors/table/ftable.h"
#include "editors/trigger/ftrigger.h"
#include "editors/view/fview.h"
#include "support/control.h"
#include "support/paintedtext.h"
#include "ui/fpreview.h"
#include "ui/vllistview.h"
#include "ui/vlprinter.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QMenu>
#include <QPaintEngine>
#include <QPicture>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using testsupport::Control;

// Checks the two path functions alone: no window, no database, and none of the folders need to
// exist.
TEST(Issue58_ScriptPlaces, FoldersFollowTheTreeOrderAndNoNameLeavesTheOutputFolder)
{
    TScriptOption o;
    o.Path = QStringLiteral("/out/");
    // Builds a place in schema s1 of type TABLE. dbFirst picks the folder order, s1/TABLE or
    // TABLE/s1; byTable marks the file name as coming from the script-name table, which brings the
    // stricter name rule into play.
    const auto place = [](bool dbFirst, const QString& file, bool byTable = false) {
        return TScriptPlace{dbFirst, QStringLiteral("s1"), QStringLiteral("TABLE"), file, byTable};
    };
    struct Case {
        bool dir;
        int grantMode;
        TScriptPlace place;
        const char* script;
        const char* grant;
    };
    // Grant mode 1 gives each object its own file in a GRANT folder that takes the place of the
    // type folder, even with Dir off: t1.SQL goes to /out/t1.SQL and its grants to
    // /out/s1/GRANT/t1.SQL. Mode 2 gathers grants in one _GRANT.SQL, in the output folder with Dir
    // off and in the first folder level with Dir on, so /out/s1 or /out/TABLE depending on the
    // order.
    const Case cases[] = {
        {false, 1, place(true, "t1.SQL"), "/out/t1.SQL", "/out/s1/GRANT/t1.SQL"},
        {true, 1, place(true, "t1.SQL"), "/out/s1/TABLE/t1.SQL", "/out/s1/GRANT/t1.SQL"},
        {true, 1, place(false, "t1.SQL"), "/out/TABLE/s1/t1.SQL", "/out/GRANT/s1/t1.SQL"},
        {false, 2, place(true, "t1.SQL"), "/out/t1.SQL", "/out/_GRANT.SQL"},
        {true, 2, place(true, "t1.SQL"), "/out/s1/TABLE/t1.SQL", "/out/s1/_GRANT.SQL"},
        {true, 2, place(false, "t1.SQL"), "/out/TABLE/s1/t1.SQL", "/out/TABLE/_GRANT.SQL"},
        {true, 0, place(true, "t1.SQL"), "/out/s1/TABLE/t1.SQL", ""},
        // Object names are made harmless; a name the script-name table gives must be a file name.
        {false, 1, place(true, "../x.SQL"), "/out/..x.SQL", "/out/s1/GRANT/..x.SQL"},
        {false, 1, place(true, "01_ix_a.sql", true), "/out/01_ix_a.sql", "/out/s1/GRANT/01_ix_a.sql"},
        {false, 1, place(true, "../x.sql", true), "", ""},
        {false, 1, place(true, "/etc/cron.d/x.sql", true), "", ""},
        {false, 1, place(true, "..", true), "", ""},
        {false, 2, place(true, "a\\b.sql", true), "", "/out/_GRANT.SQL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place.FileName.toStdString() + (c.dir ? " dir" : "") + " grant " + std::to_string(c.grantMode));
        o.Dir = c.dir;
        o.GrantMode = c.grantMode;
        EXPECT_EQ(ScriptFilePath(o, c.place), QString::fromUtf8(c.script));
        EXPECT_EQ(GrantFilePath(o, c.place), QString::fromUtf8(c.grant));
    }
    // A schema of dots or separators stays one folder inside.
    o.Dir = true;
    // A schema named ".." becomes the folder "_..". Used as it stands, it would turn
    // /out/../TABLE/t.SQL into /TABLE/t.SQL, outside the output folder.
    TScriptPlace dots{true, QStringLiteral(".."), QStringLiteral("TABLE"), QStringLiteral("t.SQL"), false};
    EXPECT_EQ(ScriptFilePath(o, dots), QStringLiteral("/out/_../TABLE/t.SQL"));
}

namespace {

// Replays a recorded page onto a device that collects the drawn strings, so a test can compare
// words instead of pixels.
QStringList PageTexts(const QPicture& Page)
{
    testsupport::TextRecordingDevice device(QSize(20000, 20000), 600, QSize(500, 500));
    QPainter painter(&device);
    // QPicture::play() is not a const member, hence the cast; the page is only replayed here.
    const_cast<QPicture&>(Page).play(&painter);
    // Painting is ended before the texts are read and before the device goes out of scope.
    painter.end();
    return device.Texts();
}

// A file that cannot be opened reads as an empty string, just like an empty file, so a check that
// some text is absent says nothing about whether the file exists. The file is opened without text
// mode, which keeps the "\r\n" line ends that RunFile splits on.
QString ReadFile(const QString& Name)
{
    QFile f(Name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Every file below Dir, relative to it, sorted.
QStringList Files(const QString& Dir)
{
    QStringList names;
    QDirIterator it(Dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(Dir).relativeFilePath(it.next());
    // The directory iterator promises no order; sorting lets the tests compare the whole list with
    // a literal one.
    names.sort();
    return names;
}

// Fixture for the script and print runs. A test creates its objects, sets its options, assigns w
// from OpenWindow(), then calls Show, Select or SelectNames, and Run, in that order. The helpers
// that reach the list or the tree go through w, so none of them may be called earlier.
class ScriptOutTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        // A skip or fatal failure in the base SetUp() only returns from that function, so it has
        // to be asked for here; otherwise the lines below would go on without a working base.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The scripts come from the registered window classes, looked up by name such as
        // "TfrmTable"; the Esc test below relies on this to put its own GetScript in place.
        TfrmTable::Register();
        TfrmIndex::Register();
        TfrmConst::Register();
        TfrmView::Register();
        TfrmSource::Register();
        TfrmTrigger::Register();
        ShowEveryNode();
        // With 0 the tree goes schema first, so a path reads {m_shop, "TABLE"}; the type-first
        // test sets 1 and turns the path round.
        G_Option.TreeSort = 0;
        G_Option.Find = false;
        G_Option.Encoding = 2;
        // The options are global and nearly every test changes them, so each test starts again
        // from the defaults plus the few values set here.
        G_ScriptOption = TScriptOption();
        G_ScriptOption.SameName = true;
        G_ScriptOption.Owner = 2;
        m_shop = m_database + QStringLiteral("_shop");
        CreateDatabase(m_shop);
        ASSERT_TRUE(m_out.isValid());
        // The output folder is one level below the temporary folder. A file that escapes through
        // "../" would still land inside m_out, where the test can look for it and where it is
        // removed afterwards.
        G_ScriptOption.Path = m_out.path() + QStringLiteral("/out/");
    }

    // Creates in m_shop one table with its constraints, an index, a view, a procedure, a function
    // and a trigger. The statements use bare names, so the session is switched to m_shop first and
    // back to m_database at the end.
    void Fixture()
    {
        Admin(QStringLiteral("use ") + Quoted(m_shop));
        // The server also keeps indexes named PRIMARY and uq_code for the first two constraints.
        // That leaves ix_a as the one index that needs a script of its own.
        Admin(QStringLiteral("create table orders (id int not null, code varchar(10), qty int, note varchar(20), "
                             "primary key (id), constraint uq_code unique (code), constraint ck_qty check (qty >= 0))"));
        Admin(QStringLiteral("create index ix_a on orders (qty)"));
        Admin(QStringLiteral("create view v_orders as select id, code from orders"));
        // The semicolons inside the body matter when the script is read back: the splitter must
        // hand the whole CREATE to the server as one statement.
        Admin(QStringLiteral("create procedure p_orders() begin select count(*) from orders; end"));
        Admin(QStringLiteral("create function f_double(x int) returns int deterministic return x * 2"));
        Admin(QStringLiteral("create trigger tr_orders before insert on orders for each row set new.note = 'x'"));
        Admin(QStringLiteral("use ") + Quoted(m_database));
    }

    TvlListView* List() { return Control<TvlListView>(w, "lstObject"); }
    // Makes the node at Path current and fills the list from it; an empty path stands for the top
    // of the tree. A failed assertion here leaves only this helper, not the calling test.
    void Show(const QStringList& Path)
    {
        QTreeWidgetItem* node = TreeNode(w, Path);
        ASSERT_NE(node, nullptr) << Path.join(u'/').toStdString();
        Control<TvlTreeView>(w, "lstTree")->setCurrentItem(node);
        w->ShowObject(false);
    }
    /// Selects the rows for which Take is true.
    void Select(const std::function<bool(QTreeWidgetItem*)>& Take)
    {
        // A run that stops or refuses objects leaves rows selected, so the old selection is
        // cleared before the new one is made.
        List()->clearSelection();
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            if (Take(List()->topLevelItem(i)))
                List()->topLevelItem(i)->setSelected(true);
        // A condition that matches no row fails here, instead of later as a puzzling message from
        // the run.
        ASSERT_FALSE(List()->selectedItems().isEmpty());
    }
    // Takes every row whose first column equals one of the names, whatever its type. A name with
    // no row goes unnoticed as long as another one matched.
    void SelectNames(const QStringList& Names)
    {
        Select([&](QTreeWidgetItem* row) { return Names.contains(row->text(0)); });
    }
    // After a run this tells which objects were not written, since written ones lose their
    // selection. Sorted so that it can be compared with a literal list.
    QStringList Selected()
    {
        QStringList names;
        for (QTreeWidgetItem* row : List()->selectedItems())
            names << row->text(0);
        names.sort();
        return names;
    }
    /// Chooses Action from the list's context menu; the options dialog is started with the
    /// options as they stand, every message box answered OK. The boxes' texts come back.
    QStringList Run(const char* Action, const std::function<void(QWidget*)>& Other = {})
    {
        // The event goes to the viewport, as a real right click would, so the window's own menu
        // handling runs before the action is looked at. The menu is then hidden and the action
        // triggered directly.
        QWidget* viewport = List()->viewport();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), viewport->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(viewport, &menuEvent);
        Control<QMenu>(w, "mnuObject")->hide();
        QAction* action = Control<QAction>(w, Action);
        // Triggering a disabled action does nothing, and the run would then look like one without
        // messages.
        EXPECT_TRUE(action->isEnabled());
        QStringList boxes;
        // Must be in place before trigger(), because the dialogs are answered while that call is
        // still running. The options dialog gets its OK button. A dialog without message text goes
        // to Other if one was given. Everything else is taken as a message box, recorded and
        // closed, so Other does not see message boxes.
        testsupport::DialogAnswers answers([&](QWidget* dialog) {
            if (dialog->objectName() == QLatin1String("frmScriptOption")) {
                testsupport::ClickButton(dialog, QStringLiteral("btnOk"));
            } else if (Other && !testsupport::MessageText(dialog).size()) {
                Other(dialog);
            } else {
                boxes << testsupport::MessageText(dialog);
                testsupport::ClickButton(dialog, QStringLiteral("OK"));
            }
        });
        action->trigger();
        return boxes;
    }
    // Reads the option at the time of the call. It names something inside the output folder only
    // while Path is a folder, which is not so in the one-script test.
    QString Out(const QString& Relative = QString()) { return G_ScriptOption.Path + Relative; }

    /// Runs a script file on the second session in Database.
    void RunFile(const QString& Database, const QString& File)
    {
        // The session's default database is switched so that unqualified names in the file resolve
        // to Database, and switched back for the statements that follow.
        Admin(QStringLiteral("use ") + Quoted(Database));
        QStringList lines = ReadFile(File).split(QStringLiteral("\r\n"));
        for (const QString& sql : db::splitStatementLines(lines))
            ASSERT_NO_THROW(Admin(sql)) << File.toStdString() << ": " << sql.toStdString();
        Admin(QStringLiteral("use ") + Quoted(m_database));
    }

    QString m_shop;
    // Deleted with its contents when the fixture object is destroyed.
    QTemporaryDir m_out;
    // Null until the test assigns the result of OpenWindow().
    TfrmObject* w = nullptr;
};

// Round trip: the server's own CREATE texts are kept, all objects are scripted, the schema is
// dropped, the files are run in an empty one, and the CREATE texts are compared again.
TEST_F(ScriptOutTest, Issue58_DatabaseFirstFoldersRecreateEveryObjectAndSkipConstraintIndexes)
{
    Fixture();
    struct Object {
        const char* type;
        const char* name;
    };
    // The order counts: before[i] and after[i] are matched with objects[i] in the last loop.
    const Object objects[] = {{"table", "orders"},         {"view", "v_orders"},       {"procedure", "p_orders"},
                              {"function", "f_double"},    {"trigger", "tr_orders"}};
    QStringList before;
    // Returns one text per entry of objects. A missing row gives an empty string rather than no
    // entry, so the positions stay aligned.
    const auto showCreate = [&] {
        QStringList texts;
        for (const Object& o : objects) {
            auto ds = m_admin.openDataSet(QStringLiteral("show create %1 %2.%3").arg(QString::fromUtf8(o.type), Quoted(m_shop),
                                                                                    QString::fromUtf8(o.name)));
            // The text sits in the column after the name (and the sql_mode for routines and triggers).
            const int column = QString::fromUtf8(o.type) == QLatin1String("table") || QString::fromUtf8(o.type) == QLatin1String("view") ? 1 : 2;
            texts << (ds->isEmpty() ? QString() : ds->value(0, column).toString());
        }
        return texts;
    };
    before = showCreate();
    G_ScriptOption.Dir = true;

    w = OpenWindow();
    Show({m_shop});
    // This takes in the constraints and the indexes that belong to them. Those indexes must be
    // passed over without an error, as the single success message below shows.
    Select([](QTreeWidgetItem*) { return true; });
    const QStringList boxes = Run("actScript");
    EXPECT_EQ(boxes, QStringList{QStringLiteral("スクリプトが出力されました。")});
    EXPECT_TRUE(Selected().isEmpty());

    const QString s = m_shop + u'/';
    const QStringList files = Files(Out());
    for (const QString& expected : {s + "TABLE/orders.SQL", s + "INDEX/ix_a.SQL", s + "VIEW/v_orders.SQL",
                                    s + "PROCEDURE/p_orders.SQL", s + "FUNCTION/f_double.SQL", s + "TRIGGER/tr_orders.SQL"})
        EXPECT_TRUE(files.contains(expected)) << expected.toStdString() << " in " << files.join(u' ').toStdString();
    // These indexes come into being with the constraints; a CREATE INDEX file for them would clash
    // with the table's own script.
    EXPECT_FALSE(files.contains(s + "INDEX/PRIMARY.SQL"));
    EXPECT_FALSE(files.contains(s + "INDEX/uq_code.SQL"));
    for (const QString& f : files)
        EXPECT_FALSE(ReadFile(Out(f)).isEmpty()) << f.toStdString();

    // The files recreate the objects as they were.
    CloseConnectionWindows();
    Admin(QStringLiteral("drop database ") + Quoted(m_shop));
    Admin(QStringLiteral("create database ") + Quoted(m_shop));
    // The table's CREATE carries its constraints; their own files add them to a table without.
    for (const QString& name : {QStringLiteral("PRIMARY"), QStringLiteral("uq_code"), QStringLiteral("ck_qty")})
        EXPECT_TRUE(files.contains(s + "CONSTRAINT/" + name + ".SQL")) << name.toStdString();
    // Runs the folders in order of dependence: the index, view and trigger need the table first.
    // The sorted file list alone would not do, as it puts INDEX before TABLE. CONSTRAINT is left
    // out because orders.SQL already creates the constraints, and a second primary key would be
    // refused.
    for (const char* type : {"TABLE", "INDEX", "VIEW", "PROCEDURE", "FUNCTION", "TRIGGER"})
        for (const QString& f : files)
            if (f.startsWith(s + QString::fromUtf8(type) + u'/'))
                RunFile(m_shop, Out(f));
    // The table (with its index's file), the view and the procedure come back as the server
    // showed them, to the byte. The server keeps a trigger's statement and a function's
    // parameter list as they were written, and the writers build both from the catalog (line
    // breaks, quoted names, a parameter's display width): those two are compared as texts of
    // the same words.
    const auto words = [](QString text) {
        // For example, "`x` int(11)" and "x int" both come out as "x int"; simplified() then
        // reduces line breaks and runs of blanks to single spaces.
        text.remove(u'`').remove(QStringLiteral("(11)"));
        return text.simplified();
    };
    const QStringList after = showCreate();
    // value(i) yields an empty string if an entry is missing, so a short list shows up as a
    // difference and not as an index out of range.
    for (int i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(objects[i].name);
        if (QString::fromUtf8(objects[i].type) == QLatin1String("function")
            || QString::fromUtf8(objects[i].type) == QLatin1String("trigger"))
            EXPECT_EQ(words(after.value(i)).toStdString(), words(before[i]).toStdString());
        else
            EXPECT_EQ(after.value(i).toStdString(), before[i].toStdString());
    }
}

// The tree order decides the folder order: opened as {TABLE, schema}, the same objects go to
// TABLE/schema instead of schema/TABLE. The option is set before the window opens.
TEST_F(ScriptOutTest, Issue58_TypeFirstFoldersPutTheTypeBeforeTheSchema)
{
    Fixture();
    G_Option.TreeSort = 1;
    G_ScriptOption.Dir = true;
    w = OpenWindow();
    for (const QString& type : {QStringLiteral("TABLE"), QStringLiteral("INDEX")}) {
        Show({type, m_shop});
        Select([](QTreeWidgetItem*) { return true; });
        EXPECT_EQ(Run("actScript"), QStringList{QStringLiteral("スクリプトが出力されました。")});
    }
    // The whole list is compared, so this also shows that PRIMARY and uq_code got no index file
    // and that the second run left the first one's file alone.
    EXPECT_EQ(Files(Out()), QStringList({"INDEX/" + m_shop + "/ix_a.SQL", "TABLE/" + m_shop + "/orders.SQL"}));
}

TEST_F(ScriptOutTest, Issue58_ObjectsOfOneNameShareTheirFileAndARunAgainReplacesIt)
{
    // Every table's primary key is PRIMARY, and index names repeat across tables: with SameName
    // on, each object of the run used to replace the file its namesake had just written.
    for (const char* table : {"orders", "items"}) {
        Admin(QStringLiteral("create table %1.%2 (id int primary key, qty int)").arg(Quoted(m_shop), QString::fromUtf8(table)));
        Admin(QStringLiteral("create index ix_a on %1.%2 (qty)").arg(Quoted(m_shop), QString::fromUtf8(table)));
    }
    G_ScriptOption.Dir = true;
    w = OpenWindow();
    Show({m_shop});
    const QString s = m_shop + u'/';
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Each name belongs to both tables, so one run has to put two objects into one file.
        Select([](QTreeWidgetItem* row) { return row->text(0) == QLatin1String("PRIMARY") || row->text(0) == QLatin1String("ix_a"); });
        EXPECT_EQ(Run("actScript"), QStringList{QStringLiteral("スクリプトが出力されました。")});
        for (const QString& f : {s + "CONSTRAINT/PRIMARY.SQL", s + "INDEX/ix_a.SQL"}) {
            const QString text = ReadFile(Out(f));
            // Exactly one mention per table after each run. Replacing within a run would leave 0
            // for the first table, and appending across runs would give 2 in the second round.
            for (const char* table : {"orders", "items"})
                EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QString::fromUtf8(table)))), 1)
                    << f.toStdString() << ":\n" << text.toStdString();
        }
    }
}

// With OneScript on, SameName decides only what happens to the content from before the run; the
// objects of one run follow each other in the file either way.
TEST_F(ScriptOutTest, Issue58_OneScriptAppendsWithoutSameNameAndReplacesWithIt)
{
    Admin(QStringLiteral("create table %1.t1 (a int)").arg(Quoted(m_shop)));
    Admin(QStringLiteral("create table %1.t2 (b int)").arg(Quoted(m_shop)));
    G_ScriptOption.OneScript = true;
    const QString file = m_out.filePath(QStringLiteral("all.sql"));
    // Here Path is the file itself, not a folder.
    G_ScriptOption.Path = file;
    w = OpenWindow();
    Show({m_shop, QStringLiteral("TABLE")});
    for (const bool sameName : {false, true}) {
        SCOPED_TRACE(sameName);
        {
            // Each round starts from the same old content, whatever the round before left. The
            // inner block closes the file before the run writes to it.
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("-- kept\r\n");
        }
        G_ScriptOption.SameName = sameName;
        SelectNames({QStringLiteral("t1"), QStringLiteral("t2")});
        EXPECT_EQ(Run("actScript"), QStringList{QStringLiteral("スクリプトが出力されました。")});
        const QString text = ReadFile(file);
        // With sameName false the old line must still be at the start; with true it must be gone.
        EXPECT_EQ(text.startsWith(QStringLiteral("-- kept\r\n")), !sameName) << text.toStdString();
        // Two CREATE statements in both rounds: even when the file is replaced, t2 must not
        // replace t1.
        EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("CREATE TABLE"), QRegularExpression::CaseInsensitiveOption)), 2)
            << text.toStdString();
        EXPECT_LT(text.indexOf(QStringLiteral("t1")), text.indexOf(QStringLiteral("t2")));
    }
}

// Scripts one table from each of two schemas in a single run, with a grant on each, and checks
// that the grants do not mix in either grant mode.
TEST_F(ScriptOutTest, Issue58_GrantFilesOfTwoDatabasesHoldOnlyTheirOwnGrants)
{
    const QString other = m_database + QStringLiteral("_b");
    CreateDatabase(other);
    Admin(QStringLiteral("create table %1.orders (a int)").arg(Quoted(m_shop)));
    Admin(QStringLiteral("create table %1.items (b int)").arg(Quoted(other)));
    // At most 14 characters, which stays within the 16 that older MySQL servers allow for a user
    // name.
    const QString user = m_database.right(12) + QStringLiteral("_g");
    Admin(QStringLiteral("create user '%1'@'localhost'").arg(user));
    // A user belongs to the server and does not go away with a database, so it is dropped even
    // when an assertion ends the test early.
    const auto dropUser = qScopeGuard([&] { Admin(QStringLiteral("drop user '%1'@'localhost'").arg(user)); });
    Admin(QStringLiteral("grant select on %1.orders to '%2'@'localhost'").arg(Quoted(m_shop), user));
    Admin(QStringLiteral("grant insert on %1.items to '%2'@'localhost'").arg(Quoted(other), user));
    G_ScriptOption.Dir = true;
    G_ScriptOption.Grant = true;
    w = OpenWindow();
    Show({});
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        // Clears the output of the first mode, so the second cannot pass on files left behind.
        QDir(Out()).removeRecursively();
        G_ScriptOption.GrantMode = mode;
        // The top of the tree lists objects of other databases too, so a name alone is not enough;
        // the row's type and database decide.
        Select([&](QTreeWidgetItem* row) {
            const TObjectItem item = w->ObjectItem(row);
            return item.ObjectType == otTable && (item.Database == m_shop || item.Database == other);
        });
        ASSERT_EQ(List()->selectedItems().size(), 2);
        EXPECT_EQ(Run("actScript"), QStringList{QStringLiteral("スクリプトが出力されました。")});
        const QString shopGrants = ReadFile(Out(mode == 1 ? m_shop + "/GRANT/orders.SQL" : m_shop + "/_GRANT.SQL"));
        const QString otherGrants = ReadFile(Out(mode == 1 ? other + "/GRANT/items.SQL" : other + "/_GRANT.SQL"));
        // The backquotes are optional in the pattern, so the check does not depend on whether the
        // writer quotes the name.
        EXPECT_TRUE(shopGrants.contains(QRegularExpression(QStringLiteral("grant SELECT on `?orders`? to")))) << shopGrants.toStdString();
        EXPECT_FALSE(shopGrants.contains(QStringLiteral("items"))) << shopGrants.toStdString();
        EXPECT_TRUE(otherGrants.contains(QRegularExpression(QStringLiteral("grant INSERT on `?items`? to")))) << otherGrants.toStdString();
        EXPECT_FALSE(otherGrants.contains(QStringLiteral("orders"))) << otherGrants.toStdString();
        // The table scripts hold no grants of their own.
        EXPECT_FALSE(ReadFile(Out(m_shop + "/TABLE/orders.SQL")).contains(QStringLiteral("grant ")));
    }
}

// One name in the table is usable, one climbs out with "../", one is an absolute path, and
// p_orders has no entry and keeps its default file name.
TEST_F(ScriptOutTest, Issue58_ScriptNameTableNamesFilesAndPathsOutOfTheFolderAreRefusedAndCounted)
{
    Fixture();
    Admin(QStringLiteral("create table %1.names (db varchar(255), object_name varchar(255), object_type varchar(255), "
                         "script_name varchar(255))").arg(Quoted(m_database)));
    // The absolute path also points into the temporary folder, so a file written there would be
    // found by the check below and removed with the rest.
    const QString outside = m_out.filePath(QStringLiteral("outside"));
    // An index is entered together with its table, as ix_a(orders), while tables and views go by
    // their plain name.
    Admin(QStringLiteral("insert into %1.names values ('%2', 'ix_a(orders)', 'INDEX', '01_ix_a.sql'), "
                         "('%2', 'orders', 'TABLE', '../x.sql'), ('%2', 'v_orders', 'VIEW', '%3/cron.d/x.sql')")
              .arg(Quoted(m_database), m_shop, outside));
    // An entry has the form schema=table.
    G_ScriptOption.NameTable = QStringList{m_database + QStringLiteral("=names")};
    w = OpenWindow();
    Show({m_shop});
    SelectNames({QStringLiteral("orders"), QStringLiteral("ix_a"), QStringLiteral("v_orders"), QStringLiteral("p_orders")});
    const QStringList boxes = Run("actScript");
    ASSERT_EQ(boxes.size(), 1);
    // Four objects selected: ix_a and p_orders written, orders and v_orders refused, none left
    // over. A refused name counts as an error but the run goes on, unlike the unopenable file in
    // the next test.
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("出力: 2 件"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("エラー: 2 件"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("未処理: 0 件"))) << boxes[0].toStdString();
    EXPECT_EQ(Files(Out()), QStringList({"01_ix_a.sql", "p_orders.SQL"}));
    EXPECT_TRUE(ReadFile(Out("01_ix_a.sql")).contains(QStringLiteral("ix_a")));
    // Seen from the output folder, "../x.sql" is this file.
    EXPECT_FALSE(QFile::exists(m_out.filePath(QStringLiteral("x.sql"))));
    EXPECT_FALSE(QDir(outside).exists());
    // The objects not written keep their selection.
    EXPECT_EQ(Selected(), QStringList({"orders", "v_orders"}));
}

// Three tables end in three different states: t1 written, t2 failed, t3 not reached. The first box
// reports the failure itself and the second gives the counts, 1 each.
TEST_F(ScriptOutTest, Issue58_AFailingItemStopsTheRunAndTheMessageCountsWhatWasWritten)
{
    Admin(QStringLiteral("create table %1.t1 (a int)").arg(Quoted(m_shop)));
    Admin(QStringLiteral("create table %1.t2 (b int)").arg(Quoted(m_shop)));
    Admin(QStringLiteral("create table %1.t3 (c int)").arg(Quoted(m_shop)));
    G_ScriptOption.Dir = true;
    w = OpenWindow();
    Show({m_shop, QStringLiteral("TABLE")});
    // A folder where the second table's file goes: that file cannot be opened.
    SelectNames({QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("t3")});
    // mkpath makes t2.SQL a directory, and a directory cannot be opened for writing.
    QDir().mkpath(Out(m_shop + "/TABLE/t2.SQL"));
    const QStringList boxes = Run("actScript");
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("t2.SQL"))) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("スクリプトの出力を中断しました。"))) << boxes[1].toStdString();
    EXPECT_TRUE(boxes[1].contains(QStringLiteral("出力: 1 件"))) << boxes[1].toStdString();
    EXPECT_TRUE(boxes[1].contains(QStringLiteral("エラー: 1 件"))) << boxes[1].toStdString();
    EXPECT_TRUE(boxes[1].contains(QStringLiteral("未処理: 1 件"))) << boxes[1].toStdString();
    // The failed table and the one not reached stay selected, so the user can run just those
    // again.
    EXPECT_EQ(Selected(), QStringList({"t2", "t3"}));
    EXPECT_TRUE(QFile::exists(Out(m_shop + "/TABLE/t1.SQL")));
}

// Does the steps of Run by hand, because Run has no way to change the list while the options
// dialog is open.
TEST_F(ScriptOutTest, Issue107_SelectionLostWhileTheDialogIsOpenWritesNothingAndSaysSo)
{
    Admin(QStringLiteral("create table %1.t1 (a int)").arg(Quoted(m_shop)));
    G_ScriptOption.Dir = true;
    w = OpenWindow();
    Show({m_shop, QStringLiteral("TABLE")});
    SelectNames({QStringLiteral("t1")});
    QStringList boxes;
    testsupport::DialogAnswers answers([&](QWidget* dialog) {
        if (dialog->objectName() == QLatin1String("frmScriptOption")) {
            // The list is read again behind the dialog.
            List()->clearSelection();
            // OK is pressed with nothing selected any more, so the run has to go by the selection
            // after the dialog and not the one that enabled the action.
            testsupport::ClickButton(dialog, QStringLiteral("btnOk"));
            return;
        }
        boxes << testsupport::MessageText(dialog);
        testsupport::ClickButton(dialog, QStringLiteral("OK"));
    });
    QWidget* viewport = List()->viewport();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), viewport->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(viewport, &menuEvent);
    Control<QMenu>(w, "mnuObject")->hide();
    QAction* action = Control<QAction>(w, "actScript");
    // Still enabled, since t1 was selected when the menu opened.
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("出力するオブジェクトが選択されていません。")});
    EXPECT_FALSE(QFile::exists(Out(m_shop + "/TABLE/t1.SQL")));
}

TEST_F(ScriptOutTest, Issue58_EscStopsTheRunWhichSaysSoAndTheFilesWrittenStayWhole)
{
    QStringList tables;
    // Each table gets an index and a trigger named after its number, for example ix_v3 and tr3 for
    // e3, so its script has more than one part that could be cut off.
    for (int i = 0; i < 8; ++i) {
        tables << QStringLiteral("e%1").arg(i);
        Admin(QStringLiteral("create table %1.e%2 (id int primary key, v%2 varchar(10), key ix_v%2 (v%2))")
                  .arg(Quoted(m_shop))
                  .arg(i));
        Admin(QStringLiteral("create trigger %1.tr%2 before insert on %1.e%2 for each row set new.v%2 = 'x'")
                  .arg(Quoted(m_shop))
                  .arg(i));
    }
    G_ScriptOption.Dir = true;
    G_ScriptOption.Index = true;
    // Esc counts only in the active window; the main window's first activation offers a logon.
    QString logonText;
    testsupport::AnswerWith(QStringLiteral("キャンセル"), &logonText);
    m_main->show();
    // Waits until the logon box has been seen and no modal dialog is left; one still open would
    // keep the main window from taking the keyboard.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !logonText.isEmpty() && !QApplication::activeModalWidget(); }, 20000));
    w = OpenWindow();
    m_main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    Show({m_shop, QStringLiteral("TABLE")});

    // The whole run first: what each table's file holds when nothing stops it.
    SelectNames(tables);
    EXPECT_EQ(Run("actScript"), QStringList{QStringLiteral("スクリプトが出力されました。")});
    QHash<QString, QString> whole;
    for (const QString& t : tables)
        whole.insert(t, ReadFile(Out(m_shop + "/TABLE/" + t + ".SQL")));
    // Without this, files of the full run would hide what the stopped run did or did not write.
    QDir(Out()).removeRecursively();

    // The user presses Esc while the third table's script is written.
    const TObjectWindowClass table = *FindObjectWindowClass(QStringLiteral("TfrmTable"));
    TObjectWindowClass pressing = table;
    int written = 0;
    // Calls the real writer first and presses Esc only when the third script has been written. The
    // key therefore arrives between finishing e2 and starting e3.
    pressing.GetScript = [&](TfrmObject& owner, const TObjectScriptArgs& args, QIODevice& stream) {
        table.GetScript(owner, args, stream);
        if (++written == 3)
            QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
    };
    RegisterObjectWindowClass(QStringLiteral("TfrmTable"), pressing);
    // The registration is global and the replacement refers to local variables, so it must be
    // undone on every way out. Declared after those variables, the guard runs before they are
    // destroyed.
    const auto restore = qScopeGuard([&] { RegisterObjectWindowClass(QStringLiteral("TfrmTable"), table); });
    SelectNames(tables);
    const QStringList boxes = Run("actScript");
    EXPECT_EQ(written, 3);
    // 3 written and 5 not processed make up the 8 tables; stopping is not an error, so that count
    // stays 0.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("スクリプトの出力を中断しました。\n出力: 3 件\nエラー: 0 件\n未処理: 5 件")});
    QStringList expected;
    for (int i = 0; i < 3; ++i)
        expected << m_shop + "/TABLE/" + tables[i] + ".SQL";
    EXPECT_EQ(Files(Out()), expected);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(tables[i].toStdString());
        EXPECT_FALSE(whole[tables[i]].isEmpty());
        // Compared with the file of the full run, so a script cut short by the Esc would show as a
        // difference.
        EXPECT_EQ(ReadFile(Out(expected[i])).toStdString(), whole[tables[i]].toStdString());
    }
    // The tables the run did not reach keep their selection.
    EXPECT_EQ(Selected(), tables.mid(3));
}

// Goes through the whole chain: print dialog, preview, print from the preview, and the file dialog
// for the PDF. What was drawn is checked twice, in the preview's pages and in the finished file.
TEST_F(ScriptOutTest, Issue58_TwoViewsPreviewedThenPrintedEachFromPageOne)
{
    if (G_Printer.Printers() != QStringList{C_PDF_PRINTER_NAME})
        GTEST_SKIP() << "a printer is installed; the PDF entry is offered only without one";
    TvlPrintdata document;
    SetPrintData(&document);
    // The print data is a local object, so the global pointer to it is cleared before it goes out
    // of scope.
    const auto unset = qScopeGuard([] { SetPrintData(nullptr); });
    G_PrintOption.FontName = QStringLiteral("Noto Sans Mono CJK JP");
    G_PrintOption.FontSize = 10;
    Admin(QStringLiteral("create table %1.t (a int)").arg(Quoted(m_shop)));
    Admin(QStringLiteral("create view %1.v1 as select a as first_view_column from %1.t").arg(Quoted(m_shop)));
    Admin(QStringLiteral("create view %1.v2 as select a as second_view_column from %1.t").arg(Quoted(m_shop)));
    w = OpenWindow();
    Show({m_shop, QStringLiteral("VIEW")});
    SelectNames({QStringLiteral("v1"), QStringLiteral("v2")});
    const QString pdf = m_out.filePath(QStringLiteral("views.pdf"));
    QList<QStringList> preview;
    int dialogs = 0;
    // Tells the dialogs apart by type; what is neither a file dialog nor the preview is taken to
    // be the print dialog.
    Run("actPrint", [&](QWidget* dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
            testsupport::ChooseFile(files, pdf);
        } else if (qobject_cast<TfrmPreview*>(dialog)) {
            // The texts are taken while the preview is open, one list per page, and compared after
            // the run.
            for (int i = 0; i < PrintData()->PageCount(); ++i)
                preview << PageTexts(PrintData()->Pages(i));
            QTest::mouseClick(Control<QAbstractButton>(dialog, "actPrint"), Qt::LeftButton);
        } else {
            // The first print dialog leads to the preview, the second one prints. A third would
            // also be answered with OK, but the count of 2 checked below would then fail.
            QTest::mouseClick(Control<QAbstractButton>(dialog, ++dialogs == 1 ? "btnPreview" : "btnOk"),
                              Qt::LeftButton);
        }
    });
    EXPECT_EQ(dialogs, 2);
    // One page per view, each numbered 1; the preview and the print show the same.
    ASSERT_EQ(preview.size(), 2);
    const QStringList columns = {QStringLiteral("first_view_column"), QStringLiteral("second_view_column")};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QString all = preview[i].join(u'\n');
        // contains() on the list needs a drawn string that is equal as a whole, on the joined text
        // a part is enough. That is why the page number can be tested as "1" below without
        // matching a 1 inside other text.
        EXPECT_TRUE(preview[i].contains(m_shop + QStringLiteral(".v") + QString::number(i + 1))) << all.toStdString();
        EXPECT_TRUE(all.contains(columns[i])) << all.toStdString();
        // 1 - i is the other view: its column must not appear on this page.
        EXPECT_FALSE(all.contains(columns[1 - i])) << all.toStdString();
        EXPECT_TRUE(preview[i].contains(QStringLiteral("1"))) << all.toStdString();
        EXPECT_FALSE(preview[i].contains(QStringLiteral("2"))) << all.toStdString();
    }
    QProcess text;
    // Needs the pdftotext program on the machine. The "-" sends the text to standard output, and
    // -layout keeps the page's line arrangement, so the number at the foot stays on the last line.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    // pdftotext ends each page with a form feed; the empty part after the last one is skipped.
    const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(u'\f', Qt::SkipEmptyParts);
    ASSERT_GE(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("first_view_column")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("second_view_column")));
    // The last line of each page is its number. It must be 1 on the second page too, since each
    // view starts its own count.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(pages[i].trimmed().split(u'\n').last().trimmed(), QStringLiteral("1")) << pages[i].toStdString();
    EXPECT_TRUE(Selected().isEmpty());
}

}  // namespace
