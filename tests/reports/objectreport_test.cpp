/*
 * Runs the Excel reports of a connection window against a real server and reads the written
 * workbooks back to check sheets, cells and messages. A test typically writes a template and a
 * definition, creates objects in a second database, selects them in the object list through
 * OpenOn, and starts the report through Run, which answers the dialogs. Definitions have to be
 * written before OpenOn, because it rebuilds the report menu from them. The data folder, the
 * report folder and the tree options are program-wide settings, so the fixture redirects them for
 * each test.
 */
#include "connections/fobjectfixture.h"

#include "connections/objectwindows.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "core/xlsdef.h"
#include "core/xlsobjectlist.h"
#include "editors/table/ftable.h"
#include "editors/view/fview.h"
#include "platform/xlsxworkbook.h"
#include "reports/xlsxreadback.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vllistview.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

using testsupport::CellText;
using testsupport::Control;
using testsupport::ReadBackWorkbook;

namespace {

// A connection window on the sandbox with a data folder of its own (the definitions and their
// templates) and a second database holding the reported objects; reports are chosen from the
// connection window's report menu and their files named in the save dialog.
class ObjectReportTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        // The window classes register the functions that fill a sheet for a table or a view. One
        // test below looks up and replaces the entry of "TfrmTable", so it has to exist by then.
        TfrmTable::Register();
        TfrmView::Register();
        ObjectWindowTest::SetUp();
        // The base SetUp can skip or fail, for which a return is needed here: an early end there
        // does not stop this function by itself.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_data.isValid());
        ASSERT_TRUE(m_out.isValid());
        m_savedDataDir = G_sDataDir;
        // The trailing slash matters, because paths are built by plain appending, as in G_sDataDir
        // + "xlsdef/".
        G_sDataDir = m_data.path() + QLatin1Char('/');
        m_savedExcelDir = G_Option.ExcelDir;
        G_Option.ExcelDir = m_out.path() + u'/';
        if (G_Option.ExcelExt.isEmpty())
            G_Option.ExcelExt = QStringLiteral(".xlsx");
        ShowEveryNode();
        G_Option.TreeSort = 0;
        G_Option.TreeData = false;
        G_Option.Find = false;
        // The second name derives from the fixture's own database, so that objects of the same
        // name can stand in both without clashing.
        m_db2 = m_database + QStringLiteral("_r");
        CreateDatabase(m_db2);
    }
    void TearDown() override
    {
        // A commit ends any transaction a window still has open; in MySQL and MariaDB such a
        // transaction keeps metadata locks on the tables it has read, and a drop would wait for
        // them. m_main can be null when SetUp ended early.
        for (TfrmObject* form : m_main ? m_main->ConnectionWindows() : QList<TfrmObject*>())
            form->ExecuteSQL(QStringLiteral("commit"));
        // A null string means SetUp ended before it saved the folder, so there is nothing to put
        // back.
        if (!m_savedDataDir.isNull())
            G_sDataDir = m_savedDataDir;
        G_Option.ExcelDir = m_savedExcelDir;
        ObjectWindowTest::TearDown();
    }

    /// A template whose active sheet "form" holds Mark at Cell (0-based) and nothing else.
    QString Template(const QString& Name, int Row = 0, int Col = 0, const QString& Mark = QString())
    {
        QDir().mkpath(G_sDataDir + QStringLiteral("xlsdef"));
        platform::XlsxWorkbook book;
        book.createNew(QStringLiteral("form"));
        // Row and Col count from 0 here, while the definitions count from 1: (2, 7) is cell H3.
        if (!Mark.isEmpty())
            book.writeText(0, Row, Col, Mark);
        QString error;
        const QString path = G_sDataDir + QStringLiteral("xlsdef/") + Name;
        EXPECT_TRUE(book.save(path, &error)) << error.toStdString();
        return path;
    }
    // BodyTop is a sheet row counted from 1, so 3 puts the first object's first line in row 3. An
    // empty XlsFile means that no template is used.
    static TXlsDefinition Definition(const QString& Type, int OutputType, const QString& XlsFile, int BodyTop = 0,
                                     int BodyCount = 0)
    {
        TXlsDefinition d;
        d.Type = Type;
        d.OutputType = OutputType;
        d.XlsFile = XlsFile;
        d.BodyTop = BodyTop;
        d.BodyCount = BodyCount;
        return d;
    }
    // The comment goes into the statement between plain quotes, so it must not contain a quote
    // itself.
    void Table(const QString& Schema, const QString& Name, const QString& Comment = QString())
    {
        Admin(QStringLiteral("create table %1.%2 (a int) comment '%3'").arg(Quoted(Schema), Quoted(Name), Comment));
    }
    /// Opens the connection window (its menu is built from the definitions written so far),
    /// shows Path's objects and selects those For accepts.
    void OpenOn(const QStringList& Path, const std::function<bool(QTreeWidgetItem*)>& For)
    {
        // This comes before OpenWindow so that a new window finds the current definitions. A
        // second call in the same test keeps the window that is already open.
        m_main->SetReportList();
        if (!w) {
            w = OpenWindow();
            // Esc reaches the run only while the program has the active window; the main
            // window's first activation offers a logon.
            EXPECT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
            m_main->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(m_main.get()));
        }
        ShowNode(w, Path);
        List()->clearSelection();
        // Each row is set explicitly, to selected or not, so the outcome does not depend on what
        // showing the node selected.
        for (int i = 0; i < List()->topLevelItemCount(); ++i)
            List()->topLevelItem(i)->setSelected(For(List()->topLevelItem(i)));
    }
    TvlListView* List() { return Control<TvlListView>(w, "lstObject"); }
    QMenu* ReportMenu() { return Control<QMenu>(w, "mnuReport"); }
    /// The list's enabling as a click on a row sets it.
    void Refresh()
    {
        // The signal is emitted without a mouse event, so the handlers run but the selection stays
        // as the test made it. Which row is passed does not depend on the selection; with an empty
        // list nothing is emitted.
        if (List()->topLevelItemCount() > 0)
            emit List()->itemClicked(List()->topLevelItem(0), 0);
    }
    QAction* Item(const QString& Name)
    {
        // The refresh comes first so that the returned action's enabled state matches the current
        // selection.
        Refresh();
        for (QAction* a : ReportMenu()->actions())
            if (a->text() == Name)
                return a;
        ADD_FAILURE() << "no report item " << Name.toStdString();
        return nullptr;
    }
    /// Clicks report Name; the file (or folder) dialog is answered with Output, every message box
    /// with OK. Returns the boxes' texts.
    QStringList Run(const QString& Name, const QString& Output)
    {
        // A missing item has already been reported as a failure by Item; the empty list then makes
        // the caller's comparison fail too instead of crashing.
        QAction* item = Item(Name);
        if (!item)
            return {};
        EXPECT_TRUE(ReportMenu()->isEnabled());
        EXPECT_TRUE(item->isEnabled());
        QStringList texts;
        // The answers have to be in place before trigger(), which returns only after the report's
        // dialogs are closed. A file dialog leaves the handler early, so its text never appears
        // among the returned messages.
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (qobject_cast<QFileDialog*>(Dialog)) {
                testsupport::ChooseFile(Dialog, Output);
                return;
            }
            texts << testsupport::MessageText(Dialog);
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        });
        item->trigger();
        return texts;
    }
    static QJsonObject Sheet(const QJsonObject& Book, const QString& Title)
    {
        // Titles are compared with regard to case, which tells "VIEW.s" from "VIEW.S". After a
        // failure the empty object lets the remaining checks of the test go on.
        for (const QJsonValue& s : Book.value(QStringLiteral("sheets")).toArray())
            if (s.toObject().value(QStringLiteral("title")) == Title)
                return s.toObject();
        ADD_FAILURE() << "no sheet " << Title.toStdString();
        return {};
    }
    static QStringList Titles(const QJsonObject& Book)
    {
        // The order is that of the workbook's tabs, and several tests depend on it.
        QStringList titles;
        for (const QJsonValue& s : Book.value(QStringLiteral("sheets")).toArray())
            titles << s.toObject().value(QStringLiteral("title")).toString();
        return titles;
    }
    QString Out(const QString& Name) const { return m_out.path() + u'/' + Name; }
    QString Times(const QString& Table, const char* Column)
    {
        // The cast makes the server format the time as text, so it can be compared directly with
        // the text in a cell, without a conversion on the client.
        return AdminValue(QStringLiteral("select cast(%1 as char) from information_schema.tables where table_schema = '%2' and "
                                         "table_name = '%3'")
                              .arg(QString::fromLatin1(Column), m_db2, Table));
    }

    QTemporaryDir m_data;
    QTemporaryDir m_out;
    QString m_savedDataDir;
    QString m_savedExcelDir;
    QString m_db2;
    TfrmObject* w = nullptr;
};

