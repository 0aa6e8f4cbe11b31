// The text search options dialog "GREP" as the object list's 全文検索 opens it, for the picture
// in docs/. Not a test: run it under xvfb-run with a throw-away HOME and the output file as
// argument.
#include "connections/fgrep.h"
#include "core/vlsub.h"
#include "support/control.h"
#include "ui/vlradiogroup.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

using testsupport::Control;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("grep.png");
    VlSubInitialize();
    bool saved = false;
    {
        TfrmGrep frm(nullptr);
        Control<QLineEdit>(&frm, "txtGrepWord")->setText(QStringLiteral("customer_id"));
        Control<TvlRadioGroup>(&frm, "rdoObject")->SetItemIndex(1);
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
