#include "sqlexec/resultorigin.h"

#include <QHash>

#include "db/dataset.h"
#include "db/field.h"
#include "db/sqllexer.h"

#include <QHash>
#include <QSet>

namespace {

struct TToken {
    enum TKind { Word, Name, Other } Kind;
    QString Text;  // a quoted name without its quotes
};

// A name in QuoteChar quotes from I (a doubled quote stands for itself); returns the index
// after it.
qsizetype QuotedName(QStringView SQL, qsizetype I, QString& Name)
{
    const QChar quote = SQL[I];
    qsizetype j = I + 1;
    while (j < SQL.size()) {
        if (SQL[j] == quote) {
            if (j + 1 < SQL.size() && SQL[j + 1] == quote) {
                Name += quote;
                j += 2;
                continue;
            }
            return j + 1;
        }
        Name += SQL[j++];
    }
    return j;
}

QList<TToken> Tokens(QStringView SQL, const db::detail::LexOptions& Lex, QString& Unreadable)
{
    QList<TToken> out;
    qsizetype i = 0;
    const qsizetype n = SQL.size();
    // The server runs the text of "/*! … */" as part of the statement.
    bool inExecutable = false;
    while (i < n) {
        const QChar c = SQL[i];
        const QChar next = i + 1 < n ? SQL[i + 1] : QChar();
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'`' || (c == u'"' && Lex.ansiQuotes)) {
            QString name;
            i = QuotedName(SQL, i, name);
            out.append({TToken::Name, name});
            continue;
        }
        bool conditional = false;
        if (const qsizetype text = db::detail::executableCommentText(SQL, i, &conditional); text != i) {
            // Whether the server runs such a text depends on its version and kind, which the
            // statement alone does not tell.
            if (conditional && Unreadable.isEmpty())
                Unreadable = QStringLiteral("文にサーバーの版や種類で実行が変わるコメント (/*!… */) があるため、編集できません。");
            inExecutable = true;
            i = text;
            continue;
        }
        if (inExecutable && c == u'*' && next == u'/') {
            inExecutable = false;
            i += 2;
            continue;
        }
        const qsizetype skipped = db::detail::skipQuotedOrComment(SQL, i, Lex);
        if (skipped != i) {
            // A literal stands in the statement as something; a comment does not.
            if (c == u'\'' || c == u'"')
                out.append({TToken::Other, QStringLiteral("'")});
            i = skipped;
            continue;
        }
        if (db::detail::isWordChar(c.unicode())) {
            qsizetype j = i;
            while (j < n && db::detail::isWordChar(SQL[j].unicode()))
                ++j;
            out.append({TToken::Word, SQL.mid(i, j - i).toString()});
            i = j;
            continue;
        }
        out.append({TToken::Other, QString(c)});
        ++i;
    }
    return out;
}

bool IsKeyword(const TToken& Token, const QSet<QString>& Words)
{
    return Token.Kind == TToken::Word && Words.contains(Token.Text.toUpper());
}

// Words that may follow a table where no alias stands.
const QSet<QString>& NotAnAlias()
{
    static const QSet<QString> words{
        QStringLiteral("ON"), QStringLiteral("USING"), QStringLiteral("JOIN"), QStringLiteral("INNER"),
        QStringLiteral("LEFT"), QStringLiteral("RIGHT"), QStringLiteral("CROSS"), QStringLiteral("NATURAL"),
        QStringLiteral("STRAIGHT_JOIN"), QStringLiteral("FULL"), QStringLiteral("OUTER"), QStringLiteral("WHERE"),
        QStringLiteral("GROUP"), QStringLiteral("HAVING"), QStringLiteral("ORDER"), QStringLiteral("LIMIT"),
        QStringLiteral("WINDOW"), QStringLiteral("UNION"), QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"),
        QStringLiteral("MINUS"), QStringLiteral("FOR"), QStringLiteral("LOCK"), QStringLiteral("INTO"),
        QStringLiteral("PROCEDURE"), QStringLiteral("USE"), QStringLiteral("IGNORE"), QStringLiteral("FORCE"),
        QStringLiteral("PARTITION"), QStringLiteral("OFFSET"), QStringLiteral("SET"), QStringLiteral("RETURNING"),
        QStringLiteral("FETCH"), QStringLiteral("VALUES"), QStringLiteral("SELECT"),
    };
    return words;
}

