// The generator's settings documents: what is written, in which order, and how files written
// by hand, by older versions or by another installation are read.
#include "datatools/datagensettings.h"

#include "core/vldoc.h"
#include "core/vlsub.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// The type is int throughout since these tests turn on names and flags. NotNull matters because a
// required column does not keep a NULL ratio when settings are read.
TColParams Column(const QString& Name, bool NotNull = false)
{
    TColParams c;
    c.ColumnName = Name;
    c.DataType = QStringLiteral("int");
    c.NotNull = NotNull;
    return c;
}

// Element name → attribute names in document order, for every element of the file.
QList<QPair<QString, QStringList>> AttributeOrder(const QByteArray& Bytes)
{
    QList<QPair<QString, QStringList>> order;
    // The reader also reports its end after a syntax error, so a broken file gives a shorter list
    // and fails the comparison of the caller.
    QXmlStreamReader xml(Bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        QStringList names;
        // QXmlStreamReader lists attributes as they stand in the file, which makes their order
        // testable.
        for (const QXmlStreamAttribute& a : xml.attributes())
            names << a.name().toString();
        order.append({xml.name().toString(), names});
    }
    return order;
}

QByteArray Doc(const QString& Version, const QString& Body)
{
    // Both arguments go in with one arg call, so a percent sign followed by a digit inside Body is
    // not taken for a placeholder. Body is inserted unescaped and must already be valid XML.
    return QStringLiteral("<VLDOC VLDOC-VERSION=\"%1\">%2</VLDOC>").arg(Version, Body).toUtf8();
}

// A version-2 column element with every text attribute; Extra replaces or adds attributes.
QString ColumnXml(const QString& Element, const QString& Name, const QString& Extra = QString(),
                  const QStringList& Without = {})
{
    QStringList attributes;
    // A null Name leaves the attribute out, whereas an empty one is written as NAME="".
    if (!Name.isNull())
        attributes << QStringLiteral("NAME=\"%1\"").arg(Name);
    for (const char* a : {"NUMFROM", "NUMTO", "MARUME", "STRPREFIX", "STRDIGIT", "VARIABLE", "TEMP1", "TEMP2",
                          "TEMPSEP", "LINKOWNER", "LINKTABLE", "LINKCOLUMN"}) {
        // XML forbids the same attribute twice in one element. To give one of these a value
        // through Extra, it has to be named in Without as well.
        if (!Without.contains(QLatin1String(a)))
            attributes << QStringLiteral("%1=\"\"").arg(QLatin1String(a));
    }
    return QStringLiteral("<%1 %2 %3/>").arg(Element, attributes.join(QLatin1Char(' ')), Extra);
}

