// The relation matrix, opened from the object list's "マトリックス表(&M)" against the sandbox on a
// database other than the login one. On MariaDB the relations come from the stored definitions;
// one test sets MySQL 8.0.13 to run the catalog queries the server rejects.
#include "connections/definitioncases.h"
#include "connections/fobjectfixture.h"

#include "core/vlconst.h"
#include "core/vloption.h"
#include "reports/fmatrix.h"
#include "support/control.h"
#include "ui/vllistview.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCryptographicHash>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>


using testsupport::Control;

inline void PrintTo(const QStringList& S, std::ostream* Os)
{
    *Os << '\n' << S.join(u'\n').toStdString();
}

namespace {

class MatrixWindow : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmMatrix::Register();
        ShowEveryNode();
        G_Option.TreeSort = 0;
        m_db = m_database + QStringLiteral("_m");
        CreateDatabase(m_db);
        Admin(QStringLiteral("use ") + Quoted(m_db));
        Admin(QStringLiteral("create table t1 (id int primary key, a int, b int, index ix_ba (b, a))"));
        Admin(QStringLiteral("create table t2 (id bigint, a int primary key)"));
        Admin(QStringLiteral("create trigger tr before insert on t1 for each row set new.b = 1"));
        Admin(QStringLiteral("create view v as select id from t1"));
        m_owner = OpenWindow();
        ASSERT_NE(m_owner, nullptr);
        // Clicks need the windows on the screen; the first activation offers a logon.
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
    }

    TvlListView* List() { return Control<TvlListView>(m_owner, "lstObject"); }

    // Shows the node Path of the tree and selects the rows named, as clicks and Ctrl+clicks.
    void Select(const QStringList& Path, const QStringList& Names)
    {
        ShowNode(m_owner, Path);
        List()->clearSelection();
        bool first = true;
        for (const QString& name : Names) {
            QTreeWidgetItem* row = nullptr;
            for (int i = 0; i < List()->topLevelItemCount() && !row; ++i)
                if (List()->topLevelItem(i)->text(0) == name)
                    row = List()->topLevelItem(i);
            ASSERT_NE(row, nullptr) << name.toStdString();
            List()->scrollToItem(row);
            const QRect rect = List()->visualItemRect(row);
            QTest::mouseClick(List()->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier,
                              rect.topLeft() + QPoint(12, rect.height() / 2));
            first = false;
        }
    }

    // The list's menu by a right click, then a click on "マトリックス表(&M)". Every message box on
    // the way is answered OK, its text kept in m_messages.
    TfrmMatrix* Open()
    {
        m_messages.clear();
        testsupport::DialogAnswers boxes([&](QWidget* Box) {
            m_messages << testsupport::MessageText(Box);
            testsupport::ClickButton(Box, QStringLiteral("OK"));
        });
        QWidget* viewport = List()->viewport();
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(4, 4), viewport->mapToGlobal(QPoint(4, 4)));
        QCoreApplication::sendEvent(viewport, &menuEvent);
        auto* menu = Control<QMenu>(m_owner, "mnuObject");
        QAction* action = Control<QAction>(m_owner, "actMatrix");
        EXPECT_TRUE(action->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        TfrmMatrix* found = nullptr;
        for (QWidget* w : MainWindow()->Windows())
            if (auto* m = qobject_cast<TfrmMatrix*>(w))
                found = m;
        return found;
    }

    // Clicks the tab; the reload's message boxes are answered OK into m_messages.
    void ChooseTab(TfrmMatrix* Matrix, int Index)
    {
        m_messages.clear();
        testsupport::DialogAnswers boxes([&](QWidget* Box) {
            m_messages << testsupport::MessageText(Box);
            testsupport::ClickButton(Box, QStringLiteral("OK"));
        });
        auto* tabs = Control<QTabWidget>(Matrix, "pagMatrix");
        QTabBar* bar = tabs->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Index).center());
        EXPECT_EQ(tabs->currentIndex(), Index);
    }

    // Clicks 最新; the reload's message boxes are answered OK into m_messages.
    void Refresh(TfrmMatrix* Matrix)
    {
        m_messages.clear();
        testsupport::DialogAnswers boxes([&](QWidget* Box) {
            m_messages << testsupport::MessageText(Box);
            testsupport::ClickButton(Box, QStringLiteral("OK"));
        });
        QTest::mouseClick(Control<QWidget>(Matrix, "btnRefresh"), Qt::LeftButton);
    }

    // The grid as rows of cells, headers included.
    static QStringList Grid(const TfrmMatrix* Matrix)
    {
        const TMatrixTable& t = Matrix->Table();
        QStringList rows;
        for (int r = 0; r < t.GridRowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < t.GridColCount(); ++c)
                cells << t.Cells(c, r);
            rows << cells.join(u'|');
        }
        return rows;
    }

    TfrmObject* m_owner = nullptr;
    QString m_db;
    QStringList m_messages;
};

