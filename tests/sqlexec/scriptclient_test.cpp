// The script runner against the server's own command-line client: the same script file run by
// each into a database of its own must leave the same objects, the same rows and the same number
// of failed statements (the runner counting, besides, each client command it refuses by name).
// The client is the judge; nothing here reads the runner's own splitting.

#include "../db/dbfixture.h"
#include "core/clientoptionfile.h"
#include "core/vlfileutil.h"
#include "datatools/dumpcommand.h"
#include "datatools/dumprunner.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "sqlexec/scriptrunner.h"
#include "support/property.h"
#include "support/sandbox.h"
#include "support/server.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <span>

namespace {

const QString kSuiteDir = QStringLiteral("/usr/share/mysql/mysql-test/main/");

QString ClientProgram()
{
    for (const char* name : {"mariadb", "mysql"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

// A database of its own for each run of one script: the runner's, and the client's as it runs by
// default and with --comments.
class ScriptDatabases {
public:
    ScriptDatabases()
        : m_runnerDb(QStringLiteral("vlm_scr126r")), m_clientDb(QStringLiteral("vlm_scr126c")),
          m_commentsDb(QStringLiteral("vlm_scr126k"))
    {
    }
    QString RunnerDb() const { return m_runnerDb.Name(); }
    QString ClientDb() const { return m_clientDb.Name(); }
    QString CommentsDb() const { return m_commentsDb.Name(); }

private:
    testsupport::ScratchDatabase m_runnerDb;
    testsupport::ScratchDatabase m_clientDb;
    testsupport::ScratchDatabase m_commentsDb;
};

// A definition without its comments and with its blanks run together: what the client, which
// leaves comments out of what it sends by default, and the runner must agree on. Written here
// rather than taken from the program, so that the judge is not the code it judges.
QString WithoutComments(const QString& Text)
{
    QString out;
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = Text[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            qsizetype j = i + 1;
            while (j < n && Text[j] != c) {
                if (Text[j] == QLatin1Char('\\') && c != QLatin1Char('`'))
                    ++j;
                ++j;
            }
            out += Text.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == QLatin1Char('#') || (c == QLatin1Char('-') && Text.mid(i, 2) == QLatin1String("--")
                                              && (i + 2 >= n || Text[i + 2].isSpace()))) {
            while (i < n && Text[i] != QLatin1Char('\n'))
                ++i;
        } else if (Text.mid(i, 2) == QLatin1String("/*") && Text.mid(i, 3) != QLatin1String("/*!")) {
            const qsizetype end = Text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            out += c;
            ++i;
        }
    }
    return out.simplified();
}

// A script file and what the judge needs beside it.
struct JudgedScript {
    QByteArray Script;            ///< the file as the runner reads it
    int Encoding = 2;             ///< the option Encoding the runner reads it with
    QByteArray ClientScript;      ///< when set: the file the client reads (the same text in a set it knows)
    QString ClientCharset = QStringLiteral("utf8mb4");
    QList<QPair<QString, QByteArray>> Files;  ///< beside the script (its "source" files)
    int Refused = 0;              ///< client commands in it that the runner refuses and the client carries out
};

// A UTF-8 file on its own.
JudgedScript Plain(const QByteArray& Bytes)
{
    JudgedScript s;
    s.Script = Bytes;
    return s;
}

// A script that makes a table of its own and fills it, with a file "inc.sql" beside it when
// source is set; encoding 0 is cp932, read by the client in cp932.
struct TableScript {
    const char* name;
    QByteArray script;
    QByteArray source;
    int encoding = 2;
};

class ScriptClientTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_client = ClientProgram();
        ASSERT_FALSE(m_client.isEmpty()) << "the mariadb client is not installed";
        const testsupport::SandboxServer s = testsupport::sandbox();
        m_optionFile = WriteClientOptionFile(s.user, s.password);
        m_shared.emplace(QStringLiteral("vlm_scr135s"));
        ASSERT_EQ(m_shared->Error(), QString());
    }
    void TearDown() override
    {
        RemoveClientOptionFile(m_optionFile);
        m_shared.reset();
        DbTest::TearDown();
    }

    static db::ConnectParams SandboxParams(const QString& Database)
    {
        db::ConnectParams p = serverParams();
        p.database = Database;
        return p;
    }

    // The database every run's "use" switches to: emptied before each run and read after it.
    QString Shared() const { return m_shared->Name(); }
    void ResetShared()
    {
        testsupport::AdminSession& s = Server();
        ASSERT_EQ(s.Exec(QStringLiteral("drop database if exists `%1`").arg(Shared())), QString());
        ASSERT_EQ(s.Exec(QStringLiteral("create database `%1` character set utf8mb4").arg(Shared())), QString());
    }

    // The statements the client reports failed: it prints one "ERROR" line for each, its own
    // (a DELIMITER it refuses, a file it cannot open) included. With Comments (--comments) it
    // sends comments, so that routine bodies keep them, as the runner does. It reads
    // client.sql in Folder, from there as its working folder.
    int RunClient(const QString& Database, const QString& Folder, const QString& Charset, bool Comments)
    {
        QProcess p;
        p.setWorkingDirectory(Folder);
        p.setStandardInputFile(QDir(Folder).filePath(QStringLiteral("client.sql")));
        QStringList args{QStringLiteral("--defaults-file=") + m_optionFile};
        args << ClientConnectionArguments(DumpServerOf(SandboxParams(Database)));
        if (Comments)
            args << QStringLiteral("--comments");
        args << QStringLiteral("--force") << QStringLiteral("--batch") << QStringLiteral("--default-character-set=") + Charset
             << Database;
        p.start(m_client, args);
        EXPECT_TRUE(p.waitForFinished(120000)) << "the client did not end";
        const QString err = QString::fromUtf8(p.readAllStandardError());
        int errors = 0;
        for (const QString& line : err.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("ERROR")))
                ++errors;
        m_clientErrors = err;
        return errors;
    }

    // The runner as the window runs a file: read in the option's encoding, run on a session of
    // the program's own character set, its "source" files beside it.
    TScriptRunResult RunRunner(const QString& Database, const QString& Path, int Encoding)
    {
        db::Connection conn;
        conn.open(SandboxParams(Database));
        TScriptFile file;
        EXPECT_EQ(LoadScriptFile(Path, TvlTextEncoding(Encoding), file), TScriptFileState::sfOk);
        TScriptRunner runner(&conn);
        m_runnerErrors.clear();
        runner.OnSpool = [this](TScriptSpoolKind Kind, const QString& Text) {
            if (Kind == TScriptSpoolKind::skError)
                m_runnerErrors << Text;
        };
        const TScriptRunResult r = runner.Run(file.Bytes, file.Charset, QFileInfo(Path).absolutePath());
        // The session is back in its own character set.
        EXPECT_EQ(conn.params().characterSet, SandboxParams(Database).characterSet);
        return r;
    }

