/*
 * Generates the values of test rows from column rules and writes them into insert and update
 * statements. A TValueGenerator turns each column into a plan once, then for each row moves the
 * link tables on, draws for NULL and computes the values; the statement builders interleave these
 * with the template's texts as literals. TLinkTables::Open must run before rows are generated,
 * since it reads the linked data and stores the positions in the columns. Generator and link
 * tables share one TRandomSource, so for a given seed a draw added, dropped or moved changes the
 * values after it. Plans point into the model's columns, which must outlive the generator and stay
 * in place.
 */
#include "datatools/datagenvalues.h"

#include "core/typenamegroups.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/sqlvalue.h"
#include "sqltext/vlsqlparse.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

// ---------------------------------------------------------------------------------------------
// Random source

TRandomSource::TRandomSource() : TRandomSource(std::random_device{}() * 0x100000001ull ^ std::random_device{}()) {}

// Fills the state with splitmix64 steps, so the same seed gives the same stream. The mixing is
// one-to-one and its inputs differ, so no two words are equal and the state cannot be all zero,
// which Next would never leave.
TRandomSource::TRandomSource(quint64 Seed)
{
    for (quint64& word : m_state) {
        Seed += 0x9e3779b97f4a7c15ull;
        quint64 z = Seed;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        word = z ^ (z >> 31);
    }
}

// One step of xoshiro256**. The result and t are taken from m_state[1] before it changes, and the
// XOR lines use words updated just above them, so their order matters.
quint64 TRandomSource::Next()
{
    const auto rotl = [](quint64 x, int k) { return (x << k) | (x >> (64 - k)); };
    const quint64 result = rotl(m_state[1] * 5, 7) * 9;
    const quint64 t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = rotl(m_state[3], 45);
    return result;
}

// Gives 0 to N - 1. For N of 0 or less it returns 0 without drawing, so the stream does not
// advance.
qint64 TRandomSource::Random(qint64 N)
{
    if (N <= 0)
        return 0;
    // Lemire's multiply-and-shift with rejection: uniform, and nearly never a division.
    const quint64 range = quint64(N);
    // The upper 64 bits of the product are the result; the lower 64 decide whether the draw is
    // rejected.
    unsigned __int128 m = static_cast<unsigned __int128>(Next()) * range;
    if (quint64(m) < range) {
        // The unsigned wrap makes this 2^64 mod range. For a range of 10 it is 6, so lower halves
        // 0 to 5 are drawn again; without that, some results would come up slightly more often.
        const quint64 threshold = (0 - range) % range;
        while (quint64(m) < threshold)
            m = static_cast<unsigned __int128>(Next()) * range;
    }
    return qint64(m >> 64);
}

// Keeps the upper 53 bits, as many as a double holds exactly, and scales them into 0 up to but not
// including 1.
double TRandomSource::Random()
{
    return double(Next() >> 11) * 0x1.0p-53;
}

// ---------------------------------------------------------------------------------------------
// Link tables

void TLinkTables::Open(std::vector<TColParams>& Columns, db::Connection& Connection)
{
    // Starting from an empty list keeps a second Open from adding to the old tables. The first
    // pass builds one select per distinct table, the second completes and runs it. Two columns
    // linked to A and B of table T share "select A, B from T" and so take their values from the
    // same row.
    Close();
    for (TColParams& c : Columns) {
        if (c.SetType != stLink)
            continue;
        const QString ref = TrimWhite(c.LinkOwner).isEmpty()
                                ? QuoteIdentifierIfNeeded(c.LinkTable)
                                : QuoteIdentifierIfNeeded(c.LinkOwner) + QLatin1Char('.') + QuoteIdentifierIfNeeded(c.LinkTable);
        auto it = std::find_if(m_tables.begin(), m_tables.end(), [&](const Table& t) {
            return t.Reference.compare(ref, Qt::CaseInsensitive) == 0;
        });
        if (it == m_tables.end()) {
            Table t;
            t.Reference = ref;
            t.Sql = QStringLiteral("select ") + QuoteIdentifierIfNeeded(c.LinkColumn);
            m_tables.push_back(std::move(t));
            // push_back may move the tables, which leaves the old iterator invalid, so it is taken
            // anew.
            it = m_tables.end() - 1;
        } else {
            it->Sql += QStringLiteral(", ") + QuoteIdentifierIfNeeded(c.LinkColumn);
        }
        // The positions are indexes into m_tables and its select list, and hold until the next
        // Open or Close. A column linked twice gets two places.
        c.LinkQueryTabPos = int(it - m_tables.begin());
        c.LinkQueryColPos = it->ColumnCount++;
    }
    for (Table& t : m_tables) {
        t.Sql += QStringLiteral(" from ") + t.Reference;
        const auto rows = Connection.openDataSet(t.Sql);
        t.RowCount = rows->recordCount();
        // The whole result is kept in memory, row after row. Value relies on this order when it
        // computes Row * ColumnCount + ColumnPos.
        t.Cells.reserve(size_t(t.RowCount) * size_t(t.ColumnCount));
        for (qsizetype r = 0; r < t.RowCount; ++r) {
            for (int f = 0; f < t.ColumnCount; ++f)
                t.Cells.push_back(rows->isNull(r, f) ? QString() : Connection.decode(rows->bytes(r, f)));
        }
    }
}

