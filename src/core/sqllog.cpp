#include "core/sqllog.h"

#include "core/vlfileutil.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "core/vlsub.h"
#include "db/sqllexer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <utility>
#include <vector>
#include <cstring>
#include <sys/stat.h>

static const QByteArray kBom("\xEF\xBB\xBF");

static QString SystemError(int Code, const QString& Path)
{
    return QStringLiteral("%1: %2").arg(Path, QString::fromLocal8Bit(std::strerror(Code)));
}

QString SQLLogFolder()
{
    QString dir = G_Option.TempDir;
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString SQLLogPath(const QString& Name)
{
    const QString folder = SQLLogFolder();
    const QString exact = folder + Name;
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList hits = QDir(folder).entryList({Name}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& hit : hits) {
        if (hit.compare(Name, Qt::CaseInsensitive) == 0)
            return folder + hit;
    }
    return exact;
}

void ForceSQLLogFolder()
{
    const QString folder = QDir::cleanPath(SQLLogFolder());
    // Every missing level, outermost first: they are made here and so are ours to close.
    QStringList missing;
    for (QString p = folder; !p.isEmpty() && !QFileInfo::exists(p);) {
        missing.prepend(p);
        const QString up = QFileInfo(p).path();
        if (up == p)
            break;
        p = up;
    }
    for (const QString& p : std::as_const(missing)) {
        const QByteArray path = QFile::encodeName(p);
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            throw EFileError(SystemError(errno, p));
        ::chmod(path.constData(), 0700);
    }
    if (!QFileInfo(folder).isDir())
        throw EFileError(SystemError(ENOTDIR, folder));
}

bool ReadSQLLogText(const QString& Name, QString& Text)
{
    Text.clear();
    QFile file(SQLLogPath(Name));
    if (Name.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    if (bytes.startsWith(kBom))
        bytes.remove(0, kBom.size());
    QStringDecoder decoder(QStringDecoder::Utf8);
    Text = decoder.decode(bytes);
    return true;
}

bool ReadSQLLogLines(const QString& Name, QStringList& Lines)
{
    Lines.clear();
    QString text;
    if (!ReadSQLLogText(Name, text))
        return false;
    if (text.isEmpty())
        return true;
    Lines = text.split(QLatin1Char('\n'));
    for (QString& line : Lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (text.endsWith(QLatin1Char('\n')))
        Lines.removeLast();
    return true;
}

namespace {

// An entry file written as its lines come, each ended with CR LF: a script of megabytes is not
// held a second time as one block of bytes.
class TSQLLogWriter {
public:
    TSQLLogWriter(const QString& Name, bool ByteOrderMark) : file(SQLLogPath(Name))
    {
        if (ByteOrderMark)
            bytes = kBom;
    }

    void Line(QStringView Text)
    {
        bytes += Text.toUtf8();
        bytes += "\r\n";
        WriteWhenFull();
    }

    // Text whose lines end with LF, a line possibly going on in the next call.
    void Text(QStringView Text)
    {
        for (qsizetype begin = 0; begin < Text.size();) {
            qsizetype end = Text.indexOf(QLatin1Char('\n'), begin);
            if (end < 0)
                end = Text.size();
            bytes += Text.mid(begin, end - begin).toUtf8();
            if (end < Text.size())
                bytes += "\r\n";
            begin = end + 1;
        }
        WriteWhenFull();
    }

    void Close()
    {
        file.Write(bytes);
        file.Close();
    }

private:
    void WriteWhenFull()
    {
        if (bytes.size() >= 1 << 16) {
            file.Write(bytes);
            bytes.resize(0);  // the block is kept for the next lines: fresh memory is dear
        }
    }

    TPrivateFileWriter file;
    QByteArray bytes;
};

}  // namespace

void WriteSQLLogLines(const QString& Name, const QStringList& Lines, bool ByteOrderMark)
{
    TSQLLogWriter file(Name, ByteOrderMark);
    for (const QString& line : Lines)
        file.Line(line);
    file.Close();
}

static void LoadList(const QString& Name, QStringList& List)
{
    List.clear();
    QStringList lines;
    if (ReadSQLLogLines(Name, lines))
        List = lines;
}

void LoadSQLLogLists()
{
    LoadList(C_SQLLogIdxName, G_slSQLLogIdx);
    LoadList(C_SQLLogFIdxName, G_slSQLLogFIdx);
}

void SaveSQLLogIdx()
{
    ForceSQLLogFolder();
    WriteSQLLogLines(C_SQLLogIdxName, G_slSQLLogIdx);
}

void SaveSQLLogFIdx()
{
    ForceSQLLogFolder();
    WriteSQLLogLines(C_SQLLogFIdxName, G_slSQLLogFIdx);
}

namespace {

// A token of the text: where it stands, no copy of it (a script of megabytes has millions).
struct TSQLToken {
    enum Kind { Word, String, Punct } kind;
    qsizetype start, end;
    bool masked = false;
};

// Reads the tokens the server reads, comments and blanks left out, the text of executable
// comments ("/*!50700 … */", "/*M! … */") taken as it stands, and hands them over one
// statement at a time: the ";" ends one (and is its last token), and so does the text's end.
class TSQLStatements {
public:
    explicit TSQLStatements(QStringView Sql, bool InExecutable = false) : sql(Sql), inExecutable(InExecutable) {}

    /// Where the last step stopped (after a statement's ";"), and whether that is inside an
    /// executable comment.
    qsizetype Position() const { return i; }
    bool InExecutable() const { return inExecutable; }

    bool Next(std::vector<TSQLToken>& Tokens)
    {
        Tokens.clear();
        const qsizetype n = sql.size();
        while (i < n) {
            const QChar c = sql[i];
            if (c.isSpace()) {
                ++i;
                continue;
            }
            if (c == QLatin1Char('/') && sql.mid(i, 3) == QLatin1String("/*!")) {
                i += 3;
                inExecutable = true;
            } else if (c == QLatin1Char('/') && sql.mid(i, 4) == QLatin1String("/*M!")) {
                i += 4;
                inExecutable = true;
            } else if (inExecutable && sql.mid(i, 2) == QLatin1String("*/")) {
                i += 2;
                inExecutable = false;
                continue;
            } else {
                const qsizetype end = db::detail::skipQuotedOrComment(sql, i);
                if (end != i) {
                    if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
                        Tokens.push_back({TSQLToken::String, i, end});
                    else if (c == QLatin1Char('`'))
                        Tokens.push_back({TSQLToken::Word, i, end});
                    i = end;
                    continue;
                }
                if (db::detail::isWordChar(c.unicode())) {
                    qsizetype e = i;
                    while (e < n && db::detail::isWordChar(sql[e].unicode()))
                        ++e;
                    Tokens.push_back({TSQLToken::Word, i, e});
                    i = e;
                    continue;
                }
                Tokens.push_back({TSQLToken::Punct, i, i + 1});
                ++i;
                if (c == QLatin1Char(';'))
                    return true;
                continue;
            }
            // An executable comment's version number is no token.
            while (i < n && sql[i].isDigit())
                ++i;
        }
        return !Tokens.empty();
    }

    bool IsWord(const TSQLToken& T, QLatin1StringView Word) const
    {
        return T.kind == TSQLToken::Word && sql.mid(T.start, T.end - T.start).compare(Word, Qt::CaseInsensitive) == 0;
    }

    bool IsPunct(const TSQLToken& T, char C) const { return T.kind == TSQLToken::Punct && sql[T.start] == QLatin1Char(C); }
    QStringView Text(const TSQLToken& T) const { return sql.mid(T.start, T.end - T.start); }
    QStringView Sql() const { return sql; }

    // Whether word W names the character set of the string literal L after it: _utf8mb4 (a
    // blank may come between) or N right before the quote.
    bool IsIntroducer(const TSQLToken& W, const TSQLToken& L) const
    {
        return W.kind == TSQLToken::Word && L.kind == TSQLToken::String
               && (sql[W.start] == QLatin1Char('_') || (IsWord(W, QLatin1StringView("N")) && W.end == L.start));
    }

    bool IsAnyWord(const TSQLToken& T, std::initializer_list<const char*> Words) const
    {
        for (const char* w : Words)
            if (IsWord(T, QLatin1StringView(w)))
                return true;
        return false;
    }

    // Whether the token at K can begin a value written after the word PASSWORD (IDENTIFIED BY
    // PASSWORD '…', a server's OPTIONS (PASSWORD '…')): a literal, a hexadecimal or bit value,
    // a character set introducer, a user variable or a function call. A keyword (EXPIRE,
    // HISTORY, REUSE, REQUIRE) begins none.
    bool BeginsValue(const std::vector<TSQLToken>& T, std::size_t K) const
    {
        const TSQLToken& t = T[K];
        if (t.kind == TSQLToken::String || IsPunct(t, '@') || IsPunct(t, '('))
            return true;
        if (t.kind != TSQLToken::Word)
            return false;
        if (K + 1 < T.size() && (IsIntroducer(t, T[K + 1]) || IsPunct(T[K + 1], '(')))
            return true;
        // X'…' and B'…' are the word and the literal; 0x… and 0b… one word.
        if (K + 1 < T.size() && T[K + 1].kind == TSQLToken::String && t.end == T[K + 1].start
            && IsAnyWord(t, {"X", "B"}))
            return true;
        const QStringView w = Text(t);
        return w.size() > 2 && w[0] == QLatin1Char('0') && (w[1] == QLatin1Char('x') || w[1] == QLatin1Char('b'));
    }

    // Whether the token at K begins a password value: judged by the tokens before it in its
    // statement (Identified: the word IDENTIFIED is among them).
    bool BeginsPassword(const std::vector<TSQLToken>& T, std::size_t K, bool Identified) const
    {
        if (K == 0 || IsPunct(T[K], ';') || IsPunct(T[K], ',') || IsPunct(T[K], ')'))
            return false;
        const TSQLToken& prev = T[K - 1];
        const bool setPassword = K >= 2 && IsWord(T[0], QLatin1StringView("SET")) && IsWord(T[1], QLatin1StringView("PASSWORD"));
        // BY RANDOM PASSWORD makes a password the server chooses: nothing is typed.
        if (IsWord(T[K], QLatin1StringView("RANDOM")))
            return false;
        if (IsAnyWord(prev, {"BY", "AS", "USING"}))
            return Identified;
        if (IsWord(prev, QLatin1StringView("REPLACE")))
            return Identified || setPassword;
        if (IsWord(prev, QLatin1StringView("PASSWORD")))
            return BeginsValue(T, K) && !IsPunct(T[K], '(');
        if (IsPunct(prev, '(') && K > 1)
            return IsAnyWord(T[K - 2], {"PASSWORD", "OLD_PASSWORD"});
        if (IsPunct(prev, '=') && K > 1) {
            // ":=" sets a variable as "=" does.
            const std::size_t name = K > 2 && IsPunct(T[K - 2], ':') ? K - 3 : K - 2;
            // START REPLICA … PASSWORD='…' (and START SLAVE), and the account the cluster's
            // state transfer logs in with ("user:password").
            return setPassword || IsAnyWord(T[name], {"MASTER_PASSWORD", "SOURCE_PASSWORD", "PASSWORD", "WSREP_SST_AUTH"});
        }
        return false;
    }

    // The end (exclusive) of the value that begins at K: up to a ";" or "," or a closing
    // parenthesis of its own depth, or a word that begins the statement's next clause (after its
    // first token).
    std::size_t ValueEnd(const std::vector<TSQLToken>& T, std::size_t K) const
    {
        int depth = 0;
        for (std::size_t e = K; e < T.size(); ++e) {
            const TSQLToken& t = T[e];
            if (IsPunct(t, '(')) {
                ++depth;
                continue;
            }
            if (IsPunct(t, ')')) {
                if (depth == 0)
                    return e;
                --depth;
                continue;
            }
            if (depth > 0)
                continue;
            if (IsPunct(t, ';') || IsPunct(t, ','))
                return e;
            if (e > K && IsAnyWord(t, {"OR", "AND", "REQUIRE", "WITH", "PASSWORD", "ACCOUNT", "REPLACE", "RETAIN",
                                       "FOR", "DEFAULT", "ATTRIBUTE", "COMMENT", "FAILED_LOGIN_ATTEMPTS",
                                       "PASSWORD_LOCK_TIME", "IDENTIFIED", "INITIAL", "DISCARD", "TO", "RESOURCE",
                                       "MAX_QUERIES_PER_HOUR", "MAX_UPDATES_PER_HOUR", "MAX_CONNECTIONS_PER_HOUR",
                                       "MAX_USER_CONNECTIONS", "MAX_STATEMENT_TIME", "USER", "DEFAULT_AUTH",
                                       "PLUGIN_DIR", "UNTIL"}))
                return e;
        }
        return T.size();
    }

private:
    QStringView sql;
    qsizetype i = 0;
    bool inExecutable = false;
};

}  // namespace

static const QString kMaskedLiteral = QStringLiteral("'***'");

// A piece of the text to write as Text instead.
struct TMaskedRange {
    qsizetype start, end;
    QString text = kMaskedLiteral;
};
using TMaskedRanges = std::vector<TMaskedRange>;

static void MaskStatement(const TSQLStatements& Statements, std::vector<TSQLToken>& Tokens, TMaskedRanges& Masked);

// The passwords inside the string literals that hold a statement: their text as the server
// reads it (the literals one after another, quotes doubled or after a backslash undone) is
// masked like any statement, and each password literal in it becomes '***' written for the
// quotes of the literal it starts in. Sql is the whole text the literals' positions refer to.
static void MaskStatementLiterals(QStringView Sql, const std::vector<TSQLToken>& Literals, TMaskedRanges& Masked)
{
    QString text;
    std::vector<qsizetype> from, to;   // where each character of text was written in Sql
    std::vector<std::size_t> literal;  // and in which literal
    std::vector<std::pair<qsizetype, qsizetype>> content;
    for (std::size_t n = 0; n < Literals.size(); ++n) {
        const QStringView l = Sql.mid(Literals[n].start, Literals[n].end - Literals[n].start);
        const QChar quote = l.front();
        const qsizetype last = l.size() > 1 && l.back() == quote ? l.size() - 1 : l.size();
        content.emplace_back(Literals[n].start + 1, Literals[n].start + last);
        for (qsizetype i = 1; i < last;) {
            qsizetype next = i + 1;
            QChar c = l[i];
            if (c == QLatin1Char('\\') && i + 1 < last) {
                next = i + 2;
                switch (l[i + 1].unicode()) {
                case u'n': c = QLatin1Char('\n'); break;
                case u'r': c = QLatin1Char('\r'); break;
                case u't': c = QLatin1Char('\t'); break;
                case u'0': c = QChar(0); break;
                default: c = l[i + 1]; break;
                }
            } else if (c == quote && i + 1 < last && l[i + 1] == quote) {
                next = i + 2;
            }
            text += c;
            from.push_back(Literals[n].start + i);
            to.push_back(Literals[n].start + next);
            literal.push_back(n);
            i = next;
        }
    }
    TSQLStatements statements(text);
    std::vector<TSQLToken> tokens;
    TMaskedRanges inner;
    while (statements.Next(tokens))
        MaskStatement(statements, tokens, inner);
    for (const TMaskedRange& m : inner) {
        const std::size_t first = literal[std::size_t(m.start)], last = literal[std::size_t(m.end - 1)];
        const QChar quote = Sql[Literals[first].start];
        // A password of a statement nested deeper keeps the text its own level gave it, doubled.
        const QString t = m.text == kMaskedLiteral ? (quote == QLatin1Char('\'') ? QStringLiteral("''***''") : kMaskedLiteral)
                                                   : QString(m.text).replace(quote, QString(2, quote));
        if (first == last) {
            Masked.push_back({from[std::size_t(m.start)], to[std::size_t(m.end - 1)], t});
            continue;
        }
        // A password the server joins from two literals: the first holds the mask, what the
        // others gave of it goes.
        Masked.push_back({from[std::size_t(m.start)], content[first].second, t});
        for (std::size_t n = first + 1; n < last; ++n)
            Masked.push_back({content[n].first, content[n].second, QString()});
        Masked.push_back({content[last].first, to[std::size_t(m.end - 1)], QString()});
    }
}

// The text of a string literal as the server reads it: the quotes off, a doubled quote or a
// backslash escape undone.
static QString LiteralText(QStringView Literal)
{
    QString text;
    const QChar quote = Literal.front();
    const qsizetype last = Literal.size() > 1 && Literal.back() == quote ? Literal.size() - 1 : Literal.size();
    for (qsizetype i = 1; i < last;) {
        QChar c = Literal[i];
        qsizetype next = i + 1;
        if (c == QLatin1Char('\\') && i + 1 < last) {
            next = i + 2;
            switch (Literal[i + 1].unicode()) {
            case u'n': c = QLatin1Char('\n'); break;
            case u'r': c = QLatin1Char('\r'); break;
            case u't': c = QLatin1Char('\t'); break;
            case u'0': c = QChar(0); break;
            default: c = Literal[i + 1]; break;
            }
        } else if (c == quote && i + 1 < last && Literal[i + 1] == quote) {
            next = i + 2;
        }
        text += c;
        i = next;
    }
    return text;
}

// The bytes of hexadecimal or binary digits (an odd or short count filled from the left);
// nullopt for anything else.
static std::optional<QByteArray> DigitBytes(QStringView Digits, int Base)
{
    const int perByte = Base == 16 ? 2 : 8;
    QString digits = Digits.toString();
    if (digits.size() % perByte)
        digits.prepend(QString(perByte - digits.size() % perByte, QLatin1Char('0')));
    QByteArray bytes;
    for (qsizetype i = 0; i < digits.size(); i += perByte) {
        bool ok = false;
        const uint value = digits.mid(i, perByte).toUInt(&ok, Base);
        if (!ok)
            return std::nullopt;
        bytes.append(char(value));
    }
    return bytes;
}

// The bytes a constant expression of Tokens from I gives, I moved past it: string literals (a
// character set before one, several one after another), hexadecimal and bit values, CONCAT of
// such, in parentheses or not. Nullopt for anything else (a variable, another function).
static std::optional<QByteArray> FoldValue(const TSQLStatements& S, const std::vector<TSQLToken>& T, std::size_t& I,
                                           std::size_t End)
{
    if (I >= End)
        return std::nullopt;
    if (I + 1 < End && S.IsIntroducer(T[I], T[I + 1]))
        ++I;
    if (T[I].kind == TSQLToken::String) {
        QByteArray bytes;
        while (I < End && T[I].kind == TSQLToken::String)
            bytes += LiteralText(S.Text(T[I++])).toUtf8();
        return bytes;
    }
    if (S.IsPunct(T[I], '(')) {
        ++I;
        std::optional<QByteArray> inner = FoldValue(S, T, I, End);
        if (!inner || I >= End || !S.IsPunct(T[I], ')'))
            return std::nullopt;
        ++I;
        return inner;
    }
    if (T[I].kind != TSQLToken::Word)
        return std::nullopt;
    const QStringView word = S.Text(T[I]);
    if (word.size() > 2 && word[0] == QLatin1Char('0') && (word[1] == QLatin1Char('x') || word[1] == QLatin1Char('b'))) {
        ++I;
        return DigitBytes(word.mid(2), word[1] == QLatin1Char('x') ? 16 : 2);
    }
    if (I + 1 < End && T[I + 1].kind == TSQLToken::String && T[I].end == T[I + 1].start && S.IsAnyWord(T[I], {"X", "B"})) {
        const QString digits = LiteralText(S.Text(T[I + 1]));
        const int base = S.IsWord(T[I], QLatin1StringView("X")) ? 16 : 2;
        I += 2;
        return DigitBytes(digits, base);
    }
    if (S.IsWord(T[I], QLatin1StringView("CONCAT")) && I + 1 < End && S.IsPunct(T[I + 1], '(')) {
        I += 2;
        QByteArray bytes;
        for (;;) {
            std::optional<QByteArray> part = FoldValue(S, T, I, End);
            if (!part || I >= End)
                return std::nullopt;
            bytes += *part;
            if (S.IsPunct(T[I], ')')) {
                ++I;
                return bytes;
            }
            if (!S.IsPunct(T[I], ','))
                return std::nullopt;
            ++I;
        }
    }
    return std::nullopt;
}

// The statement text of PREPARE … FROM or EXECUTE IMMEDIATE, from token Begin: literals alone
// keep their places, each password in them masked as the server reads them
// (MaskStatementLiterals); another constant spelling (hexadecimal, bits, CONCAT) is read, and
// when it holds a password it is written again as one literal of the masked text; a text the
// program cannot read that holds a literal of any kind is masked whole, since it may spell one.
static void MaskStatementText(const TSQLStatements& Statements, std::vector<TSQLToken>& Tokens, std::size_t Begin,
                              TMaskedRanges& Masked)
{
    std::size_t end = Begin;
    for (int depth = 0; end < Tokens.size(); ++end) {
        if (Statements.IsPunct(Tokens[end], '('))
            ++depth;
        else if (Statements.IsPunct(Tokens[end], ')') && depth > 0)
            --depth;
        else if (depth == 0 && (Statements.IsPunct(Tokens[end], ';') || Statements.IsWord(Tokens[end], QLatin1StringView("USING"))))
            break;
    }
    if (end <= Begin)
        return;
    std::size_t first = Begin;
    if (first + 1 < end && Tokens[first + 1].kind == TSQLToken::String && Statements.IsIntroducer(Tokens[first], Tokens[first + 1]))
        ++first;
    bool literals = true;
    for (std::size_t k = first; k < end && literals; ++k)
        literals = Tokens[k].kind == TSQLToken::String && !Tokens[k].masked;
    if (literals) {
        MaskStatementLiterals(Statements.Sql(), std::vector<TSQLToken>(Tokens.begin() + qsizetype(first), Tokens.begin() + qsizetype(end)),
                              Masked);
        return;
    }
    std::size_t at = Begin;
    if (const std::optional<QByteArray> folded = FoldValue(Statements, Tokens, at, end); folded && at == end) {
        const QString text = QString::fromUtf8(*folded);
        const QString masked = MaskSQLPasswords(text);
        if (masked != text)
            Masked.push_back({Tokens[Begin].start, Tokens[end - 1].end, QuoteString(masked)});
        return;
    }
    bool spelled = false;
    for (std::size_t k = Begin; k < end && !spelled; ++k)
        spelled = Tokens[k].kind == TSQLToken::String || Statements.BeginsValue(Tokens, k);
    if (spelled)
        Masked.push_back({Tokens[Begin].start, Tokens[end - 1].end});
}

// Masks the password value of Tokens [Begin, End): each literal of a value written as literals
// alone ('pw', _utf8mb4'pw' 'more') on its own, the argument of PASSWORD() and OLD_PASSWORD()
// as one, and any other spelling (0x…, X'…', B'…', CONCAT(…), an expression) whole: whatever
// the server reads as the password leaves no trace.
static void MaskValue(const TSQLStatements& Statements, std::vector<TSQLToken>& Tokens, std::size_t Begin,
                      std::size_t End, TMaskedRanges& Masked)
{
    if (Begin >= End)
        return;
    // IDENTIFIED BY PASSWORD '…': the keyword stays.
    if (Statements.IsWord(Tokens[Begin], QLatin1StringView("PASSWORD")) && Begin + 1 < End
        && !Statements.IsPunct(Tokens[Begin + 1], '(')) {
        MaskValue(Statements, Tokens, Begin + 1, End, Masked);
        return;
    }
    bool literals = true;
    for (std::size_t k = Begin; k < End && literals; ++k)
        literals = Tokens[k].kind == TSQLToken::String
                   || (k + 1 < End && Statements.IsIntroducer(Tokens[k], Tokens[k + 1]));
    if (literals) {
        for (std::size_t k = Begin; k < End; ++k)
            if (Tokens[k].kind == TSQLToken::String) {
                Tokens[k].masked = true;
                Masked.push_back({Tokens[k].start, Tokens[k].end});
            }
        return;
    }
    if (Statements.IsAnyWord(Tokens[Begin], {"PASSWORD", "OLD_PASSWORD"}) && Begin + 1 < End
        && Statements.IsPunct(Tokens[Begin + 1], '(') && Statements.IsPunct(Tokens[End - 1], ')')) {
        MaskValue(Statements, Tokens, Begin + 2, End - 1, Masked);
        return;
    }
    for (std::size_t k = Begin; k < End; ++k)
        Tokens[k].masked = true;
    Masked.push_back({Tokens[Begin].start, Tokens[End - 1].end});
}

// The password in a FEDERATED table's CONNECTION='scheme://user:password@host:port/db/table',
// found as the server parses the address: the user ends at the first '@' after "://", and its
// first ':' starts the password. Literal is the string token as written.
static void MaskConnectionAddress(QStringView Sql, const TSQLToken& Literal, TMaskedRanges& Masked)
{
    const QStringView text = Sql.mid(Literal.start, Literal.end - Literal.start);
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return;
    const qsizetype at = text.indexOf(u'@', scheme + 3);
    if (at < 0)
        return;
    const qsizetype colon = text.left(at).indexOf(u':', scheme + 3);
    if (colon < 0 || colon + 1 >= at)
        return;
    Masked.push_back({Literal.start + colon + 1, Literal.start + at, QStringLiteral("***")});
}

// Adds the password values of one statement's tokens to Masked.
static void MaskStatement(const TSQLStatements& Statements, std::vector<TSQLToken>& Tokens, TMaskedRanges& Masked)
{
    const std::size_t first = Masked.size();
    bool identified = false;
    for (std::size_t k = 0; k < Tokens.size(); ++k) {
        if (Statements.IsWord(Tokens[k], QLatin1StringView("IDENTIFIED")))
            identified = true;
        if (Tokens[k].kind == TSQLToken::String && k > 0
            && (Statements.IsWord(Tokens[k - 1], QLatin1StringView("CONNECTION"))
                || (k > 1 && Statements.IsPunct(Tokens[k - 1], '=')
                    && Statements.IsWord(Tokens[k - 2], QLatin1StringView("CONNECTION"))))) {
            MaskConnectionAddress(Statements.Sql(), Tokens[k], Masked);
            continue;
        }
        if (Tokens[k].masked || !Statements.BeginsPassword(Tokens, k, identified))
            continue;
        const std::size_t end = Statements.ValueEnd(Tokens, k);
        MaskValue(Statements, Tokens, k, end, Masked);
        if (end > k)
            k = end - 1;
    }
    // A statement run from a text: PREPARE name FROM … and EXECUTE IMMEDIATE …. The server takes
    // a character set before a literal (_utf8mb4'…', _latin1 '…', N'…'), joins literals written
    // one after another ('CREATE USER u ' 'IDENTIFIED BY …'), and MariaDB any expression: a
    // hexadecimal or bit value, CONCAT(…).
    std::size_t text = 0;
    if (Tokens.size() > 3 && Statements.IsWord(Tokens[0], QLatin1StringView("PREPARE"))
        && Statements.IsWord(Tokens[2], QLatin1StringView("FROM")))
        text = 3;
    else if (Tokens.size() > 2 && Statements.IsWord(Tokens[0], QLatin1StringView("EXECUTE"))
             && Statements.IsWord(Tokens[1], QLatin1StringView("IMMEDIATE")))
        text = 2;
    if (text)
        MaskStatementText(Statements, Tokens, text, Masked);
    // The text is written from the first range to the last.
    std::sort(Masked.begin() + qsizetype(first), Masked.end(),
              [](const TMaskedRange& a, const TMaskedRange& b) { return a.start < b.start; });
}

QString MaskSQLPasswords(const QString& Text)
{
    // Every password the masking finds follows a word that holds PASSWORD, IDENTIFIED,
    // CONNECTION or WSREP_SST_AUTH, or lies in a statement text run by PREPARE or EXECUTE:
    // without any of these words the text
    // holds none, and the lists of other sessions' statements need not read each one.
    static const QLatin1StringView kWords[] = {QLatin1StringView("password"), QLatin1StringView("identified"),
                                               QLatin1StringView("prepare"), QLatin1StringView("execute"),
                                               QLatin1StringView("connection"), QLatin1StringView("wsrep_sst_auth")};
    if (std::none_of(std::begin(kWords), std::end(kWords),
                     [&Text](QLatin1StringView Word) { return Text.contains(Word, Qt::CaseInsensitive); }))
        return Text;
    // MariaDB writes a versioned comment "/*!80000 …*/" into its logs as "/* 80000 …*/", whether
    // it ran or not: a statement read from a log (the slow log, the general log) has it read as
    // the clause it was. Only a text without "/*!" can be such a copy.
    static const QRegularExpression logged(QStringLiteral("/\\* (?=\\d{5,6}(?!\\d))"));
    if (!Text.contains(QLatin1String("/*!")) && Text.contains(logged)) {
        QString runnable = Text;
        for (QRegularExpressionMatchIterator m = logged.globalMatch(Text); m.hasNext();)
            runnable[m.next().capturedStart() + 2] = u'!';
        static const QRegularExpression back(QStringLiteral("/\\*!(?=\\d{5,6}(?!\\d))"));
        const QString masked = MaskSQLPasswords(runnable).replace(back, QStringLiteral("/* "));
        return masked == Text ? Text : masked;
    }
    TSQLStatements statements(Text);
    std::vector<TSQLToken> tokens;
    TMaskedRanges masked;
    while (statements.Next(tokens))
        MaskStatement(statements, tokens, masked);
    // Without a password the text is handed back as it is, not copied.
    QString out = Text;
    for (auto m = masked.rbegin(); m != masked.rend(); ++m)
        out.replace(m->start, m->end - m->start, m->text);
    return out;
}

namespace {

// MaskSQLPasswords over a text that comes in pieces, each cut just after a line end (so no word,
// comment opener or line comment is cut): whether a literal is a password depends on the tokens
// before it in its statement, so a statement is handed on only once its ";" has come, and one
// that goes on into the next piece waits, kept, for it.
class TSQLPasswordMasker {
public:
    template <typename Out>
    void Feed(QStringView Piece, bool Last, Out&& Emit)
    {
        QString joined;
        if (!pending.isEmpty()) {
            joined.reserve(pending.size() + Piece.size());
            joined.append(pending).append(Piece);
            Piece = joined;
        }
        TSQLStatements statements(Piece, inExecutable);
        std::vector<TSQLToken> tokens;
        TMaskedRanges masked;
        qsizetype done = 0;
        bool doneExecutable = inExecutable;
        while (statements.Next(tokens)) {
            const bool ended = statements.IsPunct(tokens.back(), ';');
            if (!ended && !Last)
                break;
            masked.clear();
            MaskStatement(statements, tokens, masked);
            const qsizetype end = ended ? statements.Position() : Piece.size();
            for (const TMaskedRange& m : masked) {
                Emit(Piece.mid(done, m.start - done));
                Emit(QStringView(m.text));
                done = m.end;
            }
            Emit(Piece.mid(done, end - done));
            done = end;
            doneExecutable = statements.InExecutable();
        }
        if (Last) {
            Emit(Piece.mid(done));
            pending.clear();
            inExecutable = false;
            return;
        }
        pending = Piece.mid(done).toString();
        inExecutable = doneExecutable;
    }

    qsizetype Waiting() const { return pending.size(); }

private:
    QString pending;  // the start of a statement whose end has not come yet
    bool inExecutable = false;
};

}  // namespace

QString MaskServerMessagePasswords(const QString& Message)
{
    // A replica's error names the statement it failed on as "… Query: '<statement>'", written
    // as the session sent it, its quotes not doubled: read as SQL, the message would end the
    // quoted text at the statement's first quote. The statement is what follows "Query: '" up
    // to the message's final quote (none when the server cut the message short).
    static const QLatin1StringView kQuery("Query: '");
    const qsizetype at = Message.indexOf(kQuery);
    if (at < 0)
        return MaskSQLPasswords(Message);
    const qsizetype begin = at + kQuery.size();
    const qsizetype end = Message.size() > begin && Message.endsWith(u'\'') ? Message.size() - 1 : Message.size();
    const QString statement = Message.mid(begin, end - begin);
    const QString masked = MaskSQLPasswords(statement);
    const QString before = MaskSQLPasswords(Message.left(begin));
    if (masked == statement && before == Message.left(begin))
        return Message;
    return before + masked + Message.mid(end);
}

int RecordSQLLog(const QStringList& Lines, bool ByteOrderMark)
{
    return RecordSQLLogText(Lines.join(QLatin1Char('\n')), ByteOrderMark);
}

int RecordSQLLogText(const QString& Text, bool ByteOrderMark)
{
    // Every line ends with CR LF, the last one too: the text as an editor's text ending in LF.
    int piece = 0;
    return RecordSQLLogPieces(
        [&](QString& Out, qsizetype) {
            if (piece == 2)
                return false;
            Out = piece++ == 0 ? Text : QStringLiteral("\n");
            return true;
        },
        ByteOrderMark);
}

int RecordSQLLogPieces(const std::function<bool(QString&, qsizetype)>& NextPiece, bool ByteOrderMark)
{
    const int limit = G_Option.SQLBuf;
    if (limit <= 0)
        return 0;
    if (G_slSQLLogIdx.size() >= limit)
        G_slSQLLogIdx.removeLast();
    ForceSQLLogFolder();
    for (int n = 1; n <= limit; ++n) {
        const QString name = QStringLiteral("SQLLOG%1.SQL").arg(n);
        if (G_slSQLLogIdx.contains(name, Qt::CaseInsensitive))
            continue;
        G_slSQLLogIdx.prepend(name);
        TSQLLogWriter file(name, ByteOrderMark);
        TSQLPasswordMasker masker;
        QChar lastChar;
        const auto write = [&](QStringView Text) {
            if (Text.isEmpty())
                return;
            file.Text(Text);
            lastChar = Text.back();
        };
        // One piece ahead, to know which is the last; a long statement waiting in the masker
        // asks for a piece as long as itself, so it is read again only a few times.
        QString piece, next;
        bool more = NextPiece(piece, 0);
        while (more) {
            more = NextPiece(next, masker.Waiting());
            masker.Feed(piece, !more, write);
            piece.swap(next);
        }
        if (lastChar != QLatin1Char('\n'))
            file.Text(u"\n");
        file.Close();
        SaveSQLLogIdx();
        return n;
    }
    return 0;
}

QString SQLLogFavoriteFile(const QString& Line)
{
    const qsizetype at = Line.indexOf(QLatin1String(".SQL"), 0, Qt::CaseInsensitive);
    return at < 0 ? Line : Line.left(at + 4);
}

static QString TrimBlanks(QString Text)
{
    const auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    };
    while (!Text.isEmpty() && blank(Text.front()))
        Text.remove(0, 1);
    while (!Text.isEmpty() && blank(Text.back()))
        Text.chop(1);
    return Text;
}

QString SQLLogFavoriteTitle(const QString& Line)
{
    const qsizetype at = Line.indexOf(QLatin1String(".SQL"), 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    return TrimBlanks(Line.mid(at + 5));
}

QString SQLLogEntryFile(bool Favorite, int Index)
{
    if (!Favorite)
        return G_slSQLLogIdx.value(Index);
    return SQLLogFavoriteFile(G_slSQLLogFIdx.value(Index));
}

void RegisterSQLLogFavorite(int Index)
{
    ForceSQLLogFolder();
    const QString all = G_slSQLLogFIdx.join(QStringLiteral("\r\n"));
    int n = 1;
    // "SQLLOGF1.SQL" is no part of "SQLLOGF11.SQL": the dot after the number keeps them apart.
    while (all.contains(QStringLiteral("SQLLOGF%1.SQL").arg(n), Qt::CaseInsensitive))
        ++n;
    const QString name = QStringLiteral("SQLLOGF%1.SQL").arg(n);
    QStringList lines;
    if (!ReadSQLLogLines(G_slSQLLogIdx.value(Index), lines))
        throw EFileError(SQLLogPath(G_slSQLLogIdx.value(Index)));
    G_slSQLLogFIdx.prepend(name + QLatin1Char(' ') + C_SQLLogFavoriteTitle);
    try {
        WriteSQLLogLines(name, lines);
    } catch (const EFileError&) {
        // No line may name a favourite whose file was never written.
        G_slSQLLogFIdx.removeFirst();
        throw;
    }
    SaveSQLLogFIdx();
}
