/*
 * Takes a picture of the SQL window working against a live server. The VLM_TEST_ variables give
 * the connection parameters, both for an administrator session that runs Setup and for the
 * window's own session. The order matters: the database comes first, then options and keywords,
 * then the windows and the caller's Drive, and the drop comes last.
 */
#include "sqlshot.h"

#include "connections/dbversion.h"
#include "core/editorsettings.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "core/vlsub.h"
#include "sqlexec/fsql.h"
#include "sqltext/vlkeyword.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

db::ConnectParams ShotParams(const QString& Database)
{
    db::ConnectParams p;
    p.socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    p.host = qEnvironmentVariable("VLM_TEST_HOST");
    p.port = unsigned(qEnvironmentVariableIntValue("VLM_TEST_PORT"));
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    p.database = Database;
    return p;
}

ShotConnection::ShotConnection(const QString& Login) : FakeConnection(1, Login)
{
    // Login names the database to open here, not a user. The version can only be asked for once
    // the session is open.
    FConn.open(ShotParams(Login));
    FVer = ComparableDBVersion(FConn.serverVersion()).DBVer;
}

int ShootSQLWindow(int argc, char** argv, const QString& Database, std::initializer_list<const char*> Setup,
                   const std::function<void(TfrmSQL*)>& Drive)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    db::Connection admin;
    admin.open(ShotParams(QString()));
    for (const char* sql : Setup)
        admin.execute(QString::fromUtf8(sql));
    int rc = 0;
    {
        VlSubInitialize();
        LoadOptions();  // the column widths of the result grids come from the options
        LoadMySQLKeywords(G_EditorProp.ReserveWordList);
        FakeMainWindow main;
        main.resize(1200, 760);
        ShotConnection conn(Database);
        main.AddConnection(&conn, conn.dbsMain().params().user + QStringLiteral(" @ ") + conn.SID());
        main.show();
        auto* w = new TfrmSQL(&conn);
        w->parentWidget()->showMaximized();
        Drive(w);
        QTest::qWait(300);
        rc = main.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    }
    // Comes after the block, so that the window's connection object is destroyed before its
    // database is dropped.
    admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + QuoteIdentifierIfNeeded(Database));
    VlSubFinalize();
    return rc;
}
