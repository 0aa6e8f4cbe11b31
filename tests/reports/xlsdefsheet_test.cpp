// The definition sheet fill on workbooks of the engine, read back by python3-openpyxl: the
// fixture template's styled two-row block (rows 10 and 11 of its active sheet, with a formula in
// D10 and a merged E10:F11) shows where the block was copied.
#include "core/vlsub.h"
#include "core/xlsdefsheet.h"
#include "platform/xlsxworkbook.h"
#include "reports/xlsxreadback.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The macro must expand to a string literal, since QStringLiteral builds its data at compile time.
const QString Fixtures = QStringLiteral(VLM_XLSX_FIXTURES);

const auto ReadBack = testsupport::ReadBackWorkbook;
const auto Active = testsupport::ActiveSheet;
// The text carries a prefix for the kind of cell: "s:" for a string, "n:" for a number, "f:" for a
// formula. An empty cell gives an empty string, so the expectations below check the type as well
// as the value.
const auto Cell = testsupport::CellText;

// A cell without an entry gives an empty string, so two missing cells would compare equal. A test
// that compares styles therefore also needs a check that two differ.
QString Style(const QJsonObject& Sheet, const QString& Ref)
{
    return Sheet.value(QStringLiteral("styles")).toObject().value(Ref).toString();
}

// Row and Col count from 1. For a header item they are the place on the sheet; for a body item the
// row counts within the record, so row 1 with BodyTop 10 lands on sheet row 10.
TXlsDefItem Item(const char* Keyword, int Row, int Col)
{
    return {QString::fromLatin1(Keyword), Row, Col};
}

// Makes columns c01, c02 and so on, all of type int. Only the first is NOT NULL and has a key
// position (1), so a flag showing up in another record stands out. The fields are name, type,
// length, not-null, default, comment and key position.
QList<TDefinitionSheetColumn> Columns(int Count)
{
    QList<TDefinitionSheetColumn> columns;
    for (int i = 1; i <= Count; ++i)
        columns.append({QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("int"), QString(),
                        i == 1, QString(), QString(), i == 1 ? 1 : 0});
    return columns;
}

class DefinitionSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_saved = G_sDataDir;
        G_sDataDir = m_dir.path() + QLatin1Char('/');
        // QFile::copy does not create folders, so this has to come before the copy.
        QDir().mkpath(G_sDataDir + QStringLiteral("xlsdef"));
        ASSERT_TRUE(QFile::copy(Fixtures + QStringLiteral("/template.xlsx"), G_sDataDir + QStringLiteral("xlsdef/form.xlsx")));
    }
    void TearDown() override { G_sDataDir = m_saved; }
    /// Writes the workbook of Data with Definition (template form.xlsx) and reads back its active sheet.
    QJsonObject Write(TXlsDefinition Definition, const TDefinitionSheetData& Data)
    {
        // Only a null name is replaced, so a test can still name another template. Definition is
        // taken by value, which keeps this change from the caller's object.
        if (Definition.XlsFile.isNull())
            Definition.XlsFile = QStringLiteral("form.xlsx");
        // Nothing here creates the "out" folder, so the writer has to do it for the call to
        // succeed.
        const QString out = m_dir.filePath(QStringLiteral("out/book.xlsx"));
        QString error;
        // An EXPECT rather than an ASSERT, because the ASSERT macros return without a value and so
        // work only in void functions.
        EXPECT_TRUE(WriteDefinitionWorkbook(Definition, Data, out, &error)) << error.toStdString();
        return Active(ReadBack(out));
    }

    QTemporaryDir m_dir;
    QString m_saved;
};

}  // namespace

