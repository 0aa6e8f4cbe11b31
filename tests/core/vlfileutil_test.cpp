#include "core/vlfileutil.h"

#include "core/vloption.h"
#include "support/optionguard.h"

#include <Qsci/qsciscintilla.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using testsupport::OptionGuard;

void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

TEST(SanitizeFileName, RemovesPathCharactersAndGuardsDeviceNames)
{
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"a/b:c?.sql", "abc.sql"},
        {"x*<>\"|\\y", "xy"},
        {"con", "_con"},
        {"LPT1.txt", "_LPT1.txt"},
        {"com0", "_com0"},
        {"Nul.tar.gz", "_Nul.tar.gz"},
        {"console.sql", "console.sql"},
        {"COM10", "COM10"},
        {"db.CON.ini", "db.CON.ini"},
        {"..", "_.."},
        {"../..", "_...."},
        {"a\nb\x01.sql", "ab.sql"},
        {"日本語.sql", "日本語.sql"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(SanitizeFileName(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
    }
}

TEST(UniqueFileName, NeverReturnsAnExistingName)
{
    QTemporaryDir dir;
    const QString x = dir.filePath(QStringLiteral("x.csv"));
    EXPECT_EQ(UniqueFileName(x), x);
    Touch(x);
    EXPECT_EQ(UniqueFileName(x), dir.filePath(QStringLiteral("x01.csv")));
    Touch(dir.filePath(QStringLiteral("x01.csv")));
    EXPECT_EQ(UniqueFileName(x), dir.filePath(QStringLiteral("x02.csv")));

    for (int i = 2; i <= 100; ++i)
        Touch(dir.filePath(QString::asprintf("x%.2d.csv", i)));
    EXPECT_EQ(UniqueFileName(x), dir.filePath(QStringLiteral("x101.csv")));

    const QString bare = dir.filePath(QStringLiteral("report"));
    Touch(bare);
    EXPECT_EQ(UniqueFileName(bare), dir.filePath(QStringLiteral("report01")));

    // A dot in a folder name is not an extension.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("v1.2")));
    const QString inDotted = dir.filePath(QStringLiteral("v1.2/data"));
    Touch(inDotted);
    EXPECT_EQ(UniqueFileName(inDotted), dir.filePath(QStringLiteral("v1.2/data01")));

    // A dangling link is taken too: writing there would create its target.
    const QString link = dir.filePath(QStringLiteral("link.sql"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("missing")), link));
    EXPECT_EQ(UniqueFileName(link), dir.filePath(QStringLiteral("link01.sql")));
}

TEST(HasKnownFileExtension, LooksAtTheLastExtensionOnly)
{
    EXPECT_TRUE(HasKnownFileExtension(QStringLiteral("a.SQL")));
    EXPECT_TRUE(HasKnownFileExtension(QStringLiteral("/tmp/m.vlmcr")));
    EXPECT_FALSE(HasKnownFileExtension(QStringLiteral("a.sql.bak")));
    EXPECT_FALSE(HasKnownFileExtension(QStringLiteral("backup.2024")));
    EXPECT_FALSE(HasKnownFileExtension(QStringLiteral("dir.sql/name")));
    EXPECT_FALSE(HasKnownFileExtension(QStringLiteral("noext")));
}

QByteArray IconvBytes(const QString& text, const char* encoding)
{
    QProcess p;
    p.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                      QString::fromLatin1(encoding)});
    p.write(text.toUtf8());
    p.closeWriteChannel();
    p.waitForFinished();
    return p.readAllStandardOutput();
}

TEST(TextEncoding, WritesTheBytesIconvWrites)
{
    OptionGuard guard;
    const char* const names[] = {"CP932", "UTF-7", "UTF-8", "UTF-16LE", "UTF-16BE"};
    for (const QString& text : {QStringLiteral("あいう"), QStringLiteral("ｶﾞ"), QStringLiteral("SELECT 'ｱ①'\r\n")}) {
        for (int code = 0; code <= 4; ++code) {
            SCOPED_TRACE(text.toStdString() + " / " + names[code]);
            G_Option.Encoding = code;
            const TvlTextEncoding enc = GetTextEncoding();
            const QByteArray expected = IconvBytes(text, names[code]);
            ASSERT_FALSE(expected.isEmpty());
            EXPECT_EQ(enc.Name(), QByteArray(names[code]));
            EXPECT_EQ(enc.Encode(text), expected);
            EXPECT_EQ(enc.Decode(expected), text);
        }
    }
    G_Option.Encoding = 7;
    EXPECT_EQ(GetTextEncoding().Name(), QByteArray("CP932"));
}

