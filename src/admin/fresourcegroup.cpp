#include "admin/fresourcegroup.h"

#include "connections/fddlexec.h"
#include "connections/fobject.h"
#include "connections/objectwindows.h"
#include "core/vlconst.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "db/databaseerror.h"
#include "editors/common/catalogrows.h"
#include "editors/common/objectwindow.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const TObjectEditorKind& ResourceGroupKind()
{
    static const TObjectEditorKind kind{QStringLiteral("リソースグループ"), QStringLiteral("リソースグループ(&R)"),
                                        otResourceGroup, QStringLiteral("RESOURCEGROUP"), true};
    return kind;
}

enum { colId, colName, colKind, colProcess, colUser, colHost, colDatabase, colGroup };

// The statements of a statement list that would run (blank ones never do).
int StatementCount(QStringList Lines)
{
    int count = 0;
    while (!Lines.isEmpty())
        if (!TakeStatement(Lines).isEmpty())
            ++count;
    return count;
}

}  // namespace

TCatalogRowsReader& TfrmResourceGroup::CatalogReader()
{
    static TCatalogRowsReader reader;
    return reader;
}

std::vector<QStringList> TfrmResourceGroup::ReadRows(TfrmObject& Connection, const QString& SQL, const QStringList& Params)
{
    if (const TCatalogRowsReader& reader = CatalogReader())
        return reader(SQL, Params);
    return ReadCatalogRows(Connection.dbsMain(), SQL, Params);
}

TfrmResourceGroup* TfrmResourceGroup::Create(TfrmObject& AOwner, const QString& ObjectName, TOpenMode OpenMode)
{
    if (!ObjectName.isEmpty()
        && ShowOpenObjectWindow(staticMetaObject,
                                QStringLiteral("リソースグループ - ") + ObjectName + QStringLiteral(" @ ") + AOwner.SID()))
        throw EAbort();
    auto* form = new TfrmResourceGroup(AOwner, ObjectName, true);
    try {
        // Only a shown window follows the case rule; the script output writes the name as given.
        connect(form->txtName, &QLineEdit::textChanged, form, &TfrmResourceGroup::ApplyNameCase);
        form->ApplyNameCase();
        form->FinishOpen(ObjectName.isEmpty(), OpenMode);
    } catch (...) {
        delete form;
        throw;
    }
    form->ShowEditor();
    return form;
}

void TfrmResourceGroup::GetScript(TfrmObject& AOwner, const QString& ObjectName, QIODevice& Stream)
{
    TfrmResourceGroup form(AOwner, ObjectName, false);
    form.WriteScript(Stream);
}

void TfrmResourceGroup::Register()
{
    TObjectWindowClass cls;
    cls.Create = [](TfrmObject& Owner, const TObjectWindowArgs& Args) -> QWidget* {
        return TfrmResourceGroup::Create(Owner, Args.ObjectName, Args.OpenMode);
    };
    cls.GetScript = [](TfrmObject& Owner, const TObjectScriptArgs& Args, QIODevice& Stream) {
        TfrmResourceGroup::GetScript(Owner, Args.ObjectName, Stream);
    };
    RegisterObjectWindowClass(QStringLiteral("TfrmResourceGroup"), cls);
}

TfrmResourceGroup::TfrmResourceGroup(TfrmObject& AOwner, const QString& ObjectName, bool TaskTab)
    : TfrmObjectEditor(AOwner, ResourceGroupKind(), TaskTab)
{
    BuildUi();
    SetHelpContext(this, 53400);
    txtName->SetName(ObjectName);
}

