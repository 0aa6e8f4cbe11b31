// One keystroke in the SQL window's editor holding 1 MB of text, with the builder panel shown
// and hidden: rounds of keys typed at the end of the text, alternating the two states, each key
// followed by the events it causes (painting included). Prints the median time per key of each
// state and their ratio (goal: shown / hidden <= 1.2).
//   sqlbuilder_bench [keys per round]
// The server comes from VLM_TEST_SOCKET (or VLM_TEST_HOST/VLM_TEST_PORT), VLM_TEST_USER and
// VLM_TEST_PASSWORD; the login database from VLM_BENCH_DB. Runs on the offscreen platform.
#include "benchwindow.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "sqlexec/fsql.h"
#include "support/control.h"
#include "ui/vlmemo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Microseconds per key over one round.
double Round(TvlMemo* Memo, int Keys)
{
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < Keys; ++i) {
        QTest::keyClick(Memo, Qt::Key_X);
        QApplication::processEvents();
    }
    return t.nsecsElapsed() / 1e3 / Keys;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    UseOffscreenAndHome(home);
    QApplication app(argc, argv);
    const int keys = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    VlSubInitialize();
    LoadOptions(TOptionSecrets::WhenNeeded);  // as the program starts
    TfrmObject* w = OpenSandboxWindow(qEnvironmentVariable("VLM_BENCH_DB"));
    auto* sql = new TfrmSQL(w);
    sql->resize(1000, 800);
    auto* show = testsupport::Control<QToolButton>(sql, "btnShowDesign");
    // Shown first, with an empty editor: the text put in afterwards is not read into the design
    // (a hand edit is what is measured, not the reading).
    show->click();
    QString text;
    text.reserve(1 << 20);
    for (int i = 0; text.size() < (1 << 20); ++i)
        text += QStringLiteral("select col_%1, 'value %1' from table_%1 where id = %1;\n").arg(i);
    TvlMemo* memo = sql->Editor();
    memo->setText(text);
    memo->setFocus();
    memo->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QApplication::processEvents();
    Round(memo, keys / 4 + 1);  // warm-up
    std::vector<double> shown, hidden;
    for (int r = 0; r < 7; ++r) {
        if (!show->isChecked())
            show->click();
        memo->setFocus();
        shown.push_back(Round(memo, keys));
        show->click();
        memo->setFocus();
        hidden.push_back(Round(memo, keys));
    }
    const double s = Median(shown);
    const double h = Median(hidden);
    std::printf("text_bytes=%lld keys=%d shown_us=%.1f hidden_us=%.1f ratio=%.3f\n",
                static_cast<long long>(memo->length()), keys, s, h, s / h);
    return 0;
}
