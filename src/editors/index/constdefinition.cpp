/*
 * Turns table constraints (check, unique, primary and foreign key) into ALTER TABLE scripts and
 * reads them back from the catalog. ReadConstDefinition fills a TConstDef with the queries of
 * ConstDefinitionQueries, ConstDefinitionAsEdited adjusts it to the values the server and engine
 * allow, and the Build functions write it out again. DefinitionLines holds the syntax for adding a
 * constraint, so the create and change scripts agree. Versions are compared as numbers, 80019
 * being 8.0.19. Scripts are lists of lines in which a ";" line ends each statement, and an empty
 * list means that there is no statement to run.
 */
#include "editors/index/constdefinition.h"

#include "connections/dbversion.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/databaseerror.h"
#include "editors/common/catalogrows.h"
#include "editors/common/replacedefinition.h"
#include "editors/common/servertext.h"
#include "editors/index/indexdefinition.h"

#include <QHash>

#include <memory>

namespace {

// OnDelete and OnUpdate are indexes into this list, so its order must agree with the rule
// constants such as crNoAction. ConstRuleIndex and DefinitionLines have its length written into
// their bounds.
const char* const C_RULES[] = {"cascade", "no action", "restrict", "set default", "set null"};

QString QuotedList(const QStringList& Names)
{
    QStringList out;
    for (const QString& n : Names)
        out.append(QuoteIdentifierIfNeeded(n));
    return out.join(QStringLiteral(", "));
}

// Columns a and b, the second descending, give " (a, b desc)". The leading space lets the text
// follow a name or a storage clause directly.
QString KeyColumns(const TConstDef& Def)
{
    QStringList out;
    for (const TConstPart& p : Def.Columns)
        out.append(QuoteIdentifierIfNeeded(p.Column) + (p.Desc ? QStringLiteral(" desc") : QString()));
    return QStringLiteral(" (") + out.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// The definition after "add constraint", one clause a line.
QStringList DefinitionLines(const TConstDef& Def, const QString& RefSchemaPrefix)
{
    const QString name = QuoteIdentifierIfNeeded(Def.Name);
    // The storage type is written only when WriteStorage asks for it; otherwise the server
    // chooses.
    const QString storage = !Def.WriteStorage ? QString()
                            : Def.Hash        ? QStringLiteral(" using hash")
                                              : QStringLiteral(" using btree");
    const QString options = Def.KeyOptions.isEmpty() ? QString() : u' ' + Def.KeyOptions;
    switch (Def.Kind) {
    // Line breaks in the clause become spaces, so that the check stays on one line of the script.
    case ckCheck: {
        QString clause = Def.CheckClause;
        clause.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        clause.replace(QLatin1Char('\n'), QLatin1Char(' '));
        QStringList lines = {name + QStringLiteral(" check (") + clause + QLatin1Char(')')};
        // Enforced is the server's default, so only the opposite is written.
        if (!Def.Enforced)
            lines.append(QStringLiteral(" not enforced"));
        return lines;
    }
    // After "add constraint" the symbol may be left out; the name follows "unique" and so names
    // the index. Key uq on a gives "unique uq" and " (a)".
    case ckUnique:
        return {QStringLiteral("unique ") + name + storage, KeyColumns(Def) + options};
    // No name is written, because the server calls every primary key PRIMARY.
    case ckPrimary:
        return {QStringLiteral("primary key") + storage, KeyColumns(Def) + options};
    case ckForeign: {
        // The prefix is put straight before the table name, so it has to bring its own dot or be
        // empty.
        QString line = name + QStringLiteral(" foreign key (") + QuotedList(Def.FkColumns) + QStringLiteral(") references ")
                       + RefSchemaPrefix + QuoteIdentifierIfNeeded(Def.RefTable) + QLatin1Char('(')
                       + QuotedList(Def.RefColumns) + QLatin1Char(')');
        // A rule outside 0 to 4, such as crNone, writes no clause and leaves the choice to the
        // server.
        if (Def.OnDelete >= 0 && Def.OnDelete <= 4)
            line += QStringLiteral(" on delete ") + QLatin1String(C_RULES[Def.OnDelete]);
        if (Def.OnUpdate >= 0 && Def.OnUpdate <= 4)
            line += QStringLiteral(" on update ") + QLatin1String(C_RULES[Def.OnUpdate]);
        return {line};
    }
    }
    return {};
}

// SchemaPrefix is empty or ends with its dot, since nothing is put between it and the table name.
QString AlterHead(const TConstDef& Def, const QString& SchemaPrefix)
{
    return QStringLiteral("alter table ") + SchemaPrefix + QuoteIdentifierIfNeeded(Def.Table);
}

}  // namespace

// Case is ignored because the catalog writes the rules in capitals: "SET NULL" gives 4. An empty
// or unknown text gives crNone.
int ConstRuleIndex(const QString& Rule)
{
    for (int i = 0; i < 5; ++i)
        if (Rule.compare(QLatin1String(C_RULES[i]), Qt::CaseInsensitive) == 0)
            return i;
    return crNone;
}

QStringList BuildConstCreateScript(const TConstDef& Def, const QString& SchemaPrefix, const QString& RefSchemaPrefix)
{
    QStringList lines = {AlterHead(Def, SchemaPrefix) + QStringLiteral(" add constraint ")};
    lines += DefinitionLines(Def, RefSchemaPrefix);
    lines.append(QStringLiteral(";"));
    return lines;
}

QString ConstDropClause(const TConstDef& Def, int DBVerEx, bool MariaDB)
{
    // The name is tested too, so a definition called PRIMARY is dropped as the primary key
    // whatever its Kind says.
    if (Def.Kind == ckPrimary || Def.Name == QLatin1String("PRIMARY"))
        return QStringLiteral("primary key");
    const QString name = QuoteIdentifierIfNeeded(Def.Name);
    // From 8.0.19 one form drops a constraint of any kind, and MariaDB uses it for checks. Below
    // that each kind has its own word, and a unique key is dropped as the index it is: uq gives
    // "index uq".
    if (DBVerEx >= 80019 || (MariaDB && Def.Kind == ckCheck))
        return QStringLiteral("constraint ") + name;
    switch (Def.Kind) {
    case ckForeign: return QStringLiteral("foreign key ") + name;
    case ckCheck: return QStringLiteral("check ") + name;
    default: return QStringLiteral("index ") + name;
    }
}

QStringList BuildConstDropScript(const TConstDef& Def, const QString& SchemaPrefix, int DBVerEx, bool MariaDB)
{
    return {AlterHead(Def, SchemaPrefix) + QStringLiteral(" drop ") + ConstDropClause(Def, DBVerEx, MariaDB),
            QStringLiteral(";")};
}

QStringList BuildConstEnforceScript(const TConstDef& Def, const QString& SchemaPrefix, int DBVerEx)
{
    // Before 8.0.19 there is no ALTER CONSTRAINT, and the empty list tells the caller so.
    if (DBVerEx < 80019)
        return {};
    return {AlterHead(Def, SchemaPrefix) + QStringLiteral(" alter constraint ") + QuoteIdentifierIfNeeded(Def.Name),
            Def.Enforced ? QStringLiteral(" enforced") : QStringLiteral(" not enforced"), QStringLiteral(";")};
}

TConstChange BuildConstChangeScript(const TConstDef& Old, const TConstDef& Def, const QString& SchemaPrefix,
                                    const QString& RefSchemaPrefix, const TConstChangeContext& Context)
{
    TConstChange change;
    // A foreign key that keeps its name is changed in two statements. The first drops fk_a and
    // adds the new definition under TempName; the second drops that one and adds the same
    // definition as fk_a. The old and the new key thus never need the same name within one ALTER
    // TABLE, and the table has a key after each statement.
    if (Old.Kind == ckForeign && Def.Kind == ckForeign && Old.Name == Def.Name) {
        change.TwoSteps = true;
        const QString head = AlterHead(Old, SchemaPrefix);
        const QString name = QuoteIdentifierIfNeeded(Old.Name);
        // A copy of the new definition that differs in its name alone.
        TConstDef meanwhile = Def;
        meanwhile.Name = Context.TempName;
        QString first = head + QStringLiteral(" drop foreign key ") + name;
        // The lists are compared in order, so going from (a, b) to (b, a) counts as a change of
        // columns.
        if (Old.FkColumns != Def.FkColumns) {
            // The index the server made for the old key goes with it; the new columns get one
            // under the key's name unless another index serves them.
            if (Context.OldIndexExists)
                first += QStringLiteral(", drop index ") + name;
            // The index is added in the statement that adds the temporary key. Without it the
            // server would make one of its own, named after the temporary key.
            if (!Context.NewColumnsIndexed)
                first += QStringLiteral(", add index ") + name + QStringLiteral(" (") + QuotedList(Def.FkColumns) + u')';
        }
        // Joining with nothing between is enough, as a foreign key's definition is a single line.
        change.Script = {first + QStringLiteral(", add constraint ") + DefinitionLines(meanwhile, RefSchemaPrefix).join(QString()),
                         QStringLiteral(";"),
                         head + QStringLiteral(" drop foreign key ") + QuoteIdentifierIfNeeded(Context.TempName)
                             + QStringLiteral(", add constraint ") + DefinitionLines(Def, RefSchemaPrefix).join(QString()),
                         QStringLiteral(";")};
        return change;
    }
    // Any other change is one statement, so a definition the server refuses leaves the old
    // constraint in place. The drop clause is built from Old, whose name and kind may differ from
    // the new ones.
    change.Script = {AlterHead(Def, SchemaPrefix),
                     QStringLiteral("drop ") + ConstDropClause(Old, Context.DBVerEx, Context.MariaDB) + QLatin1Char(','),
                     QStringLiteral("add constraint ")};
    const QStringList body = DefinitionLines(Def, RefSchemaPrefix);
    // The first definition line continues "add constraint " and the rest follow as lines of their
    // own. Widening uq from (a) to (a, b) on 8.0.19 gives "alter table t", "drop constraint uq,",
    // "add constraint unique uq", " (a, b)" and ";".
    change.Script.last() += body.value(0);
    change.Script += body.mid(1);
    change.Script.append(QStringLiteral(";"));
    return change;
}

TConstQueries ConstDefinitionQueries(int DBVerEx)
{
    TConstQueries q;
    // Both forms of Head return the same eight columns in the same order, because
    // ReadConstDefinition reads them by position. Foreign and Check stay empty here, since the
    // join already covers them.
    if (DBVerEx >= 80016) {
        // MySQL 8's catalog views stand on the data dictionary: a join reads no other schema.
        q.Head = QStringLiteral(
            "select t.constraint_type, c.check_clause, r.unique_constraint_schema, r.unique_constraint_name,"
            " r.referenced_table_name, r.update_rule, r.delete_rule, t.enforced"
            " from information_schema.table_constraints t left outer join information_schema.referential_constraints r"
            " on t.constraint_schema = r.constraint_schema and t.table_name = r.table_name"
            " and t.constraint_name = r.constraint_name"
            " left outer join information_schema.check_constraints c on t.constraint_schema ="
            " c.constraint_schema and t.constraint_name = c.constraint_name"
            " where t.table_schema = :TABLE_SCHEMA and t.table_name = :TABLE_NAME"
            " and t.constraint_name = :CONSTRAINT_NAME");
    } else {
        // The older catalog opens the tables of every database for a joined view; each view
        // filtered on its own schema and table reads only the one table.
        q.Head = QStringLiteral("select constraint_type, null, null, null, null, null, null, 'YES'"
                                " from information_schema.table_constraints where table_schema = :TABLE_SCHEMA"
                                " and table_name = :TABLE_NAME and constraint_name = :CONSTRAINT_NAME");
        // These five columns match columns 2 to 6 of Head, where ReadConstDefinition copies them
        // in this order.
        q.Foreign = QStringLiteral(
            "select unique_constraint_schema, unique_constraint_name, referenced_table_name, update_rule,"
            " delete_rule from information_schema.referential_constraints where constraint_schema = :S"
            " and table_name = :T and constraint_name = :N");
        q.Check = QStringLiteral("select check_clause, level from information_schema.check_constraints"
                                 " where constraint_schema = :S and table_name = :T and constraint_name = :N");
    }
    // A unique key can have the same name as the foreign key; its rows have no referenced table
    // and are filtered out. The order pairs each column with the one it refers to.
    q.ForeignColumns = QStringLiteral(
        "select column_name, referenced_table_schema, referenced_table_name, referenced_column_name"
        " from information_schema.key_column_usage where constraint_schema = :TABLE_SCHEMA"
        " and table_name = :TABLE_NAME and constraint_name = :CONSTRAINT_NAME"
        " and referenced_table_name is not null order by ordinal_position");
    // A unique or primary key is looked up as the index of the same name. Collation "D" marks a
    // descending column.
    q.KeyColumns = QStringLiteral("select column_name, collation, index_type from information_schema.statistics"
                                  " where table_schema = :TABLE_SCHEMA and table_name = :TABLE_NAME"
                                  " and index_name = :INDEX_NAME order by seq_in_index");
    q.Engine = QStringLiteral("select engine from information_schema.tables where table_schema = :table_schema and "
                              "table_name = :table_name");
    return q;
}

QList<TCatalogQuery> ConstPrefetchQueries(const TConstQueries& Queries)
{
    // Pairs each query with the columns that it filters by besides the schema, in the order of its
    // parameters.
    const QStringList keys{QStringLiteral("table_name"), QStringLiteral("constraint_name")};
    QList<TCatalogQuery> list = {
        {Queries.Head, Queries.Head.contains(QLatin1String(" t.table_name"))
                           ? QStringList{QStringLiteral("t.table_name"), QStringLiteral("t.constraint_name")}
                           : keys},
        {Queries.ForeignColumns, keys},
        {Queries.KeyColumns, QStringList{QStringLiteral("table_name"), QStringLiteral("index_name")}},
        {Queries.Engine, QStringList{QStringLiteral("table_name")}},
    };
    // An empty text means that this server version has no such query.
    if (!Queries.Foreign.isEmpty())
        list.append({Queries.Foreign, keys});
    if (!Queries.Check.isEmpty())
        list.append({Queries.Check, keys});
    return list;
}

TConstDef ConstDefinitionAsEdited(const TConstDef& Def, int DBVer, int DBVerEx, bool TiDB, const QString& Engine,
                                  bool MariaDB, bool LongUniqueHash)
{
    // Works on a copy, so the definition as read stays as it was.
    TConstDef d = Def;
    // The storage choice follows the table's engine; before 8.0 (and on TiDB) it is BTREE.
    if (TiDB || (DBVer < 800 && !MariaDB)) {
        d.Hash = false;
    } else if (!Engine.isNull()) {
        // A null Engine means it is not known, and Hash then stays as read. An engine that allows
        // both types also leaves it alone; one that allows a single type decides it.
        const TIndexStorage storage = IndexStorageFor(Engine, TiDB, LongUniqueHash && d.Kind == ckUnique);
        if (storage != TIndexStorage::Either)
            d.Hash = storage == TIndexStorage::HashOnly;
    }
    // A rule that was not given becomes NO ACTION, which is what the server applies without a
    // clause.
    if (d.Kind == ckForeign) {
        if (d.OnUpdate < 0)
            d.OnUpdate = crNoAction;
        if (d.OnDelete < 0)
            d.OnDelete = crNoAction;
    }
    // 8.0.16 to 8.0.18 know CHECK but not ALTER CONSTRAINT … ENFORCED: the box is not shown there.
    if (d.Kind == ckCheck && !(DBVerEx >= 80019 || DBVerEx < 80016))
        d.Enforced = true;
    return d;
}

std::optional<TConstDef> ReadConstDefinition(db::Connection& Connection, const QString& Schema, const QString& Table,
                                             const QString& Name, int DBVerEx)
{
    // The queries take schema, table and constraint name in this order, whatever their parameters
    // are called.
    const QStringList params = {Schema, Table, Name};
    const TConstQueries queries = ConstDefinitionQueries(DBVerEx);
    std::vector<QStringList> head = ReadWholeCatalogRows(Connection, queries.Head, params);
    QString level;
    if (DBVerEx < 80016) {
        // The older catalog's head has no referential or check columns: their views are read
        // on their own, each filtered on its own schema and table.
        if (!head.empty() && head[0].value(0) == QLatin1String("FOREIGN KEY")) {
            const std::vector<QStringList> r = ReadWholeCatalogRows(Connection, queries.Foreign, params);
            // Columns 0 to 4 go to 2 to 6 of the head row, so the update rule moves from 3 to 5
            // and the delete rule from 4 to 6. The nulls selected in Head hold these places open.
            if (!r.empty())
                for (int i = 0; i < 5; ++i)
                    head[0][2 + i] = r[0].value(i);
        } else if (!head.empty() && head[0].value(0) == QLatin1String("CHECK")
                   && VersionTextIsMariaDB(Connection.serverVersion())) {
            // Asked on MariaDB only, as MySQL before 8.0.16 has no check_constraints view.
            const std::vector<QStringList> c = ReadWholeCatalogRows(Connection, queries.Check, params);
            if (!c.empty()) {
                head[0][1] = c[0].value(0);
                level = c[0].value(1);
            }
        }
    }
    // No row means that the table has no constraint of this name.
    if (head.empty())
        return std::nullopt;
    TConstDef def;
    def.Schema = Schema;
    def.Table = Table;
    def.Name = Name;
    const QString type = head[0].value(0);
    if (type == QLatin1String("CHECK")) {
        def.Kind = ckCheck;
        // MySQL's catalog escapes the quotes in the clause; _utf8mb4\'a\' becomes _utf8mb4'a',
        // which can be sent back as SQL.
        def.CheckClause = head[0].value(1).replace(QStringLiteral("\\'"), QStringLiteral("'"));
        def.Enforced = head[0].value(7) == QLatin1String("YES");
        // The level is read on the older path alone; elsewhere it is empty and this stays false.
        def.ColumnLevel = level.compare(QLatin1String("Column"), Qt::CaseInsensitive) == 0;
    } else if (type == QLatin1String("FOREIGN KEY")) {
        def.Kind = ckForeign;
        def.RefIndex = head[0].value(3);
        def.OnUpdate = ConstRuleIndex(head[0].value(5));
        def.OnDelete = ConstRuleIndex(head[0].value(6));
        // Each row adds one pair, so FkColumns and RefColumns have equal length and belong
        // together by index. The schema and table are the same in every row.
        for (const QStringList& r : ReadWholeCatalogRows(Connection, queries.ForeignColumns, params)) {
            def.FkColumns.append(r.value(0));
            def.RefSchema = r.value(1);
            def.RefTable = r.value(2);
            def.RefColumns.append(r.value(3));
        }
    } else {
        // Whatever is not a check, foreign or unique constraint is taken as the primary key.
        def.Kind = type == QLatin1String("UNIQUE") ? ckUnique : ckPrimary;
        const std::vector<QStringList> cols = ReadWholeCatalogRows(Connection, queries.KeyColumns, params);
        for (const QStringList& r : cols)
            def.Columns.push_back({r.value(0), r.value(1) == QLatin1String("D")});
        // The type is the same for all columns of an index, so the first row is enough; without
        // rows it counts as BTREE.
        def.Hash = !cols.empty() && cols[0].value(2) != QLatin1String("BTREE");
        // What the catalog does not hold of the key is in the server's CREATE TABLE text;
        // without it (a table the account may not show) the storage type is written.
        try {
            const std::vector<QStringList> create = ReadWholeCatalogRows(
                Connection, QStringLiteral("show create table ") + QuoteIdentifier(Schema) + u'.' + QuoteIdentifier(Table));
            // Column 1 of the SHOW CREATE TABLE result is the statement text. When the key is not
            // found in it, the defaults of the definition stay.
            if (!create.empty())
                if (const std::optional<TIndexShownOptions> shown =
                        IndexShownOptions(create.front().value(1), Name, Connection.backslashEscapes())) {
                    def.WriteStorage = shown->Storage;
                    def.KeyOptions = shown->AllButStorage;
                }
        } catch (const db::DatabaseError& e) {
            // A refused statement is tolerated, but a lost connection is passed on so that the
            // caller does not take a half-read key for the whole.
            if (e.isConnectionLost() || !Connection.isOpen())
                throw;
        }
    }
    return def;
}

// Changes the check that belongs to a column. MODIFY COLUMN replaces the whole column definition,
// so the column's line is taken from the server's CREATE TABLE text and only the check in it is
// exchanged. Def.Name is the column's name, as MariaDB names such a check after its column.
QStringList BuildColumnCheckScript(const TConstDef& Def, const QString& SchemaPrefix, const QString& CreateTable,
                                   const QString& Clause, bool BackslashEscapes)
{
    db::detail::LexOptions options;
    // Under ANSI_QUOTES the server writes names in double quotes; with this option they are read
    // as names and not as strings.
    options.ansiQuotes = true;
    options.backslashEscapes = BackslashEscapes;
    for (QString line : CreateTable.split(u'\n')) {
        line = line.trimmed();
        // The comma separates the line from the next one and is not part of the column.
        if (line.endsWith(u','))
            line.chop(1);
        const std::vector<TSqlWord> w = SqlWords(line, options);
        // A column's line begins with its quoted name; a key's or a constraint's with a word.
        if (w.empty() || w[0].Kind != TSqlWord::Name || w[0].Text.compare(Def.Name, Qt::CaseInsensitive) != 0)
            continue;
        // Starts after the column's name and looks for the word check followed by an opening
        // parenthesis.
        for (size_t i = 1; i + 1 < w.size(); ++i) {
            if (!w[i].Is("check") || w[i + 1].Kind != TSqlWord::Symbol || w[i + 1].Text != QLatin1String("("))
                continue;
            // Finds the matching parenthesis: in CHECK (a > (0)) the depth goes 1, 2, 1, 0 and
            // stops at the last one. Words that are not symbols, such as strings, are passed over,
            // so a parenthesis inside them does not count.
            size_t k = i + 1;
            for (int depth = 0; k < w.size(); ++k) {
                if (w[k].Kind != TSqlWord::Symbol)
                    continue;
                if (w[k].Text == QLatin1String("("))
                    ++depth;
                else if (w[k].Text == QLatin1String(")") && --depth == 0)
                    break;
            }
            // The parentheses do not close within the line, so no statement is built from it.
            if (k >= w.size())
                return {};
            QString clause = Clause;
            clause.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            clause.replace(u'\n', u' ');
            // With the clause a > 1, the line "`a` int(11) CHECK (`a` > 0)" gives "modify column
            // `a` int(11) CHECK (a > 1)". An empty clause leaves the check out and so removes it.
            QStringList column = {line.left(w[i].Start).trimmed()};
            if (!TrimWhite(clause).isEmpty())
                column << QStringLiteral("CHECK (") + clause + u')';
            column << line.mid(w[k].End).trimmed();
            // Empty parts would leave stray spaces when joined.
            column.removeAll(QString());
            return {QStringLiteral("alter table ") + SchemaPrefix + QuoteIdentifierIfNeeded(Def.Table)
                        + QStringLiteral(" modify column ") + column.join(u' '),
                    QStringLiteral(";")};
        }
        // The column exists but has no check to replace.
        return {};
    }
    return {};
}

// Looks for an index whose first columns are Columns in the same order, which is what a foreign
// key needs: (a, b, c) serves (a, b), but (b, a) does not. Names are compared without case, and
// the index named Except is not counted.
bool TableHasIndexOn(db::Connection& Connection, const QString& Schema, const QString& Table, const QStringList& Columns,
                     const QString& Except)
{
    // The hash gives the indexes in no fixed order, but each list keeps its columns in order
    // because the rows arrive sorted by seq_in_index.
    QHash<QString, QStringList> indexes;
    for (const QStringList& r : ReadWholeCatalogRows(
             Connection,
             QStringLiteral("select index_name, column_name from information_schema.statistics where table_schema = :S"
                            " and table_name = :T order by index_name, seq_in_index"),
             {Schema, Table}))
        indexes[r.value(0)] << r.value(1);
    for (auto it = indexes.cbegin(); it != indexes.cend(); ++it) {
        // Skipping shorter indexes also keeps the access by position below within bounds.
        if (it.key().compare(Except, Qt::CaseInsensitive) == 0 || it.value().size() < Columns.size())
            continue;
        bool leading = true;
        for (qsizetype i = 0; i < Columns.size() && leading; ++i)
            leading = it.value()[i].compare(Columns[i], Qt::CaseInsensitive) == 0;
        if (leading)
            return true;
    }
    return false;
}

// An index has one row for each of its columns, so a single row is enough to prove that it exists.
bool TableHasIndex(db::Connection& Connection, const QString& Schema, const QString& Table, const QString& Name)
{
    return !ReadWholeCatalogRows(Connection,
                     QStringLiteral("select 1 from information_schema.statistics where table_schema = :S"
                                    " and table_name = :T and index_name = :N limit 1"),
                     {Schema, Table, Name})
                .empty();
}
