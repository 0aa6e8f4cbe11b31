// The profile, role and database-link windows driven by keys and clicks, offscreen. Their server
// cannot be reached: a stand-in connection window (version and account kind set per test) runs
// nothing but records what it is asked to run, and the catalog answers from fixtures/catalog.txt.
// Each statement text is read from the preview, which is then cancelled, or from the stand-in.
#include "../ui/fakes.h"
#include "standin.h"

#include "connections/fddlexec.h"
#include "connections/objectwindows.h"
#include "core/vlconst.h"
#include "core/vlfileutil.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "dormant/fdblink.h"
#include "dormant/fprofile.h"
#include "dormant/frole.h"
#include "sqlexec/fmemoframe.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"
#include "ui/vlchklst.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

using testsupport::Control;

// Failures show the texts themselves.
void PrintTo(const QString& S, std::ostream* Os)
{
    *Os << '"' << S.toStdString() << '"';
}
// Stands in the global namespace, where Qt keeps its types, because gtest finds PrintTo by
// argument-dependent lookup. Brackets round each entry keep multi-line statements apart: the texts
// a and b print as [a] [b].
void PrintTo(const QStringList& L, std::ostream* Os)
{
    *Os << '[' << L.join(QStringLiteral("] [")).toStdString() << ']';
}

namespace {

class DormantWindowTest : public ::testing::Test {
protected:
    // The main window must be active before a test starts, since the tests type into fields and
    // compare focusWidget(). A failed ASSERT here makes gtest skip the test body and go on to
    // TearDown.
    void SetUp() override
    {
        // G_Registry outlives a single test, so the initialisation is skipped when it is already
        // set.
        if (!G_Registry)
            VlSubInitialize();
        // The expected texts rely on these options: typed names such as batch and new_role stay in
        // lower case, Compile needs the preview to read from, and the execution window is expected
        // to go away by itself. One test turns CloseDDL off to read the log.
        G_Option.UseUpperName = false;
        G_Option.ShowDDL = true;
        G_Option.CloseDDL = true;
        // DORMANT_FIXTURES must expand to a string literal, as it is joined to the file name at
        // compile time. Each test gets a new catalog, so Extra, FailOn and Asked from one test do
        // not reach the next.
        m_catalog = std::make_shared<TFixtureCatalog>(QStringLiteral(DORMANT_FIXTURES "/catalog.txt"));
        SetDormantCatalog(m_catalog);
        m_main.show();
        m_main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_main));
    }

    // The windows go first, while the catalog is still in place, and only then is the catalog
    // withdrawn.
    void TearDown() override
    {
        CloseAll();
        SetDormantCatalog(nullptr);
    }

    // Closes every window without its close question and waits until they are gone.
    void CloseAll()
    {
        // A window still marked as modified would ask before closing, and no answer is armed for
        // that question here. Tests that cancel the preview leave their windows in that state.
        for (TvlForm* form : TvlForm::OpenForms())
            form->SetModified(false);
        m_main.Mdi->closeAllSubWindows();
        // A closed subwindow can stay in the list until the event loop has run, so this waits
        // instead of checking at once. Tests that loop over cases need the list empty before they
        // open the next window.
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_main.Mdi->subWindowList().isEmpty(); }));
    }

    // Picks the open windows of class T in the order m_main.Windows() gives them. Tests use it to
    // count windows and to reach one by its position.
    template <class T>
    QList<T*> Windows() const
    {
        QList<T*> list;
        for (QWidget* w : m_main.Windows())
            if (auto* t = qobject_cast<T*>(w))
                list << t;
        return list;
    }

    // Clicks the action's own tool button, so an action missing from tolCmd cannot be triggered
    // this way. The ASSERTs leave only this function: the caller carries on, and Compile, for
    // example, then returns an empty string.
    static void Trigger(QWidget* Window, const char* Action)
    {
        auto* action = Window->findChild<QAction*>(QLatin1String(Action));
        ASSERT_NE(action, nullptr) << Action;
        ASSERT_TRUE(action->isEnabled()) << Action;
        QTest::mouseClick(Control<QToolBar>(Window, "tolCmd")->widgetForAction(action), Qt::LeftButton);
    }

    // 作成: the statements of the preview, which is cancelled; with no preview the message that
    // came instead ("message: …"), answered with OK.
    static QString Compile(QWidget* Window)
    {
        QString seen;
        // The answer must be armed before the click, because the click does not return while a
        // modal dialog is open. The handler writes to the local seen, which is read only after
        // Trigger has returned. If no dialog comes up, the result is empty and the caller's
        // comparison fails.
        testsupport::AnswerModal([&seen](QWidget* Dialog) {
            // The txtLog memo tells the preview from a plain message box. The "message: " prefix
            // keeps the two kinds of result apart in the expected texts.
            if (auto* log = Dialog->findChild<TvlMemo*>(QStringLiteral("txtLog"))) {
                seen = log->text();
                testsupport::ClickButton(Dialog, QStringLiteral("btnCancel"));
            } else {
                seen = QStringLiteral("message: ") + testsupport::MessageText(Dialog);
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            }
        });
        Trigger(Window, "actCompile");
        return seen;
    }

    // Replaces the whole content by keyboard, so the window sees the same edits a user would make.
    // Select-all and Backspace clear the field first; with an empty Text nothing follows, and the
    // field stays empty.
    static void Type(QWidget* Edit, const QString& Text)
    {
        QWidget* target = Edit;
        // The keys for an editable combo box go to the line edit inside it.
        if (auto* combo = qobject_cast<QComboBox*>(Edit))
            target = combo->lineEdit();
        target->setFocus();
        QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(target, Qt::Key_Backspace);
        QTest::keyClicks(target, Text);
    }

    static void ShowPage(QWidget* Window, const QString& Caption)
    {
        auto* pages = Control<QTabWidget>(Window, "pagObject");
        QTabBar* bar = pages->tabBar();
        // Hidden pages are passed over, since their tabs have no place to click. The index is
        // checked after the click because the window may refuse the change of page.
        for (int i = 0; i < pages->count(); ++i)
            if (pages->tabText(i) == Caption && pages->isTabVisible(i)) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                ASSERT_EQ(pages->currentIndex(), i);
                return;
            }
        FAIL() << "no page " << Caption.toStdString();
    }

    // Reads the editor whether or not its page is in front, so a test that expects fresh text must
    // first bring the page up with ShowPage or open the window with omSource.
    static QString Source(QWidget* Window) { return Control<TfraMemo>(Window, "fraMemo")->Editor()->text(); }

    // Ticks the check box captioned Caption of the open dialog.
    static void Tick(QWidget* Dialog, const QString& Caption)
    {
        for (QCheckBox* box : Dialog->findChildren<QCheckBox*>())
            if (box->text() == Caption) {
                // Aims four pixels from the left edge, at the box itself. A check box stretched by
                // its layout does not react to a click to the right of its caption, so the centre
                // of the widget could miss.
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
                return;
            }
        ADD_FAILURE() << "no check box " << Caption.toStdString();
    }

    testsupport::OptionGuard m_options;
    TStandInConnection m_owner;
    FakeMainWindow m_main;
    std::shared_ptr<TFixtureCatalog> m_catalog;
};

