#include "ui/vlmemo.h"

#include "core/imainwindow.h"
#include "core/vlcolor.h"
#include "core/vlmsg.h"
#include "core/vlstrutil.h"
#include "ui/vlcodeassist.h"
#include "ui/vlsqllexer.h"
#include "ui/vlui.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

using Sci = QsciScintillaBase;

// Margins: line numbers, then the row marks beside them; both make up the line-number bar.
static constexpr int C_MARGIN_NUMBER = 0;
static constexpr int C_MARGIN_MARKS = 1;
static constexpr int C_ROW_MARK_MASK = 0x3FF;   // marks 0..9
// Indicators of the search hits: the background box and the text colour.
static constexpr int C_INDIC_HIT = 8;
static constexpr int C_INDIC_HIT_TEXT = 9;
static constexpr int C_BAR_MARGIN = 2;   // pixels left and right of the numbers
static constexpr int C_BAR_DIGITS = 4;

static const char16_t C_DELIMITERS[] = u" ()%;.,+-<>{}[]\"'`\r\n\t";

static QColor ColorOr(int Color, const QColor& Fallback)
{
    return Color == clNoColor ? Fallback : ColorToQColor(Color);
}

// ---------------------------------------------------------------------------------------------
// The column ruler above the text, and the top margin below it.

