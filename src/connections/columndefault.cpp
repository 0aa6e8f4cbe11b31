#include "connections/columndefault.h"

#include "core/vlstrutil.h"

#include <QRegularExpression>

// MariaDB writes a literal default as an SQL string: quotes doubled, backslashes escaped.
static QString UnquoteMariaLiteral(const QString& S)
{
    QString out;
    out.reserve(S.size());
    for (qsizetype i = 1; i + 1 < S.size(); ++i) {
        const QChar c = S[i];
        if (c == QLatin1Char('\'') && i + 2 < S.size() && S[i + 1] == QLatin1Char('\'')) {
            out += c;
            ++i;
        } else if (c == QLatin1Char('\\') && i + 2 < S.size()) {
            const QChar n = S[++i];
            switch (n.unicode()) {
            case 'n': out += QLatin1Char('\n'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case '0': out += QChar(0); break;
            case 'Z': out += QChar(0x1a); break;
            case 'b': out += QLatin1Char('\b'); break;
            default: out += n; break;
            }
        } else {
            out += c;
        }
    }
    return out;
}

static bool IsQuotedLiteral(const QString& S)
{
    return S.size() >= 2 && S.startsWith(QLatin1Char('\'')) && S.endsWith(QLatin1Char('\''));
}

// current_timestamp, current_timestamp(), now() … with an optional precision: MySQL's
// CURRENT_TIMESTAMP or CURRENT_TIMESTAMP(n).
static bool TimestampFunction(const QString& S, QString& Out)
{
    static const QRegularExpression re(
        QStringLiteral("^(?:current_timestamp|now|localtime|localtimestamp)(?:\\((\\d*)\\))?$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(S.trimmed());
    if (!m.hasMatch())
        return false;
    const QString p = m.captured(1);
    Out = p.isEmpty() || p == QLatin1String("0") ? QStringLiteral("CURRENT_TIMESTAMP")
                                                   : QStringLiteral("CURRENT_TIMESTAMP(%1)").arg(p);
    return true;
}

// The update expression of extra ("on update current_timestamp()", "DEFAULT_GENERATED on
// update CURRENT_TIMESTAMP(3)"); empty when there is none.
static QString OnUpdateExpression(const QString& Extra)
{
    static const QRegularExpression re(QStringLiteral("on update (\\S+(?:\\(\\d*\\))?)"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(Extra);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The update expression written so that it reads as SQL whatever the column's type:
// current_timestamp() or current_timestamp(n).
static QString OnUpdateSQL(const QString& Expression)
{
    QString ts;
    if (!TimestampFunction(Expression, ts))
        return Expression;
    const qsizetype open = ts.indexOf(QLatin1Char('('));
    return open < 0 ? QStringLiteral("current_timestamp()")
                    : QStringLiteral("current_timestamp") + ts.mid(open);
}

TColumnDefault ReadColumnDefault(const QString& Default, bool MariaDB)
{
    TColumnDefault d;
    if (Default.isNull())
        return d;
    if (!MariaDB) {
        d.Value = Default;
        QString ts;
        d.Literal = !TimestampFunction(Default, ts);
        return d;
    }
    if (Default.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0)
        return d;
    if (IsQuotedLiteral(Default)) {
        d.Value = UnquoteMariaLiteral(Default);
        d.Literal = true;
    } else if (!TimestampFunction(Default, d.Value)) {
        d.Value = Default;
    }
    return d;
}

QString ColumnDefaultText(const QString& Default, const QString& Extra, bool MariaDB)
{
    const TColumnDefault d = ReadColumnDefault(Default, MariaDB);
    const QString& value = d.Value;
    const QString onUpdate = OnUpdateExpression(Extra);
    if (!onUpdate.isEmpty()) {
        QString head;
        if (value.isNull())
            head = QStringLiteral("NULL");
        else if (QString ts; TimestampFunction(value, ts))
            head = OnUpdateSQL(value);
        else if (d.Literal)
            head = QuoteString(value);
        else
            head = value;
        return head + QStringLiteral(" on update ") + OnUpdateSQL(onUpdate);
    }
    if (d.Literal && value.isEmpty())
        return QStringLiteral("''");
    return value;
}
