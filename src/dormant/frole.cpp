/*
 * Edits a role: its authentication, the roles and system privileges granted to it, and the object
 * privileges it holds. Definition() reads the controls into a TRoleDef and ShowDefinition() writes
 * one back, matching the two check lists by row position. PrepareQueries must therefore fill those
 * lists before a role is read. SaveControls keeps a copy in FSaved, against which BuildAlterScript
 * compares the current state. Object privileges take another path: popRevokeClick executes its
 * REVOKE statements at once and reloads just that list.
 */
#include "dormant/frole.h"

#include "core/iconnectionwindow.h"
#include "core/vlconst.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "dormant/dormantcatalog.h"
#include "ui/findnext.h"
#include "ui/vlchklst.h"
#include "ui/vlctrls.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

static const TObjectEditorKind& RoleKind()
{
    static const TObjectEditorKind kind{QStringLiteral("ROLE"), QStringLiteral("ROLE(&O)"), otRole, QStringLiteral("ROLE"),
                                        true, true, false};
    return kind;
}

// The grant flag of an object privilege's entry.
static constexpr int C_GRANTABLE_ROLE = Qt::UserRole;

TfrmRole* TfrmRole::Create(IConnectionWindow& AOwner, const QString& ObjectName, TOpenMode OpenMode)
{
    // The caption is empty for a new role; an existing role R1 on database DB1 gets "ROLE - R1 @
    // DB1".
    const QString caption =
        ObjectName.isEmpty() ? QString() : QStringLiteral("ROLE - ") + ObjectName + QStringLiteral(" @ ") + AOwner.LoginDatabase();
    return static_cast<TfrmRole*>(OpenEditor(staticMetaObject, caption, ObjectName.isEmpty(), OpenMode,
                                           [&] { return new TfrmRole(AOwner, ObjectName, true); }));
}

void TfrmRole::GetScript(IConnectionWindow& AOwner, const QString& ObjectName, QIODevice& Stream)
{
    // A form on the stack that this method does not show; it reads the role into its controls for
    // WriteScript and is destroyed on return.
    TfrmRole form(AOwner, ObjectName, false);
    form.WriteScript(Stream);
}

TfrmRole::TfrmRole(IConnectionWindow& AOwner, const QString& ObjectName, bool TaskTab)
    : TfrmObjectEditor(AOwner, RoleKind(), TaskTab), FCatalog(DormantCatalog(AOwner))
{
    // The order matters: PrepareQueries fills lists that BuildUi creates, and ConnectControls
    // comes last so that the initial name and rows do not reach OnChange.
    BuildUi();
    SetHelpContext(this, 40400);
    txtName->SetName(ObjectName);
    PrepareQueries();
    ConnectControls();
}