class TvlMemoRuler : public QWidget {
public:
    explicit TvlMemoRuler(TvlMemo* Memo) : QWidget(Memo), FMemo(Memo)
    {
        setObjectName(QStringLiteral("Ruler"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    int RulerHeight() const
    {
        return FMemo->FProp.RulerVisible ? fontMetrics().height() + 6 : 0;
    }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TvlMemo* FMemo;
};

void TvlMemoRuler::paintEvent(QPaintEvent*)
{
    const TvlMemoProp& prop = FMemo->FProp;
    QPainter p(this);
    const int rulerH = RulerHeight();
    const QColor paper = ColorOr(prop.Color, Qt::white);
    p.fillRect(rect(), paper);
    const int barWidth = FMemo->marginWidth(C_MARGIN_NUMBER) + FMemo->marginWidth(C_MARGIN_MARKS);
    const QColor barBack = ColorOr(prop.LeftbarBkColor, palette().color(QPalette::Button));
    if (barWidth > 0)
        p.fillRect(QRect(0, 0, barWidth, height()), barBack);
    if (rulerH <= 0)
        return;
    const QColor back = ColorOr(prop.RulerBkColor, palette().color(QPalette::Button));
    const QColor fore = ColorOr(prop.RulerColor, Qt::black);
    p.fillRect(QRect(0, 0, width(), rulerH), back);
    p.setPen(fore);
    p.drawLine(0, rulerH - 1, width(), rulerH - 1);
    p.setClipRect(QRect(barWidth, 0, width() - barWidth, rulerH));

    const int cw = FMemo->ColumnWidth();
    const int x0 = FMemo->TextLeft();
    if (cw <= 0)
        return;
    const int range = prop.RulerGaugeRange > 0 ? prop.RulerGaugeRange : 10;
    const int half = range % 2 == 0 ? range / 2 : 0;
    const int firstCol = std::max(0, (barWidth - x0) / cw - 1);
    const int lastCol = (width() - x0) / cw + 1;
    const QFontMetrics fm = fontMetrics();
    for (int col = firstCol; col <= lastCol; ++col) {
        const int x = x0 + col * cw;
        int tick = 2;
        if (col % range == 0)
            tick = rulerH / 2;
        else if (half && col % half == 0)
            tick = 4;
        p.drawLine(x, rulerH - 1 - tick, x, rulerH - 1);
        if (col > 0 && col % range == 0)
            p.drawText(x + 2, fm.ascent() + 1, QString::number(col));
    }
    // The caret's column, as a box one column wide under the numbers.
    const long pos = FMemo->SendScintilla(Sci::SCI_GETCURRENTPOS);
    const int virt = int(FMemo->SendScintilla(Sci::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0));
    const int cx = int(FMemo->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0, pos)) + virt * cw;
    const QColor mark = ColorOr(prop.RulerMarkColor, Qt::darkMagenta);
    p.fillRect(QRect(cx, rulerH - 1 - rulerH / 3, cw, rulerH / 3), mark);
}

// ---------------------------------------------------------------------------------------------

TvlMemo::TvlMemo(QWidget* parent) : QsciScintilla(parent)
{
    static bool registered = false;
    if (!registered) {
        registered = true;
        RegisterControlOptionApplier(&ApplyMemoControlOptions);
    }
    FLexer = new TvlSQLLexer(this);
    setLexer(FLexer);
    setUtf8(true);
    setEolMode(EolUnix);
    // A name that holds a character that reads as nothing or as something else
    // (IsInvisibleControl) shows it as a marked "U+202E", as editors do; the text keeps it.
    static const QList<std::pair<QByteArray, QByteArray>> representations = [] {
        QList<std::pair<QByteArray, QByteArray>> list;
        for (char32_t c = 0; c <= 0x10FFFF; ++c)
            if (IsInvisibleControl(c))
                list.append({QString::fromUcs4(&c, 1).toUtf8(),
                             QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper().toUtf8()});
        return list;
    }();
    for (const auto& [character, shown] : representations)
        SendScintilla(SCI_SETREPRESENTATION, character.constData(), shown.constData());
    FRuler = new TvlMemoRuler(this);
    // The delayed request is a timer, not a wait: the editor stays live, and a request whose
    // editor is gone dies with its timer.
    FCodeAssistTimer = new QTimer(this);
    FCodeAssistTimer->setObjectName(QStringLiteral("tmrCodeAssist"));
    FCodeAssistTimer->setSingleShot(true);
    connect(FCodeAssistTimer, &QTimer::timeout, this, [this] {
        if (SendScintilla(SCI_GETCURRENTPOS) == FCodeAssistPos)
            RequestCodeAssist();
    });
    // A caret left blinking wakes the program twice a second for nobody: as the desktop's own
    // text boxes do, it stops blinking a while after the last input and stays lit. The timer
    // is not restarted by every key; it looks at the last input when it fires.
    FCaretRestTimer = new QTimer(this);
    FCaretRestTimer->setObjectName(QStringLiteral("tmrCaretRest"));
    FCaretRestTimer->setSingleShot(true);
    connect(FCaretRestTimer, &QTimer::timeout, this, &TvlMemo::RestCaret);
    connect(this, &QsciScintilla::cursorPositionChanged, this, [this] {
        if (FCodeAssistTimer->isActive() && SendScintilla(SCI_GETCURRENTPOS) != FCodeAssistPos)
            FCodeAssistTimer->stop();
    });
    // The row marks are drawn by PaintMarks: Scintilla clips a character marker to a sliver.
    for (int n = 0; n < 10; ++n)
        markerDefine(QsciScintilla::Invisible, n);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    SendScintilla(SCI_SETCARETLINEVISIBLE, 0);
    SendScintilla(SCI_SETWRAPVISUALFLAGS, 0);
    SendScintilla(SCI_INDICSETSTYLE, C_INDIC_HIT, INDIC_STRAIGHTBOX);
    SendScintilla(SCI_INDICSETALPHA, C_INDIC_HIT, 255);
    SendScintilla(SCI_INDICSETOUTLINEALPHA, C_INDIC_HIT, 255);
    SendScintilla(SCI_INDICSETUNDER, C_INDIC_HIT, 1);
    SendScintilla(SCI_INDICSETSTYLE, C_INDIC_HIT_TEXT, INDIC_TEXTFORE);
    connect(this, &QsciScintilla::cursorPositionChanged, this, [this] {
        FRuler->update();
        if (FProp.UnderlineVisible)
            viewport()->update();
    });
    connect(this, &QsciScintilla::linesChanged, this, &TvlMemo::UpdateBarWidth);
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        if (FLockScrollCaret) {
            // Scintilla scrolls to the caret on its own: a caret move puts the view back,
            // a scroll of the user's becomes the view to keep.
            if (updated & SC_UPDATE_SELECTION) {
                SendScintilla(SCI_SETFIRSTVISIBLELINE, FLockedTop);
                SendScintilla(SCI_SETXOFFSET, FLockedX);
            } else if (updated & (SC_UPDATE_H_SCROLL | SC_UPDATE_V_SCROLL)) {
                FLockedTop = int(SendScintilla(SCI_GETFIRSTVISIBLELINE));
                FLockedX = int(SendScintilla(SCI_GETXOFFSET));
            }
        }
        if (updated & (SC_UPDATE_H_SCROLL | SC_UPDATE_V_SCROLL))
            FRuler->update();
    });
    // Text typed over a selection clears it without the component telling its own selection
    // flag, so hasSelectedText() stayed true with nothing selected: the run then took the empty
    // "selection" for the statement. Setting the empty selection where the caret is updates the
    // flag; it is done once the edit is over, as the change is reported in the middle of it
    // (a replacement of the selection goes on with its insertion).
    connect(this, &QsciScintilla::textChanged, this, [this] {
        if (!hasSelectedText())
            return;
        QMetaObject::invokeMethod(this, [this] {
            if (hasSelectedText() && SendScintilla(SCI_GETSELECTIONEMPTY))
                SendScintilla(SCI_SETEMPTYSELECTION, SendScintilla(SCI_GETCURRENTPOS));
        }, Qt::QueuedConnection);
    });
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int modificationType, const char*, int, int linesAdded, int, int, int, int, int) {
                // A user's edit that opens a new undo step (typing on in a row stays one step).
                if ((modificationType & SC_PERFORMED_USER) && (modificationType & SC_STARTACTION))
                    FUndoSteps = std::min(FUndoSteps + 1, UndoListMax);
                if (linesAdded != 0 && FTextNumbers)
                    UpdateLineNumbers(int(SendScintilla(SCI_LINEFROMPOSITION, position)));
            });
    AssignEditorProp(TvlMemoProp());
}

