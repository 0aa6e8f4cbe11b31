/*
 * Reads a table's columns, keys and foreign keys from information_schema, gives each column a
 * default rule for generated data, and renders the rules as INSERT or UPDATE templates. Open sets
 * the target and calls LoadColumnInfo, which fills the column and key lists and, on meeting a
 * foreign key, switches Mode to the parent mode and loads the parent's column names.
 * SetDefaultRules relies on those lists, so it comes after loading. The Build functions then walk
 * Columns in order and hand each value to AppendValue, which either writes it into the SQL or
 * leaves a parameter slot holding the column's list position.
 */
#include "datatools/datagenmodel.h"

#include "connections/columndefault.h"
#include "connections/dbversion.h"
#include "core/typenamegroups.h"
#include "core/vlstrutil.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "sqltext/vlsqlparse.h"

#include <QDir>
#include <QFile>

const QStringList& SetTypeNames()
{
    // The order is that of TSetType, since a kind's value is its index here: stVar is 7 and
    // names[7] is "固定値". A kind added to the enum needs its name at the same position.
    static const QStringList names{
        QStringLiteral("未指定"),       QStringLiteral("連番"),     QStringLiteral("連番(日付)"),
        QStringLiteral("乱数値(数値)"), QStringLiteral("乱数値(文字)"), QStringLiteral("乱数値(日時)"),
        QStringLiteral("選択値"),       QStringLiteral("固定値"),   QStringLiteral("テンプレート"),
        QStringLiteral("リンクテーブル値"), QStringLiteral("親テーブル値"),
    };
    return names;
}

QString TStatementTemplate::Text() const
{
    // The number after ":COL" is the column's position in the model, not a running count: with
    // column 1 left out, the text can read "(:COL0, :COL2)". The size check is needed because
    // Texts has one piece more than Params.
    QString s = Head;
    for (qsizetype i = 0; i < Texts.size(); ++i) {
        s += Texts[i];
        if (i < Params.size())
            s += QStringLiteral(":COL") + QString::number(Params[i]);
    }
    return s;
}

QStringList EnumValues(const QString& DataType)
{
    QStringList values;
    // For "enum('a,b','it''s')" the result is the two values "a,b" and "it's". A type without a
    // parenthesis gives an empty list.
    const QString text = TrimWhite(DataType);
    const qsizetype open = text.indexOf(QLatin1Char('('));
    if (open < 0)
        return values;
    // Walk the quoted list: a doubled quote inside a value is one quote, so a comma inside the
    // quotes belongs to the value.
    qsizetype i = open + 1;
    while (i < text.size()) {
        // Separators are skipped only between values. Anything other than a quote after them,
        // normally the closing parenthesis, ends the list.
        while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char(',')
                                   || text[i] == QLatin1Char('\r') || text[i] == QLatin1Char('\n')))
            ++i;
        if (i >= text.size() || text[i] != QLatin1Char('\''))
            break;
        QString value;
        ++i;
        while (i < text.size()) {
            if (text[i] == QLatin1Char('\'')) {
                // The doubled quote is tested before the closing one; otherwise 'it''s' would end
                // after "it" and continue as a second value "s".
                if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\'')) {
                    value += QLatin1Char('\'');
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            value += text[i++];
        }
        values.append(value);
    }
    return values;
}

QString FixedValueText(const TColParams& Column)
{
    // Trimming comes first so that a comma followed by blanks or line ends is still the last
    // character: "1, " becomes "1". Only one comma is removed.
    QString s = TrimWhite(Column.Variable.join(QLatin1Char(' ')));
    if (s.endsWith(QLatin1Char(',')))
        s.chop(1);
    return s;
}

QString TDataGenModel::ColumnQuerySql()
{
    // LoadColumnInfo reads the result by position, and the '' literals keep the later fields in
    // place: 7 is the default, 9 the character length and 11 the generation expression. Removing
    // or reordering a field means changing those numbers too.
    return QStringLiteral(
        "select column_name, column_type, '', coalesce(character_maximum_length, 0), "
        "coalesce(numeric_precision, datetime_precision, 0), numeric_scale, is_nullable, column_default, '', "
        "character_maximum_length, '', generation_expression from information_schema.columns where extra <> "
        "'invisible' and table_schema = :schema and table_name = :table_name order by ordinal_position ");
}