TEST(TextEncoding, SubstitutesWhatTheCodePageLacks)
{
    OptionGuard guard;
    const TvlTextEncoding cp932(0);
    EXPECT_EQ(cp932.Encode(QStringLiteral("a😀b€")), QByteArray("a?b?"));
    EXPECT_EQ(cp932.Decode(QByteArray("a\x82")), QStringLiteral("a\uFFFD"));
    G_Option.Encoding = 2;
    EXPECT_EQ(EncodeByOption(QStringLiteral("😀あ")), QStringLiteral("😀あ"));
    G_Option.Encoding = 3;
    EXPECT_EQ(EncodeByOption(QStringLiteral("😀あ")), QStringLiteral("?あ"));
}

// A program that writes CR LF, LF and an unterminated last line, on both output channels.
const char* const kMixedOutput =
    "printf 'one\\r\\n'; printf 'two\\n' >&2; printf 'あ三\\n'; sleep 0.2; printf 'last'";

TEST(RunConsoleProgram, ShowsEveryLineIncludingTheLastUnterminatedOne)
{
    QStringList lines;
    QString error;
    ASSERT_TRUE(RunConsoleProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(kMixedOutput)},
                                  [&](const QString& l) { lines.append(l); }, &error))
        << error.toStdString();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("あ三"),
                                  QStringLiteral("last")}));
}

TEST(RunConsoleProgram, ArgumentsReachTheProgramUnchanged)
{
    QStringList lines;
    const QString tricky = QStringLiteral("a b; echo injected $(id) 'q' \"d\"");
    ASSERT_TRUE(RunConsoleProgram(QStringLiteral("printf"), {QStringLiteral("%s\\n"), tricky},
                                  [&](const QString& l) { lines.append(l); }));
    EXPECT_EQ(lines, QStringList{tricky});
}

TEST(RunConsoleProgram, FillsAnEditorWithTheCaretOnTheLastLine)
{
    QsciScintilla memo;
    ASSERT_TRUE(RunConsoleProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(kMixedOutput)},
                                  &memo));
    EXPECT_EQ(memo.text().split(QRegularExpression(QStringLiteral("\r\n|\n"))),
              (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("あ三"), QStringLiteral("last")}));
    int line = -1, index = -1;
    memo.getCursorPosition(&line, &index);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(index, 0);
}

TEST(RunConsoleProgram, MissingProgramGivesAClearError)
{
    QString error;
    bool called = false;
    EXPECT_FALSE(RunConsoleProgram(QStringLiteral("/nonexistent/vlm-no-such-program"), {},
                                   [&](const QString&) { called = true; }, &error));
    EXPECT_FALSE(called);
    EXPECT_TRUE(error.contains(QStringLiteral("/nonexistent/vlm-no-such-program"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("起動できませんでした"))) << error.toStdString();
}

TEST(GetMySQLInstallDir, FindsTheFolderWithClientAndDumpProgram)
{
    QTemporaryDir dir;
    const QString onlyClient = dir.filePath(QStringLiteral("a"));
    const QString both = dir.filePath(QStringLiteral("b"));
    QDir().mkpath(onlyClient);
    QDir().mkpath(both);
    auto makeProgram = [](const QString& path) {
        Touch(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    makeProgram(onlyClient + QStringLiteral("/mysql"));
    makeProgram(both + QStringLiteral("/mariadb"));
    makeProgram(both + QStringLiteral("/mariadb-dump"));

    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", (onlyClient + u':' + both).toLocal8Bit());
    G_sMySQLInstallDir.clear();
    GetMySQLInstallDir(800);
    EXPECT_EQ(G_sMySQLInstallDir, both + u'/');

    // Found once: a later call keeps the folder.
    qputenv("PATH", onlyClient.toLocal8Bit());
    GetMySQLInstallDir(800);
    EXPECT_EQ(G_sMySQLInstallDir, both + u'/');

    G_sMySQLInstallDir.clear();
    GetMySQLInstallDir(800);
    EXPECT_TRUE(G_sMySQLInstallDir.isEmpty());
    qputenv("PATH", savedPath);
    G_sMySQLInstallDir.clear();
}

}  // namespace
