#pragma once

#include "connections/dbhistory.h"
#include "connections/vlsshsetting.h"
#include "core/vlcolor.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class IMainWindow;
class QAction;
class QComboBox;
class QPushButton;
class QTreeWidgetItem;
class TvlCheckBox;
class TvlComboBox;
class TvlListView;
class TvlNumEdit;
class TvlStrEdit;

/// The character sets a connection may use, in list order. The server refuses ucs2, utf16,
/// utf16le and utf32 as a client character set, so they are not offered.
QStringList LogonCharacterSets();

/// The values the logon dialog is opened with.
struct TvlLogonValues {
    QString DBName;
    QString UserID;
    QString Password;
    QString Server;
    int Port = 3306;
    QString CharSet;
    TvlSSHSetting SSHSetting;
    TvlSSLSetting SSLSetting;
    /// The direct-mode command of SSHSetting was already typed or confirmed by the user.
    bool CommandConfirmed = false;
};

/// The modal logon dialog: the parameters of one server connection and the connection
/// history. Interface thread only.
class TfrmLogon : public QDialog {
    Q_OBJECT
public:
    /// Runs the dialog (with AutoPass: connects at once without it) and opens a connection
    /// window in Host on OK. A failed connection shows its message and the dialog again with
    /// the typed values. True when a connection window was opened.
    static bool ShowWindow(IMainWindow* Host, const TvlLogonValues& Values, bool AutoPass);
    static bool ShowWindow(IMainWindow* Host, const QString& DBName, const QString& UserID,
                           const QString& Password, const QString& Server, int Port,
                           const QString& CharSet, bool AutoPass, const TvlSSHSetting& SSHSetting);

    explicit TfrmLogon(QWidget* Owner = nullptr);

    /// Fills the fields from Values (or, without a user, from the last successful logon),
    /// the history list and the character set: steps before the dialog is shown.
    void Prepare(const TvlLogonValues& Values);
    /// The values that a retry after a failed connection starts from.
    TvlLogonValues CurrentValues() const;

    void LoadConnectionHistory();
    /// Stores order, last-used values and (with chkSave) the entry of the fields.
    /// False when the entry's password could not be kept in the secret service.
    bool SaveConnectionHistory(bool AfterLogon);
    void LoadWindowLayout();
    void SaveWindowLayout();

    TColor SelectedColor() const;
    void SetSelectedColor(TColor Color);
    /// The history entry a row carries.
    const TvlHistoryEntry& RowEntry(QTreeWidgetItem* Row) const;

    TvlSSHSetting FSSHSetting;
    TvlSSLSetting FSSLSetting;
    bool FCommandConfirmed = false;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildUi();
    void UpdateActions();
    void actOkExecute();
    void actUpExecute();
    void actDownExecute();
    void actDelExecute();
    void actSSHExecute();
    void actSSLExecute();
    void actImportExecute();
    void actWriteExecute();
    void actReadExecute();
    /// Runs a connection-list file dialog (Save or Open) in the folder of FileDir with the
    /// default name proposed; empty when cancelled.
    QString ChooseListFile(bool Save);
    void lstUserIDSelectItem();
    void cbxPersonalColorSelect(int Index);
    void SelectCharSet(const QString& CharSet, bool FallBackToFirst);
    void SetPortText(const QString& Port);
    void MoveRow(int Delta);
    QList<TvlHistoryEntry> RowsInOrder() const;
    TvlHistoryEntry FieldValues() const;
    /// A direct-mode command that the user neither typed nor confirmed is shown first.
    bool ConfirmSSHCommand();

    TvlListView* lstUserID = nullptr;
    TvlStrEdit* txtUserID = nullptr;
    TvlStrEdit* txtPassword = nullptr;
    TvlStrEdit* txtServer = nullptr;
    TvlNumEdit* txtPort = nullptr;
    TvlStrEdit* txtDatabase = nullptr;
    TvlComboBox* cmbCharacterSet = nullptr;
    TvlStrEdit* txtComment = nullptr;
    QComboBox* cbxPersonalColor = nullptr;
    TvlCheckBox* chkSave = nullptr;
    QPushButton* btnSSH = nullptr;
    QPushButton* btnSSL = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QAction* actOk = nullptr;
    QAction* actCancel = nullptr;
    QAction* actUp = nullptr;
    QAction* actDown = nullptr;
    QAction* actDel = nullptr;
    QAction* actSSH = nullptr;
    QAction* actSSL = nullptr;
    QAction* actImport = nullptr;
    QAction* actWrite = nullptr;
    QAction* actRead = nullptr;

    QList<TvlHistoryEntry> FEntries;
    int FColorIndex = 1;
};
