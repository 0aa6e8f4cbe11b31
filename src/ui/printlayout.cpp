/*
 * Breaks text into lines and pages for printing and draws the finished pages. AddLine appends a
 * source line to FBuffer and marks its break opportunities in FBreakBefore; FeedRest passes the
 * characters to Feed, which wraps them into FLineStarts, and takes back the one that makes the
 * page too high. CutPage then hands the page to the callback and leaves the rest to be laid out
 * anew. Finish has to follow the last AddLine to deliver what is left in the buffer. DrawPage
 * measures with the same Advance and tab stops as the wrapping.
 */
#include "ui/printlayout.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

// FAdvance has one slot for each 16-bit code unit; -1 marks a width not measured yet, which
// Advance fills on first use.
TPrintTextLayout::TPrintTextLayout(const QFont& Font, int Width, int Height, int TabLength)
    : FFont(Font), FMetrics(Font), FWidth(Width), FHeight(Height), FAdvance(0x10000, -1.0)
{
    const QFontMetrics metrics(Font);
    FLineHeight = std::max(1, metrics.lineSpacing());
    FAscent = metrics.ascent();
    // A tab length counts characters of the width of "x", as the classic text drawing did; a
    // CJK font's own average width is that of its full-width characters, twice as wide.
    FTabWidth = std::max(1.0, (TabLength > 0 ? TabLength : 8) * FMetrics.horizontalAdvance(QLatin1Char('x')));
}

double TPrintTextLayout::Advance(const QString& Text, qsizetype At, int Units) const
{
    if (Units == 2)
        return FMetrics.horizontalAdvance(Text.mid(At, 2));
    const char16_t c = Text[At].unicode();
    if (c == u'\r')
        return 0;
    double& known = FAdvance[c];
    if (known < 0)
        known = FMetrics.horizontalAdvance(QChar(c));
    return known;
}

double TPrintTextLayout::TabStopAfter(double X) const
{
    // The small addend lets an X a rounding error short of a stop count as on it: with stops every
    // 40, both 40 and 39.9999999999 go to 80.
    return (std::floor(X / FTabWidth + 1e-9) + 1) * FTabWidth;
}

static int UnitsAt(const QString& Text, qsizetype At)
{
    return Text[At].isHighSurrogate() && At + 1 < Text.size() && Text[At + 1].isLowSurrogate() ? 2 : 1;
}

void TPrintTextLayout::Feed(qsizetype At, int Units)
{
    const QChar c = FBuffer[At];
    if (FLineStarts.empty())
        FLineStarts.push_back(At);
    if (c == u'\n') {
        FLineStarts.push_back(At + 1);
        FState = TState{};
        FState.Lines = FLineStarts.size();
        return;
    }
    const qsizetype start = FLineStarts.back();
    if (FBreakBefore[size_t(At)] && At > start) {
        FState.Break = At;
        FState.XAtBreak = FState.X;
    }
    // Blanks do not wrap, so they may run past the right edge; the next visible character does.
    const bool blank = c == u' ' || c == u'\t';
    const double advance = c == u'\t' ? TabStopAfter(FState.X) - FState.X : Advance(FBuffer, At, Units);
    if (!blank && At > start && FState.X + advance > FWidth) {
        // With a width of 100, X at 95, the break at 70 and an advance of 10, the word has 25 so
        // far and fits: it moves down whole and X becomes 35.
        const double moved = FState.X - FState.XAtBreak;
        if (FState.Break > start && moved + advance <= FWidth) {
            FLineStarts.push_back(FState.Break);
            FState.X = moved + advance;
        } else {
            // No opportunity on the line, or the word alone is wider than the line: the word
            // starts a line of its own (when it can) and breaks where it reaches the edge.
            if (FState.Break > start)
                FLineStarts.push_back(FState.Break);
            FLineStarts.push_back(At);
            FState.X = advance;
        }
        FState.Break = -1;
    } else {
        FState.X += advance;
    }
    FState.Lines = FLineStarts.size();
}

void TPrintTextLayout::Restart()
{
    FLineStarts.clear();
    FState = TState{};
    FFed = 0;
}

void TPrintTextLayout::CutPage(qsizetype End, const std::function<void(TPrintPage&&)>& PageDone)
{
    TPrintPage page;
    page.Text = FBuffer.left(End);
    for (size_t k = 0; k < FLineStarts.size(); ++k) {
        const qsizetype s = FLineStarts[k];
        const qsizetype e = k + 1 < FLineStarts.size() ? FLineStarts[k + 1] : End;
        QString line = FBuffer.mid(s, e - s);
        if (line.endsWith(u'\n'))
            line.chop(1);
        page.Lines << line;
    }
    // FBreakBefore runs parallel to FBuffer, so each cut is made in both.
    FBuffer.remove(0, End);
    FBreakBefore.erase(FBreakBefore.begin(), FBreakBefore.begin() + End);
    // One "\r" and then one "\n" are dropped at the cut, so the line end there does not open the
    // next page with an empty line.
    for (const char16_t lead : {u'\r', u'\n'}) {
        if (!FBuffer.isEmpty() && FBuffer[0] == lead) {
            FBuffer.remove(0, 1);
            FBreakBefore.erase(FBreakBefore.begin());
        }
    }
    Restart();
    PageDone(std::move(page));
}