// Nothing opens the three windows: neither the factory nor the script output knows their codes.
TEST_F(DormantWindowTest, Issue95_NoWindowOpensThem)
{
    for (int code : {otDatabaseLink, otProfile, otRole}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(ObjectWindowClassName(code).isEmpty());
        EXPECT_TRUE(ObjectScriptClassName(code).isEmpty());
    }
}

// ---------------------------------------------------------------------------------------------
// Profile

TEST_F(DormantWindowTest, Issue95_ProfileShowsCatalogRowsByVersion)
{
    // Each row gives a server version and whether the password group and the rollover box should
    // show: neither at 70000, the group alone at 190000, both at 210000.
    const struct {
        int ver;
        bool password;
        bool rollover;
    } cases[] = {{70000, false, false}, {190000, true, false}, {210000, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ver);
        m_owner.Ver = c.ver;
        TfrmProfile* w = TfrmProfile::Create(m_owner, QStringLiteral("APP"), omDefine);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("PROFILE - APP @ ORCL"));
        // The field holds the bare number; the unit is kept apart from it, and the source text
        // joins the two as PRIVATE_SGA 1024K.
        EXPECT_EQ(Control<QComboBox>(w, "cmbPrivateSGA")->currentText(), QStringLiteral("1024"));
        // The password values are expected at each version, even at 70000 where the group is
        // hidden. Visibility and loading are thus checked apart from each other.
        EXPECT_EQ(Control<QComboBox>(w, "cmbPasswordVerifyFunction")->currentText(), QStringLiteral("NULL"));
        EXPECT_EQ(Control<QComboBox>(w, "cmbPasswordRolloverTime")->currentText(), QStringLiteral("0.5"));
        EXPECT_EQ(Control<QComboBox>(w, "cmbIdleTime")->currentText(), QStringLiteral("10"));
        EXPECT_EQ(Control<QGroupBox>(w, "grpPassword")->isVisible(), c.password);
        EXPECT_EQ(Control<QComboBox>(w, "cmbPasswordRolloverTime")->isVisible(), c.rollover);
        // Filling the controls from the catalog must not count as an edit, or an untouched window
        // would ask before closing.
        EXPECT_FALSE(w->Modified());
        CloseAll();
    }
}

// The ALTER is built by comparing the controls with the loaded values, not by noting which fields
// were touched. IDLE_TIME goes from 10 to 30, so it is the only limit written.
TEST_F(DormantWindowTest, Issue95_ProfileAlterOnlyWhatChanged)
{
    m_owner.Ver = 70000;
    TfrmProfile* w = TfrmProfile::Create(m_owner, QStringLiteral("APP"), omDefine);
    Type(Control<QComboBox>(w, "cmbIdleTime"), QStringLiteral("30"));
    EXPECT_EQ(Compile(w), QStringLiteral("ALTER PROFILE `APP` LIMIT\nIDLE_TIME 30\n;"));
    // Back to the loaded value, and a limit emptied: nothing to run, and the edits stay.
    Type(Control<QComboBox>(w, "cmbIdleTime"), QStringLiteral("10"));
    Type(Control<QComboBox>(w, "cmbSessionsPerUser"), QString());
    EXPECT_EQ(Compile(w), QStringLiteral("message: 変更箇所が見つかりませんでした。"));
    EXPECT_EQ(Control<QComboBox>(w, "cmbSessionsPerUser")->currentText(), QString());
    // Finding nothing to run does not clear the modified flag, so the emptied field is not taken
    // for saved.
    EXPECT_TRUE(w->Modified());
    EXPECT_TRUE(m_owner.Executed.isEmpty());
}

TEST_F(DormantWindowTest, Issue95_ProfileNewBelowPasswordLimits)
{
    m_owner.Ver = 70000;
    TfrmProfile* w = TfrmProfile::Create(m_owner, QString(), omDefine);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("PROFILE - 新規"));
    EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("actCompile"))->isEnabled());
    // One space is an edit, which enables actCompile so that Trigger can click it, yet the check
    // still treats the name as missing and puts the focus back on the field.
    Type(Control<QLineEdit>(w, "txtName"), QStringLiteral(" "));
    EXPECT_EQ(Compile(w), QStringLiteral("message: 名前を入力して下さい。"));
    EXPECT_EQ(w->focusWidget(), Control<QLineEdit>(w, "txtName"));
    Type(Control<QLineEdit>(w, "txtName"), QStringLiteral("batch"));
    // A new profile has no loaded values to compare with, so each limit is written, with DEFAULT
    // where nothing was entered. At 70000 the list ends after the nine resource limits, with no
    // password limits.
    EXPECT_EQ(Compile(w), QStringLiteral("CREATE PROFILE batch LIMIT\nSESSIONS_PER_USER DEFAULT\nCPU_PER_SESSION DEFAULT\n"
                                         "CONNECT_TIME DEFAULT\nIDLE_TIME DEFAULT\nLOGICAL_READS_PER_SESSION DEFAULT\n"
                                         "PRIVATE_SGA DEFAULT\nCOMPOSITE_LIMIT DEFAULT\nCPU_PER_CALL DEFAULT\n"
                                         "LOGICAL_READS_PER_CALL DEFAULT\n;"));
    // A new profile can be opened any number of times.
    TfrmProfile::Create(m_owner, QString(), omDefine);
    EXPECT_EQ(Windows<TfrmProfile>().size(), 2);
}

