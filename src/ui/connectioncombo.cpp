/*
 * Rebuilds a combo's connection list, storing each window pointer as item data, from which a later
 * switch takes the form's new owner.
 */
#include "ui/connectioncombo.h"

#include "core/iconnectionwindow.h"
#include "core/imainwindow.h"
#include "db/connection.h"
#include "ui/vlforms.h"

#include <QComboBox>
#include <QSignalBlocker>

QString ConnectionEntryText(IConnectionWindow* Connection)
{
    return Connection->dbsMain().params().user + QStringLiteral(" @ ") + Connection->SID();
}

int FillConnectionCombo(TvlForm& Form, QComboBox* Combo, const TConnectionFilter& Keep)
{
    if (!Combo->property("vlConnectionFace").toBool())
        Form.ComboBoxDBNameDrawItem(Combo);
    // Blocks signals before clear(), since emptying the combo and adding its first item both
    // change the current index.
    const QSignalBlocker block(Combo);
    Combo->clear();
    IConnectionWindow* owner = Form.OwnerForm();
    QList<QPair<QString, IConnectionWindow*>> items;
    if (MainWindow())
        items = MainWindow()->ConnectionItems();
    else if (owner)  // a window on its own (a tool run without the main window)
        items.append({ConnectionEntryText(owner), owner});
    int selected = -1;
    for (const auto& [text, form] : std::as_const(items)) {
        if (!form || (Keep && !Keep(form)))
            continue;
        Combo->addItem(text, QVariant::fromValue(form));
        // Compares MYSID values, not pointers, and the first match wins. The index counts kept
        // entries: if Keep drops the first of three items, the second gets 0.
        if (selected < 0 && owner && form->MYSID() == owner->MYSID())
            selected = Combo->count() - 1;
    }
    // Needed even for -1, because Qt selects the first item added to an empty combo.
    Combo->setCurrentIndex(selected);
    return selected;
}

IConnectionWindow* SwitchToComboConnection(TvlForm& Form, QComboBox* Combo)
{
    const int i = Combo->currentIndex();
    auto* form = i >= 0 ? Combo->itemData(i).value<IConnectionWindow*>() : nullptr;
    if (!form)
        return nullptr;
    Form.SetOwnerForm(form);
    Form.SyncConnection();
    return form;
}
