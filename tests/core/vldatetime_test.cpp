#include "core/vldatetime.h"

#include "db/field.h"
#include "support/optionguard.h"

#include <mysql.h>

#include <QDate>
#include <QLocale>
#include <QRandomGenerator>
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
        {"hh時nn分ss秒", "5", "13時05分09.5秒"},  // the fraction before a text right after the seconds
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

// Exports lay date cells out from the server's bytes where the formats allow it; whatever they
// write must be what the grid's own text of the cell is, over generated cells and formats.
TEST_F(DateTimeFormats, Issue125_FixedLayoutsWriteWhatTheGridShows)
{
    const db::Field dt = Kind(db::Field::Kind::DateTime, MYSQL_TYPE_DATETIME);
    const db::Field ts = Kind(db::Field::Kind::DateTime, MYSQL_TYPE_TIMESTAMP);
    const db::Field date = Kind(db::Field::Kind::Date, MYSQL_TYPE_DATE);
    struct Formats {
        const char* Date;
        const char* Time;
        bool Fixed;
    } const formats[] = {
        {"", "", true},  // the defaults
        {"yyyy-mm-dd", "hh:nn:ss", true},
        {"dd.mm.yyyy", "hh'h'nn", true},
        {"yyyy\"年\"mm\"月\"dd\"日\"", "hh時nn分ss秒", true},
        {"mm/dd/yyyy", "ss nn hh", true},
        {"yy/mm/dd", "", false},            // a two-digit year
        {"yyyy/m/d", "", false},            // single-digit fields
        {"yyyy/mm/dd", "h:nn am/pm", false},
        {"yyyy/mm/dd", "hh:nn:ss.zzz", false},
        {"yyyy/mm/dd hh", "", false},       // a time field in the date
        {"ddd yyyy/mm/dd", "", false},      // a day's name
    };
    // Cells around the edges of what the grid reads as a date: leap days, year 1, zero dates,
    // fractions of every length, shapes the server never sends.
    QRandomGenerator rng(125);
    QList<QByteArray> dates = {"2024-02-29", "2023-02-29", "0001-01-01", "0000-00-00", "0000-01-01", "9999-12-31",
                               "2024-13-01", "2024-00-10", "2024-04-31", "2024/04/01", "24-04-01", "2024-04-1x"};
    QList<QByteArray> times = {"00:00:00", "23:59:59", "24:00:00", "12:60:00", "12:00:60", "1a:00:00"};
    for (int i = 0; i < 300; ++i) {
        dates << QString::asprintf("%04d-%02d-%02d", 1 + int(rng.bounded(9999)), 1 + int(rng.bounded(12)),
                                   1 + int(rng.bounded(31)))
                     .toLatin1();
        times << QString::asprintf("%02d:%02d:%02d", int(rng.bounded(24)), int(rng.bounded(60)), int(rng.bounded(60)))
                     .toLatin1();
    }
    QList<QByteArray> moments;
    for (int i = 0; i < dates.size(); ++i) {
        QByteArray m = dates[i] + ' ' + times[i % times.size()];
        const int digits = int(rng.bounded(8));
        if (digits == 7)
            m += '.';  // a point with no digits
        else if (digits > 0)
            m += '.' + QByteArray::number(rng.bounded(1000000)).rightJustified(6, '0').left(digits);
        moments << m;
    }
    moments << "2024-04-01 10:20:30.12a" << "2024-04-01T10:20:30" << "2024-04-01 10:20" << "2024-04-01 10:20:30 ";
    for (const Formats& f : formats) {
        SCOPED_TRACE(std::string(f.Date) + " | " + f.Time);
        ApplyDateTimeFormats(QString::fromUtf8(f.Date), QString::fromUtf8(f.Time));
        const TFixedDateText layout;
        EXPECT_EQ(layout.Usable(), f.Fixed);
        int written = 0;
        const auto check = [&](const db::Field& Field, const QByteArray& Raw) {
            char out[128];
            const qsizetype n = layout.Write(Field, Raw, out, sizeof out);
            const std::optional<QString> shown = FormattedCellText(Field, Raw);
            if (!layout.Usable()) {
                EXPECT_EQ(n, -1);
                return;
            }
            // Written exactly when the grid shows a date of its own, and then the same text.
            ASSERT_EQ(n >= 0, shown.has_value()) << Raw.toStdString();
            if (n >= 0) {
                EXPECT_EQ(QString::fromUtf8(out, n), *shown) << Raw.toStdString();
                ++written;
            }
        };
        for (const QByteArray& d : dates)
            check(date, d);
        for (const QByteArray& m : moments) {
            check(dt, m);
            check(ts, m);
        }
        check(date, QByteArray());
        if (f.Fixed) {
            EXPECT_GT(written, 500);
        }
    }
    // No room is no text; the caller then writes the grid's.
    ApplyDateTimeFormats(QString(), QString());
    const TFixedDateText layout;
    char small[8];
    EXPECT_EQ(layout.Write(dt, "2024-04-01 10:20:30", small, sizeof small), -1);
}

}  // namespace
