// Random-input driver for the routines that read text we do not control: SQL typed or pasted by
// the user or read from script files, column types reported by a server, and settings files
// another program may have written. Each run first replays the corpus (every input that ever
// failed, tests/fuzz/corpus/TARGET/), then mutates seed texts and hands every result to one
// routine, for a number of seconds or of inputs. Built with the sanitizers, any memory fault,
// undefined behaviour, unexpected exception or input that takes too long stops the run and leaves
// the input in a file for --replay.
//
// A run is the same run again given the same --seed and --count: CI runs that way. Without
// --seed the seed comes from the clock; the run prints its seed and the file a failing input goes
// to before it starts, so that a run the sanitizer aborts leaves both in its log.
//
// The target format-tokens mutates nothing: it makes statements from consecutive seeds, each
// holding every literal and comment form, and checks that formatting keeps the tokens the server
// reads under each of three option sets; --count stops it after that many statements.
//
//   velmora_fuzz TARGET|all [--seconds N] [--count N] [--seed N] [--seeds DIR] [--corpus DIR]
//                [--replay FILE]

#include "connections/connlist.h"
#include "core/vldoc.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "core/xlsdef.h"
#include "db/databaseerror.h"
#include "db/paramscanner.h"
#include "db/scriptsplitter.h"
#include "db/textcodec.h"
#include "platform/settingsstore.h"
#include "platform/xlsxworkbook.h"
#include "sqltext/vlformat.h"
#include "sqltext/vlsqlparse.h"

#include "sqltext/formattokens.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define VELMORA_HAVE_DEATH_CALLBACK 1
#endif

namespace {

// One input taking this much processor time is taken for a hang: time the process spends
// waiting for a loaded machine is not counted.
constexpr int kHangSeconds = 10;

struct Target {
    const char* name;
    const char* seedFile;  // null: the inputs are made by formattokens::StatementMaker
    std::function<void(const QString&)> run;
};

// A small hash of the input picks the option switches, so that a saved input replays the same way.
quint32 Switches(const QString& text)
{
    quint32 h = 2166136261u;
    for (QChar c : text)
        h = (h ^ c.unicode()) * 16777619u;
    return h;
}

void RunParse(const QString& text, const QString& errorMessage)
{
    TvlParseList columns, tables, orderBy;
    QStringList where, groupBy, having;
    QString viewName;
    try {
        ParseSQL(text, columns, tables, orderBy, where, groupBy, having, errorMessage, viewName);
    } catch (const ESQLParseError&) {
        // Refusing text is the parser's documented answer.
    }
    // The lists must hold what they say they hold.
    for (int i = 0; i < columns.Count(); ++i)
        (void)(columns.ObjectName(i).size() + columns.Alias(i).size());
    for (int i = 0; i < tables.Count(); ++i)
        (void)(tables.ObjectName(i).size() + tables.Alias(i).size());
    for (int i = 0; i < orderBy.Count(); ++i)
        (void)(orderBy.ObjectName(i).size() + orderBy.Alias(i).size());
}

void RunStrip(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    StripSQLComments(lines, Switches(text) & 1);
}

void RunFormat(const QString& text)
{
    const quint32 s = Switches(text);
    TFormatOption option;
    option.Indent = int(s % 9);
    option.ItemReturn = int((s >> 4) & 1);
    option.ReservePos = int((s >> 5) & 1);
    option.CommaPos = int((s >> 6) & 1);
    option.AndPos = int((s >> 7) & 1);
    option.ReserveTrans = int((s >> 8) % 3);
    option.ItemTrans = int((s >> 10) % 3);
    (void)FormatSQL(text, option);
}

// Where the statement maker wrote keywords in the input being tried; a replayed input has no
// maker behind it, and then only the names' case setting lets words change case.
QSet<qsizetype> g_makerKeywordsAt;

void RunFormatTokens(const QString& text)
{
    for (const formattokens::Settings& s : formattokens::SettingsToTry()) {
        formattokens::CaseRule rule;
        rule.keywordAt = g_makerKeywordsAt;
        rule.namesChangeCase = s.namesChangeCase;
        const std::string diff = formattokens::Difference(text, FormatSQL(text, s.option), rule);
        if (!diff.empty())
            throw std::logic_error(std::string("formatting with ") + s.name + " changed the tokens, " + diff);
    }
}

void RunParams(const QString& text)
{
    db::detail::LexOptions options;
    const quint32 s = Switches(text);
    options.backslashEscapes = s & 1;
    options.ansiQuotes = s & 2;
    QList<db::ParamMarker> markers;
    try {
        markers = db::ParamScanner::scan(text, options);
    } catch (const db::DatabaseError& e) {
        if (e.errorNumber() != db::DatabaseError::IdentifierTooLong)
            throw;
        return;
    }
    // Callers cut the markers out of the text by these positions.
    for (const db::ParamMarker& m : markers) {
        if (m.start < 0 || m.length < 2 || m.start + m.length > text.size() ||
            text[m.start] != QLatin1Char(':')) {
            throw std::logic_error("marker at " + std::to_string(m.start) + " length " +
                                   std::to_string(m.length) + " does not lie on the text");
        }
    }
    (void)db::ParamScanner::distinctNames(markers);
}

// Text of a step for the comparisons: a string of bytes as one character per byte.
QString StepText(const QString& text)
{
    return text;
}
QString StepText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

// A step as the script runner uses it: what it sends or does, and where the reading stood.
template <typename S>
std::string ScriptStep(const db::BasicScriptStatement<S>& st, qsizetype position)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7-%8|%9:%10|")
               .arg(int(st.command))
               .arg(StepText(st.text), StepText(st.delimiter), StepText(st.trailingComment), StepText(st.argument))
               .arg(int(st.commandError))
               .arg(st.firstLine)
               .arg(st.lastLine)
               .arg(st.endLine)
               .arg(st.endColumn)
               .toStdString()
           + std::to_string(st.start) + "@" + std::to_string(position);
}