TEST_F(DefinitionSheetTest, Issue90_TheBodyBlockIsCopiedAsOftenAsTheColumnsNeed)
{
    TXlsDefinition d;
    d.Type = QStringLiteral("TABLE");
    d.BodyTop = 10;
    d.BodyCount = 2;
    d.Blocks[xbHeader] = {Item("TABLENAME", 1, 1), Item("SCHEMA", 2, 2)};
    d.Blocks[xbBody] = {Item("COLUMNNAME", 1, 1), Item("SEQ", 1, 2), Item("DTYPE", 2, 1), Item("NOTNULL", 2, 3)};
    TDefinitionSheetData data;
    data.Schema = QStringLiteral("db1");
    data.Name = QStringLiteral("t12");
    data.Columns = Columns(12);
    const TDefinitionSheetLayout l = DefinitionSheetLayout(d, data);
    // Each of the 12 columns takes a record of two rows, as DTYPE and NOTNULL sit on row 2, which
    // makes 24 rows. The template already holds one block of BodyCount 2, so 24 / 2 - 1 = 11
    // copies are added.
    EXPECT_EQ(l.BodyRows, 24);
    EXPECT_EQ(l.Copies, 11);

    const QJsonObject s = Write(d, data);
    EXPECT_EQ(Cell(s, QStringLiteral("A1")), QStringLiteral("s:t12"));
    EXPECT_EQ(Cell(s, QStringLiteral("B2")), QStringLiteral("s:db1"));
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(k);
        // Record k starts at row 10 + 2k, so the last one (k = 11) fills rows 32 and 33.
        const QString first = QString::number(10 + 2 * k);
        const QString second = QString::number(11 + 2 * k);
        EXPECT_EQ(Cell(s, u'A' + first), QStringLiteral("s:c%1").arg(k + 1, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(Cell(s, u'B' + first), QStringLiteral("n:%1").arg(k + 1));
        EXPECT_EQ(Cell(s, u'A' + second), QStringLiteral("s:int"));
        EXPECT_EQ(Cell(s, u'C' + second), k == 0 ? QStringLiteral("s:Y") : QString());
        // Cells of the body without a value are emptied: the template's texts are gone.
        EXPECT_EQ(Cell(s, u'C' + first), QString());
        EXPECT_EQ(Cell(s, u'B' + second), QString());
        // Each copy keeps the template's styles and shifts its formula.
        EXPECT_EQ(Style(s, u'A' + first), Style(s, QStringLiteral("A10")));
        EXPECT_EQ(Style(s, u'A' + second), Style(s, QStringLiteral("A11")));
        EXPECT_EQ(Cell(s, u'D' + first), QStringLiteral("f:=B%1*2").arg(first));
    }
    // Guards the style checks in the loop: if both template rows had the same style, or none were
    // read, those would pass without showing which row was copied.
    EXPECT_NE(Style(s, QStringLiteral("A10")), Style(s, QStringLiteral("A11")));
    EXPECT_EQ(Cell(s, QStringLiteral("D34")), QString()) << "no copy below the body";
    // The template's merge E10:F11 moved down by 11 blocks of two rows, 22 rows in all.
    EXPECT_TRUE(s.value(QStringLiteral("merged")).toArray().contains(QStringLiteral("E32:F33")));
    EXPECT_EQ(s.value(QStringLiteral("selection")).toString(), QStringLiteral("A1"));
}

TEST_F(DefinitionSheetTest, Issue90_ConstraintGroupsLengthsAndTextsAsTheyStand)
{
    TXlsDefinition d;
    d.Type = QStringLiteral("TABLE");
    d.BodyTop = 3;
    d.BodyCount = 1;
    // CROSS and COVERCROSS get their text from the CrossText callback, called with false and true
    // respectively.
    d.Blocks[xbHeader] = {Item("COMMENT", 1, 1), Item("CROSS", 1, 2), Item("COVERCROSS", 1, 3)};
    d.Blocks[xbBody] = {Item("COLUMNNAME", 1, 1), Item("LENGTH", 1, 2), Item("SCALE", 1, 3),
                        Item("DEFAULT", 1, 4), Item("COMMENT", 1, 5), Item("PK", 1, 6), Item("NOSUCH", 1, 7)};
    d.Blocks[xbBody2] = {Item("SEQ", 1, 1), Item("CONSTNAME", 1, 2), Item("CONSTVALUE", 1, 3)};
    TDefinitionSheetData data;
    data.Comment = QStringLiteral("-minus");
    // The key positions run against the column order (id is 2, price is 1), so PK must show the
    // stored position and not a running count.
    data.Columns = {
        {QStringLiteral("id"), QStringLiteral("int"), QStringLiteral("11"), true, QString(), QString(), 2},
        {QStringLiteral("price"), QStringLiteral("decimal"), QStringLiteral("10, 2"), false, QStringLiteral("+1"),
         QStringLiteral("=SUM(A1)"), 1},
        {QStringLiteral("kind"), QStringLiteral("enum"), QStringLiteral("'a,b','c'"), false, QStringLiteral("@x"),
         QStringLiteral(" =1"), 0},
    };
    // The first number decides the grouping: neighbours with the same number stay together, and a
    // change of number puts an empty row between them. SEQ runs on across the groups, from 1 to 5.
    data.Constraints = {{67, QStringLiteral("PRIMARY"), QStringLiteral("(`price`, `id`)")},
                        {67, QStringLiteral("uq"), QStringLiteral("(`kind`)")},
                        {47, QStringLiteral("ix1"), QStringLiteral("(`id`)")},
                        {116, QStringLiteral("ix2"), QStringLiteral("(`kind`)")},
                        {116, QStringLiteral("ix3"), QStringLiteral("(`price`)")}};
    // Records the callback's calls, so the check below proves that each direction is asked for
    // once, and in which order.
    QStringList asked;
    data.CrossText = [&](bool Referenced) {
        asked << (Referenced ? QStringLiteral("by") : QStringLiteral("to"));
        return Referenced ? QStringLiteral("db.t") : QStringLiteral("db.t\n\u3000db.v");
    };
    const QJsonObject s = Write(d, data);
    EXPECT_EQ(asked, QStringList({"to", "by"}));
    // A length of "10, 2" is split into the numbers 10 and 2, while the enum's value list stays
    // whole as text with no scale. Texts beginning with +, =, @ or a space must come back as "s:"
    // strings, not as formulas or numbers. The unknown keyword NOSUCH leaves column 7 empty.
    const QStringList expected[] = {
        // columns, rows 3 to 5
        {"s:id", "n:11", "", "", "", "n:2", ""},
        {"s:price", "n:10", "n:2", "s:+1", "s:=SUM(A1)", "n:1", ""},
        {"s:kind", "s:'a,b','c'", "", "s:@x", "s: =1", "", ""},
        // an empty row, then the groups with an empty row between them
        {"", "", "", "", "", "", ""},
        {"n:1", "s:PRIMARY", "s:(`price`, `id`)", "", "", "", ""},
        {"n:2", "s:uq", "s:(`kind`)", "", "", "", ""},
        {"", "", "", "", "", "", ""},
        {"n:3", "s:ix1", "s:(`id`)", "", "", "", ""},
        {"", "", "", "", "", "", ""},
        {"n:4", "s:ix2", "s:(`kind`)", "", "", "", ""},
        {"n:5", "s:ix3", "s:(`price`)", "", "", "", ""},
    };
    for (int r = 0; r < int(std::size(expected)); ++r) {
        QStringList row;
        for (int c = 0; c < 7; ++c)
            row << Cell(s, QString(QChar(u'A' + c)) + QString::number(3 + r));
        EXPECT_EQ(row, expected[r]) << "row " << 3 + r;
    }
    // The body ends at row 13: three columns, five constraints and three empty rows make 11 rows
    // from row 3.
    EXPECT_EQ(Cell(s, QStringLiteral("A14")), QString());
    EXPECT_EQ(Cell(s, QStringLiteral("A1")), QStringLiteral("s:-minus"));
    EXPECT_EQ(Cell(s, QStringLiteral("B1")), QStringLiteral("s:db.t\n\u3000db.v"));
    EXPECT_EQ(Cell(s, QStringLiteral("C1")), QStringLiteral("s:db.t"));
}

TEST_F(DefinitionSheetTest, Issue90_AViewSheetCopiesRecordsAndWritesItsDdl)
{
    TXlsDefinition d;
    d.Type = QStringLiteral("VIEW");
    d.BodyTop = 10;
    d.BodyCount = 2;
    // COMMENT and TABLENAME are placed here although the sheet is a view's: both cells must stay
    // empty below, even though the data has a comment and a name.
    d.Blocks[xbHeader] = {Item("DDL", 2, 1), Item("COMMENT", 3, 1), Item("VIEWNAME", 4, 1), Item("TABLENAME", 5, 1)};
    d.Blocks[xbBody] = {Item("COLUMNNAME", 1, 1), Item("COMMENT", 1, 2), Item("PK", 1, 3)};
    d.Blocks[xbBody2] = {Item("SEQ", 1, 9)};
    TDefinitionSheetData data;
    data.View = true;
    data.Name = QStringLiteral("v5");
    data.Comment = QStringLiteral("not for views");
    data.Ddl = {QStringLiteral("create or replace view v5"), QStringLiteral("as select 1;")};
    data.Columns = Columns(5);
    data.Constraints = {{67, QStringLiteral("PRIMARY"), QStringLiteral("(x)")}};
    const TDefinitionSheetLayout l = DefinitionSheetLayout(d, data);
    // Records are one row high here but the template's block has two, so blocks are rounded up:
    // five rows need three blocks, of which two are copies. They cover rows 10 to 15, one more
    // than the records use.
    EXPECT_EQ(l.BodyRows, 5);
    EXPECT_EQ(l.Copies, 2);
    EXPECT_EQ(l.Width, 3) << "a view reads no BODY2 items";

    const QJsonObject s = Write(d, data);
    // Every DDL line ends in CR LF, the last one included.
    EXPECT_EQ(Cell(s, QStringLiteral("A2")), QStringLiteral("s:create or replace view v5\r\nas select 1;\r\n"));
    EXPECT_EQ(Cell(s, QStringLiteral("A3")), QString());
    EXPECT_EQ(Cell(s, QStringLiteral("A4")), QStringLiteral("s:v5"));
    EXPECT_EQ(Cell(s, QStringLiteral("A5")), QString());
    for (int r = 10; r <= 14; ++r) {
        EXPECT_EQ(Cell(s, QStringLiteral("A%1").arg(r)), QStringLiteral("s:c%1").arg(r - 9, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(Cell(s, QStringLiteral("B%1").arg(r)), QString()) << "no comment in a view's records";
        // The first column does have key position 1, so C10 would show a number if keys were
        // written for views.
        EXPECT_EQ(Cell(s, QStringLiteral("C%1").arg(r)), QString()) << "no key in a view's records";
    }
    // The formula sits in the first row of each block, so it appears at D10, D12 and D14, and D16
    // would already belong to a fourth block.
    EXPECT_EQ(Cell(s, QStringLiteral("D12")), QStringLiteral("f:=B12*2"));
    EXPECT_EQ(Cell(s, QStringLiteral("D14")), QStringLiteral("f:=B14*2"));
    EXPECT_EQ(Cell(s, QStringLiteral("D16")), QString());
    EXPECT_EQ(Cell(s, QStringLiteral("I15")), QString());
}

TEST_F(DefinitionSheetTest, Issue90_TheTemplateIsChosenByTheOutputsExtension)
{
    TXlsDefinition d;
    d.Type = QStringLiteral("TABLE");
    d.BodyTop = 1;
    d.BodyCount = 1;
    d.Blocks[xbHeader] = {Item("TABLENAME", 1, 1)};
    TDefinitionSheetData data;
    data.Name = QStringLiteral("t");
    // Writes with the given template name and returns the sheet titles, which tell the fixture
    // (two sheets) from a new workbook (one). All calls share one output path, so each also has to
    // replace the previous file, and the two folder levels do not exist before the first.
    const auto sheets = [&](const QString& Form) {
        d.XlsFile = Form;
        const QString out = m_dir.filePath(QStringLiteral("deep/er/book.xlsx"));
        QString error;
        EXPECT_TRUE(WriteDefinitionWorkbook(d, data, out, &error)) << error.toStdString();
        QStringList titles;
        for (const QJsonValue& s : ReadBack(out).value(QStringLiteral("sheets")).toArray())
            titles << s.toObject().value(QStringLiteral("title")).toString();
        return titles;
    };
    // A macro template named, an .xlsx of its name beside it: the output's kind is taken.
    EXPECT_EQ(sheets(QStringLiteral("form.xlsm")), QStringList({QStringLiteral("表紙"), QStringLiteral("雛形")}));
    // A full path is used as it stands.
    EXPECT_EQ(sheets(G_sDataDir + QStringLiteral("xlsdef/form.xlsx")), QStringList({QStringLiteral("表紙"), QStringLiteral("雛形")}));
    // No template at all: a new workbook.
    EXPECT_EQ(sheets(QStringLiteral("missing.xlsx")).size(), 1);
    // WriteDefinitionWorkbook is called directly in this test because the fixture's Write would
    // turn this null name into form.xlsx.
    EXPECT_EQ(sheets(QString()).size(), 1);
}
