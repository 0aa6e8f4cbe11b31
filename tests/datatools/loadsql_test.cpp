// The checks and the statement texts of the server-side unload and load, with the literals
// escaped by a real session on the sandbox (its sql_mode decides how a backslash is written).
#include "../db/dbfixture.h"

#include "datatools/loadsql.h"
#include "db/dataset.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LoadStatements : public DbTest {
protected:
    QString Text(const QStringList& Lines) const { return Lines.join(u'\n'); }
};

TEST(LoadChecks, Issue86_EachTabRefusesItsFirstFaultNamingTheControl)
{
    TUnloadRequest u;
    EXPECT_EQ(CheckUnload(u).Message, QStringLiteral("保存先ディレクトリ名を入力して下さい。"));
    EXPECT_EQ(CheckUnload(u).Focus, QStringLiteral("txtSaveDir"));
    u.Folder = QStringLiteral(" \t");
    EXPECT_EQ(CheckUnload(u).Focus, QStringLiteral("txtSaveDir")) << "blanks and control characters are blank";
    u.Folder = QStringLiteral("/srv/files/");
    EXPECT_EQ(CheckUnload(u).Message, QStringLiteral("オブジェクトを選択して下さい。"));
    u.Tables = {{QStringLiteral("s"), QStringLiteral("t")}};
    EXPECT_EQ(CheckUnload(u).Message, QString());

    const struct {
        const char* Delimiter;
        const char* Line;
        int Format;
        const char* Quote;
        const char* Escape;
        const char* Message;
        const char* Focus;
    } cases[] = {
        {"、", "", 0, "", "", "列の区切り文字は1バイト文字を入力して下さい。", "Delimiter"},
        {",", "é", 0, "", "", "行の区切り文字は1バイト文字を入力して下さい。", "LineDelimiter"},
        {",", "|", 0, "”", "＼", "", ""},  // TEXT ignores the hidden CSV edits
        {",", "|", 1, "”", "", "引用符用文字は1バイト文字を入力して下さい。", "Quote"},
        {",", "|", 1, "\"", "＼", "引用符の前の文字は1バイト文字を入力して下さい。", "Escape"},
        {" ", "\t", 1, "'", "\\", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        u.Delimiter = QString::fromUtf8(c.Delimiter);
        u.LineDelimiter = QString::fromUtf8(c.Line);
        u.Format = c.Format;
        u.Quote = QString::fromUtf8(c.Quote);
        u.Escape = QString::fromUtf8(c.Escape);
        EXPECT_EQ(CheckUnload(u).Message, QString::fromUtf8(c.Message));
        EXPECT_EQ(CheckUnload(u).Focus, *c.Focus ? QStringLiteral("txt") + QLatin1String(c.Focus) + QStringLiteral("To") : QString());
        TLoadRequest l;
        l.DataFile = QStringLiteral("/srv/files/a.txt");
        l.Schema = QStringLiteral("s");
        l.Table = QStringLiteral("t");
        l.Delimiter = u.Delimiter;
        l.LineDelimiter = u.LineDelimiter;
        l.Format = u.Format;
        l.Quote = u.Quote;
        l.Escape = u.Escape;
        EXPECT_EQ(CheckLoad(l).Message, QString::fromUtf8(c.Message));
        EXPECT_EQ(CheckLoad(l).Focus, *c.Focus ? QStringLiteral("txt") + QLatin1String(c.Focus) + QStringLiteral("From") : QString());
    }

    u = TUnloadRequest();
    u.Folder = QStringLiteral("/srv/files/");
    u.Output = 1;
    EXPECT_EQ(CheckUnload(u).Focus, QStringLiteral("cmbSchemaTo"));
    u.Schema = QStringLiteral("s");
    EXPECT_EQ(CheckUnload(u).Focus, QStringLiteral("cmbTableTo"));
    u.Table = QStringLiteral("t");
    EXPECT_EQ(CheckUnload(u).Message, QStringLiteral("カラムを選択して下さい。"));
    u.Output = 2;
    u.Query = QStringLiteral("  \n ");
    EXPECT_EQ(CheckUnload(u).Message, QStringLiteral("クエリを入力して下さい。"));

    TLoadRequest l;
    EXPECT_EQ(CheckLoad(l).Message, QStringLiteral("データファイルを選択して下さい。"));
    l.DataFile = QStringLiteral("/srv/files/a.txt");
    EXPECT_EQ(CheckLoad(l).Message, QStringLiteral("スキーマを選択して下さい。"));
    l.Schema = QStringLiteral("s");
    EXPECT_EQ(CheckLoad(l).Message, QStringLiteral("テーブルを選択して下さい。"));
    l.Table = QStringLiteral("t");
    l.Input = 1;
    EXPECT_EQ(CheckLoad(l).Focus, QStringLiteral("lstAllFrom"));
    l.Columns = {QStringLiteral("a")};
    EXPECT_EQ(CheckLoad(l).Message, QString());
}

TEST_F(LoadStatements, Issue86_UnloadTextsQuoteNamesAndEscapeFileNamesAndSeparators)
{
    const TLiteralQuote literal = SessionLiteral(m_conn);
    TUnloadRequest u;
    u.Folder = QStringLiteral("C:\\srv\\it's\\");
    u.Tables = {{QStringLiteral("shop"), QStringLiteral("t a")}, {QStringLiteral("my db"), QStringLiteral("select")}};
    u.Delimiter = QStringLiteral(",");
    u.LineDelimiter = QStringLiteral("|");
    u.Quote = QStringLiteral("\"");  // left from a CSV run: TEXT writes no quote
    EXPECT_EQ(Text(BuildUnloadSQL(u, literal)), QStringLiteral("select * from shop.`t a`\n"
                                                               "into outfile 'C:/srv/it\\'s/shop.t a.txt'\n"
                                                               "fields \n"
                                                               "terminated by ','\n"
                                                               "lines terminated by  '|'\n"
                                                               ";\n"
                                                               "select * from `my db`.`select`\n"
                                                               "into outfile 'C:/srv/it\\'s/my db.select.txt'\n"
                                                               "fields \n"
                                                               "terminated by ','\n"
                                                               "lines terminated by  '|'\n"
                                                               ";"));

    // No field clause at all when the column delimiter is blank in TEXT.
    u.Tables = {{QStringLiteral("shop"), QStringLiteral("t")}};
    u.Folder = QStringLiteral("/srv/");
    u.Delimiter = QStringLiteral(" ");
    u.LineDelimiter.clear();
    EXPECT_EQ(Text(BuildUnloadSQL(u, literal)), QStringLiteral("select * from shop.t\ninto outfile '/srv/shop.t.txt'\n;"));

    // CSV, the columns in the target list's order, a quote "'" and the escape "\" escaped.
    u.Output = 1;
    u.Format = 1;
    u.Schema = QStringLiteral("shop");
    u.Table = QStringLiteral("t");
    u.Columns = {QStringLiteral("b"), QStringLiteral("desc"), QStringLiteral("a")};
    u.Delimiter = QStringLiteral(",");
    u.Quote = QStringLiteral("'");
    u.Escape = QStringLiteral("\\");
    EXPECT_EQ(Text(BuildUnloadSQL(u, literal)), QStringLiteral("select b,`desc`,a from shop.t\n"
                                                               "into outfile '/srv/shop.t.csv'\n"
                                                               "fields \n"
                                                               "terminated by ','\n"
                                                               "optionally enclosed by '\\''\n"
                                                               "escaped by '\\\\'\n"
                                                               ";"));

    // The query's file name is the first free one in the folder.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    u.Output = 2;
    u.Format = 0;
    u.Folder = dir.path() + u'/';
    u.Query = QStringLiteral("select 1\nfrom dual");
    u.Delimiter.clear();
    EXPECT_EQ(Text(BuildUnloadSQL(u, literal)), QStringLiteral("select 1\nfrom dual\ninto outfile '%1query.txt'\n;").arg(u.Folder));
    QFile taken(u.Folder + QStringLiteral("query.txt"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    EXPECT_EQ(Text(BuildUnloadSQL(u, literal)), QStringLiteral("select 1\nfrom dual\ninto outfile '%1query01.txt'\n;").arg(u.Folder));
}

TEST_F(LoadStatements, Issue86_LoadTextsInTheirOrderWithTheColumnLineOrAnEmptyLine)
{
    const TLiteralQuote literal = SessionLiteral(m_conn);
    TLoadRequest l;
    l.DataFile = QStringLiteral("C:\\srv\\it's.txt");
    l.Schema = QStringLiteral("my db");
    l.Table = QStringLiteral("t a");
    l.Partition = QStringLiteral("p0, p 1,");
    l.Encoding = QStringLiteral("utf8mb4");
    l.Delimiter = QStringLiteral(",");
    l.LineDelimiter = QStringLiteral("|");
    l.Starting = QStringLiteral(">");
    l.LineIgnore = QStringLiteral("1");
    EXPECT_EQ(Text(BuildLoadSQL(l, literal)), QStringLiteral("load data infile 'C:/srv/it\\'s.txt'\n"
                                                             "ignore\n"
                                                             "into table `my db`.`t a`\n"
                                                             "partition (p0,`p 1`)\n"
                                                             "character set utf8mb4\n"
                                                             "fields \n"
                                                             "terminated by ','\n"
                                                             "lines \n"
                                                             "terminated by '|'\n"
                                                             "starting by  '>'\n"
                                                             "ignore 1 lines\n"
                                                             "\n"
                                                             ";"));

    l = TLoadRequest();
    l.DataFile = QStringLiteral("/srv/shop.t.csv");
    l.Schema = QStringLiteral("shop");
    l.Table = QStringLiteral("t");
    l.Replace = true;
    l.Input = 1;
    l.Columns = {QStringLiteral("b"), QStringLiteral("a")};
    l.Format = 1;
    l.Quote = QStringLiteral("\"");
    l.Escape = QStringLiteral("\\");
    l.Starting = QStringLiteral("'");
    EXPECT_EQ(Text(BuildLoadSQL(l, literal)), QStringLiteral("load data infile '/srv/shop.t.csv'\n"
                                                             "replace\n"
                                                             "into table shop.t\n"
                                                             "fields \n"
                                                             "optionally enclosed by '\\\"'\n"
                                                             "escaped by '\\\\'\n"
                                                             "lines \n"
                                                             "starting by  '\\''\n"
                                                             "(b,a)\n"
                                                             ";"));

    // Under NO_BACKSLASH_ESCAPES a backslash is an ordinary character and a quote is doubled.
    m_conn.execute(QStringLiteral("set session sql_mode = 'NO_BACKSLASH_ESCAPES'"));
    EXPECT_EQ(literal(QStringLiteral("\\")), QStringLiteral("'\\'"));
    EXPECT_EQ(literal(QStringLiteral("'")), QStringLiteral("''''"));
}

// Files whose fields hold line breaks (a quoted CSV field, a TEXT field with an escaped line
// end), after header lines the load skips, with a number column given text in some records: the
// log names each such warning by the line of the file its record begins on. The judge is the
// generator, which knows where it wrote each record; the server names the rows.
TEST_F(LoadStatements, Issue146_WarningsNameTheLineOfTheFileWhereTheirRecordBegins)
{
    const QString folder = m_conn.openDataSet(QStringLiteral("select @@secure_file_priv"))->value(0, 0).toString();
    ASSERT_FALSE(folder.isEmpty()) << "the sandbox has no file folder";
    m_conn.execute(QStringLiteral("create table lines_t (id int primary key, s varchar(40), n int)"));
    QRandomGenerator rng(146);
    int checked = 0;
    for (int file = 0; file < 32; ++file) {
        const int format = file % 2;
        // Every other pair of files is cp932, its fields holding characters whose second byte is
        // 0x5C, a backslash as a byte, which the server reads as part of the character.
        const bool cp932 = file % 4 >= 2;
        const int skip = int(rng.bounded(3));
        QByteArray data;
        int line = 1;
        for (int k = 0; k < skip; ++k) {
            // A skipped line ends at the first line end that is not escaped.
            data += format == 1 ? "id,s,n\n" : "id\\\nmore\tx\n";
            line += format == 1 ? 1 : 2;
        }
        QList<int> bad;
        const int records = 5 + int(rng.bounded(20));
        for (int r = 1; r <= records; ++r) {
            const int start = line;
            QByteArray s = "v" + QByteArray::number(r);
            const int breaks = int(rng.bounded(3));
            for (int b = 0; b < breaks; ++b)
                s += format == 1 ? QByteArray("\nx") : QByteArray("\\\nx");
            if (rng.bounded(3) == 0)
                s += format == 1 ? "\"\"q" : "\\nq\\t";  // a doubled quote; escapes without a line
            if (cp932) {
                static const char* const marks[] = {"\x95\x5C", "\x83\x5C", "\x94\x5C\x8F\x5C"};  // 表 ソ 能十
                // First, and last before the separator.
                s = marks[rng.bounded(3)] + s + marks[rng.bounded(3)];
            }
            line += breaks;
            const bool wrong = rng.bounded(3) == 0;
            if (wrong)
                bad << start;
            const QByteArray n = wrong ? "xx" : QByteArray::number(r);
            const QByteArray id = QByteArray::number(r + 1000);
            data += format == 1 ? id + ",\"" + s + "\"," + n + "\n" : id + "\t" + s + "\t" + n + "\n";
            line += 1;
        }
        const QString path = folder + QStringLiteral("/lines146_%1.txt").arg(file);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(data);
        }
        TLoadRequest l;
        l.DataFile = path;
        l.Schema = m_database;
        l.Table = QStringLiteral("lines_t");
        l.Format = format;
        if (format == 1) {
            l.Delimiter = QStringLiteral(",");
            l.Quote = QStringLiteral("\"");
        }
        l.LineIgnore = skip ? QString::number(skip) : QString();
        if (cp932)
            l.Encoding = QStringLiteral("cp932");
        m_conn.execute(QStringLiteral("delete from lines_t"));
        QStringList statement = BuildLoadSQL(l, SessionLiteral(m_conn));
        statement.removeLast();
        m_conn.execute(QStringLiteral("set session max_error_count = 65535"));
        m_conn.execute(statement.join(u'\n'));
        const db::ExecResult result = m_conn.lastResult();
        const QList<TServerWarning> warnings = ReadServerWarnings(m_conn);
        qulonglong last = 0;
        for (const TServerWarning& w : warnings)
            last = std::max(last, w.Row);
        const std::optional<QByteArray> read = ReadServerFile(m_conn, path);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, data);
        const QStringList report = LoadReportLines(result.info, result.warningCount, warnings, RecordLines(*read, l, last, LoadCharset(m_conn, l)));
        QList<int> named;
        static const QRegularExpression where(QStringLiteral("^  (\\d+) 行目: Warning 1366 "));
        for (const QString& r : report)
            if (const QRegularExpressionMatch m = where.match(r); m.hasMatch())
                named << m.captured(1).toInt();
        EXPECT_EQ(named, bad) << "file " << file << ":\n" << data.toStdString() << "\n" << report.join(u'\n').toStdString();
        EXPECT_EQ(m_conn.openDataSet(QStringLiteral("select count(*) from lines_t where id > 1000"))->value(0, 0).toInt(), records);
        if (cp932)
            EXPECT_EQ(m_conn.openDataSet(QStringLiteral("select count(*) from lines_t where s like '%表%' or s like '%ソ%' or s like '%能十%'"))
                          ->value(0, 0)
                          .toInt(),
                      records)
                << "the server did not read the characters whole";
        checked += int(bad.size());
        QFile::remove(path);
    }
    EXPECT_GE(checked, 26);
}

}  // namespace