TEST_F(MatrixWindow, Issue93_ColumnsOfTablesAndAnIndex)
{
    Select({m_db}, {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("ix_ba")});
    TfrmMatrix* matrix = Open();
    ASSERT_NE(matrix, nullptr) << m_messages.join(u'\n').toStdString();
    ChooseTab(matrix, 2);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
    const TMatrixTable& t = matrix->Table();
    ASSERT_EQ(t.DataColCount(), 3);
    QStringList columns;
    for (int c = 0; c < 3; ++c)
        columns << t.ColHeader(c).Second;
    // The index column stands with the tables in the list's order of the selection.
    EXPECT_EQ(columns.size(), 3);
    const int c1 = int(columns.indexOf(QStringLiteral("t1"))), c2 = int(columns.indexOf(QStringLiteral("t2"))),
              cx = int(columns.indexOf(QStringLiteral("ix_ba")));
    ASSERT_GE(c1, 0);
    ASSERT_GE(c2, 0);
    ASSERT_GE(cx, 0);
    EXPECT_EQ(t.ColHeader(cx).Type, otIndex);
    // id of two types: two rows; sorted by name and type.
    QStringList rows;
    for (int r = 0; r < t.DataRowCount(); ++r)
        rows << t.RowHeader(r).First + u' ' + t.RowHeader(r).Second;
    EXPECT_EQ(rows, (QStringList{QStringLiteral("a int(11)"), QStringLiteral("b int(11)"), QStringLiteral("id bigint(20)"),
                                 QStringLiteral("id int(11)")}));
    const auto mark = [&](int Row, int Col) { return t.Mark(Row, Col); };
    // The key column of each table is "◎" in its own column only.
    EXPECT_EQ(mark(3, c1), QStringLiteral("◎"));
    EXPECT_EQ(mark(0, c1), QStringLiteral("○"));
    EXPECT_EQ(mark(0, c2), QStringLiteral("◎"));
    EXPECT_EQ(mark(2, c2), QStringLiteral("○"));
    EXPECT_EQ(mark(3, c2), QString());
    // The index has its own columns, and no key mark (its table's key is id).
    EXPECT_EQ(mark(0, cx), QStringLiteral("○"));
    EXPECT_EQ(mark(1, cx), QStringLiteral("○"));
    EXPECT_EQ(mark(3, cx), QString());
}

TEST_F(MatrixWindow, Issue93_ReferencesAndTheServersErrors)
{
    // MySQL 8's usage tables, which MariaDB lacks: the server's errors.
    m_owner->SetVersion(800, 80013);
    Select({m_db}, {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("tr")});
    TfrmMatrix* matrix = Open();
    ASSERT_NE(matrix, nullptr);
    // 被参照 is the first tab: a table's query reads view_table_usage, which MariaDB lacks.
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("view_table_usage"), Qt::CaseInsensitive)) << m_messages[0].toStdString();
    ChooseTab(matrix, 1);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
    // Both tables' keys stand in one column PRIMARY; the trigger marks its table.
    QStringList grid = Grid(matrix);
    const QString t1 = QStringLiteral("t1|") + m_db + QStringLiteral("|○|○|");
    const QString t2 = QStringLiteral("t2|") + m_db + QStringLiteral("|○||");
    const QString tr = QStringLiteral("tr|") + m_db + QStringLiteral("|||○");
    ASSERT_EQ(grid.size(), 5) << grid.join(u'\n').toStdString();
    EXPECT_EQ(grid[0], QStringLiteral("||") + m_db + u'|' + m_db + u'|' + m_db);
    EXPECT_EQ(grid[1], QStringLiteral("||PRIMARY|ix_ba|t1"));
    EXPECT_EQ(grid.mid(2), (QStringList{t1, t2, tr})) << grid.join(u'\n').toStdString();
    EXPECT_EQ(matrix->Table().HeaderType(2, 1), otIndex);
    EXPECT_EQ(matrix->Table().HeaderType(4, 1), otTable);

    // With the view selected too, 最新 stops at the view with the server's error; the rows of the
    // objects before it in the list stay.
    auto* list = List();
    QTreeWidgetItem* view = nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == QStringLiteral("v"))
            view = list->topLevelItem(i);
    ASSERT_NE(view, nullptr);
    QStringList before;
    for (int i = 0; i < list->indexOfTopLevelItem(view); ++i)
        if (QStringList{QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("tr")}.contains(list->topLevelItem(i)->text(0)))
            before << list->topLevelItem(i)->text(0);
    const QRect rect = list->visualItemRect(view);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rect.topLeft() + QPoint(12, rect.height() / 2));
    m_messages.clear();
    {
        testsupport::DialogAnswers boxes([&](QWidget* Box) {
            m_messages << testsupport::MessageText(Box);
            testsupport::ClickButton(Box, QStringLiteral("OK"));
        });
        QTest::mouseClick(Control<QWidget>(matrix, "btnRefresh"), Qt::LeftButton);
    }
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("view_table_usage"), Qt::CaseInsensitive));
    grid = Grid(matrix);
    QStringList names;
    for (int r = 0; r < matrix->Table().DataRowCount(); ++r)
        names << matrix->Table().RowHeader(r).First;
    EXPECT_EQ(names, before);
}

