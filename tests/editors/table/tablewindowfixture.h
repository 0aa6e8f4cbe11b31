#pragma once

#include "connections/fobjectfixture.h"

#include <QString>
#include <QStringList>

class TfrmTable;
class TvlStringGrid;

/// The table window's tests: the window registered, a connection window on the scratch
/// database (m_owner; opened by SetUp, or by the test once its objects exist), and the options
/// under which the window's statements read as the tests write them: no preview, the execution
/// window closed after a clean run, names quoted only where needed, no storage lines, defaults
/// left as typed. TearDown drops every window's edits, closes an execution window a stopped run
/// left open, and closes the connection windows before the databases are dropped.
class TableWindowFixture : public ObjectWindowTest {
protected:
    enum class OwnerWindow { OpenedBySetUp, OpenedByTest };
    explicit TableWindowFixture(OwnerWindow Opened = OwnerWindow::OpenedBySetUp) : m_opened(Opened) {}
    void SetUp() override;
    void TearDown() override;

    /// The table window of Schema.Name (Schema: the scratch database when empty; Name: a new
    /// table when empty); null when none opened.
    TfrmTable* Open(const QString& Name, const QString& Schema = QString());
    static TvlStringGrid* Grid(TfrmTable* Table);
    /// The grid row of the column named Column; -1 when there is none.
    static int RowOf(TfrmTable* Table, const QString& Column);
    /// Moves a column one place up by the window's command.
    static void MoveUp(TfrmTable* Table, const QString& Column);
    /// Compiles by the window's command: the preview, when it opens, is confirmed; every message
    /// is answered with OK and returned.
    static QStringList Compile(TfrmTable* Table);
    /// Closes the window by its command, its edits discarded.
    static void Close(TfrmTable* Table);
    /// SHOW CREATE TABLE of Schema.Table (Schema: the scratch database when empty) on the second
    /// session, the table's name written `T`, for comparing definitions.
    QString ShowCreate(const QString& Table, const QString& Schema = QString());

    TfrmObject* m_owner = nullptr;

private:
    OwnerWindow m_opened;
};
