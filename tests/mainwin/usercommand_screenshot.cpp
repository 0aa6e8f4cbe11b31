// The command editor "ユーザー定義コマンド" with two commands, for the picture in docs/. Not a
// test: run it under xvfb-run with a throw-away HOME and the output file as argument.
#include "core/usercmd.h"
#include "core/vlsub.h"
#include "reports/fusrcmd.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("user-command.png");
    VlSubInitialize();
    TUserCommand analyze;
    analyze.Seq = 1;
    analyze.Name = QStringLiteral("テーブル分析");
    analyze.ShortCut = 0x6074;
    analyze.Dialog = true;
    analyze.SQL = QStringLiteral("analyze table &OWNER.&NAME");
    WriteUserCommand(analyze.Name, analyze);
    TUserCommand count;
    count.Seq = 2;
    count.Name = QStringLiteral("件数");
    count.SQLWindow = true;
    count.SQL = QStringLiteral("select count(*)\n  from &OWNER.&NAME");
    WriteUserCommand(count.Name, count);
    bool saved = false;
    {
        TfrmUserCommand frm(nullptr);
        frm.ListCommands();
        frm.show();
        QEventLoop loop;
        QTimer::singleShot(600, [&] {
            saved = frm.grab().save(out);
            loop.quit();
        });
        loop.exec();
    }
    VlSubFinalize();
    return saved ? 0 : 1;
}