// Compiling from the source page runs the editor's text as it stands, with a DROP in front,
// instead of working out an ALTER from the controls.
TEST_F(DormantWindowTest, Issue95_ProfileSourceDropsThenCreatesEditedText)
{
    m_owner.Ver = 70000;
    TfrmProfile* w = TfrmProfile::Create(m_owner, QStringLiteral("APP"), omDefine);
    ShowPage(w, QStringLiteral("ソース"));
    const QString shown = Source(w);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("CREATE PROFILE `APP` LIMIT\nSESSIONS_PER_USER 3\n"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("\nPRIVATE_SGA 1024K\n"))) << shown.toStdString();
    TvlMemo* editor = Control<TfraMemo>(w, "fraMemo")->Editor();
    editor->setFocus();
    editor->setCursorPosition(1, 19);
    QTest::keyClicks(editor, QStringLiteral("0"));
    EXPECT_EQ(Compile(w), QStringLiteral("DROP PROFILE `APP`\n;\n") + editor->text());
    EXPECT_TRUE(editor->text().contains(QStringLiteral("\nSESSIONS_PER_USER 30\n")));
}

TEST_F(DormantWindowTest, Issue95_ProfileDeleteWithCascade)
{
    TfrmProfile* w = TfrmProfile::Create(m_owner, QStringLiteral("APP"), omDefine);
    // The delete closes the window and may destroy the frame, so it is held by a QPointer, which
    // turns null when that happens. The wait at the end accepts either a destroyed or a hidden
    // frame.
    QPointer<QMdiSubWindow> frame = m_main.Mdi->subWindowList().value(0);
    QString seen;
    // Two dialogs follow each other: the question with its check box, then the report. The handler
    // for the first arms the OK for the second, since both come up within the one click on
    // actDelete.
    testsupport::AnswerModal([&seen](QWidget* Dialog) {
        seen = testsupport::DialogText(Dialog);
        Tick(Dialog, QStringLiteral("CASCADE オプション"));
        testsupport::ClickButton(Dialog, QStringLiteral("Yes"));
        testsupport::AnswerWith(QStringLiteral("OK"));
    });
    Trigger(w, "actDelete");
    EXPECT_TRUE(seen.contains(QStringLiteral("オブジェクトを削除しますか？"))) << seen.toStdString();
    EXPECT_EQ(m_owner.Executed, QStringList{QStringLiteral("DROP PROFILE `APP` CASCADE")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.isNull() || !frame->isVisible(); }));
}

// An existing profile is tied to a single window, unlike a new one, which has no name to compare.
// Both the missing profile and the second opening end in EAbort, but only the first is given a
// message to answer.
TEST_F(DormantWindowTest, Issue95_ProfileMissingAndOpenOnce)
{
    QString seen;
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    EXPECT_THROW(TfrmProfile::Create(m_owner, QStringLiteral("GONE"), omDefine), TfrmObjectEditor::EAbort);
    EXPECT_TRUE(seen.contains(QStringLiteral("定義情報を読み込めませんでした。"))) << seen.toStdString();
    // The failed load must not leave a half-filled window behind.
    EXPECT_TRUE(Windows<TfrmProfile>().isEmpty());

    TfrmProfile* first = TfrmProfile::Create(m_owner, QStringLiteral("APP"), omDefine);
    EXPECT_THROW(TfrmProfile::Create(m_owner, QStringLiteral("APP"), omDefine), TfrmObjectEditor::EAbort);
    EXPECT_EQ(Windows<TfrmProfile>(), QList<TfrmProfile*>{first});
}

// ---------------------------------------------------------------------------------------------
// Role

// Clicks the left (0) or right (1) box of the entry Text.
void ClickBox(TvlCheckListBox* List, const QString& Text, int Box)
{
    // The text must match exactly one entry. That entry must also be scrolled into view, because
    // visualItemRect gives viewport coordinates and a hidden row would put the click outside.
    const QList<QListWidgetItem*> found = List->findItems(Text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << Text.toStdString();
    const QRect rect = List->visualItemRect(found.first());
    // The two boxes lie side by side before the text, each CheckWidth wide, and the click goes to
    // the middle of one. With a width of 16, box 0 is hit at 8 and box 1 at 24 from the left edge.
    // The mouse event goes to the viewport because the coordinates are the viewport's.
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() + List->CheckWidth() * Box + List->CheckWidth() / 2, rect.center().y()));
}

