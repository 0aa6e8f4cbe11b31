#include "core/convrule.h"

#include "core/vlmsg.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"

#include <algorithm>

static const QString kCrLf = QStringLiteral("\r\n");

TRuleDetails BuiltInRule(TRuleType Type)
{
    const QString bs = QStringLiteral("\\");
    const QString dq = QStringLiteral("\"");
    const QString ap = QStringLiteral("'");
    auto cLike = [&](const char* name, const char* rowSt, const char* rowEd, bool blank) {
        TRuleDetails r;
        r.sRuleNm = QString::fromUtf8(name);
        r.sRowSt = QString::fromUtf8(rowSt);
        r.sRowEd = QString::fromUtf8(rowEd);
        r.sStrChar = dq;
        r.bHdSpaceOn = blank;
        r.sBefore1 = bs;
        r.sAfter1 = bs + bs;
        r.sBefore2 = dq;
        r.sAfter2 = bs + dq;
        return r;
    };
    auto vb = [&](const char* name, const char* rowEd, bool blank) {
        TRuleDetails r;
        r.sRuleNm = QString::fromUtf8(name);
        r.sRowSt = blank ? QStringLiteral("sql = sql & ") : QStringLiteral("sb.Append(");
        r.sRowEd = QString::fromUtf8(rowEd);
        r.sStrChar = dq;
        r.bHdSpaceOn = blank;
        r.sBefore1 = dq;
        r.sAfter1 = dq + dq;
        return r;
    };
    auto delphi = [&](const char* name, const char* rowSt, bool blank) {
        TRuleDetails r;
        r.sRuleNm = QString::fromUtf8(name);
        r.sRowSt = QString::fromUtf8(rowSt);
        r.sRowEd = QStringLiteral(";");
        r.sStrChar = ap;
        r.bHdSpaceOn = blank;
        r.sBefore1 = ap;
        r.sAfter1 = ap + ap;
        return r;
    };
    switch (Type) {
    case rtJAVA: return cLike("Java、C++", "sql = sql + ", ";", true);
    case rtJAVA_BUILDER: return cLike("Java（StringBuilder）", "sb.Append(", ");", false);
    case rtVB: return vb("VB.net", "", true);
    case rtVB_BUILDER: return vb("VB.net（StringBuilder）", ")", false);
    case rtC: return cLike("C#", "sql = sql + ", ";", true);
    case rtC_BUILDER: return cLike("C#（StringBuilder）", "sb.Append(", ");", false);
    case rtDELPHI: return delphi("Delphi、Pascal", "sql := sql + ", true);
    case rtDELPHI_BUILDER: return delphi("Delphi（TString）", "sb.Add(", false);
    case rtRUBY: {
        TRuleDetails r = cLike("Ruby", "sql = sql + ", "", true);
        // "#{...}", "#@var" and "#$var" are substituted inside Ruby's double quotes; "\#" is a
        // plain "#".
        r.Interpolation = {{QStringLiteral("#{"), QStringLiteral("\\#{")},
                           {QStringLiteral("#@"), QStringLiteral("\\#@")},
                           {QStringLiteral("#$"), QStringLiteral("\\#$")}};
        return r;
    }
    case rtPERL: {
        TRuleDetails r = cLike("Perl", "$sql = $sql . ", ";", true);
        r.Interpolation = {{QStringLiteral("$"), QStringLiteral("\\$")},
                           {QStringLiteral("@"), QStringLiteral("\\@")}};
        return r;
    }
    case rtPHP: {
        TRuleDetails r = cLike("PHP", "$sql = $sql . ", ";", true);
        r.Interpolation = {{QStringLiteral("$"), QStringLiteral("\\$")}};
        return r;
    }
    }
    return {};
}

QStringList BuiltInRuleNames()
{
    QStringList names;
    for (int i = 0; i < C_BUILTIN_RULE_COUNT; ++i)
        names << BuiltInRule(TRuleType(i)).sRuleNm;
    return names;
}

