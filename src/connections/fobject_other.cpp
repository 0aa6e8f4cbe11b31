/*
 * Runs the object list's remaining commands: workspace entries, cross references, analysis,
 * matrix, grants, switching constraints on and off, and logging on again. ConnectOtherActions
 * binds the actions to their handlers, and UpdateOtherActions enables them from the selection, the
 * server version, FIsTiDB and the hooks that are set. Commands that open windows or run SQL row by
 * row go through the selection walk, while the workspace command loops over the rows itself. The
 * actions must be in FActions before either method runs.
 */
#include "connections/fobject.h"

#include "connections/constraintstate.h"
#include "connections/dbversion.h"
#include "connections/definitionrefs.h"
#include "connections/fanalyze.h"
#include "connections/flogon.h"
#include "connections/objectcommands.h"
#include "connections/objectwindows.h"
#include "connections/selectionwalk.h"
#include "core/granthook.h"
#include "core/imainwindow.h"
#include "core/matrixhook.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/workspace.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"

#include <QAction>

// Shared by UpdateOtherActions and actCrossExecute, so that the command is enabled for the same
// types it then opens.
static bool HasCrossTab(int ObjectType)
{
    return ObjectType == otTable || ObjectType == otView || ObjectType == otProcedure ||
           ObjectType == otFunction || ObjectType == otTrigger;
}

// The relation matrix can read the server: usage tables from 8.0.13, or, as MariaDB keeps none,
// its stored definitions.
static bool HasRelationCatalog(int DBVerEx, db::Connection& Connection)
{
    // The version is tested first, so from 80013 on the connection is not touched. Below that it
    // must be open before its server version is asked for; a closed connection gives false.
    return DBVerEx >= 80013 || (Connection.isOpen() && RelationsFromDefinitions(Connection.serverVersion(), DBVerEx));
}

void TfrmObject::ConnectOtherActions()
{
    connect(FActions.value(QStringLiteral("actAddWorkSpace")), &QAction::triggered, this,
            [this] { CatchAndShow([this] { actAddWorkSpaceExecute(); }); });
    connect(FActions.value(QStringLiteral("actCross")), &QAction::triggered, this, [this] {
        // CatchAndShow is not used here because an error that IsWindowAbort recognises has to end
        // the command silently; other exceptions are still shown.
        try {
            actCrossExecute();
        } catch (const std::exception& e) {
            if (!IsWindowAbort(e))
                ShowException(e);
        }
    });
    connect(FActions.value(QStringLiteral("actAnalyze")), &QAction::triggered, this, [this] {
        CatchAndShow([this] {
            const QList<QTreeWidgetItem*> rows = lstObject->selectedItems();
            // One row hands its own schema and name to the analysis window. Several rows hand over
            // two empty strings, and no row opens nothing.
            if (rows.size() == 1) {
                const TObjectItem item = ObjectItem(rows.first());
                TfrmAnalyze::ShowWindow(*this, item.Database, item.Name);
            } else if (rows.size() > 1) {
                TfrmAnalyze::ShowWindow(*this, QString(), QString());
            }
        });
    });
    connect(FActions.value(QStringLiteral("actMatrix")), &QAction::triggered, this, [this] {
        // The hook is a global that may be unset, so it is tested before the call. The conditions
        // match those in UpdateOtherActions, so a trigger that arrives while the enabled state is
        // out of date does nothing.
        if (G_OpenMatrixWindow && SelectedRowCount(lstObject) > 0 && HasRelationCatalog(FDBVerEx, dbsMain()))
            CatchAndShow([this] { G_OpenMatrixWindow(this); });
    });
    connect(FActions.value(QStringLiteral("actGrant")), &QAction::triggered, this, [this] {
        if (G_OpenGrantWindow && SelectedObjectCount() > 0 && !FIsTiDB)
            CatchAndShow([this] { G_OpenGrantWindow(this); });
    });
    connect(FActions.value(QStringLiteral("actConstEnable")), &QAction::triggered, this,
            [this] { CatchAndShow([this] { actConstExecute(true); }); });
    connect(FActions.value(QStringLiteral("actConstDisable")), &QAction::triggered, this,
            [this] { CatchAndShow([this] { actConstExecute(false); }); });
}