void TfrmRole::BuildUi()
{
    BuildFrame();
    resize(760, 460);
    auto* spacer = new QWidget(tolCmd);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tolCmd->addWidget(spacer);

    auto* page = new QVBoxLayout(tabDefine);
    auto* pnlUser = Named(new QWidget(tabDefine), "pnlUser");
    auto* user = new QGridLayout(pnlUser);
    user->setContentsMargins(4, 4, 4, 4);
    user->addWidget(Named(new QLabel(QStringLiteral("認証方法"), pnlUser), "lblPassword"), 0, 0);
    auto* radios = new QHBoxLayout;
    VL_NAMED(rdoPassNo, new TvlRadioButton(QStringLiteral("無し"), pnlUser));
    VL_NAMED(rdoPassYes, new TvlRadioButton(QStringLiteral("パスワード認証"), pnlUser));
    VL_NAMED(rdoExternally, new TvlRadioButton(QStringLiteral("外部認証"), pnlUser));
    VL_NAMED(rdoGlobally, new TvlRadioButton(QStringLiteral("グローバル認証"), pnlUser));
    // Radio buttons with the same parent exclude one another in Qt, so these four need no button
    // group, and checking one clears the others.
    for (TvlRadioButton* r : {rdoPassNo, rdoPassYes, rdoExternally, rdoGlobally})
        radios->addWidget(r);
    radios->addStretch(1);
    rdoPassNo->setChecked(true);
    user->addLayout(radios, 0, 1, 1, 4);
    user->addWidget(Named(new QLabel(QStringLiteral("パスワード"), pnlUser), "lblPassword1"), 1, 0);
    VL_NAMED(txtPassword1, new TvlStrEdit(pnlUser));
    user->addWidget(txtPassword1, 1, 1);
    user->addWidget(Named(new QLabel(QStringLiteral("(確認入力)"), pnlUser), "lblPassword2"), 1, 2);
    VL_NAMED(txtPassword2, new TvlStrEdit(pnlUser));
    user->addWidget(txtPassword2, 1, 3);
    user->setColumnStretch(4, 1);
    // Both fields start disabled to match the checked rdoPassNo; UpdateControlStates opens them
    // for password authentication.
    for (TvlStrEdit* edit : {txtPassword1, txtPassword2}) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setMaximumWidth(180);
        edit->setEnabled(false);
    }
    page->addWidget(pnlUser);

    auto* pnlDefine = Named(new QWidget(tabDefine), "pnlDefine");
    auto* lists = new QHBoxLayout(pnlDefine);
    lists->setContentsMargins(0, 0, 0, 0);
    // Builds one column: a title row with search field and button, and the list below it. Find and
    // Button are output parameters that set the members, while List must already exist and is
    // moved under the new panel.
    const auto panel = [pnlDefine, lists](const char* Name, const char* TitleName, const QString& Title, TvlStrEdit*& Find,
                                          const char* FindName, QToolButton*& Button, const char* ButtonName,
                                          const QString& Hint, QWidget* List) {
        auto* back = Named(new QWidget(pnlDefine), Name);
        auto* lay = new QVBoxLayout(back);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(2);
        auto* title = Named(new QWidget(back), TitleName);
        auto* row = new QHBoxLayout(title);
        row->setContentsMargins(2, 0, 0, 0);
        row->addWidget(new QLabel(Title, title));
        Find = Named(new TvlStrEdit(title), FindName);
        Find->SetWantReturns(false);
        row->addWidget(Find, 1);
        Button = Named(new QToolButton(title), ButtonName);
        Button->setToolTip(Hint);
        SetButtonImage(Button, 24, QStringLiteral("検索"));
        row->addWidget(Button);
        lay->addWidget(title);
        List->setParent(back);
        lay->addWidget(List, 1);
        lists->addWidget(back, 1);
        return back;
    };
    // Created without a parent; the panel calls below give each list its parent and with it its
    // owner.
    VL_NAMED(chkRole, new TvlCheckListBox);
    VL_NAMED(chkSys, new TvlCheckListBox);
    VL_NAMED(lstObj, new QListWidget);
    // Lets the user mark several privileges, which popRevokeClick then revokes in one go.
    lstObj->setSelectionMode(QAbstractItemView::ExtendedSelection);
    pnlRoleBack = panel("pnlRoleBack", "pnlRoleTitle", QStringLiteral("ロール / Admin Option"), txtRFind, "txtRFind", btnRFind,
                        "btnRFind", QStringLiteral("ロールを検索"), chkRole);
    pnlSysBack = panel("pnlSysBack", "pnlSysTitle", QStringLiteral("システム権限 / Admin Option"), txtSFind, "txtSFind", btnSFind,
                       "btnSFind", QStringLiteral("システム権限を検索"), chkSys);
    pnlObjBack = panel("pnlObjBack", "pnlObjTitle", QStringLiteral("オブジェクト権限"), txtOFind, "txtOFind", btnOFind,
                       "btnOFind", QStringLiteral("オブジェクト権限を検索"), lstObj);
    page->addWidget(pnlDefine, 1);

    VL_NAMED(popObj, new QMenu(this));
    VL_NAMED(popRevoke, popObj->addAction(QStringLiteral("取消(&R)")));
    // With this policy the list emits customContextMenuRequested instead of showing a menu itself;
    // ConnectControls opens popObj on that signal.
    lstObj->setContextMenuPolicy(Qt::CustomContextMenu);
}