void TfrmResourceGroup::BuildUi()
{
    BuildFrame();
    resize(720, 420);
    auto* spacer = new QWidget(tolCmd);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tolCmd->addWidget(spacer);

    auto* page = new QVBoxLayout(tabDefine);
    auto* pnlDefine = Named(new QWidget(tabDefine), "pnlDefine");
    auto* grid = new QGridLayout(pnlDefine);
    grid->addWidget(new QLabel(QStringLiteral("種別"), pnlDefine), 0, 0);
    auto* types = new QHBoxLayout;
    VL_NAMED(rdoTypeSystem, new TvlRadioButton(QStringLiteral("システム"), pnlDefine));
    VL_NAMED(rdoTypeUser, new TvlRadioButton(QStringLiteral("ユーザー"), pnlDefine));
    auto* typeGroup = new QButtonGroup(pnlDefine);
    typeGroup->addButton(rdoTypeSystem);
    typeGroup->addButton(rdoTypeUser);
    rdoTypeSystem->setChecked(true);
    types->addWidget(rdoTypeSystem);
    types->addWidget(rdoTypeUser);
    types->addStretch(1);
    grid->addLayout(types, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("仮想CPU"), pnlDefine), 1, 0);
    VL_NAMED(txtVCPU, new TvlStrEdit(pnlDefine));
    txtVCPU->setToolTip(QStringLiteral("カンマ区切りのリスト、およびハイフン区切りで範囲指定できます。"));
    txtVCPU->setMaximumWidth(240);
    grid->addWidget(txtVCPU, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("優先順位"), pnlDefine), 2, 0);
    VL_NAMED(txtPriority, new TvlNumEdit(pnlDefine));
    txtPriority->setMaxLength(3);
    txtPriority->SetAllowMinus(true);
    txtPriority->setMaximumWidth(60);
    grid->addWidget(txtPriority, 2, 1);
    VL_NAMED(lblEnabled, new QLabel(QStringLiteral("有効"), pnlDefine));
    grid->addWidget(lblEnabled, 3, 0);
    auto* state = new QHBoxLayout;
    VL_NAMED(chkEnabled, new TvlCheckBox(pnlDefine));
    chkEnabled->setChecked(true);
    VL_NAMED(chkForce, new QCheckBox(QStringLiteral("FORCEオプション"), pnlDefine));
    chkForce->setEnabled(false);
    chkForce->hide();
    state->addWidget(chkEnabled);
    state->addWidget(chkForce);
    state->addStretch(1);
    grid->addLayout(state, 3, 1);
    grid->setColumnStretch(1, 1);
    page->addWidget(pnlDefine);
    page->addStretch(1);

    VL_NAMED(tabAssign, new QWidget);
    auto* assign = new QVBoxLayout(tabAssign);
    assign->setContentsMargins(0, 0, 0, 0);
    VL_NAMED(lstThreads, new TvlListView(tabAssign));
    lstThreads->setHeaderLabels({QStringLiteral("スレッドID"), QStringLiteral("スレッド名"), QStringLiteral("スレッド種別"),
                                 QStringLiteral("プロセスID"), QStringLiteral("ユーザー"), QStringLiteral("ホスト"),
                                 QStringLiteral("データベース"), QStringLiteral("割当済リソースグループ")});
    const int widths[] = {80, 200, 80, 80, 80, 150, 120, 150};
    for (int c = 0; c < 8; ++c)
        lstThreads->setColumnWidth(c, widths[c]);
    lstThreads->setRootIsDecorated(false);
    lstThreads->setSelectionBehavior(QAbstractItemView::SelectRows);
    assign->addWidget(lstThreads);
    pagObject->addTab(tabAssign, QStringLiteral("スレッド割当"));

    for (TvlStrEdit* edit : {static_cast<TvlStrEdit*>(txtName), txtVCPU, static_cast<TvlStrEdit*>(txtPriority)})
        connect(edit, &QLineEdit::textChanged, this, &TfrmResourceGroup::OnChange);
    connect(rdoTypeSystem, &QRadioButton::toggled, this, &TfrmResourceGroup::rdoTypeChange);
    connect(chkEnabled, &QCheckBox::toggled, this, &TfrmResourceGroup::chkEnabledClick);
    connect(chkForce, &QCheckBox::toggled, this, &TfrmResourceGroup::OnChange);
    connect(lstThreads, &QTreeWidget::itemChanged, this, &TfrmResourceGroup::lstThreadsChange);
    connect(lstThreads, &QTreeWidget::itemSelectionChanged, this, &TfrmResourceGroup::lstThreadsChange);
    // The delete asks about FORCE: this editor's own question replaces the frame's.
    disconnect(actDelete, &QAction::triggered, this, nullptr);
    connect(actDelete, &QAction::triggered, this, [this] { CatchAndShow([this] { actDeleteWithForce(); }); });
}

