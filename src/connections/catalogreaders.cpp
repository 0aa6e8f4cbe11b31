/*
 * Reads server facts and name lists over a database connection and returns them as plain values.
 * The logon read sends its statements as one pipeline and takes the answers apart in the order
 * sent, while the later readers run a single query through one of two helpers, for a whole first
 * column or for a single value. The statement constants serve both routes, so the user and the
 * schema list are asked for with the same text each time.
 */
#include "connections/catalogreaders.h"

#include "connections/dbversion.h"
#include "core/tabletypes.h"
#include "db/catalogreadscope.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/query.h"

#include <QVariantList>

#include <algorithm>

// The list carries no marker names, so the caller must add values in the order their markers stand
// in the SQL. Without values the text goes straight to the connection and no Query is built.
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
    // The scope is opened before the query and outlives the row loop, so the fetch is covered as
    // well.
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
    // No row and a first value that is empty text come back alike, so callers cannot tell them
    // apart.
    return ds->isEmpty() ? QString() : ds->value(0, 0).toString();
}

static const QByteArray C_SELECT_VERSION = QByteArrayLiteral("select version() as version");
static const QByteArray C_PROBE_AURORA = QByteArrayLiteral("show global variables like 'aurora%'");
static const QByteArray C_PROBE_RDS =
    QByteArrayLiteral("select 1 from information_schema.plugins where plugin_name like 'RDS%'");
// information_schema.user_privileges.grantee is written 'user'@'host' with quotes, while
// current_user() gives user@host: compare in the grantee's form.
static const QByteArray C_PROBE_SUPER = QByteArrayLiteral(
    "select grantee, privilege_type from information_schema.user_privileges"
    " where grantee = concat('''', substring_index(current_user(), '@', 1),"
    " '''@''', substring_index(current_user(), '@', -1), '''')"
    " and privilege_type = 'SUPER' and is_grantable = 'YES'");
static const QByteArray C_SELECT_SESSION = QByteArrayLiteral("select connection_id() as mysid");
static const QByteArray C_SELECT_USER = QByteArrayLiteral("select current_user() as user_name");
static const QByteArray C_SELECT_DATABASES =
    QByteArrayLiteral("select schema_name from information_schema.schemata order by 1");
static const QByteArray C_SELECT_PORT = QByteArrayLiteral("select @@port");

static bool HasRow(const db::Connection::Answer& Answer)
{
    // A failed statement, an answer without a result set and an empty result all count as no,
    // which lets probes fail quietly.
    return !Answer.error && Answer.rows && !Answer.rows->isEmpty();
}

static QString FirstText(const db::Connection::Answer& Answer)
{
    return Answer.rows && !Answer.rows->isEmpty() ? Answer.rows->value(0, 0).toString() : QString();
}

// The user part of current_user()'s answer; empty without an "@".
static QString UserPart(const QString& User)
{
    // The cut is at the first "@": app@localhost gives app, and text starting with "@" gives an
    // empty name.
    const qsizetype at = User.indexOf(QLatin1Char('@'));
    return at < 0 ? QString() : User.left(at);
}

static bool AsksAurora(const QString& Version)
{
    return !VersionTextIsTiDB(Version) && !VersionTextIsOCICloud(Version) && !VersionTextIsMariaDB(Version);
}

static bool AsksRDS(const QString& Version)
{
    // MariaDB is not ruled out here, unlike for Aurora, since Amazon RDS hosts MariaDB servers
    // too.
    return !VersionTextIsTiDB(Version) && !VersionTextIsOCICloud(Version);
}

