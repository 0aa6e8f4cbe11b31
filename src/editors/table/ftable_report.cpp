// The definition workbooks of the table window: its report entries, the interactive run and the
// class entries of the connection window's report run.
#include "editors/table/ftable.h"

#include "connections/fobject.h"
#include "core/heading.h"
#include "core/vlconst.h"
#include "core/vlfileutil.h"
#include "editors/common/definitionreport.h"
#include "editors/table/rstorage.h"
#include "platform/xlsxworkbook.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"

#include <QFileInfo>
#include <QTabWidget>

void TfrmTable::SetReportList()
{
    SetDefinitionReportList(mnuObject, popOutput, xkTable, IsNew(), [this](const QString& RepName) { ReportClick(RepName); });
}

void TfrmTable::ReportClick(const QString& RepName)
{
    if (RepName.isEmpty())
        return;
    RunDefinitionReport(this, txtName->Name(),
                        [this, RepName](const QString& FileName) { WriteTableDefinitionWorkbook(RepName, FileName); });
}

TDefinitionSheetData TfrmTable::DefinitionSheet()
{
    TDefinitionSheetData data;
    data.Schema = cmbDatabase->Name();
    data.Name = txtName->Name();
    data.Comment = txtComment->text();
    data.StorageType = fraStorage->cmbStorageType->currentText();
    data.PartKey = fraStorage->txtPartExpression->text();
    for (int r = 1; r < grdColumn->RowCount(); ++r) {
        if (grdColumn->IsNull(colName, r))
            continue;
        TDefinitionSheetColumn c;
        c.Name = grdColumn->Cells(colName, r);
        c.Type = grdColumn->Cells(colType, r);
        c.Length = grdColumn->Cells(colLength, r);
        c.NotNull = grdColumn->Checked(colNotNull, r);
        c.Default = grdColumn->Cells(colDefault, r);
        c.Comment = grdColumn->Cells(colComment, r);
        c.PK = int(FPrimary.indexOf(c.Name)) + 1;
        data.Columns.append(c);
    }
    // Constraints and indexes in tree order; triggers are no records of the sheet.
    for (int i = 0; i < lstConst->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* root = lstConst->topLevelItem(i);
        for (int j = 0; j < root->childCount(); ++j) {
            const auto* node = static_cast<const TvlTreeNode*>(root->child(j));
            const int image = node->Data().toInt();
            if (image == otConstraint || image == otIndex || image == otInvisibleIndex)
                data.Constraints.append({image, node->text(0), node->SubItems().value(1)});
        }
    }
    data.CrossText = DefinitionCrossText(fraCross, data.Schema, data.Name);
    return data;
}

void TfrmTable::WriteTableDefinitionWorkbook(const QString& RepName, const QString& FileName)
{
    WriteDefinitionReport(RepName, DefinitionSheet(), FileName);
}

void TfrmTable::FillTableDefinitionSheet(const QString& RepName, platform::XlsxWorkbook& Book, int Sheet)
{
    FillDefinitionReportSheet(RepName, DefinitionSheet(), Book, Sheet);
}

std::unique_ptr<TfrmTable> TfrmTable::LoadForReport(TfrmObject& AOwner, const QString& Database, const QString& ObjectName)
{
    std::unique_ptr<TfrmTable> form(new TfrmTable(AOwner, Database, ObjectName, omDefine, 0, true));
    form->SourceMode = smText;
    form->pagObject->setCurrentWidget(form->tabDefine);
    try {
        form->LoadDefinition();
    } catch (const EAbort&) {
        return nullptr;
    }
    return form;
}

void TfrmTable::GetExcelFile(TfrmObject& AOwner, const QString& RepName, const QString& Database,
                             const QString& ObjectName, const QString& Path, const QString& ExcelExt)
{
    if (std::unique_ptr<TfrmTable> form = LoadForReport(AOwner, Database, ObjectName))
        form->WriteTableDefinitionWorkbook(RepName, UniqueFileName(Path + form->txtName->Name() + ExcelExt));
}

void TfrmTable::GetExcelSheet(TfrmObject& AOwner, const QString& RepName, const QString& Database,
                              const QString& ObjectName, platform::XlsxWorkbook& Book, int Sheet)
{
    if (std::unique_ptr<TfrmTable> form = LoadForReport(AOwner, Database, ObjectName))
        form->FillTableDefinitionSheet(RepName, Book, Sheet);
}
