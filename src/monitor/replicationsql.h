#pragma once

#include "core/replicationwords.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

// The statements of the replication window and of the replication source dialog, apart from
// the widgets so that they are checked on their text. Every string value reaches a statement
// through Quote: the caller passes the client library's escaping for the session
// (SessionStringLiteral), which knows backslashes and the session's sql_mode.

using TQuoteLiteral = std::function<QString(const QString&)>;

/// Which replication commands a server takes: the plain statements, or the stored procedures
/// of the managed services.
enum class TReplicationFlavour { Plain, RDS, Aurora };

/// The first entry of the channel combo: the unnamed default channel.
inline const QString C_UNNAMED_CHANNEL = QStringLiteral("(名前なしチャネル)");

/// The statements of the window's lists.
struct TReplicationQueries {
    QString Source;
    QString RelayLogEvents;
    QString Replica;
    QString BinaryLogStatus;
    QString BinaryLogEvents;
};

/// "limit " + the number of a limit box, or empty when the box is blank or holds no number
/// above 0. Only the box's digits count, so no other text reaches the statement.
QString ReplicationLimitClause(const QString& LimitText);
/// "for channel ''" for the unnamed channel, else "for channel " + the name as a literal.
QString ReplicationChannelClause(const QString& ComboText, bool Unnamed, const TQuoteLiteral& Quote);
/// The five statements of the lists from the words, the two limit boxes and the channel clause.
/// MariaDB (told by the server's version text) lists every connection, named ones included, only
/// in "show all slaves status".
TReplicationQueries ReplicationQueries(const TvlReplicationWords& Words, const QString& RelayLimit,
                                       const QString& BinlogLimit, const QString& ChannelClause,
                                       bool MariaDB = false);
/// The status column that names a row's channel: MariaDB calls it Connection_name.
QString ReplicationChannelColumn(bool MariaDB);

/// " io_thread" when only the I/O box is checked, " sql_thread" when only the SQL box; else "".
QString ReplicationThreadKeyword(bool IOThreadOnly, bool SQLThreadOnly);

/// A replication command: its lines (joined by "\n" into one text) and how it is sent.
struct TReplicationCommand {
    enum TKind {
        Execute,  ///< a plain statement
        Open,     ///< a procedure call opened as a query and closed again (Aurora)
        Batch,    ///< "set autocommit=1;", the call, ";" and "set autocommit=0;" (RDS)
    };
    QStringList Lines;
    TKind Kind = Execute;

    QString Text() const { return Lines.join(QLatin1Char('\n')); }
    /// The statements of the command one by one: the text itself, or for a batch its three
    /// statements without their ";".
    QStringList Statements() const;
};

/// Start (Start) or stop of replication. ChannelLiteral empty: every channel at once (on MariaDB
/// "… all slaves", its plain form acting on the unnamed connection only); else the channel of
/// that quoted literal. Thread is ReplicationThreadKeyword's text (plain servers only).
TReplicationCommand ReplicationStartStop(const TvlReplicationWords& Words, TReplicationFlavour Flavour, bool Start,
                                         const QString& Thread, const QString& ChannelLiteral, bool MariaDB = false);
/// The reset of the channel ChannelLiteral, with " all" when All (plain servers only).
TReplicationCommand ReplicationReset(const TvlReplicationWords& Words, TReplicationFlavour Flavour, bool All,
                                     const QString& ChannelLiteral);

/// What the source dialog holds when its script is built.
struct TChangeSourceInput {
    QString Channel;
    QString Host;
    QString Port;
    QString User;
    QString Password;
    QString LogFile;
    QString LogPos;
    bool Ssl = false;
    QString Options;
    bool Stop = false;
    /// 0 both threads, 1 the I/O thread only, 2 the SQL thread only.
    int StopThread = 0;
    bool Start = false;
    int StartThread = 0;
};

/// The statement that reads the settings of ChannelLiteral's channel.
QString ChangeSourceStatusSQL(const TvlReplicationWords& Words, const QString& ChannelLiteral);

/// A status row: the column names in lower case and their values; a NULL is absent.
using TReplicationStatusRow = QHash<QString, QString>;
/// The value of Column (any letter case) in Row; empty when the server reports none.
QString ReplicationStatusValue(const TReplicationStatusRow& Row, const QString& Column);

/// The option lines of the settings memo for the status columns Row reports, in table order,
/// the last one without its ",". DBVer chooses the column and option names (from 804 the
/// source_ ones).
QStringList ChangeSourceOptionLines(int DBVer, const TReplicationStatusRow& Row, const TQuoteLiteral& Quote);

/// True when Text is a whole number: digits only, at least one.
bool IsWholeNumberText(const QString& Text);
/// The caption of the first of the port and position boxes that does not hold a whole number
/// ("ポート", "位置"); empty when both do. A blank box passes on a plain server (its item is
/// left out); the managed services' procedures need both.
QString ChangeSourceNumberProblem(const TChangeSourceInput& Input, TReplicationFlavour Flavour);

/// The statement list of 登録 (each statement followed by a ";" entry): stop, the source
/// statement or call, start, and on the managed services the autocommit lines. The port and
/// position go in as typed: ChangeSourceNumberProblem must have passed them.
QStringList ChangeSourceScript(const TvlReplicationWords& Words, int DBVer, TReplicationFlavour Flavour,
                               const TChangeSourceInput& Input, const TQuoteLiteral& Quote);

/// The copy of a statement or message that may be shown or logged: PasswordLiteral (the
/// password as the script quotes it) and every password literal the SQL masking knows become
/// '***'.
QString ChangeSourceDisplayCopy(const QString& Text, const QString& PasswordLiteral);
