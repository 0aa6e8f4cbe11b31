// The template workbook engine: workbooks made by the tests' own tools (LibreOffice for the
// committed templates, the engine itself for the matrix), edited, saved and read back by
// python3-openpyxl and LibreOffice.
#include "platform/xlsxref.h"
#include "platform/xlsxworkbook.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::XlsxValue;
using platform::XlsxWorkbook;

namespace {

const QString Fixtures = QStringLiteral(VLM_XLSX_FIXTURES);

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// What openpyxl reads from a workbook (tests/platform/xlsx_readback.py).
QJsonObject readBack(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VLM_XLSX_READBACK), file});
    p.waitForFinished(120000);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QJsonObject sheet(const QJsonObject& book, const QString& title)
{
    for (const QJsonValue& s : book.value(QStringLiteral("sheets")).toArray())
        if (s.toObject().value(QStringLiteral("title")).toString() == title)
            return s.toObject();
    ADD_FAILURE() << "no sheet " << title.toStdString();
    return QJsonObject();
}

QJsonArray cell(const QJsonObject& s, const char* ref)
{
    return s.value(QStringLiteral("cells")).toObject().value(QLatin1String(ref)).toArray();
}

QString style(const QJsonObject& s, const QString& ref)
{
    return s.value(QStringLiteral("styles")).toObject().value(ref).toString();
}

// LibreOffice's CSV of every sheet of each of Files, converted in one run of it: file -> sheet
// name -> text. Its exit status must be 0. One run for every workbook of the program: a start of
// LibreOffice costs some ten CPU-seconds, more than all else the engine's tests do.
std::map<QString, std::map<QString, QString>> libreOfficeCsv(const QStringList& files, const QString& work)
{
    const QString out = work + QStringLiteral("/csv");
    QDir().mkpath(out);
    QProcess p;
    p.start(QStringLiteral("soffice"),
            QStringList{QStringLiteral("-env:UserInstallation=")
                            + QUrl::fromLocalFile(work + QStringLiteral("/lo-profile")).toString(QUrl::FullyEncoded),
                        QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                        // UTF-8, every sheet to its own file (the last field, -1)
                        QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
                        QStringLiteral("--outdir"), out}
                + files);
    EXPECT_TRUE(p.waitForFinished(180000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::map<QString, std::map<QString, QString>> books;
    for (const QString& file : files) {
        auto& sheets = books[file];
        const QString base = QFileInfo(file).completeBaseName() + u'-';
        for (const QFileInfo& f : QDir(out).entryInfoList({base + QStringLiteral("*.csv")}, QDir::Files)) {
            sheets[f.completeBaseName().mid(base.size())] = QString::fromUtf8(readAll(f.filePath()));
            QFile::remove(f.filePath());
        }
    }
    return books;
}

class Issue82Engine : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QStringList leftovers() const
    {
        QStringList names = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        names.removeIf([](const QString& n) { return !n.endsWith(QLatin1String(".tmp")); });
        return names;
    }

    // The report's path on the committed template, saved to Out (see TemplateCopiedFilledAndReadBack).
    void FillTemplate(const QString& Out)
    {
        XlsxWorkbook book;
        QString error;
        ASSERT_TRUE(book.open(Fixtures + QStringLiteral("/template.xlsx"), &error)) << error.toStdString();
        EXPECT_EQ(book.sheetNames(), (QStringList{QStringLiteral("表紙"), QStringLiteral("雛形")}));
        const int form = book.sheetIndex(QStringLiteral("雛形"));
        ASSERT_EQ(form, 1);
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(book.copyBlock(form, 9, 0, 2, XlsxWorkbook::MaxColumns, 9 + 2 * i, 0, &error)) << error.toStdString();
        ASSERT_TRUE(book.copySheet(form, 2, QStringLiteral("コピー1"), &error)) << error.toStdString();
        ASSERT_TRUE(book.copySheet(form, 3, QStringLiteral("コピー2"), &error));
        ASSERT_TRUE(book.deleteSheet(form, &error));
        EXPECT_EQ(book.sheetNames(), (QStringList{QStringLiteral("表紙"), QStringLiteral("コピー1"), QStringLiteral("コピー2")}));
        const int first = book.sheetIndex(QStringLiteral("コピー1"));
        const QString plane2 = Plane2;
        EXPECT_FALSE(book.writeText(first, 9, 0, QStringLiteral("日本語の名前")));
        book.writeText(first, 11, 0, plane2);
        book.writeText(first, 13, 0, QStringLiteral("=1+1"));
        book.writeText(first, 15, 0, QStringLiteral("-5"));
        book.writeNumber(first, 11, 1, 42);
        book.writeNumber(first, 13, 1, -3.25);
        book.writeNumber(first, 15, 1, 1e-7);
        book.writeText(book.sheetIndex(QStringLiteral("コピー2")), 9, 0, QStringLiteral("二枚目"));
        book.setActiveSheet(first);
        book.setSelectedCell(first, 0, 0);
        ASSERT_TRUE(book.save(Out, &error)) << error.toStdString();
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    }

    // The relation matrix, R x C cells tiled n times down and m times across, saved to Out (see
    // MatrixBlockTiledBothWays).
    static constexpr int R = 3, C = 2, n = 4, m = 3;
    void TileMatrix(const QString& Out)
    {
        XlsxWorkbook book;
        book.createNew(QStringLiteral("マトリックス"));
        QString error;
        // The header cells and the block, written as a template would hold them.
        std::vector<XlsxValue> header{QStringLiteral("表"), QStringLiteral("名前")};
        ASSERT_TRUE(book.writeBlock(0, 0, 0, 1, 2, header, &error));
        book.writeText(0, 2, 0, QStringLiteral("行見出し"));
        book.writeText(0, 0, 2, QStringLiteral("列見出し"));
        for (int r = 0; r < R; ++r)
            for (int c = 0; c < C; ++c)
                book.writeText(0, 2 + r, 2 + c, QStringLiteral("block"));
        book.setColumnWidth(0, 2, 4.5);
        const QString form = path(QStringLiteral("matrix-form.xlsx"));
        ASSERT_TRUE(book.save(form, &error)) << error.toStdString();

        XlsxWorkbook matrix;
        ASSERT_TRUE(matrix.open(form, &error)) << error.toStdString();
        // Across first (the header row and the block), then the whole band down.
        for (int j = 1; j < m; ++j)
            ASSERT_TRUE(matrix.copyBlock(0, 0, 2, 2 + R, C, 0, 2 + j * C, &error)) << error.toStdString();
        for (int i = 1; i < n; ++i)
            ASSERT_TRUE(matrix.copyBlock(0, 2, 0, R, 2 + m * C, 2 + i * R, 0, &error)) << error.toStdString();
        std::vector<XlsxValue> values;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < m; ++j) {
                values.clear();
                for (int r = 0; r < R; ++r)
                    for (int c = 0; c < C; ++c)
                        values.push_back(r == 1 && c == 1 ? XlsxValue() : XlsxValue(double(i * 1000 + j * 100 + r * 10 + c)));
                ASSERT_TRUE(matrix.writeBlock(0, 2 + i * R, 2 + j * C, R, C, values, &error));
            }
        }
        ASSERT_TRUE(matrix.save(Out, &error)) << error.toStdString();
    }

    const QString Plane2 = QStringLiteral("𠮷野家");
    QTemporaryDir m_dir;
};

}  // namespace