// Words after which the tables of a FROM list end.
const QSet<QString>& EndOfTables()
{
    static const QSet<QString> words{
        QStringLiteral("ON"), QStringLiteral("USING"), QStringLiteral("WHERE"), QStringLiteral("GROUP"),
        QStringLiteral("HAVING"), QStringLiteral("ORDER"), QStringLiteral("LIMIT"), QStringLiteral("WINDOW"),
        QStringLiteral("SELECT"), QStringLiteral("SET"), QStringLiteral("FOR"), QStringLiteral("LOCK"),
        QStringLiteral("INTO"), QStringLiteral("PROCEDURE"), QStringLiteral("RETURNING"), QStringLiteral("VALUES"),
    };
    return words;
}

const QSet<QString>& SetOperators()
{
    static const QSet<QString> words{QStringLiteral("UNION"), QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"),
                                     QStringLiteral("MINUS")};
    return words;
}

// What may stand between SELECT and its select list. STRAIGHT_JOIN there is no join.
const QSet<QString>& SelectModifiers()
{
    static const QSet<QString> words{
        QStringLiteral("ALL"), QStringLiteral("DISTINCT"), QStringLiteral("DISTINCTROW"), QStringLiteral("HIGH_PRIORITY"),
        QStringLiteral("STRAIGHT_JOIN"), QStringLiteral("SQL_SMALL_RESULT"), QStringLiteral("SQL_BIG_RESULT"),
        QStringLiteral("SQL_BUFFER_RESULT"), QStringLiteral("SQL_CACHE"), QStringLiteral("SQL_NO_CACHE"),
        QStringLiteral("SQL_CALC_FOUND_ROWS"),
    };
    return words;
}

const QSet<QString>& StartOfTables()
{
    static const QSet<QString> words{QStringLiteral("FROM"), QStringLiteral("JOIN"), QStringLiteral("STRAIGHT_JOIN"),
                                     QStringLiteral("UPDATE")};
    return words;
}

const QSet<QString>& StartOfQuery()
{
    static const QSet<QString> words{QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("VALUES"),
                                     QStringLiteral("TABLE")};
    return words;
}

// What may follow a parenthesised query and still be part of the query: "((SELECT …) UNION …)".
const QSet<QString>& QueryGoesOn()
{
    static const QSet<QString> words{QStringLiteral("UNION"), QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"),
                                     QStringLiteral("MINUS"), QStringLiteral("ORDER"), QStringLiteral("LIMIT"),
                                     QStringLiteral("OFFSET"), QStringLiteral("FETCH")};
    return words;
}

class TScanner {
public:
    TScanner(const QList<TToken>& Tokens, TStatementTables& Out) : T(Tokens), FOut(Out)
    {
        // Where each "(" closes; an unclosed one runs to the end.
        FClose.fill(int(T.size()), T.size());
        QList<int> open;
        for (int i = 0; i < T.size(); ++i) {
            if (IsPunct(i, u'('))
                open.append(i);
            else if (IsPunct(i, u')') && !open.isEmpty())
                FClose[open.takeLast()] = i;
        }
    }

