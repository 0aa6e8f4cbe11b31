#include "admin/ftbs.h"

#include "connections/dbversion.h"
#include "connections/fobject.h"
#include "connections/objectwindows.h"
#include "core/imainwindow.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "editors/common/catalogrows.h"
#include "editors/common/objectwindow.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <tuple>

namespace {

const TObjectEditorKind& TbsKind()
{
    static const TObjectEditorKind kind{QStringLiteral("TABLESPACE"), QStringLiteral("TABLESPACE(&O)"), otTablespace,
                                        QStringLiteral("TBS"), false};
    return kind;
}

TTbsCatalogRead& CatalogReader()
{
    static TTbsCatalogRead read;
    return read;
}

TvlComboBox* List(QWidget* Parent, const QStringList& Items)
{
    auto* combo = new TvlComboBox(Parent);
    combo->setEditable(false);
    combo->addItems(Items);
    combo->setCurrentIndex(Items.isEmpty() ? -1 : 0);
    return combo;
}

TvlNumEdit* Number(QWidget* Parent)
{
    auto* edit = new TvlNumEdit(Parent);
    edit->setMaximumWidth(100);
    return edit;
}

}  // namespace

void TfrmTBS::SetCatalogReader(TTbsCatalogRead Read)
{
    CatalogReader() = std::move(Read);
}

TfrmTBS* TfrmTBS::Create(TfrmObject& AOwner, const QString& ObjectName, TOpenMode OpenMode)
{
    if (!ObjectName.isEmpty()
        && ShowOpenObjectWindow(TfrmTBS::staticMetaObject,
                                QStringLiteral("TABLESPACE - ") + ObjectName + QStringLiteral(" @ ") + AOwner.SID()))
        throw EAbort();
    auto* form = new TfrmTBS(AOwner, ObjectName, true);
    try {
        form->FinishOpen(ObjectName.isEmpty(), OpenMode);
    } catch (...) {
        delete form;
        throw;
    }
    form->ShowEditor();
    return form;
}

void TfrmTBS::GetScript(TfrmObject& AOwner, const QString& ObjectName, QIODevice& Stream)
{
    TfrmTBS form(AOwner, ObjectName, false);
    form.WriteScript(Stream);
}

void TfrmTBS::Register()
{
    TObjectWindowClass cls;
    cls.Create = [](TfrmObject& Owner, const TObjectWindowArgs& Args) -> QWidget* {
        return TfrmTBS::Create(Owner, Args.ObjectName, Args.OpenMode);
    };
    cls.GetScript = [](TfrmObject& Owner, const TObjectScriptArgs& Args, QIODevice& Stream) {
        TfrmTBS::GetScript(Owner, Args.ObjectName, Stream);
    };
    RegisterObjectWindowClass(QStringLiteral("TfrmTBS"), cls);
}

TfrmTBS::TfrmTBS(TfrmObject& AOwner, const QString& ObjectName, bool TaskTab)
    : TfrmObjectEditor(AOwner, TbsKind(), TaskTab)
{
    BuildUi();
    txtName->SetName(ObjectName);
    ConnectControls();
    PrepareQueries();
    FRead = CatalogReader();
    if (!FRead) {
        FRead = [this](const QString& SQL, const QStringList& Params) {
            TfrmObject* owner = Owner();
            return owner ? ReadCatalogRows(owner->dbsMain(), SQL, Params) : std::vector<QStringList>();
        };
    }
    grdFile->SetGridMode(geAccess);
    L_bFirst = true;
}

