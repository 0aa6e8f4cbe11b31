/*
 * Keeps the report entries of two menus in step with the readable workbook definitions, runs a
 * chosen report through a save dialog, and turns cross-reference trees into sheet text. A menu
 * entry hands its definition name to a callback; the interactive run only obtains a file name and
 * leaves the writing to another callback, so failures travel as exceptions until they are shown
 * there. The definition is read again at each write, so nothing read for the menu is reused. The
 * export folder in G_Option is shared state: it seeds the dialog and changes only after a
 * successful write.
 */
#include "editors/common/definitionreport.h"

#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "editors/common/rcross.h"
#include "platform/xlsxworkbook.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QCollator>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QTreeWidget>

#include <algorithm>

// Property name that marks an action as a report entry, so that a rebuild removes those and leaves
// the menu's other actions alone.
static const char* const kReportEntry = "DefinitionReport";

void SetDefinitionReportList(QMenu* Menu, QMenu* Output, int Kind, bool IsNew,
                             const std::function<void(const QString& RepName)>& Click)
{
    for (QMenu* menu : {Menu, Output}) {
        // The loop runs over a copy of the action list, because deleting a QAction also takes it
        // out of its menu.
        const QList<QAction*> actions = menu->actions();
        for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
            if ((*it)->property(kReportEntry).toBool())
                delete *it;
        }
    }
    struct Entry {
        QString Name;
        int OutputType;
    };
    QList<Entry> entries;
    for (const QString& name : ListXlsDefinitions()) {
        try {
            const TXlsDefinition d = ReadXlsDefinition(name, TVLDocMissingVersion::Refused);
            if (d.Kind() == Kind)
                entries.append({name, d.OutputType});
        } catch (const std::exception&) {
            // A definition that cannot be read is no entry.
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The comparison is reversed (> 0) and addAction appends, so the last name in collation order
    // stands at the top of both menus.
    std::sort(entries.begin(), entries.end(),
              [&collator](const Entry& a, const Entry& b) { return collator.compare(a.Name, b.Name) > 0; });
    for (const Entry& e : entries) {
        for (QMenu* menu : {Menu, Output}) {
            // The caption is the name as it stands: "&" would otherwise mark an accelerator.
            QAction* item = menu->addAction(QString(e.Name).replace(QLatin1Char('&'), QLatin1String("&&")));
            item->setProperty(kReportEntry, true);
            // With OUTPUTTYPE 0 the tag is 1, so a report entry of that type differs from an
            // action without a Tag, which reads as 0.
            item->setProperty("Tag", e.OutputType + 1);
            item->setData(e.Name);
            item->setEnabled(menu == Output || !IsNew);
            // Click and the name are captured by value because the action outlives this call; the
            // name can't be taken from the caption, where "&" is doubled.
            QObject::connect(item, &QAction::triggered, item, [Click, name = e.Name] { Click(name); });
        }
    }
}

void RunDefinitionReport(QWidget* Parent, const QString& ObjectName,
                         const std::function<void(const QString& FileName)>& Write)
{
    // Workbooks are always written as .xlsx: no spreadsheet program writes the older format here.
    const QString ext = QStringLiteral(".xlsx");
    // The directory and the name are joined without a separator, so ExcelDir has to end in one.
    // Only the file name part is preselected below; the dialog gets its folder separately.
    const QString proposed = UniqueFileName(G_Option.ExcelDir + ObjectName + ext);
    QFileDialog dialog(Parent, QStringLiteral("名前を付けて保存"), G_Option.ExcelDir);
    dialog.setObjectName(QStringLiteral("dlgSave"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("Excelファイル(*.xlsx)"), QStringLiteral("すべてのファイル(*.*)")});
    dialog.selectFile(QFileInfo(proposed).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString fileName = dialog.selectedFiles().constFirst();
    if (!HasKnownFileExtension(fileName))
        fileName += ext;
    // A name that is only an extension, such as ".xlsx", has an empty base name, and one of blanks
    // is empty once trimmed. Either ends the run with the message, and the dialog isn't opened
    // again.
    if (QFileInfo(fileName).completeBaseName().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("ファイル名を入力して下さい。"), MB_ICONWARNING | MB_OK);
        return;
    }
    if (!CatchAndShow([&] { Write(fileName); }))
        return;
    MsgBox(QStringLiteral("ファイルが出力されました。"), MB_ICONINFORMATION | MB_OK);
    // absolutePath has no trailing slash below the root, so one is added for the next joined name:
    // "/work/out/a.xlsx" leaves "/work/out/".
    G_Option.ExcelDir = QFileInfo(fileName).absolutePath() + u'/';
}

void WriteDefinitionReport(const QString& RepName, const TDefinitionSheetData& Data, const QString& FileName)
{
    TWaitCursor wait;
    const TXlsDefinition definition = ReadXlsDefinition(RepName, TVLDocMissingVersion::Refused);
    QString error;
    // The writer reports failure by its return value; it becomes an exception here so that a
    // caller such as RunDefinitionReport skips its success message.
    if (!WriteDefinitionWorkbook(definition, Data, FileName, &error))
        throw EFileError(QFileInfo(FileName).fileName() + QStringLiteral(" の保存に失敗しました。\r\n(") + error + u')');
}

void FillDefinitionReportSheet(const QString& RepName, const TDefinitionSheetData& Data, platform::XlsxWorkbook& Book,
                               int Sheet)
{
    TWaitCursor wait;
    const TXlsDefinition definition = ReadXlsDefinition(RepName, TVLDocMissingVersion::Refused);
    QString error;
    if (!FillDefinitionSheet(Book, Sheet, definition, Data, &error))
        throw EFileError(error);
}

std::function<QString(bool Referenced)> DefinitionCrossText(TfraCross* Frame, const QString& Schema, const QString& Name)
{
    // Schema and Name are copied, but Frame is held as a bare pointer and must outlive the
    // returned function. Each call runs ShowData again, whichever direction is asked for.
    return [Frame, Schema, Name](bool Referenced) {
        try {
            Frame->ShowData(Schema, Name);
        } catch (const std::exception&) {
            // What was found before the failing query stays in the tree.
        }
        return CrossTreeText(Referenced ? Frame->ReferencedBy() : Frame->References());
    };
}

QString CrossTreeText(const QTreeWidget* Tree)
{
    QStringList lines;
    // Pre-order walk: a parent's line comes before its children's. A root A with child B gives
    // "A", then one full-width blank and "B". The std::function lets the lambda call itself.
    const std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* Node, int Level) {
        lines << QString(Level, QChar(0x3000)) + Node->text(0);
        for (int i = 0; i < Node->childCount(); ++i)
            walk(Node->child(i), Level + 1);
    };
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        walk(Tree->topLevelItem(i), 0);
    return lines.join(u'\n');
}
