#include "sqltext/vlformat.h"

#include "sqltext/vlkeyword.h"
#include "sqltext/vlsqllex.h"

#include "db/scriptsplitter.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

// One pass over the characters with a handful of states; there is no parse tree. Words are runs
// of non-delimiter characters; each delimiter settles the word before it: stored-program words
// (statement kind 0), CASE branches, statement and clause keywords, then the clause's own layout
// of items, and last the comment, literal and parenthesis states.

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool IsDelimiter(char16_t c)
{
    switch (c) {
    case u'\t': case u'\n': case u'\r': case u' ': case u'"': case u'#': case u'\'': case u'(':
    case u')': case u'*': case u',': case u'-': case u'/': case u';': case u'<': case u'=': case u'>':
        return true;
    default:
        return false;
    }
}

bool IsWhite(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// A character of a name or number as the server reads it.
bool IsNamePart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'$' || c >= 0x80;
}

char16_t Upper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

char16_t Lower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// ASCII only: identifiers with other letters keep their exact spelling.
QString ToCase(QStringView w, int mode)
{
    QString r = w.toString();
    if (mode == 0) {
        for (QChar& c : r)
            c = QChar(Upper(c.unicode()));
    } else if (mode == 1) {
        for (QChar& c : r)
            c = QChar(Lower(c.unicode()));
    }
    return r;
}

// The same for a whole word: a word already in the asked case is handed back shared, not copied.
QString ToCase(const QString& w, int mode)
{
    if (mode == 0) {
        if (std::none_of(w.begin(), w.end(), [](QChar c) { return c >= u'a' && c <= u'z'; }))
            return w;
    } else if (mode == 1) {
        if (std::none_of(w.begin(), w.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; }))
            return w;
    } else {
        return w;
    }
    return ToCase(QStringView(w), mode);
}

// `upper` is an upper-case ASCII word.
bool EqualsAscii(QStringView s, const char* upper)
{
    qsizetype i = 0;
    for (; upper[i]; ++i) {
        if (i >= s.size() || Upper(s[i].unicode()) != char16_t(upper[i]))
            return false;
    }
    return i == s.size();
}

// The words the layout acts on, known from one look-up per word rather than by comparisons.
enum class W : unsigned char {
    None, And, Begin, Between, By, Case, Create, Cursor, Declare, Delete, Else, Elseif, Elsif, End, Exception, For,
    From, Group, Having, If, Inner, Insert, Into, Is, Join, Left, Loop, On, Or, Order, Outer, Right, Select,
    Set, Then, Union, Update, Values, When, Where, While,
    // Words whose following word may be a keyword that is no reserved word.
    Data, Definer, Deterministic, Do, Each, Invoker, Repeat, Row, Show, Sql
};

// `index` is the word's place in the keyword list, -1 for a word outside it.
W WordId(QStringView w, int index)
{
    static const std::vector<W> table = [] {
        static const std::pair<const char*, W> kWords[] = {
            {"AND", W::And}, {"BEGIN", W::Begin}, {"BETWEEN", W::Between}, {"BY", W::By}, {"CASE", W::Case},
            {"CREATE", W::Create}, {"CURSOR", W::Cursor}, {"DECLARE", W::Declare}, {"DELETE", W::Delete},
            {"ELSE", W::Else}, {"ELSEIF", W::Elseif}, {"END", W::End}, {"FOR", W::For}, {"FROM", W::From},
            {"GROUP", W::Group},
            {"HAVING", W::Having}, {"IF", W::If}, {"INNER", W::Inner}, {"INSERT", W::Insert}, {"INTO", W::Into},
            {"IS", W::Is}, {"JOIN", W::Join}, {"LEFT", W::Left}, {"LOOP", W::Loop}, {"ON", W::On}, {"OR", W::Or},
            {"ORDER", W::Order}, {"OUTER", W::Outer}, {"RIGHT", W::Right}, {"SELECT", W::Select}, {"SET", W::Set},
            {"THEN", W::Then}, {"UNION", W::Union}, {"UPDATE", W::Update}, {"VALUES", W::Values},
            {"WHEN", W::When}, {"WHERE", W::Where}, {"WHILE", W::While}, {"DATA", W::Data},
            {"DEFINER", W::Definer}, {"DETERMINISTIC", W::Deterministic}, {"DO", W::Do}, {"EACH", W::Each},
            {"INVOKER", W::Invoker}, {"REPEAT", W::Repeat}, {"ROW", W::Row}, {"SHOW", W::Show}, {"SQL", W::Sql}};
        std::vector<W> t(size_t(MySQLKeywordCount()), W::None);
        for (const auto& [name, id] : kWords) {
            int i = -1;
            MySQLKeywordKind(QString::fromLatin1(name), &i);
            if (i >= 0)
                t[size_t(i)] = id;
        }
        return t;
    }();
    if (index >= 0)
        return table[size_t(index)];
    // Two block words of other servers' stored programs that the list does not hold.
    if (w.size() == 5 && EqualsAscii(w, "ELSIF"))
        return W::Elsif;
    if (w.size() == 9 && EqualsAscii(w, "EXCEPTION"))
        return W::Exception;
    return W::None;
}

bool EndsWithAnyOf(QStringView s, const char16_t* chars)
{
    if (s.isEmpty())
        return false;
    const char16_t last = s.back().unicode();
    for (; *chars; ++chars) {
        if (*chars == last)
            return true;
    }
    return false;
}

// The word ends in a number up to the letter of its exponent: "1e", "2.5E", ".5e", "y|1e".
bool EndsInExponent(QStringView w)
{
    if (w.size() < 2 || (w.back() != u'e' && w.back() != u'E'))
        return false;
    qsizetype start = w.size() - 1;
    while (start > 0) {
        const char16_t c = w[start - 1].unicode();
        if (!((c >= u'0' && c <= u'9') || c == u'.' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
              c == u'_' || c == u'$' || c == u'@' || c >= 0x80))
            break;
        --start;
    }
    bool digits = false;
    bool dot = false;
    for (qsizetype i = start; i + 1 < w.size(); ++i) {
        const char16_t c = w[i].unicode();
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c == u'.' && !dot)
            dot = true;
        else
            return false;
    }
    return digits;
}

// The output is written once from start to end into fresh memory, where each first touch of a
// 4 KiB page is a fault that costs more than formatting the text on it: its pages are mapped in
// one call (in 2 MiB pages where the range allows) before the first character is written.
void MapFresh(void* data, size_t size)
{
#ifdef MADV_POPULATE_WRITE
    const auto advise = [&](uintptr_t unit, int advice) {
        const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + unit - 1) & ~(unit - 1);
        const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(unit - 1);
        if (end > begin)
            madvise(reinterpret_cast<void*>(begin), end - begin, advice);  // a hint: failure is harmless
    };
    advise(uintptr_t(2) << 20, MADV_HUGEPAGE);
    advise(uintptr_t(sysconf(_SC_PAGESIZE)), MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
#endif
}

// The formatter's output, written straight into memory reserved once: most writes are a
// character or a few, and a QString's append costs more than copying them.
class TOutput {
public:
    void Reserve(qsizetype n)
    {
        s.resize(n);  // the new characters stay uninitialised
        data = reinterpret_cast<char16_t*>(s.data());
        cap = n;
    }
    char16_t* Data() { return data; }
    qsizetype Capacity() const { return cap; }
    bool isEmpty() const { return n == 0; }
    qsizetype size() const { return n; }
    QChar back() const { return QChar(data[n - 1]); }
    bool endsWith(char16_t c) const { return n > 0 && data[n - 1] == c; }
    QChar operator[](qsizetype i) const { return QChar(data[i]); }
    void truncate(qsizetype m) { n = std::min(n, m); }
    void clear() { n = 0; }
    operator QStringView() const { return QStringView(data, n); }
    TOutput& operator+=(QStringView v)
    {
        if (v.isEmpty())
            return *this;
        if (n + v.size() > cap)
            Grow(v.size());
        std::memcpy(data + n, v.utf16(), size_t(v.size()) * sizeof(char16_t));
        n += v.size();
        return *this;
    }
    TOutput& operator+=(char16_t c)
    {
        if (n == cap)
            Grow(1);
        data[n++] = c;
        return *this;
    }
    QString Take()
    {
        s.resize(n);
        return std::move(s);
    }

private:
    void Grow(qsizetype need)
    {
        s.resize(n);
        s.reserve(std::max(cap * 2, n + need + 64));
        s.resize(s.capacity());
        data = reinterpret_cast<char16_t*>(s.data());
        cap = s.size();
    }

