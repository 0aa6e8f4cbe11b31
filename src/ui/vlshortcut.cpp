/*
 * Gives the actions of two windows their key sequences by matching object names against the
 * shortcut table; AddMissingEditActions has to run before ApplyShortCuts if the actions it creates
 * are to receive theirs.
 */
#include "ui/vlshortcut.h"

#include "core/shortcut.h"

#include <QAction>
#include <QWidget>

void ApplyShortCuts(QWidget* MainWindow)
{
    if (!MainWindow)
        return;
    const auto& defs = ShortCutDefs();
    // The table and G_ShortCuts share the index i. Only direct children are searched, so an action
    // of the same name deeper in the window is left alone.
    for (int i = 0; i < C_SHORTCUT_COUNT; ++i)
        for (QAction* a : MainWindow->findChildren<QAction*>(QString::fromLatin1(defs[i].Action),
                                                             Qt::FindDirectChildrenOnly))
            a->setShortcut(G_ShortCuts[i]);
}

void ApplyObjectListShortCuts(QWidget* ConnectionWindow)
{
    if (!ConnectionWindow)
        return;
    const auto& defs = ShortCutDefs();
    for (int i = 0; i < C_SHORTCUT_COUNT; ++i) {
        if (QString::fromUtf8(defs[i].Group) != QStringLiteral("オブジェクトリストメニュー"))
            continue;
        for (QAction* a : ConnectionWindow->findChildren<QAction*>(QString::fromLatin1(defs[i].Action),
                                                                   Qt::FindDirectChildrenOnly))
            a->setShortcut(G_ShortCuts[i]);
    }
}

void AddMissingEditActions(QWidget* MainWindow)
{
    if (!MainWindow)
        return;
    for (const TShortCutDef& def : ShortCutDefs()) {
        if (QString::fromUtf8(def.Group) != QStringLiteral("編集メニュー"))
            continue;
        const QString name = QString::fromLatin1(def.Action);
        if (MainWindow->findChild<QAction*>(name, Qt::FindDirectChildrenOnly))
            continue;
        auto* a = new QAction(QString::fromUtf8(def.Caption), MainWindow);
        // The name is what ApplyShortCuts searches by, and it keeps a second call from adding the
        // action again.
        a->setObjectName(name);
        a->setEnabled(false);
    }
}