// Each row as "name: database.name, …" of its marked columns, sorted.
QStringList Marked(const TfrmMatrix* Matrix)
{
    const TMatrixTable& t = Matrix->Table();
    QStringList marked;
    for (int r = 0; r < t.DataRowCount(); ++r) {
        QStringList cols;
        for (int c = 0; c < t.DataColCount(); ++c)
            if (!t.Mark(r, c).isEmpty())
                cols << t.ColHeader(c).First + u'.' + t.ColHeader(c).Second;
        cols.sort();
        marked << t.RowHeader(r).First + QStringLiteral(": ") + cols.join(QStringLiteral(", "));
    }
    marked.sort();
    return marked;
}

TEST_F(MatrixWindow, Issue109_RelationsFromTheStoredDefinitionsOfViewsAndRoutines)
{
    // A second database the definitions reach into, and a login database whose t1 and v are decoys.
    const QString other = m_database + QStringLiteral("_n");
    CreateDatabase(other);
    Admin(QStringLiteral("create table %1.t3 (id int, note varchar(10))").arg(Quoted(other)));
    Admin(QStringLiteral("create table %1.t1 (id int)").arg(Quoted(m_database)));
    Admin(QStringLiteral("create view %1.v as select id from %1.t1").arg(Quoted(m_database)));
    Admin(QStringLiteral("use ") + Quoted(m_db));
    Admin(QStringLiteral("create view vj as select t1.id, x.note from t1 join %1.t3 x on x.id = t1.a "
                         "where t1.b in (select a from t2)")
              .arg(Quoted(other)));
    Admin(QStringLiteral("create function f(n int) returns int deterministic return (select count(*) from t1 where id > n)"));
    Admin(QStringLiteral("create view vf as select f(a) as c from t2"));
    Admin(QStringLiteral("create procedure p(n int)\nbegin\n  -- from t9\n  insert into %1.t3 (id, note) "
                         "select id, 'p;' from t2 /* join vf */ where id > n;\n  update `t1` set a = n;\nend")
              .arg(Quoted(other)));
    const QString db = m_db + u'.';
    const QString t3 = other + QStringLiteral(".t3");

    // 被参照, the first tab: the views and the trigger on each table, the view calling f.
    Select({m_db}, {QStringLiteral("t1"), QStringLiteral("t2"), QStringLiteral("v"), QStringLiteral("f")});
    TfrmMatrix* matrix = Open();
    ASSERT_NE(matrix, nullptr);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
    QStringList expected = {
        "f: " + db + "vf",
        "t1: " + db + "tr, " + db + "v, " + db + "vj",
        "t2: " + db + "vf, " + db + "vj",
        "v: ",
    };
    EXPECT_EQ(Marked(matrix), expected);
    for (int c = 0; c < matrix->Table().DataColCount(); ++c) {
        const TMatrixHeader& h = matrix->Table().ColHeader(c);
        EXPECT_EQ(h.Type, h.Second == QStringLiteral("tr") ? otTrigger : otView) << h.Second.toStdString();
    }

    // 参照: what each view and the procedure read or change, tables and views told apart.
    Select({m_db}, {QStringLiteral("v"), QStringLiteral("vj"), QStringLiteral("vf"), QStringLiteral("p"),
                    QStringLiteral("f")});
    ChooseTab(matrix, 1);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
    expected = {
        "f: " + db + "t1",
        "p: " + db + "t1, " + db + "t2, " + t3,
        "v: " + db + "t1",
        "vf: " + db + "t2",
        "vj: " + db + "t1, " + db + "t2, " + t3,
    };
    EXPECT_EQ(Marked(matrix), expected);
    for (int c = 0; c < matrix->Table().DataColCount(); ++c)
        EXPECT_EQ(matrix->Table().ColHeader(c).Type, otTable);
}

