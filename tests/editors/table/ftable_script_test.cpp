// The table's script through the connection window's script output, against the sandbox: the
// INSERT statements run by the command-line client into a copy give the same rows, the data
// files land where the options say and stay inside the output folder, the statements' layout,
// and the dependent indexes of a copy.
#include "connections/fobjectfixture.h"

#include "core/vlconst.h"
#include "core/vloption.h"
#include "editors/index/findex.h"
#include "editors/table/ftable.h"
#include "support/control.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>

#include <ostream>

inline void PrintTo(const QString& S, std::ostream* Os)
{
    *Os << '\n' << S.toStdString();
}
inline void PrintTo(const QStringList& S, std::ostream* Os)
{
    *Os << '\n' << S.join(u'\n').toStdString();
}

using namespace testsupport;

namespace {

class TableScriptTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmTable::Register();
        TfrmIndex::Register();
        m_owner = OpenWindow();
        G_Option.UseUpperName = false;
        G_Option.ShowStorageSource = false;
        G_Option.Encoding = 2;
        G_ScriptOption = TScriptOption();
        G_ScriptOption.Owner = 2;
        G_ScriptOption.Insert = true;
        Admin(QStringLiteral("use ") + Quoted(m_database));
    }

    // The script of a table into a memory stream, as text.
    QString Script(const QString& table, const QString& copyDatabase = QString(), const QString& copyTable = QString())
    {
        QBuffer memory;
        memory.open(QIODevice::WriteOnly);
        m_owner->OutputScript(otTable, m_database, table, memory, copyDatabase, copyTable, QString());
        const QByteArray bytes = memory.data();
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    }
    // The script of a table into a file, as the script output writes each object's file.
    void ScriptToFile(const QString& table, const QString& fileName)
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        m_owner->OutputScript(otTable, m_database, table, file, QString(), QString(), QString());
    }

    // Runs a script file with the command-line client; the client's output when it fails, else empty.
    QString RunClient(const QString& fileName, const QString& database)
    {
        return testsupport::RunClientScript(m_server, fileName, database);
    }

    // Every file below Folder, relative to it, sorted.
    static QStringList FilesBelow(const QString& Folder)
    {
        QStringList files;
        QDirIterator it(Folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(Folder).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    static QString FileText(const QString& fileName)
    {
        QFile f(fileName);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    TfrmObject* m_owner = nullptr;
};

TEST_F(TableScriptTest, Issue42_InsertScriptRunByTheClientIntoACopyGivesEqualRows)
{
    VLM_REQUIRE_SERVER();
    Admin(QStringLiteral(
        "create table src (id int primary key, s varchar(200), t text, b blob, d decimal(30,10), bt bit(8), "
        "h int invisible, g int as (id * 2) virtual, vb varbinary(10), dt datetime(3), key ix_s (s(20)), "
        "key ix_d (d)) default charset utf8mb4"));
    Admin(QStringLiteral(
        "insert into src (id, s, t, b, d, bt, h, vb, dt) values "
        "(1, null, null, null, null, null, null, null, null), "
        "(2, '', '', '', 0, b'0', 0, '', '2024-02-29 23:59:59.123'), "
        "(3, 'it''s', 'say \"hi\"', 0x00, -12345678901234567890.0123456789, b'10100101', 7, 0x0A0B, '1000-01-01'), "
        "(4, 'a\\\\b', 'tab\\there', 0x000100FF00, 99999999999999999999.9999999999, b'11111111', -1, 0x00, null), "
        "(5, 'cr\\r\\nlf', 'nul\\0ctrlz\\Z', unhex('5C27220D0A1A'), 0.0000000001, b'1', 42, 0x5C, null), "
        "(6, '😀𠮷 四バイト', repeat('長い値', 40), repeat(0x00FF, 100), 1, b'10', null, null, null)"));
    const QString copyDb = m_database + QStringLiteral("_copy");
    CreateDatabase(copyDb);
    G_ScriptOption.Owner = 0;
    G_ScriptOption.Index = true;

    const QString script = Script(QStringLiteral("src"), copyDb, QStringLiteral("dst"));
    // The writer wraps its lines by length, and the scratch database's name (which the lines
    // hold) varies in length from run to run: the values are read with the breaks taken out.
    const QString joined = QString(script).remove(QStringLiteral("\r\n"));
    // The faults of the old writer: an empty string as ' ', every BLOB as null.
    EXPECT_TRUE(joined.contains(QStringLiteral(" values(2,'','','',0.0000000000,0x00,0,'',"))) << script.toStdString();
    EXPECT_FALSE(script.contains(QStringLiteral("' '")));
    EXPECT_TRUE(script.contains(QStringLiteral("0x000100FF00")));
    // One column list, without the generated column and with the invisible one.
    EXPECT_TRUE(joined.contains(QStringLiteral(".dst(id,s,t,b,d,bt,h,vb,dt) values(1,"))) << script.toStdString();

    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("src.sql"));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    file.close();
    ASSERT_EQ(RunClient(fileName, copyDb), QString());

    const QString columns = QStringLiteral("id, s, t, hex(b), d, bt + 0, h, g, hex(vb), dt");
    const QStringList source = Rows(QStringLiteral("select ") + columns + QStringLiteral(" from src order by id"));
    const QStringList copy = Rows(QStringLiteral("select ") + columns + QStringLiteral(" from ") + Quoted(copyDb)
                                  + QStringLiteral(".dst order by id"));
    ASSERT_EQ(source.size(), 6);
    EXPECT_EQ(copy, source);
    // The dependent indexes went onto the copy, not onto the source table.
    EXPECT_EQ(Rows(QStringLiteral("select distinct index_name from information_schema.statistics where table_schema = '")
                   + copyDb + QStringLiteral("' and table_name = 'dst' order by 1")),
              QStringList({QStringLiteral("ix_d"), QStringLiteral("ix_s"), QStringLiteral("PRIMARY")}));
}

TEST_F(TableScriptTest, Issue42_StatementsBreakAfterSeventyCharactersAndEndWithASemicolonLine)
{
    VLM_REQUIRE_SERVER();
    Admin(QStringLiteral("create table w (a varchar(60), b varchar(60), c int)"));
    Admin(QStringLiteral("insert into w values (repeat('x', 40), repeat('y', 40), 7)"));
    Admin(QStringLiteral("create table z (a varchar(80))"));
    Admin(QStringLiteral("insert into z values (repeat('z', 44))"));
    Admin(QStringLiteral("create table y (a varchar(80))"));
    Admin(QStringLiteral("insert into y values (repeat('y', 45))"));
    Admin(QStringLiteral("create table empty_t (a int)"));

    // A table's rows end with their commit.
    const auto inserts = [](const QString& script) {
        return script.mid(script.indexOf(QStringLiteral("insert into "))).remove(QStringLiteral("commit\r\n;\r\n"));
    };
    const QString x(40, u'x'), y(40, u'y'), z(44, u'z');
    EXPECT_EQ(inserts(Script(QStringLiteral("w"))),
              QStringLiteral("insert into w(a,b,c) values('%1',\r\n'%2',7)\r\n;\r\n").arg(x, y));
    // A last value that leaves the line too long puts ")" on a line of its own.
    EXPECT_EQ(inserts(Script(QStringLiteral("z"))), QStringLiteral("insert into z(a) values('%1')\r\n;\r\n").arg(z))
        << "a line of exactly 70 characters stays";
    EXPECT_EQ(inserts(Script(QStringLiteral("y"))),
              QStringLiteral("insert into y(a) values('%1'\r\n)\r\n;\r\n").arg(QString(45, u'y')));

    // The CREATE text comes first; a table without rows has nothing more, a missing one nothing.
    const QString empty = Script(QStringLiteral("empty_t"));
    EXPECT_TRUE(empty.startsWith(QStringLiteral("create table ")));
    EXPECT_FALSE(empty.contains(QStringLiteral("insert")));
    EXPECT_EQ(Script(QStringLiteral("nosuch")), QString());
}

TEST_F(TableScriptTest, Issue42_DataFilesLandWhereInsertModeDirAndTreeOrderSay)
{
    VLM_REQUIRE_SERVER();
    Admin(QStringLiteral("create table t1 (a int)"));
    Admin(QStringLiteral("insert into t1 values (1), (2)"));
    Admin(QStringLiteral("create table t2 (a varchar(10))"));
    Admin(QStringLiteral("insert into t2 values ('値')"));
    Admin(QStringLiteral("create table t0 (a int)"));

    struct Case {
        const char* name;
        int insertMode;
        bool dir;
        bool databasesFirst;
        bool oneScript;
        // Data files below the output folder ("%1" the database); none: into the script.
        QStringList files;
    };
    const QString db = m_database;
    const std::vector<Case> cases = {
        {"mode0", 0, false, true, false, {}},
        {"mode1_dbfirst", 1, false, true, false, {db + "/DATA/t1.SQL", db + "/DATA/t2.SQL"}},
        {"mode1_dbfirst_dir", 1, true, true, false, {db + "/DATA/t1.SQL", db + "/DATA/t2.SQL"}},
        {"mode1_typefirst", 1, false, false, false, {"DATA/" + db + "/t1.SQL", "DATA/" + db + "/t2.SQL"}},
        {"mode2_dir_dbfirst", 2, true, true, false, {db + "/_DATA.SQL"}},
        {"mode2_dir_typefirst", 2, true, false, false, {"TABLE/_DATA.SQL"}},
        {"mode2_nodir", 2, false, true, false, {"_DATA.SQL"}},
        {"mode1_onescript", 1, false, true, true, {}},
        {"mode2_onescript", 2, true, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir out;
        G_ScriptOption.InsertMode = c.insertMode;
        G_ScriptOption.Dir = c.dir;
        G_ScriptOption.OneScript = c.oneScript;
        G_ScriptOption.Path = out.path() + u'/';
        // The tree order as the user chooses it, by the connection window's buttons.
        Control<QToolButton>(m_owner, c.databasesFirst ? "btnTree1" : "btnTree2")->click();
        ASSERT_EQ(m_owner->IsTreeDown(), c.databasesFirst);

        const QString scriptName = out.filePath(QStringLiteral("script.sql"));
        for (const char* table : {"t1", "t2", "t0"})
            ScriptToFile(QString::fromLatin1(table), scriptName);
        QStringList expected = c.files;
        expected << QStringLiteral("script.sql");
        expected.sort();
        EXPECT_EQ(FilesBelow(out.path()), expected);

        const QString script = FileText(scriptName);
        EXPECT_EQ(script.count(QStringLiteral("create table ")), 3);
        // Each table's rows are one transaction.
        const QString rows = QStringLiteral("start transaction\r\n;\r\ninsert into t1(a) values(1)\r\n;\r\n"
                                            "insert into t1(a) values(2)\r\n;\r\ncommit\r\n;\r\n");
        const QString row2 = QStringLiteral("start transaction\r\n;\r\ninsert into t2(a) values('値')\r\n;\r\ncommit\r\n;\r\n");
        if (c.files.isEmpty()) {
            EXPECT_TRUE(script.contains(rows));
            EXPECT_TRUE(script.contains(row2));
        } else {
            EXPECT_FALSE(script.contains(QStringLiteral("insert into")));
            QString data;
            for (const QString& f : c.files)
                data += FileText(out.filePath(f));
            EXPECT_EQ(data, rows + row2);
        }
    }

    // One shared data file: a second run appends to it; a file of its own is made anew.
    QTemporaryDir out;
    G_ScriptOption.Path = out.path() + u'/';
    G_ScriptOption.OneScript = false;
    G_ScriptOption.Dir = false;
    const QString scriptName = out.filePath(QStringLiteral("script.sql"));
    G_ScriptOption.InsertMode = 2;
    ScriptToFile(QStringLiteral("t1"), scriptName);
    ScriptToFile(QStringLiteral("t1"), scriptName);
    EXPECT_EQ(FileText(out.filePath(QStringLiteral("_DATA.SQL"))).count(QStringLiteral("insert into t1")), 4);
    G_ScriptOption.InsertMode = 1;
    Control<QToolButton>(m_owner, "btnTree1")->click();
    ScriptToFile(QStringLiteral("t1"), scriptName);
    ScriptToFile(QStringLiteral("t1"), scriptName);
    EXPECT_EQ(FileText(out.filePath(m_database + QStringLiteral("/DATA/t1.SQL"))).count(QStringLiteral("insert into t1")), 2);
}

TEST_F(TableScriptTest, Issue42_TableNamedDotDotSlashXStaysInsideTheOutputFolder)
{
    VLM_REQUIRE_SERVER();
    Admin(QStringLiteral("create table `../x` (a int)"));
    Admin(QStringLiteral("insert into `../x` values (1)"));
    QTemporaryDir parent;
    const QString outDir = parent.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(outDir));
    G_ScriptOption.Path = outDir + u'/';
    G_ScriptOption.Dir = true;
    for (const bool databasesFirst : {true, false}) {
        Control<QToolButton>(m_owner, databasesFirst ? "btnTree1" : "btnTree2")->click();
        for (const int mode : {1, 2}) {
            SCOPED_TRACE(QStringLiteral("mode %1, databases first %2").arg(mode).arg(databasesFirst).toStdString());
            G_ScriptOption.InsertMode = mode;
            QBuffer memory;
            memory.open(QIODevice::WriteOnly);
            m_owner->OutputScript(otTable, m_database, QStringLiteral("../x"), memory, QString(), QString(), QString());
        }
    }
    // Nothing beside the output folder, and every data file inside it holds the row.
    QStringList expected({QStringLiteral("out/") + m_database + QStringLiteral("/DATA/..x.SQL"),
                           QStringLiteral("out/") + m_database + QStringLiteral("/_DATA.SQL"),
                           QStringLiteral("out/DATA/") + m_database + QStringLiteral("/..x.SQL"),
                           QStringLiteral("out/TABLE/_DATA.SQL")});
    expected.sort();
    EXPECT_EQ(FilesBelow(parent.path()), expected);
    EXPECT_TRUE(FileText(outDir + QStringLiteral("/TABLE/_DATA.SQL")).contains(QStringLiteral("insert into `../x`(a) values(1)")));
}

}  // namespace
