// The table window's data tab against the sandbox: the SELECT built from the condition grid,
// the sort renumbering, the row limit, the WHERE history, bind values, the automatic quoting
// and the column chooser, all driven through the window's own controls.
#include "connections/fobjectfixture.h"

#include "core/vlconst.h"
#include "core/vlinifile.h"
#include "core/vloption.h"
#include "core/wherehistory.h"
#include "db/dataset.h"
#include "editors/common/datatab.h"
#include "editors/table/ftable.h"
#include "mainwin/fmain.h"
#include "sqlexec/fradata.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

// Failures show the statements as text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

using testsupport::AnswerModal;
using testsupport::AnswerWith;
using testsupport::ClickButton;
using testsupport::Control;

namespace {

class DataTabTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmTable::Register();
        G_Option.InitShowDataGrid = true;
        G_Option.ShowWhereGrid = true;
        G_Option.WhereAutoQuote = false;
        G_Option.UseUpperName = false;  // names then go bare where they can
        Admin(QStringLiteral("use ") + Quoted(m_database));
        Admin(QStringLiteral("create table t (id int primary key, name varchar(20), d datetime, n int, tt tinytext)"));
        Admin(QStringLiteral("insert into t values (1,'abc','2024-01-01',5,'x'),(2,'abd','2024-01-02',5,'y'),"
                             "(3,'b','2023-12-31',7,'x'),(4,'c',null,8,'z'),(5,'abc','2024-01-01',9,'x')"));
        m_owner = OpenWindow();
        m_form = qobject_cast<TfrmTable*>(m_owner->OpenObject(otTable, m_database, QStringLiteral("t"), omData, false, 0, QString()));
        ASSERT_NE(m_form, nullptr);
        m_where = Control<TvlStringGrid>(m_form, "grdWhere");
        m_frame = Control<TfraData>(m_form, "fraData");
    }

    // Clicks a cell (grid numbering, row 0 is the header) and types Text as a user does.
    void TypeCell(TvlStringGrid* grid, int col, int row, const QString& text)
    {
        const QRect rect = grid->visualRect(grid->model()->index(row - 1, col));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
        const auto target = [grid]() -> QWidget* {
            if (QWidget* editor = grid->InplaceEditor())
                return editor;
            return grid;
        };
        if (grid->InplaceEditor() == nullptr)
            QTest::keyClick(grid, Qt::Key_F2);
        if (auto* editor = grid->InplaceEditor())
            editor->selectAll();
        if (text.isEmpty())
            QTest::keyClick(target(), Qt::Key_Delete);
        QTest::keyClicks(target(), text);
        QTest::keyClick(target(), Qt::Key_Return);
    }

    int RowOf(const QString& name) const
    {
        for (int r = 1; r < m_where->RowCount(); ++r)
            if (m_where->Cells(0, r) == name)
                return r;
        return -1;
    }

    void ClickExec() { QTest::mouseClick(Control<QToolButton>(m_form, "btnExec"), Qt::LeftButton); }

    // Every record of the frame's result, its fields joined by "|".
    QStringList FrameRows() const
    {
        QStringList rows;
        db::DataSet* data = m_frame->Data();
        if (!data)
            return {QStringLiteral("<closed>")};
        data->fetchAll();
        for (qsizetype r = 0; r < data->recordCount(); ++r) {
            QStringList fields;
            for (int f = 0; f < data->fieldCount(); ++f)
                fields << (data->isNull(r, f) ? QStringLiteral("<null>") : data->value(r, f).toString());
            rows << fields.join(u'|');
        }
        return rows;
    }

    QString Head() const
    {
        return QStringLiteral("select `id`, `name`, `d`, `n`, `tt` from ") + Quoted(m_database) + QStringLiteral(".`t`");
    }

    TfrmObject* m_owner = nullptr;
    TfrmTable* m_form = nullptr;
    TvlStringGrid* m_where = nullptr;
    TfraData* m_frame = nullptr;
};

