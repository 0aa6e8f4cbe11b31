#include "monitor/sqlcrudsql.h"

#include "core/sqllog.h"
#include "core/vlstrutil.h"

namespace {

bool IsAsciiAlnum(QChar C)
{
    const char16_t u = C.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool IsDigit(QChar C)
{
    return C.unicode() >= u'0' && C.unicode() <= u'9';
}

QString AsciiUpper(QString Text)
{
    for (QChar& c : Text)
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return Text;
}

}  // namespace

QString NormalizeStatement(const QString& S)
{
    enum class State { Plain, Number, Block, Line, String, Quoted };
    QString out;
    out.reserve(S.size());
    State state = State::Plain;
    const qsizetype n = S.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = S[i];
        switch (state) {
        case State::Number:
            if (IsDigit(c))
                continue;
            out += u'0';
            state = State::Plain;
            [[fallthrough]];
        case State::Plain:
            if (c == u'-' && i + 1 < n && S[i + 1] == u'-') {
                out += QLatin1String("--");
                ++i;
                state = State::Line;
            } else if (c == u'/' && i + 1 < n && S[i + 1] == u'*') {
                out += QLatin1String("/*");
                ++i;
                state = State::Block;
            } else if (c == u'\'') {
                out += c;
                state = State::String;
            } else if (c == u'`') {
                out += c;
                state = State::Quoted;
            } else if (IsDigit(c) && !(i > 0 && IsAsciiAlnum(S[i - 1]))) {
                state = State::Number;
            } else {
                out += c;
            }
            break;
        case State::String:
            if (c == u'\'') {
                out += c;
                state = State::Plain;
            }
            break;
        case State::Block:
            out += c;
            if (c == u'*' && i + 1 < n && S[i + 1] == u'/') {
                out += u'/';
                ++i;
                state = State::Plain;
            }
            break;
        case State::Line:
            out += c;
            if (c == u'\r' || c == u'\n')
                state = State::Plain;
            break;
        case State::Quoted:
            out += c;
            if (c == u'`')
                state = State::Plain;
            break;
        }
    }
    if (state == State::Number)
        out += u'0';
    else if (state == State::String)
        // An unterminated literal keeps what it holds.
        out += S.mid(S.lastIndexOf(u'\'') + 1);
    return out;
}

namespace {

// The seven patterns of one upper-cased table name, made once for every statement.
struct TTablePatterns {
    explicit TTablePatterns(const QString& Upper)
    {
        const QString crlf = QStringLiteral("\r\n");
        Blank = u' ' + Upper;
        Around = {Blank + u' ', crlf + Upper + u' ', Blank + crlf, u'`' + Upper + u'`', u'.' + Upper + u' ',
                  u'.' + Upper + crlf};
    }
    bool UsedBy(const QString& Upper) const
    {
        for (const QString& p : Around)
            if (Upper.contains(p))
                return true;
        const qsizetype first = Upper.indexOf(Blank);
        return first >= 0 && first + Blank.size() == Upper.size();
    }
    QString Blank;
    QStringList Around;
};

}  // namespace

bool StatementUsesTable(const QString& Table, const QString& Statement)
{
    return TTablePatterns(AsciiUpper(Table)).UsedBy(AsciiUpper(Statement));
}

QChar StatementKind(const QString& Statement)
{
    QString s = Statement;
    for (bool removed = true; removed;) {
        const qsizetype before = s.size();
        qsizetype from = 0;
        while (from < s.size() && s[from].unicode() <= 32)
            ++from;
        qsizetype to = s.size();
        while (to > from && s[to - 1].unicode() <= 32)
            --to;
        s = s.mid(from, to - from);
        if (s.startsWith(QChar(0x3000)))
            s.remove(0, 1);
        removed = s.size() != before;
    }
    const struct {
        const char* Word;
        char Kind;
    } kinds[] = {{"select", 'R'}, {"insert", 'C'}, {"update", 'U'}, {"delete", 'D'}, {"show", 'R'}};
    for (const auto& k : kinds)
        if (s.startsWith(QLatin1String(k.Word), Qt::CaseInsensitive))
            return QLatin1Char(k.Kind);
    return QChar();
}

QString MaskLoggedPasswords(const QString& Statement)
{
    // The masking reads the statement as the server does, which costs; only a statement that
    // names a password or an identification can hold one.
    if (!Statement.contains(QLatin1String("password"), Qt::CaseInsensitive)
        && !Statement.contains(QLatin1String("identified"), Qt::CaseInsensitive))
        return Statement;
    return MaskSQLPasswords(Statement);
}

QString GeneralLogQuery(const QString& Table, const std::optional<QDateTime>& From)
{
    // utf8 would turn a character beyond the basic plane into "?".
    QString sql = QStringLiteral("select convert(argument using utf8mb4) as argument from %1").arg(Table);
    if (From)
        // Digits and separators only: nothing in it needs escaping.
        sql += QStringLiteral("\n where event_time >= str_to_date('%1','%Y/%m/%d %H:%i:%s')")
                   .arg(From->toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    return sql;
}

QStringList GeneralLogStartSQL()
{
    return {QStringLiteral("set global log_output='TABLE';"), QStringLiteral("set global general_log=1;")};
}

QStringList GeneralLogStopSQL(const TGeneralLogOption& Restore, bool Whole, bool BackslashEscapes)
{
    QStringList sql{QStringLiteral("set global general_log=0;"),
                    QStringLiteral("set global log_output=%1;").arg(QuoteString(Restore.LogOutput, BackslashEscapes))};
    const QString was = Restore.GeneralLog.trimmed().toUpper();
    if (Whole && (was == QLatin1String("ON") || was == QLatin1String("1")))
        sql << QStringLiteral("set global general_log=1;");
    return sql;
}

void TAccessCollector::Add(const QString& Argument)
{
    QString statement = MaskLoggedPasswords(Argument);
    if (FNormalize)
        statement = NormalizeStatement(statement);
    const QString key = statement.toCaseFolded();
    if (FSeen.contains(key))
        return;
    FSeen.insert(key);
    FStatements << statement;
}

QList<TAccessRow> TAccessCollector::Rows(const QStringList& Tables) const
{
    // Kinds and upper-case forms once per statement, not once per table and statement.
    QList<qsizetype> listed;
    QList<QChar> kinds;
    QStringList upper;
    for (qsizetype i = 0; i < FStatements.size(); ++i) {
        const QChar kind = StatementKind(FStatements[i]);
        if (kind.isNull())
            continue;
        listed << i;
        kinds << kind;
        upper << AsciiUpper(FStatements[i]);
    }
    QList<TAccessRow> rows;
    for (const QString& table : Tables) {
        const TTablePatterns patterns(AsciiUpper(table));
        for (qsizetype k = 0; k < listed.size(); ++k)
            if (patterns.UsedBy(upper[k]))
                rows.append({table, kinds[k], FStatements[listed[k]]});
    }
    return rows;
}
