/*
 * Exercises the shared behaviour of TvlForm windows: saved size, task tab, close question,
 * broadcast messages, owning connection, page keys and schema prefix. The fixture builds a
 * connection manager, a fake main window and two connections named sales and stock, and the tests
 * open TestForm windows against them. TestForm overrides the virtual hooks to count calls and to
 * steer the close path, so a test drives the base class and then reads the counters. Layout tests
 * also share one registry key, which helpers clear, fill and read back around opening and closing
 * a window. The global connection manager must exist before connections are registered and is
 * deleted last.
 */
#include "ui/vlforms.h"

#include "core/conmgr.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "fakes.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Ends in the same VLTEST name that TestForm passes to the layout calls, so the helpers and the
// form meet at one key. If one changes, the other must too.
const QString C_TEST_KEY = C_REG_ROOT + QStringLiteral("\\GUI\\VLTEST");

// Test double whose public fields are both inputs (CompileSucceeds, RefuseClose, Extra) and
// records of what the base class called. Its overrides do not call the base versions, so a count
// shows only that the hook was reached.
class TestForm : public TvlForm {
public:
    using TvlForm::TvlForm;

    void ChangedIsNew() override { ++ChangedIsNewCalls; }
    void Compile(QObject*) override
    {
        ++Compiles;
        // Clearing the modified flag is how a compile reports success. When the flag stays set, a
        // close answered with Yes is abandoned.
        if (CompileSucceeds)
            SetModified(false);
    }
    void Reload(QObject* Sender) override
    {
        ++Reloads;
        LastSender = Sender;
    }
    void DBChange(QObject* Sender) override
    {
        ++DBChanges;
        LastSender = Sender;
    }
    void RestoreWindowSize() override
    {
        // The current Extra is passed as the default, so a key without that value leaves the field
        // as it was.
        RestoreWindowLayout(QStringLiteral("VLTEST"),
                            [this](TvlRegistry& r) { Extra = r.GetInteger(QStringLiteral("Extra"), Extra); });
    }
    void SaveWindowSize() override
    {
        SaveWindowLayout(QStringLiteral("VLTEST"),
                         [this](TvlRegistry& r) { r.WriteInteger(QStringLiteral("Extra"), Extra); });
    }
    void FormCloseQuery(bool& CanClose) override
    {
        // Only ever lowers CanClose and never sets it to true, so a refusal already made elsewhere
        // is not overruled.
        if (RefuseClose)
            CanClose = false;
    }

    int ChangedIsNewCalls = 0, Compiles = 0, Reloads = 0, DBChanges = 0, Extra = 0;
    bool CompileSucceeds = false, RefuseClose = false;
    QObject* LastSender = nullptr;
};

// Deletes the key before recreating it, so values left by an earlier window cannot leak into the
// test. An empty list therefore leaves a key with no values, which the close tests use as a blank
// start.
void WriteLayout(const QList<QPair<QString, int>>& values)
{
    TvlRegistry reg;
    reg.DeleteKey(C_TEST_KEY);
    reg.OpenKey(C_TEST_KEY, true);
    for (const auto& v : values)
        reg.WriteInteger(v.first, v.second);
    reg.CloseKey();
}

// Gives def both when the key cannot be opened and when the value is missing. The default of -1 is
// no size or Extra used here, so it reads as "nothing was saved".
int ReadLayout(const QString& name, int def = -1)
{
    TvlRegistry reg;
    if (!reg.OpenKeyReadOnly(C_TEST_KEY))
        return def;
    return reg.GetInteger(name, def);
}

