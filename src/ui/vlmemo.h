#pragma once

#include "core/editorsettings.h"
#include "sqltext/vlerrpos.h"

#include <Qsci/qsciscintilla.h>

#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>

#include <array>
#include <functional>
#include <vector>

class QMenu;
class QTimer;
class TvlMacroList;
class TvlMemoRuler;
class TvlSQLLexer;

/// The size the next completion popup of an editor opens with; the popup writes its size back.
struct TvlCodeAssistSize {
    int Width = 400;
    int Height = 200;
    std::vector<int> ColumnWidth{250, 120};   // always two: the popup's two columns
};

enum class TvlSelectMode { Line, Box };

/// The one key-macro list every editor records into and replays from (ui/vlmacro.*); it lives
/// for the whole run. A new editor takes it; an editor keeps whatever list it is given.
extern TvlMacroList* G_MacroList;

/// The SQL editor every window writes SQL in: QScintilla with the program's own behaviour
/// (word selection by its delimiters on double-click, ten numbered row marks in the line-number
/// bar, Jump with context, one row per wheel notch, undo and redo through one entry point) and
/// the editor settings' look, including the parts Scintilla does not draw: the column ruler
/// with its caret mark, the line-number bar numbered from 0 or padded with zeros, the marks for
/// blanks, tabs, line ends and the end of the text, and the caret-row underline.
///
/// Rows are 0-based editor lines; a character index is a QString index within its line.
/// Interface thread only.
class TvlMemo : public QsciScintilla, public ISQLErrorEditor {
    Q_OBJECT
public:
    explicit TvlMemo(QWidget* parent = nullptr);
    ~TvlMemo() override;

    /// Takes over an editor property set (the main window's, through ApplyControlOptions).
    /// Every property is set from Prop, so assigning the same set twice leaves the editor as
    /// assigning it once.
    void AssignEditorProp(const TvlMemoProp& Prop);
    const TvlMemoProp& EditorProp() const { return FProp; }

    // Stored only, for the windows that show the caret position.
    QWidget* CaretPosPanel = nullptr;
    QWidget* CaretPosBar = nullptr;

    TvlMacroList* MacroList() const { return FMacroList; }
    void SetMacroList(TvlMacroList* Value) { FMacroList = Value; }
    /// The text IsChanged compares with.
    QString SaveValue() const { return FSaveValue; }
    void SetSaveValue(const QString& Value) { FSaveValue = Value; }
    // The state of the last find and replace.
    void SetReplaceValue(const QString& Value) { FReplaceValue = Value; }
    void SetSearchOptions(int Value) { FSearchOptions = Value; }
    void SetSearchValue(const QString& Value) { FSearchValue = Value; }
    void SetNotFindMsg(bool Value) { FbNotFindMsg = Value; }
    void SetResearch(bool Value) { FbResearch = Value; }
    /// While true the view does not follow the caret.
    bool LockScrollCaret() const { return FLockScrollCaret; }
    void SetLockScrollCaret(bool Value);

    /// The open completion popup, or null.
    QPointer<QWidget> CodeAssist;
    TvlCodeAssistSize CASize;
    bool CodeAssistCallOfDot = false;
    bool CodeAssistDelayShow = false;
    int CodeAssistDelayTime = 0;

    TvlSelectMode DefaultSelectMode = TvlSelectMode::Line;
    bool DefaultCaretFreeCaret = false;
    /// Alt is held: a selection made now is a box selection.
    bool KeyDownAltKey() const { return FKeyDownAltKey; }
    void SetKeyDownAltKey(bool Value);
    TvlSelectMode SelectMode() const;
    void SetSelectMode(TvlSelectMode Value);
    bool FreeCaret() const { return FProp.CaretFreeCaret; }
    void SetFreeCaret(bool Value);

    /// The current text differs from SaveValue (exact comparison).
    bool IsChanged() const;
    /// The text is empty once blanks and control characters at both ends are removed; a
    /// full-width blank (U+3000) counts as text.
    bool IsNull() const;

    /// Goes to Line as the line-number bar numbers it (from 1, or from 0 with ZeroBase), clamped
    /// to the text, with about ten lines of context above it in view.
    void Jump(int Line);
    void SetSelIndex(int StartRow, int SelIndex);
    /// Selects the whole rows SP to EP, as a drag over the line-number bar does.
    void MultiLineSelect(int SP, int EP) override;
    QString SelText() const override;
    /// No repaint until the outermost EndUpdate.
    void BeginUpdate();
    void EndUpdate();
    void Save() { FSaveValue = text(); }

    bool UsingRowMark() const;
    /// Toggles a row mark on the caret's row: removes the row's lowest mark, or puts the lowest
    /// free number (0 again when all ten are used, moved from its former row).
    void SetRowMark();
    /// To column 0 of the next (previous) row after (before) the caret's row holding a mark.
    void NextRowMark();
    void PrevRowMark();
    /// The marks 0..9 on Row as a bit set (bit n: mark n).
    int RowMarks(int Row) const;

    /// The undo message: ignored while read-only; WParam 1 redoes, any other value undoes.
    void WMUndo(int WParam);
    /// How many of the latest edits can be undone; an older one stays as it is.
    int UndoListMax = 64;
    /// One step back (or forward) within UndoListMax; Scintilla's own list has no limit.
    void undo() override;
    void redo() override;
    /// An edit can be undone now (within UndoListMax).
    bool CanUndo() const;

    /// Selects the word under a point of the viewport by the program's delimiter rule.
    void SelectWordFromPos(const QPoint& Pos);
    static bool IsWordDelimiter(QChar C);

    /// Shows a search hit (UTF-8 byte positions of Scintilla) in the hit colours; the find
    /// commands mark and clear them.
    void MarkSearchHit(int Position, int Length);
    void ClearSearchHits();