void TvlMemo::AssignEditorProp(const TvlMemoProp& Prop)
{
    FProp = Prop;
    const QColor paper = ColorOr(Prop.Color, Qt::white);
    const QColor fore = ColorOr(Prop.FontColor, Qt::black);
    const QFont base = StoredFont(Prop.FontName, Prop.FontSize, true);

    FLexer->SetReserveWords(Prop.ReserveWordList);
    FLexer->setDefaultFont(base);
    FLexer->setDefaultColor(fore);
    FLexer->setDefaultPaper(paper);
    const TvlColorItem plain{false, 0, clNoColor, false, false};
    const TvlColorItem* items[TvlSQLLexer::stCount] = {&plain, &Prop.ColorComment, &Prop.ColorStr, &Prop.ColorSymbol,
                                                      &Prop.ColorInt, &Prop.ColorReserve};
    for (int s = 0; s < TvlSQLLexer::stCount; ++s) {
        const TvlColorItem& item = *items[s];
        QFont f = base;
        f.setBold(item.Visible && item.Bold);
        f.setUnderline(item.Visible && item.Underline);
        FLexer->setFont(f, s);
        FLexer->setColor(item.Visible ? ColorOr(item.Color, fore) : fore, s);
        FLexer->setPaper(item.Visible ? ColorOr(item.BkColor, paper) : paper, s);
        FLexer->setEolFill(false, s);
    }
    // Re-attaching restyles every style from the lexer, so nothing of an earlier set remains.
    setLexer(FLexer);
    setPaper(paper);
    setColor(fore);
    setCaretForegroundColor(fore);

    const TvlColorItem& sel = Prop.ColorSelect;
    if (sel.Visible) {
        setSelectionForegroundColor(ColorOr(sel.Color, fore));
        setSelectionBackgroundColor(ColorOr(sel.BkColor, paper));
    } else {
        resetSelectionForegroundColor();
        resetSelectionBackgroundColor();
    }
    const TvlColorItem& hit = Prop.ColorHit;
    SendScintilla(SCI_INDICSETFORE, C_INDIC_HIT, ColorOr(hit.Visible ? hit.BkColor : clNoColor, paper));
    SendScintilla(SCI_INDICSETFORE, C_INDIC_HIT_TEXT, ColorOr(hit.Visible ? hit.Color : clNoColor, fore));

    SendScintilla(SCI_SETMARGINLEFT, 0, Prop.MarginLeft);
    SendScintilla(SCI_SETEXTRAASCENT, 0);
    SendScintilla(SCI_SETEXTRADESCENT, Prop.MarginLine);
    ApplyLeftbar();

    setAutoIndent(Prop.CaretAutoIndent);
    setBackspaceUnindents(Prop.CaretBackSpaceUnIndent);
    setIndentationsUseTabs(!Prop.CaretSoftTab);
    setTabIndents(true);
    setTabWidth(Prop.CaretTabSpaceCount > 0 ? Prop.CaretTabSpaceCount : 4);
    setIndentationWidth(0);
    SetFreeCaret(Prop.CaretFreeCaret);
    viewport()->setAcceptDrops(Prop.CaretSelMove);
    setWrapMode(Prop.WordWrap ? WrapCharacter : WrapNone);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWhitespaceVisibility(WsInvisible);
    setEolVisibility(false);

    QFont rulerFont = base;
    rulerFont.setPointSizeF(std::max(6.0, base.pointSizeF() * 0.75));
    rulerFont.setBold(false);
    FRuler->setFont(rulerFont);
    LayoutRuler();
    // The ruler and the line height decide the editor's least height.
    updateGeometry();
    FRuler->update();
    viewport()->update();
    emit EditorPropAssigned();
}

void TvlMemo::ApplyLeftbar()
{
    const QColor numFore = ColorOr(FProp.LeftbarColor, Qt::black);
    const QColor numBack = ColorOr(FProp.LeftbarBkColor, palette().color(QPalette::Button));
    QFont numFont = StoredFont(FProp.FontName, FProp.FontSize, true);
    setMarginsFont(numFont);
    setMarginsForegroundColor(numFore);
    setMarginsBackgroundColor(numBack);
    for (int m = 2; m < 5; ++m)
        setMarginWidth(m, 0);
    FTextNumbers = FProp.LeftbarZeroBase || FProp.LeftbarZeroLead;
    if (!FProp.LeftbarVisible) {
        setMarginWidth(C_MARGIN_NUMBER, 0);
        setMarginWidth(C_MARGIN_MARKS, 0);
        FTextNumbers = false;
    } else {
        const int digitWidth = int(SendScintilla(SCI_TEXTWIDTH, STYLE_LINENUMBER, "0"));
        setMarginType(C_MARGIN_NUMBER, FTextNumbers ? TextMarginRightJustified : NumberMargin);
        FBarDigits = 0;
        UpdateBarWidth();
        setMarginMarkerMask(C_MARGIN_NUMBER, 0);
        setMarginType(C_MARGIN_MARKS, SymbolMarginColor);
        setMarginBackgroundColor(C_MARGIN_MARKS, numBack);
        setMarginMarkerMask(C_MARGIN_MARKS, C_ROW_MARK_MASK);
        setMarginWidth(C_MARGIN_MARKS, digitWidth + 5);
        setMarginSensitivity(C_MARGIN_NUMBER, false);
        setMarginSensitivity(C_MARGIN_MARKS, false);
    }
    if (FTextNumbers)
        UpdateLineNumbers(0);
    else
        clearMarginText();
}

// The bar is as wide as the settings' digits, and wider once the text has more lines than
// those digits can number.
void TvlMemo::UpdateBarWidth()
{
    if (!FProp.LeftbarVisible)
        return;
    const int digits = std::max(FProp.LeftbarColumn > 0 ? FProp.LeftbarColumn : C_BAR_DIGITS,
                                int(QString::number(std::max(1, lines())).size()));
    if (digits == FBarDigits)
        return;
    FBarDigits = digits;
    const int digitWidth = int(SendScintilla(SCI_TEXTWIDTH, STYLE_LINENUMBER, "0"));
    setMarginWidth(C_MARGIN_NUMBER, FProp.LeftbarLeftMargin + digits * digitWidth + FProp.LeftbarRightMargin);
    FRuler->update();
}