void TfrmRole::ConnectControls()
{
    // Uses clicked, which setChecked does not emit, so ShowDefinition can select a button without
    // running rdoPassClick.
    for (TvlRadioButton* r : {rdoPassNo, rdoPassYes, rdoExternally, rdoGlobally})
        connect(r, &QAbstractButton::clicked, this, &TfrmRole::rdoPassClick);
    // The cast gives all three list elements the same type, which the braced list needs for its
    // deduction.
    for (TvlStrEdit* edit : {txtPassword1, txtPassword2, static_cast<TvlStrEdit*>(txtName)})
        connect(edit, &QLineEdit::textChanged, this, &TfrmRole::OnChange);
    for (TvlCheckListBox* list : {chkRole, chkSys}) {
        // Both check boxes of a row share one handler. It recolours the whole list, because a
        // change of the right box alters the colour of its row.
        list->OnClickCheckL = list->OnClickCheckR = [this](TvlCheckListBox* Sender) {
            PaintGrantColours(Sender);
            OnChange();
        };
    }
    connect(chkRole, &QListWidget::itemDoubleClicked, this, [this] { chkRoleDblClick(); });
    connect(btnRFind, &QToolButton::clicked, this, [this] { FindNextInCheckListBox(txtRFind, chkRole); });
    connect(btnSFind, &QToolButton::clicked, this, [this] { FindNextInCheckListBox(txtSFind, chkSys); });
    connect(btnOFind, &QToolButton::clicked, this, [this] { FindNextInListBox(txtOFind, lstObj); });
    for (TvlStrEdit* find : {txtRFind, txtSFind, txtOFind}) {
        // Pairs each search field with its own button, so that Enter does the same as a click on
        // it.
        QToolButton* button = find == txtRFind ? btnRFind : find == txtSFind ? btnSFind : btnOFind;
        connect(find, &QLineEdit::returnPressed, button, &QToolButton::click);
    }
    // For an item view the signal's position is relative to the viewport, so it has to be mapped
    // from there and not from the list itself.
    connect(lstObj, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { popObj->popup(lstObj->viewport()->mapToGlobal(At)); });
    // CatchAndShow keeps an exception from leaving through Qt's signal delivery.
    connect(popRevoke, &QAction::triggered, this, [this] { CatchAndShow([this] { popRevokeClick(); }); });
    lstObj->installEventFilter(this);
}

bool TfrmRole::eventFilter(QObject* Watched, QEvent* Event)
{
    // The Delete key in the privilege list works like the menu entry. Returning true ends the
    // handling of the key; all other events go on to the base class.
    if (Watched == lstObj && Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
        CatchAndShow([this] { popRevokeClick(); });
        return true;
    }
    return TfrmObjectEditor::eventFilter(Watched, Event);
}

int TfrmRole::DBVer() const
{
    const IConnectionWindow* owner = OwnerForm();
    // Without a connection window the version counts as 0, so the queries are chosen for the
    // lowest version.
    return owner ? owner->DBVer() : 0;
}

void TfrmRole::PrepareQueries()
{
    // The version-dependent queries are kept in a member because ReadObject and
    // LoadObjectPrivileges need them later.
    FQueries = RoleQueries(DBVer());
    // Gives both lists one row per name the catalog returns, granted or not. The row order set
    // here is the order in which Definition() and ShowDefinition() exchange grants. Signals of the
    // list stay blocked for the refill.
    for (auto [list, sql] : {std::pair{chkRole, FQueries.Role}, std::pair{chkSys, FQueries.Sys}}) {
        const QStringList names = ReadNameList(*FCatalog, sql);
        const QSignalBlocker block(list);
        list->clear();
        for (const QString& name : names)
            list->AddItem(name);
    }
    rdoGlobally->setVisible(DBVer() >= C_ROLE_GLOBAL_VER);
}

static QList<TRoleGrant> Grants(const TvlCheckListBox* List)
{
    // Returns one entry for every row, unchecked ones included, so entry i always belongs to row
    // i.
    QList<TRoleGrant> grants;
    for (int i = 0; i < List->count(); ++i)
        grants << TRoleGrant{List->item(i)->text(), List->CheckedL(i), List->CheckedR(i)};
    return grants;
}

