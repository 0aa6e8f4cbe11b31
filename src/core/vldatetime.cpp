#include "core/vldatetime.h"

#include "db/field.h"

#include <mysql.h>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cstring>

TDateTimeFormats G_DateTimeFormats;

void ApplyDateTimeFormats(const QString& DateFormat, const QString& TimeFormat)
{
    const TDateTimeFormats defaults;
    G_DateTimeFormats.ShortDateFormat = G_DateTimeFormats.LongDateFormat =
        DateFormat.isEmpty() ? defaults.ShortDateFormat : DateFormat;
    G_DateTimeFormats.ShortTimeFormat = G_DateTimeFormats.LongTimeFormat =
        TimeFormat.isEmpty() ? defaults.LongTimeFormat : TimeFormat;
}

// A format of the settings' language as Qt's, with where the last seconds field ends (-1: none)
// and whether it shows milliseconds itself.
struct TQtFormat {
    QString Format;
    qsizetype AfterSeconds = -1;
    bool Millis = false;
    bool TwoDigitYear = false;
};

static QString QtLiteral(const QString& Text)
{
    if (Text.isEmpty())
        return QString();
    QString s = Text;
    s.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + s + QLatin1Char('\'');
}

static TQtFormat TranslateFormat(const QString& Format)
{
    TQtFormat out;
    const QString lower = Format.toLower();
    const bool twelveHour = lower.contains(QLatin1String("am/pm")) || lower.contains(QLatin1String("a/p"))
        || lower.contains(QLatin1String("ampm"));
    bool afterHour = false;
    QString literal;
    const auto flush = [&] {
        out.Format += QtLiteral(literal);
        literal.clear();
    };
    qsizetype i = 0;
    while (i < Format.size()) {
        const QChar c = Format.at(i);
        if (c == u'\'' || c == u'"') {
            const qsizetype end = Format.indexOf(c, i + 1);
            const qsizetype stop = end < 0 ? Format.size() : end;
            literal += Format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const QString rest = lower.mid(i);
        if (rest.startsWith(QLatin1String("am/pm")) || rest.startsWith(QLatin1String("ampm"))
            || rest.startsWith(QLatin1String("a/p"))) {
            flush();
            out.Format += QStringLiteral("AP");
            i += rest.startsWith(QLatin1String("a/p")) ? 3 : rest.startsWith(QLatin1String("ampm")) ? 4 : 5;
            continue;
        }
        const QChar l = c.toLower();
        qsizetype n = 1;
        while (i + n < Format.size() && Format.at(i + n).toLower() == l)
            ++n;
        QString field;
        switch (l.unicode()) {
        case u'y':
            out.TwoDigitYear = n <= 2;
            field = n <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
            break;
        case u'm':
            if (afterHour && n <= 2)
                field = n == 1 ? QStringLiteral("m") : QStringLiteral("mm");
            else
                field = QString(std::min<qsizetype>(n, 4), u'M');
            break;
        case u'd':
            field = QString(std::min<qsizetype>(n, 4), u'd');
            break;
        case u'h':
            field = QString(std::min<qsizetype>(n, 2), twelveHour ? u'h' : u'H');
            break;
        case u'n':
            field = n == 1 ? QStringLiteral("m") : QStringLiteral("mm");
            break;
        case u's':
            field = n == 1 ? QStringLiteral("s") : QStringLiteral("ss");
            break;
        case u'z':
            out.Millis = true;
            field = n >= 3 ? QStringLiteral("zzz") : QStringLiteral("z");
            break;
        default:
            literal += Format.mid(i, n);
            break;
        }
        if (!field.isEmpty()) {
            flush();
            out.Format += field;
            if (l == u's')
                out.AfterSeconds = out.Format.size();
            afterHour = l == u'h';
        }
        i += n;
    }
    flush();
    return out;
}

// Grids and lists format every date cell they show or copy, always with one of a few formats:
// each is translated once per thread.
static const TQtFormat& ToQtFormat(const QString& Format)
{
    thread_local QHash<QString, TQtFormat> translated;
    const auto it = translated.constFind(Format);
    if (it != translated.constEnd())
        return *it;
    if (translated.size() >= 32)
        translated.clear();
    return *translated.insert(Format, TranslateFormat(Format));
}

QString QtDateTimeFormat(const QString& Format)
{
    return ToQtFormat(Format).Format;
}

QString FormatDateTimeText(const QString& Format, const QDate& Date, const QTime& Time, QStringView Fraction)
{
    TQtFormat f = ToQtFormat(Format);
    if (!Fraction.isEmpty() && !f.Millis && f.AfterSeconds >= 0) {
        // Digits and the point need no quotes, and must have none here: quoted, they ran into
        // a quoted text right after the seconds ("ss'秒'"), whose quote then doubled into a
        // literal one ("09.5'秒").
        const QString text = QLatin1Char('.') + Fraction.toString();
        const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetter() || c == u'\''; });
        f.Format.insert(f.AfterSeconds, plain ? text : QtLiteral(text));
    }
    // UTC: a wall-clock time that a local summer-time change skips is still written as it is.
    return QLocale().toString(QDateTime(Date, Time, Qt::UTC), f.Format);
}

