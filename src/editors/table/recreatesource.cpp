#include "editors/table/recreatesource.h"

#include "core/vlstrutil.h"
#include "editors/common/replacedefinition.h"

#include <QRegularExpression>

#include <optional>
#include <utility>

namespace {

struct TToken {
    enum TKind { Word, Name, String, Symbol, End };
    TKind Kind = End;
    qsizetype Start = 0;
    qsizetype Finish = 0;
    // A word as written, a name unquoted, a symbol's character.
    QString Text;

    bool Is(const char* Keyword) const { return Kind == Word && Text.compare(QLatin1String(Keyword), Qt::CaseInsensitive) == 0; }
    bool IsSymbol(char16_t C) const { return Kind == Symbol && Text.size() == 1 && Text[0] == C; }
    bool IsName() const { return Kind == Word || Kind == Name; }
};

// Reads SQL text a token at a time, skipping blanks and comments as the server does.
class TTokens {
public:
    TTokens(const QString& Sql, const db::detail::LexOptions& Options) : m_sql(Sql), m_options(Options) {}

    TToken Next()
    {
        const qsizetype n = m_sql.size();
        for (;;) {
            while (m_pos < n && m_sql[m_pos].isSpace())
                ++m_pos;
            if (m_pos >= n)
                return {TToken::End, n, n, QString()};
            const QChar c = m_sql[m_pos];
            const qsizetype skipped = db::detail::skipQuotedOrComment(m_sql, m_pos, m_options);
            if (skipped > m_pos && c != u'`' && c != u'\'' && c != u'"') {
                m_pos = skipped;  // a comment
                continue;
            }
            TToken t;
            t.Start = m_pos;
            if (skipped > m_pos) {
                t.Finish = skipped;
                const QString quoted = m_sql.mid(m_pos, skipped - m_pos);
                const bool name = c == u'`' || (c == u'"' && m_options.ansiQuotes);
                t.Kind = name ? TToken::Name : TToken::String;
                if (name) {
                    const QString q(c);
                    t.Text = quoted.mid(1, quoted.size() - 2).replace(q + q, q);
                }
            } else if (db::detail::isWordChar(c.unicode())) {
                qsizetype e = m_pos;
                while (e < n && db::detail::isWordChar(m_sql[e].unicode()))
                    ++e;
                t.Kind = TToken::Word;
                t.Finish = e;
                t.Text = m_sql.mid(m_pos, e - m_pos);
            } else {
                t.Kind = TToken::Symbol;
                t.Finish = m_pos + 1;
                t.Text = QString(c);
            }
            m_pos = t.Finish;
            return t;
        }
    }
    TToken Peek()
    {
        const qsizetype at = m_pos;
        TToken t = Next();
        m_pos = at;
        return t;
    }
    // Takes the next token when it is Keyword.
    bool Skip(const char* Keyword)
    {
        if (!Peek().Is(Keyword))
            return false;
        Next();
        return true;
    }
    qsizetype Position() const { return m_pos; }
    void Seek(qsizetype At) { m_pos = At; }

private:
    const QString& m_sql;
    db::detail::LexOptions m_options;
    qsizetype m_pos = 0;
};

// A table name as written: its schema (empty when not written), name and where it stands.
struct TNameAt {
    QString Schema;
    QString Name;
    qsizetype Start = 0;
    qsizetype Finish = 0;
};

std::optional<TNameAt> ReadName(TTokens& Tokens)
{
    const TToken first = Tokens.Next();
    if (!first.IsName())
        return std::nullopt;
    TNameAt out{QString(), first.Text, first.Start, first.Finish};
    if (Tokens.Peek().IsSymbol(u'.')) {
        Tokens.Next();
        const TToken second = Tokens.Next();
        if (!second.IsName())
            return std::nullopt;
        out = {first.Text, second.Text, first.Start, second.Finish};
    }
    return out;
}

// The statements that name a table as what they make or change, and where that name stands.
enum class THead { CreateTable, Index, Alter, Other };

THead ReadHead(TTokens& Tokens, std::optional<TNameAt>& Name)
{
    const TToken first = Tokens.Next();
    if (first.Is("create")) {
        if (Tokens.Skip("or") && !Tokens.Skip("replace"))
            return THead::Other;
        if (Tokens.Skip("table")) {
            if (Tokens.Skip("if") && !(Tokens.Skip("not") && Tokens.Skip("exists")))
                return THead::Other;
            Name = ReadName(Tokens);
            return Name ? THead::CreateTable : THead::Other;
        }
        Tokens.Skip("online") || Tokens.Skip("offline");
        Tokens.Skip("unique") || Tokens.Skip("fulltext") || Tokens.Skip("spatial");
        if (!Tokens.Skip("index"))
            return THead::Other;
        // The index's name, its type, then ON and the table.
        for (TToken t = Tokens.Next(); t.Kind != TToken::End; t = Tokens.Next()) {
            if (t.Is("on")) {
                Name = ReadName(Tokens);
                return Name ? THead::Index : THead::Other;
            }
            if (t.IsSymbol(u'('))
                break;
        }
        return THead::Other;
    }
    if (first.Is("alter")) {
        Tokens.Skip("online");
        Tokens.Skip("ignore");
        if (!Tokens.Skip("table"))
            return THead::Other;
        if (Tokens.Skip("if") && !Tokens.Skip("exists"))
            return THead::Other;
        Name = ReadName(Tokens);
        return Name ? THead::Alter : THead::Other;
    }
    return THead::Other;
}

// One item of a CREATE TABLE's list, as far as the keys are concerned.
struct TItem {
    enum TKind { Column, Key, Foreign, Check };
    TKind Kind = Column;
    qsizetype Start = 0;
    qsizetype Finish = 0;
    // Key: its name; Foreign: the name of the index the server would make for it; Check: its name.
    QString Name;
    // Foreign: the constraint's own name.
    QString Constraint;
    // Key and Foreign: the key parts, each a column (lower case) and its prefix length; a part
    // that is an expression never matches.
    QStringList Parts;
    // Foreign: its column list as written, parentheses included.
    QString Columns;
    // Foreign: where the name of its index stands, when written.
    qsizetype IndexStart = -1;
    qsizetype IndexFinish = -1;
    // Column: its value is computed (AS (…) or GENERATED ALWAYS), none can be written into it.
    bool Generated = false;
};

// A column item from its name on: its name, and whether its value is computed.
void ReadColumn(TTokens& Tokens, const TToken& First, TItem& Item)
{
    Item.Name = First.Text;
    int depth = 0;
    for (TToken t = Tokens.Next(); t.Kind != TToken::End; t = Tokens.Next()) {
        if (t.IsSymbol(u'('))
            ++depth;
        else if (t.IsSymbol(u')'))
            --depth;
        else if (depth == 0 && (t.Is("generated") || (t.Is("as") && Tokens.Peek().IsSymbol(u'('))))
            Item.Generated = true;
    }
}

// The key parts of a parenthesised list starting at the next token.
QStringList ReadParts(TTokens& Tokens, qsizetype& ListStart, qsizetype& ListFinish)
{
    QStringList parts;
    const TToken open = Tokens.Next();
    if (!open.IsSymbol(u'('))
        return {};
    ListStart = open.Start;
    int depth = 1;
    QString part;
    bool plain = true;
    int tokensInPart = 0;
    for (TToken t = Tokens.Next(); t.Kind != TToken::End; t = Tokens.Next()) {
        if (t.IsSymbol(u'(')) {
            // A column's prefix length keeps the part a column; anything else is an expression.
            if (depth == 1 && tokensInPart == 1) {
                const TToken len = Tokens.Next();
                const TToken close = Tokens.Next();
                if (len.Kind == TToken::Word && close.IsSymbol(u')')) {
                    part += u'(' + len.Text + u')';
                    ++tokensInPart;
                    continue;
                }
                plain = false;
                depth += close.IsSymbol(u'(') ? 2 : close.IsSymbol(u')') ? 0 : 1;
                continue;
            }
            plain = false;
            ++depth;
            continue;
        }
        if (t.IsSymbol(u')') && --depth == 0) {
            parts << (plain && !part.isEmpty() ? part : QStringLiteral("\x01"));
            ListFinish = t.Finish;
            return parts;
        }
        if (depth == 1 && t.IsSymbol(u',')) {
            parts << (plain && !part.isEmpty() ? part : QStringLiteral("\x01"));
            part.clear();
            plain = true;
            tokensInPart = 0;
            continue;
        }
        if (depth == 1 && tokensInPart == 0 && t.IsName())
            part = t.Text.toLower();
        else if (depth == 1 && (t.Is("asc") || t.Is("desc")))
            ;
        else
            plain = false;
        ++tokensInPart;
    }
    return {};
}

TItem ReadItem(const QString& Sql, qsizetype Start, qsizetype Finish, const db::detail::LexOptions& Options)
{
    const QString text = Sql.mid(0, Finish);
    TTokens tokens(text, Options);
    tokens.Seek(Start);
    TItem item;
    item.Start = Start;
    item.Finish = Finish;
    TToken t = tokens.Next();
    if (t.Is("constraint")) {
        const TToken next = tokens.Peek();
        if (next.IsName() && !next.Is("foreign") && !next.Is("check") && !next.Is("primary") && !next.Is("unique")) {
            item.Constraint = next.Text;
            tokens.Next();
        }
        t = tokens.Next();
    } else if (t.Kind == TToken::Name) {
        ReadColumn(tokens, t, item);
        return item;
    } else if (t.Kind != TToken::Word) {
        return item;
    }
    if (t.Is("check")) {
        item.Kind = TItem::Check;
        item.Name = item.Constraint;
        return item;
    }
    if (t.Is("foreign")) {
        if (!tokens.Skip("key"))
            return item;
        if (tokens.Skip("if"))
            tokens.Skip("not") && tokens.Skip("exists");
        QString index;
        if (tokens.Peek().IsName()) {
            const TToken t = tokens.Next();
            index = t.Text;
            item.IndexStart = t.Start;
            item.IndexFinish = t.Finish;
        }
        qsizetype from = 0, to = 0;
        item.Parts = ReadParts(tokens, from, to);
        if (item.Parts.isEmpty())
            return item;
        item.Kind = TItem::Foreign;
        item.Columns = Sql.mid(from, to - from);
        item.Name = !item.Constraint.isEmpty() ? item.Constraint
                    : !index.isEmpty()         ? index
                                               : item.Parts.first().section(u'(', 0, 0);
        return item;
    }
    const bool primary = t.Is("primary");
    if (!primary && !t.Is("unique") && !t.Is("key") && !t.Is("index") && !t.Is("fulltext") && !t.Is("spatial")) {
        // A period names no column of its own.
        if (item.Constraint.isEmpty() && !(t.Is("period") && tokens.Peek().Is("for")))
            ReadColumn(tokens, t, item);
        return item;
    }
    tokens.Skip("key") || tokens.Skip("index");
    if (!primary && tokens.Peek().IsName() && !tokens.Peek().Is("using"))
        item.Name = tokens.Next().Text;
    if (tokens.Skip("using"))
        tokens.Next();
    qsizetype from = 0, to = 0;
    item.Parts = ReadParts(tokens, from, to);
    if (!item.Parts.isEmpty())
        item.Kind = TItem::Key;
    return item;
}

// Whether the server's rule takes one of the two keys as serving the other: a key it made for a
// foreign key whose parts begin the other key's parts.
bool ServesAsPrefix(const TItem* A, bool AMade, const TItem* B, bool BMade)
{
    if (AMade) {
        if (BMade && A->Parts.size() > B->Parts.size())
            std::swap(A, B);
    } else {
        if (!BMade)
            return false;
        std::swap(A, B);
    }
    if (A->Parts.size() > B->Parts.size())
        return false;
    for (qsizetype i = 0; i < A->Parts.size(); ++i)
        if (A->Parts[i] != B->Parts[i] || A->Parts[i] == QStringLiteral("\x01"))
            return false;
    return true;
}

}  // namespace