void TfrmObject::UpdateOtherActions(int NodeImage)
{
    bool cross = false;
    for (const QTreeWidgetItem* row : lstObject->selectedItems()) {
        const int type = ObjectItem(row).ObjectType;
        // One row with a cross tab and a registered window is enough; actCrossExecute passes over
        // the others.
        cross = cross || (HasCrossTab(type) && FindObjectWindowClass(ObjectWindowClassName(type)));
    }
    const bool selected = SelectedRowCount(lstObject) > 0;
    FActions.value(QStringLiteral("actAddWorkSpace"))->setEnabled(selected);
    FActions.value(QStringLiteral("actAnalyze"))->setEnabled(selected);
    FActions.value(QStringLiteral("actMatrix"))
        ->setEnabled(G_OpenMatrixWindow && selected && HasRelationCatalog(FDBVerEx, dbsMain()));
    FActions.value(QStringLiteral("actGrant"))->setEnabled(G_OpenGrantWindow && selected && !FIsTiDB);
    FActions.value(QStringLiteral("actCross"))->setEnabled(cross && HasCrossReferences(*this) && !FIsTiDB);
    // 80016 stands for 8.0.16, in the same encoding as 80013 above. Both constraint commands also
    // need the constraint node, so a constraint selected in another list does not enable them.
    const bool constNode = NodeImage == otConstraint && FDBVerEx >= 80016;
    FActions.value(QStringLiteral("actConstEnable"))->setEnabled(constNode && selected);
    FActions.value(QStringLiteral("actConstDisable"))->setEnabled(constNode && selected);
}

// Returns the number of entries added, which is 0 when the selection is empty or its objects are
// all present already.
int TfrmObject::actAddWorkSpaceExecute()
{
    const QString connect = DisplayName();
    int added = 0;
    for (int i = 0, n = lstObject->topLevelItemCount(); i < n; ++i) {
        const QTreeWidgetItem* row = lstObject->topLevelItem(i);
        if (!row->isSelected())
            continue;
        const TObjectItem item = ObjectItem(row);
        const bool hasParent = item.ObjectType == otIndex || item.ObjectType == otConstraint;
        // Only indexes and constraints carry a parent table; for other types it is left empty, so
        // that the comparison in FindWorkSpaceEntry does not depend on it.
        const TvlWorkSpace entry = NewWorkSpaceEntry(item.ObjectType, item.Database, item.Name, connect,
                                                     hasParent ? item.ParentTable : QString());
        // Entries are appended at once, so this test also covers those added earlier in the same
        // loop. With three rows selected and one of them already stored, two are added and the
        // method returns 2.
        if (FindWorkSpaceEntry(entry) >= 0)
            continue;
        G_WorkSpace.push_back(entry);
        ++added;
    }
    if (added > 0) {
        // Saved once after the loop, and before the host is asked to show the workspace. If
        // nothing was added, neither the stored workspace nor the display is touched.
        SaveWorkspace();
        if (FHost)
            FHost->ShowWorkSpace(nullptr);
    }
    return added;
}

// The windows are made through their classes, not the factory: the factory absorbs a window's
// refusal, and here a refusal (the object's window already open) ends the walk.
void TfrmObject::actCrossExecute()
{
    WalkSelection(
        lstObject, FHost,
        [this](QTreeWidgetItem* row) {
            const TObjectItem item = ObjectItem(row);
            if (!HasCrossTab(item.ObjectType))
                return;
            // A mixed selection is allowed: with a table and an index selected, the table's window
            // is made with omCross and the index row is left out.
            const TObjectWindowClass* cls = FindObjectWindowClass(ObjectWindowClassName(item.ObjectType));
            if (!cls || !cls->Create)
                return;
            TObjectWindowArgs args;
            args.ObjectType = item.ObjectType;
            args.Database = item.Database;
            args.ObjectName = item.Name;
            args.OpenMode = omCross;
            cls->Create(*this, args);
        },
        true);
}

