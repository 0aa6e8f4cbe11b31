#pragma once

#include "ui/vlforms.h"

class QAction;
class QCheckBox;
class QEventLoop;
class QListWidget;
class QPushButton;
class QTabWidget;
class QWidget;
class TvlStrEdit;

/// The settings transfer window "設定移行": the export page writes the settings worth moving
/// of an installed version to a ".vldat" file, the import page merges such a file into this
/// version's settings and loads the options again. Modal.
class TfrmOptionMigration : public TvlForm {
    Q_OBJECT
public:
    /// Opens the window over the main window on its export page and returns when it closed.
    /// Always false: the window has no OK, it closes through "終了" or its close box.
    static bool ShowWindow();

    explicit TfrmOptionMigration(QWidget* Owner);

    /// Lists "Velmora for MySQL nn" for each installed version from this one down to 24.
    void FillVersionList();
    /// Shows the window modally and returns when it was closed.
    void ShowModal();

protected:
    void FormClose(TCloseAction& Action) override;

private:
    void pagOptionChange();
    void UpdateActions();
    void actExecExecute();
    void btnOpenFolderClick();
    void ExportSettings();
    void ImportSettings();

    QTabWidget* pagOption = nullptr;
    QWidget* tabOutput = nullptr;
    QWidget* tabInput = nullptr;
    QListWidget* lstInstalledVl = nullptr;
    QCheckBox* chkContainsPath = nullptr;
    QCheckBox* chkContainsFont = nullptr;
    TvlStrEdit* txtInputFile = nullptr;
    QPushButton* btnOpenFolder = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnExit = nullptr;
    QPushButton* btnExecute = nullptr;
    QAction* actExec = nullptr;

    QEventLoop* FModalLoop = nullptr;
};
