#pragma once

#include <QString>

#include <functional>

class TvlTextEncoding;

namespace db {
class Connection;
}

/// How a script file was read for a run.
enum class TScriptFileState {
    sfOk,          ///< text with at least one non-blank character
    sfEmpty,       ///< only blanks and line breaks (or nothing)
    sfUnreadable,  ///< missing, unreadable, or bytes the encoding cannot decode
};

/// Reads Path as text in Encoding. A decoding that had to substitute characters counts as
/// unreadable: the file is in another encoding than the option says, and running it would
/// send the substitutes to the server.
TScriptFileState LoadScriptFile(const QString& Path, const TvlTextEncoding& Encoding, QString& Text);

/// What a script run reports, in the order it happens.
enum class TScriptSpoolKind {
    skEcho,      ///< a statement is about to be sent: its text, cut to 80 characters + " ..."
    skFeedback,  ///< the statement completed: a feedback text that contains "["
    skError,     ///< the statement failed: "ERROR: " and the server's text
};

/// The result of one script run.
struct TScriptRunResult {
    int SuccessCount = 0;  ///< statements that completed
    int ErrorCount = 0;    ///< statements that failed
    bool Aborted = false;  ///< Abort stopped the run before its end
};

/// Runs a script on a connection statement by statement: the statements come from the SQL
/// window's splitter (";" outside quotes, backtick names and comments, DELIMITER lines) and
/// reach the server as written, without parameter or escape processing. Everything runs on
/// the calling thread; Abort, called from a progress report, takes effect before the next
/// statement.
class TScriptRunner {
public:
    explicit TScriptRunner(db::Connection* Connection = nullptr) : FConnection(Connection) {}

    void SetConnection(db::Connection* Connection) { FConnection = Connection; }
    /// Stop at the first failing statement.
    void SetBreakOnError(bool Value) { FBreakOnError = Value; }
    bool BreakOnError() const { return FBreakOnError; }

    /// Every echo, feedback and error report.
    std::function<void(TScriptSpoolKind Kind, const QString& Text)> OnSpool;
    /// Progress by position in the script, in tenths of a percent (0 to 1000): 0 at the start,
    /// then after every statement.
    std::function<void(int Progress)> OnProgress;

    TScriptRunResult Run(const QString& Script);
    void Abort() { FAbort = true; }

    /// The echo of a statement: its first 80 characters and " ..." when it is longer.
    static QString EchoText(const QString& Statement);
    /// The error of a DELIMITER line without a delimiter (or with a backslash in it), which the
    /// client refuses; the delimiter stays as it was.
    static const QString DelimiterCommandError;
    /// A DROP that failed only because its object does not exist; counted as done.
    static bool IsDropOfMissingObject(const QString& Statement, unsigned ErrorNumber);

private:
    db::Connection* FConnection = nullptr;
    bool FBreakOnError = false;
    bool FAbort = false;
};
