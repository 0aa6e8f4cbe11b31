// The definition workbooks of the view window: its report entries, the interactive run and the
// class entries of the connection window's report run.
#include "editors/view/fview.h"

#include "connections/fobject.h"
#include "core/vlfileutil.h"
#include "editors/common/definitionreport.h"
#include "platform/xlsxworkbook.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"

#include <QTabWidget>

// Hands the report entries of the object menu and the output drop-down one callback, so a chosen
// entry arrives in ReportClick with its definition name. IsNew() is read at the time of the call,
// so the lists have to be set again once a new view has become an existing one.
void TfrmView::SetReportList()
{
    SetDefinitionReportList(mnuObject, popOutput, xkView, IsNew(), [this](const QString& RepName) { ReportClick(RepName); });
}

void TfrmView::ReportClick(const QString& RepName)
{
    // An entry without a definition name does nothing.
    if (RepName.isEmpty())
        return;
    // The sheet data is gathered when the callback runs with a file name, not at the click.
    // RepName is captured by value, since the parameter is only a reference.
    RunDefinitionReport(this, txtName->Name(),
                        [this, RepName](const QString& FileName) { WriteViewDefinitionWorkbook(RepName, FileName); });
}

// Reads the header fields and columns from the window's controls, so the definition has to be
// loaded first; the statement comes from BuildCreateScript.
TDefinitionSheetData TfrmView::DefinitionSheet()
{
    TDefinitionSheetData data;
    data.View = true;
    data.Schema = cmbSchema->Name();
    data.Name = txtName->Name();
    // Grid row 0 holds the headings, so the columns start at row 1.
    for (int r = 1; r < grdColumn->RowCount(); ++r) {
        TDefinitionSheetColumn c;
        c.Name = grdColumn->Cells(colName, r);
        c.Type = grdColumn->Cells(colType, r);
        c.Length = grdColumn->Cells(colLength, r);
        c.NotNull = grdColumn->Checked(colNotNull, r);
        c.Default = grdColumn->Cells(colDefault, r);
        data.Columns.append(c);
    }
    try {
        // Without AnyTab the script could stay empty, as a report may run while another tab shows.
        BuildCreateScript(data.Ddl, true);
    } catch (const EAbort&) {
        // A view the catalog no longer shows has no statement to write.
    }
    data.CrossText = DefinitionCrossText(fraCross, data.Schema, data.Name);
    return data;
}

void TfrmView::WriteViewDefinitionWorkbook(const QString& RepName, const QString& FileName)
{
    WriteDefinitionReport(RepName, DefinitionSheet(), FileName);
}

void TfrmView::FillViewDefinitionSheet(const QString& RepName, platform::XlsxWorkbook& Book, int Sheet)
{
    FillDefinitionReportSheet(RepName, DefinitionSheet(), Book, Sheet);
}

// Gives a loaded window that is never shown here, owned by the caller, or null when loading throws
// EAbort. Other exceptions pass through, and the unique_ptr destroys the window either way.
std::unique_ptr<TfrmView> TfrmView::LoadForReport(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName)
{
    std::unique_ptr<TfrmView> form(new TfrmView(AOwner, Schema, ObjectName));
    form->SourceMode = smText;
    // FLoading is set just around the tab switch, marking it as made by code and not by the user.
    form->FLoading = true;
    form->pagObject->setCurrentWidget(form->tabDefine);
    form->FLoading = false;
    try {
        form->LoadDefinition();
    } catch (const EAbort&) {
        return nullptr;
    }
    return form;
}

void TfrmView::GetExcelFile(TfrmObject& AOwner, const QString& RepName, const QString& Schema,
                            const QString& ObjectName, const QString& Path, const QString& ExcelExt)
{
    // The parts are joined as they are: Path has to end with its separator and ExcelExt has to
    // bring its dot, so "out/", "v1" and ".xlsx" give "out/v1.xlsx" before the name is made
    // unique.
    if (std::unique_ptr<TfrmView> form = LoadForReport(AOwner, Schema, ObjectName))
        form->WriteViewDefinitionWorkbook(RepName, UniqueFileName(Path + form->txtName->Name() + ExcelExt));
}

void TfrmView::GetExcelSheet(TfrmObject& AOwner, const QString& RepName, const QString& Schema,
                             const QString& ObjectName, platform::XlsxWorkbook& Book, int Sheet)
{
    if (std::unique_ptr<TfrmView> form = LoadForReport(AOwner, Schema, ObjectName))
        form->FillViewDefinitionSheet(RepName, Book, Sheet);
}
