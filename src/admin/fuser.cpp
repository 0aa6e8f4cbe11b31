#include "admin/fuser.h"

#include "connections/dbversion.h"
#include "connections/fddlexec.h"
#include "connections/fobject.h"
#include "connections/objectwindows.h"
#include "core/typedname.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "db/connection.h"
#include "editors/common/catalogrows.h"
#include "editors/common/grantdef.h"
#include "editors/common/objectwindow.h"
#include "editors/common/servertext.h"
#include "sqlexec/fmemoframe.h"
#include "db/databaseerror.h"
#include "db/query.h"
#include "ui/vlchklst.h"
#include "ui/vlctrls.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

const TObjectEditorKind& UserKind()
{
    static const TObjectEditorKind kind{QStringLiteral("USER"), QStringLiteral("USER(&O)"), otUserAccount,
                                        QStringLiteral("USER"), true};
    return kind;
}

}  // namespace

QString TfrmUser::CaptionOf(const QString& User, const QString& SID)
{
    return QStringLiteral("USER - ") + User + QStringLiteral(" @ ") + SID;
}

TfrmUser* TfrmUser::Create(TfrmObject& AOwner, const QString& ObjectName, TOpenMode OpenMode)
{
    QString user, host;
    SplitAccount(ObjectName, user, host);
    // Accounts of one user name at several hosts share the caption: the open window is found by
    // its account.
    for (TvlForm* form : TvlForm::OpenForms()) {
        auto* open = qobject_cast<TfrmUser*>(form);
        if (ObjectName.isEmpty() || !open || open->OwnerForm() != &AOwner || open->IsNew()
            || open->FLoaded.User != user || open->FLoaded.Host != host)
            continue;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(open->FrameWidget())) {
            sub->showNormal();
            if (QMdiArea* area = sub->mdiArea())
                area->setActiveSubWindow(sub);
        }
        throw EAbort();
    }
    auto* form = new TfrmUser(AOwner, ObjectName, true);
    try {
        form->FinishOpen(ObjectName.isEmpty(), OpenMode);
    } catch (...) {
        delete form;
        throw;
    }
    form->ShowEditor();
    return form;
}

void TfrmUser::GetScript(TfrmObject& AOwner, const QString& ObjectName, QIODevice& Stream)
{
    TfrmUser form(AOwner, ObjectName, false);
    form.WriteScript(Stream);
}

void TfrmUser::Register()
{
    TObjectWindowClass cls;
    cls.Create = [](TfrmObject& Owner, const TObjectWindowArgs& Args) -> QWidget* {
        return TfrmUser::Create(Owner, Args.ObjectName, Args.OpenMode);
    };
    cls.GetScript = [](TfrmObject& Owner, const TObjectScriptArgs& Args, QIODevice& Stream) {
        TfrmUser::GetScript(Owner, Args.ObjectName, Stream);
    };
    RegisterObjectWindowClass(QStringLiteral("TfrmUser"), cls);
}

TfrmUser::TfrmUser(TfrmObject& AOwner, const QString& ObjectName, bool TaskTab)
    : TfrmObjectEditor(AOwner, UserKind(), TaskTab)
{
    BuildUi();
    PrepareQueries();
    QString user, host;
    SplitAccount(ObjectName, user, host);
    if (ObjectName.isEmpty() && FServer.TiDB) {
        // TiDB Cloud names every user of a cluster with the cluster's prefix and a ".".
        const QString me = AOwner.GetMyUserName();
        if (me.indexOf(QLatin1Char('.'), 1) > 0)
            user = me.left(me.indexOf(QLatin1Char('.')));
    }
    txtName->SetName(user);
    txtHost->SetName(host);
    UpdateControlStates();
}

void TfrmUser::PrepareQueries()
{
    if (TfrmObject* owner = Owner()) {
        db::Connection& connection = owner->dbsMain();
        FServer = {owner->DBVer(), owner->DBVerEx(), owner->IsTiDB(),
                   connection.isOpen() && VersionTextIsMariaDB(connection.serverVersion()),
                   !connection.isOpen() || connection.backslashEscapes()};
    }
    const QStringList names = UserSysPrivilegeNames(FServer);
    if (names == FSysNames || !chkSys)
        return;
    FSysNames = names;
    chkSys->setUpdatesEnabled(false);
    chkSys->clear();
    for (const QString& name : names)
        chkSys->AddItem(name);
    chkSys->setUpdatesEnabled(true);
    FSavedSys.assign(size_t(names.size()), TUserSysGrant());
}

