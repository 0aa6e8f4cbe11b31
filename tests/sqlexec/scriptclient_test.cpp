// The script runner against the server's own command-line client: the same script run by each
// into a database of its own must leave the same objects, the same rows and the same number of
// failed statements. The client is the judge; nothing here reads the runner's own splitting.

#include "../db/dbfixture.h"
#include "core/clientoptionfile.h"
#include "datatools/dumpcommand.h"
#include "datatools/dumprunner.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "sqlexec/scriptrunner.h"
#include "support/sandbox.h"
#include "support/server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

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
    }
    void TearDown() override
    {
        RemoveClientOptionFile(m_optionFile);
        DbTest::TearDown();
    }

    // The statements the client reports failed: it prints one "ERROR" line for each, its own
    // (a DELIMITER it refuses) included. With Comments (--comments) it sends comments, so that
    // routine bodies keep them, as the runner does.
    static db::ConnectParams SandboxParams(const QString& Database)
    {
        db::ConnectParams p = serverParams();
        p.database = Database;
        return p;
    }

    int RunClient(const QString& Database, const QByteArray& Script, bool Comments)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("script.sql"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Script);
        f.close();
        QProcess p;
        p.setStandardInputFile(path);
        QStringList args{QStringLiteral("--defaults-file=") + m_optionFile};
        args << ClientConnectionArguments(DumpServerOf(SandboxParams(Database)));
        if (Comments)
            args << QStringLiteral("--comments");
        args << QStringLiteral("--force") << QStringLiteral("--batch") << QStringLiteral("--default-character-set=utf8mb4")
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

    int RunRunner(const QString& Database, const QString& Script)
    {
        db::Connection conn;
        conn.open(SandboxParams(Database));
        TScriptRunner runner(&conn);
        m_runnerErrors.clear();
        runner.OnSpool = [this](TScriptSpoolKind Kind, const QString& Text) {
            if (Kind == TScriptSpoolKind::skError)
                m_runnerErrors << Text;
        };
        return runner.Run(Script).ErrorCount;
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

    // Runs Script through the runner and through the client. The client's own rules are the
    // judge: the runner fails as many statements and leaves the same tables, rows and objects as
    // the client run as it runs by default; and where the client run with --comments reads the
    // script alike (as many failures, the same objects but for comments), the same definitions,
    // comments in bodies included. (With
    // --comments the client no longer reads a DELIMITER line that follows a block comment or a
    // line of blanks; by default, as the runner, it does.)
    void Judge(const QString& Name, const QString& Script)
    {
        SCOPED_TRACE(Name.toStdString());
        ScriptDatabases dbs;
        const int runnerErrors = RunRunner(dbs.RunnerDb(), Script);
        const int clientErrors = RunClient(dbs.ClientDb(), Script.toUtf8(), false);
        EXPECT_EQ(runnerErrors, clientErrors) << "runner:\n"
                                              << m_runnerErrors.join(QLatin1Char('\n')).toStdString()
                                              << "\nclient:\n"
                                              << m_clientErrors.toStdString();
        const QStringList ours = Snapshot(dbs.RunnerDb());
        const QStringList client = Snapshot(dbs.ClientDb());
        m_lastObjects = int(client.size());
        QStringList oursBare, clientBare;
        for (const QString& s : ours)
            oursBare << WithoutComments(s);
        for (const QString& s : client)
            clientBare << WithoutComments(s);
        EXPECT_EQ(oursBare.join(QLatin1String("\n----\n")).toStdString(), clientBare.join(QLatin1String("\n----\n")).toStdString());
        const int commentsErrors = RunClient(dbs.CommentsDb(), Script.toUtf8(), true);
        const QStringList withComments = Snapshot(dbs.CommentsDb());
        QStringList withCommentsBare;
        for (const QString& s : withComments)
            withCommentsBare << WithoutComments(s);
        if (commentsErrors == clientErrors && withCommentsBare == clientBare) {
            ++m_withComments;
            EXPECT_EQ(ours.join(QLatin1String("\n----\n")).toStdString(),
                      withComments.join(QLatin1String("\n----\n")).toStdString());
        }
    }

    QString m_client;
    QString m_optionFile;
    QString m_clientErrors;
    QStringList m_runnerErrors;
    int m_lastObjects = 0;  ///< what the client left in its database in the last judged script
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
class ScriptMaker {
public:
    explicit ScriptMaker(quint32 Seed) : m_rng(Seed) {}

    QString Make()
    {
        m_text.clear();
        m_delimiter = QStringLiteral(";");
        m_tables = 0;
        m_routines = 0;
        Emit(QStringLiteral("create table t0 (id int auto_increment primary key, s varchar(200), n int default 0)"));
        const int steps = 8 + Pick(10);
        for (int i = 0; i < steps; ++i) {
            if (Pick(3) == 0)
                Comments();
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
        return m_text;
    }

private:
    int Pick(int N) { return int(m_rng.bounded(N)); }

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
                                            "-- DELIMITER is not read here\n"};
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
                                            "ends with \\\\", "--not a comment", "/* not one */", "日本語；"};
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
    QString m_text;
    QString m_delimiter;
    int m_tables = 0;
    int m_routines = 0;
};

}  // namespace

// The client's own test scripts for its DELIMITER and comment handling. Its other commands
// (source, use without a delimiter) are not the runner's: those lines are left out.
TEST_F(ScriptClientTest, Issue126_TheServersOwnDelimiterScriptsEndAsTheClientLeavesThem)
{
    const QStringList files = {QStringLiteral("mysql_comments.sql"), QStringLiteral("delimiter_case_mdev_10728.sql"),
                               QStringLiteral("mysql_delimiter_source.sql"), QStringLiteral("mysql_delimiter.sql")};
    for (const QString& name : files) {
        QString text = ReadSuiteFile(name);
        ASSERT_FALSE(text.isEmpty()) << "missing " << name.toStdString() << " (package mariadb-test-data)";
        QStringList kept;
        static const QRegularExpression clientOnly(QStringLiteral("^(source|use)\\s"), QRegularExpression::CaseInsensitiveOption);
        for (const QString& line : text.split(QLatin1Char('\n')))
            if (!clientOnly.match(line).hasMatch())
                kept << line;
        Judge(name, kept.join(QLatin1Char('\n')));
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

TEST_F(ScriptClientTest, Issue126_GeneratedScriptsEndAsTheClientLeavesThem)
{
    const quint32 scripts = 40;
    for (quint32 seed = 1; seed <= scripts; ++seed) {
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