void TfrmTBS::BuildUi()
{
    BuildFrame();
    resize(620, 460);
    auto* spacer = new QWidget(tolCmd);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tolCmd->addWidget(spacer);

    auto* page = new QVBoxLayout(tabDefine);
    VL_NAMED(lblServerNote, new QLabel(tabDefine));
    lblServerNote->setWordWrap(true);
    lblServerNote->hide();
    page->addWidget(lblServerNote);
    auto* top = new QGridLayout;
    page->addLayout(top);
    int row = 0;
    top->addWidget(new QLabel(QStringLiteral("テーブルスペース種別"), tabDefine), row, 0);
    auto* kinds = new QHBoxLayout;
    VL_NAMED(rdoGeneral, new TvlRadioButton(QStringLiteral("一般"), tabDefine));
    VL_NAMED(rdoUndo, new TvlRadioButton(QStringLiteral("Undo"), tabDefine));
    kinds->addWidget(rdoGeneral);
    kinds->addWidget(rdoUndo);
    kinds->addStretch(1);
    top->addLayout(kinds, row++, 1);
    top->addWidget(new QLabel(QStringLiteral("ストレージエンジン"), tabDefine), row, 0);
    VL_NAMED(cmbEngine, List(tabDefine, {QStringLiteral("InnoDB"), QStringLiteral("NDB")}));
    top->addWidget(cmbEngine, row++, 1, Qt::AlignLeft);
    top->addWidget(new QLabel(QStringLiteral("自動拡張サイズ"), tabDefine), row, 0);
    VL_NAMED(cmbAutoExtend, List(tabDefine, TbsAutoExtendItems()));
    top->addWidget(cmbAutoExtend, row++, 1, Qt::AlignLeft);
    VL_NAMED(chkActive, new TvlCheckBox(QStringLiteral("有効"), tabDefine));
    top->addWidget(chkActive, row++, 1);
    top->setColumnStretch(1, 1);

    VL_NAMED(pagStorage, new QStackedWidget(tabDefine));
    page->addWidget(pagStorage);
    const auto sizeRow = [](QGridLayout* Grid, int Row, QWidget* Parent, const QString& Label, TvlNumEdit*& Edit,
                            const char* EditName, TvlComboBox*& Unit, const char* UnitName) {
        Grid->addWidget(new QLabel(Label, Parent), Row, 0);
        Edit = Named(Number(Parent), EditName);
        Grid->addWidget(Edit, Row, 1);
        Unit = Named(List(Parent, TbsSizeUnits()), UnitName);
        Grid->addWidget(Unit, Row, 2, Qt::AlignLeft);
    };
    VL_NAMED(tabInnoDB, new QWidget(pagStorage));
    auto* inno = new QGridLayout(tabInnoDB);
    inno->setContentsMargins(0, 0, 0, 0);
    sizeRow(inno, 0, tabInnoDB, QStringLiteral("ファイルブロックサイズ"), txtFileBlock, "txtFileBlock", cmbFBlockSize,
            "cmbFBlockSize");
    VL_NAMED(chkEncryption, new TvlCheckBox(QStringLiteral("暗号化"), tabInnoDB));
    inno->addWidget(chkEncryption, 1, 1);
    inno->setColumnStretch(3, 1);
    inno->setRowStretch(2, 1);
    VL_NAMED(tabNdb, new QWidget(pagStorage));
    auto* ndb = new QGridLayout(tabNdb);
    ndb->setContentsMargins(0, 0, 0, 0);
    sizeRow(ndb, 0, tabNdb, QStringLiteral("EXTENT_SIZE"), txtExtentSize, "txtExtentSize", cmbExtentSize,
            "cmbExtentSize");
    sizeRow(ndb, 1, tabNdb, QStringLiteral("INITIAL_SIZE"), txtInitialSize, "txtInitialSize", cmbInitialSize,
            "cmbInitialSize");
    ndb->addWidget(new QLabel(QStringLiteral("ログファイルグループを使用"), tabNdb), 2, 0);
    VL_NAMED(cmbLogFileGroup, List(tabNdb, {}));
    cmbLogFileGroup->setMinimumWidth(160);
    ndb->addWidget(cmbLogFileGroup, 2, 1, 1, 2, Qt::AlignLeft);
    ndb->setColumnStretch(3, 1);
    pagStorage->addWidget(tabInnoDB);
    pagStorage->addWidget(tabNdb);

    VL_NAMED(grdFile, new TvlStringGrid(tabDefine));
    grdFile->SetFixedCols(0);
    grdFile->SetColCount(1);
    grdFile->SetRowCount(2);
    grdFile->SetHeader({QStringLiteral("データファイル")});
    grdFile->setColumnWidth(0, 400);
    page->addWidget(grdFile, 1);

    VL_NAMED(tabFreeSpace, new QWidget);
    auto* free = new QVBoxLayout(tabFreeSpace);
    free->setContentsMargins(0, 0, 0, 0);
    VL_NAMED(lstFreeSpace, new TvlListView(tabFreeSpace));
    lstFreeSpace->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstFreeSpace->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstFreeSpace->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstFreeSpace->setRootIsDecorated(false);
    lstFreeSpace->setHeaderLabels({QStringLiteral("データファイル"), QStringLiteral("サイズ(B)"), QStringLiteral("エンジン")});
    lstFreeSpace->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    lstFreeSpace->setColumnWidth(0, 250);
    lstFreeSpace->setColumnWidth(1, 120);
    lstFreeSpace->setColumnWidth(2, 120);
    free->addWidget(lstFreeSpace);
    pagObject->addTab(tabFreeSpace, QStringLiteral("空き容量"));
}

