// The definition workbooks of the table and view windows against the sandbox: report entries
// chosen from the windows' menus by clicks, the save dialog answered, the workbook read back by
// python3-openpyxl; and the class entries of the connection window's report run.
#include "editors/table/tablewindowfixture.h"

#include "connections/objectwindows.h"
#include "core/vlconst.h"
#include "core/vlsub.h"
#include "core/xlsdef.h"
#include "editors/table/ftable.h"
#include "editors/view/fview.h"
#include "platform/xlsxworkbook.h"
#include "reports/xlsxreadback.h"
#include "support/control.h"
#include "ui/vlgrid.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

using testsupport::Control;

namespace {

const auto ReadBack = testsupport::ReadBackWorkbook;
const auto Active = testsupport::ActiveSheet;
const auto Cell = testsupport::CellText;

TXlsDefItem Item(const char* Keyword, int Row, int Col)
{
    return {QString::fromLatin1(Keyword), Row, Col};
}

class DefinitionReportTest : public TableWindowFixture {
protected:
    void SetUp() override
    {
        TableWindowFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmView::Register();
        ASSERT_TRUE(m_dir.isValid());
        m_savedDataDir = G_sDataDir;
        G_sDataDir = m_dir.filePath(QStringLiteral("data/"));
        QDir().mkpath(G_sDataDir + QStringLiteral("xlsdef"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VLM_XLSX_FIXTURES "/template.xlsx"),
                                G_sDataDir + QStringLiteral("xlsdef/form.xlsx")));
        G_Option.ExcelDir = m_dir.filePath(QStringLiteral("out/"));
        QDir().mkpath(G_Option.ExcelDir);
        m_db2 = m_database + QStringLiteral("_2");
        CreateDatabase(m_db2);
    }
    void TearDown() override
    {
        TableWindowFixture::TearDown();
        G_sDataDir = m_savedDataDir;
    }
    /// The report entries of a menu, in their order.
    static QStringList Entries(QMenu* Menu)
    {
        QStringList names;
        for (QAction* a : Menu->actions()) {
            if (a->property("DefinitionReport").toBool())
                names << a->text();
        }
        return names;
    }
    static QAction* Entry(QMenu* Menu, const QString& Name)
    {
        for (QAction* a : Menu->actions()) {
            if (a->property("DefinitionReport").toBool() && a->text() == Name)
                return a;
        }
        ADD_FAILURE() << "no entry " << Name.toStdString();
        return nullptr;
    }
    /// Clicks the entry in its dropped-down menu, answers the save dialog with File and the
    /// message after it with OK; the message's text.
    static QString RunEntry(QMenu* Menu, const QString& Name, const QString& File)
    {
        QAction* entry = Entry(Menu, Name);
        if (!entry)
            return QString();
        QString message;
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (qobject_cast<QFileDialog*>(Dialog)) {
                testsupport::ChooseFile(Dialog, File);
            } else {
                message = testsupport::MessageText(Dialog);
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
            }
        });
        Menu->popup(QPoint(0, 0));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Menu->isVisible(); }));
        QTest::mouseClick(Menu, Qt::LeftButton, {}, Menu->actionGeometry(entry).center());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !message.isEmpty(); }));
        return message;
    }

    QTemporaryDir m_dir;
    QString m_savedDataDir;
    QString m_db2;
};

}  // namespace