TEST_F(MatrixWindow, Issue123_FirstRowStandsBelowTheColumnHeader)
{
    // One table: one row, its marks in the columns of its views and trigger, whose names make
    // the turned header taller than half the window's designed height.
    Admin(QStringLiteral("create view view_of_the_order_lines as select id from t1"));
    Select({m_db}, {QStringLiteral("t1")});
    TfrmMatrix* matrix = Open();
    ASSERT_NE(matrix, nullptr);
    ASSERT_EQ(matrix->Table().DataRowCount(), 1);
    auto* grid = Control<QTableView>(matrix, "grdMatrix");
    QHeaderView* header = grid->horizontalHeader();
    // The window as it opens: the first row's cells lie whole in the grid below the turned
    // header, and what stands at them is the grid, not the header.
    const auto firstRowShown = [&] {
        const QRect cell = grid->visualRect(grid->model()->index(0, 0));
        const QPoint at = grid->viewport()->mapTo(grid, cell.center());
        return header->geometry().bottom() < grid->viewport()->geometry().top()
               && grid->viewport()->rect().contains(cell) && grid->childAt(at) == grid->viewport();
    };
    EXPECT_TRUE(QTest::qWaitFor(firstRowShown, 2000))
        << "header " << header->geometry().top() << ".." << header->geometry().bottom() << ", grid cells "
        << grid->viewport()->geometry().top() << ".." << grid->viewport()->geometry().bottom() << " in a window of "
        << matrix->parentWidget()->height();
}

TEST_F(MatrixWindow, Issue123_GeneratedViewsAndRoutinesMarkEveryTableTheyName)
{
    // Views of 3 and 5 and more tables, routines with AS, in a database of their own that reaches
    // into another; the login database holds a table of each name as a decoy.
    const QString home = m_database + QStringLiteral("_g");
    const QString other = m_database + QStringLiteral("_h");
    CreateDatabase(home);
    CreateDatabase(other);
    const TDefinitionCases cases(home, other, 123);
    for (const QString& sql : cases.Setup(m_database))
        Admin(sql);
    Admin(QStringLiteral("use ") + Quoted(home));
    QStringList names;
    for (const TGeneratedObject& object : cases.Objects) {
        Admin(object.Create);
        names << object.Name;
    }
    // The server keeps a chain of joins nested in parentheses, one pair a join.
    EXPECT_NE(AdminValue(QStringLiteral("select count(*) from information_schema.views where table_schema = '%1' and "
                                        "view_definition like '%from ((((%'")
                             .arg(home)),
              QStringLiteral("0"));
    m_owner->ShowTree();

    // 参照: every table each view, procedure and function names, in the database it is in.
    Select({home}, names);
    TfrmMatrix* matrix = Open();
    ASSERT_NE(matrix, nullptr);
    ChooseTab(matrix, 1);
    EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
    QStringList expected;
    for (const TGeneratedObject& object : cases.Objects)
        expected << object.Name + QStringLiteral(": ") + object.Tables.join(QStringLiteral(", "));
    expected.sort();
    QString stored;
    for (const TGeneratedObject& object : cases.Objects)
        stored += QLatin1Char('\n') + object.Name + QStringLiteral(": ")
                  + AdminValue(object.Kind == QLatin1String("VIEW")
                                   ? QStringLiteral("select view_definition from information_schema.views where "
                                                    "table_schema = '%1' and table_name = '%2'")
                                         .arg(home, object.Name)
                                   : QStringLiteral("select routine_definition from information_schema.routines where "
                                                    "routine_schema = '%1' and routine_name = '%2'")
                                         .arg(home, object.Name));
    EXPECT_EQ(Marked(matrix), expected) << "as stored:" << stored.toStdString();

    // 被参照: the views that name each table, and those that call the function.
    const auto readers = [&](const QString& Qualified, bool Calls) {
        QStringList views;
        for (const TGeneratedObject& object : cases.Objects)
            if (object.Kind == QLatin1String("VIEW") && (Calls ? object.Calls : object.Tables).contains(Qualified))
                views << home + u'.' + object.Name;
        views.sort();
        return views.join(QStringLiteral(", "));
    };
    for (const QString& database : {home, other}) {
        SCOPED_TRACE(database.toStdString());
        QStringList objects;
        expected.clear();
        for (const QString& table : database == home ? QStringList{"t1", "t2", "t3", "t4", "t5", "t6"}
                                                     : QStringList{"u1", "u2", "u3"}) {
            objects << table;
            expected << table + QStringLiteral(": ") + readers(database + u'.' + table, false);
        }
        if (database == home) {
            objects << QStringLiteral("f0");
            expected << QStringLiteral("f0: ") + readers(home + QStringLiteral(".f0"), true);
        }
        expected.sort();
        Select({database}, objects);
        if (Control<QTabWidget>(matrix, "pagMatrix")->currentIndex() == 0)
            Refresh(matrix);
        else
            ChooseTab(matrix, 0);
        EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
        EXPECT_EQ(Marked(matrix), expected) << "as stored:" << stored.toStdString();
    }
}

