// The comment check window: its line scan, the grid built from real scripts of the sandbox's
// objects, opening a source at a listed line, the copy and the .xlsx output.
#include "connections/fcomment.h"
#include "connections/fobjectfixture.h"

#include "connections/objectwindows.h"
#include "core/imainwindow.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "support/control.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QTableWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using testsupport::Control;

namespace {

// Each case: the lines of one script and, per line, whether it is listed.
struct ScanCase {
    const char* name;
    QStringList lines;
    // Holds one flag for each entry of lines. The test compares whole lists, so a flag too many or
    // too few fails as surely as a wrong one.
    QList<bool> listed;
};

TEST(Issue47Scan, CommentLinesAcrossAScript)
{
    const QList<ScanCase> cases = {
        {"three-line block", {"a", "/* one", "two", "three */", "b"}, {false, true, true, true, false}},
        {"trailing line comment", {"select 1; -- why", "select 2;"}, {true, false}},
        {"dashes and block marks in literals", {"select '--x', \"/*y\";", "select 'it''s -- no';"}, {false, false}},
        {"hash is no comment", {"select 1 # not here"}, {false}},
        {"dashes without a blank", {"x--y"}, {true}},
        {"line comment ends with its line", {"-- a /*", "b"}, {true, false}},
        {"unclosed block runs to the end", {"/* open", "x", "y"}, {true, true, true}},
        {"close alone is listed", {"/*", "*/", "z"}, {true, true, false}},
        {"a quote carries over a line", {"select 'a", "-- inside", "'; -- after"}, {false, false, true}},
        {"block closed and code after it", {"/* a */ select 1"}, {true}},
    };
    for (const ScanCase& c : cases) {
        // Every script starts from Normal, and IsCommentLine updates the state from line to line.
        // That is how the quote opened by "select 'a" still covers "-- inside", which gives false,
        // while "'; -- after" closes the quote first and gives true. Declared outside the loop,
        // the state left by the unclosed block case would spill into the next script.
        TCommentState state = TCommentState::Normal;
        QList<bool> got;
        for (const QString& line : c.lines)
            got << IsCommentLine(line, state);
        EXPECT_EQ(got, c.listed) << c.name;
    }
}

TEST(Issue47Scan, DrawingRunsColourCommentsAndExpandTabs)
{
    // Flattens the runs into tagged strings, G: for comment text and B: for the rest, so that one
    // list comparison checks their text, order and kind together.
    const auto runs = [](const QString& line, bool inBlock) {
        QStringList out;
        for (const TCommentRun& r : CommentLineRuns(line, inBlock, 4))
            out << (r.Comment ? QStringLiteral("G:") : QStringLiteral("B:")) + r.Text;
        return out;
    };
    // With a tab width of 4, the tab after x fills up to column 4, so x is followed by three
    // blanks. Swapping the tab for four fixed blanks would put := one column too far right and
    // fail here.
    EXPECT_EQ(runs(QStringLiteral("x\t:= 1; -- c"), false),
              (QStringList{QStringLiteral("B:x   := 1; "), QStringLiteral("G:-- c")}));
    // Passing true means that the line begins inside a block comment opened on an earlier line.
    // The comment run includes the closing mark, and the blank after it already belongs to the
    // plain run.
    EXPECT_EQ(runs(QStringLiteral("end */ y"), true), (QStringList{QStringLiteral("G:end */"), QStringLiteral("B: y")}));
    EXPECT_EQ(runs(QStringLiteral("'--' /*k*/"), false),
              (QStringList{QStringLiteral("B:'--' "), QStringLiteral("G:/*k*/")}));
    // The text is cut at the line break: neither the CR nor the b after it appears in a run.
    EXPECT_EQ(runs(QStringLiteral("a\r\nb"), false), QStringList{QStringLiteral("B:a")});
}

// Writes an object's script as SHOW CREATE gives it, lines ended by CR LF.
void ShowCreateScript(TfrmObject& owner, const TObjectScriptArgs& args, QIODevice& stream)
{
    // The last branch takes in whatever is not a procedure, function or trigger, so a further
    // object type passed here would be asked for with "show create view".
    const QString kind = args.ObjectType == otProcedure ? QStringLiteral("procedure")
                         : args.ObjectType == otFunction ? QStringLiteral("function")
                         : args.ObjectType == otTrigger  ? QStringLiteral("trigger")
                                                         : QStringLiteral("view");
    // SHOW CREATE VIEW has the definition in its second column, index 1. For routines and triggers
    // that column is the sql_mode, and the statement follows in the third, index 2.
    const int column = args.ObjectType == otView ? 1 : 2;
    db::DataSet& data = owner.OpenSQL(QStringLiteral("show create ") + kind + u' ' + QuoteIdentifierIfNeeded(args.Database)
                                      + u'.' + QuoteIdentifierIfNeeded(args.ObjectName));
    QString text = data.value(0, column).toString();
    // Existing CR LF pairs are reduced to LF first. Replacing LF directly would turn a pair into
    // CR CR LF.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    WriteScriptText(stream, text + QStringLiteral("\r\n;\r\n"));
}

// A routine window with a source tab: captioned as object windows are.
class SourceWindow : public TvlForm, public ISourceLineWindow {
public:
    // The caption is stored as given and has to equal the one OpenSource looks for, because an
    // open window is recognised by its title alone. The text goes in unchanged, so its line
    // numbers are those of the script.
    SourceWindow(TfrmObject& owner, const QString& caption, const QString& text, TOpenMode mode) : TvlForm(&owner)
    {
        setWindowTitle(caption);
        auto* layout = new QVBoxLayout(this);
        pages = new QTabWidget(this);
        memo = new TvlMemo(pages);
        memo->setText(text);
        pages->addTab(memo, QStringLiteral("ソース"));
        pages->addTab(new QWidget(pages), QStringLiteral("権限"));
        // A mode other than omSource starts on the second tab, where JumpToSourceLine refuses to
        // move the caret.
        pages->setCurrentIndex(mode == omSource ? 0 : 1);
        layout->addWidget(pages);
    }
    // Returns false and leaves the caret alone while another tab is in front. Line counts from 1,
    // as the grid's line column does.
    bool JumpToSourceLine(int Line) override
    {
        if (pages->currentIndex() != 0)
            return false;
        memo->Jump(Line);
        return true;
    }
    // getCursorPosition counts lines from 0, so one is added to compare with the grid: a caret on
    // the fourth line is reported by the memo as 3 and returned as 4.
    int CaretLine() const
    {
        int line = 0, index = 0;
        memo->getCursorPosition(&line, &index);
        return line + 1;
    }
    // Both widgets belong to the window through their Qt parents and are deleted with it, so no
    // destructor is needed here.
    QTabWidget* pages;
    TvlMemo* memo;
};

// Ties a registered window class to the life of an object. The fixture holds these through
// unique_ptr, so clearing its vector unregisters each name once, also after a test that failed
// halfway.
class ClassRegistration {
public:
    ClassRegistration(const QString& name, const TObjectWindowClass& cls) : m_name(name)
    {
        RegisterObjectWindowClass(name, cls);
    }
    ~ClassRegistration() { UnregisterObjectWindowClass(m_name); }

private:
    QString m_name;
};

// Reads an expected text as UTF-8. A file that cannot be opened is reported by name and yields an
// empty string, so the caller's comparison normally fails as well instead of ending the test here.
QString Golden(const QString& name)
{
    QFile f(QStringLiteral(VLM_GOLDEN_DIR "/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(f.readAll());
}

// Gives the tests a database with a table, a procedure, a view and a trigger, plus window classes
// that can write their scripts. The comments are placed so that the expected line numbers can be
// counted from the create statements below.
class CommentCheck : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        // A skip or a fatal failure in the base SetUp ends just that function, so it has to be
        // asked for here before the database is used. TearDown then clears an empty vector.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Of the three classes, this one alone gets an opener. The two below leave it empty and
        // supply nothing but the script writer, which is enough for listing their comments.
        m_registrations.push_back(std::make_unique<ClassRegistration>(
            QStringLiteral("TfrmSource"), TObjectWindowClass{OpenSource, ShowCreateScript}));
        m_registrations.push_back(
            std::make_unique<ClassRegistration>(QStringLiteral("TfrmView"), TObjectWindowClass{{}, ShowCreateScript}));
        m_registrations.push_back(std::make_unique<ClassRegistration>(QStringLiteral("TfrmTrigger"),
                                                                      TObjectWindowClass{{}, ShowCreateScript}));
        // The table has to exist before the trigger that is created on it.
        Admin(QStringLiteral("create table `%1`.t (id int primary key, n int)").arg(m_database));
        Admin(QStringLiteral("create procedure `%1`.p1()\n"
                             "begin\n"
                             "  /* first\n"
                             "     second\n"
                             "     third */\n"
                             "  select 1; -- trailing\n"
                             "  select '--not', \"/*not*/\";\n"
                             "  select 2;\n"
                             "end")
                  .arg(m_database));
        Admin(QStringLiteral("create view `%1`.v1 as select 1 as a /* dropped by the server */").arg(m_database));
        Admin(QStringLiteral("create trigger `%1`.tr1 before insert on `%1`.t for each row\n"
                             "begin\n"
                             "  set new.n = 1; -- default\n"
                             // The scan knows no backticks: "/*" in a name opens a comment
                             // that nothing closes.
                             "  set @`never/*closed` = 2;\n"
                             "  set new.n = 2;\n"
                             "end")
                  .arg(m_database));
        w = OpenWindow();
    }
    void TearDown() override
    {
        // Unregisters the classes while the base fixture is still in place. Left to the member's
        // destructor, this would happen after the base TearDown had run.
        m_registrations.clear();
        ObjectWindowTest::TearDown();
    }

    // Builds the window in the order a real opener would: caption, script, form, then handing the
    // form to the main window. It is reached through the registration of TfrmSource, with the mode
    // and names taken from args.
    static QWidget* OpenSource(TfrmObject& owner, const TObjectWindowArgs& args)
    {
        const QString caption = ObjectTypeName(args.ObjectType) + QStringLiteral(" - ") + args.Database + u'.'
                                + args.ObjectName + QStringLiteral(" @ ") + owner.SID();
        // An opener called for a source that is already open throws, so a command that fails to
        // find the existing window cannot pass by opening a second one.
        if (MainWindow()->FindWindow(TvlForm::staticMetaObject, caption, true))
            throw std::runtime_error("already open");
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        owner.OutputScript(args.ObjectType, args.Database, args.ObjectName, buffer, {}, {}, {});
        const QByteArray bytes = buffer.data();
        // The buffer holds UTF-16, two bytes for each code unit, so 200 bytes make a string of
        // length 200 / 2 = 100. QString copies the data, which lets the byte array go when the
        // function returns.
        auto* form = new SourceWindow(owner, caption, QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2),
                                      args.OpenMode);
        MainWindow()->AddWindow(form)->show();
        return form;
    }