QString DateTimeToStr(const QDateTime& When)
{
    const QString date = FormatDateTimeText(G_DateTimeFormats.ShortDateFormat, When.date(), QTime(0, 0));
    if (When.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + FormatDateTimeText(G_DateTimeFormats.LongTimeFormat, When.date(), When.time());
}

static bool IsBit(const db::Field& Field)
{
    return Field.mysqlType == MYSQL_TYPE_BIT;
}

// "yyyy-MM-dd" at the start of Raw; an invalid date for a zero date or any other text.
static QDate ServerDate(QByteArrayView Raw)
{
    if (Raw.size() < 10 || Raw[4] != '-' || Raw[7] != '-')
        return QDate();
    bool ok1 = false, ok2 = false, ok3 = false;
    const QDate d(Raw.sliced(0, 4).toInt(&ok1), Raw.sliced(5, 2).toInt(&ok2), Raw.sliced(8, 2).toInt(&ok3));
    return ok1 && ok2 && ok3 ? d : QDate();
}

namespace {

// Stands in a time text where the fraction of a second goes; never part of a format.
constexpr char16_t C_FRACTION_MARK = u'\x01';

// Grids and lists of logged statements show row after row of nearby moments: the texts of the
// last date and of the last second are kept per thread, so that most rows cost only the placing
// of their fraction of a second.
struct TMomentTexts {
    QString DateFormat;
    QDate Date;
    QString DateText;
    QString TimeFormat;
    QDate TimeDate;
    QTime Time;
    bool WithFraction = false;
    QString TimeText;
};

}  // namespace

// "<short date> <long time>" of a server time: Time in whole seconds plus Ms, the server's
// fraction digits shown where the time format shows seconds without milliseconds of its own.
static QString MomentText(const QDate& Date, const QTime& Time, int Ms, const QString& Fraction)
{
    thread_local TMomentTexts last;
    const QString& dateFormat = G_DateTimeFormats.ShortDateFormat;
    if (last.DateText.isNull() || last.Date != Date || last.DateFormat != dateFormat) {
        last.DateText = FormatDateTimeText(dateFormat, Date, QTime(0, 0));
        last.DateFormat = dateFormat;
        last.Date = Date;
    }
    const QString& timeFormat = G_DateTimeFormats.LongTimeFormat;
    const TQtFormat& f = ToQtFormat(timeFormat);
    // A format that shows milliseconds itself gives every millisecond a text of its own.
    if (f.Millis)
        return last.DateText + QLatin1Char(' ') + FormatDateTimeText(timeFormat, Date, Time.addMSecs(Ms), Fraction);
    const bool withFraction = !Fraction.isEmpty() && f.AfterSeconds >= 0;
    if (last.TimeText.isNull() || last.Time != Time || last.TimeDate != Date || last.WithFraction != withFraction
        || last.TimeFormat != timeFormat) {
        last.TimeText = FormatDateTimeText(timeFormat, Date, Time, withFraction ? QStringView(&C_FRACTION_MARK, 1) : QStringView());
        last.TimeFormat = timeFormat;
        last.TimeDate = Date;
        last.Time = Time;
        last.WithFraction = withFraction;
    }
    QString text = last.DateText + QLatin1Char(' ') + last.TimeText;
    if (withFraction)
        text.replace(QChar(C_FRACTION_MARK), Fraction);
    return text;
}

std::optional<QString> FormattedCellText(const db::Field& Field, QByteArrayView Raw)
{
    if (Raw.data() == nullptr)
        return std::nullopt;
    if (IsBit(Field)) {
        if (Raw.size() > 8)
            return std::nullopt;
        quint64 v = 0;
        for (const char c : Raw)
            v = (v << 8) | quint8(c);
        return QString::number(v);
    }
    if (Field.kind == db::Field::Kind::Date) {
        const QDate d = ServerDate(Raw);
        if (!d.isValid() || Raw.size() != 10)
            return std::nullopt;
        return FormatDateTimeText(G_DateTimeFormats.ShortDateFormat, d, QTime(0, 0));
    }
    if (Field.kind != db::Field::Kind::DateTime)
        return std::nullopt;
    // "yyyy-MM-dd HH:mm:ss[.f…]": the fraction is kept as the server's digits, which may be
    // finer than a QTime holds.
    const QDate d = ServerDate(Raw);
    if (!d.isValid() || Raw.size() < 19 || Raw[10] != ' ' || Raw[13] != ':' || Raw[16] != ':')
        return std::nullopt;
    bool ok1 = false, ok2 = false, ok3 = false;
    const QTime t(Raw.sliced(11, 2).toInt(&ok1), Raw.sliced(14, 2).toInt(&ok2), Raw.sliced(17, 2).toInt(&ok3));
    if (!ok1 || !ok2 || !ok3 || !t.isValid())
        return std::nullopt;
    QString fraction;
    if (Raw.size() > 19) {
        if (Raw[19] != '.')
            return std::nullopt;
        fraction = QString::fromLatin1(Raw.sliced(20));
        for (const QChar c : fraction)
            if (!c.isDigit())
                return std::nullopt;
    }
    const int ms = fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, u'0').toInt();
    return MomentText(d, t, ms, fraction);
}

