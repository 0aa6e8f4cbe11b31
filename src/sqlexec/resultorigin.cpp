#include "sqlexec/resultorigin.h"

#include "db/dataset.h"
#include "db/field.h"
#include "db/sqllexer.h"

#include <QSet>

namespace {

struct TToken {
    enum TKind { Word, Name, Other } Kind;
    QString Text;  // a quoted name without its quotes
};

QList<TToken> Tokens(QStringView SQL)
{
    QList<TToken> out;
    qsizetype i = 0;
    const qsizetype n = SQL.size();
    while (i < n) {
        const QChar c = SQL[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'`') {
            QString name;
            qsizetype j = i + 1;
            while (j < n) {
                if (SQL[j] == u'`') {
                    if (j + 1 < n && SQL[j + 1] == u'`') {
                        name += u'`';
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                name += SQL[j++];
            }
            out.append({TToken::Name, name});
            i = j;
            continue;
        }
        const qsizetype skipped = db::detail::skipQuotedOrComment(SQL, i);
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
        QStringLiteral("UNION"), QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"), QStringLiteral("MINUS"),
        QStringLiteral("SELECT"), QStringLiteral("SET"), QStringLiteral("FOR"), QStringLiteral("LOCK"),
        QStringLiteral("INTO"), QStringLiteral("PROCEDURE"), QStringLiteral("RETURNING"), QStringLiteral("VALUES"),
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

    void Scan(int Begin, int End, bool InTables)
    {
        bool tables = InTables;
        bool expect = InTables;
        // Within a FROM list, past a join's ON or USING: a comma still starts another table.
        bool fromList = InTables;
        int i = Begin;
        while (i < End) {
            const TToken& k = T[i];
            if (IsPunct(i, u'(')) {
                const int close = std::min(FClose[i], End);
                if (tables && expect) {
                    expect = false;
                    if (StartsQuery(i + 1, close)) {
                        Scan(i + 1, close, false);
                        i = Alias(close + 1, End, true);
                    } else {
                        // Joins in parentheses.
                        Scan(i + 1, close, true);
                        i = close + 1;
                    }
                } else {
                    Scan(i + 1, close, false);
                    i = close + 1;
                }
                continue;
            }
            if (IsPunct(i, u',')) {
                tables = expect = tables || fromList;
                ++i;
                continue;
            }
            if (k.Kind == TToken::Word) {
                const QString upper = k.Text.toUpper();
                if (upper == QLatin1String("WITH")) {
                    i = With(i + 1, End);
                    continue;
                }
                if (StartOfTables().contains(upper)) {
                    tables = expect = fromList = true;
                    ++i;
                    continue;
                }
                if (EndOfTables().contains(upper)) {
                    fromList = fromList && (upper == QLatin1String("ON") || upper == QLatin1String("USING"));
                    tables = expect = false;
                    ++i;
                    continue;
                }
                if (tables && expect && upper == QLatin1String("LATERAL")) {
                    ++i;
                    continue;
                }
            }
            if (tables && expect && (k.Kind == TToken::Word || k.Kind == TToken::Name)) {
                expect = false;
                if (k.Kind == TToken::Word && IsPunct(i + 1, u'(')) {
                    // A table function (JSON_TABLE …): its alias is a name of the statement's own.
                    const int close = std::min(FClose[i + 1], End);
                    Scan(i + 2, close, false);
                    i = Alias(close + 1, End, true);
                    continue;
                }
                TTableReference ref;
                int j = i + 1;
                if (IsPunct(j, u'.') && j + 1 < End && T[j + 1].Kind != TToken::Other) {
                    ref.Database = k.Text;
                    ref.Table = T[j + 1].Text;
                    j += 2;
                } else {
                    ref.Table = k.Text;
                }
                FOut.Tables.append(ref);
                i = Alias(j, End, false);
                continue;
            }
            ++i;
        }
    }

private:
    bool IsPunct(int I, char16_t C) const
    {
        return I >= 0 && I < T.size() && T[I].Kind == TToken::Other && T[I].Text.size() == 1 && T[I].Text[0] == C;
    }

    bool StartsQuery(int Begin, int End) const
    {
        if (Begin >= End)
            return false;
        if (IsPunct(Begin, u'('))
            return StartsQuery(Begin + 1, std::min(FClose[Begin], End));
        return IsKeyword(T[Begin], StartOfQuery());
    }

    // Skips "[AS] alias [(columns)]" from I; a defined alias is kept as a name of the statement.
    int Alias(int I, int End, bool Defined)
    {
        int j = I;
        const bool as = j < End && T[j].Kind == TToken::Word && T[j].Text.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0;
        if (as)
            ++j;
        if (j < End && (T[j].Kind == TToken::Name || (T[j].Kind == TToken::Word && (as || !IsKeyword(T[j], NotAnAlias()))))) {
            if (Defined)
                FOut.Defined.append(T[j].Text);
            ++j;
            if (Defined && IsPunct(j, u'('))
                j = std::min(FClose[j], End) + 1;
        }
        return j;
    }

    // The list after WITH [RECURSIVE]: name [(columns)] AS (query), …
    int With(int I, int End)
    {
        int j = I;
        if (j < End && T[j].Kind == TToken::Word && T[j].Text.compare(QLatin1String("RECURSIVE"), Qt::CaseInsensitive) == 0)
            ++j;
        while (j < End && T[j].Kind != TToken::Other) {
            FOut.Defined.append(T[j].Text);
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
            Scan(j + 1, close, false);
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
};

}  // namespace

TStatementTables ScanStatementTables(const QString& SQL)
{
    TStatementTables out;
    const QList<TToken> tokens = Tokens(SQL);
    TScanner(tokens, out).Scan(0, int(tokens.size()), false);
    return out;
}

QString ResolveFieldOrigins(QList<db::Field>& Fields, const TStatementTables& Tables)
{
    QString reason;
    bool hadOrigin = false;
    bool kept = false;
    for (db::Field& f : Fields) {
        if (f.originTable.isEmpty())
            continue;
        hadOrigin = true;
        QString refused;
        if (Tables.Defined.contains(f.originTable, Qt::CaseInsensitive)) {
            refused = QStringLiteral("%1 は SQL の中で定義された名前 (WITH 句・派生表) で表ではないため、編集できません。")
                          .arg(f.originTable);
        } else if (f.database.isEmpty()) {
            // Only the statement's own qualifier tells where the table is, and only when it
            // names the table one way.
            QString qualifier;
            bool unique = true;
            for (const TTableReference& ref : Tables.Tables) {
                if (ref.Table.compare(f.originTable, Qt::CaseInsensitive) != 0)
                    continue;
                if (ref.Database.isEmpty() || (!qualifier.isEmpty() && qualifier != ref.Database))
                    unique = false;
                qualifier = ref.Database;
            }
            if (unique && !qualifier.isEmpty())
                f.database = qualifier;
            else
                refused = QStringLiteral("表 %1 のデータベースが分からないため、編集できません。").arg(f.originTable);
        }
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
    QList<TTableReference> seen;
    QList<QByteArray> queries;
    for (const TTableReference& t : Tables.Tables) {
        if (queries.size() >= most)
            break;
        if (t.Database.isEmpty() && (CurrentDatabase.isEmpty() || Tables.Defined.contains(t.Table, Qt::CaseInsensitive)))
            continue;
        const TTableReference table{t.Database.isEmpty() ? CurrentDatabase : t.Database, t.Table};
        if (seen.contains(table))
            continue;
        seen << table;
        queries << db::DataSet::keyQuery(Connection, table.Database, table.Table);
    }
    return queries;
}