QString TvlMemo::LineNumberText(int Row) const
{
    if (!FProp.LeftbarVisible || Row < 0 || Row >= lines())
        return {};
    const int n = FProp.LeftbarZeroBase ? Row : Row + 1;
    if (FProp.LeftbarZeroLead)
        return QStringLiteral("%1").arg(n, FProp.LeftbarColumn > 0 ? FProp.LeftbarColumn : C_BAR_DIGITS, 10, QLatin1Char('0'));
    return QString::number(n);
}

void TvlMemo::UpdateLineNumbers(int FromRow)
{
    // Margin texts travel with their lines, so every line below an inserted or deleted one
    // needs its number again.
    const int count = lines();
    for (int row = std::max(0, FromRow); row < count; ++row)
        setMarginText(row, LineNumberText(row), STYLE_LINENUMBER);
}

int TvlMemo::ColumnWidth() const
{
    return int(const_cast<TvlMemo*>(this)->SendScintilla(SCI_TEXTWIDTH, TvlSQLLexer::stDefault, " "));
}

int TvlMemo::TextLeft() const
{
    auto* self = const_cast<TvlMemo*>(this);
    int left = 0;
    for (int m = 0; m < 5; ++m)
        left += int(self->SendScintilla(SCI_GETMARGINWIDTHN, m));
    return left + int(self->SendScintilla(SCI_GETMARGINLEFT)) - int(self->SendScintilla(SCI_GETXOFFSET));
}

void TvlMemo::LayoutRuler()
{
    const int top = FRuler->RulerHeight() + std::max(0, FProp.MarginTop);
    setViewportMargins(0, top, 0, 0);
    const QRect vp = viewport()->geometry();
    FRuler->setGeometry(vp.left(), vp.top() - top, vp.width(), top);
    FRuler->setVisible(top > 0);
}

QSize TvlMemo::minimumSizeHint() const
{
    constexpr int kLines = 3;
    QSize size = QsciScintilla::minimumSizeHint();
    int height = 2 * frameWidth() + FRuler->RulerHeight() + std::max(0, FProp.MarginTop) + kLines * textHeight(0);
    if (horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && SendScintilla(SCI_GETHSCROLLBAR))
        height += horizontalScrollBar()->sizeHint().height();
    size.setHeight(std::max(size.height(), height));
    return size;
}

void TvlMemo::resizeEvent(QResizeEvent* e)
{
    QsciScintilla::resizeEvent(e);
    LayoutRuler();
    CloseCodeAssist();
}

void TvlMemo::scrollContentsBy(int dx, int dy)
{
    QsciScintilla::scrollContentsBy(dx, dy);
    FRuler->update();
    CloseCodeAssist();
}

QWidget* TvlMemo::Ruler() const
{
    return FRuler;
}

void TvlMemo::SetFreeCaret(bool Value)
{
    FProp.CaretFreeCaret = Value;
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, Value ? (SCVS_USERACCESSIBLE | SCVS_RECTANGULARSELECTION)
                                                    : SCVS_RECTANGULARSELECTION);
}

void TvlMemo::SetLockScrollCaret(bool Value)
{
    FLockScrollCaret = Value;
    FLockedTop = int(SendScintilla(SCI_GETFIRSTVISIBLELINE));
    FLockedX = int(SendScintilla(SCI_GETXOFFSET));
}

void TvlMemo::SetKeyDownAltKey(bool Value)
{
    FKeyDownAltKey = Value;
}

TvlSelectMode TvlMemo::SelectMode() const
{
    const long mode = const_cast<TvlMemo*>(this)->SendScintilla(SCI_GETSELECTIONMODE);
    return mode == SC_SEL_RECTANGLE ? TvlSelectMode::Box : TvlSelectMode::Line;
}

void TvlMemo::SetSelectMode(TvlSelectMode Value)
{
    const unsigned long mode = Value == TvlSelectMode::Box ? SC_SEL_RECTANGLE : SC_SEL_STREAM;
    SendScintilla(SCI_SETSELECTIONMODE, mode);
    // The component's message also makes caret moves extend the selection (its keyboard
    // selection), and setting the same mode again toggles that. Our modes are only the shape of
    // a selection: left on, a caret move after a run selected the text typed over a selection.
    // Setting the mode once more while it is on turns it off.
    if (SendScintilla(SCI_GETMOVEEXTENDSSELECTION))
        SendScintilla(SCI_SETSELECTIONMODE, mode);
}

void TvlMemo::ResetSelectState()
{
    if (SelectMode() != DefaultSelectMode)
        SetSelectMode(DefaultSelectMode);
    SetFreeCaret(DefaultCaretFreeCaret);
    FKeyDownAltKey = false;
}

bool TvlMemo::IsChanged() const
{
    return text() != FSaveValue;
}