TLogonReads ReadLogon(db::Connection& Connection, int VersionOverride, bool AskPort)
{
    const bool probeVersion = VersionOverride <= 0;
    const QString handshake = Connection.serverVersion();
    const bool sendAurora = probeVersion && AsksAurora(handshake);
    const bool sendRDS = probeVersion && AsksRDS(handshake);
    // Data changes wait for COMMIT or ROLLBACK: the close query settles what is left open.
    QList<QByteArray> statements{db::Connection::autocommitStatement(false)};
    if (probeVersion)
        statements << C_SELECT_VERSION;
    if (sendAurora)
        statements << C_PROBE_AURORA;
    if (sendRDS)
        statements << C_PROBE_RDS;
    statements << C_PROBE_SUPER << C_SELECT_SESSION << C_SELECT_USER << C_SELECT_DATABASES;
    if (AskPort)
        statements << C_SELECT_PORT;
    const std::vector<db::Connection::Answer> answers = Connection.pipeline(statements);
    // From here on next walks the answers in the order the statements were added. Each conditional
    // statement above has a matching conditional step below, so both places must change together
    // or later answers are taken for the wrong ones. With no override, both probes sent and the
    // port asked for, the nine answers are autocommit, version, Aurora, RDS, SUPER, session, user,
    // databases, port.
    auto next = answers.begin();
    // Of the answers, only this one's error is thrown; the later ones are absorbed or kept in the
    // result.
    if (next->error)
        throw *next->error;
    ++next;

    TLogonReads reads;
    TServerProbe& probe = reads.Probe;
    if (!probeVersion) {
        probe.DBVer = probe.DBVerEx = VersionOverride;
    } else {
        // These steps are taken even when version() failed, so that next stands at the SUPER
        // answer afterwards. A null pointer marks a probe that was not sent.
        const db::Connection::Answer& version = *next++;
        const db::Connection::Answer* aurora = sendAurora ? &*next++ : nullptr;
        const db::Connection::Answer* rds = sendRDS ? &*next++ : nullptr;
        // A probe that did not go with the rest (the handshake's text told another story than
        // version()'s) is asked now.
        const auto hasRow = [&Connection](const db::Connection::Answer* Sent, const QByteArray& Sql) {
            // A probe that was sent is not asked again, even when it failed: its error reads as
            // no.
            if (Sent)
                return HasRow(*Sent);
            try {
                return !Connection.openDataSetRaw(Sql, db::FetchOptions())->isEmpty();
            } catch (const db::DatabaseError&) {
                return false;
            }
        };
        // When version() failed, the version numbers stay 0 and the flavour flags false, whatever
        // the probes answered.
        if (!version.error) {
            const QString v = FirstText(version);
            probe.IsTiDB = VersionTextIsTiDB(v);
            probe.IsOCICloud = VersionTextIsOCICloud(v);
            if (!probe.IsTiDB && !probe.IsOCICloud) {
                // The text from version() has the last word: when it names MariaDB, an Aurora
                // answer already received is ignored. The && also keeps hasRow from sending a late
                // probe to such a server.
                probe.IsAurora = AsksAurora(v) && hasRow(aurora, C_PROBE_AURORA);
                // RDS is consulted only once Aurora is ruled out, so at most one of the two flags
                // is set.
                if (!probe.IsAurora)
                    probe.IsRDS = hasRow(rds, C_PROBE_RDS);
            }
            const TvlDBVersion parsed = ComparableDBVersion(v);
            probe.DBVer = parsed.DBVer;
            probe.DBVerEx = parsed.DBVerEx;
        }
    }
    probe.DBAMODE = HasRow(*next++);
    const db::Connection::Answer& session = *next++;
    probe.ServerSessionID = session.error ? 0 : FirstText(session).toInt();
    const db::Connection::Answer& user = *next++;
    if (!user.error)
        probe.UserName = UserPart(FirstText(user));
    const db::Connection::Answer& databases = *next++;
    if (databases.error) {
        reads.DatabasesError = databases.error;
    } else if (databases.rows) {
        for (qsizetype row = 0; row < databases.rows->recordCount(); ++row)
            reads.Databases.append(databases.rows->value(row, 0).toString());
    }
    if (AskPort) {
        const db::Connection::Answer& port = *next++;
        // A negative number becomes 0 through max, and unreadable text is 0 already through toInt:
        // "3306" gives 3306, an empty answer 0.
        if (!port.error)
            reads.Port = std::max(0, FirstText(port).toInt());
    }
    return reads;
}

QString ReadMyUserName(db::Connection& Connection)
{
    return UserPart(FirstValue(Connection, QString::fromLatin1(C_SELECT_USER)));
}

QStringList ReadDatabases(db::Connection& Connection)
{
    return Column0(Connection, QString::fromLatin1(C_SELECT_DATABASES));
}

QStringList ReadObjectNames(db::Connection& Connection, const QString& Database,
                            const QString& ObjectType, const QString& ParentObjectName)
{
    // "_" and "%" are ordinary characters in names, so a given name is compared with "=".
    const QString owner = Database.trimmed();
    const QString parent = ParentObjectName.trimmed();
    QString sql;
    QStringList values;
    // Adds a condition and its value together, which keeps the values in marker order for Open.
    // Each condition starts with " and ", so the base query must already have a where clause. An
    // INDEX request for database shop and parent orders adds index_schema = :OWNER and table_name
    // = :PARENT with the values shop, orders; without a database only the :PARENT condition and
    // orders are added.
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
        // The statistics view has one row per key part, so without this condition a three-column
        // index would be listed three times. A name used on several tables, such as PRIMARY, still
        // appears once per table.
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
    // Added after the read, so the server's order stays intact below it and the list has an entry
    // even when no collation matches.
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
    // A missing constraint gives empty text through FirstValue, the same as the else branch. MySQL
    // names every primary key PRIMARY, so that name can match many tables in the schema; each of
    // those rows reads P and the first one serves.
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