TEST(Issue82References, FormulasShiftAsASpreadsheetCopies)
{
    using platform::xlsxref::shiftFormula;
    const struct {
        const char* formula;
        int rows, columns;
        const char* shifted;
    } cases[] = {
        {"B10*2", 2, 0, "B12*2"},
        {"$B$10+B$10+$B10+B10", 3, 2, "$B$10+D$10+$B13+D13"},
        {"SUM(A1:B2)+Sheet2!C3+'My sheet'!D4", 1, 1, "SUM(B2:C3)+Sheet2!D4+'My sheet'!E5"},
        {"\"A1\"&LOG10(A1)&TRUE", 1, 0, "\"A1\"&LOG10(A2)&TRUE"},
        {"SUM(A:A)+SUM(1:2)+SUM($A:B)", 2, 1, "SUM(B:B)+SUM(3:4)+SUM($A:C)"},
        {"A2-1.5E+3", -1, 0, "A1-1.5E+3"},
        {"A1+B2", -1, 0, "#REF!+B1"},
        {"XFD1+Tbl[Col1]", 0, 1, "#REF!+Tbl[Col1]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shiftFormula(c.formula, c.rows, c.columns), c.shifted) << c.formula;
    using platform::xlsxref::renameSheetInFormula;
    EXPECT_EQ(renameSheetInFormula(QStringLiteral("雛形!$A$1:$F$20"), QStringLiteral("雛形"), QStringLiteral("'コピー'")),
              QStringLiteral("'コピー'!$A$1:$F$20"));
    EXPECT_EQ(renameSheetInFormula(QStringLiteral("'a''b'!A1,\"x!\",ab!A1"), QStringLiteral("A'B"), QStringLiteral("#REF")),
              QStringLiteral("#REF!A1,\"x!\",ab!A1"));
    EXPECT_EQ(platform::xlsxref::quotedSheetName(QStringLiteral("AB12")), QStringLiteral("'AB12'"));
    EXPECT_EQ(platform::xlsxref::quotedSheetName(QStringLiteral("Data_1")), QStringLiteral("Data_1"));
}

// The report's path: the body block copied down, the sheet copied per object, the template
// sheet deleted, values written; every kept part still there.
TEST_F(Issue82Engine, TemplateCopiedFilledAndReadBack)
{
    const QString out = path(QStringLiteral("filled.xlsx"));
    FillTemplate(out);
    if (HasFatalFailure())
        return;
    const QString plane2 = Plane2;

    const QJsonObject back = readBack(out);
    EXPECT_EQ(back.value(QStringLiteral("active")).toString(), QStringLiteral("コピー1"));
    const QJsonObject cover = sheet(back, QStringLiteral("表紙"));
    EXPECT_EQ(cell(cover, "A1"), (QJsonArray{QStringLiteral("s"), QStringLiteral("表紙のまま")}));
    EXPECT_TRUE(cover.value(QStringLiteral("printArea")).isNull());
    const QJsonObject s1 = sheet(back, QStringLiteral("コピー1"));
    EXPECT_EQ(s1.value(QStringLiteral("selection")).toString(), QStringLiteral("A1"));
    const auto is = [&](const QJsonObject& s, const char* ref, const char* type, const QJsonValue& value) {
        EXPECT_EQ(cell(s, ref), (QJsonArray{QString::fromLatin1(type), value})) << ref;
    };
    is(s1, "A10", "s", QStringLiteral("日本語の名前"));
    is(s1, "A12", "s", plane2);
    is(s1, "A14", "s", QStringLiteral("=1+1"));
    is(s1, "A16", "s", QStringLiteral("-5"));
    is(s1, "B12", "n", 42);
    is(s1, "B14", "n", -3.25);
    is(s1, "B16", "n", 1e-7);
    is(s1, "C12", "s", QStringLiteral("説明"));  // a shared string of the block
    is(s1, "D12", "f", QStringLiteral("=B12*2"));
    is(s1, "D14", "f", QStringLiteral("=B14*2"));
    is(s1, "D16", "f", QStringLiteral("=B16*2"));
    is(s1, "E16", "s", QStringLiteral("結合"));
    is(s1, "A20", "s", QStringLiteral("以上"));
    for (const char* c : {"A", "B", "C", "D", "E", "F"}) {
        for (int copy = 1; copy <= 3; ++copy) {
            for (int r = 0; r < 2; ++r) {
                const QString from = QLatin1String(c) + QString::number(10 + r);
                const QString to = QLatin1String(c) + QString::number(10 + 2 * copy + r);
                EXPECT_FALSE(style(s1, from).isEmpty()) << from.toStdString();
                EXPECT_EQ(style(s1, to), style(s1, from)) << to.toStdString();
            }
        }
    }
    EXPECT_EQ(s1.value(QStringLiteral("merged")).toArray(),
              (QJsonArray{QStringLiteral("E10:F11"), QStringLiteral("E12:F13"), QStringLiteral("E14:F15"),
                          QStringLiteral("E16:F17")}));
    for (const char* row : {"10", "12", "14", "16"})
        EXPECT_EQ(s1.value(QStringLiteral("heights")).toObject().value(QLatin1String(row)).toDouble(), 30) << row;
    EXPECT_EQ(s1.value(QStringLiteral("heights")).toObject().value(QStringLiteral("13")).toDouble(), 15);
    EXPECT_EQ(s1.value(QStringLiteral("widths")).toObject().value(QStringLiteral("C")).toDouble(), 24);
    EXPECT_EQ(s1.value(QStringLiteral("printArea")).toArray(), QJsonArray{QStringLiteral("$A$1:$F$20")});
    EXPECT_EQ(s1.value(QStringLiteral("images")).toInt(), 1);
    const QJsonObject s2 = sheet(back, QStringLiteral("コピー2"));
    is(s2, "A10", "s", QStringLiteral("二枚目"));
    is(s2, "A12", "s", QStringLiteral("名前"));
    EXPECT_EQ(s2.value(QStringLiteral("printArea")).toArray(), QJsonArray{QStringLiteral("$A$1:$F$20")});
    EXPECT_EQ(s2.value(QStringLiteral("images")).toInt(), 1);

    // The package: no calculation chain, a full recalculation asked for, one drawing per sheet,
    // the deleted sheet's parts gone.
    QProcess unzip;
    unzip.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1])\nprint(' '.join(sorted(z.namelist())))\n"
                                "print(z.read('xl/workbook.xml').decode())"),
                 out});
    unzip.waitForFinished(60000);
    const QString listing = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(listing.contains(QStringLiteral("fullCalcOnLoad=\"1\""))) << listing.toStdString();
    EXPECT_FALSE(listing.contains(QStringLiteral("calcChain")));
    // The print areas name their own sheets (openpyxl shows the range only).
    EXPECT_TRUE(listing.contains(QStringLiteral("localSheetId=\"1\">'コピー1'!$A$1:$F$20<"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("localSheetId=\"2\">'コピー2'!$A$1:$F$20<")));
    EXPECT_EQ(listing.count(QStringLiteral("_xlnm.Print_Area")), 2);
    EXPECT_EQ(listing.count(QStringLiteral("xl/drawings/drawing")), 2) << listing.toStdString();
    EXPECT_EQ(listing.count(QStringLiteral("xl/media/image")), 1) << listing.toStdString();
}