    void Statement()
    {
        // Rows the server shows that are no rows of the tables as they stand: history rows read
        // with a time clause, and the totals WITH ROLLUP adds.
        for (int i = 0; i < T.size() && FOut.Refusal.isEmpty(); ++i) {
            if (IsWord(i, "FOR") && (IsWord(i + 1, "SYSTEM_TIME") || (IsWord(i + 1, "PORTION") && IsWord(i + 2, "OF"))))
                FOut.Refusal = QStringLiteral("文に時点の指定 (FOR %1) があり、結果の行が表の今の行とは限らないため、編集できません。")
                                   .arg(T[i + 1].Text.toUpper());
            else if (IsRollup(i))
                FOut.Refusal = QStringLiteral("WITH ROLLUP の集計行は表の行ではなく、集計行とそうでない行が見分けられないため、編集できません。");
        }
        Query(0, int(T.size()), false, true);
        // A name some WITH clause defines is that WITH query wherever it stands unqualified; one
        // defined only in a subquery is taken for it too, which at worst refuses a real table.
        for (TFromItem& item : FOut.Items) {
            if (item.Kind == TFromItem::ikTable && item.Database.isEmpty() && FWithNames.contains(item.Table.toLower()))
                item.Kind = TFromItem::ikWithName;
        }
    }

private:
    // A query in [Begin, End), or a list of table references when InTables. The FROM items met
    // go to the output only when Outer: the query is the statement's outermost one.
    void Query(int Begin, int End, bool InTables, bool Outer)
    {
        bool tables = InTables;
        bool expect = InTables;
        // Within a FROM list, past a join's ON or USING: a comma still starts another table.
        bool fromList = InTables;
        // Where a query in parentheses is still the outer query ("(SELECT …) UNION (SELECT …)").
        bool queryStart = !InTables;
        int i = Begin;
        while (i < End) {
            const TToken& k = T[i];
            if (IsPunct(i, u'(')) {
                const int close = std::min(FClose[i], End);
                if (tables && expect) {
                    expect = false;
                    i = TableGroup(i, close, End, Outer);
                    continue;
                }
                Query(i + 1, close, false, Outer && queryStart);
                queryStart = false;
                i = close + 1;
                continue;
            }
            if (IsPunct(i, u',')) {
                tables = expect = tables || fromList;
                queryStart = false;
                ++i;
                continue;
            }
            if (k.Kind == TToken::Word) {
                const QString upper = k.Text.toUpper();
                if (upper == QLatin1String("SELECT")) {
                    tables = expect = fromList = queryStart = false;
                    ++i;
                    while (i < End && IsKeyword(T[i], SelectModifiers()))
                        ++i;
                    continue;
                }
                if (IsRollup(i)) {
                    i += 2;
                    continue;
                }
                if (upper == QLatin1String("WITH")) {
                    i = With(i + 1, End);
                    queryStart = true;
                    continue;
                }
                if (SetOperators().contains(upper)) {
                    tables = expect = fromList = false;
                    queryStart = true;
                    ++i;
                    continue;
                }
                if (queryStart && (upper == QLatin1String("ALL") || upper == QLatin1String("DISTINCT"))) {
                    ++i;
                    continue;
                }
                if (StartOfTables().contains(upper)) {
                    tables = expect = fromList = true;
                    queryStart = false;
                    ++i;
                    continue;
                }
                if (EndOfTables().contains(upper)) {
                    fromList = fromList && (upper == QLatin1String("ON") || upper == QLatin1String("USING"));
                    tables = expect = false;
                    queryStart = false;
                    ++i;
                    continue;
                }
                if (tables && expect && upper == QLatin1String("LATERAL")) {
                    ++i;
                    continue;
                }
            }
            queryStart = false;
            if (tables && expect && (k.Kind == TToken::Word || k.Kind == TToken::Name)) {
                expect = false;
                i = TableItem(i, End, Outer);
                continue;
            }
            ++i;
        }
    }

    // A table reference that opens with "(" at Open: a derived table, or references grouped
    // for joins (whose items are as outer as the group).
    int TableGroup(int Open, int Close, int End, bool Outer)
    {
        if (IsQuery(Open + 1, Close)) {
            Query(Open + 1, Close, false, false);
            return Alias(Close + 1, End, TFromItem{TFromItem::ikDerived, {}, {}, {}}, Outer);
        }
        Query(Open + 1, Close, true, Outer);
        return Close + 1;
    }

    int TableItem(int I, int End, bool Outer)
    {
        const TToken& k = T[I];
        if (k.Kind == TToken::Word && IsPunct(I + 1, u'(')) {
            // A table function (JSON_TABLE …): its alias is a name of the statement's own.
            const int close = std::min(FClose[I + 1], End);
            Query(I + 2, close, false, false);
            return Alias(close + 1, End, TFromItem{TFromItem::ikFunction, {}, k.Text, {}}, Outer);
        }
        TFromItem item;
        int j = I + 1;
        if (IsPunct(j, u'.') && j + 1 < End && T[j + 1].Kind != TToken::Other) {
            item.Database = k.Text;
            item.Table = T[j + 1].Text;
            j += 2;
        } else {
            item.Table = k.Text;
        }
        return Alias(j, End, item, Outer);
    }

