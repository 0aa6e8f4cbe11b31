// The dialog "印刷" and the preview "印刷プレビュー" of a page of Japanese text, for the screenshots
// in docs/. Not a test: run it under xvfb-run with the two output files as arguments.
#include "core/vloption.h"
#include "ui/fpreview.h"
#include "ui/fprint.h"
#include "ui/vlprinter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

// Xvfb runs without a window manager, so no window has a frame: the caption bar is drawn here
// from the window's own title above its grab.
static void Shoot(QWidget* Window, const QString& Out)
{
    // The picture is one pixel wider than the body on each side and one taller below, plus the bar
    // on top: a body of 400 by 300 gives 402 by 325. The fill colour shows through there as frame
    // and caption.
    const QPixmap body = Window->grab();
    const int bar = 24;
    QPixmap shot(body.width() + 2, body.height() + bar + 1);
    shot.fill(QColor(0x2B, 0x57, 0x9A));
    QPainter p(&shot);
    p.drawPixmap(1, bar, body);
    p.setPen(Qt::white);
    const QRect caption(0, 0, shot.width(), bar);
    p.drawText(caption.adjusted(8, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, Window->windowTitle());
    p.drawText(caption.adjusted(0, 0, -10, 0), Qt::AlignVCenter | Qt::AlignRight, QStringLiteral("×"));
    // Painting has to end before the pixmap is saved.
    p.end();
    shot.save(Out);
}

// Returns 2 when an output name is missing, 0 when both windows were reached and shot, otherwise
// 1.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString outDialog = QString::fromLocal8Bit(argv[1]);
    const QString outPreview = QString::fromLocal8Bit(argv[2]);
    G_PrintOption.FontName = QStringLiteral("Noto Sans Mono CJK JP");
    G_PrintOption.FontSize = 10;
    G_PrintOption.MMLeftMargin = G_PrintOption.MMRightMargin = 20;
    G_PrintOption.MMTopMargin = G_PrintOption.MMBottomMargin = 20;
    // Registered by address, so it must outlive its use; SetPrintData(nullptr) withdraws it before
    // main returns.
    TvlPrintdata document;
    SetPrintData(&document);

    const QStringList source = {
        QStringLiteral("CREATE TABLE `受注` ("),
        QStringLiteral("\t`受注番号` int NOT NULL AUTO_INCREMENT COMMENT '受注ごとの通し番号',"),
        QStringLiteral("\t`顧客ID` int NOT NULL COMMENT '注文した顧客',"),
        QStringLiteral("\t`受注日` date NOT NULL,"),
        QStringLiteral("\t`状態` enum('受付','出荷済','キャンセル') NOT NULL DEFAULT '受付',"),
        QStringLiteral("\t`備考` varchar(400) DEFAULT NULL COMMENT '配送の指定、請求書の宛名、そのほか担当者への連絡事項を自由に書き込む欄。長い文は用紙の幅で折り返して印刷されます。',"),
        QStringLiteral("\tPRIMARY KEY (`受注番号`),"),
        QStringLiteral("\tKEY `顧客ID` (`顧客ID`),"),
        QStringLiteral("\tCONSTRAINT `受注_顧客` FOREIGN KEY (`顧客ID`) REFERENCES `顧客` (`顧客ID`)"),
        QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COMMENT='受注の見出し';"),
    };
    // 0 waits for the print dialog, 1 for the preview, 2 means both were shot. Checking it
    // together with the window type keeps a window from being shot twice.
    int step = 0;
    QTimer poll;
    poll.setInterval(300);
    // Started before ShowWindow, because that call keeps main busy while the dialog is open and
    // the timer then works from the dialog's event loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w)
            return;
        // Does nothing when the window has no button of that name.
        const auto click = [w](const char* Name) {
            if (auto* button = w->findChild<QAbstractButton*>(QString::fromLatin1(Name)))
                button->click();
        };
        if (step == 0 && qobject_cast<TfrmPrint*>(w)) {
            Shoot(w, outDialog);
            // Moves on before the click, so whatever the click opens already meets the next stage.
            step = 1;
            click("btnPreview");
        } else if (step == 1 && qobject_cast<TfrmPreview*>(w)) {
            Shoot(w, outPreview);
            step = 2;
            click("actExit");
        }
    });
    poll.start();
    // The callback supplies the print job: begin, the source text, end, in that order.
    TfrmPrint::ShowWindow(QStringLiteral("sales.受注"), [&] {
        TfrmPrint::BeginPrint();
        TfrmPrint::PrintSource(QStringLiteral("sales.受注"), source, true);
        TfrmPrint::EndPrint();
    });
    SetPrintData(nullptr);
    return step == 2 ? 0 : 1;
}
