/*
 * Shows the print document page by page as a picture of the sheet, with a toolbar for paging and
 * zooming. The actions change FPage or FRate and call DrawPreview, which renders the sheet anew
 * and then lets UpdateActions enable the steps still possible. FPage counts from 1, while the
 * document's Pages takes an index from 0. ShowWindow swaps the main window for the dialog and
 * reports whether Print was chosen; the printing itself is left to the caller.
 */
#include "ui/fpreview.h"

#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/vlhelp.h"
#include "core/vloption.h"
#include "ui/vlprinter.h"
#include "ui/vlui.h"

#include <QAction>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QPixmap>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TfrmPreview::TfrmPreview(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("印刷プレビュー"));
    setWindowIcon(ImageIcon(100));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    SetHelpContext(this, 20500);
    BuildUi();
    resize(1080, 716);
}

void TfrmPreview::BuildUi()
{
    VL_ACTION(this, actPrint, QStringLiteral("印刷(&P)"), QStringLiteral("印刷|ダイアグラムを印刷します。"), 99);
    // The page arrows are those of the statement history: images 33 and 34 point the way a
    // column moves between two lists, right for "add", which would read backwards here.
    VL_ACTION(this, actPrevPage, QStringLiteral("前頁(&R)"), QStringLiteral("前頁|前のページを表示します。"), 30);
    VL_ACTION(this, actNextPage, QStringLiteral("次頁(&N)"), QStringLiteral("次頁|次のページを表示します。"), 31);
    VL_ACTION(this, actZoomUp, QStringLiteral("拡大(&U)"), QStringLiteral("拡大|印刷イメージを拡大します。"), 101);
    VL_ACTION(this, actZoomDown, QStringLiteral("縮小(&D)"), QStringLiteral("縮小|印刷イメージを縮小します。"), 102);
    VL_ACTION(this, actExit, QStringLiteral("終了(&X)"), QStringLiteral("終了|プレビュー画面を閉じます。"), 43);

    VL_NAMED(tolCmd, new QToolBar(this));
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (QAction* action : {actPrint, actPrevPage, actNextPage, actZoomUp, actZoomDown, actExit}) {
        tolCmd->addAction(action);
        // Tests and users find each button by its action's name.
        tolCmd->widgetForAction(action)->setObjectName(action->objectName());
    }
    VL_NAMED(scrPreview, new QScrollArea(this));
    scrPreview->setAlignment(Qt::AlignCenter);
    VL_NAMED(imgPreview, new QLabel);
    // The scroll area takes ownership of the label, which was created without a parent. The area
    // does not resize its widget by default, so the label keeps the size DrawPreview gives it.
    scrPreview->setWidget(imgPreview);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tolCmd);
    layout->addWidget(scrPreview, 1);

    connect(actPrint, &QAction::triggered, this, &QDialog::accept);
    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    connect(actNextPage, &QAction::triggered, this, [this] {
        if (PrintData() && FPage < PrintData()->PageCount()) {
            ++FPage;
            DrawPreview();
        }
    });
    connect(actPrevPage, &QAction::triggered, this, [this] {
        if (FPage > 1) {
            --FPage;
            DrawPreview();
        }
    });
    connect(actZoomUp, &QAction::triggered, this, [this] {
        if (FRate < 2) {
            // Multiples of 0.25 are exact in a double, so the steps 1.25, 1.5, 1.75 land precisely
            // on 2. A step such as 0.1 could miss the limits these comparisons rely on.
            FRate += 0.25;
            DrawPreview();
        }
    });
    connect(actZoomDown, &QAction::triggered, this, [this] {
        if (FRate > 0.5) {
            FRate -= 0.25;
            DrawPreview();
        }
    });
}

void TfrmPreview::showEvent(QShowEvent* e)
{
    // The button widths need setting once; later show events skip this.
    if (!FShown) {
        FShown = true;
        for (QAction* action : tolCmd->actions())
            if (QWidget* button = tolCmd->widgetForAction(action))
                button->setMinimumWidth(78);
    }
    QDialog::showEvent(e);
}

