#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class TDepthList;

// The stored-program debugger's statements for the other server's debugging package, and the
// plain rules the debugger window applies to the package's answers. Lines of a statement are
// joined by "\n"; parameters are named with a colon.

/// The break flags of one step.
enum TDebugBreakFlag {
    bfContinue = 2,
    bfAnyCall = 12,
    bfNextLine = 32,
    bfAnyReturn = 512,
    bfAbort = 8192,
};

/// The package's results that the debugger tells apart.
enum TDebugResult {
    drSuccess = 0,
    drIllegalValue = 5,
    drNullValue = 6,
    drValueMalformed = 7,
    drOtherError = 8,
    drIllegalLine = 12,
    drNoSuchProgram = 16,
    drUnknownValue = 17,  // or not writable
    drNullVariable = 32,
    drTimeout = 31,
    drNoScalar = 11,
};

/// The last runtime information of the target.
struct TRInfo {
    int Line = 0;  // 1-based; 0: no line
    int Terminated = 0;
    int Breakpoint = 0;
    int StackDepth = 0;
    int InterpreterDepth = 0;
    int Reason = 0;
    int PRG_Namespace = 0;
    QString PRG_Name;
    QString PRG_Owner;
    QString PRG_DBLink;
};

/// One breakpoint of the server's listing.
struct TBreakpoint {
    int nBreakpointNo = -1;
    QString sProgramName;
    int nLine = -1;  // 0-based row
    bool operator==(const TBreakpoint&) const = default;
};
using TBreakpoints = std::vector<TBreakpoint>;

QString DebugSynchronizeSQL();
QString DebugContinueSQL();
QString DebugSetBreakpointSQL();
QString DebugDeleteBreakpointSQL();
QString DebugShowBreakpointsSQL();
QString DebugSourceSQL();
QString DebugGetValueByPackageSQL();
QString DebugGetValueByFrameSQL();
QString DebugSetValueByPackageSQL();
QString DebugSetValueByFrameSQL();
/// The query of the declared names: DBVer is the connection window's; WithSubProgram when the
/// debugger was given a sub-program name (then it binds SUBNAME too).
QString DebugVariableNamesSQL(int DBVer, bool WithSubProgram);
/// The attach statements, in order: output buffer, short timeout, attach to Serial.
QStringList DebugAttachSQL(int OutputBuf, const QString& Serial);
QString DebugDetachSQL();
QString DebugKeepAliveSQL();

/// The breakpoints of the package's listing text.
TBreakpoints ParseBreakpointListing(const QString& Listing);
/// A source row as the view shows it: a trailing CR LF, else a trailing LF, removed.
QString StripSourceRow(const QString& Text);
/// The key under which the window keeps a breakpoint it set on a 0-based row.
QString BreakpointKey(const TRInfo& Info, int Row);

/// Brings the call stack in line with the reported depth and unit; true when the source (and the
/// variables) must be loaded again. Info's unit must not be empty.
bool ReconcileStack(TDepthList& Depth, const TRInfo& Info);
/// The log pane's text for a position and the stack.
QString RuntimeLogText(const TRInfo& Info, const TDepthList& Depth);

/// The name query's raw column as UTF-16 big-endian text (a trailing odd byte is dropped).
QString DecodeUtf16BE(const QByteArray& Bytes);
/// The names of the joined, decoded rows: each double quote ends a name; blank names dropped,
/// the rest trimmed.
QStringList VariableNameLines(const QString& Joined);
/// Schema (before the first ".") and object (after it) of a package frame; without a "." the
/// schema is empty and the object is Frame.
void SplitPackageFrame(const QString& Frame, QString& Schema, QString& Object);
/// The assignment sent for a value: empty and "(null)" assign NULL.
QString AssignmentStatement(const QString& Name, const QString& Value);
/// The warning for an assignment's result; empty when the result has none. ByPackage words
/// result 17 as the package lookup does.
QString SetValueMessage(int Result, bool ByPackage);
/// Whether an assignment by package stops at this result (else the next namespace is tried).
bool SetValueStopsSearch(int Result);

/// The not-found value of a variable cell.
QString VariableNotFoundText();

/// The lines of the error text a debugged block reported.
QStringList DebugErrorLines(const QString& Text);
/// The warning of a debugged block that reported ErrorLines.
QString DebugErrorWarning(const QStringList& ErrorLines);
/// True for the error that ends a run from the debugger.
bool IsDebugEndError(const QString& Message);
