#include "connections/definitionrefs.h"

#include "core/iconnectionwindow.h"
#include "core/tabletypes.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "db/sqllexer.h"

#include <QSet>

#include <algorithm>

#include <memory>

namespace {

struct TToken {
    enum TKind { Word, Name, Literal, Punct } Kind;
    // A word as written, a backtick name without its quotes, a literal or character as written.
    QString Text;
};

bool IsWordAt(const QString& Text, qsizetype I)
{
    const QChar c = Text[I];
    return c.isSurrogate() || db::detail::isWordChar(c.unicode());
}

// The text as the server reads it: words, backtick names, literals and single characters;
// comments and white space drop out.
QList<TToken> Tokens(const QString& Text)
{
    QList<TToken> tokens;
    const qsizetype n = Text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const qsizetype after = db::detail::skipQuotedOrComment(Text, i);
        if (after != i) {
            if (c == u'`') {
                const bool closed = after - i >= 2 && Text[after - 1] == u'`';
                const QString inner = Text.mid(i + 1, after - i - (closed ? 2 : 1));
                tokens.append({TToken::Name, QString(inner).replace(QStringLiteral("``"), QStringLiteral("`"))});
            } else if (c == u'\'' || c == u'"') {
                tokens.append({TToken::Literal, Text.mid(i, after - i)});
            }
            i = after;
            continue;
        }
        if (IsWordAt(Text, i)) {
            qsizetype end = i;
            while (end < n && IsWordAt(Text, end))
                ++end;
            tokens.append({TToken::Word, Text.mid(i, end - i)});
            i = end;
            continue;
        }
        tokens.append({TToken::Punct, QString(c)});
        ++i;
    }
    return tokens;
}

// Words that end a table reference where an alias without AS could stand: what may follow a
// table in any statement the reader follows, none of them a name the server takes unquoted there.
const QSet<QString>& FollowWords()
{
    static const QSet<QString> words = {
        QStringLiteral("ON"),        QStringLiteral("USING"),     QStringLiteral("WHERE"),
        QStringLiteral("GROUP"),     QStringLiteral("HAVING"),    QStringLiteral("ORDER"),
        QStringLiteral("LIMIT"),     QStringLiteral("OFFSET"),    QStringLiteral("FETCH"),
        QStringLiteral("WINDOW"),    QStringLiteral("UNION"),     QStringLiteral("EXCEPT"),
        QStringLiteral("INTERSECT"), QStringLiteral("MINUS"),     QStringLiteral("JOIN"),
        QStringLiteral("INNER"),     QStringLiteral("CROSS"),     QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"),     QStringLiteral("NATURAL"),   QStringLiteral("STRAIGHT_JOIN"),
        QStringLiteral("SET"),       QStringLiteral("FOR"),       QStringLiteral("LOCK"),
        QStringLiteral("INTO"),      QStringLiteral("RETURNING"), QStringLiteral("PARTITION"),
        QStringLiteral("USE"),       QStringLiteral("FORCE"),     QStringLiteral("IGNORE"),
        QStringLiteral("VALUES"),    QStringLiteral("VALUE"),     QStringLiteral("SELECT"),
        QStringLiteral("PROCEDURE"), QStringLiteral("AS"),        QStringLiteral("DEFAULT"),
        QStringLiteral("THEN"),      QStringLiteral("DO"),        QStringLiteral("END"),
        QStringLiteral("ELSE"),      QStringLiteral("ELSEIF"),    QStringLiteral("WHEN"),
        QStringLiteral("UNTIL"),     QStringLiteral("LOOP"),      QStringLiteral("WITH"),
        QStringLiteral("BEFORE"),
    };
    return words;
}

// Reads the table references of a definition. The text is walked once from its start; a FROM
// of a query, the targets of INSERT, REPLACE, UPDATE and TRUNCATE and a DELETE's USING start a
// list of table references, which is followed through its joins and parentheses. Subqueries
// anywhere (a derived table, an ON condition, a WHERE) are met by the same walk, each in its own
// parenthesis with its own statement word.
class TReader {
public:
    TReader(const QList<TToken>& Tokens, const QString& Database) : FTokens(Tokens), FDatabase(Database)
    {
        QList<qsizetype> open;
        FClose.fill(-1, Tokens.size());
        for (qsizetype t = 0; t < Tokens.size(); ++t) {
            if (IsPunct(t, u'('))
                open << t;
            else if (IsPunct(t, u')') && !open.isEmpty())
                FClose[open.takeLast()] = t;
        }
    }

