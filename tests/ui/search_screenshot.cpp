// The dialogs "検索" and "置換" over an SQL editor whose hits are highlighted, for the
// screenshots in docs/. Not a test: run it under xvfb-run with the two output files as arguments.
#include "core/editorsettings.h"
#include "core/vlmsg.h"
#include "sqltext/vlkeyword.h"
#include "ui/fsearch.h"
#include "ui/vlmemo.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString outFind = QString::fromLocal8Bit(argv[1]);
    const QString outReplace = QString::fromLocal8Bit(argv[2]);
    QWidget window;
    window.setWindowTitle(QStringLiteral("SQL - sales"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* memo = new TvlMemo(&window);
    layout->addWidget(memo);
    LoadMySQLKeywords(G_EditorProp.ReserveWordList);
    memo->AssignEditorProp(G_EditorProp);
    memo->setText(QStringLiteral(
        "SELECT 受注.受注番号,\n"
        "\t顧客.顧客名,\n"
        "\tSUM(明細.数量 * 明細.単価) AS 合計金額\n"
        "FROM 受注\n"
        "  INNER JOIN 明細 ON 明細.受注番号 = 受注.受注番号\n"
        "  INNER JOIN 顧客 ON 顧客.顧客ID = 受注.顧客ID\n"
        "WHERE 受注.受注日 >= '2026-12-01'\n"
        "  AND 顧客.地域 = '東京'\n"
        "GROUP BY 受注.受注番号, 顧客.顧客名\n"
        "ORDER BY 合計金額 DESC;"));
    window.setGeometry(20, 20, 760, 420);
    window.show();
    memo->setFocus();
    memo->SetHitText(QStringLiteral("受注番号"));
    memo->SetSearchValue(QStringLiteral("受注番号"));
    memo->setCursorPosition(0, 0);
    memo->NextSearch();

    TfrmEditSearch find(&window);
    find.L_sSearchText = QStringLiteral("受注番号");
    find.move(200, 250);
    TfrmEditReplace replace(&window);
    replace.L_sSearchText = QStringLiteral("受注番号");
    replace.L_sReplaceText = QStringLiteral("注文番号");
    replace.move(200, 215);

    // Xvfb runs without a window manager, so no window has a frame: the caption bar of the
    // dialog is drawn here from the dialog's own title, over the grab of the screen.
    auto shoot = [&](const QString& Out, QDialog& Dialog) {
        const QRect area = window.frameGeometry().adjusted(-10, -10, 10, 10);
        QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        QPainter p(&shot);
        const QRect dialog = Dialog.geometry().translated(-area.topLeft());
        const int bar = 24;
        const QRect caption(dialog.left() - 1, dialog.top() - bar, dialog.width() + 2, bar);
        p.fillRect(caption, QColor(0x2B, 0x57, 0x9A));
        p.setPen(Qt::white);
        p.drawText(caption.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, Dialog.windowTitle());
        p.drawText(caption.adjusted(0, 0, -10, 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("×"));
        p.setPen(QColor(0x2B, 0x57, 0x9A));
        p.drawRect(dialog.adjusted(-1, -1, 0, 0));
        p.end();
        shot.save(Out);
    };
    find.show();
    QTimer::singleShot(600, &app, [&] {
        shoot(outFind, find);
        find.hide();
        replace.show();
        QTimer::singleShot(600, &app, [&] {
            shoot(outReplace, replace);
            app.quit();
        });
    });
    return app.exec();
}