// The relation matrix: a block of R x C cells under two header rows and columns, tiled n times
// down and m times across.
TEST_F(Issue82Engine, MatrixBlockTiledBothWays)
{
    const QString out = path(QStringLiteral("matrix.xlsx"));
    TileMatrix(out);
    if (HasFatalFailure())
        return;

    const QJsonObject s = sheet(readBack(out), QStringLiteral("マトリックス"));
    const QJsonObject cells = s.value(QStringLiteral("cells")).toObject();
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < m; ++j) {
            for (int r = 0; r < R; ++r) {
                for (int c = 0; c < C; ++c) {
                    const QString ref = QString::fromStdString(platform::xlsxref::cellName(2 + i * R + r, 2 + j * C + c));
                    if (r == 1 && c == 1)
                        EXPECT_FALSE(cells.contains(ref)) << ref.toStdString();
                    else
                        EXPECT_EQ(cells.value(ref).toArray(), (QJsonArray{QStringLiteral("n"), i * 1000 + j * 100 + r * 10 + c}))
                            << ref.toStdString();
                }
            }
        }
    }
    for (int j = 0; j < m; ++j) {
        const QString ref = QString::fromStdString(platform::xlsxref::cellName(0, 2 + j * C));
        EXPECT_EQ(cells.value(ref).toArray(), (QJsonArray{QStringLiteral("s"), QStringLiteral("列見出し")})) << ref.toStdString();
        EXPECT_EQ(s.value(QStringLiteral("widths")).toObject().value(QString::fromStdString(platform::xlsxref::columnName(2 + j * C))).toDouble(), 4.5);
    }
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(cells.value(QStringLiteral("A%1").arg(3 + i * R)).toArray(), (QJsonArray{QStringLiteral("s"), QStringLiteral("行見出し")}));
    // Headers, the row and column titles, and the cells written, nothing else.
    EXPECT_EQ(cells.size(), 2 + m + n + n * m * (R * C - 1));
}

