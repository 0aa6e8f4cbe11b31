#pragma once

#include "core/vlmsg.h"
#include "ui/vlforms.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class QMdiSubWindow;
class QToolBar;

class IConnectionWindow;
class QAction;
class QComboBox;
class QHBoxLayout;
class QMenu;
class QTabWidget;
class QToolButton;
struct QMetaObject;
class QToolBar;
class QVBoxLayout;
class QWidget;
class TfrmObject;
class TvlNameEdit;

/// The check before a window for an object is made: when a window of Class with Caption is open
/// already, it comes to the front and the answer is true (the caller makes no second one).
bool ShowOpenObjectWindow(const QMetaObject& Class, const QString& Caption);

/// The base of the windows of one server object: table, view, index, constraint, trigger,
/// routine and database, and through TfrmObjectEditor the editors of accounts, tablespaces and
/// resource groups. It holds what they all have: the head row (the strip in the connection's
/// colour, the command bar carrying the name panel), the four commands every one of them has,
/// the object menu, the pages with the question before a changed page is left, and the way a
/// new window comes up. Each window builds its own controls around them in its constructor.
/// Interface thread only.
class TvlObjectForm : public TvlForm {
    Q_OBJECT
public:
    /// The window's object menu ("TABLE(&O)"), in the main window's menu bar while it is active.
    QMenu* ObjectMenu() const { return mnuObject; }
    /// The enabled states of the commands, from the window's state.
    virtual void UpdateActions() {}

protected:
    explicit TvlObjectForm(QObject* AOwner);

    /// The connection window that owns the window; null for a stand-in owner, or once it is gone.
    TfrmObject* Owner() const;

    /// The opening of an object's window: when a window of class T with Caption is open, it
    /// comes to the front and EAbort is thrown; otherwise Make's window is loaded by Load and
    /// brought up in the main window. A failed load deletes the window and passes on.
    template <class T>
    static T* OpenObjectWindow(const QString& Caption, const std::function<T*()>& Make,
                               const std::function<void(T&)>& Load)
    {
        if (!Caption.isEmpty() && ShowOpenObjectWindow(T::staticMetaObject, Caption))
            throw EAbort();
        T* form = Make();
        try {
            Load(*form);
        } catch (...) {
            delete form;
            throw;
        }
        form->ShowInMainWindow();
        return form;
    }
    /// Brings a new window up in the main window's MDI area (a window of its own without one),
    /// its object menu merged while it is active; a new object's name box takes the focus.
    void ShowInMainWindow();

    /// The head row at the top of the window's layout, which it returns: the strip in the
    /// owner's colour, StripWidth pixels wide, and the command bar. The name panel pnlName and
    /// the name box txtName are made here and placed by AddNameField and ShowCommands.
    QVBoxLayout* BuildHead(int StripWidth = 6);
    /// Puts Caption (unless empty) and Box on the name panel, after what it holds.
    void AddNameField(const QString& Caption, QWidget* Box);
    /// The name panel of an object in a database: Schema ("データベース", at least 140 pixels
    /// wide), then the name box ("名前", at least NameWidth pixels).
    void AddSchemaAndName(QWidget* Schema, int NameWidth);
    /// The four commands (actCompile, actDelete, actRefresh, actExit), run through Compile,
    /// actDeleteExecute, Reload and the window's close, and the object menu titled MenuCaption
    /// holding compile and delete; the window adds its own to both.
    void BuildCommands(const QString& MenuCaption);
    /// Puts Commands on the command bar in this order, each button at least 78 pixels wide, then
    /// a separator and the name panel.
    void ShowCommands(const QList<QAction*>& Commands);
    /// The page control pagObject, below what Root holds so far. A page the user (or
    /// Ctrl+PgUp/PgDn) moves to is loaded by pagObjectChange once pagObjectChanging lets the
    /// window leave the page it shows.
    void BuildPages(QVBoxLayout* Root);