TRoleDef TfrmRole::Definition() const
{
    // The password is taken from the first field alone, untrimmed; the repeated entry matters only
    // to CheckControls. If the first field is blank, Password keeps its default.
    TRoleDef def;
    def.Name = txtName->Name();
    // The case without authentication is what remains when none of the other three buttons is
    // checked; rdoPassNo itself is not asked.
    def.Auth = rdoPassYes->isChecked()      ? raPassword
               : rdoExternally->isChecked() ? raExternal
               : rdoGlobally->isChecked()   ? raGlobal
                                            : raNone;
    // The placeholder of a stored password counts as no password typed.
    if (!txtPassword1->text().trimmed().isEmpty())
        def.Password = txtPassword1->text();
    def.Roles = Grants(chkRole);
    def.Privileges = Grants(chkSys);
    for (int i = 0; i < lstObj->count(); ++i)
        def.Objects << TRoleObjectPrivilege{lstObj->item(i)->text(), lstObj->item(i)->data(C_GRANTABLE_ROLE).toBool()};
    return def;
}

void TfrmRole::ShowDefinition(const TRoleDef& Def)
{
    // Both fields receive the same placeholder whatever the authentication, so they agree with
    // each other and show nothing of a stored password.
    txtPassword1->setText(C_PASSWORD_PLACEHOLDER);
    txtPassword2->setText(C_PASSWORD_PLACEHOLDER);
    TvlRadioButton* radio = Def.Auth == raPassword   ? rdoPassYes
                            : Def.Auth == raExternal ? rdoExternally
                            : Def.Auth == raGlobal   ? rdoGlobally
                                                     : rdoPassNo;
    radio->setChecked(true);
    // Grants are matched by position, not by name: row 3 takes entry 3. Def must therefore list
    // them in the order of the rows. For a row beyond the end, value() returns a default
    // TRoleGrant instead of failing.
    for (auto [list, grants] : {std::pair{chkRole, &Def.Roles}, std::pair{chkSys, &Def.Privileges}}) {
        for (int i = 0; i < list->count(); ++i) {
            const TRoleGrant g = grants->value(i);
            list->SetCheckedL(i, g.Granted);
            list->SetCheckedR(i, g.Admin);
        }
        PaintGrantColours(list);
    }
    ShowObjectPrivileges(Def.Objects);
}

void TfrmRole::ShowObjectPrivileges(const QList<TRoleObjectPrivilege>& List)
{
    // Deletes the old items, so no QListWidgetItem pointer may be kept across this call.
    lstObj->clear();
    for (const TRoleObjectPrivilege& p : List) {
        // Passing the list as parent appends the item and makes the list its owner. The grant flag
        // goes into the item's data, from which Definition() reads it back; the red colour is for
        // display only.
        auto* item = new QListWidgetItem(p.Text, lstObj);
        item->setData(C_GRANTABLE_ROLE, p.Grantable);
        if (p.Grantable)
            item->setForeground(Qt::red);
    }
}

void TfrmRole::PaintGrantColours(TvlCheckListBox* List)
{
    // Red marks a row whose right box is checked. An empty QVariant removes an earlier colour, so
    // the row falls back to the palette.
    for (int i = 0; i < List->count(); ++i)
        List->item(i)->setData(Qt::ForegroundRole, List->CheckedR(i) ? QVariant(QColor(Qt::red)) : QVariant());
}

bool TfrmRole::ReadObject()
{
    // Passes the current rows to ReadRole as the starting point, since ShowDefinition needs the
    // result in the same row order.
    TRoleDef base = Definition();
    const std::optional<TRoleDef> def = ReadRole(*FCatalog, FQueries, txtName->Name(), base);
    // An unlisted role leaves the controls untouched.
    if (!def)
        return false;
    ShowDefinition(*def);
    return true;
}

void TfrmRole::LoadObjectPrivileges()
{
    // Refreshes only the object privileges, so unapplied changes to passwords, roles and system
    // privileges stay in their controls.
    ShowObjectPrivileges(ReadRoleObjectPrivileges(*FCatalog, FQueries, txtName->Name()));
}

void TfrmRole::UpdateControlStates()
{
    // Disabling a field does not clear it: a typed password is still there when the user returns
    // to password authentication.
    txtPassword1->setEnabled(rdoPassYes->isChecked());
    txtPassword2->setEnabled(rdoPassYes->isChecked());
}

void TfrmRole::SaveControls()
{
    for (TvlRadioButton* r : {rdoPassNo, rdoPassYes, rdoExternally, rdoGlobally})
        r->Save();
    txtPassword1->Save();
    txtPassword2->Save();
    chkRole->Save();
    chkSys->Save();
    // The copy is the "before" side of the next BuildAlterScript, so it must be taken when the
    // controls match the stored role.
    FSaved = Definition();
}

