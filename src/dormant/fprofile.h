#pragma once

#include "admin/objecteditor.h"
#include "dormant/profilesql.h"

#include <array>
#include <memory>

class IConnectionWindow;
class IDormantCatalog;
class QGroupBox;
class QLabel;
class TvlComboBox;

/// The profile window: one resource and password profile of another database server, shown,
/// created, altered and dropped. No window of this program opens it. Interface thread only.
class TfrmProfile : public TfrmObjectEditor {
    Q_OBJECT
public:
    /// Opens the profile ObjectName (empty: a new one). A window of that profile on the same
    /// connection comes to the front and EAbort is thrown; a profile the catalog does not list
    /// throws EAbort after its message.
    static TfrmProfile* Create(IConnectionWindow& AOwner, const QString& ObjectName, TOpenMode OpenMode);
    /// The profile's CREATE text (CR LF lines) through WriteScriptText; nothing when the catalog
    /// does not list it.
    static void GetScript(IConnectionWindow& AOwner, const QString& ObjectName, QIODevice& Stream);

    /// The profile as the controls hold it.
    TProfileDef Definition() const;

protected:
    void PrepareQueries() override;
    bool ReadObject() override;
    void SaveControls() override;
    void BuildCreateScript(QStringList& SQL) override;
    void BuildAlterScript(QStringList& SQL) override;
    void BuildDropScript(QStringList& SQL) override;
    bool CheckControls() override;
    QString ObjectName() const override;
    QString DropStatement() const override;
    void actDeleteExecute() override;

private:
    TfrmProfile(IConnectionWindow& AOwner, const QString& ObjectName, bool TaskTab);
    void BuildUi();
    int DBVer() const;
    /// The profile as it was loaded.
    TProfileDef Saved() const;

    QGroupBox* grpUser = nullptr;
    QGroupBox* grpSession = nullptr;
    QGroupBox* grpCall = nullptr;
    QGroupBox* grpPassword = nullptr;
    QLabel* lblPassword = nullptr;
    /// The limit boxes in the order of ProfileLimits(), each named after its entry.
    std::array<TvlComboBox*, 17> cmbLimits{};
    std::array<QLabel*, 17> lblLimits{};
    QString qryProfile;
    std::shared_ptr<IDormantCatalog> FCatalog;
};
