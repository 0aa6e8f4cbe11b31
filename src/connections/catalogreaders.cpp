#include "connections/catalogreaders.h"

#include "connections/dbversion.h"
#include "core/tabletypes.h"
#include "db/catalogreadscope.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/query.h"

#include <QVariantList>

static std::unique_ptr<db::DataSet> Open(db::Connection& Connection, const QString& SQL,
                                         const QStringList& Values = {})
{
    if (Values.isEmpty())
        return Connection.openDataSet(SQL);
    db::Query query(Connection, SQL);
    QVariantList values;
    for (const QString& v : Values)
        values.append(v);
    query.setParams(values);
    return query.open();
}

static QStringList Column0(db::Connection& Connection, const QString& SQL, const QStringList& Values = {})
{
    const db::CatalogReadScope scope(Connection);
    const std::unique_ptr<db::DataSet> ds = Open(Connection, SQL, Values);
    ds->fetchAll();
    QStringList list;
    for (qsizetype row = 0; row < ds->recordCount(); ++row)
        list.append(ds->value(row, 0).toString());
    return list;
}

static QString FirstValue(db::Connection& Connection, const QString& SQL, const QStringList& Values = {})
{
    const db::CatalogReadScope scope(Connection);
    const std::unique_ptr<db::DataSet> ds = Open(Connection, SQL, Values);
    return ds->isEmpty() ? QString() : ds->value(0, 0).toString();
}

TServerProbe ProbeServer(db::Connection& Connection, int VersionOverride)
{
    TServerProbe probe;
    if (VersionOverride > 0) {
        probe.DBVer = probe.DBVerEx = VersionOverride;
    } else {
        bool versionRead = false;
        QString v;
        try {
            v = FirstValue(Connection, QStringLiteral("select version() as version"));
            versionRead = true;
        } catch (const db::DatabaseError&) {
        }
        if (versionRead) {
            probe.IsTiDB = VersionTextIsTiDB(v);
            probe.IsOCICloud = VersionTextIsOCICloud(v);
            const auto hasRow = [&Connection](const QString& sql) {
                try {
                    return !Open(Connection, sql)->isEmpty();
                } catch (const db::DatabaseError&) {
                    return false;
                }
            };
            if (!probe.IsTiDB && !probe.IsOCICloud) {
                probe.IsAurora = hasRow(QStringLiteral("show global variables like 'aurora%'"));
                if (!probe.IsAurora)
                    probe.IsRDS = hasRow(QStringLiteral(
                        "select 1 from information_schema.plugins where plugin_name like 'RDS%'"));
            }
            const TvlDBVersion parsed = ComparableDBVersion(v);
            probe.DBVer = parsed.DBVer;
            probe.DBVerEx = parsed.DBVerEx;
        }
    }

    // information_schema.user_privileges.grantee is written 'user'@'host' with quotes, while
    // current_user() gives user@host: compare in the grantee's form.
    try {
        probe.DBAMODE = !Open(Connection, QStringLiteral(
                                  "select grantee, privilege_type from information_schema.user_privileges"
                                  " where grantee = concat('''', substring_index(current_user(), '@', 1),"
                                  " '''@''', substring_index(current_user(), '@', -1), '''')"
                                  " and privilege_type = 'SUPER' and is_grantable = 'YES'"))
                             ->isEmpty();
    } catch (const db::DatabaseError&) {
        probe.DBAMODE = false;
    }
    try {
        probe.ServerSessionID = FirstValue(Connection, QStringLiteral("select connection_id() as mysid")).toInt();
    } catch (const db::DatabaseError&) {
        probe.ServerSessionID = 0;
    }
    try {
        probe.UserName = ReadMyUserName(Connection);
    } catch (const db::DatabaseError&) {
    }
    return probe;
}

QString ReadMyUserName(db::Connection& Connection)
{
    const QString user = FirstValue(Connection, QStringLiteral("select current_user() as user_name"));
    const qsizetype at = user.indexOf(QLatin1Char('@'));
    return at < 0 ? QString() : user.left(at);
}

QStringList ReadDatabases(db::Connection& Connection)
{
    return Column0(Connection, QStringLiteral("select schema_name from information_schema.schemata order by 1"));
}