void TfrmObject::actConstExecute(bool Enable)
{
    const int selected = SelectedRowCount(lstObject);
    // Enabling needs at least version 80016, the limit UpdateOtherActions uses as well.
    if (selected == 0 || (Enable && FDBVerEx <= 80015))
        return;
    bool ignoreErrors = false;
    TvlCheckList checks;
    // With a single row there is nothing to carry on with after an error, so the box is left out
    // and ignoreErrors stays false.
    if (selected > 1)
        checks << TvlCheckItem{QStringLiteral("エラーを無視する"), &ignoreErrors};
    if (MsgBoxWithChecks(Enable ? QStringLiteral("制約を有効にしますか？") : QStringLiteral("制約を無効にしますか？"),
                         MB_YESNO | MB_ICONQUESTION, checks) != IDYES)
        return;

    int changed = 0;
    int failed = 0;
    // The rows are written in place; a refill asked for by the statements waits for the end.
    const TListCommand busy(this);
    {
        TSelectionWalk walk(lstObject, FHost);
        walk.Pass(
            [&](QTreeWidgetItem* row) {
                const TObjectItem item = ObjectItem(row);
                // Other row types are finished without being counted as changed or failed.
                if (item.ObjectType != otConstraint)
                    return TWalkOutcome::Done;
                // The constraint list: sub-items 2 state, 4 table, 5 the table's schema.
                const QString table = row->text(5);
                try {
                    ExecuteSQL(ConstraintEnforceSQL(row->text(6), table, item.Name, Enable));
                    QString state = QStringLiteral("ENABLED");
                    if (FDBVerEx >= 80016) {
                        // From 80016 the state shown is read back from the server instead of being
                        // derived from Enable. An empty result is passed on as not found, with an
                        // empty text, and ConstraintStateText decides what the row shows.
                        db::DataSet& ds = OpenSQL(ConstraintStateSQL(), {item.Database, table, item.Name});
                        state = ConstraintStateText(!ds.isEmpty(), ds.isEmpty() ? QString() : ds.value(0, 0).toString());
                    }
                    row->setText(3, state);
                } catch (const db::DatabaseError&) {
                    // The box is offered only for several rows; ticked, it holds to the last one.
                    if (!ignoreErrors)
                        throw;
                    ++failed;
                    return TWalkOutcome::Done;
                }
                // Reached only when the statement and the read-back have both succeeded. If one of
                // five constraints fails with the box ticked, changed ends at 4 and failed at 1.
                ++changed;
                return TWalkOutcome::Done;
            },
            true);
    }
    // Counting what is still selected relies on the walk deselecting the rows it has dealt with.
    // What remains are the rows a stopped walk did not get to.
    const int untried = SelectedRowCount(lstObject);
    if (failed == 0 && untried == 0) {
        MsgBox(Enable ? QStringLiteral("制約を有効にしました。") : QStringLiteral("制約を無効にしました。"),
               MB_ICONINFORMATION);
        return;
    }
    const QString text = Enable ? QStringLiteral("制約を有効にする処理を終了しました。\n有効にした制約: %1 件\nエラー: %2 件\n未処理: %3 件")
                                : QStringLiteral("制約を無効にする処理を終了しました。\n無効にした制約: %1 件\nエラー: %2 件\n未処理: %3 件");
    MsgBox(text.arg(changed).arg(failed).arg(untried), MB_ICONINFORMATION);
}

// The user and character set come from the current connection, but the server, port and SSH
// setting come from this window's own fields. If FRSelected no longer leads to a tree item, no
// logon window opens.
void TfrmObject::actLogonExecute()
{
    const QTreeWidgetItem* node = lstTree->itemFromIndex(FRSelected);
    if (!node)
        return;
    const db::ConnectParams& params = FConnection->params();
    TfrmLogon::ShowWindow(FHost, node->text(0), params.user, QString(), FLogonServer, FLogonPort,
                          params.characterSet, false, FSSHSetting);
}