// Called once per generated row, before any value is taken, so columns linked to the same table
// stay on one row together.
void TLinkTables::NextRows(TRandomSource& Random)
{
    for (Table& t : m_tables) {
        if (t.Empty)
            continue;
        if (t.Row >= 0 && t.Row < t.RowCount) {
            // Stay with 1/20, move on by one most of the time, and further by one more for each
            // further draw of 1.
            for (;;) {
                // Of the 20 outcomes, 0 stops, 2 to 19 move one row and stop, and 1 moves one row
                // and draws again. From row 5, the draws 1 and 7 lead to row 7; 1 and 0 lead to
                // row 6.
                const qint64 r = Random.Random(20);
                if (r == 0)
                    break;
                if (++t.Row >= t.RowCount || r != 1)
                    break;
            }
        }
        // Running past the end starts over at row 0. A table without rows is marked Empty, so
        // later calls skip it and use no draws for it.
        if (t.Row < 0 || t.Row >= t.RowCount) {
            t.Row = 0;
            t.Empty = t.RowCount == 0;
        }
    }
}

void TLinkTables::Close()
{
    m_tables.clear();
}

// A NULL cell, an empty table or a position out of range gives an empty text, not a null string,
// so a NULL in the linked table does not become a NULL in the new row.
QString TLinkTables::Value(int TablePos, int ColumnPos) const
{
    if (TablePos < 0 || size_t(TablePos) >= m_tables.size())
        return QStringLiteral("");
    const Table& t = m_tables[size_t(TablePos)];
    if (t.Empty || t.Row < 0 || t.Row >= t.RowCount || ColumnPos < 0 || ColumnPos >= t.ColumnCount)
        return QStringLiteral("");
    const QString& cell = t.Cells[size_t(t.Row * t.ColumnCount + ColumnPos)];
    return cell.isNull() ? QStringLiteral("") : cell;
}

// ---------------------------------------------------------------------------------------------
// Values

QString DataGenNumberText(double Value)
{
    // The C locale's form: the server reads '.', never the user's comma. Whole numbers and
    // numbers of a few decimal places, which nearly every rule gives, are written from their
    // integer digits; the general form's exact conversion costs more than all the draws.
    if (std::isfinite(Value) && std::fabs(Value) < 1.0e14) {
        // Looks for the fewest decimals that reproduce the value. For 12.5, zero places give 13,
        // which differs; one place gives 125 / 10, which is equal, so the digits of 125 are
        // written.
        qint64 scale = 1;
        for (int places = 0; places <= 6; ++places, scale *= 10) {
            const double scaled = Value * double(scale);
            const double whole = std::round(scaled);
            // The exact comparison accepts only a decimal that reads back as the same double. The
            // bound keeps the digits within the 15 a double can carry.
            if (whole / double(scale) != Value || std::fabs(whole) >= 1.0e15)
                continue;
            // The digits of |whole| from the last, at least places + 1 of them, written out as
            // integer part, '.' and the decimals without their trailing zeros: one allocation.
            const qint64 n = qint64(whole);
            quint64 rest = n < 0 ? 0 - quint64(n) : quint64(n);
            char reversed[24];
            int length = 0;
            do {
                reversed[length++] = char('0' + rest % 10);
                rest /= 10;
            } while (rest != 0);
            // Numbers below 1 need leading zeros: 0.05 has the single digit 5 at two places and is
            // padded to 005, which then splits into "0" and "05".
            while (length < places + 1)
                reversed[length++] = '0';
            int zeros = 0;
            while (zeros < places && reversed[zeros] == '0')
                ++zeros;
            char text[28];
            int k = 0;
            if (n < 0)
                text[k++] = '-';
            for (int i = length - 1; i >= places; --i)
                text[k++] = reversed[i];
            if (zeros < places) {
                text[k++] = '.';
                for (int i = places - 1; i >= zeros; --i)
                    text[k++] = reversed[i];
            }
            return QString::fromLatin1(text, k);
        }
    }
    // Takes what the loop could not: large magnitudes, more than six decimals, and values that are
    // not finite.
    return QString::number(Value, 'g', 15);
}