void TPrintTextLayout::FeedRest(const std::function<void(TPrintPage&&)>& PageDone)
{
    while (FFed < FBuffer.size()) {
        const int units = UnitsAt(FBuffer, FFed);
        const TState before = FState;
        Feed(FFed, units);
        if (!FNoFit && Height() > FHeight) {
            if (FFed == 0) {
                FNoFit = true;  // not one character fits: the page goes out as it stands
            } else {
                // Takes the last character back: the lines and the state return to those before
                // it, the page ends ahead of it, and since CutPage sets FFed to 0, the loop starts
                // again with that character.
                FLineStarts.resize(before.Lines);
                FState = before;
                FCutThisLine = true;
                CutPage(FFed, PageDone);
                continue;
            }
        }
        FBeforeLast = before;
        FFed += units;
    }
}

void TPrintTextLayout::AddLine(const QString& Line, const std::function<void(TPrintPage&&)>& PageDone)
{
    FCutThisLine = false;
    // The newline goes between lines, not after them, so an empty line adds nothing while the
    // buffer is empty.
    if (!FBuffer.isEmpty()) {
        FBuffer += u'\n';
        FBreakBefore.push_back(0);
    }
    const qsizetype base = FBuffer.size();
    FBuffer += Line;
    FBreakBefore.resize(size_t(FBuffer.size()), 0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, Line);
    // The finder counts from the start of Line, hence base. The ends of the line are left out,
    // since the newline breaks there.
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < Line.size(); at = finder.toNextBoundary())
        if (finder.boundaryReasons() & QTextBoundaryFinder::BreakOpportunity)
            FBreakBefore[size_t(base + at)] = 1;

    FeedRest(PageDone);
    if (FNoFit) {
        FNoFit = false;
        if (!FBuffer.isEmpty())
            CutPage(FBuffer.size(), PageDone);
        return;
    }
    if (!FCutThisLine && !FBuffer.isEmpty() && Height() >= FHeight) {
        // The text reaches the bottom exactly: its last character goes to the next page.
        const qsizetype last = FBuffer.size() - (FBuffer.size() > 1 && FBuffer.back().isLowSurrogate() &&
                                                         FBuffer[FBuffer.size() - 2].isHighSurrogate()
                                                     ? 2
                                                     : 1);
        // A single character stays where it is, as moving it would leave an empty page behind.
        if (last > 0) {
            FLineStarts.resize(FBeforeLast.Lines);
            FState = FBeforeLast;
            CutPage(last, PageDone);
            FeedRest(PageDone);
        }
    }
}

void TPrintTextLayout::Finish(const std::function<void(TPrintPage&&)>& PageDone)
{
    if (!FBuffer.isEmpty())
        CutPage(FBuffer.size(), PageDone);
}

void TPrintTextLayout::DrawPage(QPainter& Painter, const TPrintPage& Page) const
{
    Painter.setFont(FFont);
    for (qsizetype k = 0; k < Page.Lines.size(); ++k) {
        const QString& line = Page.Lines[k];
        const double y = double(k) * FLineHeight + FAscent;
        double x = 0;
        qsizetype from = 0;
        while (from <= line.size()) {
            qsizetype tab = line.indexOf(u'\t', from);
            const qsizetype end = tab < 0 ? line.size() : tab;
            if (end > from) {
                const QString part = line.mid(from, end - from);
                Painter.drawText(QPointF(x, y), part);
                for (qsizetype i = from; i < end;) {
                    const int units = UnitsAt(line, i);
                    // x advances by the widths the wrapping used, not by what drawText took up, so
                    // tab stops are reckoned as in Feed.
                    x += Advance(line, i, units);
                    i += units;
                }
            }
            if (tab < 0)
                break;
            x = TabStopAfter(x);
            from = tab + 1;
        }
    }
}

std::vector<TPrintPage> TPrintTextLayout::Paginate(const QStringList& Source, const QFont& Font, int Width,
                                                   int Height, int TabLength)
{
    std::vector<TPrintPage> pages;
    TPrintTextLayout layout(Font, Width, Height, TabLength);
    const auto done = [&pages](TPrintPage&& Page) { pages.push_back(std::move(Page)); };
    for (const QString& line : Source)
        layout.AddLine(line, done);
    // Without it the last page would be missing; an empty Source gives no page.
    layout.Finish(done);
    return pages;
}
