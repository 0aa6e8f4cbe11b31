/*
 * Edits a database link: the controls are filled from the catalog, gathered into a TDBLinkDef by
 * Definition, and turned into create and drop statements from there. CheckControls tests the
 * input, and AfterCompile brings the window in line with the name and owner the link has on the
 * server. The stored password cannot be read back, so a placeholder stands in for it and changing
 * a link means typing the password again. Catalog reads go through FCatalog, which is set before
 * the controls are built.
 */
#include "dormant/fdblink.h"

#include "core/iconnectionwindow.h"
#include "core/vlconst.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "db/databaseerror.h"
#include "dormant/dormantcatalog.h"
#include "editors/common/objectwindow.h"
#include "ui/dropdowncombo.h"
#include "ui/vlctrls.h"
#include "ui/vlui.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

static const TObjectEditorKind& DBLinkKind()
{
    static const TObjectEditorKind kind{QStringLiteral("DATABASE LINK"), QStringLiteral("DATABASE LINK(&O)"),
                                        otDatabaseLink, QStringLiteral("DBLINK"), true, true, false};
    return kind;
}

static QString LinkCaption(IConnectionWindow& Owner, const QString& Schema, const QString& Name)
{
    return QStringLiteral("DATABASE LINK - ") + Schema + QLatin1Char('.') + Name + QStringLiteral(" @ ")
           + Owner.LoginDatabase();
}

TfrmDBLink* TfrmDBLink::Create(IConnectionWindow& AOwner, const QString& Schema, const QString& ObjectName,
                               TOpenMode OpenMode)
{
    return static_cast<TfrmDBLink*>(OpenEditor(staticMetaObject, LinkCaption(AOwner, Schema, ObjectName), ObjectName.isEmpty(),
                                               OpenMode, [&] { return new TfrmDBLink(AOwner, Schema, ObjectName, true); }));
}

void TfrmDBLink::GetScript(IConnectionWindow& AOwner, const QString& Schema, const QString& ObjectName, QIODevice& Stream)
{
    // The form lives only for this call and gets no task tab; it serves to read the link and write
    // its script.
    TfrmDBLink form(AOwner, Schema, ObjectName, false);
    form.WriteScript(Stream);
}

TfrmDBLink::TfrmDBLink(IConnectionWindow& AOwner, const QString& Schema, const QString& ObjectName, bool TaskTab)
    : TfrmObjectEditor(AOwner, DBLinkKind(), TaskTab), FCatalog(DormantCatalog(AOwner))
{
    BuildUi();
    SetHelpContext(this, 11900);
    PrepareQueries();
    cmbSchema->setEditText(Schema);
    txtName->SetName(ObjectName);
    chkPublic->setChecked(Schema == QLatin1String("PUBLIC"));
    // Connected last, so that the initial values set above do not reach OnChange.
    ConnectControls();
}

void TfrmDBLink::BuildUi()
{
    BuildFrame();
    resize(593, 260);
    auto* spacer = new QWidget(tolCmd);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tolCmd->addWidget(spacer);
    VL_ACTION(this, actOpen, QStringLiteral("接続(&O)"),
              QStringLiteral("データベースリンクの接続チェックを行います。|データベースリンクの接続チェックを行います。"), 65);
    tolCmd->insertAction(actDelete, actOpen);
    WidenToolButtons(tolCmd);
    mnuObject->insertAction(actDelete, actOpen);
    addAction(actOpen);

    // The owner stands before the name in the name panel.
    auto* names = qobject_cast<QHBoxLayout*>(pnlName->layout());
    VL_NAMED(cmbSchema, new TvlDropDownCombo(pnlName));
    cmbSchema->setMinimumWidth(140);
    names->insertWidget(0, new QLabel(QStringLiteral("スキーマ"), pnlName));
    names->insertWidget(1, cmbSchema);

    auto* form = new QFormLayout(tabDefine);
    VL_NAMED(chkPublic, new TvlCheckBox(QStringLiteral("パブリック"), tabDefine));
    form->addRow(QString(), chkPublic);
    VL_NAMED(cmbUser, new TvlDropDownCombo(tabDefine));
    cmbUser->setMinimumWidth(200);
    form->addRow(QStringLiteral("ユーザーＩＤ"), cmbUser);
    VL_NAMED(txtPassword, new TvlStrEdit(tabDefine));
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword->setMaximumWidth(200);
    form->addRow(QStringLiteral("パスワード"), txtPassword);
    VL_NAMED(txtUsing, new TvlStrEdit(tabDefine));
    form->addRow(QStringLiteral("データベース"), txtUsing);
}

