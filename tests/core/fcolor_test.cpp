/*
 * Checks that ExecuteColorDialog fills the dialog's sixteen custom colours from the COLORS key,
 * writes them back after OK and Cancel alike, and changes the caller's colour only on OK. The call
 * blocks while the dialog is open, so each test hands AnswerModal a callback first, which records
 * the colours and closes the dialog. Stored then reads the results through a registry object of
 * its own.
 */
#include "core/fcolor.h"

#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "support/modalanswer.h"

#include <QColorDialog>

#include <gtest/gtest.h>

namespace {

const QString C_KEY = C_REG_ROOT + QStringLiteral("\\COLORS");

// The two markers let a failure message tell a missing key from a missing value.
QString Stored(const QString& name)
{
    TvlRegistry reg;
    if (!reg.OpenKeyReadOnly(C_KEY))
        return QStringLiteral("<no key>");
    return reg.GetString(name, QStringLiteral("<none>"));
}

TEST(ExecuteColorDialog, FreshSettingsGiveSixteenBlackColoursAllWrittenBack)
{
    TvlRegistry().DeleteKey(C_KEY);
    QList<QColor> shown;
    testsupport::AnswerModal([&](QWidget* dlg) {
        for (int i = 0; i < 16; ++i)
            shown << QColorDialog::customColor(i);
        qobject_cast<QDialog*>(dlg)->reject();
    });
    TColor color = 0x123456;
    EXPECT_FALSE(ExecuteColorDialog(nullptr, color));
    EXPECT_EQ(color, 0x123456);
    ASSERT_EQ(shown.size(), 16);
    for (const QColor& c : shown)
        EXPECT_EQ(c, QColor(Qt::black));
    // Slots 0 to 15 are stored under the letters A to P.
    for (char x = 'A'; x <= 'P'; ++x) {
        const QString letter(QLatin1Char{x});
        EXPECT_EQ(Stored(QStringLiteral("Color_") + letter), QStringLiteral("Color") + letter + QStringLiteral("=000000"));
    }
}

TEST(ExecuteColorDialog, StoredColoursAreBlueGreenRedAndOkReturnsTheChoice)
{
    {
        TvlRegistry reg;
        reg.OpenKey(C_KEY, true);
        // The digits run blue, green, red, so 0000FF is pure red. Unreadable text such as
        // Color_D's gives black.
        reg.WriteString(QStringLiteral("Color_C"), QStringLiteral("ColorC=0000FF"));
        reg.WriteString(QStringLiteral("Color_D"), QStringLiteral("garbage"));
        reg.CloseKey();
    }
    QColor third, fourth;
    testsupport::AnswerModal([&](QWidget* dlg) {
        third = QColorDialog::customColor(2);
        fourth = QColorDialog::customColor(3);
        QColorDialog::setCustomColor(5, QColor(0x12, 0x34, 0x56));
        auto* d = qobject_cast<QColorDialog*>(dlg);
        d->setCurrentColor(QColor(0x11, 0x22, 0x33));
        d->accept();
    });
    TColor color = clWhite;
    EXPECT_TRUE(ExecuteColorDialog(nullptr, color));
    EXPECT_EQ(third, QColor(0xFF, 0, 0));
    EXPECT_EQ(fourth, QColor(Qt::black));
    // Red sits in the lowest byte: 11, 22, 33 becomes 0x332211.
    EXPECT_EQ(color, 0x332211);
    EXPECT_EQ(Stored(QStringLiteral("Color_C")), QStringLiteral("ColorC=0000FF"));
    EXPECT_EQ(Stored(QStringLiteral("Color_F")), QStringLiteral("ColorF=563412"));
}

}  // namespace
