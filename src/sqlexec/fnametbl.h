#pragma once

#include "sqlexec/fradata.h"
#include "ui/vlforms.h"

#include <QString>

class QAction;
class QComboBox;
class QEventLoop;
class QMenu;
class QToolBar;
class QToolButton;
class TvlComboBox;
class TvlNameCombo;

/// The exact statement that creates a script-name table Schema.Table (each name quoted as
/// needed): four varchar(255) columns in utf8mb4_bin, no key.
QString NameTableCreateSQL(const QString& Schema, const QString& Table);

/// "スクリプト名テーブル": chooses, for a login database, the table that names the script file of
/// each object, creates it when missing, fills it with one row per object and edits its rows.
/// The choice goes into the NameTable list of the script options. Modal; interface thread only.
class TfrmNameTable : public TvlForm, public IDataFrameOwner {
    Q_OBJECT
public:
    /// Opens the window on AOwner's connection and returns when it closed.
    static void ShowWindow(IConnectionWindow* AOwner);
    /// Lets the script options dialog open this window ("設定").
    static void Register();

    TfrmNameTable(QWidget* Parent, IConnectionWindow* Owner);
    ~TfrmNameTable() override;

    /// Shows the table's rows when it exists (silently nothing otherwise).
    void Reload(QObject* Sender) override;
    /// Follows the main window's connection combo; closes when its connection is gone.
    void DBChange(QObject* Sender) override;
    void RestoreWindowSize() override;
    void SaveWindowSize() override;

    db::Connection& DataConnection() override;
    IConnectionWindow* ConnectionWindow() override { return OwnerForm(); }

    /// "登録(&C)": checks (or creates) the table and stores it as the login database's table.
    void btnCommitClick();
    /// "初期データ登録": one row per object not yet in the table.
    void mnuInstDataClick();
    void cmbDBNameSelect();

protected:
    void FormClose(TCloseAction& Action) override;

private:
    void BuildUi();
    void RecreateFrame();
    void FillConnectionCombo();
    void UpdateActions();
    /// The table's rows in the frame, or the long warning when the table is not of the layout.
    void ShowTable();
    /// True when the table of the combos exists.
    bool TableExists();
    QString QuotedTable() const;

    QToolBar* tolCmd = nullptr;
    QToolButton* btnCommit = nullptr;
    QToolButton* btnExit = nullptr;
    QMenu* popDataGenerate = nullptr;
    QAction* mnuInstData = nullptr;
    TfraData* fraData = nullptr;
    QComboBox* cmbDBName = nullptr;
    TvlNameCombo* cmbSchema = nullptr;
    TvlNameCombo* cmbName = nullptr;
    QEventLoop* FModalLoop = nullptr;
};