TEST_F(DataTabTest, Issue38_ConditionGridBuildsTheSelect)
{
    ASSERT_EQ(m_where->RowCount(), 6);
    EXPECT_EQ(m_where->Header(), (QStringList{"項目名", "＝(一致)", "＜＞(不一致)", "≦(下限値)", "≧(上限値)",
                                             "LIKE(部分一致)", "ソート順序"}));
    EXPECT_EQ(m_frame->SQL(), Head());
    EXPECT_EQ(FrameRows().size(), 5);

    TypeCell(m_where, 3, RowOf("id"), QStringLiteral("2"));
    TypeCell(m_where, 4, RowOf("id"), QStringLiteral("5"));
    ClickExec();
    EXPECT_EQ(m_frame->SQL(), Head() + QStringLiteral(" where id between 2 and 5 "));
    EXPECT_EQ(FrameRows(), Rows(m_frame->SQL()));
    EXPECT_EQ(FrameRows().size(), 4);

    // Typed in the grid's column order, written =, <>, like, bounds.
    TypeCell(m_where, 4, RowOf("id"), QString());
    TypeCell(m_where, 5, RowOf("name"), QStringLiteral("'ab%'"));
    TypeCell(m_where, 2, RowOf("name"), QStringLiteral("'abd'"));
    TypeCell(m_where, 1, RowOf("n"), QStringLiteral("5"));
    ClickExec();
    EXPECT_EQ(m_frame->SQL(),
              Head() + QStringLiteral(" where id >= 2 and `name` <> 'abd' and `name` like 'ab%' and n = 5 "));
    EXPECT_EQ(FrameRows(), QStringList{});

    // The clear button asks, then empties every condition cell but the names.
    AnswerWith(QStringLiteral("Yes"));
    QTest::mouseClick(Control<QToolButton>(m_form, "btnGrdWhereClear"), Qt::LeftButton);
    for (int r = 1; r < m_where->RowCount(); ++r)
        for (int c = 1; c < 7; ++c)
            EXPECT_EQ(m_where->Cells(c, r), QString());
    EXPECT_EQ(m_where->Cells(0, 1), QStringLiteral("id"));
}

TEST_F(DataTabTest, Issue38_SortCellsOrderAndRenumber)
{
    TypeCell(m_where, 6, RowOf("id"), QStringLiteral("2"));
    TypeCell(m_where, 6, RowOf("name"), QStringLiteral("1 DESC"));
    TypeCell(m_where, 6, RowOf("d"), QStringLiteral("x"));
    ClickExec();
    EXPECT_EQ(m_frame->SQL(), Head() + QStringLiteral(" order by `name` desc,id"));
    EXPECT_EQ(m_where->Cells(6, RowOf("id")), QStringLiteral("2"));
    EXPECT_EQ(m_where->Cells(6, RowOf("name")), QStringLiteral("1 desc"));
    EXPECT_EQ(m_where->Cells(6, RowOf("d")), QString());
    EXPECT_EQ(FrameRows(), Rows(m_frame->SQL()));
    EXPECT_EQ(FrameRows().value(0).section(u'|', 0, 0), QStringLiteral("4"));

    // The clipboard copy builds the same statement, formatted under ExecSQLFormat.
    G_Option.ExecSQLFormat = false;
    QString seen;
    AnswerWith(QStringLiteral("OK"), &seen);
    QTest::mouseClick(Control<QToolButton>(m_form, "btnExecSQL"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), m_frame->SQL());
    EXPECT_TRUE(seen.contains(QStringLiteral("クリップボードに出力しました。"))) << seen.toStdString();
    G_Option.ExecSQLFormat = true;
    AnswerWith(QStringLiteral("OK"));
    QTest::mouseClick(Control<QToolButton>(m_form, "btnExecSQL"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), FormatSQL(m_frame->SQL()));
    EXPECT_NE(QApplication::clipboard()->text(), m_frame->SQL());
}

TEST_F(DataTabTest, Issue38_RowLimit)
{
    auto* record = Control<TvlNumEdit>(m_form, "txtRecord");
    record->setFocus();
    QTest::keyClicks(record, QStringLiteral("0"));
    QString seen;
    AnswerWith(QStringLiteral("OK"), &seen);
    QTest::keyClick(record, Qt::Key_Return);
    EXPECT_TRUE(seen.contains(QStringLiteral("表示件数には1以上の整数を入力して下さい。"))) << seen.toStdString();
    EXPECT_EQ(m_frame->SQL(), Head());

    record->selectAll();
    QTest::keyClick(record, Qt::Key_Backspace);
    QTest::keyClick(record, Qt::Key_Return);
    EXPECT_EQ(FrameRows().size(), 5);
    EXPECT_EQ(m_frame->OpenedSQL(), Head());

    QTest::keyClicks(record, QStringLiteral("2"));
    QTest::keyClick(record, Qt::Key_Return);
    EXPECT_EQ(m_frame->OpenedSQL(), QStringLiteral("select * from (") + Head() + QStringLiteral("\r\n) t limit 2"));
    EXPECT_EQ(FrameRows().size(), 2);
}

