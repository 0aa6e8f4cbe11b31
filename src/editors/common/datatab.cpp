#include "editors/common/datatab.h"

#include "core/iconnectionwindow.h"
#include "core/imainwindow.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/wherehistory.h"
#include "db/connection.h"
#include "db/query.h"
#include "editors/common/ffieldlist.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vlui.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* ToolButton(QToolBar* Bar, const char* Name, const QString& Hint, int Image)
{
    auto* b = Named(new QToolButton(Bar), Name);
    b->setToolTip(Hint);
    SetButtonImage(b, Image, Hint);
    Bar->addWidget(b);
    return b;
}

}  // namespace

TDataTab::TDataTab(IDataTabHost* Host, TVariant Variant, QWidget* Parent)
    : QWidget(Parent), FHost(Host), FVariant(Variant)
{
    BuildControls();
    btnWhere->setChecked(G_Option.ShowWhereGrid);
    btnWhereClick();
}

TDataTab::~TDataTab() = default;

void TDataTab::BuildControls()
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    VL_NAMED(splWhere, new QSplitter(Qt::Vertical, this));
    splWhere->setChildrenCollapsible(false);
    lay->addWidget(splWhere);

    VL_NAMED(pnlWhere, new QWidget(splWhere));
    pnlWhere->setMinimumHeight(25);
    auto* where = new QHBoxLayout(pnlWhere);
    where->setContentsMargins(0, 0, 0, 0);
    where->setSpacing(0);
    VL_NAMED(tolField, new QToolBar(pnlWhere));
    tolField->setOrientation(Qt::Vertical);
    tolField->setIconSize(QSize(16, 16));
    btnExec = ToolButton(tolField, "btnExec", QString(), 29);
    if (FVariant == dtTable)
        btnExec->setToolTip(QStringLiteral("データを表示"));
    else {
        btnExec->setText(QStringLiteral("データを表示"));
        btnExec->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    btnField = ToolButton(tolField, "btnField", QStringLiteral("表示項目の指定"), 13);
    btnWhere = ToolButton(tolField, "btnWhere", QStringLiteral("抽出条件・ソート順設定"), 97);
    btnWhere->setCheckable(true);
    btnGrdWhereClear = ToolButton(tolField, "btnGrdWhereClear", QStringLiteral("抽出条件・ソート順設定クリア"), 118);
    btnExecSQL = ToolButton(tolField, "btnExecSQL", QStringLiteral("指定した条件のSELECT文をクリップボードに出力"), 11);
    where->addWidget(tolField, 0, Qt::AlignTop);

    VL_NAMED(pnlWhere2, new QWidget(pnlWhere));
    auto* where2 = new QVBoxLayout(pnlWhere2);
    where2->setContentsMargins(0, 0, 0, 0);
    where2->setSpacing(0);
    VL_NAMED(pnlWhere3, new QWidget(pnlWhere2));
    pnlWhere3->setFixedHeight(24);
    auto* where3 = new QHBoxLayout(pnlWhere3);
    where3->setContentsMargins(2, 0, 2, 0);
    where3->setSpacing(5);
    auto* caption = new QLabel(QStringLiteral(" 条件"), pnlWhere3);
    caption->setFixedWidth(40);
    where3->addWidget(caption);
    VL_NAMED(cmbWhere, new TvlComboBox(pnlWhere3));
    cmbWhere->setInsertPolicy(QComboBox::NoInsert);
    where3->addWidget(cmbWhere, 1);
    where3->addSpacing(3);
    VL_NAMED(lblRecord, new QLabel(QStringLiteral("表示件数"), pnlWhere3));
    where3->addWidget(lblRecord);
    VL_NAMED(txtRecord, new TvlNumEdit(pnlWhere3));
    txtRecord->setMaxLength(9);
    txtRecord->setFixedWidth(80);
    where3->addWidget(txtRecord);
    where2->addWidget(pnlWhere3);

    VL_NAMED(splGrids, new QSplitter(Qt::Horizontal, pnlWhere2));
    VL_NAMED(grdWhere, new TvlStringGrid(splGrids));
    grdWhere->SetFixedCols(0);
    grdWhere->SetFixedRows(1);
    grdWhere->SetColCount(7);
    grdWhere->SetRowCount(2);
    grdWhere->SetGridMode(geNormal);
    grdWhere->SetHeader({QStringLiteral("項目名"), QStringLiteral("＝(一致)"), QStringLiteral("＜＞(不一致)"),
                         QStringLiteral("≦(下限値)"), QStringLiteral("≧(上限値)"), QStringLiteral("LIKE(部分一致)"),
                         QStringLiteral("ソート順序")});
    const int widths[] = {200, 120, 120, 120, 120, 120, 80};
    for (int c = 0; c < 7; ++c)
        grdWhere->setColumnWidth(c, widths[c]);
    grdWhere->SetNameColumn(0, true);
    VL_NAMED(grdParam, new TvlStringGrid(splGrids));
    grdParam->SetFixedCols(0);
    grdParam->SetFixedRows(1);
    grdParam->SetColCount(2);
    grdParam->SetRowCount(2);
    grdParam->SetHeader({QStringLiteral("バインド変数名"), QStringLiteral("値")});
    grdParam->setColumnWidth(0, 120);
    grdParam->setColumnWidth(1, 134);
    grdParam->hide();
    splGrids->handle(1)->setObjectName(QStringLiteral("spl2"));
    splGrids->setStretchFactor(0, 1);
    where2->addWidget(splGrids, 1);
    where->addWidget(pnlWhere2, 1);

    VL_NAMED(fraData, new TfraData(this, splWhere));
    splWhere->setStretchFactor(1, 1);

    // The name column only names the row; the other cells take the user's SQL.
    const auto selectCell = [](TvlStringGrid* Grid, int NameCol) {
        connect(Grid, &QTableWidget::currentCellChanged, Grid, [Grid, NameCol](int, int, int, int) {
            const bool name = Grid->Col() == NameCol;
            if (name)
                Grid->HideEditor();
            Grid->SetEditing(!name);
        });
    };
    selectCell(grdWhere, 0);
    selectCell(grdParam, 0);

    connect(btnExec, &QToolButton::clicked, this, [this] { CatchAndShow([this] { FHost->DataTabReload(); }); });
    connect(btnField, &QToolButton::clicked, this, [this] { CatchAndShow([this] { btnFieldClick(); }); });
    connect(btnWhere, &QToolButton::clicked, this, [this] { btnWhereClick(); });
    connect(btnGrdWhereClear, &QToolButton::clicked, this, [this] { btnGrdWhereClearClick(); });
    connect(btnExecSQL, &QToolButton::clicked, this, [this] { CatchAndShow([this] { btnExecSQLClick(); }); });
    cmbWhere->installEventFilter(this);
    txtRecord->installEventFilter(this);
}

