#pragma once

#include "connections/fobject.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"
#include "support/sandbox.h"
#include "support/server.h"

#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "mainwin/fmain.h"

class QPushButton;
class TfrmDDLExec;
namespace testsupport {
class DefinitionWatch;
}

/// Reads and closes the execution window as a user does: every 50 ms, with no dialog open, once
/// the current window has run (its 中止 button reads 終了) or has stood stopped at a failure for
/// two ticks (the run handles events once while it logs the failure), `act` is called with the
/// window, its 中止/終了 button and whether it has run; it clicks what the test wants. The timer
/// does not fire again while `act` runs, so a question that 中止 asks needs an answerer of its own.
class ExecWindowCloser {
public:
    using Act = std::function<void(TfrmDDLExec* window, QPushButton* cancel, bool done)>;
    void start(Act act);
    void stop() { m_timer.stop(); }

private:
    QTimer m_timer;
    int m_stoppedTicks = 0;
};

/// A main window with the options loaded, a second session on the sandbox and a scratch
/// database (vlm_obj_<random>) created for each test and dropped after it.
class ObjectWindowTest : public testsupport::ScratchDatabaseTest {
protected:
    ObjectWindowTest() : ScratchDatabaseTest("vlm_obj") {}
    void SetUp() override;
    void TearDown() override;

    /// Opens a connection window on the scratch database through the local socket; throws like Create.
    TfrmObject* OpenWindow(const QString& user = QString(), const QString& password = QString());
    /// Options under which the tree shows every kind of node, on both levels.
    static void ShowEveryNode();
    /// Creates a further database of this name (any characters) on the second session; TearDown
    /// drops it before anything else.
    void CreateDatabase(const QString& name);
    /// The name in backticks, inner backticks doubled, independent of the helpers under test.
    static QString Quoted(QString name);
    /// The node of the window's tree reached from its first top-level node through children of
    /// these texts; null when one is missing.
    static QTreeWidgetItem* TreeNode(TfrmObject* form, const QStringList& path);
    /// Selects the node of TreeNode(form, path) and fills the object list for it.
    static void ShowNode(TfrmObject* form, const QStringList& path);
    /// Runs a statement on the second session.
    void Admin(const QString& sql);
    /// Closes every connection window without asking (their sessions end, and with them the
    /// locks they hold on what they read).
    void CloseConnectionWindows();
    /// The first column of the first row of a query on the second session ("" when none).
    QString AdminValue(const QString& sql);
    /// Every row of a query on the second session, fields joined by "|", NULL as "<null>".
    QStringList Rows(const QString& sql);
    /// How many statements that change a definition (CREATE, DROP, ALTER, GRANT) Owner's session
    /// sent since Mark (the server's now(6) as the second session read it), from the general log.
    QString DefinitionWritesSince(TfrmObject* Owner, const QString& Mark);
    /// What the session ThreadId holds, as the second session reads it from the server: its
    /// metadata locks (type, mode, schema and name, the metadata_lock_info plugin's) and its open InnoDB
    /// transaction; empty when it holds nothing.
    QStringList SessionHolds(quint64 ThreadId);
    /// Triggers Window's actCompile with the execution window read as a user reads it: closed
    /// once it has run; after a failure left open while Watch (when given) turns Turns more
    /// times, then stopped (Yes to its question). Any other box fails the test and is answered.
    /// Returns the execution log.
    /// Starts Closer so that any execution window fails the test and is closed as a user would
    /// (Yes to the question of a run left standing): for a compile that should send nothing.
    static void FailOnAnyExecWindow(ExecWindowCloser& Closer);
    static QString CompileThroughExecWindow(QWidget* Window, testsupport::DefinitionWatch* Watch = nullptr,
                                            int Turns = 40);

    // Restores every option after TearDown, whatever a test or the windows changed.
    testsupport::OptionGuard m_options;
    std::unique_ptr<TfrmMain> m_main;
    db::Connection m_admin;
    QStringList m_databases;
    testsupport::SandboxServer m_server;
};
