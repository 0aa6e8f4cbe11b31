#pragma once

#include "connections/fobject.h"
#include "mainwin/fmain.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

// What the benchmark programs that open windows share: a process of their own and the
// connection window on the sandbox server.

/// Before the QApplication: the offscreen platform, and settings in a folder of the run's own so
/// that no run reads what an earlier one saved.
inline void UseOffscreenAndHome(const QTemporaryDir& Home)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", Home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", Home.path().toLocal8Bit());
}

/// The connection window on the sandbox server (VLM_TEST_SOCKET, or VLM_TEST_HOST/VLM_TEST_PORT,
/// VLM_TEST_USER, VLM_TEST_PASSWORD as `eval "$(scripts/sandbox env)"` sets them), logged in to
/// Database, in Main when given (as the program opens it).
inline TfrmObject* OpenSandboxWindow(const QString& Database, TfrmMain* Main = nullptr)
{
    const QString socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (!socket.isEmpty())
        qputenv("MYSQL_UNIX_PORT", socket.toLocal8Bit());
    return TfrmObject::Create(Main, qEnvironmentVariable("VLM_TEST_USER"), qEnvironmentVariable("VLM_TEST_PASSWORD"),
                              socket.isEmpty() ? qEnvironmentVariable("VLM_TEST_HOST") : QString(),
                              qEnvironmentVariableIntValue("VLM_TEST_PORT"), Database, QStringLiteral("utf8mb4"), 0, {});
}

/// The main window shown and active; the logon it asks for at its first activation is refused
/// (the connection comes from OpenSandboxWindow).
inline TfrmMain* ShowMainWindow()
{
    auto* main = new TfrmMain();
    QTimer refuseLogon;
    QObject::connect(&refuseLogon, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    refuseLogon.start(10);
    main->show();
    // Until it is active and the logon it asked for is gone.
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired() && (!main->isActiveWindow() || QApplication::activeModalWidget()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return main;
}

/// The TABLE node of Database in the connection window's tree; null when the tree lacks it.
inline QTreeWidgetItem* TablesNode(TfrmObject* Window, const QString& Database)
{
    auto* tree = Window->findChild<QTreeWidget*>(QStringLiteral("lstTree"));
    QTreeWidgetItem* server = tree ? tree->topLevelItem(0) : nullptr;
    for (int i = 0; server && i < server->childCount(); ++i) {
        if (server->child(i)->text(0) == Database)
            return server->child(i)->child(0);
    }
    return nullptr;
}
