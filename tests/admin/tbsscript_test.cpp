// The tablespace statements and catalog queries on their exact text, by server version: MySQL's
// general, undo and NDB tablespaces cannot be made on the MariaDB sandbox, so no server is asked.
#include "admin/tbsscript.h"

#include "core/vloption.h"
#include "support/optionguard.h"

#include <gtest/gtest.h>

namespace {

QString Lines(const QStringList& SQL)
{
    return SQL.join(QLatin1Char('\n'));
}

TTbsDef General(const QString& Name)
{
    TTbsDef d;
    d.Name = Name;
    d.DataFiles = {Name + QStringLiteral(".ibd")};
    d.AutoExtend = QStringLiteral("0");
    return d;
}

TTbsServer At(int Ver)
{
    TTbsServer s;
    s.DBVerEx = Ver;
    return s;
}

class TbsScriptTest : public ::testing::Test {
protected:
    TbsScriptTest() { G_Option.UseUpperName = false; }
    testsupport::OptionGuard m_options;
};

TEST_F(TbsScriptTest, Issue79_CreateTexts)
{
    TTbsDef ts1 = General(QStringLiteral("ts1"));
    ts1.AutoExtend = QStringLiteral("8M");
    ts1.FileBlock = QStringLiteral("16");
    ts1.FileBlockUnit = 1;
    ts1.Encryption = true;
    TTbsDef big = General(QStringLiteral("ts2"));
    big.FileBlock = QStringLiteral("2");
    big.FileBlockUnit = 3;
    TTbsDef huge = big;
    huge.FileBlock = QStringLiteral("1");
    huge.FileBlockUnit = 4;
    TTbsDef zero = big;
    zero.FileBlock = QStringLiteral("0");
    TTbsDef quote = General(QStringLiteral("ts3"));
    quote.DataFiles = {QStringLiteral("it's.ibd")};
    TTbsDef slash = General(QStringLiteral("ts4"));
    slash.DataFiles = {QStringLiteral("dir\\x.ibd")};
    TTbsDef undo = General(QStringLiteral("u1"));
    undo.Undo = true;
    undo.DataFiles = {QStringLiteral("u1.ibu")};
    TTbsDef encryptedUndo = undo;
    encryptedUndo.Encryption = true;
    TTbsDef ndb;
    ndb.Name = QStringLiteral("n1");
    ndb.Engine = teNDB;
    ndb.EngineText = QStringLiteral("NDB");
    ndb.AutoExtend = QStringLiteral("0");
    ndb.LogFileGroup = QStringLiteral("lg 1");
    ndb.ExtentSize = QStringLiteral("1");
    ndb.ExtentUnit = 2;
    ndb.InitialSize = QStringLiteral("64");
    ndb.InitialUnit = 2;
    ndb.DataFiles = {QStringLiteral("a.dat"), QStringLiteral("b.dat")};
    TTbsServer noBackslash = At(80030);
    noBackslash.BackslashEscapes = false;
    const struct {
        const char* name;
        TTbsDef def;
        TTbsServer server;
        QString expected;
    } cases[] = {
        {"general with every InnoDB clause", ts1, At(80030),
         "create tablespace ts1\nadd datafile 'ts1.ibd'\nautoextend_size=8M\nfile_block_size=16384\nencryption='Y'\n"
         "engine=InnoDB\n;"},
        {"2 GB", big, At(80030), "create tablespace ts2\nadd datafile 'ts2.ibd'\nfile_block_size=2147483648\nengine=InnoDB\n;"},
        {"1 TB", huge, At(80030), "create tablespace ts2\nadd datafile 'ts2.ibd'\nfile_block_size=1099511627776\nengine=InnoDB\n;"},
        {"a size of 0 is left out", zero, At(80030), "create tablespace ts2\nadd datafile 'ts2.ibd'\nengine=InnoDB\n;"},
        {"quote in a file name", quote, At(80030), "create tablespace ts3\nadd datafile 'it''s.ibd'\nengine=InnoDB\n;"},
        {"backslash in a file name", slash, At(80030), "create tablespace ts4\nadd datafile 'dir\\\\x.ibd'\nengine=InnoDB\n;"},
        {"backslash under NO_BACKSLASH_ESCAPES", slash, noBackslash,
         "create tablespace ts4\nadd datafile 'dir\\x.ibd'\nengine=InnoDB\n;"},
        {"undo; the engine clause stays at 8.4", undo, At(80400), "create undo tablespace u1\nadd datafile 'u1.ibu'\nengine=InnoDB\n;"},
        {"undo has no encryption clause", encryptedUndo, At(80030),
         "create undo tablespace u1\nadd datafile 'u1.ibu'\nengine=InnoDB\n;"},
        {"NDB with a quoted log file group and a second file", ndb, At(80400),
         "create tablespace n1\nadd datafile 'a.dat'\nuse logfile group `lg 1`\nextent_size=1048576\n"
         "initial_size=67108864\nengine=NDB\n;\nalter tablespace n1\nadd datafile 'b.dat'\n;"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lines(BuildTbsCreateScript(c.def, c.server)), c.expected);
    }
}

TEST_F(TbsScriptTest, Issue79_AlterTexts)
{
    TTbsDef ts1 = General(QStringLiteral("ts1"));
    ts1.Encryption = true;
    const TBeforeOptions loaded = TbsBeforeOptions(ts1);
    TTbsDef off = ts1;
    off.Encryption = false;
    TTbsChanged encryption;
    encryption.Encryption = true;
    TTbsDef grow = ts1;
    grow.AutoExtend = QStringLiteral("12M");
    TTbsChanged autoExtend;
    autoExtend.AutoExtend = true;

    TTbsDef undo = General(QStringLiteral("u1"));
    undo.Undo = true;
    undo.Active = true;
    const TBeforeOptions undoLoaded = TbsBeforeOptions(undo);
    TTbsDef inactive = undo;
    inactive.Active = false;
    TTbsChanged active;
    active.Active = true;

    TTbsDef ndb;
    ndb.Name = QStringLiteral("n1");
    ndb.Engine = teNDB;
    ndb.EngineText = QStringLiteral("NDB");
    ndb.DataFiles = {QStringLiteral("x.dat"), QStringLiteral("a.dat")};
    const TBeforeOptions ndbLoaded = TbsBeforeOptions(ndb);
    TTbsDef renamed = ndb;
    renamed.DataFiles[1] = QStringLiteral("b.dat");
    TTbsChanged grid;
    grid.DataFiles = true;
    TTbsDef quoted = ndb;
    quoted.DataFiles[1] = QStringLiteral("it's.dat");
    quoted.InitialSize = QStringLiteral("2");
    quoted.InitialUnit = 2;
    TTbsChanged gridAndSize = grid;
    gridAndSize.InitialSize = true;

    const struct {
        const char* name;
        TTbsDef def;
        TBeforeOptions before;
        TTbsChanged changed;
        int ver;
        QString expected;
    } cases[] = {
        {"encryption off on 8.0.35", off, loaded, encryption, 80035, "alter tablespace ts1\nencryption='N'\nengine=InnoDB\n;"},
        {"encryption off on 8.4", off, loaded, encryption, 80400, "alter tablespace ts1\nencryption='N'\n;"},
        {"autoextend", grow, loaded, autoExtend, 80030, "alter tablespace ts1\n autoextend_size=12M\nengine=InnoDB\n;"},
        {"undo set inactive", inactive, undoLoaded, active, 80030, "alter undo tablespace u1\nset inactive\nengine=InnoDB\n;"},
        {"undo set inactive on 8.4", inactive, undoLoaded, active, 80400, "alter undo tablespace u1\nset inactive\n;"},
        {"nothing changed on 8.4", ts1, loaded, {}, 80400, ""},
        {"nothing changed on 8.0", ts1, loaded, {}, 80030, ""},
        {"autoextend back to its loaded text", ts1, loaded, autoExtend, 80030, ""},
        {"NDB file a.dat changed to b.dat", renamed, ndbLoaded, grid, 80030,
         "alter tablespace n1\ndrop datafile 'a.dat'\nengine=NDB\n;\nalter tablespace n1\nadd datafile 'b.dat'\nengine=NDB\n;"},
        {"NDB file a.dat changed to b.dat on 8.4", renamed, ndbLoaded, grid, 80400,
         "alter tablespace n1\ndrop datafile 'a.dat'\n;\nalter tablespace n1\nadd datafile 'b.dat'\n;"},
        {"NDB file with a quote and an initial size", quoted, ndbLoaded, gridAndSize, 80400,
         "alter tablespace n1\ndrop datafile 'a.dat'\n;\nalter tablespace n1\nadd datafile 'it''s.dat'\ninitial_size=2097152\n;"},
        {"NDB without a grid change", renamed, ndbLoaded, {}, 80030, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Lines(BuildTbsAlterScript(c.def, c.before, c.changed, At(c.ver))), c.expected);
    }
}

TEST_F(TbsScriptTest, Issue79_DropTextsByVersionAndQuoting)
{
    EXPECT_EQ(TbsDropStatement(QStringLiteral("u1"), true, QStringLiteral("InnoDB"), At(80014)),
              QStringLiteral("drop undo tablespace u1 engine=InnoDB"));
    EXPECT_EQ(TbsDropStatement(QStringLiteral("g1"), false, QStringLiteral("InnoDB"), At(80400)),
              QStringLiteral("drop tablespace g1"));
    G_Option.UseUpperName = true;
    EXPECT_EQ(TbsDropStatement(QStringLiteral("u1"), true, QStringLiteral("InnoDB"), At(80014)),
              QStringLiteral("drop undo tablespace `u1` engine=InnoDB"));
}

TEST(TbsSizes, ByteCountsAndRefusals)
{
    EXPECT_EQ(SizeMultiplier(QStringLiteral("2"), 3), Q_INT64_C(2147483648));
    EXPECT_EQ(SizeMultiplier(QStringLiteral("1"), 4), Q_INT64_C(1099511627776));
    EXPECT_EQ(SizeMultiplier(QStringLiteral("16"), 1), 16384);
    EXPECT_EQ(SizeMultiplier(QStringLiteral("2147483647"), 3), Q_INT64_C(2147483647) << 30);
    // Past the 64-bit range, past the 32-bit number, or no whole number: refused.
    EXPECT_THROW(SizeMultiplier(QStringLiteral("2147483647"), 4), ETbsConvertError);
    EXPECT_THROW(SizeMultiplier(QStringLiteral("2147483648"), 0), ETbsConvertError);
    EXPECT_THROW(SizeMultiplier(QStringLiteral("1.5"), 2), ETbsConvertError);
    try {
        SizeMultiplier(QStringLiteral("1.5"), 2);
    } catch (const ETbsConvertError& e) {
        EXPECT_STREQ(e.what(), "'1.5' は有効な整数値ではありません。");
    }
}

TEST(TbsSizes, AutoExtendItemOfTheCatalogText)
{
    ASSERT_EQ(TbsAutoExtendItems().size(), 17);
    EXPECT_EQ(TbsAutoExtendItems().last(), QStringLiteral("64M"));
    const struct {
        const char* text;
        int index;
    } cases[] = {{"0 bytes", 0}, {"4.00 MiB", 1}, {"64.00 MiB", 16}, {"68.00 MiB", -1}, {"128.00 MiB", -1}, {"", -2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TbsAutoExtendIndex(QString::fromUtf8(c.text)), c.index);
    }
    EXPECT_THROW(TbsAutoExtendIndex(QStringLiteral("4.50 MiB")), ETbsConvertError);
}

TEST(TbsSizes, NumberFormat)
{
    EXPECT_EQ(FormatNumberN(1234567.89, 1, 9), QStringLiteral("1,234,567.9"));
    EXPECT_EQ(FormatNumberN(999.96, 1, 9), QStringLiteral("  1,000.0"));
    EXPECT_EQ(FormatNumberN(0, 0, 12), QStringLiteral("           0"));
    EXPECT_EQ(FormatNumberN(-1234.4, 0, 0), QStringLiteral("-1,234"));
    EXPECT_EQ(FormatNumberN(-0.04, 1, 0), QStringLiteral("0.0"));
}

// Each text as the pieces read, so that every version step shows in a difference.
TEST(TbsQueries, Issue79_ExactTextAtEachVersionStep)
{
    const QString head = QStringLiteral(
        " select distinct a.tablespace_name       ,case b.space_type             when 'General' then 'General'"
        "             when 'Undo' then 'Undo'             when 'Single' then 'Single'             else a.file_type"
        "         end       ,a.engine       ,a.status       ,a.logfile_group_name");
    const QString sizes = QStringLiteral("       ,a.extent_size       ,a.initial_size");
    const QString page = QStringLiteral(
        "       ,case b.zip_page_size             when 0 then b.page_size             else b.zip_page_size         end");
    const QString tail = QStringLiteral(
        "  where a.tablespace_name = :NAME_INNO    and a.engine = 'InnoDB'  union  select distinct a.tablespace_name"
        "       ,a.file_type       ,a.engine       ,a.status       ,a.logfile_group_name       ,''       ,a.extent_size"
        "       ,a.initial_size       ,a.autoextend_size       ,''       ,''   from information_schema.files a"
        "  where a.tablespace_name = :NAME_EXTRA    and a.engine <>'InnoDB'");
    const QString sys = QStringLiteral("   left join information_schema.innodb_sys_tablespaces b on a.tablespace_name = b.name");
    const QString ts = QStringLiteral("   left join information_schema.innodb_tablespaces b on a.tablespace_name = b.name");
    const QString noState = QStringLiteral("       ,''");
    const QString state = QStringLiteral("       ,b.state");
    const QString sysBytes = QStringLiteral("       ,sys.format_bytes(a.autoextend_size)");
    const QString bytes = QStringLiteral("       ,FORMAT_BYTES(b.autoextend_size)");
    const QString noEnc = QStringLiteral("       ,'N'");
    const QString enc = QStringLiteral("       ,ifnull(b.encryption, 'N') ");
    const QString files = QStringLiteral("   from information_schema.files a");
    const auto tbs = [&](const QString& State, const QString& Bytes, const QString& Enc, const QString& Join) {
        return head + State + sizes + Bytes + page + Enc + files + Join + tail;
    };
    const struct {
        int ver;
        QString expected;
    } cases[] = {
        {50799, tbs(noState, sysBytes, noEnc, sys)},  {80000, tbs(noState, sysBytes, noEnc, ts)},
        {80012, tbs(noState, sysBytes, noEnc, ts)},   {80013, tbs(noState, sysBytes, enc, ts)},
        {80014, tbs(state, sysBytes, enc, ts)},       {80022, tbs(state, sysBytes, enc, ts)},
        {80023, tbs(state, bytes, enc, ts)},          {80400, tbs(state, bytes, enc, ts)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ver);
        EXPECT_EQ(TbsDefinitionQuery(c.ver), c.expected);
    }
    const auto free = [](const QString& Table) {
        return QStringLiteral(" select a.file_name       ,ifnull(b.file_size - b.allocated_size, 0)        ,a.engine"
                              "   from information_schema.files a  inner join information_schema.")
             + Table
             + QStringLiteral(" b on a.tablespace_name = b.name  where a.tablespace_name = :NAME_INNO    and a.engine = "
                              "'InnoDB'  union  select a.file_name       ,ifnull(a.free_extents*a.extent_size, 0)        "
                              ",a.engine   from information_schema.files a  where a.tablespace_name = :NAME_EXTRA    and "
                              "a.engine <>'InnoDB'");
    };
    EXPECT_EQ(TbsFreeSpaceQuery(79999), free(QStringLiteral("innodb_sys_tablespaces")));
    EXPECT_EQ(TbsFreeSpaceQuery(80000), free(QStringLiteral("innodb_tablespaces")));
    EXPECT_EQ(TbsFileQuery(), QStringLiteral("select file_name from information_schema.files where tablespace_name = :NAME "));
    EXPECT_EQ(TbsLogFileQuery(), QStringLiteral("select distinct logfile_group_name from information_schema.files"));
}

}  // namespace
