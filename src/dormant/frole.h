#pragma once

#include "admin/objecteditor.h"
#include "dormant/rolesql.h"

#include <memory>

class IConnectionWindow;
class IDormantCatalog;
class QLabel;
class QListWidget;
class QToolButton;
class TvlCheckListBox;
class TvlRadioButton;

/// The role window: one role of another database server with its authentication and its
/// granted roles, system privileges and object privileges, shown, created, altered, dropped and
/// revoked. No window of this program opens it. Interface thread only.
class TfrmRole : public TfrmObjectEditor {
    Q_OBJECT
public:
    /// Opens the role ObjectName (empty: a new one). A window of that role on the same
    /// connection comes to the front and EAbort is thrown; a role the catalog does not list
    /// throws EAbort after its message.
    static TfrmRole* Create(IConnectionWindow& AOwner, const QString& ObjectName, TOpenMode OpenMode);
    /// The role's CREATE text with its GRANT statements (CR LF lines) through WriteScriptText;
    /// nothing when the catalog does not list it.
    static void GetScript(IConnectionWindow& AOwner, const QString& ObjectName, QIODevice& Stream);

    /// The role as the controls hold it.
    TRoleDef Definition() const;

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
    QString DropStatement() const override;
    void UpdateControlStates() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TfrmRole(IConnectionWindow& AOwner, const QString& ObjectName, bool TaskTab);
    void BuildUi();
    void ConnectControls();
    int DBVer() const;
    void ShowDefinition(const TRoleDef& Def);
    void LoadObjectPrivileges();
    void ShowObjectPrivileges(const QList<TRoleObjectPrivilege>& List);
    /// Right box ticked: the entry's text in red.
    static void PaintGrantColours(TvlCheckListBox* List);
    void rdoPassClick();
    void popRevokeClick();
    void chkRoleDblClick();

    TvlRadioButton* rdoPassNo = nullptr;
    TvlRadioButton* rdoPassYes = nullptr;
    TvlRadioButton* rdoExternally = nullptr;
    TvlRadioButton* rdoGlobally = nullptr;
    TvlStrEdit* txtPassword1 = nullptr;
    TvlStrEdit* txtPassword2 = nullptr;
    QWidget* pnlRoleBack = nullptr;
    TvlStrEdit* txtRFind = nullptr;
    QToolButton* btnRFind = nullptr;
    TvlCheckListBox* chkRole = nullptr;
    QWidget* pnlSysBack = nullptr;
    TvlStrEdit* txtSFind = nullptr;
    QToolButton* btnSFind = nullptr;
    TvlCheckListBox* chkSys = nullptr;
    QWidget* pnlObjBack = nullptr;
    TvlStrEdit* txtOFind = nullptr;
    QToolButton* btnOFind = nullptr;
    QListWidget* lstObj = nullptr;
    QMenu* popObj = nullptr;
    QAction* popRevoke = nullptr;

    TRoleQueries FQueries;
    /// The role as loaded: its right boxes are what was granted with ADMIN OPTION.
    TRoleDef FSaved;
    std::shared_ptr<IDormantCatalog> FCatalog;
};
