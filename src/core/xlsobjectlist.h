#pragma once

#include "core/xlsdefsheet.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace platform {
class XlsxWorkbook;
}

// The workbooks of the connection window's report menu that are not one object's sheet: the
// object list (one sheet per object type and schema, one block of rows per object) and the sheet
// names of the one-sheet-per-object workbook. Widget-free; interface thread only (the template
// folder comes from G_sDataDir).

/// One object of the object-list workbook. Created and Changed are the catalog's times as text;
/// Changed stays empty when it equals Created.
struct TObjectListEntry {
    QString Type;
    QString Schema;
    QString Name;
    QString Created;
    QString Changed;
    QString Comment;
};

/// The objects of one sheet: one type in one schema.
struct TObjectListGroup {
    QString SheetName;
    QString Type;
    QString Schema;
    QList<TObjectListEntry> Objects;
};

/// Sorts Entries by type, schema and name (without regard to case) and cuts them into groups of
/// the same sheet name (SanitizeFileName of type "." schema), in that order.
QList<TObjectListGroup> GroupObjectListEntries(QList<TObjectListEntry> Entries);

/// Writes the object-list workbook FileName from the template (a new workbook without one): the
/// template's active sheet serves the first group, copies of it made before any body is added
/// serve the others, placed in front of the first group's sheet. Each sheet gets the body block
/// repeated for its objects, the body values as one rectangle, the header's type and schema and
/// A1 selected. False with *Error set when nothing was written.
bool WriteObjectListWorkbook(const TXlsDefinition& Definition, const QList<TObjectListGroup>& Groups,
                             const QString& FileName, QString* Error);

/// The sheet names of the one-sheet-per-object workbook for Names ("schema.name"): sanitized,
/// cut to 31 characters, and each later name equal to an earlier one without regard to case
/// replaced by its text less the last five characters and "_0001", "_0002" ... (the first not in
/// the list). False when a name finds no number below 9999.
bool UniqueSheetNames(const QStringList& Names, QStringList* Result);

/// The template's extension a definition file asks for: ".xlsm" or ExcelExt, after the first of
/// its lines naming a ".xlsx", ".xls" or ".xlsm" file (the extension followed by a quote);
/// empty when no line does or the file cannot be read.
QString DefinitionTemplateExtension(const QString& RepName, const QString& ExcelExt);
