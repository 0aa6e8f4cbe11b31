/*
 * Keeps the global editor and code-completion settings and describes them as a list of option
 * items, each tying a stored name to a member and a default. A load runs in three steps:
 * ResetEditorProp restores the starting values, the items from EditorOptionItems are read from the
 * store, and EditorLoaded then fills in values that have no item. SortReserveWords does not touch
 * the globals and orders the list it is given in place.
 */
#include "core/editorsettings.h"

#include "core/optionitem.h"

#include <algorithm>

TvlMemoProp G_EditorProp;
TCodeAssistOption G_CodeAssistOption;

// Appends the five items of one syntax colour, named by prefix plus suffix: "Comment" gives
// CommentVisible, CommentColor, CommentBkColor, CommentBold and CommentULine. The item must
// outlive the list, as the members of G_EditorProp do, because the list stays bound to it after
// this call.
static void AddColorItem(std::vector<TOptionItem>& items, const char* prefix, TvlColorItem& item,
                         const TvlColorItem& def)
{
    const auto name = [prefix](const char* suffix) {
        // Static, so the bytes outlive the lambda's return. Each call overwrites them, and a
        // pointer from an earlier call is then no longer usable; build one name per statement.
        static thread_local QByteArray buf;
        buf = QByteArray(prefix) + suffix;
        return buf.constData();
    };
    items.push_back(OptionItem(name("Visible"), TOptionKind::Bool, item.Visible, def.Visible));
    items.push_back(OptionItem(name("Color"), TOptionKind::Integer, item.Color, def.Color));
    items.push_back(OptionItem(name("BkColor"), TOptionKind::Integer, item.BkColor, def.BkColor));
    items.push_back(OptionItem(name("Bold"), TOptionKind::Bool, item.Bold, def.Bold));
    items.push_back(OptionItem(name("ULine"), TOptionKind::Bool, item.Underline, def.Underline));
}

