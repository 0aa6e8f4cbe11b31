// Date-times with fractions, dates and BIT values on a table window's data tab, for a table in a
// database other than the login one: what the grid shows, what the copy, the clipboard output and
// the CSV file carry, how the options' date and time formats reach all of them, and how text typed
// in those formats goes back to the server. Driven by the clicks and keys a user makes.
#include "connections/fobjectfixture.h"

#include "core/vlconst.h"
#include "core/vldatetime.h"
#include "core/vloption.h"
#include "db/dataset.h"
#include "editors/table/ftable.h"
#include "mainwin/foption.h"
#include "sqlexec/fradata.h"
#include "sqlexec/fsql.h"
#include "support/blankbuttons.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vlctrls.h"
#include "ui/vldbgrid.h"
#include "ui/vlradiogroup.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// Failures show the texts as text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

using testsupport::Control;

namespace {

class Issue56Values : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_temp.isValid());
        TfrmTable::Register();
        G_Option.InitShowDataGrid = true;
        G_Option.UpdateMode = true;
        G_Option.UpdateToCommit = true;
        G_Option.PasteCompDialog = true;
        G_Option.PasteTitle = tmNone;
        G_Option.PasteColumn = 0;
        G_Option.CSVDir = m_temp.path() + u'/';
        G_Option.TempDir = m_temp.path() + QStringLiteral("/temp/");
        m_other = m_database + QStringLiteral("_data");
        CreateDatabase(m_other);
        Admin(QStringLiteral("create table ") + Quoted(m_other) + QStringLiteral(
                  ".v (id int primary key, d3 datetime(3), d6 datetime(6), ts timestamp(2) null, d date, "
                  "d0 datetime, b1 bit(1), b10 bit(10))"));
        Admin(QStringLiteral("insert into ") + Quoted(m_other) + QStringLiteral(
                  ".v values (1, '2024-04-01 10:20:30.120', '2024-04-01 10:20:30.123456', "
                  "'2024-04-01 10:20:30.50', '2024-04-01', '2024-04-01 10:20:30', b'1', b'1000000001'), "
                  "(2, null, null, null, null, null, b'0', b'0')"));
        m_owner = OpenWindow();
        m_form = qobject_cast<TfrmTable*>(
            m_owner->OpenObject(otTable, m_other, QStringLiteral("v"), omData, false, 0, QString()));
        ASSERT_NE(m_form, nullptr);
        m_frame = Control<TfraData>(m_form, "fraData");
        m_grid = Control<TvlDBGridV>(m_frame, "grdData1");
        ASSERT_TRUE(m_frame->Active());
        m_main->resize(1200, 800);
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
        if (auto* sub = qobject_cast<QMdiSubWindow*>(m_form->parentWidget()))
            sub->showMaximized();
        QCoreApplication::processEvents();
    }

    // The windows go first: the table window's session holds the table open in its transaction,
    // and the fixture drops the second database before it closes them.
    void TearDown() override
    {
        if (m_main)
            for (TfrmObject* form : m_main->ConnectionWindows()) {
                form->SessionKilledQuery = true;
                form->SubWindow()->close();
            }
        ObjectWindowTest::TearDown();
    }

    // What the grid shows in record Record, field Field.
    QString Shown(int Record, int Field) const
    {
        return m_grid->model()->index(Record, Field).data(Qt::DisplayRole).toString();
    }

    QStringList ShownRecord(int Record) const
    {
        QStringList fields;
        for (int f = 0; f < m_frame->Data()->fieldCount(); ++f)
            fields << Shown(Record, f);
        return fields;
    }

    void ClickCell(int Record, int Field)
    {
        const QModelIndex cell = m_grid->model()->index(Record, Field);
        m_grid->scrollTo(cell);
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, {}, m_grid->visualRect(cell).center());
        EXPECT_EQ(m_frame->Data()->recNo(), Record);
        EXPECT_EQ(m_grid->currentIndex().column(), Field);
    }

    // F2 on the cell, the editor's text replaced by Text as typed, then Down posts the record.
    QString TypeIntoCell(int Record, int Field, const QString& Text)
    {
        ClickCell(Record, Field);
        QTest::keyClick(m_grid, Qt::Key_F2);
        QLineEdit* editor = m_grid->InplaceEditor();
        if (!editor) {
            ADD_FAILURE() << "no cell editor";
            return {};
        }
        const QString before = editor->text();
        editor->selectAll();
        QTest::keyClicks(editor, Text);
        // No message may come: an error box would be the write refused.
        testsupport::DialogAnswers answers([](QWidget* Box) { testsupport::ClickButton(Box, QStringLiteral("OK")); });
        QTest::keyClick(editor, Qt::Key_Down);
        EXPECT_EQ(answers.Texts.join(u'\n'), QString()) << Text.toStdString();
        return before;
    }

    void ClickButton(const char* Name) { QTest::mouseClick(Control<QToolButton>(m_frame, Name), Qt::LeftButton); }

    QString ServerValue(const QString& Column, int Id)
    {
        return AdminValue(QStringLiteral("select cast(") + Column + QStringLiteral(" as char) from ") + Quoted(m_other)
                          + QStringLiteral(".v where id = ") + QString::number(Id));
    }

    QString ExportCsv()
    {
        const QString file = m_temp.filePath(QStringLiteral("v%1.csv").arg(++m_csvCount));
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (Dialog->objectName() == QLatin1String("frmCSVSQL")) {
                auto* name = Control<TvlStrEdit>(Dialog, "txtSaveFile");
                name->selectAll();
                QTest::keyClick(name, Qt::Key_Delete);
                QTest::keyClicks(name, file);
                QTest::mouseClick(Control<TvlRadioGroup>(Dialog, "rdoQuotation")->Button(2), Qt::LeftButton);
                QTest::mouseClick(Control<TvlRadioGroup>(Dialog, "rdoTitleIndex")->Button(2), Qt::LeftButton);
                Control<TvlComboBox>(Dialog, "cmbEncoding")->setCurrentIndex(2);
                Control<TvlComboBox>(Dialog, "cmbLineBreak")->setCurrentIndex(1);
                testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
            } else {
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            }
        });
        ClickButton("btnCSV");
        EXPECT_EQ(answers.Answered(), 2);
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<no file>");
    }

    // Values as the CSV output writes them when quotes go only where needed: around a blank.
    static QString CsvLine(const QStringList& Values)
    {
        QStringList out;
        for (const QString& v : Values)
            out << (v.contains(u' ') ? u'"' + v + u'"' : v);
        return out.join(u',');
    }

    QTemporaryDir m_temp;
    QString m_other;
    TfrmObject* m_owner = nullptr;
    TfrmTable* m_form = nullptr;
    TfraData* m_frame = nullptr;
    TvlDBGridV* m_grid = nullptr;
    int m_csvCount = 0;
};

}  // namespace

