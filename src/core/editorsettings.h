#pragma once

#include <QString>
#include <QStringList>

#include <vector>

struct TOptionItem;

/// Colours as stored: 0x00BBGGRR; this value stands for "no colour".
constexpr int clNoColor = 0x1FFFFFFF;

/// One syntax colour item of the editor.
struct TvlColorItem {
    bool Visible = true;
    int Color = 0;
    int BkColor = clNoColor;
    bool Bold = false;        // the item's font style holds bold
    bool Underline = false;   // ... underline
};

/// The editor property set every SQL editor copies (the main window's prpEditor applies from
/// the global G_EditorProp). Members hold the designed values; LoadOptions puts the record
/// back to them before it reads the store, so a second load starts from the same state.
struct TvlMemoProp {
    QStringList ReserveWordList;   // G_slReserveWord at load
    QString FontName = QStringLiteral("ＭＳ ゴシック");
    int FontSize = 10;
    int FontColor = 0;
    bool FontFixedPitch = true;
    int MarginTop = 2;
    int MarginLeft = 2;
    int MarginCharacter = 1;
    int MarginLine = 0;
    int Color = 16777215;
    bool LeftbarVisible = true;
    bool LeftbarZeroBase = false;
    bool LeftbarZeroLead = false;
    int LeftbarColor = 0;
    int LeftbarBkColor = 15132390;
    int LeftbarLeftMargin = 2;
    int LeftbarRightMargin = 2;
    int LeftbarColumn = 4;
    bool RulerVisible = true;
    int RulerColor = 0;
    int RulerBkColor = 15132390;
    int RulerMarkColor = 8388736;
    int RulerGaugeRange = 10;
    bool CaretAutoIndent = true;
    bool CaretBackSpaceUnIndent = true;
    bool CaretFreeCaret = false;
    bool CaretInTab = false;
    bool CaretNextLine = true;
    bool CaretTabIndent = false;
    bool CaretSoftTab = true;
    int CaretTabSpaceCount = 4;
    bool CaretSelMove = true;
    bool CaretAutoCursor = true;
    bool CaretLockScroll = false;
    bool CaretKeepCaret = true;
    int EofMarkColor = 8421376;
    bool EofMarkVisible = true;
    int RetMarkColor = 8421376;
    bool RetMarkVisible = true;
    int UnderlineColor = 8388736;
    bool UnderlineVisible = true;
    int TabMarkColor = 12632256;
    bool TabMarkVisible = true;
    int SemiSpaceMarkColor = clNoColor;
    bool SemiSpaceMarkVisible = false;
    int SpaceMarkColor = 12632256;
    bool SpaceMarkVisible = true;
    TvlColorItem ColorComment{true, 32768, clNoColor, false, false};
    TvlColorItem ColorStr{true, 255, clNoColor, false, false};
    TvlColorItem ColorSymbol{true, 25542, clNoColor, false, false};
    TvlColorItem ColorInt{true, 16711680, clNoColor, false, false};
    TvlColorItem ColorReserve{true, 8388608, clNoColor, true, false};
    TvlColorItem ColorHit{true, 0, 65535, false, false};
    TvlColorItem ColorSelect{true, 16777215, 8388608, false, false};
    bool WordWrap = false;
    int WrapByte = 200;
    QString Commenter = QStringLiteral("--");
    QString Quotation = QStringLiteral("'");
    QString DoubleQuotation = QStringLiteral("'");
    // The block-comment bracket pair, drawn in the comment colours.
    QString BracketLeft = QStringLiteral("/*");
    QString BracketRight = QStringLiteral("*/");
    int BracketColor = 32768;
    int BracketBkColor = clNoColor;
};

/// Code-completion settings (stored under EDITOR).
struct TCodeAssistOption {
    bool CodeAssistCallOfDot = false;
    bool CodeAssistDelayShow = false;
    int CodeAssistDelayTime = 0;
    bool ShowToolPalette = false;
};

extern TvlMemoProp G_EditorProp;
extern TCodeAssistOption G_CodeAssistOption;

/// The EDITOR values in reading order, bound to G_EditorProp and G_CodeAssistOption.
std::vector<TOptionItem> EditorOptionItems();
/// Puts the editor record back to its designed values and the completion settings to zero;
/// then, after the values are read, EditorLoaded fixes the values every load sets.
void ResetEditorProp();
void EditorLoaded(const QStringList& reserveWords);
/// The order G_slReserveWord is kept in: without regard to case, then by code point.
void SortReserveWords(QStringList& Words);
