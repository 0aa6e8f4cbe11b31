/*
 * Keeps one platform printer with its geometry in dots and millimetres, and records a print
 * document page by page for later playback through any painter. Changing the printer or its
 * orientation touches only the QPrinter; the cached sizes follow at the next Refresh, and the unit
 * conversions rest on the resolution cached there. A document runs BeginDoc, drawing through
 * Canvas with NewPage between pages, then EndDoc, after which Pages hands out the recordings for
 * DrawPage. Each page takes its resolution from G_Printer when it is opened.
 */
#include "ui/vlprinter.h"

#include "core/vlmsg.h"
#include "ui/vlchklst.h"

#include <QCoreApplication>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <cmath>

TvlPrinter G_Printer;

static TvlPrintdata* s_printData = nullptr;

// The printer goes with the application: its print engine must not outlive the platform
// plugin that made it, as a static destructor after main() would let it.
static QPrinter* s_printerToDelete = nullptr;
static void DeletePrinter()
{
    delete s_printerToDelete;
    s_printerToDelete = nullptr;
}

QPrinter* TvlPrinter::Printer()
{
    if (!FPrinter) {
        FPrinter = new QPrinter(QPrinter::HighResolution);
        s_printerToDelete = FPrinter;
        qAddPostRoutine(DeletePrinter);
        const QStringList names = Printers();
        const QString current = QPrinterInfo::defaultPrinterName();
        // -1 equals no list index, so the selection below cannot be skipped as unchanged. A
        // default printer absent from the list gives indexOf -1, which max turns into entry 0;
        // Printers does not return an empty list, so that entry exists.
        FIndex = -1;
        SetPrinterIndex(std::max<int>(0, int(names.indexOf(current))));
    }
    return FPrinter;
}

QStringList TvlPrinter::Printers() const
{
    QStringList names = QPrinterInfo::availablePrinterNames();
    if (names.isEmpty())
        names << C_PDF_PRINTER_NAME;
    return names;
}

bool TvlPrinter::IsPdf()
{
    return Printer()->outputFormat() == QPrinter::PdfFormat;
}

int TvlPrinter::PrinterIndex()
{
    Printer();
    return FIndex;
}

void TvlPrinter::SetPrinterIndex(int Index)
{
    QPrinter* printer = FPrinter ? FPrinter : Printer();
    if (Index == FIndex)
        return;
    const QStringList names = Printers();
    if (Index < 0 || Index >= names.size())
        return;
    FIndex = Index;
    if (names[Index] == C_PDF_PRINTER_NAME) {
        printer->setOutputFormat(QPrinter::PdfFormat);
    } else {
        printer->setOutputFormat(QPrinter::NativeFormat);
        printer->setPrinterName(names[Index]);
    }
    SelectDefaults();
}

// A newly chosen printer starts from its own defaults, not from what the last one was set to.
void TvlPrinter::SelectDefaults()
{
    QPrinter* printer = FPrinter;
    QPageSize size(QPageSize::A4);
    if (printer->outputFormat() == QPrinter::NativeFormat) {
        const QPageSize own = QPrinterInfo(*printer).defaultPageSize();
        if (own.isValid())
            size = own;
    }
    // Size and orientation come before the margins, which are read back from the layout these
    // calls produce.
    printer->setPageSize(size);
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setCopyCount(1);
    printer->setFullPage(false);
    // The printable area is what the device can reach: its own unprintable margins, no more.
    printer->setPageMargins(printer->pageLayout().minimumMargins(), printer->pageLayout().units());
}

TPrinterOrientation TvlPrinter::Orientation()
{
    return Printer()->pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
}

