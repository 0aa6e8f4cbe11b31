#pragma once

#include <QString>
#include <QStringList>

class IConnectionWindow;
struct TListTable;

// What the two log-capture windows (slow-query capture, table-access matrix) share.

/// True, after MsgBox of Text (warning), when Owner is a cloud server whose logs its console
/// controls (Aurora, RDS): nothing is to be sent then.
bool ExplainCloudLogs(IConnectionWindow* Owner, const QString& Text);

/// Runs Statements one by one on Owner's main connection. A refusal of the server stops there
/// (what ran stays in force) and shows Denied, whatever its reason; false then.
bool RunLogSwitches(IConnectionWindow* Owner, const QStringList& Statements, const QString& Denied);

/// Text with every line break (CR LF, LF, CR) as one blank.
QString OneLine(const QString& Text);

/// Table with every line break inside a value after the first column as one blank.
TListTable OneLineValues(TListTable Table);

/// The text of that output: one line per row, values on one line (OneLineValues) joined by a
/// comma or a tab, CR LF after each line; a value holding the separator or a double quote is
/// written in double quotes with its quotes doubled.
QString CaptureClipboardText(const TListTable& Table, bool Comma);

/// The clipboard output of the capture windows: no header line, the separator asked when the
/// option PasteDialog is on, the end told as the options say.
void CopyRowsToClipboard(const TListTable& Table);
