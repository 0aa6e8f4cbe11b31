#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class TvlTextEncoding;

namespace db {
class Connection;
class DatabaseError;
enum class ClientCommand : quint8;
template <typename S>
struct BasicScriptStatement;
using ScriptStatement = BasicScriptStatement<QString>;
}

/// How a script file was read for a run.
enum class TScriptFileState {
    sfOk,          ///< a script with at least one non-blank character
    sfEmpty,       ///< only blanks and line breaks (or nothing)
    sfUnreadable,  ///< missing or unreadable, or not in the UTF-16 or UTF-7 the option names
};

/// A script file as the runner sends it.
struct TScriptFile {
    /// What the statements are cut from and sent as: the file's bytes, as the server's client
    /// sends them (binary strings included); a file the option reads as UTF-16 or UTF-7,
    /// which no client character set is, converted to UTF-8.
    QByteArray Bytes;
    /// The session's character set for these bytes ("utf8mb4", "cp932").
    QString Charset;
};

/// Reads Path for a run in the option's Encoding: UTF-8 and the Japanese code page stay the
/// file's own bytes, whatever they hold; UTF-16 and UTF-7 are decoded, and a file that does not
/// decode is unreadable.
TScriptFileState LoadScriptFile(const QString& Path, const TvlTextEncoding& Encoding, TScriptFile& File);
/// The file as text for the viewer: decoded in Encoding, bytes it cannot read shown as
/// substitutes. False when the file cannot be read.
bool ReadScriptText(const QString& Path, const TvlTextEncoding& Encoding, QString& Text);

/// What a script run reports, in the order it happens.
enum class TScriptSpoolKind {
    skEcho,      ///< a statement is about to be sent: its text, cut to 80 characters + " ..."
    skFeedback,  ///< the statement completed: a feedback text that contains "["
    skError,     ///< the statement failed, or a client command was refused: "ERROR: " and why
};

/// The result of one script run.
struct TScriptRunResult {
    int SuccessCount = 0;  ///< statements that completed
    int ErrorCount = 0;    ///< statements that failed, and client commands refused
    int RefusedCount = 0;  ///< of those, the client commands the runner does not carry out
    bool Aborted = false;  ///< Abort stopped the run before its end
};

/// The message for a client command in a script that is not carried out (or not as written):
/// a DELIMITER without a delimiter, "use" without a name, a command that runs nothing here.
QString ClientCommandMessage(const db::ScriptStatement& Step);
QString ClientCommandMessage(db::ClientCommand Command, bool CommandError, const QString& Text);

/// Runs a script on a connection as the server's command-line client runs it: the statements
/// are the script's bytes cut by the client's rules (db::ScriptSplitter) and reach the server
/// as they stand, in the script's character set, which the session takes for the run. Of the
/// client's commands the runner carries out what changes what is sent or where (the delimiter,
/// "\g", "go", "clear", "use", "charset", "source" of a file beside the script, "quit" and the
/// sandbox mode) and refuses the rest by name; none is sent as SQL. Everything runs on the
/// calling thread; Abort, called from a progress report, takes effect before the next statement.
class TScriptRunner {
public:
    explicit TScriptRunner(db::Connection* Connection = nullptr) : FConnection(Connection) {}

    void SetConnection(db::Connection* Connection) { FConnection = Connection; }
    db::Connection* Connection() const { return FConnection; }
    /// Stop at the first failing statement.
    void SetBreakOnError(bool Value) { FBreakOnError = Value; }
    bool BreakOnError() const { return FBreakOnError; }

    /// Where a step stands: the file (empty for the script itself; the path of a file read by
    /// "source") and its 1-based line, the line the client names it by.
    struct TPlace {
        QString File;
        int Line = 0;
    };
    /// The place of the step last echoed; an error belongs to the step of the echo before it
    /// (a client command refused is echoed as it is written before its error).
    const TPlace& EchoPlace() const { return FPlace; }

    /// Every echo, feedback and error report.
    std::function<void(TScriptSpoolKind Kind, const QString& Text)> OnSpool;
    /// Progress by position in the script, in tenths of a percent (0 to 1000): 0 at the start,
    /// then after every statement.
    std::function<void(int Progress)> OnProgress;

    /// Runs Script (bytes in Charset); Folder is where "source" finds a file named without a
    /// folder. The session's character set is back to its own when the run ends.
    TScriptRunResult Run(const QByteArray& Script, const QString& Charset, const QString& Folder);
    /// A script given as text, sent as UTF-8, its files found in the working folder.
    TScriptRunResult Run(const QString& Script);
    void Abort() { FAbort = true; }

    /// The echo of a statement: its first 80 characters and " ..." when it is longer.
    static QString EchoText(const QString& Statement);
    /// The error of a DELIMITER line without a delimiter (or with a backslash in it), which the
    /// client refuses; the delimiter stays as it was.
    static const QString DelimiterCommandError;
    /// A DROP that failed only because its object does not exist; counted as done.
    static bool IsDropOfMissingObject(const QString& Statement, const db::DatabaseError& Error);
    /// Files read by "source" within files read by "source" from one script: deeper, the
    /// runner refuses (a file that reads itself would never end).
    static constexpr int MaxSourceDepth = 16;

private:
    struct Run_;
    db::Connection* FConnection = nullptr;
    bool FBreakOnError = false;
    bool FAbort = false;
    TPlace FPlace;
};