    // A script given as text, as a UTF-8 file without "source" files.
    int RunRunner(const QString& Database, const QString& Script)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("script.sql"));
        WriteBytes(path, Script.toUtf8());
        return RunRunner(Database, path, 2).ErrorCount;
    }

    static void WriteBytes(const QString& Path, const QByteArray& Bytes)
    {
        QDir().mkpath(QFileInfo(Path).absolutePath());
        QFile f(Path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }

    // Every object's definition as the server shows it, and every table's rows by checksum, with
    // the database's own name taken out.
    QStringList Snapshot(const QString& Database)
    {
        testsupport::AdminSession& s = Server();
        const QString lit = s.Literal(Database);
        const QString q = QStringLiteral("`") + Database + QStringLiteral("`.");
        QStringList out;
        const auto add = [&](const QString& Kind, const QString& Name, const QString& Sql, std::initializer_list<int> Cols) {
            const testsupport::Rows rows = s.Query(Sql);
            QString text = Kind + QLatin1Char(' ') + Name + QLatin1Char(':');
            if (rows.empty())
                text += QStringLiteral(" (none: ") + s.Error() + QLatin1Char(')');
            for (const auto& row : rows)
                for (int c : Cols)
                    text += QLatin1Char('\n') + (c < int(row.size()) ? row[c].value_or(QStringLiteral("NULL")) : QString());
            // A view's definition names its database when that is not the session's.
            out << text.replace(QStringLiteral("`") + Database + QStringLiteral("`."), QString())
                       .replace(Database, QStringLiteral("<db>"));
        };
        for (const auto& t : s.Query(QStringLiteral("select table_name, table_type from information_schema.tables "
                                                    "where table_schema = %1 order by table_name")
                                         .arg(lit))) {
            const QString name = *t[0];
            const QString quoted = q + QStringLiteral("`") + name + QStringLiteral("`");
            if (*t[1] == QLatin1String("VIEW")) {
                add(QStringLiteral("view"), name, QStringLiteral("show create view ") + quoted, {1});
            } else {
                add(QStringLiteral("table"), name, QStringLiteral("show create table ") + quoted, {1});
                add(QStringLiteral("rows"), name, QStringLiteral("checksum table ") + quoted + QStringLiteral(" extended"), {1});
            }
        }
        for (const auto& r : s.Query(QStringLiteral("select routine_type, routine_name from information_schema.routines "
                                                    "where routine_schema = %1 order by 1, 2")
                                         .arg(lit)))
            add(r[0]->toLower(), *r[1], QStringLiteral("show create ") + *r[0] + QLatin1Char(' ') + q + QStringLiteral("`") + *r[1] + QStringLiteral("`"),
                {1, 2, 3, 4});
        for (const auto& r : s.Query(QStringLiteral("select trigger_name from information_schema.triggers "
                                                    "where trigger_schema = %1 order by 1")
                                         .arg(lit)))
            add(QStringLiteral("trigger"), *r[0], QStringLiteral("show create trigger ") + q + QStringLiteral("`") + *r[0] + QStringLiteral("`"),
                {1, 2, 3, 4});
        return out;
    }

    // The main database's objects, then those the run left in the shared one.
    QStringList SnapshotWithShared(const QString& Database)
    {
        QStringList out = Snapshot(Database);
        for (const QString& s : Snapshot(Shared()))
            out << QStringLiteral("shared ") + s;
        return out;
    }

    static QStringList Bare(const QStringList& Objects)
    {
        QStringList out;
        for (const QString& s : Objects)
            out << WithoutComments(s);
        return out;
    }

    // The carriage returns each definition holds: comments aside, a line end the runner read
    // other than the client shows here.
    static QList<qsizetype> CarriageReturns(const QStringList& Objects)
    {
        QList<qsizetype> out;
        for (const QString& s : Objects)
            out << s.count(QLatin1Char('\r'));
        return out;
    }

    // Runs the script file through the runner and through the client. The client's own rules
    // are the judge: the runner fails as many statements (besides the commands it refuses by
    // name) and leaves the same tables, rows and objects, and the same line ends in them, as the
    // client run as it runs by default; and where the client run with --comments reads the
    // script alike (as many failures, the same objects but for comments), the same definitions,
    // comments in bodies included. (With --comments the client no longer reads a command line
    // that follows a block comment or a line of blanks; by default, as the runner, it does.)
    void Judge(const QString& Name, const JudgedScript& S)
    {
        SCOPED_TRACE(Name.toStdString());
        QTemporaryDir dir;
        WriteBytes(dir.filePath(QStringLiteral("script.sql")), S.Script);
        WriteBytes(dir.filePath(QStringLiteral("client.sql")), S.ClientScript.isEmpty() ? S.Script : S.ClientScript);
        for (const auto& [name, bytes] : S.Files)
            WriteBytes(dir.filePath(name), bytes);
        ScriptDatabases dbs;
        ResetShared();
        const TScriptRunResult r = RunRunner(dbs.RunnerDb(), dir.filePath(QStringLiteral("script.sql")), S.Encoding);
        const QStringList ours = SnapshotWithShared(dbs.RunnerDb());
        ResetShared();
        const int clientErrors = RunClient(dbs.ClientDb(), dir.path(), S.ClientCharset, false);
        const QStringList client = SnapshotWithShared(dbs.ClientDb());
        m_lastObjects = int(client.size());
        m_lastRefused = r.RefusedCount;
        EXPECT_EQ(r.RefusedCount, S.Refused) << m_runnerErrors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(r.ErrorCount - r.RefusedCount, clientErrors) << "runner:\n"
                                                                << m_runnerErrors.join(QLatin1Char('\n')).toStdString()
                                                                << "\nclient:\n"
                                                                << m_clientErrors.toStdString();
        EXPECT_EQ(Bare(ours).join(QLatin1String("\n----\n")).toStdString(), Bare(client).join(QLatin1String("\n----\n")).toStdString());
        if (ours.size() == client.size()) {
            EXPECT_EQ(CarriageReturns(ours), CarriageReturns(client));
        }
        ResetShared();
        const int commentsErrors = RunClient(dbs.CommentsDb(), dir.path(), S.ClientCharset, true);
        const QStringList withComments = SnapshotWithShared(dbs.CommentsDb());
        if (commentsErrors == clientErrors && Bare(withComments) == Bare(client)) {
            ++m_withComments;
            EXPECT_EQ(ours.join(QLatin1String("\n----\n")).toStdString(),
                      withComments.join(QLatin1String("\n----\n")).toStdString());
        }
    }

    // Each script judged; each leaves at least its table and its rows.
    void JudgeTables(std::span<const TableScript> Scripts)
    {
        for (const TableScript& shape : Scripts) {
            JudgedScript script;
            script.Script = shape.script;
            if (!shape.source.isEmpty())
                script.Files = {{QStringLiteral("inc.sql"), shape.source}};
            if (shape.encoding == 0) {
                script.Encoding = 0;
                script.ClientCharset = QStringLiteral("cp932");
            }
            Judge(QString::fromLatin1(shape.name), script);
            EXPECT_GE(m_lastObjects, 2) << shape.name << ": the table and its rows";
        }
    }
    void Judge(const QString& Name, const QString& Script) { Judge(Name, Plain(Script.toUtf8())); }

    QString m_client;
    QString m_optionFile;
    QString m_clientErrors;
    QStringList m_runnerErrors;
    std::optional<testsupport::ScratchDatabase> m_shared;
    int m_lastObjects = 0;  ///< what the client left in its databases in the last judged script
    int m_lastRefused = 0;  ///< the commands the runner refused in it
    int m_withComments = 0;  ///< scripts the client with --comments read alike
};

