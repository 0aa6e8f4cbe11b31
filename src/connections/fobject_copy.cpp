#include "connections/fobject.h"

#include "connections/copyobjects.h"
#include "connections/fddlexec.h"
#include "connections/fddlpreview.h"
#include "connections/objectcommands.h"
#include "core/imainwindow.h"
#include "core/typedname.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "db/dataset.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QLineEdit>
#include <QValidator>

namespace {

constexpr int C_IMAGE_SERVER_NODE = 180;

// The search field while names are lower case: what is typed or pasted reads in lower case.
class TLowerCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& Input, int& /*Pos*/) const override
    {
        Input = Input.toLower();
        return Acceptable;
    }
};

// The script options the paste sets for its writers; the user's come back on every way out.
struct TScriptOptionScope {
    TScriptOption Saved = G_ScriptOption;
    TScriptOptionScope()
    {
        G_ScriptOption.Owner = 0;
        G_ScriptOption.Insert = false;
    }
    ~TScriptOptionScope() { G_ScriptOption = Saved; }
    TScriptOptionScope(const TScriptOptionScope&) = delete;
    TScriptOptionScope& operator=(const TScriptOptionScope&) = delete;
};

// A memory stream of script writers holds UTF-16LE text with CR LF line ends.
QStringList ScriptLines(const QByteArray& Bytes)
{
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData()), Bytes.size() / 2);
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

void TfrmObject::ConnectCopyActions()
{
    QAction* copy = FActions.value(QStringLiteral("actCopy"));
    QAction* paste = FActions.value(QStringLiteral("actPaste"));
    // Their keys are shown in the menu and reach them through the main window's copy and paste
    // commands: two enabled actions on one key would leave Qt to run neither.
    copy->setShortcutContext(Qt::WidgetShortcut);
    paste->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, [this] { CatchAndShow([this] { actCopyExecute(); }); });
    connect(paste, &QAction::triggered, this, [this] { CatchAndShow([this] { actPasteExecute(); }); });
}

void TfrmObject::UpdateCopyActions()
{
    QAction* copy = FActions.value(QStringLiteral("actCopy"));
    QAction* paste = FActions.value(QStringLiteral("actPaste"));
    copy->setEnabled(SelectedObjectCount() > 0);
    paste->setEnabled(!G_CopyObjectList.isEmpty());
    // The menu shows the main window's keys (the user may have changed them), except while the
    // search field has taken them away.
    if (!FHost || copy->shortcut().isEmpty())
        return;
    if (const QAction* mainCopy = FHost->FindAction(QStringLiteral("actEditCopy")))
        copy->setShortcut(mainCopy->shortcut());
    if (const QAction* mainPaste = FHost->FindAction(QStringLiteral("actEditPaste")))
        paste->setShortcut(mainPaste->shortcut());
}

TfrmObject::TListClipboard TfrmObject::ObjectListClipboard(const QWidget* Focus)
{
    TListClipboard commands;
    // While a caption is edited the focus is on its editor, whose own commands count.
    if (Focus != lstObject)
        return commands;
    if (SelectedObjectCount() > 0)
        commands.Copy = [this] { actCopyExecute(); };
    if (!G_CopyObjectList.isEmpty())
        commands.Paste = [this] { actPasteExecute(); };
    return commands;
}

void TfrmObject::cmbFindEnter()
{
    QLineEdit* edit = cmbFind->lineEdit();
    if (!G_Option.UseUpperName) {
        if (!dynamic_cast<const TLowerCaseValidator*>(edit->validator()))
            edit->setValidator(new TLowerCaseValidator(edit));
    } else if (const QValidator* lower = dynamic_cast<const TLowerCaseValidator*>(edit->validator())) {
        edit->setValidator(nullptr);
        delete lower;
    }
}

void TfrmObject::actCopyExecute()
{
    G_CopyObjectList.clear();
    QStringList captions;
    for (int i = 0; i < lstObject->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lstObject->topLevelItem(i);
        if (!row->isSelected())
            continue;
        const TObjectItem item = ObjectItem(row);
        G_CopyObjectList.append({item.Database, item.Name, item.ObjectType, item.ParentTable});
        captions << row->text(0);
    }
    QApplication::clipboard()->setText(captions.join(QStringLiteral("\r\n")));
    UpdateCopyActions();
}

QString TfrmObject::PasteTargetDatabase() const
{
    const QTreeWidgetItem* node = lstTree->currentItem();
    const int image = node ? node->data(0, Qt::UserRole + 1).toInt() : -1;
    if (image == otLoginDatabase || image == otDatabase)
        return node->text(0);
    if (!node || image == C_IMAGE_SERVER_NODE || G_Option.TreeSort == 1 || !node->parent())
        return FDatabase;
    return node->parent()->text(0);
}

