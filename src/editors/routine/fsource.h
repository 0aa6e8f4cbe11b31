#pragma once

#include "connections/fcomment.h"
#include "core/vloption.h"
#include "editors/common/objectwindow.h"

#include <QPointer>
#include <QStringList>

#include <exception>
#include <functional>

class QAction;
class QIODevice;
class QMenu;
class QTabWidget;
class QToolBar;
class QToolButton;
class TfraCross;
class TfraMemo;
class TfrmObject;
class TfrmSample;
class TvlComboBox;
class TvlNameCombo;
class TvlNameEdit;
class TvlMemo;
class TvlStrEdit;

/// The window of one stored procedure (52) or stored function (53): its CREATE text generated
/// from the catalog, edited and compiled, run through the execution window, dropped, printed or
/// saved, and the sample code of its kind. An empty name makes a new routine. Interface thread only.
class TfrmSource : public TvlObjectForm, public ISourceLineWindow {
    Q_OBJECT
public:
    /// Opens the window (ObjectName empty: a new routine). A window already open for the routine
    /// comes to the front and EAbort is thrown; so it is for a routine the catalog does not show.
    static TfrmSource* Create(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName, int ObjectType,
                              TOpenMode OpenMode);
    /// Writes the routine's CREATE text to Stream (WriteScriptText) and leaves no window behind.
    /// Writes nothing for a routine the catalog does not show.
    static void GetScript(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName, int ObjectType,
                          QIODevice& Stream);
    /// Registers the class with the connection window's factory (type codes 52 and 53).
    static void Register();

    /// Builds the privilege tab's frame once the window exists; the frame's statements come
    /// back through GrantSource. Unset, the privilege tab stays empty and compiles nothing.
    struct TGrantFrameHooks {
        std::function<QWidget*(TfrmSource& Window, QWidget* Tab)> Create;
        std::function<void(QWidget* Frame, const QString& Schema, const QString& Name)> ShowData;
        std::function<QStringList(QWidget* Frame)> GetSource;
    };
    static TGrantFrameHooks G_GrantFrame;

    ~TfrmSource() override;

    static QString CaptionFor(int ObjectType, const QString& Schema, const QString& ObjectName, const QString& SID);

    void ChangedIsNew() override;
    void Compile(QObject* Sender) override;
    void Reload(QObject* Sender) override;
    void RestoreWindowSize() override;
    void SaveWindowSize() override;
    /// Regenerates the editor text from the catalog and loads the active tab's frame.
    void ShowSource();
    void UpdateActions() override;

    /// The routine's one sample viewer, null when none is open.
    QPointer<TfrmSample> SampleWindow;
    TvlMemo* Editor() const;
    bool JumpToSourceLine(int Line) override;

protected:
    void showEvent(QShowEvent* e) override;
    void pagObjectChange() override;
    void actDeleteExecute() override;
    bool eventFilter(QObject* Watched, QEvent* e) override;

private:
    TfrmSource(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName, int ObjectType);
    void BuildForm();
    void BuildActions();
    QString Schema() const;
    QString RoutineName() const;
    QStringList BuildCreateScript();
    bool CompileSource();
    void actExecExecute();
    void actSampleExecute();
    void actPrintExecute();
    void actSaveExecute();
    void txtNameExit(QObject* Control);
    void OnChange();

    TvlNameCombo* cmbSchema = nullptr;
    QToolButton* btnOutput = nullptr;
    QAction* btnSep2 = nullptr;
    QAction* btnSample = nullptr;
    QMenu* popOutput = nullptr;
    QWidget* tabSource = nullptr;
    QWidget* tabGrant = nullptr;
    QWidget* tabCross = nullptr;
    TfraMemo* fraMemo = nullptr;
    QWidget* fraGrant = nullptr;
    TfraCross* fraCross = nullptr;

    QAction* actExec = nullptr;
    QAction* actOutput = nullptr;
    QAction* actPrint = nullptr;
    QAction* actSave = nullptr;
    QAction* actSample = nullptr;

    QString FSavedSchema;
    QString FSavedName;
    /// The text the source tab was last given from the server, or last compiled: a compile of
    /// the same text has nothing to send.
    QString FShownText;
    bool FLoading = false;
    bool FFirstShown = false;
};
