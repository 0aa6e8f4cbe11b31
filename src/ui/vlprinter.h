#pragma once

#include "core/vloption.h"

#include <QObject>
#include <QPicture>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

class QFont;
class QPainter;
class QPrinter;

struct TSizeI {
    int Width = 0;
    int Height = 0;
};

struct TSizeD {
    double Width = 0;
    double Height = 0;
};

/// What BeginSetting hands out and EndSetting applies to the printer: the job's copies and
/// collation, the only parts of a printer's settings the print dialog changes.
struct TvlDeviceMode {
    int Copies = 1;
    bool Collate = false;
};

/// The caption of the printer entry that writes a PDF file; offered when no printer is installed.
inline const QString C_PDF_PRINTER_NAME = QStringLiteral("PDF ファイルへ出力");

/// The selected printer in printer dots and millimetres, over one QPrinter (the platform
/// printer, made at the first use, once a QGuiApplication exists, and deleted with it). Every
/// value is 0 until the first Refresh. Interface thread only; one instance, G_Printer.
class TvlPrinter {
public:
    TvlPrinter() = default;
    TvlPrinter(const TvlPrinter&) = delete;
    TvlPrinter& operator=(const TvlPrinter&) = delete;

    /// The platform printer. Its painter origin is the corner of the printable area.
    QPrinter* Printer();
    /// The installed printers' names, or only C_PDF_PRINTER_NAME when none is installed.
    QStringList Printers() const;
    bool IsPdf();

    /// Index into Printers(). Setting another index selects that printer with its default
    /// settings (page size, orientation, copies and collation back to the printer's own).
    int PrinterIndex();
    void SetPrinterIndex(int Index);
    TPrinterOrientation Orientation();
    void SetOrientation(TPrinterOrientation Value);

    void Refresh();
    /// Copies the printer's copies and collation into PDev; EndSetting applies PDev back.
    void BeginSetting();
    void EndSetting();
    TvlDeviceMode PDev;

    QSize DPI() const { return FDPI; }
    TSizeI PrintableSize() const { return FPrintableSize; }
    TSizeI PaperSize() const { return FPaperSize; }
    int LeftMargin() const { return FLeftMargin; }
    int TopMargin() const { return FTopMargin; }
    int RightMargin() const { return FRightMargin; }
    int BottomMargin() const { return FBottomMargin; }
    TSizeD MMPrintableSize() const { return FMMPrintableSize; }
    TSizeD MMPaperSize() const { return FMMPaperSize; }
    double MMLeftMargin() const { return FMMLeftMargin; }
    double MMTopMargin() const { return FMMTopMargin; }
    double MMRightMargin() const { return FMMRightMargin; }
    double MMBottomMargin() const { return FMMBottomMargin; }
    int ScaleFactor() const { return FScaleFactor; }
    TSizeD ScaledPrintableSize() const { return FScaledPrintableSize; }
    TSizeD ScaledPaperSize() const { return FScaledPaperSize; }
    double ScaledLeftMargin() const { return FScaledLeftMargin; }
    double ScaledTopMargin() const { return FScaledTopMargin; }
    double ScaledRightMargin() const { return FScaledRightMargin; }
    double ScaledBottomMargin() const { return FScaledBottomMargin; }
    bool SupportColor() const { return FSupportColor; }
    bool SupportCollate() const { return FSupportCollate; }
    bool SupportCopies() const { return FSupportCopies; }
    int MaxCopies() const { return FMaxCopies; }

    /// Millimetres to dots, rounded half to even.
    int MMToDPIX(double MM) const;
    int MMToDPIY(double MM) const;
    double DPIXToMM(int Dots) const;
    double DPIYToMM(int Dots) const;
    double ScreenToPrinterRate();
    double PrinterToScreenRate();
    /// The text width (height) in dots between the chosen margins, each at least the
    /// unprintable one. Negative when the margins are wider than the paper.
    int GetPrintableWidth(double LeftMM, double RightMM) const;
    int GetPrintableHeight(double TopMM, double BottomMM) const;

    /// A font of Points points at the printer's vertical resolution, sized in pixels so that it
    /// keeps its size in the printer-dot coordinates of a recorded page.
    QFont PrinterFont(const QString& Family, int Points) const;

private:
    void SelectDefaults();

    QPrinter* FPrinter = nullptr;
    int FIndex = -1;
    QSize FDPI;
    TSizeI FPrintableSize;
    TSizeI FPaperSize;
    int FLeftMargin = 0;
    int FTopMargin = 0;
    int FRightMargin = 0;
    int FBottomMargin = 0;
    TSizeD FMMPrintableSize;
    TSizeD FMMPaperSize;
    double FMMLeftMargin = 0;
    double FMMTopMargin = 0;
    double FMMRightMargin = 0;
    double FMMBottomMargin = 0;
    int FScaleFactor = 0;
    TSizeD FScaledPrintableSize;
    TSizeD FScaledPaperSize;
    double FScaledLeftMargin = 0;
    double FScaledTopMargin = 0;
    double FScaledRightMargin = 0;
    double FScaledBottomMargin = 0;
    bool FSupportColor = false;
    bool FSupportCollate = false;
    bool FSupportCopies = false;
    int FMaxCopies = 0;
};

extern TvlPrinter G_Printer;

/// A recorded page. It reports the printer's resolution as its own, so that fonts and text are
/// measured and laid out while recording as they will be on the printer.
class TMetafileEx : public QPicture {
public:
    explicit TMetafileEx(QSize DPI) : FDPI(DPI) {}

protected:
    int metric(PaintDeviceMetric Metric) const override;

private:
    QSize FDPI;
};

/// Misuse of the print document (a document begun twice, drawing outside one, reading pages
/// of an unfinished one).
class TvlPrintdataError : public std::runtime_error {
public:
    explicit TvlPrintdataError(const QString& Message);
};

/// The print document: pages recorded once as QPictures in printer dots (the printable text
/// area of a page starts at (0, 0); a header above it has negative ordinates), then played any
/// number of times into the preview and onto the printer. The program's one document is the
/// main window's prtData (PrintData()). Interface thread only.
class TvlPrintdata : public QObject {
    Q_OBJECT
public:
    explicit TvlPrintdata(QObject* Owner = nullptr);
    ~TvlPrintdata() override;

    /// Drops the pages of the last document and opens its first page.
    void BeginDoc();
    /// Closes the current page and opens the next one, which takes the current page's font,
    /// pen and brush.
    void NewPage();
    void EndDoc();
    /// The painter of the current page; owned by the document.
    QPainter* Canvas() const;
    int PageCount() const { return int(FPages.size()); }
    /// Page Index (0-based) of a finished document; EListError outside the pages.
    const QPicture& Pages(int Index) const;
    bool Printing() const { return FPrinting; }

private:
    bool FPrinting = false;
    std::vector<std::unique_ptr<TMetafileEx>> FPages;
    std::unique_ptr<QPainter> FCanvas;
};

/// Plays Page onto Painter at Position with clipping off for the playback, so that the header
/// and footer outside the text area survive a clipped painter; the clip is restored afterwards.
void DrawPage(QPainter& Painter, const QPointF& Position, const QPicture& Page);

/// The main window's print document; null before one is registered.
TvlPrintdata* PrintData();
void SetPrintData(TvlPrintdata* Document);