    TDefinitionNames Read()
    {
        // One frame for the whole text and one per open parenthesis.
        QList<TFrame> frames(1);
        FFrames = &frames;
        const qsizetype n = FTokens.size();
        for (qsizetype t = 0; t < n; ++t) {
            if (IsPunct(t, u'(')) {
                frames.append(TFrame{});
                continue;
            }
            if (IsPunct(t, u')')) {
                if (frames.size() > 1)
                    frames.removeLast();
                continue;
            }
            if (IsPunct(t, u';')) {
                frames.last() = {};
                continue;
            }
            if (FTokens[t].Kind != TToken::Word)
                continue;
            const QString word = Upper(t);
            if (word == QLatin1String("WITH")) {
                frames.last().Ctes += CteNames(t);
                continue;
            }
            if (StartsStatement(t)) {
                frames.last().Statement = word;
                if (word == QLatin1String("UPDATE"))
                    ReadReferences(Skip(t + 1, {"LOW_PRIORITY", "IGNORE"}));
                else if (word == QLatin1String("INSERT"))
                    ReadTarget(Skip(t + 1, {"LOW_PRIORITY", "DELAYED", "HIGH_PRIORITY", "IGNORE", "INTO"}));
                else if (word == QLatin1String("REPLACE"))
                    ReadTarget(Skip(t + 1, {"LOW_PRIORITY", "DELAYED", "INTO"}));
                else if (word == QLatin1String("TRUNCATE"))
                    ReadTarget(Skip(t + 1, {"TABLE"}));
                continue;
            }
            const QString& statement = frames.last().Statement;
            if (word == QLatin1String("FROM") && (statement == QLatin1String("SELECT") || statement == QLatin1String("DELETE"))) {
                const qsizetype end = ReadReferences(t + 1);
                if (statement == QLatin1String("DELETE") && IsWord(end, "USING"))
                    ReadReferences(end + 1);
            }
        }
        // The walk meets a derived table's FROM after the list around it: in the text's order.
        std::stable_sort(FTables.begin(), FTables.end(),
                         [](const auto& A, const auto& B) { return A.first < B.first; });
        for (const auto& [at, name] : FTables)
            AddOnce(FNames.Tables, name);
        // A call is a name before "(" that no table reference took.
        for (qsizetype t = 0; t + 1 < n; ++t) {
            if (!IsPunct(t + 1, u'(') || !IsIdentifier(t) || FTaken.contains(t))
                continue;
            const bool qualified = t >= 2 && IsPunct(t - 1, u'.') && IsIdentifier(t - 2);
            if (!qualified && FTokens[t].Kind == TToken::Word && IsNumber(t))
                continue;
            AddOnce(FNames.Calls, {qualified ? FTokens[t - 2].Text : FDatabase, FTokens[t].Text});
        }
        return FNames;
    }

private:
    bool IsPunct(qsizetype T, char16_t C) const
    {
        return T >= 0 && T < FTokens.size() && FTokens[T].Kind == TToken::Punct && FTokens[T].Text.front() == QChar(C);
    }
    bool IsWord(qsizetype T, const char* Word) const
    {
        return T >= 0 && T < FTokens.size() && FTokens[T].Kind == TToken::Word
               && FTokens[T].Text.compare(QLatin1String(Word), Qt::CaseInsensitive) == 0;
    }
    bool IsIdentifier(qsizetype T) const
    {
        return T >= 0 && T < FTokens.size() && (FTokens[T].Kind == TToken::Name || FTokens[T].Kind == TToken::Word);
    }
    bool IsNumber(qsizetype T) const
    {
        const QString& text = FTokens[T].Text;
        return !text.isEmpty() && text.front().isDigit();
    }
    QString Upper(qsizetype T) const { return FTokens[T].Text.toUpper(); }
    // A name where an unquoted word may be one: a backtick name, or a word that is neither a
    // number nor one of the words that follow a table.
    bool IsNameAt(qsizetype T) const
    {
        if (T < 0 || T >= FTokens.size())
            return false;
        if (FTokens[T].Kind == TToken::Name)
            return true;
        return FTokens[T].Kind == TToken::Word && !IsNumber(T) && !FollowWords().contains(Upper(T));
    }
    qsizetype Skip(qsizetype T, std::initializer_list<const char*> Words) const
    {
        for (bool skipped = true; skipped;) {
            skipped = false;
            for (const char* w : Words)
                if (IsWord(T, w)) {
                    ++T;
                    skipped = true;
                }
        }
        return T;
    }
    // Past the parenthesis opening at T.
    qsizetype PastGroup(qsizetype T) const { return FClose[T] < 0 ? FTokens.size() : FClose[T] + 1; }