void TfrmPreview::UpdateActions()
{
    // Without a document the count is 0, so no next page is offered.
    const int pages = PrintData() ? PrintData()->PageCount() : 0;
    actNextPage->setEnabled(FPage < pages);
    actPrevPage->setEnabled(FPage > 1);
    actZoomUp->setEnabled(FRate < 2);
    actZoomDown->setEnabled(FRate > 0.5);
}

void TfrmPreview::DrawPreview()
{
    CatchAndShow([this] {
        // The old picture goes first, so a page that fails to draw does not leave the previous one
        // on show.
        imgPreview->clear();
        G_Printer.Refresh();
        const TvlPrintOption& option = G_PrintOption;
        // Measured in printer dots from the paper's edge: with an unprintable margin of 100 and a
        // chosen one of 236 the text starts at 236. PrintPages reaches the same spot by counting
        // 136 from the printable corner.
        const int left = std::max(G_Printer.LeftMargin(), G_Printer.MMToDPIX(option.MMLeftMargin));
        const int top = std::max(G_Printer.TopMargin(), G_Printer.MMToDPIY(option.MMTopMargin));
        const TSizeI paper = G_Printer.PaperSize();
        // The sheet lies at 50 and its shadow at 100, so the shadow ends at the paper size plus
        // 100 and a rim of 50 dots remains.
        const QSize dots(paper.Width + 150, paper.Height + 150);
        // Physical size: printer dots to millimetres, shown at the screen's logical resolution.
        const QSize physical(int(std::lround(dots.width() * double(logicalDpiX()) / G_Printer.DPI().width())),
                             int(std::lround(dots.height() * double(logicalDpiY()) / G_Printer.DPI().height())));
        // For example 4950 dots at 600 dpi make 792 pixels on a 96 dpi screen, and 990 at a rate
        // of 1.25. The minimum of 1 keeps the pixmap from being empty.
        const QSize shown(std::max(1, int(std::lround(physical.width() * FRate))),
                          std::max(1, int(std::lround(physical.height() * FRate))));
        QPixmap picture(shown);
        picture.fill(QColor(0xC0, 0xC0, 0xC0));
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // From here on all coordinates are printer dots, so DrawPage works the same as on paper.
        painter.scale(double(shown.width()) / dots.width(), double(shown.height()) / dots.height());
        painter.fillRect(QRect(100, 100, paper.Width, paper.Height), QColor(0x80, 0x80, 0x80));
        // A pen of width 0 is cosmetic: the border stays one pixel wide at every zoom.
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(Qt::white);
        painter.drawRect(QRect(50, 50, paper.Width, paper.Height));
        painter.setBrush(Qt::NoBrush);
        // Without a document, or with FPage outside it, the sheet stays white. The added 50 is the
        // sheet's own offset in the picture.
        if (PrintData() && FPage >= 1 && FPage <= PrintData()->PageCount())
            DrawPage(painter, QPointF(left + 50, top + 50), PrintData()->Pages(FPage - 1));
        // The painter has to let go of the pixmap before the label shares it.
        painter.end();
        imgPreview->setPixmap(picture);
        imgPreview->resize(picture.size());
    });
    UpdateActions();
}

bool TfrmPreview::ShowWindow()
{
    IMainWindow* main = MainWindow();
    QWidget* mainWidget = main ? main->Widget() : nullptr;
    TfrmPreview preview(mainWidget);
    preview.FPage = 1;
    preview.FRate = 1.0;
    preview.DrawPreview();
    // The destructor brings the main window back on every way out, an exception included. It holds
    // null if that window was not visible before, so a hidden one stays hidden. Being declared
    // after the dialog, it runs before the dialog is destroyed.
    struct ShowMain {
        QWidget* Window;
        ~ShowMain()
        {
            if (Window)
                Window->show();
        }
    } showMain{mainWidget && mainWidget->isVisible() ? mainWidget : nullptr};
    if (mainWidget) {
        // Geometry and state are read before the main window is hidden, so the preview opens in
        // its place, maximized if it was.
        preview.setGeometry(mainWidget->geometry());
        preview.setWindowState(mainWidget->windowState());
        mainWidget->hide();
    }
    return preview.exec() == QDialog::Accepted;
}