QString ReadSuiteFile(const QString& Name)
{
    QFile f(kSuiteDir + Name);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// ---- generated scripts

// Pieces of scripts as dump and schema files write them: comment blocks and blank lines in front
// of DELIMITER lines, delimiters of every shape, bodies holding ";" and comments, strings holding
// the delimiter, quotes and backslashes, sql_mode switched to NO_BACKSLASH_ESCAPES and back.
// Given a database to switch to, also the client's commands in every place one may stand: as the
// first word of a line, as a whole statement before a delimiter, as a backslash command inside a
// statement and after one, and in quotes and comments, where they are none.
class ScriptMaker {
public:
    explicit ScriptMaker(quint32 Seed, const QString& Shared = QString()) : m_rng(Seed), m_shared(Shared) {}

    QString Make()
    {
        m_text.clear();
        m_delimiter = QStringLiteral(";");
        m_tables = 0;
        m_routines = 0;
        m_refused = 0;
        const bool commands = !m_shared.isEmpty();
        // As a dump begins: the client's sandbox mode in a comment the server skips.
        m_sandbox = commands && Pick(6) == 0;
        if (m_sandbox)
            m_text += QStringLiteral("/*M!999999\\- enable the sandbox mode */ \n");
        Emit(QStringLiteral("create table t0 (id int auto_increment primary key, s varchar(200), n int default 0)"));
        const int steps = 8 + Pick(10);
        for (int i = 0; i < steps; ++i) {
            if (Pick(3) == 0)
                Comments();
            if (commands && Pick(2) == 0) {
                ClientCommand();
                continue;
            }
            switch (Pick(9)) {
            case 0:
            case 1:
                SetDelimiter();
                break;
            case 2:
                Insert();
                break;
            case 3:
                Routine();
                break;
            case 4:
                Trigger();
                break;
            case 5:
                Emit(QStringLiteral("create table t%1 (a int primary key, b text)").arg(++m_tables));
                break;
            case 6:
                BackslashMode();
                break;
            case 7:
                // A statement the server refuses: both sides must count it.
                Emit(QStringLiteral("insert into no_such_table values (1)"));
                break;
            default:
                Emit(QStringLiteral("update t0 set n = n + 1 where id %1 2").arg(Pick(2) ? QStringLiteral(">") : QStringLiteral("<=")));
                break;
            }
        }
        Comments();
        if (commands && Pick(4) == 0) {
            // The script ends at the client's quit: nothing after it runs.
            static const char* const quits[] = {"quit", "exit", "\\q", "  QUIT  "};
            m_text += QString::fromLatin1(quits[Pick(4)]) + QLatin1Char('\n');
            Insert();
        }
        Ending();
        return m_text;
    }

    /// The commands the script holds that the runner refuses by name where the client acts.
    int Refused() const { return m_refused; }

    /// The files the commands' "source" reads, beside the script.
    static QList<QPair<QString, QByteArray>> Files()
    {
        return {{QStringLiteral("inc_a.sql"), "insert into t0 (s) values ('from inc_a');\n-- a comment \\W\n"
                                              "insert into t0 (s) values ('inc_a; two') -- last, no delimiter\n"},
                {QStringLiteral("inc_d.sql"), "delimiter //\ninsert into t0 (s) values ('inc_d; keeps //')//\n"},
                {QStringLiteral("inc_q.sql"), "insert into t0 (s) values ('inc_q 1');\nquit\ninsert into t0 (s) values ('inc_q 2');\n"},
                // The client finds a name in its working folder, the runner beside the file that
                // names it: the same file stands in both places.
                {QStringLiteral("sub/inc_a.sql"), "insert into t0 (s) values ('from inc_a');\n-- a comment \\W\n"
                                                  "insert into t0 (s) values ('inc_a; two') -- last, no delimiter\n"},
                {QStringLiteral("sub/inc_s.sql"), "\\. inc_a.sql\ninsert into t0 (s) values ('from sub');\n"}};
    }

private:
    int Pick(int N) { return int(m_rng.bounded(N)); }

    // A statement ended by the client's "\g" or "\G" in place of a delimiter.
    void Terminated(const QString& Statement, const QString& Ender)
    {
        m_text += Statement + (Pick(3) == 0 ? QStringLiteral(" ") : QString()) + Ender;
        m_text += Pick(4) == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n");
    }

    void ClientCommand()
    {
        const QString row = QStringLiteral("insert into t0 (s) values (%1)").arg(Text());
        switch (Pick(16)) {
        case 0:
            Terminated(row, Pick(2) ? QStringLiteral("\\g") : QStringLiteral("\\G"));
            break;
        case 1:
            // With no statement open these send nothing; as a statement of their own they are SQL.
            if (Pick(3) == 0)
                Emit(Pick(2) ? QStringLiteral("go") : QStringLiteral("ego"));
            else
                m_text += QString::fromLatin1(Pick(2) ? "go\n" : "  Ego  \n");
            break;
        case 2:
            // The statement begun so far is dropped.
            if (Pick(2))
                m_text += row + QStringLiteral(" \\c\n");
            else
                Emit(row + QStringLiteral(" \\c insert into t0 (s) values ('after clear')"));
            break;
        case 3: {
            // Into the other database, where the rest of the script then runs.
            static const char* const forms[] = {"use <S>\n", "USE `<S>`<D>\n", "\\u <S>\n",
                                                "\\u <S><D> insert into t0 (s) values ('x')<D>\n"};
            m_text += QString::fromLatin1(forms[Pick(4)])
                          .replace(QLatin1String("<S>"), m_shared)
                          .replace(QLatin1String("<D>"), m_delimiter);
            Emit(QStringLiteral("create table if not exists t0 (id int auto_increment primary key, s varchar(200), n int default 0)"));
            break;
        }
        case 4: {
            static const char* const forms[] = {"\\C utf8mb4\n", "charset utf8mb4\n", "charset latin1\n", "\\C utf8mb4 D\n"};
            m_text += QString::fromLatin1(forms[Pick(4)]).replace(QLatin1Char('D'), m_delimiter);
            break;
        }
        case 5: {
            // D stands for the delimiter: a file name followed by it is no file (the client tries to
            // open "inc_a.sql;").
            static const char* const forms[] = {"source inc_a.sql\n", "\\. inc_a.sql\n", "source inc_a.sqlD\n",
                                                "\\. sub/inc_s.sql\n", "SOURCE inc_q.sql\n", "source no_such_file.sql\n",
                                                "\\. inc_a.sqlD\n"};
            m_text += QString::fromLatin1(forms[Pick(7)]).replace(QLatin1Char('D'), m_delimiter);
            break;
        }
        case 6:
            m_text += QStringLiteral("source inc_d.sql\n");
            // In the sandbox mode the file is not read, and the delimiter stays.
            if (!m_sandbox)
                m_delimiter = QStringLiteral("//");
            break;
        case 7:
        case 8: {
            // Commands the runner refuses: the first word of a line, with and without a delimiter.
            static const char* const lines[] = {"warnings", "nowarning", "\\W", "\\w", "rehash", "\\#", "notee",
                                                "\\t", "print", "prompt sql> ", "\\R sql> ", "help contents",
                                                "\\! true", "system true", "tee /dev/null", "nopager", "status"};
            const QString line = QString::fromLatin1(lines[Pick(int(std::size(lines)))]);
            m_text += line;
            m_text += Pick(3) == 0 && !m_text.endsWith(QLatin1Char(' ')) ? m_delimiter + QLatin1Char('\n') : QStringLiteral("\n");
            // In the sandbox mode the client refuses a shell and a tee file itself: an error of
            // the script on both sides, no refusal of the runner's.
            if (!(m_sandbox && (line.contains(QLatin1String("true")) || line.startsWith(QLatin1String("tee")))))
                ++m_refused;
            break;
        }
        case 9:
            // Inside a statement, and after one on its line.
            if (Pick(2)) {
                Emit(row + (Pick(2) ? QStringLiteral(" \\W") : QStringLiteral(" \\p")));
            } else {
                m_text += row + m_delimiter + (Pick(2) ? QStringLiteral(" \\w\n") : QStringLiteral(" \\t\n"));
            }
            ++m_refused;
            break;
        case 10:
            // A backslash and a character that name no command: the client says so and sends them.
            Emit(row + QStringLiteral(" \\z"));
            break;
        case 11:
            // A use without a name, a source without a file: errors of the client.
            m_text += QString::fromLatin1(Pick(2) ? "use\n" : "source\n");
            break;
        default:
            Insert();
            break;
        }
    }

    // How the file ends: with a statement left open inside an unclosed comment, as a file cut
    // short ends, or with a comment inside a comment the server reads (the client ends the outer
    // one at the inner one's end), or inside a comment that holds one.
    void Ending()
    {
        const QString row = QStringLiteral("insert into t0 (s) values (%1)").arg(Text());
        switch (Pick(5)) {
        case 0: {
            static const char* const opens[] = {"\n/* unclosed", " /* open; at the end\n", "\n/*", "\n/* a; b */ /* c\n"};
            m_text += row + QString::fromLatin1(opens[Pick(4)]);
            break;
        }
        case 1:
            Emit(QStringLiteral("/*!50000 /* c */ ") + row + QStringLiteral(" */"));
            break;
        case 2:
            Emit(QStringLiteral("/* a /*! b */ c */ ") + row);
            break;
        default:
            break;
        }
    }

    void Emit(const QString& Statement)
    {
        m_text += Statement;
        m_text += Pick(4) == 0 ? QStringLiteral(" ") + m_delimiter : m_delimiter;
        const int tail = Pick(5);
        if (tail == 0)
            m_text += QStringLiteral(" -- after it");
        else if (tail == 1)
            m_text += QStringLiteral(" # after it");
        m_text += Pick(6) == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n");
    }

    void Comments()
    {
        static const char* const kinds[] = {"--\n",
                                            "-- Table structure for `t0`; with a semicolon\n",
                                            "#  hash comment ;; //\n",
                                            "/* block\n   comment ; */\n",
                                            "/*\n * Dumping routines\n */\n",
                                            "\n",
                                            "   \n",
                                            "-- DELIMITER is not read here\n",
                                            "-- no \\W, \\g or \\c in a comment\n",
                                            "/* nor \\q \\. x.sql in this one */\n",
                                            "# \\u nowhere\n"};
        const int n = 1 + Pick(4);
        for (int i = 0; i < n; ++i)
            m_text += QString::fromLatin1(kinds[Pick(int(std::size(kinds)))]);
    }

    void SetDelimiter()
    {
        static const char* const delimiters[] = {";;", "//", "$$", "|", "!!", ";"};
        const QString d = QString::fromLatin1(delimiters[Pick(int(std::size(delimiters)))]);
        static const char* const words[] = {"DELIMITER", "delimiter", "Delimiter"};
        QString line = Pick(5) == 0 ? QStringLiteral("  ") : QString();
        // The short form takes its delimiter unquoted: given a quoted one, the client leaves the
        // closing quote in the next statement.
        if (Pick(6) == 0)
            line += QStringLiteral("\\d ") + d;
        else
            line += QString::fromLatin1(words[Pick(3)]) + QLatin1Char(' ')
                    + (Pick(5) == 0 ? QStringLiteral("'") + d + QStringLiteral("'") : d);
        if (Pick(4) == 0)
            line += QStringLiteral(" # switch");
        m_text += line + QLatin1Char('\n');
        m_delimiter = d;
    }

    QString Text()
    {
        static const char* const texts[] = {"plain", "semi;colon", "it''s", "dq \"x\"", "back\\\\slash",
                                            "ends with \\\\", "--not a comment", "/* not one */", "日本語；",
                                            "quoted \\g \\c \\q", "go"};
        QString t = QString::fromUtf8(texts[Pick(int(std::size(texts)))]);
        if (Pick(3) == 0)
            t += m_delimiter == QLatin1String("'") ? QString() : m_delimiter;
        return QStringLiteral("'") + t + QStringLiteral("'");
    }

    void Insert()
    {
        QString values;
        const int rows = 1 + Pick(3);
        for (int i = 0; i < rows; ++i)
            values += (i ? QStringLiteral(", ") : QString()) + QStringLiteral("(") + Text() + QStringLiteral(")");
        Emit(QStringLiteral("insert into t0 (s) values ") + values);
    }

    // Routine bodies of several statements need a delimiter other than ";".
    void Routine()
    {
        const QString name = QStringLiteral("r%1").arg(++m_routines);
        if (m_delimiter == QLatin1String(";")) {
            Emit(QStringLiteral("create procedure %1() insert into t0 (s) values (%2)").arg(name, Text()));
            Emit(QStringLiteral("call %1()").arg(name));
            return;
        }
        if (Pick(2) == 0) {
            Emit(QStringLiteral("create procedure %1(in k int)\nbegin\n  -- count it; twice\n  declare x int default k;\n"
                                "  # hash; comment\n  /* block; comment */\n  insert into t0 (s, n) values (%2, x);\n"
                                "  update t0 set n = n + 1 where n = x;\nend")
                     .arg(name, Text()));
            Emit(QStringLiteral("call %1(%2)").arg(name).arg(Pick(100)));
        } else {
            Emit(QStringLiteral("create function %1(v varchar(50)) returns varchar(100) deterministic\nbegin\n"
                                "  declare r varchar(100);\n  set r = concat(v, %2);  -- joined\n  return r;\nend")
                     .arg(name, Text()));
            Emit(QStringLiteral("insert into t0 (s) values (%1('x'))").arg(name));
        }
    }

    void Trigger()
    {
        const QString name = QStringLiteral("tr%1").arg(++m_routines);
        static const char* const timings[] = {"before insert", "before update", "after insert"};
        const QString timing = QString::fromLatin1(timings[Pick(3)]);
        // One trigger per event and time may also follow another: "follows" keeps it valid.
        if (m_delimiter == QLatin1String(";")) {
            Emit(QStringLiteral("create trigger %1 %2 on t0 for each row set @last = %3").arg(name, timing, Text()));
            return;
        }
        const QString body = timing.startsWith(QLatin1String("before"))
                                 ? QStringLiteral("  set new.n = new.n + 10; -- bump; it\n  set @last = %1;").arg(Text())
                                 : QStringLiteral("  # note it\n  set @last = concat(new.id, %1);").arg(Text());
        Emit(QStringLiteral("create trigger %1 %2 on t0 for each row\nbegin\n%3\nend").arg(name, timing, body));
    }

    void BackslashMode()
    {
        const QString keep = m_delimiter;
        if (m_delimiter != QLatin1String(";")) {
            m_text += QStringLiteral("delimiter ;\n");
            m_delimiter = QStringLiteral(";");
        }
        Emit(QStringLiteral("set @saved = @@sql_mode"));
        Emit(QStringLiteral("set sql_mode = 'NO_BACKSLASH_ESCAPES'"));
        // Under this mode a backslash before the closing quote ends nothing.
        Emit(QStringLiteral("insert into t0 (s) values ('C:\\'), ('a\\'), ('b;c')"));
        Emit(QStringLiteral("set sql_mode = @saved"));
        if (keep != m_delimiter) {
            m_text += QStringLiteral("delimiter ") + keep + QLatin1Char('\n');
            m_delimiter = keep;
        }
    }

    QRandomGenerator m_rng;
    QString m_shared;
    QString m_text;
    QString m_delimiter;
    int m_refused = 0;
    bool m_sandbox = false;  // the script began with the client's sandbox mode
    int m_tables = 0;
    int m_routines = 0;
};

}  // namespace