TEST_F(MatrixWindow, Issue93_WorkbookFromTheTemplateAndTheClipboard)
{
    QStringList columns;
    for (int i = 1; i <= 128; ++i)
        columns << QStringLiteral("c%1 int").arg(i, 3, 10, QLatin1Char('0'));
    Admin(QStringLiteral("create table wide (") + columns.join(QStringLiteral(", ")) + u')');
    Select({m_db}, {QStringLiteral("t2"), QStringLiteral("wide")});
    TfrmMatrix* matrix = Open();
    ASSERT_NE(matrix, nullptr);
    ChooseTab(matrix, 2);
    const TMatrixTable& t = matrix->Table();
    ASSERT_EQ(t.GridRowCount(), 132);
    ASSERT_EQ(t.GridColCount(), 4);

    QTemporaryDir dir;
    // A template of two header rows and columns and one bordered block of 60 rows by 1 column:
    // what the tiling copies shows in the borders.
    const QString form = dir.filePath(QStringLiteral("form.xlsx"));
    {
        QProcess make;
        make.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-c"),
                    QStringLiteral("import sys, openpyxl\n"
                                   "from openpyxl.styles import Border, Side\n"
                                   "wb = openpyxl.Workbook(); ws = wb.active\n"
                                   "for r in range(1, 63):\n"
                                   "  for c in range(1, 4): ws.cell(r, c).border = Border(left=Side(style='thin'))\n"
                                   "wb.save(sys.argv[1])\n"),
                    form});
        ASSERT_TRUE(make.waitForFinished(60000));
        ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    }
    G_Option.ExcelMatrixRow = 60;
    G_Option.ExcelMatrixCol = 1;
    G_Option.ExcelFormMatrix = form;
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    const QString file = dir.filePath(QStringLiteral("m.xlsx"));
    const auto output = [&](const QString& File) {
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (qobject_cast<QFileDialog*>(Dialog)) {
                // The file dialog's own question before it replaces a file comes inside this answer.
                if (QFile::exists(File))
                    testsupport::AnswerModal([](QWidget* Box) {
                        auto* box = qobject_cast<QMessageBox*>(Box);
                        ASSERT_TRUE(box && box->button(QMessageBox::Yes));
                        box->button(QMessageBox::Yes)->click();
                    });
                testsupport::ChooseFile(Dialog, File);
                return;
            }
            m_messages << testsupport::MessageText(Dialog);
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        });
        m_messages.clear();
        Control<QAction>(matrix, "actExcel")->trigger();
    };
    output(file);
    EXPECT_EQ(m_messages, QStringList{QStringLiteral("ファイルが出力されました。")});
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import sys, openpyxl\n"
                             "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                             "for row in ws.iter_rows(min_row=1, max_row=%1, max_col=%2):\n"
                             "  print('\\t'.join('' if c.value is None else type(c.value).__name__ + ':' + str(c.value) for c in row))\n"
                             "for r, c in ((62, 3), (63, 3), (182, 3), (183, 3), (3, 4), (3, 5)):\n"
                             "  print('border', r, c, ws.cell(r, c).border.left.style)\n")
                  .arg(t.GridRowCount())
                  .arg(t.GridColCount()),
              file});
    ASSERT_TRUE(py.waitForFinished(60000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), t.GridRowCount() + 6);
    for (int r = 0; r < t.GridRowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < t.GridColCount(); ++c) {
            const QString text = r == 0 && c == 0 ? QStringLiteral("項目＼表") : t.Cells(c, r);
            cells << (text.isEmpty() ? QString() : QStringLiteral("str:") + text);
        }
        EXPECT_EQ(lines[r], cells.join(u'\t')) << "row " << r;
    }
    // 132 rows in blocks of 60: the block copied twice down; 4 columns, one a block: across twice.
    EXPECT_EQ(lines.mid(t.GridRowCount()),
              (QStringList{QStringLiteral("border 62 3 thin"), QStringLiteral("border 63 3 thin"),
                           QStringLiteral("border 182 3 thin"), QStringLiteral("border 183 3 None"),
                           QStringLiteral("border 3 4 thin"), QStringLiteral("border 3 5 None")}));

    // A workbook that cannot be read is left byte for byte, and nothing is saved.
    const QString broken = dir.filePath(QStringLiteral("broken.xlsx"));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a workbook");
    }
    output(broken);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_FALSE(m_messages[0].contains(QStringLiteral("ファイルが出力されました。")));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("not a workbook"));

    // The clipboard: every row, headers included, comma-separated as chosen in the question.
    G_Option.PasteDialog = true;
    G_Option.PasteColumn = 0;
    G_Option.PasteCompDialog = false;
    {
        testsupport::DialogAnswers answers([&](QWidget* Box) {
            Box->findChild<QCheckBox*>()->setChecked(true);
            testsupport::ClickButton(Box, QStringLiteral("Yes"));
        });
        Control<QAction>(matrix, "actCopy")->trigger();
        EXPECT_EQ(answers.Answered(), 1);
    }
    const QStringList copied = QApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(copied.size(), t.GridRowCount());
    for (int r = 0; r < t.GridRowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < t.GridColCount(); ++c)
            cells << t.Cells(c, r);
        EXPECT_EQ(copied[r], cells.join(u',')) << "row " << r;
    }
}