// Selects the entry Text and presses Space on it.
void SpaceOn(TvlCheckListBox* List, const QString& Text)
{
    const QList<QListWidgetItem*> found = List->findItems(Text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << Text.toStdString();
    // The key goes to the list itself, not to its viewport, and acts on the current item.
    List->setFocus();
    List->setCurrentItem(found.first());
    QTest::keyClick(List, Qt::Key_Space);
}

// Each case opens a role, makes one small edit and compares the preview. The left box stands for
// the grant and the right box for the admin option.
TEST_F(DormantWindowTest, Issue95_RoleGrantEdits)
{
    struct Case {
        const char* name;
        QString role;  // empty: a new role
        std::function<void(TfrmRole*)> act;
        QString expected;
    };
    // Oracle cannot take away the admin option alone, so clearing it for R1 yields a REVOKE
    // followed by a plain GRANT. A click on the right box of an ungranted entry gives the grant
    // and the option in one statement. Clearing the left box yields the REVOKE only.
    const QList<Case> cases{
        {"new role with R1 and R2", QString(),
         [](TfrmRole* w) {
             Type(Control<QLineEdit>(w, "txtName"), QStringLiteral("new_role"));
             ClickBox(Control<TvlCheckListBox>(w, "chkRole"), QStringLiteral("R1"), 0);
             ClickBox(Control<TvlCheckListBox>(w, "chkRole"), QStringLiteral("R2"), 1);
         },
         QStringLiteral("CREATE ROLE new_role\nNOT IDENTIFIED\n;\nGRANT `R1` TO new_role\n;\n"
                        "GRANT `R2` TO new_role WITH ADMIN OPTION\n;")},
        {"admin option cleared", QStringLiteral("OPS"),
         [](TfrmRole* w) { ClickBox(Control<TvlCheckListBox>(w, "chkRole"), QStringLiteral("R1"), 1); },
         QStringLiteral("REVOKE `R1` FROM `OPS`\n;\nGRANT `R1` TO `OPS`\n;")},
        {"left box cleared", QStringLiteral("OPS"),
         [](TfrmRole* w) { ClickBox(Control<TvlCheckListBox>(w, "chkRole"), QStringLiteral("R3"), 0); },
         QStringLiteral("REVOKE `R3` FROM `OPS`\n;")},
        {"right box of an ungranted privilege", QStringLiteral("OPS"),
         [](TfrmRole* w) { ClickBox(Control<TvlCheckListBox>(w, "chkSys"), QStringLiteral("CREATE TABLE"), 1); },
         QStringLiteral("GRANT CREATE TABLE TO `OPS` WITH ADMIN OPTION\n;")},
        {"space on a privilege", QStringLiteral("OPS"),
         [](TfrmRole* w) { SpaceOn(Control<TvlCheckListBox>(w, "chkSys"), QStringLiteral("SELECT ANY TABLE")); },
         QStringLiteral("GRANT SELECT ANY TABLE TO `OPS`\n;")},
        {"ticked and cleared again", QStringLiteral("OPS"),
         [](TfrmRole* w) {
             // The click ticks the left box of R2 and Space clears it again. The end state equals
             // the loaded one, so there is nothing to run.
             ClickBox(Control<TvlCheckListBox>(w, "chkRole"), QStringLiteral("R2"), 0);
             SpaceOn(Control<TvlCheckListBox>(w, "chkRole"), QStringLiteral("R2"));
         },
         QStringLiteral("message: 変更箇所が見つかりませんでした。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmRole* w = TfrmRole::Create(m_owner, c.role, omDefine);
        if (!c.role.isEmpty()) {
            // Row 1 is R1, held with the admin option: both boxes are ticked and the entry is red.
            // Row 3 is granted without the option, so only its left box is ticked.
            auto* roles = Control<TvlCheckListBox>(w, "chkRole");
            // The catalog names R1 in lower case and a role the list does not hold.
            EXPECT_TRUE(roles->CheckedL(1) && roles->CheckedR(1));
            EXPECT_EQ(roles->item(1)->foreground().color(), QColor(Qt::red));
            EXPECT_TRUE(roles->CheckedL(3) && !roles->CheckedR(3));
        }
        c.act(w);
        EXPECT_EQ(Compile(w), c.expected);
        // The cancelled preview leaves the window open and modified. Without this, the next case
        // would meet OPS still open with the edits of the last one.
        CloseAll();
    }
}

// The checks run in a fixed order: the first password, then its repetition, then whether the two
// agree. Each refusal puts the focus on the field to correct, and the next step of the test mends
// just that one.
TEST_F(DormantWindowTest, Issue95_RolePasswordChecksInOrder)
{
    TfrmRole* w = TfrmRole::Create(m_owner, QStringLiteral("MGR"), omDefine);
    auto* p1 = Control<QLineEdit>(w, "txtPassword1");
    auto* p2 = Control<QLineEdit>(w, "txtPassword2");
    EXPECT_TRUE(Control<QRadioButton>(w, "rdoPassYes")->isChecked());
    // Ten spaces fill the field in place of the stored password, whose text is not available. The
    // compile check treats them as no password entered.
    EXPECT_EQ(p1->text(), QString(10, QLatin1Char(' ')));
    EXPECT_TRUE(p1->isEnabled());
    // An edit elsewhere: the stored password is asked for all the same.
    ClickBox(Control<TvlCheckListBox>(w, "chkRole"), QStringLiteral("R2"), 0);
    EXPECT_EQ(Compile(w), QStringLiteral("message: パスワードを入力して下さい。"));
    EXPECT_EQ(w->focusWidget(), p1);
    Type(p1, QStringLiteral("Secret9"));
    EXPECT_EQ(Compile(w), QStringLiteral("message: パスワードを入力して下さい。"));
    EXPECT_EQ(w->focusWidget(), p2);
    // The two passwords differ in the last character only, so both fields are filled and the
    // comparison itself is reached.
    Type(p2, QStringLiteral("Secret8"));
    EXPECT_EQ(Compile(w), QStringLiteral("message: パスワードが一致しません。"));
    EXPECT_EQ(w->focusWidget(), p2);
    Type(p2, QStringLiteral("Secret9"));
    // The preview shows the password masked.
    EXPECT_EQ(Compile(w), QStringLiteral("ALTER ROLE `MGR`\nIDENTIFIED BY '***'\n;\nGRANT `R2` TO `MGR`\n;"));
    // Another authentication takes the password boxes out of use.
    QTest::mouseClick(Control<QRadioButton>(w, "rdoExternally"), Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_FALSE(p1->isEnabled());
    // The grant of R2 is still there because the earlier preview was cancelled and nothing was
    // run. The typed passwords remain out of the statement.
    EXPECT_EQ(Compile(w), QStringLiteral("ALTER ROLE `MGR`\nIDENTIFIED EXTERNALLY\n;\nGRANT `R2` TO `MGR`\n;"));
}

// The definition can say that a role has a password but not which one, so the source ends at a
// bare IDENTIFIED BY. The compile looks for that unfinished clause and refuses it before any
// preview.
TEST_F(DormantWindowTest, Issue95_RoleStoredPasswordNeverWritten)
{
    TfrmRole* w = TfrmRole::Create(m_owner, QStringLiteral("MGR"), omSource);
    EXPECT_EQ(Source(w), QStringLiteral("CREATE ROLE `MGR`\nIDENTIFIED BY\n;"));
    EXPECT_EQ(Compile(w), QStringLiteral("message: パスワード（IDENTIFIED BY句）を入力してください。"));
    QBuffer memory;
    memory.open(QIODevice::WriteOnly);
    TfrmRole::GetScript(m_owner, QStringLiteral("MGR"), memory);
    // Memory output is UTF-16, two bytes to a code unit, hence the halved size. Lines end in CR LF
    // here, while the editor's text uses LF alone.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(memory.data().constData()), memory.data().size() / 2),
              QStringLiteral("CREATE ROLE `MGR`\r\nIDENTIFIED BY\r\n;\r\n"));
}

TEST_F(DormantWindowTest, Issue95_RoleRevokesObjectPrivileges)
{
    TfrmRole* w = TfrmRole::Create(m_owner, QStringLiteral("OPS"), omDefine);
    auto* list = Control<QListWidget>(w, "lstObj");
    // The later steps address the rows by position, so their order matters: DEPT, EMP, then the
    // directory.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("DELETE ON `SCOTT`.`DEPT`"));
    EXPECT_EQ(list->item(1)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("READ ON DIRECTORY `DATA_DIR`"));

    // The directory privilege with both options, by the pop-up menu's command.
    list->setFocus();
    list->setCurrentRow(2);
    QStringList texts;
    // emplaceBack adds an empty string and AnswerWith keeps its address for the second dialog's
    // text. Nothing may be appended to texts until that dialog has been answered, since growing
    // the list could move its strings.
    testsupport::AnswerModal([&texts](QWidget* Dialog) {
        texts << testsupport::DialogText(Dialog);
        Tick(Dialog, QStringLiteral("CASCADE CONSTRAINTS オプション"));
        Tick(Dialog, QStringLiteral("FORCE オプション"));
        testsupport::ClickButton(Dialog, QStringLiteral("Yes"));
        testsupport::AnswerWith(QStringLiteral("OK"), &texts.emplaceBack());
    });
    // This command belongs to the pop-up menu, so it is triggered directly and not through
    // Trigger, which needs a tool button.
    w->findChild<QAction*>(QStringLiteral("popRevoke"))->trigger();
    EXPECT_EQ(m_owner.Executed,
              QStringList{QStringLiteral("REVOKE READ ON DIRECTORY `DATA_DIR` FROM `OPS` CASCADE CONSTRAINTS FORCE")});
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("オブジェクト権限を取り消しますか？")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("権限を取り消しました。"))) << texts[1].toStdString();

    // Three by the Delete key, the second failing: the third is not tried, no success.
    m_owner.Executed.clear();
    // The text must equal the statement as it is run without options, because neither check box is
    // ticked this time.
    m_owner.FailOn << QStringLiteral("REVOKE SELECT ON `SCOTT`.`EMP` FROM `OPS`");
    // Cleared just before the key press, so that the one query counted at the end is the reading
    // of the list after the failure.
    m_catalog->Asked.clear();
    list->selectAll();
    texts.clear();
    testsupport::AnswerModal([&texts](QWidget* Dialog) {
        testsupport::ClickButton(Dialog, QStringLiteral("Yes"));
        testsupport::AnswerWith(QStringLiteral("OK"), &texts.emplaceBack());
    });
    QTest::keyClick(list, Qt::Key_Delete);
    // The record includes the failing statement, as it was handed to the connection. The directory
    // privilege in row 2 is absent because the run stops at the first error.
    EXPECT_EQ(m_owner.Executed, (QStringList{QStringLiteral("REVOKE DELETE ON `SCOTT`.`DEPT` FROM `OPS`"),
                                             QStringLiteral("REVOKE SELECT ON `SCOTT`.`EMP` FROM `OPS`")}));
    // This handler does not store the question, so the single text is the error message. A success
    // message after it would make a second dialog.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("ORA-00942"))) << texts[0].toStdString();
    // The list is read again.
    EXPECT_EQ(m_catalog->Asked.size(), 1);
    EXPECT_TRUE(m_catalog->Asked.value(0).contains(QStringLiteral("DBA_TAB_PRIVS")));
}

TEST_F(DormantWindowTest, Issue95_RoleDoubleClickOpensRoleOnce)
{
    TfrmRole* w = TfrmRole::Create(m_owner, QStringLiteral("OPS"), omDefine);
    auto* roles = Control<TvlCheckListBox>(w, "chkRole");
    const QRect r1 = roles->visualItemRect(roles->item(1));
    // Lies ten pixels past the two boxes, on the text, so that the clicks do not tick anything.
    // With a box width of 16 this is 42 from the left edge.
    const QPoint text(r1.left() + roles->CheckWidth() * 2 + 10, r1.center().y());
    // A user's double click: a press and release, then the double click (QTest sends only that).
    const auto doubleClick = [](QWidget* Viewport, QPoint At) {
        QTest::mouseClick(Viewport, Qt::LeftButton, {}, At);
        QTest::mouseDClick(Viewport, Qt::LeftButton, {}, At);
    };
    doubleClick(roles->viewport(), text);
    ASSERT_EQ(Windows<TfrmRole>().size(), 2);
    EXPECT_EQ(Windows<TfrmRole>().value(1)->windowTitle(), QStringLiteral("ROLE - R1 @ ORCL"));
    // Brings OPS back to the front, since the new window for R1 has taken its place. The second
    // double click must find the open R1 window, so the count stays at two.
    w->activateWindow();
    doubleClick(roles->viewport(), text);
    EXPECT_EQ(Windows<TfrmRole>().size(), 2);

    // An empty role list: a double click does nothing.
    m_catalog->Extra.insert(TFixtureCatalog::Key(QStringLiteral("SELECT ROLE FROM DBA_ROLES ORDER BY ROLE"), {}), {});
    TfrmRole* empty = TfrmRole::Create(m_owner, QString(), omDefine);
    auto* none = Control<TvlCheckListBox>(empty, "chkRole");
    ASSERT_EQ(none->count(), 0);
    doubleClick(none->viewport(), QPoint(20, 8));
    // The third window is the empty new role itself; the windows for OPS and R1 are still open.
    EXPECT_EQ(Windows<TfrmRole>().size(), 3);
}

// ---------------------------------------------------------------------------------------------
// Database link

TEST_F(DormantWindowTest, Issue95_DBLinkStatementsFromControls)
{
    // A private link of the login user, by the definition page.
    TfrmDBLink* w = TfrmDBLink::Create(m_owner, QStringLiteral("SCOTT"), QString(), omDefine);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("DATABASE LINK - 新規"));
    Type(Control<QLineEdit>(w, "txtName"), QStringLiteral("SALES"));
    Type(Control<QComboBox>(w, "cmbUser"), QStringLiteral("HR"));
    // Naming a user makes the password necessary, so the compile stops here and not at the empty
    // USING field.
    EXPECT_EQ(Compile(w), QStringLiteral("message: パスワードを入力して下さい。"));
    Type(Control<QLineEdit>(w, "txtPassword"), QStringLiteral("tiger"));
    Type(Control<QLineEdit>(w, "txtUsing"), QStringLiteral("it's"));
    // The quote in it's is doubled inside the literal, giving 'it''s', and the typed password
    // shows as three asterisks.
    EXPECT_EQ(Compile(w), QStringLiteral("CREATE DATABASE LINK `SALES`\nCONNECT TO `HR`\nIDENTIFIED BY '***'\nUSING 'it''s'\n;"));
    // Public, as the current user: no password asked, none written.
    QTest::mouseClick(Control<QCheckBox>(w, "chkPublic"), Qt::LeftButton, {}, QPoint(4, 4));
    // Ticking the box moves the link to the PUBLIC schema and locks the choice, so schema and box
    // cannot contradict each other.
    EXPECT_EQ(Control<QComboBox>(w, "cmbSchema")->currentText(), QStringLiteral("PUBLIC"));
    EXPECT_FALSE(Control<QComboBox>(w, "cmbSchema")->isEnabled());
    Type(Control<QComboBox>(w, "cmbUser"), QStringLiteral("CURRENT_USER"));
    Type(Control<QLineEdit>(w, "txtPassword"), QString());
    EXPECT_EQ(Compile(w), QStringLiteral("CREATE PUBLIC DATABASE LINK `SALES`\nCONNECT TO `CURRENT_USER`\nUSING 'it''s'\n;"));

    // Another owner's link cannot be changed.
    TfrmDBLink* other = TfrmDBLink::Create(m_owner, QStringLiteral("HR"), QString(), omDefine);
    // The name is typed to enable actCompile; the refusal that follows comes from the owner HR,
    // not from a missing field.
    Type(Control<QLineEdit>(other, "txtName"), QStringLiteral("X"));
    EXPECT_EQ(Compile(other), QStringLiteral("message: 他ユーザー所有のデータベースリンクは変更できません。"));
}

