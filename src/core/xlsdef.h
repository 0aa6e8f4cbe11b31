#pragma once

#include "core/vldoc.h"

#include <QList>
#include <QString>
#include <QStringList>

// Report definitions: how the definition of one object is laid out on a sheet. One program
// document per definition in the data folder's xlsdef folder, named after the definition.
// Widget-free: the definition editor and the windows that write workbooks share it. Interface
// thread only (the folder comes from G_sDataDir).

/// The report kinds, as rows of G_XlsItems.
enum TXlsKind { xkObject = 0, xkTable = 1, xkView = 2, xkIndex = 3 };

/// The three item blocks of a definition, in the order they are written.
enum TXlsBlock { xbHeader = 0, xbBody = 1, xbBody2 = 2 };
constexpr int C_XLS_BLOCK_COUNT = 3;

/// One item of a block: the keyword as the file holds it, the row (sheet row for the header,
/// row within the record for the bodies) and the sheet column, both from 1.
struct TXlsDefItem {
    QString Name;
    int Row = 0;
    int Col = 0;
    /// The item's row of G_XlsItems; 0 for a keyword the table lacks, which no block writes.
    int Item() const;
    bool operator==(const TXlsDefItem&) const = default;
};

struct TXlsDefinition {
    /// The template workbook as typed: a full path, or a bare file name in the xlsdef folder.
    QString XlsFile;
    int BodyTop = 0;
    int BodyCount = 0;
    /// 0 one workbook per object, 1 one sheet per object.
    int OutputType = 0;
    /// The kind's keyword ("OBJECT", "TABLE", "VIEW", "INDEX", or what the file holds).
    QString Type;
    QList<TXlsDefItem> Blocks[C_XLS_BLOCK_COUNT];

    /// The kind's row of G_XlsItems; a keyword the table lacks reads as xkObject.
    int Kind() const;
    /// The height of one record of a body block: its largest ROW (0 for an empty block).
    int RecordHeight(TXlsBlock Block) const;
    bool operator==(const TXlsDefinition&) const = default;
};

/// The element name of a block: "HEADER", "BODY", "BODY2".
QString XlsBlockElement(TXlsBlock Block);

/// Reads definition Name. Throws EFileError, EVLDocFormat, EVLDocVersion (LoadVLDoc). Without an
/// `XLSDEF` element every field keeps its default. Items may come interleaved; each block keeps
/// the order of its own elements.
TXlsDefinition ReadXlsDefinition(const QString& Name, TVLDocMissingVersion Missing);
/// The document of a definition: XLSFILE, BODYTOP, BODYCOUNT, OUTPUTTYPE, TYPE, then the header,
/// body and body-2 items in their order, each with NAME, ROW, COL.
TVLDocElement XlsDefinitionElement(const TXlsDefinition& Definition);
/// Writes definition Name, replacing a file of that name. Throws EFileError (WriteVLDoc).
void WriteXlsDefinition(const QString& Name, const TXlsDefinition& Definition);

/// The names of the definition files, in the folder's order.
QStringList ListXlsDefinitions();

/// The template's file: XlsFile unchanged when it has a folder part (a "/"), else that file in
/// the xlsdef folder. Empty for an empty XlsFile.
QString XlsTemplatePath(const QString& XlsFile);

/// The rows of G_XlsItems a definition of Kind offers for Block, in table order; none for a kind
/// other than OBJECT, TABLE or VIEW.
QList<int> XlsOfferedItems(int Kind, TXlsBlock Block);
