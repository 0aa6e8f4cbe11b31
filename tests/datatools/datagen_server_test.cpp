/*
 * Runs the data generator against a live server and compares what it writes with what comes back.
 * TDataGenModel reads a table's columns and holds a rule for each, BuildInsertSQL turns them into
 * a statement template, TValueGenerator fills rows by the rules, with TLinkTables supplying values
 * from other tables, and BuildInsertBatch joins template and rows into one text for executeRaw.
 * The first two tests follow that path to the server, the link tests look at the generated values
 * alone, and the last two pin how the batch text is escaped and encoded.
 */
#include "datatools/datagenmodel.h"
#include "datatools/datagenvalues.h"

#include "../db/dbfixture.h"

#include "connections/dbversion.h"
#include "core/vloption.h"
#include "db/dataset.h"
#include "db/sqlvalue.h"
#include "support/optionguard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace {

// The tables live in a second database, not the session's own, so every name is qualified.
class DataGenServer : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip or a failed assertion in the base SetUp only returns from that function, so it
        // has to be asked for here before the second database is made.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_other.emplace(QStringLiteral("vlm_dg"));
        ASSERT_TRUE(m_other->Error().isEmpty()) << m_other->Error().toStdString();
        m_db = m_other->Name();
    }
    // Undoes SetUp in reverse. After a skipped SetUp m_other is still empty, and resetting it then
    // does nothing.
    void TearDown() override
    {
        m_other.reset();
        DbTest::TearDown();
    }
    // The server helper returns an error text, empty on success. A failure ends this helper and
    // not the test, which goes on with its next statement.
    void Exec(const QString& Sql) { ASSERT_EQ(Server().Exec(Sql).toStdString(), "") << Sql.toStdString(); }
    QString Q(const QString& Table) const { return QStringLiteral("`%1`.`%2`").arg(m_db, Table); }

    testsupport::OptionGuard m_guard;
    std::optional<testsupport::ScratchDatabase> m_other;
    QString m_db;
};

