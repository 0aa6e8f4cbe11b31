/*
 * Takes SQL text apart without a grammar: it strips comments from lines, splits a column type into
 * name, length and flags, and sorts the pieces of a statement into lists. For the last, ParseSQL
 * blanks the comments and a StatementScanner walks the text once, keeping the current clause and
 * the bounds of the open item. Keywords, commas and brackets close the item and file it under that
 * clause. Without an error message the scan is lenient and continues with further statements into
 * the same lists. TvlParseList holds the resulting pairs of name and alias.
 */
#include "sqltext/vlsqlparse.h"

#include <stdexcept>

// ---------------------------------------------------------------------------------------------
// Small text helpers

static bool IsWhite(QChar c)
{
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n';
}

// Blanks, tabs, CR and LF off both ends; other control characters stay.
static QString TrimWhite(QStringView s)
{
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && IsWhite(s[a]))
        ++a;
    while (b > a && IsWhite(s[b - 1]))
        --b;
    return s.sliced(a, b - a).toString();
}

// Every character up to and including the blank off both ends, as column types are trimmed.
static QString TrimControl(QStringView s)
{
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && s[a].unicode() <= u' ')
        ++a;
    while (b > a && s[b - 1].unicode() <= u' ')
        --b;
    return s.sliced(a, b - a).toString();
}

static char16_t AsciiUpper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