    // Where a statement the reader follows begins: not the words of "for update", "on duplicate
    // key update", "on update", "on delete", nor the functions insert() and replace().
    bool StartsStatement(qsizetype T) const
    {
        static const QSet<QString> words = {QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                            QStringLiteral("DELETE"), QStringLiteral("REPLACE"), QStringLiteral("TRUNCATE")};
        const QString word = Upper(T);
        if (!words.contains(word))
            return false;
        if (word == QLatin1String("UPDATE") && (IsWord(T - 1, "FOR") || IsWord(T - 1, "KEY") || IsWord(T - 1, "ON")))
            return false;
        if (word == QLatin1String("DELETE") && IsWord(T - 1, "ON"))
            return false;
        if ((word == QLatin1String("REPLACE") || word == QLatin1String("INSERT") || word == QLatin1String("TRUNCATE"))
            && IsPunct(T + 1, u'('))
            return false;
        return true;
    }

    // The names a WITH at T defines: "with [recursive] name [(columns)] as (…) [, …]".
    QStringList CteNames(qsizetype T)
    {
        QStringList names;
        qsizetype t = Skip(T + 1, {"RECURSIVE"});
        while (IsIdentifier(t)) {
            qsizetype after = t + 1;
            if (IsPunct(after, u'('))
                after = PastGroup(after);
            if (!IsWord(after, "AS") || !IsPunct(after + 1, u'('))
                break;
            names << FTokens[t].Text;
            FTaken.insert(t);
            t = PastGroup(after + 1);
            if (!IsPunct(t, u','))
                break;
            ++t;
        }
        return names;
    }

    bool IsCte(const QString& Name) const
    {
        for (const auto& frame : *FFrames)
            if (frame.Ctes.contains(Name, Qt::CaseInsensitive))
                return true;
        return false;
    }

    // A table name at T ("db.t", "t", "t.*" of a multi-table DELETE): recorded, and the index
    // after it; T itself when no name stands there.
    qsizetype ReadName(qsizetype T)
    {
        if (!IsNameAt(T))
            return T;
        TDefinedName name{FDatabase, FTokens[T].Text};
        qsizetype after = T + 1;
        bool qualified = false;
        FTaken.insert(T);
        if (IsPunct(after, u'.') && IsIdentifier(after + 1)) {
            name = {FTokens[T].Text, FTokens[after + 1].Text};
            qualified = true;
            FTaken.insert(after + 1);
            after += 2;
        } else if (IsPunct(after, u'.') && IsPunct(after + 1, u'*')) {
            after += 2;
        }
        const bool dual = FTokens[T].Kind == TToken::Word && Upper(T) == QLatin1String("DUAL");
        if (!dual && (qualified || !IsCte(name.Name)))
            FTables.append({T, name});
        return after;
    }

    qsizetype ReadTarget(qsizetype T)
    {
        const qsizetype after = ReadName(T);
        return IsWord(after, "PARTITION") && IsPunct(after + 1, u'(') ? PastGroup(after + 1) : after;
    }

    // table_references: one or more references separated by commas.
    qsizetype ReadReferences(qsizetype T)
    {
        T = ReadReference(T);
        while (IsPunct(T, u','))
            T = ReadReference(T + 1);
        return T;
    }

    // A table factor and the joins that follow it.
    qsizetype ReadReference(qsizetype T)
    {
        T = ReadFactor(T);
        for (;;) {
            const qsizetype joined = PastJoinWords(T);
            if (joined < 0)
                return T;
            T = ReadFactor(joined);
            if (IsWord(T, "ON"))
                T = PastCondition(T + 1);
            else if (IsWord(T, "USING") && IsPunct(T + 1, u'('))
                T = PastGroup(T + 1);
        }
    }