    bool IsWord(int I, const char* Word) const
    {
        return I >= 0 && I < T.size() && T[I].Kind == TToken::Word && T[I].Text.compare(QLatin1String(Word), Qt::CaseInsensitive) == 0;
    }

    // "WITH ROLLUP" at I, not a WITH query named rollup.
    bool IsRollup(int I) const
    {
        return IsWord(I, "WITH") && IsWord(I + 1, "ROLLUP") && !IsWord(I + 2, "AS") && !IsPunct(I + 2, u'(');
    }

    bool IsPunct(int I, char16_t C) const
    {
        return I >= 0 && I < T.size() && T[I].Kind == TToken::Other && T[I].Text.size() == 1 && T[I].Text[0] == C;
    }

    // Whether [Begin, End), the inside of a table reference's parentheses, is a query: it opens
    // with SELECT, WITH, … or with a query in parentheses that the text goes on with or ends on.
    bool IsQuery(int Begin, int End) const
    {
        if (Begin >= End)
            return false;
        if (IsPunct(Begin, u'(')) {
            const int close = std::min(FClose[Begin], End);
            if (close + 1 >= End)
                return IsQuery(Begin + 1, close);
            return IsKeyword(T[close + 1], QueryGoesOn());
        }
        return IsKeyword(T[Begin], StartOfQuery());
    }

    // Reads "[PARTITION (…)] [AS] alias [(columns)]" from I for Item and keeps Item when Outer.
    int Alias(int I, int End, TFromItem Item, bool Outer)
    {
        int j = I;
        if (Item.Kind == TFromItem::ikTable && j < End && T[j].Kind == TToken::Word
            && T[j].Text.compare(QLatin1String("PARTITION"), Qt::CaseInsensitive) == 0 && IsPunct(j + 1, u'('))
            j = std::min(FClose[j + 1], End) + 1;
        const bool as = j < End && T[j].Kind == TToken::Word && T[j].Text.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0;
        if (as)
            ++j;
        Item.Alias = Item.Kind == TFromItem::ikTable ? Item.Table : QString();
        if (j < End && (T[j].Kind == TToken::Name || (T[j].Kind == TToken::Word && (as || !IsKeyword(T[j], NotAnAlias()))))) {
            Item.Alias = T[j].Text;
            ++j;
            if (Item.Kind != TFromItem::ikTable && IsPunct(j, u'('))
                j = std::min(FClose[j], End) + 1;
        }
        if (Outer)
            FOut.Items.append(Item);
        return j;
    }

    // The list after WITH [RECURSIVE]: name [(columns)] AS (query), …
    int With(int I, int End)
    {
        int j = I;
        if (j < End && T[j].Kind == TToken::Word && T[j].Text.compare(QLatin1String("RECURSIVE"), Qt::CaseInsensitive) == 0)
            ++j;
        while (j < End && T[j].Kind != TToken::Other) {
            FWithNames.insert(T[j].Text.toLower());
            ++j;
            if (IsPunct(j, u'(') && j + 1 < End) {
                const int close = std::min(FClose[j], End);
                if (close + 1 < End && T[close + 1].Kind == TToken::Word
                    && T[close + 1].Text.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0)
                    j = close + 1;
            }
            if (j < End && T[j].Kind == TToken::Word && T[j].Text.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0)
                ++j;
            if (!IsPunct(j, u'('))
                break;
            const int close = std::min(FClose[j], End);
            Query(j + 1, close, false, false);
            j = close + 1;
            if (!IsPunct(j, u','))
                break;
            ++j;
        }
        return j;
    }

    const QList<TToken>& T;
    TStatementTables& FOut;
    QList<int> FClose;
    QSet<QString> FWithNames;  // lower case
};