    QString s;
    char16_t* data = nullptr;
    qsizetype n = 0;
    qsizetype cap = 0;
};

class Formatter {
public:
    Formatter(const QString& text, const TFormatOption& option) : copy(text), o(option) {}
    QString Run();
    /// After Run: the output ends inside a line comment (what follows needs a line of its own).
    bool EndsInLineComment() const { return commentLineOpen; }

private:
    enum class Trail { None, Inline, LineEnd };

    char16_t At(qsizetype p) const { return p >= 0 && p < len ? copy[p].unicode() : 0; }
    bool InLiteral() const { return inSingle || inDouble; }
    bool InCommentOrLiteral() const { return inBlock || inLine || inSingle || inDouble; }

    void Out(QStringView s, bool checkBlank = true);
    void Out(char16_t c) { Out(QStringView(&c, 1)); }
    void FlushPending();
    void Pend(QStringView s);
    QStringView IndentText() const;
    QStringView LineText(QStringView a, QStringView b = {}, QStringView c = {});
    QString KeywordCase(const QString& w) const { return ToCase(w, o.ReserveTrans); }
    QString WordCase(const QString& w, bool current = false) const;
    int PieceMode(QStringView piece, bool keyword) const;
    bool KeywordHere() const;
    bool AtStatementStart() const;
    bool InBranch() const
    {
        switch (statementFirst) {
        case W::If: case W::Elseif: case W::Elsif: case W::When: case W::Case: case W::Else:
            return true;
        default:
            return false;
        }
    }
    bool PrevEndsOperand() const;
    bool PrevWordIs(W id) const { return prev == Prev::Word && prevId == id; }
    void NoteWord();
    void NoteDelimiter(char16_t d, qsizetype at);
    bool NextIsBy(qsizetype p) const;
    QStringView PadKeyword(QStringView k) const;
    QStringView ContinuationIndent() const;
    QString ContinuationIndentText() const;

    bool NextIsClauseKeyword(qsizetype p);
    bool NextWordIs(qsizetype p, const char* w) const;
    bool NextIsComment(qsizetype p) const;
    bool RestOfLineBlank(qsizetype p) const;
    bool NextIsComma(qsizetype p) const;
    bool AloneOnLine(qsizetype p) const;
    bool TrimmedOutEndsWith(const char* w) const;
    Trail CopyTrailingComment(qsizetype p, const QString& w);
    void EndCommentLine(qsizetype next, const QString& w);

    void ClearWord()
    {
        word.clear();
        wordStart = wordEnd = pos + 1;
        wordId = W::None;
    }
    // The word so far runs on to `end` of the text (it starts where the scan is when empty).
    void Extend(qsizetype end)
    {
        if (wordEnd == wordStart)
            wordStart = wordEnd = pos;
        wordEnd = end;
    }
    QStringView WordSoFar() const { return QStringView(copy).mid(wordStart, wordEnd - wordStart); }
    void NewLine();
    void BreakAfter();
    void Written();
    void KeywordLine(const QString& k);
    void ResetBlockFlags();

    void HandleDelimiter(char16_t d);
    void InsideCommentOrLiteral(char16_t d);
    void StoredProgramWord(char16_t& d);
    void CaseBranch();
    void StatementKeyword();
    bool ClauseLayout(char16_t d);
    bool ListClause(char16_t d);
    bool CommaLayout(bool listClause);
    bool SetClause(char16_t d);
    bool ConditionClause(char16_t d);
    void JoinDelimiterToPending(char16_t d);
    bool StoredProgramText(char16_t d);
    void UpdateStates(char16_t d);

    QString copy;
    qsizetype len = 0;
    const TFormatOption& o;
    // Line breaks and indents are written for every item: they are put together in buffers that
    // are kept, not in new strings each time.
    mutable QString blanks;
    mutable QString continuation[10];
    mutable bool continuationMade[10] = {};
    TOutput line;
    mutable TOutput padded;

    TOutput out;
    TOutput pending;
    QString word;            // the word being settled, read in place from the text
    qsizetype wordStart = 0;  // the word being read: copy[wordStart, wordEnd)
    qsizetype wordEnd = 0;
    qsizetype pos = 0;
    bool virtualEnd = false;  // the delimiter is the line end put after an open last word

    int kind = 0;
    int clause = 0;
    int indent = 0;
    bool inBlock = false;
    qsizetype blockOpenedAt = -1;
    bool inLine = false;
    bool inSingle = false;
    bool inDouble = false;
    bool lineStart = true;
    bool indentWritten = false;
    bool join = false;
    bool byPending = false;
    bool intoPending = false;  // "INSERT INTO" was written for INSERT: its INTO is still to come
    bool between = false;
    bool innerParen = false;
    bool listParen = false;
    // A line comment was written without its line break; whatever follows must start a line.
    bool commentLineOpen = false;
    // A blank, tab or line end of the text outside comments and literals was read and nothing
    // has been written since.
    bool blankDropped = false;
    // The delimiter is a "-" right after a "-" that does not start a comment ("1--1"): written
    // against it, a blank the layout puts after them would make the two a comment.
    bool dashAfterDash = false;

    // What stood before the current word outside comments and literals: whether a word that is
    // not reserved is a keyword or a name depends on it.
    enum class Prev { Start, Word, Literal, Open, Close, Comma, Semicolon, Other };
    Prev prev = Prev::Start;
    W prevId = W::None;       // the last word (its last piece), when one of the layout's words
    W prevId2 = W::None;      // the word before it
    bool prevLabel = false;   // the last word ends in ":", a label
    bool prevReserved = false;       // the last word is reserved and no value (FROM, AND, …)
    bool prevBlockBegin = false;     // the last word was BEGIN opening a block
    // The parenthesis depth at which each CASE expression still open in this statement began:
    // its END stands at the same depth (an END in a subquery or after a THEN is a name).
    std::vector<int> caseAt;
    int parenDepth = 0;
    // A comment the server runs stood in this statement: what it holds is not read here, so
    // where a CASE ends is not known until the next ";".
    bool caseUnknown = false;
    bool wordStatementStart = false;  // the current word is the first of a statement
    // The first word of the statement the current word is in (of a trigger's body: the word after
    // FOR EACH ROW): a THEN or ELSE begins a statement only in a branch of IF, CASE or ELSE.
    W statementFirst = W::None;
    bool wordKeyword = false;        // the current word is a keyword where it stands
    TKeywordKind wordKind = TKeywordKind::None;
    bool wordPlain = false;          // the current word is one name, number or keyword (no "." or signs)
    W wordId = W::None;              // which of the layout's words the current word is
    qsizetype blockClosedAt = -1;    // the "/" that closed the last block comment

    bool outerLevel = true;
    bool declareSeen = false;
    bool exceptionSeen = false;
    bool firstHandler = true;
    bool forSeen = false;
    bool whileSeen = false;
    bool cursorSeen = false;
};

// Two characters that the server would read as one token, or as the start of a comment, when
// nothing stands between them.
bool Fuse(char16_t a, char16_t b)
{
    const auto word = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
               c == u'$' || c == u'@' || c >= 0x80;
    };
    const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const auto quote = [](char16_t c) { return c == u'\'' || c == u'"' || c == u'`'; };
    const auto symbol = [](char16_t c) { return c == u'<' || c == u'>' || c == u'=' || c == u'!' || c == u':' ||
                                                c == u'|' || c == u'&' || c == u'-' || c == u'/' || c == u'*'; };
    if (word(a) && (word(b) || quote(b)))
        return true;  // x 'a' is a name and a string, x'a' a hexadecimal literal
    if (quote(a) && a == b)
        return true;  // 'a' 'b' are two strings the server joins, 'a''b' is one with a quote
    if ((digit(a) && b == u'.') || (a == u'.' && digit(b)))
        return true;
    return symbol(a) && symbol(b);
}

