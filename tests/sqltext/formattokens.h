#pragma once

// Whether formatting changed what the server reads: a reading of SQL text as the server's lexer
// sees it, written on its own so that it shares nothing with the formatter, and a maker of
// statements from a seed that holds every literal and comment form. Used by the format tests and
// by the fuzz driver.

#include "sqltext/vlformat.h"

#include "sqltext/formatoption.h"

#include <QSet>
#include <QStringList>

#include <random>
#include <string>
#include <vector>

namespace formattokens {

// --- The server's reading, written here on its own so that it shares nothing with the
// formatter: default sql_mode (backslash escapes, double quotes delimit strings). A comment the
// server runs as SQL ("/*!50001 … */", MariaDB's "/*M!100100 … */") gives its opening and its
// "*/" as tokens and its text as the tokens between them, so that nothing moves across it.

enum class Kind { Word, Number, Quoted, Operator, Hex };

struct Token {
    Kind kind;
    QString text;
    qsizetype pos = 0;  // where it starts in the text
};

inline bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

inline bool IsIdentChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
           c == u'$' || c >= 0x80;
}

inline bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

inline bool IsHexDigit(char16_t c)
{
    return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The end of the quoted text that starts at i (its opening quote), or n when it is not closed.
inline qsizetype QuoteEnd(const QString& s, qsizetype i)
{
    const qsizetype n = s.size();
    const QChar c = s[i];
    qsizetype j = i + 1;
    while (j < n) {
        if (s[j] == u'\\' && c != u'`') {
            j += 2;
        } else if (s[j] == c) {
            if (j + 1 >= n || s[j + 1] != c)
                return j + 1;
            j += 2;
        } else {
            ++j;
        }
    }
    return n;
}

inline std::vector<Token> ServerTokens(const QString& s)
{
    std::vector<Token> tokens;
    const qsizetype n = s.size();
    const auto at = [&](qsizetype i) -> char16_t { return i < n ? s[i].unicode() : 0; };
    qsizetype i = 0;
    bool runComment = false;
    while (i < n) {
        const char16_t c = at(i);
        if (IsBlank(c)) {
            ++i;
            continue;
        }
        // "#" and "-- " comments end at LF only; a lone CR does not end them. "--" is a comment
        // only before a blank, a control character or the end.
        const bool dashComment = c == u'-' && at(i + 1) == u'-' &&
                                 (i + 2 >= n || at(i + 2) <= 0x20 || at(i + 2) == 0x7f);
        if (c == u'#' || dashComment) {
            while (i < n && at(i) != u'\n')
                ++i;
            continue;
        }
        if (runComment && c == u'*' && at(i + 1) == u'/') {
            tokens.push_back({Kind::Operator, QStringLiteral("*/"), i});
            runComment = false;
            i += 2;
            continue;
        }
        if (c == u'/' && at(i + 1) == u'*') {
            const qsizetype bang = at(i + 2) == u'M' ? i + 3 : i + 2;
            if (at(bang) == u'!' && !runComment) {
                qsizetype j = bang + 1;
                while (IsDigit(at(j)))
                    ++j;
                tokens.push_back({Kind::Operator, s.mid(i, j - i), i});
                runComment = true;
                i = j;
                continue;
            }
            const qsizetype end = s.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        // x'41', b'01', N'abc' and _utf8mb4'abc' are one literal each.
        const bool prefixed = (c == u'x' || c == u'X' || c == u'b' || c == u'B' || c == u'n' || c == u'N') &&
                              at(i + 1) == u'\'';
        if (c == u'\'' || c == u'"' || c == u'`' || prefixed) {
            const qsizetype j = QuoteEnd(s, prefixed ? i + 1 : i);
            tokens.push_back({Kind::Quoted, s.mid(i, j - i), i});
            i = j;
            continue;
        }
        // 0x41 and 0b01 with their prefix in lower case; digits and letters after them make a name.
        if (c == u'0' && (at(i + 1) == u'x' || at(i + 1) == u'b')) {
            const bool hex = at(i + 1) == u'x';
            qsizetype j = i + 2;
            while (hex ? IsHexDigit(at(j)) : (at(j) == u'0' || at(j) == u'1'))
                ++j;
            if (j > i + 2 && !IsIdentChar(at(j))) {
                tokens.push_back({Kind::Hex, s.mid(i, j - i), i});
                i = j;
                continue;
            }
        }
        if (IsDigit(c) || (c == u'.' && IsDigit(at(i + 1)))) {
            qsizetype j = i;
            while (IsDigit(at(j)))
                ++j;
            if (at(j) == u'.' && IsDigit(at(j + 1))) {
                ++j;
                while (IsDigit(at(j)))
                    ++j;
            }
            if ((at(j) == u'e' || at(j) == u'E') &&
                (IsDigit(at(j + 1)) || ((at(j + 1) == u'+' || at(j + 1) == u'-') && IsDigit(at(j + 2))))) {
                j += 2;
                while (IsDigit(at(j)))
                    ++j;
            }
            if (IsIdentChar(at(j))) {  // "1abc" is a name
                while (IsIdentChar(at(j)))
                    ++j;
                tokens.push_back({Kind::Word, s.mid(i, j - i), i});
            } else {
                tokens.push_back({Kind::Number, s.mid(i, j - i), i});
            }
            i = j;
            continue;
        }
        if (IsIdentChar(c)) {
            qsizetype j = i;
            while (IsIdentChar(at(j)))
                ++j;
            if (c == u'_' && j > i + 1 && (at(j) == u'\'' || at(j) == u'"')) {
                j = QuoteEnd(s, j);  // a character set introducer and its string
                tokens.push_back({Kind::Quoted, s.mid(i, j - i), i});
                i = j;
                continue;
            }
            tokens.push_back({Kind::Word, s.mid(i, j - i), i});
            i = j;
            continue;
        }
        static const char* const kOperators[] = {"<=>", "->>", "<=", ">=", "<>", "!=", ":=", "||",
                                                 "&&", "<<", ">>", "->"};
        qsizetype length = 1;
        for (const char* op : kOperators) {
            if (QStringView(s).mid(i).startsWith(QLatin1String(op))) {
                length = qsizetype(qstrlen(op));
                break;
            }
        }
        tokens.push_back({Kind::Operator, s.mid(i, length), i});
        i += length;
    }
    return tokens;
}

// The words of the keyword list that MariaDB 10.11 refuses as a name wherever one can stand (read
// from the server: a table, an alias, a column definition): keywords wherever they stand. A word
// a comment or quote of a generated statement happens to set free may be one of them.
inline const QSet<QString>& ServerReservedWords()
{
    static const QSet<QString> words = {
    "ACCESSIBLE", "ADD", "ALL", "ALTER", "ANALYZE", "AND", "AS", "ASC", "ASENSITIVE", "BEFORE",
    "BETWEEN", "BIGINT", "BINARY", "BLOB", "BOTH", "BY", "CALL", "CASCADE", "CASE", "CHANGE", "CHAR",
    "CHARACTER", "CHECK", "COLLATE", "COLUMN", "CONDITION", "CONSTRAINT", "CONTINUE", "CONVERT",
    "CREATE", "CROSS", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP", "CURRENT_USER", "CURSOR",
    "DATABASES", "DAY_HOUR", "DAY_MICROSECOND", "DAY_MINUTE", "DAY_SECOND", "DEC", "DECIMAL", "DECLARE",
    "DEFAULT", "DELAYED", "DELETE", "DESC", "DESCRIBE", "DETERMINISTIC", "DISTINCT", "DISTINCTROW",
    "DIV", "DOUBLE", "DROP", "DUAL", "EACH", "ELSE", "ELSEIF", "ENCLOSED", "ESCAPED", "EXCEPT",
    "EXISTS", "EXIT", "EXPLAIN", "FALSE", "FETCH", "FLOAT", "FLOAT4", "FLOAT8", "FOR", "FORCE",
    "FOREIGN", "FROM", "FULLTEXT", "GRANT", "GROUP", "HAVING", "HIGH_PRIORITY", "HOUR_MICROSECOND",
    "HOUR_MINUTE", "HOUR_SECOND", "IF", "IGNORE", "IN", "INDEX", "INFILE", "INNER", "INOUT",
    "INSENSITIVE", "INSERT", "INT", "INT1", "INT2", "INT3", "INT4", "INT8", "INTEGER", "INTERSECT",
    "INTERVAL", "INTO", "IS", "ITERATE", "JOIN", "KEY", "KEYS", "KILL", "LEADING", "LEAVE", "LEFT",
    "LIKE", "LIMIT", "LINEAR", "LINES", "LOAD", "LOCALTIME", "LOCALTIMESTAMP", "LOCK", "LONG",
    "LONGBLOB", "LONGTEXT", "LOOP", "LOW_PRIORITY", "MASTER_SSL_VERIFY_SERVER_CERT", "MATCH",
    "MAXVALUE", "MEDIUMBLOB", "MEDIUMINT", "MEDIUMTEXT", "MIDDLEINT", "MINUTE_MICROSECOND",
    "MINUTE_SECOND", "MOD", "MODIFIES", "NATURAL", "NOT", "NO_WRITE_TO_BINLOG", "NULL", "NUMERIC",
    "OFFSET", "ON", "OPTIMIZE", "OPTIONALLY", "OR", "ORDER", "OUT", "OUTER", "OUTFILE", "OVER",
    "PARTITION", "PRECISION", "PRIMARY", "PROCEDURE", "PURGE", "RANGE", "READ", "READS", "READ_WRITE",
    "REAL", "RECURSIVE", "REFERENCES", "REGEXP", "RELEASE", "RENAME", "REPEAT", "REPLACE", "REQUIRE",
    "RESIGNAL", "RESTRICT", "RETURN", "RETURNING", "REVOKE", "RIGHT", "RLIKE", "ROWS", "ROW_NUMBER",
    "SCHEMAS", "SECOND_MICROSECOND", "SELECT", "SENSITIVE", "SEPARATOR", "SET", "SHOW", "SIGNAL",
    "SMALLINT", "SPATIAL", "SPECIFIC", "SQL", "SQLEXCEPTION", "SQLSTATE", "SQLWARNING",
    "SQL_BIG_RESULT", "SQL_CALC_FOUND_ROWS", "SQL_SMALL_RESULT", "SSL", "STARTING", "STATS_AUTO_RECALC",
    "STATS_PERSISTENT", "STATS_SAMPLE_PAGES", "STRAIGHT_JOIN", "TABLE", "TERMINATED", "THEN",
    "TINYBLOB", "TINYINT", "TINYTEXT", "TO", "TRAILING", "TRIGGER", "TRUE", "UNDO", "UNION", "UNIQUE",
    "UNLOCK", "UNSIGNED", "UPDATE", "USAGE", "USE", "USING", "UTC_DATE", "UTC_TIME", "UTC_TIMESTAMP",
    "VALUES", "VARBINARY", "VARCHAR", "VARCHARACTER", "VARYING", "WHEN", "WHERE", "WHILE", "WITH",
    "WRITE", "XOR", "YEAR_MONTH", "ZEROFILL",
    };
    return words;
}

// Which words may change their letter case: the words the caller knows to be keywords where
// they stand (upper case), the server's reserved words, and with the names' case setting every
// word.
struct CaseRule {
    QSet<QString> keywords;      // words that are keywords wherever they stand in the text
    QSet<qsizetype> keywordAt;   // where in the text a keyword starts
    bool namesChangeCase = false;

    bool MayChange(const Token& word) const
    {
        const QString upper = word.text.toUpper();
        return namesChangeCase || keywordAt.contains(word.pos) || keywords.contains(upper) ||
               ServerReservedWords().contains(upper);
    }
};

inline bool SameToken(const Token& a, const Token& b, const CaseRule& rule)
{
    if (a.kind != b.kind)
        return false;
    if (a.text == b.text)
        return true;
    // With the names' case setting, the letters of a literal's prefix and a hexadecimal number's
    // digits may change case; nothing else of a literal or number ever does.
    if (!rule.namesChangeCase)
        return a.kind == Kind::Word && a.text.compare(b.text, Qt::CaseInsensitive) == 0 && rule.MayChange(a);
    if (a.kind == Kind::Hex)
        return a.text.left(2) == b.text.left(2) && a.text.compare(b.text, Qt::CaseInsensitive) == 0;
    if (a.kind == Kind::Quoted) {
        const auto quoteAt = [](const QString& t) {
            for (qsizetype k = 0; k < t.size(); ++k)
                if (t[k] == u'\'' || t[k] == u'"' || t[k] == u'`')
                    return k;
            return t.size();
        };
        const qsizetype qa = quoteAt(a.text);
        return qa > 0 && qa == quoteAt(b.text) && a.text.left(qa).compare(b.text.left(qa), Qt::CaseInsensitive) == 0 &&
               a.text.mid(qa) == b.text.mid(qa);
    }
    return (a.kind == Kind::Word || a.kind == Kind::Number) && a.text.compare(b.text, Qt::CaseInsensitive) == 0;
}

inline QString Shown(const QString& s)
{
    QString r = s;
    r.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n\n"));
    return r;
}

// Empty when the two texts read alike; else where they part.
inline std::string Difference(const QString& before, const QString& after, const CaseRule& rule)
{
    const std::vector<Token> a = ServerTokens(before);
    const std::vector<Token> b = ServerTokens(after);
    const size_t common = std::min(a.size(), b.size());
    size_t k = 0;
    while (k < common && SameToken(a[k], b[k], rule))
        ++k;
    if (k == a.size() && k == b.size())
        return {};
    const auto near = [](const std::vector<Token>& t, size_t k) {
        QStringList l;
        for (size_t j = k >= 3 ? k - 3 : 0; j < std::min(t.size(), k + 3); ++j)
            l << (j == k ? QStringLiteral("[[") + t[j].text + QStringLiteral("]]") : t[j].text);
        return l.join(QLatin1Char(' '));
    };
    return QStringLiteral("token %1: %2  <>  %3\n--- input:\n%4\n--- output:\n%5\n")
        .arg(k)
        .arg(near(a, k), near(b, k), Shown(before), Shown(after))
        .toStdString();
}

// --- Statements made from a seed: joins, literals with quotes, line breaks and backslashes,
// all three comment kinds, backtick names, numbers and operators, with random blanks and line
// ends between the tokens.

class StatementMaker {
public:
    explicit StatementMaker(unsigned seed) : m_rng(seed) {}

    QString Script()
    {
        m_text.clear();
        m_keywordAt.clear();
        const int count = 1 + Pick(3);
        // Some scripts are the body of a stored program: its block words have a layout of their own.
        const bool block = Chance(20);
        // A stored program is one statement to the server, so scripts for the mysql client set
        // another delimiter around it; some plain scripts do it too.
        const bool delimiter = block ? Chance(70) : Chance(5);
        const QString end = delimiter ? QStringLiteral("$$") : QStringLiteral(";");
        if (delimiter) {
            if (Chance(30)) {
                Statement();
                Add(QStringLiteral(";"));
                Flush();
                m_text += (Chance(50) ? QStringLiteral(" -- c") : QString()) + LineEnd();
            }
            DelimiterLine("$$");
        }
        const qsizetype first = m_text.size();
        const auto part = [&] {
            if (m_text.size() > first)
                m_text += Separator();
            Flush();
        };
        if (block) {
            if (delimiter) {
                Kw("CREATE");
                Kw("PROCEDURE");
                AddName(QStringLiteral("p"));
                Add(QStringLiteral("("));
                Add(QStringLiteral(")"));
            }
            Kw("BEGIN");
            if (Chance(50)) {
                Kw("DECLARE");
                AddName(QStringLiteral("x"));
                Kw("INT");
                Add(QStringLiteral(";"));
            }
            part();
        }
        for (int i = 0; i < count; ++i) {
            const bool branch = block && Chance(40);
            if (branch) {
                Kw("IF");
                Condition(1);
                Kw("THEN");
            }
            Statement();
            if (block)
                Add(QStringLiteral(";"));
            else if (i + 1 < count || Chance(50) || delimiter)
                Add(end);
            if (branch) {
                Kw("END");
                Kw("IF");
                Add(QStringLiteral(";"));
            }
            part();
        }
        if (block) {
            Kw("END");
            if (delimiter)
                Add(end);
            part();
        }
        if (delimiter) {
            m_text += LineEnd();
            DelimiterLine(";");
            if (Chance(50)) {
                Statement();
                Flush();
            }
        }
        return m_text;
    }

    /// How the last script's words may change case: where it wrote a keyword.
    CaseRule Rule(bool namesChangeCase) const
    {
        CaseRule rule;
        rule.keywordAt = m_keywordAt;
        rule.namesChangeCase = namesChangeCase;
        return rule;
    }

private:
    int Pick(int n) { return int(m_rng() % unsigned(n)); }
    bool Chance(int percent) { return Pick(100) < percent; }
    template <size_t N>
    QString OneOf(const char* const (&items)[N])
    {
        return QString::fromUtf8(items[Pick(int(N))]);
    }

    QString LineEnd() { return Chance(50) ? QStringLiteral("\n") : QStringLiteral("\r\n"); }

    // The client's command that sets the delimiter, which it also reads after comment lines,
    // indented and in its short form.
    void DelimiterLine(const char* delimiter)
    {
        static const char* const kCommentLines[] = {"-- routines", "# next", "/* a\n   block */"};
        if (Chance(30))
            m_text += OneOf(kCommentLines) + LineEnd();
        if (Chance(20))
            m_text += QStringLiteral("  ");
        if (Chance(15)) {
            m_text += QStringLiteral("\\d");
        } else {
            Kw("DELIMITER");
            Flush();
        }
        m_text += QLatin1Char(' ') + QString::fromLatin1(delimiter) + LineEnd();
    }

    QString Separator()
    {
        const int r = Pick(100);
        if (r < 60)
            return QStringLiteral(" ");
        if (r < 66)
            return QStringLiteral("  ");
        if (r < 70)
            return QStringLiteral("\t");
        if (r < 80)
            return LineEnd();
        if (r < 84)
            return QStringLiteral(" /* note, (x) 'q' */ ");
        if (r < 88)
            return QStringLiteral(" -- note 'q' select") + LineEnd();
        if (r < 92)
            return QStringLiteral(" # note; from") + LineEnd();
        if (r < 94)
            return LineEnd() + QStringLiteral("/* two") + LineEnd() + QStringLiteral("   lines */") + LineEnd();
        if (r < 95)
            return QStringLiteral(" # ends at a lone CR\rwhere ") + LineEnd();
        if (r < 96)
            return QStringLiteral(" -- ends at a lone CR\rand x ") + LineEnd();
        if (r < 97)
            return Chance(50) ? QStringLiteral("--\t'q'") + LineEnd() : QStringLiteral("--") + LineEnd();
        if (r < 99)
            return RunComment();
        return QStringLiteral(" ") + LineEnd() + QStringLiteral("  ");
    }

    // A comment the server runs as SQL, right against its neighbours or apart from them.
    QString RunComment()
    {
        static const char* const kRun[] = {"/*!50001 SQL_NO_CACHE */", "/*!*/", "/*!40101 a = 'x*/' OR*/",
                                           "/*M!100100 -1 */", "/*!50001 or b --1*/", "/*M! and c*/"};
        const QString run = OneOf(kRun);
        switch (Pick(3)) {
        case 0:
            return run;
        case 1:
            return QStringLiteral(" ") + run;
        default:
            return QStringLiteral(" ") + run + LineEnd();
        }
    }

    // Writes the tokens made since the last call after the script's text, noting where keywords stand.
    void Flush()
    {
        for (int i = 0; i < m_tokens.size(); ++i) {
            const QString& t = m_tokens[i];
            if (i > 0) {
                const QString& prev = m_tokens[i - 1];
                // Punctuation may stand right against its neighbours.
                static const QSet<QString> kTightOperators = {"&", "|", "^", "*", "+", "%", "=", "<", ">"};
                // Two minuses against each other: a blank after them would make "-- " a comment
                // that swallows the rest of the line, and with it the statement as made.
                const bool afterDashes = prev == QLatin1String("-u") && m_text.endsWith(QLatin1String("--"));
                // count(*) calls the function, count (*) one of the database's.
                const bool tight =
                    afterDashes ||
                    ((t == QLatin1String(",") || t == QLatin1String(")") || t == QLatin1String(";") ||
                      t == QLatin1String("(") || t == QLatin1String("$$") || prev == QLatin1String("(") ||
                      t == QLatin1String(".") || prev == QLatin1String(".") || prev == QLatin1String("-u") ||
                      kTightOperators.contains(t) || kTightOperators.contains(prev)) &&
                     Chance(60));
                if (t == QLatin1String(".") || prev == QLatin1String("."))
                    ;  // a qualified name stays one piece
                else if (prev == QLatin1String("*") && Chance(20))
                    m_text += QStringLiteral("/* c */");  // "*/*": the comment opens after the star
                else if (!tight)
                    m_text += Separator();
            }
            if (m_keyword[i])
                m_keywordAt.insert(m_text.size());
            m_text += t == QLatin1String("-u") ? QStringLiteral("-") : t;
        }
        m_tokens.clear();
        m_keyword.clear();
    }

    QString Keyword(const char* word)
    {
        QString w = QString::fromLatin1(word);
        switch (Pick(3)) {
        case 0:
            return w.toLower();
        case 1:
            return w.toUpper();
        default:
            return w.left(1).toUpper() + w.mid(1).toLower();
        }
    }

    void Add(const QString& t)
    {
        m_tokens << t;
        m_keyword << false;
    }
    void Kw(const char* w)
    {
        m_tokens << Keyword(w);
        m_keyword << true;
    }
    void AddName(const QString& n) { Add(n); }

    // Names include words that are keywords elsewhere but not reserved: as names they are the
    // server's exact names and keep their case.
    QString Name()
    {
        static const char* const kNames[] = {"t", "u", "id", "v", "name", "a", "b", "c1", "x_y", "grp", "日本",
                                             "`a b`", "`x``y`", "`select`", "`t#1`", "`c--d`", "`From`",
                                             "`'q'`", "`/*c*/`", "log", "Log", "user", "status", "new", "old",
                                             "initial", "end", "Begin", "data", "text", "date", "view", "comment",
                                             "0X1F", "1e"};
        return OneOf(kNames);
    }

    void Column()
    {
        if (Chance(30)) {
            Add(Name());
            Add(QStringLiteral("."));
        }
        Add(Name());
    }

    QString Number()
    {
        static const char* const kNumbers[] = {"1", "42", "0", "3.14", "1e3", "2.5E-2", ".5", "007", "100000", "1e-3"};
        return OneOf(kNumbers);
    }

    QString Literal()
    {
        static const char* const kPieces[] = {"it", "''", "\\'", "\\\\", "\n", "\r\n", "\r", "  lead", "\t",
                                              "--", "#", "/*", ",", "(", "x y", "select", "\"", "`", "ok",
                                              " ", "\\n", "日本語"};
        const QChar quote = Chance(80) ? QLatin1Char('\'') : QLatin1Char('"');
        QString body;
        const int pieces = Pick(5);
        for (int i = 0; i < pieces; ++i) {
            QString p = OneOf(kPieces);
            if (quote == QLatin1Char('"')) {
                if (p == QLatin1String("''"))
                    p = QStringLiteral("\"\"");
                else if (p == QLatin1String("\""))
                    p = QStringLiteral("\\\"");
            } else if (p == QLatin1String("\"")) {
                p = QStringLiteral("\"");
            }
            body += p;
        }
        return quote + body + quote;
    }

    // Literals the server reads as one token from a prefix and a quoted text, and numbers in
    // hexadecimal and binary.
    QString PrefixedLiteral()
    {
        static const char* const kLiterals[] = {"x'41'", "X'4a6B'", "x''", "b'0101'", "B'1'", "0x41", "0x4aF",
                                                "0b01", "N'abc'", "n'it''s'", "N'--1'", "_utf8mb4'日本'",
                                                "_latin1\"x\"", "_binary'a\\'b'", "_UTF8MB4'Ab'", "0x1F", "X'1F'"};
        return OneOf(kLiterals);
    }

    // User and system variables, quoted or not.
    QString Variable()
    {
        static const char* const kVariables[] = {"@a", "@'q v'", "@\"x\"", "@`a b`", "@@sql_mode", "@Log"};
        return OneOf(kVariables);
    }

    void Value()
    {
        const int r = Pick(13);
        if (r == 12) {
            Add(Variable());
        } else if (r >= 10) {
            Add(PrefixedLiteral());
        } else if (r < 3) {
            Add(Number());
        } else if (r < 6) {
            Add(Literal());
            if (Chance(20))
                Add(Literal());  // adjacent literals are one string to the server
        } else if (r < 7) {
            Kw("NULL");
        } else {
            Column();
        }
    }

    // Tokens written in a line: upper-case words are keywords, "c" a column, anything else as it is.
    void Tokens(const char* line)
    {
        for (const QString& t : QString::fromLatin1(line).split(u' ')) {
            if (t == QLatin1String("c"))
                Column();
            else if (t.front().isUpper())
                Kw(t.toLatin1().constData());
            else
                Add(t);
        }
    }

    // Window and ordered-set functions: GROUP and ORDER there are no clauses of the statement.
    void Window()
    {
        switch (Pick(4)) {
        case 0:
            AddName(QStringLiteral("percentile_cont"));
            Tokens("( 0.5 ) WITHIN GROUP ( ORDER BY c ) OVER ( PARTITION BY c )");
            return;
        case 1:
            AddName(QStringLiteral("sum"));
            Tokens("( c ) OVER ( PARTITION BY c ORDER BY c ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW "
                   "EXCLUDE GROUP )");
            return;
        case 2:
            AddName(QStringLiteral("group_concat"));
            Tokens("( c ORDER BY c SEPARATOR ',' )");
            return;
        default:
            AddName(QStringLiteral("row_number"));
            Tokens("( ) OVER ( ORDER BY c )");
            return;
        }
    }

    void Expression(int depth)
    {
        const int r = depth > 2 ? 0 : Pick(13);
        switch (r) {
        case 0: case 1: case 2: case 3:
            Value();
            return;
        case 4: {
            static const char* const kOps[] = {"+", "-", "*", "/", "%", "||", "&&", "<<", ">>", "DIV", "MOD",
                                               "&", "|", "^"};
            Expression(depth + 1);
            const QString op = OneOf(kOps);
            if (op == QLatin1String("DIV") || op == QLatin1String("MOD"))
                Kw(op.toLatin1().constData());
            else
                Add(op);
            Expression(depth + 1);
            return;
        }
        case 5:
            // A minus right before a number or another minus: "--1" is no comment.
            Add(QStringLiteral("-u"));
            if (Chance(40))
                Add(QStringLiteral("-u"));
            Chance(70) ? Add(Number()) : Column();
            return;
        case 6: {
            static const char* const kFunctions[] = {"concat", "coalesce", "ifnull", "substr", "count", "max"};
            AddName(OneOf(kFunctions));
            Add(QStringLiteral("("));
            Expression(depth + 1);
            if (Chance(60)) {
                Add(QStringLiteral(","));
                Expression(depth + 1);
            }
            Add(QStringLiteral(")"));
            return;
        }
        case 7:
            Add(QStringLiteral("("));
            Expression(depth + 1);
            Add(QStringLiteral(")"));
            return;
        case 8:
            Kw("CASE");
            Kw("WHEN");
            Condition(depth + 1);
            Kw("THEN");
            Expression(depth + 1);
            if (Chance(50)) {
                Kw("ELSE");
                Expression(depth + 1);
            }
            Kw("END");
            return;
        case 9:
            Add(QStringLiteral("("));
            Select(depth + 1);
            Add(QStringLiteral(")"));
            return;
        case 12:
            Window();
            return;
        default:
            Column();
            return;
        }
    }

    void Condition(int depth)
    {
        const int r = depth > 2 ? 0 : Pick(10);
        switch (r) {
        case 0: case 1: case 2: {
            static const char* const kCompare[] = {"=", "<>", "!=", "<=>", "<", "<=", ">", ">="};
            Expression(depth + 1);
            Add(OneOf(kCompare));
            Expression(depth + 1);
            return;
        }
        case 3: case 4:
            Condition(depth + 1);
            Kw(Chance(50) ? "AND" : "OR");
            Condition(depth + 1);
            return;
        case 5:
            Column();
            Kw("IS");
            if (Chance(50))
                Kw("NOT");
            Kw("NULL");
            return;
        case 6:
            Column();
            Kw("IN");
            Add(QStringLiteral("("));
            Value();
            Add(QStringLiteral(","));
            Value();
            Add(QStringLiteral(")"));
            return;
        case 7:
            Column();
            Kw("BETWEEN");
            Value();
            Kw("AND");
            Value();
            return;
        case 8:
            Column();
            Kw("LIKE");
            Add(Literal());
            return;
        default:
            Add(QStringLiteral("("));
            Condition(depth + 1);
            Add(QStringLiteral(")"));
            return;
        }
    }

    void Table()
    {
        Add(Name());
        if (Chance(30)) {
            if (Chance(50))
                Kw("AS");
            AddName(QStringLiteral("x"));
        }
    }

    void Joins(int depth)
    {
        const int count = Pick(3);
        for (int i = 0; i < count; ++i) {
            switch (Pick(6)) {
            case 0: Kw("LEFT"); break;
            case 1: Kw("LEFT"); Kw("OUTER"); break;
            case 2: Kw("RIGHT"); break;
            case 3: Kw("INNER"); break;
            case 4: Kw("CROSS"); break;
            default: break;
            }
            Kw("JOIN");
            Table();
            Kw("ON");
            Condition(depth + 1);
        }
    }

    void Where(int depth)
    {
        if (Chance(70)) {
            Kw("WHERE");
            Condition(depth);
        }
    }

    void Select(int depth)
    {
        Kw("SELECT");
        if (Chance(15))
            Kw("DISTINCT");
        const int items = 1 + Pick(3);
        for (int i = 0; i < items; ++i) {
            if (i > 0)
                Add(QStringLiteral(","));
            if (Chance(15)) {
                Add(QStringLiteral("*"));
                continue;
            }
            Expression(depth + 1);
            if (Chance(25)) {
                if (Chance(50))
                    Kw("AS");
                Add(Name());
            }
        }
        if (Chance(85)) {
            Kw("FROM");
            Table();
            if (Chance(30)) {
                Add(QStringLiteral(","));
                Table();
            }
            Joins(depth);
            Where(depth);
            if (Chance(25)) {
                Kw("GROUP");
                Kw("BY");
                Column();
                if (Chance(50)) {
                    Kw("HAVING");
                    Condition(depth + 1);
                }
            }
            if (Chance(25)) {
                Kw("ORDER");
                Kw("BY");
                Column();
                if (Chance(50))
                    Kw("DESC");
                if (Chance(40)) {
                    Add(QStringLiteral(","));
                    Column();
                }
            }
            if (Chance(20)) {
                Kw("LIMIT");
                Add(Number());
            }
        }
        if (depth == 0 && Chance(10)) {
            Kw("UNION");
            if (Chance(50))
                Kw("ALL");
            Select(depth + 1);
        }
    }

    void Statement()
    {
        switch (Pick(8)) {
        case 0: case 1:
            Select(0);
            return;
        case 2:  // multi-table delete
            Kw("DELETE");
            AddName(QStringLiteral("t"));
            Kw("FROM");
            AddName(QStringLiteral("t"));
            Joins(0);
            Where(0);
            return;
        case 3:
            Kw("DELETE");
            Kw("FROM");
            Table();
            Where(0);
            return;
        case 4: {
            Kw("UPDATE");
            Table();
            Joins(0);
            Kw("SET");
            const int items = 1 + Pick(3);
            for (int i = 0; i < items; ++i) {
                if (i > 0)
                    Add(QStringLiteral(","));
                Column();
                Add(QStringLiteral("="));
                Expression(1);
            }
            Where(0);
            return;
        }
        case 5: {
            Kw("INSERT");
            Kw("INTO");
            Add(Name());
            Add(QStringLiteral("("));
            AddName(QStringLiteral("a"));
            Add(QStringLiteral(","));
            AddName(QStringLiteral("b"));
            Add(QStringLiteral(")"));
            Kw("VALUES");
            const int rows = 1 + Pick(2);
            for (int r = 0; r < rows; ++r) {
                if (r > 0)
                    Add(QStringLiteral(","));
                Add(QStringLiteral("("));
                Expression(1);
                Add(QStringLiteral(","));
                Expression(1);
                Add(QStringLiteral(")"));
            }
            return;
        }
        case 6:
            Kw("INSERT");
            Kw("INTO");
            Add(Name());
            Select(1);
            return;
        default:  // INSERT … SET
            Kw("INSERT");
            Kw("INTO");
            Add(Name());
            Kw("SET");
            Column();
            Add(QStringLiteral("="));
            Expression(1);
            return;
        }
    }

    std::mt19937 m_rng;
    QStringList m_tokens;
    QList<bool> m_keyword;  // the token at the same index is a keyword
    QString m_text;
    QSet<qsizetype> m_keywordAt;
};

struct Settings {
    const char* name;
    TFormatOption option;
    bool namesChangeCase;
};

inline std::vector<Settings> SettingsToTry()
{
    std::vector<Settings> list;
    list.push_back({"house defaults", TestFormatOption(), false});
    TFormatOption o = TestFormatOption();
    o.ItemReturn = 1;
    o.ReservePos = 1;
    o.ReserveTrans = 1;
    list.push_back({"items on one line, keywords left and lower", o, false});
    o = TestFormatOption();
    o.CommaPos = 1;
    o.AndPos = 1;
    o.ReserveTrans = 2;
    o.ItemTrans = 0;
    list.push_back({"commas and AND at line end, names upper", o, true});
    return list;
}


}  // namespace formattokens
