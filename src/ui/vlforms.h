#pragma once

#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

#include <exception>
#include <functional>

class IConnectionWindow;
class QComboBox;
class QMdiSubWindow;
class QTabWidget;
class TvlRegistry;

enum TSourceMode { smShow, smText };
enum TCloseAction { caNone, caHide, caFree, caMinimize };

/// The base of the object and tool windows. A window belongs to one connection window
/// (OwnerForm), has a tab in the main window's task bar, answers WM_DBCHANGE and WM_RELOAD,
/// asks before closing while its definition is modified, and keeps its size under the
/// settings key GUI through RestoreWindowSize and SaveWindowSize.
///
/// The controls of a descendant exist only after its constructor, so the base finishes its own
/// set-up (control options, page control, RestoreWindowSize) when the window is first polished,
/// just before it is first shown. Interface thread only.
class QMenu;

class TvlForm : public QWidget {
    Q_OBJECT
public:
    /// The silent abort: ends an operation after its own message (or none).
    struct EAbort : std::exception {
        const char* what() const noexcept override { return "aborted"; }
    };

    /// AOwner decides the owner connection: a connection window is it; the main window gives
    /// its current connection; another TvlForm gives that form's owner; anything else none.
    explicit TvlForm(QObject* AOwner = nullptr, QWidget* parent = nullptr);
    ~TvlForm() override;

    /// Null while the window has none, or once that connection window is gone.
    IConnectionWindow* OwnerForm() const;
    void SetOwnerForm(IConnectionWindow* Value);
    int ObjType() const { return FObjType; }
    void SetObjType(int Value);
    bool IsNew() const { return FIsNew; }
    /// Stores the value and runs ChangedIsNew, also when the value is unchanged.
    void SetIsNew(bool Value);
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }
    bool UseUpperName() const { return FUseUpperName; }
    /// The task tab's text; empty without a tab.
    QString TaskCaption() const;
    /// Up to 16 characters as given, a longer text as its first 14 and "…". Ignored without
    /// a tab.
    void SetTaskCaption(const QString& Value);
    /// Unique among the open windows: the task tab's data and the connection manager's key.
    int FormID() const { return FFormID; }
    TSourceMode SourceMode = smShow;

    /// Adds the window's task tab (and registers it with its owner's connection).
    void CreateTaskButton();
    /// After OwnerForm changed: moves the window to the owner's connection in the connection
    /// manager and selects the owner in the main window's connection combo.
    void SyncConnection();
    /// The window icon and the task tab's image become image Index of the main image list.
    void UpdateTaskIcon(int Index);
    /// The schema qualifier of generated SQL ("" or the quoted name and ".").
    QString SchemaPrefix(const QString& Schema) const;
    QString SchemaPrefixFor(const QString& Schema) const { return SchemaPrefix(Schema); }
    /// Draws the items of a connection combo (item data: IConnectionWindow*) in the colours of
    /// their connections.
    void ComboBoxDBNameDrawItem(QComboBox* Combo);
    /// The first page control of the window (target of Ctrl+PgUp and Ctrl+PgDn).
    QTabWidget* PageControl() const { return FPageControl; }
    /// The close question: false keeps the window open. Saves the layout when it may close.
    bool CloseQuery();

    /// Every open TvlForm, in order of creation.
    static QList<TvlForm*> OpenForms();

    /// A window of its own that opens while a modal or stay-on-top window asks (AskingWindow)
    /// becomes a dialog transient for that window, so that it stands above it.
    void setVisible(bool Visible) override;

    // Operations for descendants; empty here.
    virtual void ChangedIsNew() {}
    virtual void Compile(QObject* /*Sender*/) {}
    virtual void Reload(QObject* /*Sender*/) {}
    virtual void DBChange(QObject* /*Sender*/) {}
    virtual void RestoreWindowSize() {}
    virtual void SaveWindowSize() {}

protected:
    /// The window's own menu: it stands in the main window's menu bar while the window is the
    /// active sub-window of the main window, and only then (see MergeWindowMenu).
    void SetWindowMenu(QMenu* Menu);
    /// The window's own close check, run first by CloseQuery.
    virtual void FormCloseQuery(bool& /*CanClose*/) {}
    /// Runs as the window closes; Action is caFree unless changed here.
    virtual void FormClose(TCloseAction& /*Action*/) {}
    /// Runs on every change of OwnerForm: descendants point their own queries at the new
    /// owner's connection here.
    virtual void ConnectQueries() {}

    /// The window layout under GUI\Key: "Width" and "Height" only while the window is in its
    /// normal state, then the window's further values through Further.
    void RestoreWindowLayout(const QString& Key, const std::function<void(TvlRegistry&)>& Further = {});
    void SaveWindowLayout(const QString& Key, const std::function<void(TvlRegistry&)>& Further = {});
    /// The widget whose size and state are the window's: its MDI sub-window, or itself.
    QWidget* FrameWidget() const;

    void Activate();
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void ShowAtFirstSize();

private:
    void SetupControls();
    void DoClose(TCloseAction& Action);
    void RemoveTaskTab();
    void SwitchPage(int Step);
    /// Makes the window the desktop's active one, whole and on top of its area, before a question
    /// about it (the window manager's activation is waited for, bounded).
    void ShowAsActive();
    void StandAboveAskingWindow();
    void MergeMenuOfState();
    void ShowTitleVisibly();

    IConnectionWindow* FOwnerForm = nullptr;
    QPointer<QWidget> FOwnerWidget;
    int FObjType = 0;
    bool FIsNew = false;
    bool FModified = false;
    bool FUseUpperName = false;
    bool FHasTaskTab = false;
    QString FTaskCaption;
    bool FPolished = false;
    bool FShown = false;
    QSize FDesignSize;  // the size the form gave itself before it was put into a sub-window
    QTabWidget* FPageControl = nullptr;
    QPointer<QMdiSubWindow> FSubWindow;
    QPointer<QMenu> FWindowMenu;
    int FFormID;
};

/// Makes the top-level Window transient for Owner's window, so that the window manager keeps it
/// above Owner (as it keeps a question box above the window that asks), also when Owner is
/// clicked or disabled: a plain top-level window takes the dialog type for it. Window keeps its
/// parent. Call before Window is first shown.
void StandAbove(QWidget* Window, QWidget* Owner);

/// Shows Menu in the main window's menu bar after its File and Edit menus while Active, and
/// takes it out otherwise; the menus of the connection, SQL and object windows all stand there.
void MergeWindowMenu(QMenu* Menu, bool Active);

/// Sends a message event (WM_DBCHANGE, WM_RELOAD) synchronously to every open TvlForm.
void SendToAllForms(int MessageType);
/// Deletes the widgets put on Window's tool bars, as a window's destruction does but without
/// Qt's move of each out of the main window first (see TvlForm::~TvlForm).
void DeleteToolBarWidgets(QWidget* Window);

/// Paints the items of a connection combo in the colours of their connections.
class TvlConnectionItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
