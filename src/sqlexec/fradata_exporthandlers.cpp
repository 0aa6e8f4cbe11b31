// The frame's three export buttons: ask, refresh, export every record, report.
#include "sqlexec/fradata.h"

#include "core/imainwindow.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/query.h"
#include "sqlexec/fcsvsql.h"
#include "sqlexec/fradata_export.h"
#include "sqlexec/fxlssql.h"
#include "ui/vlctrls.h"
#include "ui/vlradiogroup.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace {
// The wait cursor and the loop status text for the life of an export.
class TExportScope {
public:
    // Qt keeps override cursors on a stack, so the constructor's push and the destructor's pop
    // must stay paired. As the destructor runs on each way out of a handler, an early return or an
    // exception cannot leave the wait cursor behind.
    TExportScope() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TExportScope()
    {
        QApplication::restoreOverrideCursor();
        if (RestoreStatus && MainWindow())
            MainWindow()->SetDefMessage();
    }
    // While true, the scope's end puts the default status message back. A handler that wants its
    // closing text to stay in the status bar sets this to false.
    bool RestoreStatus = true;
};
}  // namespace

// The callbacks capture nothing and look up MainWindow() at each call, so they do not depend on
// the frame or on a main window that still exists.
static TExportProgress StatusBarProgress()
{
    TExportProgress p;
    p.Step = [](qsizetype Done, qsizetype Total) {
        if (MainWindow())
            MainWindow()->SetLoopMessage(int(Done), int(Total));
    };
    p.Cancelled = [] { return EscapePressed(); };
    return p;
}

static QString SaveFailedText(const QString& FileName)
{
    return QFileInfo(FileName).fileName()
        + QStringLiteral(" の保存に失敗しました。次のいずれかの理由が考えられます。\r\n"
                         "・ファイル名またはパスが存在しません。\r\n"
                         "・ファイルが他のプログラムによって使用されています。\r\n"
                         "・権限が不足しています。");
}

// An export's closing text, and below it what the result held when the memory budget cut it.
static QString WithNote(const QString& Text, const QString& Note)
{
    return Note.isEmpty() ? Text : Text + QStringLiteral("\r\n") + Note;
}

// Gives true only when an open result with at least one field is there to export. With Asked false
// and a result already open, nothing runs again. After false the caller must return without
// touching a member, because the frame itself may have been destroyed during the reload.
bool TfraData::RefreshForExport(bool Asked)
{
    if (Asked || !Active()) {
        QPointer<TfraData> self(this);
        // The SQL window builds its further result frames anew when it runs: the frame that
        // asked may be gone after the owner's reload.
        if (!FOwner->ReloadData(this) && self && !FSQL.isEmpty()) {
            // Reached when the owner did not reload for this frame: the frame runs its own
            // statement again. The test of self stands before FSQL in the condition because FSQL
            // belongs to the frame that may be gone.
            Prepare();
            Open();
        }
        if (!self) {
            MsgBox(QStringLiteral("結果の表示が閉じられたため、出力を中止しました。"), MB_ICONWARNING | MB_OK);
            return false;
        }
    }
    // Active() is tested first, so the field count is asked only of an open result.
    if (!Active() || FData->fieldCount() == 0) {
        MsgBox(QStringLiteral("SQL が結果を返しませんでした。"), MB_ICONWARNING | MB_OK);
        return false;
    }
    return true;
}

// The lambda captures the owner's pointer, not the frame. Where the owner has no table it returns
// an empty text, and ExportTitles then falls back to the display name.
QStringList TfraData::ExportTitleTexts(int Mode) const
{
    IDataFrameOwner* owner = FOwner;
    return ExportTitles(*FData, TTitleMode(Mode), [owner](const QString& Name) {
        return owner->IsTableOwner() ? owner->ColumnComment(Name) : QString();
    });
}

