#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class Connection;
}

// The test-data generator's model: the target's columns and keys as the catalog gives them, the
// rule of each column, and the statement templates every run fills. No window: the generator
// window edits this model, the runs read it.

/// The rule kinds, in the order of SetTypeNames.
enum TSetType {
    stNone,
    stSeqNum,
    stSeqDate,
    stRandNum,
    stRandStr,
    stRandDate,
    stIn,
    stVar,
    stTemplate,
    stLink,
    stMaster,
};

/// The kinds' display names ("未指定", "連番", …), by TSetType.
const QStringList& SetTypeNames();

/// The rule of one column (all 31 fields; the three lists are the record's own).
struct TColParams {
    QString ColumnName;
    /// The catalog's column type, or "GENERATED" for a generated column.
    QString DataType;
    qint64 Length = 0;
    bool CharUsed = false;
    int Scale = 0;
    bool NotNull = false;
    QString Default;
    TSetType SetType = stNone;
    int NullPar = 0;
    QString NumFrom;
    QString NumTo;
    QString Marume;
    /// 0 letters, 1 digits, 2 alphanumerics, 3 full-width, 4 URL, 5 e-mail, 6 phone, 7 postal.
    int StrType = 0;
    bool StrFull = false;
    QString StrDigit;
    QString StrPrefix;
    bool FlgPrefix = false;
    /// 0 date with a random time, 1 date at midnight.
    int DateType = 0;
    QDateTime DateFrom;
    QDateTime DateTo;
    QStringList Variable;
    QString TemplateName1;
    QStringList Template1;
    QString TemplateName2;
    QStringList Template2;
    QString TemplateSep;
    QString LinkOwner;
    QString LinkTable;
    QString LinkColumn;
    int LinkQueryTabPos = 0;
    int LinkQueryColPos = 0;
};

/// What a run does: insert rows, insert children per row of a parent table, or update rows.
enum TGenMode { gmNormal, gmMaster, gmUpdate };

/// A statement with its parameters apart from its text: Texts[0], parameter 0, Texts[1], … ,
/// Texts[n]. Values go in by position, so no text (a fixed value's above all) is ever searched
/// for markers.
struct TStatementTemplate {
    /// The part before the first value list: "insert into t(a, b) values " or "update t set ".
    QString Head;
    /// The SQL around the parameters; one more than Params.
    QStringList Texts;
    /// The list position of each parameter's column, in statement order.
    QList<int> Params;

    /// The statement with ":COL<list position>" for each parameter, as the user reads it.
    QString Text() const;
};

/// The values of an enum or set column type ("enum('a,b','it''s')"): the quoted list read with
/// its quote doubling.
QStringList EnumValues(const QString& DataType);

/// The SQL expression of a fixed value: its lines joined by blanks, trimmed, one trailing ","
/// removed.
QString FixedValueText(const TColParams& Column);

class TDataGenModel {
public:
    /// The catalog reads, exactly as sent (the column read ends in a blank).
    static QString ColumnQuerySql();
    static QString ConstQuerySql();
    static QString KeyColumnsSql();

    /// What opening the generator on Schema.ObjectName sets up in the model: the target, the
    /// parent table's database (the target's until a foreign key names another) and the
    /// columns, keys and templates (LoadColumnInfo). Throws db::DatabaseError.
    void Open(db::Connection& Connection, const QString& SchemaName, const QString& ObjectName);
    /// Reads the columns of Schema.Table, its keys (the primary key, the last UNIQUE constraint
    /// by name, the first foreign key row, which chooses the parent mode and reads the parent's
    /// columns) and the template names of DataDir. Throws db::DatabaseError.
    void LoadColumnInfo(db::Connection& Connection);
    /// The visible columns of MasterSchema.MasterTable in ordinal order into MasterColumns.
    void LoadMasterColumns(db::Connection& Connection);
    /// Gives every column its default rule; Now starts the date sequences of key columns.
    void SetDefaultRules(const QDateTime& Now);

    /// The INSERT template; an empty TableName targets Schema.Table, a given one is used as it
    /// stands. Template rules reload their files first.
    TStatementTemplate BuildInsertSQL(const QString& TableName = QString());
    /// The UPDATE template without its WHERE clause; primary-key columns are left out.
    TStatementTemplate BuildUpdateSQL(const QString& TableName = QString());

    /// The type cell of a column's list row: the catalog type, or "[自動生成列]".
    QString TypeCellText(int Index) const;
    bool IsPrimary(const QString& ColumnName) const;
    /// Whether the column alone is the primary key or a unique key: its sequences go on across
    /// the parents of a parent-mode run.
    bool IsOwnKey(const QString& ColumnName) const;
    /// Whether the column at Index takes a parameter in the current mode's statement.
    bool HasParameter(int Index) const;
    /// The template file of Name in DataDir.
    QString TemplatePath(const QString& Name) const;

    QString Schema;
    QString Table;
    /// The folder holding DATAGEN/, with its trailing "/" (G_sDataDir unless a caller sets it).
    QString DataDir;
    std::vector<TColParams> Columns;
    /// The catalog's column type of each column (DataType says GENERATED for generated ones).
    QStringList ColumnTypes;
    QStringList Primary;
    QStringList Unique;
    QStringList ForeignColumns;
    QStringList ForeignRefColumns;
    /// A foreign-key column to a parent other than the first foreign key's.
    struct TForeignLink {
        QString Column;
        QString RefSchema;
        QString RefTable;
        QString RefColumn;
    };
    /// The columns of the further foreign keys, in the catalog's order.
    std::vector<TForeignLink> OtherForeign;
    TGenMode Mode = gmNormal;
    QString MasterSchema;
    QString MasterTable;
    QStringList MasterColumns;
    /// The template choices: an empty entry, then the names of DATAGEN/*.txt.
    QStringList TemplateNames;

private:
    void ReloadTemplates(TColParams& Column) const;
    /// Column Index's value: a fixed value stays in Text; any other rule ends Text as a piece
    /// of Template and puts its parameter after it (reloading a template rule's files).
    void AppendValue(TStatementTemplate& Template, QString& Text, int Index);
    QStringList KeyColumns(db::Connection& Connection, const QString& Constraint) const;
};