    TfrmComment* Open()
    {
        return TfrmComment::Create(*w, {{QStringLiteral("p1"), m_database, QStringLiteral("PROCEDURE"), otProcedure, {}},
                                        {QStringLiteral("v1"), m_database, QStringLiteral("VIEW"), otView, {}},
                                        {QStringLiteral("tr1"), m_database, QStringLiteral("TRIGGER"), otTrigger,
                                         QStringLiteral("t")}});
    }

    // Shows the main window; its first activation's logon dialog is dismissed.
    void ShowMain()
    {
        // Has to exist before show(), because the dialog comes up while the code below is waiting.
        // Its answering ends with this function, so it does not touch dialogs that a test opens
        // later.
        testsupport::DialogAnswers dismiss([](QWidget* dialog) {
            if (auto* d = qobject_cast<QDialog*>(dialog))
                d->reject();
            else
                dialog->close();
        });
        m_main->show();
        m_main->activateWindow();
        // Both halves are needed. Before the dialog appears there is no modal widget either, so
        // the second condition alone would be met too early.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dismiss.Answered() > 0 && !QApplication::activeModalWidget(); }, 20000));
        m_main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get(), 2000));
    }

    // Writes a row as four cells joined by | and ended by a line break, with a missing item as an
    // empty cell. The golden file and the output of the Python script in the Excel test use the
    // same form, so one file serves both tests.
    static QString GridText(QTableWidget* grid)
    {
        QString text;
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 4; ++c)
                cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
            text += cells.join(u'|') + u'\n';
        }
        return text;
    }

    TfrmObject* w = nullptr;
    std::vector<std::unique_ptr<ClassRegistration>> m_registrations;
};