bool TDataTab::eventFilter(QObject* Watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && (Watched == cmbWhere || Watched == txtRecord)) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CatchAndShow([this] { FHost->DataTabReloadCurrentTab(); });
            return true;
        }
    }
    return QWidget::eventFilter(Watched, e);
}

void TDataTab::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // The third of the tab's height needs the tab's size, which a new window has only once shown.
    if (FSplitPending && height() > 60)
        btnWhereClick();
}

void TDataTab::DockWherePanel()
{
    if (pnlWhere->parentWidget() == splWhere)
        return;
    splWhere->insertWidget(0, pnlWhere);
    pnlWhere->show();
    btnWhereClick();
}

void TDataTab::btnWhereClick()
{
    const bool down = btnWhere->isChecked();
    FSplitPending = height() <= 60;
    splGrids->setVisible(down);
    btnGrdWhereClear->setVisible(down);
    btnExecSQL->setVisible(down);
    splWhere->handle(1)->setVisible(down);
    const int total = qMax(height(), 3);
    const int top = down ? total / 3 : 25;
    pnlWhere->setMaximumHeight(down ? QWIDGETSIZE_MAX : 25);
    splWhere->setSizes({top, qMax(total - top, 1)});
}

void TDataTab::btnGrdWhereClearClick()
{
    if (MsgBox(QStringLiteral("抽出条件・ソート順をクリアしますか？"), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    for (int r = 1; r < grdWhere->RowCount(); ++r)
        for (int c = 1; c < 7; ++c)
            grdWhere->SetCells(c, r, QString());
}

void TDataTab::btnExecSQLClick()
{
    IsClipboardCopy = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{IsClipboardCopy};
    const std::optional<QString> sql = BuildDataSelect();
    if (!sql)
        return;
    QApplication::clipboard()->setText(*sql);
    MsgBox(QStringLiteral("指定した条件のSELECT文を、\r\nクリップボードに出力しました。"), MB_ICONINFORMATION);
}

void TDataTab::btnFieldClick()
{
    TfrmFieldList::ShowWindow(FHost->DataTabConnection(), FHost->DataTabSchema(), FHost->DataTabObjectName(), FShowFld);
    FHost->DataTabReload();
}

std::vector<TWhereRow> TDataTab::WhereRows() const
{
    if (grdWhere->EditorMode())
        grdWhere->HideEditor();
    std::vector<TWhereRow> rows;
    for (int r = 1; r < grdWhere->RowCount(); ++r) {
        TWhereRow row;
        for (int c = 0; c < TWhereRow::wcCount; ++c)
            row.Cells[size_t(c)] = grdWhere->Cells(c, r);
        rows.push_back(row);
    }
    return rows;
}

void TDataTab::SetWhereRows(const std::vector<TWhereRow>& Rows)
{
    grdWhere->SetRowCount(int(Rows.size()) + 1);
    for (size_t r = 0; r < Rows.size(); ++r)
        for (int c = 0; c < TWhereRow::wcCount; ++c)
            grdWhere->SetCells(c, int(r) + 1, Rows[r].Cells[size_t(c)]);
    PaintNameColumn();
}

void TDataTab::PaintNameColumn()
{
    const QBrush face = palette().button();
    const QBrush text = palette().windowText();
    for (int r = 0; r < grdWhere->rowCount(); ++r)
        if (QTableWidgetItem* item = grdWhere->item(r, 0)) {
            item->setBackground(face);
            item->setForeground(text);
        }
    for (int r = 0; r < grdParam->rowCount(); ++r)
        if (QTableWidgetItem* item = grdParam->item(r, 0)) {
            item->setBackground(face);
            item->setForeground(text);
        }
}

void TDataTab::LoadHistory()
{
    QStringList items;
    LoadWhereHistory(FHost->DataTabSchema(), FHost->DataTabObjectName(), items);
    const QSignalBlocker block(cmbWhere);
    cmbWhere->clear();
    cmbWhere->addItems(items);
    cmbWhere->setEditText(QString());
}

void TDataTab::RefreshWhereGrid(const QList<TWhereColumn>& Columns, bool AutoQuote)
{
    const std::vector<TWhereRow> old = WhereRows();
    grdWhere->FocusCell(1, 1);
    grdWhere->Clear();
    SetWhereRows(RefreshWhereRows(old, Columns, AutoQuote, DataConnection().backslashEscapes()));
    QStringList names;
    for (const TWhereColumn& c : Columns)
        names.append(c.first);
    PruneShowFields(FShowFld, names);
}

std::optional<QString> TDataTab::BuildDataSelect()
{
    if (RowLimitRefused(txtRecord->text())) {
        ShowRowLimitRefused();
        txtRecord->setFocus();
        return std::nullopt;
    }
    std::vector<TWhereRow> rows = WhereRows();
    const QString freeWhere = cmbWhere->currentText();
    QString s = BuildDataSelectText(FShowFld, FVariant == dtTable ? TSelectNames::Backtick : TSelectNames::IfNeeded,
                                    FHost->DataTabFrom(), rows, freeWhere);
    for (size_t r = 0; r < rows.size(); ++r)
        grdWhere->SetCells(TWhereRow::wcSort, int(r) + 1, rows[r].Cells[TWhereRow::wcSort]);
    if (!freeWhere.isEmpty()) {
        QStringList items;
        for (int i = 0; i < cmbWhere->count(); ++i)
            items.append(cmbWhere->itemText(i));
        AddWhereHistory(items, freeWhere);
        {
            const QSignalBlocker block(cmbWhere);
            cmbWhere->clear();
            cmbWhere->addItems(items);
            cmbWhere->setCurrentIndex(0);
        }
        SaveWhereHistory(FHost->DataTabSchema(), FHost->DataTabObjectName(), items);
    }
    if (G_Option.ExecSQLFormat && IsClipboardCopy)
        s = FormatSQL(s);
    return s;
}

bool TDataTab::BindDataParams(db::Query& Query)
{
    const QStringList names = Query.paramNames();
    if (names.isEmpty()) {
        grdParam->hide();
        return true;
    }
    bool need = false;
    if (grdParam->isHidden()) {
        const int width = qMax(pnlWhere2->width() / 3, 120);
        splGrids->setSizes({pnlWhere2->width() - width, width});
        grdParam->setColumnWidth(1, qMax(width - grdParam->columnWidth(0) - 1, 40));
        need = true;
    }
    if (grdParam->RowCount() != names.size() + 1) {
        grdParam->SetRowCount(int(names.size()) + 1);
        need = true;
    }
    grdParam->SetHeader({QStringLiteral("バインド変数名"), QStringLiteral("値")});
    for (int i = 0; i < names.size(); ++i) {
        if (grdParam->Cells(0, i + 1) != names[i]) {
            grdParam->SetCells(1, i + 1, QString());
            need = true;
        }
        grdParam->SetCells(0, i + 1, names[i]);
    }
    grdParam->FocusCell(1, 1);
    grdParam->show();
    PaintNameColumn();
    if (need) {
        if (MainWindow())
            MainWindow()->SetStatusPanelText(2, QStringLiteral("バインド変数値を入力して下さい。"));
        return false;
    }
    if (grdParam->EditorMode())
        grdParam->HideEditor();
    for (int i = 0; i < names.size(); ++i) {
        const QString value = grdParam->Cells(1, i + 1);
        if (FVariant == dtTable)
            Query.setParam(names[i], value);
        else
            Query.setParam(names[i], value.toLocal8Bit());
    }
    return true;
}

bool TDataTab::LoadData(const QString& TableName, const QStringList& Primary, bool& CanOpenData)
{
    fraData->SetTableName(TableName);
    fraData->SetPrimary(Primary);
    const std::optional<QString> sql = BuildDataSelect();
    if (!sql)
        return false;
    fraData->SetSQL(*sql);
    bool ok = true;
    if (!sql->isEmpty()) {
        if (CanOpenData) {
            fraData->Prepare();
            ok = BindDataParams(fraData->DataQuery()) && fraData->Open();
        } else {
            CanOpenData = true;
        }
    }
    grdWhere->FocusCell(1, 1);
    return ok;
}

db::Connection& TDataTab::DataConnection()
{
    return FHost->DataTabConnection()->dbsMain();
}

IConnectionWindow* TDataTab::ConnectionWindow()
{
    return FHost->DataTabConnection();
}

void TDataTab::SetRowLimit(int Count)
{
    txtRecord->setText(QString::number(Count));
}

QString TDataTab::RowLimitText() const
{
    return txtRecord->text();
}

bool TDataTab::ReloadData(TfraData* /*Frame*/)
{
    FHost->DataTabReloadCurrentTab();
    return true;
}

QString TDataTab::ColumnComment(const QString& Name) const
{
    return FHost->DataTabColumnComment(Name);
}