TRecreateSource SplitRecreationSource(const std::vector<QStringList>& Statements, const QString& Schema, const QString& Table,
                                      const QString& Temporary, bool ChecksPerSchema, const db::detail::LexOptions& Options)
{
    TRecreateSource out;
    const QString onTemporary = QuoteIdentifierIfNeeded(Schema) + u'.' + QuoteIdentifierIfNeeded(Temporary);
    const QString onTable = QuoteIdentifierIfNeeded(Schema) + u'.' + QuoteIdentifierIfNeeded(Table);
    for (const QStringList& statement : Statements) {
        QString sql = statement.join(u'\n');
        TTokens tokens(sql, Options);
        std::optional<TNameAt> name;
        const THead head = ReadHead(tokens, name);
        if (head == THead::Other || !name || name->Name != Table || (!name->Schema.isEmpty() && name->Schema != Schema)) {
            out.Others.push_back(statement);
            continue;
        }
        if (head == THead::CreateTable) {
            out.Creates = true;
            // The list of columns and keys, cut into its items at the commas outside parentheses.
            const qsizetype afterName = tokens.Position();
            const TToken open = tokens.Next();
            std::vector<TItem> items;
            qsizetype listFinish = -1;
            if (open.IsSymbol(u'(')) {
                int depth = 1;
                qsizetype itemStart = open.Finish;
                for (TToken t = tokens.Next(); t.Kind != TToken::End; t = tokens.Next()) {
                    if (t.IsSymbol(u'('))
                        ++depth;
                    else if (t.IsSymbol(u')') && --depth == 0) {
                        items.push_back(ReadItem(sql, itemStart, t.Start, Options));
                        listFinish = t.Start;
                        break;
                    } else if (depth == 1 && t.IsSymbol(u',')) {
                        items.push_back(ReadItem(sql, itemStart, t.Start, Options));
                        itemStart = t.Finish;
                    }
                }
            }
            tokens.Seek(afterName);
            if (listFinish >= 0) {
                // The server's own choice of the indexes it makes for foreign keys: one is left
                // out when another key's parts begin with its parts (of two it made, the
                // shorter, or of two alike the first).
                std::vector<std::pair<const TItem*, bool>> keys;  // the item, and whether the server makes it
                for (const TItem& item : items)
                    if (item.Kind == TItem::Key || item.Kind == TItem::Foreign)
                        keys.push_back({&item, item.Kind == TItem::Foreign});
                std::vector<bool> ignored(keys.size(), false);
                for (size_t i = 0; i < keys.size(); ++i) {
                    for (size_t j = 0; j < i; ++j) {
                        if (ignored[j] || !ServesAsPrefix(keys[i].first, keys[i].second, keys[j].first, keys[j].second))
                            continue;
                        if (!keys[j].second || (keys[i].second && keys[i].first->Parts.size() < keys[j].first->Parts.size()))
                            ignored[i] = true;
                        else
                            ignored[j] = true;
                        break;
                    }
                }
                for (const TItem& item : items)
                    if (item.Kind == TItem::Column && !item.Name.isEmpty() && !item.Generated)
                        out.Columns << item.Name;
                QStringList kept;
                for (const TItem& item : items) {
                    const QString text = sql.mid(item.Start, item.Finish - item.Start);
                    const bool moves = item.Kind == TItem::Foreign || (item.Kind == TItem::Check && ChecksPerSchema && !item.Name.isEmpty());
                    if (!moves) {
                        kept << text;
                        continue;
                    }
                    // An ALTER names a key with both names after its index, a CREATE after the
                    // constraint: the index's name, which the key's index no longer needs, goes.
                    QString add = text;
                    if (item.Kind == TItem::Foreign && !item.Constraint.isEmpty() && item.IndexStart >= 0)
                        add.remove(item.IndexStart - item.Start, item.IndexFinish - item.IndexStart);
                    out.Moved.push_back({item.Kind == TItem::Foreign ? item.Constraint : item.Name, item.Kind == TItem::Foreign,
                                         QStringLiteral("alter table ") + onTable + QStringLiteral(" add ") + add.trimmed()});
                    if (item.Kind != TItem::Foreign)
                        continue;
                    for (size_t k = 0; k < keys.size(); ++k)
                        if (keys[k].first == &item && !ignored[k]) {
                            // The item's leading blanks keep the text's layout.
                            const qsizetype indent = text.indexOf(QRegularExpression(QStringLiteral("\\S")));
                            kept << text.left(std::max<qsizetype>(0, indent)) + QStringLiteral("key ") + QuoteIdentifier(item.Name) + u' '
                                        + item.Columns;
                        }
                }
                sql = sql.left(open.Finish) + kept.join(u',') + sql.mid(listFinish);
            }
        }
        sql.replace(name->Start, name->Finish - name->Start, onTemporary);
        out.Make.push_back(sql.split(u'\n'));
    }
    return out;
}

