// The table window's compile, validation, printing and file save.
#include "connections/fddlexec.h"
#include "connections/fddlpreview.h"
#include "connections/fobject.h"
#include "core/typedname.h"
#include "core/vlconst.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "editors/common/servertext.h"
#include "editors/table/ftable.h"
#include "editors/table/recreatesource.h"
#include "editors/table/rstorage.h"
#include "editors/table/tableddl.h"
#include "editors/table/tablerecreate.h"
#include "editors/table/writergate.h"
#include "sqlexec/fmemoframe.h"
#include "ui/fprint.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTabWidget>

#include <utility>

namespace {

// How long a re-creation waits for the writes under way to commit before it holds the others
// back; a transaction left open that long is the user's to end first.
constexpr int C_WRITER_GATE_WAIT_SECONDS = 30;

// Types whose length the server cannot default.
const QStringList& NeedLengthTypes()
{
    static const QStringList list = {"char", "nchar", "varchar", "nvarchar", "varbinary"};
    return list;
}

}  // namespace

void TfrmTable::ValidateColumns()
{
    const auto fail = [this](const QString& message, int col, int row) {
        MsgBox(message, MB_ICONWARNING);
        grdColumn->setFocus();
        if (row > 0)
            grdColumn->FocusCell(col, row);
        throw EAbort();
    };
    // A name typed with blanks around it (" nc") or a character that shows as nothing is kept by
    // the server as typed, or refused for a trailing blank: the user says which, before the
    // other checks see the name. Names read from the server stay.
    for (int r = 1; r < grdColumn->RowCount(); ++r) {
        if (grdColumn->IsNull(colName, r))
            continue;
        QString name = grdColumn->Cells(colName, r);
        if (Ordinal(r) != 0 && name == SavedCell(colName, r))
            continue;
        if (UndisguisedName(name) == name)
            continue;
        grdColumn->FocusCell(colName, r);
        if (!ConfirmTypedName(QStringLiteral("列名"), name)) {
            grdColumn->setFocus();
            throw EAbort();
        }
        grdColumn->SetCells(colName, r, name);
    }
    bool anyName = false;
    for (int r = 1; r < grdColumn->RowCount(); ++r) {
        const bool noName = grdColumn->IsNull(colName, r);
        if (noName) {
            for (int c = colType; c <= colDefault; ++c)
                if (!grdColumn->IsNull(c, r))
                    fail(QStringLiteral("列の名前を指定して下さい。"), colName, r);
            continue;
        }
        anyName = true;
        if (grdColumn->IsNull(colType, r))
            fail(QStringLiteral("列の型を指定して下さい。"), colType, r);
        if (grdColumn->IsNull(colLength, r) && IsInStringArray(grdColumn->Cells(colType, r), NeedLengthTypes()))
            fail(QStringLiteral("列の長さを指定して下さい。"), colLength, r);
    }
    if (!anyName)
        fail(QStringLiteral("項目列を１つ以上指定して下さい。"), colName, 0);
}

void TfrmTable::Compile(QObject* /*Sender*/)
{
    G_Option.flgCallFromTbl = true;
    struct Reset {
        ~Reset() { G_Option.flgCallFromTbl = false; }
    } reset;
    try {
        CompileBody();
    } catch (const EAbort&) {
        // The message, if any, has been shown.
    } catch (const std::exception& e) {
        ShowException(e);
    }
    UpdateActions();
}

