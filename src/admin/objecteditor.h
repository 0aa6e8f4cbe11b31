#pragma once

#include "core/vloption.h"
#include "editors/common/objectwindow.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

class QAction;
class QIODevice;
class QMenu;
class QTabWidget;
class QToolBar;
class TfraMemo;
class IConnectionWindow;
class TfrmObject;
class TvlStrEdit;

/// What differs between the editors of server objects (accounts, tablespaces, resource groups)
/// that share TfrmObjectEditor's course.
struct TObjectEditorKind {
    /// "USER": the caption is "USER - name @ SID", or "USER - 新規" for a new object.
    QString Kind;
    /// The menu the main window's menu bar shows while the window is active ("USER(&O)").
    QString MenuCaption;
    int ObjType = 0;
    /// The window's layout key under GUI.
    QString LayoutKey;
    /// On the source page an existing object is replaced by the edited text.
    bool ReplaceOnSource = false;
    /// The caption ends with the connection's login database instead of its SID.
    bool CaptionByDatabase = false;
    /// A compile with nothing to run keeps the edits instead of reading the object again.
    bool KeepEditsWhenUnchanged = false;
};

/// The frame of an editor of one server object: it opens on an existing object read from the
/// catalog or on a new one, shows it in controls on "定義情報" and as its CREATE text on "ソース",
/// turns edits into CREATE or ALTER statements, has them previewed and run through the
/// execution window, and reads the object again. Each editor fills the definition page and
/// gives the catalog reading, the checks and the statements. Interface thread only.
class TfrmObjectEditor : public TvlObjectForm {
    Q_OBJECT
public:
    void ChangedIsNew() override;
    void Compile(QObject* Sender) override;
    void Reload(QObject* Sender) override;
    void RestoreWindowSize() override;
    void SaveWindowSize() override;

    /// "Kind - Name @ SID": the caption of an existing object's window.
    QString CaptionFor(const QString& Name) const;
    /// The kind the caption names ("USER"); an editor whose object turns out to be of another
    /// kind (an account that is a role) shows that.
    void SetCaptionKind(const QString& Kind);

protected:
    /// TaskTab false: an instance that only writes a script (no task tab, never shown). AOwner
    /// is a connection window, or a stand-in of one that keeps no source history.
    TfrmObjectEditor(IConnectionWindow& AOwner, const TObjectEditorKind& Kind, bool TaskTab);

    /// The opening of an editor of class Class: when Caption is not empty and a window of Class
    /// with it is open, that one comes forward and EAbort is thrown; otherwise Make's window is
    /// opened (New: on a new object) and shown. A failed first load deletes it and passes on.
    static TfrmObjectEditor* OpenEditor(const QMetaObject& Class, const QString& Caption, bool New, TOpenMode OpenMode,
                                        const std::function<TfrmObjectEditor*()>& Make);

    /// Makes the head row, the two pages with the source editor, the actions and the menu; the
    /// editor then fills tabDefine.
    void BuildFrame();
    /// The last steps of opening: the page by OpenMode, the new state, the first load (which
    /// throws when it fails) and the connection's colour.
    void FinishOpen(bool New, TOpenMode OpenMode);
    /// Brings an opened window up in the main window.
    void ShowEditor();
    /// Script output: the CREATE text of the object in the name box into Stream (CR LF lines,
    /// through WriteScriptText); nothing when the catalog does not have it.
    void WriteScript(QIODevice& Stream);

    // What each editor gives.
    virtual void PrepareQueries() = 0;
    /// True when the list is to be the whole CREATE text.
    virtual bool NeedsCreateScript() const;
    /// Reads the object into the controls; false when the catalog does not have it.
    virtual bool ReadObject() = 0;
    /// The right ReadObject needs, for the box that says it read nothing.
    virtual QString ReadRight() const { return QStringLiteral("mysql データベースに対する SELECT 権限"); }
    /// The load of a new object, in place of ReadObject.
    virtual void LoadNew() {}
    /// Keeps every input control's value as the state that later edits are compared with.
    virtual void SaveControls() = 0;
    virtual void BuildCreateScript(QStringList& SQL) = 0;
    virtual void BuildAlterScript(QStringList& SQL) = 0;
    virtual void BuildDropScript(QStringList& SQL) = 0;
    /// The checks before a compile: false after the message, with the control focused.
    virtual bool CheckControls() = 0;
    /// The editor's checks of a non-empty list; false stops the compile.
    virtual bool LastChecks(const QStringList& /*SQL*/) { return true; }
    /// The object's name in the source-history calls.
    virtual QString ObjectName() const = 0;
    /// The name the caption and task tab show.
    virtual QString CaptionName() const;
    /// The shown copy of the statements (preview and execution log); empty shows them as they are.
    virtual std::function<QString(const QString&)> DisplayCopy() const { return {}; }
    /// The statements that replace the existing object by the edited source text; by default
    /// the drop statement followed by the text.
    virtual QStringList BuildReplaceScript(const QStringList& Edited);
    /// Whether a compile's statements stand or fall together: the run stops at the first
    /// failure and AfterRunFailure is called. Always so for a replacement from the source page.
    virtual bool StopsAtFirstFailure() const { return false; }
    /// After statement FailedIndex (from 0) of a run that stops at its first failure failed,
    /// before the failure is shown: puts back what can be put back and tells what became of the
    /// object; lines for the execution log.
    virtual QStringList AfterRunFailure(int /*FailedIndex*/) { return {}; }
    /// After the replacing statements ran: Failed when one of them failed or was not run.
    virtual void AfterReplace(bool /*Failed*/) {}
    /// Enabled states of the editor's own controls.
    virtual void UpdateControlStates() {}
    /// Enabled states of the editor's own actions, after those of the frame.
    virtual void UpdateOwnActions() {}
    /// The database the source-history calls name.
    virtual QString SourceDatabase() const { return {}; }
    /// After a compile ran its statements and saved the source: false when the editor has
    /// finished the compile itself (it closed, say); true reads the object again.
    virtual bool AfterCompile() { return true; }
    /// The statement the delete command runs.
    virtual QString DropStatement() const = 0;
    /// Whether the delete command may run on the existing object as the controls stand.
    virtual bool CanDelete() const { return true; }
    /// After a page change has loaded the definition.
    virtual void PageChanged() {}

    /// On the source page, a line "IDENTIFIED BY" without a password is refused with its message
    /// and the page read again: false then. True elsewhere.
    bool CheckSourcePassword();

    void LoadDefinition();
    void pagObjectChange() override;
    void OnChange();
    void UpdateActions() override;
    void actDeleteExecute() override;
    bool Loading() const { return FLoading; }

    QWidget* tabDefine = nullptr;
    QWidget* tabSource = nullptr;
    TfraMemo* fraMemo = nullptr;

private:
    TObjectEditorKind FKind;
    bool FLoading = false;
};
