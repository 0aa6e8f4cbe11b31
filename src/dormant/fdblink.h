#pragma once

#include "admin/objecteditor.h"
#include "dormant/dblinksql.h"

#include <memory>

class IConnectionWindow;
class IDormantCatalog;
class TvlCheckBox;
class TvlDropDownCombo;

/// The database-link window: one link of another database server, shown, created, re-created,
/// tested and dropped. No window of this program opens it. Interface thread only.
class TfrmDBLink : public TfrmObjectEditor {
    Q_OBJECT
public:
    /// Opens the link ObjectName of Schema (empty name: a new one). A window of that link on
    /// the same connection comes to the front and EAbort is thrown; a link the catalog does not
    /// list throws EAbort after its message.
    static TfrmDBLink* Create(IConnectionWindow& AOwner, const QString& Schema, const QString& ObjectName,
                              TOpenMode OpenMode);
    /// The link's CREATE text (CR LF lines) through WriteScriptText; nothing when the catalog
    /// does not list it.
    static void GetScript(IConnectionWindow& AOwner, const QString& Schema, const QString& ObjectName, QIODevice& Stream);

    /// The link as the controls hold it.
    TDBLinkDef Definition() const;

    void ChangedIsNew() override;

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
    QString CaptionName() const override;
    std::function<QString(const QString&)> DisplayCopy() const override;
    QString DropStatement() const override;
    void UpdateOwnActions() override;
    QString SourceDatabase() const override;
    bool AfterCompile() override;

private:
    TfrmDBLink(IConnectionWindow& AOwner, const QString& Schema, const QString& ObjectName, bool TaskTab);
    void BuildUi();
    void ConnectControls();
    QString LoginUser() const;
    /// Closes the window without its close question.
    void CloseUnmodified();
    void actOpenExecute();
    void chkPublicClick();

    TvlDropDownCombo* cmbSchema = nullptr;
    TvlCheckBox* chkPublic = nullptr;
    TvlDropDownCombo* cmbUser = nullptr;
    TvlStrEdit* txtPassword = nullptr;
    TvlStrEdit* txtUsing = nullptr;
    QAction* actOpen = nullptr;

    QString qryDBLink;
    std::shared_ptr<IDormantCatalog> FCatalog;
};