void TfrmTBS::ConnectControls()
{
    const auto changed = [this] {
        if (Loading() || FUpdating)
            return;
        UpdateControlStates();
        OnChange();
    };
    for (TvlRadioButton* radio : {rdoGeneral, rdoUndo})
        connect(radio, &QAbstractButton::toggled, this, changed);
    for (TvlCheckBox* check : {chkActive, chkEncryption})
        connect(check, &QAbstractButton::toggled, this, changed);
    for (TvlComboBox* combo : {cmbAutoExtend, cmbFBlockSize, cmbExtentSize, cmbInitialSize, cmbLogFileGroup})
        connect(combo, &QComboBox::currentIndexChanged, this, changed);
    for (TvlNumEdit* edit : {txtFileBlock, txtExtentSize, txtInitialSize})
        connect(edit, &QLineEdit::textChanged, this, changed);
    connect(txtName, &QLineEdit::textChanged, this, changed);
    connect(grdFile, &QTableWidget::currentCellChanged, this,
            [this](int Row, int Column) { grdFileSelectCell(Column, Row + grdFile->FixedRows()); });
    grdFile->OnSetEditText = [this](TvlStringGrid*, int, int, const QString&) { grdFileSetEditText(); };
}

std::vector<QStringList> TfrmTBS::Read(const QString& SQL, const QStringList& Params) const
{
    return FRead(SQL, Params);
}

TTbsServer TfrmTBS::Server() const
{
    TTbsServer server;
    if (TfrmObject* owner = Owner()) {
        server.DBVerEx = owner->DBVerEx();
        db::Connection& connection = owner->dbsMain();
        server.BackslashEscapes = !connection.isOpen() || connection.backslashEscapes();
        server.MariaDB = ServesAsMariaDB(*owner);
    }
    return server;
}

void TfrmTBS::PrepareQueries()
{
    const int ver = Server().DBVerEx;
    qryTBS = TbsDefinitionQuery(ver);
    qryFile = TbsFileQuery();
    qryFreeSpace = TbsFreeSpaceQuery(ver);
    qryLogFile = TbsLogFileQuery();
}

TTbsDef TfrmTBS::Definition() const
{
    TTbsDef d;
    d.Name = txtName->Name();
    d.Undo = rdoUndo->isChecked();
    d.Engine = cmbEngine->currentIndex() == teNDB ? teNDB : teInnoDB;
    d.EngineText = cmbEngine->currentText();
    d.AutoExtend = cmbAutoExtend->currentText();
    d.Active = chkActive->isChecked();
    d.FileBlock = txtFileBlock->text();
    d.FileBlockUnit = std::max(0, cmbFBlockSize->currentIndex());
    d.Encryption = chkEncryption->isChecked();
    d.ExtentSize = txtExtentSize->text();
    d.ExtentUnit = std::max(0, cmbExtentSize->currentIndex());
    d.InitialSize = txtInitialSize->text();
    d.InitialUnit = std::max(0, cmbInitialSize->currentIndex());
    d.LogFileGroup = cmbLogFileGroup->currentIndex() >= 0 ? cmbLogFileGroup->currentText() : QString();
    for (int r = grdFile->FixedRows(); r < grdFile->RowCount(); ++r)
        d.DataFiles << grdFile->Cells(0, r);
    return d;
}