TEST_F(CommentCheck, Issue47_GridListsEveryCommentLineOfTheSelectedObjects)
{
    TfrmComment* form = Open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("コメントチェック - ") + w->UserName() + QStringLiteral(" @ ") + w->SID());
    auto* grid = Control<QTableWidget>(form, "grdComment");
    EXPECT_EQ(GridText(grid).toStdString(), Golden(QStringLiteral("comment_grid.txt")).toStdString());
}

TEST_F(CommentCheck, Issue47_CommandOfTheObjectListOpensTheWindowOnTheSelection)
{
    ShowEveryNode();
    G_Option.TreeSort = 0;
    G_Option.Find = false;
    QTreeWidgetItem* node = Control<TvlTreeView>(w, "lstTree")->topLevelItem(0);
    // Goes down one level for each name. A name that is not found leaves node null, the next round
    // then skips its inner loop, and the assertion below reports it.
    for (const QString& text : {m_database, QStringLiteral("PROCEDURE")}) {
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; node && i < node->childCount(); ++i)
            if (node->child(i)->text(0) == text)
                next = node->child(i);
        node = next;
    }
    ASSERT_NE(node, nullptr);
    Control<TvlTreeView>(w, "lstTree")->setCurrentItem(node);
    w->ShowObject(false);
    auto* list = Control<TvlListView>(w, "lstObject");
    auto* action = Control<QAction>(w, "actComment");
    // Opens the menu again after each change of selection, so that the state of the command is
    // read as a user would meet it. Hiding the menu lets the second call start from a closed one.
    const auto openMenu = [&] {
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), list->viewport()->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(list->viewport(), &menuEvent);
        Control<QMenu>(w, "mnuObject")->hide();
    };
    list->clearSelection();
    openMenu();
    EXPECT_FALSE(action->isEnabled());
    QTreeWidgetItem* row = list->findItems(QStringLiteral("p1"), Qt::MatchExactly).value(0);
    ASSERT_NE(row, nullptr);
    row->setSelected(true);
    openMenu();
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    TfrmComment* form = nullptr;
    // Triggering the action returns no pointer, so the new window is picked out of the main
    // window's list by its class.
    for (QWidget* child : MainWindow()->Windows())
        if (auto* c = qobject_cast<TfrmComment*>(child))
            form = c;
    ASSERT_NE(form, nullptr);
    auto* grid = Control<QTableWidget>(form, "grdComment");
    ASSERT_GE(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("p1"));
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("3"));
}

