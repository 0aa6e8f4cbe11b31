/*
 * Checks which text LocateSQLErrorToken leaves selected in a live QScintilla widget. Each test
 * loads the same script, wraps the widget in an adapter and passes a line range with an error
 * text, then reads the selection back from the widget, not from the adapter. With nothing selected
 * beforehand the whole range gets marked; a selection already there stays as it was.
 */
#include "sqltext/vlerrpos.h"

#include <Qsci/qsciscintilla.h>

#include <gtest/gtest.h>

namespace {

// A real editor widget behind the marking interface, as the SQL editor control provides it.
class ScintillaErrorEditor : public ISQLErrorEditor {
public:
    explicit ScintillaErrorEditor(QsciScintilla& e) : m_editor(e) {}
    QString SelText() const override { return m_editor.selectedText(); }
    void MultiLineSelect(int SP, int EP) override
    {
        // Lines count from 0 and EP is included. Ending at column 0 of the next line takes in EP's
        // line break, so 2 to 4 becomes (2,0)-(5,0). The document's last line has no next line, so
        // there the selection ends with its text.
        m_editor.selectAll(false);
        if (EP + 1 < m_editor.lines())
            m_editor.setSelection(SP, 0, EP + 1, 0);
        else
            m_editor.setSelection(SP, 0, EP, m_editor.text(EP).size());
    }

private:
    QsciScintilla& m_editor;
};

const char* kScript = "select 1;\nselect 2;\nselect *\n  from missing\n where x = 1;\nselect 3;\n";

}  // namespace

TEST(LocateSQLErrorToken, SelectsTheFailingStatementsLinesWhateverTheError)
{
    for (const char* error : {"Table 'db.missing' doesn't exist", "Unknown column 'x'", "You have an error in your SQL syntax", ""}) {
        SCOPED_TRACE(error);
        QsciScintilla editor;
        editor.setText(QString::fromLatin1(kScript));
        editor.show();
        ScintillaErrorEditor adapter(editor);
        LocateSQLErrorToken(adapter, 2, 4, QString::fromLatin1(error));
        int lineFrom = -1, indexFrom = -1, lineTo = -1, indexTo = -1;
        editor.getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
        EXPECT_EQ(lineFrom, 2);
        EXPECT_EQ(indexFrom, 0);
        EXPECT_EQ(editor.selectedText(), QStringLiteral("select *\n  from missing\n where x = 1;\n"));
    }
}

TEST(LocateSQLErrorToken, KeepsTheUsersOwnSelection)
{
    QsciScintilla editor;
    editor.setText(QString::fromLatin1(kScript));
    editor.show();
    editor.setSelection(3, 2, 3, 6);
    ScintillaErrorEditor adapter(editor);
    LocateSQLErrorToken(adapter, 0, 5, QStringLiteral("Table 'db.missing' doesn't exist"));
    int lineFrom = -1, indexFrom = -1, lineTo = -1, indexTo = -1;
    editor.getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    EXPECT_EQ((std::vector<int>{lineFrom, indexFrom, lineTo, indexTo}), (std::vector<int>{3, 2, 3, 6}));
    EXPECT_EQ(editor.selectedText(), QStringLiteral("from"));
}