std::vector<TOptionItem> EditorOptionItems()
{
    using K = TOptionKind;
    // An untouched record supplies the defaults, so a designed value is changed in one place, the
    // member initialisers of TvlMemoProp.
    static const TvlMemoProp d;
    TvlMemoProp& p = G_EditorProp;
    TCodeAssistOption& c = G_CodeAssistOption;
    std::vector<TOptionItem> items{
        OptionItem("FontName", K::String, p.FontName, d.FontName),
        OptionItem("FontSize", K::Integer, p.FontSize, d.FontSize),
        OptionItem("FontColor", K::Integer, p.FontColor, d.FontColor),
        OptionItem("MarginTop", K::Integer, p.MarginTop, d.MarginTop),
        OptionItem("MarginLeft", K::Integer, p.MarginLeft, d.MarginLeft),
        OptionItem("MarginChar", K::Integer, p.MarginCharacter, d.MarginCharacter),
        OptionItem("MarginLine", K::Integer, p.MarginLine, d.MarginLine),
        OptionItem("Color", K::Integer, p.Color, d.Color),
        OptionItem("LBarVisible", K::Bool, p.LeftbarVisible, d.LeftbarVisible),
        OptionItem("LBarZeroBase", K::Bool, p.LeftbarZeroBase, d.LeftbarZeroBase),
        OptionItem("LBarZeroLead", K::Bool, p.LeftbarZeroLead, d.LeftbarZeroLead),
        OptionItem("LBarColor", K::Integer, p.LeftbarColor, d.LeftbarColor),
        OptionItem("LBarBkColor", K::Integer, p.LeftbarBkColor, d.LeftbarBkColor),
        OptionItem("RulerVisible", K::Bool, p.RulerVisible, d.RulerVisible),
        OptionItem("RulerColor", K::Integer, p.RulerColor, d.RulerColor),
        OptionItem("RulerBkColor", K::Integer, p.RulerBkColor, d.RulerBkColor),
        OptionItem("RulerMarkColor", K::Integer, p.RulerMarkColor, d.RulerMarkColor),
        OptionItem("RulerSize", K::Integer, p.RulerGaugeRange, d.RulerGaugeRange),
        OptionItem("AutoIndent", K::Bool, p.CaretAutoIndent, d.CaretAutoIndent),
        OptionItem("BackSpaceUnIndent", K::Bool, p.CaretBackSpaceUnIndent, d.CaretBackSpaceUnIndent),
        OptionItem("FreeCaret", K::Bool, p.CaretFreeCaret, d.CaretFreeCaret),
        OptionItem("InTab", K::Bool, p.CaretInTab, d.CaretInTab),
        OptionItem("NextLine", K::Bool, p.CaretNextLine, d.CaretNextLine),
        OptionItem("TabIndent", K::Bool, p.CaretTabIndent, d.CaretTabIndent),
        OptionItem("SoftTab", K::Bool, p.CaretSoftTab, d.CaretSoftTab),
        OptionItem("TabSize", K::Integer, p.CaretTabSpaceCount, d.CaretTabSpaceCount),
        OptionItem("SelMove", K::Bool, p.CaretSelMove, d.CaretSelMove),
        OptionItem("EOFColor", K::Integer, p.EofMarkColor, d.EofMarkColor),
        OptionItem("EOFVisible", K::Bool, p.EofMarkVisible, d.EofMarkVisible),
        OptionItem("CRColor", K::Integer, p.RetMarkColor, d.RetMarkColor),
        OptionItem("CRVisible", K::Bool, p.RetMarkVisible, d.RetMarkVisible),
        OptionItem("ULColor", K::Integer, p.UnderlineColor, d.UnderlineColor),
        OptionItem("ULVisible", K::Bool, p.UnderlineVisible, d.UnderlineVisible),
        OptionItem("TABColor", K::Integer, p.TabMarkColor, d.TabMarkColor),
        OptionItem("TABVisible", K::Bool, p.TabMarkVisible, d.TabMarkVisible),
        OptionItem("SemiSpaceColor", K::Integer, p.SemiSpaceMarkColor, d.SemiSpaceMarkColor),
        OptionItem("SemiSpaceVisible", K::Bool, p.SemiSpaceMarkVisible, d.SemiSpaceMarkVisible),
        OptionItem("SpaceColor", K::Integer, p.SpaceMarkColor, d.SpaceMarkColor),
        OptionItem("SpaceVisible", K::Bool, p.SpaceMarkVisible, d.SpaceMarkVisible),
    };
    // The prefixes are part of the stored names: after renaming one, values saved under the old
    // name would no longer be found.
    AddColorItem(items, "Comment", p.ColorComment, d.ColorComment);
    AddColorItem(items, "Str", p.ColorStr, d.ColorStr);
    AddColorItem(items, "Symbol", p.ColorSymbol, d.ColorSymbol);
    AddColorItem(items, "Int", p.ColorInt, d.ColorInt);
    AddColorItem(items, "Reserve", p.ColorReserve, d.ColorReserve);
    AddColorItem(items, "Hit", p.ColorHit, d.ColorHit);
    AddColorItem(items, "Select", p.ColorSelect, d.ColorSelect);
    // The two wrap settings are the only items in the list that carry ofNoWrite.
    items.push_back(OptionItem("WordWrap", K::Bool, p.WordWrap, d.WordWrap, ofNoWrite));
    items.push_back(OptionItem("WrapByte", K::Integer, p.WrapByte, d.WrapByte, ofNoWrite));
    // The completion defaults are written out because TCodeAssistOption itself starts at false and
    // 0. A setting missing from the store therefore reads as true or 800, not as the value the
    // reset left.
    items.push_back(OptionItem("CodeAssistCallOfDot", K::Bool, c.CodeAssistCallOfDot, true));
    items.push_back(OptionItem("CodeAssistDelayShow", K::Bool, c.CodeAssistDelayShow, true));
    items.push_back(OptionItem("CodeAssistDelayTime", K::Integer, c.CodeAssistDelayTime, 800));
    items.push_back(OptionItem("ShowToolPalette", K::Bool, c.ShowToolPalette, true));
    return items;
}

// Assigns whole records, so members without an option item, such as Commenter, go back too. The
// reserved words are emptied as well, which is why EditorLoaded has to follow. The globals stay at
// the same address, so items already bound to them remain valid.
void ResetEditorProp()
{
    G_EditorProp = TvlMemoProp();
    G_CodeAssistOption = TCodeAssistOption();
}

// Run before the items are read, this would give the bracket the reset comment colour, 32768,
// instead of the stored one. The words are taken in the order given; nothing sorts them here.
void EditorLoaded(const QStringList& reserveWords)
{
    TvlMemoProp& p = G_EditorProp;
    p.ReserveWordList = reserveWords;
    // The block-comment bracket follows the comment colours just read.
    p.BracketColor = p.ColorComment.Color;
    p.BracketBkColor = p.ColorComment.BkColor;
}

void SortReserveWords(QStringList& Words)
{
    // std::sort does not keep equal elements in their old order, so words that differ only in case
    // need the second comparison for a fixed result: "Set", "select", "SELECT" becomes "SELECT",
    // "select", "Set".
    std::sort(Words.begin(), Words.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
}
