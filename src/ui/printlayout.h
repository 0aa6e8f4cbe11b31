#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QPainter;

/// One laid-out page: the text it holds (source lines joined by "\n") and that text's lines as
/// wrapped into the width, tabs kept.
struct TPrintPage {
    QString Text;
    QStringList Lines;
};

/// Lays source lines out into pages of a text area, as the print procedures print them: lines
/// joined one after another, wrapped at line-break opportunities (anywhere inside a word wider
/// than the area), blanks and tabs allowed past the right edge, tab stops every TabLength
/// widths of "x". A page is cut where the text reaches the bottom: after each source
/// line, when the text reaches or passes the height, the longest shorter beginning that does not
/// pass it is printed and the rest carried to the next page, without one leading CR and then one
/// leading LF. A source line added to an empty page starts it (so blank lines at the top of a
/// page fall away). A rest still taller than a page is cut again at once, and text where not one
/// character fits is printed as it stands, one page per source line, so the layout always ends.
///
/// Every character is measured once where it first lands on a page, so laying out is linear in
/// the length of the text. Units are those of Font (pixels of the device the pages are drawn on).
class TPrintTextLayout {
public:
    TPrintTextLayout(const QFont& Font, int Width, int Height, int TabLength);

    /// The height of one line, the unit of the page height.
    int LineHeight() const { return FLineHeight; }

    /// Adds the next source line; each page it completes goes to PageDone in order.
    void AddLine(const QString& Line, const std::function<void(TPrintPage&&)>& PageDone);
    /// Ends the source: the text left, if any, becomes the last page.
    void Finish(const std::function<void(TPrintPage&&)>& PageDone);

    /// Draws Page's lines from (0, 0) down with the layout's font and tab stops.
    void DrawPage(QPainter& Painter, const TPrintPage& Page) const;

    /// All pages of Source at once.
    static std::vector<TPrintPage> Paginate(const QStringList& Source, const QFont& Font, int Width, int Height,
                                            int TabLength);

private:
    struct TState {
        size_t Lines = 0;      // count of line starts in FLineStarts
        double X = 0;          // width of the last line so far
        qsizetype Break = -1;  // last break opportunity on the last line; -1 none
        double XAtBreak = 0;
    };

    double Advance(const QString& Text, qsizetype At, int Units) const;
    double TabStopAfter(double X) const;
    /// Lays the unit at FBuffer[At, At + Units) onto the last line.
    void Feed(qsizetype At, int Units);
    qsizetype Height() const { return qsizetype(FLineStarts.size()) * FLineHeight; }
    /// Hands out FBuffer[0, End) laid out as FLineStarts says, and keeps the rest.
    void CutPage(qsizetype End, const std::function<void(TPrintPage&&)>& PageDone);
    /// Lays out FBuffer from FFed on, cutting pages where it passes the height.
    void FeedRest(const std::function<void(TPrintPage&&)>& PageDone);
    void Restart();

    QFont FFont;
    QFontMetricsF FMetrics;
    int FWidth;
    int FHeight;
    int FLineHeight;
    int FAscent;
    double FTabWidth;
    mutable std::vector<double> FAdvance;  // per BMP character, -1 until measured

    QString FBuffer;
    std::vector<char> FBreakBefore;    // a line may break before FBuffer[i]
    std::vector<qsizetype> FLineStarts;
    TState FState;
    TState FBeforeLast;  // the state before the last unit fed
    qsizetype FFed = 0;
    bool FCutThisLine = false;
    bool FNoFit = false;
};
