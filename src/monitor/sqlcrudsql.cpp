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

namespace {

// A statement read as the server's lexer reads it: words, back-quoted names and punctuation,
// strings and comments left out. Words are upper-cased in ASCII letters, names kept as written
// (an inner doubled backtick made single); Depth is the count of parentheses open around the token.
struct TToken {
    enum Kind { Word, Name, Punct } Type;
    QString Text;
    int Depth;
};

QList<TToken> Tokens(const QString& Statement)
{
    QList<TToken> tokens;
    int depth = 0;
    const qsizetype n = Statement.size();
    for (qsizetype i = 0; i < n;) {
        if (Statement[i] == u'`') {
            const qsizetype end = db::detail::skipQuotedOrComment(Statement, i);
            QString name = Statement.mid(i + 1, end - i - 1);
            if (name.endsWith(u'`'))
                name.chop(1);
            tokens.append({TToken::Name, name.replace(QStringLiteral("``"), QStringLiteral("`")), depth});
            i = end;
            continue;
        }
        if (const qsizetype skipped = db::detail::skipQuotedOrComment(Statement, i); skipped != i) {
            i = skipped;
            continue;
        }
        const QChar c = Statement[i];
        if (db::detail::isWordChar(c.unicode()) || c.isSurrogate()) {
            qsizetype end = i;
            while (end < n && (db::detail::isWordChar(Statement[end].unicode()) || Statement[end].isSurrogate()))
                ++end;
            tokens.append({TToken::Word, AsciiUpper(Statement.mid(i, end - i)), depth});
            i = end;
            continue;
        }
        if (c == u'(') {
            tokens.append({TToken::Punct, QStringLiteral("("), depth++});
        } else if (c == u')') {
            depth = std::max(0, depth - 1);
            tokens.append({TToken::Punct, QStringLiteral(")"), depth});
        } else if (c.unicode() > u' ' && c != QChar(0x3000)) {
            tokens.append({TToken::Punct, QString(c), depth});
        }
        ++i;
    }
    return tokens;
}

bool IsWord(const QList<TToken>& T, qsizetype I, const char* Word)
{
    return I >= 0 && I < T.size() && T[I].Type == TToken::Word && T[I].Text == QLatin1String(Word);
}

bool IsPunct(const QList<TToken>& T, qsizetype I, char C)
{
    return I >= 0 && I < T.size() && T[I].Type == TToken::Punct && T[I].Text == QLatin1Char(C);
}

bool IsIdentifier(const QList<TToken>& T, qsizetype I)
{
    return I >= 0 && I < T.size() && T[I].Type != TToken::Punct;
}

// The index after the parenthesis that closes the one at I.
qsizetype AfterParentheses(const QList<TToken>& T, qsizetype I)
{
    const int depth = T[I].Depth;
    for (qsizetype k = I + 1; k < T.size(); ++k)
        if (IsPunct(T, k, ')') && T[k].Depth == depth)
            return k + 1;
    return T.size();
}

// The first index from I on of a word of Words at Depth, or End.
qsizetype FindWord(const QList<TToken>& T, qsizetype I, qsizetype End, int Depth, std::initializer_list<const char*> Words)
{
    for (qsizetype k = I; k < End; ++k)
        if (T[k].Type == TToken::Word && T[k].Depth == Depth)
            for (const char* w : Words)
                if (T[k].Text == QLatin1String(w))
                    return k;
    return End;
}

// The names of the tokens, as the matching compares them.
QSet<QString> NamesOf(const QList<TToken>& T)
{
    QSet<QString> names;
    for (const TToken& t : T)
        if (t.Type != TToken::Punct)
            names.insert(AsciiUpper(t.Text));
    return names;
}

// A table of a statement's table list: its name (without its database) and the alias the
// statement gives it, both upper-cased.
struct TTableRef {
    QString Name;
    QString Alias;
};

// A name of the form [database.]name from I on; I moves past it.
QString QualifiedName(const QList<TToken>& T, qsizetype& I)
{
    QString name = AsciiUpper(T[I].Text);
    ++I;
    while (IsPunct(T, I, '.') && IsIdentifier(T, I + 1)) {
        name = AsciiUpper(T[I + 1].Text);
        I += 2;
    }
    return name;
}

bool StartsQuery(const QList<TToken>& T, qsizetype I)
{
    return IsWord(T, I, "SELECT") || IsWord(T, I, "WITH") || IsWord(T, I, "VALUES") || IsWord(T, I, "TABLE")
           || (IsPunct(T, I, '(') && StartsQuery(T, I + 1));
}

// Words that end a table's entry in a table list; the word after a table's name is otherwise its alias.
bool EndsTableEntry(const QString& Word)
{
    static const QSet<QString> words{"ON", "USING", "JOIN", "INNER", "LEFT", "RIGHT", "CROSS", "NATURAL", "STRAIGHT_JOIN",
                                     "FULL", "OUTER", "WHERE", "SET", "USE", "IGNORE", "FORCE", "GROUP", "ORDER",
                                     "LIMIT", "HAVING", "WINDOW", "UNION", "FOR", "LOCK", "INTO", "PARTITION",
                                     "RETURNING", "EXCEPT", "INTERSECT"};
    return words.contains(Word);
}

// The base tables of the table list between Begin and End (tables joined by commas or JOIN,
// nested in parentheses or not); derived tables are left out.
QList<TTableRef> TableList(const QList<TToken>& T, qsizetype Begin, qsizetype End)
{
    QList<TTableRef> refs;
    if (Begin >= End)
        return refs;
    const int depth = T[Begin].Depth;
    bool expectTable = true;
    for (qsizetype i = Begin; i < End;) {
        const TToken& t = T[i];
        if (t.Depth != depth) {
            ++i;
            continue;
        }
        if (t.Type == TToken::Punct && t.Text == QLatin1String(",")) {
            expectTable = true;
            ++i;
            continue;
        }
        if (t.Type == TToken::Word && (t.Text == QLatin1String("JOIN") || t.Text == QLatin1String("STRAIGHT_JOIN"))) {
            expectTable = true;
            ++i;
            continue;
        }
        if (!expectTable) {
            ++i;
            continue;
        }
        if (IsPunct(T, i, '(')) {
            const qsizetype after = AfterParentheses(T, i);
            if (!StartsQuery(T, i + 1))
                refs += TableList(T, i + 1, after - 1);
            i = after;
            expectTable = false;
            continue;
        }
        if (t.Type == TToken::Word && EndsTableEntry(t.Text)) {
            ++i;
            continue;
        }
        TTableRef ref;
        ref.Name = QualifiedName(T, i);
        if (IsWord(T, i, "PARTITION") && IsPunct(T, i + 1, '('))
            i = AfterParentheses(T, i + 1);
        if (IsWord(T, i, "AS"))
            ++i;
        if (i < End && IsIdentifier(T, i) && !(T[i].Type == TToken::Word && EndsTableEntry(T[i].Text)))
            ref.Alias = AsciiUpper(T[i++].Text);
        refs.append(ref);
        expectTable = false;
    }
    return refs;
}

// The table a name of a statement stands for: the table with that alias, else the table of that
// name among the list; empty when neither is there.
QString Resolve(const QList<TTableRef>& Refs, const QString& Name)
{
    for (const TTableRef& r : Refs)
        if (r.Alias == Name)
            return r.Name;
    for (const TTableRef& r : Refs)
        if (r.Alias.isEmpty() && r.Name == Name)
            return r.Name;
    return QString();
}

// Where the statement proper begins: after leading parentheses and a WITH clause.
qsizetype StatementStart(const QList<TToken>& T)
{
    qsizetype i = 0;
    while (IsPunct(T, i, '('))
        ++i;
    if (!IsWord(T, i, "WITH"))
        return i;
    ++i;
    if (IsWord(T, i, "RECURSIVE"))
        ++i;
    // name [(columns)] AS (query) [, …]
    while (i < T.size()) {
        if (IsIdentifier(T, i))
            ++i;
        if (IsPunct(T, i, '('))
            i = AfterParentheses(T, i);
        if (IsWord(T, i, "AS"))
            ++i;
        if (IsPunct(T, i, '('))
            i = AfterParentheses(T, i);
        if (!IsPunct(T, i, ','))
            break;
        ++i;
    }
    while (IsPunct(T, i, '('))
        ++i;
    return i;
}

void SkipWords(const QList<TToken>& T, qsizetype& I, std::initializer_list<const char*> Words)
{
    for (bool skipped = true; skipped;) {
        skipped = false;
        for (const char* w : Words)
            if (IsWord(T, I, w)) {
                ++I;
                skipped = true;
            }
    }
}

// The tables an UPDATE changes: those its SET assigns columns of. A column named without its
// table belongs to the table of the list that has it (Columns: the columns of each table, upper
// case); when no table is known to have it, to every table whose columns are unknown.
QSet<QString> UpdatedTables(const QList<TToken>& T, qsizetype Verb, const QHash<QString, QSet<QString>>& Columns)
{
    QSet<QString> out;
    qsizetype i = Verb + 1;
    SkipWords(T, i, {"LOW_PRIORITY", "IGNORE"});
    const int depth = T[Verb].Depth;
    const qsizetype set = FindWord(T, i, T.size(), depth, {"SET"});
    const QList<TTableRef> refs = TableList(T, i, set);
    if (refs.size() == 1) {
        out.insert(refs.front().Name);
        return out;
    }
    const qsizetype end = FindWord(T, set + 1, T.size(), depth, {"WHERE", "ORDER", "LIMIT", "RETURNING"});
    // Each assignment: [[database.]table.]column = value, the next after a comma at this depth.
    bool target = true;
    for (qsizetype k = set + 1; k < end; ++k) {
        if (T[k].Depth != depth)
            continue;
        if (IsPunct(T, k, ',')) {
            target = true;
            continue;
        }
        if (!target || !IsIdentifier(T, k))
            continue;
        target = false;
        QStringList parts{AsciiUpper(T[k].Text)};
        while (IsPunct(T, k + 1, '.') && IsIdentifier(T, k + 2)) {
            parts << AsciiUpper(T[k + 2].Text);
            k += 2;
        }
        if (parts.size() >= 2) {
            const QString table = Resolve(refs, parts[parts.size() - 2]);
            if (!table.isEmpty())
                out.insert(table);
            continue;
        }
        QSet<QString> owners, unknown;
        for (const TTableRef& r : refs) {
            const auto columns = Columns.constFind(r.Name);
            if (columns == Columns.constEnd())
                unknown.insert(r.Name);
            else if (columns->contains(parts.front()))
                owners.insert(r.Name);
        }
        out += owners.isEmpty() ? unknown : owners;
    }
    return out;
}

// The tables a DELETE removes rows from.
QSet<QString> DeletedTables(const QList<TToken>& T, qsizetype Verb)
{
    QSet<QString> out;
    qsizetype i = Verb + 1;
    SkipWords(T, i, {"LOW_PRIORITY", "QUICK", "IGNORE"});
    const int depth = T[Verb].Depth;
    const qsizetype end = FindWord(T, i, T.size(), depth, {"WHERE", "ORDER", "LIMIT", "RETURNING"});
    qsizetype targets = i;
    qsizetype targetsEnd = i;
    QList<TTableRef> refs;
    if (IsWord(T, i, "FROM")) {
        const qsizetype using_ = FindWord(T, i + 1, end, depth, {"USING"});
        if (using_ == end) {
            // DELETE FROM t [AS a] …: one table.
            const QList<TTableRef> single = TableList(T, i + 1, end);
            if (!single.isEmpty())
                out.insert(single.front().Name);
            return out;
        }
        targets = i + 1;
        targetsEnd = using_;
        refs = TableList(T, using_ + 1, end);
    } else {
        const qsizetype from = FindWord(T, i, end, depth, {"FROM"});
        targets = i;
        targetsEnd = from;
        refs = TableList(T, from + 1, end);
    }
    // The tables named before FROM (or USING): [database.]table[.*], or an alias of the list.
    for (qsizetype k = targets; k < targetsEnd; ++k) {
        if (!IsIdentifier(T, k) || (k > targets && !IsPunct(T, k - 1, ',')))
            continue;
        qsizetype at = k;
        const QString name = QualifiedName(T, at);
        const QString table = Resolve(refs, name);
        out.insert(table.isEmpty() ? name : table);
    }
    return out;
}

}  // namespace

