#include "editors/common/replacedefinition.h"

#include "core/vlstrutil.h"
#include "db/connection.h"
#include "editors/common/servertext.h"

namespace {

QString Unquote(QStringView Quoted, QChar Quote, bool Backslashes)
{
    QString out;
    const qsizetype n = Quoted.size();
    // The closing quote is missing from a text cut short: everything after the opening one.
    const qsizetype end = n >= 2 && Quoted[n - 1] == Quote ? n - 1 : n;
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = Quoted[i];
        if (Backslashes && c == u'\\' && i + 1 < end) {
            out += Quoted[++i];
            continue;
        }
        if (c == Quote && i + 1 < end && Quoted[i + 1] == Quote)
            ++i;
        out += c;
    }
    return out;
}

// The (qualified) name that starts at word I: Schema empty when unqualified. Returns the index
// of the word after it, or -1 when no name stands there.
qsizetype ReadName(const std::vector<TSqlWord>& W, size_t I, QString& Schema, QString& Name, qsizetype& Start,
                   qsizetype& End)
{
    const auto isName = [&](size_t k) { return k < W.size() && (W[k].Kind == TSqlWord::Word || W[k].Kind == TSqlWord::Name); };
    if (!isName(I))
        return -1;
    Schema.clear();
    Name = W[I].Text;
    Start = W[I].Start;
    End = W[I].End;
    size_t next = I + 1;
    if (next + 1 < W.size() && W[next].Kind == TSqlWord::Symbol && W[next].Text == QLatin1String(".")
        && isName(next + 1)) {
        Schema = Name;
        Name = W[next + 1].Text;
        End = W[next + 1].End;
        next += 2;
    }
    return qsizetype(next);
}

bool SameSchema(const QString& Written, const QString& Schema, const QString& CurrentSchema)
{
    return (Written.isEmpty() ? CurrentSchema : Written) == Schema;
}

}  // namespace

bool TSqlWord::Is(const char* Keyword) const
{
    return Kind == Word && Text.compare(QLatin1String(Keyword), Qt::CaseInsensitive) == 0;
}

std::vector<TSqlWord> SqlWords(const QString& Statement, const db::detail::LexOptions& Options, int Max)
{
    std::vector<TSqlWord> words;
    const QStringView s(Statement);
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && (Max < 0 || int(words.size()) < Max)) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const qsizetype skipped = db::detail::skipQuotedOrComment(s, i, Options);
        if (skipped > i) {
            TSqlWord w;
            w.Start = i;
            w.End = skipped;
            if (c == u'`') {
                w.Kind = TSqlWord::Name;
                w.Text = Unquote(s.mid(i, skipped - i), c, false);
            } else if (c == u'\'' || c == u'"') {
                w.Kind = c == u'"' && Options.ansiQuotes ? TSqlWord::Name : TSqlWord::String;
                w.Text = Unquote(s.mid(i, skipped - i), c, w.Kind == TSqlWord::String && Options.backslashEscapes);
            } else {
                i = skipped;  // a comment
                continue;
            }
            words.push_back(w);
            i = skipped;
            continue;
        }
        TSqlWord w;
        w.Start = i;
        if (db::detail::isWordChar(c.unicode()) || c.isSurrogate()) {
            while (i < n && (db::detail::isWordChar(s[i].unicode()) || s[i].isSurrogate()))
                ++i;
            w.Kind = TSqlWord::Word;
        } else {
            ++i;
            w.Kind = TSqlWord::Symbol;
        }
        w.End = i;
        w.Text = s.mid(w.Start, w.End - w.Start).toString();
        words.push_back(w);
    }
    return words;
}