// LibreOffice opens both workbooks and computes the copied formulas, the template's rows and the
// matrix's tiles where they were written.
TEST_F(Issue82Engine, LibreOfficeReadsTheFilledTemplateAndTheMatrix)
{
    const QString filled = path(QStringLiteral("filled.xlsx"));
    const QString matrix = path(QStringLiteral("matrix.xlsx"));
    FillTemplate(filled);
    TileMatrix(matrix);
    if (HasFatalFailure())
        return;
    const QString plane2 = Plane2;
    auto books = libreOfficeCsv({filled, matrix}, m_dir.path());
    {
        SCOPED_TRACE("the template");
        const auto& csv = books[filled];
        ASSERT_EQ(csv.size(), 3u);
        EXPECT_TRUE(csv.at(QStringLiteral("表紙")).startsWith(QStringLiteral("表紙のまま")));
        const QStringList lines = csv.at(QStringLiteral("コピー1")).split(u'\n');
        ASSERT_GE(lines.size(), 20);
        EXPECT_EQ(lines[9], QStringLiteral("日本語の名前,5,説明,10,結合"));
        EXPECT_EQ(lines[11], QStringLiteral("%1,42,説明,84,結合").arg(plane2));
        EXPECT_EQ(lines[13], QStringLiteral("=1+1,-3.25,説明,-6.5,結合"));
        EXPECT_EQ(lines[14], QStringLiteral("型,7.5,備考,,"));
        EXPECT_EQ(lines[19], QStringLiteral("以上,,,,"));
        EXPECT_TRUE(csv.at(QStringLiteral("コピー2")).contains(QStringLiteral("二枚目,5,説明,10,結合")));
    }
    {
        SCOPED_TRACE("the matrix");
        const auto& csv = books[matrix];
        ASSERT_EQ(csv.size(), 1u);
        const QStringList lines = csv.begin()->second.split(u'\n');
        ASSERT_GE(lines.size(), 2 + n * R);
        EXPECT_EQ(lines[2], QStringLiteral("行見出し,,0,1,100,101,200,201"));
        EXPECT_EQ(lines[2 + 3 * R + 1], QStringLiteral(",,3010,,3110,,3210,"));
    }
}