TEST_F(CommentCheck, Issue47_ShowSourceOpensTheRoutineAtTheLineThenMovesTheOpenWindowsCaret)
{
    TfrmComment* form = Open();
    auto* grid = Control<QTableWidget>(form, "grdComment");
    grid->setCurrentCell(1, 3);  // p1, line 4
    ASSERT_EQ(grid->item(1, 2)->text(), QStringLiteral("4"));
    Control<QAction>(form, "mnuSource")->trigger();
    SourceWindow* source = nullptr;
    // SourceWindow has no Q_OBJECT macro, so qobject_cast cannot tell it apart and dynamic_cast is
    // used.
    for (QWidget* child : MainWindow()->Windows())
        if (auto* s = dynamic_cast<SourceWindow*>(child))
            source = s;
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->pages->currentIndex(), 0);
    EXPECT_EQ(source->CaretLine(), 4);

    // The second time the open window is found by its caption and its caret moves.
    const int windows = int(MainWindow()->Windows().size());
    grid->setCurrentCell(3, 3);
    Control<QAction>(form, "mnuSource")->trigger();
    ASSERT_EQ(grid->item(3, 2)->text(), QStringLiteral("6"));
    EXPECT_EQ(int(MainWindow()->Windows().size()), windows);
    EXPECT_EQ(source->CaretLine(), 6);

    // On another tab the window comes forward but no caret moves.
    source->pages->setCurrentIndex(1);
    grid->setCurrentCell(0, 3);
    EXPECT_EQ(form->ShowSource(0), source);
    EXPECT_EQ(source->CaretLine(), 6);
}