TCreatedObject FindCreatedObject(const QString& Statement, const db::detail::LexOptions& Options)
{
    TCreatedObject none;
    const std::vector<TSqlWord> w = SqlWords(Statement, Options, 80);
    if (w.empty() || !w[0].Is("create"))
        return none;
    TCreatedObject r;
    r.CreateEnd = w[0].End;
    size_t i = 1;
    if (i + 1 < w.size() && w[i].Is("or") && w[i + 1].Is("replace")) {
        r.OrReplace = true;
        i += 2;
    }
    // Everything up to the object's kind qualifies it: a definer (written many ways), a view's
    // algorithm and security, an index's kind, an aggregate function.
    static const char* const kinds[] = {"TRIGGER", "PROCEDURE", "FUNCTION", "VIEW", "INDEX", "USER", "ROLE", "TABLE"};
    static const char* const single[] = {"UNIQUE", "FULLTEXT", "SPATIAL", "AGGREGATE", "ONLINE", "OFFLINE", "TEMPORARY"};
    const auto symbol = [&](size_t k, const char* s) { return k < w.size() && w[k].Kind == TSqlWord::Symbol && w[k].Text == QLatin1String(s); };
    QString kind;
    while (i < w.size() && kind.isEmpty()) {
        for (const char* k : kinds)
            if (w[i].Is(k))
                kind = QLatin1String(k);
        if (!kind.isEmpty()) {
            ++i;
            break;
        }
        bool known = false;
        for (const char* k : single)
            known = known || w[i].Is(k);
        if (known) {
            ++i;
        } else if (w[i].Is("definer")) {
            // DEFINER = user[@host] | CURRENT_USER[()] | role
            i += symbol(i + 1, "=") ? 2 : 1;
            if (i < w.size() && w[i].Kind != TSqlWord::Symbol)
                ++i;
            if (symbol(i, "@") && i + 1 < w.size() && w[i + 1].Kind != TSqlWord::Symbol)
                i += 2;
            if (symbol(i, "(") && symbol(i + 1, ")"))
                i += 2;
        } else if (w[i].Is("algorithm")) {
            i += symbol(i + 1, "=") ? 3 : 2;
        } else if (w[i].Is("sql") && i + 1 < w.size() && w[i + 1].Is("security")) {
            i += 3;
        } else {
            return none;
        }
    }
    if (kind.isEmpty())
        return none;
    if (i + 2 < w.size() && w[i].Is("if") && w[i + 1].Is("not") && w[i + 2].Is("exists")) {
        r.IfNotExists = true;
        i += 3;
    }
    const qsizetype after = ReadName(w, i, r.Schema, r.Name, r.NameStart, r.NameEnd);
    if (after < 0)
        return none;
    r.Kind = kind;
    i = size_t(after);
    if (kind == QLatin1String("TRIGGER") || kind == QLatin1String("INDEX")) {
        // The table follows the first ON: a trigger's timing and event, an index's type before it.
        while (i < w.size() && !w[i].Is("on") && w[i].Kind != TSqlWord::Symbol)
            ++i;
        if (i < w.size() && w[i].Is("on"))
            ReadName(w, i + 1, r.TableSchema, r.Table, r.TableStart, r.TableEnd);
    }
    return r;
}

QString WithOrReplace(const QString& Statement, const TCreatedObject& Created)
{
    if (Created.OrReplace || Created.CreateEnd < 0)
        return Statement;
    QString out = Statement;
    out.insert(Created.CreateEnd, QStringLiteral(" or replace"));
    return out;
}

QString WithCreatedName(const QString& Statement, const TCreatedObject& Created, const QString& Name)
{
    if (Created.NameStart < 0)
        return Statement;
    QString out = Statement;
    out.replace(Created.NameStart, Created.NameEnd - Created.NameStart, Name);
    return out;
}