TEST_F(Issue56Values, FractionsDatesAndBitsInTheGridTheCopyTheClipboardAndTheCsv)
{
    const QStringList first = {QStringLiteral("1"),
                               QStringLiteral("2024/04/01 10:20:30.120"),
                               QStringLiteral("2024/04/01 10:20:30.123456"),
                               QStringLiteral("2024/04/01 10:20:30.50"),
                               QStringLiteral("2024/04/01"),
                               QStringLiteral("2024/04/01 10:20:30"),
                               QStringLiteral("1"),
                               QStringLiteral("513")};
    EXPECT_EQ(ShownRecord(0), first);
    EXPECT_EQ(ShownRecord(1), (QStringList{QStringLiteral("2"), {}, {}, {}, {}, {}, QStringLiteral("0"),
                                           QStringLiteral("0")}));

    // The frame paints a BIT as a number: its text, right-aligned.
    const QRect cell = m_grid->visualRect(m_grid->model()->index(0, 7));
    const QFontMetrics metrics(m_grid->font());
    const TDataCellLook look = DataCellLook(*m_frame->Data(), 0, 7, false, false, cell, metrics, Qt::white, Qt::black);
    EXPECT_EQ(look.Text, QStringLiteral("513"));
    EXPECT_EQ(look.X, cell.right() - metrics.horizontalAdvance(QStringLiteral("513")) - 2);

    // Ctrl+C on the selected record: the values as the grid shows them.
    QApplication::clipboard()->clear();
    const QRect r = m_grid->visualRect(m_grid->model()->index(0, 0));
    QTest::mouseClick(m_grid->verticalHeader()->viewport(), Qt::LeftButton, {}, QPoint(3, r.center().y()));
    ASSERT_EQ(m_grid->SelectedRows()->Count(), 1);
    // With the main window active and its Edit menu's Ctrl+C in force, as a user has it.
    m_main->activateWindow();
    m_grid->setFocus();
    QTest::keyClick(m_grid, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), first.join(u'\t'));

    // The frame's clipboard output.
    QApplication::clipboard()->clear();
    testsupport::AnswerWith(QStringLiteral("OK"));
    ClickButton("btnCopy");
    EXPECT_EQ(QApplication::clipboard()->text(), first.join(u'\t') + QStringLiteral("\r\n2\t\t\t\t\t\t0\t0\r\n"));

    // The CSV file.
    EXPECT_EQ(ExportCsv(), CsvLine(first) + QStringLiteral("\n2,,,,,,0,0\n"));
}