// The client's own test scripts for its DELIMITER and comment handling, whole: with their
// "source" of the suite's files (beside them here, as in the suite's folder) and their "use".
TEST_F(ScriptClientTest, Issue135_TheServersOwnClientScriptsRunWhole)
{
    const QStringList files = {QStringLiteral("mysql_comments.sql"), QStringLiteral("delimiter_case_mdev_10728.sql"),
                               QStringLiteral("mysql_delimiter_source.sql"), QStringLiteral("mysql_delimiter.sql")};
    QList<QPair<QString, QByteArray>> beside;
    for (const QString& name : QDir(kSuiteDir).entryList({QStringLiteral("*.sql")}, QDir::Files)) {
        QFile f(kSuiteDir + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        beside.append({QStringLiteral("main/") + name, f.readAll()});
    }
    for (const QString& name : files) {
        JudgedScript script;
        script.Script = ReadSuiteFile(name).toUtf8();
        ASSERT_FALSE(script.Script.isEmpty()) << "missing " << name.toStdString() << " (package mariadb-test-data)";
        script.Files = beside;
        Judge(name, script);
    }
}

// A dump of a database with triggers (one under NO_BACKSLASH_ESCAPES), routines with comments in
// their bodies and rows holding delimiters, as the program's export writes it.
TEST_F(ScriptClientTest, Issue126_TheExportsDumpEndsAsTheClientLeavesIt)
{
    testsupport::AdminSession& s = Server();
    const QString db = m_database;
    for (const QString& sql : {
             QStringLiteral("create table %1.parent (id int primary key, note varchar(100))"),
             QStringLiteral("create table %1.child (id int auto_increment primary key, parent_id int, s varchar(100), "
                            "foreign key (parent_id) references %1.parent (id))"),
             QStringLiteral("insert into %1.parent values (1, 'a;b'), (2, 'it''s'), (3, 'C:\\\\'), (4, '😀 ;; //')"),
             QStringLiteral("insert into %1.child (parent_id, s) values (1, 'x'), (2, 'y;'), (3, NULL)"),
             QStringLiteral("create view %1.v as select p.id, p.note, c.s from %1.parent p join %1.child c on c.parent_id = p.id"),
         })
        ASSERT_EQ(s.Exec(sql.arg(db)), QString()) << sql.toStdString();
    ASSERT_EQ(s.Exec(QStringLiteral("use ") + db), QString());
    ASSERT_EQ(s.Exec(QStringLiteral("create procedure add_child(in p int)\nbegin\n  -- one child; per call\n"
                                    "  # and a hash comment\n  insert into child (parent_id, s) values (p, 'by;proc');\n"
                                    "  select count(*) from child;\nend")),
              QString());
    ASSERT_EQ(s.Exec(QStringLiteral("create function shout(v varchar(50)) returns varchar(60) deterministic\n"
                                    "return concat(v, '!;') /* a comment; */")),
              QString());
    ASSERT_EQ(s.Exec(QStringLiteral("create trigger child_bi before insert on child for each row\nbegin\n"
                                    "  -- fill it; when empty\n  if new.s is null then set new.s = 'none;'; end if;\nend")),
              QString());
    ASSERT_EQ(s.Exec(QStringLiteral("set session sql_mode = 'NO_BACKSLASH_ESCAPES'")), QString());
    ASSERT_EQ(s.Exec(QStringLiteral("create trigger parent_bu before update on parent for each row "
                                    "set new.note = concat(new.note, 'C:\\')")),
              QString());
    ASSERT_EQ(s.Exec(QStringLiteral("set session sql_mode = default")), QString());

    const testsupport::SandboxServer sb = testsupport::sandbox();
    TDumpRequest request;
    request.Mode = 2;
    request.Groups = {{db, {QStringLiteral("parent"), QStringLiteral("child"), QStringLiteral("v")}}};
    request.Options.TableData = true;
    request.Options.TableDefine = true;
    request.Options.Trigger = true;
    request.Options.Stored = true;
    request.Options.DropTable = true;
    const QList<TDumpRun> runs = BuildDumpRuns(m_optionFile, DumpServerOf(SandboxParams(db)), request);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("dump.sql"));
    QStringList log;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("mariadb-dump")).isEmpty()
                                ? QStringLiteral("mysqldump")
                                : QStringLiteral("mariadb-dump");
    const TDumpResult r = RunDumpForeground(program, runs, out, [&](const QString& Line) { log << Line; });
    ASSERT_TRUE(r.Succeeded) << r.Error.toStdString() << log.join(QLatin1Char('\n')).toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    // The export puts the source database's USE in front of a table dump; each side reads it
    // into a database of its own instead.
    const QByteArray use = UseDatabaseLine(db);
    ASSERT_TRUE(bytes.startsWith(use));
    const QString dump = QString::fromUtf8(bytes.mid(use.size()));
    ASSERT_TRUE(dump.contains(QLatin1String("DELIMITER ;;"))) << "the dump holds no routine or trigger";
    Judge(QStringLiteral("dump"), dump);
    EXPECT_EQ(m_lastObjects, 9) << "the dump's tables, rows, view, routines and triggers";
    // The dump read back is the database it came from.
    ScriptDatabases again;
    EXPECT_EQ(RunRunner(again.RunnerDb(), dump), 0) << m_runnerErrors.join(QLatin1Char('\n')).toStdString();
    QStringList original = Snapshot(db);
    QStringList copy = Snapshot(again.RunnerDb());
    EXPECT_EQ(copy.join(QLatin1String("\n----\n")).toStdString(), original.join(QLatin1String("\n----\n")).toStdString());
}