std::vector<TUserSysGrant> TfrmUser::SysGrants() const
{
    std::vector<TUserSysGrant> grants(size_t(chkSys->count()));
    for (int i = 0; i < chkSys->count(); ++i)
        grants[size_t(i)] = {chkSys->CheckedL(i), chkSys->CheckedR(i)};
    return grants;
}

void TfrmUser::ShowSysGrants(const std::vector<TUserSysGrant>& Grants)
{
    for (int i = 0; i < chkSys->count(); ++i) {
        const TUserSysGrant g = size_t(i) < Grants.size() ? Grants[size_t(i)] : TUserSysGrant();
        chkSys->SetCheckedL(i, g.Granted);
        chkSys->SetCheckedR(i, g.Grantable);
    }
    ColourPrivileges();
}

void TfrmUser::ColourPrivileges()
{
    const auto colour = [](QListWidgetItem* Item, bool Red) { Item->setForeground(Red ? QBrush(Qt::red) : QBrush()); };
    for (int i = 0; i < chkSys->count(); ++i)
        colour(chkSys->item(i), chkSys->CheckedR(i));
    for (int i = 0; i < lstObj->count(); ++i)
        colour(lstObj->item(i), lstObj->item(i)->data(Qt::UserRole).toBool());
    chkSys->viewport()->update();
    lstObj->viewport()->update();
}

QString TfrmUser::AccountText() const
{
    return UserAccountText(txtName->Name(), txtHost->Name());
}

static std::vector<TUserObjGrant> ListedObjGrants(const QListWidget* List)
{
    std::vector<TUserObjGrant> items;
    for (int i = 0; i < List->count(); ++i)
        items.push_back({List->item(i)->text(), List->item(i)->data(Qt::UserRole).toBool(),
                         List->item(i)->data(Qt::UserRole + 1).toBool()});
    return items;
}

void TfrmUser::LoadObjectPrivileges()
{
    lstObj->clear();
    TfrmObject* owner = Owner();
    if (!owner)
        return;
    std::vector<TUserObjGrant> items;
    try {
        items = ReadUserObjGrants(owner->dbsMain(), FServer, txtName->Name(), txtHost->Name());
    } catch (const db::DatabaseError& e) {
        if (!ShowIfRefusal(QStringLiteral("権限が不足している為、情報を表示する事が出来ません。"), e,
                           {QStringLiteral("SELECT command denied ")}))
            throw;
        throw EAbort();
    }
    for (const TUserObjGrant& g : items) {
        auto* item = new QListWidgetItem(g.Text, lstObj);
        item->setData(Qt::UserRole, g.Grantable);
        item->setData(Qt::UserRole + 1, g.Role);
    }
    ColourPrivileges();
}

void TfrmUser::popRevokeClick()
{
    QList<int> rows;
    for (int i = 0; i < lstObj->count(); ++i)
        if (lstObj->item(i)->isSelected())
            rows << i;
    TfrmObject* owner = Owner();
    if (rows.isEmpty() || !owner)
        return;
    if (MsgBoxWithChecks(QStringLiteral("オブジェクト権限を取り消しますか？"), MB_YESNO | MB_ICONQUESTION, {}) != IDYES)
        return;
    const std::vector<TUserObjGrant> items = ListedObjGrants(lstObj);
    for (int row : std::as_const(rows)) {
        try {
            owner->ExecuteSQL(UserRevokeStatement(AccountText(), items[size_t(row)]));
        } catch (const std::exception& e) {
            ShowException(e);
            LoadObjectPrivileges();
            return;
        }
    }
    MsgBox(QStringLiteral("権限を取り消しました。"), MB_ICONINFORMATION);
    LoadObjectPrivileges();
}