// A "(" right after a name that is no reserved word: count(*) calls the function, count (*) one
// of the database's that the server does not know, so a blank between them must stay.
bool CallsWith(QStringView before, QStringView s)
{
    if (!s.startsWith(u'(') || before.isEmpty())
        return false;
    qsizetype start = before.size();
    while (start > 0 && IsNamePart(before[start - 1].unicode()))
        --start;
    return start < before.size() && !IsReservedKeyword(QStringView(before).sliced(start));
}

void Formatter::Out(QStringView s, bool checkBlank)
{
    if (s.isEmpty())
        return;
    if (commentLineOpen) {
        commentLineOpen = false;
        if (!s.startsWith(kCrLf))
            out += kCrLf;
    }
    if (dashAfterDash && s.front() == u'-' && !out.isEmpty() && out.back() == u'-')
        out += u' ';
    // A blank of the text that the layout dropped is put back where its neighbours would
    // otherwise run together.
    if (checkBlank) {
        if (blankDropped && !out.isEmpty() && (Fuse(out.back().unicode(), s.front().unicode()) || CallsWith(out, s)))
            out += u' ';
        blankDropped = false;
    }
    out += s;
}

// The pending text was checked against what stood before it as it was put together.
void Formatter::FlushPending()
{
    Out(pending, false);
    pending.clear();
}

void Formatter::Pend(QStringView s)
{
    if (s.isEmpty())
        return;
    const QStringView before = pending.isEmpty() ? QStringView(out) : QStringView(pending);
    if (blankDropped && !before.isEmpty() && (Fuse(before.back().unicode(), s.front().unicode()) || CallsWith(before, s)))
        pending += u' ';
    else if (dashAfterDash && s.front() == u'-' && !before.isEmpty() && before.back() == u'-')
        pending += u' ';
    blankDropped = false;
    pending += s;
}