QStringList SplitTextLines(const QString& Text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << Text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < n && Text[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << Text.mid(start);
    return lines;
}

static bool EndsWithBreak(const QString& Text)
{
    return Text.endsWith(QLatin1Char('\n')) || Text.endsWith(QLatin1Char('\r'));
}

static QList<QPair<QString, QString>> Pairs(const TRuleDetails& Rule)
{
    QList<QPair<QString, QString>> pairs{{Rule.sBefore1, Rule.sAfter1},
                                         {Rule.sBefore2, Rule.sAfter2},
                                         {Rule.sBefore3, Rule.sAfter3}};
    pairs << Rule.Interpolation;
    return pairs;
}

QString ConvertToSource(const QString& Text, const TRuleDetails& Rule)
{
    const QStringList lines = SplitTextLines(Text);
    bool blank = false;
    if (Rule.bHdSpaceOn) {
        for (const QString& line : lines) {
            if (!line.startsWith(QLatin1Char(' '))) {
                blank = true;
                break;
            }
        }
    }
    const auto pairs = Pairs(Rule);
    QString result;
    for (QString line : lines) {
        if (!result.isEmpty())
            result += kCrLf;
        for (const auto& [before, after] : pairs) {
            if (!before.isEmpty())
                line.replace(before, after);
        }
        result += Rule.sRowSt + Rule.sStrChar + (blank ? QStringLiteral(" ") : QString()) + line
                  + Rule.sStrChar + Rule.sRowEd;
    }
    if (EndsWithBreak(Text))
        result += kCrLf;
    return result;
}

// Undoing the pairs one after the other breaks an escaped backslash before an escaped quote:
// the second backslash and the quote would be undone again. The after texts are therefore
// matched in one pass from the left, the longest first at each place.
static QString UndoEscapes(const QString& Line, const QList<QPair<QString, QString>>& Pairs)
{
    QList<QPair<QString, QString>> pairs;
    for (const auto& pair : Pairs) {
        if (!pair.second.isEmpty() && (!pair.first.isEmpty() || !pair.second.isEmpty()))
            pairs << pair;
    }
    if (pairs.isEmpty())
        return Line;
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    QString out;
    out.reserve(Line.size());
    qsizetype i = 0;
    while (i < Line.size()) {
        bool matched = false;
        for (const auto& [before, after] : pairs) {
            if (QStringView(Line).mid(i).startsWith(after)) {
                out += before;
                i += after.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            out += Line[i++];
    }
    return out;
}

QString ConvertToSQL(const QString& Text, const TRuleDetails& Rule)
{
    const QStringList lines = SplitTextLines(Text);
    const auto pairs = Pairs(Rule);
    const QString& sym = Rule.sStrChar;
    QString result;
    bool first = true;
    for (QString line : lines) {
        if (!first)
            result += kCrLf;
        first = false;
        line = UndoEscapes(line, pairs);
        if (!sym.isEmpty()) {
            const qsizetype open = line.indexOf(sym);
            if (open >= 0)
                line.remove(0, open + sym.size());
            const qsizetype close = line.lastIndexOf(sym);
            if (close >= 0)
                line.truncate(close);
        }
        result += line;
    }
    if (EndsWithBreak(Text))
        result += kCrLf;
    return result;
}

static QString EditorKey()
{
    return C_REG_ROOT + QStringLiteral("\\EDITOR");
}

static QString SlotKey(int Slot)
{
    return EditorKey() + QStringLiteral("\\USER_RULE") + QString::number(Slot);
}

void LoadRuleInf(TRuleInf& Inf)
{
    TvlRegistry& reg = *G_Registry;
    // A first load creates the thirty slot keys: one write of the settings file for all of them.
    const TvlRegistryBatch batch(reg);
    if (reg.OpenKey(EditorKey(), true)) {
        Inf.iItemIndex = reg.GetInteger(QStringLiteral("ItemIndex"), 0);
        reg.CloseKey();
    }
    for (int n = 0; n < C_USER_RULE_MAX; ++n) {
        if (!reg.OpenKey(SlotKey(n), true))
            continue;
        TRuleDetails& r = Inf.wRuleDtl[size_t(n)];
        r = TRuleDetails();
        r.sRuleNm = reg.GetString(QStringLiteral("RuleNm"), QString());
        r.sRowSt = reg.GetString(QStringLiteral("RowSt"), QString());
        r.sRowEd = reg.GetString(QStringLiteral("RowEd"), QString());
        r.sStrChar = reg.GetString(QStringLiteral("StrChar"), QString());
        r.bHdSpaceOn = reg.GetBool(QStringLiteral("HdSpaceOn"), false);
        r.sBefore1 = reg.GetString(QStringLiteral("Before1"), QString());
        r.sAfter1 = reg.GetString(QStringLiteral("After1"), QString());
        r.sBefore2 = reg.GetString(QStringLiteral("Before2"), QString());
        r.sAfter2 = reg.GetString(QStringLiteral("After2"), QString());
        r.sBefore3 = reg.GetString(QStringLiteral("Before3"), QString());
        r.sAfter3 = reg.GetString(QStringLiteral("After3"), QString());
        reg.CloseKey();
    }
}

void SaveRuleSlots(const TRuleInf& Inf)
{
    TvlRegistry& reg = *G_Registry;
    // One locked, synced rewrite of the settings file for the thirty slots, not one per slot.
    const TvlRegistryBatch batch(reg);
    for (int n = 0; n < C_USER_RULE_MAX; ++n) {
        if (!reg.OpenKey(SlotKey(n), true))
            continue;
        const TRuleDetails& r = Inf.wRuleDtl[size_t(n)];
        reg.WriteString(QStringLiteral("RuleNm"), r.sRuleNm);
        reg.WriteString(QStringLiteral("RowSt"), r.sRowSt);
        reg.WriteString(QStringLiteral("RowEd"), r.sRowEd);
        reg.WriteString(QStringLiteral("StrChar"), r.sStrChar);
        reg.WriteBool(QStringLiteral("HdSpaceOn"), r.bHdSpaceOn);
        reg.WriteString(QStringLiteral("Before1"), r.sBefore1);
        reg.WriteString(QStringLiteral("After1"), r.sAfter1);
        reg.WriteString(QStringLiteral("Before2"), r.sBefore2);
        reg.WriteString(QStringLiteral("After2"), r.sAfter2);
        reg.WriteString(QStringLiteral("Before3"), r.sBefore3);
        reg.WriteString(QStringLiteral("After3"), r.sAfter3);
        reg.CloseKey();
    }
}

void SaveRuleItemIndex(int Index)
{
    TvlRegistry& reg = *G_Registry;
    if (!reg.OpenKey(EditorKey(), true))
        return;
    reg.WriteInteger(QStringLiteral("ItemIndex"), Index);
    reg.CloseKey();
}

void TConvertRules::Load()
{
    LoadRuleInf(FInf);
    FEntries = BuiltInRuleNames();
    for (const TRuleDetails& r : FInf.wRuleDtl) {
        if (!r.sRuleNm.trimmed().isEmpty())
            FEntries << r.sRuleNm;
    }
}

TRuleDetails TConvertRules::Select(int Index, const TRuleDetails& Boxes)
{
    if (Index < -1 || Index >= FEntries.size())
        Index = -1;
    TRuleDetails result = Boxes;
    if (Index >= 0 && Index < C_BUILTIN_RULE_COUNT) {
        result = BuiltInRule(TRuleType(Index));
    } else if (Index >= C_BUILTIN_RULE_COUNT) {
        for (const TRuleDetails& r : FInf.wRuleDtl) {
            if (r.sRuleNm == FEntries[Index])
                result = r;
        }
    }
    FInf.iItemIndex = Index;
    SaveRuleItemIndex(Index);
    return result;
}

TRuleDetails TConvertRules::WorkingRule(const TRuleDetails& Boxes) const
{
    TRuleDetails r = Boxes;
    r.Interpolation.clear();
    if (FInf.iItemIndex >= 0 && FInf.iItemIndex < C_BUILTIN_RULE_COUNT)
        r.Interpolation = BuiltInRule(TRuleType(FInf.iItemIndex)).Interpolation;
    return r;
}

int TConvertRules::SlotOf(const QString& Name) const
{
    const QString wanted = Name.trimmed();
    for (int n = 0; n < C_USER_RULE_MAX; ++n) {
        if (FInf.wRuleDtl[size_t(n)].sRuleNm.trimmed() == wanted)
            return n;
    }
    return -1;
}

int TConvertRules::AddRule(const TRuleDetails& Boxes)
{
    if (FEntries.size() >= C_BUILTIN_RULE_COUNT + C_USER_RULE_MAX) {
        MsgBox(QStringLiteral("ルールの追加は最大30件です。"), MB_ICONWARNING);
        return -1;
    }
    QString name;
    if (!InputDialog(QStringLiteral("ルール名の入力"), QStringLiteral("ルール名を入力して下さい。"),
                     name, {}))
        return -1;
    return AddRuleNamed(name, Boxes);
}

int TConvertRules::AddRuleNamed(const QString& Name, const TRuleDetails& Boxes)
{
    if (FEntries.size() >= C_BUILTIN_RULE_COUNT + C_USER_RULE_MAX) {
        MsgBox(QStringLiteral("ルールの追加は最大30件です。"), MB_ICONWARNING);
        return -1;
    }
    if (Name.trimmed().isEmpty()) {
        MsgBox(QStringLiteral("ルール名の空白は指定できません。"), MB_ICONWARNING);
        return -1;
    }
    if (SlotOf(Name) >= 0) {
        MsgBox(QStringLiteral("ルール名【") + Name + QStringLiteral("】は既に登録されています。"),
               MB_ICONWARNING);
        return -1;
    }
    int slot = SlotOf(QString());
    if (slot < 0) {
        // The combo and the slots disagree only when the store was edited behind our back.
        MsgBox(QStringLiteral("ルールの追加は最大30件です。"), MB_ICONWARNING);
        return -1;
    }
    FEntries << Name;
    TRuleDetails r = Boxes;
    r.sRuleNm = Name;
    r.Interpolation.clear();
    FInf.wRuleDtl[size_t(slot)] = r;
    SaveRuleSlots(FInf);
    const int index = int(FEntries.size()) - 1;
    Select(index, Boxes);
    MsgBox(QStringLiteral("ルールを追加しました。"), MB_ICONINFORMATION);
    return index;
}

bool TConvertRules::DeleteRule(TRuleDetails& Boxes)
{
    if (!UserRuleSelected())
        return false;
    const QString entry = FEntries[FInf.iItemIndex];
    if (MsgBox(QStringLiteral("ルール【") + entry + QStringLiteral("】を削除しますか？"),
               MB_ICONQUESTION | MB_YESNO) != IDYES)
        return false;
    const int slot = SlotOf(entry);
    if (slot >= 0) {
        FInf.wRuleDtl[size_t(slot)] = TRuleDetails();
        SaveRuleSlots(FInf);
    }
    FEntries.removeAt(FInf.iItemIndex);
    MsgBox(QStringLiteral("ルールを削除しました。"), MB_ICONINFORMATION);
    Boxes = Select(0, Boxes);
    return true;
}

bool TConvertRules::UpdateRule(const TRuleDetails& Boxes)
{
    if (!UserRuleSelected())
        return false;
    const QString entry = FEntries[FInf.iItemIndex];
    if (MsgBox(QStringLiteral("ルール【") + entry + QStringLiteral("】を更新しますか？"),
               MB_ICONQUESTION | MB_YESNO) != IDYES)
        return false;
    const int slot = SlotOf(entry);
    if (slot < 0)
        return false;
    TRuleDetails r = Boxes;
    r.sRuleNm = entry;
    r.Interpolation.clear();
    FInf.wRuleDtl[size_t(slot)] = r;
    SaveRuleSlots(FInf);
    MsgBox(QStringLiteral("ルールを更新しました。"), MB_ICONINFORMATION);
    return true;
}