// The layout of a Qt format made of fixed-width numeric fields and literal text; false for any
// other field (names of days or months, two-digit years, single-digit fields, 12-hour clocks,
// milliseconds), which only QLocale writes.
bool TFixedDateText::Compile(const QString& Format, bool DateOnly, std::vector<TOp>& Ops)
{
    bool seconds = false;
    const qsizetype n = Format.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = Format[i];
        if (c == u'\'') {
            // Quoted text; '' inside stands for one quote.
            QString literal;
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (Format[j] == u'\'') {
                    if (j + 1 < n && Format[j + 1] == u'\'') {
                        literal += u'\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                literal += Format[j];
            }
            if (literal.isEmpty() && j == i + 1)
                literal = QStringLiteral("'");
            for (const QChar l : literal)
                if (l == u'\t' || l == u'\n' || l == u'\r' || l == u'"')
                    return false;
            Ops.push_back({'L', literal.toUtf8()});
            i = j + 1;
            continue;
        }
        if (!c.isLetter()) {
            if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'"')
                return false;
            Ops.push_back({'L', QString(c).toUtf8()});
            ++i;
            continue;
        }
        qsizetype k = 1;
        while (i + k < n && Format[i + k] == c)
            ++k;
        const QString run = Format.mid(i, k);
        char kind = 0;
        if (run == QLatin1String("yyyy"))
            kind = 'y';
        else if (run == QLatin1String("MM"))
            kind = 'M';
        else if (run == QLatin1String("dd"))
            kind = 'd';
        else if (run == QLatin1String("HH"))
            kind = 'H';
        else if (run == QLatin1String("mm"))
            kind = 'm';
        else if (run == QLatin1String("ss"))
            kind = 's';
        // The date's text is written at midnight: a time field in it shows no cell's time. The
        // fraction follows the last seconds field: one is all a fixed layout takes.
        if (!kind || (DateOnly && (kind == 'H' || kind == 'm' || kind == 's')) || (kind == 's' && seconds))
            return false;
        seconds = seconds || kind == 's';
        Ops.push_back({kind, QByteArray()});
        i += k;
    }
    return true;
}

TFixedDateText::TFixedDateText()
{
    const TQtFormat& date = ToQtFormat(G_DateTimeFormats.ShortDateFormat);
    const TQtFormat& time = ToQtFormat(G_DateTimeFormats.LongTimeFormat);
    FUsable = QLocale().zeroDigit() == QLatin1String("0") && !time.Millis && Compile(date.Format, true, FDate)
              && Compile(time.Format, false, FTime);
}