std::optional<QString> IndexCreateAsAlter(const QString& Statement, const QString& Schema, const QString& Table,
                                          const QString& Name, const QString& CurrentSchema,
                                          const db::detail::LexOptions& Options)
{
    const TCreatedObject c = FindCreatedObject(Statement, Options);
    // Index names compare without letter case on every server; the OR REPLACE form is already
    // one statement, IF NOT EXISTS replaces nothing.
    if (c.Kind != QLatin1String("INDEX") || c.OrReplace || c.IfNotExists || c.Name.compare(Name, Qt::CaseInsensitive) != 0
        || c.Table.isEmpty() || c.Table != Table || !SameSchema(c.TableSchema, Schema, CurrentSchema))
        return std::nullopt;
    const std::vector<TSqlWord> w = SqlWords(Statement, Options);
    size_t i = 0;
    while (i < w.size() && w[i].End <= c.CreateEnd)
        ++i;
    // The kind words between CREATE and INDEX (UNIQUE, FULLTEXT, SPATIAL): nothing else may stand
    // there (MySQL's and MariaDB's ONLINE, OFFLINE are not kept by ALTER TABLE's ADD).
    QString kind;
    for (; i < w.size() && !w[i].Is("index"); ++i) {
        if (!(w[i].Is("unique") || w[i].Is("fulltext") || w[i].Is("spatial")))
            return std::nullopt;
        kind += Statement.mid(w[i].Start, w[i].End - w[i].Start) + u' ';
    }
    // The index type written between the name and ON.
    size_t k = i;
    while (k < w.size() && w[k].End <= c.NameEnd)
        ++k;
    const qsizetype typeStart = k < w.size() ? w[k].Start : Statement.size();
    while (k < w.size() && w[k].Start < c.TableStart)
        ++k;
    QString type;
    if (k > 0 && w[k - 1].Is("on")) {
        const qsizetype typeEnd = w[k - 1].Start;
        type = Statement.mid(typeStart, typeEnd - typeStart).trimmed();
        if (!type.isEmpty() && !type.startsWith(QLatin1String("using"), Qt::CaseInsensitive))
            return std::nullopt;
    }
    // The key parts: from the parenthesis after the table to its match.
    while (k < w.size() && w[k].End <= c.TableEnd)
        ++k;
    if (k >= w.size() || w[k].Text != QLatin1String("("))
        return std::nullopt;
    const qsizetype partsStart = w[k].Start;
    int depth = 0;
    size_t end = k;
    for (; end < w.size(); ++end) {
        if (w[end].Kind != TSqlWord::Symbol)
            continue;
        if (w[end].Text == QLatin1String("("))
            ++depth;
        else if (w[end].Text == QLatin1String(")") && --depth == 0)
            break;
    }
    if (end >= w.size())
        return std::nullopt;
    // After the key parts: the index's options, then ALGORITHM and LOCK, which ALTER TABLE takes
    // as clauses of their own. MariaDB's WAIT and NOWAIT stand at the head of an ALTER TABLE.
    size_t m = end + 1;
    QStringList clauses;
    qsizetype optionsEnd = Statement.size();
    for (; m < w.size(); ++m) {
        if (w[m].Is("wait") || w[m].Is("nowait"))
            return std::nullopt;
        if (w[m].Is("algorithm") || w[m].Is("lock")) {
            optionsEnd = w[m].Start;
            break;
        }
    }
    while (m < w.size()) {
        if (!(w[m].Is("algorithm") || w[m].Is("lock")))
            return std::nullopt;
        const qsizetype start = w[m].Start;
        size_t v = m + 1;
        if (v < w.size() && w[v].Text == QLatin1String("="))
            ++v;
        if (v >= w.size() || w[v].Kind != TSqlWord::Word)
            return std::nullopt;
        clauses << Statement.mid(start, w[v].End - start);
        m = v + 1;
    }
    QString options = Statement.mid(partsStart, optionsEnd - partsStart);
    while (!options.isEmpty() && options.back().isSpace())
        options.chop(1);
    QString alter = QStringLiteral("alter table ") + Statement.mid(c.TableStart, c.TableEnd - c.TableStart)
                    + QStringLiteral(" drop index ") + Statement.mid(c.NameStart, c.NameEnd - c.NameStart)
                    + QStringLiteral(", add ") + kind + QStringLiteral("index ")
                    + Statement.mid(c.NameStart, c.NameEnd - c.NameStart) + u' ';
    if (!type.isEmpty())
        alter += type + u' ';
    alter += options;
    for (const QString& clause : clauses)
        alter += QStringLiteral(", ") + clause;
    return alter;
}

TReplaceResult RunReplacePlan(db::Connection& Connection, const TReplacePlan& Plan)
{
    TReplaceResult result;
    const auto run = [&](const TReplaceStep& Step) { RunInSchemaAndContext(Connection, Step.Schema, Step.Context, Step.SQL); };
    // Each step on its own: a lost session ends everything, any other error is the result.
    const auto attempt = [&](const TReplaceStep& Step, db::DatabaseError& Error) {
        try {
            run(Step);
            return true;
        } catch (const db::DatabaseError& e) {
            if (e.isConnectionLost() || !Connection.isOpen())
                throw;
            Error = e;
            return false;
        }
    };
    for (const TReplaceStep& step : Plan.Steps) {
        db::DatabaseError error;
        if (attempt(step, error))
            continue;
        result.Error = error.message();
        result.Failure = error;
        if (step.UndoOnFailure) {
            result.Undone = true;
            for (const TReplaceStep& undo : Plan.Undo) {
                db::DatabaseError again;
                if (!attempt(undo, again)) {
                    result.Undone = false;
                    result.UndoErrors << again.message();
                }
            }
        }
        break;
    }
    for (const TReplaceStep& last : Plan.Finally) {
        db::DatabaseError again;
        if (!attempt(last, again))
            result.UndoErrors << again.message();
    }
    return result;
}

