#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// What the report windows (comment check, object comparison, relation matrix) share to write their tables out:
// the save dialog of a workbook and the clipboard output. Interface thread only.

/// The save dialog for a new workbook: the default name is the Excel folder, BaseName and
/// ".xlsx", numbered when taken; a name without a known extension gets ".xlsx". Empty when the
/// user cancelled or gave a blank name (which is told).
QString ChooseWorkbookFile(QWidget* Parent, const QString& BaseName);

/// After a workbook was written: the message Done and the Excel folder, or the failure's text
/// shown.
void ReportWorkbookWritten(const QString& FileName, const QString& Error,
                           const QString& Done = QStringLiteral("ファイルに出力しました。"));

/// The clipboard output: asks (option PasteDialog) for the separator, comma or tab, then puts
/// RowCount lines on the clipboard, each Row(i)'s cells joined by it (CR LF inside a cell becomes
/// one blank), with CR LF after each line. Esc stops after the rows gathered so far, which still
/// go to the clipboard and are counted in the message. False when the user said no.
bool CopyRowsToClipboard(int RowCount, const std::function<QStringList(int)>& Row);

/// Text with every CR LF pair as one blank: a cell written on one line.
QString JoinedLines(QString Text);
