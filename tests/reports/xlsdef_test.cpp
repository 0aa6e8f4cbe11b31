/*
 * Checks that an XLS definition survives the trip through its .def XML file, that odd items and
 * numbers are read leniently while an unknown document version throws, and that template paths and
 * offered items come out as expected. The fixture points the global data directory at a fresh
 * temporary folder for the length of each test, so the program's reader and writer and the raw
 * byte helpers all meet in the same xlsdef folder. A test either writes through the program and
 * looks at the bytes, or plants bytes and reads them through the program.
 */
#include "core/heading.h"
#include "core/vlsub.h"
#include "core/xlsdef.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class XlsDefTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        m_saved = G_sDataDir;
        // The trailing slash matters because paths are built by plain concatenation: without it
        // "xlsdef/" would be glued to the temporary folder's own name.
        G_sDataDir = m_data.path() + QLatin1Char('/');
    }
    // The global outlives the fixture, so leaving it would point later tests in the same process
    // at a deleted folder.
    void TearDown() override { G_sDataDir = m_saved; }
    // May be called repeatedly in one test, since mkpath accepts an existing folder. The file
    // closes on return, so the bytes are there for the read that follows. A failed open ends only
    // this helper, not the calling test.
    void Raw(const QString& Name, const QByteArray& Bytes)
    {
        QDir().mkpath(G_sDataDir + QStringLiteral("xlsdef"));
        QFile f(G_sDataDir + QStringLiteral("xlsdef/") + Name + QStringLiteral(".def"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
    static QByteArray Bytes(const QString& Name)
    {
        QFile f(G_sDataDir + QStringLiteral("xlsdef/") + Name + QStringLiteral(".def"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_data;
    QString m_saved;
};

}  // namespace

TEST_F(XlsDefTest, Issue89_WrittenInTheAttributeAndElementOrderAndReadAgain)
{
    TXlsDefinition d;
    d.XlsFile = QStringLiteral("form.xlsx");
    d.BodyTop = 10;
    d.BodyCount = 2;
    d.OutputType = 1;
    d.Type = QStringLiteral("TABLE");
    // The blocks are filled in reverse, so the HEADER, BODY, BODY2 order expected below cannot
    // come from the order of assignment.
    d.Blocks[xbBody2] = {{QStringLiteral("CONSTNAME"), 1, 2}};
    d.Blocks[xbBody] = {{QStringLiteral("COLUMNNAME"), 1, 1}, {QStringLiteral("DTYPE"), 2, 1}};
    d.Blocks[xbHeader] = {{QStringLiteral("TABLENAME"), 2, 3}};
    WriteXlsDefinition(QStringLiteral("テーブル"), d);
    EXPECT_EQ(QString::fromUtf8(Bytes(QStringLiteral("テーブル"))),
              QStringLiteral("<VLDOC VLDOC-VERSION=\"2\"><XLSDEF XLSFILE=\"form.xlsx\" BODYTOP=\"10\" BODYCOUNT=\"2\" "
                             "OUTPUTTYPE=\"1\" TYPE=\"TABLE\"><HEADER NAME=\"TABLENAME\" ROW=\"2\" COL=\"3\"/>"
                             "<BODY NAME=\"COLUMNNAME\" ROW=\"1\" COL=\"1\"/><BODY NAME=\"DTYPE\" ROW=\"2\" COL=\"1\"/>"
                             "<BODY2 NAME=\"CONSTNAME\" ROW=\"1\" COL=\"2\"/></XLSDEF></VLDOC>"));
    const TXlsDefinition back = ReadXlsDefinition(QStringLiteral("テーブル"), TVLDocMissingVersion::Refused);
    EXPECT_EQ(back, d);
    EXPECT_EQ(back.Kind(), xkTable);
    // The height is the largest ROW in the block: the BODY items sit on rows 1 and 2, giving 2,
    // while the single BODY2 item on row 1 gives 1.
    EXPECT_EQ(back.RecordHeight(xbBody), 2);
    EXPECT_EQ(back.RecordHeight(xbBody2), 1);
}

TEST_F(XlsDefTest, Issue89_InterleavedItemsUnknownKeywordsAndBadNumbers)
{
    Raw(QStringLiteral("mixed"),
        R"(<VLDOC VLDOC-VERSION="2"><XLSDEF XLSFILE="a.xlsx" BODYTOP="x" TYPE="NOSUCH">)"
        R"(<BODY NAME="SEQ" ROW="1" COL="1"/><HEADER NAME="SCHEMA" ROW="1" COL="2"/>)"
        R"(<BODY2 NAME="CONSTVALUE" ROW="1" COL="3"/><BODY NAME="WHAT" COL="4"/>)"
        R"(<HEADER NAME="DDL" ROW="5" COL="1"/><BODY3 NAME="SEQ" ROW="1" COL="1"/></XLSDEF></VLDOC>)");
    const TXlsDefinition d = ReadXlsDefinition(QStringLiteral("mixed"), TVLDocMissingVersion::Refused);
    // Text that is no number and an attribute that is absent both read as 0; the same goes for the
    // ROW that WHAT lacks.
    EXPECT_EQ(d.BodyTop, 0);
    EXPECT_EQ(d.BodyCount, 0);
    EXPECT_EQ(d.Kind(), xkObject) << "an unknown kind reads as OBJECT";
    const QList<TXlsDefItem> header = {{QStringLiteral("SCHEMA"), 1, 2}, {QStringLiteral("DDL"), 5, 1}};
    const QList<TXlsDefItem> body = {{QStringLiteral("SEQ"), 1, 1}, {QStringLiteral("WHAT"), 0, 4}};
    EXPECT_EQ(d.Blocks[xbHeader], header);
    EXPECT_EQ(d.Blocks[xbBody], body);
    // Stops the test here if the list is empty, because at(0) below needs an element. The size of
    // 1 also shows that the BODY3 item was not taken into BODY2.
    ASSERT_EQ(d.Blocks[xbBody2].size(), 1);
    EXPECT_EQ(d.Blocks[xbBody].at(1).Item(), 0) << "an unknown keyword is row 0, which no block writes";
    EXPECT_EQ(d.Blocks[xbBody2].at(0).Item(), 28);

    // A version the program does not know is refused as every document is.
    Raw(QStringLiteral("v3"), R"(<VLDOC VLDOC-VERSION="3"><XLSDEF TYPE="TABLE"/></VLDOC>)");
    EXPECT_THROW(ReadXlsDefinition(QStringLiteral("v3"), TVLDocMissingVersion::Refused), EVLDocVersion);
}

TEST_F(XlsDefTest, Issue89_TemplatePlacesAndOfferedItems)
{
    EXPECT_EQ(XlsTemplatePath(QStringLiteral("form.xlsx")), G_sDataDir + QStringLiteral("xlsdef/form.xlsx"));
    EXPECT_EQ(XlsTemplatePath(QStringLiteral("/srv/forms/form.xlsm")), QStringLiteral("/srv/forms/form.xlsm"));
    EXPECT_TRUE(XlsTemplatePath(QString()).isEmpty());

    // XlsOfferedItems yields row numbers of G_XlsItems; column 1 of such a row is the keyword.
    // Joining them checks content and order in one comparison.
    const auto keywords = [](int Kind, TXlsBlock Block) {
        QStringList words;
        for (int row : XlsOfferedItems(Kind, Block))
            words << G_XlsItems[row][1].toString();
        return words.join(u' ');
    };
    EXPECT_EQ(keywords(xkObject, xbHeader), QStringLiteral("OBJECTTYPE SCHEMA"));
    EXPECT_EQ(keywords(xkObject, xbBody), QStringLiteral("SEQ OBJECTNAME SCHEMA CDATE UDATE COMMENT"));
    EXPECT_EQ(keywords(xkTable, xbHeader), QStringLiteral("SCHEMA COMMENT TABLENAME STORAGETYPE PARTKEY CROSS COVERCROSS"));
    EXPECT_EQ(keywords(xkTable, xbBody), QStringLiteral("SEQ COMMENT COLUMNNAME DTYPE LENGTH SCALE NOTNULL DEFAULT PK"));
    EXPECT_EQ(keywords(xkTable, xbBody2), QStringLiteral("SEQ CONSTNAME CONSTVALUE"));
    EXPECT_EQ(keywords(xkView, xbHeader), QStringLiteral("SCHEMA COMMENT CROSS COVERCROSS VIEWNAME DDL"));
    EXPECT_EQ(keywords(xkView, xbBody), keywords(xkTable, xbBody));
    for (TXlsBlock b : {xbHeader, xbBody, xbBody2})
        EXPECT_TRUE(XlsOfferedItems(xkIndex, b).isEmpty());
    EXPECT_TRUE(XlsOfferedItems(xkObject, xbBody2).isEmpty());
    EXPECT_TRUE(XlsOfferedItems(xkView, xbBody2).isEmpty());
}
