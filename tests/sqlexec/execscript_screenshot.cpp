// The script-file runner during a run: the list with its marks, the log of the files done and
// the progress dialog, for the screenshot in docs/. Not a test: run it under xvfb-run with the
// sandbox's settings in the environment (eval "$(scripts/sandbox env)") and the output file as
// argument. It creates the database vlm_shot_scr and drops it again.
#include "core/editorsettings.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "sqlexec/fexecscript.h"
#include "sqltext/vlkeyword.h"
#include "sqlshot.h"
#include "support/control.h"
#include "ui/fakes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// A fake connection to the main window, but with a real database session inside, so the scripts
// really run and really fail.
class RunnerConnection : public FakeConnection {
public:
    explicit RunnerConnection(const QString& Login) : FakeConnection(1, Login) { FConn.open(ShotParams(Login)); }
    db::Connection& dbsMain() override { return FConn; }

private:
    db::Connection FConn;
};

// Writes a script as UTF-8; the Japanese text in it needs a fixed encoding.
void Write(const QString& Path, const QString& Text)
{
    QFile f(Path);
    if (f.open(QIODevice::WriteOnly))
        f.write(Text.toUtf8());
}

}  // namespace

// Returns 0 when the picture was saved, 1 when it was not and 2 without an output argument.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    // Set before the application and the options are created, so the user's own settings are
    // neither read nor changed.
    qputenv("XDG_CONFIG_HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    db::Connection admin;
    // Opened without a database name, since the database is created only below. Dropping it first
    // clears what an interrupted run left behind.
    admin.open(ShotParams(QString()));
    for (const char* sql : {"DROP DATABASE IF EXISTS vlm_shot_scr", "CREATE DATABASE vlm_shot_scr"})
        admin.execute(QString::fromUtf8(sql));
    QTemporaryDir files;
    Write(files.filePath(QStringLiteral("01_create.sql")),
          QStringLiteral("create table customer (id int primary key, name varchar(40));\n"
                         "insert into customer values (1, '山田商店'), (2, '佐藤工業');\n"));
    // The second statement fails on purpose: id 1 was inserted by the first script, so the list
    // gets a file with an error.
    Write(files.filePath(QStringLiteral("02_update.sql")),
          QStringLiteral("update customer set name = '鈴木物産' where id = 2;\n"
                         "insert into customer values (1, '重複する行');\n"));
    QString slow = QStringLiteral("DELIMITER //\ncreate procedure pause_add(in n int)\nbegin\n  do sleep(0.05);\n"
                                  "  insert into customer values (n, concat('顧客', n));\nend//\nDELIMITER ;\n");
    // 100 calls, ids 10 to 109, each sleeping 0.05 s: the file takes at least 5 s, which leaves
    // time for the picture. The ids avoid the existing 1 and 2.
    for (int i = 10; i < 110; ++i)
        slow += QStringLiteral("call pause_add(%1);\n").arg(i);
    Write(files.filePath(QStringLiteral("03_load.sql")), slow);
    Write(files.filePath(QStringLiteral("04_check.sql")), QStringLiteral("select count(*) from customer;\n"));
    int rc = 1;
    {
        VlSubInitialize();
        LoadOptions();
        LoadMySQLKeywords(G_EditorProp.ReserveWordList);
        // After LoadOptions(), which would otherwise overwrite these values. The run must go on
        // past the second file's error to reach the third.
        G_Option.Encoding = 2;
        G_Option.ScriptCompDel = false;
        G_Option.ScriptErrStop = false;
        FakeMainWindow main;
        main.resize(1100, 760);
        main.move(0, 0);
        RunnerConnection conn(QStringLiteral("vlm_shot_scr"));
        main.AddConnection(&conn, conn.dbsMain().params().user + QStringLiteral(" @ ") + conn.SID());
        main.show();
        TfrmExecScript* w = TfrmExecScript::ShowWindow(&conn);
        w->parentWidget()->showMaximized();
        w->AddFiles({files.filePath(QStringLiteral("01_create.sql")), files.filePath(QStringLiteral("02_update.sql")),
                     files.filePath(QStringLiteral("03_load.sql")), files.filePath(QStringLiteral("04_check.sql"))});
        // Answers the question with Yes and the final message with OK; shoots the screen once
        // the third file is well under way.
        bool shot = false;
        // The click below returns only when the run is over, so a timer has to answer the boxes
        // and take the picture meanwhile.
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
                    if (b->objectName() == QLatin1String("Yes") || b->objectName() == QLatin1String("OK")) {
                        // One click per tick: the click can close the box and destroy the buttons
                        // still in the list.
                        b->click();
                        return;
                    }
            }
            for (QWidget* p : QApplication::topLevelWidgets())
                if (!shot && p->objectName() == QLatin1String("frmExecScrProgress") && p->isVisible()
                    && conn.dbsMain().isOpen()) {
                    static int ticks = 0;
                    // Counts only ticks with the progress dialog visible: 60 at 20 ms is about 1.2
                    // s, when the short files are done and the slow one is running.
                    if (++ticks < 60)
                        return;
                    shot = true;
                    // Grabs the screen rather than the main window, so the separate progress
                    // dialog is in the picture. The area matches the window's size and position
                    // set above.
                    rc = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1100, 760).save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
                }
        });
        poll.start();
        testsupport::Control<QToolButton>(w, "btnExec")->click();
        poll.stop();
    }
    // The block has ended, so the runner's window and connection are gone before the database is
    // dropped.
    admin.execute(QStringLiteral("DROP DATABASE IF EXISTS vlm_shot_scr"));
    VlSubFinalize();
    return rc;
}
