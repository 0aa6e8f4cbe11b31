// The SQL editor with a Japanese sample and the dialog "文字列の編集", for the screenshots in
// docs/. Not a test: run it under xvfb-run with the two output files as arguments.
#include "core/editorsettings.h"
#include "sqltext/vlkeyword.h"
#include "core/vlmsg.h"
#include "support/control.h"
#include "ui/fmemo.h"
#include "ui/vlmemo.h"

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>

using testsupport::Control;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString outDialog = QString::fromLocal8Bit(argv[2]);
    QWidget window;
    window.setWindowTitle(QStringLiteral("SQL - sales"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* memo = new TvlMemo(&window);
    layout->addWidget(memo);
    LoadMySQLKeywords(G_EditorProp.ReserveWordList);
    // The full-width blank mark is off by default; shown here with the others.
    G_EditorProp.SemiSpaceMarkVisible = true;
    G_EditorProp.SemiSpaceMarkColor = 0x0000FF;
    memo->AssignEditorProp(G_EditorProp);
    memo->setText(QStringLiteral(
        "/* 受注明細の集計\n"
        "   2026年12月分 */\n"
        "SELECT 受注.受注番号,\n"
        "\t顧客.顧客名,  -- 全角の空白　を含む名前\n"
        "\tSUM(明細.数量 * 明細.単価) AS 合計金額\n"
        "FROM 受注\n"
        "  INNER JOIN 明細 ON 明細.受注番号 = 受注.受注番号\n"
        "  INNER JOIN 顧客 ON 顧客.顧客ID = 受注.顧客ID\n"
        "WHERE 受注.受注日 >= '2026-12-01'\n"
        "  AND 顧客.地域 = '東京'\n"
        "GROUP BY 受注.受注番号, 顧客.顧客名\n"
        "HAVING SUM(明細.数量) > 100\n"
        "ORDER BY 合計金額 DESC\n"
        "LIMIT 20;"));
    // Search hits, as the find commands show them.
    const QByteArray utf8 = memo->text().toUtf8();
    const QByteArray hit = QStringLiteral("合計金額").toUtf8();
    for (qsizetype at = utf8.indexOf(hit); at >= 0; at = utf8.indexOf(hit, at + 1))
        memo->MarkSearchHit(int(at), int(hit.size()));
    for (int row : {2, 8, 12}) {
        memo->setCursorPosition(row, 0);
        memo->SetRowMark();
    }
    window.resize(720, 400);
    window.show();
    memo->setFocus();
    memo->setCursorPosition(4, 6);

    TfrmMemo dialog;
    ApplyControlOptions(Control<TvlMemo>(&dialog, "txtComment"));
    Control<TvlMemo>(&dialog, "txtComment")->setText(QStringLiteral(
        "受注ごとの明細行。\n"
        "数量は０以上、単価は税抜き（円）。\n"
        "\t旧システムの値は　2025年3月に移行済み"));
    dialog.move(760, 40);
    dialog.show();
    QTimer::singleShot(500, &app, [&] {
        window.grab().save(out);
        dialog.grab().save(outDialog);
        app.quit();
    });
    return app.exec();
}