// Text that is empty, unreadable or not finite counts as 0, so rule fields need no check
// beforehand.
static double ReadNumber(const QString& Text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(Text.trimmed(), &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// Stops at 10^18, the largest power of ten a qint64 holds; 0 or a negative N gives 1.
static qint64 Power10(int N)
{
    qint64 p = 1;
    for (int i = 0; i < N && i < 18; ++i)
        p *= 10;
    return p;
}

// Digits after the decimal point of a number's text, at most 15.
static int DecimalPlaces(const QString& Text)
{
    // Counts digits as written: "2.50" has 2, and "1e-3" has 0 because there is no point.
    const qsizetype dot = Text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    int n = 0;
    for (qsizetype i = dot + 1; i < Text.size() && Text[i].isDigit(); ++i)
        ++n;
    return std::min(n, 15);
}

// Units / 10^Places + From, summed in whole units of the finer of the two scales so that the
// text carries no binary rounding error (-5 + 5.1 gives 0.1, not 0.0999999999999996).
static double ScaledSum(double Units, int Places, double From, int FromPlaces)
{
    // For Units 51 with Places 1 and From -5, d is 1 and n is 51 - 50 = 1, which gives exactly
    // 0.1.
    const int d = std::max(Places, FromPlaces);
    const double n = Units * double(Power10(d - Places)) + std::round(From * double(Power10(d)));
    // Beyond about 9.0e15 a double no longer holds every whole number, so summing in units would
    // gain nothing and the plain sum is used.
    if (d > 15 || std::fabs(n) >= 9.0e15)
        return Units / double(Power10(Places)) + From;
    return n / double(Power10(d));
}

// A draw count as an integer: whole part, 0 below 1, held within 64 bits.
static qint64 DrawCount(double N)
{
    // Written as a negation so that NaN also ends here.
    if (!(N >= 1))
        return 0;
    // Converting a double outside the qint64 range is undefined, so the limit is tested before the
    // cast.
    if (N >= 9.0e18)
        return std::numeric_limits<qint64>::max();
    return qint64(N);
}

static const QString& FullWidthChars()
{
    // Each character here is a single UTF-16 unit, so a random index cannot split one and the
    // drawn length is the number of characters.
    static const QString chars = QStringLiteral("０１２３４５６７８９"
                                                "あいうえおかきくけこさしすせそたちつてとなにぬねのはまやらわ"
                                                "アイウエオカキクケコサシスセソタチツテトナニヌネノハマヤラワ")
                                 + QChar(0x3000);
    return chars;
}

// A rule's date; one never set is the rules' day zero, 1899-12-30, as the settings file has it.
static QDate RuleDate(const QDateTime& D)
{
    return D.isValid() ? D.date() : QDate(1899, 12, 30);
}

// Returns an empty text when the rows fit or the type has no range to check, otherwise the
// finished message. It does not look at SetType, so the caller has to pick the columns with a date
// sequence.
QString SeqDateRangeError(const TColParams& Column, qint64 Rows)
{
    const QString type = ParseDataType(Column.DataType).DataTypeName;
    // A TIMESTAMP holds 1970-01-01 00:00:01 to 2038-01-19 03:14:07 UTC, and each midnight goes
    // out in the session's time zone: its first and last days fit only in some zones, so they
    // are left out. A YEAR's sequence counts years.
    const bool year = type == QLatin1String("year");
    QDate first, last;
    if (type == QLatin1String("timestamp")) {
        first = QDate(1970, 1, 2);
        last = QDate(2038, 1, 18);
    } else if (type == QLatin1String("date") || type == QLatin1String("datetime")) {
        first = QDate(1000, 1, 1);
        last = QDate(9999, 12, 31);
    } else if (year) {
        first = QDate(1901, 1, 1);
        last = QDate(2155, 1, 1);
    } else {
        return QString();
    }
    if (Rows <= 0)
        return QString();
    const QDate from = RuleDate(Column.DateFrom);
    // Counts the rows that fit, including the start date, since row 0 uses it unchanged. A
    // timestamp starting on 2038-01-17 fits 2 rows; a year starting in 2150 fits 6. A start
    // outside the range fits none, which is also the case for an unset date on timestamp and year.
    const qint64 fit = from < first || from > last ? 0
                       : year                      ? qint64(last.year() - from.year()) + 1
                                                   : from.daysTo(last) + 1;
    if (Rows <= fit)
        return QString();
    const QString range = year ? QStringLiteral("%1 ～ %2").arg(first.year()).arg(last.year())
                               : first.toString(Qt::ISODate) + QStringLiteral(" ～ ") + last.toString(Qt::ISODate);
    return QStringLiteral("列 %1 の連番(日付)は %2 型の範囲 (%3) を超えます。\r\n"
                          "開始日 %4 から作成できるのは %5 件までです。開始日か件数を見直して下さい。")
        .arg(Column.ColumnName, type, range, from.toString(Qt::ISODate))
        .arg(fit);
}

TValueGenerator::TValueGenerator(const TDataGenModel& Model, TRandomSource& Random, TLinkTables* Links)
    : m_random(Random), m_links(Links)
{
    const bool update = Model.Mode == gmUpdate;
    for (int i = 0; i < int(Model.Columns.size()); ++i) {
        const TColParams& c = Model.Columns[size_t(i)];
        // In an update the key columns take no part, not even in the NULL draw.
        if (update && Model.IsPrimary(c.ColumnName))
            continue;
        Plan p;
        p.Column = &c;
        p.TypeName = ParseDataType(c.DataType).DataTypeName;
        p.Param = Model.HasParameter(i);
        // Counts the slots of a row. Columns without a parameter still get a plan, because
        // GenerateValues makes the NULL draw for them too.
        if (p.Param)
            ++m_paramCount;
        p.StringType = IsStringTypeName(p.TypeName);
        p.NumericType = IsNumericTypeName(p.TypeName);
        p.Bit = p.TypeName == QLatin1String("bit");
        p.Year = p.TypeName == QLatin1String("year");
        p.Whole = p.NumericType && p.TypeName != QLatin1String("float") && p.TypeName != QLatin1String("double")
                  && !(p.TypeName == QLatin1String("decimal") && c.Scale > 0);
        // Limit caps the drawn offset; Cap bounds the digits of a draw that has no upper bound. A
        // tinyint of length 4 then draws below 10^2, so 0 to 99.
        if (p.TypeName == QLatin1String("tinyint") || p.TypeName == QLatin1String("tinyint unsigned")) {
            p.Limit = 127;
            p.Cap = 2;
        } else if (p.TypeName == QLatin1String("smallint") || p.TypeName == QLatin1String("smallint unsigned")
                   || p.TypeName == QLatin1String("mediumint") || p.TypeName == QLatin1String("mediumint unsigned")) {
            p.Limit = 32767;
            p.Cap = 4;
        } else {
            p.Limit = 2147483647;
            p.Cap = 9;
        }
        p.From = ReadNumber(c.NumFrom);
        p.FromPlaces = DecimalPlaces(c.NumFrom);
        p.StepPlaces = DecimalPlaces(c.Marume);
        p.HasTo = !c.NumTo.isEmpty();
        p.To = ReadNumber(c.NumTo);
        p.Step = ReadNumber(c.Marume);
        // The rounding unit is kept as a whole number of 10^-e. "5" on a column of scale 2 becomes
        // 500 hundredths, the same scale RandNum draws in.
        if (!c.Marume.isEmpty() && c.Marume != QLatin1String("0")) {
            int e = c.Scale;
            if (const qsizetype dot = c.Marume.indexOf(QLatin1Char('.')); dot >= 0)
                e = std::max(c.Scale, int(c.Marume.size() - dot - 1));
            e = std::min(e, 18);
            // Marume has at most e decimals, so the scaled unit is a whole number; rounding
            // keeps 0.29 × 100 from coming out as 28.
            const double scaled = e == 0 ? std::trunc(p.Step) : std::llround(p.Step * double(Power10(e)));
            // 0 switches rounding off in RandNum, which also keeps it from dividing by zero.
            p.Unit = scaled >= 1 && scaled < 9.0e18 ? qint64(scaled) : 0;
            p.UnitPlaces = e;
        }
        // Text that is not a number gives 0, and RandStr then takes the length from the column
        // instead.
        p.Digits = c.StrDigit.trimmed().toInt();
        for (int k = 0; k < Model.MasterColumns.size(); ++k) {
            if (Model.MasterColumns[k].compare(c.LinkColumn, Qt::CaseInsensitive) == 0) {
                p.MasterPos = k;
                break;
            }
        }
        p.OwnKey = Model.IsOwnKey(c.ColumnName);
        m_plans.push_back(std::move(p));
    }
}

void TValueGenerator::GenerateValues(qint64 RowNo, std::vector<QVariant>& Values, qint64 KeyRowNo)
{
    if (m_links)
        m_links->NextRows(m_random);
    // All slots start as invalid variants, so a column hit by the NULL draw only has to be
    // skipped.
    Values.assign(size_t(m_paramCount), QVariant());
    size_t k = 0;
    for (const Plan& p : m_plans) {
        // The draw is 0 to 99, so a NullPar of 30 hits on 0 to 29; 0 never hits and 100 always
        // does. It comes before the test of Param, so a column without a parameter also uses one
        // draw.
        const qint64 draw = m_random.Random(100);
        if (!p.Param)
            continue;
        if (draw < p.Column->NullPar) {
            // The slot is still counted; otherwise later values would slide into the wrong
            // parameters of the template.
            ++k;
            continue;
        }
        // Own key columns follow KeyRowNo when it is 0 or more; the other columns keep counting by
        // RowNo.
        Values[k++] = Value(p, p.OwnKey && KeyRowNo >= 0 ? KeyRowNo : RowNo);
    }
}

QVariant TValueGenerator::Value(const Plan& P, qint64 RowNo)
{
    const TColParams& c = *P.Column;
    switch (c.SetType) {
    case stSeqNum:
        return SeqNum(P, RowNo);
    case stSeqDate:
        if (P.Year)
            return QString::number(RuleDate(c.DateFrom).year() + RowNo);
        // UTC has no daylight-saving gaps, so midnight exists on every day; in local time some
        // dates have none.
        return QDateTime(RuleDate(c.DateFrom).addDays(RowNo), QTime(0, 0), Qt::UTC);
    case stRandNum:
        return RandNum(P);
    case stRandStr:
        return RandStr(P);
    case stRandDate:
        return RandDate(P);
    case stIn:
        // Random(0) returns 0, which would index into an empty list.
        if (c.Variable.isEmpty())
            return QStringLiteral("");
        return c.Variable[qsizetype(m_random.Random(c.Variable.size()))];
    case stTemplate: {
        QString s = c.Template1.isEmpty() ? QStringLiteral("") : c.Template1[qsizetype(m_random.Random(c.Template1.size()))];
        // The separator goes in only between two parts: "A" and "B" with "-" give "A-B", while an
        // empty first part gives just "B".
        if (!c.Template2.isEmpty()) {
            const QString& second = c.Template2[qsizetype(m_random.Random(c.Template2.size()))];
            if (!s.isEmpty())
                s += c.TemplateSep;
            s += second;
        }
        if (c.Length > 0 && s.size() > c.Length)
            s.truncate(qsizetype(c.Length));
        return s;
    }
    case stLink:
        return m_links ? m_links->Value(c.LinkQueryTabPos, c.LinkQueryColPos) : QStringLiteral("");
    case stMaster:
        // Needs a parent row and a matching master column; without either, the value is an empty
        // text. A null cell of the parent becomes an empty text as well.
        if (m_parent && P.MasterPos >= 0 && P.MasterPos < m_parent->size()) {
            const QString& cell = (*m_parent)[P.MasterPos];
            return cell.isNull() ? QStringLiteral("") : cell;
        }
        return QStringLiteral("");
    // These kinds produce no value. The invalid variant is the same as what the NULL draw leaves
    // in a slot.
    case stNone:
    case stVar:
        break;
    }
    return QVariant();
}

QString TValueGenerator::SeqNum(const Plan& P, qint64 RowNo) const
{
    const TColParams& c = *P.Column;
    // From plus RowNo steps, counted in whole units of the finer scale so that errors do not grow
    // with the row. From 1 and step 0.5 at row 3 give 15 tenths plus 10 tenths, so 2.5.
    const int places = std::max(P.FromPlaces, P.StepPlaces);
    const double units = double(RowNo) * std::round(P.Step * double(Power10(places)));
    const QString s = DataGenNumberText(ScaledSum(units, places, P.From, P.FromPlaces));
    const qint64 prefix = P.StringType ? c.StrPrefix.size() : 0;
    QString out;
    if (c.FlgPrefix)
        out = c.StrPrefix;
    if (c.StrFull) {
        // The prefix takes part of the width: on a string column of length 5, prefix "A" and
        // number 12 leave 2 zeros, giving "A0012". A number already too long gets no zeros and is
        // not cut.
        const qint64 zeros = c.Length - s.size() - (c.FlgPrefix ? prefix : 0);
        if (zeros > 0)
            out += QString(qsizetype(zeros), QLatin1Char('0'));
    }
    return out + s;
}

QVariant TValueGenerator::RandNum(const Plan& P)
{
    const TColParams& c = *P.Column;
    qint64 x = 0;
    if (P.HasTo) {
        // A To equal to or below From gives a count of 0, so x is 0 and no draw is used. From 1 to
        // 3 with scale 2 has 200 steps, so x is 0 to 199 hundredths and the values run from 1 to
        // 2.99.
        const double span = std::trunc(P.To - P.From);
        if (c.Scale > 0 && !P.Bit)
            x = m_random.Random(DrawCount(span * double(Power10(std::min(c.Scale, P.Cap)))));
        else
            x = m_random.Random(DrawCount(span));
    } else if (c.Length > 0) {
        // Without an upper bound the column length sets the number of digits, at most Cap. With no
        // length either, x stays 0.
        x = m_random.Random(Power10(int(std::min<qint64>(c.Length, P.Cap))));
    }
    x = std::min(x, P.Limit);

    if (P.Bit) {
        // Holding the width at 9 bits limits the second draw to 0 to 511. The smaller draw is
        // returned as a number, not as text.
        const int b = int(std::min<qint64>(c.Length, 9));
        return std::min(x, m_random.Random(qint64(1) << b));
    }
    // The integer division rounds down: x 1234 with Unit 500 and UnitPlaces 2 becomes 1000, which
    // is 10 before From is added.
    if (P.Unit > 0) {
        // The lower bound goes on after rounding, so the value stays a multiple of the unit
        // above From; the upper bound caps it.
        double v = ScaledSum(double((x / P.Unit) * P.Unit), P.UnitPlaces, P.From, P.FromPlaces);
        if (P.HasTo)
            v = std::min(v, P.To);
        return DataGenNumberText(v);
    }
    // x counts in units of the last decimal: 1234 with scale 2 adds 12.34 to From.
    if (c.Scale > 0)
        return DataGenNumberText(ScaledSum(double(x), c.Scale, P.From, P.FromPlaces));
    if (P.NumericType) {
        // The draw is made for every type, so the values of the other columns stay the same.
        const int e = int(m_random.Random(P.Cap));
        // For types that are not whole, e moves the decimal point: x 1234 with e 2 adds 12.34.
        // Whole types ignore e.
        return DataGenNumberText(std::min(ScaledSum(double(x), P.Whole ? 0 : e, P.From, P.FromPlaces), double(P.Limit)));
    }
    return DataGenNumberText(std::min(ScaledSum(double(x), 0, P.From, P.FromPlaces), double(P.Limit)));
}

QString TValueGenerator::Letters(qint64 N)
{
    QString s(qsizetype(N), Qt::Uninitialized);
    // The string is created without being filled, since the loop writes every position.
    QChar* out = s.data();
    for (qsizetype i = 0; i < N; ++i)
        out[i] = QChar(u'A' + char16_t(m_random.Random(26)));
    return s;
}

// A group of Count digits that is never all zeros.
QString TValueGenerator::Digits(int Count)
{
    // For Count 4 the draw is 1 to 9999 and is padded on the left, so 7 becomes "0007".
    const qint64 v = m_random.Random(Power10(Count) - 1) + 1;
    return QStringLiteral("%1").arg(v, Count, 10, QLatin1Char('0'));
}

// The places that pick a suffix draw from 6, so the length of this list and those draws have to
// change together.
static const char* const kSuffixes[] = {".com", ".co.jp", ".ne.jp", ".ac.jp", ".jp", ".net"};

QString TValueGenerator::RandStr(const Plan& P)
{
    const TColParams& c = *P.Column;
    qint64 n;
    // StrFull takes the full column length. Otherwise the length is random, up to Digits for kinds
    // 0 to 3 and up to the column length for the rest; a column without a length gives 1.
    if (c.StrFull)
        n = c.Length;
    else if (P.Digits > 0 && c.StrType <= 3)
        n = m_random.Random(P.Digits) + 1;
    else
        n = m_random.Random(c.Length) + 1;
    n = std::min<qint64>(n, 1000);

    QString s;
    switch (c.StrType) {
    case 0:
        s = Letters(n);
        break;
    case 1:
        // resize must not get a negative size, which a negative column length with StrFull would
        // lead to.
        s.resize(qsizetype(std::max<qint64>(n, 0)));
        for (QChar& ch : s)
            ch = QChar(u'0' + char16_t(m_random.Random(10)));
        break;
    case 2: {
        static const QString alnum = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        s.resize(qsizetype(std::max<qint64>(n, 0)));
        for (QChar& ch : s)
            ch = alnum[qsizetype(m_random.Random(36))];
        break;
    }
    case 3: {
        const QString& chars = FullWidthChars();
        s.resize(qsizetype(std::max<qint64>(n, 0)));
        for (QChar& ch : s)
            ch = chars[qsizetype(m_random.Random(chars.size()))];
        break;
    }
    case 4:
        s = QStringLiteral("www.") + Letters(std::max<qint64>(n - 10, 3)).toLower()
            + QLatin1String(kSuffixes[m_random.Random(6)]);
        break;
    case 5: {
        const QString name = Letters(std::max<qint64>(n - 10, 4)).toLower();
        // The k-th letter stands on both sides of the "@".
        const qsizetype k = qsizetype(m_random.Random(name.size() - 1) + 2);
        s = name.left(k) + QLatin1Char('@') + name.mid(k - 1) + QLatin1String(kSuffixes[m_random.Random(6)]);
        break;
    }
    case 6:
        switch (m_random.Random(5)) {
        case 0: s = QStringLiteral("03-") + Digits(4) + QLatin1Char('-') + Digits(4); break;
        case 1: s = QStringLiteral("04-") + Digits(4) + QLatin1Char('-') + Digits(4); break;
        case 2: s = QStringLiteral("06-") + Digits(4) + QLatin1Char('-') + Digits(4); break;
        case 3:
            // Separate statements fix the order of the draws; within one expression the operands
            // may be evaluated in either order.
            s = QLatin1Char('0') + Digits(2);
            s += QLatin1Char('-') + Digits(3);
            s += QLatin1Char('-') + Digits(4);
            break;
        default:
            s = QLatin1Char('0') + Digits(3);
            s += QLatin1Char('-') + Digits(2);
            s += QLatin1Char('-') + Digits(4);
            break;
        }
        break;
    case 7:
        s = QStringLiteral("%1-%2")
                .arg(m_random.Random(999) + 1, 3, 10, QLatin1Char('0'))
                .arg(m_random.Random(9999) + 1, 4, 10, QLatin1Char('0'));
        break;
    default:
        break;
    }
    // Applies to all kinds, so on a short column the generated addresses and numbers lose their
    // end.
    if (c.Length > 0 && s.size() > c.Length)
        s.truncate(qsizetype(c.Length));
    if (s.size() > 1000)
        s.truncate(1000);
    return s.isNull() ? QStringLiteral("") : s;
}

QVariant TValueGenerator::RandDate(const Plan& P)
{
    const TColParams& c = *P.Column;
    const QDate from = RuleDate(c.DateFrom);
    const qint64 days = from.daysTo(RuleDate(c.DateTo));
    // The offset is 0 to days - 1: from January 1 to January 3 gives the 1st or the 2nd. An end on
    // or before the start always gives the start and uses no draw.
    const QDate t = from.addDays(m_random.Random(days));
    if (P.Year)
        return QStringLiteral("%1").arg(t.year(), 4, 10, QLatin1Char('0'));
    if (c.DateType == 0) {
        // The time of day comes from a second draw, made only for DateType 0. The cap keeps it at
        // or below the last millisecond QTime accepts.
        const int ms = int(m_random.Random() * 86400000.0);
        return QDateTime(t, QTime::fromMSecsSinceStartOfDay(std::min(ms, 86399999)), Qt::UTC);
    }
    return QDateTime(t, QTime(0, 0), Qt::UTC);
}

// ---------------------------------------------------------------------------------------------
// Batches

// A value as a literal of the session. A batch holds thousands of values: a text goes into the
// statement through the session's encoding into a scratch buffer (no allocation for ASCII text)
// and the client library's escaping straight into the batch, never the general path's copies.
static void AppendLiteral(QByteArray& Out, QByteArray& Scratch, const QVariant& Value, const db::Connection& Connection)
{
    // Numbers, dates and NULL go the general way; the cast further down relies on this test for
    // the exact type.
    if (Value.typeId() != QMetaType::QString) {
        db::detail::appendVariantLiteral(Out, Value, Connection);
        return;
    }
    try {
        // Encoding into Scratch and not into Out means that a text which throws leaves nothing
        // half written in the batch.
        Connection.codec().encodeInto(Scratch, *static_cast<const QString*>(Value.constData()));
    } catch (const db::DatabaseError&) {
        // A text the session's character set cannot hold goes the general way (as UTF-8 bytes
        // with an introducer); encoding once here spares a second pass over every other text.
        Out += db::detail::variantLiteral(Value, Connection);
        return;
    }
    db::detail::appendQuotedBytes(Out, Scratch, Connection);
}

TInsertBatchWriter::TInsertBatchWriter(const TStatementTemplate& Template, const db::Connection& Connection)
    : m_connection(Connection), m_head(Connection.encode(Template.Head)), m_paramCount(Template.Params.size())
{
    // The texts are encoded once here, so adding a row only copies their bytes.
    m_texts.reserve(Template.Texts.size());
    for (const QString& t : Template.Texts)
        m_texts.append(Connection.encode(t));
}

void TInsertBatchWriter::Begin(QByteArray& Out)
{
    // resize(0) keeps the buffer's memory for the next batch. Begin must come before the first
    // AddRow, as it also resets the count that decides on the comma.
    Out.resize(0);
    Out += m_head;
    m_rows = 0;
}

void TInsertBatchWriter::AddRow(QByteArray& Out, const std::vector<QVariant>& Values)
{
    if (m_rows++ > 0)
        Out += ',';
    // Texts and values alternate, and a text beyond the last parameter stands alone: "(", ", " and
    // ")" with the values 1 and 2 give "(1, 2)". A row with too few values makes at() throw.
    for (qsizetype i = 0; i < m_texts.size(); ++i) {
        Out += m_texts[i];
        if (i < m_paramCount)
            AppendLiteral(Out, m_scratch, Values.at(size_t(i)), m_connection);
    }
}

QByteArray BuildInsertBatch(const TStatementTemplate& Template, const std::vector<std::vector<QVariant>>& Rows,
                            const db::Connection& Connection)
{
    TInsertBatchWriter writer(Template, Connection);
    QByteArray out;
    // With no rows the result is only the template's head, which is not a complete statement.
    writer.Begin(out);
    for (const std::vector<QVariant>& row : Rows)
        writer.AddRow(out, row);
    return out;
}

QByteArray BuildUpdateStatement(const TStatementTemplate& Template, const std::vector<QVariant>& Values,
                                const QStringList& KeyColumns, const QVariantList& KeyValues,
                                const db::Connection& Connection)
{
    QByteArray out = Connection.encode(Template.Head);
    for (qsizetype i = 0; i < Template.Texts.size(); ++i) {
        out += Connection.encode(Template.Texts[i]);
        if (i < Template.Params.size())
            out += db::detail::variantLiteral(Values.at(size_t(i)), Connection);
    }
    out += Connection.encode(QStringLiteral("\r\nwhere "));
    // KeyColumns and KeyValues are matched by position. At least one key column is needed, or the
    // statement ends after "where". A missing key value is taken as an invalid variant, while a
    // missing entry in Values throws.
    for (qsizetype k = 0; k < KeyColumns.size(); ++k) {
        if (k > 0)
            out += " and ";
        out += Connection.encode(QuoteIdentifierIfNeeded(KeyColumns[k])) + " = "
               + db::detail::variantLiteral(KeyValues.value(k), Connection);
    }
    return out;
}