TReplacePlan BuildReplacePlan(const QStringList& Statements, const TReplaceTarget& Target,
                              const db::detail::LexOptions& Options)
{
    TReplacePlan plan;
    qsizetype creating = -1;
    TCreatedObject created;
    for (qsizetype i = 0; i < Statements.size() && creating < 0; ++i) {
        const TCreatedObject c = FindCreatedObject(Statements[i], Options);
        // Routine and trigger names compare without letter case; schema names do not. IF NOT
        // EXISTS replaces nothing that stands.
        if (c.Kind == Target.Kind && !(c.IfNotExists && Target.Exists)
            && c.Name.compare(Target.Name, Qt::CaseInsensitive) == 0 && SameSchema(c.Schema, Target.Schema, Target.CurrentSchema)) {
            creating = i;
            created = c;
        }
    }
    // A routine's parameters and result without a character set take its database's: the
    // statement that creates it runs there (MariaDB resolves a function's result in the
    // session's default database).
    const bool routine = Target.Kind == QLatin1String("PROCEDURE") || Target.Kind == QLatin1String("FUNCTION");
    const QString home = routine ? Target.Schema : QString();
    for (qsizetype i = 0; i < Statements.size(); ++i) {
        if (i != creating) {
            plan.Steps << TReplaceStep{Statements[i], QString(), {}, false};
            continue;
        }
        const QString& text = Statements[i];
        if (!Target.Exists) {
            plan.Steps << TReplaceStep{text, home, {}, false};
            continue;
        }
        if (Target.AtomicReplace) {
            plan.Steps << TReplaceStep{WithOrReplace(text, created), home, Target.Context, false};
            continue;
        }
        const QString object = QuoteIdentifier(Target.Schema) + u'.' + QuoteIdentifier(Target.Name);
        const QString kind = Target.Kind.toLower();
        if (Target.Kind == QLatin1String("TRIGGER")) {
            // Nobody writes to the table while its trigger is away; a trigger moved to another
            // table locks that one too.
            QString lock = QStringLiteral("lock tables ") + QuoteIdentifier(Target.Schema) + u'.'
                           + QuoteIdentifier(Target.Table) + QStringLiteral(" write");
            const QString tableSchema = created.TableSchema.isEmpty() ? Target.CurrentSchema : created.TableSchema;
            if (!created.Table.isEmpty() && (created.Table != Target.Table || tableSchema != Target.Schema))
                lock += QStringLiteral(", ") + QuoteIdentifier(tableSchema) + u'.' + QuoteIdentifier(created.Table)
                        + QStringLiteral(" write");
            plan.Steps.prepend(TReplaceStep{lock, QString(), {}, false});
            plan.Finally << TReplaceStep{QStringLiteral("unlock tables"), QString(), {}, false};
        } else {
            // Compiled once under a name of its own: a text the server refuses leaves the routine.
            const QString trial = (created.Schema.isEmpty() ? QString() : QuoteIdentifier(created.Schema) + u'.')
                                  + QuoteIdentifier(Target.TempName);
            plan.Steps << TReplaceStep{WithCreatedName(text, created, trial), home, Target.Context, false};
            plan.Steps << TReplaceStep{QStringLiteral("drop ") + kind + u' ' + QuoteIdentifier(Target.Schema) + u'.'
                                           + QuoteIdentifier(Target.TempName),
                                       QString(), {}, false};
        }
        plan.Steps << TReplaceStep{QStringLiteral("drop ") + kind + u' ' + object, QString(), {}, false};
        plan.Steps << TReplaceStep{text, home, Target.Context, true};
        for (const QString& grant : Target.Grants)
            plan.Steps << TReplaceStep{grant, QString(), {}, false};
        plan.Undo << TReplaceStep{Target.OldText, Target.Schema, Target.Context, false};
        for (const QString& grant : Target.Grants)
            plan.Undo << TReplaceStep{grant, QString(), {}, false};
    }
    return plan;
}