void TfrmTable::CompileBody()
{
    DoExitActiveControl();
    if (IsNew() && !ConfirmTypedNameIn(QStringLiteral("テーブル名"), txtName))
        throw EAbort();
    if (TableName().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("名前を入力して下さい。"), MB_ICONWARNING);
        txtName->setFocus();
        throw EAbort();
    }
    if (Schema().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("データベース名を入力して下さい。"), MB_ICONWARNING);
        cmbDatabase->setFocus();
        throw EAbort();
    }
    QWidget* page = pagObject->currentWidget();
    if (page == tabGrant) {
        CompileGrant();
        return;
    }
    // A sequence's columns and options are the server's: its definition is changed by ALTER
    // SEQUENCE, which this window does not write.
    if (!IsNew() && fraStorage->ServerTable().Sequence) {
        MsgBox(QStringLiteral("%1 はシーケンス (SEQUENCE) で、このウィンドウでは変更できません。")
                   .arg(QuoteIdentifierIfNeeded(Schema()) + u'.' + QuoteIdentifierIfNeeded(TableName())),
               MB_ICONERROR);
        throw EAbort();
    }
    if (page == tabDefine)
        ValidateColumns();
    // A comment typed on the storage tab is applied whichever tab is active: checked as there.
    if ((page == tabStorage || fraStorage->CommentsChanged()) && !fraStorage->Check())
        throw EAbort();

    if (G_Option.DefaultAutoQuote) {
        for (int r = 1; r < grdColumn->RowCount(); ++r)
            if (NeedsAutoQuote(RowCells(r)))
                grdColumn->SetCells(colDefault, r, QuoteString(grdColumn->Cells(colDefault, r), BackslashEscapes()));
    }

    const bool gridPage = page == tabDefine || page == tabStorage;
    // Some edits can only be applied by creating the table again: the new table is built
    // beside the original and swapped in (tablerecreate.cpp), so that the table under its name
    // is whole whenever the run stops.
    bool recreate = !IsNew() && NeedsCreateScript();
    if (gridPage && NeedsCreateScript())
        RefuseUnreadConstraints();

    QStringList script;
    if (gridPage) {
        if (recreate) {
            // Built with the plan, under the new table's temporary name.
        } else if (NeedsCreateScript()) {
            BuildCreateScript(script);
        } else {
            BuildAlterScript(script);
        }
    } else if (page == tabSource) {
        const QString text = fraMemo->Editor()->text();
        // The text the window wrote, compiled untouched, would re-create the table from it: the
        // rows aside and the table rebuilt for nothing. It says so and sends nothing.
        if (!IsNew() && text == FShownSource) {
            MsgBox(QStringLiteral("変更箇所が見つかりませんでした。"), MB_ICONWARNING);
            return;
        }
        script = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        // An edit ALTER can make goes out as that ALTER, the difference from the text the window
        // wrote: the table stays where it is, rows and all.
        if (!IsNew()) {
            const std::optional<std::vector<QStringList>> alter =
                SourceEditAsAlter(SplitStatements(FShownSource.split(u'\n')), SplitStatements(script), Schema(), TableName(),
                                  {BackslashEscapes(), false});
            if (alter) {
                recreate = false;
                script.clear();
                for (const QStringList& statement : *alter)
                    script << statement << QStringLiteral(";");
            }
        }
    }
    const bool keepRows = recreate && G_Option.BackupData;
    const QString schema = Schema();
    const QString table = TableName();
    if (!(recreate && gridPage) && TrimWhite(script.join(QStringLiteral("\r\n"))).isEmpty()) {
        MsgBox(QStringLiteral("変更箇所が見つかりませんでした。"), MB_ICONINFORMATION);
        SetIsNew(false);
        fraDataTab->ClearShowFld();
        pagObjectChange();
        return;
    }
    TTableRecreation plan;
    if (recreate) {
        {
            // A re-created table must keep its engine, character set and partitions, so its
            // CREATE always carries the storage lines.
            const bool showStorage = std::exchange(G_Option.ShowStorageSource, G_Option.ShowStorageSource || gridPage);
            struct Restore {
                bool v;
                ~Restore() { G_Option.ShowStorageSource = v; }
            } restore{showStorage};
            BuildRecreation(plan, keepRows, page == tabSource ? &script : nullptr);
        }
        script = plan.Script();
    }
    // A definition read whole may hold characters the session's character set cannot carry:
    // sent, they would come back as "?". Nothing runs then.
    if (const QString refusal = UncarriedTextMessage(Owner()->dbsMain(), schema + u'.' + table, script); !refusal.isEmpty()) {
        MsgBox(refusal, MB_ICONERROR);
        throw EAbort();
    }
    if (recreate) {
        if (!keepRows) {
            if (MsgBox(QStringLiteral("テーブルを再作成する為、既存のデータは全て失われます。\r\n"
                                      "また、テーブルの作成に失敗しても、テーブルは削除されますのでご注意ください。\r\n"
                                      "処理を続行しますか？"),
                       MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2)
                != IDYES)
                throw EAbort();
        } else if (page == tabSource) {
            if (MsgBox(QStringLiteral("ソース修正時には、テーブルを再作成し、既存のデータを同じ名前の列へ複写します。\r\n"
                                      "元のテーブルは別テーブルに退避され、そのまま残ります。\r\n"
                                      "処理を続行しますか？"),
                       MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2)
                != IDYES)
                throw EAbort();
        }
    }
    if (!TfrmDDLPreview::ShowWindow(script, schema, table))
        return;
    TfrmObject* owner = Owner();
    // Writes of other sessions wait from before the copy until the new table is in place with
    // its keys and triggers, and then go to it.
    TWriterGate gate;
    if (recreate)
        HoldWriters(gate, plan, C_WRITER_GATE_WAIT_SECONDS);
    // Everything the run moves across, kept where a kill cannot take it before anything runs.
    if (recreate)
        WriteRecreationJournal(plan);
    if (!IsNew())
        owner->SaveBeforeSource(schema, table, ObjType(), QString());
    try {
        // A re-creation's statements depend on each other: it always stops at a failure. The
        // window stays open on a stop; its log then says where the table is.
        if (!TfrmDDLExec::ShowWindow(owner, script, false, recreate, {}, recreate ? WritersFreedLog(plan, script, gate) : nullptr)
            && recreate)
            RecreationStopped(plan, script);
    } catch (...) {
        gate.Release();
        TfrmDDLExec::WaitProc();
        throw;
    }
    gate.Release();
    TfrmDDLExec::WaitProc();
    const bool failed = CompileRunFailed();
    owner->SaveAfterSource(schema, table, ObjType(), QString());
    const bool finished = !recreate || FinishRecreation(plan, script, TfrmDDLExec::Pending());
    if (recreate && finished)
        QFile::remove(RecreationJournalPath());
    if (!finished && (!SessionOpen() || !TableExists(schema, table))) {
        // The table is gone, or the session is and nothing can be read: the rows are where the
        // message said, the edits stay in the window, and there is nothing to reload.
        return;
    }
    // A failed run leaves the edits in the window for the user to mend, and a page change or
    // close that asked for the compile waits; a stopped re-creation shows what it left.
    if (failed || !finished) {
        if (!finished)
            ShowRecreationJournal();
        return;
    }
    SetIsNew(false);
    fraDataTab->ClearShowFld();
    pagObjectChange();
}