// A fixed share of the 40 scripts in the test run; all of them, from a new seed, in the property run.
TEST_F(ScriptClientTest, Issue126_GeneratedScriptsEndAsTheClientLeavesThem)
{
    const testsupport::PropertyCases run("ScriptClientTest.Issue126_GeneratedScriptsEndAsTheClientLeavesThem", 142);
    const std::vector<quint32> seeds = run.Seeds(40, 16);
    const quint32 scripts = quint32(seeds.size());
    for (const quint32 seed : seeds) {
        ScriptMaker maker(seed);
        const QString script = maker.Make();
        Judge(QStringLiteral("seed %1:\n").arg(seed) + script, script);
        if (HasFailure())
            break;
    }
    // The definitions with their comments are compared often enough to mean something.
    EXPECT_GE(m_withComments, int(scripts / 4));
    std::printf("definitions compared with comments: %d of %u scripts\n", m_withComments, scripts);
}

// The client's commands wherever a statement may start and inside statements: terminators,
// "clear", "use", "charset", "source" of files beside the script (one of which changes the
// delimiter, one quits, one reads another), "quit", the sandbox mode, commands the runner
// refuses by name, an unknown one, and the same words in quotes and comments, where they are text.
// A fixed share of the 60 scripts in the test run; all of them, from a new seed, in the property run.
TEST_F(ScriptClientTest, Issue135_ClientCommandsInEveryPlaceEndAsTheClientLeavesThem)
{
    const testsupport::PropertyCases run("ScriptClientTest.Issue135_ClientCommandsInEveryPlaceEndAsTheClientLeavesThem", 142);
    const std::vector<quint32> seeds = run.Seeds(60, 24);
    const quint32 scripts = quint32(seeds.size());
    int refused = 0;
    for (const quint32 seed : seeds) {
        ScriptMaker maker(seed, Shared());
        JudgedScript script;
        script.Script = maker.Make().toUtf8();
        script.Files = ScriptMaker::Files();
        script.Refused = maker.Refused();
        refused += maker.Refused();
        Judge(QStringLiteral("seed %1:\n").arg(seed) + QString::fromUtf8(script.Script), script);
        if (HasFailure())
            break;
    }
    EXPECT_GE(refused, int(scripts / 3)) << "the scripts hold few commands the runner refuses";
    std::printf("refused commands: %d; definitions compared with comments: %d of %u scripts\n", refused, m_withComments,
                scripts);
}

