#pragma once

#include "core/vloption.h"
#include "editors/database/databasedef.h"
#include "editors/common/objectwindow.h"

#include <QStringList>

#include <exception>

class QAction;
class QCheckBox;
class QIODevice;
class QTabWidget;
class QToolBar;
class TfraGrant;
class TfraMemo;
class TfrmObject;
class TvlComboBox;
class TvlStrEdit;

/// The window of one database (schema): its default character set and collation (and, where
/// the server has them, encryption and read only), its CREATE DATABASE text and its privileges.
/// Interface thread only.
class TfrmDatabase : public TvlObjectForm {
    Q_OBJECT
public:
    /// Opens the window of ObjectName (empty: a new database). When the database's window is
    /// open already, that one comes to the front and EAbort is thrown.
    static TfrmDatabase* Create(TfrmObject& AOwner, const QString& ObjectName, TOpenMode OpenMode);
    /// Writes the database's CREATE DATABASE statement to Stream.
    static void GetScript(TfrmObject& AOwner, const QString& DatabaseName, QIODevice& Stream);
    /// Registers the class with the connection window's factory (type codes 1 and 2).
    static void Register();
    static QString CaptionFor(const QString& Name, const QString& SID);

    void PrepareQueries();
    bool NeedsCreateScript() const;
    void LoadDefinition();
    void BuildCreateScript(QStringList& Lines) const;
    void BuildAlterScript(QStringList& Lines) const;
    void ChangedIsNew() override;
    void Compile(QObject* Sender) override;
    void Reload(QObject* Sender) override;
    void RestoreWindowSize() override;
    void SaveWindowSize() override;
    void UpdateActions() override;

protected:
    void pagObjectChange() override;
    void actDeleteExecute() override;

private:
    TfrmDatabase(TfrmObject& AOwner, const QString& ObjectName, TOpenMode OpenMode, bool Hidden);
    void BuildForm();
    TDatabaseServer Server() const;
    TDatabaseDef CurrentDef() const;
    void OnChange();
    void cmbCharacterSetSelect();

    QWidget* tabDefine = nullptr;
    QWidget* tabSource = nullptr;
    QWidget* tabGrant = nullptr;
    TvlComboBox* cmbCharacterSet = nullptr;
    TvlComboBox* cmbCollate = nullptr;
    QCheckBox* chkEncryption = nullptr;
    QCheckBox* chkReadOnly = nullptr;
    TfraMemo* fraMemo = nullptr;
    TfraGrant* fraGrant = nullptr;

    QString FQuery;
    TDatabaseDef FLoaded;
    /// The source page's text as loaded: compiled unchanged, there is nothing to send.
    QString FShownText;
    bool FLoading = false;
};