// Fixture for all the tests. Db1 is sales and Db2 is stock, added in that order, so index 0 of the
// main window's combo selects Db1 and index 1 selects Db2; several tests rely on this.
class TvlFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        G_ConectionMgr = new TvlConectionMgr;
        Main = std::make_unique<FakeMainWindow>();
        Main->show();
        Db1 = std::make_unique<FakeConnection>(TvlConectionMgr::L_fncNewSessionHandle(), QStringLiteral("sales"));
        Db2 = std::make_unique<FakeConnection>(TvlConectionMgr::L_fncNewSessionHandle(), QStringLiteral("stock"));
        // Registered under the same session ID that the tests later look up through a form's ID,
        // which ties a form to its connection.
        G_ConectionMgr->L_fncAddConnection(QStringLiteral("root"), QStringLiteral("sales"), 0x00FF00, Db1->MYSID());
        G_ConectionMgr->L_fncAddConnection(QStringLiteral("root"), QStringLiteral("stock"), 0x0000FF, Db2->MYSID());
        Main->AddConnection(Db1.get(), QStringLiteral("root @ sales"));
        Main->AddConnection(Db2.get(), QStringLiteral("root @ stock"));
    }
    void TearDown() override
    {
        // The main window goes first, so windows still open in its MDI area are torn down while
        // their connections and the manager exist. The manager is deleted last because forms are
        // registered with it.
        Main.reset();
        Db1.reset();
        Db2.reset();
        delete G_ConectionMgr;
        G_ConectionMgr = nullptr;
    }

    // A window in the MDI area, as the program shows them.
    TestForm* OpenInMdi(QObject* owner)
    {
        auto* f = new TestForm(owner);
        QMdiSubWindow* sub = Main->Mdi->addSubWindow(f);
        sub->show();
        return f;
    }

    std::unique_ptr<FakeMainWindow> Main;
    std::unique_ptr<FakeConnection> Db1, Db2;
    testsupport::OptionGuard Options;
};

TEST_F(TvlFormTest, RestoresItsSizeFromItsGuiKey)
{
    WriteLayout({{QStringLiteral("Width"), 420}, {QStringLiteral("Height"), 310}, {QStringLiteral("Extra"), 5}});
    TestForm* f = OpenInMdi(Db1.get());
    // The saved size applies to the MDI subwindow, frame included, so the check is on the parent
    // widget and not on the form.
    EXPECT_EQ(f->parentWidget()->size(), QSize(420, 310));
    EXPECT_EQ(f->Extra, 5);
}

// A form that gives itself a size opens at it, not at its layout's least size; a saved size
// still wins, and a form that gives itself none keeps its layout's hint.
TEST_F(TvlFormTest, Issue123_OpensAtTheSizeItGaveItself)
{
    TvlRegistry().DeleteKey(C_TEST_KEY);
    const auto open = [this](bool Sized) {
        auto* f = new TestForm(Db1.get());
        auto* layout = new QVBoxLayout(f);
        layout->addWidget(new QLabel(QStringLiteral("x"), f));
        // The resize must come before addSubWindow and show, since the form has to carry its own
        // size by the time it is placed.
        if (Sized)
            f->resize(720, 480);
        Main->Mdi->addSubWindow(f)->show();
        return f;
    };
    TestForm* sized = open(true);
    EXPECT_GE(sized->width(), 720);
    EXPECT_GE(sized->height(), 480);
    TestForm* plain = open(false);
    EXPECT_LT(plain->width(), 720);
    // Neither earlier window has been closed, so neither has saved a layout, and the third one
    // finds exactly 420 by 310 although it also asks for 720 by 480.
    WriteLayout({{QStringLiteral("Width"), 420}, {QStringLiteral("Height"), 310}});
    TestForm* saved = open(true);
    EXPECT_EQ(saved->parentWidget()->size(), QSize(420, 310));
}

// The first window closes at 450 by 333 and overwrites the stored 500 by 400. The second closes
// maximised, so the size must stay 450 by 333 while Extra moves from 3 to 7; saving the maximised
// size would spoil the next normal opening.
TEST_F(TvlFormTest, NormalWindowSavesItsSizeAndAMaximisedOneOnlyItsFurtherValues)
{
    WriteLayout({{QStringLiteral("Width"), 500}, {QStringLiteral("Height"), 400}});
    TestForm* f = OpenInMdi(Db1.get());
    f->parentWidget()->resize(450, 333);
    f->Extra = 3;
    ASSERT_TRUE(f->parentWidget()->close());
    EXPECT_EQ(ReadLayout(QStringLiteral("Width")), 450);
    EXPECT_EQ(ReadLayout(QStringLiteral("Height")), 333);

    TestForm* g = OpenInMdi(Db1.get());
    g->parentWidget()->showMaximized();
    g->Extra = 7;
    ASSERT_TRUE(g->parentWidget()->close());
    EXPECT_EQ(ReadLayout(QStringLiteral("Width")), 450);
    EXPECT_EQ(ReadLayout(QStringLiteral("Height")), 333);
    EXPECT_EQ(ReadLayout(QStringLiteral("Extra")), 7);
}