// A file with CR LF line ends: routines and triggers keep LF line ends in their bodies, as the
// client reads the lines; a CR that is no part of a line end stays.
TEST_F(ScriptClientTest, Issue135_CrLfFilesKeepTheLineEndsTheClientReads)
{
    int objects = 0;
    for (quint32 seed = 101; seed <= 112; ++seed) {
        ScriptMaker maker(seed);
        QString text = maker.Make();
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        text += QStringLiteral("create table crs (s varchar(20));\r\ninsert into crs values ('a\rb'), ('c\r\nd');\r\n"
                               "DELIMITER //\r\ncreate procedure crp()\r\nbegin\r\n  -- body\r\n  select 1;\r\nend//\r\n"
                               "create trigger crt before insert on crs for each row\r\nbegin\r\n  set new.s = "
                               "concat(new.s, '\r\n');\r\nend//\r\nDELIMITER ;\r\n");
        Judge(QStringLiteral("seed %1 with CR LF").arg(seed), Plain(text.toUtf8()));
        objects += m_lastObjects;
        if (HasFailure())
            break;
    }
    EXPECT_GE(objects, 12 * 4);
}

// A dump of a table holding every byte value in a BLOB, written without --hex-blob, and binary
// literals typed into a script: the bytes reach the server as the file holds them.
TEST_F(ScriptClientTest, Issue135_BinaryDataRunsAsItsBytes)
{
    testsupport::AdminSession& s = Server();
    const QString db = m_database;
    ASSERT_EQ(s.Exec(QStringLiteral("create table %1.b (id int primary key, v longblob, t varchar(10))").arg(db)), QString());
    ASSERT_EQ(s.Exec(QStringLiteral("insert into %1.b select 1, group_concat(char(seq) order by seq separator ''), 'x' "
                                    "from seq_0_to_255")
                         .arg(db)),
              QString());
    ASSERT_EQ(s.Exec(QStringLiteral("insert into %1.b values (2, unhex('89504E470D0A1A0A0000001A5C27225C'), 'y'), "
                                    "(3, unhex('FFFEFDFC00E3819B5C'), 'z')")
                         .arg(db)),
              QString());
    ASSERT_EQ(s.Value(QStringLiteral("select length(v) from %1.b where id = 1").arg(db)), QStringLiteral("256"));
    const QString program = QStandardPaths::findExecutable(QStringLiteral("mariadb-dump")).isEmpty()
                                ? QStringLiteral("mysqldump")
                                : QStringLiteral("mariadb-dump");
    QProcess dump;
    dump.start(program, QStringList{QStringLiteral("--defaults-file=") + m_optionFile}
                            << ClientConnectionArguments(DumpServerOf(SandboxParams(db))) << db << QStringLiteral("b"));
    ASSERT_TRUE(dump.waitForFinished(60000));
    const QByteArray bytes = dump.readAllStandardOutput();
    ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
    ASSERT_TRUE(bytes.contains("\x80\x81\x82")) << "the dump holds the bytes themselves";
    Judge(QStringLiteral("dump"), Plain(bytes));
    EXPECT_EQ(m_lastObjects, 2);
    // The rows read back are the rows dumped.
    ScriptDatabases again;
    QTemporaryDir dir;
    WriteBytes(dir.filePath(QStringLiteral("dump.sql")), bytes);
    EXPECT_EQ(RunRunner(again.RunnerDb(), dir.filePath(QStringLiteral("dump.sql")), 2).ErrorCount, 0)
        << m_runnerErrors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Snapshot(again.RunnerDb()), Snapshot(db));

    JudgedScript literals;
    literals.Script = QByteArrayLiteral("create table png (id int primary key, v varbinary(40));\n"
                                        "insert into png values (1, _binary'\x89PNG\\r\\n\\Z\\n\\0'), (2, '\x89PNG');\n"
                                        "insert into png values (3, _binary'\xE3\x81\x5C\x27'), (4, x'89504E47');\n");
    Judge(QStringLiteral("binary literals"), literals);
}

// Files in the encodings the option offers besides UTF-8: the Japanese code page, whose
// characters may hold a backslash or a backtick byte, read by the client in that set; UTF-7 and
// UTF-16, which no client reads, judged by the client reading the same text in UTF-8.
TEST_F(ScriptClientTest, Issue135_FilesInTheOptionsOtherEncodingsEndAsTheClientLeavesThem)
{
    // 表, ソ, 能, 予 and 十 end in the byte of a backslash; 彫 in that of a backtick.
    const QString text = QStringLiteral(
        "create table `表ソ` (id int auto_increment primary key, s varchar(40), `能` int default 0);\n"
        "-- 予定: 十の表\n"
        "insert into `表ソ` (s) values ('表'), ('ソ十'), ('予\\'s'), ('彫`');\n"
        "DELIMITER //\n"
        "create procedure `能力`(in k int)\nbegin\n  -- 表に入れる; 二度\n  insert into `表ソ` (s, `能`) values ('能力;表', k);\n"
        "  insert into `表ソ` (s) values (concat('ソ', k));\nend//\n"
        "DELIMITER ;\n"
        "call `能力`(7);\n"
        "update `表ソ` set `能` = `能` + 1 where s like '表%';\n");
    JudgedScript cp932;
    cp932.Script = TvlTextEncoding(0).Encode(text);
    ASSERT_TRUE(cp932.Script.contains("\x95\x5C")) << "the file holds a character ending in a backslash byte";
    cp932.Encoding = 0;
    cp932.ClientCharset = QStringLiteral("cp932");
    Judge(QStringLiteral("cp932"), cp932);
    EXPECT_EQ(m_lastObjects, 3);

    for (const int code : {1, 3, 4}) {
        JudgedScript unread;
        unread.Script = TvlTextEncoding(code).Encode(QChar(0xFEFF) + text);
        unread.Encoding = code;
        unread.ClientScript = text.toUtf8();
        Judge(QStringLiteral("option %1").arg(code), unread);
        EXPECT_EQ(m_lastObjects, 3);
    }
}

// A byte 0 in a script: the client stops reading there, with an error, and so does the runner.
TEST_F(ScriptClientTest, Issue135_AByteZeroEndsTheScriptAsTheClientEndsIt)
{
    JudgedScript script;
    script.Script = QByteArrayLiteral("create table z (s varbinary(10));\ninsert into z values ('a');\n"
                                      "insert into z values ('b\0c');\ninsert into z values ('d');\n");
    Judge(QStringLiteral("byte 0"), script);
    EXPECT_EQ(m_lastObjects, 2);
}