TEST_F(DefinitionReportTest, Issue90_TheTableWindowsReportWritesTheTableAsItStands)
{
    Admin(QStringLiteral("create table %1.t (id int not null, price decimal(10,2) not null, kind enum('a','b') comment 'k',"
                         " memo varchar(10) default '+1' comment '=SUM(A1)', c5 int, c6 int, c7 int, c8 int, c9 int,"
                         " c10 int, c11 int, c12 int, primary key (price, id), unique key uq (memo), key ix1 (c5),"
                         " key ix2 (c6)) comment '-t'")
              .arg(Quoted(m_db2)));
    TXlsDefinition c;
    c.XlsFile = QStringLiteral("form.xlsx");
    c.Type = QStringLiteral("TABLE");
    c.BodyTop = 10;
    c.BodyCount = 2;
    c.Blocks[xbHeader] = {Item("TABLENAME", 1, 1), Item("SCHEMA", 2, 2), Item("COMMENT", 3, 1)};
    c.Blocks[xbBody] = {Item("COLUMNNAME", 1, 1), Item("SEQ", 1, 2), Item("NOTNULL", 1, 3), Item("DEFAULT", 1, 4),
                        Item("PK", 1, 5), Item("DTYPE", 2, 1), Item("LENGTH", 2, 2), Item("SCALE", 2, 3),
                        Item("COMMENT", 2, 4)};
    c.Blocks[xbBody2] = {Item("SEQ", 1, 1), Item("CONSTNAME", 1, 2)};
    WriteXlsDefinition(QStringLiteral("C"), c);
    TXlsDefinition other = c;
    other.OutputType = 1;
    WriteXlsDefinition(QStringLiteral("a"), other);
    WriteXlsDefinition(QStringLiteral("B"), other);
    other.Type = QStringLiteral("VIEW");
    WriteXlsDefinition(QStringLiteral("V"), other);
    QFile broken(G_sDataDir + QStringLiteral("xlsdef/D.def"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<VLDOC VLDOC-VERSION=\"2\"><XLSDEF TYPE=\"TABLE\"");
    broken.close();

    TfrmTable* table = Open(QStringLiteral("t"), m_db2);
    ASSERT_NE(table, nullptr);
    auto* menu = Control<QMenu>(table, "mnuObject");
    auto* output = Control<QMenu>(table, "popOutput");
    // Only readable TABLE definitions, in descending name order, tagged with their output + 1.
    EXPECT_EQ(Entries(menu), QStringList({"C", "B", "a"}));
    EXPECT_EQ(Entries(output), QStringList({"C", "B", "a"}));
    EXPECT_EQ(Entry(menu, QStringLiteral("C"))->property("Tag").toInt(), 1);
    EXPECT_EQ(Entry(menu, QStringLiteral("B"))->property("Tag").toInt(), 2);
    EXPECT_TRUE(Entry(menu, QStringLiteral("C"))->isEnabled());

    // A name without extension gets ".xlsx".
    const QString file = G_Option.ExcelDir + QStringLiteral("defs");
    EXPECT_EQ(RunEntry(menu, QStringLiteral("C"), file), QStringLiteral("ファイルが出力されました。"));
    ASSERT_TRUE(QFile::exists(file + QStringLiteral(".xlsx")));
    const QJsonObject s = Active(ReadBack(file + QStringLiteral(".xlsx")));
    EXPECT_EQ(Cell(s, QStringLiteral("A1")), QStringLiteral("s:t"));
    EXPECT_EQ(Cell(s, QStringLiteral("B2")), QStringLiteral("s:") + m_db2);
    EXPECT_EQ(Cell(s, QStringLiteral("A3")), QStringLiteral("s:-t"));
    // Records of two rows from row 10; the block copied down to rows 32 and 33.
    EXPECT_EQ(Cell(s, QStringLiteral("A10")), QStringLiteral("s:id"));
    EXPECT_EQ(Cell(s, QStringLiteral("B10")), QStringLiteral("n:1"));
    EXPECT_EQ(Cell(s, QStringLiteral("C10")), QStringLiteral("s:Y"));
    EXPECT_EQ(Cell(s, QStringLiteral("E10")), QStringLiteral("n:2")) << "id is the key's second column";
    EXPECT_EQ(Cell(s, QStringLiteral("A12")), QStringLiteral("s:price"));
    EXPECT_EQ(Cell(s, QStringLiteral("E12")), QStringLiteral("n:1"));
    EXPECT_EQ(Cell(s, QStringLiteral("A13")), QStringLiteral("s:decimal"));
    // Lengths and scales are numbers in the sheet, as a typed "10" would be.
    EXPECT_EQ(Cell(s, QStringLiteral("B13")), QStringLiteral("n:10"));
    EXPECT_EQ(Cell(s, QStringLiteral("C13")), QStringLiteral("n:2"));
    EXPECT_EQ(Cell(s, QStringLiteral("A15")), QStringLiteral("s:enum"));
    const int kind = RowOf(table, QStringLiteral("kind"));
    ASSERT_GT(kind, 0);
    EXPECT_TRUE(Grid(table)->Cells(TfrmTable::colLength, kind).contains(QStringLiteral("'a','b'")));
    EXPECT_EQ(Cell(s, QStringLiteral("B15")), QStringLiteral("s:") + Grid(table)->Cells(TfrmTable::colLength, kind))
        << "the whole value list";
    EXPECT_EQ(Cell(s, QStringLiteral("C15")), QString());
    EXPECT_EQ(Cell(s, QStringLiteral("D15")), QStringLiteral("s:k"));
    // Catalog texts that look like formulas stay texts, as they stand.
    const int memo = RowOf(table, QStringLiteral("memo"));
    ASSERT_GT(memo, 0);
    EXPECT_EQ(Cell(s, QStringLiteral("A16")), QStringLiteral("s:memo"));
    EXPECT_EQ(Cell(s, QStringLiteral("D16")), QStringLiteral("s:") + Grid(table)->Cells(TfrmTable::colDefault, memo));
    EXPECT_TRUE(Grid(table)->Cells(TfrmTable::colDefault, memo).contains(QStringLiteral("+1")));
    EXPECT_EQ(Cell(s, QStringLiteral("B17")), QStringLiteral("n:10"));
    EXPECT_EQ(Cell(s, QStringLiteral("C17")), QString());
    EXPECT_EQ(Cell(s, QStringLiteral("D17")), QStringLiteral("s:=SUM(A1)"));
    EXPECT_EQ(Cell(s, QStringLiteral("A32")), QStringLiteral("s:c12"));
    EXPECT_EQ(Cell(s, QStringLiteral("B32")), QStringLiteral("n:12"));
    EXPECT_EQ(Cell(s, QStringLiteral("C32")), QString()) << "cells without a value are emptied";
    // An empty row, the two constraints, an empty row, the two indexes.
    const QStringList constraints[] = {{"", ""}, {"n:1", "s:PRIMARY"}, {"n:2", "s:uq"}, {"", ""}, {"n:3", "s:ix1"},
                                       {"n:4", "s:ix2"}};
    for (int i = 0; i < int(std::size(constraints)); ++i) {
        const QString row = QString::number(34 + i);
        EXPECT_EQ(QStringList({Cell(s, u'A' + row), Cell(s, u'B' + row)}), constraints[i]) << "row " << row.toStdString();
    }
    EXPECT_EQ(Cell(s, QStringLiteral("A40")), QString());

    // A table being created: the object menu's entry waits for the table, the drop-down's does not.
    TfrmTable* created = Open(QString(), m_db2);
    ASSERT_NE(created, nullptr);
    EXPECT_FALSE(Entry(Control<QMenu>(created, "mnuObject"), QStringLiteral("C"))->isEnabled());
    EXPECT_TRUE(Entry(Control<QMenu>(created, "popOutput"), QStringLiteral("C"))->isEnabled());
}

TEST_F(DefinitionReportTest, Issue90_TheClassEntriesOfTheReportRun)
{
    Admin(QStringLiteral("create table %1.t (id int primary key)").arg(Quoted(m_db2)));
    TXlsDefinition d;
    d.XlsFile = QStringLiteral("no-such-form.xlsx");
    d.Type = QStringLiteral("TABLE");
    d.BodyTop = 3;
    d.BodyCount = 1;
    d.Blocks[xbHeader] = {Item("TABLENAME", 1, 1)};
    d.Blocks[xbBody] = {Item("COLUMNNAME", 1, 1)};
    WriteXlsDefinition(QStringLiteral("T"), d);
    const TObjectWindowClass* cls = FindObjectWindowClass(QStringLiteral("TfrmTable"));
    ASSERT_TRUE(cls && cls->GetExcelFile && cls->GetExcelSheet);
    const QString folder = m_dir.filePath(QStringLiteral("batch/"));
    QDir().mkpath(folder);
    QFile taken(folder + QStringLiteral("t.xlsx"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    cls->GetExcelFile(*m_owner, QStringLiteral("T"), m_db2, QStringLiteral("t"), folder, QStringLiteral(".xlsx"));
    EXPECT_EQ(QFileInfo(folder + QStringLiteral("t.xlsx")).size(), 0) << "the file there stays as it was";
    ASSERT_TRUE(QFile::exists(folder + QStringLiteral("t01.xlsx")));
    // The template does not exist: a new workbook of one sheet.
    const QJsonObject book = ReadBack(folder + QStringLiteral("t01.xlsx"));
    EXPECT_EQ(book.value(QStringLiteral("sheets")).toArray().size(), 1);
    const QJsonObject s = Active(book);
    EXPECT_EQ(Cell(s, QStringLiteral("A1")), QStringLiteral("s:t"));
    EXPECT_EQ(Cell(s, QStringLiteral("A3")), QStringLiteral("s:id"));

    // One sheet of a workbook the run holds.
    platform::XlsxWorkbook held;
    held.createNew(QStringLiteral("t"));
    QString error;
    ASSERT_TRUE(held.addSheet(1, QStringLiteral("other"), &error)) << error.toStdString();
    cls->GetExcelSheet(*m_owner, QStringLiteral("T"), m_db2, QStringLiteral("t"), held, 0);
    // A table the catalog does not show gives nothing, and no message.
    cls->GetExcelSheet(*m_owner, QStringLiteral("T"), m_db2, QStringLiteral("gone"), held, 1);
    ASSERT_TRUE(held.save(folder + QStringLiteral("held.xlsx"), &error)) << error.toStdString();
    const QJsonArray sheets = ReadBack(folder + QStringLiteral("held.xlsx")).value(QStringLiteral("sheets")).toArray();
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(Cell(sheets.at(0).toObject(), QStringLiteral("A3")), QStringLiteral("s:id"));
    EXPECT_TRUE(sheets.at(1).toObject().value(QStringLiteral("cells")).toObject().isEmpty());
}

TEST_F(DefinitionReportTest, Issue90_TheViewWindowsReport)
{
    Admin(QStringLiteral("create table %1.t (a int, b int, c int, d int, e int)").arg(Quoted(m_db2)));
    Admin(QStringLiteral("create view %1.v5 as select a, b, c, d, e from %1.t").arg(Quoted(m_db2)));
    TXlsDefinition v;
    v.XlsFile = QStringLiteral("form.xlsx");
    v.Type = QStringLiteral("VIEW");
    v.BodyTop = 10;
    v.BodyCount = 2;
    v.Blocks[xbHeader] = {Item("DDL", 2, 1), Item("COMMENT", 3, 1), Item("VIEWNAME", 4, 1), Item("TABLENAME", 5, 1)};
    v.Blocks[xbBody] = {Item("SEQ", 1, 1), Item("COLUMNNAME", 1, 2), Item("COMMENT", 1, 3)};
    v.Blocks[xbBody2] = {Item("CONSTNAME", 1, 1)};
    WriteXlsDefinition(QStringLiteral("V"), v);
    TXlsDefinition table = v;
    table.Type = QStringLiteral("TABLE");
    WriteXlsDefinition(QStringLiteral("T"), table);

    auto* view = qobject_cast<TfrmView*>(m_owner->OpenObject(otView, m_db2, QStringLiteral("v5"), omDefine, false, 0, QString()));
    ASSERT_NE(view, nullptr);
    auto* output = Control<QMenu>(view, "popOutput");
    EXPECT_EQ(Entries(output), QStringList({"V"}));
    EXPECT_EQ(Entries(Control<QMenu>(view, "mnuObject")), QStringList({"V"}));
    const QString file = G_Option.ExcelDir + QStringLiteral("view.xlsx");
    EXPECT_EQ(RunEntry(output, QStringLiteral("V"), file), QStringLiteral("ファイルが出力されました。"));
    const QJsonObject s = Active(ReadBack(file));
    EXPECT_TRUE(Cell(s, QStringLiteral("A2")).startsWith(QStringLiteral("s:create "))) << Cell(s, QStringLiteral("A2")).toStdString();
    EXPECT_TRUE(Cell(s, QStringLiteral("A2")).contains(QStringLiteral("v5")));
    EXPECT_EQ(Cell(s, QStringLiteral("A4")), QStringLiteral("s:v5"));
    EXPECT_EQ(Cell(s, QStringLiteral("A5")), QString()) << "no table name on a view's sheet";
    const QString names = QStringLiteral("abcde");
    for (int i = 0; i < 5; ++i) {
        const QString row = QString::number(10 + i);
        EXPECT_EQ(Cell(s, u'A' + row), QStringLiteral("n:%1").arg(i + 1));
        EXPECT_EQ(Cell(s, u'B' + row), QStringLiteral("s:") + names[i]);
        EXPECT_EQ(Cell(s, u'C' + row), QString()) << "no comment in a view's records";
    }
    // The two-row block copied twice, to rows 12 and 14.
    EXPECT_EQ(Cell(s, QStringLiteral("D12")), QStringLiteral("f:=B12*2"));
    EXPECT_EQ(Cell(s, QStringLiteral("D14")), QStringLiteral("f:=B14*2"));
    EXPECT_EQ(Cell(s, QStringLiteral("D16")), QString());
    EXPECT_EQ(Cell(s, QStringLiteral("A15")), QStringLiteral("s:型"))
        << "below the records the copied template stays: no constraint records on a view's sheet";
}
