#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

class QsciScintilla;

/// A file that could not be read or written where the caller needs it.
class EFileError : public std::runtime_error {
public:
    explicit EFileError(const QString& message);
    QString Message() const { return QString::fromUtf8(what()); }
};

/// Name with / * ? \ : < > " | and control characters removed. A result that is a reserved
/// device name of other systems (CON, PRN, AUX, NUL, COM0-9, LPT0-9, alone or before a dot)
/// or only dots gets a "_" in front, so the name stays one harmless path component wherever
/// the file is copied.
QString SanitizeFileName(const QString& Name);
/// FileName when no such file exists; otherwise the first of name + "01", "02", ... (at least
/// two digits, as many as needed) + extension that does not exist.
QString UniqueFileName(const QString& FileName);
/// Writes Bytes over any file at Path, readable and writable by its owner only (0600, also
/// when the file existed wider open). Throws EFileError with the system's reason.
void WritePrivateFile(const QString& Path, const QByteArray& Bytes);
/// The same written in pieces, for files too large to hold twice: the file is made (or emptied)
/// at construction. Every member throws EFileError with the system's reason.
class TPrivateFileWriter {
public:
    explicit TPrivateFileWriter(const QString& Path);
    TPrivateFileWriter(const TPrivateFileWriter&) = delete;
    TPrivateFileWriter& operator=(const TPrivateFileWriter&) = delete;
    ~TPrivateFileWriter();
    void Write(const QByteArray& Bytes);
    void Close();

private:
    QString FPath;
    int FFd = -1;
};
/// True when the last extension of FileName, in lower case, is one of the well-known ones.
bool HasKnownFileExtension(const QString& FileName);

/// A text encoding by the numbers of the option Encoding: 0 CP932 (the Japanese code page,
/// also for any unknown number), 1 UTF-7, 2 UTF-8, 3 UTF-16LE, 4 UTF-16BE. Never a byte-order
/// mark. Characters the target lacks become "?"; undecodable bytes become U+FFFD.
class TvlTextEncoding {
public:
    explicit TvlTextEncoding(int Code = 2);
    int Code() const { return FCode; }
    /// The converter's name of the encoding ("CP932", "UTF-7", ...).
    QByteArray Name() const;
    QByteArray Encode(const QString& Text) const;
    /// The same for text already in UTF-8 (valid UTF-8: the bytes QString::toUtf8 gives).
    QByteArray EncodeUtf8(const QByteArray& Utf8) const;
    QString Decode(const QByteArray& Bytes) const;
    bool operator==(const TvlTextEncoding& other) const { return FCode == other.FCode; }

private:
    int FCode = 2;
};

/// The text encoding of the option Encoding of G_Option.
TvlTextEncoding GetTextEncoding();
/// Text as the program writes SQL to a file: every line, the last one too, ends with CR LF;
/// LF and CR LF in Text each count as one line end. Empty text stays empty.
QString WithCrLfLineEnds(const QString& Text);
/// S converted to bytes and back: unchanged for option Encoding 2 (UTF-8); for every other value
/// through the Japanese code page, so characters it lacks come back as substitutes.
QString EncodeByOption(const QString& S);

/// Runs Program with Arguments (no shell) and passes each line of its merged standard output
/// and error to AddLine as it arrives: lines end in LF or CR LF, and a last unterminated line is
/// passed when the program ends. Output is decoded in the locale's encoding. Blocks the calling
/// (interface) thread until the program ends, repainting but taking no user input, under the
/// wait cursor. Returns false when the program cannot be started, with the reason in *Error.
bool RunConsoleProgram(const QString& Program, const QStringList& Arguments,
                       const std::function<void(const QString&)>& AddLine,
                       QString* Error = nullptr);
/// The same, appending the lines to an editor and keeping the caret at the last line.
bool RunConsoleProgram(const QString& Program, const QStringList& Arguments, QsciScintilla* Memo,
                       QString* Error = nullptr);

/// Folder (with a trailing "/") of the server's command-line client and dump program, found
/// once on the PATH by GetMySQLInstallDir; empty until found.
extern QString G_sMySQLInstallDir;
/// Fills G_sMySQLInstallDir when it is still empty: the first PATH folder that holds both a
/// command-line client (mysql or mariadb) and a dump program (mysqldump or mariadb-dump).
/// Version (major x 100 + minor) is not used: a system has one client installation on its PATH.
void GetMySQLInstallDir(int Version);

/// The first 19 characters of Name as the server counts them (code points), trimmed: the base
/// of a temporary copy table's name.
QString TempTableName(const QString& Name);
