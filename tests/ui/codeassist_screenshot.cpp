// The completion popup over an editor, listing the columns of a table with Japanese names, for
// docs/codeassist.png. Not a test: run it under xvfb-run against the sandbox (eval "$(scripts/
// sandbox env)") with the output file as argument. Makes and drops a database of its own.
#include "core/editorsettings.h"
#include "core/vloption.h"
#include "db/connection.h"
#include "db/query.h"
#include "sqltext/vlkeyword.h"
#include "ui/vlcodeassist.h"
#include "ui/vlmemo.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTest>
#include <QVBoxLayout>

class ShotWindow : public QWidget, public ICodeAssistOwner {
public:
    ShotWindow(db::Connection& Conn, const QString& Schema) : FQuery(Conn), FSchema(Schema) {}
    void CodeAssistRequest(TvlMemo* Editor, int X, int Y) override
    {
        try {
            CodeAssist(Editor, this, FQuery, FSchema, 0, false, X, Y);
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
    }

private:
    db::Query FQuery;
    QString FSchema;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    db::ConnectParams p;
    p.socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    p.host = qEnvironmentVariable("VLM_TEST_HOST");
    p.port = unsigned(qEnvironmentVariableIntValue("VLM_TEST_PORT"));
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    db::Connection conn;
    conn.open(p);
    const QString schema = QStringLiteral("vlm_shot_%1").arg(QRandomGenerator::global()->bounded(1000000));
    conn.execute("CREATE DATABASE " + schema + " CHARACTER SET utf8mb4");
    conn.execute("USE " + schema);
    conn.execute(QStringLiteral("CREATE TABLE 受注明細 (受注番号 INT, 明細番号 INT, 商品コード VARCHAR(20), "
                                "商品名 VARCHAR(100), 数量 DECIMAL(10,2), 単価 DECIMAL(12,0), 備考 TEXT, "
                                "PRIMARY KEY (受注番号, 明細番号))"));
    int rc = 0;
    {
        ShotWindow window(conn, schema);
        window.setWindowTitle(QStringLiteral("SQL - ") + schema);
        window.resize(760, 360);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(4, 4, 4, 4);
        auto* memo = new TvlMemo(&window);
        layout->addWidget(memo);
        LoadMySQLKeywords(G_EditorProp.ReserveWordList);
        memo->AssignEditorProp(G_EditorProp);
        memo->setText(QStringLiteral("SELECT 受注明細.\nFROM 受注明細\nWHERE 受注番号 = 1001"));
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        memo->setFocus();
        memo->setCursorPosition(0, 12);
        QTest::keyClick(memo, Qt::Key_Space, Qt::ControlModifier);
        QTest::qWait(300);
        rc = memo->CodeAssist && window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
    }
    conn.execute("DROP DATABASE " + schema);
    return rc;
}
