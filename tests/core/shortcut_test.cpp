/*
 * Checks the conversion between shortcut texts and QKeySequence, then the shortcut definition
 * table that depends on it. Fixed pairs are tried in both directions, looser or unusable input in
 * one direction only, and finally the table's own texts go through both functions in turn.
 */
#include "core/shortcut.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct TextCase {
    const char* text;
    QKeyCombination key;
};

TEST(ShortCutText, BothWays)
{
    // Each text must be in the exact form the writer produces, with modifiers in the order Shift,
    // Ctrl, Alt, because the loop also compares the written result.
    const TextCase cases[] = {
        {"Ctrl+Z", Qt::CTRL | Qt::Key_Z},
        {"Shift+F3", Qt::SHIFT | Qt::Key_F3},
        {"F12", QKeyCombination(Qt::Key_F12)},
        {"Shift+Ctrl+I", Qt::SHIFT | Qt::CTRL | Qt::Key_I},
        {"Shift+Ctrl+Alt+5", Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_5},
        {"Ctrl+-", Qt::CTRL | Qt::Key_Minus},
        {"Del", QKeyCombination(Qt::Key_Delete)},
        {"Alt+BkSp", Qt::ALT | Qt::Key_Backspace},
        {"Ctrl+PgUp", Qt::CTRL | Qt::Key_PageUp},
        {"PgDn", QKeyCombination(Qt::Key_PageDown)},
        {"Ctrl+Enter", Qt::CTRL | Qt::Key_Return},
        {"Esc", QKeyCombination(Qt::Key_Escape)},
        {"Shift+Ins", Qt::SHIFT | Qt::Key_Insert},
        {"Ctrl+Space", Qt::CTRL | Qt::Key_Space},
        {"Alt+Left", Qt::ALT | Qt::Key_Left},
        {"Home", QKeyCombination(Qt::Key_Home)},
        {"Tab", QKeyCombination(Qt::Key_Tab)},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(TextToShortCut(QString::fromLatin1(c.text)), QKeySequence(c.key)) << c.text;
        EXPECT_EQ(ShortCutToText(QKeySequence(c.key)), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST(ShortCutText, ReadingIsLenientWritingIsCanonical)
{
    EXPECT_EQ(TextToShortCut(QStringLiteral("Ctrl+Shift+i")), QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_I));
    // Checked for writing only, since the table above pairs the word Enter with Key_Return.
    EXPECT_EQ(ShortCutToText(QKeySequence(Qt::Key_Enter)), QStringLiteral("Enter"));
    // Input that is not one complete known key gives an empty sequence, never a partial one such
    // as a bare Ctrl.
    for (const char* unknown : {"", "   ", "Hyper+Q", "Ctrl+", "Ctrl+NoSuchKey", "A,B", "Ctrl+F99"})
        EXPECT_TRUE(TextToShortCut(QString::fromLatin1(unknown)).isEmpty()) << unknown;
    EXPECT_TRUE(ShortCutToText(QKeySequence()).isEmpty());
}

TEST(ShortCutDefs, EveryDesignedShortCutConvertsAndNamesAreUnique)
{
    std::set<QString> values;
    std::set<QString> actions;
    for (const TShortCutDef& d : ShortCutDefs()) {
        // insert().second is false for a duplicate, so a repeated name fails here and is printed.
        EXPECT_TRUE(values.insert(QString::fromLatin1(d.Value)).second) << d.Value;
        EXPECT_TRUE(actions.insert(QString::fromLatin1(d.Action)).second) << d.Action;
        const QString designed = QString::fromLatin1(d.Designed);
        // Entries may have no designed shortcut. Any other must be spelled canonically:
        // "Ctrl+Shift+I" would come back as "Shift+Ctrl+I" and fail.
        if (!designed.isEmpty()) {
            EXPECT_EQ(ShortCutToText(TextToShortCut(designed)), designed) << d.Value;
        }
    }
    EXPECT_EQ(ShortCutIndex(QStringLiteral("actEditJumpDefine")), ShortCutIndex(QStringLiteral("EditOpen")));
    EXPECT_EQ(ShortCutIndex(QStringLiteral("actNothing")), -1);
}

}  // namespace