// After the client's sandbox mode ("\-" on a line, or inside the comment a dump begins with) the
// client refuses a shell, a tee file and a source file as errors of the script and goes on; before
// it the runner refuses the shell by name, where the client runs it.
TEST_F(ScriptClientTest, Issue146_CommandsTheSandboxModeRefusesCountAsTheClientCountsThem)
{
    for (const char* sandbox : {"\\-\n", "/*M!999999\\- enable the sandbox mode */ select 0;\n"}) {
        JudgedScript script;
        script.Script = QByteArrayLiteral("create table s (id int primary key);\nsystem true\ninsert into s values (1);\n")
                        + sandbox
                        + QByteArrayLiteral("system true\n\\! true\ntee /dev/null\n\\T /dev/null\nsource inc.sql\nwarnings\n"
                                            "insert into s values (2);\n");
        script.Files = {{QStringLiteral("inc.sql"), QByteArrayLiteral("insert into s values (3);\n")}};
        script.Refused = 2;  // the shell before the sandbox mode, "warnings"
        Judge(QString::fromLatin1(sandbox), script);
        EXPECT_EQ(m_lastRefused, 2);
        EXPECT_EQ(m_runnerErrors.size(), 2 + 5) << m_runnerErrors.join(QLatin1Char('\n')).toStdString();
    }
}

namespace {

// Statements separated by comment lines of every shape the client reads: lines it drops at a
// statement's start for their two dashes alone ("--x", a row of dashes, "--" and a full-width
// blank, "--★", a quote or a command after the dashes), with blanks or a block comment before
// them and after a delimiter on a statement's own line; the same lines inside a statement and a
// routine's body, where the client sends them; "#" and "-- " comments everywhere.
class CommentLineMaker {
public:
    explicit CommentLineMaker(quint32 Seed) : m_rng(Seed) {}

    QString Make()
    {
        m_text = QStringLiteral("create table c (id int primary key, s varchar(100));\n");
        m_id = 0;
        const int steps = 6 + Pick(8);
        for (int i = 0; i < steps; ++i) {
            const int lines = Pick(3);
            for (int k = 0; k < lines; ++k)
                m_text += Prefix() + Shape() + LineEnd();
            switch (Pick(6)) {
            case 0:
            case 1:
            case 2:
                // One line, sometimes with a comment after its delimiter.
                m_text += QStringLiteral("insert into c values (%1, 'one; --x')").arg(++m_id);
                m_text += QLatin1Char(';') + (Pick(2) ? QString() : (Pick(2) ? QStringLiteral(" ") : QString()) + Shape());
                m_text += LineEnd();
                break;
            case 3:
                // A comment line inside an open statement: the client sends what it does not drop.
                m_text += QStringLiteral("insert into c values (%1,").arg(++m_id) + LineEnd() + Prefix() + Shape()
                          + LineEnd() + QStringLiteral("'two');") + LineEnd();
                break;
            case 4: {
                const int n = ++m_id;
                m_text += QStringLiteral("DELIMITER //\ncreate procedure p%1()\nbegin\n").arg(n);
                if (Pick(2))
                    m_text += QStringLiteral("  ") + Shape() + LineEnd();
                m_text += QStringLiteral("  insert into c values (%1, 'proc; -- body');\n").arg(n);
                if (Pick(2))
                    m_text += Shape() + LineEnd();
                m_text += QStringLiteral("end//\n");
                if (Pick(2))
                    m_text += Prefix() + Shape() + LineEnd();
                m_text += QStringLiteral("DELIMITER ;\ncall p%1();\n").arg(n);
                break;
            }
            default:
                m_text += QStringLiteral("update c set s = concat(s, '+') where id %1 %2;\n")
                              .arg(Pick(2) ? QStringLiteral(">") : QStringLiteral("<="))
                              .arg(Pick(5));
                break;
            }
        }
        if (Pick(3) == 0)
            m_text += Prefix() + Shape();
        return m_text;
    }

private:
    int Pick(int N) { return int(m_rng.bounded(N)); }

    QString LineEnd() { return Pick(5) == 0 ? QStringLiteral("\r\n") : QStringLiteral("\n"); }

    QString Prefix()
    {
        static const char* const prefixes[] = {"", "", "", "  ", "\t", "/* b */", "/* b */ ", "/*\n*/"};
        return QString::fromUtf8(prefixes[Pick(int(std::size(prefixes)))]);
    }

    QString Shape()
    {
        static const char* const shapes[] = {
            "--comment", "------------", "--\xE3\x80\x80コメント", "--★見出し", "-- ok; fine", "--", "--\ttab",
            "#hash; x", "--;semi", "--'quote", "--\"dq", "--`bt", "--/*open", "--\\c clear", "--\\q",
            "-- \\W", "--DELIMITER //", "---- x --", "--x;", "#", "--*/"};
        return QString::fromUtf8(shapes[Pick(int(std::size(shapes)))]);
    }

    QRandomGenerator m_rng;
    QString m_text;
    int m_id = 0;
};

}  // namespace

// Five rows and a procedure separated by comment lines the client drops for their dashes alone:
// the client stores all six, and so does the runner. Then generated files of every comment
// shape in every place, and delimiters that begin with a multibyte character, which the client
// never finds in UTF-8 (it reads such a character whole before it looks for one).
// A fixed share of the 60 generated files in the test run; all of them, from a new seed, in the
// property run.
TEST_F(ScriptClientTest, Issue146_CommentLinesEndAsTheClientLeavesThem)
{
    Judge(QStringLiteral("five rows and a procedure"),
          QStringLiteral("create table t (id int primary key);\n--comment\ninsert into t values (1);\n------------\n"
                         "insert into t values (2);\n--\u3000コメント\ninsert into t values (3);\n--★見出し\n"
                         "insert into t values (4);\ninsert into t values (5); --x\nDELIMITER //\n--proc\n"
                         "create procedure p()\nbegin\n  select 1;\nend//\nDELIMITER ;\n"));
    EXPECT_EQ(m_lastObjects, 3) << "the table, its rows and the procedure";

    for (const QString& delimiter : {QStringLiteral("終"), QStringLiteral("x終"), QStringLiteral("終;")}) {
        Judge(QStringLiteral("DELIMITER ") + delimiter,
              QStringLiteral("create table m (id int);\nDELIMITER %1\ninsert into m values (1)%1\n"
                             "insert into m values (2)%1\nDELIMITER ;\ninsert into m values (3);\n")
                  .arg(delimiter));
    }

    const testsupport::PropertyCases run("ScriptClientTest.Issue146_CommentLinesEndAsTheClientLeavesThem", 146);
    const std::vector<quint32> seeds = run.Seeds(60, 16);
    int rows = 0;
    for (const quint32 seed : seeds) {
        CommentLineMaker maker(seed);
        const QString script = maker.Make();
        Judge(QStringLiteral("seed %1:\n").arg(seed) + script, script);
        rows += m_lastObjects;
        if (HasFailure())
            break;
    }
    EXPECT_GE(rows, int(seeds.size()) * 2) << "the files left little to compare";
}