void TfrmResourceGroup::ApplyNameCase()
{
    if (G_Option.UseUpperName)
        return;
    const QString lower = txtName->Name().toLower();
    if (lower == txtName->Name())
        return;
    const int at = txtName->cursorPosition();
    txtName->SetName(lower);
    txtName->setCursorPosition(at);
}

bool TfrmResourceGroup::ThreadPageActive() const
{
    return pagObject->currentWidget() == tabAssign;
}

TResourceGroupDef TfrmResourceGroup::Definition() const
{
    TResourceGroupDef def;
    def.Name = txtName->Name();
    def.System = rdoTypeSystem->isChecked();
    def.VCPU = txtVCPU->text();
    def.Priority = txtPriority->text();
    def.Enabled = chkEnabled->isChecked();
    return def;
}

void TfrmResourceGroup::PrepareQueries() {}

bool TfrmResourceGroup::ReadObject()
{
    TfrmObject* owner = Owner();
    if (!owner)
        return false;
    const std::vector<QStringList> rows = ReadRows(*owner, ResourceGroupQuery(), {txtName->Name()});
    if (rows.empty())
        return false;
    const TResourceGroupDef def = ResourceGroupFromRow(rows.front());
    (def.System ? rdoTypeSystem : rdoTypeUser)->setChecked(true);
    txtPriority->SetAllowMinus(def.System);
    txtVCPU->setText(def.VCPU);
    txtPriority->setText(def.Priority);
    chkEnabled->setChecked(def.Enabled);
    if (ThreadPageActive())
        LoadThreads();
    return true;
}

void TfrmResourceGroup::LoadThreads()
{
    TfrmObject* owner = Owner();
    lstThreads->setUpdatesEnabled(false);
    lstThreads->clear();
    std::vector<QStringList> rows;
    try {
        if (owner)
            rows = ReadRows(*owner, ResourceThreadsQuery(), {});
    } catch (const db::DatabaseError&) {
        // Threads that cannot be read leave the list as far as it came, without a message.
    }
    const QString group = txtName->Name();
    for (const QStringList& row : rows) {
        const TResourceThread thread = ResourceThreadFromRow(row);
        auto* item = new QTreeWidgetItem(lstThreads, {thread.ThreadId, thread.Name, ClassifyThread(thread), thread.ProcessId,
                                                      thread.User, thread.Host, thread.Database, thread.Group});
        // Exact comparison: the stored name, not the box's case rule, decides.
        const bool member = thread.Group == group;
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(colId, member ? Qt::Checked : Qt::Unchecked);
        item->setData(colName, Qt::UserRole, member);
    }
    lstThreads->setUpdatesEnabled(true);
}

void TfrmResourceGroup::SaveControls()
{
    for (TvlRadioButton* r : {rdoTypeSystem, rdoTypeUser})
        r->Save();
    txtVCPU->Save();
    txtPriority->Save();
    chkEnabled->Save();
    chkForce->setEnabled(false);
    FLoaded = Definition();
    FLoadedCreate = IsNew() ? QStringList() : BuildResourceGroupCreateScript(FLoaded, true);
}

void TfrmResourceGroup::UpdateControlStates()
{
    for (TvlRadioButton* r : {rdoTypeSystem, rdoTypeUser})
        r->setEnabled(IsNew());
}

void TfrmResourceGroup::ChangedIsNew()
{
    TfrmObjectEditor::ChangedIsNew();
    for (QWidget* w : {static_cast<QWidget*>(lblEnabled), static_cast<QWidget*>(chkEnabled), static_cast<QWidget*>(chkForce)})
        w->setVisible(!IsNew());
    pagObject->setTabVisible(pagObject->indexOf(tabAssign), !IsNew());
    UpdateControlStates();
}

void TfrmResourceGroup::BuildCreateScript(QStringList& SQL)
{
    SQL += BuildResourceGroupCreateScript(Definition(), !IsNew());
}