void TfraData::btnCSVClick()
{
    if (!Active())
        return;
    QString fileName;
    bool refresh = false;
    TCSVOptions options;
    int titleIndex = 0;
    {
        // The dialog lives in its own block and its answers are copied out. It is a stack object
        // with this frame as parent, so it must be gone before RefreshForExport, which can destroy
        // the frame and with it any child still attached.
        TfrmCSVSQL dialog(this);
        dialog.txtSaveFile->setText(UniqueFileName(G_Option.CSVDir + FTableName + QStringLiteral(".csv")));
        dialog.chkRefresh->setEnabled(true);
        if (dialog.exec() != QDialog::Accepted)
            return;
        fileName = dialog.txtSaveFile->text();
        refresh = dialog.chkRefresh->isChecked();
        options.CRLF = dialog.cmbLineBreak->currentIndex() == 0;
        titleIndex = dialog.rdoTitleIndex->ItemIndex();
        options.Quotation = dialog.rdoQuotation->ItemIndex();
    }
    if (!RefreshForExport(refresh))
        return;
    // Encoding and titles are taken after the refresh: running the statement again may give other
    // fields, and titles read earlier would not match them.
    options.Encoding = GetTextEncoding().Code();
    options.Titles = ExportTitleTexts(titleIndex);
    TExportScope scope;
    TExportResult result;
    try {
        result = WriteCSV(*FData, fileName, options, StatusBarProgress());
    } catch (const EFileError&) {
        MsgBox(SaveFailedText(fileName), MB_ICONERROR | MB_OK);
        return;
    } catch (const db::DatabaseError& e) {
        // The rows stopped coming part way: no file claims to hold the result.
        MsgBox(QStringLiteral("結果の読み込みに失敗したため、CSVを出力できませんでした。\r\n") + e.message(),
               MB_ICONERROR | MB_OK);
        return;
    }
    // Asked only after the write, since WriteCSV itself still reads rows into the data set. A
    // non-empty text turns the closing message into a warning even when the user did not stop the
    // export.
    const QString cut = DroppedRowsText(*FData, true);
    if (result.Interrupted || !cut.isEmpty())
        MsgBox(WithNote(result.Interrupted ? ExportInterruptedText(result.Records) : QStringLiteral("CSVを出力しました。"), cut),
               MB_ICONWARNING | MB_OK);
    else
        MsgBox(QStringLiteral("CSVを出力しました。"), MB_ICONINFORMATION | MB_OK);
}

// Copies the open result without running the statement again. The paste options give the starting
// values of the two check boxes, or decide alone when the question is switched off.
void TfraData::btnCopyClick()
{
    if (!Active())
        return;
    bool comma = G_Option.PasteColumn == 1;
    bool titles = G_Option.PasteTitle == tmColumnName || G_Option.PasteTitle == tmComment;
    if (G_Option.PasteDialog) {
        const int answer = MsgBoxWithChecks(
            QStringLiteral("結果をクリップボードにコピーしますか？"), MB_YESNO | MB_ICONQUESTION,
            {{QStringLiteral("見出しを出力する"), &titles},
             {QStringLiteral("カンマ区切りにする(非チェック時はタブ区切り)"), &comma}});
        if (answer != IDYES)
            return;
    }
    TExportScope scope;
    // Without a completion dialog the closing text goes to the status bar, and the scope's end
    // must not overwrite it. Each path that shows a box instead sets this back to true.
    scope.RestoreStatus = G_Option.PasteCompDialog;
    // The separator choice is kept for the next copy, but only after a yes. The titles box is not
    // written back.
    G_Option.PasteColumn = comma ? 1 : 0;
    const QChar separator = comma ? u',' : u'\t';
    // Ticking the titles box while the option stands for no titles gives column names; comments
    // are used only when the option says tmComment.
    const QStringList titleTexts = titles ? ExportTitleTexts(G_Option.PasteTitle == tmComment ? tmComment : tmColumnName)
                                          : QStringList();
    TExportResult result;
    QString text;
    try {
        text = ClipboardExportText(*FData, separator, titleTexts, StatusBarProgress(), &result);
    } catch (const db::DatabaseError& e) {
        // The rows stopped coming part way (a lost session, a server error): nothing claims to
        // be the result.
        scope.RestoreStatus = true;
        MsgBox(e.message(), MB_ICONERROR | MB_OK);
        return;
    }
    // A database error has returned before this point, so the clipboard then keeps its former
    // content. A stopped export does get here, with the records written so far.
    QApplication::clipboard()->setText(text);
    const QString cut = DroppedRowsText(*FData, true);
    const QString done = result.Interrupted ? ExportInterruptedText(result.Records)
                                            : QStringLiteral("クリップボードに出力しました。");
    if (G_Option.PasteCompDialog || result.Interrupted || !cut.isEmpty()) {
        scope.RestoreStatus = true;
        MsgBox(WithNote(done, cut), (result.Interrupted || !cut.isEmpty() ? MB_ICONWARNING : MB_ICONINFORMATION) | MB_OK);
    } else if (MainWindow()) {
        MainWindow()->SetStatusPanelText(2, done);
    }
}

