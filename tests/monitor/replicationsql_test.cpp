/*
 * Checks the SQL text built for replication commands, without a server: the builders take a word
 * set or version, mostly with a server flavour and a quoting callback, and their strings are
 * compared literally, down to spaces and line breaks. The tests go from single clauses and list
 * queries through start, stop and reset commands to the change-source script, its option lines,
 * its number check and the masked copy for display. Marked and Quoted serve as the quoting
 * callback, so an expected string shows which values were quoted.
 */
#include "monitor/replicationsql.h"

#include "core/replicationwords.h"
#include "core/vlstrutil.h"

#include <gtest/gtest.h>

namespace {

// The version is major times 100 plus minor: 800 is 8.0 and 804 is 8.4.
const TvlReplicationWords W80 = ReplicationWordsFor(800);
const TvlReplicationWords W84 = ReplicationWordsFor(804);

// A stand-in for the session's escaping that shows where a value went through it.
QString Marked(const QString& Text)
{
    // Adds no escaping: h becomes E'h'. A value that shows up without the E was inserted directly,
    // as ports and log positions are.
    return QStringLiteral("E'") + Text + u'\'';
}

// The literal as QuoteString writes it.
QString Quoted(const QString& Text)
{
    return QuoteString(Text);
}

QStringList Lines(const QString& Text)
{
    return Text.split(u'\n');
}

}  // namespace

// 803 and 804 are the two sides of the boundary. From 804 on, one old word splits by place: master
// becomes source, replication source or binary log.
TEST(ReplicationWords, Issue78_WordSetsChangeAtVersion84)
{
    // 8.0.30 (and anything below 8.4) keeps the old words.
    for (int ver : {507, 800, 803}) {
        SCOPED_TRACE(ver);
        const TvlReplicationWords w = ReplicationWordsFor(ver);
        EXPECT_EQ(QStringList({w.MasterSource, w.MasterRepSource, w.MasterBinary, w.SlaveReplica, w.SlaveHost}),
                  QStringList({"master", "master", "master", "slave", "slave hosts"}));
    }
    for (int ver : {804, 900}) {
        SCOPED_TRACE(ver);
        const TvlReplicationWords w = ReplicationWordsFor(ver);
        EXPECT_EQ(QStringList({w.MasterSource, w.MasterRepSource, w.MasterBinary, w.SlaveReplica, w.SlaveHost}),
                  QStringList({"source", "replication source", "binary log", "replica", "replicas"}));
    }
}

TEST(ReplicationSQL, Issue78_ListStatementsByWordsLimitsAndChannel)
{
    const QString unnamed = ReplicationChannelClause(C_UNNAMED_CHANNEL, true, &Marked);
    EXPECT_EQ(unnamed, QStringLiteral("for channel ''"));
    const TReplicationQueries q80 = ReplicationQueries(W80, QStringLiteral("50"), QStringLiteral("50"), unnamed);
    EXPECT_EQ(q80.Source, QStringLiteral("show slave status"));
    EXPECT_EQ(q80.RelayLogEvents, QStringLiteral("show relaylog events limit 50 for channel ''"));
    EXPECT_EQ(q80.Replica, QStringLiteral("show slave hosts"));
    EXPECT_EQ(q80.BinaryLogStatus, QStringLiteral("show master status"));
    EXPECT_EQ(q80.BinaryLogEvents, QStringLiteral("show binlog events limit 50"));

    const QString named = ReplicationChannelClause(QStringLiteral("ch1"), false, &Marked);
    // The differing limits show where each one goes: 7 to the relay-log events, the blank one to
    // the binary-log events, whose statement keeps the space before the absent clause. The channel
    // clause is attached to the relay-log events alone.
    const TReplicationQueries q84 = ReplicationQueries(W84, QStringLiteral("7"), QString(), named);
    EXPECT_EQ(q84.Source, QStringLiteral("show replica status"));
    EXPECT_EQ(q84.RelayLogEvents, QStringLiteral("show relaylog events limit 7 for channel E'ch1'"));
    EXPECT_EQ(q84.Replica, QStringLiteral("show replicas"));
    EXPECT_EQ(q84.BinaryLogStatus, QStringLiteral("show binary log status"));
    EXPECT_EQ(q84.BinaryLogEvents, QStringLiteral("show binlog events "));
    const TReplicationQueries maria = ReplicationQueries(W80, QStringLiteral("50"), QStringLiteral("50"), named, true);
    EXPECT_EQ(maria.Source, QStringLiteral("show all slaves status"));
    EXPECT_EQ(maria.RelayLogEvents, QStringLiteral("show relaylog events limit 50 for channel E'ch1'"));
    EXPECT_EQ(ReplicationChannelColumn(true), QStringLiteral("Connection_name"));
    EXPECT_EQ(ReplicationChannelColumn(false), QStringLiteral("Channel_Name"));

    // A blank box, 0 or anything but digits sends no limit.
    for (const char* text : {"", " ", "0", "000", "5.5", "-3", "1e2"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ReplicationLimitClause(QString::fromLatin1(text)), QString());
    }
    EXPECT_EQ(ReplicationLimitClause(QStringLiteral("050")), QStringLiteral("limit 50"));
}