QString TDataGenModel::ConstQuerySql()
{
    // The catalog compares names case-blind: the key columns of `caset` would join the
    // constraints of `CaseT`. Both sides are read for the one table and joined on the bytes.
    return QStringLiteral(
        "select tc.constraint_name, tc.constraint_type, kcu.column_name, kcu.referenced_table_schema, "
        "kcu.referenced_table_name, kcu.referenced_column_name from information_schema.table_constraints tc "
        "join information_schema.key_column_usage kcu on binary tc.table_schema = binary kcu.table_schema and "
        "binary tc.table_name = binary kcu.table_name and tc.constraint_name = kcu.constraint_name "
        "where tc.table_schema = :schema and tc.table_name = :table_name "
        "and kcu.table_schema = :schema and kcu.table_name = :table_name order by tc.constraint_name");
}

QString TDataGenModel::KeyColumnsSql()
{
    // The order by ordinal_position gives a key's columns in key order, which ConstQuerySql does
    // not, as it sorts by constraint name alone.
    return QStringLiteral(
        "select column_name from information_schema.key_column_usage where table_schema = :schema and table_name "
        "= :table_name and constraint_name = :const order by ordinal_position");
}

static std::unique_ptr<db::DataSet> OpenCatalog(db::Connection& Connection, const QString& Sql,
                                                const QVariantList& Values)
{
    // Callers pass one value for each distinct parameter name, in order of first appearance:
    // ConstQuerySql mentions :schema and :table_name twice but is given two values.
    db::Query query(Connection, Sql);
    query.setParams(Values);
    return query.open();
}

static QString Text(const db::DataSet& Rows, qsizetype Row, int Field)
{
    if (Rows.isNull(Row, Field))
        return QString();
    return Rows.value(Row, Field).toString();
}

static qint64 Integer(const db::DataSet& Rows, qsizetype Row, int Field)
{
    // A catalog NULL becomes 0, so a column without a scale gets Scale 0.
    return Rows.isNull(Row, Field) ? 0 : Rows.value(Row, Field).toLongLong();
}

QStringList TDataGenModel::KeyColumns(db::Connection& Connection, const QString& Constraint) const
{
    QStringList columns;
    const auto rows = OpenCatalog(Connection, KeyColumnsSql(), {Schema, Table, Constraint});
    for (qsizetype r = 0; r < rows->recordCount(); ++r)
        columns.append(Text(*rows, r, 0));
    return columns;
}

void TDataGenModel::Open(db::Connection& Connection, const QString& SchemaName, const QString& ObjectName)
{
    // The target has to be set before the load, whose queries use Schema and Table. MasterSchema
    // starts as the target's own schema and is overwritten when a foreign key is found.
    Schema = SchemaName;
    Table = ObjectName;
    MasterSchema = SchemaName;
    LoadColumnInfo(Connection);
}

