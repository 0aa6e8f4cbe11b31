// The SQL window's plan page for a join whose outer table is read whole (its node red), for the
// screenshot in docs/. Not a test: run it under xvfb-run with the sandbox's settings in the
// environment (eval "$(scripts/sandbox env)") and the output file as argument. It creates the
// database vlm_shot_plan and drops it again.
#include "connections/dbversion.h"
#include "core/editorsettings.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "sqlexec/fsql.h"
#include "sqltext/vlkeyword.h"
#include "support/control.h"
#include "ui/fakes.h"
#include "ui/vlmemo.h"

#include <QApplication>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

db::ConnectParams Params(const QString& Database)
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

class ShotConnection : public FakeConnection {
public:
    explicit ShotConnection(const QString& Login) : FakeConnection(1, Login)
    {
        FConn.open(Params(Login));
        FVer = ComparableDBVersion(FConn.serverVersion()).DBVer;
    }
    db::Connection& dbsMain() override { return FConn; }
    int DBVer() const override { return FVer; }

private:
    db::Connection FConn;
    int FVer = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    db::Connection admin;
    admin.open(Params(QString()));
    for (const char* sql : {"DROP DATABASE IF EXISTS vlm_shot_plan", "CREATE DATABASE vlm_shot_plan",
                            "CREATE TABLE vlm_shot_plan.customer (customer_id INT PRIMARY KEY, name VARCHAR(40), "
                            "prefecture VARCHAR(10))",
                            "INSERT INTO vlm_shot_plan.customer VALUES (1, '山田商店', '東京都'), (2, '佐藤工業', "
                            "'大阪府'), (3, '鈴木物産', '東京都'), (4, '高橋食品', '福岡県')",
                            "CREATE TABLE vlm_shot_plan.orders (order_id INT PRIMARY KEY, customer_id INT, total INT, "
                            "KEY idx_customer (customer_id))",
                            "INSERT INTO vlm_shot_plan.orders VALUES (1, 1, 1200), (2, 2, 800), (3, 1, 560)"})
        admin.execute(QString::fromUtf8(sql));
    int rc = 0;
    {
        VlSubInitialize();
        LoadOptions();  // the column widths of the result grids come from the options
        LoadMySQLKeywords(G_EditorProp.ReserveWordList);
        FakeMainWindow main;
        main.resize(1200, 760);
        ShotConnection conn(QStringLiteral("vlm_shot_plan"));
        main.AddConnection(&conn, conn.dbsMain().params().user + QStringLiteral(" @ ") + conn.SID());
        main.show();
        auto* w = new TfrmSQL(&conn);
        w->parentWidget()->showMaximized();
        w->Editor()->setText(QStringLiteral("select c.name, sum(o.total) as 合計\n"
                                            "from customer c join orders o on o.customer_id = c.customer_id\n"
                                            "where c.prefecture = '東京都'\n"
                                            "group by c.name\n"));
        testsupport::Control<QToolButton>(w, "btnExplan")->click();
        testsupport::Control<QToolButton>(w, "btnExec")->click();
        QTest::qWait(300);
        rc = main.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    }
    admin.execute(QStringLiteral("DROP DATABASE IF EXISTS vlm_shot_plan"));
    VlSubFinalize();
    return rc;
}