void TfrmObject::actPasteExecute()
{
    const TScriptOptionScope options;
    // A connection window that closes while a dialog of the paste is open empties the list.
    const QList<TCopyObjectList> objects = G_CopyObjectList;
    bool pasteable = false;
    for (const TCopyObjectList& object : objects) {
        const int type = object.FObjectType;
        if (type == otIndex || type == otInvisibleIndex)
            continue;
        if (type == otConstraint && GetConstraintType(object.FDatabase, object.FObjectName) != QLatin1String("C"))
            continue;
        pasteable = true;

        TCopyRename rename;
        rename.ObjectType = type;
        rename.OldDatabase = object.FDatabase;
        rename.OldName = object.FObjectName;
        rename.NewDatabase = PasteTargetDatabase();
        rename.NewName = object.FObjectName;
        rename.TableName = object.FTableName;
        bool withIndexes = false;
        QStringList uniqueKeys;
        TvlCheckList checks;
        if (type == otTable) {
            withIndexes = rename.IncludeData = true;
            checks << TvlCheckItem{QStringLiteral("インデックスも含める"), &withIndexes}
                   << TvlCheckItem{QStringLiteral("テーブルデータも含める"), &rename.IncludeData};
        }
        // A name typed with blanks around it or an invisible character in it is asked about as
        // in the object windows; Cancel ends the paste as the name dialog's does.
        if (!InputDialog(C_APP_TITLE, QStringLiteral("新規オブジェクト名"), rename.NewName, checks)
            || !ConfirmTypedName(QStringLiteral("オブジェクト名"), rename.NewName) || rename.NewName.isEmpty())
            return;
        G_ScriptOption.Index = withIndexes;

        if (type == otTable && withIndexes) {
            // The first column of a catalog query on the copied table, in the query's order.
            const auto tableCatalog = [&](const QString& Sql) {
                QStringList names;
                db::DataSet& data = OpenSQL(Sql, {object.FDatabase, object.FObjectName});
                data.fetchAll();
                for (qsizetype r = 0; r < data.recordCount(); ++r)
                    names << data.value(r, 0).toString();
                CloseSQL();
                return names;
            };
            const QStringList indexes = tableCatalog(QStringLiteral(
                "select distinct index_name from information_schema.statistics "
                "where table_schema = :OWNER and table_name = :TABLENAME order by index_name"));
            for (const QString& index : indexes) {
                if (index == QLatin1String("PRIMARY"))
                    continue;
                QString newIndex = index;
                if (!InputDialog(C_APP_TITLE, QStringLiteral("新規インデックス名"), newIndex, {})
                    || !ConfirmTypedName(QStringLiteral("インデックス名"), newIndex) || newIndex.isEmpty())
                    return;
                rename.OldIndexNames << index;
                rename.NewIndexNames << newIndex;
            }
            // The table's script holds its indexes but not its unique keys, which are its
            // constraints: their scripts follow it, and take the names answered for them.
            uniqueKeys = tableCatalog(QStringLiteral(
                "select constraint_name from information_schema.table_constraints where table_schema = :OWNER "
                "and table_name = :TABLENAME and constraint_type = 'UNIQUE' order by constraint_name"));
        }

        // A fresh stream for each object: what one writer left never reaches the next script.
        QBuffer stream;
        stream.open(QIODevice::WriteOnly);
        OutputScript(type, object.FDatabase, object.FObjectName, stream, rename.NewDatabase, rename.NewName,
                     type == otConstraint ? object.FTableName : QString());
        for (const QString& key : std::as_const(uniqueKeys))
            OutputScript(otConstraint, object.FDatabase, key, stream, {}, {}, object.FObjectName);
        QStringList lines = ScriptLines(stream.data());
        if (lines.isEmpty() || !RewriteCopyScript(lines, rename))
            continue;
        try {
            if (TfrmDDLPreview::ShowWindow(lines, rename.NewDatabase, rename.NewName)) {
                TfrmDDLExec::ShowWindow(this, lines, false);
                TfrmDDLExec::WaitProc();
            }
        } catch (const std::exception&) {
            // The execution window has shown and logged its errors; the next object follows.
            TfrmDDLExec::WaitProc();
        }
    }
    if (!pasteable) {
        MsgBox(QStringLiteral("選択したオブジェクトはコピーできません。"), MB_ICONWARNING);
        return;
    }
    QEvent reload(WM_RELOAD);
    QCoreApplication::sendEvent(this, &reload);
}
