/*
 * Writes Excel reports about the selected objects: an object list in one workbook, one workbook
 * per object, or one workbook with a sheet per object. SetReportList copies the host's report
 * items into mnuReport, and ReportClick reads the kind from the clicked item's Tag, asks for the
 * target and branches to the matching writer. The two per-object kinds share WalkReportObjects,
 * which keeps the counts that ShowReportCount displays. The object list instead joins the selected
 * rows with times and comments read by ReadCatalogTimes. G_Option.ExcelDir remembers the folder
 * used last.
 */
#include "connections/fobject.h"

#include "connections/objectcommands.h"
#include "connections/objectwindows.h"
#include "connections/selectionwalk.h"
#include "core/imainwindow.h"
#include "core/tabletypes.h"
#include "core/vlconst.h"
#include "core/vldoc.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "core/xlsobjectlist.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "platform/xlsxworkbook.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QTreeWidget>

namespace {

// The report kinds of a menu item's tag.
enum { rkObjectList = 0, rkFilePerObject = 1, rkSheetPerObject = 2 };

bool IsTableOrView(int ObjectType)
{
    return ObjectType == otTable || ObjectType == otView;
}

void ShowReportCount(const QString& RepName, const TReportCount& Count)
{
    // Plain success needs all three counts at zero, so one index among ten selected tables is
    // enough to bring up the detailed message.
    if (Count.Failed == 0 && Count.Skipped == 0 && Count.Unreached == 0) {
        MsgBox(RepName + QStringLiteral(" の出力が完了しました。"), MB_ICONINFORMATION);
        return;
    }
    // A run that skipped, failed or stopped says so: never plain success.
    MsgBox(QStringLiteral("%1\n出力: %2 件\nエラー: %3 件\n対象外: %4 件\n未処理: %5 件")
               .arg(RepName
                    + (Count.Unreached > 0 ? QStringLiteral(" の出力を中断しました。")
                                           : QStringLiteral(" の出力を終了しました。")))
               .arg(Count.Written)
               .arg(Count.Failed)
               .arg(Count.Skipped)
               .arg(Count.Unreached),
           MB_ICONINFORMATION);
}

// The save dialog of the reports written to one file; empty when cancelled or refused.
QString AskReportFile(QWidget* Parent, const QString& RepName, const QString& TemplateExt)
{
    // A macro template forces .xlsm, because a workbook holding macros cannot be opened under the
    // plain .xlsx extension. Otherwise the extension from the options applies, in lower case.
    const bool macro = TemplateExt == QLatin1String(".xlsm");
    const QString ext = macro ? TemplateExt : G_Option.ExcelExt.toLower();
    QFileDialog dialog(Parent, QStringLiteral("名前を付けて保存"), G_Option.ExcelDir);
    dialog.setObjectName(QStringLiteral("dlgSave"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({macro ? QStringLiteral("Excel ファイル マクロ有効(*.xlsm)")
                                 : QStringLiteral("Excelファイル(*%1)").arg(ext),
                           QStringLiteral("すべてのファイル(*.*)")});
    // The folder and report name are joined without a separator, so ExcelDir has to end in "/".
    // ReportClick keeps to this whenever it stores a folder.
    dialog.selectFile(QFileInfo(UniqueFileName(G_Option.ExcelDir + RepName)).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    QString fileName = dialog.selectedFiles().constFirst();
    // A typed "tables" becomes "tables.xlsx" when that is the chosen extension; a name with a
    // known extension is kept as it is.
    if (!HasKnownFileExtension(fileName))
        fileName += ext;
    // Tested after the extension is added, so an entry such as ".xlsx", which has nothing before
    // the dot, is caught as well.
    if (QFileInfo(fileName).completeBaseName().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("ファイル名を入力して下さい。"), MB_ICONWARNING);
        return QString();
    }
    return fileName;
}

// The folder picker of the one-workbook-per-object report: the folder with a trailing "/", or
// empty when cancelled.
QString AskReportFolder(QWidget* Parent)
{
    QFileDialog dialog(Parent);
    dialog.setObjectName(QStringLiteral("dlgFolder"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // The slash is added only when absent, because a root folder already ends in one.
    QString folder = dialog.selectedFiles().constFirst();
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

const TObjectWindowClass* ReportClass(int ObjectType)
{
    const TObjectWindowClass* cls = FindObjectWindowClass(ObjectWindowClassName(ObjectType));
    // Both functions are required, whichever kind of report is running. A type without them is an
    // error in the program's setup, hence logic_error.
    if (!cls || !cls->GetExcelFile || !cls->GetExcelSheet)
        throw std::logic_error("the definition workbooks of this object type are not part of this program");
    return cls;
}

}  // namespace

void TfrmObject::SetReportList()
{
    // Clearing first lets the method be called again without doubling the items. QMenu deletes the
    // actions it owns, and their connections go with them.
    mnuReport->clear();
    if (FHost) {
        for (const QAction* item : FHost->ReportItems()) {
            QAction* a = mnuReport->addAction(item->text());
            // The data holds the report name and Tag the report kind; ReportClick needs both and
            // reads them from this copy, not from the host's item.
            a->setData(item->data());
            a->setShortcut(item->shortcut());
            // The copied key works only while a widget holding the action has the focus. With a
            // wider context it could be ambiguous with the same key on the host's item.
            a->setShortcutContext(Qt::WidgetShortcut);
            a->setProperty("Tag", item->property("Tag"));
            connect(a, &QAction::triggered, this, [this, a] { CatchAndShow([this, a] { ReportClick(a); }); });
        }
    }
    UpdateReportMenu();
}

void TfrmObject::UpdateReportMenu()
{
    bool tableOrView = false;
    for (const QTreeWidgetItem* row : lstObject->selectedItems())
        tableOrView = tableOrView || IsTableOrView(ObjectItem(row).ObjectType);
    // An empty menu is disabled as well, which is the case when there is no host.
    mnuReport->setEnabled(!mnuReport->actions().isEmpty() && SelectedObjectCount() > 0);
    // The object list takes any object type, while the per-object reports need at least one table
    // or view. Other rows selected beside it are counted as skipped later.
    for (QAction* a : mnuReport->actions())
        a->setEnabled(a->property("Tag").toInt() == rkObjectList || tableOrView);
}

void TfrmObject::ReportClick(const QAction* Sender)
{
    if (!Sender || SelectedRowCount(lstObject) == 0)
        return;
    const QString repName = Sender->data().toString();
    const int kind = Sender->property("Tag").toInt();
    const QString templateExt = DefinitionTemplateExtension(repName, G_Option.ExcelExt);
    QString output;
    if (kind == rkFilePerObject)
        output = AskReportFolder(this);
    else
        output = AskReportFile(this, repName, templateExt);
    // Covers both a cancelled dialog and a refused file name; nothing has been written or stored
    // yet.
    if (output.isEmpty())
        return;

    if (kind == rkFilePerObject) {
        // An empty template extension means the template does not fix one, so the option decides.
        const QString ext = templateExt.isEmpty() ? G_Option.ExcelExt.toLower() : templateExt;
        const TReportCount count =
            WalkReportObjects([&](const TObjectItem& Item, const TObjectWindowClass& Class) {
                Class.GetExcelFile(*this, repName, Item.Database, Item.Name, output, ext);
            });
        // The folder is remembered even when some objects failed, and it already ends in "/" as
        // AskReportFolder returns it.
        G_Option.ExcelDir = output;
        ShowReportCount(repName, count);
    } else if (kind == rkSheetPerObject) {
        TReportCount count;
        // On false the user has already been told why, so no second message follows. Exceptions
        // pass on to the CatchAndShow around this method.
        if (!WriteReportSheets(repName, output, count))
            return;
        G_Option.ExcelDir = QFileInfo(output).absolutePath() + u'/';
        ShowReportCount(repName, count);
    } else {
        // This branch also takes any tag other than 1 and 2. Errors are shown inside the call, so
        // false only ends the command.
        if (!WriteObjectListReport(repName, output))
            return;
        G_Option.ExcelDir = QFileInfo(output).absolutePath() + u'/';
        MsgBox(repName + QStringLiteral(" の出力が完了しました。"), MB_ICONINFORMATION);
    }
}

// Calls Write for each table or view the walk reaches and sorts the rows into counts. With three
// tables, a view whose Write throws and an index selected, the result is Written 3, Failed 1,
// Skipped 1 and Unreached 0.
TReportCount TfrmObject::WalkReportObjects(
    const std::function<void(const TObjectItem& Item, const TObjectWindowClass& Class)>& Write)
{
    TReportCount count;
    // Declared before the walk and so destroyed after it: the list stays marked as busy until the
    // walk has ended.
    const TListCommand busy(this);
    TSelectionWalk walk(lstObject, FHost);
    const bool finished = walk.Pass(
        [&](QTreeWidgetItem* row) {
            const TObjectItem item = ObjectItem(row);
            if (!IsTableOrView(item.ObjectType)) {
                ++count.Skipped;
                return TWalkOutcome::Done;
            }
            // Looked up outside the try on purpose of the counts: a type without a report class is
            // not recorded as one object's failure but leaves the callback as an exception.
            const TObjectWindowClass* cls = ReportClass(item.ObjectType);
            try {
                Write(item, *cls);
                ++count.Written;
            } catch (const std::exception&) {
                // One object's failure does not stop the others; the closing message counts it.
                ++count.Failed;
            }
            return TWalkOutcome::Done;
        },
        true);
    if (!finished)
        count.Unreached = SelectedRowCount(lstObject);
    return count;
}

bool TfrmObject::WriteReportSheets(const QString& RepName, const QString& FileName, TReportCount& Count)
{
    // The definition and the template are opened before any row is walked, so a bad template ends
    // the report with the selection untouched.
    const TXlsDefinition definition = ReadXlsDefinition(RepName, TVLDocMissingVersion::Refused);
    platform::XlsxWorkbook book;
    QString error;
    bool opened = false;
    if (!OpenDefinitionTemplate(definition, FileName, book, &opened, &error))
        throw EFileError(error);
    // Success without an opened template is a valid result and means starting from an empty
    // workbook.
    if (!opened)
        book.createNew();

    QStringList names;
    for (int i = 0, n = lstObject->topLevelItemCount(); i < n; ++i) {
        const QTreeWidgetItem* row = lstObject->topLevelItem(i);
        const TObjectItem item = ObjectItem(row);
        // The same filter as in WalkReportObjects. The two must agree, since the names are later
        // handed out by position, one for each call of the callback.
        if (row->isSelected() && IsTableOrView(item.ObjectType))
            names << item.Database + u'.' + item.Name;
    }
    QStringList sheetNames;
    if (!UniqueSheetNames(names, &sheetNames)) {
        MsgBox(QStringLiteral("シート名を設定できませんでした。"), MB_ICONWARNING);
        return false;
    }

    // The template sheet stays last of the copies, each put in front of it, and goes at the end.
    const int firstForm = book.activeSheet();
    int form = firstForm;
    int next = 0;
    Count = WalkReportObjects([&](const TObjectItem& Item, const TObjectWindowClass& Class) {
        // next advances even when the copy fails, so the following object still gets its own name.
        // form advances only after a successful copy, because only then has the template sheet
        // moved.
        if (!book.copySheet(form, form, sheetNames.value(next++), &error))
            throw EFileError(error);
        // If the template sheet is at 3, the first copy takes 3 and pushes it to 4: sheet is 3 and
        // form becomes 4. After a second copy form is 5, which is the sheet deleted at the end.
        const int sheet = form++;
        book.setActiveSheet(sheet);
        Class.GetExcelSheet(*this, RepName, Item.Database, Item.Name, book, sheet);
    });
    if (form == firstForm) {
        // No sheet was made: there is no workbook to save.
        return true;
    }
    TWaitCursor wait;
    // The steps run in this order and stop at the first failure: the template sheet goes, the
    // target folder is created, and only then is the file written.
    if (!book.deleteSheet(form, &error) || !QDir().mkpath(QFileInfo(FileName).absolutePath())
        || !book.save(FileName, &error)) {
        MsgBox(QFileInfo(FileName).fileName() + QStringLiteral(" の保存に失敗しました。\r\n(") + error + u')',
               MB_ICONERROR);
        return false;
    }
    return true;
}

QHash<QString, TCatalogTimes> TfrmObject::ReadCatalogTimes(const QString& Schema, bool Tables, bool Routines)
{
    // One statement per schema and kind, the schema bound: an object is found by its upper-cased
    // name compared whole, so "_" and "%" in a name match nothing else.
    QHash<QString, TCatalogTimes> times;
    // A NULL column becomes an empty text; other values are decoded from raw bytes by the
    // connection.
    const auto text = [this](db::DataSet& ds, qsizetype row, int field) {
        return ds.isNull(row, field) ? QString() : FConnection->decode(ds.bytes(row, field));
    };
    const auto add = [&](const QString& Key, const QString& Created, const QString& Changed, const QString& Comment) {
        // A change time equal to the creation time is left blank, so the report shows one only for
        // objects altered since they were created.
        times.insert(Key, {Created, Changed == Created ? QString() : Changed, Comment});
    };
    // Each statement costs the server a walk over the schema (a fifth of a second for 5,000
    // tables): a kind with no selected object is not read.
    if (Tables) {
        db::DataSet& ds = OpenSQL(QStringLiteral("select table_name, table_type, create_time, update_time, table_comment"
                                                 " from information_schema.tables where table_schema = :TABLE_SCHEMA"),
                                  {Schema});
        // All rows are fetched before recordCount serves as the loop bound.
        ds.fetchAll();
        for (qsizetype r = 0; r < ds.recordCount(); ++r) {
            const QString type = text(ds, r, 1);
            int code = 0;
            if (IsTableType(type))
                code = otTable;
            else if (type == QLatin1String("VIEW"))
                code = otView;
            else
                continue;
            // The type code in front of the name keeps kinds apart, so a table and a procedure of
            // the same name do not overwrite each other. WriteObjectListReport has to build its
            // lookup key in exactly this form.
            add(QString::number(code) + u':' + text(ds, r, 0).toUpper(), text(ds, r, 2), text(ds, r, 3), text(ds, r, 4));
        }
    }
    if (Routines) {
        db::DataSet& ds = OpenSQL(QStringLiteral("select routine_name, routine_type, created, last_altered"
                                                 " from information_schema.routines where routine_schema = :ROUTINE_SCHEMA"),
                                  {Schema});
        ds.fetchAll();
        for (qsizetype r = 0; r < ds.recordCount(); ++r) {
            const QString type = text(ds, r, 1).toUpper();
            const int code = type == QLatin1String("PROCEDURE") ? otProcedure
                             : type == QLatin1String("FUNCTION") ? otFunction
                                                                 : 0;
            if (code != 0)
                add(QString::number(code) + u':' + text(ds, r, 0).toUpper(), text(ds, r, 2), text(ds, r, 3), QString());
        }
    }
    CloseSQL();
    return times;
}

bool TfrmObject::WriteObjectListReport(const QString& RepName, const QString& FileName)
{
    const TListCommand busy(this);
    TWaitCursor wait;
    // The numeric type is kept beside the entry because the entry holds only its display name,
    // while the catalog key needs the number.
    struct TSelected {
        TObjectListEntry Entry;
        int ObjectType;
    };
    QList<TSelected> selected;
    selected.reserve(lstObject->topLevelItemCount());
    {
        // Signals are blocked while the selection is copied and cleared, so slots connected to the
        // list do not run in between. The block ends with this scope, before the slow work starts.
        const QSignalBlocker blocker(lstObject);
        for (int i = 0, n = lstObject->topLevelItemCount(); i < n; ++i) {
            QTreeWidgetItem* row = lstObject->topLevelItem(i);
            if (!row->isSelected())
                continue;
            const TObjectItem item = ObjectItem(row);
            TSelected s;
            s.Entry.Type = ObjectTypeName(item.ObjectType);
            s.Entry.Schema = item.Database;
            s.Entry.Name = item.Name;
            s.ObjectType = item.ObjectType;
            selected.append(std::move(s));
        }
        // From here on the report works only on the copy in selected, not on the rows.
        lstObject->clearSelection();
    }
    struct TRestore {
        IMainWindow* Host;
        // Being a destructor, this resets the host's message on the success path and the error
        // path alike.
        ~TRestore()
        {
            if (Host)
                Host->SetDefMessage();
        }
    } restore{FHost};
    try {
        const TXlsDefinition definition = ReadXlsDefinition(RepName, TVLDocMissingVersion::Refused);
        // Which kinds each schema's selection holds: the catalog is read once per schema and kind.
        struct TKinds {
            bool Tables = false;
            bool Routines = false;
        };
        // Types other than tables, views and routines add nothing here, so a schema holding only
        // such rows is not queried. Two tables in schema A and a procedure in schema B lead to two
        // statements: tables for A and routines for B.
        QHash<QString, TKinds> kinds;
        for (const TSelected& s : selected) {
            if (s.ObjectType == otTable || s.ObjectType == otView)
                kinds[s.Entry.Schema].Tables = true;
            else if (s.ObjectType == otProcedure || s.ObjectType == otFunction)
                kinds[s.Entry.Schema].Routines = true;
        }
        QHash<QString, QHash<QString, TCatalogTimes>> catalog;
        for (auto k = kinds.cbegin(); k != kinds.cend(); ++k)
            catalog.insert(k.key(), ReadCatalogTimes(k.key(), k->Tables, k->Routines));
        QList<TObjectListEntry> entries;
        entries.reserve(selected.size());
        for (TSelected& s : selected) {
            const auto schema = catalog.constFind(s.Entry.Schema);
            if (schema != catalog.cend()) {
                const auto t = schema->constFind(QString::number(s.ObjectType) + u':' + s.Entry.Name.toUpper());
                // An object not found in the catalog stays in the report with empty times and
                // comment.
                if (t != schema->cend()) {
                    s.Entry.Created = t->Created;
                    s.Entry.Changed = t->Changed;
                    s.Entry.Comment = t->Comment;
                }
            }
            // The entry is moved out, so s must not be read after this; the entries keep the order
            // of the list rows.
            entries.append(std::move(s.Entry));
        }
        QString error;
        if (!WriteObjectListWorkbook(definition, GroupObjectListEntries(entries), FileName, &error))
            throw EFileError(QFileInfo(FileName).fileName() + QStringLiteral(" の保存に失敗しました。\r\n(") + error
                             + u')');
    } catch (const std::exception& e) {
        ShowException(e);
        // The error has been shown here, and false keeps ReportClick from announcing success or
        // storing the folder.
        return false;
    }
    return true;
}