// A save that cannot finish leaves the file that was there byte for byte, and no temporary file.
TEST_F(Issue82Engine, FailedSaveLeavesThePreviousFile)
{
    XlsxWorkbook book;
    QString error;
    ASSERT_TRUE(book.open(Fixtures + QStringLiteral("/template.xlsx"), &error)) << error.toStdString();
    // Enough text that the package cannot be written within the limit set below.
    for (int r = 0; r < 3000; ++r)
        book.writeText(1, 30 + r, 0, QString::number(r * 7919 % 104729) + QStringLiteral("乱数の列") + QString::number(r * r));
    const QString target = path(QStringLiteral("kept.xlsx"));
    QFile::copy(Fixtures + QStringLiteral("/template.xlsx"), target);
    const QByteArray before = readAll(target);

    // Half way: a file-size limit makes the kernel refuse the write part way, like a full disk:
    // once while the sheet's XML is written, once inside the package (a template whose extra
    // part does not compress, with one small edit).
    const QString noisy = path(QStringLiteral("noisy.xlsx"));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import os,sys,shutil,zipfile\nshutil.copy(sys.argv[1],sys.argv[2])\n"
                            "with zipfile.ZipFile(sys.argv[2],'a') as z: z.writestr('xl/media/noise.bin',os.urandom(200000))\n"),
             Fixtures + QStringLiteral("/template.xlsx"), noisy});
    ASSERT_TRUE(p.waitForFinished(60000));
    XlsxWorkbook small;
    ASSERT_TRUE(small.open(noisy, &error)) << error.toStdString();
    small.writeText(1, 30, 0, QStringLiteral("一つだけ"));
    for (XlsxWorkbook* b : {&book, &small}) {
        struct rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = old;
        lim.rlim_cur = b == &book ? 20000 : 100000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lim), 0);
        error.clear();
        const bool saved = b->save(target, &error);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(saved);
        EXPECT_TRUE(error.contains(QStringLiteral("保存できません"))) << error.toStdString();
        EXPECT_EQ(readAll(target), before);
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    }
    ASSERT_TRUE(small.save(path(QStringLiteral("noisy-out.xlsx")), &error)) << error.toStdString();

    // A folder that takes no new file (as root, only the immutable flag stops a write).
    const QString folder = path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString locked = folder + QStringLiteral("/kept.xlsx");
    QFile::copy(Fixtures + QStringLiteral("/template.xlsx"), locked);
    const bool root = ::geteuid() == 0;
    if (root)
        ASSERT_EQ(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}), 0);
    else
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    error.clear();
    const bool savedLocked = book.save(locked, &error);
    if (root)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
    else
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(savedLocked);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readAll(locked), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.xlsx")});

    // And once the disk takes it, the same workbook saves.
    ASSERT_TRUE(book.save(target, &error)) << error.toStdString();
    EXPECT_NE(readAll(target), before);
}