void TfrmUser::popGrantSchemaClick()
{
    TfrmObject* owner = Owner();
    if (!owner || IsNew())
        return;
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("dlgSchemaGrant"));
    dialog.setWindowTitle(QStringLiteral("スキーマ権限の付与"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout();
    auto* schema = Named(new TvlNameCombo(&dialog), "cmbSchema");
    for (const QStringList& row : ReadCatalogRows(owner->dbsMain(), QStringLiteral("show databases"), {}))
        schema->AddName(row.value(0));
    schema->setCurrentIndex(-1);
    form->addRow(QStringLiteral("スキーマ"), schema);
    layout->addLayout(form);
    auto* privileges = Named(new QListWidget(&dialog), "lstSchemaPriv");
    for (const QString& name : UserSchemaPrivilegeNames(FServer)) {
        auto* item = new QListWidgetItem(name, privileges);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    layout->addWidget(privileges, 1);
    auto* option = Named(new QCheckBox(QStringLiteral("WITH GRANT OPTION"), &dialog), "chkGrantOption");
    layout->addWidget(option);
    auto* buttons = Named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog), "btnsSchemaGrant");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QStringList chosen;
    for (int i = 0; i < privileges->count(); ++i)
        if (privileges->item(i)->checkState() == Qt::Checked)
            chosen << privileges->item(i)->text();
    const QString sql = BuildUserSchemaGrant(AccountText(), schema->Name().trimmed(), chosen, option->isChecked());
    if (sql.isEmpty()) {
        MsgBox(QStringLiteral("スキーマと権限を選択して下さい。"), MB_ICONWARNING);
        return;
    }
    try {
        owner->ExecuteSQL(sql);
    } catch (const std::exception& e) {
        ShowException(e);
        LoadObjectPrivileges();
        return;
    }
    MsgBox(QStringLiteral("権限を付与しました。"), MB_ICONINFORMATION);
    LoadObjectPrivileges();
}

TUserDef TfrmUser::Definition() const
{
    TUserDef d;
    d.User = txtName->Name();
    d.Host = txtHost->Name();
    d.Password1 = txtPassword1->text();
    d.Password2 = txtPassword2->text();
    d.Plugin = txtPlugin->text();
    d.Auth = cmbAuth->currentIndex();
    d.SSL = cmbSSL->currentIndex();
    d.Issuer = txtIssuer->text();
    d.Subject = txtSubject->text();
    d.Cipher = txtCipher->text();
    d.Locked = chkLock->isChecked();
    d.Comment = txtComment->text();
    d.Attribute = txtAttribute->text();
    d.MaxQueries = txtResourceQueries->text();
    d.MaxUpdates = txtResourceUpdates->text();
    d.MaxConnections = txtResourceConnections->text();
    d.MaxUserConnections = txtResourceUser->text();
    d.PassExpire = cmbPassExpire->currentIndex();
    d.PassExpireDays = txtPassExpire->text();
    d.PassHistory = cmbPassHistory->currentIndex();
    d.PassHistoryCount = txtPassHistory->text();
    d.PassReuse = cmbPassReuse->currentIndex();
    d.PassReuseDays = txtPassReuse->text();
    d.PassRequire = cmbPassRequire->currentIndex();
    d.PassFailed = chkPassFailed->isChecked();
    d.PassFailedCount = txtPassFailed->text();
    d.PassLock = chkPassLock->isChecked();
    d.PassLockKind = cmbPassLock->currentIndex();
    d.PassLockDays = txtPassLock->text();
    d.AuthString = FLoaded.AuthString;
    d.AttributeKeys = FLoaded.AttributeKeys;
    d.Role = FLoaded.Role;
    d.PasswordChanged = FLoaded.PasswordChanged;
    d.PasswordExpired = FLoaded.PasswordExpired;
    d.PasswordLifetime = FLoaded.PasswordLifetime;
    d.MaxStatementTime = FLoaded.MaxStatementTime;
    d.StoredAuth = FLoaded.StoredAuth;
    return d;
}

void TfrmUser::ShowDefinition(const TUserDef& Def)
{
    txtHost->SetName(Def.Host);
    txtPassword1->setText(Def.Password1);
    txtPassword2->setText(Def.Password2);
    txtPlugin->setText(Def.Plugin);
    cmbAuth->setCurrentIndex(Def.Auth);
    cmbSSL->setCurrentIndex(Def.SSL);
    txtIssuer->setText(Def.Issuer);
    txtSubject->setText(Def.Subject);
    txtCipher->setText(Def.Cipher);
    chkLock->setChecked(Def.Locked);
    txtComment->setText(Def.Comment);
    txtAttribute->setText(Def.Attribute);
    txtResourceQueries->setText(Def.MaxQueries);
    txtResourceUpdates->setText(Def.MaxUpdates);
    txtResourceConnections->setText(Def.MaxConnections);
    txtResourceUser->setText(Def.MaxUserConnections);
    cmbPassExpire->setCurrentIndex(Def.PassExpire);
    txtPassExpire->setText(Def.PassExpireDays);
    cmbPassHistory->setCurrentIndex(Def.PassHistory);
    txtPassHistory->setText(Def.PassHistoryCount);
    cmbPassReuse->setCurrentIndex(Def.PassReuse);
    txtPassReuse->setText(Def.PassReuseDays);
    cmbPassRequire->setCurrentIndex(Def.PassRequire);
    chkPassFailed->setChecked(Def.PassFailed);
    txtPassFailed->setText(Def.PassFailedCount);
    chkPassLock->setChecked(Def.PassLock);
    cmbPassLock->setCurrentIndex(Def.PassLockKind);
    txtPassLock->setText(Def.PassLockDays);
}