TEST(ReplicationSQL, Issue78_StartStopResetOnPlainServersByThreadAndChannel)
{
    // The arguments are the I/O thread and the SQL thread. Choosing both equals choosing neither,
    // since the statement without a keyword acts on both threads.
    EXPECT_EQ(ReplicationThreadKeyword(false, false), QString());
    EXPECT_EQ(ReplicationThreadKeyword(true, true), QString());
    EXPECT_EQ(ReplicationThreadKeyword(true, false), QStringLiteral(" io_thread"));
    EXPECT_EQ(ReplicationThreadKeyword(false, true), QStringLiteral(" sql_thread"));

    const auto plain = TReplicationFlavour::Plain;
    // The third argument means start for ReplicationStartStop and "all" for ReplicationReset. A
    // thread keyword and a channel clause each take a line of their own, and an empty one leaves
    // no blank line. The channel comes in already quoted.
    struct {
        TReplicationCommand Command;
        QString Text;
    } cases[] = {
        {ReplicationStartStop(W80, plain, false, QStringLiteral(" io_thread"), QString()), "stop slave\n io_thread"},
        {ReplicationStartStop(W80, plain, true, QString(), QString()), "start slave"},
        {ReplicationStartStop(W84, plain, true, QStringLiteral(" sql_thread"), QStringLiteral("'ch1'")),
         "start replica\n sql_thread\n for channel 'ch1'"},
        {ReplicationStartStop(W84, plain, false, QString(), QStringLiteral("''")), "stop replica\n for channel ''"},
        {ReplicationReset(W80, plain, true, QStringLiteral("''")), "reset slave\n all\n for channel ''"},
        {ReplicationReset(W84, plain, false, QStringLiteral("'ch1'")), "reset replica\n for channel 'ch1'"},
        // MariaDB: every connection through "all slaves", one connection as MySQL names it.
        {ReplicationStartStop(W80, plain, true, QStringLiteral(" io_thread"), QString(), true),
         "start all slaves\n io_thread"},
        {ReplicationStartStop(W80, plain, false, QString(), QStringLiteral("'ch1'"), true), "stop slave\n for channel 'ch1'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.Text));
        EXPECT_EQ(c.Command.Text(), c.Text);
        EXPECT_EQ(c.Command.Kind, TReplicationCommand::Execute);
        EXPECT_EQ(c.Command.Statements(), QStringList{c.Text});
    }
}

TEST(ReplicationSQL, Issue78_ManagedServicesCallTheirProcedures)
{
    const auto rds = TReplicationFlavour::RDS;
    const auto aurora = TReplicationFlavour::Aurora;
    // Aurora never names a channel and opens its call; RDS runs the autocommit batch.
    const TReplicationCommand auroraStart = ReplicationStartStop(W80, aurora, true, QString(), QStringLiteral("'ch1'"));
    EXPECT_EQ(auroraStart.Text(), QStringLiteral("call mysql.rds_start_replication"));
    EXPECT_EQ(auroraStart.Kind, TReplicationCommand::Open);
    EXPECT_EQ(ReplicationStartStop(W80, aurora, false, QString(), QString()).Text(),
              QStringLiteral("call mysql.rds_stop_replication"));
    EXPECT_EQ(ReplicationReset(W80, aurora, true, QStringLiteral("'ch1'")).Text(),
              QStringLiteral("call mysql.rds_reset_external_source"));

    const TReplicationCommand rdsStop = ReplicationStartStop(W84, rds, false, QString(), QStringLiteral("'ch1'"));
    EXPECT_EQ(rdsStop.Kind, TReplicationCommand::Batch);
    // Lines is the batch as a script, with the call's semicolon on a line of its own. Statements()
    // removes the semicolons, so the four lines become three statements, and the call stays
    // between the two autocommit settings.
    EXPECT_EQ(rdsStop.Lines, QStringList({"set autocommit=1;", "call mysql.rds_stop_replication_for_channel('ch1')", ";",
                                          "set autocommit=0;"}));
    EXPECT_EQ(rdsStop.Statements(), QStringList({"set autocommit=1", "call mysql.rds_stop_replication_for_channel('ch1')",
                                                 "set autocommit=0"}));
    // Index 1 of the batch is the call, after the autocommit line. An empty channel picks the
    // procedure without a channel, while a quoted empty name, two quotes, still counts as a
    // channel and is passed on.
    EXPECT_EQ(ReplicationStartStop(W84, rds, true, QString(), QString()).Lines.value(1),
              QStringLiteral("call mysql.rds_start_replication"));
    EXPECT_EQ(ReplicationStartStop(W84, rds, true, QString(), QStringLiteral("''")).Lines.value(1),
              QStringLiteral("call mysql.rds_start_replication_for_channel('')"));
    EXPECT_EQ(ReplicationReset(W84, rds, true, QStringLiteral("'ch1'")).Lines.value(1),
              QStringLiteral("call mysql.rds_reset_external_source_for_channel('ch1')"));
}

TEST(ChangeSourceSQL, Issue78_ScriptOfPlainServersBelowAndFrom84)
{
    TChangeSourceInput in;
    in.Channel = QStringLiteral("ch1");
    in.Host = QStringLiteral("h");
    in.Port = QStringLiteral("3306");
    in.User = QStringLiteral("u");
    in.Stop = in.Start = true;
    // The example of a plain 8.4 server: no password, log file or position, SSL off, no options.
    EXPECT_EQ(ChangeSourceScript(W84, 804, TReplicationFlavour::Plain, in, &Quoted),
              QStringList({"stop replica", "for channel 'ch1'", ";", "change replication source to", "source_host = 'h', ",
                           "source_port = 3306, ", "source_user = 'u', ", "source_ssl = 0", "for channel 'ch1'", ";",
                           "start replica", "for channel 'ch1'", ";"}));

    // Password, log file and position each add a line between the user and the SSL setting; left
    // empty, as above, they add none.
    in.Password = QStringLiteral("pw");
    in.LogFile = QStringLiteral("bin.000002");
    in.LogPos = QStringLiteral("4");
    in.Ssl = true;
    // Indents, the carriage return and blank lines are dropped, leaving two option lines. As
    // options now follow, master_ssl = 1 gets a comma, and the last option has none.
    in.Options = QStringLiteral("\n  master_connect_retry = 10,\r\nmaster_heartbeat_period = 5\n\n");
    in.StopThread = 1;
    in.StartThread = 2;
    // The E marks host, user, password, log file and channel as quoted; port and position go in as
    // bare text, so they depend on ChangeSourceNumberProblem for being numbers.
    EXPECT_EQ(ChangeSourceScript(W80, 800, TReplicationFlavour::Plain, in, &Marked),
              QStringList({"stop slave io_thread", "for channel E'ch1'", ";", "change master to", "master_host = E'h', ",
                           "master_port = 3306, ", "master_user = E'u', ", "master_password = E'pw', ",
                           "master_log_file = E'bin.000002', ", "master_log_pos = 4, ", "master_ssl = 1,",
                           "master_connect_retry = 10,", "master_heartbeat_period = 5", "for channel E'ch1'", ";",
                           "start slave sql_thread", "for channel E'ch1'", ";"}));

    // Options of blank lines only add nothing; without stop and start only the source statement.
    in = {};
    in.Options = QStringLiteral(" \n\t\r\n");
    // The SSL line and the channel clause are written even for an empty input; the empty host,
    // port and user are left out.
    EXPECT_EQ(ChangeSourceScript(W80, 800, TReplicationFlavour::Plain, in, &Quoted),
              QStringList({"change master to", "master_ssl = 0", "for channel ''", ";"}));
}

// The procedures take their arguments by position, so an empty password is passed as '' where a
// plain statement drops the line.
TEST(ChangeSourceSQL, Issue78_ScriptOfManagedServicesPassesEveryArgument)
{
    TChangeSourceInput in;
    in.Channel = QStringLiteral("ch1");
    in.Host = QStringLiteral("h");
    in.Port = QStringLiteral("3306");
    in.User = QStringLiteral("u");
    in.LogFile = QStringLiteral("f");
    in.LogPos = QStringLiteral("4");
    in.Stop = in.Start = true;
    in.StopThread = 1;  // no effect on the services
    in.Options = QStringLiteral("master_connect_retry = 10");
    EXPECT_EQ(ChangeSourceScript(W84, 804, TReplicationFlavour::RDS, in, &Quoted),
              QStringList({"set autocommit=1", ";", "call mysql.rds_stop_replication_for_channel('ch1')", ";",
                           "call mysql.rds_set_external_source_for_channel('h', 3306, 'u', '', 'f', 4, 0, 'ch1')", ";",
                           "call mysql.rds_start_replication_for_channel('ch1')", ";", "set autocommit=0", ";"}));
    in.Ssl = true;
    in.Password = QStringLiteral("pw");
    // Aurora's call ends with the SSL flag, now 1, as the seventh argument; RDS adds the channel
    // as an eighth. The channel set above therefore does not appear.
    EXPECT_EQ(ChangeSourceScript(W80, 800, TReplicationFlavour::Aurora, in, &Quoted),
              QStringList({"set autocommit=1", ";", "call mysql.rds_stop_replication", ";",
                           "call mysql.rds_set_external_source('h', 3306, 'u', 'pw', 'f', 4, 1)", ";",
                           "call mysql.rds_start_replication", ";", "set autocommit=0", ";"}));
}

TEST(ChangeSourceSQL, Issue78_OptionLinesForTheColumnsReported)
{
    // The row mixes old and new column names, an empty value and padded text, so that one input
    // covers the choices made for both versions.
    TReplicationStatusRow row{{"relay_log_file", "relay.000003"}, {"relay_log_pos", "555"}, {"connect_retry", "60"},
                              {"master_ssl_ca_file", ""}, {"master_ssl_verify_server_cert", " Yes "},
                              {"source_ssl_verify_server_cert", "No"}, {"get_source_public_key", "1"},
                              {"network_namespace", "ns"}, {"replicate_ignore_server_ids", "3"}};
    // For 800 the master_ column counts: " Yes " is trimmed and becomes 1. The source_ column, the
    // public key, the namespace and the empty CA file give no line, and the last line has no
    // comma.
    EXPECT_EQ(ChangeSourceOptionLines(800, row, &Quoted),
              QStringList({"relay_log_file = 'relay.000003',", "relay_log_pos = 555,", "master_connect_retry = 60,",
                           "master_ssl_verify_server_cert = 1,", "ignore_server_ids = '3'"}));
    // For 804 the source_ column counts instead, so "No" gives 0, and connect_retry takes the
    // source_ prefix.
    EXPECT_EQ(ChangeSourceOptionLines(804, row, &Quoted),
              QStringList({"relay_log_file = 'relay.000003',", "relay_log_pos = 555,", "source_connect_retry = 60,",
                           "source_ssl_verify_server_cert = 0,", "get_source_public_key = 1,", "network_namespace = 'ns',",
                           "ignore_server_ids = '3'"}));
    EXPECT_TRUE(ChangeSourceOptionLines(800, {}, &Quoted).isEmpty());
}

TEST(ChangeSourceSQL, Issue78_PortAndPositionMustBeWholeNumbers)
{
    // Problem is the name of the unusable field, ポート for the port or 位置 for the position, and
    // empty when both pass.
    struct {
        const char* Port;
        const char* Pos;
        TReplicationFlavour Flavour;
        const char* Problem;
    } cases[] = {
        {"3306", "4", TReplicationFlavour::Plain, ""},
        {"", "", TReplicationFlavour::Plain, ""},  // left out of the statement
        {"33.06", "4", TReplicationFlavour::Plain, "ポート"},
        {"3306", "4.", TReplicationFlavour::Plain, "位置"},
        {".", "", TReplicationFlavour::Plain, "ポート"},
        {"3306", "", TReplicationFlavour::RDS, "位置"},  // the procedure needs every argument
        {"", "4", TReplicationFlavour::Aurora, "ポート"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Port) + " / " + c.Pos);
        TChangeSourceInput in;
        in.Port = QString::fromLatin1(c.Port);
        in.LogPos = QString::fromLatin1(c.Pos);
        EXPECT_EQ(ChangeSourceNumberProblem(in, c.Flavour), QString::fromUtf8(c.Problem));
    }
}

