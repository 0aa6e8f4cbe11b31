// Code completion against a large schema, driven by the keys a user presses.
//   codeassist_bench sel       start, connect, type "sel" and Ctrl+Space; exit once the popup
//                              shows or the single candidate is inserted; prints the seconds
//                              from the key to that point (latency=)
//   codeassist_bench t1.       the same for "t1." (the columns of table t1)
//   codeassist_bench filter N  a popup of N candidates; types five letters into it and prints
//                              the seconds each keystroke took to refilter
// VLM_BENCH_DB names the schema; the server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST and
// VLM_TEST_PORT), VLM_TEST_USER and VLM_TEST_PASSWORD. Runs on the offscreen platform.
#include "benchsupport.h"

#include "core/vloption.h"
#include "db/connection.h"
#include "db/query.h"
#include "sqltext/vlkeyword.h"
#include "ui/vlcodeassist.h"
#include "ui/vlmemo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QVBoxLayout>

#include <cstdio>
#include <unistd.h>

class Owner : public QWidget, public ICodeAssistOwner {
public:
    Owner(db::Connection& Conn, const QString& Schema) : FQuery(Conn), FSchema(Schema)
    {
        resize(800, 500);
        Memo = new TvlMemo(this);
        (new QVBoxLayout(this))->addWidget(Memo);
        TvlMemoProp prop = Memo->EditorProp();
        prop.ReserveWordList = G_slReserveWord;
        Memo->AssignEditorProp(prop);
    }
    void CodeAssistRequest(TvlMemo* Editor, int X, int Y) override
    {
        try {
            CodeAssist(Editor, this, FQuery, FSchema, 0, false, X, Y);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "codeassist_bench: %s\n", e.what());
            _exit(2);
        }
    }
    TvlMemo* Memo;

private:
    db::Query FQuery;
    QString FSchema;
};

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QByteArray mode = argc > 1 ? argv[1] : "sel";
    LoadMySQLKeywords(G_slReserveWord);
    if (mode == "filter") {
        const int n = argc > 2 ? atoi(argv[2]) : 20000;
        QWidget w;
        w.resize(800, 500);
        auto* memo = new TvlMemo(&w);
        w.show();
        auto* popup = new TvlCodeAssist(memo, &w, 0, 0);
        memo->CodeAssist = popup;
        // Names spread like a schema's: a letter, a word, a number.
        const char* words[] = {"order", "item", "customer", "stock", "price", "account"};
        for (int i = 0; i < n; ++i)
            popup->AddCandidate(QStringLiteral("%1_%2_%3").arg(QChar(u'a' + i % 26)).arg(words[i % 6]).arg(i),
                                QStringLiteral("TABLE"), 46);
        popup->ShowItems();
        popup->show();
        popup->setFocus();
        QElapsedTimer t;
        for (const char c : QByteArray("a_ord")) {
            t.start();
            QTest::keyClick(popup, c);
            std::printf("%.6f ", t.nsecsElapsed() / 1e9);
        }
        std::printf("shown=%d\n", popup->FilteredCount());
        std::fflush(stdout);
        _exit(0);
    }
    const QString database = qEnvironmentVariable("VLM_BENCH_DB");
    db::ConnectParams p = SandboxParams();
    p.database = database;
    db::Connection conn;
    conn.open(p);
    Owner w(conn, database);
    w.show();
    QApplication::processEvents();
    w.Memo->setFocus();
    const QString text = QString::fromLatin1(mode);
    w.Memo->setText(text);
    w.Memo->setCursorPosition(0, int(text.size()));
    QElapsedTimer t;
    t.start();
    QTest::keyClick(w.Memo, Qt::Key_Space, Qt::ControlModifier);
    std::printf("latency=%.4f\n", t.nsecsElapsed() / 1e9);
    std::fflush(stdout);
    const bool shown = w.Memo->CodeAssist && w.Memo->CodeAssist->isVisible();
    const bool inserted = w.Memo->text() != text;
    _exit(shown || inserted ? 0 : 1);
}
