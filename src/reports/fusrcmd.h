#pragma once

#include <QDialog>
#include <QString>

class QAction;
class QCheckBox;
class QCloseEvent;
class QLabel;
class QListWidget;
class QSplitter;
class QToolBar;
class TvlHotKey;
class TvlMemo;
class TvlNumEdit;
class TvlStrEdit;

/// The editor of the user-defined commands ("ユーザー定義コマンド"): lists the command files of
/// the data folder, loads one into the fields, saves, adds and deletes. Modal; the menus that
/// run the commands are rebuilt by the caller when it closes. Interface thread only.
class TfrmUserCommand : public QDialog {
    Q_OBJECT
public:
    /// Opens the editor modally over Owner and returns when it closes. When the first command
    /// cannot be loaded, the opening ends with that failure (thrown) and the editor does not
    /// show; a file the XML parser refuses has been reported already and gives no exception.
    static void ShowWindow(QWidget* Owner);

    explicit TfrmUserCommand(QWidget* Parent);

    /// Fills the list from the folder, sorts it, selects the first entry and loads it.
    void ListCommands();
    void SortCommands();
    /// Loads the selected entry into the fields. Throws for a file that cannot be read or
    /// fails the version check; reports a file the parser refuses and throws TAbort.
    void LoadCommand();
    /// Checks the fields and writes the file; false when a check refused it (the user was told).
    /// Throws EFileError when writing fails, leaving list and state as they were.
    bool SaveCommand();

    bool Modified() const { return FModified; }

    /// The silent end of an operation after the user was told why.
    struct TAbort {};

protected:
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;
    void showEvent(QShowEvent* Event) override;

private:
    void BuildUi();
    void UpdateActions();
    void SetModified();
    /// Runs Body as an operation of the window: TAbort ends it silently, another exception is
    /// shown to the user. False when it did not end normally.
    template <class F>
    bool Guard(F&& Body);

    void actSaveExecute();
    void actAddExecute();
    void actDeleteExecute();
    void actRefreshExecute();
    void lstCommandClick(int Row);
    /// The list row of Name (letter case ignored); -1 when none.
    int RowOf(const QString& Name) const;
    void SelectRow(int Row);

    QToolBar* tolCmd = nullptr;
    QAction* actSave = nullptr;
    QAction* actAdd = nullptr;
    QAction* actDelete = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actExit = nullptr;
    QSplitter* splMain = nullptr;
    QListWidget* lstCommand = nullptr;
    TvlStrEdit* txtName = nullptr;
    TvlNumEdit* txtSeq = nullptr;
    TvlHotKey* hotCommand = nullptr;
    QCheckBox* chkDialog = nullptr;
    QCheckBox* chkSQLWindow = nullptr;
    QCheckBox* chkError = nullptr;
    QLabel* lblVariables = nullptr;
    TvlMemo* txtSQL = nullptr;

    int FBIndex = -1;
    bool FModified = false;
    /// The name as the entry was loaded: 保存 is offered only while txtName still holds it.
    QString FSavedName;
    /// True while the window itself fills the fields or moves the list's selection.
    bool FFilling = false;
};