// Up to 16 characters pass unchanged; at 17 the caption becomes the first 14 plus an ellipsis, 15
// in all. The Japanese rows, 15 and 17 characters long, show that the count is in characters and
// not in bytes.
TEST_F(TvlFormTest, TaskCaptionIsCutAfterFourteenCharactersWithAnEllipsis)
{
    struct Case {
        QString given, shown;
    } cases[] = {
        {QStringLiteral("0123456789ABCDEF"), QStringLiteral("0123456789ABCDEF")},
        {QStringLiteral("0123456789ABCDEFG"), QStringLiteral("0123456789ABCD…")},
        {QStringLiteral("テーブル定義：受注明細テーブル"), QStringLiteral("テーブル定義：受注明細テーブル")},
        {QStringLiteral("テーブル定義：受注明細テーブル一覧"), QStringLiteral("テーブル定義：受注明細テーブ…")},
        {QString(), QString()},
    };
    TestForm f(Db1.get());
    // A caption set before the task button exists is not kept, hence the empty result on the next
    // line. Create the button first.
    f.SetTaskCaption(QStringLiteral("before the tab"));
    EXPECT_EQ(f.TaskCaption(), QString());
    f.CreateTaskButton();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        f.SetTaskCaption(c.given);
        EXPECT_EQ(f.TaskCaption(), c.shown);
        EXPECT_LE(f.TaskCaption().size(), 16);
    }
}

TEST_F(TvlFormTest, TaskTabFollowsCaptionIconActivationAndClose)
{
    TestForm* f = OpenInMdi(Db2.get());
    f->CreateTaskButton();
    f->SetTaskCaption(QStringLiteral("受注"));
    f->setWindowTitle(QStringLiteral("テーブル - 受注"));
    QTabBar* bar = Main->Bar;
    ASSERT_EQ(bar->count(), 1);
    // The tab carries the form's ID as its data, which identifies the window whatever position the
    // tab has.
    EXPECT_EQ(bar->tabData(0).toInt(), f->FormID());
    EXPECT_EQ(bar->tabToolTip(0), QStringLiteral("テーブル - 受注"));
    EXPECT_EQ(bar->tabText(0), QStringLiteral("受注"));
    EXPECT_EQ(G_ConectionMgr->L_fncGetSessionID(f->FormID()), Db2->MYSID());

    f->SetObjType(46);
    EXPECT_FALSE(bar->tabIcon(0).isNull());

    TestForm* g = OpenInMdi(Db1.get());
    g->CreateTaskButton();
    EXPECT_EQ(bar->currentIndex(), 1);
    // Puts the combo on the other connection first, so the later index of 1 can only come from
    // activating f, whose owner is Db2.
    Main->Combo->setCurrentIndex(0);
    Main->Mdi->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(f->parentWidget()));
    EXPECT_EQ(bar->currentIndex(), 0);
    EXPECT_EQ(Main->Combo->currentIndex(), 1);

    // The ID is copied before closing because f may not be touched afterwards. Looking it up then
    // yields 0, the result for a form with no session.
    const int id = f->FormID();
    ASSERT_TRUE(f->parentWidget()->close());
    ASSERT_EQ(bar->count(), 1);
    EXPECT_EQ(bar->tabData(0).toInt(), g->FormID());
    EXPECT_EQ(G_ConectionMgr->L_fncGetSessionID(id), 0);
}

