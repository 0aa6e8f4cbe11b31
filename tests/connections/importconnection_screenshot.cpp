// The window that takes connections over from the other edition, with its colour swatches, for
// the picture in docs/. Not a test: run it under xvfb-run with a throw-away HOME (it writes
// entries of the other edition into that home's settings) and the output file as argument.
#include "connections/fconnection.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "ui/vllistview.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString file = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("import-connection.png");
    VlSubInitialize();
    struct Row {
        const char* user;
        const char* server;
        const char* database;
        const char* comment;
        int color;
    };
    const Row rows[] = {{"app_user", "db-tokyo.example.jp", "sales", "本番", 12180223},
                        {"app_user", "db-osaka.example.jp", "sales", "待機系", 9498256},
                        {"report", "10.0.3.15", "dwh", "集計用", 15780518},
                        {"dev", "localhost", "test", "開発", -16777201}};
    {
        TvlRegistry reg;
        for (int i = 0; i < 4; ++i) {
            reg.OpenKey(QStringLiteral("\\Software\\Kestrine\\VLM24R\\DATABASE\\DB%1").arg(i, 3, 10, QLatin1Char('0')), true);
            reg.WriteString(QStringLiteral("UserID"), QString::fromUtf8(rows[i].user));
            reg.WriteString(QStringLiteral("Server"), QString::fromUtf8(rows[i].server));
            reg.WriteString(QStringLiteral("Port"), QStringLiteral("3306"));
            reg.WriteString(QStringLiteral("Database"), QString::fromUtf8(rows[i].database));
            reg.WriteString(QStringLiteral("Comment"), QString::fromUtf8(rows[i].comment));
            reg.WriteInteger(QStringLiteral("BackgroundColor"), rows[i].color);
            reg.CloseKey();
        }
    }
    bool saved = false;
    {
        TfrmConnection frm;
        frm.LoadWindowLayout();
        frm.ListConnections();
        auto* list = frm.findChild<TvlListView*>(QStringLiteral("lstUserID"));
        list->topLevelItem(1)->setSelected(true);
        frm.show();
        QEventLoop loop;
        QTimer::singleShot(600, [&] {
            saved = frm.grab().save(file);
            loop.quit();
        });
        loop.exec();
    }
    VlSubFinalize();
    return saved ? 0 : 1;
}
