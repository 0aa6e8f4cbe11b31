#pragma once

#include <QString>

namespace db {

/// The metadata of one result column, as the server describes it.
struct Field {
    /// How values of the column are read into a QVariant.
    enum class Kind {
        Integer,   ///< qlonglong, or qulonglong for unsigned columns
        Decimal,   ///< QString, digits exactly as the server sent them
        Float,     ///< double
        Date,      ///< QDate (a zero or invalid date stays a QString)
        DateTime,  ///< QDateTime in Qt::UTC (the server gives no zone) when it fits milliseconds, else QString
        Time,      ///< QString ("-838:59:59.000000" is a valid TIME)
        Year,      ///< int
        Text,      ///< QString (text, ENUM, SET, JSON)
        Bytes,     ///< QByteArray (binary strings, BLOBs, BIT, geometry)
    };

    QString name;          ///< the column label (alias)
    QString originName;    ///< the column in its table, empty for expressions
    QString table;         ///< the table alias
    QString originTable;   ///< the table, empty for expressions
    QString database;      ///< the schema of the origin table
    int mysqlType = 0;     ///< the client library's enum_field_types
    Kind kind = Kind::Text;
    unsigned characterSet = 0;  ///< collation number; 63 is binary
    qint64 length = 0;     ///< characters for text, bytes for binary, digits or width for numbers
    int precision = 0;     ///< digits of a DECIMAL, the display width of other numbers
    int scale = 0;         ///< digits after the point (DECIMAL, FLOAT, DOUBLE), fraction digits of temporal types
    bool notNull = false;
    bool primaryKey = false;
    bool uniqueKey = false;
    bool autoIncrement = false;
    bool isUnsigned = false;
    bool binary = false;   ///< binary string or BLOB (compared as bytes)
    bool readOnly = false; ///< cannot be written back (expression, other table, fixed-length BINARY)

    /// The SQL type name, upper-case, as SHOW COLUMNS would start it ("VARCHAR", "BIGINT").
    QString typeName() const;
};

}  // namespace db
