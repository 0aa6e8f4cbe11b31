#include "monitor/sqlcrudsql.h"

#include "db/sqllexer.h"

#include "core/sqllog.h"
#include "core/vlstrutil.h"

#include <QHash>
#include <QRegularExpression>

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

// The names a statement mentions, read with the SQL lexer: every word outside strings and
// comments and every back-quoted name, upper-cased in ASCII letters. Punctuation of any kind
// ends a name, so "kind(name)", "t1,t2" and "t1;" all mention their tables.
static QSet<QString> MentionedNames(const QString& Statement)
{
    QSet<QString> names;
    const qsizetype n = Statement.size();
    for (qsizetype i = 0; i < n;) {
        if (Statement[i] == u'`') {
            const qsizetype end = db::detail::skipQuotedOrComment(Statement, i);
            QString name = Statement.mid(i + 1, end - i - 1);
            if (name.endsWith(u'`'))
                name.chop(1);
            names.insert(AsciiUpper(name.replace(QStringLiteral("``"), QStringLiteral("`"))));
            i = end;
            continue;
        }
        if (const qsizetype skipped = db::detail::skipQuotedOrComment(Statement, i); skipped != i) {
            i = skipped;
            continue;
        }
        if (!db::detail::isWordChar(Statement[i].unicode())) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && db::detail::isWordChar(Statement[end].unicode()))
            ++end;
        names.insert(AsciiUpper(Statement.mid(i, end - i)));
        i = end;
    }
    return names;
}

bool StatementUsesTable(const QString& Table, const QString& Statement)
{
    return MentionedNames(Statement).contains(AsciiUpper(Table));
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

namespace {

// The tables a set of names reaches: the names themselves, and through every view among them
// the names of its definition, views of views included.
QSet<QString> ThroughViews(QSet<QString> Names, const QHash<QString, QString>& Views)
{
    QList<QString> open(Names.begin(), Names.end());
    while (!open.isEmpty()) {
        const auto view = Views.constFind(open.takeLast());
        if (view == Views.constEnd())
            continue;
        for (const QString& name : MentionedNames(*view))
            if (!Names.contains(name)) {
                Names.insert(name);
                open << name;
            }
    }
    return Names;
}

// The pieces of a routine body between semicolons outside strings and comments.
QStringList BodyStatements(const QString& Body)
{
    QStringList pieces;
    qsizetype from = 0;
    for (qsizetype i = 0; i < Body.size();) {
        if (const qsizetype skipped = db::detail::skipQuotedOrComment(Body, i); skipped != i) {
            i = skipped;
            continue;
        }
        if (Body[i] == u';') {
            pieces << Body.mid(from, i - from);
            from = i + 1;
        }
        ++i;
    }
    pieces << Body.mid(from);
    return pieces;
}

// The kind of a statement inside a routine: its first data word, whatever block words, labels
// or control statements come before it.
QChar BodyStatementKind(const QString& Piece)
{
    static const QRegularExpression word(QStringLiteral("\\b(select|insert|update|delete|replace)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = word.match(Piece);
    if (!m.hasMatch())
        return QChar();
    const QString w = m.captured(1).toLower();
    if (w == QLatin1String("select"))
        return u'R';
    if (w == QLatin1String("insert") || w == QLatin1String("replace"))
        return u'C';
    return w == QLatin1String("update") ? u'U' : u'D';
}

// The routine a CALL statement names, upper-cased and without its database; empty for any
// other statement.
QString CalledRoutine(const QString& Statement)
{
    static const QRegularExpression call(
        QStringLiteral("^[\\s\\x{3000}]*call\\s+(?:(?:`[^`]*`|[\\w$]+)\\s*\\.\\s*)?(`[^`]*`|[\\w$]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = call.match(Statement);
    if (!m.hasMatch())
        return QString();
    QString name = m.captured(1);
    if (name.startsWith(u'`'))
        name = name.mid(1, name.size() - 2);
    return AsciiUpper(name);
}

}  // namespace

QList<TAccessRow> TAccessCollector::Rows(const QStringList& Tables, const QHash<QString, QString>& ViewTexts,
                                         const QHash<QString, QString>& RoutineTexts) const
{
    const auto upperKeys = [](const QHash<QString, QString>& Texts) {
        QHash<QString, QString> out;
        for (auto it = Texts.constBegin(); it != Texts.constEnd(); ++it)
            out.insert(AsciiUpper(it.key()), it.value());
        return out;
    };
    const QHash<QString, QString> Views = upperKeys(ViewTexts);
    const QHash<QString, QString> Routines = upperKeys(RoutineTexts);
    // What each statement reaches, worked out once: (kind, names) pairs. A statement on a view
    // reaches the view's tables with its own kind; a CALL reaches what each statement of the
    // routine's body reaches, with that statement's kind.
    struct TReach {
        QChar Kind;
        QSet<QString> Names;
    };
    QList<QList<TReach>> reaches;
    for (const QString& statement : FStatements) {
        QList<TReach> reach;
        if (const QChar kind = StatementKind(statement); !kind.isNull()) {
            reach.append({kind, ThroughViews(MentionedNames(statement), Views)});
        } else if (const auto routine = Routines.constFind(CalledRoutine(statement)); routine != Routines.constEnd()) {
            for (const QString& piece : BodyStatements(*routine))
                if (const QChar inner = BodyStatementKind(piece); !inner.isNull())
                    reach.append({inner, ThroughViews(MentionedNames(piece), Views)});
        }
        reaches.append(reach);
    }
    QList<TAccessRow> rows;
    for (const QString& table : Tables) {
        const QString upper = AsciiUpper(table);
        for (qsizetype k = 0; k < FStatements.size(); ++k)
            for (const TReach& r : reaches[k])
                if (r.Names.contains(upper)) {
                    rows.append({table, r.Kind, FStatements[k]});
                    break;
                }
    }
    return rows;
}

QString AccessViewQuery(const QString& DatabaseLiteral)
{
    return QStringLiteral("select table_name, view_definition from information_schema.views where table_schema = ")
           + DatabaseLiteral;
}

QString AccessRoutineQuery(const QString& DatabaseLiteral)
{
    return QStringLiteral("select routine_name, routine_definition from information_schema.routines where "
                          "routine_schema = ")
           + DatabaseLiteral;
}