// A changed link is dropped and created anew, so the new statement needs the full password even if
// only USING was edited. The stored one cannot be read back, hence the question.
TEST_F(DormantWindowTest, Issue95_DBLinkRecreateAsksForPassword)
{
    TfrmDBLink* w = TfrmDBLink::Create(m_owner, QStringLiteral("SCOTT"), QStringLiteral("REMOTE.EXAMPLE.COM"), omDefine);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("DATABASE LINK - SCOTT.REMOTE.EXAMPLE.COM @ ORCL"));
    EXPECT_EQ(Control<QComboBox>(w, "cmbUser")->currentText(), QStringLiteral("HR"));
    EXPECT_EQ(Control<QLineEdit>(w, "txtPassword")->text(), QString(10, QLatin1Char(' ')));
    // An existing link cannot be switched between private and public here.
    EXPECT_FALSE(Control<QCheckBox>(w, "chkPublic")->isEnabled());
    Type(Control<QLineEdit>(w, "txtUsing"), QStringLiteral("orcl2"));
    EXPECT_EQ(Compile(w), QStringLiteral("message: パスワードを入力して下さい。"));
    Type(Control<QLineEdit>(w, "txtPassword"), QStringLiteral("Lion"));
    EXPECT_EQ(Compile(w), QStringLiteral("DROP DATABASE LINK `REMOTE.EXAMPLE.COM`\n;\nCREATE DATABASE LINK `REMOTE.EXAMPLE.COM`\n"
                                         "CONNECT TO `HR`\nIDENTIFIED BY '***'\nUSING 'orcl2'\n;"));

    // The source page and the script carry no password; the source page's compile refuses it.
    w->SetModified(false);
    ShowPage(w, QStringLiteral("ソース"));
    EXPECT_EQ(Source(w), QStringLiteral("CREATE DATABASE LINK `REMOTE.EXAMPLE.COM`\nCONNECT TO `HR`\nIDENTIFIED BY\nUSING 'orcl'\n;"));
    EXPECT_EQ(Compile(w), QStringLiteral("message: パスワード（IDENTIFIED BY句）を入力してください。"));
}