void TfrmResourceGroup::BuildAlterScript(QStringList& SQL)
{
    FOtherKind = false;
    if (!ThreadPageActive()) {
        SQL += BuildResourceGroupAlterScript(FLoaded, Definition(), chkForce->isEnabled() && chkForce->isChecked());
        return;
    }
    std::vector<TThreadTick> ticks;
    for (int i = 0, n = lstThreads->topLevelItemCount(); i < n; ++i) {
        const QTreeWidgetItem* item = lstThreads->topLevelItem(i);
        ticks.push_back({item->text(colId), item->text(colKind), item->data(colName, Qt::UserRole).toBool(),
                         item->checkState(colId) == Qt::Checked});
    }
    FOtherKind = BuildThreadAssignScript(txtName->Name(), rdoTypeSystem->isChecked(), ticks, SQL);
}

void TfrmResourceGroup::BuildDropScript(QStringList& SQL)
{
    SQL += BuildResourceGroupDropScript(FLoaded.Name);
}

QString TfrmResourceGroup::DropStatement() const
{
    return ResourceGroupDropStatement(FLoaded.Name, false);
}

bool TfrmResourceGroup::CheckControls()
{
    const std::optional<TResourceGroupCheck> check = CheckResourceGroup(Definition());
    if (!check)
        return true;
    MsgBox(check->Message, MB_ICONWARNING);
    if (auto* control = findChild<QWidget*>(check->Control))
        control->setFocus();
    return false;
}

bool TfrmResourceGroup::LastChecks(const QStringList& /*SQL*/)
{
    if (!ThreadPageActive() || !FOtherKind)
        return true;
    const QString question = rdoTypeSystem->isChecked()
                                 ? QStringLiteral("ユーザースレッドがシステムリソースグループに割り当てられます。")
                                 : QStringLiteral("システムスレッドがユーザーリソースグループに割り当てられます。");
    return MsgBox(question + QStringLiteral("\n続行しますか？"), MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

QString TfrmResourceGroup::ObjectName() const
{
    return txtName->Name();
}

QStringList TfrmResourceGroup::BuildReplaceScript(const QStringList& Edited)
{
    const QStringList sql = TfrmObjectEditor::BuildReplaceScript(Edited);
    FReplaceStatements = StatementCount(sql);
    return sql;
}

void TfrmResourceGroup::AfterReplace(bool Failed)
{
    TfrmObject* owner = Owner();
    if (!Failed || !owner)
        return;
    // The run stops at its first failure: when fewer than all but the drop were left, the drop ran.
    const bool dropRan = StatementCount(TfrmDDLExec::Pending()) < FReplaceStatements - 1;
    const bool exists = !ReadRows(*owner, ResourceGroupQuery(), {FLoaded.Name}).empty();
    const QStringList restore = ResourceGroupRestoreScript(FLoaded.Name, FLoadedCreate, dropRan, exists);
    if (!restore.isEmpty())
        owner->ExecuteSQL(restore, false);
}

void TfrmResourceGroup::rdoTypeChange()
{
    const bool system = rdoTypeSystem->isChecked();
    // The text first: a box that loses the minus sign would drop it from "-5" and keep 5.
    const QString priority = PriorityForType(system, txtPriority->text());
    if (priority != txtPriority->text())
        txtPriority->setText(priority);
    txtPriority->SetAllowMinus(system);
    OnChange();
}

void TfrmResourceGroup::chkEnabledClick()
{
    chkForce->setEnabled(chkEnabled->IsChanged() && !chkEnabled->isChecked());
    OnChange();
}

void TfrmResourceGroup::lstThreadsChange()
{
    if (ThreadPageActive())
        OnChange();
}

void TfrmResourceGroup::actDeleteWithForce()
{
    TfrmObject* owner = Owner();
    if (!actDelete->isEnabled() || !owner)
        return;
    bool force = false;
    if (!AskWithForce(QStringLiteral("オブジェクトを削除しますか？"), QStringLiteral("FORCE オプション"), force))
        return;
    {
        TWaitCursor cursor;
        owner->ExecuteSQL(ResourceGroupDropStatement(FLoaded.Name, force));
    }
    MsgBox(QStringLiteral("オブジェクトが削除されました。"), MB_ICONINFORMATION);
    SetModified(false);
    if (QWidget* frame = FrameWidget())
        frame->close();
}

bool AskWithForce(const QString& Question, const QString& Caption, bool& Force)
{
    Force = false;
    return MsgBoxWithChecks(Question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, {TvlCheckItem{Caption, &Force}}) == IDYES;
}
