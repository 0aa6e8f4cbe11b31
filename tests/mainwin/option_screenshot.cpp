// The options dialog on its shortcut page and the script output options dialog, for the
// pictures in docs/. Not a test: run it under xvfb-run with a throw-away HOME and the two output
// files as arguments.
#include "core/shortcut.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "mainwin/foption.h"
#include "support/control.h"
#include "ui/fsoption.h"
#include "ui/vllistview.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>

using testsupport::Control;

static bool Grab(QWidget& w, const QString& file)
{
    w.show();
    QEventLoop loop;
    bool saved = false;
    QTimer::singleShot(600, [&] {
        saved = w.grab().save(file);
        loop.quit();
    });
    loop.exec();
    w.hide();
    return saved;
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString keys = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("option-keys.png");
    const QString script = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("script-option.png");
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);
    bool ok = true;
    {
        TfrmOption frm(nullptr);
        frm.OptionsToControls();
        Control<QTabWidget>(&frm, "pagOption")->setCurrentWidget(Control<QWidget>(&frm, "tabKey"));
        auto* tree = Control<TvlTreeView>(&frm, "lstShortCut");
        tree->setCurrentItem(tree->topLevelItem(1)->child(0));
        ok = Grab(frm, keys) && ok;
    }
    {
        G_ScriptOption.Path = QStringLiteral("/home/user/Documents/VLM24/scripts/");
        TfrmScriptOption frm(nullptr, nullptr);
        frm.LoadControls();
        ok = Grab(frm, script) && ok;
    }
    VlSubFinalize();
    return ok ? 0 : 1;
}