TEST_F(Issue82Engine, MacroTemplateKeepsItsMacroPart)
{
    XlsxWorkbook book;
    QString error;
    ASSERT_TRUE(book.open(Fixtures + QStringLiteral("/template.xlsm"), &error)) << error.toStdString();
    ASSERT_TRUE(book.copySheet(1, 2, QStringLiteral("写し"), &error));
    ASSERT_TRUE(book.deleteSheet(1, &error));
    book.writeText(1, 9, 0, QStringLiteral("マクロ付き"));
    const QString out = path(QStringLiteral("filled.xlsm"));
    ASSERT_TRUE(book.save(out, &error)) << error.toStdString();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,zipfile,hashlib\n"
                            "a,b=(zipfile.ZipFile(f) for f in sys.argv[1:])\n"
                            "print(a.read('xl/vbaProject.bin')==b.read('xl/vbaProject.bin'))\n"
                            "t=b.read('[Content_Types].xml').decode()\n"
                            "print('macroEnabled.main+xml' in t, 'vbaProject' in t)\n"
                            "print('vbaProject.bin' in b.read('xl/_rels/workbook.xml.rels').decode())\n"),
             Fixtures + QStringLiteral("/template.xlsm"), out});
    p.waitForFinished(60000);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()), QStringLiteral("True\nTrue True\nTrue\n"))
        << p.readAllStandardError().toStdString();
    const QJsonObject s = sheet(readBack(out), QStringLiteral("写し"));
    EXPECT_EQ(cell(s, "A10"), (QJsonArray{QStringLiteral("s"), QStringLiteral("マクロ付き")}));
}

TEST_F(Issue82Engine, OpenRefusesWhatIsNotAWorkbook)
{
    const QString good = Fixtures + QStringLiteral("/template.xlsx");
    QByteArray damaged = readAll(good);
    damaged.truncate(damaged.size() / 2);
    QByteArray flipped = readAll(good);
    // A byte inside the first entry's compressed data: the check value no longer matches.
    flipped[200] = char(flipped[200] ^ 0x5a);
    const struct {
        const char* name;
        QByteArray data;
        const char* message;
    } cases[] = {
        {"old.xls", QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(512, '\0'), ".xls"},
        {"text.xlsx", "just text, not a package", "Excel ブック"},
        {"cut.xlsx", damaged, "Excel ブック"},
        {"flipped.xlsx", flipped, "壊れています"},
    };
    for (const auto& c : cases) {
        const QString file = path(QLatin1String(c.name));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.data);
        f.close();
        XlsxWorkbook book;
        book.createNew();
        QString error;
        EXPECT_FALSE(book.open(file, &error)) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << c.name << ": " << error.toStdString();
        EXPECT_EQ(readAll(file), c.data) << c.name;
        // A refused package leaves the workbook as it was.
        EXPECT_EQ(book.sheetNames(), QStringList{QStringLiteral("Sheet1")});
    }
    // A package whose sheet XML is broken is refused when the sheet is first read.
    QProcess p;
    const QString broken = path(QStringLiteral("broken.xlsx"));
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,zipfile\na=zipfile.ZipFile(sys.argv[1])\n"
                            "with zipfile.ZipFile(sys.argv[2],'w') as b:\n"
                            "  for i in a.infolist(): b.writestr(i, a.read(i.filename)[:-40] if i.filename.endswith('sheet2.xml') else a.read(i.filename))\n"),
             good, broken});
    p.waitForFinished(60000);
    XlsxWorkbook book;
    QString error;
    ASSERT_TRUE(book.open(broken, &error)) << error.toStdString();
    EXPECT_FALSE(book.copyBlock(1, 9, 0, 2, 6, 11, 0, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("雛形"))) << error.toStdString();
    const QString target = path(QStringLiteral("never.xlsx"));
    EXPECT_FALSE(book.save(target, &error));
    EXPECT_FALSE(QFile::exists(target));
}

// A small package whose part expands to a thousand times its size is refused before that part
// is read, with a message that names it; the workbook stays as it was.
TEST_F(Issue82Engine, Issue108_OpenRefusesAPartThatExpandsFarBeyondItsSize)
{
    const QString bomb = path(QStringLiteral("bomb.xlsx"));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,zipfile\na=zipfile.ZipFile(sys.argv[1])\n"
                            "with zipfile.ZipFile(sys.argv[2],'w',zipfile.ZIP_DEFLATED) as b:\n"
                            "  for i in a.infolist(): b.writestr(i, a.read(i.filename))\n"
                            "  b.writestr('xl/media/fill.bin', bytes(64 << 20))\n"),
             Fixtures + QStringLiteral("/template.xlsx"), bomb});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    ASSERT_LT(QFileInfo(bomb).size(), 1 << 20);

    XlsxWorkbook book;
    book.createNew();
    QString error;
    EXPECT_FALSE(book.open(bomb, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("xl/media/fill.bin")) && error.contains(QStringLiteral("展開")))
        << error.toStdString();
    EXPECT_EQ(book.sheetNames(), QStringList{QStringLiteral("Sheet1")});
}

