#pragma once

#include "core/xlsdef.h"

#include <QList>
#include <QString>

#include <functional>

namespace platform {
class XlsxWorkbook;
}

// The definition sheet of one table or view laid out by a report definition: what the object's
// window shows, gathered without widgets, and the fill of a workbook sheet from it. Interface
// thread only (the definition's template folder comes from G_sDataDir).

/// One column as the object's window shows it.
struct TDefinitionSheetColumn {
    QString Name;
    QString Type;
    /// "p, s" for a column with a scale, the length alone, or the value list of set and enum.
    QString Length;
    bool NotNull = false;
    QString Default;
    QString Comment;
    /// Position in the primary key from 1; 0 outside it.
    int PK = 0;
};

/// One constraint or index of a table. Group: the kind of node (consecutive nodes of one kind
/// form a group; an empty row stands between groups).
struct TDefinitionSheetConstraint {
    int Group = 0;
    QString Name;
    QString Value;
};

struct TDefinitionSheetData {
    /// A view's sheet: no comment, key, storage, constraints; the view name and DDL instead.
    bool View = false;
    QString Schema;
    QString Name;
    QString Comment;
    QString StorageType;
    QString PartKey;
    /// The CREATE statement's lines, each to be followed by CR LF.
    QStringList Ddl;
    /// The columns that make body records: a table's named ones, every one of a view.
    QList<TDefinitionSheetColumn> Columns;
    QList<TDefinitionSheetConstraint> Constraints;
    /// The cross-reference tree's text (Referenced: the objects that reference this one), asked
    /// once per CROSS or COVERCROSS header item; null writes nothing.
    std::function<QString(bool Referenced)> CrossText;
};

/// Where the sheet's items land, measured as the fill measures them.
struct TDefinitionSheetLayout {
    int Width = 1;
    int RecordHeight = 1;
    int ConstraintHeight = 1;
    int BodyRows = 0;
    /// Rows of the template's body block, and how often it is copied below itself.
    int BlockRows = 1;
    int Copies = 0;
};
TDefinitionSheetLayout DefinitionSheetLayout(const TXlsDefinition& Definition, const TDefinitionSheetData& Data);

/// Fills sheet Sheet of Book: the body block copied as often as the body needs, the header
/// cells, the body as one rectangle (cells without a value emptied, their style kept), A1
/// selected. A length or scale that is a count goes in as a number; every other text as a text
/// cell, never as a formula. False with *Error set when
/// the engine refused a step.
bool FillDefinitionSheet(platform::XlsxWorkbook& Book, int Sheet, const TXlsDefinition& Definition,
                         const TDefinitionSheetData& Data, QString* Error);

/// Opens into Book the template of Definition for the output FileName: the template (a bare name
/// in the xlsdef folder) with the output's extension when that file exists, else the template.
/// *Opened is false when neither exists (Book untouched). False with *Error set when the file
/// cannot be read.
bool OpenDefinitionTemplate(const TXlsDefinition& Definition, const QString& FileName, platform::XlsxWorkbook& Book,
                            bool* Opened, QString* Error);

/// Writes the workbook FileName: the template (a bare name in the xlsdef folder) with the
/// output's extension when that file exists, else the template, else a new workbook; its active
/// sheet filled; the folder created. False with *Error set when nothing was written.
bool WriteDefinitionWorkbook(const TXlsDefinition& Definition, const TDefinitionSheetData& Data,
                             const QString& FileName, QString* Error);