bool TfrmUser::ReadObject()
{
    TfrmObject* owner = Owner();
    if (!owner)
        return false;
    PrepareQueries();
    std::optional<TUserDef> def = ReadUserDefinition(owner->dbsMain(), txtName->Name(), txtHost->Name(), FServer);
    if (!def)
        return false;
    FLoaded = *def;
    ShowDefinition(*def);
    FRoleMembers.clear();
    if (def->Role) {
        FRoleMembers = ReadRoleMembers(owner->dbsMain(), txtName->Name());
        FSessionAccount = ReadSessionAccount(owner->dbsMain());
    }
    SetCaptionKind(def->Role ? QStringLiteral("ROLE") : UserKind().Kind);
    ShowSysGrants(ReadUserSysGrants(owner->dbsMain(), FSysNames, txtName->Name(), txtHost->Name()));
    LoadObjectPrivileges();
    // MariaDB's SHOW GRANTS is the one complete list of what the account holds (privileges
    // the editor's lists do not name among them): the CREATE text restores it from there.
    FLoadedGrants.reset();
    if (FServer.MariaDB)
        FLoadedGrants = ReadUserShowGrants(owner->dbsMain(), txtName->Name(), txtHost->Name());
    return true;
}

void TfrmUser::SaveControls()
{
    if (IsNew()) {
        FLoaded = TUserDef();
        FRoleMembers.clear();
    }
    FLoaded = Definition();
    FSavedSys = SysGrants();
    FRun = TAccountChange();
    FBeforeRun.reset();
}

void TfrmUser::UpdateControlStates()
{
    const bool tidb = FServer.TiDB;
    // Failed-login settings stored with the account cannot be taken back in the editor.
    chkPassFailed->setEnabled(FServer.FailedLogin() && !(FLoaded.PassFailed && !IsNew()));
    chkPassLock->setEnabled(FServer.FailedLogin() && !(FLoaded.PassLock && !IsNew()));
    txtComment->setEnabled(FServer.CommentAndAttributes());
    txtAttribute->setEnabled(FServer.CommentAndAttributes());
    cmbSSL->setEnabled(!tidb);
    for (QWidget* w : {txtResourceQueries, txtResourceUpdates, txtResourceConnections, txtResourceUser})
        w->setEnabled(!tidb);
    for (QWidget* w : {cmbPassHistory, cmbPassReuse, cmbPassRequire})
        w->setEnabled(FServer.PasswordPolicy());
    const bool certificate = cmbSSL->currentIndex() == usSpecified;
    for (QWidget* w : {txtIssuer, txtSubject, txtCipher})
        w->setEnabled(certificate);
    txtPassExpire->setEnabled(cmbPassExpire->currentIndex() == ueInterval);
    txtPassHistory->setEnabled(FServer.PasswordPolicy() && cmbPassHistory->currentIndex() == uhCount);
    txtPassReuse->setEnabled(FServer.PasswordPolicy() && cmbPassReuse->currentIndex() == urDays);
    txtPassFailed->setEnabled(chkPassFailed->isChecked());
    cmbPassLock->setEnabled(chkPassLock->isChecked());
    txtPassLock->setEnabled(chkPassLock->isChecked() && cmbPassLock->currentIndex() == ulDays);
    // A role signs nobody in: it has privileges and members only.
    if (FLoaded.Role && !IsNew())
        for (QWidget* w : std::initializer_list<QWidget*>{
                 txtPassword1, txtPassword2, txtPlugin, cmbAuth, cmbSSL, txtIssuer, txtSubject, txtCipher, chkLock,
                 txtComment, txtAttribute, grpResource, grpPassword})
            w->setEnabled(false);
}

void TfrmUser::ChangedIsNew()
{
    TfrmObjectEditor::ChangedIsNew();
    if (pnlHost)
        pnlHost->setEnabled(IsNew());
}

