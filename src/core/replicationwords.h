#pragma once

#include <QString>

/// The words that differ between the replication statements of servers before version 8.4 and
/// from 8.4 on ("change master to" against "change replication source to", and so on).
struct TvlReplicationWords {
    QString MasterSource;     ///< prefix of the source's status columns ("master" / "source")
    QString MasterRepSource;  ///< "change " + word + " to"
    QString MasterBinary;     ///< "show " + word + " status"
    QString SlaveReplica;     ///< "show/start/stop/reset " + word; prefix of the thread states
    QString SlaveHost;        ///< "show " + word: the replicas registered with a source
};

/// The word set of a server of version DBVer (major × 100 + minor).
TvlReplicationWords ReplicationWordsFor(int DBVer);
