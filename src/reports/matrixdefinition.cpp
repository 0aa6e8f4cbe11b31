#include "reports/matrixdefinition.h"

#include "db/sqllexer.h"
#include "sqltext/vlsqlparse.h"

namespace {

struct TToken {
    enum TKind { Word, Name, Literal, Punct } Kind;
    // A word as written, a backtick name without its quotes, a literal or character as written.
    QString Text;
    qsizetype Start;
    qsizetype End;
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
                tokens.append({TToken::Name, QString(inner).replace(QStringLiteral("``"), QStringLiteral("`")), i, after});
            } else if (c == u'\'' || c == u'"') {
                tokens.append({TToken::Literal, Text.mid(i, after - i), i, after});
            }
            i = after;
            continue;
        }
        if (IsWordAt(Text, i)) {
            qsizetype end = i;
            while (end < n && IsWordAt(Text, end))
                ++end;
            tokens.append({TToken::Word, Text.mid(i, end - i), i, end});
            i = end;
            continue;
        }
        tokens.append({TToken::Punct, QString(c), i, i + 1});
        ++i;
    }
    return tokens;
}

bool IsIdentifier(const TToken& Token)
{
    return Token.Kind == TToken::Name || Token.Kind == TToken::Word;
}

bool IsPunct(const TToken& Token, char16_t C)
{
    return Token.Kind == TToken::Punct && Token.Text.front() == QChar(C);
}

// A table name as the parser gives it ("`db`.`t`", "db.t", "t", with what clings to it of the
// text around): database and name, or nothing when it is no such name.
bool ReadName(const QString& Item, const QString& Database, TMatrixName& Name)
{
    QList<TToken> tokens = Tokens(Item);
    while (!tokens.isEmpty() && IsPunct(tokens.front(), u'('))
        tokens.removeFirst();
    while (!tokens.isEmpty() && (IsPunct(tokens.back(), u')') || IsPunct(tokens.back(), u',')))
        tokens.removeLast();
    if (tokens.size() == 1 && IsIdentifier(tokens[0])) {
        Name = {Database, tokens[0].Text};
        return true;
    }
    if (tokens.size() == 3 && IsIdentifier(tokens[0]) && IsPunct(tokens[1], u'.') && IsIdentifier(tokens[2])) {
        Name = {tokens[0].Text, tokens[2].Text};
        return true;
    }
    return false;
}

// Where a statement the parser reads begins: SELECT, INSERT, UPDATE, DELETE or REPLACE, but not
// the words of "for update", "on duplicate key update", "on delete" or the function replace().
bool StartsStatement(const QList<TToken>& Tokens, qsizetype T)
{
    static const QStringList words = {QStringLiteral("SELECT"), QStringLiteral("INSERT"), QStringLiteral("UPDATE"),
                                      QStringLiteral("DELETE"), QStringLiteral("REPLACE")};
    const TToken& token = Tokens[T];
    if (token.Kind != TToken::Word || !words.contains(token.Text, Qt::CaseInsensitive))
        return false;
    const auto previousIs = [&](const char* Word) {
        return T > 0 && Tokens[T - 1].Kind == TToken::Word
               && Tokens[T - 1].Text.compare(QLatin1String(Word), Qt::CaseInsensitive) == 0;
    };
    const QString word = token.Text.toUpper();
    if (word == QLatin1String("UPDATE") && (previousIs("FOR") || previousIs("KEY")))
        return false;
    if (word == QLatin1String("DELETE") && previousIs("ON"))
        return false;
    if (word == QLatin1String("REPLACE") && T + 1 < Tokens.size() && IsPunct(Tokens[T + 1], u'('))
        return false;
    return true;
}

// The statement from token First for the parser, up to the end of its query: a ";", the ")" that
// closes a subquery, or a UNION, EXCEPT, INTERSECT or FOR of its own level, at which the parser
// would drop the table before it. A REPLACE reads as the INSERT it is shaped like, and a blank
// follows the "(" of a subquery so that the parser takes it for a nested statement (after any
// other "(" it would cut a name from the parenthesis that opens a join).
QString ParserText(const QString& Text, const QList<TToken>& Tokens, qsizetype First)
{
    static const QStringList ends = {QStringLiteral("UNION"), QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"),
                                     QStringLiteral("FOR")};
    qsizetype last = First;
    for (int depth = 0; last < Tokens.size(); ++last) {
        const TToken& token = Tokens[last];
        if (IsPunct(token, u';'))
            break;
        if (IsPunct(token, u'('))
            ++depth;
        else if (IsPunct(token, u')') && --depth < 0)
            break;
        else if (depth == 0 && token.Kind == TToken::Word && ends.contains(token.Text, Qt::CaseInsensitive))
            break;
    }
    QString out;
    qsizetype from = Tokens[First].Start;
    if (Tokens[First].Text.compare(QLatin1String("REPLACE"), Qt::CaseInsensitive) == 0) {
        out = QStringLiteral("INSERT");
        from = Tokens[First].End;
    }
    for (qsizetype t = First; t + 1 < last; ++t) {
        if (IsPunct(Tokens[t], u'(') && StartsStatement(Tokens, t + 1)) {
            out += Text.mid(from, Tokens[t].End - from) + u' ';
            from = Tokens[t].End;
        }
    }
    return out + Text.mid(from, Tokens[last - 1].End - from);
}

}  // namespace

QList<TMatrixName> DefinitionTables(const QString& Definition, const QString& Database)
{
    const QList<TToken> tokens = Tokens(Definition);
    QList<TMatrixName> names;
    // Every statement is parsed from its own first word, a nested one too: the parser gives up
    // at some of them (the SELECT of an INSERT … SELECT) and keeps only what came before.
    for (qsizetype t = 0; t < tokens.size(); ++t) {
        if (!StartsStatement(tokens, t))
            continue;
        TvlParseList columns, tables, orderBy;
        QStringList where, groupBy, having;
        QString viewName;
        try {
            ParseSQL(ParserText(Definition, tokens, t), columns, tables, orderBy, where, groupBy, having, QString(),
                     viewName);
        } catch (const ESQLParseError&) {
        }
        for (int i = 0; i < tables.Count(); ++i) {
            TMatrixName name;
            if (ReadName(tables.ObjectName(i), Database, name) && !names.contains(name))
                names << name;
        }
    }
    return names;
}

bool DefinitionCallsFunction(const QString& Definition, const QString& DefinitionDatabase, const QString& Database,
                             const QString& Function)
{
    const QList<TToken> tokens = Tokens(Definition);
    for (qsizetype t = 0; t + 1 < tokens.size(); ++t) {
        if (!IsIdentifier(tokens[t]) || !IsPunct(tokens[t + 1], u'(')
            || tokens[t].Text.compare(Function, Qt::CaseInsensitive) != 0)
            continue;
        const bool qualified = t >= 2 && IsPunct(tokens[t - 1], u'.') && IsIdentifier(tokens[t - 2]);
        if (qualified ? tokens[t - 2].Text == Database : DefinitionDatabase == Database)
            return true;
    }
    return false;
}
