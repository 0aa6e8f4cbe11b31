/*
 * Carries a server object's editor window from opening through load, edit and compile to a fresh
 * load, leaving the catalog reading and the statements to virtual methods. Opening, reloading and
 * a finished compile all go through pagObjectChange to LoadDefinition, which reads the object,
 * keeps the controls' values for comparison and, when wanted, writes the CREATE text into the
 * source editor. The current page and the new state must be set before that call, because the load
 * branches on both. FLoading keeps the load's own changes from counting as edits.
 */
#include "admin/objecteditor.h"

#include "admin/userdefinition.h"
#include "connections/fddlpreview.h"
#include "connections/fobject.h"
#include "connections/objectwindows.h"
#include "core/vlmsg.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "editors/common/objectwindow.h"
#include "sqlexec/fmemoframe.h"
#include "ui/vlctrls.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

TfrmObjectEditor::TfrmObjectEditor(IConnectionWindow& AOwner, const TObjectEditorKind& Kind, bool TaskTab)
    : TvlObjectForm(AOwner.Widget()), FKind(Kind)
{
    if (TaskTab)
        CreateTaskButton();
    SetObjType(Kind.ObjType);
}

TfrmObjectEditor* TfrmObjectEditor::OpenEditor(const QMetaObject& Class, const QString& Caption, bool New,
                                               TOpenMode OpenMode, const std::function<TfrmObjectEditor*()>& Make)
{
    // EAbort tells the caller that no new window came of the call, although the open one has been
    // brought forward.
    if (!Caption.isEmpty() && ShowOpenObjectWindow(Class, Caption))
        throw EAbort();
    TfrmObjectEditor* form = Make();
    try {
        form->FinishOpen(New, OpenMode);
    } catch (...) {
        // The form is not shown yet and nobody else has received it, so a failed first load must
        // delete it here.
        delete form;
        throw;
    }
    form->ShowEditor();
    return form;
}

QString TfrmObjectEditor::CaptionFor(const QString& Name) const
{
    const IConnectionWindow* owner = OwnerForm();
    // Without an owner the caption ends after "@ "; otherwise "USER - app @ " is followed by the
    // login database or the SID, as the kind's flag chooses.
    const QString where = !owner ? QString() : FKind.CaptionByDatabase ? owner->LoginDatabase() : owner->SID();
    return FKind.Kind + QStringLiteral(" - ") + Name + QStringLiteral(" @ ") + where;
}

void TfrmObjectEditor::SetCaptionKind(const QString& Kind)
{
    if (FKind.Kind == Kind)
        return;
    FKind.Kind = Kind;
    // The new kind reaches the caption through ChangedIsNew, which also refreshes the actions; the
    // early return spares that when nothing differs.
    ChangedIsNew();
}

QString TfrmObjectEditor::CaptionName() const
{
    return txtName->Name();
}

void TfrmObjectEditor::BuildFrame()
{
    setWindowTitle(FKind.Kind + QStringLiteral(" - 新規"));
    QVBoxLayout* root = BuildHead(12);
    txtName->setMinimumWidth(160);
    txtName->setMaximumWidth(240);
    AddNameField(QStringLiteral("\u3000名前"), txtName);
    BuildPages(root);
    VL_NAMED(tabDefine, new QWidget);
    VL_NAMED(tabSource, new QWidget);
    auto* src = new QVBoxLayout(tabSource);
    src->setContentsMargins(0, 0, 0, 0);
    VL_NAMED(fraMemo, new TfraMemo(tabSource));
    src->addWidget(fraMemo);
    pagObject->addTab(tabDefine, QStringLiteral("定義情報"));
    pagObject->addTab(tabSource, QStringLiteral("ソース"));

    BuildCommands(FKind.MenuCaption);
    ShowCommands({actCompile, actDelete, actRefresh, actExit});
    // The signal also fires when LoadDefinition sets the text itself; OnChange ignores it then by
    // FLoading.
    connect(fraMemo->Editor(), &QsciScintilla::textChanged, this, &TfrmObjectEditor::OnChange);
}

void TfrmObjectEditor::FinishOpen(bool New, TOpenMode OpenMode)
{
    // A window of a session that is gone would stand there as if it could act (a new object's
    // window reads nothing first): the loss is told instead.
    if (TfrmObject* owner = Owner())
        owner->dbsMain().ensureOpen();
    // The page comes first: LoadDefinition builds the CREATE text only when it finds the source
    // page current or SourceMode at smText.
    SelectPage(OpenMode == omSource ? tabSource : tabDefine);
    SetIsNew(New);
    pagObjectChange();
}