void TfrmTBS::FillDataFiles(const QStringList& Files)
{
    grdFile->Clear();
    grdFile->SetRowCount(grdFile->FixedRows() + std::max<int>(1, int(Files.size())));
    for (int i = 0; i < Files.size(); ++i)
        grdFile->SetCells(0, grdFile->FixedRows() + i, Files[i]);
    grdFile->FocusCell(0, grdFile->FixedRows());
}

bool TfrmTBS::ReadObject()
{
    PrepareQueries();
    const QString name = txtName->Name();
    const std::vector<QStringList> rows = Read(qryTBS, {name, name});
    if (rows.empty())
        return false;
    const QStringList& r = rows.front();
    const QString kind = r.value(1);
    if (kind == QLatin1String("General")) {
        rdoGeneral->setChecked(true);
        rdoUndo->setChecked(false);
    } else if (kind == QLatin1String("Undo")) {
        rdoUndo->setChecked(true);
        rdoGeneral->setChecked(false);
    }
    const bool undo = kind == QLatin1String("Undo");
    const bool active = r.value(5) == QLatin1String("active");
    if (undo)
        chkActive->setChecked(active);
    const bool inno = r.value(2) == QLatin1String("InnoDB");
    cmbEngine->setCurrentIndex(inno ? teInnoDB : teNDB);
    pagStorage->setCurrentWidget(inno ? tabInnoDB : tabNdb);
    const int autoExtend = TbsAutoExtendIndex(r.value(8));
    if (autoExtend != -2)
        cmbAutoExtend->setCurrentIndex(autoExtend);
    if (!inno) {
        cmbLogFileGroup->clear();
        if (!r.value(4).isEmpty())
            for (const QStringList& group : Read(qryLogFile, {}))
                cmbLogFileGroup->addItem(group.value(0));
        for (const auto& [text, edit, unit] : {std::tuple{r.value(6), txtExtentSize, cmbExtentSize},
                                               std::tuple{r.value(7), txtInitialSize, cmbInitialSize}}) {
            if (text != QLatin1String("0"))
                edit->setText(text);
            unit->setCurrentIndex(0);
        }
    } else {
        if (undo)
            chkActive->setChecked(active);
        if (!r.value(9).isEmpty()) {
            txtFileBlock->setText(r.value(9));
            cmbFBlockSize->setCurrentIndex(0);
        }
        chkEncryption->setChecked(r.value(10) == QLatin1String("Y"));
    }
    QStringList files;
    for (const QStringList& file : Read(qryFile, {name}))
        files << file.value(0);
    FillDataFiles(files);
    return true;
}

void TfrmTBS::LoadNew()
{
    if (!L_bFirst)
        return;
    FillDataFiles({});
    rdoGeneral->setChecked(true);
    cmbEngine->setCurrentIndex(teInnoDB);
    chkActive->setEnabled(false);
    L_bFirst = false;
}

