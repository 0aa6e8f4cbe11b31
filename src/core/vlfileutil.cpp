/*
 * Gathers the helpers for file names, text encodings, console programs and owner-only files. Text
 * conversion goes through UTF-8: encoding turns a string into UTF-8 and then into the target,
 * decoding takes the way back, and one iconv loop serves both. Console programs run in a local
 * event loop that hands their output to a callback line by line; the editor variant only supplies
 * such a callback. The owner-only writer opens its file at construction, takes any number of
 * writes, and needs an explicit close for errors at that point to be reported.
 */
#include "core/vlfileutil.h"

#include "core/outputlines.h"
#include "core/vloption.h"

#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

// The message is kept as UTF-8, which Message() relies on when it turns what() back into a
// QString.
EFileError::EFileError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString G_sMySQLInstallDir;

// Expects the stem in upper case. Exactly one digit may follow COM or LPT, so "COM1" is reserved
// and "COM10" is not.
static bool IsReservedDeviceName(const QString& stem)
{
    static const QStringList fixed = {QStringLiteral("CON"), QStringLiteral("PRN"),
                                      QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (fixed.contains(stem))
        return true;
    return stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT")))
           && stem[3] >= u'0' && stem[3] <= u'9';
}

QString SanitizeFileName(const QString& Name)
{
    static const QString forbidden = QStringLiteral("/*?\\:<>\"|");
    QString r;
    r.reserve(Name.size());
    for (QChar c : Name) {
        if (c.unicode() >= 0x20 && !forbidden.contains(c))
            r += c;
    }
    // Tested after the removal, because dropping characters can produce such a name: "/.." becomes
    // ".." and then "_..", and "co:n.txt" becomes "con.txt" and then "_con.txt". A name with
    // nothing left stays empty.
    const bool onlyDots = !r.isEmpty() && r.count(u'.') == r.size();
    if (onlyDots || IsReservedDeviceName(r.section(u'.', 0, 0).toUpper()))
        r.prepend(u'_');
    return r;
}

// A link whose target is missing does not count as existing, yet its name is in use, so links are
// tested separately.
static bool PathTaken(const QString& path)
{
    const QFileInfo fi(path);
    return fi.exists() || fi.isSymLink();
}

QString UniqueFileName(const QString& FileName)
{
    if (!PathTaken(FileName))
        return FileName;
    const qsizetype slash = FileName.lastIndexOf(u'/');
    const qsizetype dot = FileName.lastIndexOf(u'.');
    // A dot before the last slash belongs to a folder: "/a.d/file" has no extension and becomes
    // "/a.d/file01", while "/a.d/file.txt" becomes "/a.d/file01.txt".
    const qsizetype split = dot > slash ? dot : FileName.size();
    const QString base = FileName.left(split);
    const QString ext = FileName.mid(split);
    for (int i = 1;; ++i) {
        const QString candidate = base + QString::asprintf("%.2d", i) + ext;
        if (!PathTaken(candidate))
            return candidate;
    }
}

bool HasKnownFileExtension(const QString& FileName)
{
    static const QStringList known = {
        QStringLiteral(".doc"),  QStringLiteral(".docx"), QStringLiteral(".docm"),
        QStringLiteral(".xls"),  QStringLiteral(".xlsx"), QStringLiteral(".xlsm"),
        QStringLiteral(".ppt"),  QStringLiteral(".pptx"), QStringLiteral(".pptm"),
        QStringLiteral(".mdb"),  QStringLiteral(".accdb"), QStringLiteral(".txt"),
        QStringLiteral(".pdf"),  QStringLiteral(".csv"),  QStringLiteral(".html"),
        QStringLiteral(".htm"),  QStringLiteral(".asp"),  QStringLiteral(".xml"),
        QStringLiteral(".css"),  QStringLiteral(".wav"),  QStringLiteral(".wma"),
        QStringLiteral(".mp3"),  QStringLiteral(".ogg"),  QStringLiteral(".m4a"),
        QStringLiteral(".cda"),  QStringLiteral(".bmp"),  QStringLiteral(".gif"),
        QStringLiteral(".jpeg"), QStringLiteral(".jpg"),  QStringLiteral(".tiff"),
        QStringLiteral(".tif"),  QStringLiteral(".png"),  QStringLiteral(".wmv"),
        QStringLiteral(".avi"),  QStringLiteral(".mpeg"), QStringLiteral(".mpg"),
        QStringLiteral(".vob"),  QStringLiteral(".ogm"),  QStringLiteral(".mov"),
        QStringLiteral(".rm"),   QStringLiteral(".divx"), QStringLiteral(".lzh"),
        QStringLiteral(".zip"),  QStringLiteral(".exe"),  QStringLiteral(".com"),
        QStringLiteral(".bat"),  QStringLiteral(".dll"),  QStringLiteral(".ini"),
        QStringLiteral(".sql"),  QStringLiteral(".dmp"),  QStringLiteral(".log"),
        QStringLiteral(".lst"),  QStringLiteral(".vlmcr")};
    const QString name = QFileInfo(FileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot >= 0 && known.contains(name.mid(dot).toLower());
}

// Clamping here keeps FCode within 0 to 4, which Name() needs to index its table.
TvlTextEncoding::TvlTextEncoding(int Code) : FCode(Code >= 0 && Code <= 4 ? Code : 0) {}

QByteArray TvlTextEncoding::Name() const
{
    // The order must match the option's numbers. The UTF-16 names state their byte order, which
    // keeps iconv from writing a byte-order mark.
    static const char* const names[] = {"CP932", "UTF-7", "UTF-8", "UTF-16LE", "UTF-16BE"};
    return QByteArray(names[FCode]);
}

// Length of the UTF-8 sequence that starts with lead byte b (1 for a stray byte).
static size_t Utf8SequenceLength(unsigned char b)
{
    if (b >= 0xF0)
        return 4;
    if (b >= 0xE0)
        return 3;
    if (b >= 0xC0)
        return 2;
    return 1;
}

// Runs `in` through iconv; a character the target cannot take is replaced by `substitute`
// and skipped (one UTF-8 sequence when fromUtf8, else one byte).
static QByteArray Convert(const QByteArray& to, const QByteArray& from, const QByteArray& in,
                          const QByteArray& substitute, bool fromUtf8)
{
    // An encoding iconv does not know gives an empty result, the same as empty input.
    iconv_t cd = iconv_open(to.constData(), from.constData());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QByteArray();
    QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
    char* inp = const_cast<char*>(in.constData());
    size_t inLeft = size_t(in.size());
    char* outp = out.data();
    size_t outLeft = size_t(out.size());
    // Resizing may move the buffer, so the write position is carried over as an offset and the
    // pointer taken anew.
    auto grow = [&] {
        const qsizetype used = outp - out.data();
        out.resize(out.size() * 2);
        outp = out.data() + used;
        outLeft = size_t(out.size() - used);
    };
    while (inLeft > 0) {
        // iconv moves the pointers and counts itself, so after growing the buffer the next round
        // resumes where this one stopped.
        if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG) {
            grow();
        } else if (errno == EILSEQ || errno == EINVAL) {
            // The substitute is copied as raw bytes and must already be in the target encoding.
            while (outLeft < size_t(substitute.size()))
                grow();
            std::memcpy(outp, substitute.constData(), size_t(substitute.size()));
            outp += substitute.size();
            outLeft -= size_t(substitute.size());
            // Skipping the complete UTF-8 sequence yields one substitute per character: a
            // four-byte emoji becomes one "?" in CP932, not four. The minimum keeps a sequence cut
            // off at the end of the input from running past it.
            const size_t skip = qMin(inLeft, fromUtf8 ? Utf8SequenceLength(uchar(*inp)) : 1);
            inp += skip;
            inLeft -= skip;
        } else {
            break;
        }
    }
    // Stateful targets (UTF-7) close their last shifted run here.
    while (iconv(cd, nullptr, nullptr, &outp, &outLeft) == size_t(-1) && errno == E2BIG)
        grow();
    iconv_close(cd);
    out.resize(outp - out.data());
    return out;
}

QByteArray TvlTextEncoding::Encode(const QString& Text) const
{
    return EncodeUtf8(Text.toUtf8());
}

QByteArray TvlTextEncoding::EncodeUtf8(const QByteArray& Utf8) const
{
    if (FCode == 2)
        return Utf8;
    // The "?" is itself converted first, since its bytes depend on the target: 3F in CP932, but 3F
    // 00 in UTF-16LE.
    const QByteArray substitute = Convert(Name(), "UTF-8", "?", QByteArray(), true);
    return Convert(Name(), "UTF-8", Utf8, substitute, true);
}

QString TvlTextEncoding::Decode(const QByteArray& Bytes) const
{
    if (FCode == 2)
        return QString::fromUtf8(Bytes);
    // The target here is UTF-8, so the substitute is U+FFFD in its UTF-8 bytes.
    return QString::fromUtf8(Convert("UTF-8", Name(), Bytes, "\xEF\xBF\xBD", false));
}

TvlTextEncoding GetTextEncoding()
{
    return TvlTextEncoding(G_Option.Encoding);
}

QString WithCrLfLineEnds(const QString& Text)
{
    // Without this, split would return one empty line and the result would be a lone CR LF.
    if (Text.isEmpty())
        return Text;
    QStringList lines = Text.split(QLatin1Char('\n'));
    // A final LF makes split add an empty last element that is no line: "a\nb\n" gives "a", "b"
    // and "". Removing it keeps a blank line from being added.
    if (Text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    QString out;
    out.reserve(Text.size() + lines.size() * 2);
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        out += line + QStringLiteral("\r\n");
    }
    return out;
}

QString EncodeByOption(const QString& S)
{
    // The other Unicode encodings, 1, 3 and 4, also take the way through code 0 below.
    if (G_Option.Encoding == 2)
        return S;
    const TvlTextEncoding ansi(0);
    return ansi.Decode(ansi.Encode(S));
}

namespace {
// Shows the wait cursor for the lifetime of the guard, where there is a screen to show it on.
class WaitCursor {
public:
    // Override cursors need a GUI application; under a plain QCoreApplication the guard does
    // nothing. The answer is stored so that the destructor restores exactly what was set.
    WaitCursor()
        : m_active(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (m_active)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (m_active)
            QGuiApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_active;
};
}  // namespace

bool RunConsoleProgram(const QString& Program, const QStringList& Arguments,
                       const std::function<void(const QString&)>& AddLine, QString* Error)
{
    WaitCursor wait;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(Program, Arguments);
    if (!process.waitForStarted(-1)) {
        if (Error)
            *Error = QStringLiteral("プログラム「%1」を起動できませんでした。(%2)")
                         .arg(Program, process.errorString());
        return false;
    }
    // A program that reads its standard input gets end of file instead of waiting for input that
    // cannot come.
    process.closeWriteChannel();

    TOutputLines lines(AddLine);
    // The wait of at most 50 ms per round keeps the window repainting while the program is silent.
    // Timers and other events still run here, so whatever AddLine uses must outlive the call.
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(50);
        lines.Feed(process.readAll());
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Output that came in between the last read and the program's end is still buffered.
    lines.Feed(process.readAll());
    lines.Finish();
    // True means that the program was started and has ended; its exit code is not looked at.
    return true;
}

bool RunConsoleProgram(const QString& Program, const QStringList& Arguments, QsciScintilla* Memo,
                       QString* Error)
{
    return RunConsoleProgram(
        Program, Arguments,
        [Memo](const QString& line) {
            // The line end goes in front of each further line, not after it, so the last editor
            // line holds text and not an empty remainder.
            if (Memo->length() == 0) {
                Memo->append(line);
            } else {
                const QString eol = Memo->eolMode() == QsciScintilla::EolWindows ? QStringLiteral("\r\n")
                                    : Memo->eolMode() == QsciScintilla::EolMac   ? QStringLiteral("\r")
                                                                                 : QStringLiteral("\n");
                Memo->append(eol + line);
            }
            // lines() counts from 1 and positions from 0: with 5 lines the last is 4.
            const int last = Memo->lines() - 1;
            Memo->setCursorPosition(last, 0);
            Memo->ensureLineVisible(last);
        },
        Error);
}

void GetMySQLInstallDir(int Version)
{
    Q_UNUSED(Version);
    // A folder already set is kept; after a search without success the variable is still empty, so
    // the next call searches again.
    if (!G_sMySQLInstallDir.isEmpty())
        return;
    const QStringList clients = {QStringLiteral("mysql"), QStringLiteral("mariadb")};
    const QStringList dumpers = {QStringLiteral("mysqldump"), QStringLiteral("mariadb-dump")};
    auto hasOne = [](const QDir& dir, const QStringList& names) {
        for (const QString& n : names) {
            const QFileInfo fi(dir.filePath(n));
            if (fi.isFile() && fi.isExecutable())
                return true;
        }
        return false;
    };
    const QStringList path = qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
    for (const QString& entry : path) {
        const QDir dir(entry);
        // Relative entries are passed over, as their meaning would change with the current folder.
        if (dir.isAbsolute() && hasOne(dir, clients) && hasOne(dir, dumpers)) {
            G_sMySQLInstallDir = QDir::cleanPath(dir.absolutePath()) + u'/';
            return;
        }
    }
}

QString TempTableName(const QString& Name)
{
    qsizetype end = 0;
    // A surrogate pair counts as one character but takes two QChars, so 19 emoji give an end of 38
    // and no pair is cut in half.
    for (int n = 0; n < 19 && end < Name.size(); ++n)
        end += (Name[end].isHighSurrogate() && end + 1 < Name.size() && Name[end + 1].isLowSurrogate()) ? 2 : 1;
    QString r = Name.left(end);
    qsizetype b = 0;
    qsizetype e = r.size();
    // Only characters up to U+0020 are trimmed; an ideographic space stays, which QString::trimmed
    // would remove. Trimming after the cut also removes a blank that the cut left at the end.
    while (b < e && r[b].unicode() <= 0x20)
        ++b;
    while (e > b && r[e - 1].unicode() <= 0x20)
        --e;
    return r.mid(b, e - b);
}

static EFileError PrivateFileError(const QString& Path, int Code)
{
    return EFileError(QStringLiteral("%1: %2").arg(Path, QString::fromLocal8Bit(std::strerror(Code))));
}

TPrivateFileWriter::TPrivateFileWriter(const QString& Path) : FPath(Path)
{
    const QByteArray local = QFile::encodeName(Path);
    // The mode applies only to a file created here, hence the fchmod below for an existing one.
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    FFd = ::open(local.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (FFd < 0)
        throw PrivateFileError(FPath, errno);
    // A file left by an older version or another program may be wider open than that.
    ::fchmod(FFd, 0600);
}

// Closes the descriptor when an exception skipped Close(); an error cannot be reported from here.
TPrivateFileWriter::~TPrivateFileWriter()
{
    if (FFd >= 0)
        ::close(FFd);
}

void TPrivateFileWriter::Write(const QByteArray& Bytes)
{
    qsizetype done = 0;
    while (done < Bytes.size()) {
        // One call may take fewer bytes than asked for or be interrupted by a signal, so the loop
        // continues from the count already written.
        const ssize_t n = ::write(FFd, Bytes.constData() + done, size_t(Bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw PrivateFileError(FPath, errno);
        done += n;
    }
}

void TPrivateFileWriter::Close()
{
    // The member is set to -1 before the result is known, so the destructor does not close the
    // same number again even when this close fails.
    if (::close(std::exchange(FFd, -1)) != 0)
        throw PrivateFileError(FPath, errno);
}

void WritePrivateFile(const QString& Path, const QByteArray& Bytes)
{
    TPrivateFileWriter file(Path);
    file.Write(Bytes);
    file.Close();
}