QStringList ReadObjectNames(db::Connection& Connection, const QString& Database,
                            const QString& ObjectType, const QString& ParentObjectName)
{
    // "_" and "%" are ordinary characters in names, so a given name is compared with "=".
    const QString owner = Database.trimmed();
    const QString parent = ParentObjectName.trimmed();
    QString sql;
    QStringList values;
    const auto filter = [&](const QString& column, const QString& marker, const QString& value) {
        if (value.isEmpty())
            return;
        sql += QStringLiteral(" and ") + column + QStringLiteral(" = ") + marker;
        values.append(value);
    };
    if (ObjectType == QLatin1String("TABLE")) {
        sql = QStringLiteral("select table_name from information_schema.tables where table_type in (")
              + TableTypesSQL(VersionTextIsMariaDB(Connection.serverVersion())) + u')';
        filter(QStringLiteral("table_schema"), QStringLiteral(":OWNER"), owner);
    } else if (ObjectType == QLatin1String("VIEW")) {
        sql = QStringLiteral("select table_name from information_schema.tables where table_type = 'VIEW'");
        filter(QStringLiteral("table_schema"), QStringLiteral(":OWNER"), owner);
    } else if (ObjectType == QLatin1String("INDEX")) {
        sql = QStringLiteral("select index_name from information_schema.statistics where seq_in_index = '1'");
        filter(QStringLiteral("index_schema"), QStringLiteral(":OWNER"), owner);
        filter(QStringLiteral("table_name"), QStringLiteral(":PARENT"), parent);
    } else {
        return {};
    }
    sql += QStringLiteral(" ORDER BY 1");
    return Column0(Connection, sql, values);
}

QStringList ReadRoles(db::Connection& Connection, int DBVer)
{
    return Column0(Connection,
                   DBVer >= 800
                       ? QStringLiteral("select concat(user, '@', host) from information_schema.user_attributes order by 1")
                       : QStringLiteral("select concat(user, '@', host) from mysql.user order by 1"));
}

QStringList DataTypeNames(int DBVer)
{
    QStringList list = {
        QStringLiteral("int"), QStringLiteral("int unsigned"), QStringLiteral("int unsigned zerofill"),
        QStringLiteral("smallint"), QStringLiteral("smallint unsigned"),
        QStringLiteral("smallint unsigned zerofill"), QStringLiteral("tinyint"),
        QStringLiteral("tinyint unsigned"), QStringLiteral("tinyint unsigned zerofill"),
        QStringLiteral("mediumint"), QStringLiteral("mediumint unsigned"),
        QStringLiteral("mediumint unsigned zerofill"), QStringLiteral("bigint"),
        QStringLiteral("bigint unsigned"), QStringLiteral("bigint unsigned zerofill"),
        QStringLiteral("decimal"), QStringLiteral("float"), QStringLiteral("double"), QStringLiteral("bit"),
        QStringLiteral("bool"), QStringLiteral("boolean"), QStringLiteral("char"), QStringLiteral("nchar"),
        QStringLiteral("varchar"), QStringLiteral("nvarchar"), QStringLiteral("binary"),
        QStringLiteral("varbinary"), QStringLiteral("blob"), QStringLiteral("tinyblob"),
        QStringLiteral("mediumblob"), QStringLiteral("longblob"), QStringLiteral("text"),
        QStringLiteral("tinytext"), QStringLiteral("mediumtext"), QStringLiteral("longtext"),
        QStringLiteral("enum"), QStringLiteral("set"), QStringLiteral("json"), QStringLiteral("date"),
        QStringLiteral("datetime"), QStringLiteral("timestamp"), QStringLiteral("time"),
        QStringLiteral("year"), QStringLiteral("geometry"), QStringLiteral("point"),
        QStringLiteral("linestring"), QStringLiteral("polygon"),
    };
    if (DBVer >= 900)
        list.append(QStringLiteral("vector"));
    return list;
}

QStringList ReadCollations(db::Connection& Connection, const QString& CharSet)
{
    QString sql = QStringLiteral("select collation_name from information_schema.collations");
    QStringList values;
    if (!CharSet.isEmpty()) {
        sql += QStringLiteral(" where character_set_name = :NAME");
        values.append(CharSet);
    }
    sql += QStringLiteral(" order by collation_name asc");
    QStringList list = Column0(Connection, sql, values);
    list.prepend(QString());
    return list;
}

QStringList ReadCharacterSets(db::Connection& Connection)
{
    QStringList list = Column0(Connection, QStringLiteral("select character_set_name from information_schema.character_sets"
                                                          " order by character_set_name asc"));
    list.prepend(QString());
    return list;
}

QString ReadConstraintType(db::Connection& Connection, const QString& Database, const QString& ConstraintName)
{
    return FirstValue(Connection,
                      QStringLiteral(" select case"
                                     " when constraint_type = 'PRIMARY KEY' then 'P'"
                                     " when constraint_type = 'UNIQUE' then 'U'"
                                     " when constraint_type = 'CHECK' then 'C'"
                                     " when constraint_type = 'FOREIGN KEY' then 'R'"
                                     " else '' end as constraint_type"
                                     " from information_schema.table_constraints"
                                     " where constraint_schema = :SCHEMA"
                                     " and constraint_name = :NAME"),
                      {Database, ConstraintName});
}
