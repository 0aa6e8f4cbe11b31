/*
 * Turns the open, new and execute commands of the object list into object windows.
 * ConnectOpenActions ties entries of FActions to handlers, which walk the selected rows of
 * lstObject, read each through ObjectItem and hand it to OpenObject or, for routines, to the
 * registered TfrmExecProc class. UpdateOpenActions derives the enabled state from the selection
 * and the tree node it is given, so it has to run again when either changes. Both find the actions
 * by name, so FActions must be filled first.
 */
#include "connections/fobject.h"

#include "connections/objectcommands.h"
#include "connections/objectwindows.h"
#include "connections/selectionwalk.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"

#include <QAction>
#include <QToolButton>
#include <QTreeWidgetItem>

// With ListTypesOnly set, a row whose type fails IsListObjectType is passed over without a
// message, and the rest of a mixed selection still opens. actOpen passes false and takes its mode
// from G_Option; the define and source actions pass true with a fixed mode.
void TfrmObject::OpenSelected(TOpenMode Mode, bool ListTypesOnly)
{
    WalkSelection(lstObject, FHost, [this, Mode, ListTypesOnly](QTreeWidgetItem* row) {
        const TObjectItem item = ObjectItem(row);
        if (!ListTypesOnly || IsListObjectType(item.ObjectType))
            OpenObject(item.ObjectType, item.Database, item.Name, Mode, false, 0, RowParentTable(item));
    });
}

// The data actions are offered only with a table or view selected, so index and constraint
// rows reach them only in the all-types list, whose third sub-item is the table.
void TfrmObject::OpenSelectedData(int DefTopRecord)
{
    WalkSelection(lstObject, FHost, [this, DefTopRecord](QTreeWidgetItem* row) {
        const TObjectItem item = ObjectItem(row);
        const bool hasTable = item.ObjectType == otIndex || item.ObjectType == otConstraint;
        OpenObject(item.ObjectType, item.Database, item.Name, omData, false, DefTopRecord,
                   hasTable ? row->text(3) : QString());
    });
}

void TfrmObject::actOpenExecute()
{
    OpenSelected(G_Option.OpenMode, false);
}

void TfrmObject::actOpenDataTopExecute()
{
    // Tested before the dialog, so that nobody is asked for a count that no row would use.
    if (SelectedRowCount(lstObject) == 0)
        return;
    QString value = QString::number(G_Option.DefTopRecord);
    bool makeDefault = false;
    if (!InputDialog(FActions.value(QStringLiteral("actOpenDataTop"))->text(), QStringLiteral("レコード件数"), value,
                     {{QStringLiteral("既定値にする"), &makeDefault}}, true, false))
        return;
    // An empty box and text that is not a number both become 0, the value actOpenData passes too.
    // Entering 500 with the box ticked passes 500 on and stores it as the default; 0 is passed on
    // but leaves the stored default as it was.
    const int top = value.isEmpty() ? 0 : value.toInt();
    if (makeDefault && top > 0)
        G_Option.DefTopRecord = top;
    OpenSelectedData(top);
}

void TfrmObject::actNewExecute(QObject* Sender)
{
    // -1 means that no type was found and ends the method before OpenObject. A sender that is
    // neither an action nor a tool button leaves it at that.
    int type = -1;
    if (auto* action = qobject_cast<QAction*>(Sender))
        type = action->property("ImageIndex").toInt();
    if (auto* button = qobject_cast<QToolButton*>(Sender)) {
        const QVariant image = button->property("ImageIndex");
        // The button's own ImageIndex wins; its default action is asked only when the button has
        // no such property.
        type = image.isValid() ? image.toInt()
               : button->defaultAction() ? button->defaultAction()->property("ImageIndex").toInt()
                                         : -1;
    }
    if (type < 0)
        return;
    // The empty name together with omDefine is what sets a new object apart from an existing one
    // here.
    OpenObject(type, FDatabase, QString(), omDefine, false, 0, QString());
}

