#include "core/sqllog.h"

#include "core/vlfileutil.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "db/sqllexer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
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
        if (bytes.size() >= 1 << 16) {
            file.Write(bytes);
            bytes.clear();
        }
    }

    void Close()
    {
        file.Write(bytes);
        file.Close();
    }

private:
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
    explicit TSQLStatements(QStringView Sql) : sql(Sql) {}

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

    // Whether the string literal at index K is a password: judged by the tokens before it in
    // its statement (Identified: the word IDENTIFIED is among them).
    bool IsPasswordLiteral(const std::vector<TSQLToken>& T, std::size_t K, bool Identified) const
    {
        std::size_t p = K;
        // A character set introducer (_utf8mb4'…', N'…') belongs to the literal.
        if (p > 0 && T[p - 1].kind == TSQLToken::Word && T[p - 1].end == T[K].start
            && (sql[T[p - 1].start] == QLatin1Char('_') || IsWord(T[p - 1], QLatin1StringView("N"))))
            --p;
        if (p == 0)
            return false;
        const TSQLToken& prev = T[p - 1];
        // 'pass' 'word' is one literal to the server.
        if (prev.kind == TSQLToken::String)
            return prev.masked;
        const bool setPassword = p >= 3 && IsWord(T[0], QLatin1StringView("SET")) && IsWord(T[1], QLatin1StringView("PASSWORD"));
        if (IsWord(prev, QLatin1StringView("BY")) || IsWord(prev, QLatin1StringView("AS")) || IsWord(prev, QLatin1StringView("USING")))
            return Identified;
        if (IsWord(prev, QLatin1StringView("REPLACE")))
            return Identified || setPassword;
        if (IsWord(prev, QLatin1StringView("PASSWORD")))
            return true;
        if (IsPunct(prev, '(') && p > 1)
            return IsWord(T[p - 2], QLatin1StringView("PASSWORD")) || IsWord(T[p - 2], QLatin1StringView("OLD_PASSWORD"));
        if (IsPunct(prev, '=') && p > 1)
            return setPassword || IsWord(T[p - 2], QLatin1StringView("MASTER_PASSWORD"))
                   || IsWord(T[p - 2], QLatin1StringView("SOURCE_PASSWORD"));
        return false;
    }

private:
    QStringView sql;
    qsizetype i = 0;
    bool inExecutable = false;
};

}  // namespace

QString MaskSQLPasswords(const QString& Text)
{
    TSQLStatements statements(Text);
    std::vector<TSQLToken> tokens;
    std::vector<std::pair<qsizetype, qsizetype>> masked;
    while (statements.Next(tokens)) {
        bool identified = false;
        for (std::size_t k = 0; k < tokens.size(); ++k) {
            if (tokens[k].kind == TSQLToken::String) {
                tokens[k].masked = statements.IsPasswordLiteral(tokens, k, identified);
                if (tokens[k].masked)
                    masked.push_back({tokens[k].start, tokens[k].end});
            } else if (statements.IsWord(tokens[k], QLatin1StringView("IDENTIFIED"))) {
                identified = true;
            }
        }
    }
    // Without a password the text is handed back as it is, not copied.
    QString out = Text;
    for (auto m = masked.rbegin(); m != masked.rend(); ++m)
        out.replace(m->first, m->second - m->first, QStringLiteral("'***'"));
    return out;
}

int RecordSQLLog(const QStringList& Lines, bool ByteOrderMark)
{
    return RecordSQLLogText(Lines.join(QLatin1Char('\n')), ByteOrderMark);
}

int RecordSQLLogText(const QString& Text, bool ByteOrderMark)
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
        const QString masked = MaskSQLPasswords(Text);
        TSQLLogWriter file(name, ByteOrderMark);
        for (qsizetype begin = 0;;) {
            const qsizetype end = masked.indexOf(QLatin1Char('\n'), begin);
            file.Line(QStringView(masked).mid(begin, (end < 0 ? masked.size() : end) - begin));
            if (end < 0)
                break;
            begin = end + 1;
        }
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