// Why the statement does not prove Field's origin; empty when it does. Bases: the tables the
// server named as the origins of the columns read through Field's table name.
QString OriginRefusal(const db::Field& Field, const TStatementTables& Tables, const QStringList& Bases)
{
    if (!Tables.Unreadable.isEmpty())
        return Tables.Unreadable;
    if (!Tables.Refusal.isEmpty())
        return Tables.Refusal;
    const TFromItem* item = nullptr;
    int matches = 0;
    for (const TFromItem& i : Tables.Items) {
        if (i.Alias.compare(Field.table, Qt::CaseInsensitive) == 0) {
            item = &i;
            ++matches;
        }
    }
    if (matches == 1 && item->Kind != TFromItem::ikTable)
        return QStringLiteral("%1 は SQL の中で定義された名前 (WITH 句・派生表・表関数) で表ではないため、編集できません。")
            .arg(item->Alias);
    if (Field.database.isEmpty())
        return QStringLiteral("表 %1 のデータベースが分からないため、編集できません。").arg(Field.originTable);
    if (matches != 1)
        return QStringLiteral("列 %1 がどの表から来たか、文の FROM 句から分からないため、編集できません。").arg(Field.name);
    // The server names the tables behind a view that joins several of them, and not the view:
    // its columns are another table's each, and no key of the view names its rows.
    if (item->Table.compare(Field.originTable, Qt::CaseInsensitive) != 0 && Bases.size() > 1)
        return QStringLiteral("%1 は複数の表 (%2) を結合したビューで、サーバーが列を基の表の列として返すため、結果からは書き込めません。"
                              "基の表を開いて編集してください。")
            .arg(item->Alias, Bases.join(QStringLiteral(", ")));
    if (item->Table.compare(Field.originTable, Qt::CaseInsensitive) != 0
        || (!item->Database.isEmpty() && item->Database.compare(Field.database, Qt::CaseInsensitive) != 0))
        return QStringLiteral("列 %1 の表 %2.%3 が文の表 %4 と一致しないため、編集できません。")
            .arg(Field.name, Field.database, Field.originTable, item->Alias);
    return QString();
}

}  // namespace

TStatementTables ScanStatementTables(const QString& SQL, const db::detail::LexOptions& Lex)
{
    TStatementTables out;
    const QList<TToken> tokens = Tokens(SQL, Lex, out.Unreadable);
    TScanner(tokens, out).Statement();
    return out;
}

QString ResolveFieldOrigins(QList<db::Field>& Fields, const TStatementTables& Tables)
{
    QString reason;
    bool hadOrigin = false;
    bool kept = false;
    QHash<QString, QStringList> bases;  // lower-case table name of the statement: its columns' origin tables
    for (const db::Field& f : std::as_const(Fields)) {
        QStringList& b = bases[f.table.toLower()];
        if (!f.originTable.isEmpty() && !b.contains(f.originTable, Qt::CaseInsensitive))
            b << f.originTable;
    }
    for (db::Field& f : Fields) {
        if (f.originTable.isEmpty())
            continue;
        hadOrigin = true;
        const QString refused = OriginRefusal(f, Tables, bases.value(f.table.toLower()));
        if (refused.isEmpty()) {
            kept = true;
            continue;
        }
        if (reason.isEmpty())
            reason = refused;
        f.originTable.clear();
        f.originName.clear();
        f.database.clear();
    }
    return hadOrigin && !kept ? reason : QString();
}

QList<QByteArray> KeyQueriesFor(const db::Connection& Connection, const TStatementTables& Tables,
                                const QString& CurrentDatabase)
{
    // The table a result is written to is nearly always one the statement names early; each
    // further read would cost the server a catalog look-up that no edit asks for.
    constexpr qsizetype most = 4;
    QList<std::pair<QString, QString>> seen;
    QList<QByteArray> queries;
    if (!Tables.Refusal.isEmpty())
        return queries;
    for (const TFromItem& t : Tables.Items) {
        if (seen.size() >= most)
            break;
        if (t.Kind != TFromItem::ikTable || (t.Database.isEmpty() && CurrentDatabase.isEmpty()))
            continue;
        const std::pair<QString, QString> table{t.Database.isEmpty() ? CurrentDatabase : t.Database, t.Table};
        if (seen.contains(table))
            continue;
        seen << table;
        queries << db::DataSet::keyQueries(Connection, table.first, table.second);
    }
    return queries;
}
