// The table window's compile, validation, printing and file save.
#include "connections/fddlexec.h"
#include "connections/fddlpreview.h"
#include "connections/fobject.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "editors/table/ftable.h"
#include "editors/table/rstorage.h"
#include "editors/table/tableddl.h"
#include "sqlexec/fmemoframe.h"
#include "ui/fprint.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTabWidget>

namespace {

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
    if (page == tabDefine)
        ValidateColumns();
    else if (page == tabStorage && !fraStorage->Check())
        throw EAbort();

    if (G_Option.DefaultAutoQuote) {
        for (int r = 1; r < grdColumn->RowCount(); ++r)
            if (NeedsAutoQuote(RowCells(r)))
                grdColumn->SetCells(colDefault, r, QuoteString(grdColumn->Cells(colDefault, r)));
    }

    // Applying these edits means dropping and re-creating the table with its rows, indexes,
    // triggers, foreign keys and grants. Until that path exists nothing runs: an ALTER cannot
    // express them, and a plain drop and create would lose the data.
    if (!IsNew() && NeedsCreateScript()) {
        MsgBox(QStringLiteral("この変更（列の移動、途中への列の追加、列の削除、ソースや領域情報の変更など）には"
                              "テーブルの再作成が必要です。\r\n再作成にはまだ対応していないため、何も実行しませんでした。"),
               MB_ICONWARNING);
        throw EAbort();
    }

    QStringList script;
    if (page == tabDefine || page == tabStorage) {
        if (NeedsCreateScript())
            BuildCreateScript(script);
        else
            BuildAlterScript(script);
    }
    const QString schema = Schema();
    const QString table = TableName();
    if (TrimWhite(script.join(QStringLiteral("\r\n"))).isEmpty()) {
        MsgBox(QStringLiteral("変更箇所が見つかりませんでした。"), MB_ICONINFORMATION);
        SetIsNew(false);
        TabChanged();
        return;
    }
    if (!TfrmDDLPreview::ShowWindow(script, schema, table))
        return;
    TfrmObject* owner = Owner();
    if (!IsNew())
        owner->SaveBeforeSource(schema, table, ObjType(), QString());
    try {
        TfrmDDLExec::ShowWindow(owner, script, false);
    } catch (...) {
        TfrmDDLExec::WaitProc();
        throw;
    }
    TfrmDDLExec::WaitProc();
    owner->SaveAfterSource(schema, table, ObjType(), QString());
    SetIsNew(false);
    TabChanged();
}

void TfrmTable::FillSource()
{
    QStringList lines;
    BuildCreateScript(lines);
    TvlMemo* editor = fraMemo->Editor();
    editor->setText(lines.join(u'\n') + u'\n');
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