    // Past "[natural] [left|right [outer] | inner | cross] join" or "straight_join"; -1 when T
    // starts no join.
    qsizetype PastJoinWords(qsizetype T) const
    {
        qsizetype t = Skip(T, {"NATURAL"});
        if ((IsWord(t, "LEFT") || IsWord(t, "RIGHT")) && !IsPunct(t + 1, u'('))
            t = Skip(t + 1, {"OUTER"});
        else if (IsWord(t, "INNER") || IsWord(t, "CROSS"))
            ++t;
        return IsWord(t, "JOIN") || IsWord(t, "STRAIGHT_JOIN") ? t + 1 : -1;
    }

    // Past the tokens from T up to a comma, a closing parenthesis, a ";", a join or a token Ends
    // takes for the end, at T's own level (a parenthesis is passed whole).
    template <class TEnds>
    qsizetype PastUntil(qsizetype T, TEnds Ends) const
    {
        while (T < FTokens.size()) {
            if (IsPunct(T, u'(')) {
                T = PastGroup(T);
                continue;
            }
            if (IsPunct(T, u',') || IsPunct(T, u')') || IsPunct(T, u';') || PastJoinWords(T) >= 0 || Ends(T))
                return T;
            ++T;
        }
        return T;
    }

    // Past a join condition: up to a word that ends the table references.
    qsizetype PastCondition(qsizetype T) const
    {
        static const QSet<QString> ends = {QStringLiteral("WHERE"),  QStringLiteral("GROUP"),     QStringLiteral("HAVING"),
                                           QStringLiteral("ORDER"),  QStringLiteral("LIMIT"),     QStringLiteral("WINDOW"),
                                           QStringLiteral("UNION"),  QStringLiteral("EXCEPT"),    QStringLiteral("INTERSECT"),
                                           QStringLiteral("SET"),    QStringLiteral("FOR"),       QStringLiteral("LOCK"),
                                           QStringLiteral("INTO"),   QStringLiteral("RETURNING"), QStringLiteral("USING"),
                                           QStringLiteral("OFFSET"), QStringLiteral("FETCH")};
        return PastUntil(T, [&](qsizetype At) { return FTokens[At].Kind == TToken::Word && ends.contains(Upper(At)); });
    }

    // Whether the parenthesis at T holds a query (a derived table), not a join: "(select …)",
    // "((select …) union (select …))", but not "((select …) d join t)".
    bool IsQueryGroup(qsizetype T) const
    {
        const qsizetype t = T + 1;
        if (IsWord(t, "SELECT") || IsWord(t, "WITH") || IsWord(t, "VALUES") || IsWord(t, "TABLE"))
            return true;
        if (!IsPunct(t, u'(') || !IsQueryGroup(t))
            return false;
        const qsizetype after = PastGroup(t);
        return IsPunct(after, u')') || IsWord(after, "UNION") || IsWord(after, "EXCEPT") || IsWord(after, "INTERSECT")
               || IsWord(after, "ORDER") || IsWord(after, "LIMIT");
    }

    qsizetype ReadFactor(qsizetype T)
    {
        if (IsPunct(T, u'(')) {
            if (IsQueryGroup(T))
                return PastAlias(PastGroup(T), true);
            // A parenthesised join: its references, then the parenthesis that closes it.
            const qsizetype end = ReadReferences(T + 1);
            return IsPunct(end, u')') ? end + 1 : end;
        }
        if (IsWord(T, "LATERAL") && IsPunct(T + 1, u'('))
            return PastAlias(PastGroup(T + 1), true);
        if (IsIdentifier(T) && IsPunct(T + 1, u'(')) {
            // A table function (json_table and the like).
            FTaken.insert(T);
            return PastAlias(PastGroup(T + 1), true);
        }
        const qsizetype after = ReadName(T);
        if (after == T)
            return T;
        qsizetype t = after;
        if (IsWord(t, "PARTITION") && IsPunct(t + 1, u'('))
            t = PastGroup(t + 1);
        if (IsWord(t, "FOR") && (IsWord(t + 1, "SYSTEM_TIME") || IsWord(t + 1, "PORTION")))
            t = PastPeriod(t + 2);
        t = PastAlias(t, false);
        return PastIndexHints(t);
    }

    // Past the period of "for system_time …" or "for portion of …": up to an alias, a hint or a
    // word that ends the reference.
    qsizetype PastPeriod(qsizetype T) const
    {
        return PastUntil(T, [&](qsizetype At) {
            if (FTokens[At].Kind == TToken::Name)
                return true;
            if (IsWord(At, "AS"))
                return !IsWord(At + 1, "OF");
            return FTokens[At].Kind == TToken::Word && !IsWord(At, "FOR") && FollowWords().contains(Upper(At));
        });
    }

