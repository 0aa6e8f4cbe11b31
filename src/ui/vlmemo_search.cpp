#include "ui/vlmemo.h"

#include "core/vlmsg.h"
#include "ui/fsearch.h"
#include "ui/vlsearchtext.h"
#include "ui/waitcursor.h"

#include <QApplication>
#include <QCursor>

#include <algorithm>

using Sci = QsciScintillaBase;

// The indicators of the search hits, the same as the editor's look sets up.
static constexpr int C_INDIC_HIT = 8;
static constexpr int C_INDIC_HIT_TEXT = 9;

static constexpr int C_FOUND = 6;      // the "yes" answer
static constexpr int C_NOT_FOUND = 7;  // the "no" answer

// The document's bytes (UTF-8) without a copy; valid until the next change.
static QByteArrayView Document(TvlMemo* Memo)
{
    const long length = Memo->SendScintilla(Sci::SCI_GETLENGTH);
    const auto* data = static_cast<const char*>(Memo->SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    return QByteArrayView(data, length);
}

bool TvlMemo::Search(const QString& SearchValue, int SearchOptions)
{
    if (SearchValue.isEmpty())
        return false;
    const QByteArrayView doc = Document(this);
    const QString text = QString::fromUtf8(doc);
    const bool down = SearchOptions & sfrDown;
    const long from = SendScintilla(down ? SCI_GETSELECTIONEND : SCI_GETSELECTIONSTART);
    const qsizetype fromIndex = QString::fromUtf8(doc.first(from)).size();
    const std::optional<TSearchHit> hit = FindInText(text, SearchPattern(SearchValue, SearchOptions), SearchOptions, fromIndex);
    if (!hit)
        return false;
    const long start = long(Utf8Length(QStringView(text).first(hit->Start)));
    const long end = start + long(Utf8Length(QStringView(text).sliced(hit->Start, hit->Length)));
    SendScintilla(SCI_SETSEL, start, end);
    return true;
}

void TvlMemo::SetHitText(const QString& Value)
{
    FHitText = Value;
    const long length = SendScintilla(SCI_GETLENGTH);
    for (const int indicator : {C_INDIC_HIT, C_INDIC_HIT_TEXT}) {
        SendScintilla(SCI_SETINDICATORCURRENT, indicator);
        SendScintilla(SCI_INDICATORCLEARRANGE, 0, length);
    }
    if (Value.isEmpty())
        return;
    const QString text = QString::fromUtf8(Document(this));
    long byte = 0;
    qsizetype at = 0;
    for (qsizetype i = text.indexOf(Value, 0, Qt::CaseInsensitive); i >= 0;
         i = text.indexOf(Value, at, Qt::CaseInsensitive)) {
        byte += long(Utf8Length(QStringView(text).sliced(at, i - at)));
        const long bytes = long(Utf8Length(QStringView(text).sliced(i, Value.size())));
        for (const int indicator : {C_INDIC_HIT, C_INDIC_HIT_TEXT}) {
            SendScintilla(SCI_SETINDICATORCURRENT, indicator);
            SendScintilla(SCI_INDICATORFILLRANGE, byte, bytes);
        }
        byte += bytes;
        at = i + Value.size();
    }
}

void TvlMemo::ClearSearch(bool i_bSearchValCrear)
{
    SetHitText(QString());
    // The caret goes to where the selection began, so that a search downward finds the
    // selected occurrence itself.
    SendScintilla(SCI_SETEMPTYSELECTION, SendScintilla(SCI_GETSELECTIONSTART));
    if (i_bSearchValCrear)
        FSearchValue.clear();
}

void TvlMemo::NotFoundMessage() const
{
    if (FbNotFindMsg)
        MsgBox(QStringLiteral("検索文字列  「") + FSearchValue + QStringLiteral("」\r\nは見つかりませんでした。"), MB_OK);
}

// The search from the start (Down) or the end of the text, tried first on a hidden copy of the
// editor so that the editor's caret and view stay where they are when there is nothing to find;
// when the copy finds an occurrence, the editor searches the same way and selects it.
bool TvlMemo::WrapSearch(bool Down)
{
    const int options = Down ? FSearchOptions | sfrDown : FSearchOptions & ~sfrDown;
    bool found = false;
    try {
        TvlMemo dry(parentWidget());
        dry.hide();
        dry.setText(text());
        dry.FSearchValue = FSearchValue;
        dry.FSearchOptions = options;
        dry.FbNotFindMsg = FbNotFindMsg;
        dry.FbResearch = FbResearch;
        dry.SendScintilla(SCI_SETEMPTYSELECTION, Down ? 0 : dry.SendScintilla(SCI_GETLENGTH));
        found = dry.Search(FSearchValue, options);
    } catch (...) {
        found = false;
    }
    if (!found)
        return false;
    SendScintilla(SCI_SETEMPTYSELECTION, Down ? 0 : SendScintilla(SCI_GETLENGTH));
    return Search(FSearchValue, options);
}

void TvlMemo::ShowSearchDialog()
{
    const QString before = FSearchValue;
    QString previous;
    if (hasSelectedText()) {
        previous = FSearchValue;
        FSearchValue = selectedText();
    }
    TSearchOptions options = 0;
    if (!TfrmEditSearch::Execute(FSearchValue, options, FbNotFindMsg, FbResearch)) {
        FSearchValue = before;
        return;
    }
    ClearSearch(false);
    if (!(options & (sfrMatchCase | sfrWholeWord)))
        SetHitText(FSearchValue);
    bool found = Search(FSearchValue, options);
    // The selection was the last occurrence found: go on to the next one.
    if (found && (options & sfrDown) && FSearchValue == previous)
        found = Search(FSearchValue, options);
    FSearchOptions = options;
    if (found)
        return;
    if (!FbResearch)
        NotFoundMessage();
    else if (!WrapSearch(options & sfrDown))
        NotFoundMessage();
}

int TvlMemo::NextSearch()
{
    FSearchOptions |= sfrDown;
    if (FSearchValue.isEmpty())
        return C_NOT_FOUND;
    if (Search(FSearchValue, FSearchOptions))
        return C_FOUND;
    if (FbResearch && WrapSearch(true))
        return C_FOUND;
    NotFoundMessage();
    return C_NOT_FOUND;
}

int TvlMemo::PrevSearch()
{
    FSearchOptions &= ~sfrDown;
    if (FSearchValue.isEmpty())
        return C_NOT_FOUND;
    if (Search(FSearchValue, FSearchOptions))
        return C_FOUND;
    if (FbResearch && WrapSearch(false))
        return C_FOUND;
    NotFoundMessage();
    return C_NOT_FOUND;
}

// The selection becomes the replace text, left selected so that a search downward goes on
// after it.
void TvlMemo::ReplaceSelection()
{
    const long start = SendScintilla(SCI_GETSELECTIONSTART);
    const QByteArray bytes = FReplaceValue.toUtf8();
    SendScintilla(SCI_REPLACESEL, 0UL, bytes.constData());
    SendScintilla(SCI_SETSEL, start, start + long(bytes.size()));
}

// QScintilla's handling of each change notification costs time in proportion to the change's
// distance from the start of the text (it counts the characters before it), which makes many
// changes in one go quadratic: Edit runs with the notifications held back, and the editor's own
// listeners hear of the change once at its end.
void TvlMemo::QuietEdit(const std::function<void()>& Edit)
{
    const long eventMask = SendScintilla(SCI_GETMODEVENTMASK);
    const int linesBefore = lines();
    SendScintilla(SCI_SETMODEVENTMASK, 0L);
    try {
        Edit();
    } catch (...) {
        SendScintilla(SCI_SETMODEVENTMASK, eventMask);
        throw;
    }
    SendScintilla(SCI_SETMODEVENTMASK, eventMask);
    if (FTextNumbers)
        UpdateLineNumbers(0);
    if (lines() != linesBefore)
        emit linesChanged();
    emit textChanged();
}

// Every occurrence from the start of the text, in one pass over the text and one undo step.
void TvlMemo::ReplaceAll()
{
    BeginUpdate();
    try {
        TWaitCursor wait;
        SetHitText(QString());
        SendScintilla(SCI_SETEMPTYSELECTION, 0);
        const QString text = QString::fromUtf8(Document(this));
        const QByteArray replacement = FReplaceValue.toUtf8();
        const QRegularExpression pattern = SearchPattern(FSearchValue, FSearchOptions | sfrDown);
        long lastEnd = 0;
        int count = 0;
        QRegularExpressionMatchIterator it = pattern.globalMatch(text);
        if (it.hasNext()) {
            QuietEdit([&] {
                long byte = 0;    // the start of the text after the last match, in the text as it was
                long shift = 0;   // how much longer the text has grown since
                qsizetype after = 0;
                SendScintilla(SCI_BEGINUNDOACTION);
                while (it.hasNext()) {
                    const QRegularExpressionMatch m = it.next();
                    ++count;
                    byte += long(Utf8Length(QStringView(text).sliced(after, m.capturedStart() - after)));
                    const long length = long(Utf8Length(QStringView(text).sliced(m.capturedStart(), m.capturedLength())));
                    SendScintilla(SCI_SETTARGETRANGE, byte + shift, byte + shift + length);
                    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(replacement.size()),
                                  replacement.constData());
                    byte += length;
                    shift += long(replacement.size()) - length;
                    lastEnd = byte + shift;
                    after = m.capturedEnd();
                }
                SendScintilla(SCI_ENDUNDOACTION);
                // Unheard by the step count, which listens to the reports switched off here.
                FUndoSteps = std::min(FUndoSteps + 1, UndoListMax);
            });
        }
        if (count > 0)
            SendScintilla(SCI_SETEMPTYSELECTION, lastEnd);
        else
            NotFoundMessage();
        ClearSearch(false);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TvlMemo::ShowReplaceDialog()
{
    FSearchOptions = sfrDown;
    FReplaceValue.clear();
    bool first = true;
    const QString before = FSearchValue;
    if (hasSelectedText())
        FSearchValue = selectedText();
    for (bool done = false; !done;) {
        const bool replaceAll = FSearchOptions & sfrReplaceAll;
        const bool replaceUnconfirmed = (FSearchOptions & sfrReplace) && !(FSearchOptions & sfrReplaceConfirm);
        if (!replaceAll && !replaceUnconfirmed) {
            if (!TfrmEditReplace::Execute(FSearchValue, FReplaceValue, FSearchOptions, FbNotFindMsg, FbResearch)) {
                if (first)
                    FSearchValue = before;
                return;
            }
        }
        SetHitText((FSearchOptions & (sfrMatchCase | sfrWholeWord)) ? QString() : FSearchValue);
        if (FSearchOptions & sfrReplaceAll) {
            ReplaceAll();
            done = true;
            first = false;
        } else if (FSearchOptions & sfrReplace) {
            if (first && !hasSelectedText() && NextSearch() == C_NOT_FOUND)
                return;
            first = false;
            ReplaceSelection();
            if (!Search(FSearchValue, FSearchOptions)) {
                const bool down = FSearchOptions & sfrDown;
                if (!FbResearch || !WrapSearch(down)) {
                    NotFoundMessage();
                    done = true;
                }
            }
        } else if (!(FSearchOptions & sfrDown)) {
            if (PrevSearch() == C_FOUND)
                first = false;
        } else {
            if (NextSearch() == C_FOUND)
                first = false;
        }
    }
}