TEST_F(DataTabTest, Issue38_WhereHistoryKeepsOneEntryAtTheTop)
{
    auto* where = Control<QComboBox>(m_form, "cmbWhere");
    for (const QString& text : {QStringLiteral("n = 5"), QStringLiteral("id > 3"), QStringLiteral("n = 5")}) {
        where->setFocus();
        where->lineEdit()->selectAll();
        QTest::keyClicks(where->lineEdit(), text);
        QTest::keyClick(where, Qt::Key_Return);
    }
    EXPECT_EQ(m_frame->SQL(), Head() + QStringLiteral(" where n = 5"));
    EXPECT_EQ(FrameRows().size(), 2);
    ASSERT_EQ(where->count(), 2);
    EXPECT_EQ(where->itemText(0), QStringLiteral("n = 5"));

    TvlIniFile ini(WhereHistoryFileName(m_database, QStringLiteral("t")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("WHERE"), QStringLiteral("00"), QString()), QStringLiteral("n = 5"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("WHERE"), QStringLiteral("01"), QString()), QStringLiteral("id > 3"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("WHERE"), QStringLiteral("02"), QString()), QString());
}

TEST_F(DataTabTest, Issue38_BindValueAskedThenLoaded)
{
    auto* where = Control<QComboBox>(m_form, "cmbWhere");
    auto* param = Control<TvlStringGrid>(m_form, "grdParam");
    EXPECT_TRUE(param->isHidden());
    where->setFocus();
    QTest::keyClicks(where->lineEdit(), QStringLiteral("id = :p"));
    QTest::keyClick(where, Qt::Key_Return);
    EXPECT_FALSE(param->isHidden());
    ASSERT_EQ(param->RowCount(), 2);
    EXPECT_EQ(param->Cells(0, 1).toLower(), QStringLiteral("p"));
    EXPECT_EQ(m_main->StatusPanelText(2), QStringLiteral("バインド変数値を入力して下さい。"));
    EXPECT_EQ(m_frame->Data(), nullptr);

    TypeCell(param, 1, 1, QStringLiteral("3"));
    ClickExec();
    EXPECT_EQ(FrameRows(), Rows(QStringLiteral("select * from ") + Quoted(m_database) + QStringLiteral(".t where id = 3")));
    EXPECT_EQ(FrameRows().size(), 1);

    // A renamed parameter loses its value and asks again.
    where->setFocus();
    where->lineEdit()->selectAll();
    QTest::keyClicks(where->lineEdit(), QStringLiteral("id = :q"));
    QTest::keyClick(where, Qt::Key_Return);
    EXPECT_EQ(param->Cells(1, 1), QString());
    EXPECT_EQ(m_frame->Data(), nullptr);
}

TEST_F(DataTabTest, Issue38_AutomaticQuotingAfterReload)
{
    G_Option.WhereAutoQuote = true;
    TypeCell(m_where, 1, RowOf("name"), QStringLiteral("abc"));
    TypeCell(m_where, 3, RowOf("d"), QStringLiteral("2024-01-01"));
    TypeCell(m_where, 4, RowOf("d"), QStringLiteral("date_format(now(),'%Y-%m-%d')"));
    TypeCell(m_where, 1, RowOf("n"), QStringLiteral("5"));
    TypeCell(m_where, 2, RowOf("tt"), QStringLiteral("'z'"));
    ClickExec();
    EXPECT_EQ(m_where->Cells(1, RowOf("name")), QStringLiteral("'abc'"));
    EXPECT_EQ(m_where->Cells(3, RowOf("d")), QStringLiteral("'2024-01-01'"));
    EXPECT_EQ(m_where->Cells(4, RowOf("d")), QStringLiteral("date_format(now(),'%Y-%m-%d')"));
    EXPECT_EQ(m_where->Cells(1, RowOf("n")), QStringLiteral("5"));
    EXPECT_EQ(m_where->Cells(2, RowOf("tt")), QStringLiteral("'z'"));
    EXPECT_EQ(FrameRows(), Rows(m_frame->SQL()));
    EXPECT_EQ(FrameRows().size(), 1);

    // A tinytext value is never quoted: the server refuses the bare word.
    TypeCell(m_where, 2, RowOf("tt"), QStringLiteral("z"));
    QString seen;
    AnswerWith(QStringLiteral("OK"), &seen);
    ClickExec();
    EXPECT_EQ(m_where->Cells(2, RowOf("tt")), QStringLiteral("z"));
    EXPECT_TRUE(seen.contains(QStringLiteral("Unknown column"))) << seen.toStdString();
}