bool TvlMemo::IsNull() const
{
    // Read in the editor's own bytes, up to the first one that is no blank: the edit commands
    // ask this several times a second, and text() copied and decoded the whole document each
    // time. A byte over 0x20 is no blank in any encoding the editor holds (UTF-8 included).
    const long length = SendScintilla(SCI_GETLENGTH);
    for (long i = 0; i < length; ++i)
        if (static_cast<unsigned char>(SendScintilla(SCI_GETCHARAT, static_cast<unsigned long>(i))) > 0x20)
            return false;
    return true;
}

void TvlMemo::Jump(int Line)
{
    setFocus();
    int row = FProp.LeftbarZeroBase ? Line : Line - 1;
    const int count = lines();
    if (row >= count)
        row = count - 1;
    if (row < 0)
        row = 0;
    // Past the target and back before it, so the target ends up with context above it.
    setCursorPosition(std::min(row + 10, count - 1), 0);
    ensureCursorVisible();
    setCursorPosition(std::max(row - 10, 0), 0);
    ensureCursorVisible();
    setCursorPosition(row, 0);
}

void TvlMemo::SetSelIndex(int StartRow, int SelIndex)
{
    setCursorPosition(StartRow, SelIndex);
}

void TvlMemo::MultiLineSelect(int SP, int EP)
{
    const int count = lines();
    if (count <= 0)
        return;
    SP = std::clamp(SP, 0, count - 1);
    EP = std::clamp(EP, SP, count - 1);
    SendScintilla(SCI_SETSELECTIONMODE, SC_SEL_STREAM);
    const long from = SendScintilla(SCI_POSITIONFROMLINE, SP);
    const long to = EP + 1 < count ? SendScintilla(SCI_POSITIONFROMLINE, EP + 1) : SendScintilla(SCI_GETLENGTH);
    SendScintilla(SCI_SETSEL, from, to);
}

QString TvlMemo::SelText() const
{
    return selectedText();
}

void TvlMemo::BeginUpdate()
{
    if (FUpdateCount++ == 0)
        setUpdatesEnabled(false);
}

void TvlMemo::EndUpdate()
{
    if (FUpdateCount <= 0)
        return;
    if (--FUpdateCount == 0) {
        setUpdatesEnabled(true);
        update();
        viewport()->update();
    }
}

int TvlMemo::RowMarks(int Row) const
{
    return int(const_cast<TvlMemo*>(this)->SendScintilla(SCI_MARKERGET, Row)) & C_ROW_MARK_MASK;
}

bool TvlMemo::UsingRowMark() const
{
    return std::any_of(FwUseRowMark.begin(), FwUseRowMark.end(), [](bool b) { return b; });
}

void TvlMemo::SetRowMark()
{
    int row = 0, index = 0;
    getCursorPosition(&row, &index);
    const int marks = RowMarks(row);
    if (marks) {
        const int n = std::countr_zero(unsigned(marks));
        markerDelete(row, n);
        FwUseRowMark[n] = false;
        return;
    }
    int n = 0;
    while (n < 10 && FwUseRowMark[n])
        ++n;
    if (n == 10) {
        // All ten are in use: mark 0 moves here.
        n = 0;
        markerDeleteAll(0);
    }
    markerAdd(row, n);
    FwUseRowMark[n] = true;
}

void TvlMemo::NextRowMark()
{
    int row = 0, index = 0;
    getCursorPosition(&row, &index);
    const int next = int(SendScintilla(SCI_MARKERNEXT, row + 1, C_ROW_MARK_MASK));
    if (next >= 0)
        setCursorPosition(next, 0);
}

void TvlMemo::PrevRowMark()
{
    int row = 0, index = 0;
    getCursorPosition(&row, &index);
    if (row <= 0)
        return;
    const int prev = int(SendScintilla(SCI_MARKERPREVIOUS, row - 1, C_ROW_MARK_MASK));
    if (prev >= 0)
        setCursorPosition(prev, 0);
}

void TvlMemo::WMUndo(int WParam)
{
    if (isReadOnly())
        return;
    // Undoing a replace-all replays every replacement: unheard, as when it was made.
    QuietEdit([this, WParam] {
        if (WParam == 1)
            redo();
        else
            undo();
    });
}

void TvlMemo::undo()
{
    if (!CanUndo())
        return;
    QsciScintilla::undo();
    --FUndoSteps;
}

void TvlMemo::redo()
{
    if (!isRedoAvailable())
        return;
    QsciScintilla::redo();
    FUndoSteps = std::min(FUndoSteps + 1, UndoListMax);
}

bool TvlMemo::CanUndo() const
{
    return FUndoSteps > 0 && isUndoAvailable();
}

bool TvlMemo::IsWordDelimiter(QChar C)
{
    for (const char16_t d : C_DELIMITERS)
        if (d && C.unicode() == d)
            return true;
    return false;
}

void TvlMemo::SelectWordFromPos(const QPoint& Pos)
{
    if (lines() <= 0)
        return;
    const long pos = SendScintilla(SCI_POSITIONFROMPOINT, Pos.x(), Pos.y());
    if (pos < 0)
        return;
    int row = 0, index = 0;
    lineIndexFromPosition(int(pos), &row, &index);
    // Scintilla counts characters by code point; so does this list.
    const QList<uint> chars = text(row).toUcs4();
    qsizetype length = chars.size();
    while (length > 0 && (chars[length - 1] == '\n' || chars[length - 1] == '\r'))
        --length;
    if (index < 1 || length == 0 || index > length)
        return;
    auto delimiter = [&](qsizetype i) { return chars[i] <= 0xFFFF && IsWordDelimiter(QChar(char16_t(chars[i]))); };
    if (delimiter(index - 1))
        return;
    qsizetype first = index - 1;
    while (first > 0 && !delimiter(first - 1))
        --first;
    qsizetype last = first;
    while (last < length && !delimiter(last))
        ++last;
    setSelection(row, int(first), row, int(last));
}

