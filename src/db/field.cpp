#include "db/field.h"

#include <mysql.h>

namespace db {

QString Field::typeName() const
{
    switch (mysqlType) {
    case MYSQL_TYPE_TINY: return QStringLiteral("TINYINT");
    case MYSQL_TYPE_SHORT: return QStringLiteral("SMALLINT");
    case MYSQL_TYPE_INT24: return QStringLiteral("MEDIUMINT");
    case MYSQL_TYPE_LONG: return QStringLiteral("INT");
    case MYSQL_TYPE_LONGLONG: return QStringLiteral("BIGINT");
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: return QStringLiteral("DECIMAL");
    case MYSQL_TYPE_FLOAT: return QStringLiteral("FLOAT");
    case MYSQL_TYPE_DOUBLE: return QStringLiteral("DOUBLE");
    case MYSQL_TYPE_BIT: return QStringLiteral("BIT");
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: return QStringLiteral("DATE");
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2: return QStringLiteral("DATETIME");
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2: return QStringLiteral("TIMESTAMP");
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2: return QStringLiteral("TIME");
    case MYSQL_TYPE_YEAR: return QStringLiteral("YEAR");
    case MYSQL_TYPE_JSON: return QStringLiteral("JSON");
    case MYSQL_TYPE_GEOMETRY: return QStringLiteral("GEOMETRY");
    case MYSQL_TYPE_ENUM: return QStringLiteral("ENUM");
    case MYSQL_TYPE_SET: return QStringLiteral("SET");
    case MYSQL_TYPE_NULL: return QStringLiteral("NULL");
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
        return binary ? QStringLiteral("BLOB") : QStringLiteral("TEXT");
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
        return binary ? QStringLiteral("VARBINARY") : QStringLiteral("VARCHAR");
    case MYSQL_TYPE_STRING:
        return binary ? QStringLiteral("BINARY") : QStringLiteral("CHAR");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

}  // namespace db
