/*
 * Runs Query against a live server, in the scratch database that DbTest opens as m_conn.
 * Parameters are bound by name or by position, put into the statement as literals, and the results
 * are read back through data sets, so conversion is checked in both directions. Other tests cover
 * refused parameters, procedures with several results, row counts and sessions in other character
 * sets.
 */
#include "dbfixture.h"

#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/query.h"

#include <QDate>
#include <QDateTime>

#include <limits>

using db::DatabaseError;
using db::Query;

TEST_F(DbTest, Query_ValuesRoundTripExactly)
{
    m_conn.execute(QStringLiteral(
        "create table v (id int auto_increment primary key, txt varchar(100), four text, bin varbinary(100),"
        " blb longblob, n int, ubig bigint unsigned, big bigint, dec30 decimal(30,10), d date,"
        " dt6 datetime(6), dt3 datetime(3), tm time(6), yr year, dbl double, bits bit(10),"
        " en enum('あ','い'))"));
    // The length is given because the array begins with a zero byte. The eight bytes mix zeros, a
    // non-UTF-8 byte, both quote characters and a backslash, which a careless literal would cut
    // short or alter.
    const QByteArray binary("\0\x01\xff'\\\"\0z", 8);
    // 70000 bytes are more than the 65535 a plain BLOB holds. As 7 is odd, i * 7 runs through all
    // 256 byte values before it repeats.
    QByteArray largeBinary(70000, '\0');
    for (int i = 0; i < largeBinary.size(); ++i)
        largeBinary[i] = char(i * 7);
    Query q(m_conn, QStringLiteral(
        "insert into v (txt, four, bin, blb, n, ubig, big, dec30, d, dt6, dt3, tm, yr, dbl, bits, en)"
        " values (:txt, :four, :bin, :blb, :n, :ubig, :big, :dec, :d, :dt6, :dt3, :tm, :yr, :dbl, :bits, :en)"));
    q.setParam(QStringLiteral("txt"), QStringLiteral("日本語のテキスト　全角空白"));
    q.setParam(QStringLiteral("four"), QStringLiteral("𠮷野家の🍣と🍺"));
    q.setParam(QStringLiteral("bin"), binary);
    q.setParam(QStringLiteral("blb"), largeBinary);
    // An invalid QVariant counts as a bound value and is stored as NULL; it is not the same as
    // leaving the parameter unset.
    q.setParam(QStringLiteral("n"), QVariant());
    q.setParam(QStringLiteral("ubig"), std::numeric_limits<quint64>::max());
    q.setParam(QStringLiteral("big"), std::numeric_limits<qint64>::min());
    // Twenty digits before the point and ten after fill decimal(30,10). It is passed as text
    // because a double keeps only about 17 digits.
    q.setParam(QStringLiteral("dec"), QStringLiteral("-12345678901234567890.0123456789"));
    q.setParam(QStringLiteral("d"), QDate(2024, 2, 29));
    q.setParam(QStringLiteral("dt6"), QStringLiteral("2024-02-29 23:59:59.123456"));
    q.setParam(QStringLiteral("dt3"), QDateTime(QDate(1999, 12, 31), QTime(1, 2, 3, 45), Qt::UTC));
    // The lowest value a TIME column takes; 2155 below is the highest for YEAR.
    q.setParam(QStringLiteral("tm"), QStringLiteral("-838:59:59.000000"));
    q.setParam(QStringLiteral("yr"), 2155);
    // The sum is not the double nearest to 0.3: it takes 17 significant digits
    // (0.30000000000000004) to read back as the same double.
    q.setParam(QStringLiteral("dbl"), 0.1 + 0.2);
    // 0x02AA is 10 1010 1010 in binary, ten bits right-aligned in two bytes.
    q.setParam(QStringLiteral("bits"), QByteArray("\x02\xaa", 2));
    q.setParam(QStringLiteral("en"), QStringLiteral("い"));
    const db::ExecResult r = q.execute();
    EXPECT_EQ(r.affectedRows, 1u);
    EXPECT_EQ(r.insertId, 1u);

    auto ds = m_conn.openDataSet(QStringLiteral("select * from v"));
    ASSERT_EQ(ds->recordCount(), 1);
    auto v = [&](const char* name) { return ds->value(QString::fromLatin1(name)); };
    EXPECT_EQ(v("txt").toString(), QStringLiteral("日本語のテキスト　全角空白"));
    EXPECT_EQ(v("four").toString(), QStringLiteral("𠮷野家の🍣と🍺"));
    EXPECT_EQ(v("bin").toByteArray(), binary);
    EXPECT_EQ(v("blb").toByteArray(), largeBinary);
    EXPECT_TRUE(v("n").isNull());
    EXPECT_TRUE(ds->isNull(ds->fieldIndex(QStringLiteral("n"))));
    // The type is checked too: the largest unsigned value does not fit a signed 64-bit integer.
    EXPECT_EQ(v("ubig").typeId(), QMetaType::ULongLong);
    EXPECT_EQ(v("ubig").toULongLong(), std::numeric_limits<quint64>::max());
    EXPECT_EQ(v("big").toLongLong(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(v("dec30").toString(), QStringLiteral("-12345678901234567890.0123456789"));
    EXPECT_EQ(v("d").toDate(), QDate(2024, 2, 29));
    // Microseconds do not fit a QDateTime: the text is kept.
    EXPECT_EQ(v("dt6").toString(), QStringLiteral("2024-02-29 23:59:59.123456"));
    // Three decimals are whole milliseconds, which a QDateTime can hold, so this column comes back
    // as a date and time and not as text.
    EXPECT_EQ(v("dt3").toDateTime(), QDateTime(QDate(1999, 12, 31), QTime(1, 2, 3, 45), Qt::UTC));
    EXPECT_EQ(v("tm").toString(), QStringLiteral("-838:59:59.000000"));
    EXPECT_EQ(v("yr").toInt(), 2155);
    EXPECT_EQ(v("dbl").toDouble(), 0.1 + 0.2);
    EXPECT_EQ(v("bits").toByteArray(), QByteArray("\x02\xaa", 2));
    EXPECT_EQ(v("en").toString(), QStringLiteral("い"));
    // bytes() gives the server's own text; the 45 ms bound above must appear as .045, not .45.
    EXPECT_EQ(ds->bytes(0, ds->fieldIndex(QStringLiteral("dt3"))), QByteArray("1999-12-31 01:02:03.045"));

    // Read back and written again as it came, every value stays the same.
    Query copy(m_conn, QStringLiteral("insert into v (txt, four, bin, blb, n, ubig, big, dec30, d, dt6, dt3, tm, yr, dbl, bits, en)"
                                      " select :txt, :four, :bin, :blb, :n, :ubig, :big, :dec, :d, :dt6, :dt3, :tm, :yr, :dbl, :bits, :en"));
    // The order must match the markers in the statement above, since setParam(i, ...) binds by
    // position. The column dec30 therefore stands where :dec does.
    const QStringList cols = {"txt", "four", "bin", "blb", "n", "ubig", "big", "dec30", "d", "dt6", "dt3", "tm", "yr", "dbl", "bits", "en"};
    for (int i = 0; i < cols.size(); ++i)
        copy.setParam(i, ds->value(ds->fieldIndex(cols[i])));
    copy.execute();
    // Row 1 is the original and row 2 the copy. The count is 1 only if every comparison holds; n
    // needs <=> because NULL = NULL is not true and would lose the row.
    auto same = m_conn.openDataSet(QStringLiteral(
        "select count(*) from v a join v b on a.id = 1 and b.id = 2 and a.txt = b.txt and a.four = b.four"
        " and a.bin = b.bin and a.blb = b.blb and a.n <=> b.n and a.ubig = b.ubig and a.big = b.big"
        " and a.dec30 = b.dec30 and a.d = b.d and a.dt6 = b.dt6 and a.dt3 = b.dt3 and a.tm = b.tm"
        " and a.yr = b.yr and a.dbl = b.dbl and a.bits = b.bits and a.en = b.en"));
    EXPECT_EQ(same->value(0, 0).toInt(), 1);
}

TEST_F(DbTest, Query_InjectionTextAndBacktickNamesStayLiteral)
{
    // Both names contain a backtick, and the table's also a blank and a Japanese character, so
    // they work only when properly quoted.
    const QString table = QStringLiteral("we`ird 表");
    const QString column = QStringLiteral("c`ol");
    m_conn.execute(QStringLiteral("create table %1 (%2 varchar(100))")
                       .arg(m_conn.decode(m_conn.quoteName(table)), m_conn.decode(m_conn.quoteName(column))));
    const QString nasty = QStringLiteral("x' OR 1=1 -- \\");
    const QString qt = m_conn.decode(m_conn.quoteName(table));
    const QString qc = m_conn.decode(m_conn.quoteName(column));
    Query ins(m_conn, QStringLiteral("insert into %1 (%2) values (:v)").arg(qt, qc));
    for (const QString& v : {nasty, QStringLiteral("other"), QStringLiteral("x")}) {
        // The same Query is run three times; setting the parameter again replaces the former
        // value.
        ins.setParam(QStringLiteral("v"), v);
        ins.execute();
    }
    Query find(m_conn, QStringLiteral("select %2 from %1 where %2 = :v").arg(qt, qc));
    // If the quote in the value ended the literal, the condition would read = 'x' OR 1=1 and find
    // all three rows instead of one.
    find.setParam(QStringLiteral("v"), nasty);
    auto ds = find.open();
    ASSERT_EQ(ds->recordCount(), 1);
    EXPECT_EQ(ds->value(0, 0).toString(), nasty);
    // The origin names come back as plain names, without the quoting used in the statement.
    EXPECT_EQ(ds->field(0).originName, column);
    EXPECT_EQ(ds->field(0).originTable, table);
    // Spliced in without escaping, this would give = '' OR '1'='1', true for every row; as a
    // literal it matches none.
    find.setParam(QStringLiteral("v"), QStringLiteral("' OR '1'='1"));
    EXPECT_EQ(find.open()->recordCount(), 0);
}

TEST_F(DbTest, Query_OneParameterPerNameEveryOccurrenceBound)
{
    // :a and :A are one parameter. ':a' is a string and `:a` a column name, so neither is a
    // marker.
    Query q(m_conn, QStringLiteral("select :a + :A, :b, ':a', `:a` from (select 1 as `:a`) t"));
    EXPECT_EQ(q.paramNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // Bound in the order of paramNames(): A is 20 and B the text, so the first column is 20 + 20 =
    // 40.
    q.setParams({20, QStringLiteral("文字")});
    auto ds = q.open();
    EXPECT_EQ(ds->value(0, 0).toInt(), 40);
    EXPECT_EQ(ds->value(0, 1).toString(), QStringLiteral("文字"));
    EXPECT_EQ(ds->value(0, 2).toString(), QStringLiteral(":a"));
    // Numbers go in bare and text in quotes, while the rest of the statement stays byte for byte
    // as written.
    EXPECT_EQ(q.boundSql(), QByteArray("select 20 + 20, '文字', ':a', `:a` from (select 1 as `:a`) t"));
}

TEST_F(DbTest, Query_UnboundParameterIsRefused)
{
    Query q(m_conn, QStringLiteral("select :a, :b"));
    q.setParam(QStringLiteral("a"), 1);
    try {
        q.open();
        FAIL();
    } catch (const DatabaseError& e) {
        // Only a is bound, so open() must throw, and the message must name the missing parameter
        // in its upper-case form.
        EXPECT_EQ(e.errorNumber(), unsigned(DatabaseError::InvalidValue));
        EXPECT_TRUE(e.message().contains(QLatin1String("B")));
    }
    // An unknown name is refused at setParam() already, not first when the query runs.
    EXPECT_THROW(q.setParam(QStringLiteral("zz"), 1), DatabaseError);
}

TEST_F(DbTest, Query_ParamCreationOffSendsTheTextAsItStands)
{
    const QString body = QStringLiteral("create procedure p() begin lbl:loop leave lbl; end loop; select 1; end");
    Query q(m_conn, body);
    // The label in lbl:loop looks like a marker named LOOP.
    EXPECT_EQ(q.paramNames(), QStringList{QStringLiteral("LOOP")});
    // Turning creation off also drops the parameter already found; otherwise execute() would
    // refuse it as unbound.
    q.setParamCreation(false);
    EXPECT_EQ(q.paramCount(), 0);
    EXPECT_EQ(q.kind(), db::StatementKind::Create);
    q.execute();
    // Calling the procedure shows that its body reached the server with the label intact.
    EXPECT_EQ(Query(m_conn, QStringLiteral("call p()")).open()->value(0, 0).toInt(), 1);
}

TEST_F(DbTest, Query_SeveralResultSetsOfAProcedure)
{
    m_conn.execute(QStringLiteral("create table t (a int)"));
    m_conn.execute(QStringLiteral(
        "create procedure p() begin select 1 as a; select 'x' as b, 2 as c; insert into t values (1); end"));
    Query call(m_conn, QStringLiteral("call p()"));
    auto sets = call.openAll();
    // Only the two selects give a data set; the insert and the closing status of the call add
    // none.
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0]->field(0).name, QStringLiteral("a"));
    EXPECT_EQ(sets[1]->fieldCount(), 2);
    EXPECT_EQ(sets[1]->value(0, 0).toString(), QStringLiteral("x"));
    auto first = call.open();  // later result sets are read and dropped
    EXPECT_EQ(first->value(0, 0).toInt(), 1);
    call.execute();
    auto count = m_conn.openDataSet(QStringLiteral("select count(*) from t"));
    // The insert comes last in the procedure, so 3 rows show that openAll(), open() and execute()
    // each ran the call once and to its end.
    EXPECT_EQ(count->value(0, 0).toInt(), 3);
}

TEST_F(DbTest, Query_ExecuteReportsCounts)
{
    m_conn.execute(QStringLiteral("create table t (id int auto_increment primary key, a int)"));
    Query ins(m_conn, QStringLiteral("insert into t (a) values (1), (1), (2)"));
    db::ExecResult r = ins.execute();
    EXPECT_EQ(r.affectedRows, 3u);
    // For an insert of several rows MySQL reports the first generated id, not the last.
    EXPECT_EQ(r.insertId, 1u);
    // Found rows, not changed rows: the row whose value stays counts too.
    r = Query(m_conn, QStringLiteral("update t set a = 1 where a in (1, 2)")).execute();
    // Two of the three rows already hold 1, so a count of changed rows would be 1.
    EXPECT_EQ(r.affectedRows, 3u);
    // The cast of 'abc' to a number yields 0 with one truncation warning.
    r = Query(m_conn, QStringLiteral("set @x = cast('abc' as signed)")).execute();
    EXPECT_EQ(r.warningCount, 1u);
    // open() accepts a statement without a result and returns a data set with neither columns nor
    // rows.
    auto empty = Query(m_conn, QStringLiteral("delete from t where id = 3")).open();
    EXPECT_EQ(empty->fieldCount(), 0);
    EXPECT_EQ(empty->recordCount(), 0);
}

TEST_F(DbTest, Query_JapaneseThroughACp932Session)
{
    m_conn.execute(QStringLiteral("create table j (s varchar(20)) character set utf8mb4"));
    db::ConnectParams p = params();
    p.characterSet = QStringLiteral("cp932");
    db::Connection sjis;
    sjis.open(p);
    Query ins(sjis, QStringLiteral("insert into j values (:s)"));
    ins.setParam(QStringLiteral("s"), QStringLiteral("ＭＳ ゴシック①"));
    ins.execute();
    EXPECT_EQ(sjis.openDataSet(QStringLiteral("select s from j"))->value(0, 0).toString(), QStringLiteral("ＭＳ ゴシック①"));
    // Read through m_conn as well, because wrong conversions on the way in and out of the cp932
    // session could cancel each other out.
    EXPECT_EQ(m_conn.openDataSet(QStringLiteral("select s from j"))->value(0, 0).toString(), QStringLiteral("ＭＳ ゴシック①"));
}

// Values the session's set cannot hold reach the server whole, and a name it cannot hold is
// refused before anything is sent; the database given at logon is read in the session's set.
TEST_F(DbTest, Issue13_ValuesAndNamesUnderASingleByteSession)
{
    m_conn.execute(QStringLiteral("create table `日本` (s varchar(20)) character set utf8mb4"));
    db::ConnectParams p = params();
    p.characterSet = QStringLiteral("latin1");
    db::Connection latin1;
    latin1.open(p);
    // Building the Query does not need the table; j2 is created on the next line, before
    // ins.execute() sends anything.
    Query ins(latin1, QStringLiteral("insert into j2 values (:s), (:t)"));
    latin1.execute(QStringLiteral("create table j2 (s varchar(20)) character set utf8mb4"));
    // latin1 has no 日本 but does have the é of the second value; the quote and backslash check the
    // escaping at the same time.
    ins.setParam(QStringLiteral("s"), QStringLiteral("日本'\\x"));
    ins.setParam(QStringLiteral("t"), QStringLiteral("café"));
    ins.execute();
    EXPECT_EQ(m_conn.openDataSet(QStringLiteral("select group_concat(s order by s) from j2"))->value(0, 0).toString(),
              QStringLiteral("café,日本'\\x"));
    try {
        latin1.execute(QStringLiteral("drop table `日本`"));
        // ADD_FAILURE does not leave the test, so the checks below still run.
        ADD_FAILURE() << "a name latin1 cannot hold was sent";
    } catch (const db::DatabaseError& e) {
        EXPECT_EQ(e.errorNumber(), unsigned(db::DatabaseError::InvalidValue)) << e.what();
    }
    // The count can be read only if the table is still there, so the refused drop had no effect on
    // it.
    EXPECT_EQ(m_conn.openDataSet(QStringLiteral("select count(*) from `日本`"))->value(0, 0).toString(), QStringLiteral("0"));

    // A database name with characters whose last byte is 0x5C under cp932.
    m_conn.execute(QStringLiteral("create database `vlm_表ソ_%1`").arg(m_database.right(8)));
    p.characterSet = QStringLiteral("cp932");
    p.database = QStringLiteral("vlm_表ソ_%1").arg(m_database.right(8));
    db::Connection cp932;
    // The fixture knows only m_database, so the test drops this second database itself. A failed
    // logon is recorded without ending the test, and the isOpen() check skips the query, so the
    // drop below is still reached.
    EXPECT_NO_THROW(cp932.open(p));
    if (cp932.isOpen())
        EXPECT_EQ(cp932.openDataSet(QStringLiteral("select database()"))->value(0, 0).toString(), p.database);
    m_conn.execute(QStringLiteral("drop database `vlm_表ソ_%1`").arg(m_database.right(8)));
}