void TvlMemo::MarkSearchHit(int Position, int Length)
{
    for (int indicator : {C_INDIC_HIT, C_INDIC_HIT_TEXT}) {
        SendScintilla(SCI_SETINDICATORCURRENT, indicator);
        SendScintilla(SCI_INDICATORFILLRANGE, Position, Length);
    }
}

void TvlMemo::ClearSearchHits()
{
    const long length = SendScintilla(SCI_GETLENGTH);
    for (int indicator : {C_INDIC_HIT, C_INDIC_HIT_TEXT}) {
        SendScintilla(SCI_SETINDICATORCURRENT, indicator);
        SendScintilla(SCI_INDICATORCLEARRANGE, 0, length);
    }
}

void TvlMemo::CloseCodeAssist()
{
    if (CodeAssist) {
        QWidget* popup = CodeAssist;
        CodeAssist = nullptr;
        popup->close();
        popup->deleteLater();
    }
}

void TvlMemo::RequestCodeAssist()
{
    const long pos = SendScintilla(SCI_GETCURRENTPOS);
    const int x = int(SendScintilla(SCI_POINTXFROMPOSITION, 0, pos));
    const int y = int(SendScintilla(SCI_POINTYFROMPOSITION, 0, pos));
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* owner = dynamic_cast<ICodeAssistOwner*>(w)) {
            CatchAndShow([&] { owner->CodeAssistRequest(this, x, y); });
            return;
        }
    }
}

void TvlMemo::WaitCodeAssistDelay()
{
    if (!CodeAssistDelayShow) {
        RequestCodeAssist();
        return;
    }
    FCodeAssistPos = SendScintilla(SCI_GETCURRENTPOS);
    FCodeAssistTimer->start(std::clamp(CodeAssistDelayTime, 0, 10000));
}

void TvlMemo::SetCaretRest(int Ms)
{
    FCaretRestMs = Ms;
    FCaretRestTimer->stop();
    if (hasFocus())
        WakeCaret();
}

void TvlMemo::WakeCaret()
{
    FLastInput.start();
    if (FCaretResting) {
        FCaretResting = false;
        SendScintilla(SCI_SETCARETPERIOD, QApplication::cursorFlashTime() / 2);
    }
    if (!FCaretRestTimer->isActive() && QApplication::cursorFlashTime() > 0)
        FCaretRestTimer->start(FCaretRestMs);
}

void TvlMemo::RestCaret()
{
    const qint64 left = FCaretRestMs - FLastInput.elapsed();
    if (left > 0) {
        FCaretRestTimer->start(int(left));
        return;
    }
    if (!hasFocus())
        return;
    FCaretResting = true;
    // A period of 0 is Scintilla's steady caret: no timer, the caret drawn.
    SendScintilla(SCI_SETCARETPERIOD, 0);
}

void TvlMemo::keyPressEvent(QKeyEvent* e)
{
    WakeCaret();
    RecordKey(e);
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    if (e->key() == Qt::Key_F6 || (e->key() == Qt::Key_Space && ctrl)) {
        e->accept();
        if (e->key() == Qt::Key_F6 || !isReadOnly())
            RequestCodeAssist();
        return;
    }
    if (e->text() == u"." && CodeAssistCallOfDot && !isReadOnly()) {
        QsciScintilla::keyPressEvent(e);
        WaitCodeAssistDelay();
        return;
    }
    if (e->key() == Qt::Key_Alt) {
        FKeyDownAltKey = true;
        QsciScintilla::keyPressEvent(e);
        return;
    }
    // Scintilla's own keys for undo and redo would skip the read-only check of WMUndo.
    const Qt::KeyboardModifiers mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool redoKey = e->matches(QKeySequence::Redo) || (e->key() == Qt::Key_Y && mods == Qt::ControlModifier)
        || (e->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier));
    const bool undoKey = !redoKey && (e->matches(QKeySequence::Undo) || (e->key() == Qt::Key_Z && mods == Qt::ControlModifier)
                                      || (e->key() == Qt::Key_Backspace && mods == Qt::AltModifier));
    if (undoKey || redoKey) {
        WMUndo(redoKey ? 1 : 0);
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Right && e->modifiers() == Qt::NoModifier && !FProp.CaretNextLine
        && !FProp.CaretFreeCaret && !hasSelectedText()) {
        const long pos = SendScintilla(SCI_GETCURRENTPOS);
        const long line = SendScintilla(SCI_LINEFROMPOSITION, pos);
        if (pos == SendScintilla(SCI_GETLINEENDPOSITION, line)) {
            e->accept();
            return;
        }
    }
    const bool vertical = e->key() == Qt::Key_Up || e->key() == Qt::Key_Down || e->key() == Qt::Key_PageUp
        || e->key() == Qt::Key_PageDown;
    QsciScintilla::keyPressEvent(e);
    // Scintilla keeps the column a vertical move started from, across shorter lines: that is
    // KeepCaret. Without it the caret goes on from the column it was left in.
    if (vertical && !FProp.CaretKeepCaret)
        SendScintilla(SCI_CHOOSECARETX);
}