void TfrmTable::RefuseUnreadConstraints()
{
    // A CREATE written from the tree would carry a check without its expression.
    for (int i = 0; i < lstConst->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = lstConst->topLevelItem(i);
        for (int j = 0; j < root->childCount(); ++j) {
            const auto* node = static_cast<const TvlTreeNode*>(root->child(j));
            const QStringList sub = node->SubItems();
            if (node->Data().toInt() == otConstraint && sub.value(0) == QLatin1String("CHECK") && sub.value(1).trimmed().isEmpty()) {
                MsgBox(QStringLiteral("制約 %1 の式を読み取れなかったため、テーブルを作成できません。")
                           .arg(QuoteIdentifierIfNeeded(node->text(0))),
                       MB_ICONERROR);
                throw EAbort();
            }
        }
    }
}

void TfrmTable::FillSource()
{
    QStringList lines;
    BuildCreateScript(lines);
    // The indexes follow the CREATE, so that the text makes the whole table wherever it runs.
    if (!FHidden && !IsNew() && Owner())
        lines << IndexSourceLines();
    TvlMemo* editor = fraMemo->Editor();
    FShownSource = lines.join(u'\n') + u'\n';
    editor->setText(FShownSource);
    editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    editor->setCursorPosition(0, 0);
}

void TfrmTable::actPrintExecute()
{
    CatchAndShow([this] { TfrmPrint::ShowWindow(Schema() + u'.' + TableName(), [this] { PrintDefinition(); }); });
}

void TfrmTable::actSaveExecute()
{
    CatchAndShow([this] {
        QFileDialog dialog(this, QStringLiteral("名前を付けて保存"), G_Option.FileDir);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters({QStringLiteral("SQLファイル(*.sql)"), QStringLiteral("すべてのファイル(*.*)")});
        dialog.selectFile(Schema() + u'.' + TableName() + QStringLiteral(".sql"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        QString name = dialog.selectedFiles().first();
        if (!HasKnownFileExtension(name))
            name += QStringLiteral(".sql");
        QStringList lines;
        BuildCreateScript(lines);
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EFileError(file.errorString() + QStringLiteral(": ") + name);
        const QByteArray bytes = GetTextEncoding().Encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        if (file.write(bytes) != bytes.size())
            throw EFileError(file.errorString() + QStringLiteral(": ") + name);
        file.close();
        MsgBox(QStringLiteral("スクリプトが出力されました。"), MB_ICONINFORMATION);
        G_Option.FileDir = QFileInfo(name).absolutePath() + u'/';
    });
}