namespace {

// A statement's text as compared: its lines, each without the blanks around it.
QString Compared(const QStringList& Statement)
{
    QStringList lines;
    for (const QString& line : Statement)
        lines << line.trimmed();
    return lines.join(u'\n').trimmed();
}

// What a statement of the source does to Schema.Table, and the word after the table's name.
THead HeadOf(const QStringList& Statement, const QString& Schema, const QString& Table,
             const db::detail::LexOptions& Options, QString* Next = nullptr)
{
    const QString sql = Statement.join(u'\n');
    TTokens tokens(sql, Options);
    std::optional<TNameAt> name;
    const THead head = ReadHead(tokens, name);
    if (head == THead::Other || !name || name->Name != Table || (!name->Schema.isEmpty() && name->Schema != Schema))
        return THead::Other;
    if (Next)
        *Next = tokens.Next().Text.toLower();
    return head;
}

// The column a line of a CREATE TABLE's list defines; empty for a key, a constraint or a period.
QString ColumnOfLine(const QString& Line, const db::detail::LexOptions& Options)
{
    TTokens tokens(Line, Options);
    const TToken t = tokens.Next();
    if (t.Kind == TToken::Name)
        return t.Text;
    if (t.Kind != TToken::Word)
        return QString();
    for (const char* keyword : {"constraint", "primary", "unique", "key", "index", "fulltext", "spatial", "foreign", "check", "period"})
        if (t.Is(keyword))
            return QString();
    return t.Text;
}

}  // namespace