// A script read whole and read in pieces that end after a line end gives the same steps, and
// every step lies on the script.
template <typename S>
void SplitScript(const S& script, const db::detail::LexOptions& options, quint32 s)
{
    using Splitter = db::BasicScriptSplitter<S>;
    const auto setUp = [&](Splitter& splitter) {
        splitter.setTrailingComments(s & 8);
        if (std::is_same_v<S, QByteArray> && (s & 16))
            splitter.setMultibyteLength(db::detail::TextCodec::multibyteLengthOf(QStringLiteral("cp932")));
    };
    std::vector<std::string> whole;
    {
        Splitter splitter(script, options);
        setUp(splitter);
        db::BasicScriptStatement<S> st;
        qsizetype last = 0;
        while (splitter.next(st)) {
            const qsizetype at = splitter.position();
            if (st.start < 0 || st.start > script.size() || at < last || at > script.size() || st.lastLine < st.firstLine)
                throw std::logic_error("step does not lie on the script: " + ScriptStep(st, at));
            last = at;
            whole.push_back(ScriptStep(st, at));
        }
    }
    const auto lf = db::detail::ScriptUnits<S>::unit('\n');
    const QList<S> lines = script.split(lf);
    const qsizetype size = 1 + qsizetype((s >> 5) % 3);
    Splitter splitter(options);
    setUp(splitter);
    db::BasicScriptStatement<S> st;
    std::vector<std::string> pieces;
    for (qsizetype i = 0; i < lines.size(); i += size) {
        const bool last = i + size >= lines.size();
        S piece = lines.mid(i, size).join(lf);
        if (!last)
            piece += lf;
        splitter.feed(piece, last);
        while (splitter.next(st))
            pieces.push_back(ScriptStep(st, splitter.position()));
    }
    if (pieces != whole) {
        size_t k = 0;
        while (k < pieces.size() && k < whole.size() && pieces[k] == whole[k])
            ++k;
        throw std::logic_error("pieces of " + std::to_string(size) + " lines read otherwise than the whole at step "
                               + std::to_string(k) + ": " + (k < whole.size() ? whole[k] : "(none)") + " against "
                               + (k < pieces.size() ? pieces[k] : "(none)"));
    }
}