    /// The pop-up menu shown on a right click; null gives Scintilla's own.
    void SetPopupMenu(QMenu* Menu) { FPopupMenu = Menu; }
    QMenu* PopupMenu() const { return FPopupMenu; }

    /// The column ruler above the text (hidden when the settings hide it).
    QWidget* Ruler() const;
    /// Room for a few lines of text below the ruler, so that no container squeezes the editor
    /// to a strip its user cannot read.
    QSize minimumSizeHint() const override;
    TvlSQLLexer* SQLLexer() const { return FLexer; }
    /// The text of the line-number bar for Row ("" without one).
    QString LineNumberText(int Row) const;

    // Completion, built on this control elsewhere.
    virtual void CloseCodeAssist();

    // Key macros (ui/vlmemo_macro.cpp): every editor records into MacroList while it is
    // recording, whichever editor started it; a replay types the records into this editor.
    virtual void BeginMacroRec();
    virtual void EndMacroRec();
    virtual void CancelMacroRec();
    virtual void ExecMacro();
    virtual void CancelMacroExec();
    /// Writes the records to a key-macro file (CR LF lines); with no records no file is made.
    /// Ends a recording first. Throws EFileError when the file cannot be written.
    void SaveMacroFile(const QString& i_sFilePath);
    /// Replaces the records by the file's (appends them while recording); false for an empty
    /// or malformed file, which leaves no records. Throws EFileError when it cannot be read.
    bool LoadMacroFile(const QString& i_sFilePath);

    // Find and replace (ui/vlmemo_search.cpp). Options are TSearchOptions bits.
    /// Searches SearchValue from the selection (downward from its end, upward before its start)
    /// and selects the occurrence found. Every occurrence of HitText is highlighted.
    bool Search(const QString& SearchValue, int SearchOptions);
    QString HitText() const { return FHitText; }
    void SetHitText(const QString& Value);
    void ShowSearchDialog();
    void ShowReplaceDialog();
    /// 6 when the remembered search text was found and selected, 7 otherwise.
    int NextSearch();
    int PrevSearch();
    /// Removes the highlighting and the selection; with True also the remembered search text.
    void ClearSearch(bool i_bSearchValCrear);
    QString SearchValue() const { return FSearchValue; }
    QString ReplaceValue() const { return FReplaceValue; }
    int SearchOptions() const { return FSearchOptions; }
    bool NotFindMsg() const { return FbNotFindMsg; }
    bool Research() const { return FbResearch; }
    /// The dotted name that ends just before the caret on its line ("emp.na", "db.emp.", "."),
    /// or empty when the caret follows a delimiter or starts its line.
    QString GetCodeAssistToken() const;

    /// How long the caret keeps blinking after the last key, click or focus; then it stays lit
    /// until the next one (default CaretRestMs).
    static constexpr int CaretRestMs = 10000;
    void SetCaretRest(int Ms);
    /// True while the caret stays lit without blinking.
    bool CaretResting() const { return FCaretResting; }

signals:
    void DblClick();
    /// An editor property set was taken (AssignEditorProp): what shows the editor's settings
    /// beside it follows.
    void EditorPropAssigned();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class TvlMemoRuler;
    void ApplyLeftbar();
    void UpdateLineNumbers(int FromRow);
    void UpdateBarWidth();
    void LayoutRuler();
    void PaintMarks(QPainter& p, const QRect& Area);
    void ResetSelectState();
    int TextLeft() const;
    int ColumnWidth() const;
    void RecordKey(QKeyEvent* e);
    void QuietEdit(const std::function<void()>& Edit);
    bool WrapSearch(bool Down);
    void ReplaceSelection();
    void ReplaceAll();
    void NotFoundMessage() const;
    /// Asks the nearest ICodeAssistOwner above the editor for completion at the caret.
    void RequestCodeAssist();
    /// After a typed full stop: asks at once, or after the delay unless the caret moves first.
    void WaitCodeAssistDelay();
    /// Input reached the editor: the caret blinks again, and rests once input stops.
    void WakeCaret();
    void RestCaret();

    TvlMemoProp FProp;
    TvlSQLLexer* FLexer = nullptr;
    TvlMemoRuler* FRuler = nullptr;
    QPointer<QMenu> FPopupMenu;
    TvlMacroList* FMacroList = G_MacroList;
    QString FHitText;
    QString FSaveValue;
    QString FReplaceValue;
    int FSearchOptions = 0;
    QString FSearchValue;
    bool FLockScrollCaret = false;
    int FLockedTop = 0;   // the view kept while LockScrollCaret is on
    int FLockedX = 0;
    std::array<bool, 10> FwUseRowMark{};
    bool FbNotFindMsg = false;
    bool FbResearch = false;
    bool FKeyDownAltKey = false;
    int FUpdateCount = 0;
    int FWheelRest = 0;
    int FUndoSteps = 0;   // the edits that undo may still reach
    int FBarDigits = 0;
    bool FTextNumbers = false;
    QTimer* FCodeAssistTimer = nullptr;   // the pending delayed request
    long FCodeAssistPos = -1;             // the caret it was made for
    QTimer* FCaretRestTimer = nullptr;
    QElapsedTimer FLastInput;
    int FCaretRestMs = CaretRestMs;
    bool FCaretResting = false;
};

/// Applies the editor settings (G_EditorProp, G_CodeAssistOption), the main window's editor
/// pop-up menu "popEditor" and G_MacroList to a TvlMemo; false for any other control. Registered
/// with ApplyControlOptions when the first editor is made.
bool ApplyMemoControlOptions(QWidget* Control);
/// After the editor settings changed (editor options, a settings import): every open editor
/// takes them again.
void ApplyEditorOptionsToAll();