// The names a statement mentions, read with the SQL lexer: every word outside strings and
// comments and every back-quoted name, upper-cased in ASCII letters. Punctuation of any kind
// ends a name, so "kind(name)", "t1,t2" and "t1;" all mention their tables.
static QSet<QString> MentionedNames(const QString& Statement)
{
    return NamesOf(Tokens(Statement));
}

bool StatementUsesTable(const QString& Table, const QString& Statement)
{
    return MentionedNames(Statement).contains(AsciiUpper(Table));
}

// The verb of a statement (at Start) as a kind; a verb is compared by its beginning, so that
// «selection …» reads as a SELECT.
static QChar VerbKind(const QList<TToken>& T, qsizetype Start)
{
    if (Start >= T.size() || T[Start].Type != TToken::Word)
        return QChar();
    const QString& w = T[Start].Text;
    const struct {
        const char* Word;
        char Kind;
    } kinds[] = {{"SELECT", 'R'}, {"INSERT", 'C'}, {"UPDATE", 'U'}, {"DELETE", 'D'}, {"SHOW", 'R'}, {"REPLACE", 'C'}};
    for (const auto& k : kinds)
        if (w.startsWith(QLatin1String(k.Word)))
            return QLatin1Char(k.Kind);
    return QChar();
}

QChar StatementKind(const QString& Statement)
{
    const QList<TToken> tokens = Tokens(Statement);
    return VerbKind(tokens, StatementStart(tokens));
}