TEST_F(DataGenServer, CatalogRecordsAndDefaultRules)
{
    QTemporaryDir data;
    ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("DATAGEN")));
    // The .txt names become templates without their suffix, and the csv file has to be left out.
    // The files stay empty because this test looks at their names and not their lines.
    for (const char* name : {"姓.txt", "names.txt", "skip.csv"}) {
        QFile f(data.path() + QStringLiteral("/DATAGEN/") + QString::fromUtf8(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Exec(QStringLiteral("create table %1 (pid int primary key, pname varchar(20))").arg(Q("parent")));
    // The table mixes keys, defaults and many types. The invisible column has no row in the
    // expected list, so the loader must leave it out, while the generated one stays in with type
    // GENERATED and no rule.
    Exec(QStringLiteral(
             "create table %1 (id int not null auto_increment, code varchar(10) not null, u1 char(5), u2 int, "
             "pid int, amount decimal(10,2) unsigned, tiny tinyint, small smallint unsigned, flag bit(1), "
             "price double, created datetime(3) not null default current_timestamp(3), birthday date, yr year, "
             "note text, memo varchar(30) default 'abc', empt varchar(5) default '', num int default 5, "
             "kind enum('a,b','c') not null, tags set('x','it''s'), doc json, shape point, "
             "hidden int invisible, total int as (u2 * 2) virtual, "
             "primary key (id), unique key uq_a (code), unique key uq_b (u1, u2), "
             "constraint fk_p foreign key (pid) references %2 (pid))")
             .arg(Q("t"), Q("parent")));

    TDataGenModel m;
    m.Schema = m_db;
    m.Table = QStringLiteral("t");
    m.DataDir = data.path() + QLatin1Char('/');
    m.LoadColumnInfo(m_conn);
    const QDateTime now(QDate(2025, 5, 6), QTime(7, 8), Qt::UTC);
    m.SetDefaultRules(now);

    EXPECT_EQ(m.Primary, QStringList{"id"});
    // Only the UNIQUE constraint whose name sorts last counts.
    EXPECT_EQ(m.Unique, (QStringList{"u1", "u2"}));
    EXPECT_EQ(m.Mode, gmMaster);
    EXPECT_EQ(m.ForeignColumns, QStringList{"pid"});
    EXPECT_EQ(m.ForeignRefColumns, QStringList{"pid"});
    EXPECT_EQ(m.MasterSchema, m_db);
    EXPECT_EQ(m.MasterTable, QStringLiteral("parent"));
    EXPECT_EQ(m.MasterColumns, (QStringList{"pid", "pname"}));
    QStringList templates = m.TemplateNames;
    std::sort(templates.begin(), templates.end());
    EXPECT_EQ(templates, (QStringList{"", "names", "姓"}));
    EXPECT_TRUE(m.TemplateNames.first().isEmpty());

    // MariaDB reports json as longtext, which takes random strings; MySQL's json is left unset.
    const bool maria = VersionTextIsMariaDB(m_conn.serverVersion());
    // Lengths differ by type: digits for int (10), fraction digits for datetime(3), the longest
    // member for the enum ("a,b" is 3) and the members joined by a comma for the set ("x,it's" is
    // 1 + 1 + 4 = 6). The columns of the primary key and of uq_b count up, but code does not,
    // since uq_a is passed over. The foreign key column pid follows the parent row, and a column
    // with a default gets stVar.
    const struct {
        const char* name;
        qint64 length;
        int scale;
        bool notNull;
        const char* def;
        TSetType kind;
    } expected[] = {
        {"id", 10, 0, true, "", stSeqNum},
        {"code", 10, 0, true, "", stRandStr},
        {"u1", 5, 0, false, "", stSeqNum},
        {"u2", 10, 0, false, "", stSeqNum},
        {"pid", 10, 0, false, "", stMaster},
        {"amount", 10, 2, false, "", stRandNum},
        {"tiny", 3, 0, false, "", stRandNum},
        {"small", 5, 0, false, "", stRandNum},
        {"flag", 1, 0, false, "", stRandNum},
        {"price", 22, 0, false, "", stRandNum},
        {"created", 3, 0, true, "CURRENT_TIMESTAMP(3)", stVar},
        {"birthday", 0, 0, false, "", stRandDate},
        {"yr", 0, 0, false, "", stRandDate},
        {"note", 65535, 0, false, "", stRandStr},
        {"memo", 30, 0, false, "'abc'", stVar},
        {"empt", 5, 0, false, "''", stVar},
        {"num", 10, 0, false, "5", stVar},
        {"kind", 3, 0, true, "", stIn},
        {"tags", 6, 0, false, "", stIn},
        {"doc", 4294967295, 0, false, "", maria ? stRandStr : stNone},
        {"shape", 0, 0, false, "", stNone},
        {"total", 10, 0, false, "", stNone},
    };
    ASSERT_EQ(m.Columns.size(), std::size(expected));
    for (size_t i = 0; i < m.Columns.size(); ++i) {
        const TColParams& c = m.Columns[i];
        const auto& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(c.ColumnName, QString::fromUtf8(e.name));
        EXPECT_EQ(c.Length, e.length);
        EXPECT_EQ(c.Scale, e.scale);
        EXPECT_EQ(c.NotNull, e.notNull);
        EXPECT_EQ(c.Default, QString::fromUtf8(e.def));
        EXPECT_EQ(c.SetType, e.kind) << SetTypeNames().value(c.SetType).toStdString();
        EXPECT_FALSE(c.CharUsed);
        // Nullable columns without a default get no fixed value.
        if (c.Default.isEmpty()) {
            EXPECT_NE(c.SetType, stVar);
        }
    }
    // Commas inside quotes do not split a member, and a doubled quote stands for one.
    EXPECT_EQ(m.Columns[17].Variable, (QStringList{"a,b", "c"}));
    EXPECT_EQ(m.Columns[18].Variable, (QStringList{"x", "it's"}));
    EXPECT_EQ(m.Columns[4].LinkColumn, QStringLiteral("pid"));
    EXPECT_EQ(m.Columns[0].NumFrom, QStringLiteral("1"));
    EXPECT_EQ(m.Columns[0].Marume, QStringLiteral("1"));
    EXPECT_FALSE(m.Columns[0].StrFull);
    EXPECT_TRUE(m.Columns[2].StrFull);
    EXPECT_EQ(m.Columns[10].Variable, QStringList{"CURRENT_TIMESTAMP(3)"});
    EXPECT_EQ(m.Columns[21].DataType, QStringLiteral("GENERATED"));
    EXPECT_EQ(m.TypeCellText(21), QStringLiteral("[自動生成列]"));
    EXPECT_EQ(m.TypeCellText(5), m.ColumnTypes[5]);
    EXPECT_TRUE(m.ColumnTypes[5].startsWith(QStringLiteral("decimal(10,2)")));

    // The defaults make a statement the server takes: the fixed values inline, the rest bound.
    G_Option.UseUpperName = false;
    // A character default comes as a quoted literal; numbers, '' and CURRENT_TIMESTAMP stand as
    // they are.
    EXPECT_TRUE(m.BuildInsertSQL().Text().contains(QStringLiteral(", 'abc', '', 5, ")));
    m.Columns[19].SetType = stNone;  // json text needs valid json
    // Columns 11 and 12 are the two with random dates, birthday and yr; both get a known range
    // from the start of 2000 to the start of 2001.
    for (size_t i : {11u, 12u}) {
        m.Columns[i].DateFrom = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC);
        m.Columns[i].DateTo = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    }
    // The foreign key needs this parent row on the server. The generator gets the same row as
    // text, so pid becomes 1 in each of the three rows.
    Exec(QStringLiteral("insert into %1 values (1, 'p')").arg(Q("parent")));
    TRandomSource random(3);
    TValueGenerator gen(m, random);
    const QStringList parent{"1", "p"};
    gen.SetParentRow(&parent);
    std::vector<std::vector<QVariant>> rows(3);
    for (int r = 0; r < 3; ++r)
        gen.GenerateValues(r, rows[size_t(r)]);
    const TStatementTemplate t = m.BuildInsertSQL();
    // The default expression stands in the statement itself, while the next column, number 11
    // counted from zero, has the marker :COL11.
    EXPECT_TRUE(t.Text().contains(QStringLiteral("CURRENT_TIMESTAMP(3), :COL11")));
    m_conn.executeRaw(BuildInsertBatch(t, rows, m_conn));
    EXPECT_EQ(Server().Value(QStringLiteral("select count(*) from %1 where memo = 'abc' and empt = '' and num = 5 "
                                            "and pid = 1 and kind in ('a,b', 'c')")
                                 .arg(Q("t"))),
              QStringLiteral("3"));
}

TEST_F(DataGenServer, ValuesOfEveryKindReadBackAsGenerated)
{
    QTemporaryDir data;
    ASSERT_TRUE(QDir(data.path()).mkpath(QStringLiteral("DATAGEN")));
    {
        QFile f(data.path() + QStringLiteral("/DATAGEN/姓.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The lines mix a byte order mark, CRLF and LF ends, a quote and a trailing backslash.
        // They must be loaded, stripped of mark and line ends, by the time BuildInsertSQL has
        // returned and Template1 is compared.
        f.write("\xEF\xBB\xBF山田\r\n佐藤\r\nO'Brien\\\n");
    }
    Exec(QStringLiteral("create table %1 (v varchar(10), w int)").arg(Q("src")));
    // There are two levels of escaping: four backslashes here are two in the SQL and one in the
    // table, so the values are x'1, y\2 and NULL.
    Exec(QStringLiteral("insert into %1 values ('x''1', 1), ('y\\\\2', 2), (NULL, 3)").arg(Q("src")));
    Exec(QStringLiteral("create table %1 (id int primary key, s varchar(20), fw varchar(10), n decimal(10,2), "
                        "r int, b bit(1), d datetime(3), dd date, y year, l varchar(10), tpl varchar(30), "
                        "lk varchar(10), lw int, ph varchar(13), mail varchar(40), nul varchar(3)) character set utf8mb4")
             .arg(Q("rb")));

    TDataGenModel m;
    m.DataDir = data.path() + QLatin1Char('/');
    m.Open(m_conn, m_db, QStringLiteral("rb"));
    EXPECT_EQ(m.Mode, gmNormal);
    EXPECT_EQ(m.MasterSchema, m_db);
    EXPECT_EQ(m.Primary, QStringList{"id"});
    EXPECT_TRUE(m.Unique.isEmpty());
    ASSERT_EQ(m.Columns.size(), 16u);
    auto& c = m.Columns;
    // One rule for each column, in table order. The sequence from 1 in the key makes "order by id"
    // return the rows as generated, and NullPar = 100 on the last column makes its value NULL each
    // time despite the one listed.
    c[0].SetType = stSeqNum, c[0].NumFrom = "1", c[0].Marume = "1";
    c[1].SetType = stRandStr, c[1].StrType = 2;
    c[2].SetType = stRandStr, c[2].StrType = 3, c[2].StrFull = true;
    c[3].SetType = stRandNum, c[3].NumFrom = "-5", c[3].NumTo = "5";
    c[4].SetType = stRandNum, c[4].NumFrom = "0", c[4].NumTo = "1000", c[4].Marume = "10";
    c[5].SetType = stRandNum;
    c[6].SetType = stRandDate, c[6].DateFrom = QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    c[6].DateTo = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);
    c[7].SetType = stRandDate, c[7].DateType = 1, c[7].DateFrom = c[6].DateFrom, c[7].DateTo = c[6].DateTo;
    c[8].SetType = stSeqDate, c[8].DateFrom = QDateTime(QDate(1901, 7, 1), QTime(10, 0), Qt::UTC);
    c[9].SetType = stIn, c[9].Variable = {"it's", "a\\b", "日本"};
    c[10].SetType = stTemplate, c[10].TemplateName1 = "姓", c[10].TemplateName2 = "姓", c[10].TemplateSep = "・";
    c[11].SetType = stLink, c[11].LinkOwner = m_db, c[11].LinkTable = "src", c[11].LinkColumn = "v";
    c[12].SetType = stLink, c[12].LinkOwner = m_db, c[12].LinkTable = "src", c[12].LinkColumn = "w";
    c[13].SetType = stRandStr, c[13].StrType = 6;
    c[14].SetType = stRandStr, c[14].StrType = 5;
    c[15].SetType = stIn, c[15].Variable = {"z"}, c[15].NullPar = 100;

    const TStatementTemplate t = m.BuildInsertSQL();
    EXPECT_EQ(c[10].Template1, (QStringList{"山田", "佐藤", "O'Brien\\"}));
    TLinkTables links;
    links.Open(m.Columns, m_conn);
    ASSERT_EQ(links.Tables().size(), 1u);  // one read for both columns of the same table
    // Both columns draw on one query over src, so w is its second field, position 1.
    EXPECT_EQ(c[12].LinkQueryColPos, 1);
    TRandomSource random(11);
    TValueGenerator gen(m, random, &links);
    std::vector<std::vector<QVariant>> rows(200);
    for (int r = 0; r < 200; ++r)
        gen.GenerateValues(r, rows[size_t(r)]);
    m_conn.executeRaw(BuildInsertBatch(t, rows, m_conn));

    const testsupport::Rows back = Server().Query(
        QStringLiteral("select id, s, fw, n, r, b + 0, date_format(d, '%Y-%m-%d %H:%i:%s.%f'), dd, y, l, tpl, lk, "
                       "lw, ph, mail, nul from %1 order by id")
            .arg(Q("rb")));
    ASSERT_EQ(back.size(), rows.size()) << Server().Error().toStdString();
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::vector<QVariant>& g = rows[r];
        const auto& b = back[r];
        SCOPED_TRACE(r);
        EXPECT_EQ(*b[0], g[0].toString());
        EXPECT_EQ(*b[1], g[1].toString());
        EXPECT_EQ(*b[2], g[2].toString());
        // A decimal(10,2) comes back with two decimals, such as 3.00, so the numbers are compared
        // and not the texts.
        EXPECT_DOUBLE_EQ(b[3]->toDouble(), g[3].toString().toDouble());
        EXPECT_EQ(*b[4], g[4].toString());
        EXPECT_EQ(*b[5], g[5].toString());
        // The server text ends in microseconds and has 26 characters; the first 23 reach to the
        // milliseconds, which is as fine as a QDateTime goes.
        EXPECT_EQ(b[6]->left(23), g[6].toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        EXPECT_EQ(*b[7], g[7].toDateTime().toString(QStringLiteral("yyyy-MM-dd")));
        // The sequence starts at 1901, the first year YEAR can hold besides 0000, and goes up by
        // one a row: row 199 gives 2100, still below the limit of 2155.
        EXPECT_EQ(*b[8], QString::number(1901 + int(r)));
        EXPECT_EQ(*b[8], g[8].toString());
        EXPECT_EQ(*b[9], g[9].toString());
        EXPECT_EQ(*b[10], g[10].toString());
        // The third row of src is NULL, and a null QVariant reads as empty text, so a missing
        // value on the server is compared as empty.
        EXPECT_EQ(b[11].value_or(QString()), g[11].toString());
        EXPECT_EQ(b[12].value_or(QString()), g[12].toString());
        EXPECT_EQ(*b[13], g[13].toString());
        EXPECT_EQ(*b[14], g[14].toString());
        EXPECT_FALSE(b[15].has_value());
    }
}

// Link rules over a table of N rows whose values are 0 … N-1 (none for N = 0).
class DataGenLinks : public DataGenServer {
protected:
    // Returns the texts that one link column yields over Steps rows. The model is built by hand
    // with a single column, so LoadColumnInfo is not needed. Rows sets the end of the sequence:
    // 100 selects from seq_0_to_99, a table of MariaDB's sequence engine, and 0 skips the insert
    // because no sequence could end at -1.
    std::vector<QString> Walk(int Rows, int Steps)
    {
        Exec(QStringLiteral("create table %1 (v int)").arg(Q("l")));
        if (Rows > 0)
            Exec(QStringLiteral("insert into %1 select seq from seq_0_to_%2").arg(Q("l")).arg(Rows - 1));
        TDataGenModel m;
        TColParams c;
        c.ColumnName = "x";
        c.DataType = "int";
        c.SetType = stLink;
        c.LinkOwner = m_db;
        c.LinkTable = "l";
        c.LinkColumn = "v";
        m.Columns = {c};
        TLinkTables links;
        links.Open(m.Columns, m_conn);
        TRandomSource random(5);
        TValueGenerator gen(m, random, &links);
        std::vector<QString> out;
        std::vector<QVariant> row;
        for (int r = 0; r < Steps; ++r) {
            gen.GenerateValues(r, row);
            // Even an empty source table must give a text and not NULL; toString would turn both
            // into an empty string and hide the difference.
            EXPECT_FALSE(row[0].isNull());
            out.push_back(row[0].toString());
        }
        return out;
    }
};

TEST_F(DataGenLinks, EmptyTableGivesEmptyText)
{
    for (const QString& v : Walk(0, 50))
        ASSERT_EQ(v, QString());
}

TEST_F(DataGenLinks, OneRowTableAlwaysGivesItsRow)
{
    for (const QString& v : Walk(1, 200))
        ASSERT_EQ(v, QStringLiteral("0"));
}

TEST_F(DataGenLinks, WalkStaysAboutOneTimeInTwenty)
{
    const std::vector<QString> v = Walk(100, 100000);
    EXPECT_EQ(v.front(), QStringLiteral("0"));
    // A step from 99 to 0 counts as a wrap. The walk has 99999 pairs, not 100000, a difference far
    // below the tolerances. Chance alone moves the share of stays by about 0.0007, so 0.005 leaves
    // about seven times that.
    int stays = 0, ones = 0, wraps = 0;
    for (size_t i = 1; i < v.size(); ++i) {
        const int a = v[i - 1].toInt(), b = v[i].toInt();
        stays += a == b;
        ones += b == a + 1;
        wraps += b < a;
    }
    EXPECT_NEAR(stays / 100000.0, 0.05, 0.005);
    // Forward by one most of the time (18/20 at once, plus a jump's chance of ending at the end).
    EXPECT_NEAR(ones / 100000.0, 0.9, 0.01);
    EXPECT_GT(wraps, 0);
}

}  // namespace

namespace {

// Batches write their text values themselves in a UTF-8 session: every byte the session's
// escaping knows, and characters of every width, come back as they went, with and without
// backslash escapes.
TEST_F(DataGenServer, BatchTextsRoundTripUnderEitherEscapeMode)
{
    Exec(QStringLiteral("create table %1 (id int primary key, v text)").arg(Q("esc")));
    // The final entry only holds a place: its row is sent as NULL and checked apart after the
    // loop.
    const QStringList texts{QStringLiteral("o'brien\\"), QStringLiteral("a\"b"), QString(QChar(0)) + QStringLiteral("x"),
                            QStringLiteral("l1\nl2\r"), QString(QChar(26)), QStringLiteral("受付 ｶﾅ 😀"),
                            QStringLiteral("\\'); drop table x; --"), QString()};
    TStatementTemplate t;
    t.Head = QStringLiteral("insert into %1(id, v) values ").arg(Q("esc"));
    // Texts and parameters alternate, "(" then value 0, ", " then value 1, then ")", so there is
    // one more text than parameters.
    t.Texts = QStringList{QStringLiteral("("), QStringLiteral(", "), QStringLiteral(")")};
    t.Params = QList<int>{0, 1};
    for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
        SCOPED_TRACE(mode);
        // The mode decides what a backslash means: with NO_BACKSLASH_ESCAPES a doubled one would
        // be stored as two, and without it a single one would swallow the character after it.
        m_conn.execute(QStringLiteral("set session sql_mode = '%1'").arg(QLatin1String(mode)));
        Exec(QStringLiteral("delete from %1").arg(Q("esc")));
        std::vector<std::vector<QVariant>> rows;
        for (int i = 0; i < texts.size(); ++i)
            rows.push_back({QVariant(QString::number(i)), i == texts.size() - 1 ? QVariant() : QVariant(texts[i])});
        m_conn.executeRaw(BuildInsertBatch(t, rows, m_conn));
        m_conn.commit();
        const testsupport::Rows back = Server().Query(QStringLiteral("select v from %1 order by id").arg(Q("esc")));
        ASSERT_EQ(back.size(), size_t(texts.size()));
        for (int i = 0; i < texts.size() - 1; ++i)
            EXPECT_EQ(back[size_t(i)][0], std::optional<QString>(texts[i])) << i;
        EXPECT_FALSE(back.back()[0].has_value());
    }
}

}  // namespace

