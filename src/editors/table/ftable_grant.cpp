// The table window's privilege and cross-reference tabs: their frames, their loading and the
// compile of the privilege tab.
#include "editors/table/ftable.h"

#include "connections/fddlpreview.h"
#include "connections/fobject.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "editors/common/rcross.h"
#include "editors/common/rgrant.h"
#include "ui/vlctrls.h"
#include "ui/vlui.h"

#include <QTabWidget>
#include <QVBoxLayout>

void TfrmTable::BuildGrantTabs()
{
    auto* grant = new QVBoxLayout(tabGrant);
    grant->setContentsMargins(0, 0, 0, 0);
    fraGrant = new TfraGrant(this, tabGrant);
    grant->addWidget(fraGrant);
    auto* cross = new QVBoxLayout(tabCross);
    cross->setContentsMargins(0, 0, 0, 0);
    fraCross = new TfraCross(this, tabCross);
    cross->addWidget(fraCross);
}

void TfrmTable::LoadGrantTabs()
{
    if (!IsNew()) {
        if (pagObject->currentWidget() == tabGrant)
            fraGrant->ShowData(Schema(), TableName());
        else if (pagObject->currentWidget() == tabCross)
            // A server without the usage catalog (MariaDB) cannot fill the tab; the user is told
            // and the window stays, also when it opens on this tab.
            CatchAndShow([this] { fraCross->ShowData(Schema(), TableName()); });
    }
    UpdateActions();
}

void TfrmTable::CompileGrant()
{
    QStringList lines;
    fraGrant->GetSource(lines);
    if (lines.join(QString()).trimmed().isEmpty()) {
        MsgBox(QStringLiteral("変更箇所が見つかりませんでした。"), MB_ICONWARNING);
        pagObjectChange();
        return;
    }
    if (!TfrmDDLPreview::ShowWindow(lines, Schema(), TableName()))
        return;
    TfrmObject* owner = Owner();
    owner->SaveBeforeSource(Schema(), TableName(), otTable, QString());
    const bool ran = RunCompileScript(owner, lines);
    owner->SaveAfterSource(Schema(), TableName(), otTable, QString());
    if (ran)
        pagObjectChange();
}