std::optional<std::vector<QStringList>> SourceEditAsAlter(const std::vector<QStringList>& Shown,
                                                          const std::vector<QStringList>& Edited, const QString& Schema,
                                                          const QString& Table, const db::detail::LexOptions& Options)
{
    const QString onTable = QuoteIdentifierIfNeeded(Schema) + u'.' + QuoteIdentifierIfNeeded(Table);
    const auto createOf = [&](const std::vector<QStringList>& List) -> qsizetype {
        qsizetype at = -1;
        for (size_t i = 0; i < List.size(); ++i) {
            if (HeadOf(List[i], Schema, Table, Options) != THead::CreateTable)
                continue;
            if (at >= 0)
                return -2;
            at = qsizetype(i);
        }
        return at;
    };
    const qsizetype shownCreate = createOf(Shown);
    const qsizetype editedCreate = createOf(Edited);
    if (shownCreate < 0 || editedCreate < 0)
        return std::nullopt;

    std::vector<QStringList> out;
    // The CREATE TABLE changed line for line: a column's line is that column modified in place, a
    // table option's line that option set anew. Anything else (a line added, taken away or
    // turned into another column or option) needs the table made anew.
    const QStringList& before = Shown[size_t(shownCreate)];
    const QStringList& after = Edited[size_t(editedCreate)];
    if (Compared(before) != Compared(after)) {
        if (before.size() != after.size())
            return std::nullopt;
        const qsizetype open = before.indexOf(QStringLiteral("("));
        qsizetype close = -1;
        for (qsizetype i = before.size() - 1; i > open && close < 0; --i)
            if (before[i].trimmed() == QLatin1String(")"))
                close = i;
        if (open < 0 || close < 0 || after.value(open).trimmed() != QLatin1String("(") || after.value(close).trimmed() != QLatin1String(")"))
            return std::nullopt;
        QStringList clauses;
        for (qsizetype i = 0; i < before.size(); ++i) {
            const QString was = before[i].trimmed();
            QString now = after[i].trimmed();
            if (was == now)
                continue;
            if (i < open)
                return std::nullopt;
            if (i < close) {
                const QString column = ColumnOfLine(was, Options);
                if (column.isEmpty() || column.compare(ColumnOfLine(now, Options), Qt::CaseInsensitive) != 0)
                    return std::nullopt;
                if (now.endsWith(u','))
                    now.chop(1);
                clauses << QStringLiteral("modify column ") + now.trimmed();
                continue;
            }
            TTokens a(was, Options), b(now, Options);
            const TToken option = a.Next();
            if (option.Kind != TToken::Word || option.Is("partition") || !b.Next().Is(option.Text.toLatin1().constData()))
                return std::nullopt;
            clauses << now;
        }
        out.push_back({QStringLiteral("alter table ") + onTable + u' ' + clauses.join(QStringLiteral(", "))});
    }

    // The other statements: one the user rewrote in place of a shown one of the same kind (the
    // comment's ALTER, an index's CREATE) replaces it; one added runs as written; one taken away
    // needs the table made anew.
    QStringList shownTexts, editedTexts;
    for (const QStringList& s : Shown)
        shownTexts << Compared(s);
    for (const QStringList& s : Edited)
        editedTexts << Compared(s);
    std::vector<bool> replaced(Edited.size(), false);
    std::vector<QStringList> replacement(Edited.size());
    for (size_t i = 0; i < Shown.size(); ++i) {
        if (qsizetype(i) == shownCreate || shownTexts[qsizetype(i)].isEmpty() || editedTexts.contains(shownTexts[qsizetype(i)]))
            continue;
        QString shownWord;
        const THead head = HeadOf(Shown[i], Schema, Table, Options, &shownWord);
        const TCreatedObject shownIndex = FindCreatedObject(Shown[i].join(u'\n'), Options);
        bool found = false;
        for (size_t j = 0; j < Edited.size() && !found; ++j) {
            if (qsizetype(j) == editedCreate || replaced[j] || shownTexts.contains(editedTexts[qsizetype(j)]))
                continue;
            QString editedWord;
            if (HeadOf(Edited[j], Schema, Table, Options, &editedWord) != head)
                continue;
            if (head == THead::Alter && editedWord == shownWord) {
                replaced[j] = true;
                replacement[j] = Edited[j];
                found = true;
            } else if (head == THead::Index && shownIndex.Kind == QLatin1String("INDEX")) {
                const TCreatedObject index = FindCreatedObject(Edited[j].join(u'\n'), Options);
                if (index.Name.compare(shownIndex.Name, Qt::CaseInsensitive) != 0)
                    continue;
                const std::optional<QString> alter =
                    IndexCreateAsAlter(Edited[j].join(u'\n'), Schema, Table, index.Name, Schema, Options);
                if (!alter)
                    return std::nullopt;
                replaced[j] = true;
                replacement[j] = alter->split(u'\n');
                found = true;
            }
        }
        if (!found)
            return std::nullopt;
    }
    for (size_t j = 0; j < Edited.size(); ++j) {
        if (qsizetype(j) == editedCreate || editedTexts[qsizetype(j)].isEmpty())
            continue;
        if (replaced[j])
            out.push_back(replacement[j]);
        else if (!shownTexts.contains(editedTexts[qsizetype(j)]))
            out.push_back(Edited[j]);
    }
    return out;
}