void TfrmTBS::UpdateControlStates()
{
    FUpdating = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{FUpdating};
    const bool isNew = IsNew();
    cmbEngine->setEnabled(false);
    if (isNew)
        grdFile->setEnabled(true);
    else if (rdoGeneral->isChecked())
        rdoUndo->setEnabled(false);
    else
        rdoGeneral->setEnabled(false);
    const auto clearSize = [](TvlNumEdit* Edit, TvlComboBox* Unit, bool Enabled) {
        Edit->clear();
        Edit->setEnabled(Enabled);
        Unit->setEnabled(Enabled);
    };
    if (cmbEngine->currentIndex() != teInnoDB) {
        pagStorage->setCurrentWidget(tabNdb);
        chkActive->setEnabled(false);
        chkEncryption->setEnabled(false);
        clearSize(txtFileBlock, cmbFBlockSize, false);
        txtInitialSize->setEnabled(true);
        cmbInitialSize->setEnabled(true);
        if (isNew) {
            cmbAutoExtend->setEnabled(true);
            cmbLogFileGroup->setEnabled(true);
            txtExtentSize->setEnabled(true);
            cmbExtentSize->setEnabled(true);
        } else {
            cmbAutoExtend->setCurrentIndex(0);
            cmbAutoExtend->setEnabled(false);
            cmbLogFileGroup->setEnabled(false);
            clearSize(txtExtentSize, cmbExtentSize, false);
        }
    } else {
        pagStorage->setCurrentWidget(tabInnoDB);
        if (!isNew)
            grdFile->setEnabled(false);
        if (rdoUndo->isChecked()) {
            cmbAutoExtend->setCurrentIndex(0);
            cmbAutoExtend->setEnabled(false);
            clearSize(txtFileBlock, cmbFBlockSize, false);
            // An undo tablespace is made without encryption: a tick left standing would be a
            // setting the statement cannot carry.
            if (isNew)
                chkEncryption->setChecked(false);
            chkEncryption->setEnabled(false);
            chkActive->setEnabled(!isNew);
        } else {
            chkActive->setEnabled(false);
            cmbAutoExtend->setEnabled(true);
            chkEncryption->setEnabled(true);
            if (isNew) {
                txtFileBlock->setEnabled(true);
                cmbFBlockSize->setEnabled(true);
            } else {
                clearSize(txtFileBlock, cmbFBlockSize, false);
            }
        }
        cmbLogFileGroup->setEnabled(false);
        clearSize(txtExtentSize, cmbExtentSize, false);
        clearSize(txtInitialSize, cmbInitialSize, false);
    }
    const int ver = Server().DBVerEx;
    if (ver < 80014)
        rdoUndo->setEnabled(false);
    if (ver < 80023)
        cmbAutoExtend->setEnabled(false);
    if (ver < 80013)
        chkEncryption->setEnabled(false);
}

void TfrmTBS::grdFileSelectCell(int ACol, int ARow)
{
    const bool typing = ACol == 0 && (IsNew() || ARow >= grdFile->SaveRowCount() - 1);
    grdFile->SetEditing(typing);
    if (!typing && grdFile->EditorMode())
        grdFile->HideEditor();
}

void TfrmTBS::grdFileSetEditText()
{
    if (Loading() || FUpdating)
        return;
    if (Modified() || grdFile->IsChanged())
        OnChange();
}

void TfrmTBS::SaveBeforeOptions()
{
    FBefore = TbsBeforeOptions(Definition());
}

void TfrmTBS::SaveControls()
{
    SaveBeforeOptions();
    grdFile->Save();
    cmbEngine->Save();
    chkActive->Save();
    rdoGeneral->Save();
    rdoUndo->Save();
    cmbAutoExtend->Save();
    txtFileBlock->Save();
    txtExtentSize->Save();
    txtInitialSize->Save();
    cmbFBlockSize->Save();
    cmbExtentSize->Save();
    cmbInitialSize->Save();
    chkEncryption->Save();
    grdFileSelectCell(std::max(0, grdFile->Col()), std::max(grdFile->FixedRows(), grdFile->Row()));
}

bool TfrmTBS::NeedsCreateScript() const
{
    return TfrmObjectEditor::NeedsCreateScript() || pagObject->currentWidget() == tabFreeSpace
        || cmbEngine->IsChanged() || rdoGeneral->IsChanged() || rdoUndo->IsChanged();
}

void TfrmTBS::BuildCreateScript(QStringList& SQL)
{
    TWaitCursor wait;
    SQL += BuildTbsCreateScript(Definition(), Server());
}

void TfrmTBS::BuildAlterScript(QStringList& SQL)
{
    TWaitCursor wait;
    TTbsChanged changed;
    changed.AutoExtend = cmbAutoExtend->IsChanged();
    changed.Active = chkActive->IsChanged();
    changed.Encryption = chkEncryption->IsChanged();
    changed.InitialSize = txtInitialSize->IsChanged() || cmbInitialSize->IsChanged();
    changed.DataFiles = grdFile->IsChanged();
    SQL += BuildTbsAlterScript(Definition(), FBefore, changed, Server());
}

void TfrmTBS::BuildDropScript(QStringList& /*SQL*/)
{
    // The source page runs the edited text as it stands: nothing is dropped before it.
}

