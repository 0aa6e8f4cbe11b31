#include "monitor/replicationsql.h"

#include "core/sqllog.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

QString TrimBreaks(const QString& Text)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    qsizetype begin = 0;
    qsizetype end = Text.size();
    while (begin < end && blank(Text[begin]))
        ++begin;
    while (end > begin && blank(Text[end - 1]))
        --end;
    return Text.mid(begin, end - begin);
}

QString Call(const QString& Procedure, const QString& Arguments = QString())
{
    return QStringLiteral("call mysql.") + Procedure + (Arguments.isNull() ? QString() : u'(' + Arguments + u')');
}

// A procedure call of the managed services: opened on Aurora, the autocommit batch on RDS.
TReplicationCommand CallCommand(TReplicationFlavour Flavour, const QString& CallText)
{
    if (Flavour == TReplicationFlavour::RDS)
        return {{QStringLiteral("set autocommit=1;"), CallText, QStringLiteral(";"), QStringLiteral("set autocommit=0;")},
                TReplicationCommand::Batch};
    return {{CallText}, TReplicationCommand::Open};
}

const char* const C_THREAD_WORDS[] = {"", " io_thread", " sql_thread"};

}  // namespace

QString ReplicationLimitClause(const QString& LimitText)
{
    bool number = false;
    const qlonglong limit = LimitText.trimmed().toLongLong(&number);
    if (!number || limit <= 0 || !IsWholeNumberText(LimitText.trimmed()))
        return QString();
    return QStringLiteral("limit ") + QString::number(limit);
}

QString ReplicationChannelClause(const QString& ComboText, bool Unnamed, const TQuoteLiteral& Quote)
{
    return QStringLiteral("for channel ") + (Unnamed ? QStringLiteral("''") : Quote(ComboText));
}

TReplicationQueries ReplicationQueries(const TvlReplicationWords& Words, const QString& RelayLimit,
                                       const QString& BinlogLimit, const QString& ChannelClause, bool MariaDB)
{
    TReplicationQueries q;
    q.Source = MariaDB ? QStringLiteral("show all slaves status")
                       : QStringLiteral("show ") + Words.SlaveReplica + QStringLiteral(" status");
    q.RelayLogEvents = QStringLiteral("show relaylog events ") + ReplicationLimitClause(RelayLimit) + u' ' + ChannelClause;
    q.Replica = QStringLiteral("show ") + Words.SlaveHost;
    q.BinaryLogStatus = QStringLiteral("show ") + Words.MasterBinary + QStringLiteral(" status");
    q.BinaryLogEvents = QStringLiteral("show binlog events ") + ReplicationLimitClause(BinlogLimit);
    return q;
}

QString ReplicationChannelColumn(bool MariaDB)
{
    return MariaDB ? QStringLiteral("Connection_name") : QStringLiteral("Channel_Name");
}

QString ReplicationThreadKeyword(bool IOThreadOnly, bool SQLThreadOnly)
{
    if (IOThreadOnly == SQLThreadOnly)
        return QString();
    return QLatin1String(C_THREAD_WORDS[IOThreadOnly ? 1 : 2]);
}

QStringList TReplicationCommand::Statements() const
{
    if (Kind != Batch)
        return {Text()};
    QStringList out;
    for (QString line : Lines) {
        if (line.endsWith(u';'))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            out << line;
    }
    return out;
}

TReplicationCommand ReplicationStartStop(const TvlReplicationWords& Words, TReplicationFlavour Flavour, bool Start,
                                         const QString& Thread, const QString& ChannelLiteral, bool MariaDB)
{
    const QString verb = Start ? QStringLiteral("start") : QStringLiteral("stop");
    const QString procedure = QStringLiteral("rds_") + verb + QStringLiteral("_replication");
    // Aurora never names a channel.
    if (Flavour == TReplicationFlavour::Aurora || (Flavour == TReplicationFlavour::RDS && ChannelLiteral.isEmpty()))
        return CallCommand(Flavour, Call(procedure));
    if (Flavour == TReplicationFlavour::RDS)
        return CallCommand(Flavour, Call(procedure + QStringLiteral("_for_channel"), ChannelLiteral));
    const bool every = MariaDB && ChannelLiteral.isEmpty();
    TReplicationCommand command{{verb + (every ? QStringLiteral(" all slaves") : u' ' + Words.SlaveReplica)},
                                TReplicationCommand::Execute};
    if (!Thread.isEmpty())
        command.Lines << Thread;
    if (!ChannelLiteral.isEmpty())
        command.Lines << QStringLiteral(" for channel ") + ChannelLiteral;
    return command;
}