TEST_F(DataTabTest, Issue38_ColumnChooserSetsTheShownColumns)
{
    // The storage tab has a column chooser button of the same name: this one is the data tab's.
    auto* field = Control<QToolButton>(m_form->findChild<TDataTab*>(), "btnField");
    QStringList offered;
    AnswerModal([&](QWidget* dialog) {
        auto* all = Control<QListWidget>(dialog, "lstAll");
        EXPECT_EQ(Control<QListWidget>(dialog, "lstSelect")->count(), 0);
        for (int i = 0; i < all->count(); ++i)
            offered << all->item(i)->text();
        all->item(3)->setSelected(true);
        all->item(1)->setSelected(true);
        QTest::mouseClick(Control<QToolButton>(dialog, "btnIns"), Qt::LeftButton);
        QTest::mouseClick(Control<QPushButton>(dialog, "btnSelect"), Qt::LeftButton);
    });
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(offered, (QStringList{"id", "name", "d", "n", "tt"}));
    const QString chosen = QStringLiteral("select `name`, `n` from ") + Quoted(m_database) + QStringLiteral(".`t`");
    EXPECT_EQ(m_frame->SQL(), chosen);
    ASSERT_NE(m_frame->Data(), nullptr);
    EXPECT_EQ(m_frame->Data()->fieldCount(), 2);

    // Nothing chosen, then Cancel: the list stays.
    AnswerModal([&](QWidget* dialog) {
        EXPECT_EQ(Control<QListWidget>(dialog, "lstSelect")->count(), 2);
        QTest::mouseClick(Control<QToolButton>(dialog, "btnDelAll"), Qt::LeftButton);
        QTest::mouseClick(Control<QPushButton>(dialog, "btnSelect"), Qt::LeftButton);
    });
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(m_frame->SQL(), chosen);
    AnswerModal([&](QWidget* dialog) {
        auto* all = Control<QListWidget>(dialog, "lstAll");
        all->item(0)->setSelected(true);
        QTest::keyClick(all, Qt::Key_Return);
        EXPECT_EQ(Control<QListWidget>(dialog, "lstSelect")->count(), 3);
        QTest::mouseClick(Control<QPushButton>(dialog, "btnExit"), Qt::LeftButton);
    });
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(m_frame->SQL(), chosen);
}

// A column added and compiled on the definition tab shows on the data tab: the compile forgets
// the shown columns, so the next load takes every column again.
TEST_F(DataTabTest, Issue38_ColumnAddedByCompileShowsOnTheDataTab)
{
    G_Option.ShowDDL = false;
    ASSERT_NE(m_frame->Data(), nullptr);
    EXPECT_EQ(m_frame->Data()->fieldCount(), 5);
    auto* pages = Control<QTabWidget>(m_form, "pagObject");
    pages->tabBar()->setCurrentIndex(pages->indexOf(Control<QWidget>(m_form, "tabDefine")));
    auto* grid = Control<TvlStringGrid>(m_form, "grdColumn");
    const int entry = grid->RowCount() - 1;
    TypeCell(grid, TfrmTable::colName, entry, QStringLiteral("memo"));
    TypeCell(grid, TfrmTable::colType, entry, QStringLiteral("int"));
    {
        testsupport::DialogAnswers answers({QStringLiteral("OK")});
        Control<QAction>(m_form, "actCompile")->trigger();
    }
    ASSERT_EQ(AdminValue(QStringLiteral("select count(*) from information_schema.columns where table_schema = '")
                         + m_database + QStringLiteral("' and table_name = 't'")),
              QStringLiteral("6"));
    pages->tabBar()->setCurrentIndex(pages->indexOf(Control<QWidget>(m_form, "tabData")));
    ASSERT_NE(m_frame->Data(), nullptr);
    EXPECT_EQ(m_frame->Data()->fieldCount(), 6) << m_frame->SQL().toStdString();
    EXPECT_TRUE(m_frame->SQL().contains(QStringLiteral("`memo`"))) << m_frame->SQL().toStdString();
}

}  // namespace
