#include "core/vldatetime.h"

#include "db/field.h"
#include "support/optionguard.h"

#include <mysql.h>

#include <QDate>
#include <QLocale>
#include <QTime>

#include <gtest/gtest.h>

namespace {

db::Field Kind(db::Field::Kind K, int MysqlType, qint64 Length = 0)
{
    db::Field f;
    f.kind = K;
    f.mysqlType = MysqlType;
    f.length = Length;
    return f;
}

class DateTimeFormats : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
    testsupport::OptionGuard m_options;
};

TEST_F(DateTimeFormats, Issue56_TheSettingsFormatLanguage)
{
    const QDate d(2024, 4, 1);
    const QTime t(13, 5, 9, 120);
    struct Case {
        const char* Format;
        const char* Fraction;
        const char* Expected;
    } const cases[] = {
        {"yyyy/MM/dd", "", "2024/04/01"},
        {"yy/mm/dd", "", "24/04/01"},          // case-blind: mm is the month here
        {"hh:mm:ss", "", "13:05:09"},          // and the minutes right after an hour
        {"hh:nn", "", "13:05"},
        {"h:n:s", "123456", "13:5:9.123456"},  // the fraction follows the seconds
        {"hh:nn", "123456", "13:05"},          // no seconds, no fraction
        {"hh:nn:ss.zzz", "123456", "13:05:09.120"},
        {"h:nn am/pm", "", "1:05 PM"},
        {"'at' hh'h'", "", "at 13h"},
        {"dd\"日\"", "", "01日"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Format);
        EXPECT_EQ(FormatDateTimeText(QString::fromUtf8(c.Format), d, t, QString::fromLatin1(c.Fraction)),
                  QString::fromUtf8(c.Expected));
    }
}

TEST_F(DateTimeFormats, Issue56_CellsShownAndTextReadBack)
{
    ApplyDateTimeFormats(QStringLiteral("dd/mm/yy"), QString());  // an empty time format is the default
    const db::Field dt = Kind(db::Field::Kind::DateTime, MYSQL_TYPE_DATETIME);
    const db::Field date = Kind(db::Field::Kind::Date, MYSQL_TYPE_DATE);
    const db::Field bit = Kind(db::Field::Kind::Bytes, MYSQL_TYPE_BIT, 10);
    EXPECT_EQ(FormattedCellText(dt, "2024-04-01 10:20:30.123456"), QStringLiteral("01/04/24 10:20:30.123456"));
    EXPECT_EQ(FormattedCellText(dt, "2024-04-01 00:00:00"), QStringLiteral("01/04/24 00:00:00"));
    EXPECT_EQ(FormattedCellText(date, "1999-12-31"), QStringLiteral("31/12/99"));
    EXPECT_EQ(FormattedCellText(dt, "0000-00-00 00:00:00"), std::nullopt);
    EXPECT_EQ(FormattedCellText(bit, QByteArrayView("\x02\x01", 2)), QStringLiteral("513"));
    EXPECT_EQ(FormattedCellText(Kind(db::Field::Kind::Text, MYSQL_TYPE_VAR_STRING), "x"), std::nullopt);

    // Rows of one second with other fractions, and the same moments after the formats change:
    // nothing of the previous row's text or format is carried over.
    EXPECT_EQ(FormattedCellText(dt, "2024-04-01 10:20:30.5"), QStringLiteral("01/04/24 10:20:30.5"));
    EXPECT_EQ(FormattedCellText(dt, "2024-04-01 10:20:30"), QStringLiteral("01/04/24 10:20:30"));
    EXPECT_EQ(FormattedCellText(dt, "2024-04-02 10:20:30.000001"), QStringLiteral("02/04/24 10:20:30.000001"));
    ApplyDateTimeFormats(QStringLiteral("yyyy-mm-dd"), QStringLiteral("hh:nn"));
    EXPECT_EQ(FormattedCellText(dt, "2024-04-02 10:20:30.000001"), QStringLiteral("2024-04-02 10:20"));
    ApplyDateTimeFormats(QStringLiteral("yyyy-mm-dd"), QStringLiteral("hh:nn:ss.zzz"));
    EXPECT_EQ(FormattedCellText(dt, "2024-04-02 10:20:30.25"), QStringLiteral("2024-04-02 10:20:30.250"));
    EXPECT_EQ(FormattedCellText(dt, "2024-04-02 10:20:30.5"), QStringLiteral("2024-04-02 10:20:30.500"));
    ApplyDateTimeFormats(QStringLiteral("dd/mm/yy"), QString());

    EXPECT_EQ(FieldValueFromText(dt, QStringLiteral("01/04/24 10:20:30.123456")),
              QVariant(QStringLiteral("2024-04-01 10:20:30.123456")));
    EXPECT_EQ(FieldValueFromText(dt, QStringLiteral("31/12/99")), QVariant(QStringLiteral("1999-12-31 00:00:00")));
    EXPECT_EQ(FieldValueFromText(date, QStringLiteral("02/01/30")), QVariant(QStringLiteral("2030-01-02")));
    // Text in no known form goes as typed; empty text is NULL.
    EXPECT_EQ(FieldValueFromText(date, QStringLiteral("2024-05-06")), QVariant(QStringLiteral("2024-05-06")));
    EXPECT_FALSE(FieldValueFromText(date, QString()).isValid());
    EXPECT_EQ(FieldValueFromText(bit, QStringLiteral(" 7 ")), QVariant(qulonglong(7)));
    EXPECT_EQ(FieldValueFromText(Kind(db::Field::Kind::Text, MYSQL_TYPE_VAR_STRING), QString()), QVariant(QString()));
}

}  // namespace
