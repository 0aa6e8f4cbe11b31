/*
 * Works the debugger's variable grid the way a user does and checks the cells against the calls
 * sent. Attaching already lists the names of the current unit; from then on a step, a changed
 * frame or name, or an assignment makes the window read values again through the session. The
 * frame column decides the route: a number addresses a stack frame, while "owner.package" is
 * looked up namespace by namespace. The tests build on the row order, so a row typed in one step
 * is the row the next one edits.
 */
#include "debugfixture.h"

#include "support/modalanswer.h"
#include "ui/vlgrid.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using testsupport::DialogAnswers;

namespace {

// Shown in the value column; it also marks a value that cannot be edited.
const QString kNotFound = QStringLiteral("(変数名が正しくないか、現フレームから参照できません)");

TvlStringGrid* Grid(QWidget* Form)
{
    return Form->findChild<TvlStringGrid*>(QStringLiteral("grdVariable"));
}

// The rows as "frame|name|value". Row 0 is the heading and is left out; "||" is the empty row kept
// for typing.
QStringList Rows(QWidget* Form)
{
    TvlStringGrid* grid = Grid(Form);
    QStringList out;
    for (int row = 1; row < grid->RowCount(); ++row)
        out << grid->Cells(0, row) + u'|' + grid->Cells(1, row) + u'|' + grid->Cells(2, row);
    return out;
}

// Types Text into a cell as a user does: the cell, the keys, Return.
void TypeInto(QWidget* Form, int Col, int Row, const QString& Text)
{
    TvlStringGrid* grid = Grid(Form);
    // A message box of the step before took the activation with it.
    Form->activateWindow();
    // In a helper ASSERT leaves the helper alone; the calling test goes on with the failure
    // recorded.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form));
    grid->setFocus();
    grid->FocusCell(Col, Row);
    // Lets the cell change be processed before the keys are sent.
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // An empty text has no key that would open the editor, so F2 opens it, and the old content is
    // selected and deleted. Return then commits the empty value.
    if (Text.isEmpty()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    }
    // The focus is asked for again at each key, because the first one can open an editor that
    // takes it. Characters must be in Latin-1.
    for (QChar c : Text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
}

}  // namespace

TEST(DebugVariables, Issue96_LoadedNamesReadAssignAndRefresh)
{
    DebugSession s(QStringLiteral("variables"));
    ASSERT_TRUE(s.Form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.Form));
    const QStringList names = s.CallsOf(QStringLiteral("NAMES "));
    ASSERT_EQ(names.size(), 1);
    // The version picks the query text, and false stands for a unit without a sub-program.
    EXPECT_EQ(names[0], QStringLiteral("NAMES NAME=PKG_A OWNER=SCOTT | ") + DebugVariableNamesSQL(120000, false));
    // The locals carry their frame number, the package variable its package. A NULL is shown as
    // "(null)".
    EXPECT_EQ(Rows(s.Form), QStringList({QStringLiteral("2|v_count|41"), QStringLiteral("2|v_name|(null)"),
                                         QStringLiteral("SCOTT.PKG_A|g|10"), QStringLiteral("||")}));

    // A step refreshes every named row; the same unit again lists nothing twice.
    s.Calls.clear();
    QTest::mouseClick(s.Form->findChild<QToolButton*>(QStringLiteral("btnNextLine")), Qt::LeftButton);
    // Frame variables take one call. The package variable is tried in namespace 0, then in 1,
    // where it is found and the search ends.
    EXPECT_EQ(s.CallsOf(QStringLiteral("GET_VALUE ")),
              QStringList({QStringLiteral("GET_VALUE 2 v_count"), QStringLiteral("GET_VALUE 2 v_name"),
                           QStringLiteral("GET_VALUE 0|SCOTT|PKG_A|g"), QStringLiteral("GET_VALUE 1|SCOTT|PKG_A|g")}));
    s.Form->LoadVariables();
    // The heading, three variables and the empty row: loading the same names again must not double
    // them.
    EXPECT_EQ(Grid(s.Form)->RowCount(), 5);

    // A frame and a name typed into the empty last row: a new empty row, then the value.
    TypeInto(s.Form, 0, 4, QStringLiteral("2"));
    // Filling the last row adds the next empty one at once, before the name is known; the value is
    // read when both are there.
    EXPECT_EQ(Grid(s.Form)->RowCount(), 6);
    TypeInto(s.Form, 1, 4, QStringLiteral("v_total"));
    EXPECT_EQ(Grid(s.Form)->Cells(2, 4), QStringLiteral("100"));