    /// Shows Page without the question and without loading it: the page a window opens on, or
    /// one it moves to by itself.
    void SelectPage(QWidget* Page);
    /// Loads the page shown: pagObjectChange with painting held until it ends, then
    /// UpdateActions. A silent abort ends it quietly; another failure is shown.
    void LoadPage();
    /// The question before the shown page is left while the window is modified: "Yes" compiles,
    /// "No" drops the changes, "Cancel" stays. True lets the page change: never while the
    /// window is still modified, so also not after a compile that failed.
    bool pagObjectChanging();
    /// Loads the page now shown from the server.
    virtual void pagObjectChange() = 0;
    /// The delete command.
    virtual void actDeleteExecute() {}
    /// Runs a command's work: a silent abort ends it quietly, another failure is shown.
    static void RunCommand(const std::function<void()>& Work);

    QWidget* pnlPersonalColor = nullptr;
    QToolBar* tolCmd = nullptr;
    QWidget* pnlName = nullptr;
    TvlNameEdit* txtName = nullptr;
    QTabWidget* pagObject = nullptr;
    QMenu* mnuObject = nullptr;
    QAction* actCompile = nullptr;
    QAction* actDelete = nullptr;
    QAction* actRefresh = nullptr;
    QAction* actExit = nullptr;

private:
    void PageShown(int Index);
    void ShowPageQuietly(int Index);

    QHBoxLayout* FNameRow = nullptr;
    int FCurrentPage = 0;
    bool FSelectingPage = false;
};

/// Paints Strip in the background colour the connection manager keeps for the connection
/// SessionID; without a connection manager Strip keeps its colour.
void ShowConnectionColor(QWidget* Strip, int SessionID);

/// Makes every tool button of Bar but the one of Except at least 78 pixels wide, so that the
/// commands with short captions line up with the others.
void WidenToolButtons(QToolBar* Bar, const QAction* Except = nullptr);
/// Widens Sub, once Window is laid out in it, by what the row of its widest horizontal tool
/// bar lacks for every command and for what shares the row, as far as the work area has room:
/// a tool bar's least width is only its overflow button, which hides the rest behind "»".
void WidenForToolBars(QMdiSubWindow* Sub, QWidget* Window);

/// The window caption and task tab of Form: "Kind - 新規" and "新規" while the object is new,
/// else Caption and Name.
void ShowObjectCaption(TvlForm& Form, const QString& Kind, const QString& Caption, const QString& Name);

/// The drop-down of the output command: the menu Popup ("popOutput") with Print and Save, on the
/// tool button ("btnOutput") that Bar already shows for Output. Returns that button (null
/// when Bar shows none).
QToolButton* AttachOutputMenu(QWidget* Form, QToolBar* Bar, QAction* Output, QAction* Print, QAction* Save,
                              QMenu*& Popup);

/// Replaces the list of Combo by Items and keeps the text in its box, without a change signal.
void FillComboKeepingText(QComboBox* Combo, const QStringList& Items);

/// The delete command: after the user agreed, Drop runs under the wait cursor, the user is
/// told, the change mark is cleared and Frame (the window's frame) closes. An exception from
/// Drop leaves before anything after it. False when the user said no. Checks (when given) stand
/// below the question, as the drop's options.
bool DropObjectAndClose(TvlForm& Form, QWidget* Frame, const std::function<void()>& Drop,
                        const TvlCheckList& Checks = {});

/// Runs Lines through the execution window (TfrmDDLExec::ShowWindow) and returns once it has
/// closed: false when a statement failed or was left unrun. A compile that gets false keeps the
/// window's edits and its change mark instead of reading the object again, so that the page
/// change or the close that asked for the compile does not go ahead and the user can mend them.
/// OnFailure: TfrmDDLExec::ShowWindow's AOnFailure.
bool RunCompileScript(IConnectionWindow* Owner, const QStringList& Lines, bool AlwaysStop = false,
                      const std::function<QString(const QString&)>& Display = {},
                      const std::function<QStringList(int)>& OnFailure = {});
/// Whether Owner's server is MariaDB as the program treats it: a version given by "/V=" is
/// taken as MySQL's.
bool ServerIsMariaDB(IConnectionWindow& Owner);

/// Whether the run of the last execution window failed: a statement failed or was left unrun.
bool CompileRunFailed();

/// The save command of a window whose text is an SQL script: asks for a file (named
/// BaseName.sql in the last folder; ".sql" is added to a name without a known extension),
/// writes Text() in the option encoding, tells the user and remembers the folder. Nothing is
/// written when the user cancels or Text gives no value. A file that cannot be written throws.
void SaveScriptFile(QWidget* Parent, const QString& BaseName, const std::function<std::optional<QString>()>& Text);
