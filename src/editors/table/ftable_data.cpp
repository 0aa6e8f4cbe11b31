#include "editors/table/ftable.h"

#include "connections/fobject.h"
#include "core/vloption.h"
#include "editors/common/datatab.h"
#include "ui/vlgrid.h"

#include <QListWidget>
#include <QVBoxLayout>

// The data tab of the table window: the shared condition panel and result frame, fed with
// this window's columns and primary key.

void TfrmTable::BuildDataTab()
{
    auto* lay = new QVBoxLayout(tabData);
    lay->setContentsMargins(0, 0, 0, 0);
    fraDataTab = new TDataTab(this, TDataTab::dtTable, tabData);
    fraDataTab->setObjectName(QStringLiteral("fraDataTab"));
    lay->addWidget(fraDataTab);
}

void TfrmTable::RefreshDataTab()
{
    QList<TWhereColumn> columns;
    for (int r = 1; r < grdColumn->RowCount() - 1; ++r)
        columns.append({grdColumn->Cells(colName, r), grdColumn->Cells(colType, r)});
    fraDataTab->RefreshWhereGrid(columns, G_Option.WhereAutoQuote);
}

void TfrmTable::LoadDataTab()
{
    SetModified(false);
    fraDataTab->LoadData(Schema() + QLatin1Char('.') + TableName(), FPrimary, FCanOpenData);
}

IConnectionWindow* TfrmTable::DataTabConnection()
{
    return Owner();
}

QString TfrmTable::DataTabSchema() const
{
    return Schema();
}

QString TfrmTable::DataTabObjectName() const
{
    return TableName();
}

QString TfrmTable::DataTabFrom() const
{
    return BacktickName(Schema()) + QLatin1Char('.') + BacktickName(TableName());
}

void TfrmTable::DataTabReload()
{
    Reload(this);
}

void TfrmTable::DataTabReloadCurrentTab()
{
    try {
        pagObjectChange();
    } catch (const EAbort&) {
    }
}

QString TfrmTable::DataTabColumnComment(const QString& Name) const
{
    for (int r = 1; r < grdColumn->RowCount(); ++r)
        if (grdColumn->Cells(colName, r) == Name)
            return grdColumn->Cells(colComment, r);
    return QString();
}