    qsizetype PastAlias(qsizetype T, bool Columns)
    {
        if (IsWord(T, "AS") && IsIdentifier(T + 1)) {
            FTaken.insert(T + 1);
            T += 2;
        } else if (IsNameAt(T) && !IsPunct(T + 1, u'.')) {
            FTaken.insert(T);
            ++T;
        }
        return Columns && IsPunct(T, u'(') ? PastGroup(T) : T;
    }

    // Past "use|force|ignore index|key [for join|order by|group by] (…)", repeated.
    qsizetype PastIndexHints(qsizetype T) const
    {
        for (;;) {
            qsizetype t = T;
            if (IsPunct(t, u',') && (IsWord(t + 1, "USE") || IsWord(t + 1, "FORCE") || IsWord(t + 1, "IGNORE")))
                ++t;
            if (!(IsWord(t, "USE") || IsWord(t, "FORCE") || IsWord(t, "IGNORE")) || !(IsWord(t + 1, "INDEX") || IsWord(t + 1, "KEY")))
                return T;
            t += 2;
            if (IsWord(t, "FOR"))
                t = Skip(t + 1, {"JOIN", "ORDER", "GROUP", "BY"});
            T = IsPunct(t, u'(') ? PastGroup(t) : t;
        }
    }

    static void AddOnce(QList<TDefinedName>& List, const TDefinedName& Name)
    {
        if (!List.contains(Name))
            List << Name;
    }

    // A level of parentheses: the statement begun at that level, if any (so that its FROM lists
    // tables, unlike the FROM of trim() or extract()), and the names its WITH defines.
    struct TFrame {
        QString Statement;
        QStringList Ctes;
    };

    const QList<TToken>& FTokens;
    QString FDatabase;
    QList<qsizetype> FClose;
    QSet<qsizetype> FTaken;
    QList<std::pair<qsizetype, TDefinedName>> FTables;
    TDefinitionNames FNames;
    const QList<TFrame>* FFrames = nullptr;
};

}  // namespace

TDefinitionNames ReadDefinitionNames(const QString& Definition, const QString& Database)
{
    const QList<TToken> tokens = Tokens(Definition);
    return TReader(tokens, Database).Read();
}

bool RelationsFromDefinitions(const QString& VersionText, int DBVerEx)
{
    return DBVerEx < 80013 && VersionTextIsMariaDB(VersionText);
}

bool HasCrossReferences(IConnectionWindow& Connection)
{
    return Connection.DBVer() >= 800
           || (Connection.dbsMain().isOpen()
               && RelationsFromDefinitions(Connection.dbsMain().serverVersion(), Connection.DBVerEx()));
}

QList<TDefinedName> DefinitionTables(const QString& Definition, const QString& Database)
{
    return ReadDefinitionNames(Definition, Database).Tables;
}