// `word` must be upper-case ASCII.
static bool MatchesAt(QStringView s, qsizetype p, const char* word)
{
    for (qsizetype i = 0; word[i]; ++i) {
        // The length test comes first, so a text that ends inside the word gives false and is not
        // read past its end. What follows the word is not looked at.
        if (p + i >= s.size() || AsciiUpper(s[p + i].unicode()) != char16_t(word[i]))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// StripSQLComments

static bool IsBlankOrRemark(const QString& line)
{
    const QString t = TrimWhite(line).toUpper();
    if (t.isEmpty())
        return true;
    // The white space test keeps a word such as REMOVE from counting as a remark, and the size
    // test before it makes sure that t[3] exists.
    if (t.startsWith(QLatin1String("REM")) && (t.size() == 3 || IsWhite(t[3])))
        return true;
    return t.startsWith(QLatin1String("REMARK")) && (t.size() == 6 || IsWhite(t[6]));
}

// Edits the list in place. Blank and remark lines are removed from the two ends only; a line in
// between that was all comment stays as an empty line, so the lines around it keep their places.
// The quote and block states live outside the loop, which lets a comment or a literal run over
// several lines.
void StripSQLComments(QStringList& Lines, bool FirstStatementOnly)
{
    while (!Lines.isEmpty() && IsBlankOrRemark(Lines.first()))
        Lines.removeFirst();
    while (!Lines.isEmpty() && IsBlankOrRemark(Lines.last()))
        Lines.removeLast();

    // Each line is rebuilt from the characters that survive instead of deleting comments out of
    // it, so a line holding many comments costs one pass.
    bool inSingle = false;
    bool inDouble = false;
    bool inBacktick = false;
    bool inBlock = false;
    const qsizetype count = Lines.size();
    for (qsizetype li = 0; li < count; ++li) {
        const QString line = TrimWhite(Lines[li]);
        QString out;
        out.reserve(line.size());
        // Starts afresh on each line, because characters on different lines are not joined when a
        // comment between them goes.
        bool justClosed = false;
        const qsizetype n = line.size();
        qsizetype c = 0;
        while (c < n) {
            const QChar ch = line[c];
            const bool hasNext = c + 1 < n;
            if (inBlock) {
                if (ch == u'*' && hasNext && line[c + 1] == u'/') {
                    inBlock = false;
                    justClosed = true;
                    c += 2;
                } else {
                    ++c;
                }
                continue;
            }
            const bool outside = !inSingle && !inDouble && !inBacktick;
            // Removing a comment can join a "-" or "/" before it with the character after it.
            if (justClosed && outside && !out.isEmpty()) {
                const QChar last = out.back();
                if (last == u'-' && ch == u'-') {
                    out.chop(1);
                    break;
                }
                if (last == u'/' && ch == u'*') {
                    out.chop(1);
                    inBlock = true;
                    justClosed = false;
                    ++c;
                    continue;
                }
            }
            justClosed = false;
            if (ch == u'"' && !inSingle && !inBacktick) {
                // Plain toggling also copes with a doubled quote, which closes the literal and
                // opens it again at once.
                inDouble = !inDouble;
            } else if (ch == u'\'' && !inDouble && !inBacktick) {
                inSingle = !inSingle;
            } else if (ch == u'`' && !inSingle && !inDouble) {
                // A backtick name may hold any character, comment markers included.
                inBacktick = !inBacktick;
            } else if (outside && ((ch == u'-' && hasNext && line[c + 1] == u'-') || ch == u'#')) {
                break;
            } else if (outside && ch == u'/' && hasNext && line[c + 1] == u'*') {
                inBlock = true;
                c += 2;
                continue;
            } else if (outside && ch == u';' && FirstStatementOnly) {
                // The text before the semicolon stays, while the semicolon and all that follows it
                // go. This line must be stored here because the return skips the assignment at the
                // end of the loop.
                Lines[li] = out;
                while (Lines.size() > li + 1)
                    Lines.removeLast();
                return;
            }
            out.append(ch);
            ++c;
        }
        Lines[li] = out;
    }
}

// ---------------------------------------------------------------------------------------------
// ParseDataType

static int ToIntOrZero(QStringView s)
{
    // Empty text, text that is no number and a number too large for an int all give 0.
    bool ok = false;
    const int v = TrimControl(s).toInt(&ok, 10);
    return ok ? v : 0;
}

// For "decimal(10,2)" the name is decimal, Precision 10 and Scale 2; for "int(10) unsigned" the
// name is int, Precision 10, with IsUnsigned set. Text without both brackets becomes the name as
// it stands.
TDataType ParseDataType(const QString& Text)
{
    TDataType r;
    r.HasLength = Text.contains(u'(') && Text.contains(u')');
    r.HasScale = Text.contains(u',');
    if (!r.HasLength) {
        r.DataTypeName = Text;
        return r;
    }
    const qsizetype open = Text.indexOf(u'(');
    r.DataTypeName = TrimControl(QStringView(Text).left(open));
    // For these two types the brackets and commas belong to the list of values, not to a length,
    // so both flags are taken back. "enum('a','b')" leaves ('a','b') in Collection.
    if (r.DataTypeName == QLatin1String("set") || r.DataTypeName == QLatin1String("enum")) {
        // Only the leading type name goes: the values may themselves hold "set" or "enum".
        r.Collection = Text;
        r.Collection.remove(Text.indexOf(r.DataTypeName), r.DataTypeName.size());
        r.HasLength = false;
        r.HasScale = false;
        return r;
    }
    const QString lower = Text.toLower();
    r.IsUnsigned = lower.contains(QLatin1String("unsigned"));
    r.IsZeroFill = lower.contains(QLatin1String("zerofill"));
    const qsizetype close = lower.indexOf(u')');
    // A closing bracket that comes before the opening one gives an empty inner text and so a
    // length of 0.
    QString inner = close > open ? lower.mid(open + 1, close - open - 1) : QString();
    // Inside the brackets these words would make the number conversion fail: "10 unsigned" would
    // give 0 and not 10.
    inner.remove(QLatin1String("unsigned"));
    inner.remove(QLatin1String("zerofill"));
    if (r.HasScale) {
        const qsizetype comma = inner.indexOf(u',');
        if (comma >= 0) {
            r.Precision = ToIntOrZero(QStringView(inner).left(comma));
            r.Scale = ToIntOrZero(QStringView(inner).mid(comma + 1));
        } else {
            r.Precision = ToIntOrZero(inner);
        }
    } else {
        r.Precision = ToIntOrZero(inner);
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// TvlParseList

static void ThrowListIndex(int Index)
{
    throw std::out_of_range(
        QStringLiteral("リストのインデックスが範囲を超えています (%1)").arg(Index).toStdString());
}

// Guards access to existing items, so an index equal to Count() is refused. Insert makes its own
// test because there Count() means appending.
void TvlParseList::CheckIndex(int Index) const
{
    if (Index < 0 || Index >= Count())
        ThrowListIndex(Index);
}

// A capacity below the number of items is refused, which covers negative values too. reserve does
// not shrink a vector, so a smaller value that is accepted changes FCapacity but frees no memory.
void TvlParseList::SetCapacity(int Value)
{
    if (Value < Count())
        ThrowListIndex(Value);
    FCapacity = Value;
    FList.reserve(std::size_t(Value));
}

// Filled from empty, the list grows to 4, 8, 12, 28, 44, 60, 76 and 95: by 4 up to a capacity of
// 8, then by 16 up to 64, and beyond that by a quarter.
void TvlParseList::Grow()
{
    int delta = 4;
    if (FCapacity > 64)
        delta = FCapacity / 4;
    else if (FCapacity > 8)
        delta = 16;
    SetCapacity(FCapacity + delta);
}

int TvlParseList::Add(const QString& AObjectName, const QString& AAlias)
{
    const int index = Count();
    Insert(index, AObjectName, AAlias);
    return index;
}

void TvlParseList::Insert(int Index, const QString& AObjectName, const QString& AAlias)
{
    // Tested before Grow, so a refused index leaves the items and the capacity as they were.
    if (Index < 0 || Index > Count())
        ThrowListIndex(Index);
    if (Count() == FCapacity)
        Grow();
    FList.insert(FList.begin() + Index, TvlParseItem{AObjectName, AAlias});
}

void TvlParseList::Delete(int Index)
{
    CheckIndex(Index);
    FList.erase(FList.begin() + Index);
}

void TvlParseList::Clear()
{
    if (FList.empty())
        return;
    // Swapping with an empty vector gives the memory back, which clear() need not do. FCapacity
    // has to return to 0 with it, so that the next insertion calls Grow.
    std::vector<TvlParseItem>().swap(FList);
    FCapacity = 0;
}

// Both parts must match exactly, letter case included. The first such pair is reported, and -1
// when there is none.
int TvlParseList::IndexOf(const QString& AObjectName, const QString& AAlias) const
{
    for (int i = 0; i < Count(); ++i) {
        if (FList[std::size_t(i)].FObjectName == AObjectName && FList[std::size_t(i)].FAlias == AAlias)
            return i;
    }
    return -1;
}

QString TvlParseList::ObjectName(int Index) const
{
    CheckIndex(Index);
    return FList[std::size_t(Index)].FObjectName;
}

void TvlParseList::SetObjectName(int Index, const QString& Value)
{
    CheckIndex(Index);
    FList[std::size_t(Index)].FObjectName = Value;
}

QString TvlParseList::Alias(int Index) const
{
    CheckIndex(Index);
    return FList[std::size_t(Index)].FAlias;
}

void TvlParseList::SetAlias(int Index, const QString& Value)
{
    CheckIndex(Index);
    FList[std::size_t(Index)].FAlias = Value;
}

// Both members are made from the argument and not one from the other, so the order in which they
// are declared does not matter.
ESQLParseError::ESQLParseError(const QString& Message)
    : FMessage(Message), FUtf8(Message.toUtf8())
{
}

// ---------------------------------------------------------------------------------------------
// ParseSQL
//
// One left-to-right scan with a clause state, a parenthesis depth and a quote state. Positions
// are 0-based indexes into the whole text; a later statement in lenient mode is scanned from
// where the previous one stopped, with fresh scan state and the same output lists.

namespace {

// The numeric order is relied on: in HandleWord `clause >= clTables` means the tables and every
// clause numbered after them, and `clause <= clHaving` leaves out ORDER BY and LIMIT. A new value
// has to be placed with these comparisons in mind.
enum Clause {
    clNone = 0,
    clSelect = 1,
    clSet = 2,
    clInsertColumns = 3,
    clValues = 4,
    clTables = 5,
    clWhere = 6,
    clGroupBy = 7,
    clHaving = 8,
    clOrderBy = 9,
    // After LIMIT: its numbers belong to no list.
    clLimit = 10,
};

// Holds references to the caller's lists, so a later scanner adds to what earlier ones found.
// Items filed before an exception stay in the lists.
struct ParseOutput {
    TvlParseList& Columns;
    TvlParseList& Tables;
    TvlParseList& OrderBy;
    QStringList& Where;
    QStringList& GroupBy;
    QStringList& Having;
    QString& ViewName;
};

// Scans one statement. The next one needs a new object, because Scan does not reset the clause,
// depth or quote state. An empty error message makes the scan lenient: words inside brackets are
// examined too, and a bracket may stay open. Otherwise it is strict. The text, the message and the
// output are held by view or reference and must outlive the scanner.
class StatementScanner {
public:
    StatementScanner(QStringView text, ParseOutput& out, const QString& errorMessage)
        : s(text), n(text.size()), o(out), message(errorMessage), lenient(errorMessage.isEmpty())
    {
    }

    // Scans the statement found at or after `start`. Returns its kind; `nextStart` receives the
    // position of a further statement keyword that stopped the scan in lenient mode, else -1.
    TvlSQLType Scan(qsizetype start, qsizetype& nextStart);

private:
    // Consumed leaves pos at the end of the keyword. AtWord leaves it on the first character after
    // the white space, so the main loop reads that as ordinary text. Stop and Nested end the scan,
    // Nested with a further statement to follow.
    enum class WordResult { Consumed, AtWord, Stop, Nested };

    // Throws in lenient mode as well, then with an empty message. What lenient mode lets pass is
    // decided by tests of `lenient` before this is called.
    [[noreturn]] void Fail() const { throw ESQLParseError(message); }

    // Both bounds are inclusive and are clamped to the text, so callers may pass M - 1 or a
    // position beyond the end. A range with b below a gives an empty string.
    QString Text(qsizetype a, qsizetype b) const
    {
        if (a < 0)
            a = 0;
        if (b > n - 1)
            b = n - 1;
        if (b < a)
            return QString();
        return TrimWhite(s.sliced(a, b - a + 1));
    }

    static bool IsConditionClause(int c) { return c == clWhere || c == clHaving; }

    void NewItem(qsizetype q) { I = M = E = q; }
    // When nothing has moved M, the whole item is to be the name. Moving M to the end makes the
    // alias range empty.
    void Settle(qsizetype cur)
    {
        if (M == I)
            M = cur;
    }
    void AddToken(qsizetype a, qsizetype b)
    {
        const QString t = Text(a, b);
        if (t.isEmpty())
            return;
        (clause == clWhere ? o.Where : o.Having).append(t);
    }
    static void AddParseItem(TvlParseList& list, QString name, QString alias, bool splitTable);
    void EndItem(qsizetype cur);
    WordResult HandleWord(QStringView word, qsizetype wp, qsizetype& pos);

    QStringView s;
    qsizetype n;
    ParseOutput& o;
    const QString& message;
    bool lenient;

    TvlSQLType kind = sqltNone;
    int clause = clNone;
    int depth = 0;
    char16_t quote = 0;
    bool side = false;
    bool inner = false;
    bool outer = false;
    bool join = false;
    QStringList values;
    qsizetype I = 0;
    qsizetype M = 0;
    qsizetype E = 0;
};

void StatementScanner::AddParseItem(TvlParseList& list, QString name, QString alias, bool splitTable)
{
    if (name.isEmpty() && alias.isEmpty())
        return;
    if (name.isEmpty()) {
        name = alias;
        alias.clear();
    }
    // A table that arrives as one piece is cut at its first blank: "users u" gives the name users
    // and the alias u.
    if (splitTable && alias.isEmpty()) {
        const qsizetype blank = name.indexOf(u' ');
        if (blank >= 0) {
            alias = TrimWhite(QStringView(name).mid(blank + 1));
            name.truncate(blank);
        }
    }
    list.Add(name, alias);
}

// Files the open item, which ends just before `cur`, under the current clause. It changes neither
// the clause nor I, M and E, so the caller has to start the next item. In the LIMIT clause nothing
// is filed.
void StatementScanner::EndItem(qsizetype cur)
{
    switch (clause) {
    case clSelect:
        AddParseItem(o.Columns, Text(I, M - 1), Text(M, cur - 1), false);
        break;
    case clSet:
        AddParseItem(o.Columns, Text(I, E - 1), Text(E + 1, cur - 1), false);
        break;
    case clInsertColumns:
        AddParseItem(o.Columns, Text(I, cur - 1), QString(), false);
        break;
    case clValues: {
        const QString v = Text(I, cur - 1);
        if (!v.isEmpty())
            values.append(v);
        break;
    }
    case clTables:
        AddParseItem(o.Tables, Text(I, M - 1), Text(M, cur - 1), true);
        break;
    case clWhere:
    case clHaving:
        AddToken(M, cur - 1);
        break;
    case clGroupBy: {
        const QString g = Text(I, cur - 1);
        if (!g.isEmpty())
            o.GroupBy.append(g);
        break;
    }
    case clOrderBy:
        AddParseItem(o.OrderBy, Text(I, M - 1), Text(M, cur - 1), false);
        break;
    default:
        break;
    }
}

// `word` is upper-cased and begins at wp, right after white space. It is empty when some other
// character, such as a bracket, stands there. The tests run in order and the first match takes the
// word, so special cases must stay above general ones. Unless the scan stops, pos ends up past the
// white space, which guarantees progress.
StatementScanner::WordResult StatementScanner::HandleWord(QStringView word, qsizetype wp, qsizetype& pos)
{
    const qsizetype len = word.size();
    auto is = [&](const char* w) { return word == QLatin1StringView(w); };
    // The item after a keyword begins past the keyword and the character that ends it.
    auto newItemAfter = [&]() {
        NewItem(wp + len + 1);
        pos = wp + len;
        return WordResult::Consumed;
    };

    if (is("FROM")) {
        if (clause == clSelect) {
            Settle(wp);
            EndItem(wp);
        }
        clause = clTables;
        return newItemAfter();
    }
    // In "a LEFT OUTER JOIN b ON" LEFT files a and sets `side`, so OUTER and JOIN file nothing
    // more. ON files b, clears the flags and sends the join condition to the WHERE list.
    if (clause == clTables) {
        if (is("LEFT") || is("RIGHT")) {
            EndItem(wp);
            side = true;
            return newItemAfter();
        }
        if (is("INNER") || is("OUTER")) {
            if (!side)
                EndItem(wp);
            (is("INNER") ? inner : outer) = true;
            return newItemAfter();
        }
        if (is("JOIN")) {
            if (!side && !inner && !outer)
                EndItem(wp);
            join = true;
            return newItemAfter();
        }
        if (join && is("ON")) {
            EndItem(wp);
            clause = clWhere;
            side = inner = outer = join = false;
            return newItemAfter();
        }
    }
    if (is("WHERE") || is("GROUP") || is("ORDER")) {
        Settle(wp);
        // A select list still open at this point means that no FROM has come before, which is an
        // error in both modes.
        if (clause == clSelect)
            Fail();
        if (clause == clSet || clause >= clTables)
            EndItem(wp);
        clause = is("WHERE") ? clWhere : is("GROUP") ? clGroupBy : clOrderBy;
        return newItemAfter();
    }
    if (is("HAVING")) {
        Settle(wp);
        if (clause == clSelect || clause == clOrderBy)
            Fail();
        if (clause == clSet || (clause >= clTables && clause <= clHaving))
            EndItem(wp);
        clause = clHaving;
        return newItemAfter();
    }
    // LIMIT ends the item before it (a table, a condition, an order item), never its alias
    // or part of it.
    if (is("LIMIT")) {
        Settle(wp);
        if (clause == clSelect || clause == clSet || clause >= clTables)
            EndItem(wp);
        clause = clLimit;
        return newItemAfter();
    }
    if (is("SET") && kind == sqltUpdate) {
        Settle(wp);
        if (clause == clTables)
            EndItem(wp);
        clause = clSet;
        return newItemAfter();
    }
    if (is("INTO"))
        return newItemAfter();
    // Handles a blank before the bracket, as in "INSERT INTO t (a, b)". pos stays on the bracket
    // so that the main loop still counts its depth. Without the blank the main loop makes the same
    // switch itself.
    if (len == 0 && wp < n && s[wp] == u'(' && kind == sqltInsert && clause == clTables) {
        EndItem(wp);
        clause = clInsertColumns;
        I = E = wp + 1;
        pos = wp;
        return WordResult::AtWord;
    }
    if (is("VALUES") && kind == sqltInsert) {
        if (clause == clTables)
            EndItem(wp);
        clause = clValues;
        return newItemAfter();
    }
    if (is("AS") && kind == sqltCreateView) {
        // M is the first character of the view name and wp - 2 its last when one blank precedes
        // AS: in "CREATE VIEW v AS" both are 12.
        if (clause == clTables && wp - 2 >= M)
            o.ViewName = s.sliced(M, wp - 2 - M + 1).toString();
        return newItemAfter();
    }
    // The SELECT of a view continues the same statement once the name is known. This test has to
    // come before the general one for SELECT below, which would end a lenient scan here.
    if (is("SELECT") && kind == sqltCreateView && !o.ViewName.isEmpty()) {
        clause = clSelect;
        return newItemAfter();
    }
    if (is("BY"))
        return newItemAfter();
    if (is("UNION") || is("FOR"))
        Fail();
    // A lenient scan ends here, and ParseSQL starts again at this word. A strict one leaves the
    // word inside the open item and does not move M.
    if (is("SELECT") || is("INSERT") || is("UPDATE") || is("DELETE")) {
        if (lenient)
            return WordResult::Nested;
        pos = wp;
        return WordResult::AtWord;
    }
    // A "/" alone between white space ends a statement in scripts written for other clients.
    if (wp < n && s[wp] == u'/' && wp > 0 && (s[wp - 1] == u'\n' || s[wp - 1] == u' ')
        && wp + 1 < n && (s[wp + 1] == u'\r' || s[wp + 1] == u' ')) {
        if (!lenient)
            return WordResult::Stop;
        pos = wp;
        return WordResult::AtWord;
    }
    // An ordinary word becomes the latest part of the item, for the time being its alias. In a
    // condition it is the start of the next token.
    M = wp;
    pos = wp;
    return WordResult::AtWord;
}

static bool IsWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
        || u == u'_' || u == u'#' || u == u'$';
}

static bool IsComparison(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'!' || u == u'<' || u == u'=' || u == u'>';
}

// Works in three steps: find the first statement keyword at or after `start`, walk the text to its
// end or to a stopping word, then file the last item and, for INSERT, pair values with columns.
TvlSQLType StatementScanner::Scan(qsizetype start, qsizetype& nextStart)
{
    nextStart = -1;
    qsizetype pos = -1;
    for (qsizetype p = start; p < n && kind == sqltNone; ++p) {
        const char16_t c = AsciiUpper(s[p].unicode());
        if (c != u'S' && c != u'I' && c != u'U' && c != u'D' && c != u'C')
            continue;
        if (MatchesAt(s, p, "SELECT")) {
            kind = sqltSelect;
            clause = clSelect;
            pos = p + 6;
        } else if (MatchesAt(s, p, "INSERT")) {
            kind = sqltInsert;
            clause = clTables;
            pos = p + 6;
        } else if (MatchesAt(s, p, "UPDATE")) {
            kind = sqltUpdate;
            clause = clTables;
            pos = p + 6;
        } else if (MatchesAt(s, p, "DELETE")) {
            kind = sqltDelete;
            clause = clTables;
            pos = p + 6;
        } else if (MatchesAt(s, p, "CREATE VIEW")) {
            kind = sqltCreateView;
            clause = clTables;
            // One more than the length of "CREATE VIEW", so the item starts past the blank. The
            // view name is later cut out untrimmed and would otherwise carry that blank.
            pos = p + 12;
        }
    }
    if (kind == sqltNone)
        return kind;
    NewItem(pos);

    qsizetype stop = n;
    bool nested = false;
    while (pos < n) {
        const QChar ch = s[pos];
        const char16_t u = ch.unicode();
        // Until AS has stored the name, double quotes in a view statement are part of the name.
        // Afterwards they delimit literals again.
        const bool viewNameQuote = u == u'"' && kind == sqltCreateView && o.ViewName.isEmpty();
        if ((u == u'\'' || (u == u'"' && !viewNameQuote)) && (quote == 0 || quote == u)) {
            // At depth 0 an opening quote ends the token before it and starts a new one, and in a
            // condition the closing quote files the literal with its quotes. Inside brackets only
            // the quote state changes, since the bracketed text is kept together.
            if (quote == 0) {
                quote = u;
                if (depth == 0) {
                    if (IsConditionClause(clause))
                        AddToken(M, pos - 1);
                    M = pos;
                }
            } else {
                quote = 0;
                if (depth == 0 && IsConditionClause(clause)) {
                    AddToken(M, pos);
                    M = pos + 1;
                }
            }
            ++pos;
            continue;
        }
        if (IsComparison(ch) && (lenient || (quote == 0 && depth == 0))) {
            // Only WHERE is split around operators: "a>=1" gives the tokens a, >= and 1. In HAVING
            // an operator stays within its token.
            if (clause == clWhere) {
                AddToken(M, pos - 1);
                qsizetype r = pos;
                while (r < n && IsComparison(s[r]))
                    ++r;
                AddToken(pos, r - 1);
                M = r;
                pos = r;
                continue;
            }
            // Only the first "=" of an item counts, so in "SET a = b = 1" the name is a and the
            // value is "b = 1".
            if (u == u'=' && E == I)
                E = pos;
            ++pos;
            continue;
        }
        if (quote != 0) {
            ++pos;
            continue;
        }
        if (u == u'(') {
            if (depth == 0) {
                if (kind == sqltInsert && clause == clTables) {
                    Settle(pos);
                    EndItem(pos);
                    clause = clInsertColumns;
                    NewItem(pos + 1);
                } else if (clause == clValues) {
                    // Each row starts with an empty list of values, so "VALUES (1,2),(3,4)" leaves
                    // 3 and 4.
                    values.clear();
                    I = E = pos + 1;
                } else if (IsConditionClause(clause)) {
                    AddToken(M, pos - 1);
                }
                M = pos;
            }
            ++depth;
            ++pos;
            continue;
        }
        if (u == u')') {
            if (--depth < 0)
                Fail();
            if (depth == 0) {
                if (IsConditionClause(clause)) {
                    // The bracketed text becomes one token with its brackets. In strict mode "id
                    // IN (1,2)" gives id, IN and (1,2).
                    AddToken(M, pos);
                } else if (clause == clInsertColumns) {
                    AddParseItem(o.Columns, Text(I, pos - 1), QString(), false);
                    // The column list is complete, so the next bracket of the INSERT is read as
                    // values even before the word VALUES is seen.
                    clause = clValues;
                    I = pos + 1;
                } else if (clause == clValues) {
                    const QString v = Text(I, pos - 1);
                    if (!v.isEmpty())
                        values.append(v);
                    I = pos + 1;
                }
                M = pos + 1;
            }
            ++pos;
            continue;
        }
        if (u == u',') {
            // The lists of an INSERT stand inside one bracket, so their commas count at depth 1.
            // In "VALUES (f(1,2),3)" the comma at depth 2 belongs to the first value in strict
            // mode, which gives f(1,2) and 3.
            const bool listDepth = depth == 1 && (clause == clInsertColumns || clause == clValues);
            if (depth == 0 || listDepth || lenient) {
                if (IsConditionClause(clause))
                    Fail();
                Settle(pos);
                EndItem(pos);
                NewItem(pos + 1);
            }
            ++pos;
            continue;
        }
        // Keywords are looked for here and nowhere else in the walk, so each must follow white
        // space. In strict mode brackets are left out, which keeps a subquery in one piece with
        // its item.
        if (IsWhite(ch) && (depth == 0 || lenient)) {
            if (IsConditionClause(clause)) {
                AddToken(M, pos - 1);
                M = pos;
            }
            qsizetype wp = pos;
            while (wp < n && IsWhite(s[wp]))
                ++wp;
            if (wp >= n) {
                pos = n;
                break;
            }
            qsizetype we = wp;
            while (we < n && IsWordChar(s[we]))
                ++we;
            QString word = s.sliced(wp, we - wp).toString();
            for (QChar& c : word)
                c = QChar(AsciiUpper(c.unicode()));
            const WordResult r = HandleWord(word, wp, pos);
            if (r == WordResult::Stop || r == WordResult::Nested) {
                stop = wp;
                nested = r == WordResult::Nested;
                break;
            }
            continue;
        }
        ++pos;
    }

    // The last item has no comma or keyword after it and is closed here. The lists of an INSERT
    // are closed by their bracket and are left out.
    if (!Text(I, stop - 1).isEmpty() && clause != clInsertColumns && clause != clValues) {
        Settle(stop);
        EndItem(stop);
    }
    // An unclosed quote is an error in both modes, an unclosed bracket only in strict mode.
    if (quote != 0)
        Fail();
    if (depth > 0 && !lenient)
        Fail();
    if (kind == sqltInsert) {
        if (o.Columns.Count() == 0) {
            // An INSERT without column names files each value with an empty name. Add is called
            // directly because AddParseItem would move the value into the name.
            for (const QString& v : values)
                o.Columns.Add(QString(), v);
        } else {
            // Values and columns are paired by position, so their counts must agree. The count
            // covers everything in the list, including columns that were there before this
            // statement.
            if (values.size() != o.Columns.Count())
                Fail();
            for (int i = 0; i < o.Columns.Count(); ++i)
                o.Columns.SetAlias(i, values[i]);
        }
    }
    if (nested)
        nextStart = stop;
    return kind;
}

// Comments become blanks (their line breaks stay), so a commented-out word is never taken for
// SQL and every position still points into the caller's text. Quoted literals and backtick names
// are read as the server reads them, backslash escapes included.
QString BlankComments(const QString& sql)
{
    QString r = sql;  // shares the caller's text until the first comment
    const qsizetype n = sql.size();
    auto blank = [&](qsizetype a, qsizetype b) {
        for (qsizetype k = a; k < b; ++k) {
            if (sql[k] != u'\r' && sql[k] != u'\n')
                r[k] = u' ';
        }
    };
    qsizetype p = 0;
    while (p < n) {
        const char16_t c = sql[p].unicode();
        const char16_t next = p + 1 < n ? sql[p + 1].unicode() : 0;
        if (c == u'\'' || c == u'"' || c == u'`') {
            qsizetype q = p + 1;
            while (q < n && sql[q] != c) {
                // Skips the escaped character, so an escaped quote does not end the literal. This
                // may carry q past the end; the loop conditions test for that before the next
                // read.
                if (c != u'`' && sql[q] == u'\\')
                    ++q;
                ++q;
            }
            p = q + 1;
        } else if (c == u'#' || (c == u'-' && next == u'-')) {
            qsizetype q = p;
            while (q < n && sql[q] != u'\r' && sql[q] != u'\n')
                ++q;
            blank(p, q);
            p = q;
        } else if (c == u'/' && next == u'*') {
            const qsizetype close = sql.indexOf(QLatin1String("*/"), p + 2);
            const qsizetype q = close < 0 ? n : close + 2;
            blank(p, q);
            p = q;
        } else {
            ++p;
        }
    }
    return r;
}

}  // namespace

// Clears ViewName but not the lists, which are added to, so a caller who wants the items of this
// text alone passes empty ones. The result is the kind of the first statement, or sqltNone when no
// statement keyword is found.
TvlSQLType ParseSQL(const QString& SQL, TvlParseList& Columns, TvlParseList& Tables,
                    TvlParseList& OrderBy, QStringList& Where, QStringList& GroupBy,
                    QStringList& Having, const QString& ErrorMessage, QString& ViewName)
{
    ViewName.clear();
    ParseOutput out{Columns, Tables, OrderBy, Where, GroupBy, Having, ViewName};
    const QString text = BlankComments(SQL);
    qsizetype next = -1;
    const TvlSQLType result = StatementScanner(text, out, ErrorMessage).Scan(0, next);
    // Further statements of unfinished editor text go into the same lists one after another.
    // A loop keeps a script of thousands of statements from nesting thousands of calls deep.
    while (next >= 0) {
        // Each round begins at the keyword that stopped the one before and moves past it, so the
        // loop ends. The name is cleared each time, and at the end ViewName belongs to the last
        // statement alone.
        ViewName.clear();
        const qsizetype start = next;
        StatementScanner(text, out, ErrorMessage).Scan(start, next);
    }
    return result;
}