namespace {

// The batch text is what the general literal path writes for each value, byte for byte, in
// every session the run may write on: each ASCII character alone and every Latin-1 one in one
// text, texts the set cannot hold, dates at the ends of the four-digit years, with and without
// milliseconds, NULL and the other kinds. The writer's arrays serve two batches in a row, as
// the run's do.
TEST_F(DataGenServer, BatchTextIsTheGeneralLiteralsOfEveryValue)
{
    std::vector<QVariant> values;
    for (char16_t c = 0; c < 0x80; ++c)
        values.push_back(QString(QChar(c)) + QStringLiteral("a"));
    QString latin1;
    for (char16_t c = 0; c < 0x100; ++c)
        latin1 += QChar(c);
    values.push_back(latin1);
    values.push_back(QStringLiteral("受付 ｶﾅ ①'\\"));
    values.push_back(QStringLiteral("😀'"));
    values.push_back(QStringLiteral(""));
    values.push_back(QVariant());
    // Years 1 and 999 must be padded to four digits and 7 ms to three, as .007. Midnight has no
    // milliseconds, so the fraction is left out there.
    for (const QDate d : {QDate(1, 1, 1), QDate(999, 12, 31), QDate(2024, 2, 29), QDate(9999, 12, 31)}) {
        values.push_back(QDateTime(d, QTime(0, 0), Qt::UTC));
        values.push_back(QDateTime(d, QTime(23, 59, 58, 7), Qt::UTC));
        values.push_back(d);
    }
    values.push_back(QTime(1, 2, 3, 450));
    values.push_back(QVariant(qint64(-42)));
    // The length is given because the first byte is zero, where reading it as a plain C string
    // would stop.
    values.push_back(QByteArray("\x00\xff'", 3));
    TStatementTemplate t;
    t.Head = QStringLiteral("insert into `v`(a, b) values ");
    t.Texts = QStringList{QStringLiteral("("), QStringLiteral(", "), QStringLiteral(")")};
    t.Params = QList<int>{0, 1};
    // Two values a row, each row's second value the next row's first.
    std::vector<std::vector<QVariant>> rows;
    // The 148 values make 147 rows, and each value but the first and the last is written in both
    // columns, once before the comma and once before the closing bracket.
    for (size_t i = 0; i + 1 < values.size(); ++i)
        rows.push_back({values[i], values[i + 1]});

    // The temporal literals are Qt's formats' text.
    for (const QVariant& v : values) {
        const auto qt = [](const QTime& T) {
            return T.toString(T.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
        };
        QString text;
        if (v.typeId() == QMetaType::QDateTime)
            text = v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd")) + u' ' + qt(v.toDateTime().time());
        else if (v.typeId() == QMetaType::QDate)
            text = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        else if (v.typeId() == QMetaType::QTime)
            text = qt(v.toTime());
        else
            continue;
        EXPECT_EQ(db::detail::variantLiteral(v, m_conn), "'" + text.toLatin1() + "'");
    }

    // Builds the reference text from the general literals: the encoded head, then the rows from
    // From on, joined by commas, with the template's brackets written out.
    const auto general = [&](const db::Connection& c, size_t From, size_t Count) {
        QByteArray out = c.encode(t.Head);
        for (size_t r = From; r < From + Count; ++r) {
            if (r > From)
                out += ',';
            out += "(" + db::detail::variantLiteral(rows[r][0], c) + ", " + db::detail::variantLiteral(rows[r][1], c) + ")";
        }
        return out;
    };
    // Tries all rows in one call, then in two batches of 73 and 74 rows through one writer. The
    // second batch must hold nothing of the first, so Begin has to start the text afresh although
    // the writer is reused.
    const auto check = [&](const db::Connection& c) {
        EXPECT_EQ(BuildInsertBatch(t, rows, c), general(c, 0, rows.size()));
        TInsertBatchWriter writer(t, c);
        QByteArray batch;
        const size_t half = rows.size() / 2;
        for (const auto& [from, count] : {std::pair{size_t(0), half}, std::pair{half, rows.size() - half}}) {
            writer.Begin(batch);
            for (size_t r = from; r < from + count; ++r)
                writer.AddRow(batch, rows[r]);
            EXPECT_EQ(batch, general(c, from, count)) << from;
        }
    };
    for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
        SCOPED_TRACE(mode);
        m_conn.execute(QStringLiteral("set session sql_mode = '%1'").arg(QLatin1String(mode)));
        check(m_conn);
    }
    // In cp932 the second byte of a character can equal a backslash, and neither set holds the
    // emoji. Escaping and replacement must therefore follow the character set of the connection
    // passed in, which is why each set gets a connection of its own.
    for (const char* set : {"cp932", "latin1"}) {
        SCOPED_TRACE(set);
        db::ConnectParams p = params();
        p.characterSet = QLatin1String(set);
        db::Connection other;
        other.open(p);
        check(other);
    }
}

}  // namespace
