// The comment check with the real routine and trigger windows: the listed line numbers are the
// lines those windows show, whatever the script options drop from script output.
#include "connections/fcomment.h"
#include "connections/fobjectfixture.h"

#include "core/imainwindow.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "editors/routine/fsource.h"
#include "editors/trigger/ftrigger.h"
#include "support/control.h"
#include "ui/vlmemo.h"

#include <QApplication>
#include <QBuffer>
#include <QTableWidget>
#include <QTabWidget>
#include <QTest>

using testsupport::Control;

namespace {

// Sets up the actual editor windows and an active main window, so that a double click in the grid
// runs the whole way from the listed row to a caret in the opened source.
class CommentWindows : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmSource::Register();
        TfrmTrigger::Register();
        // Makes the test database the default of the administrative session, so the create
        // statements in the test can use bare names.
        Admin(QStringLiteral("use ") + Quoted(m_database));
        m_owner = OpenWindow();
        // Double clicks need an active window; the main window's first activation offers a logon.
        QString logonText;
        // The answer is armed before the main window is shown, because the logon comes up with its
        // activation. The text it stores doubles as the sign that the dialog was there.
        testsupport::AnswerWith(QStringLiteral("キャンセル"), &logonText);
        m_main->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !logonText.isEmpty() && !QApplication::activeModalWidget(); }, 20000)) << "waited for: !logonText.isEmpty() && !QApplication::activeModalWidget()";
        m_main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
    }

    TfrmObject* m_owner = nullptr;
};

// Where an object's window put its source caret: the 1-based line and its text.
struct Caret {
    // Stays 0 when no memo was found. Listed lines count from 1, so this value matches none of
    // them.
    int Line = 0;
    QString Text;
};

// The two kinds of window are reached differently: a routine window hands out its editor, any
// other is searched for a memo below its source frame. A null window passes both branches and
// gives an empty Caret.
Caret SourceCaret(QWidget* window)
{
    TvlMemo* memo = nullptr;
    if (auto* routine = qobject_cast<TfrmSource*>(window))
        memo = routine->Editor();
    else if (window)
        memo = Control<QWidget>(window, "fraSourceMemo")->findChild<TvlMemo*>();
    if (!memo)
        return {};
    int line = 0, index = 0;
    memo->getCursorPosition(&line, &index);
    // The memo counts from 0, so the text is fetched with the plain index while the line for
    // display gets one added.
    return {line + 1, memo->text(line)};
}

TEST_F(CommentWindows, Issue47_EmptyLinesInBodiesWithNullLineOnTheSourceLandsOnTheComment)
{
    Admin(QStringLiteral("create table tb (id int primary key, b int)"));
    Admin(QStringLiteral("create procedure p_blank()\n"
                         "begin\n"
                         "  select 1;\n"
                         "\n"
                         "\n"
                         "  -- after two empty lines\n"
                         "  select 2;\n"
                         "end"));
    Admin(QStringLiteral("create trigger tr_blank before insert on tb for each row\n"
                         "begin\n"
                         "  set new.b = 1;\n"
                         "\n"
                         "  -- after one empty line\n"
                         "\n"
                         "  set new.b = 2; -- trailing\n"
                         "end"));
    // Set before the check is created, so the scan runs with the option on. The end of the test
    // shows that the same option still shortens ordinary script output.
    G_ScriptOption.NullLine = true;
    TfrmComment* check = TfrmComment::Create(
        *m_owner, {{QStringLiteral("p_blank"), m_database, QStringLiteral("PROCEDURE"), otProcedure, {}},
                   {QStringLiteral("tr_blank"), m_database, QStringLiteral("TRIGGER"), otTrigger, QStringLiteral("tb")}});
    auto* grid = Control<QTableWidget>(check, "grdComment");
    // An assertion and not an expectation, because the loop below reads three rows without asking
    // whether they exist.
    ASSERT_EQ(grid->rowCount(), 3);
    struct Row {
        const char* comment;
        const char* caption;
        int type;
    };
    const Row rows[] = {
        {"-- after two empty lines", "p_blank", otProcedure},
        {"-- after one empty line", "tr_blank", otTrigger},
        {"-- trailing", "tr_blank", otTrigger},
    };
    for (int r = 0; r < 3; ++r) {
        ASSERT_TRUE(grid->item(r, 3)->text().contains(QString::fromLatin1(rows[r].comment)))
            << grid->item(r, 3)->text().toStdString();
        const int listed = grid->item(r, 2)->text().toInt();
        // Clicks are sent to a position in the viewport, so the row has to be scrolled into view
        // before its rectangle is taken.
        grid->scrollToItem(grid->item(r, 3));
        // A double click is a click, then the second press.
        const QPoint at = grid->visualItemRect(grid->item(r, 3)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        ASSERT_EQ(grid->currentRow(), r);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        const QString caption = ObjectTypeName(rows[r].type) + QStringLiteral(" - ") + m_database + u'.'
                                + QString::fromLatin1(rows[r].caption) + QStringLiteral(" @ ") + m_owner->SID();
        QWidget* window = nullptr;
        // Windows opened in earlier rounds stay in the list. The full caption with type and name
        // keeps the trigger's rows from picking up the procedure's window.
        for (QWidget* open : MainWindow()->Windows())
            if (open->windowTitle() == caption)
                window = open;
        ASSERT_NE(window, nullptr) << caption.toStdString();
        const Caret caret = SourceCaret(window);
        EXPECT_TRUE(caret.Text.contains(QString::fromLatin1(rows[r].comment))) << rows[r].comment << " caret on "
                                                                               << caret.Text.toStdString();
        // Text and number are checked separately: the text shows that the caret is on the right
        // comment, the number that the grid and the window count lines alike.
        EXPECT_EQ(caret.Line, listed) << rows[r].comment;
    }
    // The option itself is left as it was, and script output still drops the empty lines.
    EXPECT_TRUE(G_ScriptOption.NullLine);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    m_owner->OutputScript(otProcedure, m_database, QStringLiteral("p_blank"), buffer, {}, {}, {});
    const QByteArray bytes = buffer.data();
    const QString script = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    // The statement and the comment have to follow each other directly, with both empty lines
    // between them gone.
    EXPECT_TRUE(script.contains(QStringLiteral("select 1;\r\n  -- after two empty lines"))) << script.toStdString();
}

}  // namespace
