#pragma once

#include "admin/accountsource.h"
#include "admin/objecteditor.h"
#include "admin/userdefinition.h"
#include "admin/userprivileges.h"

#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QListWidget;
class QMenu;
class QToolButton;
class TvlCheckListBox;
class TvlCheckBox;
class TvlComboBox;
class TvlNameCombo;
class TvlNameEdit;
class TvlNumEdit;

/// The account editor: one account (a user name at a host name) with its authentication, TLS
/// requirement, resource limits, password policy, failed-login locking, lock, comment and
/// attributes, written as CREATE, ALTER and DROP USER; below them its global privileges (edited,
/// applied by GRANT and REVOKE) and its other grants (schema, table, column, routine, proxy,
/// roles; revoked from the list, schema privileges also granted from it). A compile changes the
/// account in place, never dropping it: what is added first, what is taken away last, so that a
/// failure leaves what everyone holds as it was. Interface thread only.
class TfrmUser : public TfrmObjectEditor {
    Q_OBJECT
public:
    /// Opens the account ObjectName ("user@host", split at the last "@"; empty: a new account).
    /// A window of the same account (user and host) on the same connection is brought to the
    /// front and EAbort thrown; an account the catalog does not hold throws EAbort after its message.
    static TfrmUser* Create(TfrmObject& AOwner, const QString& ObjectName, TOpenMode OpenMode);
    /// The account's CREATE text (CR LF lines) through WriteScriptText; nothing for an account
    /// the catalog does not hold.
    static void GetScript(TfrmObject& AOwner, const QString& ObjectName, QIODevice& Stream);
    /// Registers the class with the connection window's factory (type codes 3 and 4).
    static void Register();
    /// The caption of the window of user name User on the connection SID.
    static QString CaptionOf(const QString& User, const QString& SID);

    /// The account as the controls hold it.
    TUserDef Definition() const;
    /// The global privileges as chkSys holds them, in its order.
    std::vector<TUserSysGrant> SysGrants() const;
    /// Fills lstObj with the grants below the global level of the account in the name and host
    /// boxes. A refusal to read the catalog is told and ends in EAbort.
    void LoadObjectPrivileges();

protected:
    void PrepareQueries() override;
    bool ReadObject() override;
    void SaveControls() override;
    void BuildCreateScript(QStringList& SQL) override;
    void BuildAlterScript(QStringList& SQL) override;
    void BuildDropScript(QStringList& SQL) override;
    bool CheckControls() override;
    bool LastChecks(const QStringList& SQL) override;
    QString ObjectName() const override;
    std::function<QString(const QString&)> DisplayCopy() const override;
    QStringList BuildReplaceScript(const QStringList& Edited) override;
    bool StopsAtFirstFailure() const override { return true; }
    QStringList AfterRunFailure(int FailedIndex) override;
    void AfterReplace(bool Failed) override;
    void UpdateControlStates() override;
    QString DropStatement() const override;
    void ChangedIsNew() override;

private:
    TfrmUser(TfrmObject& AOwner, const QString& ObjectName, bool TaskTab);
    void BuildUi();
    void ConnectControls();
    void ShowDefinition(const TUserDef& Def);
    /// An account whose credential was set again to the one read keeps the age its password had.
    void KeepPasswordAge();
    /// The account as the server writes it now (ReadAccountServerText).
    QStringList ReadServerText();
    /// Sends Change as the compile's statements into SQL and keeps it with the account's server
    /// text before it, for what a failure of it leaves.
    void TakeRun(TAccountChange Change, QStringList& SQL);
    void BuildPrivilegePanels(QWidget* Parent);
    /// Right-checked global privileges and grantable object privileges are drawn red.
    void ColourPrivileges();
    void ShowSysGrants(const std::vector<TUserSysGrant>& Grants);
    QString AccountText() const;
    void popRevokeClick();
    /// Asks for a schema and privileges on it and grants them at once, as the revoke does.
    void popGrantSchemaClick();
    void pnlDefineResize();

    QWidget* pnlHost = nullptr;
    TvlNameEdit* txtHost = nullptr;
    TvlStrEdit* txtPassword1 = nullptr;
    TvlStrEdit* txtPassword2 = nullptr;
    TvlStrEdit* txtPlugin = nullptr;
    TvlComboBox* cmbAuth = nullptr;
    TvlComboBox* cmbSSL = nullptr;
    TvlStrEdit* txtIssuer = nullptr;
    TvlStrEdit* txtSubject = nullptr;
    TvlStrEdit* txtCipher = nullptr;
    TvlCheckBox* chkLock = nullptr;
    TvlStrEdit* txtComment = nullptr;
    TvlStrEdit* txtAttribute = nullptr;
    QGroupBox* grpResource = nullptr;
    TvlNumEdit* txtResourceQueries = nullptr;
    TvlNumEdit* txtResourceUpdates = nullptr;
    TvlNumEdit* txtResourceConnections = nullptr;
    TvlNumEdit* txtResourceUser = nullptr;
    QGroupBox* grpPassword = nullptr;
    TvlComboBox* cmbPassExpire = nullptr;
    TvlNumEdit* txtPassExpire = nullptr;
    TvlComboBox* cmbPassHistory = nullptr;
    TvlNumEdit* txtPassHistory = nullptr;
    TvlComboBox* cmbPassReuse = nullptr;
    TvlNumEdit* txtPassReuse = nullptr;
    TvlComboBox* cmbPassRequire = nullptr;
    TvlCheckBox* chkPassFailed = nullptr;
    TvlNumEdit* txtPassFailed = nullptr;
    TvlCheckBox* chkPassLock = nullptr;
    TvlComboBox* cmbPassLock = nullptr;
    TvlNumEdit* txtPassLock = nullptr;
    QWidget* pnlDefine = nullptr;
    QWidget* pnlSysBack = nullptr;
    QWidget* pnlSysTitle = nullptr;
    QWidget* pnlSFind = nullptr;
    TvlStrEdit* txtSFind = nullptr;
    QToolButton* btnSFind = nullptr;
    TvlCheckListBox* chkSys = nullptr;
    QWidget* pnlObjBack = nullptr;
    QWidget* pnlObjTitle = nullptr;
    QWidget* pnlOFind = nullptr;
    TvlStrEdit* txtOFind = nullptr;
    QToolButton* btnOFind = nullptr;
    QListWidget* lstObj = nullptr;
    QMenu* popObj = nullptr;
    QAction* popRevoke = nullptr;
    QAction* popGrantSchema = nullptr;

    TUserServer FServer;
    /// The account as last read (or the new account's first state): the "before" of an ALTER.
    TUserDef FLoaded;
    /// The items of chkSys, for the server the window works on.
    QStringList FSysNames;
    /// chkSys as last read or made: the "before" of the privilege statements.
    std::vector<TUserSysGrant> FSavedSys;
    /// The account's SHOW GRANTS lines as last read (MariaDB only).
    std::optional<QStringList> FLoadedGrants;
    /// A role's members as last read.
    std::vector<TRoleMember> FRoleMembers;
    /// The account of the window's session: the one that runs a role's CREATE text.
    TRoleMember FSessionAccount;
    /// The change the compile sends (the source page's, or the definition page's), and why it
    /// cannot be applied.
    TAccountChange FRun;
    /// The account's server text before the compile's run; nullopt when it could not be read.
    std::optional<QStringList> FBeforeRun;
};