void TfrmUser::BuildCreateScript(QStringList& SQL)
{
    if (FLoaded.Role && !IsNew()) {
        SQL += BuildRoleCreateScript(FLoaded.User, FRoleMembers, FSessionAccount);
        if (FLoadedGrants)
            SQL += UserGrantScriptFromShowGrants(*FLoadedGrants);
        return;
    }
    SQL += BuildUserCreateScript(Definition(), FServer);
    if (!IsNew() && FLoadedGrants)
        SQL += UserGrantScriptFromShowGrants(*FLoadedGrants);
    else
        SQL += BuildUserGrantScript(AccountText(), FSysNames, SysGrants(), ListedObjGrants(lstObj));
}

void TfrmUser::BuildAlterScript(QStringList& SQL)
{
    // Privileges given first, taken away last, the account's own clauses between: a failure of
    // any statement leaves what the account held before.
    TAccountChange change;
    const TUserSysChange sys = BuildUserSysChange(AccountText(), FSysNames, FSavedSys, SysGrants());
    if (!sys.Grant.isEmpty())
        change.Steps.push_back({sys.Grant, sys.Undo.isEmpty() ? QStringList() : QStringList{sys.Undo}});
    QStringList statement;
    for (const QString& line : BuildUserAlterScript(FLoaded, Definition(), FServer)) {
        if (line != QLatin1String(";")) {
            statement << line;
            continue;
        }
        change.Steps.push_back({statement.join(u'\n'), {}});
        statement.clear();
    }
    if (!sys.Revoke.isEmpty())
        change.Steps.push_back({sys.Revoke, {}});
    TakeRun(std::move(change), SQL);
}

void TfrmUser::TakeRun(TAccountChange Change, QStringList& SQL)
{
    FRun = std::move(Change);
    for (const TAccountStep& step : FRun.Steps)
        SQL << step.SQL << QStringLiteral(";");
    FBeforeRun.reset();
    if (FRun.Steps.empty() || !FRun.Refusal.isEmpty())
        return;
    try {
        FBeforeRun = ReadServerText();
    } catch (const db::DatabaseError&) {
        // What a failure leaves is then told from the server's text afterwards alone.
    }
}

QStringList TfrmUser::ReadServerText()
{
    TfrmObject* owner = Owner();
    if (!owner)
        return {};
    // A new account has only its name boxes.
    const bool role = FLoaded.Role && !IsNew();
    return ReadAccountServerText(owner->dbsMain(), FServer, txtName->Name(), role ? QString() : txtHost->Name(), role);
}

void TfrmUser::BuildDropScript(QStringList& SQL)
{
    SQL << DropStatement() << QStringLiteral(";");
}

QString TfrmUser::DropStatement() const
{
    return (FLoaded.Role ? QStringLiteral("drop role ") : QStringLiteral("drop user "))
           + UserAccountText(FLoaded.User, FLoaded.Host);
}

bool TfrmUser::CheckControls()
{
    PrepareQueries();
    if (IsNew() && !ConfirmTypedNameIn(Definition().Role ? QStringLiteral("ロール名") : QStringLiteral("ユーザー名"), txtName))
        return false;
    // The host is half of the account's name: " localhost" or "localhost<U+200B>" is another
    // account than the one it reads as.
    if (IsNew() && !Definition().Role && !ConfirmTypedNameIn(QStringLiteral("ホスト名"), txtHost))
        return false;
    std::optional<TUserCheck> check =
        CheckUserDefinition(FLoaded, Definition(), IsNew(), pagObject->currentWidget() == tabDefine);
    if (!check && pagObject->currentWidget() == tabDefine)
        if (const QString refusal = UserSysChangeRefusal(FSavedSys, SysGrants()); !refusal.isEmpty())
            check = TUserCheck{refusal, QStringLiteral("chkSys")};
    if (!check)
        return true;
    MsgBox(check->Message, MB_ICONWARNING);
    if (auto* control = findChild<QWidget*>(check->Control))
        control->setFocus();
    return false;
}

bool TfrmUser::LastChecks(const QStringList& /*SQL*/)
{
    if (!CheckSourcePassword())
        return false;
    if (!IsNew() && pagObject->currentWidget() == tabSource) {
        if (!FRun.Refusal.isEmpty()) {
            MsgBox(FRun.Refusal, MB_ICONWARNING);
            return false;
        }
        // The source text takes the account's place: what it leaves out is taken away, so this
        // is asked whatever the preview option says.
        return MsgBox(QStringLiteral("アカウント %1 をソースの内容に合わせて変更します。ソースにない権限は取り消されます。よろしいですか？")
                          .arg(AccountText()),
                      MB_YESNO | MB_ICONQUESTION)
               == IDYES;
    }
    return true;
}

