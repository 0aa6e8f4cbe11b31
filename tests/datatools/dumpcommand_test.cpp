#include "datatools/dumpcommand.h"

#include "core/clientoptionfile.h"
#include "core/vlfileutil.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <ostream>

// Argument lists print as words in failure messages.
void PrintTo(const QStringList& List, std::ostream* Out)
{
    *Out << '[' << List.join(QStringLiteral("] [")).toStdString() << ']';
}

namespace {

const QString kFile = QStringLiteral("/run/user/1/velmora-client-x.cnf");
const TDumpServer kTcp{QStringLiteral("127.0.0.1"), 33061, QString()};

QStringList Split(const char* Words)
{
    return QString::fromUtf8(Words).split(u' ', Qt::SkipEmptyParts);
}

// The options record as the window opens it with every value at its default.
TDumpRequest Defaults(int Mode)
{
    TDumpRequest r;
    r.Mode = Mode;
    TExpOption& o = r.Options;
    o.TableData = o.TableDefine = o.Trigger = o.DropTable = o.CreateDb = true;
    return r;
}

}  // namespace

TEST(DumpCommand, Issue87_DefaultOptionsOfEveryKind)
{
    TDumpRequest all = Defaults(0);
    QList<TDumpRun> runs = BuildDumpRuns(kFile, kTcp, all);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].Arguments,
              QStringList{"--defaults-file=" + kFile} +
                  Split("--host=127.0.0.1 --port=33061 --protocol=TCP --all-databases --no-tablespaces --add-drop-table --no-set-names"));
    EXPECT_FALSE(runs[0].Append);
    EXPECT_TRUE(runs[0].UseDatabase.isEmpty());

    TDumpRequest some = Defaults(1);
    some.Databases = QStringList{"b", "-a b"};
    runs = BuildDumpRuns(kFile, {QString(), 0, QStringLiteral("/tmp/my sock")}, some);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].Arguments, (QStringList{"--defaults-file=" + kFile, "--socket=/tmp/my sock", "--databases",
                                              "--no-tablespaces", "--add-drop-table", "--no-set-names", "--", "b", "-a b"}));

    runs = BuildDumpRuns(kFile, {QStringLiteral("localhost"), 3306, QString()}, some);
    EXPECT_EQ(runs[0].Arguments.mid(1, 2), (QStringList{"--protocol=SOCKET", "--databases"}));

    TDumpRequest tables = Defaults(2);
    tables.Groups = GroupTablesByDatabase({{"db1", "t1"}, {"db2", "u"}, {"db1", "t2"}});
    runs = BuildDumpRuns(kFile, kTcp, tables);
    ASSERT_EQ(runs.size(), 2);
    const QStringList head = QStringList{"--defaults-file=" + kFile} +
                             Split("--host=127.0.0.1 --port=33061 --protocol=TCP --no-tablespaces --add-drop-table --no-set-names --tables --");
    EXPECT_EQ(runs[0].Arguments, head + QStringList({"db1", "t1", "t2"}));
    EXPECT_EQ(runs[1].Arguments, head + QStringList({"db2", "u"}));
    EXPECT_FALSE(runs[0].Append);
    EXPECT_TRUE(runs[1].Append);
    EXPECT_EQ(runs[0].UseDatabase, "db1");
    EXPECT_EQ(runs[1].UseDatabase, "db2");
}

TEST(DumpCommand, Issue87_EachSwitchInTheRecordsOrder)
{
    struct Case {
        const char* name;
        std::function<void(TExpOption&)> change;
        const char* switches;
    };
    const Case cases[] = {
        {"TableData", [](TExpOption& o) { o.TableData = false; }, "--no-data --no-tablespaces --add-drop-table --no-set-names"},
        {"TableDefine", [](TExpOption& o) { o.TableDefine = false; }, "--no-create-info --no-tablespaces --add-drop-table --no-set-names"},
        {"Trigger", [](TExpOption& o) { o.Trigger = false; }, "--skip-triggers --no-tablespaces --add-drop-table --no-set-names"},
        {"Stored", [](TExpOption& o) { o.Stored = true; }, "--routines --no-tablespaces --add-drop-table --no-set-names"},
        {"Tablespace", [](TExpOption& o) { o.Tablespace = true; }, "--all-tablespaces --add-drop-table --no-set-names"},
        {"DropDb", [](TExpOption& o) { o.DropDb = true; }, "--no-tablespaces --add-drop-database --add-drop-table --no-set-names"},
        {"DropTable", [](TExpOption& o) { o.DropTable = false; }, "--no-tablespaces --skip-add-drop-table --no-set-names"},
        {"DropTrigger", [](TExpOption& o) { o.DropTrigger = true; }, "--no-tablespaces --add-drop-table --add-drop-trigger --no-set-names"},
        {"CreateDb", [](TExpOption& o) { o.CreateDb = false; }, "--no-tablespaces --add-drop-table --no-create-db --no-set-names"},
        {"SkipError", [](TExpOption& o) { o.SkipError = true; }, "--no-tablespaces --add-drop-table --force --no-set-names"},
        {"SkipQuick", [](TExpOption& o) { o.SkipQuick = true; }, "--no-tablespaces --add-drop-table --skip-quick --no-set-names"},
        {"OutputCharset", [](TExpOption& o) { o.OutputCharset = true; },
         "--no-tablespaces --add-drop-table --default-character-set=utf8mb4"},
        {"everything turned", [](TExpOption& o) {
             o.TableData = o.TableDefine = o.Trigger = o.DropTable = o.CreateDb = false;
             o.Stored = o.Tablespace = o.DropDb = o.DropTrigger = o.SkipError = o.SkipQuick = true;
         },
         "--no-data --no-create-info --skip-triggers --routines --all-tablespaces --add-drop-database "
         "--skip-add-drop-table --add-drop-trigger --no-create-db --force --skip-quick --no-set-names"},
    };
    for (const Case& c : cases) {
        TDumpRequest r = Defaults(0);
        c.change(r.Options);
        const QList<TDumpRun> runs = BuildDumpRuns(kFile, kTcp, r);
        ASSERT_EQ(runs.size(), 1);
        EXPECT_EQ(runs[0].Arguments.mid(5), Split(c.switches)) << c.name;
    }
}