void TfraData::btnExcelClick()
{
    if (!Active())
        return;
    QString fileName = UniqueFileName(G_Option.ExcelDir + FTableName + QStringLiteral(".xlsx"));
    TXlsxOptions options;
    QString formFile;
    bool refresh = G_Option.ExcelRefresh;
    int titleMode = int(G_Option.ExcelTitle);
    if (G_Option.ExcelDialog) {
        QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("名前を付けて保存"), fileName,
                                                      QStringLiteral("Excelファイル(*.xlsx);;すべてのファイル(*.*)"));
        if (chosen.isEmpty())
            return;
        // A name without a known extension gets .xlsx before the check below. An input of blanks
        // alone thus becomes a name with a blank base, which the trimmed test refuses.
        if (!HasKnownFileExtension(chosen))
            chosen += QStringLiteral(".xlsx");
        if (QFileInfo(chosen).completeBaseName().trimmed().isEmpty()) {
            MsgBox(QStringLiteral("ファイル名を入力して下さい。"), MB_ICONWARNING | MB_OK);
            return;
        }
        fileName = chosen;
    } else {
        TfrmXlsSQL dialog(this);
        dialog.txtSaveFile->setText(fileName);
        dialog.chkRefresh->setEnabled(Active());
        if (dialog.exec() != QDialog::Accepted)
            return;
        fileName = dialog.txtSaveFile->text();
        options.SheetName = dialog.txtSheet->text();
        formFile = dialog.txtFormFile->text();
        options.StartCol = dialog.cmbColumn->currentIndex();
        // The dialog counts rows from 1 and the export from 0: row 1 becomes StartRow 0.
        options.StartRow = dialog.txtRow->ValueInt() - 1;
        // Read again once the dialog has closed, so that a change to these options while it was
        // open takes effect.
        refresh = G_Option.ExcelRefresh;
        titleMode = int(G_Option.ExcelTitle);
    }
    options.Horizontal = G_Option.ExcelMode == 1;
    options.NumbersAsText = G_Option.ExcelExportAsString;
    options.FormFile = formFile;
    if (!RefreshForExport(refresh))
        return;
    qsizetype rows = 0;
    if (options.Horizontal) {
        // Records as columns: the sheet is held whole until it is saved (at most 16,384 records),
        // so the rows are read first and counted by the server before anything is written.
        try {
            FData->fetchKept();
        } catch (const db::DatabaseError& e) {
            MsgBox(e.message(), MB_ICONERROR | MB_OK);
            return;
        }
        try {
            // The statement becomes a derived table, which MySQL accepts only with an alias, hence
            // the t. One that cannot stand in a subquery, such as SHOW, fails here; rows stays 0
            // and the check below relies on the records held.
            db::Query count(FOwner->DataConnection(),
                            QStringLiteral("SELECT COUNT(*) FROM (") + FSQL.trimmed() + QStringLiteral(") t"));
            const std::unique_ptr<db::DataSet> d = count.open(db::FetchOptions());
            if (d && d->recordCount() > 0)
                rows = d->value(0, 0).toLongLong();
        } catch (const db::DatabaseError&) {
            rows = 0;
        }
    }
    options.Titles = ExportTitleTexts(titleMode);
    TExportScope scope;
    const QString tooWide = QStringLiteral("Excelの最大列数を超えているため、出力できません。");
    // The fields, and records as columns, are checked before anything is written.
    if (!XlsxFits(options.Horizontal ? std::max(rows, FData->recordCount()) : 0, FData->fieldCount(), options)) {
        MsgBox(tooWide, MB_ICONWARNING | MB_OK);
        return;
    }
    // Records as rows stream into the sheet as they come; one past its last row gives the
    // workbook up (WriteXlsx), so the file is never a part of the result under the name of the whole.
    QString error;
    TExportResult result;
    try {
        result = WriteXlsx(*FData, fileName, options, StatusBarProgress(), &error);
    } catch (const db::DatabaseError& e) {
        MsgBox(QStringLiteral("結果の読み込みに失敗したため、Excelファイルを出力できませんでした。\r\n") + e.message(),
               MB_ICONERROR | MB_OK);
        return;
    }
    // Overflow and the error text are looked at before any success message, because WriteXlsx
    // reports both by its return values and not by an exception.
    if (result.Overflow) {
        MsgBox(options.Horizontal ? tooWide : QStringLiteral("Excelの最大行数を超えているため、出力できません。"),
               MB_ICONWARNING | MB_OK);
        return;
    }
    if (!error.isEmpty()) {
        MsgBox(SaveFailedText(fileName) + QStringLiteral("\r\n(") + error + u')', MB_ICONERROR | MB_OK);
        return;
    }
    QString text = result.Interrupted ? ExportInterruptedText(result.Records) : QStringLiteral("ファイルに出力しました。");
    if (result.CutValues > 0)
        text += QStringLiteral("\r\n%1 個の値は 32767 文字を超えたため、先頭の 32767 文字だけを出力しました。").arg(result.CutValues);
    const QString cut = DroppedRowsText(*FData, true);
    MsgBox(WithNote(text, cut), (result.Interrupted || result.CutValues > 0 || !cut.isEmpty() ? MB_ICONWARNING : MB_ICONINFORMATION) | MB_OK);
}
