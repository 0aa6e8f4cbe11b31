#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <optional>

class QDate;
class QDateTime;
class QTime;

namespace db {
struct Field;
}

// The program's date and time formats and the texts written with them. Formats are in the
// settings' format language: y, m (month; minutes right after an hour), d, h, n (minutes), s, z
// (milliseconds), am/pm and a/p, text in quotes; letters are case-blind. Interface thread only.

/// The program's short and long date and time formats; the options' defaults until
/// ApplyDateTimeFormats runs.
struct TDateTimeFormats {
    QString ShortDateFormat = QStringLiteral("yyyy/MM/dd");
    QString LongDateFormat = QStringLiteral("yyyy/MM/dd");
    QString ShortTimeFormat = QStringLiteral("HH:mm:ss");
    QString LongTimeFormat = QStringLiteral("HH:mm:ss");
};
extern TDateTimeFormats G_DateTimeFormats;

/// The options' date format becomes the program's short and long date formats, the time format
/// its short and long time formats; an empty text gives the default.
void ApplyDateTimeFormats(const QString& DateFormat, const QString& TimeFormat);

/// Date and Time written in Format. Fraction, the digits after the seconds' point, follows the
/// last seconds field when the format has no milliseconds of its own.
QString FormatDateTimeText(const QString& Format, const QDate& Date, const QTime& Time, QStringView Fraction = {});

/// Format as a Qt date-time format (for a date picker); quotes keep its literal text.
QString QtDateTimeFormat(const QString& Format);

/// The program's short date, a blank and the long time; the date alone at midnight.
QString DateTimeToStr(const QDateTime& When);

/// A cell in the server's text form as every grid, copy and export shows it: DATE in the short
/// date format; DATETIME and TIMESTAMP with the long time format as well and the fraction digits
/// the server sent; BIT as its unsigned number. Other kinds, NULL (an empty view) and dates no
/// calendar holds (a zero date): nullopt, the caller shows the server's text.
std::optional<QString> FormattedCellText(const db::Field& Field, QByteArrayView Raw);

/// Text a user typed or pasted for a field, as the value to write: a date or date-time read in
/// the program's formats becomes the server's form ("2024-04-01 10:20:30.123456"), a BIT number
/// a number, and empty text for either NULL. Text that does not read so, and text for any other
/// kind, is given as it stands (the server judges it).
QVariant FieldValueFromText(const db::Field& Field, const QString& Text);