TEST_F(DormantWindowTest, Issue95_DBLinkPublicByDBAViewAndDrop)
{
    m_owner.Admin = true;
    TfrmDBLink* w = TfrmDBLink::Create(m_owner, QStringLiteral("PUBLIC"), QStringLiteral("PUB.WORLD"), omSource);
    // A link that connects as CURRENT_USER has no password, so there is no unfinished IDENTIFIED
    // BY clause in its source.
    EXPECT_EQ(Source(w), QStringLiteral("CREATE PUBLIC DATABASE LINK `PUB.WORLD`\nCONNECT TO `CURRENT_USER`\nUSING 'pubdb'\n;"));
    QPointer<QMdiSubWindow> frame = m_main.Mdi->subWindowList().value(0);
    QStringList texts;
    testsupport::AnswerModal([&texts](QWidget* Dialog) {
        texts << testsupport::MessageText(Dialog);
        testsupport::ClickButton(Dialog, QStringLiteral("Yes"));
        testsupport::AnswerWith(QStringLiteral("OK"), &texts.emplaceBack());
    });
    Trigger(w, "actDelete");
    // The statement needs the word PUBLIC and goes to the connection without the closing semicolon
    // line that the preview shows.
    EXPECT_EQ(m_owner.Executed, QStringList{QStringLiteral("DROP PUBLIC DATABASE LINK `PUB.WORLD`")});
    EXPECT_EQ(texts, (QStringList{QStringLiteral("オブジェクトを削除しますか？"), QStringLiteral("オブジェクトが削除されました。")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame.isNull() || !frame->isVisible(); }));
}

TEST_F(DormantWindowTest, Issue95_DBLinkTestReportsServerError)
{
    TfrmDBLink* w = TfrmDBLink::Create(m_owner, QStringLiteral("SCOTT"), QStringLiteral("REMOTE.EXAMPLE.COM"), omDefine);
    QString seen;
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    Trigger(w, "actOpen");
    // The test queries DUAL through the link, so a link that cannot connect fails on the server.
    // The query goes through the catalog, not the connection, which is why it shows up in Asked.
    EXPECT_EQ(m_catalog->Asked.last(), TFixtureCatalog::Key(QStringLiteral("SELECT COUNT(*) FROM DUAL@`REMOTE.EXAMPLE.COM`"), {}));
    EXPECT_TRUE(seen.contains(QStringLiteral("接続可能です。"))) << seen.toStdString();
    // The same query now fails, and the message must carry both the window's own sentence and the
    // server's error text.
    m_catalog->FailOn << QStringLiteral("SELECT COUNT(*) FROM DUAL@`REMOTE.EXAMPLE.COM`");
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    Trigger(w, "actOpen");
    EXPECT_TRUE(seen.contains(QStringLiteral("下記エラーにより接続できません。"))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("ORA-00942"))) << seen.toStdString();
    // Edited, the link cannot be tested until it is compiled.
    Type(Control<QLineEdit>(w, "txtUsing"), QStringLiteral("x"));
    EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("actOpen"))->isEnabled());
}