TEST(DataGenSettings, WritesEveryAttributeInOrderAndReadsItBack)
{
    QTemporaryDir data;
    // The data folder is a global, so it is pointed at a temporary folder and put back at the end.
    const QString saved = G_sDataDir;
    // Paths are made by appending to this text, so it needs its closing slash.
    G_sDataDir = data.path() + QLatin1Char('/');
    std::vector<TColParams> columns{Column(QStringLiteral("id"), true), Column(QStringLiteral("メモ"))};
    columns[0].SetType = stSeqNum;
    columns[0].NumFrom = QStringLiteral("10");
    columns[0].Marume = QStringLiteral("2");
    columns[0].StrFull = true;
    columns[0].FlgPrefix = true;
    columns[0].StrPrefix = QStringLiteral("P-");
    columns[1].SetType = stRandDate;
    columns[1].NullPar = 20;
    columns[1].DateType = 1;
    columns[1].DateFrom = QDateTime(QDate(2024, 2, 29), QTime(13, 5, 7));
    columns[1].DateTo = QDateTime(QDate(2025, 1, 1), QTime(0, 0));
    // Markup characters test the escaping, and the empty middle entry tests that blank lines
    // survive.
    columns[1].Variable = QStringList{QStringLiteral("a\"<b>"), QString(), QStringLiteral("c")};
    columns[1].LinkOwner = QStringLiteral("sales");
    TDataGenRunSettings s;
    s.Mode = gmUpdate;
    s.Count = 1200;
    s.MasterOwner = QStringLiteral("m");
    s.MasterTable = QStringLiteral("parent");
    s.CountFrom = 3;
    s.CountTo = 5;
    s.UpdateWhere = QStringList{QStringLiteral("id > 1"), QStringLiteral("and x = 'a&b'")};
    SaveDataGenSettings(QStringLiteral("orders"), s, columns);

    // The table name becomes the file name. The temporary folder starts out empty, so saving also
    // has to create DATAGEN.
    QFile file(data.path() + QStringLiteral("/DATAGEN/orders.prm"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto order = AttributeOrder(bytes);
    // The full list is expected for both columns although each sets just a few fields: attributes
    // are written even when they hold defaults. This matters since reading stops at a column with
    // a text attribute missing.
    const QStringList colAttributes{"NAME",     "SETTYPE", "NULLPAR", "NUMFROM",  "NUMTO",    "MARUME",    "STRTYPE",
                                    "STRFULL",  "FLGPREFIX", "STRPREFIX", "STRDIGIT", "DATETYPE", "DATEFROM",  "DATETO",
                                    "VARIABLE", "TEMP1",   "TEMP2",   "TEMPSEP",  "LINKOWNER", "LINKTABLE", "LINKCOLUMN"};
    ASSERT_EQ(order.size(), 4);
    EXPECT_EQ(order[0].first, QStringLiteral("VLDOC"));
    EXPECT_EQ(order[0].second, QStringList{"VLDOC-VERSION"});
    EXPECT_EQ(order[1].first, QStringLiteral("DATAGEN"));
    EXPECT_EQ(order[1].second, (QStringList{"MODE", "COUNT", "MASTOWNER", "MASTTABLE", "COUNTF", "COUNTT", "UPDWHERE"}));
    EXPECT_EQ(order[2].first, QStringLiteral("COL0"));
    EXPECT_EQ(order[2].second, colAttributes);
    EXPECT_EQ(order[3].first, QStringLiteral("COL1"));
    EXPECT_EQ(order[3].second, colAttributes);
    const std::optional<TVLDocElement> e = ParseVLDoc(bytes, QStringLiteral("DATAGEN"), TVLDocMissingVersion::Refused);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Attribute(QStringLiteral("MODE")), QStringLiteral("2"));
    // The two flags are written differently, FLGPREFIX as a word and STRFULL as a digit, and the
    // file has to keep both forms.
    EXPECT_EQ(e->Children[0].Attribute(QStringLiteral("FLGPREFIX")), QStringLiteral("true"));
    EXPECT_EQ(e->Children[0].Attribute(QStringLiteral("STRFULL")), QStringLiteral("1"));
    EXPECT_EQ(e->Children[1].Attribute(QStringLiteral("FLGPREFIX")), QStringLiteral("false"));
    EXPECT_EQ(e->Children[1].Attribute(QStringLiteral("DATEFROM")), QStringLiteral("2024-02-29T13:05:07"));
    // Each entry ends with CR LF, so the empty one shows as two line ends in a row. An XML reader
    // turns raw line breaks in an attribute into blanks, so finding them here shows that they were
    // written as character references.
    EXPECT_EQ(e->Children[1].Attribute(QStringLiteral("VARIABLE")), QStringLiteral("a\"<b>\r\n\r\nc\r\n"));

    // Fresh columns with the same names, so whatever matches afterwards came from the file and not
    // from the objects that were saved.
    std::vector<TColParams> read{Column(QStringLiteral("id"), true), Column(QStringLiteral("メモ"))};
    const TDataGenSettingsRead r = ApplyDataGenSettings(bytes, read);
    ASSERT_TRUE(r.HasSettings);
    ASSERT_TRUE(r.HasMode);
    EXPECT_EQ(r.Mode, 2);
    EXPECT_EQ(r.Settings.Count, 1200);
    EXPECT_EQ(r.Settings.MasterOwner, QStringLiteral("m"));
    EXPECT_EQ(r.Settings.MasterTable, QStringLiteral("parent"));
    EXPECT_EQ(r.Settings.CountFrom, 3);
    EXPECT_EQ(r.Settings.CountTo, 5);
    EXPECT_EQ(r.Settings.UpdateWhere, s.UpdateWhere);
    for (size_t i = 0; i < read.size(); ++i) {
        const TColParams& a = columns[i];
        const TColParams& b = read[i];
        EXPECT_EQ(b.SetType, a.SetType);
        EXPECT_EQ(b.NullPar, a.NullPar);
        EXPECT_EQ(b.NumFrom, a.NumFrom);
        EXPECT_EQ(b.Marume, a.Marume);
        EXPECT_EQ(b.StrFull, a.StrFull);
        EXPECT_EQ(b.FlgPrefix, a.FlgPrefix);
        EXPECT_EQ(b.StrPrefix, a.StrPrefix);
        EXPECT_EQ(b.DateType, a.DateType);
        EXPECT_EQ(b.DateFrom, a.DateFrom);
        EXPECT_EQ(b.DateTo, a.DateTo);
        EXPECT_EQ(b.Variable, a.Variable);
        EXPECT_EQ(b.LinkOwner, a.LinkOwner);
    }
    G_sDataDir = saved;
}

TEST(DataGenSettings, FileNameStaysInsideTheFolder)
{
    QTemporaryDir data;
    const QString saved = G_sDataDir;
    // The data folder lies one level below the temporary root, so a name that climbs out still
    // lands where the listings below can see it.
    G_sDataDir = data.path() + QStringLiteral("/data/");
    std::vector<TColParams> columns{Column(QStringLiteral("id"))};
    for (const char* table : {"../x", "a/b", "..", "../../etc/passwd"})
        SaveDataGenSettings(QString::fromUtf8(table), TDataGenRunSettings{}, columns);
    // Hidden files are listed too; otherwise a file whose name starts with a dot would be missing
    // from the count rather than reported.
    const QStringList inside = QDir(G_sDataDir + QStringLiteral("DATAGEN")).entryList(QDir::Files | QDir::Hidden);
    // Four names must give four files, so replacing characters must not make two of these tables
    // share one file.
    EXPECT_EQ(inside.size(), 4) << inside.join(u' ').toStdString();
    for (const QString& f : inside)
        EXPECT_FALSE(f.startsWith(QLatin1Char('.'))) << f.toStdString();
    EXPECT_EQ(QDir(data.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QDir(data.path() + QStringLiteral("/data")).entryList(QDir::Files), QStringList());
    // The path itself is checked as well, as it is what both reading and writing would go by.
    EXPECT_TRUE(DataGenSettingsPath(QStringLiteral("../x")).startsWith(G_sDataDir + QStringLiteral("DATAGEN/")));
    G_sDataDir = saved;
}

TEST(DataGenSettings, ReadsFlagsVersionsAndForeignDates)
{
    // The words count in any case and 1 counts as true. Any other text, including yes and the
    // empty one, means false.
    const struct {
        const char* what;
        QString file;
        bool flag;
    } flags[] = {
        {"true", Doc("2", "<DATAGEN>" + ColumnXml("COL0", "a", "FLGPREFIX=\"true\" STRFULL=\"TRUE\"") + "</DATAGEN>"), true},
        {"false", Doc("2", "<DATAGEN>" + ColumnXml("COL0", "a", "FLGPREFIX=\"false\" STRFULL=\"0\"") + "</DATAGEN>"), false},
        {"hand-written 1", Doc("2", "<DATAGEN>" + ColumnXml("COL0", "a", "FLGPREFIX=\"1\" STRFULL=\"1\"") + "</DATAGEN>"), true},
        {"other text", Doc("2", "<DATAGEN>" + ColumnXml("COL0", "a", "FLGPREFIX=\"yes\" STRFULL=\"\"") + "</DATAGEN>"), false},
    };
    for (const auto& f : flags) {
        std::vector<TColParams> columns{Column(QStringLiteral("a"))};
        // Both flags start as the opposite of what is expected, so an attribute that was not read
        // cannot pass by accident.
        columns[0].FlgPrefix = !f.flag;
        columns[0].StrFull = !f.flag;
        ApplyDataGenSettings(f.file.toUtf8(), columns);
        EXPECT_EQ(columns[0].FlgPrefix, f.flag) << f.what;
        EXPECT_EQ(columns[0].StrFull, f.flag) << f.what;
    }

    // Version 1 named each element after its column; a NAME there is not looked at.
    std::vector<TColParams> columns{Column(QStringLiteral("price")), Column(QStringLiteral("other"))};
    // The element is called price while its NAME says other. The settings must reach the column
    // price and leave other untouched.
    TDataGenSettingsRead r = ApplyDataGenSettings(
        Doc("1", "<DATAGEN MODE=\"1\">" + ColumnXml("price", "other", "SETTYPE=\"3\" NULLPAR=\"5\"") + "</DATAGEN>"),
        columns);
    EXPECT_EQ(columns[0].SetType, stRandNum);
    EXPECT_EQ(columns[0].NullPar, 5);
    EXPECT_EQ(columns[1].SetType, stNone);
    EXPECT_TRUE(r.HasMode);
    EXPECT_EQ(r.Mode, 1);

    // A version above 2 applies nothing at all.
    columns = {Column(QStringLiteral("a"))};
    // The document is well formed and would apply as version 2, so the version number is the one
    // reason for leaving it alone.
    r = ApplyDataGenSettings(Doc("3", "<DATAGEN MODE=\"2\" COUNT=\"9\">" + ColumnXml("COL0", "a", "SETTYPE=\"3\"")
                                          + "</DATAGEN>"),
                             columns);
    EXPECT_FALSE(r.HasSettings);
    EXPECT_FALSE(r.HasMode);
    EXPECT_EQ(columns[0].SetType, stNone);

    // Dates in ISO form, in the regional forms of another installation, and anything else.
    const struct {
        // ISO text and year-first dates with slashes are read, with one or two digits for the hour
        // and midnight if the time is missing. The month-first form is not guessed at: it gives an
        // invalid QDateTime, as do the empty text and 1899/12/30.
        const char* text;
        QDateTime value;
    } dates[] = {
        {"2024-03-01T08:09:10", QDateTime(QDate(2024, 3, 1), QTime(8, 9, 10))},
        {"2024/03/01 8:09:10", QDateTime(QDate(2024, 3, 1), QTime(8, 9, 10))},
        {"2024/03/01 18:09:10", QDateTime(QDate(2024, 3, 1), QTime(18, 9, 10))},
        {"2024/03/01", QDateTime(QDate(2024, 3, 1), QTime(0, 0))},
        {"1899/12/30", QDateTime()},
        {"03/01/2024", QDateTime()},
        {"", QDateTime()},
    };
    for (const auto& d : dates) {
        // A new column for each text, so a date from the round before cannot stand in for one that
        // was refused.
        columns = {Column(QStringLiteral("d"))};
        ApplyDataGenSettings(Doc("2", "<DATAGEN>" + ColumnXml("COL0", "d", QStringLiteral("SETTYPE=\"5\" DATEFROM=\"%1\"")
                                                                              .arg(QLatin1String(d.text)))
                                          + "</DATAGEN>"),
                             columns);
        EXPECT_EQ(columns[0].DateFrom, d.value) << d.text;
    }
}

TEST(DataGenSettings, ReadingStopsAtAMissingTextAttribute)
{
    std::vector<TColParams> columns{Column(QStringLiteral("a")), Column(QStringLiteral("b")),
                                    Column(QStringLiteral("c")), Column(QStringLiteral("d"))};
    // COL2 lacks NUMFROM, which ends the reading there. The columns a and b keep what they were
    // given, d is never reached, and the state of c is left open.
    const TDataGenSettingsRead r = ApplyDataGenSettings(
        Doc("2", "<DATAGEN MODE=\"2\" COUNT=\"7\">" + ColumnXml("COL0", "a", "SETTYPE=\"1\"")
                     + ColumnXml("COL1", "b", "SETTYPE=\"3\"")
                     + ColumnXml("COL2", "c", "SETTYPE=\"3\"", {QStringLiteral("NUMFROM")})
                     + ColumnXml("COL3", "d", "SETTYPE=\"3\"") + "</DATAGEN>"),
        columns);
    EXPECT_TRUE(r.HasSettings);
    EXPECT_EQ(r.Settings.Count, 7);
    // MODE is present in the file, yet it is not reported once the columns could not be read to
    // the end. The count, in contrast, has been taken over.
    EXPECT_FALSE(r.HasMode);
    EXPECT_EQ(columns[0].SetType, stSeqNum);
    EXPECT_EQ(columns[1].SetType, stRandNum);
    EXPECT_EQ(columns[3].SetType, stNone);
}

TEST(DataGenSettings, NullRatioDroppedForFixedValuesAndRequiredColumnsAndNamesMatchExactly)
{
    std::vector<TColParams> columns{Column(QStringLiteral("fixed")), Column(QStringLiteral("req"), true),
                                    Column(QStringLiteral("free")), Column(QStringLiteral("code"))};
    // The same ratio of 30 is given four times: dropped for the fixed value of type 7, dropped for
    // the required column, kept for free, and not applied to code at all.
    ApplyDataGenSettings(Doc("2", "<DATAGEN>" + ColumnXml("COL0", "fixed", "SETTYPE=\"7\" NULLPAR=\"30\"")
                                      + ColumnXml("COL1", "req", "SETTYPE=\"3\" NULLPAR=\"30\"")
                                      + ColumnXml("COL2", "free", "SETTYPE=\"3\" NULLPAR=\"30\"")
                                      + ColumnXml("COL3", "Code", "SETTYPE=\"3\" NULLPAR=\"30\"") + "</DATAGEN>"),
                         columns);
    EXPECT_EQ(columns[0].NullPar, 0);
    EXPECT_EQ(columns[1].NullPar, 0);
    EXPECT_EQ(columns[2].NullPar, 30);
    // Code does not match code: column names in a settings file are compared with regard to case,
    // so the element is passed over and the column keeps its defaults.
    EXPECT_EQ(columns[3].SetType, stNone);
    EXPECT_EQ(columns[3].NullPar, 0);
}

}  // namespace