TEST(ChangeSourceSQL, Issue78_DisplayCopyMasksThePasswordOfEveryForm)
{
    TChangeSourceInput in;
    in.Host = QStringLiteral("h");
    in.Port = QStringLiteral("1");
    in.User = QStringLiteral("u");
    // The quote in the value makes its literal differ from the raw text, so masking has to find
    // the escaped form.
    in.Password = QStringLiteral("S3cret'x");
    in.LogPos = QStringLiteral("4");
    const QString literal = Quoted(in.Password);
    // The plain form has the password after a key, the procedures have it as the fourth argument;
    // both must be masked.
    for (TReplicationFlavour f : {TReplicationFlavour::Plain, TReplicationFlavour::RDS, TReplicationFlavour::Aurora}) {
        SCOPED_TRACE(int(f));
        const QString text = ChangeSourceScript(W80, 800, f, in, &Quoted).join(u'\n');
        // Without this the later check could pass merely because the password was never in the
        // script.
        ASSERT_TRUE(text.contains(literal));
        const QString shown = ChangeSourceDisplayCopy(text, literal);
        EXPECT_FALSE(shown.contains(QLatin1String("S3cret"))) << qPrintable(shown);
        EXPECT_TRUE(shown.contains(QLatin1String("'***'")));
        EXPECT_TRUE(shown.contains(QLatin1String("'u'")));
    }
    // With no literal given, the value is found by its key master_password, and the comma after it
    // stays.
    EXPECT_EQ(Lines(ChangeSourceDisplayCopy(QStringLiteral("change master to\nmaster_password = 'a',"), QString())).value(1),
              QStringLiteral("master_password = '***',"));
}