    // Assignments by frame: the message of result 7; "(null)" and an empty value assign NULL.
    s.Calls.clear();
    {
        DialogAnswers answers({QStringLiteral("OK")});
        TypeInto(s.Form, 2, 1, QStringLiteral("7"));
        EXPECT_EQ(answers.Texts, QStringList({QStringLiteral("値が正しくありません。 ")}));
    }
    // The cell shows what the server holds, not the refused 7.
    EXPECT_EQ(Grid(s.Form)->Cells(2, 1), QStringLiteral("41")) << "read back after the assignment";
    TypeInto(s.Form, 2, 1, QStringLiteral("(null)"));
    TypeInto(s.Form, 2, 1, QString());
    EXPECT_EQ(s.CallsOf(QStringLiteral("SET_VALUE ")),
              QStringList({QStringLiteral("SET_VALUE 2|v_count := 7;"), QStringLiteral("SET_VALUE 2|v_count := NULL;"),
                           QStringLiteral("SET_VALUE 2|v_count := NULL;")}));

    // By package: 17 warns and goes on with the next namespace, 11 warns and stops.
    TypeInto(s.Form, 1, 3, QStringLiteral("g_limit"));
    // A new name in an existing row reads the value of that variable.
    EXPECT_EQ(Grid(s.Form)->Cells(2, 3), QStringLiteral("10"));
    s.Calls.clear();
    {
        DialogAnswers answers({QStringLiteral("OK"), QStringLiteral("OK")});
        TypeInto(s.Form, 2, 3, QStringLiteral("5"));
        EXPECT_EQ(answers.Texts, QStringList({QStringLiteral("その変数には値を設定できません。"),
                                              QStringLiteral("代入文をスカラーに変換できません。")}));
    }
    // Two calls and no more: result 17 let the search go on to namespace 1, result 11 ended it
    // there.
    EXPECT_EQ(s.CallsOf(QStringLiteral("SET_VALUE ")),
              QStringList({QStringLiteral("SET_VALUE 0|SCOTT|PKG_A|g_limit := 5;"),
                           QStringLiteral("SET_VALUE 1|SCOTT|PKG_A|g_limit := 5;")}));

    // The package frames of the stack are offered for the frame column.
    QStringList items;
    Grid(s.Form)->OnGetPickListitems(0, 1, items);
    EXPECT_EQ(items, QStringList({QStringLiteral("SCOTT.PKG_A")}));

    // A name the package does not know: its value cell cannot be edited.
    TypeInto(s.Form, 1, 5, QStringLiteral("nobody"));
    // The name was typed first here, so the lookup follows the frame.
    TypeInto(s.Form, 0, 5, QStringLiteral("2"));
    EXPECT_EQ(Grid(s.Form)->Cells(2, 5), kNotFound);
    Grid(s.Form)->FocusCell(2, 5);
    // Neither moving to the cell nor typing a digit may open an editor there. The name cell stays
    // editable, so that a wrong name can be put right.
    EXPECT_FALSE(Grid(s.Form)->Editing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_9);
    EXPECT_EQ(Grid(s.Form)->InplaceEditor(), nullptr);
    Grid(s.Form)->FocusCell(1, 5);
    EXPECT_TRUE(Grid(s.Form)->Editing());
}

TEST(DebugVariables, PackageLookupsNeedVersion22)
{
    DebugSession s(QStringLiteral("keepalive"));
    ASSERT_TRUE(s.Form);
    // Changed after the window has opened, so the attach is not affected. Below 2.2 a package
    // lookup answers -1 and the not-found text without a call, and loading the names sends nothing
    // either.
    s.Runner.Version = DebugVersionOf(2, 1);
    s.Calls.clear();
    QString value;
    EXPECT_EQ(s.Form->GetVariableValue(QStringLiteral("SCOTT.PKG_A"), QStringLiteral("g"), value), -1);
    EXPECT_EQ(value, kNotFound);
    s.Form->LoadVariables();
    EXPECT_TRUE(s.Calls.isEmpty());
    s.Runner.Version = DebugVersionOf(2, 2);
    s.Form->GetVariableValue(QStringLiteral("SCOTT.PKG_A"), QStringLiteral("g"), value);
    EXPECT_EQ(s.Calls.size(), 4) << "namespaces 0 to 3, none found";
}

TEST(DebugVariables, NameQueryBySubProgramAndVersion)
{
    {
        // A sub-program adds the SUBNAME bind and selects the other form of the query.
        DebugSession s(QStringLiteral("variables"), QStringLiteral("RUN"));
        ASSERT_TRUE(s.Form);
        EXPECT_EQ(s.CallsOf(QStringLiteral("NAMES ")),
                  QStringList({QStringLiteral("NAMES NAME=PKG_A OWNER=SCOTT SUBNAME=RUN | ") + DebugVariableNamesSQL(120000, true)}));
    }
    // No answers are set up: the failure must not open a box, and the grid is left with its empty
    // row.
    DebugSession s(QStringLiteral("names_error"));
    ASSERT_TRUE(s.Form);
    EXPECT_EQ(Rows(s.Form), QStringList({QStringLiteral("||")})) << "a failed listing is swallowed";
}