// After a run, stopped at an error or ended by a failing statement, the session every window of
// the connection writes on is as the run found it: a script's foreign key checks, sql_mode,
// time zone, collation, clock and database do not stay behind. The server reads them back, and
// refuses an orphan row on that session afterwards.
TEST_F(ScriptClientTest, Issue155_ARunLeavesTheSessionAsItFoundIt)
{
    m_conn.execute(QStringLiteral("create table parent (id int primary key) engine=InnoDB"));
    m_conn.execute(QStringLiteral("create table child (id int primary key, p int, foreign key (p) references parent (id)) "
                                  "engine=InnoDB"));
    const auto state = [this] {
        const std::unique_ptr<db::DataSet> ds = m_conn.openDataSet(
            QStringLiteral("select @@foreign_key_checks, @@unique_checks, @@sql_mode, @@time_zone, database(), "
                           "@@collation_connection, @@session_track_system_variables, now() > '2001-01-01'"));
        ds->fetchAll();
        QStringList out;
        for (int c = 0; c < ds->fieldCount(); ++c)
            out << ds->value(0, c).toString();
        return out.join(u'|');
    };
    const QString body = QStringLiteral("set foreign_key_checks = 0;\nset unique_checks = 0;\nset sql_mode = 'ANSI_QUOTES';\n"
                                        "set time_zone = '+03:00';\nset timestamp = 1000;\n"
                                        "set collation_connection = latin1_swedish_ci;\nuse `%1`;\n").arg(Shared());
    const struct {
        const char* name;
        QString script;
        bool breakOnError;
    } cases[] = {
        {"stopped at an error", body + QStringLiteral("select no_such_column from no_such_table;\nset foreign_key_checks = 1;\n"), true},
        {"its last statement failed", body + QStringLiteral("insert into no_such_table values (1);\n"), false},
        {"ran whole", body, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = state();
        TScriptRunner runner(&m_conn);
        runner.SetBreakOnError(c.breakOnError);
        runner.Run(c.script);
        EXPECT_EQ(state().toStdString(), before.toStdString());
        try {
            m_conn.execute(QStringLiteral("insert into child values (1, 99)"));
            ADD_FAILURE() << "an orphan row went in";
        } catch (const db::DatabaseError& e) {
            EXPECT_EQ(e.errorNumber(), 1452u) << e.message().toStdString();
        }
    }
}

// A file's end and its comments as the client reads them: a statement left open by a file that
// ends inside an unclosed comment (also after DELIMITER and at the end of a sourced file) runs;
// a comment inside a comment the server reads ends that comment for the client, which sends
// what is left of it; bytes the client's character set counts as no character (0xFF in UTF-8,
// 0xFD to 0xFF in cp932) are stripped from a statement's end. The judge is the client.
TEST_F(ScriptClientTest, Issue157_AFileEndsAndItsCommentsEndAsTheClientReadsThem)
{
    const QByteArray table = "create table e (id int primary key, s varbinary(10));\n";
    const TableScript shapes[] = {
        {"open statement, unclosed comment", table + "insert into e values (1, 'a');\ninsert into e values (2, 'b')\n/* unclosed", {}},
        {"open statement, comment on its line", table + "insert into e values (1, 'a') /* open; at the end\n", {}},
        {"after DELIMITER", table + "DELIMITER //\ninsert into e values (1, 'a')//\ninsert into e values (2, 'b')\n/* unclosed", {}},
        {"at the end of a sourced file", table + "source inc.sql\ninsert into e values (3, 'c');\n",
         "insert into e values (1, 'a');\ninsert into e values (2, 'b')\n/* unclosed"},
        {"a comment inside a comment the server reads",
         table + "/*!50000 /* c */ INSERT INTO e VALUES (1, 'a') */;\ninsert into e values (2, 'b');\n", {}},
        {"a comment the server reads inside a comment", table + "/* a /*! b */ c */ insert into e values (1, 'a');\n", {}},
        {"0xFF at a statement's end",
         table + "insert into e values (1, 'a')\xff;\ninsert into e values (2, 'b') \xff\n;\ninsert into e values (3, 'c')\xfe;\n"
                 "insert into e values (4, 'd')\xff",
         {}},
        {"cp932: 0xFD to 0xFF at a statement's end",
         table + "insert into e values (1, 'a')\xfd;\ninsert into e values (2, 'b')\xfe\xff;\ninsert into e values (3, 'c')\x80;\n"
                 "insert into e values (4, 'd')\xff",
         {}, 0},
    };
    JudgeTables(shapes);
}

// Statements of hundreds of kilobytes, which the runner sends from the file's own bytes where
// they stand in it as the client sends them, in every shape in which they do not: line ends the
// client changes, comments it drops or keeps, the file's end, other delimiters, a file read by
// "source", multibyte characters of UTF-8 and cp932 (whose second byte may be a backslash).
TEST_F(ScriptClientTest, Issue159_LargeStatementsEndAsTheClientLeavesThem)
{
    const QByteArray table = "create table e (id int primary key, s varbinary(60));\n";
    // 6,000 rows from From (70 to 230 KB), separated by Separator.
    const auto rows = [](int From, const QByteArray& Text, const QByteArray& Separator) {
        QByteArray out;
        for (int i = From; i < From + 6000; ++i)
            out += (i > From ? Separator : QByteArray()) + "(" + QByteArray::number(i) + ",'" + Text + "')";
        return out;
    };
    const QByteArray one = rows(1, "r; it\\'s -- x /* y */ #z", ",");
    const QByteArray crlf = rows(1, "a\r\nb", ",\r\n");
    const QByteArray utf8 = rows(1, "値\xe3\x81\x82 -- ;", ",\n");
    const QByteArray cp932 = rows(1, "\x95\\ \x95\\;", ",");  // 表 is 95 5C
    const TableScript shapes[] = {
        {"one line", table + "insert into e values " + one + ";\n", {}},
        {"one line, no line end", table + "insert into e values " + one + ";", {}},
        {"many lines", table + "insert into e values\n" + rows(1, "a", ",\n") + ";\n", {}},
        {"CR LF lines", table + "insert into e values\r\n" + crlf + ";\r\n", {}},
        {"LF lines, then a CR LF", table + "insert into e values\n" + rows(1, "a", ",\n") + ",\r\n(0, 'z');\n", {}},
        {"comments in it", table + "/* lead */ insert into e /* mid */ values -- tail\n" + rows(1, "a", ", # hash\n") + ";\n", {}},
        {"dashes before a comment", table + "insert into e values " + rows(1, "a", ",") + " --/* c */ , (0, 'z');\n", {}},
        {"a line of dashes before it", table + "--x\ninsert into e values " + one + ";\n", {}},
        {"a comment after its delimiter", table + "insert into e values " + one + "; -- done\n", {}},
        {"at the file's end without a delimiter", table + "insert into e values " + one + "  \n\n", {}},
        {"open at the file's end, comment open", table + "insert into e values " + one + "\n/* unclosed", {}},
        {"two on one line", table + "insert into e values " + rows(1, "a", ",") + "; insert into e values " + rows(10001, "b", ",") + ";\n", {}},
        {"another delimiter", table + "DELIMITER //\ninsert into e values " + one + "//\nDELIMITER ;\n", {}},
        {"\\g ends it", table + "insert into e values " + one + "\\g\n", {}},
        {"in a sourced file", table + "source inc.sql\ninsert into e values (0, 'z');\n", "insert into e values " + one + ";\n"},
        {"UTF-8 text", table + "insert into e values\n" + utf8 + ";\n", {}},
        {"cp932 text", table + "insert into e values " + cp932 + ";\n", {}, 0},
    };
    JudgeTables(shapes);
}
