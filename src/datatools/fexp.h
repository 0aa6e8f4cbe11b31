#pragma once

#include "ui/vlforms.h"

#include <QPointer>
#include <QStringList>

class IConnectionWindow;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class QTreeWidgetItem;
class TfrmSample;
class TvlCheckBox;
class TvlComboBox;
class TvlListView;
class TvlMemo;
class TvlRadioGroup;
class TvlStrEdit;
struct TDumpRequest;

/// Dumps all databases, chosen databases or chosen tables of one server into an SQL file by
/// running the server's dump program, in the foreground with its messages in the log page or
/// in the background; shows the program's option help. Interface thread only.
class TfrmExp : public TvlForm {
    Q_OBJECT
public:
    /// Sets the hook by which the main window and the connection windows open the window.
    static void Register();
    /// Opens the window for AOwner with the kind Mode (0 all databases, 1 databases, 2 tables)
    /// and the names of Item (lines; "database.table" in kind 2) chosen. An open window of the
    /// same caption is brought to the front instead and returned.
    static TfrmExp* ShowWindow(IConnectionWindow* AOwner, int Mode, const QString& Item);

    ~TfrmExp() override;

    void DBChange(QObject* Sender) override;
    void RestoreWindowSize() override;
    void SaveWindowSize() override;

    /// The checks, the two questions, then the run (BuildCommands).
    void btnExecClick();
    /// Shows the dump program's own option help.
    void actHelpExecute();
    /// The request the window's entries make (options as on the screen).
    TDumpRequest Request() const;

    /// The help viewer while it exists.
    QPointer<TfrmSample> HelpWindow;

protected:
    void FormCloseQuery(bool& CanClose) override;

private:
    explicit TfrmExp(IConnectionWindow* AOwner);
    void BuildControls();
    QWidget* BuildSelectPage();
    QWidget* BuildOptionPage();
    void LoadEntries();
    void FillConnectionCombo();
    void cmbDBNameChange();
    void UpdateCaption();
    void rdoModeClick();
    void rdoUserClick();
    void Preselect(const QString& Item);
    void MoveEntries(TvlListView* From, TvlListView* To, bool All);
    void SetColumns();
    void GetProgramPath();
    void BuildCommands();
    void pagExpChange();
    void btnExpFileClick();
    void btnExpPgmClick();
    void Fail(QWidget* Page, QWidget* Focus, const QString& Message);
    bool eventFilter(QObject* Watched, QEvent* Event) override;

    QString FCaption;
    bool FProgramPage = false;
    bool FRunning = false;

    QToolButton* btnExec = nullptr;
    QToolButton* btnExit = nullptr;
    QComboBox* cmbDBName = nullptr;
    QTabWidget* pagExp = nullptr;
    QWidget* tabSelect = nullptr;
    QWidget* tabOption = nullptr;
    QWidget* tabLog = nullptr;
    TvlRadioGroup* rdoMode = nullptr;
    TvlStrEdit* txtExpFile = nullptr;
    TvlListView* lstAll = nullptr;
    TvlListView* lstSelect = nullptr;
    TvlStrEdit* txtFind = nullptr;
    TvlRadioGroup* rdoUser = nullptr;
    TvlStrEdit* txtUser = nullptr;
    TvlStrEdit* txtPass = nullptr;
    QLabel* lblUser = nullptr;
    QLabel* lblPass = nullptr;
    TvlStrEdit* txtExpPgm = nullptr;
    QAction* actHelp = nullptr;
    TvlCheckBox* chkBackground = nullptr;
    TvlCheckBox* chkTabData = nullptr;
    TvlCheckBox* chkTabDefine = nullptr;
    TvlCheckBox* chkTrigger = nullptr;
    TvlCheckBox* chkStored = nullptr;
    TvlCheckBox* chkTablespace = nullptr;
    TvlCheckBox* chkDropDb = nullptr;
    TvlCheckBox* chkDropTable = nullptr;
    TvlCheckBox* chkDropTrigger = nullptr;
    TvlCheckBox* chkCreateDb = nullptr;
    TvlCheckBox* chkSkipError = nullptr;
    TvlCheckBox* chkSkipQuick = nullptr;
    TvlCheckBox* chkOutputCharset = nullptr;
    TvlComboBox* cmbDefCharset = nullptr;
    TvlMemo* txtOption = nullptr;
    TvlMemo* txtLog = nullptr;
};
