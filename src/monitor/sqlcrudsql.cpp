#include "monitor/sqlcrudsql.h"

#include "db/sqllexer.h"

#include "core/sqllog.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"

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

bool IsAnyWord(const QList<TToken>& T, qsizetype I, std::initializer_list<const char*> Words)
{
    for (const char* w : Words)
        if (IsWord(T, I, w))
            return true;
    return false;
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

// A table of a statement's table list: its name (without its database) and the alias the
// statement gives it, both upper-cased. Derived: a name the statement itself defines (WITH).
struct TTableRef {
    QString Name;
    QString Alias;
    bool Derived = false;
};

// A name of the form [database.]name from I on; I moves past it. Qualified tells whether a
// database was given.
QString QualifiedName(const QList<TToken>& T, qsizetype& I, bool* Qualified = nullptr)
{
    QString name = AsciiUpper(T[I].Text);
    ++I;
    if (Qualified)
        *Qualified = false;
    while (IsPunct(T, I, '.') && IsIdentifier(T, I + 1)) {
        name = AsciiUpper(T[I + 1].Text);
        I += 2;
        if (Qualified)
            *Qualified = true;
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

// Words that end a whole table list at its own depth: the clauses after FROM, and the words of
// a routine's control statements around the statement.
bool EndsTableList(const QString& Word)
{
    static const QSet<QString> words{"WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "WINDOW", "UNION", "EXCEPT",
                                     "INTERSECT", "INTO", "RETURNING", "PROCEDURE", "LOCK", "DUPLICATE", "SET",
                                     "OFFSET", "FETCH", "THEN", "ELSE", "ELSEIF", "END", "DO", "WHEN", "UNTIL", "LOOP"};
    return words.contains(Word);
}

// Where the table list that begins at Begin (at Depth) ends, at most End.
qsizetype TableListEnd(const QList<TToken>& T, qsizetype Begin, qsizetype End, int Depth)
{
    for (qsizetype k = Begin; k < End; ++k) {
        if (T[k].Depth < Depth)
            return k;
        if (T[k].Depth > Depth)
            continue;
        if (IsPunct(T, k, ';') || (T[k].Type == TToken::Word && EndsTableList(T[k].Text)))
            return k;
        // FOR UPDATE and FOR SHARE end it; FOR SYSTEM_TIME belongs to the table before it.
        if (IsWord(T, k, "FOR") && !IsWord(T, k + 1, "SYSTEM_TIME"))
            return k;
    }
    return End;
}

// A name a WITH clause defines, and the tokens [From, To) where it stands for its query: the
// rest of the statement (or of the parentheses) the clause opens, after its own definition
// unless the clause is RECURSIVE.
struct TCte {
    QString Name;
    qsizetype From;
    qsizetype To;
};

class TCtes {
public:
    // The names the WITH clauses of T define.
    explicit TCtes(const QList<TToken>& T)
    {
        for (qsizetype k = 0; k < T.size(); ++k) {
            if (!IsWord(T, k, "WITH"))
                continue;
            const int depth = T[k].Depth;
            qsizetype end = k;
            while (end < T.size() && T[end].Depth >= depth && !(T[end].Depth == depth && IsPunct(T, end, ';')))
                ++end;
            qsizetype i = k + 1;
            const bool recursive = IsWord(T, i, "RECURSIVE");
            if (recursive)
                ++i;
            while (IsIdentifier(T, i) && (IsWord(T, i + 1, "AS") || IsPunct(T, i + 1, '('))) {
                const QString name = AsciiUpper(T[i].Text);
                const qsizetype at = i;
                ++i;
                if (IsPunct(T, i, '('))
                    i = AfterParentheses(T, i);
                if (!IsWord(T, i, "AS") || !IsPunct(T, i + 1, '('))
                    break;
                i = AfterParentheses(T, i + 1);
                FCtes.append({name, recursive ? at : i, end});
                if (!IsPunct(T, i, ','))
                    break;
                ++i;
            }
        }
    }
    // Whether an unqualified Name at token At stands for a WITH query.
    bool Defines(const QString& Name, qsizetype At) const
    {
        for (const TCte& c : FCtes)
            if (c.Name == Name && At >= c.From && At < c.To)
                return true;
        return false;
    }

private:
    QList<TCte> FCtes;
};

// The tables of the table list between Begin and End (tables joined by commas or JOIN, nested
// in parentheses or not); derived tables and table functions are left out, and names the
// statement defines (Ctes) are marked Derived.
QList<TTableRef> TableList(const QList<TToken>& T, qsizetype Begin, qsizetype End, const TCtes& Ctes)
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
                refs += TableList(T, i + 1, std::min(after - 1, End), Ctes);
            i = after;
            expectTable = false;
            continue;
        }
        if (t.Type == TToken::Word && (EndsTableEntry(t.Text) || t.Text == QLatin1String("LATERAL"))) {
            ++i;
            continue;
        }
        bool qualified = false;
        const qsizetype at = i;
        TTableRef ref;
        ref.Name = QualifiedName(T, i, &qualified);
        expectTable = false;
        // A table function (JSON_TABLE(…)) reads no table.
        if (IsPunct(T, i, '(')) {
            i = AfterParentheses(T, i);
            continue;
        }
        ref.Derived = !qualified && (Ctes.Defines(ref.Name, at) || ref.Name == QLatin1String("DUAL"));
        if (IsWord(T, i, "PARTITION") && IsPunct(T, i + 1, '('))
            i = AfterParentheses(T, i + 1);
        if (IsWord(T, i, "AS"))
            ++i;
        if (i < End && IsIdentifier(T, i) && !(T[i].Type == TToken::Word && EndsTableEntry(T[i].Text)))
            ref.Alias = AsciiUpper(T[i++].Text);
        refs.append(ref);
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

// Where the statement at I proper begins: after leading parentheses and a WITH clause.
qsizetype StatementStart(const QList<TToken>& T, qsizetype I = 0)
{
    qsizetype i = I;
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

// The tables an UPDATE (its verb at Verb, its end at End) changes: those its SET assigns
// columns of. A column named without its table belongs to the table of the list that has it
// (Columns: the columns of each table, upper case); when no table is known to have it, to every
// table whose columns are unknown. Refs receives the UPDATE's table list.
QSet<QString> UpdatedTables(const QList<TToken>& T, qsizetype Verb, qsizetype End, const TCtes& Ctes,
                            const QHash<QString, QSet<QString>>& Columns, QList<TTableRef>& Refs)
{
    QSet<QString> out;
    qsizetype i = Verb + 1;
    SkipWords(T, i, {"LOW_PRIORITY", "IGNORE"});
    const int depth = T[Verb].Depth;
    const qsizetype set = FindWord(T, i, End, depth, {"SET"});
    Refs = TableList(T, i, set, Ctes);
    if (Refs.size() == 1) {
        out.insert(Refs.front().Name);
        return out;
    }
    const qsizetype end = FindWord(T, set + 1, End, depth, {"WHERE", "ORDER", "LIMIT", "RETURNING"});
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
            const QString table = Resolve(Refs, parts[parts.size() - 2]);
            if (!table.isEmpty())
                out.insert(table);
            continue;
        }
        QSet<QString> owners, unknown;
        for (const TTableRef& r : std::as_const(Refs)) {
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

// The tables a DELETE (its verb at Verb, its end at End) removes rows from.
QSet<QString> DeletedTables(const QList<TToken>& T, qsizetype Verb, qsizetype End, const TCtes& Ctes)
{
    QSet<QString> out;
    qsizetype i = Verb + 1;
    SkipWords(T, i, {"LOW_PRIORITY", "QUICK", "IGNORE"});
    const int depth = T[Verb].Depth;
    const qsizetype end = FindWord(T, i, End, depth, {"WHERE", "ORDER", "LIMIT", "RETURNING"});
    qsizetype targets = i;
    qsizetype targetsEnd = i;
    QList<TTableRef> refs;
    if (IsWord(T, i, "FROM")) {
        const qsizetype using_ = FindWord(T, i + 1, end, depth, {"USING"});
        if (using_ == end) {
            // DELETE FROM t [AS a] …: one table.
            const QList<TTableRef> single = TableList(T, i + 1, end, Ctes);
            if (!single.isEmpty())
                out.insert(single.front().Name);
            return out;
        }
        targets = i + 1;
        targetsEnd = using_;
        refs = TableList(T, using_ + 1, end, Ctes);
    } else {
        const qsizetype from = FindWord(T, i, end, depth, {"FROM"});
        targets = i;
        targetsEnd = from;
        refs = TableList(T, from + 1, end, Ctes);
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

// Adds what a statement does to Name: a change outweighs a read, and the first change stays.
void Merge(QHash<QString, QChar>& Access, const QString& Name, QChar Kind)
{
    const auto it = Access.find(Name);
    if (it == Access.end())
        Access.insert(Name, Kind);
    else if (*it == u'R')
        *it = Kind;
}

void MergeAll(QHash<QString, QChar>& Access, const QHash<QString, QChar>& More)
{
    for (auto it = More.constBegin(); it != More.constEnd(); ++it)
        Merge(Access, it.key(), it.value());
}

// What a text of statements does to the tables it names in table positions, and the routines
// it reaches: procedures by CALL, and every name it calls as a function (stored or not).
struct TReach {
    QHash<QString, QChar> Access;
    QSet<QString> Procedures;
    QSet<QString> Functions;
};

// Whether the FROM at From belongs to a query (SELECT) or a DELETE, and not to a function's
// arguments (EXTRACT(… FROM …), TRIM(… FROM …)) or a SHOW: a SELECT or DELETE at its own depth
// before it, within its statement.
bool IsTableFrom(const QList<TToken>& T, qsizetype From, qsizetype Begin)
{
    const int depth = T[From].Depth;
    for (qsizetype k = From - 1; k >= Begin; --k) {
        if (T[k].Depth < depth || (T[k].Depth == depth && IsPunct(T, k, ';')))
            return false;
        if (T[k].Depth == depth && IsAnyWord(T, k, {"SELECT", "DELETE"}))
            return true;
    }
    return false;
}

// Whether a statement begins at I: at the start of the text, after ";", a label, or a word of a
// routine's control statements (BEGIN, THEN, ELSE, DO, LOOP, REPEAT, a handler's condition).
bool StartsStatement(const QList<TToken>& T, qsizetype I, qsizetype Begin)
{
    return I == Begin || IsPunct(T, I - 1, ';') || (IsPunct(T, I - 1, ':') && !IsPunct(T, I, '='))
           || IsAnyWord(T, I - 1, {"BEGIN", "ATOMIC", "THEN", "ELSE", "DO", "LOOP", "REPEAT", "SQLEXCEPTION",
                                   "SQLWARNING", "FOUND"});
}

// The end of the statement that begins at Begin: the next ";" at its depth, or End.
qsizetype StatementEnd(const QList<TToken>& T, qsizetype Begin, qsizetype End)
{
    const int depth = T[Begin].Depth;
    for (qsizetype k = Begin; k < End; ++k)
        if (T[k].Depth < depth || (T[k].Depth == depth && IsPunct(T, k, ';')))
            return k;
    return End;
}

// What the statements of T do, read where a table stands: the tables of every FROM list of a
// query or DELETE are read; the table an INSERT or REPLACE, a CREATE TABLE … SELECT writes, the
// tables an UPDATE assigns columns of and those a DELETE removes rows from are changed; SHOW
// COLUMNS, SHOW INDEX, SHOW CREATE and TABLE read the table they name. A name elsewhere (a
// column, an alias, a function, a word in a string or comment) reaches nothing.
TReach ReachOf(const QList<TToken>& T, const QHash<QString, QSet<QString>>& Columns)
{
    TReach reach;
    const qsizetype n = T.size();
    const TCtes ctes(T);
    const auto read = [&](const QList<TTableRef>& Refs) {
        for (const TTableRef& r : Refs)
            if (!r.Derived)
                Merge(reach.Access, r.Name, u'R');
    };
    for (qsizetype k = 0; k < n; ++k) {
        if (IsWord(T, k, "FROM") && IsTableFrom(T, k, 0)) {
            read(TableList(T, k + 1, TableListEnd(T, k + 1, n, T[k].Depth), ctes));
            continue;
        }
        if (T[k].Type == TToken::Punct)
            continue;
        // A call of a function: a name right before "(" that is no table of a table position.
        if (IsPunct(T, k + 1, '(')) {
            qsizetype before = k - 1;
            while (IsPunct(T, before, '.') && IsIdentifier(T, before - 1))
                before -= 2;
            if (!IsAnyWord(T, before, {"INTO", "TABLE", "FROM", "JOIN", "UPDATE", "INSERT", "REPLACE", "IGNORE", "CALL",
                                       "PROCEDURE", "FUNCTION", "EXISTS", "VIEW", "ON", "REFERENCES"}))
                reach.Functions.insert(AsciiUpper(T[k].Text));
        }
        if (T[k].Type != TToken::Word || !StartsStatement(T, k, 0))
            continue;
        const qsizetype verb = StatementStart(T, k);
        if (verb >= n)
            continue;
        const qsizetype end = StatementEnd(T, verb, n);
        const QString& word = T[verb].Text;
        if (T[verb].Type != TToken::Word)
            continue;
        if ((word == QLatin1String("INSERT") || word == QLatin1String("REPLACE")) && !IsPunct(T, verb + 1, '(')) {
            qsizetype i = verb + 1;
            SkipWords(T, i, {"LOW_PRIORITY", "DELAYED", "HIGH_PRIORITY", "IGNORE", "INTO"});
            if (IsIdentifier(T, i))
                Merge(reach.Access, QualifiedName(T, i), u'C');
        } else if (word == QLatin1String("UPDATE")) {
            QList<TTableRef> refs;
            const QSet<QString> written = UpdatedTables(T, verb, end, ctes, Columns, refs);
            read(refs);
            for (const QString& name : written)
                Merge(reach.Access, name, u'U');
        } else if (word == QLatin1String("DELETE")) {
            for (const QString& name : DeletedTables(T, verb, end, ctes))
                Merge(reach.Access, name, u'D');
        } else if (word == QLatin1String("CREATE")) {
            // CREATE [OR REPLACE] [TEMPORARY] TABLE [IF NOT EXISTS] name … SELECT: rows go in.
            qsizetype i = verb + 1;
            SkipWords(T, i, {"OR", "REPLACE", "TEMPORARY"});
            if (!IsWord(T, i, "TABLE"))
                continue;
            ++i;
            SkipWords(T, i, {"IF", "NOT", "EXISTS"});
            bool select = false;
            for (qsizetype s = i; s < end && !select; ++s)
                select = IsWord(T, s, "SELECT");
            if (select && IsIdentifier(T, i))
                Merge(reach.Access, QualifiedName(T, i), u'C');
        } else if (word == QLatin1String("CALL")) {
            qsizetype i = verb + 1;
            if (IsIdentifier(T, i))
                reach.Procedures.insert(QualifiedName(T, i));
        } else if (word == QLatin1String("TABLE")) {
            qsizetype i = verb + 1;
            if (IsIdentifier(T, i))
                Merge(reach.Access, QualifiedName(T, i), u'R');
        } else if (word == QLatin1String("SHOW")) {
            qsizetype i = verb + 1;
            SkipWords(T, i, {"FULL", "EXTENDED"});
            if (IsAnyWord(T, i, {"COLUMNS", "FIELDS", "INDEX", "INDEXES", "KEYS"}) && IsAnyWord(T, i + 1, {"FROM", "IN"}))
                i += 2;
            else if (IsWord(T, i, "CREATE") && IsAnyWord(T, i + 1, {"TABLE", "VIEW"}))
                i += 2;
            else
                continue;
            if (IsIdentifier(T, i))
                Merge(reach.Access, QualifiedName(T, i), u'R');
        }
    }
    return reach;
}

// Whether a logged statement runs what it names: a query or a change of rows, a SHOW, a CALL, a
// SET or DO with a query in it, a CREATE TABLE … SELECT. A definition (CREATE VIEW, CREATE
// PROCEDURE…), an EXPLAIN or any other statement reads no table's rows.
bool RunsItsTables(const QList<TToken>& T)
{
    const qsizetype verb = StatementStart(T);
    if (IsAnyWord(T, verb, {"SELECT", "INSERT", "REPLACE", "UPDATE", "DELETE", "SHOW", "TABLE", "VALUES", "CALL", "SET",
                            "DO"}))
        return true;
    if (!IsWord(T, verb, "CREATE"))
        return false;
    qsizetype i = verb + 1;
    SkipWords(T, i, {"OR", "REPLACE", "TEMPORARY"});
    return IsWord(T, i, "TABLE");
}

}  // namespace

bool StatementUsesTable(const QString& Table, const QString& Statement)
{
    return StatementAccess(Statement).contains(AsciiUpper(Table));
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
    const QList<TToken> tokens = Tokens(Statement);
    if (!RunsItsTables(tokens))
        return {};
    return ReachOf(tokens, Columns).Access;
}

QString MaskLoggedPasswords(const QString& Statement)
{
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

// What statements reach through the database's views, procedures and functions, each
// definition read once.
class TAccessResolver {
public:
    explicit TAccessResolver(const TAccessCatalog& Catalog)
    {
        const auto upperKeys = [](const QHash<QString, QString>& Texts) {
            QHash<QString, QString> out;
            for (auto it = Texts.constBegin(); it != Texts.constEnd(); ++it)
                out.insert(AsciiUpper(it.key()), it.value());
            return out;
        };
        FViews = upperKeys(Catalog.Views);
        FProcedures = upperKeys(Catalog.Procedures);
        FFunctions = upperKeys(Catalog.Functions);
        for (auto it = Catalog.Columns.constBegin(); it != Catalog.Columns.constEnd(); ++it) {
            QSet<QString>& columns = FColumns[AsciiUpper(it.key())];
            for (const QString& column : it.value())
                columns.insert(AsciiUpper(column));
        }
        for (const TAccessTrigger& trigger : Catalog.Triggers) {
            const QChar kind = VerbKind(Tokens(trigger.Event.toUpper()), 0);
            if (!kind.isNull())
                FTriggers[AsciiUpper(trigger.Table)].append({kind, trigger.Body});
        }
    }

    // What a logged statement does to each table, through the routines it calls and the views
    // it names.
    QHash<QString, QChar> Statement(const QString& Text)
    {
        const QList<TToken> tokens = Tokens(Text);
        if (!RunsItsTables(tokens))
            return {};
        return Fired(ThroughViews(Expand(ReachOf(tokens, FColumns))));
    }

private:
    // Access with what the triggers its writes fire do, and the triggers those fire in turn: a
    // table's trigger of an event runs on every write of that kind (C insert, U update, D delete).
    QHash<QString, QChar> Fired(const QHash<QString, QChar>& Access)
    {
        if (FTriggers.isEmpty())
            return Access;
        QHash<QString, QChar> out = Access;
        QList<QPair<QString, QChar>> open;
        for (auto it = Access.constBegin(); it != Access.constEnd(); ++it)
            open.append({it.key(), it.value()});
        QSet<QPair<QString, QChar>> seen;
        while (!open.isEmpty()) {
            const QPair<QString, QChar> write = open.takeLast();
            if (write.second == u'R' || seen.contains(write))
                continue;
            seen.insert(write);
            for (const auto& [event, body] : FTriggers.value(write.first)) {
                if (event != write.second)
                    continue;
                const QHash<QString, QChar> more = ThroughViews(Expand(ReachOf(Tokens(body), FColumns)));
                for (auto it = more.constBegin(); it != more.constEnd(); ++it) {
                    Merge(out, it.key(), it.value());
                    open.append({it.key(), it.value()});
                }
            }
        }
        return out;
    }

    // Reach's own access with what the procedures and stored functions it calls do.
    QHash<QString, QChar> Expand(const TReach& Reach)
    {
        QHash<QString, QChar> access = Reach.Access;
        for (const QString& name : Reach.Procedures)
            MergeAll(access, Routine(FProcedures, FProcedureAccess, name));
        for (const QString& name : Reach.Functions)
            MergeAll(access, Routine(FFunctions, FFunctionAccess, name));
        return access;
    }

    // What the body of a routine does; a routine that calls itself again adds nothing more.
    QHash<QString, QChar> Routine(const QHash<QString, QString>& Bodies, QHash<QString, QHash<QString, QChar>>& Done,
                                  const QString& Name)
    {
        const auto body = Bodies.constFind(Name);
        if (body == Bodies.constEnd())
            return {};
        if (const auto done = Done.constFind(Name); done != Done.constEnd())
            return *done;
        Done.insert(Name, {});
        const QHash<QString, QChar> access = Expand(ReachOf(Tokens(*body), FColumns));
        Done.insert(Name, access);
        return access;
    }

    // The tables a view reads, through the views and functions its definition names.
    QSet<QString> ViewTables(const QString& Name)
    {
        if (const auto done = FViewTables.constFind(Name); done != FViewTables.constEnd())
            return *done;
        FViewTables.insert(Name, {});
        QSet<QString> tables;
        const QHash<QString, QChar> access = Expand(ReachOf(Tokens(FViews.value(Name)), FColumns));
        for (auto it = access.constBegin(); it != access.constEnd(); ++it)
            tables.insert(it.key());
        FViewTables.insert(Name, tables);
        return tables;
    }

    // Access carried on through every view among its names to the tables the view reads
    // (views of views included): writing into a view writes its tables.
    QHash<QString, QChar> ThroughViews(const QHash<QString, QChar>& Access)
    {
        QHash<QString, QChar> out = Access;
        QList<QPair<QString, QChar>> open;
        for (auto it = Access.constBegin(); it != Access.constEnd(); ++it)
            open.append({it.key(), it.value()});
        QSet<QPair<QString, QChar>> seen(open.begin(), open.end());
        while (!open.isEmpty()) {
            const auto [name, kind] = open.takeLast();
            if (!FViews.contains(name))
                continue;
            for (const QString& inner : ViewTables(name)) {
                Merge(out, inner, kind);
                if (!seen.contains({inner, kind})) {
                    seen.insert({inner, kind});
                    open.append({inner, kind});
                }
            }
        }
        return out;
    }

    QHash<QString, QString> FViews;
    QHash<QString, QString> FProcedures;
    QHash<QString, QString> FFunctions;
    QHash<QString, QSet<QString>> FColumns;
    QHash<QString, QHash<QString, QChar>> FProcedureAccess;
    QHash<QString, QHash<QString, QChar>> FFunctionAccess;
    QHash<QString, QSet<QString>> FViewTables;
    // Table (upper case) → its triggers: the write kind that fires each, and its statement.
    QHash<QString, QList<QPair<QChar, QString>>> FTriggers;
};

}  // namespace

QList<TAccessRow> TAccessCollector::Rows(const QStringList& Tables, const TAccessCatalog& Catalog) const
{
    // What each statement does to each table, worked out once.
    TAccessResolver resolver(Catalog);
    QList<QHash<QString, QChar>> reaches;
    reaches.reserve(FStatements.size());
    for (const QString& statement : FStatements)
        reaches.append(resolver.Statement(statement));
    QList<TAccessRow> rows;
    for (const QString& table : Tables) {
        const QString upper = AsciiUpper(table);
        for (qsizetype k = 0; k < FStatements.size(); ++k)
            if (const auto kind = reaches[k].constFind(upper); kind != reaches[k].constEnd())
                rows.append({table, *kind, FStatements[k]});
    }
    return rows;
}

TAccessCatalog ReadAccessCatalog(db::Connection& Connection, const QString& Database)
{
    TAccessCatalog catalog;
    const auto open = [&Connection, &Database](const QString& Sql) {
        db::Query query(Connection, Sql);
        query.setParam(QStringLiteral("DB"), Database);
        std::unique_ptr<db::DataSet> data = query.open();
        data->fetchAll();
        return data;
    };
    const auto text = [](const db::DataSet& Data, qsizetype Row, int Field) {
        return Data.isNull(Row, Field) ? QString() : Data.value(Row, Field).toString();
    };
    const std::unique_ptr<db::DataSet> views =
        open(QStringLiteral("select table_name, view_definition from information_schema.views where table_schema = :DB"));
    for (qsizetype r = 0; r < views->recordCount(); ++r)
        catalog.Views.insert(text(*views, r, 0), text(*views, r, 1));
    const std::unique_ptr<db::DataSet> routines =
        open(QStringLiteral("select routine_name, routine_type, routine_definition from information_schema.routines "
                            "where routine_schema = :DB"));
    for (qsizetype r = 0; r < routines->recordCount(); ++r)
        (text(*routines, r, 1).compare(QLatin1String("FUNCTION"), Qt::CaseInsensitive) == 0 ? catalog.Functions
                                                                                               : catalog.Procedures)
            .insert(text(*routines, r, 0), text(*routines, r, 2));
    const std::unique_ptr<db::DataSet> columns =
        open(QStringLiteral("select table_name, column_name from information_schema.columns where table_schema = :DB"));
    for (qsizetype r = 0; r < columns->recordCount(); ++r)
        catalog.Columns[text(*columns, r, 0)] << text(*columns, r, 1);
    const std::unique_ptr<db::DataSet> triggers =
        open(QStringLiteral("select event_object_table, event_manipulation, action_statement from "
                            "information_schema.triggers where event_object_schema = :DB"));
    for (qsizetype r = 0; r < triggers->recordCount(); ++r)
        catalog.Triggers.append({text(*triggers, r, 0), text(*triggers, r, 1), text(*triggers, r, 2)});
    return catalog;
}
