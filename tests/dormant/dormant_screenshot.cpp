// The profile, role and database-link windows filled from fixtures/catalog.txt, each maximized in
// a stand-in main window, for docs/profile-editor.png, docs/role-editor.png and
// docs/dblink-editor.png. Not a test: run it under xvfb-run with the output folder as argument.
#include "../ui/fakes.h"
#include "standin.h"

#include "core/vloption.h"
#include "core/vlsub.h"
#include "dormant/fdblink.h"
#include "dormant/fprofile.h"
#include "dormant/frole.h"

#include <QApplication>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTest>

#include <functional>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Without an argument the pictures go to the current directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    VlSubInitialize();
    G_Option.UseUpperName = false;
    SetDormantCatalog(std::make_shared<TFixtureCatalog>(QStringLiteral(DORMANT_FIXTURES "/catalog.txt")));
    TStandInConnection owner;
    owner.Ver = 210000;
    int rc = 0;
    // A fresh main window per picture keeps one editor out of the next shot; it is destroyed when
    // the lambda returns.
    const auto shoot = [&](const QString& File, const std::function<QWidget*()>& Open) {
        FakeMainWindow main;
        main.resize(980, 680);
        main.show();
        QWidget* form = Open();
        // The form is the content of an MDI subwindow, so its parent is what gets maximized.
        qobject_cast<QMdiSubWindow*>(form->parentWidget())->showMaximized();
        // The wait runs the event loop, so the maximized layout is painted before the grab.
        QTest::qWait(400);
        // A failed save marks the exit code, and the remaining pictures are still taken.
        if (!main.grab().save(folder + QLatin1Char('/') + File))
            rc = 1;
        main.Mdi->closeAllSubWindows();
        // Events posted by the close are handled while main still exists.
        QTest::qWait(50);
    };
    shoot(QStringLiteral("profile-editor.png"), [&] { return TfrmProfile::Create(owner, QStringLiteral("APP"), omDefine); });
    shoot(QStringLiteral("role-editor.png"), [&] {
        TfrmRole* w = TfrmRole::Create(owner, QStringLiteral("OPS"), omDefine);
        // Rows count from 0: the third one is selected.
        w->findChild<QListWidget*>(QStringLiteral("lstObj"))->setCurrentRow(2);
        return w;
    });
    shoot(QStringLiteral("dblink-editor.png"),
          [&] { return TfrmDBLink::Create(owner, QStringLiteral("SCOTT"), QStringLiteral("REMOTE.EXAMPLE.COM"), omDefine); });
    // Undone in reverse order of the set-up.
    SetDormantCatalog(nullptr);
    VlSubFinalize();
    return rc;
}
