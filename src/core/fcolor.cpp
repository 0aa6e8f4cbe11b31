/*
 * Runs Qt's colour dialog around a load and a save of its 16 custom colours. Stored colours have
 * blue in the high byte and red in the low one, so each value is converted on its way in and out.
 */
#include "core/fcolor.h"

#include "core/vlhelp.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"

#include <QColorDialog>

#include <memory>

static const QString C_COLORS_KEY = C_REG_ROOT + QStringLiteral("\\COLORS");

// Red is the low byte: 0x0080FF gives red 255, green 128, blue 0.
static QColor BgrToQColor(unsigned bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

static unsigned QColorToBgr(const QColor& c)
{
    return unsigned(c.red()) | (unsigned(c.green()) << 8) | (unsigned(c.blue()) << 16);
}

// One custom-colour entry, "ColorA=000000"; an entry that does not parse reads as black.
static QColor ParseCustomColor(const QString& entry)
{
    // Without "=" the index is -1 and the whole entry is read as the number; "ColorB=0000FF" gives
    // red.
    const int eq = int(entry.indexOf(QLatin1Char('=')));
    bool ok = false;
    const unsigned v = entry.mid(eq + 1).trimmed().toUInt(&ok, 16);
    return ok ? BgrToQColor(v & 0xFFFFFF) : QColor(Qt::black);
}

bool ExecuteColorDialog(QWidget* Owner, TColor& Color)
{
    std::unique_ptr<TvlRegistry> own;
    // Uses the shared registry if there is one; otherwise a private one that lives until the
    // function returns.
    TvlRegistry* reg = G_Registry;
    if (!reg) {
        own = std::make_unique<TvlRegistry>();
        reg = own.get();
    }

    QColorDialog dlg(Owner);
    dlg.setOption(QColorDialog::DontUseNativeDialog);
    SetHelpContext(&dlg, 1100);
    if (reg->OpenKey(C_COLORS_KEY, true)) {
        for (int i = 0; i < 16; ++i) {
            const QChar x(QLatin1Char(char('A' + i)));
            const QString def = QStringLiteral("Color") + x + QStringLiteral("=000000");
            // Custom colours are static in QColorDialog, shared by its instances, so they can be
            // set without dlg.
            QColorDialog::setCustomColor(i, ParseCustomColor(reg->GetString(QStringLiteral("Color_") + x, def)));
        }
        reg->CloseKey();
    }
    dlg.setCurrentColor(ColorToQColor(Color));

    const bool ok = dlg.exec() == QDialog::Accepted;
    if (ok)
        Color = TColor(QColorToBgr(dlg.selectedColor()));

    try {
        if (reg->OpenKey(C_COLORS_KEY, true)) {
            for (int i = 0; i < 16; ++i) {
                const QChar x(QLatin1Char(char('A' + i)));
                // Six digits with leading zeros: pure red is 0x0000FF and is stored as "0000FF".
                const QString hex = QStringLiteral("%1").arg(QColorToBgr(QColorDialog::customColor(i)), 6, 16, QLatin1Char('0')).toUpper();
                reg->WriteString(QStringLiteral("Color_") + x, QStringLiteral("Color") + x + QLatin1Char('=') + hex);
            }
            reg->CloseKey();
        }
    } catch (const ERegistryException& e) {
        // The colours stay in memory and reach the file with the next write.
        qWarning("%s", e.what());
    }
    // Tells how the dialog ended; a failed write of the custom colours does not change it.
    return ok;
}
