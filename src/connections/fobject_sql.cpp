#include "connections/fobject.h"

#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"

#include <QApplication>

namespace {
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};
}  // namespace

// Blanks and control characters at both ends, as a ";" line of a statement list is trimmed.
static QString TrimControls(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

void TfrmObject::CloseSQL()
{
    FResult.reset();
}

void TfrmObject::ExecuteSQL(const QString& SQLText)
{
    TWaitCursor cursor;
    CloseSQL();
    FConnection->execute(SQLText);
}

void TfrmObject::ExecuteSQL(const QStringList& SQLText, bool IgnoreError)
{
    TWaitCursor cursor;
    QString statement;
    const auto run = [&] {
        if (!statement.trimmed().isEmpty()) {
            try {
                ExecuteSQL(statement);
            } catch (const db::DatabaseError&) {
                if (!IgnoreError)
                    throw;
            }
        }
        statement.clear();
    };
    for (const QString& line : SQLText) {
        if (TrimControls(line) == QLatin1String(";")) {
            run();
            continue;
        }
        statement += line + QStringLiteral("\r\n");
    }
    run();
}

db::DataSet& TfrmObject::OpenSQL(const QString& SQLText)
{
    CloseSQL();
    FResult = FConnection->openDataSet(SQLText);
    return *FResult;
}

db::DataSet& TfrmObject::OpenSQL(const QString& SQLText, const QStringList& ParamData)
{
    CloseSQL();
    db::Query query(*FConnection, SQLText);
    QVariantList values;
    for (const QString& v : ParamData)
        values.append(v);
    query.setParams(values);
    FResult = query.open();
    return *FResult;
}

static void ReadColumn0(db::DataSet& ds, QStringList& list)
{
    ds.fetchAll();
    for (qsizetype row = 0; row < ds.recordCount(); ++row)
        list.append(ds.value(row, 0).toString());
}

QString TfrmObject::GetMyUserName()
{
    TWaitCursor cursor;
    db::DataSet& ds = OpenSQL(QStringLiteral("select current_user() as user_name"));
    const QString user = ds.isEmpty() ? QString() : ds.value(0, 0).toString();
    CloseSQL();
    const qsizetype at = user.indexOf(QLatin1Char('@'));
    return at < 0 ? QString() : user.left(at);
}

void TfrmObject::GetDatabase(QStringList& ListData)
{
    TWaitCursor cursor;
    ListData.clear();
    ReadColumn0(OpenSQL(QStringLiteral("select schema_name from information_schema.schemata order by 1")),
                ListData);
    CloseSQL();
}

void TfrmObject::GetObject(QStringList& ListData, const QString& Database, const QString& ObjectType,
                           const QString& ParentObjectName)
{
    TWaitCursor cursor;
    ListData.clear();
    // An empty name stands for every schema or table; a given one is matched exactly, since
    // "_" and "%" are ordinary characters in names.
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
        sql = QStringLiteral("select table_name from information_schema.tables"
                             " where table_type in ('BASE TABLE', 'SYSTEM VIEW')");
        filter(QStringLiteral("table_schema"), QStringLiteral(":OWNER"), owner);
    } else if (ObjectType == QLatin1String("VIEW")) {
        sql = QStringLiteral("select table_name from information_schema.tables where table_type = 'VIEW'");
        filter(QStringLiteral("table_schema"), QStringLiteral(":OWNER"), owner);
    } else if (ObjectType == QLatin1String("INDEX")) {
        sql = QStringLiteral("select index_name from information_schema.statistics where seq_in_index = '1'");
        filter(QStringLiteral("index_schema"), QStringLiteral(":OWNER"), owner);
        filter(QStringLiteral("table_name"), QStringLiteral(":PARENT"), parent);
    } else {
        return;
    }
    sql += QStringLiteral(" ORDER BY 1");
    ReadColumn0(OpenSQL(sql, values), ListData);
    CloseSQL();
}

void TfrmObject::GetRole(QStringList& ListData)
{
    TWaitCursor cursor;
    ListData.clear();
    const QString sql = DBVer() >= 800
        ? QStringLiteral("select concat(user, '@', host) from information_schema.user_attributes order by 1")
        : QStringLiteral("select concat(user, '@', host) from mysql.user order by 1");
    ReadColumn0(OpenSQL(sql), ListData);
    CloseSQL();
}

void TfrmObject::GetDataType(QStringList& ListData, int)
{
    ListData = {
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
    if (DBVer() >= 900)
        ListData.append(QStringLiteral("vector"));
}

void TfrmObject::GetCollation(QStringList& ListData, const QString& CharSet)
{
    TWaitCursor cursor;
    ListData.clear();
    QString sql = QStringLiteral("select collation_name from information_schema.collations");
    QStringList values;
    if (!CharSet.isEmpty()) {
        sql += QStringLiteral(" where character_set_name = :NAME");
        values.append(CharSet);
    }
    sql += QStringLiteral(" order by collation_name asc");
    ReadColumn0(OpenSQL(sql, values), ListData);
    CloseSQL();
    ListData.prepend(QString());
}

void TfrmObject::GetCharacterset(QStringList& ListData)
{
    TWaitCursor cursor;
    ListData.clear();
    ReadColumn0(OpenSQL(QStringLiteral("select character_set_name from information_schema.character_sets"
                                       " order by character_set_name asc")),
                ListData);
    CloseSQL();
    ListData.prepend(QString());
}

QString TfrmObject::GetConstraintType(const QString& Database, const QString& ConstraintName)
{
    const QString sql =
        QStringLiteral(" select case"
                       " when constraint_type = 'PRIMARY KEY' then 'P'"
                       " when constraint_type = 'UNIQUE' then 'U'"
                       " when constraint_type = 'CHECK' then 'C'"
                       " when constraint_type = 'FOREIGN KEY' then 'R'"
                       " else '' end as constraint_type"
                       " from information_schema.table_constraints"
                       " where constraint_schema = :SCHEMA"
                       " and constraint_name = :NAME");
    db::DataSet& ds = OpenSQL(sql, {Database, ConstraintName});
    const QString result = ds.isEmpty() ? QString() : ds.value(0, 0).toString();
    CloseSQL();
    return result;
}
