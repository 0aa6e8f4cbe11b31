/*
 * Builds the SQL text that lists a server's locks and cuts up the table name some of those lists
 * return whole. The server version first becomes a TLockCatalog, which selects the query shape;
 * MariaDB is a variation of the InnoDB one. Every shape selects twelve fields in the same
 * positions, with null where it supplies no value. The InnoDB shapes carry the quoted table name
 * in the fifth field, in the form SplitLockTableName takes.
 */
#include "monitor/locksql.h"

#include "core/vlstrutil.h"

TLockCatalog LockCatalogFor(int DBVer, bool TiDB)
{
    // The version is tested before the TiDB flag, so 800 with TiDB gives DataLocks and 507 with
    // TiDB gives TiDBTrx.
    if (DBVer >= 800)
        return TLockCatalog::DataLocks;
    return TiDB ? TLockCatalog::TiDBTrx : TLockCatalog::InnoDB;
}

QString LockListSQL(TLockCatalog Catalog, bool UserSessions, bool BackgroundSessions, bool MariaDB,
                    bool MetadataLocks)
{
    switch (Catalog) {
    case TLockCatalog::DataLocks: {
        QString sql = QStringLiteral(
            "select b.processlist_id, a.lock_status, b.processlist_user, b.processlist_host, a.object_schema, "
            "a.object_name, a.partition_name, a.subpartition_name, a.index_name, a.lock_type, a.lock_mode, "
            "a.lock_data from performance_schema.data_locks a inner join performance_schema.threads b on "
            "a.thread_id = b.thread_id ");
        // Equal flags add no condition, so both off lists the same rows as both on.
        if (UserSessions && !BackgroundSessions)
            sql += QStringLiteral("where b.processlist_id is not null ");
        else if (!UserSessions && BackgroundSessions)
            sql += QStringLiteral("where b.processlist_id is null ");
        return sql;
    }
    case TLockCatalog::TiDBTrx:
        return QStringLiteral(
            "select a.id, a.state, a.user, null, a.db, b.table_name, null, null, null, null, null, null from "
            "information_schema.tidb_trx a inner join information_schema.tables b on a.related_table_ids = "
            "b.tidb_table_id ");
    case TLockCatalog::InnoDB:
        break;
    }
    // The left joins below keep a lock whose thread has no process list entry; its user and host
    // are then null.
    if (MariaDB) {
        // The same twelve fields; a metadata lock's table comes quoted as InnoDB writes lock_table,
        // so that one split serves both.
        QString sql = QStringLiteral(
            "select a.trx_mysql_thread_id, case when b.lock_id in (select requested_lock_id from "
            "information_schema.innodb_lock_waits) then 'WAITING' else 'GRANTED' end, p.user, p.host, b.lock_table, "
            "null, null, null, b.lock_index, b.lock_type, b.lock_mode, b.lock_data from information_schema.innodb_trx a "
            "inner join information_schema.innodb_locks b on a.trx_id = b.lock_trx_id left join "
            "information_schema.processlist p on p.id = a.trx_mysql_thread_id ");
        if (MetadataLocks)
            sql += QStringLiteral(
                "union all select m.thread_id, 'GRANTED', p.user, p.host, concat('`', replace(m.table_schema, '`', "
                "'``'), '`.`', replace(m.table_name, '`', '``'), '`'), null, null, null, null, m.lock_type, "
                "m.lock_mode, null from information_schema.metadata_lock_info m left join "
                "information_schema.processlist p on p.id = m.thread_id where m.table_name <> '' ");
        return sql;
    }
    // lock_table holds the names in backticks, and a "." may stand inside them: the program
    // splits it (SplitLockTableName), so the field comes whole and once; the sixth stays empty.
    return QStringLiteral(
        "select a.trx_mysql_thread_id, null, null, null, b.lock_table, null, null, null, b.lock_index, "
        "b.lock_type, b.lock_mode, b.lock_data from information_schema.innodb_trx a inner join "
        "information_schema.innodb_locks b on a.trx_id = b.lock_trx_id ");
}

QStringList SplitLockTableName(const QString& LockTable)
{
    // Both positions are needed because the parts between them are dropped: a.b.c without
    // backticks has first 1 and last 3 and gives a and c. In `a.b`.`c` the "." at 2 is inside
    // backticks, so first and last are both 5 and the database is a.b.
    int first = -1;
    int last = -1;
    bool quoted = false;
    for (int i = 0; i < LockTable.size(); ++i) {
        const QChar c = LockTable[i];
        if (c == u'`')
            quoted = !quoted;  // a doubled backtick toggles twice and stays inside
        else if (c == u'.' && !quoted) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    // No separating "." was found, which also covers an empty name; the caller still gets two
    // items.
    if (first < 0) {
        const QString whole = UnquoteIdentifier(LockTable.trimmed());
        return {whole, whole};
    }
    return {UnquoteIdentifier(LockTable.left(first).trimmed()), UnquoteIdentifier(LockTable.mid(last + 1).trimmed())};
}

QString MetadataLockPluginSQL()
{
    return QStringLiteral("select count(*) from information_schema.plugins where plugin_name = 'METADATA_LOCK_INFO' "
                          "and plugin_status = 'ACTIVE'");
}