void TfrmRole::BuildCreateScript(QStringList& SQL)
{
    BuildRoleCreate(Definition(), SQL);
}

void TfrmRole::BuildAlterScript(QStringList& SQL)
{
    // The order of the arguments is old state, then new state.
    BuildRoleAlter(FSaved, Definition(), SQL);
}

void TfrmRole::BuildDropScript(QStringList& SQL)
{
    BuildRoleDrop(txtName->Name(), SQL);
}

bool TfrmRole::CheckControls()
{
    if (txtName->Name().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("名前を入力して下さい。"), MB_ICONWARNING);
        txtName->setFocus();
        return false;
    }
    // With another page in front, a nonblank name is enough and the passwords are not compared.
    if (pagObject->currentWidget() != tabDefine)
        return true;
    const std::optional<TRoleCheck> check =
        CheckRolePasswords(Definition().Auth, txtPassword1->text(), txtPassword2->text());
    if (!check)
        return true;
    MsgBox(check->Message, MB_ICONWARNING);
    // The check names the control to correct by its object name, so the names given in BuildUi
    // must match those it returns. If none is found, the message still appears and only the focus
    // stays put.
    if (auto* control = findChild<QWidget*>(QString::fromLatin1(check->Control)))
        control->setFocus();
    return false;
}

bool TfrmRole::LastChecks(const QStringList& /*SQL*/)
{
    return CheckSourcePassword();
}

QString TfrmRole::ObjectName() const
{
    return txtName->Name();
}

std::function<QString(const QString&)> TfrmRole::DisplayCopy() const
{
    // A role script can contain the typed password, so its display copy goes through
    // MaskIdentifiedBy.
    return &MaskIdentifiedBy;
}

QString TfrmRole::DropStatement() const
{
    return RoleDropStatement(txtName->Name());
}

void TfrmRole::rdoPassClick()
{
    // The password fields are switched before OnChange, which then sees them in their new state.
    UpdateControlStates();
    OnChange();
}

void TfrmRole::popRevokeClick()
{
    QList<QListWidgetItem*> selected;
    // Walking the rows collects the selection in list order, whatever order the items were clicked
    // in.
    for (int i = 0; i < lstObj->count(); ++i)
        if (lstObj->item(i)->isSelected())
            selected << lstObj->item(i);
    if (selected.isEmpty())
        return;
    // The dialog sets both flags through the pointers. They apply to every selected privilege, and
    // any answer but Yes ends the method before something is executed.
    bool cascade = false;
    bool force = false;
    if (MsgBoxWithChecks(QStringLiteral("オブジェクト権限を取り消しますか？"), MB_ICONQUESTION | MB_YESNO,
                         {{QStringLiteral("CASCADE CONSTRAINTS オプション"), &cascade}, {QStringLiteral("FORCE オプション"), &force}})
        != IDYES)
        return;
    // All statements are built before the first one runs: three selected rows give three
    // statements, which no longer depend on the list items.
    QStringList statements;
    for (QListWidgetItem* item : selected)
        statements << RoleRevokeStatement(txtName->Name(), item->text(), cascade, force);
    bool done = true;
    {
        // The block limits the wait cursor to the execution, so it is gone before the success
        // message opens.
        TWaitCursor cursor;
        for (const QString& statement : statements) {
            try {
                OwnerForm()->ExecuteSQL(statement);
            } catch (const std::exception& e) {
                // The ones before stay revoked; the rest are not tried.
                ShowException(e);
                done = false;
                break;
            }
        }
    }
    if (done)
        MsgBox(QStringLiteral("権限を取り消しました。"), MB_ICONINFORMATION);
    // Runs after a failure too, because earlier statements have already taken effect. If the
    // second of three fails, the first privilege is revoked and the list has to show that.
    LoadObjectPrivileges();
}

void TfrmRole::chkRoleDblClick()
{
    // The row is -1 when the list has no current item; the owner is tested as well because it is
    // dereferenced below.
    const int row = chkRole->currentRow();
    if (row < 0 || !OwnerForm())
        return;
    // EAbort is caught first and ends the opening silently; other standard exceptions are shown,
    // and none of them leaves the double-click handler.
    try {
        TfrmRole::Create(*OwnerForm(), chkRole->item(row)->text(), G_Option.OpenMode);
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        ShowException(e);
    }
}