void TDataGenModel::LoadColumnInfo(db::Connection& Connection)
{
    // A folder the caller has already set is kept.
    if (DataDir.isEmpty())
        DataDir = G_sDataDir;
    // The loops below append, so a repeated load must start from empty lists. Columns and
    // ColumnTypes have to stay the same length, because TypeCellText uses one index for both.
    Columns.clear();
    ColumnTypes.clear();
    Primary.clear();
    Unique.clear();
    ForeignColumns.clear();
    ForeignRefColumns.clear();
    OtherForeign.clear();
    QString firstForeign;
    const bool maria = VersionTextIsMariaDB(Connection.serverVersion());

    const auto cols = OpenCatalog(Connection, ColumnQuerySql(), {Schema, Table});
    for (qsizetype r = 0; r < cols->recordCount(); ++r) {
        TColParams c;
        c.ColumnName = Text(*cols, r, 0);
        c.DataType = Text(*cols, r, 1);
        ColumnTypes.append(c.DataType);
        // The type name is taken before DataType may be replaced by "GENERATED", so a generated
        // column still gets the length and scale of its real type.
        const QString typeName = ParseDataType(c.DataType).DataTypeName;
        // MySQL reports no expression as '', MariaDB as NULL.
        if (!Text(*cols, r, 11).isEmpty())
            c.DataType = QStringLiteral("GENERATED");
        // Where the length comes from depends on the type: the character length for strings, the
        // numeric or else the datetime precision for sized types, and the character length again,
        // 0 when NULL, for the rest.
        if (IsStringTypeName(typeName)) {
            c.Length = Integer(*cols, r, 9);
        } else if (IsSizedTypeName(typeName)) {
            c.Length = Integer(*cols, r, 4);
            c.Scale = int(Integer(*cols, r, 5));
        } else {
            c.Length = Integer(*cols, r, 3);
        }
        c.NotNull = Text(*cols, r, 6) == QLatin1String("NO");
        // The default becomes the fixed value of the column's rule, which is SQL: a literal is
        // quoted (MariaDB reports it as SQL already, MySQL as the bare value), an expression
        // stays one. MariaDB's text NULL is no default, as MySQL's SQL NULL.
        const TColumnDefault d = ReadColumnDefault(cols->isNull(r, 7) ? QString() : Text(*cols, r, 7), maria);
        c.Default = d.Literal ? QuoteString(d.Value, Connection.backslashEscapes()) : d.Value;
        Columns.push_back(std::move(c));
    }

    const auto consts = OpenCatalog(Connection, ConstQuerySql(), {Schema, Table});
    for (qsizetype r = 0; r < consts->recordCount(); ++r) {
        const QString type = Text(*consts, r, 1);
        if (type == QLatin1String("PRIMARY KEY")) {
            // A key of two columns yields two constraint rows, and each reads the whole key again
            // with the same result. The assignment, rather than an append, keeps its columns from
            // being listed twice.
            Primary = KeyColumns(Connection, Text(*consts, r, 0));
        } else if (type == QLatin1String("UNIQUE")) {
            Unique = KeyColumns(Connection, Text(*consts, r, 0));
        } else if (type == QLatin1String("FOREIGN KEY") && Mode != gmMaster) {
            // Setting Mode here makes this branch fail for all later rows. Further columns of the
            // same constraint are then recognised by firstForeign: a key (a, b) referencing (x, y)
            // ends as ForeignColumns a, b and ForeignRefColumns x, y, paired by index.
            firstForeign = Text(*consts, r, 0);
            ForeignColumns.append(Text(*consts, r, 2));
            ForeignRefColumns.append(Text(*consts, r, 5));
            MasterSchema = Text(*consts, r, 3);
            MasterTable = Text(*consts, r, 4);
            Mode = gmMaster;
            // Must follow the two assignments above, since the parent's columns are read by
            // MasterSchema and MasterTable.
            LoadMasterColumns(Connection);
        } else if (type == QLatin1String("FOREIGN KEY") && Text(*consts, r, 0) == firstForeign) {
            ForeignColumns.append(Text(*consts, r, 2));
            ForeignRefColumns.append(Text(*consts, r, 5));
        } else if (type == QLatin1String("FOREIGN KEY")) {
            // Any further parent: its column takes the parent's values as a linked column.
            OtherForeign.push_back({Text(*consts, r, 2), Text(*consts, r, 3), Text(*consts, r, 4), Text(*consts, r, 5)});
        }
    }

    // The empty first entry stands for no template, and ReloadTemplates skips an empty name. The
    // names are stored without ".txt", which TemplatePath adds back.
    TemplateNames = QStringList{QString()};
    const QDir folder(DataDir + QStringLiteral("DATAGEN"));
    for (const QString& file : folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Unsorted))
        TemplateNames.append(file.chopped(4));
}

void TDataGenModel::LoadMasterColumns(db::Connection& Connection)
{
    MasterColumns.clear();
    const auto cols = OpenCatalog(Connection, ColumnQuerySql(), {MasterSchema, MasterTable});
    for (qsizetype r = 0; r < cols->recordCount(); ++r)
        MasterColumns.append(Text(*cols, r, 0));
}

