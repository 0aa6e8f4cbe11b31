#pragma once

#include "connections/dbhistory.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QAction;
class QLabel;
class QToolBar;
class TvlListView;

namespace platform {
class SettingsStore;
}

/// The settings roots of the editions beside this program's own (VLM24): the other edition of
/// the same version keeps its history under VLM24R.
QStringList OtherEditionRoots();

/// What an import from another edition did.
struct TvlEditionImport {
    int Added = 0;
    int Skipped = 0;
};

/// Takes Selected (entries of another edition) into the history: an entry whose user, server,
/// port and database equal those of a row of Rows exactly is skipped; any other is appended to
/// Rows (so that a later one of the same import is checked against it) and written under the
/// smallest name neither the list order nor the store holds, without SSH values. `Sort` is
/// then the order before with the new names after it. Throws ERegistryException when the store
/// cannot be written.
TvlEditionImport ImportEditionEntries(QList<TvlHistoryEntry>& Rows, const QList<TvlHistoryEntry>& Selected,
                                      platform::SettingsStore* Store = nullptr);

/// "接続先リスト取込": the connection-history entries that another edition stored, from which
/// the user picks those to take over. Modal. Interface thread only.
class TfrmConnection : public QDialog {
    Q_OBJECT
public:
    /// Lists the other editions' entries; without any says so and returns false. Otherwise
    /// shows the window; on 取込 imports the selected rows (checked against Rows, the logon
    /// dialog's list, which receives the new ones), tells the user and returns true.
    static bool ShowWindow(QWidget* Owner, QList<TvlHistoryEntry>& Rows);

    explicit TfrmConnection(QWidget* Owner = nullptr);

    /// Fills the list from every other edition whose settings root exists; false when no entry
    /// was found.
    bool ListConnections();
    /// Imports the selected rows and deselects them.
    TvlEditionImport ImportConnections(QList<TvlHistoryEntry>& Rows);
    void LoadWindowLayout();
    void SaveWindowLayout();

    void done(int Result) override;

private:
    void BuildUi();
    void UpdateActions();

    struct TRow {
        QString Edition;
        TvlHistoryEntry Entry;
    };
    QList<TRow> FRows;

    QToolBar* tolCmd = nullptr;
    QLabel* lblMessage = nullptr;
    TvlListView* lstUserID = nullptr;
    QAction* actImport = nullptr;
    QAction* actExit = nullptr;
};