// The compile runs through to the end: the statements go to the stand-in, the name is made upper
// case and given the server's domain; a failed domain lookup closes the window.
TEST_F(DormantWindowTest, Issue95_DBLinkCreatedNameTakesDomain)
{
    // At this version the window stays open after a new link is created and turns into the editor
    // of that link. At 100000, in the next test, it closes instead.
    m_owner.Ver = 120000;
    const QString domainSQL = QStringLiteral("SELECT VALUE FROM V$PARAMETER WHERE NAME = 'db_domain'");
    // Traced by row: sales becomes SALES and takes the domain; an empty domain adds nothing; SALES
    // needs no case change, so no message; sales.x already holds a dot, so it is kept as typed and
    // no domain is looked up; a failed lookup leaves the full name unknown, so the window closes.
    const struct {
        const char* name;
        const char* domain;  // null: the lookup fails
        const char* shown;   // null: the window closed
        const char* message;
        bool asked;
    } cases[] = {{"sales", "example.com", "SALES.EXAMPLE.COM", "名前に小文字が含まれた為、大文字に変換しました。", true},
                 {"sales", "", "SALES", "名前に小文字が含まれた為、大文字に変換しました。", true},
                 {"SALES", "example.com", "SALES.EXAMPLE.COM", nullptr, true},
                 {"sales.x", "example.com", "sales.x", nullptr, false},
                 {"sales", nullptr, nullptr, "ドメイン名が追加された為、一度終了します。", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + (c.domain ? c.domain : "(fails)"));
        m_catalog->Extra.insert(TFixtureCatalog::Key(domainSQL, {}), {{QString::fromLatin1(c.domain ? c.domain : "")}});
        // One catalog serves all the rows, so the failure set by one row must not reach the next.
        m_catalog->FailOn.clear();
        if (!c.domain)
            m_catalog->FailOn << domainSQL;
        // After the run the window reads the link again under its final name. Nothing is really
        // created, so the catalog must be told of it: one row under owner SCOTT and the expected
        // name, with two empty columns.
        if (c.shown)
            m_catalog->Extra.insert(TFixtureCatalog::Key(DBLinkQuery(false), {QStringLiteral("SCOTT"), QString::fromLatin1(c.shown)}),
                                    {{QString(), QString()}});
        m_catalog->Asked.clear();
        m_owner.Executed.clear();
        // The window may be destroyed during the compile, so it is held by a QPointer and tested
        // before its controls are read.
        QPointer<TfrmDBLink> w = TfrmDBLink::Create(m_owner, QStringLiteral("SCOTT"), QString(), omDefine);
        Type(Control<QLineEdit>(w, "txtName"), QString::fromLatin1(c.name));
        QStringList texts;
        // Unlike the single answers elsewhere, this must serve the preview and a possible message
        // after it. It has to live through both the click and the wait below; texts is declared
        // first so that it outlasts the handler.
        testsupport::DialogAnswers answers([&texts](QWidget* Dialog) {
            if (Dialog->findChild<TvlMemo*>(QStringLiteral("txtLog"))) {
                texts << QStringLiteral("preview");
                testsupport::ClickButton(Dialog, QStringLiteral("btnOK"));
            } else {
                texts << testsupport::MessageText(Dialog);
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            }
        });
        Trigger(w, "actCompile");
        // The run can go on after the click has returned. Reading the results before the execution
        // window is gone could miss the last message.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !TfrmDDLExec::Current(); }));
        // The statement carries the name as typed; the change to upper case and the domain apply
        // afterwards, to the name shown in the window.
        EXPECT_EQ(m_owner.Executed,
                  QStringList{QStringLiteral("CREATE DATABASE LINK ") + QuoteIdentifierIfNeeded(QString::fromLatin1(c.name))});
        QStringList expected{QStringLiteral("preview")};
        if (c.message)
            expected << QString::fromUtf8(c.message);
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(m_catalog->Asked.contains(TFixtureCatalog::Key(domainSQL, {})), c.asked);
        if (c.shown) {
            ASSERT_FALSE(w.isNull());
            EXPECT_EQ(Control<QLineEdit>(w, "txtName")->text(), QString::fromLatin1(c.shown));
            EXPECT_EQ(Control<QComboBox>(w, "cmbSchema")->currentText(), QStringLiteral("SCOTT"));
            // The window now stands for an existing link: it is no longer new, and taking over the
            // changed name does not count as an edit.
            EXPECT_FALSE(w->IsNew());
            EXPECT_FALSE(w->Modified());
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return m_main.Mdi->subWindowList().isEmpty(); }));
        }
        CloseAll();
    }
}

// Below the version that keeps it, a new link's window closes once the link is created.
TEST_F(DormantWindowTest, Issue95_DBLinkNewClosesOnOldServer)
{
    m_owner.Ver = 100000;
    TfrmDBLink* w = TfrmDBLink::Create(m_owner, QStringLiteral("SCOTT"), QString(), omDefine);
    Type(Control<QLineEdit>(w, "txtName"), QStringLiteral("sales"));
    testsupport::AnswerWith(QStringLiteral("btnOK"));
    Trigger(w, "actCompile");
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_main.Mdi->subWindowList().isEmpty(); }));
    EXPECT_EQ(m_owner.Executed, QStringList{QStringLiteral("CREATE DATABASE LINK sales")});
    // The window closes without needing the final name, so the domain is not looked up at all.
    EXPECT_TRUE(m_catalog->Asked.filter(QStringLiteral("V$PARAMETER")).isEmpty());
}