TEST(MatrixQueries, Issue93_RelationQueriesAsWritten)
{
    EXPECT_EQ(MatrixRelationQuery(TMatrixView::References, otView).toStdString(),
              " select v.table_schema,       v.table_name,       t.table_type from    information_schema.view_table_usage v"
              " inner join    information_schema.tables t on binary v.table_schema = binary t.table_schema and binary v.table_name = "
              "binary t.table_name where v.view_schema = :VIEW_SCHEMA and  v.view_name = :VIEW_NAME");
    EXPECT_EQ(MatrixRelationQuery(TMatrixView::Referenced, otTable).toStdString(),
              " select view_schema,       view_name,       'VIEW'  from    information_schema.view_table_usage where "
              "table_schema = :TABLE_SCHEMA and  table_name = :TABLE_NAME union all select trigger_schema,       "
              "trigger_name,       'TRIGGER'  from    information_schema.triggers where event_object_schema = "
              ":TABLE_SCHEMA and  event_object_table = :TABLE_NAME");
    EXPECT_EQ(MatrixRelationQuery(TMatrixView::Referenced, otView).toStdString(),
              " select view_schema,       view_name,       'VIEW' from    information_schema.view_table_usage where "
              "table_schema = :TABLE_SCHEMA and  table_name = :TABLE_NAME");
    EXPECT_EQ(MatrixRelationQuery(TMatrixView::Referenced, otFunction).toStdString(),
              " select table_schema,       table_name,       'VIEW'  from    information_schema.view_routine_usage where "
              "specific_schema = :SPECIFIC_SCHEMA and  specific_name = :SPECIFIC_NAME");
    EXPECT_TRUE(MatrixRelationQuery(TMatrixView::References, otProcedure).isEmpty());
    EXPECT_TRUE(MatrixRelationQuery(TMatrixView::Columns, otTable).isEmpty());
}

}  // namespace
