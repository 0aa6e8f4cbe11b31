// Random-input driver for the routines that read text we do not control: SQL typed or pasted by
// the user, column types reported by a server, and settings files another program may have
// written. Each run mutates seed texts for a number of seconds and hands every result to one
// routine. Built with the sanitizers, any memory fault, undefined behaviour, unexpected exception
// or input that takes too long stops the run and leaves the input in a file for --replay.
//
//   velmora_fuzz TARGET|all [--seconds N] [--seed N] [--seeds DIR] [--replay FILE]

#include "core/vloption.h"
#include "db/databaseerror.h"
#include "db/paramscanner.h"
#include "platform/settingsstore.h"
#include "sqltext/vlformat.h"
#include "sqltext/vlsqlparse.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/common_interface_defs.h>)
#include <sanitizer/common_interface_defs.h>
#define VELMORA_HAVE_DEATH_CALLBACK 1
#endif

namespace {

// One input taking this long is taken for a hang.
constexpr unsigned kHangSeconds = 10;

struct Target {
    const char* name;
    const char* seedFile;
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

void RunSettings(const QString& text)
{
    platform::SettingsKey root;
    QString error;
    (void)platform::SettingsStore::parseText(text, root, &error);
}

const std::vector<Target>& Targets()
{
    static const std::vector<Target> targets = {
        {"parse-strict", "sql.txt", [](const QString& t) { RunParse(t, QStringLiteral("解析できません")); }},
        {"parse-lenient", "sql.txt", [](const QString& t) { RunParse(t, QString()); }},
        {"strip", "sql.txt", RunStrip},
        {"datatype", "datatype.txt", [](const QString& t) { (void)ParseDataType(t); }},
        {"format", "sql.txt", RunFormat},
        {"params", "sql.txt", RunParams},
        {"settings", "settings.txt", RunSettings},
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
    alarm(kHangSeconds);
    try {
        t.run(input);
    } catch (const std::exception& e) {
        alarm(0);
        std::fprintf(stderr, "fuzz: %s threw: %s\n", t.name, e.what());
        SaveCurrent();
        return false;
    } catch (...) {
        alarm(0);
        std::fprintf(stderr, "fuzz: %s threw an unknown exception\n", t.name);
        SaveCurrent();
        return false;
    }
    alarm(0);
    return true;
}

int Fuzz(const Target& t, const QString& seedDir, double seconds, quint64 seed)
{
    g_crashFile = std::string("fuzz-failure-") + t.name + ".u16";
    std::vector<QString> pool = ReadSeeds(seedDir + QLatin1Char('/') + QLatin1String(t.seedFile));
    const size_t seeds = pool.size();
    for (const QString& s : pool)
        if (!Try(t, s))
            return 1;
    Mutator mutator(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = 0;
    for (; std::chrono::steady_clock::now() < end; ++runs) {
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
    std::printf("fuzz: %-13s %8ld inputs in %.0f s (seed %llu)\n", t.name, runs, seconds,
                (unsigned long long)seed);
    return 0;
}

int Replay(const Target& t, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "fuzz: cannot read %s\n", qPrintable(path));
        return 2;
    }
    const QByteArray raw = f.readAll();
    const QString input = path.endsWith(QLatin1String(".u16"))
                              ? QString(reinterpret_cast<const QChar*>(raw.constData()), raw.size() / 2)
                              : QString::fromUtf8(raw);
    g_crashFile = std::string("fuzz-replay-") + t.name + ".u16";
    return Try(t, input) ? 0 : 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: velmora_fuzz TARGET|all [--seconds N] [--seed N] [--seeds DIR] "
                         "[--replay FILE]\ntargets:");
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
    quint64 seed = quint64(std::chrono::system_clock::now().time_since_epoch().count());
    QString seedDir = QStringLiteral(VELMORA_FUZZ_SEEDS);
    QString replay;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const char* v = argv[++i];
        if (a == "--seconds")
            seconds = std::atof(v);
        else if (a == "--seed")
            seed = std::strtoull(v, nullptr, 10);
        else if (a == "--seeds")
            seedDir = QString::fromLocal8Bit(v);
        else if (a == "--replay")
            replay = QString::fromLocal8Bit(v);
        else
            return Usage();
    }
    std::signal(SIGALRM, OnHang);
#ifdef VELMORA_HAVE_DEATH_CALLBACK
    __sanitizer_set_death_callback(SaveCurrent);
#endif
    int ran = 0;
    for (const Target& t : Targets()) {
        if (which != "all" && which != t.name)
            continue;
        ++ran;
        const int rc = replay.isEmpty() ? Fuzz(t, seedDir, seconds, seed) : Replay(t, replay);
        if (rc)
            return rc;
    }
    return ran ? 0 : Usage();
}