void TfrmObject::actExecExecute()
{
    // The execution window registers itself like the object windows; an error while it is
    // created leaves the walk and is shown.
    const TObjectWindowClass* exec = FindObjectWindowClass(QStringLiteral("TfrmExecProc"));
    WalkSelection(
        lstObject, FHost,
        [this, exec](QTreeWidgetItem* row) {
            const TObjectItem item = ObjectItem(row);
            // The class is looked up once, before the walk. Without it, or on a row that is not a
            // routine, the row is passed over and the walk goes on.
            if (exec && exec->Create && (item.ObjectType == otProcedure || item.ObjectType == otFunction)) {
                TObjectWindowArgs args;
                args.ObjectType = item.ObjectType;
                args.Database = item.Database;
                args.ObjectName = item.Name;
                exec->Create(*this, args);
            }
        },
        true);
}

void TfrmObject::ConnectOpenActions()
{
    // The handler is captured by value because the connected lambda outlives this call; a
    // reference would dangle at the first click.
    const auto on = [this](const char* name, auto handler) {
        connect(FActions.value(QLatin1String(name)), &QAction::triggered, this,
                [handler] { CatchAndShow(handler); });
    };
    on("actOpen", [this] { actOpenExecute(); });
    on("actOpenDefine", [this] { OpenSelected(omDefine, true); });
    on("actOpenSource", [this] { OpenSelected(omSource, true); });
    on("actOpenData", [this] { OpenSelectedData(0); });
    on("actOpenDataTop", [this] { actOpenDataTopExecute(); });
    on("actExec", [this] { actExecExecute(); });
    for (const char* name : {"actNew", "actNewTable", "actNewIndex", "actNewView", "actNewProc", "actNewFunc",
                             "actNewTrigger", "actNewConst"}) {
        QAction* action = FActions.value(QLatin1String(name));
        connect(action, &QAction::triggered, this, [this, action] { CatchAndShow([&] { actNewExecute(action); }); });
    }
}

// NodeImage is compared with the object type constants, so for a type node the image index has to
// equal the type the node lists.
void TfrmObject::UpdateOpenActions(int NodeImage, bool TypeNode)
{
    // A command is offered once the window it opens is part of the program.
    const auto opens = [](int type) { return FindObjectWindowClass(ObjectWindowClassName(type)) != nullptr; };
    bool anyOpens = false, tableOrView = false, routine = false;
    for (int i = 0, n = lstObject->topLevelItemCount(); i < n; ++i) {
        const QTreeWidgetItem* row = lstObject->topLevelItem(i);
        if (!row->isSelected())
            continue;
        const int type = ObjectItem(row).ObjectType;
        anyOpens = anyOpens || opens(type);
        // The data commands need a single suitable row, not a uniform selection: a table next to
        // an index is enough.
        tableOrView = tableOrView || ((type == otTable || type == otView) && opens(type));
        routine = routine || type == otProcedure || type == otFunction;
    }
    const bool selected = SelectedRowCount(lstObject) > 0;
    const auto enable = [this](const char* name, bool on) { FActions.value(QLatin1String(name))->setEnabled(on); };
    enable("actOpen", anyOpens);
    enable("actOpenDefine", anyOpens);
    enable("actOpenSource", anyOpens);
    enable("actOpenData", tableOrView);
    enable("actOpenDataTop", tableOrView);
    enable("actExec", routine && FindObjectWindowClass(QStringLiteral("TfrmExecProc")));
    enable("actNewTable", opens(otTable));
    enable("actNewIndex", opens(otIndex));
    enable("actNewView", opens(otView));
    enable("actNewProc", !FIsTiDB && opens(otProcedure));
    enable("actNewFunc", !FIsTiDB && opens(otFunction));
    enable("actNewTrigger", !FIsTiDB && opens(otTrigger));
    enable("actNewConst", selected && opens(otConstraint));
    // The three types refused here are those whose own actNew commands are disabled above, so the
    // general command cannot get round that rule.
    const bool tidbRefuses = FIsTiDB && (NodeImage == otProcedure || NodeImage == otFunction || NodeImage == otTrigger);
    enable("actNew", TypeNode && opens(NodeImage) && !tidbRefuses);
}
