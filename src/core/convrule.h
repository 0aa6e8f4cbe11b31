#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>

// Rules that turn SQL text into program source building the same text line by line in a string
// variable, and such source back into SQL. Eleven rules are built in; up to 30 user rules are
// kept in the settings store under EDITOR\USER_RULE0..29, with the last selected entry in
// EDITOR\ItemIndex. The text logic has no widgets; TConvertRules holds what the editor frame's
// rule panel shows and asks the user through MsgBox and InputDialog.

enum TRuleType {
    rtJAVA,
    rtJAVA_BUILDER,
    rtVB,
    rtVB_BUILDER,
    rtC,
    rtC_BUILDER,
    rtDELPHI,
    rtDELPHI_BUILDER,
    rtRUBY,
    rtPERL,
    rtPHP,
};
constexpr int C_BUILTIN_RULE_COUNT = rtPHP + 1;
constexpr int C_USER_RULE_MAX = 30;

struct TRuleDetails {
    QString sRuleNm;
    QString sRowSt;
    QString sRowEd;
    QString sStrChar;
    bool bHdSpaceOn = false;
    QString sBefore1;
    QString sAfter1;
    QString sBefore2;
    QString sAfter2;
    QString sBefore3;
    QString sAfter3;
    /// Escapes of what the target language interpolates inside its double-quoted literals
    /// (Ruby "#{", Perl "$" and "@", PHP "$"), applied after the three pairs and undone after
    /// them. They belong to the built-in rule, are not shown in the pair boxes and are not stored
    /// with user rules: three pairs cannot hold them next to the backslash and the quote.
    QList<QPair<QString, QString>> Interpolation;

    bool operator==(const TRuleDetails&) const = default;
};

struct TRuleInf {
    int iItemIndex = -1;
    std::array<TRuleDetails, C_USER_RULE_MAX> wRuleDtl;
};

/// The built-in rule of Type, named as its list entry.
TRuleDetails BuiltInRule(TRuleType Type);
/// The names of the built-in rules in list order.
QStringList BuiltInRuleNames();

/// Lines of Text split at CR LF, a lone CR or a lone LF; a final line break ends the last line
/// and opens no empty one.
QStringList SplitTextLines(const QString& Text);

/// The source that builds Text line by line with Rule, lines joined by CR LF, with a final CR LF
/// when Text ends with a line break.
QString ConvertToSource(const QString& Text, const TRuleDetails& Rule);
/// The SQL restored from source lines made with Rule: escapes undone, then the literal's
/// delimiters and what lies outside them removed. Lines joined by CR LF, final CR LF as above.
QString ConvertToSQL(const QString& Text, const TRuleDetails& Rule);

/// Reads ItemIndex and the 30 user slots (creating their keys). Unreadable keys are skipped.
void LoadRuleInf(TRuleInf& Inf);
/// Writes all 30 slots (free ones with empty values).
void SaveRuleSlots(const TRuleInf& Inf);
/// Writes ItemIndex of the editor key.
void SaveRuleItemIndex(int Index);

/// The rule list of one editor frame: the entries of its rule combo, the user slots and the
/// selected entry. The frame mirrors Entries() in its combo, fills its boxes from Select() and
/// hands the boxes back to AddRule / UpdateRule and, through WorkingRule, to the conversions.
class TConvertRules {
public:
    /// Loading: the stored ItemIndex, the 11 built-in entries and then every named user slot.
    void Load();
    const QStringList& Entries() const { return FEntries; }
    const TRuleInf& RuleInf() const { return FInf; }
    int ItemIndex() const { return FInf.iItemIndex; }
    /// Selects Index (-1 for none) and stores it as ItemIndex. Returns the rule to put in the
    /// boxes: the built-in rule, the last user slot named exactly as the entry, or Boxes
    /// unchanged for no entry.
    TRuleDetails Select(int Index, const TRuleDetails& Boxes);
    /// Update and delete apply to user rules only.
    bool UserRuleSelected() const { return FInf.iItemIndex >= C_BUILTIN_RULE_COUNT; }
    /// The rule the conversions use: the boxes, with the interpolation escapes of the selected
    /// built-in rule.
    TRuleDetails WorkingRule(const TRuleDetails& Boxes) const;

    /// Asks for a name and adds Boxes as a user rule under it (with its messages). Returns the
    /// new entry's index, selected and stored, or -1 when refused or cancelled.
    int AddRule(const TRuleDetails& Boxes);
    /// Adds without asking: Name as typed. The refusal messages are shown as by AddRule.
    int AddRuleNamed(const QString& Name, const TRuleDetails& Boxes);
    /// Asks, then frees the selected user rule's slot; entry 0 is selected afterwards. Returns
    /// the rule of entry 0 for the boxes, or nothing when declined.
    bool DeleteRule(TRuleDetails& Boxes);
    /// Asks, then writes Boxes into the selected user rule's slot.
    bool UpdateRule(const TRuleDetails& Boxes);

private:
    int SlotOf(const QString& Name) const;
    TRuleInf FInf;
    QStringList FEntries;
};
