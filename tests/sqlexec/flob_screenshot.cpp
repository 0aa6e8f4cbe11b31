// The large-value viewer on its JPEG tab, for docs/flob.png. Not a test: run it under xvfb-run
// after `eval "$(scripts/sandbox env)"` with the output file as argument.
#include "core/vloption.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/datasetmodel.h"
#include "sqlexec/fradata.h"
#include "support/control.h"
#include "ui/vldbgrid.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>
#include <QTimer>

namespace {
// Has the server send back a JPEG drawn in memory, opens that cell as a user would, and saves a
// grab of the modal dialog that appears. The picture travels inside the SELECT text, so no table
// is needed. The owner only lends the frame the connection opened in main, which therefore has to
// outlive both. Exit codes are 2 without a file argument, 1 when the query, dialog or save fails,
// and 0 once the image is written.
class ShotOwner : public IDataFrameOwner {
public:
    explicit ShotOwner(db::Connection& Connection) : FConnection(Connection) {}
    db::Connection& DataConnection() override { return FConnection; }

private:
    db::Connection& FConnection;
};

QByteArray Picture()
{
    QImage image(300, 200, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 300, 200);
    g.setColorAt(0, QColor(0x20, 0x60, 0xC0));
    g.setColorAt(1, QColor(0xF0, 0xA0, 0x30));
    p.fillRect(image.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(28);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("JPEG 300×200"));
    p.end();
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG", 90);
    return out;
}
}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    G_Option.UpdateMode = true;
    G_Option.DataColWidthV = 20;
    G_Option.TempDir = QDir::tempPath() + QStringLiteral("/flob-shot/");
    db::ConnectParams p;
    p.socket = qEnvironmentVariable("VLM_TEST_SOCKET");
    // The host and port are read only when no socket is given; an unset port becomes 0.
    if (p.socket.isEmpty()) {
        p.host = qEnvironmentVariable("VLM_TEST_HOST", QStringLiteral("127.0.0.1"));
        p.port = unsigned(qEnvironmentVariableIntValue("VLM_TEST_PORT"));
    }
    p.user = qEnvironmentVariable("VLM_TEST_USER");
    p.password = qEnvironmentVariable("VLM_TEST_PASSWORD");
    db::Connection conn;
    conn.open(p);
    ShotOwner owner(conn);
    TfraData frame(&owner);
    frame.resize(500, 200);
    frame.show();
    // Hex keeps the binary bytes intact in the statement text: a JPEG's leading bytes FF D8 become
    // x'ffd8...'.
    frame.SetSQL(QStringLiteral("select 1 as id, x'%1' as picture").arg(QString::fromLatin1(Picture().toHex())));
    frame.Prepare();
    if (!frame.Open())
        return 1;
    const QString file = QString::fromLocal8Bit(argv[1]);
    int rc = 1;
    // Armed before the clicks, because the double click does not return while the modal dialog
    // runs; the timer fires inside the dialog's event loop. Closing the dialog there lets main go
    // on and return rc.
    QTimer::singleShot(800, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            rc = dialog->grab().save(file) ? 0 : 1;
            dialog->close();
        }
    });
    auto* grid = testsupport::Control<TvlDBGridV>(&frame, "grdData1");
    // Row 0, column 1 is the picture; column 0 is id.
    const QPoint at = grid->visualRect(grid->DataModel()->index(0, 1)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    return rc;
}