void TvlMemo::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Alt)
        FKeyDownAltKey = false;
    QsciScintilla::keyReleaseEvent(e);
}

void TvlMemo::mousePressEvent(QMouseEvent* e)
{
    WakeCaret();
    CloseCodeAssist();
    QsciScintilla::mousePressEvent(e);
}

void TvlMemo::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton)
        CloseCodeAssist();
    QsciScintilla::mouseReleaseEvent(e);
}

void TvlMemo::mouseDoubleClickEvent(QMouseEvent* e)
{
    // Scintilla's own double-click would select by its word characters, which differ from
    // the program's delimiters (a full stop ends a word; "社員名" is one word).
    if (e->button() != Qt::LeftButton) {
        QsciScintilla::mouseDoubleClickEvent(e);
        return;
    }
    // Scintilla has already taken the second press as a double-click of its own.
    const QPoint at = e->position().toPoint();
    SendScintilla(SCI_SETEMPTYSELECTION, SendScintilla(SCI_POSITIONFROMPOINT, at.x(), at.y()));
    SelectWordFromPos(at);
    e->accept();
    emit DblClick();
}

void TvlMemo::wheelEvent(QWheelEvent* e)
{
    const int dy = e->angleDelta().y();
    if (dy == 0 || e->modifiers() != Qt::NoModifier) {
        QsciScintilla::wheelEvent(e);
        return;
    }
    // One row per notch (120 units), whatever the desktop's lines-per-notch setting; the rest
    // of a high-resolution wheel's delta waits for the next event.
    FWheelRest += dy;
    while (FWheelRest >= 120 || FWheelRest <= -120) {
        const int step = FWheelRest > 0 ? -1 : 1;
        FWheelRest += step * 120;
        SendScintilla(SCI_LINESCROLL, 0, step);
    }
    e->accept();
}

void TvlMemo::focusInEvent(QFocusEvent* e)
{
    QsciScintilla::focusInEvent(e);
    WakeCaret();
    ResetSelectState();
}

void TvlMemo::focusOutEvent(QFocusEvent* e)
{
    if (CodeAssist && !CodeAssist->hasFocus() && !CodeAssist->isAncestorOf(QApplication::focusWidget()))
        CloseCodeAssist();
    ResetSelectState();
    FCaretRestTimer->stop();
    QsciScintilla::focusOutEvent(e);
}

void TvlMemo::contextMenuEvent(QContextMenuEvent* e)
{
    if (FPopupMenu) {
        FPopupMenu->popup(e->globalPos());
        e->accept();
        return;
    }
    QsciScintilla::contextMenuEvent(e);
}

void TvlMemo::paintEvent(QPaintEvent* e)
{
    QsciScintilla::paintEvent(e);
    QPainter p(viewport());
    PaintMarks(p, e->rect());
}