// A template path may come from imported settings: what is not a regular file (a FIFO nobody
// writes to, a folder) is refused at once instead of blocking the reader until a writer comes.
TEST_F(Issue82Engine, Issue122_OpenRefusesWhatIsNotARegularFile)
{
    const QString fifo = path(QStringLiteral("fifo.xlsx"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& file : {fifo, path(QString())}) {
        SCOPED_TRACE(file.toStdString());
        auto opened = std::async(std::launch::async, [file] {
            XlsxWorkbook book;
            QString error;
            const bool ok = book.open(file, &error);
            return std::make_pair(ok, error);
        });
        // A reader that blocks is let go by a writer that comes and goes, so the test ends.
        const bool returned = opened.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!returned)
            ::close(::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK));
        const auto [ok, error] = opened.get();
        EXPECT_TRUE(returned) << "the reader waited for a writer";
        EXPECT_FALSE(ok);
        EXPECT_TRUE(error.contains(QStringLiteral("通常のファイルではありません"))) << error.toStdString();
    }
}

TEST_F(Issue82Engine, SheetNamesAreChecked)
{
    XlsxWorkbook book;
    book.createNew(QStringLiteral("Data"));
    QString error;
    const struct {
        QString name;
        const char* why;
    } refused[] = {
        {QString(32, u'あ'), "31"},
        {QStringLiteral("a/b"), "使えません"},
        {QStringLiteral("DATA"), "既にあります"},
        {QStringLiteral("x[1]"), "使えません"},
        {QString(), "入力"},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(book.addSheet(1, r.name, &error)) << r.name.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(r.why))) << error.toStdString();
        EXPECT_FALSE(book.copySheet(0, 1, r.name, &error)) << r.name.toStdString();
        EXPECT_FALSE(book.renameSheet(0, r.name == QStringLiteral("DATA") ? QStringLiteral("x:y") : r.name, &error));
    }
    EXPECT_EQ(book.sheetCount(), 1);
    EXPECT_TRUE(book.addSheet(0, QString(31, u'あ'), &error)) << error.toStdString();
    EXPECT_TRUE(book.renameSheet(1, QStringLiteral("data"), &error)) << error.toStdString();
    EXPECT_FALSE(book.deleteSheet(5, &error));
    EXPECT_TRUE(book.deleteSheet(0, &error));
    EXPECT_FALSE(book.deleteSheet(0, &error));
    EXPECT_EQ(book.sheetNames(), QStringList{QStringLiteral("data")});
}

