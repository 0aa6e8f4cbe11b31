// The text search "全文検索": the object list keeps only the objects whose generated DDL holds
// a text. The scripts are written into memory by the window classes' script writers.
#include "connections/fobject.h"

#include "connections/fgrep.h"
#include "connections/objectcommands.h"
#include "connections/objectwindows.h"
#include "core/imainwindow.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QBuffer>
#include <QHBoxLayout>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <utility>
#include <vector>

void TfrmObject::BuildGrep()
{
    QAction* actGrep = FActions.value(QStringLiteral("actGrep"));
    btnGrep->setDefaultAction(actGrep);
    btnGrep->setToolTip(QStringLiteral("全文検索"));
    connect(actGrep, &QAction::triggered, this, [this] { CatchAndShow([this] { actGrepExecute(); }); });
}

void TfrmObject::actGrepExecute()
{
    QString text = cmbFind->currentText();
    int mode = SelectedObjectCount() > 0 ? 0 : 1;
    bool charCase = false;
    if (!TfrmGrep::ShowWindow(text, mode, charCase) || text.isEmpty())
        return;

    // No refill of the list (another window's DDL on this session) while it holds the result
    // being built.
    const TListCommand busy(this);
    const bool insert = std::exchange(G_ScriptOption.Insert, false);
    const TWaitCursor cursor;
    const auto restore = qScopeGuard([this, insert] {
        G_ScriptOption.Insert = insert;
        if (FHost)
            FHost->SetDefMessage();
    });

    std::vector<std::unique_ptr<QTreeWidgetItem>> candidates;
    if (mode == 3 && lstTree->topLevelItemCount() > 0) {
        lstTree->setCurrentItem(lstTree->topLevelItem(0));
        mnuObjectClick();
    }
    if (mode >= 2)
        ShowObject(true);
    for (int i = 0; i < lstObject->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lstObject->topLevelItem(i);
        if (mode != 0 || row->isSelected())
            candidates.emplace_back(row->clone());
    }
    if (candidates.empty())
        return;

    // The tree's change handler would refill the list, the list's would rewrite the status bar.
    FTreeChangeTimer->stop();
    const QSignalBlocker treeQuiet(lstTree);
    const QSignalBlocker listQuiet(lstObject);
    lstObject->clear();
    const int total = int(candidates.size());
    QList<TObjectScriptArgs> objects;
    for (const auto& row : candidates) {
        const TObjectItem item = ObjectItem(row.get());
        TObjectScriptArgs a;
        a.ObjectType = item.ObjectType;
        a.Database = item.Database;
        a.ObjectName = item.Name;
        a.TableName = item.ParentTable;
        objects.append(a);
    }
    const std::vector<std::shared_ptr<void>> prepared = PrepareObjectScripts(*this, objects);
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    {
        const TLoopMessageEnd loopEnd;
        for (int i = 0; i < total; ++i) {
            if (EscapePressed())
                return;
            if (FHost)
                FHost->SetLoopMessage(i + 1, total);
            OutputScriptByType(candidates[i].get(), stream);
            const QByteArray& bytes = stream.buffer();
            const QString script(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
            if (ScriptContainsText(script, text, charCase))
                lstObject->addTopLevelItem(candidates[i].release());
            stream.buffer().clear();
            stream.seek(0);
        }
    }
    MsgBox(QStringLiteral("検索を完了しました。"), MB_ICONINFORMATION);
}
