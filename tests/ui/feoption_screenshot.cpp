// The dialog "エディタオプション" on its page "フォントスタイル" with the sample editor, for the
// screenshot in docs/. Not a test: run it under xvfb-run with the output file as argument (and,
// optionally, the index of another page to show).
#include "core/editorsettings.h"
#include "core/vloption.h"
#include "sqltext/vlkeyword.h"
#include "ui/feoption.h"

#include <QApplication>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString out = QString::fromLocal8Bit(argv[1]);
    // The built-in words, as a first start without stored settings has them.
    LoadMySQLKeywords(G_slReserveWord);
    SortReserveWords(G_slReserveWord);
    TvlMemoProp prop;
    TfrmEditorOption dialog;
    dialog.Load(prop);
    dialog.findChild<QTabWidget*>(QStringLiteral("pagEditor"))->setCurrentIndex(argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1);
    dialog.findChild<QListWidget*>(QStringLiteral("lstColors"))->setCurrentRow(1);
    dialog.move(20, 20);
    dialog.show();
    int rc = 1;
    QTimer::singleShot(500, [&] {
        rc = dialog.grab().save(out) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return rc;
}