// Each row closes a modified window with one answer. No closes without compiling, Cancel stays
// open, and Yes closes only if the compile cleared the modified flag. The layout is saved only
// when the window really closes, and a form's own refusal neither suppresses the question nor is
// overridden by No.
TEST_F(TvlFormTest, ModifiedWindowAsksBeforeClosing)
{
    struct Case {
        const char* name;
        QString answer;
        bool compileSucceeds;
        bool refuse;
        bool closes;
        bool savesLayout;
        int compiles;
    } cases[] = {
        {"No closes without compiling", QStringLiteral("No"), false, false, true, true, 0},
        {"Cancel keeps it", QStringLiteral("Cancel"), true, false, false, false, 0},
        {"Yes with a failing compile keeps it", QStringLiteral("Yes"), false, false, false, false, 1},
        {"Yes with a good compile closes", QStringLiteral("Yes"), true, false, true, true, 1},
        {"own refusal still asks", QStringLiteral("No"), false, true, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteLayout({});
        auto* f = new TestForm(Db1.get());
        // Keeps the form alive after a successful close so that its counters can be read; the loop
        // deletes it by hand.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->show();
        f->SetModified(true);
        f->CompileSucceeds = c.compileSucceeds;
        f->RefuseClose = c.refuse;
        f->Extra = 11;
        QString caption, text;
        // Must be set up before close(), which does not return until the modal question is
        // answered. The lambda writes to caption and text by reference, so both have to outlive
        // the call.
        testsupport::AnswerModal([&](QWidget* box) {
            caption = box->windowTitle();
            text = testsupport::MessageText(box);
            testsupport::ClickButton(box, c.answer);
        });
        const bool closed = f->close();
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(caption, C_APP_TITLE);
        EXPECT_EQ(text, QStringLiteral("情報が変更されています。コンパイルしますか？"));
        EXPECT_EQ(f->Compiles, c.compiles);
        EXPECT_EQ(ReadLayout(QStringLiteral("Extra")), c.savesLayout ? 11 : -1);
        EXPECT_EQ(f->isVisible(), !c.closes);
        delete f;
    }
}

TEST_F(TvlFormTest, UnmodifiedWindowClosesWithoutAQuestionAndIsFreed)
{
    QPointer<TestForm> f = new TestForm(Db1.get());
    f->show();
    EXPECT_TRUE(f->close());
    // Deletion on close is deferred, and no event loop runs here to carry it out, so the pending
    // delete events are delivered explicitly before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull());
}

TEST_F(TvlFormTest, MessagesReachEveryOpenWindow)
{
    TestForm* a = OpenInMdi(Db1.get());
    TestForm* b = OpenInMdi(Db2.get());
    // Has no owner, is not in the MDI area and is never shown, yet the broadcast must still reach
    // it.
    TestForm c(nullptr);
    SendToAllForms(WM_DBCHANGE);
    for (TestForm* f : {a, b, &c}) {
        EXPECT_EQ(f->DBChanges, 1);
        // The handler receives the form itself as sender, not whoever started the broadcast.
        EXPECT_EQ(f->LastSender, f);
        EXPECT_EQ(f->Reloads, 0);
    }
    QEvent reload(WM_RELOAD);
    QCoreApplication::sendEvent(b, &reload);
    EXPECT_EQ(b->Reloads, 1);
    EXPECT_EQ(a->Reloads, 0);
}

// A connection is its own answer, the main window stands for the connection selected in its combo,
// and a form passes on its own owner. Any other object, here the tab bar, gives null, as does a
// main window with nothing selected.
TEST_F(TvlFormTest, OwnerComesFromTheConnectionTheMainWindowOrTheOwningForm)
{
    Main->Combo->setCurrentIndex(1);
    TestForm byConnection(Db1.get());
    TestForm byMain(Main.get());
    TestForm byForm(&byMain);
    TestForm byOther(Main->Bar);
    EXPECT_EQ(byConnection.OwnerForm(), Db1.get());
    EXPECT_EQ(byMain.OwnerForm(), Db2.get());
    EXPECT_EQ(byForm.OwnerForm(), Db2.get());
    EXPECT_EQ(byOther.OwnerForm(), nullptr);

    Main->Combo->setCurrentIndex(-1);
    TestForm noneSelected(Main.get());
    EXPECT_EQ(noneSelected.OwnerForm(), nullptr);
    noneSelected.CreateTaskButton();
    EXPECT_EQ(G_ConectionMgr->L_fncGetSessionID(noneSelected.FormID()), 0);

    // A window outliving its connection window no longer names it.
    Main->Combo->clear();
    Db2.reset();
    EXPECT_EQ(byMain.OwnerForm(), nullptr);
}

// Setting false twice and then true gives three calls: the hook runs on each write, even when the
// value does not change.
TEST_F(TvlFormTest, WritingIsNewAlwaysRunsChangedIsNew)
{
    TestForm f(Db1.get());
    f.SetIsNew(false);
    f.SetIsNew(false);
    f.SetIsNew(true);
    EXPECT_EQ(f.ChangedIsNewCalls, 3);
}

TEST_F(TvlFormTest, SyncConnectionMovesTheWindowToItsNewOwner)
{
    TestForm* f = OpenInMdi(Db1.get());
    f->CreateTaskButton();
    Main->Combo->setCurrentIndex(0);
    f->SetOwnerForm(Db2.get());
    // Changing the owner is followed by this call, after which the session lookup, the combo and
    // the recoloured tab agree on Db2. The exact list comparison also requires a single
    // recolouring.
    f->SyncConnection();
    EXPECT_EQ(G_ConectionMgr->L_fncGetSessionID(f->FormID()), Db2->MYSID());
    EXPECT_EQ(Main->Combo->currentIndex(), 1);
    EXPECT_EQ(Main->Recoloured, QList<int>{f->FormID()});
}

// Ctrl with a page key moves one page and stops at either end: from page 2 of 0 to 2, Page Down
// stays on 2. The key is swallowed even with one page or no page control; in that last row the
// expected -1 is not compared.
TEST_F(TvlFormTest, CtrlPageKeysSwitchPagesWithoutWrapAndNeverReachTheControl)
{
    struct Case {
        const char* name;
        int pages, start, key, expected;
    } cases[] = {
        {"next page", 3, 0, Qt::Key_PageDown, 1},
        {"previous page", 3, 2, Qt::Key_PageUp, 1},
        {"no wrap after the last", 3, 2, Qt::Key_PageDown, 2},
        {"no wrap before the first", 3, 0, Qt::Key_PageUp, 0},
        {"single page", 1, 0, Qt::Key_PageDown, 0},
        {"no page control", 0, 0, Qt::Key_PageDown, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestForm f(Db1.get());
        auto* layout = new QVBoxLayout(&f);
        auto* edit = new QLineEdit(&f);
        edit->setText(QStringLiteral("abc"));
        layout->addWidget(edit);
        QTabWidget* pages = nullptr;
        if (c.pages > 0) {
            pages = new QTabWidget(&f);
            for (int i = 0; i < c.pages; ++i)
                pages->addTab(new QWidget, QStringLiteral("p%1").arg(i));
            pages->setCurrentIndex(c.start);
            layout->addWidget(pages);
        }
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        edit->setFocus();
        // Position 1 in "abc" lies at neither end, so a key that reached the edit and moved the
        // caret to an end would show.
        edit->setCursorPosition(1);
        QTest::keyClick(edit, Qt::Key(c.key), Qt::ControlModifier);
        EXPECT_EQ(f.PageControl(), pages);
        if (pages) {
            EXPECT_EQ(pages->currentIndex(), c.expected);
        }
        // The edit never saw the key: its caret did not move to an end.
        EXPECT_EQ(edit->cursorPosition(), 1);
    }
}

// In smShow any non-blank schema gets a prefix, whatever the owner option. In smText, 0 always
// prefixes, 2 never does, and 1 does so only when the schema differs from the form's own
// connection, sales. That comparison trims blanks but respects case, so " sales " gives nothing
// while "Sales" gives a prefix in backquotes, as does "my-db".
TEST_F(TvlFormTest, SchemaPrefixFollowsTheScriptOwnerOption)
{
    struct Case {
        TSourceMode mode;
        int owner;
        QString schema, expected;
    } cases[] = {
        {smShow, 2, QStringLiteral("stock"), QStringLiteral("stock.")},
        {smShow, 0, QStringLiteral("  "), QString()},
        {smShow, 0, QString(), QString()},
        {smText, 0, QStringLiteral("sales"), QStringLiteral("sales.")},
        {smText, 0, QStringLiteral(""), QString()},
        {smText, 1, QStringLiteral("sales"), QString()},
        {smText, 1, QStringLiteral(" sales "), QString()},
        {smText, 1, QStringLiteral("Sales"), QStringLiteral("`Sales`.")},
        {smText, 1, QStringLiteral("stock"), QStringLiteral("stock.")},
        {smText, 1, QStringLiteral("my-db"), QStringLiteral("`my-db`.")},
        {smText, 2, QStringLiteral("stock"), QString()},
    };
    TestForm f(Db1.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1/%2/'%3'").arg(int(c.mode)).arg(c.owner).arg(c.schema).toStdString());
        f.SourceMode = c.mode;
        G_ScriptOption.Owner = c.owner;
        EXPECT_EQ(f.SchemaPrefix(c.schema), c.expected);
    }
}

}  // namespace
