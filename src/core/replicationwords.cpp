#include "core/replicationwords.h"

TvlReplicationWords ReplicationWordsFor(int DBVer)
{
    if (DBVer >= 804)
        return {QStringLiteral("source"), QStringLiteral("replication source"), QStringLiteral("binary log"),
                QStringLiteral("replica"), QStringLiteral("replicas")};
    return {QStringLiteral("master"), QStringLiteral("master"), QStringLiteral("master"), QStringLiteral("slave"),
            QStringLiteral("slave hosts")};
}
