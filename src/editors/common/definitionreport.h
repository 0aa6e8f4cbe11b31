#pragma once

#include "core/xlsdefsheet.h"

#include <QString>

#include <functional>

namespace platform {
class XlsxWorkbook;
}

class QMenu;
class QTreeWidget;
class QWidget;
class TfraCross;

// The definition workbooks of the table and view windows: their report entries, the save
// dialog of an interactive run and the cross-reference tree's text. Interface thread only.

/// Replaces the report entries of Menu (the object menu) and Output (the output drop-down): one
/// in each per readable definition of Kind, in descending name order, captioned with the name
/// and tagged ("Tag") OUTPUTTYPE + 1. Menu's entries are disabled while IsNew; Output's never.
/// A click calls Click with the definition's name.
void SetDefinitionReportList(QMenu* Menu, QMenu* Output, int Kind, bool IsNew,
                             const std::function<void(const QString& RepName)>& Click);

/// The run of a report entry: asks for the file (ObjectName as the proposed name, in ExcelDir),
/// adds ".xlsx" to a name without a known extension, has Write write it and tells the user;
/// ExcelDir follows the file. Write throws to fail; what it throws is shown.
void RunDefinitionReport(QWidget* Parent, const QString& ObjectName,
                         const std::function<void(const QString& FileName)>& Write);

/// Writes definition RepName's workbook to FileName under the wait cursor. Throws EFileError,
/// EVLDocFormat, EVLDocVersion when the definition cannot be read or the workbook not written.
void WriteDefinitionReport(const QString& RepName, const TDefinitionSheetData& Data, const QString& FileName);

/// Fills sheet Sheet of Book with Data laid out by definition RepName, under the wait cursor.
/// Throws as WriteDefinitionReport.
void FillDefinitionReportSheet(const QString& RepName, const TDefinitionSheetData& Data, platform::XlsxWorkbook& Book,
                               int Sheet);

/// The cross-reference text of a sheet: Frame's trees rebuilt for Schema.Name, then the chosen
/// tree's text. A catalog query the server lacks (MariaDB has no view usage tables) ends the tree
/// where it failed: the sheet takes what was found.
std::function<QString(bool Referenced)> DefinitionCrossText(TfraCross* Frame, const QString& Schema, const QString& Name);

/// The text of a cross-reference tree: one line per node, a full-width blank per level, joined
/// by line feeds.
QString CrossTreeText(const QTreeWidget* Tree);