QString TfrmUser::ObjectName() const
{
    return FLoaded.User + QLatin1Char('@') + FLoaded.Host;
}

std::function<QString(const QString&)> TfrmUser::DisplayCopy() const
{
    return &MaskUserPasswords;
}

QStringList TfrmUser::BuildReplaceScript(const QStringList& Edited)
{
    // The account is never dropped to change it: those who sign in as it, or hold the role,
    // keep it all along. What the edited text says differently is changed by ALTER USER, GRANT
    // and REVOKE.
    db::Connection& connection = Owner()->dbsMain();
    const db::detail::LexOptions options = SessionLexOptions(connection);
    QStringList current;
    BuildCreateScript(current);
    const QString host = FLoaded.Role ? QString() : FLoaded.Host;
    // What ALL holds on an object, as the server lists it privilege by privilege.
    const TAccountHeld held = [&](const QString& Object) -> std::optional<QSet<QString>> {
        try {
            return ReadUserHeldPrivileges(connection, FLoaded.User, host, Object, options);
        } catch (const db::DatabaseError&) {
            return std::nullopt;
        }
    };
    TAccountChange change = BuildAccountSourceChange(TextStatements(current.join(u'\n'), options),
                                                     TextStatements(Edited.join(u'\n'), options), FLoaded.User, host,
                                                     FLoaded.Role, options, held);
    QStringList sql;
    if (!change.Refusal.isEmpty()) {
        FRun = std::move(change);
        return Edited;  // refused with its reason before anything runs
    }
    TakeRun(std::move(change), sql);
    return sql;
}

QStringList TfrmUser::AfterRunFailure(int FailedIndex)
{
    TfrmObject* owner = Owner();
    if (!owner)
        return {};
    // Only what was added is taken back (exactly that): those who hold the account's rights keep
    // what they had throughout; nothing taken away is given back after the fact.
    QStringList lines;
    bool tookBack = false;
    for (int i = std::min(FailedIndex, int(FRun.Steps.size())) - 1; i >= 0; --i) {
        for (const QString& statement : FRun.Steps[size_t(i)].Undo) {
            try {
                owner->ExecuteSQL(statement);
                lines << DisplayCopy()(statement);
                tookBack = true;
            } catch (const db::DatabaseError& e) {
                lines << QStringLiteral("変更前の状態に戻せませんでした。") << DisplayCopy()(statement) << e.message();
            }
        }
    }
    // What the server holds now, against what it held before the run, as the server writes it;
    // a new account the run did not make has no text.
    try {
        const bool made = !IsNew() || ReadUserDefinition(owner->dbsMain(), txtName->Name(), txtHost->Name(), FServer);
        const QStringList now = made ? ReadServerText() : QStringList();
        if (IsNew())
            lines << AccountRunReport({}, now, tookBack);
        else if (FBeforeRun)
            lines << AccountRunReport(*FBeforeRun, now, tookBack);
        else
            lines << QStringLiteral("サーバー上の定義:") << now;
    } catch (const db::DatabaseError& e) {
        lines << QStringLiteral("サーバー上の定義を読めませんでした。") << e.message();
    }
    return lines;
}

void TfrmUser::AfterReplace(bool Failed)
{
    FRun = TAccountChange();
    if (!Failed && !FLoaded.Role)
        KeepPasswordAge();
}

void TfrmUser::KeepPasswordAge()
{
    TfrmObject* owner = Owner();
    if (!owner || FLoaded.PasswordChanged.isEmpty() || !FLoaded.AuthString)
        return;
    db::Connection& connection = owner->dbsMain();
    const std::optional<TUserDef> now = ReadUserDefinition(connection, FLoaded.User, FLoaded.Host, FServer);
    // A new password (or none, or another account) starts its own age.
    if (!now || now->AuthString != FLoaded.AuthString || now->Plugin != FLoaded.Plugin
        || now->PasswordChanged == FLoaded.PasswordChanged)
        return;
    try {
        const QStringList sql = UserPasswordAgeRestoreSQL(FServer);
        db::Query update(connection, sql.value(0));
        update.setParams({FLoaded.PasswordChanged, FLoaded.Host, FLoaded.User});
        update.execute();
        for (const QString& statement : sql.mid(1))
            connection.execute(statement);
    } catch (const db::DatabaseError& e) {
        MsgBox(QStringLiteral("パスワードの変更日時を元に戻せませんでした。\r\n") + e.message(), MB_ICONWARNING);
    }
}