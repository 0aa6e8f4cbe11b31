#pragma once

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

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

/// FormattedCellText of DATE, DATETIME and TIMESTAMP cells written straight from the server's
/// bytes as UTF-8, for exports that write millions of cells: usable when the program's formats
/// are fixed byte layouts (four-digit years, two-digit months, days, 24-hour hours, minutes and
/// seconds, literal text between them; the defaults among them) and the locale writes ASCII
/// digits. Taken from the formats when made: interface thread only, like the formats.
class TFixedDateText {
public:
    TFixedDateText();
    bool Usable() const { return FUsable; }
    /// Writes the text of the cell of Field holding Raw to Out (Room bytes) and returns its
    /// length; -1 when this layout does not write it (another kind, NULL, a date no calendar
    /// holds, any other shape, too little room): FormattedCellText then decides.
    qsizetype Write(const db::Field& Field, QByteArrayView Raw, char* Out, qsizetype Room) const;

private:
    struct TOp {
        char Kind = 0;  // 'L' literal, 'y', 'M', 'd', 'H', 'm', 's' (a field of the server text)
        QByteArray Text;
    };
    static bool Compile(const QString& Format, bool DateOnly, std::vector<TOp>& Ops);
    bool FUsable = false;
    std::vector<TOp> FDate;
    std::vector<TOp> FTime;
};

/// Text a user typed or pasted for a field, as the value to write: a date or date-time read in
/// the program's formats becomes the server's form ("2024-04-01 10:20:30.123456"), a BIT number
/// a number, and empty text for either NULL. Text that does not read so, and text for any other
/// kind, is given as it stands (the server judges it).
QVariant FieldValueFromText(const db::Field& Field, const QString& Text);
