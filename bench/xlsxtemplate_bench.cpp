// The template engine filling a report: a body block of two rows of 25 cells (50 cells) copied
// down once per object and filled, then saved. bench/xlsxtemplate.sh runs it against
// xlsxtemplate_peer, libxlsxwriter writing the same cells into a new workbook.
//   xlsxtemplate_bench template FILE        makes the template
//   xlsxtemplate_bench fill TEMPLATE FILE   fills it (VLM_BENCH_OBJECTS objects, 5,000) and prints
//                                           "peak_growth=<bytes>": the resident memory the fill
//                                           added at its peak over what the program held before
#include "platform/xlsxworkbook.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static long statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    constexpr int Top = 2, Columns = 25;
    QString error;
    platform::XlsxWorkbook book;
    if (std::strcmp(argv[1], "template") == 0) {
        book.createNew(QStringLiteral("定義書"));
        book.writeText(0, 0, 0, QStringLiteral("オブジェクト一覧"));
        for (int c = 0; c < Columns; ++c) {
            book.writeText(0, 1, c, QStringLiteral("項目%1").arg(c + 1));
            book.writeText(0, Top, c, QStringLiteral("名前"));
            book.writeNumber(0, Top + 1, c, 0);
        }
        return book.save(QString::fromLocal8Bit(argv[2]), &error) ? 0 : (std::fprintf(stderr, "%s\n", qPrintable(error)), 1);
    }
    if (std::strcmp(argv[1], "fill") != 0 || argc < 4)
        return 2;
    const char* n = std::getenv("VLM_BENCH_OBJECTS");
    const int objects = n && *n ? std::atoi(n) : 5000;
    // Peak memory from here on: the kernel's high-water mark starts again at the current size.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    const long before = statusKb("VmRSS:");
    if (!book.open(QString::fromLocal8Bit(argv[2]), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    for (int k = 0; k < objects; ++k) {
        const int row = Top + 2 * k;
        if (k > 0 && !book.copyBlock(0, Top, 0, 2, Columns, row, 0, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < Columns; ++c) {
                if (c % 2 == 0)
                    book.writeText(0, row + r, c, QStringLiteral("値%1_%2_%3").arg(k).arg(r).arg(c));
                else
                    book.writeNumber(0, row + r, c, k * 100.0 + r * 10 + c);
            }
        }
    }
    if (!book.save(QString::fromLocal8Bit(argv[3]), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("peak_growth=%ld\n", (statusKb("VmHWM:") - before) * 1024);
    return 0;
}
