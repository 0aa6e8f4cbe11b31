#include "core/vlsub.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmora for MySQL"));
    VlSubInitialize();
    int rc = 0;
    {
        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Velmora for MySQL"));
        window.setCentralWidget(new QMdiArea(&window));
        window.resize(1024, 768);
        window.show();
        rc = app.exec();
    }
    VlSubFinalize();
    return rc;
}
