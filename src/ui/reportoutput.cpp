#include "ui/reportoutput.h"

#include "core/imainwindow.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>

QString JoinedLines(QString Text)
{
    return Text.replace(QLatin1String("\r\n"), QLatin1String(" "));
}

QString ChooseWorkbookFile(QWidget* Parent, const QString& BaseName)
{
    const QString ext = QStringLiteral(".xlsx");
    const QString defaultName = UniqueFileName(G_Option.ExcelDir + BaseName + ext);
    QFileDialog dialog(Parent, QStringLiteral("名前を付けて保存"), G_Option.ExcelDir);
    dialog.setObjectName(QStringLiteral("dlgSave"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("Excelファイル(*.xlsx)"), QStringLiteral("すべてのファイル(*.*)")});
    dialog.selectFile(QFileInfo(defaultName).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    QString fileName = dialog.selectedFiles().first();
    if (!HasKnownFileExtension(fileName))
        fileName += ext;
    if (QFileInfo(fileName).completeBaseName().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("ファイル名を入力して下さい。"), MB_ICONWARNING | MB_OK);
        return {};
    }
    return fileName;
}

void ReportWorkbookWritten(const QString& FileName, const QString& Error, const QString& Done)
{
    if (!Error.isEmpty()) {
        MsgBox(QFileInfo(FileName).fileName() + QStringLiteral(" の保存に失敗しました。\r\n(") + Error + u')',
               MB_ICONERROR | MB_OK);
        return;
    }
    MsgBox(Done, MB_ICONINFORMATION | MB_OK);
    G_Option.ExcelDir = QFileInfo(FileName).absolutePath() + u'/';
}

bool CopyRowsToClipboard(int RowCount, const std::function<QStringList(int)>& Row)
{
    bool comma = G_Option.PasteColumn == 1;
    if (G_Option.PasteDialog) {
        const int answer = MsgBoxWithChecks(QStringLiteral("結果をクリップボードにコピーしますか？"),
                                            MB_YESNO | MB_ICONQUESTION,
                                            {{QStringLiteral("カンマ区切りにする(非チェック時はタブ区切り)"), &comma}});
        if (answer != IDYES)
            return false;
    }
    G_Option.PasteColumn = comma ? 1 : 0;
    const QChar separator = comma ? u',' : u'\t';
    QApplication::clipboard()->clear();
    QString text;
    bool interrupted = false;
    int copied = 0;
    for (int r = 0; r < RowCount; ++r) {
        if (EscapePressed()) {
            interrupted = true;
            break;
        }
        if (MainWindow())
            MainWindow()->SetLoopMessage(r + 1, RowCount);
        QStringList cells = Row(r);
        for (QString& cell : cells)
            cell = JoinedLines(cell);
        text += cells.join(separator) + QStringLiteral("\r\n");
        ++copied;
    }
    QApplication::clipboard()->setText(text);
    // A stopped copy leaves only the first rows on the clipboard: saying it is done would hide that.
    const QString done = interrupted ? QStringLiteral("出力を中断しました。%1 件を出力済みです。").arg(copied)
                                     : QStringLiteral("クリップボードに出力しました。");
    if (G_Option.PasteCompDialog || interrupted) {
        MsgBox(done, (interrupted ? MB_ICONWARNING : MB_ICONINFORMATION) | MB_OK);
        if (MainWindow())
            MainWindow()->SetDefMessage();
    } else if (MainWindow()) {
        MainWindow()->SetStatusPanelText(2, done);
    }
    return true;
}