TEST(DumpCommand, Issue87_CharacterSetAndExtraLines)
{
    TDumpRequest r = Defaults(0);
    r.Options.OutputCharset = true;
    r.Charset = QStringLiteral("cp932");
    r.ExtraLines = QStringList{"", "--skip-comments", "   ", "--where=\"id > 1\" --hex-blob"};
    const QList<TDumpRun> runs = BuildDumpRuns(kFile, kTcp, r);
    EXPECT_EQ(runs[0].Arguments.mid(5), (QStringList{"--no-tablespaces", "--add-drop-table", "--default-character-set=cp932",
                                                     "--skip-comments", "--where=id > 1", "--hex-blob"}));
}

TEST(DumpCommand, Issue87_LogLineQuotesWhatAShellWouldSplit)
{
    EXPECT_EQ(ShellQuotedCommand(QStringLiteral("/usr/bin/mariadb-dump"),
                                 {"--databases", "--", "a b", "it's", "$HOME", "日本"}),
              QStringLiteral("/usr/bin/mariadb-dump --databases -- 'a b' 'it'\\''s' '$HOME' '日本'"));
    EXPECT_EQ(UseDatabaseLine(QStringLiteral("a`b")), QByteArray("USE `a``b`;\n"));
}

// The client programs read the file back to the very user and password written, whatever
// characters they hold, and nobody else may read it.
TEST(ClientOptionFile, Issue87_PrivateAndReadBackUnchanged)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("mariadb-dump"));
    if (tool.isEmpty())
        GTEST_SKIP() << "mariadb-dump is not installed";
    const QString user = QStringLiteral("us er#1");
    const QString password = QStringLiteral(R"(p"a\s's #x;	y)") + QStringLiteral("\nz ");
    const QString path = WriteClientOptionFile(user, password);
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QProcess p;
    p.start(tool, {"--defaults-file=" + path, "--print-defaults"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString printed = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(printed.contains("--user=" + user)) << printed.toStdString();
    EXPECT_TRUE(printed.contains("--password=" + password)) << printed.toStdString();
    RemoveClientOptionFile(path);
    EXPECT_FALSE(QFileInfo::exists(path));
}

// The tool's link is protected as the connection's is: each TLS setting the connection names goes
// to the tool (dump and command-line client alike), and none is asked where the connection asks none.
TEST(DumpCommand, ConnectionTlsSettingsReachTheTool)
{
    db::ConnectParams p;
    p.host = QStringLiteral("db.example");
    p.port = 3307;
    EXPECT_EQ(ClientConnectionArguments(DumpServerOf(p)), Split("--host=db.example --port=3307 --protocol=TCP"));

    p.tlsRequired = true;
    EXPECT_EQ(ClientConnectionArguments(DumpServerOf(p)), Split("--host=db.example --port=3307 --protocol=TCP --ssl"));

    p.tlsRequired = false;
    p.tlsVerifyServer = true;
    p.tlsCa = QStringLiteral("/etc/ca dir/ca.pem");
    p.tlsCert = QStringLiteral("/k/c.pem");
    p.tlsKey = QStringLiteral("/k/k.pem");
    p.tlsCrl = QStringLiteral("/k/r.pem");
    EXPECT_EQ(ClientConnectionArguments(DumpServerOf(p)),
              (QStringList{"--host=db.example", "--port=3307", "--protocol=TCP", "--ssl", "--ssl-ca=/etc/ca dir/ca.pem",
                           "--ssl-cert=/k/c.pem", "--ssl-key=/k/k.pem", "--ssl-crl=/k/r.pem", "--ssl-verify-server-cert"}));

    // A CA alone asks for TLS, over the socket too, as the program's own link does.
    db::ConnectParams local;
    local.socket = QStringLiteral("/run/m.sock");
    local.tlsCaPath = QStringLiteral("/etc/ssl/certs");
    local.tlsCipher = QStringLiteral("ECDHE-RSA-AES256-GCM-SHA384");
    EXPECT_EQ(ClientConnectionArguments(DumpServerOf(local)),
              (QStringList{"--socket=/run/m.sock", "--ssl", "--ssl-capath=/etc/ssl/certs",
                           "--ssl-cipher=ECDHE-RSA-AES256-GCM-SHA384"}));
}
