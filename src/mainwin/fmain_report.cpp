#include "mainwin/fmain.h"

#include "connections/fobject.h"
#include "core/xlsdef.h"
#include "reports/fxlssetup.h"
#include "ui/vlui.h"

#include <QAction>
#include <QCollator>
#include <QMenu>

#include <algorithm>

QList<QAction*> TfrmMain::ReportItems() const
{
    QList<QAction*> items;
    for (QAction* a : mnuReportMenu->actions()) {
        if (a == mnuTB2)
            break;
        items << a;
    }
    return items;
}

void TfrmMain::SetReportList()
{
    for (QAction* a : ReportItems())
        delete a;
    QStringList names = ListXlsDefinitions();
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(),
              [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    for (const QString& name : names) {
        // The caption is the name as it stands: "&" would otherwise mark an accelerator.
        auto* item = new QAction(QString(name).replace(QLatin1Char('&'), QLatin1String("&&")), mnuReportMenu);
        item->setData(name);
        int tag = 0;
        try {
            const TXlsDefinition definition = ReadXlsDefinition(name, TVLDocMissingVersion::Refused);
            if (definition.Kind() != xkObject)
                tag = definition.OutputType + 1;
        } catch (const std::exception&) {
            // Listed as an object list; the run reports what is wrong with the file.
        }
        item->setProperty("Tag", tag);
        connect(item, &QAction::triggered, this, [this, item] { mnuReportClick(item); });
        mnuReportMenu->insertAction(mnuTB2, item);
    }
    const QList<TfrmObject*> forms = ConnectionWindows();
    for (auto it = forms.rbegin(); it != forms.rend(); ++it)
        (*it)->SetReportList();
}

void TfrmMain::mnuReportClick(const QAction* Sender)
{
    if (TfrmObject* form = CurrentForm()) {
        try {
            form->ReportClick(Sender);
        } catch (...) {
            // A run from this menu lets nothing escape beyond its own messages.
        }
    }
}

void TfrmMain::actToolReportSetupExecute()
{
    CatchAndShow([this] { TfrmXLSSetup::ShowWindow(this); });
    CatchAndShow([this] { SetReportList(); });
}