QString Done(const QString& RepName)
{
    return RepName + QStringLiteral(" の出力が完了しました。");
}

}  // namespace

// 25 tables need two blocks of 20: objects 1 to 20 fill rows 3 to 22, and objects 21 to 25 fill
// rows 23 to 27 of a copied block.
TEST_F(ObjectReportTest, Issue91_ObjectListRepeatsTheBodyBlockPerTwentyObjects)
{
    // Row 3 to 22 is the block of 20 objects; its mark in column H shows where copies landed.
    Template(QStringLiteral("list.xlsx"), 2, 7, QStringLiteral("mark"));
    TXlsDefinition d = Definition(QStringLiteral("OBJECT"), 0, QStringLiteral("list.xlsx"), 3, 20);
    // Each entry names a field, then its row and column counted from 1. Header positions count
    // from the top of the sheet, body positions from the object's first row: CDATE at (1, 4) is D3
    // for the first object.
    d.Blocks[xbHeader] = {{"OBJECTTYPE", 1, 1}, {"SCHEMA", 1, 2}};
    d.Blocks[xbBody] = {{"SEQ", 1, 1}, {"OBJECTNAME", 1, 2}, {"SCHEMA", 1, 3}, {"CDATE", 1, 4}, {"COMMENT", 1, 6}};
    WriteXlsDefinition(QStringLiteral("一覧"), d);
    // a_b and axb: "_" in a pattern would match both, and each would take the other's comment.
    Table(m_db2, QStringLiteral("axb"), QStringLiteral("of axb"));
    Table(m_db2, QStringLiteral("a_b"), QStringLiteral("of a_b"));
    for (int i = 1; i <= 23; ++i)
        Table(m_db2, QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')));
    OpenOn({m_db2, QStringLiteral("TABLE")}, [](QTreeWidgetItem*) { return true; });
    ASSERT_EQ(List()->topLevelItemCount(), 25);

    // The file is named without an extension and read back below as list.xlsx, so this also checks
    // that the extension is added. The selection is empty after a complete run.
    EXPECT_EQ(Run(QStringLiteral("一覧"), Out(QStringLiteral("list"))), QStringList{Done(QStringLiteral("一覧"))});
    EXPECT_TRUE(List()->selectedItems().isEmpty());
    EXPECT_EQ(G_Option.ExcelDir, m_out.path() + u'/');
    const QJsonObject book = ReadBackWorkbook(Out(QStringLiteral("list.xlsx")));
    EXPECT_EQ(Titles(book), QStringList{QStringLiteral("TABLE.") + m_db2});
    const QJsonObject s = Sheet(book, QStringLiteral("TABLE.") + m_db2);
    EXPECT_EQ(CellText(s, "A1"), "s:TABLE");
    EXPECT_EQ(CellText(s, "B1"), "s:" + m_db2);
    // Sorted by name: a_b, axb, t01 ... t23; the second block starts at row 23 with object 21.
    EXPECT_EQ(CellText(s, "H3"), "s:mark");
    EXPECT_EQ(CellText(s, "H23"), "s:mark");
    // Row 43 would begin a third block (3 + 2 * 20); an empty cell shows that no surplus copy was
    // made.
    EXPECT_EQ(CellText(s, "H43"), "");
    EXPECT_EQ(CellText(s, "A3"), "n:1");
    EXPECT_EQ(CellText(s, "B3"), "s:a_b");
    EXPECT_EQ(CellText(s, "F3"), "s:of a_b");
    EXPECT_EQ(CellText(s, "D3"), "s:" + Times(QStringLiteral("a_b"), "create_time"));
    EXPECT_EQ(CellText(s, "B4"), "s:axb");
    EXPECT_EQ(CellText(s, "F4"), "s:of axb");
    EXPECT_EQ(CellText(s, "C4"), "s:" + m_db2);
    // The numbering runs on across blocks. Object 21 is t19, because a_b and axb come before t01.
    EXPECT_EQ(CellText(s, "A23"), "n:21");
    EXPECT_EQ(CellText(s, "B23"), "s:t19");
    EXPECT_EQ(CellText(s, "B27"), "s:t23");
    EXPECT_EQ(CellText(s, "B28"), "");
    EXPECT_EQ(s.value(QStringLiteral("selection")).toString(), QStringLiteral("A1"));
}

// A sheet name holds 31 characters and a workbook takes names without regard to case: long
// schema names and schemas differing only in case still get a sheet each, each with its objects.
TEST_F(ObjectReportTest, ObjectListSheetsOfLongAndCaseTwinSchemasAreCutAndNumbered)
{
    // The two names differ only in their last digit, which is lost when the title is cut, so both
    // lead to the same sheet name.
    const QString longA = QStringLiteral("reporting_schema_of_the_sales_department_2025");
    const QString longB = QStringLiteral("reporting_schema_of_the_sales_department_2026");
    const auto entry = [](const char* Type, const QString& Schema, const char* Name) {
        TObjectListEntry e;
        e.Type = QString::fromLatin1(Type);
        e.Schema = Schema;
        e.Name = QString::fromLatin1(Name);
        return e;
    };
    const QList<TObjectListEntry> entries{entry("TABLE", longA, "ta"), entry("TABLE", longB, "tb"),
                                          entry("VIEW", "s", "vs"), entry("VIEW", "S", "vS")};
    // The writer is called directly with entries made up here, so no such schemas need to exist on
    // the server. With BodyTop 1 and no template, the first object's name lands in A1.
    TXlsDefinition d = Definition(QStringLiteral("OBJECT"), 0, QString(), 1, 50);
    d.Blocks[xbBody] = {{"OBJECTNAME", 1, 1}};
    QString error;
    ASSERT_TRUE(WriteObjectListWorkbook(d, GroupObjectListEntries(entries), Out(QStringLiteral("long.xlsx")), &error))
        << error.toStdString();

    const QJsonObject book = ReadBackWorkbook(Out(QStringLiteral("long.xlsx")));
    // "TABLE." takes 6 of the 31 characters and leaves 25 for the schema. The twin gives up its
    // last five for "_0001", which makes 26 + 5 = 31 again. "VIEW.S" has six characters, so only
    // "V" remains in front of the number.
    const QString a = QStringLiteral("TABLE.") + longA.left(25);
    const QString b = a.chopped(5) + QStringLiteral("_0001");
    // The one-sheet-per-object rule: a later twin keeps its text less the last five characters.
    EXPECT_EQ(Titles(book), (QStringList{b, "VIEW.s", "V_0001", a}));
    EXPECT_EQ(CellText(Sheet(book, a), "A1"), "s:ta");
    EXPECT_EQ(CellText(Sheet(book, b), "A1"), "s:tb");
    EXPECT_EQ(CellText(Sheet(book, QStringLiteral("V_0001")), "A1"), "s:vS");
}

TEST_F(ObjectReportTest, Issue91_ObjectListGroupsByTypeAndSchemaWithTwoRowsPerObject)
{
    Template(QStringLiteral("list2.xlsx"));
    TXlsDefinition d = Definition(QStringLiteral("OBJECT"), 0, QStringLiteral("list2.xlsx"), 3, 10);
    d.Blocks[xbHeader] = {{"OBJECTTYPE", 1, 1}};
    // CDATE and UDATE have row 2, so an object takes two rows: t1 stands in rows 3 and 4, t2 in
    // rows 5 and 6.
    d.Blocks[xbBody] = {{"OBJECTNAME", 1, 1}, {"CDATE", 2, 1}, {"UDATE", 2, 2}};
    WriteXlsDefinition(QStringLiteral("list2"), d);
    Table(m_db2, QStringLiteral("t1"));
    Table(m_db2, QStringLiteral("t2"));
    Admin(QStringLiteral("create view %1.v1 as select 1 as a").arg(Quoted(m_db2)));
    Admin(QStringLiteral("create procedure %1.p1() select 1").arg(Quoted(m_db2)));
    OpenOn({m_db2}, [](QTreeWidgetItem*) { return true; });
    ASSERT_EQ(List()->topLevelItemCount(), 4);

    EXPECT_EQ(Run(QStringLiteral("list2"), Out(QStringLiteral("two.xlsx"))), QStringList{Done(QStringLiteral("list2"))});
    const QJsonObject book = ReadBackWorkbook(Out(QStringLiteral("two.xlsx")));
    // Groups PROCEDURE, TABLE, VIEW: the second and third in front of the first.
    EXPECT_EQ(Titles(book), QStringList({"TABLE." + m_db2, "VIEW." + m_db2, "PROCEDURE." + m_db2}));
    const QJsonObject tables = Sheet(book, "TABLE." + m_db2);
    EXPECT_EQ(CellText(tables, "A1"), "s:TABLE");
    EXPECT_EQ(CellText(tables, "A3"), "s:t1");
    EXPECT_EQ(CellText(tables, "A4"), "s:" + Times(QStringLiteral("t1"), "create_time"));
    EXPECT_EQ(CellText(tables, "A5"), "s:t2");
    EXPECT_EQ(CellText(tables, "A6"), "s:" + Times(QStringLiteral("t2"), "create_time"));
    EXPECT_EQ(CellText(tables, "A7"), "");
    // A routine never altered: its last change equals its creation and stays out.
    const QJsonObject routines = Sheet(book, "PROCEDURE." + m_db2);
    EXPECT_EQ(CellText(routines, "A1"), "s:PROCEDURE");
    EXPECT_EQ(CellText(routines, "A3"), "s:p1");
    // The creation time is only checked for presence, because Times reads
    // information_schema.tables, which has no routines.
    EXPECT_FALSE(CellText(routines, "A4").isEmpty());
    EXPECT_EQ(CellText(routines, "B4"), "");
    EXPECT_EQ(CellText(Sheet(book, "VIEW." + m_db2), "A3"), "s:v1");
}

// A system-versioned table's row carries its times and comment as any table's does.
TEST_F(ObjectReportTest, Issue123_SystemVersionedTableRowHasItsTimesAndComment)
{
    Template(QStringLiteral("list3.xlsx"));
    TXlsDefinition d = Definition(QStringLiteral("OBJECT"), 0, QStringLiteral("list3.xlsx"), 3, 10);
    d.Blocks[xbBody] = {{"OBJECTNAME", 1, 1}, {"CDATE", 1, 2}, {"COMMENT", 1, 3}};
    WriteXlsDefinition(QStringLiteral("list3"), d);
    Admin(QStringLiteral("create table %1.hist (id int) comment 'kept history' with system versioning").arg(Quoted(m_db2)));
    // The same table name in the other database carries another comment, so a lookup that ignored
    // the schema could put 'decoy' into C3.
    Admin(QStringLiteral("create table %1.hist (id int) comment 'decoy'").arg(Quoted(m_database)));
    OpenOn({m_db2, QStringLiteral("TABLE")}, [](QTreeWidgetItem*) { return true; });
    ASSERT_EQ(List()->topLevelItemCount(), 1);

    EXPECT_EQ(Run(QStringLiteral("list3"), Out(QStringLiteral("hist"))), QStringList{Done(QStringLiteral("list3"))});
    const QJsonObject s = Sheet(ReadBackWorkbook(Out(QStringLiteral("hist.xlsx"))), "TABLE." + m_db2);
    EXPECT_EQ(CellText(s, "A3"), "s:hist");
    EXPECT_EQ(CellText(s, "B3"), "s:" + Times(QStringLiteral("hist"), "create_time"));
    EXPECT_EQ(CellText(s, "C3"), "s:kept history");
}

// For a TABLE definition, output type 0 writes a workbook per object, so the dialog asks for a
// folder and the files take the objects' names.
TEST_F(ObjectReportTest, Issue91_OneWorkbookPerTableOrViewCountsTheOthers)
{
    Template(QStringLiteral("def.xlsx"));
    TXlsDefinition d = Definition(QStringLiteral("TABLE"), 0, QStringLiteral("def.xlsx"), 3, 1);
    d.Blocks[xbHeader] = {{"TABLENAME", 1, 1}};
    WriteXlsDefinition(QStringLiteral("per"), d);
    Table(m_db2, QStringLiteral("t1"));
    Table(m_db2, QStringLiteral("t2"));
    Admin(QStringLiteral("create view %1.v1 as select 1 as a").arg(Quoted(m_db2)));
    Admin(QStringLiteral("create procedure %1.p1() select 1").arg(Quoted(m_db2)));
    // An empty t1.xlsx already lies in the folder. The report must not overwrite it, so table t1
    // goes to t101.xlsx, the name with "01" added.
    QFile taken(Out(QStringLiteral("t1.xlsx")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    OpenOn({m_db2}, [](QTreeWidgetItem*) { return true; });
    ASSERT_EQ(List()->topLevelItemCount(), 4);

    const QStringList texts = Run(QStringLiteral("per"), m_out.path());
    // Three files are written, for t1, t2 and v1. The procedure is counted as not applicable
    // (対象外), not as an error.
    EXPECT_EQ(texts, QStringList{QStringLiteral("per の出力を終了しました。\n出力: 3 件\nエラー: 0 件\n対象外: 1 件\n未処理: 0 件")});
    QStringList files = QDir(m_out.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, QStringList({"t1.xlsx", "t101.xlsx", "t2.xlsx", "v1.xlsx"}));
    EXPECT_EQ(CellText(testsupport::ActiveSheet(ReadBackWorkbook(Out(QStringLiteral("t101.xlsx")))), "A1"), "s:t1");
    EXPECT_TRUE(List()->selectedItems().isEmpty());
}

TEST_F(ObjectReportTest, Issue91_OneSheetPerObjectNamesSheetsUniquelyAndDropsTheTemplate)
{
    QStringList unique;
    // "A.T" equals "a.t" apart from case and is shorter than the five characters it has to give
    // up, so only "_0001" remains. The slash in "b/c.d" is dropped because Excel does not allow it
    // in a sheet name.
    ASSERT_TRUE(UniqueSheetNames({"a.t", "A.T", "b/c.d"}, &unique));
    EXPECT_EQ(unique, QStringList({"a.t", "_0001", "bc.d"}));

    // m_db2 ends in "_r", so the upper-case name always differs from it, and the two sheet names
    // differ in nothing but case.
    const QString upper = m_db2.toUpper();
    CreateDatabase(upper);
    Template(QStringLiteral("sheet.xlsx"));
    TXlsDefinition d = Definition(QStringLiteral("TABLE"), 1, QStringLiteral("sheet.xlsx"), 3, 1);
    d.Blocks[xbHeader] = {{"SCHEMA", 1, 1}, {"TABLENAME", 1, 2}};
    WriteXlsDefinition(QStringLiteral("sheets"), d);
    Table(m_db2, QStringLiteral("t"));
    Table(upper, QStringLiteral("T"));
    // With this sort the tree has the object type at the top, so one list shows the tables of
    // several schemas. Column 1 then holds the schema, by which the rows of the two test databases
    // are picked.
    G_Option.TreeSort = 1;
    OpenOn({QStringLiteral("TABLE")}, [&](QTreeWidgetItem* row) { return row->text(1) == m_db2 || row->text(1) == upper; });
    ASSERT_EQ(List()->selectedItems().size(), 2);

    EXPECT_EQ(Run(QStringLiteral("sheets"), Out(QStringLiteral("sheets"))), QStringList{Done(QStringLiteral("sheets"))});
    const QJsonObject book = ReadBackWorkbook(Out(QStringLiteral("sheets.xlsx")));
    // Listed by schema in the server's order: the upper-case schema may come first.
    const bool upperFirst = List()->findItems(QStringLiteral("T"), Qt::MatchExactly).value(0)
                            && List()->indexOfTopLevelItem(List()->findItems(QStringLiteral("T"), Qt::MatchExactly)[0])
                                   < List()->indexOfTopLevelItem(List()->findItems(QStringLiteral("t"), Qt::MatchExactly)[0]);
    const QString first = upperFirst ? upper + QStringLiteral(".T") : m_db2 + QStringLiteral(".t");
    const QString second = (upperFirst ? m_db2 + QStringLiteral(".t") : upper + QStringLiteral(".T")).chopped(5) + "_0001";
    // Exactly two titles also show that the template's own sheet "form" is gone from the result.
    EXPECT_EQ(Titles(book), QStringList({first, second}));
    EXPECT_EQ(CellText(Sheet(book, first), "B1"), upperFirst ? "s:T" : "s:t");
    EXPECT_EQ(CellText(Sheet(book, second), "B1"), upperFirst ? "s:t" : "s:T");
}

TEST_F(ObjectReportTest, Issue91_EscBetweenObjectsSavesTheSheetsDoneAndSaysTheRunStopped)
{
    Template(QStringLiteral("sheet.xlsx"));
    TXlsDefinition d = Definition(QStringLiteral("TABLE"), 1, QStringLiteral("sheet.xlsx"), 3, 1);
    d.Blocks[xbHeader] = {{"TABLENAME", 1, 1}};
    WriteXlsDefinition(QStringLiteral("sheets"), d);
    for (const char* t : {"t1", "t2", "t3", "t4"})
        Table(m_db2, QString::fromLatin1(t));
    // The table's writer as registered, with Esc pressed once the second sheet is filled.
    const TObjectWindowClass real = *FindObjectWindowClass(QStringLiteral("TfrmTable"));
    TObjectWindowClass pressing = real;
    int filled = 0;
    // The replacement calls the real writer first and presses Esc afterwards, so the second sheet
    // is complete when the run notices the key. The comparison with 2 makes it a single key press.
    pressing.GetExcelSheet = [&](TfrmObject& Owner, const QString& RepName, const QString& Database,
                                 const QString& ObjectName, platform::XlsxWorkbook& Book, int Sheet) {
        real.GetExcelSheet(Owner, RepName, Database, ObjectName, Book, Sheet);
        if (++filled == 2)
            QTest::keyClick(List(), Qt::Key_Escape);
    };
    // The registration holds for the whole program. It is put back right after the run, before the
    // checks, because the lambda refers to local variables of this test.
    RegisterObjectWindowClass(QStringLiteral("TfrmTable"), pressing);
    OpenOn({m_db2, QStringLiteral("TABLE")}, [](QTreeWidgetItem*) { return true; });
    ASSERT_EQ(List()->topLevelItemCount(), 4);
    // The names are read before the run, in list order, which is the order in which the sheets are
    // expected.
    const QString first = List()->topLevelItem(0)->text(0);
    const QString second = List()->topLevelItem(1)->text(0);

    const QStringList texts = Run(QStringLiteral("sheets"), Out(QStringLiteral("esc.xlsx")));
    RegisterObjectWindowClass(QStringLiteral("TfrmTable"), real);
    // Two of four tables are written and two remain unprocessed (未処理). Only those two stay
    // selected, as the checks at the end confirm.
    EXPECT_EQ(texts, QStringList{QStringLiteral("sheets の出力を中断しました。\n出力: 2 件\nエラー: 0 件\n対象外: 0 件\n未処理: 2 件")});
    const QJsonObject book = ReadBackWorkbook(Out(QStringLiteral("esc.xlsx")));
    EXPECT_EQ(Titles(book), QStringList({m_db2 + u'.' + first, m_db2 + u'.' + second}));
    EXPECT_EQ(CellText(Sheet(book, m_db2 + u'.' + second), "A1"), "s:" + second);
    EXPECT_EQ(List()->selectedItems().size(), 2);
    EXPECT_FALSE(List()->topLevelItem(1)->isSelected());
    EXPECT_TRUE(List()->topLevelItem(2)->isSelected());
}

TEST_F(ObjectReportTest, Issue91_BothMenusListTheDefinitionsInNameOrderWithTheirTags)
{
    Template(QStringLiteral("x.xlsx"));
    WriteXlsDefinition(QStringLiteral("b"), Definition(QStringLiteral("TABLE"), 1, QStringLiteral("x.xlsx"), 3, 1));
    WriteXlsDefinition(QStringLiteral("A"), Definition(QStringLiteral("VIEW"), 0, QStringLiteral("x.xlsx"), 3, 1));
    WriteXlsDefinition(QStringLiteral("c"), Definition(QStringLiteral("OBJECT"), 1, QStringLiteral("x.xlsx"), 3, 1));
    // The file breaks off inside a tag and cannot be parsed. It must still appear in the menus,
    // with tag 0.
    QFile broken(G_sDataDir + QStringLiteral("xlsdef/D.def"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<VLDOC VLDOC-VERSION=\"2\"><XLSDEF TYPE=\"TABLE\" ");
    broken.close();
    Table(m_db2, QStringLiteral("t1"));
    Admin(QStringLiteral("create procedure %1.p1() select 1").arg(Quoted(m_db2)));
    OpenOn({m_db2}, [](QTreeWidgetItem* row) { return row->text(0) == QLatin1String("p1"); });

    const auto listing = [](const QList<QAction*>& Items) {
        QStringList texts;
        for (const QAction* a : Items)
            texts << a->text() + u':' + QString::number(a->property("Tag").toInt());
        return texts;
    };
    // The order ignores case: A, b, c, D. Tag 1 stands for a workbook per object, tag 2 for a
    // sheet per object. An OBJECT definition gets 0 whatever its output type, which is why c is
    // given type 1 here.
    const QStringList expected({"A:1", "b:2", "c:0", "D:0"});
    EXPECT_EQ(listing(m_main->ReportItems()), expected);
    Refresh();
    EXPECT_EQ(listing(ReportMenu()->actions()), expected);
    const QList<QAction*> all = Control<QMenu>(m_main.get(), "mnuReportMenu")->actions();
    // The four definitions are followed by two fixed entries, which must survive each rebuild of
    // the menu.
    ASSERT_EQ(all.size(), 6);
    EXPECT_EQ(all[4]->objectName(), QStringLiteral("mnuTB2"));
    EXPECT_EQ(all[5]->objectName(), QStringLiteral("actToolReportSetup"));
    // A procedure alone: only the object lists can run.
    EXPECT_TRUE(ReportMenu()->isEnabled());
    QStringList enabled;
    for (const QAction* a : ReportMenu()->actions())
        enabled << QString::number(a->isEnabled());
    // A and b need a table or a view and are disabled; c and D carry tag 0 and stay enabled.
    EXPECT_EQ(enabled, QStringList({"0", "0", "1", "1"}));
    List()->clearSelection();
    Refresh();
    EXPECT_FALSE(ReportMenu()->isEnabled());

    // The definition editor rebuilds both menus when it closes.
    WriteXlsDefinition(QStringLiteral("0new"), Definition(QStringLiteral("TABLE"), 0, QStringLiteral("x.xlsx"), 3, 1));
    // The editor warns of the broken file before it shows.
    bool came = false;
    {
        // Two kinds of dialog arrive here. The editor is recognized by its object name and closed
        // through its own exit action; any other dialog is a message that gets OK. The flag proves
        // that the editor really opened.
        testsupport::DialogAnswers answers([&came](QWidget* Dialog) {
            if (Dialog->objectName() == QLatin1String("frmXLSSetup")) {
                came = true;
                Control<QAction>(Dialog, "actExit")->trigger();
            } else {
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            }
        });
        Control<QAction>(m_main.get(), "actToolReportSetup")->trigger();
    }
    EXPECT_TRUE(came);
    // Both menus are checked without calling SetReportList or OpenOn again, so only the closing of
    // the editor can have brought the new item in. Tag 1 fits its type TABLE with output type 0.
    EXPECT_EQ(listing(m_main->ReportItems()).value(0), QStringLiteral("0new:1"));
    EXPECT_EQ(listing(ReportMenu()->actions()).value(0), QStringLiteral("0new:1"));
}