// A typed password runs as typed, and the execution log shows it masked.
TEST_F(DormantWindowTest, Issue95_TypedPasswordMaskedInExecutionLog)
{
    // Keeps the execution window open after the run, so that its log can be read.
    G_Option.CloseDDL = false;
    m_owner.Ver = 100000;
    TfrmDBLink* w = TfrmDBLink::Create(m_owner, QStringLiteral("SCOTT"), QString(), omDefine);
    Type(Control<QLineEdit>(w, "txtName"), QStringLiteral("sales"));
    Type(Control<QComboBox>(w, "cmbUser"), QStringLiteral("HR"));
    Type(Control<QLineEdit>(w, "txtPassword"), QStringLiteral("Lion9"));
    // The execution window as a user closes it once the run has ended, its log read first.
    QString log;
    // Polls from the event loop, because the test itself is held up in the click and the wait
    // while the execution window is open. It must be started before the click on actCompile.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&log] {
        TfrmDDLExec* exec = TfrmDDLExec::Current();
        // Does nothing while a modal dialog is up, so the preview is left to the armed answer.
        if (!exec || QApplication::activeModalWidget())
            return;
        auto* close = Control<QPushButton>(exec, "btnCancel");
        // The button carries this caption only once the run has ended; pressing it earlier would
        // not be the plain close meant here.
        if (close->text() != QStringLiteral("終了(&X)"))
            return;
        // The log is copied before the click, since the memo goes away with its window.
        log = Control<TvlMemo>(exec, "txtLog")->text();
        close->click();
    });
    closer.start(20);
    testsupport::AnswerWith(QStringLiteral("btnOK"));
    Trigger(w, "actCompile");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !TfrmDDLExec::Current(); }));
    // The real password reaches the connection, quoted as an identifier because of its capital
    // letter. Only the text shown to the user is masked.
    EXPECT_EQ(m_owner.Executed, QStringList{QStringLiteral("CREATE DATABASE LINK sales\nCONNECT TO `HR`\nIDENTIFIED BY `Lion9`")});
    EXPECT_TRUE(log.contains(QStringLiteral("IDENTIFIED BY '***'"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Lion9"))) << log.toStdString();
}

// ---------------------------------------------------------------------------------------------
// Script output and layout

TEST_F(DormantWindowTest, Issue95_ScriptsIntoMemoryAndFile)
{
    m_owner.Ver = 70000;
    QBuffer memory;
    memory.open(QIODevice::WriteOnly);
    TfrmDBLink::GetScript(m_owner, QStringLiteral("SCOTT"), QStringLiteral("REMOTE.EXAMPLE.COM"), memory);
    const QByteArray utf16 = memory.data();
    // Memory output has no byte order mark, so the buffer holds nothing but the text.
    ASSERT_FALSE(utf16.startsWith("\xff\xfe"));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData()), utf16.size() / 2),
              QStringLiteral("CREATE DATABASE LINK `REMOTE.EXAMPLE.COM`\r\nCONNECT TO `HR`\r\nIDENTIFIED BY\r\nUSING 'orcl'\r\n;\r\n"));

    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("profile.sql")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    TfrmProfile::GetScript(m_owner, QStringLiteral("APP"), file);
    // Closing writes out what is still buffered, so the reading below sees the whole script.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // A file gets the text in the encoding set by GetTextEncoding(), while memory gets UTF-16. At
    // version 70000 the script stops after the nine resource limits.
    EXPECT_EQ(bytes, GetTextEncoding().Encode(QStringLiteral(
                         "CREATE PROFILE `APP` LIMIT\r\nSESSIONS_PER_USER 3\r\nCPU_PER_SESSION UNLIMITED\r\nCONNECT_TIME DEFAULT\r\n"
                         "IDLE_TIME 10\r\nLOGICAL_READS_PER_SESSION DEFAULT\r\nPRIVATE_SGA 1024K\r\nCOMPOSITE_LIMIT DEFAULT\r\n"
                         "CPU_PER_CALL 3000\r\nLOGICAL_READS_PER_CALL DEFAULT\r\n;\r\n")));
    // A link the catalog does not list writes nothing and leaves no window.
    QBuffer none;
    none.open(QIODevice::WriteOnly);
    TfrmDBLink::GetScript(m_owner, QStringLiteral("SCOTT"), QStringLiteral("GONE"), none);
    EXPECT_TRUE(none.data().isEmpty());
    EXPECT_TRUE(TvlForm::OpenForms().isEmpty());
}

// Each window keeps its size under its own key, and only while it is in its normal state.
TEST_F(DormantWindowTest, Issue95_SizeKeptInNormalStateOnly)
{
    // Reads the stored size of a window. A missing key gives an invalid QSize and a missing value
    // gives -1, so neither can be mistaken for a size set by the test.
    const auto layout = [](const QString& Key) {
        TvlRegistry reg;
        if (!reg.OpenKeyReadOnly(C_REG_ROOT + QStringLiteral("\\GUI\\") + Key))
            return QSize();
        return QSize(reg.GetInteger(QStringLiteral("Width"), -1), reg.GetInteger(QStringLiteral("Height"), -1));
    };
    const struct {
        const char* key;
        std::function<void()> open;
    } cases[] = {
        {"PROFILE", [this] { TfrmProfile::Create(m_owner, QStringLiteral("APP"), omDefine); }},
        {"ROLE", [this] { TfrmRole::Create(m_owner, QStringLiteral("OPS"), omDefine); }},
        {"DBLINK", [this] { TfrmDBLink::Create(m_owner, QStringLiteral("SCOTT"), QStringLiteral("REMOTE.EXAMPLE.COM"), omDefine); }},
    };
    int step = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ++step;
        // Each window gets a size of its own, 610 by 401, then 620 by 402, then 630 by 403, so a
        // size stored under another window's key would not pass.
        const QSize normal(600 + 10 * step, 400 + step);
        c.open();
        QMdiSubWindow* frame = m_main.Mdi->subWindowList().value(0);
        ASSERT_NE(frame, nullptr);
        frame->resize(normal);
        // The size is expected in the registry right after the close, which must go through
        // without a question; the window is unedited, so there is none.
        ASSERT_TRUE(frame->close());
        EXPECT_EQ(layout(QString::fromLatin1(c.key)), normal);

        c.open();
        frame = m_main.Mdi->subWindowList().value(0);
        EXPECT_EQ(frame->size(), normal);
        frame->showMaximized();
        ASSERT_TRUE(frame->close());
        // The maximized window is larger than normal, so an unchanged value shows that this close
        // did not store its size.
        EXPECT_EQ(layout(QString::fromLatin1(c.key)), normal);
        CloseAll();
    }
}

}  // namespace
