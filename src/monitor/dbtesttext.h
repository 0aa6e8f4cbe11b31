#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The texts of the load-test window that need no widgets: the statement a session sends for a
// command cell, the script and trace files read into commands, the script written from them and
// the summary.

/// The statement sent for Cell: its lines joined by CR LF; then, twice, a ";" that ends the last
/// line is dropped (with the line break before it when it stood on a line of its own). A ";"
/// followed by blanks stays as typed.
QString DBTestCommandText(const QString& Cell);

/// The statements of a script: a line that is ";" after trimming ends one; the lines before it,
/// joined by CR LF, form it unless they are blank. Lines after the last ";" line form a last one.
QStringList ReadDBTestScript(const QString& Text);

/// The statements of a trace: each block that starts with a line "=====================" directly
/// followed by a line starting "PARSING IN CURSOR ", the lines after that up to a line
/// "END OF STMT" (or the end of the text), joined by CR LF. In file order.
QStringList ReadDBTestTrace(const QString& Text);

/// Trace bytes as text: UTF-8 when they are valid UTF-8, else the Japanese code page.
QString DecodeDBTestTrace(const QByteArray& Bytes);

/// The script written for Commands (grid rows in order): each command trimmed, one final ";"
/// dropped; what is left, unless empty or ";", as a line followed by a line ";". Lines end in CR LF.
QString DBTestScriptText(const QStringList& Commands);

/// What the summary of a load test shows.
struct TDBTestSummary {
    bool Finished = false;
    bool Cancelled = false;
    /// The measurement timer runs (sessions are all made, or the first one with an interval).
    bool Measuring = false;
    /// Seconds since the measurement started; negative before it started.
    qint64 ElapsedSeconds = -1;
    /// The text of the session-count field as typed.
    QString Sessions;
    /// Sessions that ran their commands to the end.
    int Done = 0;
    /// Sessions that ended without doing so (their connection could not be opened or was lost).
    int Failed = 0;
    /// The owner connection is privileged: the lock-wait line is shown.
    bool DBAMode = false;
    qint64 LockWaitMs = 0;
};

/// The summary's lines joined by "\n".
QString DBTestSummaryText(const TDBTestSummary& S);