void TfrmDBLink::ConnectControls()
{
    for (QComboBox* combo : {static_cast<QComboBox*>(cmbSchema), static_cast<QComboBox*>(cmbUser)})
        connect(combo, &QComboBox::editTextChanged, this, &TfrmDBLink::OnChange);
    for (TvlStrEdit* edit : {static_cast<TvlStrEdit*>(txtName), txtPassword, txtUsing})
        connect(edit, &QLineEdit::textChanged, this, &TfrmDBLink::OnChange);
    // clicked is sent for the user's clicks but not by setChecked. The constructor can thus set
    // the box without chkPublicClick overwriting the schema it was given.
    connect(chkPublic, &QAbstractButton::clicked, this, &TfrmDBLink::chkPublicClick);
    connect(actOpen, &QAction::triggered, this, [this] { CatchAndShow([this] { actOpenExecute(); }); });
    // The names are fetched each time the list opens, and the text already in the box is kept.
    cmbSchema->OnDropDown = [this] {
        QStringList names;
        OwnerForm()->GetDatabase(names);
        FillComboKeepingText(cmbSchema, names);
    };
    cmbUser->OnDropDown = [this] {
        QStringList names;
        OwnerForm()->GetDatabase(names);
        // Added before the sort so that it takes its alphabetical place among the users.
        names << QStringLiteral("CURRENT_USER");
        names.sort();
        FillComboKeepingText(cmbUser, names);
    };
}

QString TfrmDBLink::LoginUser() const
{
    return FCatalog->LoginUser();
}

void TfrmDBLink::PrepareQueries()
{
    const IConnectionWindow* owner = OwnerForm();
    qryDBLink = DBLinkQuery(owner && owner->DBAMODE());
}

// Trimming serves only to detect a blank box; a typed password is taken over with its outer
// blanks. A password of blanks alone counts as none.
TDBLinkDef TfrmDBLink::Definition() const
{
    TDBLinkDef def;
    def.Schema = cmbSchema->currentText();
    def.Name = txtName->Name();
    def.Public = chkPublic->isChecked();
    def.User = cmbUser->currentText();
    // The placeholder of a stored password counts as no password typed.
    if (!txtPassword->text().trimmed().isEmpty())
        def.Password = txtPassword->text();
    def.Using = txtUsing->text();
    return def;
}

// The current contents of the controls say which link to look up. When it is not found, the
// controls stay as they are.
bool TfrmDBLink::ReadObject()
{
    const IConnectionWindow* owner = OwnerForm();
    const std::optional<TDBLinkDef> def = ReadDBLink(*FCatalog, owner && owner->DBAMODE(), Definition());
    if (!def)
        return false;
    cmbUser->setEditText(def->User);
    // Definition reads these blanks as no password, so the placeholder cannot end up in a
    // statement.
    txtPassword->setText(C_PASSWORD_PLACEHOLDER);
    txtUsing->setText(def->Using);
    return true;
}

void TfrmDBLink::SaveControls()
{
    cmbSchema->Save();
    cmbUser->Save();
    txtPassword->Save();
    txtUsing->Save();
}

void TfrmDBLink::BuildCreateScript(QStringList& SQL)
{
    BuildDBLinkCreate(Definition(), SQL);
}

void TfrmDBLink::BuildAlterScript(QStringList& SQL)
{
    // A link is changed by dropping and creating it again.
    BuildDBLinkDrop(Definition(), SQL);
    BuildDBLinkCreate(Definition(), SQL);
}

void TfrmDBLink::BuildDropScript(QStringList& SQL)
{
    BuildDBLinkDrop(Definition(), SQL);
}

bool TfrmDBLink::CheckControls()
{
    const QString owner = cmbSchema->currentText().trimmed();
    // The comparison is case-sensitive, and only the login account's own links and public ones
    // pass.
    if (owner != LoginUser() && owner != QLatin1String("PUBLIC")) {
        MsgBox(QStringLiteral("他ユーザー所有のデータベースリンクは変更できません。"), MB_ICONWARNING);
        return false;
    }
    if (txtName->Name().isEmpty()) {
        MsgBox(QStringLiteral("名前を入力して下さい。"), MB_ICONWARNING);
        txtName->setFocus();
        return false;
    }
    const TDBLinkDef def = Definition();
    // A password is required only with a named user other than the current one, and only while the
    // definition page is in front. For a stored link with user SCOTT the box holds the
    // placeholder, so def.Password is empty and the user is asked to type it again.
    if (!def.User.isEmpty() && !IsCurrentUser(def.User) && def.Password.isEmpty()
        && pagObject->currentWidget() == tabDefine) {
        MsgBox(QStringLiteral("パスワードを入力して下さい。"), MB_ICONWARNING);
        txtPassword->setFocus();
        return false;
    }
    return true;
}