void TfrmObjectEditor::ShowEditor()
{
    ShowInMainWindow();
    // The MDI area sizes a sub-window as it first shows it, after the window's polish applied
    // the kept size: the kept size is applied again once the sub-window is up.
    RestoreWindowSize();
}

void TfrmObjectEditor::WriteScript(QIODevice& Stream)
{
    // smText makes LoadDefinition fill the source editor although the definition page is current,
    // and keeps it from showing the unread-definition box when the object is missing.
    SourceMode = smText;
    SelectPage(tabDefine);
    SetIsNew(false);
    try {
        LoadDefinition();
    } catch (const EAbort&) {
        // Nothing has been written to Stream at this point, so a missing object leaves the output
        // untouched.
        return;
    }
    QStringList lines = fraMemo->Editor()->text().split(QLatin1Char('\n'));
    RemoveEmptyLines(lines);
    WriteScriptText(Stream, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

bool TfrmObjectEditor::NeedsCreateScript() const
{
    return IsNew() || SourceMode == smText || pagObject->currentWidget() == tabSource;
}

void TfrmObjectEditor::LoadDefinition()
{
    TWaitCursor cursor;
    FLoading = true;
    // Its destructor runs on each way out, the EAbort below included, so FLoading cannot stay set
    // and block later edits from being noticed. It also clears the modified flag last, after the
    // controls and the editor have been filled.
    struct Done {
        TfrmObjectEditor* t;
        ~Done()
        {
            t->FLoading = false;
            t->SetModified(false);
            t->UpdateActions();
        }
    } done{this};
    if (!IsNew() && !ReadObject()) {
        if (SourceMode == smShow)
            ShowDefinitionUnread(ReadRight());
        throw EAbort();
    }
    if (IsNew())
        LoadNew();
    UpdateControlStates();
    // The snapshot follows the reading and the enabling, so that edits are compared with what the
    // user was first shown.
    SaveControls();
    if (pagObject->currentWidget() == tabSource || SourceMode == smText) {
        QStringList lines;
        BuildCreateScript(lines);
        TvlMemo* editor = fraMemo->Editor();
        editor->setText(lines.join(QLatin1Char('\n')));
        // Without this, undo could step back past the loaded text to what the editor held before.
        editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        editor->setCursorPosition(0, 0);
    }
}

void TfrmObjectEditor::pagObjectChange()
{
    LoadDefinition();
    if (pagObject->currentWidget() == tabSource)
        fraMemo->ShowData();
    PageChanged();
}

void TfrmObjectEditor::OnChange()
{
    if (FLoading)
        return;
    SetModified(true);
    UpdateActions();
}

void TfrmObjectEditor::UpdateActions()
{
    // While the actions are not made yet there is nothing to enable.
    if (!actCompile)
        return;
    // On the source page the text can be run again unchanged; on the definition page an edit is
    // needed first.
    actCompile->setEnabled(Modified() || pagObject->currentWidget() == tabSource);
    actRefresh->setEnabled(true);
    actDelete->setEnabled(!IsNew() && CanDelete());
    UpdateOwnActions();
}

QStringList TfrmObjectEditor::BuildReplaceScript(const QStringList& Edited)
{
    QStringList sql;
    BuildDropScript(sql);
    return sql + Edited;
}

// Picks the statements by page and state, has them checked and previewed, runs them and then reads
// the object again. Every refusal before the run returns with the server untouched.
void TfrmObjectEditor::Compile(QObject* /*Sender*/)
{
    // The focused control finishes its edit and keeps the focus: a box the compile shows then
    // gives the keyboard back to this window, not to whatever window the focus chain finds.
    DoExitActiveControl();
    if (!CheckControls())
        return;
    QStringList sql;
    bool replacing = false;
    if (pagObject->currentWidget() == tabSource) {
        QStringList edited = fraMemo->Editor()->text().split(QLatin1Char('\n'));
        for (QString& line : edited)
            line.remove(QLatin1Char('\r'));
        // Blank text must not count as a replacement: the drop statement put before it would make
        // the list non-empty, pass the nothing-to-run test below and drop the object with nothing
        // to follow.
        replacing = !IsNew() && FKind.ReplaceOnSource && !TrimWhite(edited.join(QLatin1Char('\n'))).isEmpty();
        sql = replacing ? BuildReplaceScript(edited) : edited;
    } else if (NeedsCreateScript()) {
        BuildCreateScript(sql);
    } else {
        BuildAlterScript(sql);
    }
    if (TrimWhite(sql.join(QLatin1Char('\n'))).isEmpty()) {
        MsgBox(QStringLiteral("変更箇所が見つかりませんでした。"), MB_ICONWARNING);
        // Unless the kind keeps the edits, reading the object again discards them.
        if (FKind.KeepEditsWhenUnchanged)
            return;
        SetIsNew(false);
        pagObjectChange();
        return;
    }
    if (!LastChecks(sql))
        return;
    // The preview gets the real statements together with DisplayCopy, which gives the form to
    // show; the run below uses the same pair.
    if (!TfrmDDLPreview::ShowWindow(sql, QString(), txtName->Name(), DisplayCopy()))
        return;
    IConnectionWindow* connection = OwnerForm();
    if (!connection)
        return;
    TfrmObject* owner = Owner();
    // The old source has to be saved before the run, while the server still holds it; a new object
    // has none. Owner() can be null although a connection is there, and then no history is kept.
    if (owner && !IsNew())
        owner->SaveBeforeSource(SourceDatabase(), ObjectName(), ObjType(), QString());
    // Replacing statements depend on each other, and an editor's may stand or fall together:
    // the first failure stops the run.
    const bool together = replacing || StopsAtFirstFailure();
    const bool ran = RunCompileScript(connection, sql, together, DisplayCopy(),
                                      together ? std::function<QStringList(int)>([this](int Failed) { return AfterRunFailure(Failed); })
                                               : std::function<QStringList(int)>());
    // Called before the failure return below, so the editor hears of a replacement that failed as
    // well as of one that succeeded.
    if (replacing)
        AfterReplace(!ran);
    // A failed run leaves the window as it is, edits included.
    if (!ran)
        return;
    if (owner)
        owner->SaveAfterSource(SourceDatabase(), ObjectName(), ObjType(), QString());
    // On false the editor has ended the compile itself and may have closed the window, so nothing
    // more is done with it.
    if (!AfterCompile())
        return;
    SetIsNew(false);
    // An object the catalog does not list after its run has been reported by the load.
    try {
        pagObjectChange();
    } catch (const EAbort&) {
    }
}

// Refusing also reads the page again, so the text typed on the source page is lost and the
// server's version stands there.
bool TfrmObjectEditor::CheckSourcePassword()
{
    if (pagObject->currentWidget() != tabSource || !SourceLacksPassword(fraMemo->Editor()->text().split(QLatin1Char('\n'))))
        return true;
    MsgBox(QStringLiteral("パスワード（IDENTIFIED BY句）を入力してください。"), MB_ICONWARNING);
    SetIsNew(false);
    pagObjectChange();
    return false;
}

void TfrmObjectEditor::Reload(QObject* /*Sender*/)
{
    if (Modified() && MsgBox(QStringLiteral("全ての変更を取り消しますか？"), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    // A load that gives up with EAbort just ends the command here; other exceptions pass on.
    try {
        pagObjectChange();
    } catch (const EAbort&) {
    }
}

void TfrmObjectEditor::actDeleteExecute()
{
    // The action's state holds the rule set in UpdateActions (an existing object that CanDelete
    // allows), so testing it also covers a call that does not come from the action.
    if (!actDelete->isEnabled())
        return;
    // DropStatement is asked for only when the drop is carried out, inside the callback.
    DropObjectAndClose(*this, FrameWidget(), [this] { OwnerForm()->ExecuteSQL(DropStatement()); });
}

void TfrmObjectEditor::ChangedIsNew()
{
    ShowObjectCaption(*this, FKind.Kind, CaptionFor(CaptionName()), CaptionName());
    // The name can be typed only for a new object and the source page is offered only for an
    // existing one. The panel is enabled before the focus is set, since a disabled box would not
    // take it.
    pnlName->setEnabled(IsNew());
    pagObject->setTabVisible(pagObject->indexOf(tabSource), !IsNew());
    if (IsNew())
        txtName->setFocus();
    UpdateActions();
}

void TfrmObjectEditor::RestoreWindowSize()
{
    RestoreWindowLayout(FKind.LayoutKey);
}

void TfrmObjectEditor::SaveWindowSize()
{
    SaveWindowLayout(FKind.LayoutKey);
}
