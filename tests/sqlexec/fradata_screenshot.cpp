// Two result-data frames on the sandbox, one showing records as rows and one as columns, for
// docs/fradata.png. Not a test: run it under xvfb-run after `eval "$(scripts/sandbox env)"`
// with the output file as argument.
#include "core/vloption.h"
#include "db/connection.h"
#include "sqlexec/fradata.h"
#include "support/control.h"
#include "ui/vldbgridh.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QPixmap>
#include <QTest>
#include <QToolButton>

namespace {
class ShotOwner : public IDataFrameOwner {
public:
    explicit ShotOwner(db::Connection& Connection) : FConnection(Connection) {}
    db::Connection& DataConnection() override { return FConnection; }
    bool IsTableOwner() const override { return true; }

private:
    db::Connection& FConnection;
};
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    G_Option.AddStripe = true;
    G_Option.ShowNull = true;
    G_Option.DataColWidthV = 12;
    G_Option.TempDir = QDir::tempPath() + QStringLiteral("/fradata-shot/");
    db::ConnectParams p;
    p.socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    if (p.socket.isEmpty()) {
        p.host = qEnvironmentVariable("VLM_TEST_HOST", QStringLiteral("127.0.0.1"));
        p.port = unsigned(qEnvironmentVariableIntValue("VLM_TEST_PORT"));
    }
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    // The sequence tables need a current database; any one will do.
    p.database = QStringLiteral("mysql");
    db::Connection conn;
    conn.open(p);
    ShotOwner owner(conn);
    const QString sql = QStringLiteral(
        "REM 受注の一覧\n"
        "select seq as 受注番号, -- key\n"
        "  concat('得意先 ', char(64 + seq using utf8mb4)) as 得意先, seq * 1250.5 as 金額,\n"
        "  if(seq % 3 = 0, null, seq * 7) as 数量, '2024-04-01' + interval seq day as 受注日\n"
        "from seq_1_to_12 order by seq");

    QWidget window;
    window.setWindowTitle(QStringLiteral("結果データ"));
    auto* layout = new QHBoxLayout(&window);
    TfraData rows(&owner, &window);
    TfraData columns(&owner, &window);
    for (TfraData* f : {&rows, &columns}) {
        f->SetPrimary({QStringLiteral("受注番号")});
        f->SetSQL(sql);
        f->Prepare();
        if (!f->Open())
            return 1;
        layout->addWidget(f, 1);
    }
    QTest::mouseClick(testsupport::Control<QToolButton>(&columns, "btnGridType"), Qt::LeftButton);
    testsupport::Control<TvlDBGridH>(&columns, "grdData2")->SetDefaultColWidth(84);
    rows.btnNextClick();
    rows.btnNextClick();
    window.resize(1300, 420);
    window.show();
    QTest::qWait(500);
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
