// Replace All in the SQL editor, driven as the user does it: the dialog "置換" is answered with
// "すべて置換" and the editor replaces every occurrence.
//   replaceall_bench <hits> [megabytes] [text file to write]     (defaults 100000 and 10)
// The text holds exactly <hits> occurrences of "emp_id" in about <megabytes> MB of SQL lines;
// each is replaced by "employee_id". Prints the milliseconds of the replacement and of undoing it
// in one step (medians of three runs), and checks both results. With a file name the text is also
// written there, so that the script can run `sed` over the very same text.
#include "ui/fsearch.h"
#include "ui/vlmemo.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

static QString BenchText(int Hits, int Megabytes)
{
    const QString filler = QStringLiteral("select name, price from items where code = 'x' order by 1;\n");
    const QString hit = QStringLiteral("select emp_id from staff;\n");
    const qsizetype target = qsizetype(Megabytes) * 1000 * 1000;
    const qsizetype fillerLines = std::max<qsizetype>(0, (target - Hits * hit.size()) / filler.size());
    QString text;
    text.reserve(target + filler.size());
    // The hits spread evenly through the filler.
    qsizetype placed = 0;
    for (qsizetype i = 0; i < fillerLines || placed < Hits; ++i) {
        if (i < fillerLines)
            text += filler;
        while (placed < Hits && (fillerLines == 0 || placed * fillerLines <= i * Hits)) {
            text += hit;
            ++placed;
        }
    }
    return text;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int hits = argc > 1 ? atoi(argv[1]) : 100000;
    const int megabytes = argc > 2 ? atoi(argv[2]) : 10;
    const QString text = BenchText(hits, megabytes);
    if (argc > 3) {
        QFile f(QString::fromLocal8Bit(argv[3]));
        if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
            return 2;
    }
    TvlMemo memo;
    memo.resize(800, 600);
    memo.show();
    std::vector<qint64> times, undoTimes;
    for (int run = 0; run < 3; ++run) {
        memo.setText(text);
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* d = qobject_cast<TfrmEditReplace*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            answer.stop();
            // The dialog's controls are its own; they are found by name as a user finds them by label.
            d->findChild<QComboBox*>(QStringLiteral("cmbSearch"))->setEditText(QStringLiteral("emp_id"));
            d->findChild<QComboBox*>(QStringLiteral("cmbReplace"))->setEditText(QStringLiteral("employee_id"));
            d->findChild<QPushButton*>(QStringLiteral("btnAllReplace"))->click();
        });
        answer.start(1);
        QElapsedTimer clock;
        clock.start();
        memo.ShowReplaceDialog();
        times.push_back(clock.elapsed());
        const QString result = memo.text();
        if (result.count(QStringLiteral("employee_id")) != hits || result.contains(QStringLiteral("emp_id"))) {
            std::fprintf(stderr, "replaceall_bench: wrong result\n");
            return 1;
        }
        clock.restart();
        memo.WMUndo(0);   // Ctrl+Z: the whole run in one step
        undoTimes.push_back(clock.elapsed());
        if (memo.text() != text) {
            std::fprintf(stderr, "replaceall_bench: undo did not restore the text\n");
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    std::sort(undoTimes.begin(), undoTimes.end());
    std::printf("hits=%d bytes=%lld replace_all_ms=%lld undo_ms=%lld\n", hits, static_cast<long long>(text.toUtf8().size()),
                static_cast<long long>(times[1]), static_cast<long long>(undoTimes[1]));
    return 0;
}