bool TfrmTBS::CheckControls()
{
    // The question asked when a changed page is left compiles whatever the command's state.
    if (const QString refusal = TbsStatementsRefusal(Server().MariaDB); !refusal.isEmpty()) {
        MsgBox(refusal, MB_ICONWARNING);
        return false;
    }
    if (TrimWhite(txtName->Name()).isEmpty()) {
        MsgBox(QStringLiteral("名前を入力して下さい。"), MB_ICONWARNING);
        txtName->setFocus();
        return false;
    }
    if (pagObject->currentWidget() != tabDefine)
        return true;
    for (int r = grdFile->FixedRows(); r < grdFile->RowCount(); ++r) {
        if (!TrimWhite(grdFile->Cells(0, r)).isEmpty())
            continue;
        MsgBox(QStringLiteral("データファイル名を指定して下さい。"), MB_ICONWARNING);
        grdFile->setFocus();
        grdFile->FocusCell(0, r);
        return false;
    }
    if (!IsNew() && cmbEngine->currentIndex() == teInnoDB && rdoGeneral->isChecked()
        && cmbAutoExtend->currentText().isEmpty())
        cmbAutoExtend->setCurrentIndex(0);
    return true;
}

QString TfrmTBS::ObjectName() const
{
    return txtName->Name();
}

QString TfrmTBS::DropStatement() const
{
    return TbsDropStatement(txtName->Name(), rdoUndo->isChecked(), cmbEngine->currentText(), Server());
}

bool TfrmTBS::CanDelete() const
{
    const TTbsServer server = Server();
    return !server.MariaDB && (!rdoUndo->isChecked() || server.DBVerEx >= 80014);
}

void TfrmTBS::UpdateOwnActions()
{
    // On a server without tablespace statements the window only shows, and says why.
    const QString refusal = TbsStatementsRefusal(Server().MariaDB);
    lblServerNote->setText(refusal);
    lblServerNote->setVisible(!refusal.isEmpty());
    if (refusal.isEmpty())
        return;
    actCompile->setEnabled(false);
    actCompile->setToolTip(refusal);
    actCompile->setStatusTip(refusal);
}

void TfrmTBS::ChangedIsNew()
{
    TfrmObjectEditor::ChangedIsNew();
    pagObject->setTabVisible(pagObject->indexOf(tabFreeSpace), !IsNew());
}

void TfrmTBS::PageChanged()
{
    if (pagObject->currentWidget() != tabFreeSpace)
        return;
    SetModified(false);
    UpdateActions();
    LoadFreeSpace();
}

void TfrmTBS::LoadFreeSpace()
{
    lstFreeSpace->clear();
    TWaitCursor wait;
    IMainWindow* host = MainWindow();
    if (host)
        host->SetLoopMessage(0, 0);
    const bool progress = G_Option.Progress;
    if (!progress)
        lstFreeSpace->setUpdatesEnabled(false);
    struct Settle {
        TvlListView* List;
        IMainWindow* Host;
        ~Settle()
        {
            List->setUpdatesEnabled(true);
            if (Host)
                Host->SetDefMessage();
        }
    } settle{lstFreeSpace, host};
    const QString name = txtName->Name();
    for (const QStringList& row : Read(qryFreeSpace, {name, name})) {
        if (EscapePressed())
            break;
        bool ok = false;
        qint64 bytes = row.value(1).toLongLong(&ok);
        if (!ok)
            bytes = 0;
        auto* item = new QTreeWidgetItem(
            QStringList{row.value(0), FormatNumberN(double(bytes) / 1024.0, 0, 12), row.value(2)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        lstFreeSpace->addTopLevelItem(item);
        if (progress)
            lstFreeSpace->repaint();
    }
    lstFreeSpace->SortItems();
}

void TfrmTBS::RestoreWindowSize()
{
    RestoreWindowLayout(QStringLiteral("TBS"), [this](TvlRegistry& Reg) {
        grdFile->setColumnWidth(0, Reg.GetInteger(QStringLiteral("COL0"), grdFile->columnWidth(0)));
    });
}

void TfrmTBS::SaveWindowSize()
{
    SaveWindowLayout(QStringLiteral("TBS"),
                     [this](TvlRegistry& Reg) { Reg.WriteInteger(QStringLiteral("COL0"), grdFile->columnWidth(0)); });
}