TEST_F(Issue56Values, TheOptionsFormatsReachGridCopyAndCsvAndTypedTextReadsBack)
{
    // Tools > options: the date and time formats, then OK.
    testsupport::AnswerModal([&](QWidget* Dialog) {
        for (const auto& [name, text] : {std::pair{"cmbDateFormat", QStringLiteral("dd/mm/yyyy")},
                                         std::pair{"cmbTimeFormat", QStringLiteral("hh:nn:ss")}}) {
            QLineEdit* edit = Control<QComboBox>(Dialog, name)->lineEdit();
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, text);
        }
        testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
    });
    ASSERT_TRUE(TfrmOption::ShowWindow());
    EXPECT_EQ(G_Option.DateFormat, QStringLiteral("dd/mm/yyyy"));
    QTest::mouseClick(Control<QToolButton>(m_form, "btnExec"), Qt::LeftButton);
    ASSERT_TRUE(m_frame->Active());
    const QStringList first = {QStringLiteral("1"),
                               QStringLiteral("01/04/2024 10:20:30.120"),
                               QStringLiteral("01/04/2024 10:20:30.123456"),
                               QStringLiteral("01/04/2024 10:20:30.50"),
                               QStringLiteral("01/04/2024"),
                               QStringLiteral("01/04/2024 10:20:30"),
                               QStringLiteral("1"),
                               QStringLiteral("513")};
    EXPECT_EQ(ShownRecord(0), first);
    QApplication::clipboard()->clear();
    testsupport::AnswerWith(QStringLiteral("OK"));
    ClickButton("btnCopy");
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(first.join(u'\t') + QStringLiteral("\r\n")))
        << QApplication::clipboard()->text().toStdString();
    EXPECT_TRUE(ExportCsv().startsWith(CsvLine(first) + u'\n'));

    // The cell editor opens on the text shown; text typed in the same formats goes to the server
    // in its own, fraction digits and all.
    EXPECT_EQ(TypeIntoCell(0, 2, QStringLiteral("02/05/2024 11:22:33.654321")), first[2]);
    EXPECT_EQ(ServerValue(QStringLiteral("d6"), 1), QStringLiteral("2024-05-02 11:22:33.654321"));
    TypeIntoCell(0, 1, QStringLiteral("03/05/2024 01:02:03.4"));
    EXPECT_EQ(ServerValue(QStringLiteral("d3"), 1), QStringLiteral("2024-05-03 01:02:03.400"));
    TypeIntoCell(0, 4, QStringLiteral("04/06/2024"));
    EXPECT_EQ(ServerValue(QStringLiteral("d"), 1), QStringLiteral("2024-06-04"));
    TypeIntoCell(1, 5, QStringLiteral("05/07/2024"));
    EXPECT_EQ(ServerValue(QStringLiteral("d0"), 2), QStringLiteral("2024-07-05 00:00:00"));
    EXPECT_EQ(Shown(0, 2), QStringLiteral("02/05/2024 11:22:33.654321"));
}

TEST_F(Issue56Values, BitValuesAreTypedAsNumbers)
{
    EXPECT_EQ(TypeIntoCell(0, 6, QStringLiteral("0")), QStringLiteral("1"));
    EXPECT_EQ(ServerValue(QStringLiteral("b1 + 0"), 1), QStringLiteral("0"));
    TypeIntoCell(1, 7, QStringLiteral("1023"));
    EXPECT_EQ(ServerValue(QStringLiteral("b10 + 0"), 2), QStringLiteral("1023"));
    EXPECT_EQ(Shown(0, 6), QStringLiteral("0"));
    EXPECT_EQ(Shown(1, 7), QStringLiteral("1023"));
}

TEST_F(Issue56Values, NoToolButtonOfTheOpenWindowsIsBlank)
{
    // The main window holds the connection window, the table window with its data tab and result
    // frame, and a SQL window opened from the connection.
    TfrmSQL::Register();
    m_owner->activateWindow();
    TfrmSQL::Open(m_main.get());
    QCoreApplication::processEvents();
    EXPECT_GE(m_main->findChildren<TfrmSQL*>().size(), 1);
    EXPECT_EQ(testsupport::BlankToolButtonNames(m_main.get()).toStdString(), "");
}