// Whether writing the piece in case mode (0 upper, 1 lower, other: as written) changes it.
bool ChangesCase(QStringView piece, int mode)
{
    if (mode == 0)
        return std::any_of(piece.begin(), piece.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
    if (mode == 1)
        return std::any_of(piece.begin(), piece.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
    return false;
}

// The case a word of the formatter is written in, piece by piece: a word holds whatever stands
// between two delimiters (y|0x1F, t.status, @'a b', x'41', a run comment), and only its names and
// keywords change case. Numbers (0x1F, 1e3, 0X1F, which is a name that would turn into one),
// quoted text, comments the server runs and variables' quotes are written as they are.
QString Formatter::WordCase(const QString& w, bool current) const
{
    if (w.isEmpty() || InCommentOrLiteral())
        return w;
    qsizetype i = 0;
    if (current && wordPlain)
        i = w.size();
    while (i < w.size() && IsNamePart(w[i].unicode()))
        ++i;
    if (i == w.size()) {
        // Most words: handed back shared when their case stays.
        if (current ? wordKeyword : IsReservedKeyword(w))
            return KeywordCase(w);
        return w[0] >= u'0' && w[0] <= u'9' ? w : ToCase(w, o.ItemTrans);
    }
    // The pieces change case in place in a copy, made only when one does.
    QString r;
    i = 0;
    while (i < w.size()) {
        const char16_t c = w[i].unicode();
        if (c == u'`' || c == u'\'' || c == u'"') {
            i = QuotedEnd(w, i);
        } else if (c == u'/' && ExecutableCommentEnd(w, i) >= 0) {
            i = ExecutableCommentEnd(w, i);
        } else if (IsNamePart(c)) {
            qsizetype e = i;
            while (e < w.size() && IsNamePart(w[e].unicode()))
                ++e;
            const QStringView piece = QStringView(w).mid(i, e - i);
            // A piece joined to a name by "." is a name too, as is a variable's after "@".
            const bool joined = (i > 0 && (w[i - 1] == u'.' || w[i - 1] == u'@')) || (e < w.size() && w[e] == u'.');
            const int mode = PieceMode(piece, !joined && IsReservedKeyword(piece));
            if (ChangesCase(piece, mode)) {
                if (r.isEmpty())
                    r = w;
                for (qsizetype k = i; k < e; ++k)
                    r[k] = QChar(mode == 0 ? Upper(r[k].unicode()) : Lower(r[k].unicode()));
            }
            i = e;
        } else {
            ++i;
        }
    }
    return r.isEmpty() ? w : r;
}

// 0 upper case, 1 lower case, other: as written.
int Formatter::PieceMode(QStringView piece, bool keyword) const
{
    if (keyword)
        return o.ReserveTrans;
    // A number keeps its spelling; so does a name that starts with a digit (0X1F lower-cased is
    // the number 0x1f).
    if (!piece.isEmpty() && piece[0] >= u'0' && piece[0] <= u'9')
        return 2;
    return o.ItemTrans;
}

// The reserved words that stand for a value, as an operand does.
bool IsValueKeyword(QStringView w)
{
    switch (Upper(w[0].unicode())) {
    case u'N': case u'T': case u'F': case u'C': case u'L': case u'U':
        break;
    default:
        return false;
    }
    static const char* const kValues[] = {"NULL", "TRUE", "FALSE", "CURRENT_DATE", "CURRENT_TIME",
                                          "CURRENT_TIMESTAMP", "CURRENT_USER", "LOCALTIME",
                                          "LOCALTIMESTAMP", "UTC_DATE", "UTC_TIME", "UTC_TIMESTAMP"};
    return std::any_of(std::begin(kValues), std::end(kValues), [&](const char* v) { return EqualsAscii(w, v); });
}

// The last token ends an operand: a name, a number, a literal, a ")" or a value keyword.
bool Formatter::PrevEndsOperand() const
{
    return prev == Prev::Literal || prev == Prev::Close || (prev == Prev::Word && !prevReserved);
}

// Whether the current word, one of the keyword list's, is a keyword where it stands. Reserved
// words always are; any other is a name on some server in some place, and counts as a keyword
// only where no name can stand: first in a statement, right after CREATE or SHOW, an END that
// closes a CASE after its last operand, a BEGIN that opens a stored program's body.
bool Formatter::KeywordHere() const
{
    // A word of the list holds only letters, digits and "_", as ELSIF and EXCEPTION do.
    if (wordKind == TKeywordKind::Reserved)
        return true;
    if (wordKind == TKeywordKind::None && wordId != W::Exception && wordId != W::Elsif)
        return false;
    if (wordStatementStart) {
        // A label ("name:"), an assignment or a call would make it a name.
        qsizetype p = pos;
        while (p < len && IsWhite(At(p)))
            ++p;
        const char16_t next = At(p);
        return next != u':' && next != u'=' && next != u'(' && next != u'.' && next != u',';
    }
    if (PrevWordIs(W::Create) || PrevWordIs(W::Show))
        return true;
    if (wordId == W::End)
        return !caseUnknown && !caseAt.empty() && caseAt.back() == parenDepth && PrevEndsOperand();
    if (wordId == W::Begin && kind == 0) {
        return prev == Prev::Close || PrevWordIs(W::Do) || PrevWordIs(W::Deterministic) || PrevWordIs(W::Sql) ||
               PrevWordIs(W::Data) || PrevWordIs(W::Invoker) || PrevWordIs(W::Definer) ||
               (PrevWordIs(W::Row) && prevId2 == W::Each);
    }
    return false;
}

// The first word of a statement: at the start, after ";", a block's BEGIN, a label, THEN or ELSE
// of a statement (no CASE expression open, in a statement that IF, ELSEIF, WHEN, CASE or ELSE
// began: a THEN elsewhere is no branch, and the name after it stays a name), or LOOP or REPEAT
// that opens a loop (first in its statement, or LOOP closing a WHILE's or FOR's head).
bool Formatter::AtStatementStart() const
{
    if (prev == Prev::Start || prev == Prev::Semicolon)
        return true;
    // No statement starts inside parentheses.
    return parenDepth == 0 &&
           (prevBlockBegin || (prev == Prev::Word && prevLabel) ||
            (caseAt.empty() && !caseUnknown && (PrevWordIs(W::Then) || PrevWordIs(W::Else)) && InBranch()) ||
            (PrevWordIs(W::Loop) && prevId2 != W::End &&
             (statementFirst == W::Loop || statementFirst == W::While || statementFirst == W::For)) ||
            (PrevWordIs(W::Repeat) && prevId2 != W::End && statementFirst == W::Repeat));
}

// The current word moves into the context of the next one: what counts is its last piece
// ("+case" opens a CASE, "t.end" ends a name, "lbl:" is a label).
void Formatter::NoteWord()
{
    prevId2 = prevId;
    prevId = W::None;
    prevLabel = false;
    prevReserved = false;
    prevBlockBegin = wordKeyword && wordId == W::Begin;
    const Prev before = prev;
    const QStringView w = word;  // read only: the word is read in place from the text
    // A comment the server runs may hold anything: what follows it is not known.
    prev = Prev::Word;
    if (w.front() == u'/') {
        prev = Prev::Other;
        caseUnknown = true;
    }
    const char16_t last = w.back().unicode();
    if (last == u':') {
        prevLabel = true;
        return;
    }
    qsizetype start = wordPlain ? 0 : w.size();
    while (start > 0 && IsNamePart(w[start - 1].unicode()))
        --start;
    if (start == w.size()) {
        if (prev == Prev::Word && last != u'`' && last != u'\'' && last != u'"')
            prev = Prev::Other;  // "a+" ends in an operator
        return;
    }
    if (start > 0 && (w[start - 1] == u'.' || w[start - 1] == u'@'))
        return;  // part of a name or variable
    const QStringView piece = w.sliced(start);
    TKeywordKind kind = wordKind;
    prevId = wordId;
    if (start > 0) {
        int index = -1;
        kind = MySQLKeywordKind(piece, &index);
        prevId = WordId(piece, index);
    }
    prevReserved = kind == TKeywordKind::Reserved && !IsValueKeyword(piece);
    // A CASE first in a statement is a CASE statement: its END CASE follows a ";".
    if (prevId == W::Case && !(start == 0 && ((before == Prev::Word && prevId2 == W::End) || wordStatementStart)))
        caseAt.push_back(parenDepth);
    else if (wordKeyword && wordId == W::End && !wordStatementStart && !caseAt.empty() && caseAt.back() == parenDepth)
        caseAt.pop_back();
}

// The delimiter at `at`, read outside comments and literals, moves into the context.
void Formatter::NoteDelimiter(char16_t d, qsizetype at)
{
    switch (d) {
    case u' ': case u'\t': case u'\r': case u'\n':
        return;
    case u';':
        prev = Prev::Semicolon;
        caseAt.clear();
        caseUnknown = false;
        parenDepth = 0;
        break;
    case u'(':
        prev = Prev::Open;
        ++parenDepth;
        break;
    case u')':
        prev = Prev::Close;
        if (parenDepth > 0)
            --parenDepth;
        while (!caseAt.empty() && caseAt.back() > parenDepth)
            caseAt.pop_back();
        break;
    case u',':
        prev = Prev::Comma;
        break;
    case u'\'':
    case u'"':
        prev = Prev::Literal;
        break;
    case u'#':
        return;
    case u'-':
        if (IsDashCommentAt(copy, at) || IsDashCommentAt(copy, at - 1))
            return;
        prev = Prev::Other;
        break;
    case u'/':
        if (At(at + 1) == u'*')
            return;
        prev = Prev::Other;
        break;
    case u'*':
        if (At(at - 1) == u'/' && at - 1 != blockClosedAt)
            return;
        prev = Prev::Other;
        break;
    default:
        prev = Prev::Other;
        break;
    }
    prevBlockBegin = false;
}

// Put together in a buffer kept for it: the view holds until the next call.
QStringView Formatter::PadKeyword(QStringView k) const
{
    const bool blanks = !k.isEmpty() && std::all_of(k.begin(), k.end(), [](QChar c) { return c == u' '; });
    padded.clear();
    if ((clause == 7 || clause == 9) && (o.ReservePos == 0 || blanks)) {
        padded += u' ';
        padded += k;
    } else if (k.size() < 6 && o.ReservePos == 0) {
        for (qsizetype i = k.size(); i < 6; ++i)
            padded += u' ';
        padded += k;
    } else {
        padded += k;
        for (qsizetype i = k.size(); i < 6; ++i)
            padded += u' ';
    }
    if (!blanks)
        padded += u' ';
    return padded;
}

QStringView Formatter::IndentText() const
{
    if (indent <= 0)
        return {};
    if (blanks.size() < indent)
        blanks = QString(indent, u' ');
    return QStringView(blanks).left(indent);
}

// A line break, the indent and up to three pieces after them, in the one buffer kept for it.
QStringView Formatter::LineText(QStringView a, QStringView b, QStringView c)
{
    line.clear();
    line += kCrLf;
    line += IndentText();
    line += a;
    line += b;
    line += c;
    return line;
}

// It depends on the clause and the settings alone: made once per clause.
QStringView Formatter::ContinuationIndent() const
{
    if (clause < 0 || clause >= 10)
        return {};
    if (!continuationMade[clause]) {
        continuation[clause] = ContinuationIndentText();
        continuationMade[clause] = true;
    }
    return continuation[clause];
}

QString Formatter::ContinuationIndentText() const
{
    QString r;
    switch (clause) {
    case 1: case 2: case 5: case 6: case 8:
        r = PadKeyword(u"      ").toString();
        break;
    case 3: case 4: case 7: case 9:
        r = PadKeyword(u"       ").toString();
        break;
    default:
        return QString();
    }
    if (clause == 6 || clause == 8) {
        if (o.AndPos == 1 || o.CommaPos == 1)
            r += u' ';
    } else if (o.CommaPos == 1) {
        r += u' ';
    }
    if ((clause == 7 || clause == 9) && o.ReservePos == 0)
        r += u' ';
    return r;
}

bool Formatter::NextIsClauseKeyword(qsizetype p)
{
    while (p < len && IsWhite(At(p)))
        ++p;
    qsizetype e = p;
    while (e < len && !IsWhite(At(e)))
        ++e;
    const QStringView w = QStringView(copy).mid(p, e - p);
    // Asked at every blank: the word's length and first letter leave one or two to compare.
    bool result = false;
    const bool connectors = o.AndPos == 0 && o.ItemReturn == 0;
    switch (w.size()) {
    case 2:
        result = connectors && EqualsAscii(w, "OR");
        break;
    case 3:
        result = EqualsAscii(w, "SET") || EqualsAscii(w, "FOR") || (connectors && EqualsAscii(w, "AND"));
        break;
    case 4:
        result = EqualsAscii(w, "FROM") || EqualsAscii(w, "LEFT") || EqualsAscii(w, "JOIN");
        break;
    case 5:
        switch (Upper(w[0].unicode())) {
        case u'W': result = EqualsAscii(w, "WHERE"); break;
        case u'G': result = EqualsAscii(w, "GROUP"); break;
        case u'O': result = EqualsAscii(w, "ORDER") || EqualsAscii(w, "OUTER"); break;
        case u'R': result = EqualsAscii(w, "RIGHT"); break;
        case u'I': result = EqualsAscii(w, "INNER"); break;
        case u'U': result = EqualsAscii(w, "UNION"); break;
        default: break;
        }
        break;
    case 6:
        switch (Upper(w[0].unicode())) {
        case u'S': result = EqualsAscii(w, "SELECT"); break;
        case u'H': result = EqualsAscii(w, "HAVING"); break;
        case u'I': result = EqualsAscii(w, "INSERT"); break;
        case u'V': result = EqualsAscii(w, "VALUES"); break;
        case u'U': result = EqualsAscii(w, "UPDATE"); break;
        case u'D': result = EqualsAscii(w, "DELETE"); break;
        default: break;
        }
        break;
    default:
        break;
    }
    if (!result && clause == 3 && w.startsWith(u'('))
        result = true;
    if (result)
        join = false;
    return result;
}

bool Formatter::NextWordIs(qsizetype p, const char* w) const
{
    auto skip = [](char16_t c) { return IsWhite(c) || c == u';'; };
    while (p < len && skip(At(p)))
        ++p;
    qsizetype e = p;
    while (e < len && !skip(At(e)))
        ++e;
    return EqualsAscii(QStringView(copy).mid(p, e - p), w);
}

bool Formatter::NextIsComment(qsizetype p) const
{
    while (p < len && IsWhite(At(p)))
        ++p;
    return IsDashCommentAt(copy, p) || At(p) == u'#' ||
           (At(p) == u'/' && At(p + 1) == u'*' && ExecutableCommentEnd(copy, p) < 0);
}

// BY follows right after blanks: GROUP or ORDER and it make one clause keyword.
bool Formatter::NextIsBy(qsizetype p) const
{
    while (p < len && IsWhite(At(p)))
        ++p;
    return (At(p) == u'b' || At(p) == u'B') && (At(p + 1) == u'y' || At(p + 1) == u'Y') &&
           (p + 2 >= len || IsDelimiter(At(p + 2)));
}

bool Formatter::RestOfLineBlank(qsizetype p) const
{
    while (p < len && At(p) == u' ')
        ++p;
    return At(p) == u'\r' || At(p) == u'\n';
}

bool Formatter::NextIsComma(qsizetype p) const
{
    while (p < len && IsWhite(At(p)))
        ++p;
    return At(p) == u',';
}

// A character with nothing else on its line: after LF, before CR, LF or the end of the text.
bool Formatter::AloneOnLine(qsizetype p) const
{
    const char16_t next = At(p + 1);
    return At(p - 1) == u'\n' && (p + 1 >= len || next == u'\r' || next == u'\n');
}

// Looks back only over trailing white space, so the test costs the same on any output length.
bool Formatter::TrimmedOutEndsWith(const char* w) const
{
    qsizetype e = out.size();
    while (e > 0 && IsWhite(out[e - 1].unicode()))
        --e;
    const qsizetype n = qsizetype(qstrlen(w));
    if (e < n)
        return false;
    return EqualsAscii(QStringView(out).mid(e - n, n), w);
}

// Copies a comment that follows an item on its line. The scan position moves to the last
// character copied; LineEnd means the comment's line end was handled here too.
Formatter::Trail Formatter::CopyTrailingComment(qsizetype p, const QString& w)
{
    qsizetype q = p;
    while (q < len && (At(q) == u' ' || At(q) == u'\t'))
        ++q;
    const bool hash = At(q) == u'#';
    const bool line = hash || IsDashCommentAt(copy, q);
    // A comment the server runs as SQL is no comment here: it keeps its place among the words.
    const bool block = At(q) == u'/' && At(q + 1) == u'*' && ExecutableCommentEnd(copy, q) < 0;
    if (!line && !block)
        return Trail::None;
    if (q > p && !out.isEmpty() && !out.endsWith(u' ') && !commentLineOpen)
        Out(QStringLiteral(" "));
    qsizetype e = q + (hash ? 1 : 2);
    if (line) {
        // The server ends a line comment at LF only: a lone CR stays inside it.
        while (e < len && At(e) != u'\n')
            ++e;
        if (e < len && At(e - 1) == u'\r')
            --e;
    } else {
        while (e < len && !(At(e) == u'*' && At(e + 1) == u'/'))
            ++e;
        e = qMin(e + 2, len);
        blockClosedAt = e - 1;
    }
    Out(QStringView(copy).mid(q, e - q));
    if (e >= len) {
        pos = len - 1;
        if (line)
            commentLineOpen = true;
        if (!w.isEmpty())
            EndCommentLine(len, w);
        return Trail::LineEnd;
    }
    qsizetype r = e;
    if (!line) {
        while (r < len && (At(r) == u' ' || At(r) == u'\t'))
            ++r;
        if (r < len && At(r) != u'\r' && At(r) != u'\n') {
            pos = e - 1;
            return Trail::Inline;
        }
        if (r >= len) {
            pos = len - 1;
            return Trail::LineEnd;
        }
    }
    // r is at the line end: CR LF, LF or a lone CR.
    const qsizetype last = (At(r) == u'\r' && At(r + 1) == u'\n') ? r + 1 : r;
    pos = last;
    if (line)
        commentLineOpen = true;
    EndCommentLine(last + 1, w);
    return Trail::LineEnd;
}

void Formatter::EndCommentLine(qsizetype next, const QString& w)
{
    if (!w.isEmpty()) {
        // The keyword that stood before the comment moves to the next line; it must not be lost.
        Out(LineText(PadKeyword(WordCase(w))));
        lineStart = indentWritten = false;
        return;
    }
    // A clause keyword or a leading comma writes its own line break.
    if (NextIsClauseKeyword(next) || (NextIsComma(next) && o.CommaPos == 0 && o.ItemReturn == 0))
        return;
    Out(LineText(o.CommaPos == 0 ? u" " : u"", ContinuationIndent()));
    lineStart = indentWritten = false;
}

void Formatter::NewLine()
{
    if (!lineStart) {
        Out(kCrLf);
        lineStart = true;
        indentWritten = false;
    }
}

void Formatter::BreakAfter()
{
    if (!RestOfLineBlank(pos)) {
        Out(kCrLf);
        lineStart = true;
        indentWritten = false;
    }
}

void Formatter::Written()
{
    Out(WordCase(word, true));
    lineStart = false;
    indentWritten = false;
    ClearWord();
}

void Formatter::KeywordLine(const QString& k)
{
    FlushPending();
    Out(kCrLf);
    lineStart = indentWritten = false;
    Out(IndentText());
    Out(PadKeyword(KeywordCase(k)));
    ClearWord();
}

void Formatter::ResetBlockFlags()
{
    outerLevel = true;
    declareSeen = exceptionSeen = false;
    firstHandler = true;
    forSeen = whileSeen = cursorSeen = false;
}

QString Formatter::Run()
{
    len = copy.size();
    // The layout adds about a fifth to typical scripts; one allocation up front avoids copying
    // a growing output of many megabytes again and again.
    out.Reserve(len + len / 4 + 64);
    MapFresh(out.Data(), size_t(out.Capacity()) * sizeof(char16_t));
    while (pos < len || wordEnd > wordStart) {
        if (pos >= len) {
            // The text ended inside a word: a line end after it settles the word.
            copy.append(u'\r');
            len = copy.size();
            pos = len - 1;
            virtualEnd = true;
        }
        char16_t c = At(pos);
        // A blank the text does not hold, read as the delimiter at pos: it stands on the
        // character before the next one to read, so that what follows is looked at in its place.
        bool addedBlank = false;
        if (!InCommentOrLiteral()) {
            // A comment the server runs as SQL is one word of its own, moved and cased as a whole,
            // set apart by a blank from the words it touches.
            const qsizetype runEnd = c == u'/' ? ExecutableCommentEnd(copy, pos) : -1;
            if (runEnd >= 0 && wordEnd == wordStart) {
                Extend(runEnd);
                pos = runEnd;
                if (At(pos - 1) == u'/' && At(pos - 2) == u'*')
                    blockClosedAt = pos - 1;
                if (pos >= len || IsDelimiter(At(pos)))
                    continue;
            }
            if (runEnd >= 0) {
                --pos;
                c = u' ';
                addedBlank = true;
            } else if ((c == u'\'' || c == u'"') && (IsLiteralPrefix(WordSoFar(), c) || WordSoFar().endsWith(u'@'))) {
                // x'41', b'01', N'abc' and _utf8mb4'abc' are single literals, and @'a b' one
                // variable (or an account's host): never split.
                const qsizetype end = QuotedEnd(copy, pos);
                Extend(end);
                pos = end;
                continue;
            }
        }
        if (!addedBlank && !IsDelimiter(c)) {
            if (c == u'`' && !InCommentOrLiteral()) {
                // A backtick-quoted name is one word whatever it holds, and never a keyword.
                qsizetype q = pos + 1;
                while (q < len) {
                    if (At(q) == u'`') {
                        if (At(q + 1) == u'`') {
                            q += 2;
                            continue;
                        }
                        break;
                    }
                    ++q;
                }
                const qsizetype end = q < len ? q + 1 : len;
                Extend(end);
                pos = end;
                continue;
            }
            if (c == u'\\' && InLiteral() && !inBlock && !inLine && pos + 1 < len) {
                // A backslash escape: the quote after it does not end the literal.
                Extend(pos + 2);
                pos += 2;
                continue;
            }
            // The plain characters up to the next one that needs a look of its own go in at once.
            qsizetype q = pos + 1;
            while (q < len) {
                const char16_t n = copy.at(q).unicode();
                if (IsDelimiter(n) || n == u'`' || n == u'\\')
                    break;
                ++q;
            }
            Extend(q);
            pos = q;
            continue;
        }
        if (c == u'-' && !InCommentOrLiteral() && EndsInExponent(WordSoFar()) && At(pos + 1) >= u'0' && At(pos + 1) <= u'9') {
            Extend(pos + 1);  // 2.5E-2 is one number
            ++pos;
            continue;
        }
        // The blank stands after the word it ends: it counts once that word is written.
        const bool blank = IsWhite(c) && !InCommentOrLiteral();
        // A tab inside a literal is data; elsewhere it counts as a blank.
        if (c == u'\t' && !InLiteral()) {
            c = u' ';
            copy[pos] = u' ';
        }
        dashAfterDash = c == u'-' && At(pos - 1) == u'-' && !InCommentOrLiteral() && !IsDashCommentAt(copy, pos - 1);
        const bool outside = !InCommentOrLiteral();
        const qsizetype at = pos;
        // The word is read in place: the text it stands in stays as it is while it is settled.
        if (wordEnd > wordStart)
            word.setRawData(copy.constData() + wordStart, wordEnd - wordStart);
        HandleDelimiter(c);
        if (outside)
            NoteDelimiter(c, at);
        if (blank)
            blankDropped = true;
        ClearWord();
        ++pos;
    }
    FlushPending();
    return out.Take();
}

void Formatter::HandleDelimiter(char16_t d)
{
    wordId = W::None;
    if (!InCommentOrLiteral() && !word.isEmpty()) {
        int index = -1;
        const QStringView w = word;
        wordPlain = std::all_of(w.begin(), w.end(), [](QChar c) { return IsNamePart(c.unicode()); });
        const char16_t first = Upper(w.front().unicode());
        // Keywords start with a letter: numbers, quoted names and variables need no look-up.
        wordKind = first >= u'A' && first <= u'Z' ? MySQLKeywordKind(word, &index) : TKeywordKind::None;
        wordId = WordId(word, index);
        wordStatementStart = AtStatementStart();
        if (wordStatementStart || (PrevWordIs(W::Row) && prevId2 == W::Each))
            statementFirst = wordId;
        wordKeyword = KeywordHere();
        NoteWord();
    }
    if (InCommentOrLiteral()) {
        if (kind != 0)
            InsideCommentOrLiteral(d);
        else if (!StoredProgramText(d))
            return;
    } else {
        if (kind == 0)
            StoredProgramWord(d);
        if (kind != 0)
            CaseBranch();
        StatementKeyword();
        if (kind != 0) {
            if (ClauseLayout(d))
                return;
        } else if (!StoredProgramText(d)) {
            return;
        }
    }
    UpdateStates(d);
}

void Formatter::InsideCommentOrLiteral(char16_t d)
{
    FlushPending();
    Out(word);
    if (virtualEnd)
        return;
    if (InLiteral()) {
        // Literal text is data: its line breaks and blanks stay exactly as written.
        Out(d);
        return;
    }
    if (d == u'\r' && At(pos + 1) == u'\n')
        return;
    if (d == u'\n' && inLine) {
        inLine = false;
        if (!NextIsClauseKeyword(pos + 1)) {
            Out(LineText(o.CommaPos == 0 ? u" " : u"", ContinuationIndent()));
            lineStart = indentWritten = false;
        } else {
            commentLineOpen = true;
        }
        return;
    }
    if (d == u'\n') {
        Out(LineText(ContinuationIndent()));
        lineStart = indentWritten = false;
        return;
    }
    Out(d);
}

void Formatter::StoredProgramWord(char16_t& d)
{
    if (word.isEmpty())
        return;
    auto is = [&](W id) { return wordId == id; };
    if (is(W::Create)) {
        NewLine();
        indent = 0;
        ResetBlockFlags();
        return;
    }
    if (is(W::Declare)) {
        declareSeen = true;
        NewLine();
        if (!outerLevel) {
            Out(IndentText());
            indent += o.Indent;
        }
        Written();
        BreakAfter();
        return;
    }
    if (is(W::Begin) || (is(W::Is) && indent == 0)) {
        if (is(W::Is) && cursorSeen) {
            cursorSeen = false;
            if (lineStart) {
                Out(IndentText());
                indentWritten = true;
            }
            return;
        }
        NewLine();
        if (outerLevel) {
            indent = 0;
            if (is(W::Begin))
                outerLevel = false;
        } else if (declareSeen) {
            indent -= o.Indent;
            Out(IndentText());
        } else {
            Out(IndentText());
        }
        declareSeen = false;
        Written();
        BreakAfter();
        indent += o.Indent;
        return;
    }
    if (is(W::Exception)) {
        exceptionSeen = true;
        firstHandler = true;
        NewLine();
        indent -= o.Indent;
        if (!indentWritten)
            Out(IndentText());
        Written();
        BreakAfter();
        indent += o.Indent;
        return;
    }
    if (is(W::End)) {
        NewLine();
        indent -= o.Indent;
        if (exceptionSeen && !firstHandler && !NextWordIs(pos, "IF") && !NextWordIs(pos, "LOOP"))
            indent -= o.Indent;
        Out(IndentText());
        Written();
        return;
    }
    if ((is(W::If) || is(W::Loop)) && TrimmedOutEndsWith("END")) {
        Written();
        qsizetype q = pos;
        while (At(q) == u' ')
            ++q;
        if (At(q) == u';') {
            Out(QStringLiteral(";"));
            copy[q] = u' ';
            pos = q;
            d = u' ';
            prev = Prev::Semicolon;
            caseAt.clear();
            caseUnknown = false;
            parenDepth = 0;
        }
        BreakAfter();
        return;
    }
    const bool loopAfterForOrWhile = is(W::Loop) && (forSeen || whileSeen);
    if (loopAfterForOrWhile || is(W::If) || is(W::Loop)) {
        if (loopAfterForOrWhile) {
            forSeen = whileSeen = false;
            if (lineStart) {
                Out(IndentText());
                indentWritten = true;
            }
        } else {
            NewLine();
            Out(IndentText());
            indentWritten = true;
        }
        word = WordCase(word, true);
        if (is(W::Loop)) {
            indent += o.Indent;
            if (!RestOfLineBlank(pos)) {
                Out(word);
                Out(kCrLf);
                Out(IndentText());
                lineStart = true;
                indentWritten = true;
                ClearWord();
            }
        }
        return;
    }
    if (is(W::Else) || is(W::Elsif)) {
        const bool isElse = is(W::Else);
        NewLine();
        indent -= o.Indent;
        if (!indentWritten)
            Out(IndentText());
        Written();
        if (isElse) {
            BreakAfter();
            indent += o.Indent;
        }
        return;
    }
    if (is(W::For)) {
        forSeen = true;
        return;
    }
    if (is(W::While)) {
        whileSeen = true;
        return;
    }
    if (is(W::Then)) {
        if (lineStart)
            Out(IndentText());
        Out(WordCase(word, true));
        indentWritten = false;
        ClearWord();
        indent += o.Indent;
        BreakAfter();
        return;
    }
    if (is(W::Cursor)) {
        cursorSeen = true;
        return;
    }
    if (is(W::When) && exceptionSeen) {
        if (firstHandler)
            firstHandler = false;
        else
            indent -= o.Indent;
    }
}

void Formatter::CaseBranch()
{
    const bool isEnd = wordId == W::End;
    if (word.isEmpty() || (!isEnd && wordId != W::When && wordId != W::Else))
        return;
    const int saved = indent;
    const bool intoPending = clause == 2 || clause == 6;
    if (intoPending) {
        if (!isEnd)
            indent += o.Indent;
        if (kind == 3)
            indent += 1;
    } else {
        indent += isEnd ? 1 : o.Indent + 1;
    }
    const QStringView lineBreak = LineText(ContinuationIndent());
    if (intoPending)
        Pend(lineBreak);
    else
        Out(lineBreak);
    indent = saved;
}

void Formatter::StatementKeyword()
{
    // Every branch below asks for one of the layout's words: the others (most words) leave at once.
    if (word.isEmpty() || wordId == W::None)
        return;
    auto is = [&](W id) { return wordId == id; };
    auto statementStart = [&](int newKind, int newClause) {
        FlushPending();
        kind = newKind;
        clause = newClause;
        if (!lineStart)
            Out(kCrLf);
        Out(IndentText());
        Out(PadKeyword(KeywordCase(word)));
        lineStart = indentWritten = false;
        ClearWord();
    };
    if (is(W::Select)) {
        FlushPending();
        kind = 1;
        clause = 1;
        if (!lineStart && !out.isEmpty())
            Out(kCrLf);
        if (!indentWritten && !out.isEmpty())
            Out(IndentText());
        Out(PadKeyword(KeywordCase(word)));
        innerParen = false;
        lineStart = indentWritten = false;
        ClearWord();
    } else if (is(W::From) && (kind == 1 || kind == 4)) {
        clause = 5;
        KeywordLine(word);
    } else if (is(W::Where)) {
        clause = 6;
        KeywordLine(word);
        between = false;
        pending.clear();
    } else if (is(W::And)) {
        clause = 6;
    } else if (is(W::Or) && (kind == 1 || kind == 3 || kind == 4)) {
        clause = 6;
    } else if (is(W::Group) && kind == 1 && NextIsBy(pos)) {
        // Only GROUP BY opens the clause: WITHIN GROUP and EXCLUDE GROUP are no clause.
        clause = 7;
        byPending = true;
        KeywordLine(QStringLiteral("GROUP BY"));
    } else if (is(W::Order) && kind == 1 && NextIsBy(pos)) {
        clause = 9;
        byPending = true;
        KeywordLine(QStringLiteral("ORDER BY"));
    } else if (is(W::By) && (kind == 1 || kind == 3) && (clause == 7 || clause == 9) && byPending) {
        ClearWord();
        byPending = false;
    } else if (is(W::Having) && kind == 1) {
        clause = 8;
        KeywordLine(word);
    } else if ((is(W::Right) || is(W::Left) || is(W::Inner) || is(W::Outer) || is(W::Join)) && kind == 1) {
        const bool isJoin = is(W::Join);
        FlushPending();
        if (join) {
            if (!out.endsWith(u' '))
                Out(QStringLiteral(" "));
            Out(KeywordCase(word) + (isJoin ? QStringLiteral(" ") : QString()));
            lineStart = indentWritten = false;
            ClearWord();
        } else {
            KeywordLine(word);
        }
        join = !isJoin;
    } else if (is(W::On) && join) {
        clause = 6;
        KeywordLine(word);
    } else if (is(W::Insert) && NextWordIs(pos, "INTO")) {
        FlushPending();
        kind = 2;
        clause = 3;
        if (!lineStart)
            Out(kCrLf);
        if (!indentWritten)
            Out(IndentText());
        Out(PadKeyword(KeywordCase(QStringLiteral("INSERT INTO"))));
        intoPending = true;
        listParen = false;
        lineStart = indentWritten = false;
        ClearWord();
    } else if (is(W::Into) && kind == 2 && intoPending) {
        intoPending = false;
        ClearWord();
    } else if (is(W::Values) && kind == 2) {
        statementStart(2, 4);
        listParen = false;
    } else if (is(W::Update) && !TrimmedOutEndsWith("FOR")) {
        statementStart(3, 5);
    } else if (is(W::Set) && kind == 3) {
        statementStart(3, 2);
        pending.clear();
    } else if (is(W::Delete)) {
        statementStart(4, 5);
    } else if (is(W::Union)) {
        kind = 1;
        clause = 1;
        KeywordLine(word);
    } else if (is(W::For) && (kind == 1 || kind == 3)) {
        statementStart(kind, clause);
    }
}

// Returns true when a trailing comment was copied and the scan position moved past it.
bool Formatter::ClauseLayout(char16_t d)
{
    switch (clause) {
    case 1: case 3: case 4: case 5: case 7: case 9:
        return ListClause(d);
    case 2:
        return SetClause(d);
    case 6: case 8:
        return ConditionClause(d);
    default:
        return false;
    }
}

bool Formatter::ListClause(char16_t d)
{
    if (!word.isEmpty()) {
        if (out.endsWith(u')'))
            Out(QStringLiteral(" "));
        Out(WordCase(word, true));
        lineStart = indentWritten = false;
    }
    switch (d) {
    case u',':
        return CommaLayout(true);
    case u'(':
        // The column list of INSERT INTO starts a line; a "(" right after a name that may be a
        // function (CAST(, now() stays where it is, as a blank there would change the call.
        if (clause == 3 && !(IsNamePart(At(pos - 1)) && CallsWith(out, u"("))) {
            Out(LineText(PadKeyword(u"       ")));
            lineStart = indentWritten = false;
        }
        Out(QStringLiteral("("));
        return false;
    case u')':
        Out(QStringLiteral(")"));
        if (clause == 3 && !RestOfLineBlank(pos + 1)) {
            Out(kCrLf);
            lineStart = true;
        }
        return false;
    case u' ':
        if (out.endsWith(u' ') || out.endsWith(u','))
            return false;
        if (innerParen || (!NextIsClauseKeyword(pos + 1) && !NextIsComma(pos + 1)))
            Out(QStringLiteral(" "));
        return false;
    case u'\n':
        if (NextIsComment(pos + 1) && !lineStart) {
            Out(LineText(o.CommaPos == 0 ? u" " : u"", ContinuationIndent()));
            lineStart = true;
            indentWritten = false;
        } else if (!(out.endsWith(u' ') || NextIsComma(pos + 1) || out.endsWith(u','))) {
            if (!NextIsClauseKeyword(pos + 1))
                Out(QStringLiteral(" "));
        }
        return false;
    case u'\r':
    case u';':
        return false;
    case u'*':
        Out(QStringLiteral("*"));
        return false;
    default:
        if ((d == u'-' || d == u'/' || d == u'#') && CopyTrailingComment(pos, QString()) != Trail::None)
            return true;
        Out(d);
        return false;
    }
}

bool Formatter::CommaLayout(bool listClause)
{
    const bool sameLine = listClause
        ? (innerParen && ((clause != 3 && clause != 4) || listParen)) || o.ItemReturn == 1
        : innerParen || o.ItemReturn == 1;
    if (sameLine) {
        Out(QStringLiteral(", "));
        return false;
    }
    if (o.CommaPos == 1) {
        Out(QStringLiteral(","));
        if (!NextIsComment(pos + 1)) {
            Out(LineText(ContinuationIndent()));
            lineStart = !listClause;
            indentWritten = false;
        }
        return false;
    }
    Out(LineText(ContinuationIndent(), u","));
    lineStart = indentWritten = false;
    return CopyTrailingComment(pos + 1, QString()) != Trail::None;
}

// No blank inside a compound operator such as <=, >=, <>, !=, := or ->.
static bool JoinsOperator(QStringView pendingText, char16_t d)
{
    if (d != u'<' && d != u'=' && d != u'>')
        return false;
    return EndsWithAnyOf(pendingText, u"<>=!:-");
}

void Formatter::JoinDelimiterToPending(char16_t d)
{
    // A "/" alone on its line is division to the server: it stays like any operator.
    if (IsWhite(d) || d == u';')
        return;
    const bool paren = d == u'(' || d == u')';
    bool blank = !(pending.isEmpty() || paren || pending.endsWith(u' ') || JoinsOperator(pending, d));
    if (clause == 2) {
        if ((d == u'*' && At(pos - 1) == u'/') || (d == u'-' && IsDashCommentAt(copy, pos - 1)))
            blank = false;
    } else if (EndsWithAnyOf(pending, u"(-/<>")) {
        blank = false;
    }
    if (blank)
        Pend(QStringLiteral(" "));
    Pend(QStringView(&d, 1));
}

bool Formatter::SetClause(char16_t d)
{
    if (!word.isEmpty()) {
        if (!(pending.isEmpty() || EndsWithAnyOf(pending, u" (-/<>")))
            Pend(QStringLiteral(" "));
        Pend(WordCase(word, true));
    }
    if (d == u',') {
        FlushPending();
        return CommaLayout(false);
    }
    if (d == u'\n' && NextIsComment(pos + 1)) {
        Pend(LineText(o.CommaPos == 0 ? u" " : u"", ContinuationIndent()));
        return false;
    }
    JoinDelimiterToPending(d);
    return false;
}

bool Formatter::ConditionClause(char16_t d)
{
    if (!word.isEmpty()) {
        const bool connector = wordId == W::And || wordId == W::Or;
        if (connector && between) {
            between = false;
            if (!pending.isEmpty() &&
                (Fuse(pending.back().unicode(), std::as_const(word).front().unicode()) || !(EndsWithAnyOf(pending, u"();") || innerParen)))
                Pend(QStringLiteral(" "));
            Pend(WordCase(word, true));
        } else if (connector) {
            FlushPending();
            const QString w = WordCase(word, true);
            Trail t = Trail::None;
            if (innerParen) {
                if (!out.endsWith(u' '))
                    Out(QStringLiteral(" "));
                Out(w + u' ');
            } else if (o.ItemReturn == 1) {
                Out(u' ' + w + u' ');
            } else if (o.AndPos == 0) {
                t = CopyTrailingComment(pos, word);
                if (t != Trail::LineEnd)
                    Out(LineText(PadKeyword(w)));
            } else {
                Out(u' ' + w);
                t = CopyTrailingComment(pos, QString());
                if (t != Trail::LineEnd && !NextIsComment(pos + 1))
                    Out(LineText(ContinuationIndent()));
            }
            lineStart = indentWritten = false;
            pending.clear();
            ClearWord();
            if (t != Trail::None)
                return true;
        } else if (wordId == W::Between) {
            between = true;
            if (!(pending.isEmpty() || pending.endsWith(u'(')))
                Pend(QStringLiteral(" "));
            Pend(WordCase(word, true));
        } else {
            if (!(pending.isEmpty() || EndsWithAnyOf(pending, u"()")))
                Pend(QStringLiteral(" "));
            Pend(WordCase(word, true));
        }
    }
    if (d == u'\n' && NextIsComment(pos + 1)) {
        Pend(LineText(o.CommaPos == 0 ? u" " : u"", ContinuationIndent()));
        return false;
    }
    JoinDelimiterToPending(d);
    return false;
}

// Returns false when the delimiter was dropped outright (a blank at the start of a line).
bool Formatter::StoredProgramText(char16_t d)
{
    if (InLiteral()) {
        Out(word);
        if (!virtualEnd)
            Out(d);
        indentWritten = false;
        return true;
    }
    if (lineStart && !out.isEmpty() && d == u' ' && word.isEmpty())
        return false;
    if (lineStart && !indentWritten) {
        const bool lineEnd = d == u'\r' || d == u'\n' || (d == u';' && AloneOnLine(pos));
        if (!word.isEmpty() || !lineEnd) {
            Out(IndentText());
            indentWritten = true;
        }
    }
    if (!word.isEmpty()) {
        Out(WordCase(word, true));
        indentWritten = false;
    }
    if (virtualEnd)
        return true;
    const bool skip = (d == u' ' && indentWritten) || (out.isEmpty() && IsWhite(d));
    if (!skip) {
        Out(d);
        indentWritten = false;
    }
    return true;
}

void Formatter::UpdateStates(char16_t d)
{
    const char16_t before = At(pos - 1);
    const bool literal = InLiteral();
    // The server reads "#" like "-- ": both comment out the rest of the line.
    if (((d == u'-' && IsDashCommentAt(copy, pos - 1)) || d == u'#') && !inBlock && !literal)
        inLine = true;
    // "x*/*c*/2" is x, "*" and a comment: only the "/" that closed a comment opens none.
    if (d == u'*' && before == u'/' && !inLine && !literal && !inBlock && pos - 1 != blockClosedAt) {
        inBlock = true;
        blockOpenedAt = pos;
    } else if (d == u'/' && before == u'*' && inBlock && pos - 1 > blockOpenedAt) {
        inBlock = false;
        blockClosedAt = pos;
    }
    const bool outside = !inBlock && !inLine && !literal;
    if (outside && d == u'(') {
        if ((clause == 3 || clause == 4) && !listParen)
            listParen = true;
        else
            innerParen = true;
    } else if (outside && d == u')') {
        innerParen = false;
    }
    if (d == u'\'' && !inBlock && !inLine && !inDouble)
        inSingle = !inSingle;
    else if (d == u'"' && !inBlock && !inLine && !inSingle)
        inDouble = !inDouble;
    if (kind != 0 && d == u';' && outside) {
        FlushPending();
        if (AloneOnLine(pos)) {
            qsizetype e = out.size();
            while (e > 0 && IsWhite(out[e - 1].unicode()))
                --e;
            out.truncate(e);
            commentLineOpen = false;
            Out(kCrLf + u';');
        } else {
            Out(QStringLiteral(";"));
        }
        kind = 0;
        lineStart = indentWritten = false;
        cursorSeen = false;
    } else if (kind == 0) {
        // CR LF, and the plain LF of text written on this platform, end a line.
        if (d == u'\n') {
            lineStart = true;
            inLine = false;
        } else {
            lineStart = false;
        }
    }
}

}  // namespace

namespace {

// Whether some line starts, after blanks, with "delimiter" or its short form "\\d": only then can
// a script change its delimiter, and only then is it cut before it is laid out.
bool MayHoldDelimiterCommand(QStringView s)
{
    static const QLatin1String keyword("delimiter");
    const qsizetype n = s.size();
    for (qsizetype p = 0; p < n;) {
        while (p < n && (s[p] == u' ' || s[p] == u'\t'))
            ++p;
        if (p + 1 < n && ((s[p] == u'\\' && s[p + 1] == u'd') ||
                          ((s[p] == u'd' || s[p] == u'D') && s.mid(p).startsWith(keyword, Qt::CaseInsensitive))))
            return true;
        p = s.indexOf(u'\n', p);
        if (p < 0)
            break;
        ++p;
    }
    return false;
}

// A script with DELIMITER lines, cut by the SQL window's own splitter (so a command after
// comment lines, indented or in its short form is one here too): the command lines stay as
// written on lines of their own, what runs with ";" is laid out as one text and every statement
// ended by another delimiter on its own, followed by its delimiter.
QString FormatScript(const QString& text, const TFormatOption& option)
{
    QString out;
    const auto endLine = [&] {
        qsizetype e = out.size();
        while (e > 0 && (out[e - 1] == u' ' || out[e - 1] == u'\t'))
            --e;
        out.truncate(e);
        if (!out.isEmpty() && !out.endsWith(u'\n'))
            out += QStringLiteral("\r\n");
    };
    const auto lay = [&](qsizetype from, qsizetype to) {
        const QString part = text.mid(from, to - from);
        if (part.trimmed().isEmpty())
            return false;
        Formatter f(part, option);
        out += f.Run();
        if (f.EndsInLineComment())
            out += QStringLiteral("\r\n");
        return true;
    };
    const QStringView s(text);
    const qsizetype n = s.size();
    db::ScriptSplitter splitter(s);
    // The formatter lays out SQL: the client's other commands are text to it.
    splitter.setCommands(db::ScriptSplitter::Commands::DelimiterOnly);
    db::ScriptStatement step;
    qsizetype runStart = 0;  // where the text that runs with ";" began
    qsizetype from = 0;      // where the step began
    for (QString delimiter = splitter.delimiter(); splitter.next(step); delimiter = splitter.delimiter()) {
        const qsizetype to = splitter.position();
        const bool semicolon = delimiter == QLatin1String(";");
        if (step.delimiterCommand()) {
            // The command is the step's last line; comments before it are laid out before it.
            const qsizetype line = s.lastIndexOf(u'\n', to - 1) + 1;
            if (lay(semicolon ? runStart : from, line))
                endLine();
            endLine();
            out += s.mid(line, to - line);
            if (out.endsWith(u'\r'))
                out.chop(1);
            out += QStringLiteral("\r\n");
            from = runStart = to;
            continue;
        }
        if (!semicolon) {
            const qsizetype end = to - step.delimiter.size();
            lay(from, end);
            if (!step.delimiter.isEmpty()) {
                // The delimiter keeps its own line, or its distance, from the statement.
                qsizetype b = end;
                while (b > from && s[b - 1].unicode() <= u' ')
                    --b;
                if (s.mid(b, end - b).contains(u'\n'))
                    endLine();
                else if (b < end && !out.endsWith(u' '))
                    out += u' ';
                out += step.delimiter;
                out += QStringLiteral("\r\n");
            }
            runStart = to;
        }
        from = to;
    }
    // What follows the last step is blanks and comments, or text that runs with ";".
    lay(splitter.delimiter() == QLatin1String(";") ? runStart : from, n);
    return out;
}

}  // namespace

QString FormatSQL(const QString& Text, const TFormatOption& Option)
{
    if (MayHoldDelimiterCommand(Text))
        return FormatScript(Text, Option);
    return Formatter(Text, Option).Run();
}