void TvlPrinter::SetOrientation(TPrinterOrientation Value)
{
    Printer()->setPageOrientation(Value == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// Must run again after the printer, its paper or its orientation changes, since the getters return
// what was stored here. FDPI is set first because the millimetre values are computed from it.
void TvlPrinter::Refresh()
{
    QPrinter* printer = Printer();
    FDPI = QSize(printer->logicalDpiX(), printer->logicalDpiY());
    const QPageLayout layout = printer->pageLayout();
    const QRect full = layout.fullRectPixels(FDPI.width());
    const QRect paint = layout.paintRectPixels(FDPI.width());
    FPaperSize = {full.width(), full.height()};
    FPrintableSize = {paint.width(), paint.height()};
    FLeftMargin = paint.left() - full.left();
    FTopMargin = paint.top() - full.top();
    // The far margins are what remains, so both margins plus the printable size add up to the
    // paper exactly, without a rounding of their own.
    FRightMargin = FPaperSize.Width - FPrintableSize.Width - FLeftMargin;
    FBottomMargin = FPaperSize.Height - FPrintableSize.Height - FTopMargin;

    FMMPrintableSize = {DPIXToMM(FPrintableSize.Width), DPIYToMM(FPrintableSize.Height)};
    FMMPaperSize = {DPIXToMM(FPaperSize.Width), DPIYToMM(FPaperSize.Height)};
    FMMLeftMargin = DPIXToMM(FLeftMargin);
    FMMRightMargin = DPIXToMM(FRightMargin);
    FMMTopMargin = DPIYToMM(FTopMargin);
    FMMBottomMargin = DPIYToMM(FBottomMargin);

    // Qt's printers have no scaling of their own.
    FScaleFactor = 100;
    const double scale = FScaleFactor / 100.0;
    FScaledPrintableSize = {FMMPrintableSize.Width * scale, FMMPrintableSize.Height * scale};
    FScaledPaperSize = {FMMPaperSize.Width * scale, FMMPaperSize.Height * scale};
    FScaledLeftMargin = FMMLeftMargin * scale;
    FScaledTopMargin = FMMTopMargin * scale;
    FScaledRightMargin = FMMRightMargin * scale;
    FScaledBottomMargin = FMMBottomMargin * scale;

    if (printer->outputFormat() == QPrinter::PdfFormat) {
        FSupportColor = true;
        FSupportCopies = false;
        FSupportCollate = false;
    } else {
        FSupportColor = QPrinterInfo(*printer).supportedColorModes().contains(QPrinter::Color);
        FSupportCopies = printer->supportsMultipleCopies();
        // The print system collates whatever copies it makes itself.
        FSupportCollate = FSupportCopies;
    }
    // Qt does not tell a driver's copy limit; 999 is the dialog's own top either way.
    FMaxCopies = 999;
}

void TvlPrinter::BeginSetting()
{
    QPrinter* printer = Printer();
    PDev.Copies = printer->copyCount();
    PDev.Collate = printer->collateCopies();
}

void TvlPrinter::EndSetting()
{
    QPrinter* printer = Printer();
    printer->setCopyCount(std::max(1, PDev.Copies));
    printer->setCollateCopies(PDev.Collate);
}

int TvlPrinter::MMToDPIX(double MM) const
{
    return int(std::nearbyint(MM * FDPI.width() / 25.4));
}

int TvlPrinter::MMToDPIY(double MM) const
{
    return int(std::nearbyint(MM * FDPI.height() / 25.4));
}

double TvlPrinter::DPIXToMM(int Dots) const
{
    return FDPI.width() ? Dots / double(FDPI.width()) * 25.4 : 0.0;
}

double TvlPrinter::DPIYToMM(int Dots) const
{
    return FDPI.height() ? Dots / double(FDPI.height()) * 25.4 : 0.0;
}

// Reads the printer's live resolution rather than FDPI, so no Refresh is needed. With 96 dots per
// inch for the screen, a 600 dpi printer gives 6.25.
double TvlPrinter::ScreenToPrinterRate()
{
    return Printer()->logicalDpiY() / 96.0;
}

double TvlPrinter::PrinterToScreenRate()
{
    return 96.0 / Printer()->logicalDpiY();
}

int TvlPrinter::GetPrintableWidth(double LeftMM, double RightMM) const
{
    // On paper 5000 dots wide at 600 dpi, with unprintable margins of 100 and with 10 mm and 2 mm
    // asked for, the left takes 236 and the right stays at 100 instead of 47, leaving 4664.
    return FPaperSize.Width - std::max(FLeftMargin, MMToDPIX(LeftMM)) - std::max(FRightMargin, MMToDPIX(RightMM));
}

int TvlPrinter::GetPrintableHeight(double TopMM, double BottomMM) const
{
    return FPaperSize.Height - std::max(FTopMargin, MMToDPIY(TopMM)) - std::max(FBottomMargin, MMToDPIY(BottomMM));
}

QFont TvlPrinter::PrinterFont(const QString& Family, int Points) const
{
    // FDPI holds no resolution before the first Refresh, hence the 1200 in its place.
    const int dpi = FDPI.height() > 0 ? FDPI.height() : 1200;
    // The stored name is the one the settings keep ("ＭＳ ゴシック"): the face the editor shows
    // for it, or the printout falls back to some proportional font.
    QFont font(MapFontFamily(Family));
    // A point is 1/72 inch: 9 points at 600 dpi make 75 pixels. The lower bound is there because
    // QFont rejects a pixel size of 0.
    font.setPixelSize(std::max(1, int(std::lround(Points * dpi / 72.0))));
    return font;
}

// ---------------------------------------------------------------------------------------------

int TMetafileEx::metric(PaintDeviceMetric Metric) const
{
    // Only the resolution is overridden; without a positive printer value QPicture's own is
    // reported.
    switch (Metric) {
    case PdmDpiX:
    case PdmPhysicalDpiX:
        return FDPI.width() > 0 ? FDPI.width() : QPicture::metric(Metric);
    case PdmDpiY:
    case PdmPhysicalDpiY:
        return FDPI.height() > 0 ? FDPI.height() : QPicture::metric(Metric);
    default:
        return QPicture::metric(Metric);
    }
}

TvlPrintdataError::TvlPrintdataError(const QString& Message) : std::runtime_error(Message.toStdString()) {}

static const QString C_NOT_STARTED = QStringLiteral("印刷が開始されていません。");

TvlPrintdata::TvlPrintdata(QObject* Owner) : QObject(Owner) {}

TvlPrintdata::~TvlPrintdata()
{
    // The painter has to finish before the page it records into is destroyed, so the pages go
    // last.
    if (FCanvas)
        FCanvas->end();
    FCanvas.reset();
    FPages.clear();
    // Another document may have been registered since; its registration stays.
    if (s_printData == this)
        s_printData = nullptr;
}

void TvlPrintdata::BeginDoc()
{
    if (FPrinting)
        throw TvlPrintdataError(QStringLiteral("既に印刷が開始されています。"));
    FPages.clear();
    // NewPage throws unless this is set. FCanvas is null at this point, so the first page gets the
    // default font, not that of the last document.
    FPrinting = true;
    NewPage();
}

// The old painter is destroyed here, so a pointer from Canvas must be fetched again after each
// call.
void TvlPrintdata::NewPage()
{
    if (!FPrinting)
        throw TvlPrintdataError(C_NOT_STARTED);
    if (!G_Printer.DPI().isValid() || G_Printer.DPI().isEmpty())
        G_Printer.Refresh();
    // Each picture lives on the heap, so growth of FPages does not move it under its painter.
    FPages.push_back(std::make_unique<TMetafileEx>(G_Printer.DPI()));
    auto canvas = std::make_unique<QPainter>(FPages.back().get());
    // The new painter opens before the old one ends, because an ended painter no longer gives out
    // its settings.
    if (FCanvas) {
        canvas->setFont(FCanvas->font());
        canvas->setPen(FCanvas->pen());
        canvas->setBrush(FCanvas->brush());
        canvas->setCompositionMode(FCanvas->compositionMode());
        canvas->setLayoutDirection(FCanvas->layoutDirection());
        FCanvas->end();
    } else {
        canvas->setFont(G_Printer.PrinterFont(QFont().family(), 9));
    }
    FCanvas = std::move(canvas);
}

void TvlPrintdata::EndDoc()
{
    if (!FPrinting)
        throw TvlPrintdataError(C_NOT_STARTED);
    if (FCanvas)
        FCanvas->end();
    FCanvas.reset();
    FPrinting = false;
}

QPainter* TvlPrintdata::Canvas() const
{
    if (!FPrinting)
        throw TvlPrintdataError(C_NOT_STARTED);
    return FCanvas.get();
}

const QPicture& TvlPrintdata::Pages(int Index) const
{
    // The last page is still being recorded until EndDoc. The returned reference holds until the
    // next BeginDoc or the document's destruction.
    if (FPrinting)
        throw TvlPrintdataError(QStringLiteral("印刷が完了していません。"));
    if (Index < 0 || Index >= PageCount())
        throw EListError(Index);
    return *FPages[size_t(Index)];
}

void DrawPage(QPainter& Painter, const QPointF& Position, const QPicture& Page)
{
    const bool clipped = Painter.hasClipping();
    const QRegion region = clipped ? Painter.clipRegion() : QRegion();
    // Its destructor runs after Painter.restore has brought back the caller's transform, so the
    // region is set in the coordinates it was read in.
    struct Restore {
        QPainter& P;
        bool On;
        const QRegion& R;
        ~Restore()
        {
            if (On)
                P.setClipRegion(R);
        }
    } restore{Painter, clipped, region};
    Painter.setClipping(false);
    // QPicture plays its records scaled by the target's resolution over the default one, as if
    // they were in screen pixels; a page is in the target's own dots, so that scaling is undone.
    const QPaintDevice* device = Painter.device();
    // A bare QPicture gives the default resolution; Page itself may report the printer's through
    // its metric override. With 96 against a 600 dpi device the scale is 0.16, which cancels the
    // playback's 6.25.
    const QPicture plain;
    Painter.save();
    // Translating before scaling keeps Position in the painter's own units.
    Painter.translate(Position);
    Painter.scale(double(plain.logicalDpiX()) / device->logicalDpiX(), double(plain.logicalDpiY()) / device->logicalDpiY());
    Painter.drawPicture(QPointF(0, 0), Page);
    Painter.restore();
}

TvlPrintdata* PrintData()
{
    return s_printData;
}

void SetPrintData(TvlPrintdata* Document)
{
    s_printData = Document;
}