// The reader's names are views into its buffer, which grows, and so moves, while a long element
// is read through: a name kept past that read named freed memory, and the element could come
// back under another name (a second <bookViews>, <sheetViews> no longer rewritten). Elements
// long enough to outgrow the buffer, on every path that reads a whole element and then files it
// under its name (the workbook's and the sheet's, before and after the sheet data), keep their
// names, their order and the active tab; Python's own XML parser is the judge.
TEST_F(Issue82Engine, Issue130_ElementsThatOutgrowTheReadersBufferKeepTheirNames)
{
    // Freed memory is overwritten, so that a name read from it shows as another name (glibc's
    // perturbation; the sanitizer build fills it through its own options and ignores this).
    mallopt(M_PERTURB, 0xa5);
    const auto unperturbed = qScopeGuard([] { mallopt(M_PERTURB, 0); });
    const QString padded = path(QStringLiteral("padded.xlsx"));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,zipfile\n"
                            "tag='パディング'*400\n"
                            "pad='<extLst><ext uri=\"{130}\"><'+tag+'>'+'パディング'*4000+'</'+tag+'></ext></extLst>'\n"
                            "def edit(n,t):\n"
                            "  if n=='xl/workbook.xml':\n"
                            "    t=t.replace('activeTab=\"1\"/>','activeTab=\"1\">'+pad+'</workbookView>')\n"
                            "    return t.replace('</ext></extLst></workbook>','</ext>'+pad[8:-9]+'</extLst></workbook>')\n"
                            "  if n.startswith('xl/worksheets/sheet'):\n"
                            "    t=t.replace('</sheetView>',pad+'</sheetView>')\n"
                            "    return t.replace('</worksheet>',pad+'</worksheet>')\n"
                            "  return t\n"
                            "a=zipfile.ZipFile(sys.argv[1])\n"
                            "with zipfile.ZipFile(sys.argv[2],'w',zipfile.ZIP_DEFLATED) as b:\n"
                            "  for i in a.infolist(): b.writestr(i, edit(i.filename,a.read(i.filename).decode()).encode()"
                            " if i.filename.endswith('.xml') else a.read(i.filename))\n"),
             Fixtures + QStringLiteral("/template.xlsx"), padded});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The elements under the workbook's and each sheet's root, by name, in order.
    const auto names = [](const QString& file) {
        QProcess q;
        q.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys,re,zipfile,xml.etree.ElementTree as E\n"
                                "z=zipfile.ZipFile(sys.argv[1])\n"
                                "for n in sorted(z.namelist()):\n"
                                "  if n=='xl/workbook.xml' or re.match(r'xl/worksheets/sheet\\d+\\.xml$',n):\n"
                                "    r=E.fromstring(z.read(n))\n"
                                "    print(n, *(c.tag.split('}')[-1] for c in r), sum(len(''.join(c.itertext())) for c in r))\n"),
                 file});
        q.waitForFinished(60000);
        EXPECT_EQ(q.exitCode(), 0) << q.readAllStandardError().toStdString();
        return QString::fromUtf8(q.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    };
    XlsxWorkbook book;
    QString error;
    ASSERT_TRUE(book.open(padded, &error)) << error.toStdString();
    EXPECT_EQ(book.activeSheet(), 1);
    // A sheet is read at its first edit.
    for (int i = 0; i < book.sheetCount(); ++i)
        EXPECT_FALSE(book.writeText(i, 30, 0, QStringLiteral("追記")));
    const QString paddedOut = path(QStringLiteral("padded-out.xlsx"));
    ASSERT_TRUE(book.save(paddedOut, &error)) << error.toStdString();
    const QStringList in = names(padded);
    const QStringList out = names(paddedOut);
    ASSERT_EQ(in.size(), 3) << in.join(u'\n').toStdString();
    ASSERT_EQ(out.size(), in.size()) << out.join(u'\n').toStdString();
    for (qsizetype i = 0; i < in.size(); ++i) {
        // The padding went in and came back out, under the same names in the same order.
        EXPECT_EQ(out[i].left(out[i].lastIndexOf(u' ')).toStdString(), in[i].left(in[i].lastIndexOf(u' ')).toStdString());
        EXPECT_GT(out[i].section(u' ', -1).toInt(), 8000) << out[i].toStdString();
    }
    EXPECT_EQ(readBack(paddedOut).value(QStringLiteral("active")).toString(), QStringLiteral("雛形"));
}

// A sheet added to or copied into a template keeps its relationship id under a prefix bound
// where it stands: in a workbook whose <sheet> elements declare the relationships' namespace
// themselves (as openpyxl writes them) as in one that declares it once on the workbook. The
// judge is openpyxl, which refuses a workbook with an unbound prefix.
TEST_F(Issue82Engine, Issue160_AddedAndCopiedSheetsBindTheirRelationshipPrefix)
{
    const QString perSheet = path(QStringLiteral("openpyxl.xlsx"));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys,openpyxl\n"
                            "wb=openpyxl.Workbook(); wb.active.title='First'; wb.active['A1']='first'\n"
                            "wb.create_sheet('Second')['A1']='second'; wb.save(sys.argv[1])\n"),
             perSheet});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    struct Case {
        QString template_;
        bool copy;
    };
    const Case cases[] = {
        {perSheet, false},
        {perSheet, true},
        {Fixtures + QStringLiteral("/template.xlsx"), false},
        {Fixtures + QStringLiteral("/template.xlsx"), true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.template_.toStdString() + (c.copy ? " copy" : " add"));
        XlsxWorkbook book;
        QString error;
        ASSERT_TRUE(book.open(c.template_, &error)) << error.toStdString();
        const QStringList before = book.sheetNames();
        const QString name = QStringLiteral("新シート");
        ASSERT_TRUE(c.copy ? book.copySheet(0, book.sheetCount(), name, &error) : book.addSheet(book.sheetCount(), name, &error))
            << error.toStdString();
        book.writeText(book.sheetCount() - 1, 5, 1, QStringLiteral("書いた"));
        const QString out = path(QStringLiteral("out%1.xlsx").arg(++n));
        ASSERT_TRUE(book.save(out, &error)) << error.toStdString();
        const QJsonObject read = readBack(out);
        QStringList titles;
        for (const QJsonValue& s : read.value(QStringLiteral("sheets")).toArray())
            titles << s.toObject().value(QStringLiteral("title")).toString();
        EXPECT_EQ(titles, before + QStringList{name});
        EXPECT_EQ(cell(sheet(read, name), "B6"), (QJsonArray{QStringLiteral("s"), QStringLiteral("書いた")}));
    }
}