// The marks Scintilla does not draw in this form: blanks, tabs, line ends, the end of the
// text and the caret-row underline, for the lines in view that Area (the part of the viewport
// being painted) meets: the caret's blink repaints a sliver twice a second, and measuring every
// blank of the page for it kept the process busy while nobody typed.
void TvlMemo::PaintMarks(QPainter& p, const QRect& Area)
{
    const TvlMemoProp& prop = FProp;
    const int count = lines();
    const int lineHeight = std::max(1, int(SendScintilla(SCI_TEXTHEIGHT, 0)));
    const int firstVisible = int(SendScintilla(SCI_GETFIRSTVISIBLELINE));
    const int onScreen = int(SendScintilla(SCI_LINESONSCREEN)) + 1;
    const int top = std::clamp(Area.top() / lineHeight, 0, onScreen);
    const int bottom = std::clamp(Area.bottom() / lineHeight + 1, top, onScreen);
    const int firstRow = int(SendScintilla(SCI_DOCLINEFROMVISIBLE, firstVisible + top));
    const int lastRow = std::min(count - 1, int(SendScintilla(SCI_DOCLINEFROMVISIBLE, firstVisible + bottom)));
    const int barRight = TextLeft() + int(SendScintilla(SCI_GETXOFFSET)) - int(SendScintilla(SCI_GETMARGINLEFT));
    auto X = [this](long pos) { return int(SendScintilla(SCI_POINTXFROMPOSITION, 0, pos)); };
    auto Y = [this](long pos) { return int(SendScintilla(SCI_POINTYFROMPOSITION, 0, pos)); };

    const int markLeft = marginWidth(C_MARGIN_NUMBER), markWidth = marginWidth(C_MARGIN_MARKS);
    if (markWidth > 0) {
        // The lowest mark of a row as its number in a box, in the bar's colours reversed.
        p.save();
        p.setFont(FRuler->font());
        for (int row = firstRow; row <= lastRow && row >= 0; ++row) {
            const int marks = RowMarks(row);
            if (!marks)
                continue;
            const int y = Y(SendScintilla(SCI_POSITIONFROMLINE, row));
            const QRect box(markLeft + 1, y + 1, markWidth - 3, lineHeight - 2);
            p.fillRect(box, ColorOr(prop.LeftbarColor, Qt::black));
            p.setPen(ColorOr(prop.LeftbarBkColor, Qt::white));
            p.drawText(box, Qt::AlignCenter, QString::number(std::countr_zero(unsigned(marks))));
        }
        p.restore();
    }
    p.setClipRect(QRect(barRight, 0, viewport()->width() - barRight, viewport()->height()), Qt::IntersectClip);
    auto visible = [](bool v, int color) { return v && color != clNoColor; };
    const bool space = visible(prop.SpaceMarkVisible, prop.SpaceMarkColor);
    const bool wide = visible(prop.SemiSpaceMarkVisible, prop.SemiSpaceMarkColor);
    const bool tab = visible(prop.TabMarkVisible, prop.TabMarkColor);
    const bool ret = visible(prop.RetMarkVisible, prop.RetMarkColor);
    const bool eof = visible(prop.EofMarkVisible, prop.EofMarkColor);

    for (int row = firstRow; row <= lastRow && row >= 0; ++row) {
        const long start = SendScintilla(SCI_POSITIONFROMLINE, row);
        const long end = SendScintilla(SCI_GETLINEENDPOSITION, row);
        if (space || wide || tab) {
            QByteArray bytes(int(end - start) + 1, Qt::Uninitialized);
            if (end > start)
                SendScintilla(SCI_GETTEXTRANGE, int(start), int(end), bytes.data());
            for (long i = 0; i < end - start; ++i) {
                const unsigned char c = bytes[int(i)];
                const bool ideographic = c == 0xE3 && i + 2 < end - start && uchar(bytes[int(i + 1)]) == 0x80
                    && uchar(bytes[int(i + 2)]) == 0x80;
                if (!(c == ' ' && space) && !(c == '\t' && tab) && !(ideographic && wide))
                    continue;
                const long pos = start + i;
                const int x1 = X(pos), x2 = X(pos + (ideographic ? 3 : 1)), y = Y(pos);
                const QRect cell(x1, y, x2 - x1, lineHeight);
                if (c == ' ') {
                    p.setPen(ColorToQColor(prop.SpaceMarkColor));
                    const QPoint m = cell.center();
                    p.drawPoint(m);
                    p.drawPoint(m + QPoint(1, 0));
                    p.drawPoint(m + QPoint(0, 1));
                    p.drawPoint(m + QPoint(1, 1));
                } else if (c == '\t') {
                    p.setPen(ColorToQColor(prop.TabMarkColor));
                    const int mid = cell.center().y();
                    const int w = std::min(cell.width() - 2, lineHeight / 2);
                    p.drawLine(x1 + 1, mid - w / 3, x1 + 1 + w / 3, mid);
                    p.drawLine(x1 + 1 + w / 3, mid, x1 + 1, mid + w / 3);
                } else {
                    p.setPen(ColorToQColor(prop.SemiSpaceMarkColor));
                    p.drawRect(cell.adjusted(2, 2, -3, -3));
                    i += 2;
                }
            }
        }
        const int xe = X(end), ye = Y(end);
        if (row < count - 1) {
            if (ret) {
                // A bent arrow: down, then left, as the line-break sign.
                p.setPen(ColorToQColor(prop.RetMarkColor));
                const int w = std::max(5, ColumnWidth());
                const int top = ye + lineHeight / 4, bottom = ye + lineHeight * 3 / 4;
                const int x = xe + w - 2;
                p.drawLine(x, top, x, bottom);
                p.drawLine(x, bottom, xe + 1, bottom);
                p.drawLine(xe + 1, bottom, xe + 3, bottom - 2);
                p.drawLine(xe + 1, bottom, xe + 3, bottom + 2);
            }
        } else if (eof) {
            p.setPen(ColorToQColor(prop.EofMarkColor));
            p.setFont(FRuler->font());
            p.drawText(QRect(xe + 2, ye, 10 * lineHeight, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("[EOF]"));
        }
    }
    if (visible(prop.UnderlineVisible, prop.UnderlineColor)) {
        const long caret = SendScintilla(SCI_GETCURRENTPOS);
        const int y = Y(caret) + lineHeight - 1;
        p.setPen(ColorToQColor(prop.UnderlineColor));
        p.drawLine(barRight, y, viewport()->width(), y);
    }
}

// ---------------------------------------------------------------------------------------------

bool ApplyMemoControlOptions(QWidget* Control)
{
    auto* memo = qobject_cast<TvlMemo*>(Control);
    if (!memo)
        return false;
    memo->AssignEditorProp(G_EditorProp);
    QMenu* menu = nullptr;
    if (IMainWindow* main = MainWindow())
        if (QWidget* w = main->Widget())
            menu = w->findChild<QMenu*>(QStringLiteral("popEditor"));
    memo->SetPopupMenu(menu);
    memo->SetMacroList(G_MacroList);
    memo->DefaultCaretFreeCaret = memo->FreeCaret();
    memo->CodeAssistCallOfDot = G_CodeAssistOption.CodeAssistCallOfDot;
    memo->CodeAssistDelayShow = G_CodeAssistOption.CodeAssistDelayShow;
    memo->CodeAssistDelayTime = G_CodeAssistOption.CodeAssistDelayTime;
    memo->SetKeyDownAltKey(false);
    return true;
}

void ApplyEditorOptionsToAll()
{
    for (QWidget* w : QApplication::allWidgets())
        if (auto* memo = qobject_cast<TvlMemo*>(w))
            ApplyControlOptions(memo);
}