TReplicationCommand ReplicationReset(const TvlReplicationWords& Words, TReplicationFlavour Flavour, bool All,
                                     const QString& ChannelLiteral)
{
    if (Flavour == TReplicationFlavour::Aurora)
        return CallCommand(Flavour, Call(QStringLiteral("rds_reset_external_source")));
    if (Flavour == TReplicationFlavour::RDS)
        return CallCommand(Flavour, Call(QStringLiteral("rds_reset_external_source_for_channel"), ChannelLiteral));
    TReplicationCommand command{{QStringLiteral("reset ") + Words.SlaveReplica}, TReplicationCommand::Execute};
    if (All)
        command.Lines << QStringLiteral(" all");
    command.Lines << QStringLiteral(" for channel ") + ChannelLiteral;
    return command;
}

QString ChangeSourceStatusSQL(const TvlReplicationWords& Words, const QString& ChannelLiteral)
{
    return QStringLiteral("show ") + Words.SlaveReplica + QStringLiteral(" status for channel ") + ChannelLiteral;
}

QString ReplicationStatusValue(const TReplicationStatusRow& Row, const QString& Column)
{
    return Row.value(Column.toLower());
}

QStringList ChangeSourceOptionLines(int DBVer, const TReplicationStatusRow& Row, const TQuoteLiteral& Quote)
{
    enum TValue { AsRead, Quoted, YesNo };
    struct TEntry {
        const char* OldColumn;  // null: the column exists from 8.4 on only
        const char* NewColumn;
        const char* OldOption;
        const char* NewOption;
        TValue Value;
    };
    static const TEntry entries[] = {
        {"Master_Bind", "Source_Bind", "master_bind", "source_bind", Quoted},
        {"Auto_Position", "Auto_Position", "master_auto_position", "source_auto_position", AsRead},
        {"Relay_Log_File", "Relay_Log_File", "relay_log_file", "relay_log_file", Quoted},
        {"Relay_Log_Pos", "Relay_Log_Pos", "relay_log_pos", "relay_log_pos", AsRead},
        {"Connect_Retry", "Connect_Retry", "master_connect_retry", "source_connect_retry", AsRead},
        {"Master_Retry_Count", "Source_Retry_Count", "master_retry_count", "source_retry_count", AsRead},
        {"Master_SSL_CA_File", "Source_SSL_CA_File", "master_ssl_ca", "source_ssl_ca", Quoted},
        {"Master_SSL_CA_Path", "Source_SSL_CA_Path", "master_ssl_capath", "source_ssl_capath", Quoted},
        {"Master_SSL_Cert", "Source_SSL_Cert", "master_ssl_cert", "source_ssl_cert", Quoted},
        {"Master_SSL_Crl", "Source_SSL_Crl", "master_ssl_crl", "source_ssl_crl", Quoted},
        {"Master_SSL_Crlpath", "Source_SSL_Crlpath", "master_ssl_crlpath", "source_ssl_crlpath", Quoted},
        {"Master_SSL_Key", "Source_SSL_Key", "master_ssl_key", "source_ssl_key", Quoted},
        {"Master_SSL_Cipher", "Source_SSL_Cipher", "master_ssl_cipher", "source_ssl_cipher", Quoted},
        {"Master_SSL_Verify_Server_Cert", "Source_SSL_Verify_Server_Cert", "master_ssl_verify_server_cert",
         "source_ssl_verify_server_cert", YesNo},
        {"Master_TLS_Version", "Source_TLS_Version", "master_tls_version", "source_tls_version", Quoted},
        {nullptr, "Source_Public_key_path", nullptr, "source_public_key_path", Quoted},
        {nullptr, "Get_Source_public_key", nullptr, "get_source_public_key", AsRead},
        {nullptr, "Network_Namespace", nullptr, "network_namespace", Quoted},
        {"Replicate_Ignore_Server_Ids", "Replicate_Ignore_Server_Ids", "ignore_server_ids", "ignore_server_ids", Quoted},
    };
    const bool source = DBVer >= 804;
    QStringList lines;
    for (const TEntry& e : entries) {
        const char* column = source ? e.NewColumn : e.OldColumn;
        if (!column)
            continue;
        const QString value = ReplicationStatusValue(Row, QLatin1String(column));
        if (value.isEmpty())
            continue;
        QString shown = value;
        if (e.Value == YesNo)
            shown = value.trimmed().toLower() == QLatin1String("yes") ? QStringLiteral("1") : QStringLiteral("0");
        else if (e.Value == Quoted)
            shown = Quote(value);
        lines << QLatin1String(source ? e.NewOption : e.OldOption) + QStringLiteral(" = ") + shown + u',';
    }
    if (!lines.isEmpty())
        lines.last().chop(1);
    return lines;
}