QHash<QString, QChar> StatementAccess(const QString& Statement, const QHash<QString, QSet<QString>>& Columns)
{
    QHash<QString, QChar> access;
    const QList<TToken> tokens = Tokens(Statement);
    const qsizetype verb = StatementStart(tokens);
    const QChar kind = VerbKind(tokens, verb);
    if (kind.isNull())
        return access;
    for (const QString& name : NamesOf(tokens))
        access.insert(name, u'R');
    QSet<QString> written;
    if (kind == u'C') {
        qsizetype i = verb + 1;
        SkipWords(tokens, i, {"LOW_PRIORITY", "DELAYED", "HIGH_PRIORITY", "IGNORE", "INTO"});
        if (IsIdentifier(tokens, i))
            written.insert(QualifiedName(tokens, i));
    } else if (kind == u'U') {
        written = UpdatedTables(tokens, verb, Columns);
    } else if (kind == u'D') {
        written = DeletedTables(tokens, verb);
    }
    for (const QString& name : std::as_const(written))
        access.insert(name, kind);
    return access;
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

// Adds what a statement does to Name: a change outweighs a read, and the first change stays.
void Merge(QHash<QString, QChar>& Access, const QString& Name, QChar Kind)
{
    const auto it = Access.find(Name);
    if (it == Access.end())
        Access.insert(Name, Kind);
    else if (*it == u'R')
        *it = Kind;
}

// What a statement does to each name, carried on through every view among them to the names of
// its definition (views of views included): writing into a view writes its tables.
QHash<QString, QChar> ThroughViews(const QHash<QString, QChar>& Access, const QHash<QString, QString>& Views)
{
    QHash<QString, QChar> out = Access;
    QList<QPair<QString, QChar>> open;
    for (auto it = Access.constBegin(); it != Access.constEnd(); ++it)
        open.append({it.key(), it.value()});
    QSet<QPair<QString, QChar>> seen(open.begin(), open.end());
    while (!open.isEmpty()) {
        const auto [name, kind] = open.takeLast();
        const auto view = Views.constFind(name);
        if (view == Views.constEnd())
            continue;
        for (const QString& inner : MentionedNames(*view)) {
            Merge(out, inner, kind);
            if (!seen.contains({inner, kind})) {
                seen.insert({inner, kind});
                open.append({inner, kind});
            }
        }
    }
    return out;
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

// A statement inside a routine from its first data word on, whatever block words, labels or
// control statements come before it; empty when it has none.
QString BodyStatement(const QString& Piece)
{
    static const QRegularExpression word(QStringLiteral("\\b(select|insert|update|delete|replace)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = word.match(Piece);
    return m.hasMatch() ? Piece.mid(m.capturedStart(1)) : QString();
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
                                         const QHash<QString, QString>& RoutineTexts,
                                         const QHash<QString, QStringList>& ColumnNames) const
{
    const auto upperKeys = [](const QHash<QString, QString>& Texts) {
        QHash<QString, QString> out;
        for (auto it = Texts.constBegin(); it != Texts.constEnd(); ++it)
            out.insert(AsciiUpper(it.key()), it.value());
        return out;
    };
    const QHash<QString, QString> Views = upperKeys(ViewTexts);
    const QHash<QString, QString> Routines = upperKeys(RoutineTexts);
    QHash<QString, QSet<QString>> Columns;
    for (auto it = ColumnNames.constBegin(); it != ColumnNames.constEnd(); ++it) {
        QSet<QString>& columns = Columns[AsciiUpper(it.key())];
        for (const QString& column : it.value())
            columns.insert(AsciiUpper(column));
    }
    // What each statement does to each name, worked out once. A CALL does what the statements
    // of the routine's body do.
    QList<QHash<QString, QChar>> reaches;
    for (const QString& statement : FStatements) {
        QHash<QString, QChar> access = StatementAccess(statement, Columns);
        if (access.isEmpty())
            if (const auto routine = Routines.constFind(CalledRoutine(statement)); routine != Routines.constEnd())
                for (const QString& piece : BodyStatements(*routine)) {
                    const QHash<QString, QChar> inner = StatementAccess(BodyStatement(piece), Columns);
                    for (auto it = inner.constBegin(); it != inner.constEnd(); ++it)
                        Merge(access, it.key(), it.value());
                }
        reaches.append(ThroughViews(access, Views));
    }
    QList<TAccessRow> rows;
    for (const QString& table : Tables) {
        const QString upper = AsciiUpper(table);
        for (qsizetype k = 0; k < FStatements.size(); ++k)
            if (const auto kind = reaches[k].constFind(upper); kind != reaches[k].constEnd())
                rows.append({table, *kind, FStatements[k]});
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

QString AccessColumnQuery(const QString& DatabaseLiteral)
{
    return QStringLiteral("select table_name, column_name from information_schema.columns where table_schema = ")
           + DatabaseLiteral;
}