// The splitter over text, or over the bytes of a file (a script of bytes gives steps of bytes,
// which go back to the file's bytes as they stand).
void RunScript(const QString& input)
{
    const quint32 s = Switches(input);
    db::detail::LexOptions options;
    options.backslashEscapes = s & 1;
    options.ansiQuotes = s & 2;
    if (!(s & 4))
        return SplitScript(input, options, s);
    // Bytes: a unit below 256 is that byte (so that a cp932 character holding a backslash byte
    // can be written), any other unit its UTF-8 bytes.
    QByteArray script;
    for (const QChar c : input) {
        if (c.unicode() < 0x100)
            script += char(c.unicode());
        else
            script += QString(c).toUtf8();
    }
    SplitScript(script, options, s);
}

void RunSettings(const QString& text)
{
    platform::SettingsKey root;
    QString error;
    (void)platform::SettingsStore::parseText(text, root, &error);
}

// Files the targets that read from disk write their input to; the data folder of the report
// definitions lies here too.
const QTemporaryDir& Scratch()
{
    static const QTemporaryDir dir;
    return dir;
}

void WriteScratch(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

quint32 Crc32(const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A zip of stored parts, so that the workbook reader gets past the package to the parts' XML.
QByteArray StoredZip(const std::vector<std::pair<QByteArray, QByteArray>>& parts)
{
    QByteArray out, directory;
    const auto u16 = [](QByteArray& b, quint32 v) { b.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    const auto u32 = [&](QByteArray& b, quint32 v) { u16(b, v & 0xffff); u16(b, v >> 16); };
    for (const auto& [name, data] : parts) {
        const quint32 offset = quint32(out.size());
        const quint32 crc = Crc32(data);
        u32(out, 0x04034b50); u16(out, 20); u16(out, 0x800); u16(out, 0); u16(out, 0); u16(out, 0);
        u32(out, crc); u32(out, quint32(data.size())); u32(out, quint32(data.size()));
        u16(out, quint32(name.size())); u16(out, 0);
        out += name;
        out += data;
        u32(directory, 0x02014b50); u16(directory, 20); u16(directory, 20); u16(directory, 0x800);
        u16(directory, 0); u16(directory, 0); u16(directory, 0);
        u32(directory, crc); u32(directory, quint32(data.size())); u32(directory, quint32(data.size()));
        u16(directory, quint32(name.size())); u16(directory, 0); u16(directory, 0); u16(directory, 0);
        u16(directory, 0); u32(directory, 0); u32(directory, offset);
        directory += name;
    }
    const quint32 start = quint32(out.size());
    out += directory;
    u32(out, 0x06054b50); u16(out, 0); u16(out, 0); u16(out, quint32(parts.size())); u16(out, quint32(parts.size()));
    u32(out, quint32(directory.size())); u32(out, start); u16(out, 0);
    return out;
}

std::vector<QString> ReadSeeds(const QString& path);

// A package as text: each part starts at a line "@@@ name".
std::vector<std::pair<QByteArray, QByteArray>> PackageParts(const QString& text)
{
    std::vector<std::pair<QByteArray, QByteArray>> parts;
    for (const QString& piece : text.split(QStringLiteral("@@@ "))) {
        const qsizetype nl = piece.indexOf(QLatin1Char('\n'));
        if (nl > 0)
            parts.emplace_back(piece.left(nl).trimmed().toUtf8(), piece.mid(nl + 1).toUtf8());
    }
    return parts;
}

// The input is a package as text; a part it lacks (a mutation cut it off) comes from the first
// seed, so that most inputs get as far as the XML. The reader opens the package, edits every
// sheet and saves, as a report fills a template.
void RunXlsx(const QString& text)
{
    static const std::vector<std::pair<QByteArray, QByteArray>> base =
        PackageParts(ReadSeeds(QStringLiteral(VELMORA_FUZZ_SEEDS "/xlsx.txt")).front());
    std::vector<std::pair<QByteArray, QByteArray>> parts = PackageParts(text);
    for (const auto& part : base) {
        if (std::none_of(parts.begin(), parts.end(), [&](const auto& p) { return p.first == part.first; }))
            parts.push_back(part);
    }
    const QString in = Scratch().filePath(QStringLiteral("in.xlsx"));
    WriteScratch(in, StoredZip(parts));
    platform::XlsxWorkbook book;
    QString error;
    if (!book.open(in, &error))
        return;
    // A sheet is read at its first edit.
    for (int i = 0; i < book.sheetCount(); ++i) {
        if (!book.copyBlock(i, 0, 0, 2, 2, 4, 0, &error))
            return;
        (void)book.writeText(i, 2, 1, QStringLiteral("値"));
    }
    (void)book.save(Scratch().filePath(QStringLiteral("out.xlsx")), &error);
}

// A report definition as its file in the data folder.
void RunXlsDef(const QString& text)
{
    static const bool folder = [] {
        G_sDataDir = Scratch().path() + QLatin1Char('/');
        return QDir().mkpath(VLDocFolder(TVLDocKind::XlsDef));
    }();
    (void)folder;
    WriteScratch(VLDocFolder(TVLDocKind::XlsDef) + QStringLiteral("fuzz") + VLDocExtension(TVLDocKind::XlsDef),
                 text.toUtf8());
    try {
        const TXlsDefinition d = ReadXlsDefinition(QStringLiteral("fuzz"), Switches(text) & 1
                                                                              ? TVLDocMissingVersion::Accepted
                                                                              : TVLDocMissingVersion::Refused);
        (void)XlsTemplatePath(d.XlsFile);
    } catch (const EVLDocFormat&) {
    } catch (const EVLDocVersion&) {
        // Refusing a document is the reader's documented answer.
    }
}

void RunConnectionList(const QString& text)
{
    const TvlConnectionList list = ParseConnectionList(text.toUtf8());
    if (list.Status != TvlConnectionList::Ok && !list.Entries.isEmpty())
        throw std::logic_error("a refused connection list handed entries back");
}

const std::vector<Target>& Targets()
{
    static const std::vector<Target> targets = {
        {"parse-strict", "sql.txt", [](const QString& t) { RunParse(t, QStringLiteral("解析できません")); }},
        {"parse-lenient", "sql.txt", [](const QString& t) { RunParse(t, QString()); }},
        {"strip", "sql.txt", RunStrip},
        {"datatype", "datatype.txt", [](const QString& t) { (void)ParseDataType(t); }},
        {"format", "sql.txt", RunFormat},
        {"format-tokens", nullptr, RunFormatTokens},
        {"params", "sql.txt", RunParams},
        {"script", "script.txt", RunScript},
        {"settings", "settings.txt", RunSettings},
        {"xlsx", "xlsx.txt", RunXlsx},
        {"xlsdef", "xlsdef.txt", RunXlsDef},
        {"connlist", "connlist.txt", RunConnectionList},
    };
    return targets;
}

// Pieces that steer the routines into their less travelled paths.
const QStringList& Dictionary()
{
    static const QStringList words = {
        "'", "\"", "`", "\\", "--", "-- ", "#", "/*", "*/", ";", "(", ")", ",", ".", ":", ":=", "::",
        ":`", "@", "=", "<=", "\r\n", "\n", "\r", "\t", " ", "SELECT ", " FROM ", " WHERE ", " AND ",
        " OR ", " GROUP BY ", " HAVING ", " ORDER BY ", " DESC", " JOIN ", " LEFT OUTER JOIN ",
        " ON ", " IN (", " UNION ", " INSERT INTO ", " VALUES ", " UPDATE ", " SET ", " DELETE FROM ",
        "CREATE VIEW ", " AS ", "BEGIN ", " END;", " IF ", " THEN ", " ELSE ", " END IF;", " LOOP ",
        " END LOOP;", " WHILE ", " CASE ", " WHEN ", " EXIT;", "REM ", "\r\n/\r\n", "unsigned",
        "zerofill", "enum(", "set(", "decimal(", "(10,2)", "(-1)", "(99999999999999999999)",
        "[HKEY_CURRENT_USER\\", "]", "\"=", "=dword:", "=hex:", "=hex(1):", "=hex(2):", "=hex(4):",
        "ffffffff", "00,", ",\\\n  ", "@=", "表", "ｱ", "名前１", "　", "𠮟",
        "DELIMITER ", "delimiter //\n", "//", "\\g", "\\G", "\\c", "\\. ", "source ", "use ", "\\q", "\\d ",
        "/*!", "/*M!", "\\-", "go\n", "\u0095\\",
    };
    return words;
}

// Single characters worth trying in any place, lone surrogate halves and NUL among them.
const char16_t kChars[] = {u'\'', u'"', u'`', u'\\', u'#', u'-', u'/', u'*', u';', u'(', u')',
                           u':', u'=', u',', u'.', u'[', u']', u'@', u' ', u'\t', u'\r', u'\n',
                           u'\0', u'a', u'Z', u'0', u'9', 0xd842, 0xdc00, 0xfeff, 0xffff, 0x3000,
                           0x8868, 0xff71, 0xff10, 0x00e9};

class Mutator {
public:
    explicit Mutator(quint64 seed) : m_rng(seed) {}

    size_t Below(size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(m_rng) : 0; }

    QString Mutate(QString s, const std::vector<QString>& pool)
    {
        const int steps = 1 + int(Below(8));
        for (int i = 0; i < steps; ++i)
            Step(s, pool);
        // Deeply nested or very long text is where recursion and quadratic work show.
        if (s.size() > 4096)
            s.truncate(4096);
        return s;
    }

private:
    void Step(QString& s, const std::vector<QString>& pool)
    {
        const qsizetype at = qsizetype(Below(size_t(s.size()) + 1));
        switch (Below(9)) {
        case 0:  // drop a piece
            s.remove(at, qsizetype(Below(16)) + 1);
            break;
        case 1:  // put in a dictionary word
            s.insert(at, Dictionary()[qsizetype(Below(size_t(Dictionary().size())))]);
            break;
        case 2:  // replace a character
            if (at < s.size())
                s[at] = QChar(kChars[Below(std::size(kChars))]);
            break;
        case 3:  // put in a character
            s.insert(at, QChar(kChars[Below(std::size(kChars))]));
            break;
        case 4: {  // repeat a piece of the text
            const qsizetype len = qMin(s.size() - at, qsizetype(Below(24)) + 1);
            const QString piece = s.mid(at, len);
            const int times = 1 + int(Below(Below(4) == 0 ? 100 : 4));
            s.insert(at, piece.repeated(times));
            break;
        }
        case 5: {  // splice in part of another input
            if (pool.empty())
                break;
            const QString& other = pool[Below(pool.size())];
            const qsizetype from = qsizetype(Below(size_t(other.size()) + 1));
            s.insert(at, other.mid(from, qsizetype(Below(64)) + 1));
            break;
        }
        case 6:  // flip the case of a piece
            for (qsizetype i = at; i < qMin(s.size(), at + 8); ++i)
                s[i] = s[i].isUpper() ? s[i].toLower() : s[i].toUpper();
            break;
        case 7:  // cut the text short
            s.truncate(at);
            break;
        default: {  // any UTF-16 unit at all
            if (at < s.size())
                s[at] = QChar(char16_t(Below(0x10000)));
            break;
        }
        }
    }

    std::mt19937_64 m_rng;
};

// Seeds: blocks separated by lines holding only "%%"; "\r" in a seed stands for a carriage return.
std::vector<QString> ReadSeeds(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fuzz: cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    std::vector<QString> seeds;
    QString current;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        if (line == QLatin1String("%%")) {
            seeds.push_back(current);
            current.clear();
            continue;
        }
        if (!current.isEmpty())
            current += QLatin1Char('\n');
        current += QString(line).replace(QLatin1String("\\r"), QLatin1String("\r"));
    }
    if (!current.isEmpty())
        seeds.push_back(current);
    seeds.push_back(QString());
    return seeds;
}

// The input being tried, kept where a dying process can still write it out.
std::string g_current;
std::string g_crashFile;

void SaveCurrent()
{
    const int fd = ::open(g_crashFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    size_t done = 0;
    while (done < g_current.size()) {
        const ssize_t n = ::write(fd, g_current.data() + done, g_current.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(fd);
    const char msg[] = "fuzz: the failing input was written to ";
    (void)!::write(2, msg, sizeof msg - 1);
    (void)!::write(2, g_crashFile.data(), g_crashFile.size());
    (void)!::write(2, "\n", 1);
}

void SetHangAlarm(int Seconds)
{
    itimerval t{};
    t.it_value.tv_sec = Seconds;
    setitimer(ITIMER_PROF, &t, nullptr);
}

void OnHang(int)
{
    const char msg[] = "fuzz: one input ran longer than the hang limit\n";
    (void)!::write(2, msg, sizeof msg - 1);
    SaveCurrent();
    _exit(3);
}

void Remember(const QString& s)
{
    // Raw UTF-16 keeps lone surrogates, which UTF-8 would lose.
    g_current.assign(reinterpret_cast<const char*>(s.utf16()), size_t(s.size()) * 2);
}

// Returns false after reporting a failure.
bool Try(const Target& t, const QString& input)
{
    Remember(input);
    SetHangAlarm(kHangSeconds);
    try {
        t.run(input);
    } catch (const std::exception& e) {
        SetHangAlarm(0);
        std::fprintf(stderr, "fuzz: %s threw: %s\n", t.name, e.what());
        SaveCurrent();
        return false;
    } catch (...) {
        SetHangAlarm(0);
        std::fprintf(stderr, "fuzz: %s threw an unknown exception\n", t.name);
        SaveCurrent();
        return false;
    }
    SetHangAlarm(0);
    return true;
}

// A saved input: raw UTF-16 (.u16, as a failure is saved) or UTF-8.
bool ReadInput(const QString& path, QString* input)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fuzz: cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray raw = f.readAll();
    *input = path.endsWith(QLatin1String(".u16"))
                 ? QString(reinterpret_cast<const QChar*>(raw.constData()), raw.size() / 2)
                 : QString::fromUtf8(raw);
    return true;
}

// Every input of the target's corpus folder, in name order; the name goes to the log before the
// input runs. Returns false after reporting a failure.
bool ReplayCorpus(const Target& t, const QString& corpusDir, std::vector<QString>* inputs)
{
    const QDir dir(corpusDir + QLatin1Char('/') + QLatin1String(t.name));
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files, QDir::Name)) {
        std::printf("fuzz: %s replays %s\n", t.name, qPrintable(file.filePath()));
        std::fflush(stdout);
        QString input;
        if (!ReadInput(file.filePath(), &input))
            return false;
        g_makerKeywordsAt.clear();
        if (!Try(t, input))
            return false;
        if (inputs)
            inputs->push_back(std::move(input));
    }
    return true;
}

// Printed before the run starts: the sanitizer's abort ends the process without another word.
void Announce(const Target& t, quint64 seed, bool seedFromClock, double seconds, long count)
{
    const std::string failure = QFileInfo(QString::fromStdString(g_crashFile)).absoluteFilePath().toStdString();
    if (count > 0)
        std::printf("fuzz: %s seed %llu%s, %ld inputs; a failing input goes to %s\n", t.name,
                    static_cast<unsigned long long>(seed), seedFromClock ? " (from the clock)" : "", count,
                    failure.c_str());
    else
        std::printf("fuzz: %s seed %llu%s, %g s; a failing input goes to %s\n", t.name,
                    static_cast<unsigned long long>(seed), seedFromClock ? " (from the clock)" : "", seconds,
                    failure.c_str());
    std::fflush(stdout);
}

int Generate(const Target& t, double seconds, long count, quint64 seed)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = 0;
    for (; (count > 0 ? runs < count : std::chrono::steady_clock::now() < end); ++runs) {
        formattokens::StatementMaker maker(unsigned(seed + quint64(runs)));
        const QString script = maker.Script();
        g_makerKeywordsAt = maker.Rule(false).keywordAt;
        if (!Try(t, script)) {
            std::fprintf(stderr, "fuzz: made from seed %llu\n", static_cast<unsigned long long>(seed + quint64(runs)));
            return 1;
        }
    }
    std::printf("fuzz: %-13s %8ld inputs (seeds from %u)\n", t.name, runs, unsigned(seed));
    return 0;
}

int Fuzz(const Target& t, const QString& seedDir, const QString& corpusDir, double seconds, long count,
         quint64 seed, bool seedFromClock)
{
    g_crashFile = std::string("fuzz-failure-") + t.name + ".u16";
    Announce(t, seed, seedFromClock, seconds, count);
    const auto started = std::chrono::steady_clock::now();
    std::vector<QString> corpus;
    if (!ReplayCorpus(t, corpusDir, &corpus))
        return 1;
    if (!t.seedFile)
        return Generate(t, seconds, count, seed);
    std::vector<QString> pool = ReadSeeds(seedDir + QLatin1Char('/') + QLatin1String(t.seedFile));
    for (const QString& s : pool)
        if (!Try(t, s))
            return 1;
    // What once failed is worth mutating further.
    pool.insert(pool.end(), corpus.begin(), corpus.end());
    const size_t seeds = pool.size();
    Mutator mutator(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = 0;
    for (; (count > 0 ? runs < count : std::chrono::steady_clock::now() < end); ++runs) {
        QString input = mutator.Mutate(pool[mutator.Below(pool.size())], pool);
        if (!Try(t, input))
            return 1;
        // Keep some results so that changes can pile up over generations.
        if (mutator.Below(8) == 0) {
            if (pool.size() < seeds + 512)
                pool.push_back(std::move(input));
            else
                pool[seeds + mutator.Below(512)] = std::move(input);
        }
    }
    std::printf("fuzz: %-13s %8ld inputs in %.0f s (seed %llu), %zu from the corpus\n", t.name, runs,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                (unsigned long long)seed, corpus.size());
    return 0;
}

int Replay(const Target& t, const QString& path)
{
    QString input;
    if (!ReadInput(path, &input))
        return 2;
    g_crashFile = std::string("fuzz-replay-") + t.name + ".u16";
    return Try(t, input) ? 0 : 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: velmora_fuzz TARGET|all [--seconds N] [--count N] [--seed N] [--seeds DIR] "
                         "[--corpus DIR] [--replay FILE]\ntargets:");
    for (const Target& t : Targets())
        std::fprintf(stderr, " %s", t.name);
    std::fprintf(stderr, "\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string which = argv[1];
    double seconds = 3;
    long count = 0;
    quint64 seed = quint64(std::chrono::system_clock::now().time_since_epoch().count());
    bool seedFromClock = true;
    QString seedDir = QStringLiteral(VELMORA_FUZZ_SEEDS);
    QString corpusDir = QStringLiteral(VELMORA_FUZZ_CORPUS);
    QString replay;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const char* v = argv[++i];
        if (a == "--seconds")
            seconds = std::atof(v);
        else if (a == "--count")
            count = std::atol(v);
        else if (a == "--seed") {
            seed = std::strtoull(v, nullptr, 10);
            seedFromClock = false;
        } else if (a == "--seeds")
            seedDir = QString::fromLocal8Bit(v);
        else if (a == "--corpus")
            corpusDir = QString::fromLocal8Bit(v);
        else if (a == "--replay")
            replay = QString::fromLocal8Bit(v);
        else
            return Usage();
    }
    std::signal(SIGPROF, OnHang);
#ifdef VELMORA_HAVE_DEATH_CALLBACK
    __sanitizer_set_death_callback(SaveCurrent);
#endif
    int ran = 0;
    for (const Target& t : Targets()) {
        if (which != "all" && which != t.name)
            continue;
        ++ran;
        const int rc = replay.isEmpty() ? Fuzz(t, seedDir, corpusDir, seconds, count, seed, seedFromClock)
                                        : Replay(t, replay);
        if (rc)
            return rc;
    }
    return ran ? 0 : Usage();
}