// Digits of Raw[From, From + Count) as a number; -1 when one is no digit.
static int Digits(QByteArrayView Raw, qsizetype From, qsizetype Count)
{
    int v = 0;
    for (qsizetype i = From; i < From + Count; ++i) {
        const char c = Raw[i];
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

qsizetype TFixedDateText::Write(const db::Field& Field, QByteArrayView Raw, char* Out, qsizetype Room) const
{
    const bool date = Field.kind == db::Field::Kind::Date;
    if (!FUsable || Raw.data() == nullptr || (!date && Field.kind != db::Field::Kind::DateTime) || IsBit(Field))
        return -1;
    // The shapes FormattedCellText reads: "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss[.digits]".
    if (Raw.size() < 10 || Raw[4] != '-' || Raw[7] != '-' || (date && Raw.size() != 10))
        return -1;
    const int y = Digits(Raw, 0, 4), mo = Digits(Raw, 5, 2), d = Digits(Raw, 8, 2);
    if (y < 0 || mo < 0 || d < 0 || !QDate::isValid(y, mo, d))
        return -1;
    qsizetype fraction = 0;
    if (!date) {
        if (Raw.size() < 19 || Raw[10] != ' ' || Raw[13] != ':' || Raw[16] != ':')
            return -1;
        const int h = Digits(Raw, 11, 2), mi = Digits(Raw, 14, 2), s = Digits(Raw, 17, 2);
        if (h < 0 || mi < 0 || s < 0 || !QTime::isValid(h, mi, s))
            return -1;
        if (Raw.size() > 19) {
            if (Raw[19] != '.')
                return -1;
            for (qsizetype i = 20; i < Raw.size(); ++i)
                if (Raw[i] < '0' || Raw[i] > '9')
                    return -1;
            fraction = Raw.size() - 20;
        }
    }
    qsizetype at = 0;
    const auto put = [&](const char* From, qsizetype Count) {
        if (at + Count > Room)
            return false;
        std::memcpy(Out + at, From, size_t(Count));
        at += Count;
        return true;
    };
    const auto run = [&](const std::vector<TOp>& Ops, bool WithFraction) {
        for (const TOp& op : Ops) {
            bool ok = true;
            switch (op.Kind) {
            case 'L': ok = put(op.Text.constData(), op.Text.size()); break;
            case 'y': ok = put(Raw.data(), 4); break;
            case 'M': ok = put(Raw.data() + 5, 2); break;
            case 'd': ok = put(Raw.data() + 8, 2); break;
            case 'H': ok = put(Raw.data() + 11, 2); break;
            case 'm': ok = put(Raw.data() + 14, 2); break;
            case 's':
                // The server's fraction digits follow the seconds, as the grid shows them.
                ok = put(Raw.data() + 17, 2) && (!WithFraction || (put(".", 1) && put(Raw.data() + 20, fraction)));
                break;
            default: ok = false; break;
            }
            if (!ok)
                return false;
        }
        return true;
    };
    if (!run(FDate, false))
        return -1;
    if (!date && !(put(" ", 1) && run(FTime, fraction > 0)))
        return -1;
    return at;
}

// Text in Format read as a date and time; the year of a two-digit year falls within the 50 years
// either side of today.
static QDateTime ReadDateTime(const QString& Text, const QString& Format)
{
    const TQtFormat f = ToQtFormat(Format);
    QDateTime dt = QLocale().toDateTime(Text, f.Format);
    if (!dt.isValid())
        dt = QDateTime::fromString(Text, f.Format);
    if (dt.isValid() && f.TwoDigitYear) {
        const int now = QDate::currentDate().year();
        int year = dt.date().year();
        while (year < now - 50)
            year += 100;
        dt.setDate(QDate(year, dt.date().month(), dt.date().day()));
    }
    return dt;
}

QVariant FieldValueFromText(const db::Field& Field, const QString& Text)
{
    const bool formatted = IsBit(Field) || Field.kind == db::Field::Kind::Date || Field.kind == db::Field::Kind::DateTime;
    if (!formatted)
        return Text;
    if (Text.isEmpty())
        return QVariant();
    if (IsBit(Field)) {
        bool ok = false;
        const qulonglong v = Text.trimmed().toULongLong(&ok);
        return ok ? QVariant(v) : QVariant(Text);
    }
    if (Field.kind == db::Field::Kind::Date) {
        const QDateTime dt = ReadDateTime(Text.trimmed(), G_DateTimeFormats.ShortDateFormat);
        return dt.isValid() ? QVariant(dt.date().toString(QStringLiteral("yyyy-MM-dd"))) : QVariant(Text);
    }
    // The fraction after the seconds is taken off and put back as the digits typed, so a value
    // shown with six digits goes back with all six.
    static const QRegularExpression fractionPart(QStringLiteral("^(.*\\d)\\.(\\d{1,6})(\\D*)$"));
    QString rest = Text.trimmed();
    QString fraction;
    if (!QtDateTimeFormat(G_DateTimeFormats.LongTimeFormat).contains(u'z')) {
        const QRegularExpressionMatch m = fractionPart.match(rest);
        if (m.hasMatch()) {
            fraction = m.captured(2);
            rest = m.captured(1) + m.captured(3);
        }
    }
    QDateTime dt = ReadDateTime(rest, G_DateTimeFormats.ShortDateFormat + QLatin1Char(' ') + G_DateTimeFormats.LongTimeFormat);
    if (!dt.isValid()) {
        dt = ReadDateTime(rest, G_DateTimeFormats.ShortDateFormat);
        fraction.clear();
    }
    if (!dt.isValid())
        return Text;
    QString value = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!fraction.isEmpty())
        value += QLatin1Char('.') + fraction;
    else if (dt.time().msec() != 0)
        value += dt.toString(QStringLiteral(".zzz"));
    return value;
}