bool IsWholeNumberText(const QString& Text)
{
    return !Text.isEmpty() && std::all_of(Text.begin(), Text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString ChangeSourceNumberProblem(const TChangeSourceInput& Input, TReplicationFlavour Flavour)
{
    const bool required = Flavour != TReplicationFlavour::Plain;
    const auto wrong = [required](const QString& Text) {
        return (required || !Text.isEmpty()) && !IsWholeNumberText(Text);
    };
    if (wrong(Input.Port))
        return QStringLiteral("ポート");
    if (wrong(Input.LogPos))
        return QStringLiteral("位置");
    return QString();
}

QStringList ChangeSourceScript(const TvlReplicationWords& Words, int DBVer, TReplicationFlavour Flavour,
                               const TChangeSourceInput& Input, const TQuoteLiteral& Quote)
{
    const bool managed = Flavour != TReplicationFlavour::Plain;
    const QString channel = Quote(Input.Channel);
    const QString end = QStringLiteral(";");
    const QString channelLine = QStringLiteral("for channel ") + channel;
    QStringList sql;
    if (managed)
        sql << QStringLiteral("set autocommit=1") << end;
    const auto startStop = [&](bool Start, int Thread) {
        const QString verb = Start ? QStringLiteral("start") : QStringLiteral("stop");
        if (Flavour == TReplicationFlavour::Aurora)
            sql << Call(QStringLiteral("rds_") + verb + QStringLiteral("_replication"));
        else if (Flavour == TReplicationFlavour::RDS)
            sql << Call(QStringLiteral("rds_") + verb + QStringLiteral("_replication_for_channel"), channel);
        else
            sql << verb + u' ' + Words.SlaveReplica + QLatin1String(C_THREAD_WORDS[qBound(0, Thread, 2)]) << channelLine;
        sql << end;
    };
    if (Input.Stop)
        startStop(false, Input.StopThread);

    if (managed) {
        const QString arguments = Quote(Input.Host) + QStringLiteral(", ") + Input.Port + QStringLiteral(", ")
                                  + Quote(Input.User) + QStringLiteral(", ") + Quote(Input.Password)
                                  + QStringLiteral(", ") + Quote(Input.LogFile) + QStringLiteral(", ") + Input.LogPos
                                  + QStringLiteral(", ") + (Input.Ssl ? u'1' : u'0');
        if (Flavour == TReplicationFlavour::Aurora)
            sql << Call(QStringLiteral("rds_set_external_source"), arguments);
        else
            sql << Call(QStringLiteral("rds_set_external_source_for_channel"), arguments + QStringLiteral(", ") + channel);
    } else {
        const QString prefix = DBVer >= 804 ? QStringLiteral("source_") : QStringLiteral("master_");
        sql << QStringLiteral("change ") + Words.MasterRepSource + QStringLiteral(" to");
        const struct {
            const char* Name;
            const QString& Text;
            bool Quoted;
        } items[] = {{"host", Input.Host, true},     {"port", Input.Port, false},      {"user", Input.User, true},
                     {"password", Input.Password, true}, {"log_file", Input.LogFile, true}, {"log_pos", Input.LogPos, false}};
        for (const auto& item : items)
            if (!item.Text.isEmpty())
                sql << prefix + QLatin1String(item.Name) + QStringLiteral(" = ") + (item.Quoted ? Quote(item.Text) : item.Text)
                           + QStringLiteral(", ");
        QString ssl = prefix + QStringLiteral("ssl = ") + (Input.Ssl ? u'1' : u'0');
        const QString options = TrimBreaks(Input.Options);
        if (!options.isEmpty()) {
            sql << ssl + u',';
            sql << options.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        } else {
            sql << ssl;
        }
        sql << channelLine;
    }
    sql << end;

    if (Input.Start)
        startStop(true, Input.StartThread);
    if (managed)
        sql << QStringLiteral("set autocommit=0") << end;
    return sql;
}

QString ChangeSourceDisplayCopy(const QString& Text, const QString& PasswordLiteral)
{
    // The literal the script put there goes first: the managed services' procedures take the
    // password as a plain argument, which the SQL masking cannot tell from the others, and a
    // literal escaped for a session without backslash escapes would be read otherwise.
    QString shown = Text;
    if (PasswordLiteral.size() > 2)
        shown.replace(PasswordLiteral, QStringLiteral("'***'"));
    return MaskSQLPasswords(shown);
}