bool TfrmDBLink::LastChecks(const QStringList& /*SQL*/)
{
    return CheckSourcePassword();
}

QString TfrmDBLink::ObjectName() const
{
    return txtName->Name();
}

QString TfrmDBLink::CaptionName() const
{
    return cmbSchema->currentText() + QLatin1Char('.') + txtName->Name();
}

void TfrmDBLink::ChangedIsNew()
{
    TfrmObjectEditor::ChangedIsNew();
    if (!IsNew())
        SetTaskCaption(txtName->Name());
    chkPublic->setEnabled(IsNew());
    // An existing link keeps its owner and its kind. On a new one, ticking the public box already
    // decides the schema, so the list is locked as well.
    cmbSchema->setEnabled(IsNew() && !chkPublic->isChecked());
}

std::function<QString(const QString&)> TfrmDBLink::DisplayCopy() const
{
    // The statements contain the password in clear text, so the displayed copy passes through the
    // mask.
    return &MaskIdentifiedBy;
}

QString TfrmDBLink::DropStatement() const
{
    return DBLinkDropStatement(Definition());
}

void TfrmDBLink::UpdateOwnActions()
{
    // The test names the link on the server and so checks the stored definition. It is offered
    // only when the controls hold no unsaved changes and the link exists.
    if (actOpen)
        actOpen->setEnabled(!Modified() && !IsNew());
}

QString TfrmDBLink::SourceDatabase() const
{
    return cmbSchema->currentText();
}

void TfrmDBLink::CloseUnmodified()
{
    // Cleared before closing, so that the frame closes as unmodified.
    SetModified(false);
    if (QWidget* frame = FrameWidget())
        frame->close();
}

// Returns false when it has closed the window, true when editing goes on. The server may complete
// a name without a dot with its domain and change its case, so the full name is worked out again;
// a name that already has a dot is left as typed.
bool TfrmDBLink::AfterCompile()
{
    const IConnectionWindow* owner = OwnerForm();
    if (IsNew() && (!owner || owner->DBVer() < C_DBLINK_KEEP_OPEN_VER)) {
        CloseUnmodified();
        return false;
    }
    const QString name = txtName->Name();
    if (!name.contains(QLatin1Char('.'))) {
        try {
            const QString domain = FirstValue(FCatalog->Rows(DBLinkDomainQuery(), {}));
            const QString full = DBLinkFullName(name, domain);
            // Only the part before the first dot is compared, so an added domain alone gives no
            // message. With "abc" typed and a full name starting "ABC.", the parts differ and the
            // user is told.
            const QString bare = full.section(QLatin1Char('.'), 0, 0);
            if (bare != name.trimmed())
                MsgBox(QStringLiteral("名前に小文字が含まれた為、大文字に変換しました。"), MB_ICONWARNING);
            txtName->SetName(full);
        } catch (const std::exception&) {
            // Without the domain the link's full name is unknown, and later statements would use
            // the wrong one, so the window closes.
            MsgBox(QStringLiteral("ドメイン名が追加された為、一度終了します。"), MB_ICONINFORMATION);
            CloseUnmodified();
            return false;
        }
    }
    // A created link belongs to PUBLIC or to the login account, whatever the box showed before.
    cmbSchema->setEditText(chkPublic->isChecked() ? QStringLiteral("PUBLIC") : LoginUser());
    return true;
}

void TfrmDBLink::actOpenExecute()
{
    try {
        // The rows are ignored: the query counts as passed when it does not throw.
        FCatalog->Rows(DBLinkTestQuery(txtName->Name()), {});
    } catch (const std::exception& e) {
        // A server error supplies its own message text; other exceptions have only what().
        const auto* server = dynamic_cast<const db::DatabaseError*>(&e);
        MsgBox(QStringLiteral("下記エラーにより接続できません。\r\n\r\n") + (server ? server->message() : QString::fromUtf8(e.what())),
               MB_ICONWARNING);
        return;
    }
    MsgBox(QStringLiteral("接続可能です。"), MB_ICONINFORMATION);
}

void TfrmDBLink::chkPublicClick()
{
    cmbSchema->setEnabled(!chkPublic->isChecked());
    // Clearing the tick puts the login account back, not the schema that stood there before.
    cmbSchema->setEditText(chkPublic->isChecked() ? QStringLiteral("PUBLIC") : LoginUser());
    // Called directly, because setEditText sends no signal when the text stays the same.
    OnChange();
}