static qsizetype IndexIgnoringCase(const QStringList& List, const QString& Name)
{
    // The position is returned, not just a yes or no, because the caller uses it to find the
    // matching entry in ForeignRefColumns.
    for (qsizetype i = 0; i < List.size(); ++i) {
        if (List[i].compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TDataGenModel::SetDefaultRules(const QDateTime& Now)
{
    // The order of the tests decides which rule wins: foreign keys come before types, and a
    // default comes before key membership, so a key column with a default gets the fixed value and
    // not a sequence. A column that no branch matches keeps its SetType, which is stNone after a
    // fresh load.
    for (TColParams& c : Columns) {
        const QString typeName = ParseDataType(c.DataType).DataTypeName;
        const bool master = Mode == gmMaster;
        if (const qsizetype i = IndexIgnoringCase(ForeignColumns, c.ColumnName); master && i >= 0) {
            c.SetType = stMaster;
            c.LinkColumn = ForeignRefColumns.value(i);
        } else if (const auto link = std::find_if(OtherForeign.begin(), OtherForeign.end(),
                                                  [&c](const TForeignLink& F) {
                                                      return F.Column.compare(c.ColumnName, Qt::CaseInsensitive) == 0;
                                                  });
                   link != OtherForeign.end()) {
            c.SetType = stLink;
            c.LinkOwner = link->RefSchema;
            c.LinkTable = link->RefTable;
            c.LinkColumn = link->RefColumn;
        } else if (master && MasterColumns.contains(c.ColumnName, Qt::CaseInsensitive)) {
            // A column outside the foreign keys that shares its name with a parent column also
            // takes the parent's value.
            c.SetType = stMaster;
            c.LinkColumn = c.ColumnName;
        } else if (typeName == QLatin1String("enum") || typeName == QLatin1String("set")) {
            c.SetType = stIn;
            c.Variable = EnumValues(c.DataType);
        } else if (typeName == QLatin1String("json")) {
            // Tested before the default, so a json column gets no rule even when it has one; the
            // Build functions then leave it out of the statement.
            c.SetType = stNone;
        } else if (!TrimWhite(c.Default).isEmpty()) {
            c.SetType = stVar;
            // The rule holds the expression line by line, and FixedValueText joins the lines again
            // with blanks.
            c.Variable = c.Default.split(QLatin1Char('\n'));
            for (QString& line : c.Variable) {
                if (line.endsWith(QLatin1Char('\r')))
                    line.chop(1);
            }
        } else if (Primary.contains(c.ColumnName, Qt::CaseInsensitive)
                   || Unique.contains(c.ColumnName, Qt::CaseInsensitive)) {
            // Key columns get sequences because random values could repeat. Dates start at Now and
            // use DateType 1, midnight; other types count from 1.
            if (IsDateTypeName(typeName)) {
                c.SetType = stSeqDate;
                c.DateType = 1;
                c.DateFrom = Now;
            } else {
                c.SetType = stSeqNum;
                c.NumFrom = QStringLiteral("1");
                c.Marume = QStringLiteral("1");
                c.StrFull = !IsNumericTypeName(typeName);
            }
        } else if (IsNumericTypeName(typeName)) {
            c.SetType = stRandNum;
        } else if (IsDateTypeName(typeName)) {
            c.SetType = stRandDate;
        } else if (IsSpatialTypeName(typeName)) {
            c.SetType = stNone;
        } else if (IsStringTypeName(typeName)) {
            c.SetType = stRandStr;
        }
    }
}

QString TDataGenModel::TemplatePath(const QString& Name) const
{
    return DataDir + QStringLiteral("DATAGEN/") + Name + QStringLiteral(".txt");
}

// One value a line, as the template files are written; a file that cannot be read leaves the
// list as it was.
static void ReadTemplate(const QString& Path, QStringList& Lines)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString text = QString::fromUtf8(file.readAll());
    // A byte order mark left in place would become part of the first value.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    // The line end after the last value would otherwise add an empty value: "a\nb\n" splits into
    // three pieces and gives two lines. An empty file gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    Lines = lines;
}

void TDataGenModel::ReloadTemplates(TColParams& Column) const
{
    // The names come from the folder's listing; one with a "/" names no file of the folder.
    if (!Column.TemplateName1.isEmpty() && !Column.TemplateName1.contains(QLatin1Char('/')))
        ReadTemplate(TemplatePath(Column.TemplateName1), Column.Template1);
    if (!Column.TemplateName2.isEmpty() && !Column.TemplateName2.contains(QLatin1Char('/')))
        ReadTemplate(TemplatePath(Column.TemplateName2), Column.Template2);
}

bool TDataGenModel::IsPrimary(const QString& ColumnName) const
{
    return Primary.contains(ColumnName, Qt::CaseInsensitive);
}

bool TDataGenModel::IsOwnKey(const QString& ColumnName) const
{
    // A column of a composite key does not count, since its values may repeat as long as the
    // combination differs: with the key (a, b), neither a nor b is an own key.
    const auto alone = [&ColumnName](const QStringList& Key) {
        return Key.size() == 1 && Key.first().compare(ColumnName, Qt::CaseInsensitive) == 0;
    };
    return alone(Primary) || alone(Unique);
}

bool TDataGenModel::HasParameter(int Index) const
{
    // Index must be a valid position in Columns; it is not checked. The answer has to agree with
    // the Build functions: stNone columns are left out, stVar values stand in the SQL itself, and
    // an update skips the primary key.
    const TColParams& c = Columns[size_t(Index)];
    if (c.SetType == stNone || c.SetType == stVar)
        return false;
    return Mode != gmUpdate || !IsPrimary(c.ColumnName);
}

QString TDataGenModel::TypeCellText(int Index) const
{
    return Columns[size_t(Index)].DataType == QLatin1String("GENERATED") ? QStringLiteral("[自動生成列]")
                                                                         : ColumnTypes.value(Index);
}

static QString TargetName(const QString& TableName, const QString& Schema, const QString& Table)
{
    // A given name goes into the SQL without quoting, so the caller must pass it already quoted
    // where it needs to be.
    if (!TableName.isEmpty())
        return TableName;
    return QuoteIdentifierIfNeeded(Schema) + QLatin1Char('.') + QuoteIdentifierIfNeeded(Table);
}

void TDataGenModel::AppendValue(TStatementTemplate& Template, QString& Text, int Index)
{
    TColParams& c = Columns[size_t(Index)];
    // A fixed value joins the text being collected, so it merges with the SQL around it and takes
    // no entry in Params.
    if (c.SetType == stVar) {
        Text += FixedValueText(c);
        return;
    }
    // Files are read again at each build, so edits made to them since the last one take effect. If
    // a file cannot be opened, the lines already held stay in use.
    if (c.SetType == stTemplate)
        ReloadTemplates(c);
    // The collected text closes as one piece and the next starts empty. With parameters for
    // columns 0 and 2 and the fixed value 5 for column 1, an insert gives Texts "(", ", 5, ", ")"
    // and Params 0, 2.
    Template.Texts.append(Text);
    Template.Params.append(Index);
    Text.clear();
}

TStatementTemplate TDataGenModel::BuildInsertSQL(const QString& TableName)
{
    TStatementTemplate t;
    QStringList names;
    QString text = QStringLiteral("(");
    bool first = true;
    for (int i = 0; i < int(Columns.size()); ++i) {
        const TColParams& c = Columns[size_t(i)];
        // A column without a rule is missing from both the name list and the values, which keeps
        // the two in step.
        if (c.SetType == stNone)
            continue;
        names.append(QuoteIdentifierIfNeeded(c.ColumnName));
        if (!first)
            text += QStringLiteral(", ");
        first = false;
        AppendValue(t, text, i);
    }
    // The text after the last parameter is still in the local variable. Adding it gives Texts its
    // one extra piece, even when there are no parameters at all.
    t.Texts.append(text + QLatin1Char(')'));
    t.Head = QStringLiteral("insert into ") + TargetName(TableName, Schema, Table) + QLatin1Char('(')
             + names.join(QStringLiteral(", ")) + QStringLiteral(") values ");
    return t;
}

TStatementTemplate TDataGenModel::BuildUpdateSQL(const QString& TableName)
{
    TStatementTemplate t;
    t.Head = QStringLiteral("update ") + TargetName(TableName, Schema, Table) + QStringLiteral(" set ");
    QString text;
    bool first = true;
    for (int i = 0; i < int(Columns.size()); ++i) {
        const TColParams& c = Columns[size_t(i)];
        // This condition must match HasParameter's for an update, or the parameters it reports
        // would differ from those in the template.
        if (c.SetType == stNone || IsPrimary(c.ColumnName))
            continue;
        if (!first)
            text += QStringLiteral(", ");
        first = false;
        text += QuoteIdentifierIfNeeded(c.ColumnName) + QStringLiteral(" = ");
        AppendValue(t, text, i);
    }
    // As in the insert, the rest closes the list: a as a parameter at position 1 and b fixed to 5
    // give Texts "a = ", ", b = 5" and Params 1. The caller adds the WHERE clause after it.
    t.Texts.append(text);
    return t;
}