bool DefinitionCallsFunction(const QString& Definition, const QString& DefinitionDatabase, const QString& Database,
                             const QString& Function)
{
    for (const TDefinedName& call : ReadDefinitionNames(Definition, DefinitionDatabase).Calls)
        if (call.Database == Database && call.Name.compare(Function, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

namespace {

std::unique_ptr<db::DataSet> Rows(db::Connection& Connection, const QString& Sql, const QVariantList& Params)
{
    db::Query query(Connection, Sql);
    query.setParams(Params);
    std::unique_ptr<db::DataSet> rows = query.open();
    rows->fetchAll();
    return rows;
}

QString Key(const TDefinedName& Name)
{
    return Name.Database + QChar(0) + Name.Name;
}

}  // namespace

TDefinitionCatalog::TDefinitionCatalog(db::Connection& Connection) : FConnection(Connection)
{
}

const QList<TDefinitionCatalog::TView>& TDefinitionCatalog::Views()
{
    if (!FViews) {
        QList<TView> views;
        const auto rows = Rows(FConnection,
                               QStringLiteral("select table_schema, table_name, view_definition from "
                                              "information_schema.views order by table_schema, table_name"),
                               {});
        for (qsizetype r = 0; r < rows->recordCount(); ++r) {
            const QString schema = rows->value(r, 0).toString();
            views.append({{schema, rows->value(r, 1).toString()}, ReadDefinitionNames(rows->value(r, 2).toString(), schema)});
        }
        FViews = std::move(views);
    }
    return *FViews;
}

std::optional<QString> TDefinitionCatalog::TableKind(const TDefinedName& Name)
{
    const QString key = Key(Name);
    if (const auto it = FTableKinds.constFind(key); it != FTableKinds.constEnd())
        return *it;
    std::optional<QString> kind;
    const auto rows = Rows(FConnection,
                           QStringLiteral("select table_type from information_schema.tables where table_schema = "
                                          ":TABLE_SCHEMA and table_name = :TABLE_NAME"),
                           {Name.Database, Name.Name});
    // The catalog may compare names without regard to case; the definition named this one.
    for (qsizetype r = 0; r < rows->recordCount() && !kind; ++r) {
        const QString type = rows->value(r, 0).toString();
        if (type == QLatin1String("VIEW"))
            kind = type;
        else if (IsTableType(type))
            kind = QStringLiteral("BASE TABLE");
    }
    FTableKinds.insert(key, kind);
    return kind;
}

bool TDefinitionCatalog::IsFunction(const TDefinedName& Name)
{
    const QString key = Key(Name);
    if (const auto it = FFunctions.constFind(key); it != FFunctions.constEnd())
        return *it;
    const bool known = Rows(FConnection,
                            QStringLiteral("select routine_name from information_schema.routines where routine_schema "
                                           "= :ROUTINE_SCHEMA and routine_name = :ROUTINE_NAME and routine_type = "
                                           "'FUNCTION'"),
                            {Name.Database, Name.Name})
                           ->recordCount()
                       > 0;
    FFunctions.insert(key, known);
    return known;
}

QList<TDefinitionCatalog::TRelated> TDefinitionCatalog::Known(const TDefinitionNames& Names)
{
    QList<TRelated> related;
    for (const TDefinedName& table : Names.Tables)
        if (const std::optional<QString> kind = TableKind(table))
            related.append({table.Database, table.Name, *kind});
    return related;
}

QList<TDefinitionCatalog::TRelated> TDefinitionCatalog::ViewReferences(const QString& Database, const QString& View)
{
    for (const TView& view : Views()) {
        if (view.Name != TDefinedName{Database, View})
            continue;
        QList<TRelated> related = Known(view.Names);
        for (const TDefinedName& call : view.Names.Calls)
            if (IsFunction(call))
                related.append({call.Database, call.Name, QStringLiteral("FUNCTION")});
        return related;
    }
    return {};
}

QList<TDefinitionCatalog::TRelated> TDefinitionCatalog::RoutineReferences(const QString& Database, const QString& Routine,
                                                                          const QString& RoutineType)
{
    const auto rows = Rows(FConnection,
                           QStringLiteral("select routine_definition from information_schema.routines where "
                                          "routine_schema = :ROUTINE_SCHEMA and routine_name = :ROUTINE_NAME and "
                                          "routine_type = :ROUTINE_TYPE"),
                           {Database, Routine, RoutineType});
    if (rows->recordCount() == 0)
        return {};
    return Known(ReadDefinitionNames(rows->value(0, 0).toString(), Database));
}

QList<TDefinedName> TDefinitionCatalog::ViewsReading(const QString& Database, const QString& Name)
{
    QList<TDefinedName> views;
    for (const TView& view : Views())
        if (view.Names.Tables.contains(TDefinedName{Database, Name}))
            views << view.Name;
    return views;
}

QList<TDefinedName> TDefinitionCatalog::ViewsCalling(const QString& Database, const QString& Function)
{
    QList<TDefinedName> views;
    for (const TView& view : Views())
        for (const TDefinedName& call : view.Names.Calls)
            if (call.Database == Database && call.Name.compare(Function, Qt::CaseInsensitive) == 0) {
                views << view.Name;
                break;
            }
    return views;
}

QList<TDefinitionCatalog::TViewUse> TDefinitionCatalog::ViewUses(const QList<QString>& Databases)
{
    QList<TViewUse> uses;
    for (const TView& view : Views()) {
        if (!Databases.contains(view.Name.Database))
            continue;
        TViewUse use{view.Name, Known(view.Names), {}};
        for (const TDefinedName& call : view.Names.Calls)
            if (IsFunction(call))
                use.Functions.append({call.Database, call.Name, QStringLiteral("FUNCTION")});
        uses << use;
    }
    return uses;
}