TEST_F(CommentCheck, Issue47_ExcelOutputMatchesTheGrid)
{
    TfrmComment* form = Open();
    QTemporaryDir dir;
    G_Option.ExcelDir = dir.path() + u'/';
    const QString file = dir.filePath(QStringLiteral("c.xlsx"));
    QStringList shown;
    {
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (auto* save = qobject_cast<QFileDialog*>(Dialog)) {
                // The proposed name has to be read before ChooseFile puts the test's own path in
                // its place. Proposal and message go into one list, which also checks their order.
                shown << save->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
                testsupport::ChooseFile(save, file);
                return;
            }
            shown << testsupport::MessageText(Dialog);
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        });
        Control<QAction>(form, "actExcel")->trigger();
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("COMMENT.xlsx"), QStringLiteral("ファイルに出力しました。")}));
    // The workbook is read back with openpyxl, so the result does not rest on the code that wrote
    // it. The script prints the width of column D first, then a line for each row.
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,openpyxl\n"
                            "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                            "print(ws.column_dimensions['D'].width)\n"
                            "for row in ws.iter_rows(min_row=1,max_col=4,values_only=True):\n"
                            "  print('|'.join('' if v is None else str(v) for v in row))\n"),
             file});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    // Just the start of the number is compared, so a width stored with a fraction, such as 100.7,
    // passes too.
    EXPECT_TRUE(lines.takeFirst().startsWith(QStringLiteral("100")));
    EXPECT_EQ(lines.takeFirst(), QStringLiteral("プログラム名|タイプ|行番号|コメント"));
    // Splitting leaves an empty piece after the last line break. It has to go, or the joined text
    // would end in one break more than the golden file.
    lines.removeAll(QString());
    EXPECT_EQ((lines.join(u'\n') + u'\n').toStdString(), Golden(QStringLiteral("comment_grid.txt")).toStdString());
}

// Esc during the copy: the rows so far are on the clipboard and the message says it stopped.
TEST_F(CommentCheck, Issue47_EscDuringTheCopySaysItWasInterrupted)
{
    QString body;
    // Many rows are needed so that the copy is still running when the key is pressed. A short
    // procedure would be copied completely first.
    for (int i = 0; i < 3000; ++i)
        body += QStringLiteral("  -- note %1\n").arg(i);
    Admin(QStringLiteral("create procedure `%1`.many() begin\n%2 select 1; end").arg(m_database, body));
    ShowMain();
    TfrmComment* form = TfrmComment::Create(
        *w, {{QStringLiteral("many"), m_database, QStringLiteral("PROCEDURE"), otProcedure, {}}});
    ASSERT_GE(Control<QTableWidget>(form, "grdComment")->rowCount(), 3000);
    G_Option.PasteDialog = false;
    G_Option.PasteCompDialog = false;
    QTimer esc;
    int ticks = 0;
    // With an interval of 0 the timer fires whenever events are handled, which during the copy
    // happens inside the copy's own loop. The count thus follows the progress of the work and not
    // the clock.
    QObject::connect(&esc, &QTimer::timeout, [&] {
        // No key is sent while a dialog is open, since Esc would close the message box before its
        // text is read.
        if (QApplication::activeModalWidget())
            return;
        if (!QApplication::activeWindow())
            m_main->activateWindow();
        if (++ticks == 50 && QApplication::activeWindow())
            QTest::keyClick(QApplication::activeWindow(), Qt::Key_Escape);
    });
    QStringList texts;
    testsupport::DialogAnswers answers([&](QWidget* Dialog) {
        // The timer is stopped before the box is answered, so no late tick sends a key once the
        // box is gone.
        esc.stop();
        texts << testsupport::MessageText(Dialog);
        testsupport::ClickButton(Dialog, QStringLiteral("OK"));
    });
    esc.start(0);
    Control<QAction>(form, "actCopy")->trigger();
    esc.stop();
    QStringList copied = QApplication::clipboard()->text().split(QStringLiteral("\r\n"));
    copied.removeAll(QString());
    ASSERT_GT(copied.size(), 0);
    // Fewer rows than were listed prove that the copy was cut short, and more than none that the
    // part already done was kept. The message has to name exactly this number.
    ASSERT_LT(copied.size(), 3000);
    EXPECT_EQ(texts, QStringList{QStringLiteral("出力を中断しました。%1 件を出力済みです。").arg(copied.size())});
}

}  // namespace
