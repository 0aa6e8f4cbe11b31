/*
 * Suggests indexes for a parsed statement and builds the SQL that creates, drops, hides or shows
 * an index. AdviseIndexes is the main path: it reads the existing indexes of the statement's
 * tables from information_schema, deals the condition tokens out to tables and OR groups, and
 * compares the resulting candidates with the existing indexes through CoveringIndex. The existing
 * indexes must be read first, because their names and columns decide how a candidate is named and
 * marked. Column lists pass between these steps as one string joined by a comma and a blank, so
 * that joiner has to stay the same throughout.
 */
#include "monitor/indexadvice.h"

#include "core/tabletypes.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "sqltext/vlsqlparse.h"

#include <QMap>
#include <QSet>

#include <algorithm>

#include <memory>

// Takes the name out of a leading backquoted part and drops whatever follows the closing quote:
// `a``b`.x gives a`b. Text that does not start with a backquote comes back unchanged, and without
// a closing quote everything after the first one is taken.
QString ExtractBQuote(const QString& S)
{
    if (!S.startsWith(QLatin1Char('`')))
        return S;
    const qsizetype close = [&S] {
        for (qsizetype i = 1; i < S.size(); ++i) {
            if (S[i] != QLatin1Char('`'))
                continue;
            // Two backquotes in a row are one quote character inside the name, so both are stepped
            // over instead of ending it.
            if (i + 1 < S.size() && S[i + 1] == QLatin1Char('`')) {
                ++i;
                continue;
            }
            return i;
        }
        return S.size();
    }();
    return S.mid(1, close - 1).replace(QLatin1String("``"), QLatin1String("`"));
}

// Brings a parsed name into the form used for comparing. One trailing semicolon is cut off; a
// backquoted name keeps its case, while a bare one is lowered unless UseUpperName is set, so
// Orders; becomes orders and `Orders` becomes Orders.
QString EraseStr(const QString& S)
{
    QString name = S.endsWith(QLatin1Char(';')) ? S.chopped(1) : S;
    if (name.startsWith(QLatin1Char('`')))
        return ExtractBQuote(name);
    return G_Option.UseUpperName ? name : name.toLower();
}

// Items cut as a delimited text is read: at the delimiter and at any blank, a run of blanks
// around one delimiter making one cut.
static QStringList DelimitedItems(const QString& Text, QChar Delimiter)
{
    QStringList items;
    qsizetype i = 0;
    const qsizetype n = Text.size();
    const auto blank = [&Text](qsizetype At) { return Text[At].unicode() <= 0x20; };
    // Leading blanks are skipped first, as they would otherwise yield an empty first item.
    while (i < n && blank(i))
        ++i;
    while (i < n) {
        const qsizetype start = i;
        while (i < n && !blank(i) && Text[i] != Delimiter)
            ++i;
        // The item may be empty when two delimiters follow each other: "a,,b" gives a, an empty
        // item and b. A blank alone also cuts, so "a b" gives two items.
        items << Text.mid(start, i - start);
        while (i < n && blank(i))
            ++i;
        if (i < n && Text[i] == Delimiter) {
            ++i;
            while (i < n && blank(i))
                ++i;
            // A delimiter at the very end still announces an item, so "a," gives a and an empty
            // one.
            if (i == n)
                items << QString();
        }
    }
    return items;
}

// Quotes each item by itself before joining, so that the delimiters stay outside the quotes: with
// a dot, shop.orders is handled as two names and not as one name containing a dot.
QString SplitList(const QString& Text, QChar Delimiter, const QString& Joiner)
{
    QStringList items = DelimitedItems(Text, Delimiter);
    for (QString& item : items)
        item = QuoteIdentifierIfNeeded(item.trimmed());
    return items.join(Joiner);
}

// Returns exactly two items, schema and name, which lets callers index the result without checking
// its size. The schema is empty when there is no dot; otherwise the cut is made at the first one,
// and both halves go through EraseStr.
QStringList SplitQualifiedName(const QString& Name)
{
    const qsizetype dot = Name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {QString(), EraseStr(Name)};
    return {EraseStr(Name.left(dot)), EraseStr(Name.mid(dot + 1))};
}

// Gives one row per index, not per column, because the condition keeps just the part with
// seq_in_index 1. The result has the same column names on all servers, so readers need no version
// checks of their own.
QString IndexStatisticsSQL(int DBVer, int DBVerEx, bool Ignored)
{
    // The expression column is selected from 80013 on. Below that a null stands in for it, and
    // below 800 the visibility column is also replaced, by the form IndexVisibleColumn gives for
    // this server.
    QString visibility = QStringLiteral("is_visible, expression");
    if (DBVerEx < 80013)
        visibility = DBVer >= 800 ? QStringLiteral("is_visible, null as expression")
                                  : IndexVisibleColumn(Ignored ? TIndexVisibility::Ignored : TIndexVisibility::None)
                                        + QStringLiteral(" as is_visible, null as expression");
    return QStringLiteral("select table_schema, table_name, index_schema, index_name, non_unique, index_type, ")
           + visibility
           + QStringLiteral(", case when collation = 'A' then 'ASC' when collation = 'D' then 'DESC' else null end "
                            "as collation from information_schema.statistics where table_schema = :OWNER and "
                            "table_name = :TABLENAME and seq_in_index = 1 order by index_name");
}

// The order by seq_in_index matters: the names are joined as they arrive, and the column order
// decides which lookups an index can serve.
QString IndexColumnsSQL()
{
    return QStringLiteral(
        "select column_name from information_schema.statistics where table_schema = :TABLEOWNER and "
        "table_name = :TABLENAME and index_schema = :OWNER and index_name = :NAME order by seq_in_index");
}

static QString TableSQLText(const QString& TableText)
{
    return SplitList(TableText, QLatin1Char('.'), QStringLiteral("."));
}

static QString ColumnSQLText(const QString& Columns)
{
    return QStringLiteral("(") + SplitList(Columns, QLatin1Char(','), QStringLiteral(",")) + QStringLiteral(")");
}

// Builds the statement without a final semicolon. The table text is quoted part by part, so
// idx_orders, shop.orders and "a, b" give: create index idx_orders on shop.orders(a,b).
QString CreateIndexSQL(const QString& Name, const QString& TableText, const QString& Columns)
{
    return QStringLiteral("create index ") + QuoteIdentifierIfNeeded(Name) + QStringLiteral(" on ")
           + TableSQLText(TableText) + ColumnSQLText(Columns);
}

// The same statement as CreateIndexSQL, cut into lines, with the semicolon as a line of its own.
QStringList CreateIndexLines(const QString& Name, const QString& TableText, const QString& Columns)
{
    return {QStringLiteral("create index ") + QuoteIdentifierIfNeeded(Name),
            QStringLiteral("on ") + TableSQLText(TableText) + ColumnSQLText(Columns), QStringLiteral(";")};
}

// A table text without a dot gets the database put in front, so the statement does not depend on
// the connection's current database: orders in shop becomes shop.orders. A text that has a dot is
// taken as already qualified.
QString DropIndexSQL(const QString& Name, const QString& TableText, const QString& Database)
{
    const QString prefix = TableText.contains(QLatin1Char('.')) ? QString()
                                                                 : QuoteIdentifierIfNeeded(Database) + QLatin1Char('.');
    return QStringLiteral("drop index ") + QuoteIdentifierIfNeeded(Name) + QStringLiteral(" on ") + prefix
           + TableSQLText(TableText);
}

QString IndexVisibilitySQL(const QString& TableText, const QString& Name, bool Visible, TIndexVisibility Form)
{
    return QStringLiteral("alter table ") + TableSQLText(TableText) + QStringLiteral(" alter index ")
           + QuoteIdentifierIfNeeded(Name) + u' ' + AlterIndexVisibility(Form, Visible);
}

static double CostValue(const QString& Text)
{
    return Text.trimmed().toDouble();
}

// Fifteen significant digits hide the rounding noise of a binary subtraction: 0.3 minus 0.1 shows
// as 0.2 and not as 0.19999999999999998.
static QString CostText(double Value)
{
    return QString::number(Value, 'g', 15);
}

// The sign tells the direction of the change from before to after, and the amount is taken from
// the larger value so it is never negative itself: 120.5 and 20.25 give -100.25, the reverse gives
// +100.25.
QString CostDifference(const QString& Before, const QString& After)
{
    const double before = CostValue(Before);
    const double after = CostValue(After);
    if (before > after)
        return QStringLiteral("-") + CostText(before - after);
    if (after > before)
        return QStringLiteral("+") + CostText(after - before);
    return QStringLiteral(" ±0");
}

// Before and After are shown exactly as passed in; they are read as numbers just for the
// difference line. The measure changes the two closing lines about the unit, not the calculation.
QString CostTestResultText(const QString& Before, const QString& After, TCostMeasure Measure)
{
    const bool rows = Measure == TCostMeasure::RowsEstimate;
    return QStringList{QStringLiteral("              【テスト結果】              "), QString(),
                       QStringLiteral("[インデックス作成前]　　") + Before,
                       QStringLiteral("[インデックス作成後]　　") + After, QStringLiteral("-------------------------"),
                       QStringLiteral("[　 　 　結果      　] 　") + CostDifference(Before, After), QString(),
                       rows ? QStringLiteral("※単位：推定読み取り行数　(実行計画の rows と filtered より算出します。")
                            : QStringLiteral("※単位：コスト　(実行計画より算出します。"),
                       rows ? QStringLiteral("行数が少ないほど処理時間は早くなります。)")
                            : QStringLiteral("コストが少ないほど処理時間は早くなります。)")}
        .join(QStringLiteral("\r\n"));
}

// Numbers the tokens by OR group, because columns on different sides of an OR cannot share one
// index lookup. LastGroup returns the highest number, so the groups run from 0 to LastGroup
// inclusive.
QList<TvlNewIndexList> ConditionTokens(const QStringList& Where, int& LastGroup)
{
    QList<TvlNewIndexList> tokens;
    LastGroup = 0;
    for (const QString& token : Where) {
        TvlNewIndexList item;
        if (token.contains(QLatin1Char('.'))) {
            const QStringList parts = SplitQualifiedName(token);
            item.FTableName = parts[0];
            item.FColumnName = parts[1];
        } else {
            item.FColumnName = EraseStr(token);
        }
        // The count goes up before the number is stored, so the OR token itself falls into the
        // group it opens: a, OR, b get 0, 1, 1.
        if (token.compare(QLatin1String("OR"), Qt::CaseInsensitive) == 0)
            ++LastGroup;
        item.FIndexNo = LastGroup;
        tokens << item;
    }
    return tokens;
}

// Makes one candidate per column, each starting at a different column and wrapping round, so that
// every column leads once: a, b, c with Upper 2 give "a, b", "b, c" and "c, a". An empty list
// gives no candidates.
QStringList CyclicCandidates(const QStringList& Columns, int Upper)
{
    QStringList candidates;
    const qsizetype n = Columns.size();
    // The width is at least 1 and at most the number of columns. The upper bound keeps the wrap
    // from repeating a column within one candidate.
    const qsizetype width = std::min<qsizetype>(std::max(Upper, 1), n);
    for (qsizetype s = 0; s < n; ++s) {
        QStringList columns;
        for (qsizetype k = 0; k < width; ++k)
            columns << Columns[(s + k) % n];
        candidates << columns.join(QStringLiteral(", "));
    }
    return candidates;
}

namespace {

struct TTableName {
    QString Schema;
    QString Table;
    QString Text;
};

// Schema and table of a parsed table item: a qualified one split, an unqualified one in the
// database of the connection (as given for the existing indexes, made comparable for the
// candidates).
TTableName TableNameOf(const QString& Item, const QString& Database, bool EraseDatabase)
{
    TTableName name;
    if (Item.contains(QLatin1Char('.'))) {
        const QStringList parts = SplitQualifiedName(Item);
        name.Schema = parts[0];
        name.Table = parts[1];
        name.Text = name.Schema + QLatin1Char('.') + name.Table;
    } else {
        // The database name of the connection is not parsed text, so it is put through EraseStr
        // just when the caller asks for the comparable form.
        name.Schema = EraseDatabase ? EraseStr(Database) : Database;
        name.Table = EraseStr(Item);
        name.Text = name.Table;
    }
    return name;
}

// Binds the values as parameters instead of splicing them into the SQL, so names with quotes need
// no escaping here. The caller owns the returned data set.
std::unique_ptr<db::DataSet> OpenWith(db::Connection& Connection, const QString& SQL,
                                      const QList<QPair<const char*, QString>>& Params)
{
    db::Query query(Connection, SQL);
    for (const auto& [name, value] : Params)
        query.setParam(QString::fromLatin1(name), value);
    return query.open();
}

// Asks the catalog whether the name is there with one of the table types listed for this kind of
// server. AdviseIndexes uses it to pass over items of the statement that cannot be indexed.
bool IsTable(db::Connection& Connection, const TTableName& Name)
{
    return OpenWith(Connection,
                    QStringLiteral("select table_type from information_schema.tables where table_schema = :OWNER and "
                                   "table_name = :NAME and table_type in (")
                        + TableTypesSQL(VersionTextIsMariaDB(Connection.serverVersion())) + u')',
                    {{"OWNER", Name.Schema}, {"NAME", Name.Table}})
               ->recordCount()
           > 0;
}

// Decides whether an unqualified condition column can belong to this table.
bool HasColumn(db::Connection& Connection, const TTableName& Name, const QString& Column)
{
    return OpenWith(Connection,
                    QStringLiteral("select column_name from information_schema.columns where table_schema = :OWNER "
                                   "and table_name = :NAME and column_name = :COLUMN_NAME "),
                    {{"OWNER", Name.Schema}, {"NAME", Name.Table}, {"COLUMN_NAME", Column}})
               ->recordCount()
           > 0;
}

// A missing field and a NULL both come back as an empty string. Callers rely on this: an empty
// sub_part means a whole column, and an empty column_name means an expression part.
QString Text(const db::DataSet& Data, qsizetype Row, const char* Field)
{
    const int f = Data.fieldIndex(QString::fromLatin1(Field));
    return f < 0 || Data.isNull(Row, f) ? QString() : Data.value(Row, f).toString();
}

// What each index of a table serves a lookup with, from the left (index name → columns): its
// whole-column parts up to the first prefix or expression part; the parts of an InnoDB
// secondary index go on with the columns of the table's clustered key it does not hold, as the
// server extends the key. The clustered key is the primary key, else the first unique key of
// whole NOT NULL columns (the server's key order is the catalog's own). HASH, FULLTEXT and
// SPATIAL indexes serve no prefix. Whole: every part is a whole column.
struct TLookupKey {
    QStringList Key;
    bool Whole = true;
};

// Gathers the catalog rows by index, finds the clustered key, then builds each lookup key from the
// left. The rows may arrive in any order within an index, since the parts are sorted by their
// sequence number in the map.
QHash<QString, TLookupKey> ReadLookupKeys(db::Connection& Connection, const TTableName& Name)
{
    const std::unique_ptr<db::DataSet> engine =
        OpenWith(Connection,
                 QStringLiteral("select engine from information_schema.tables where table_schema = :OWNER and "
                                "table_name = :TABLENAME"),
                 {{"OWNER", Name.Schema}, {"TABLENAME", Name.Table}});
    // Without an engine row, or with another engine, no clustered key is looked for and no index
    // is extended.
    const bool innoDB = engine->recordCount() > 0 && Text(*engine, 0, "engine").compare(QLatin1String("InnoDB"), Qt::CaseInsensitive) == 0;
    const std::unique_ptr<db::DataSet> rows =
        OpenWith(Connection,
                 QStringLiteral("select index_name, seq_in_index, column_name, sub_part, nullable, index_type, "
                                "non_unique from information_schema.statistics where table_schema = :OWNER and "
                                "table_name = :TABLENAME"),
                 {{"OWNER", Name.Schema}, {"TABLENAME", Name.Table}});
    struct TKey {
        QString Name;
        QMap<int, QString> Parts;  // seq_in_index → column; empty for a prefix or an expression
        bool Btree = true;
        bool Unique = false;
        bool NotNull = true;
    };
    QList<TKey> keys;
    for (qsizetype r = 0; r < rows->recordCount(); ++r) {
        const QString name = Text(*rows, r, "index_name");
        // A list searched by name keeps the indexes in the order the catalog returned them, which
        // the choice of the clustered key below depends on; a hash would lose it.
        auto key = std::find_if(keys.begin(), keys.end(), [&name](const TKey& K) { return K.Name == name; });
        if (key == keys.end()) {
            keys.append({name, {}, true, false, true});
            // The iterator is fetched anew because the append may have moved the list's storage.
            key = keys.end() - 1;
        }
        const bool whole = Text(*rows, r, "sub_part").isEmpty();
        // A prefix part and an expression part both end up as an empty string, the latter because
        // its column_name is NULL.
        key->Parts.insert(Text(*rows, r, "seq_in_index").toInt(), whole ? Text(*rows, r, "column_name") : QString());
        key->Btree = key->Btree && Text(*rows, r, "index_type").compare(QLatin1String("BTREE"), Qt::CaseInsensitive) == 0;
        key->Unique = Text(*rows, r, "non_unique") == QLatin1String("0");
        // One nullable or prefix part is enough to rule the index out as a clustered key, so the
        // flag can fall but not rise again.
        key->NotNull = key->NotNull && whole && Text(*rows, r, "nullable").isEmpty();
    }
    // The end iterator stands for no clustered key. The search must wait until the list is
    // complete, as a later append could invalidate the iterator.
    auto cluster = keys.end();
    if (innoDB) {
        cluster = std::find_if(keys.begin(), keys.end(), [](const TKey& K) { return K.Name == QLatin1String("PRIMARY"); });
        if (cluster == keys.end())
            cluster = std::find_if(keys.begin(), keys.end(), [](const TKey& K) {
                return K.Unique && K.NotNull && !K.Parts.values().contains(QString());
            });
    }
    QHash<QString, TLookupKey> out;
    for (const TKey& key : keys) {
        QStringList parts;
        if (key.Btree)
            for (const QString& column : key.Parts) {
                // Parts behind a gap are unusable for a lookup from the left: with a, a prefix of
                // b, then c, just a remains.
                if (column.isEmpty())
                    break;
                parts << column;
            }
        // The clustered key's columns follow only if no part was cut off above. An index on a with
        // the primary key id then serves a, id; one that ends in a prefix part is not extended.
        if (key.Btree && cluster != keys.end() && key.Name != cluster->Name && parts.size() == key.Parts.size())
            for (const QString& column : cluster->Parts)
                if (!parts.contains(column, Qt::CaseInsensitive))
                    parts << column;
        out.insert(key.Name, {parts, !key.Parts.values().contains(QString())});
    }
    return out;
}

// The plan's keys that belong to one table of the statement: those the plan puts beside the
// name or alias the statement reads this table by (the first table of the statement that goes by
// it), and, where the plan names no table, those whose schema is the index's.
struct TTableKeys {
    QSet<QString> Named;
    QList<TvlIndexList> Unplaced;
    // A key the plan put beside this table matches by index name alone. An unplaced key could
    // belong to another table, so its schema has to agree as well.
    bool Uses(const QString& IndexSchema, const QString& Index) const
    {
        return Named.contains(Index) || std::any_of(Unplaced.begin(), Unplaced.end(), [&](const TvlIndexList& Key) {
                   return Key.FIndexOwner == IndexSchema && Key.FIndexName == Index;
               });
    }
};

// The common starting point of each table's keys, before those with a table name are handed out.
TTableKeys UnplacedKeys(const QList<TvlIndexList>& Keys)
{
    TTableKeys keys;
    for (const TvlIndexList& key : Keys)
        if (key.FTableName.isEmpty())
            keys.Unplaced << key;
    return keys;
}

// Reads one row per index and then runs a further query for the columns of each. Lookup keys are
// read once for the whole table beforehand and joined on by index name.
QList<TExistingIndex> ReadIndexes(db::Connection& Connection, const TTableName& Name, const TAdviceInput& Input,
                                  const TTableKeys& Keys)
{
    QList<TExistingIndex> indexes;
    const QHash<QString, TLookupKey> lookup = ReadLookupKeys(Connection, Name);
    const std::unique_ptr<db::DataSet> rows =
        OpenWith(Connection, IndexStatisticsSQL(Input.DBVer, Input.DBVerEx, Input.Ignored),
                 {{"OWNER", Name.Schema}, {"TABLENAME", Name.Table}});
    for (qsizetype r = 0; r < rows->recordCount(); ++r) {
        TExistingIndex index;
        index.Name = Text(*rows, r, "index_name");
        index.Schema = Text(*rows, r, "table_schema");
        const QString indexSchema = Text(*rows, r, "index_schema");
        const std::unique_ptr<db::DataSet> columns =
            OpenWith(Connection, IndexColumnsSQL(),
                     {{"TABLEOWNER", index.Schema}, {"TABLENAME", Text(*rows, r, "table_name")},
                      {"OWNER", indexSchema}, {"NAME", index.Name}});
        QStringList names;
        // An expression part has no column name and leaves an empty entry, which keeps the
        // positions of the others visible in the joined text.
        for (qsizetype c = 0; c < columns->recordCount(); ++c)
            names << (columns->isNull(c, 0) ? QString() : columns->value(c, 0).toString());
        index.Columns = names.join(QStringLiteral(", "));
        index.Type = Text(*rows, r, "non_unique") == QLatin1String("0") ? QStringLiteral("UNIQUE INDEX")
                                                                       : QStringLiteral("NONUNIQUE INDEX");
        const bool used = Keys.Uses(indexSchema, index.Name);
        index.Used = used ? QStringLiteral("使用") : QStringLiteral("未使用");
        // Anything but NO counts as visible, so an index whose visibility comes back empty is not
        // treated as hidden.
        index.Visible = Text(*rows, r, "is_visible") != QLatin1String("NO");
        index.LookupKey = lookup.value(index.Name).Key;
        index.WholeColumns = lookup.value(index.Name).Whole;
        indexes << index;
    }
    return indexes;
}

}  // namespace

// Looks for an exact match among all indexes first, then for one whose lookup key begins with the
// wanted columns, so an exact index wins over an earlier, longer one. The result points into
// Indexes and holds as long as that list is unchanged; null means nothing covers the columns.
const TExistingIndex* CoveringIndex(const QList<TExistingIndex>& Indexes, const QString& Columns)
{
    // An invisible (MariaDB: ignored) index serves nothing: the optimizer may not read it.
    for (const TExistingIndex& index : Indexes)
        if (index.Visible && index.WholeColumns && index.Columns.compare(Columns, Qt::CaseInsensitive) == 0)
            return &index;
    // Order counts here: for "a, b" a key of a, b, c covers, while b, a does not.
    const QStringList wanted = Columns.split(QStringLiteral(", "));
    for (const TExistingIndex& index : Indexes) {
        // A key shorter than the wanted list cannot cover it, and this check also keeps the index
        // k below within range.
        if (!index.Visible || index.LookupKey.size() < wanted.size())
            continue;
        bool covers = true;
        for (qsizetype k = 0; k < wanted.size() && covers; ++k)
            covers = index.LookupKey[k].compare(wanted[k], Qt::CaseInsensitive) == 0;
        if (covers)
            return &index;
    }
    return nullptr;
}

// There is no statement here to match plan names with, so the usage mark rests on the keys for
// which the plan names no table.
QList<TExistingIndex> ReadTableIndexes(db::Connection& Connection, const QString& Schema, const QString& Table,
                                       const TAdviceInput& Input)
{
    return ReadIndexes(Connection, {Schema, Table, Table}, Input, UnplacedKeys(Input.Keys));
}

// Works in two passes over the tables, first existing indexes, then candidates. Input.Tables is
// dereferenced at once and must not be null.
TIndexAdvice AdviseIndexes(db::Connection& Connection, const TAdviceInput& Input)
{
    TIndexAdvice advice;
    const TvlParseList& tables = *Input.Tables;
    // The names of either tree's indexes and candidates: a candidate's name is not one of them.
    QSet<QString> taken;
    // The plan names each table as the statement reads it: by its alias, else by its name.
    const auto readBy = [&tables](int I) {
        const QString alias = EraseStr(tables.Alias(I));
        return alias.isEmpty() ? SplitQualifiedName(tables.ObjectName(I)).last() : alias;
    };
    // One entry per table of the statement, at the same position, so keys[i] goes with
    // ObjectName(i).
    QList<TTableKeys> keys(tables.Count(), UnplacedKeys(Input.Keys));
    for (const TvlIndexList& key : Input.Keys)
        for (int i = 0; i < tables.Count() && !key.FTableName.isEmpty(); ++i)
            if (readBy(i).compare(key.FTableName, Qt::CaseInsensitive) == 0) {
                keys[i].Named.insert(key.FIndexName);
                // The key goes to the first table read by that name. In "orders o, items i", a key
                // the plan places at o is entered for position 0 alone.
                break;
            }
    for (int i = 0; i < tables.Count(); ++i) {
        const TTableName name = TableNameOf(tables.ObjectName(i), Input.Database, false);
        if (!IsTable(Connection, name))
            continue;
        // A table that appears twice in the statement is listed twice, as its two readings can use
        // different indexes.
        TAdviceTable table{name.Text, ReadIndexes(Connection, name, Input, keys[i])};
        for (const TExistingIndex& index : table.Indexes)
            taken.insert(index.Name);
        advice.Existing << table;
    }

    int lastGroup = 0;
    // The token list is shared by all tables below, and each match is recorded in it, so the order
    // of the tables affects the outcome.
    QList<TvlNewIndexList> tokens = ConditionTokens(Input.Where, lastGroup);
    for (int i = 0; i < tables.Count(); ++i) {
        const TTableName name = TableNameOf(tables.ObjectName(i), Input.Database, true);
        const QString alias = EraseStr(tables.Alias(i));
        if (!IsTable(Connection, name))
            continue;
        for (int group = 0; group <= lastGroup; ++group) {
            QStringList columns;
            for (TvlNewIndexList& token : tokens) {
                // A token already claimed is not offered again. An unqualified column that exists
                // in two tables therefore goes to the one that comes first in the statement.
                if (token.FIndexNo != group || token.FFind)
                    continue;
                // An unqualified column is checked against the catalog. A qualified one has to
                // name the alias if the table has one, because SQL then no longer accepts the
                // table's own name as qualifier.
                const bool match = token.FTableName.isEmpty()
                                       ? HasColumn(Connection, name, token.FColumnName)
                                       : token.FTableName == (alias.isEmpty() ? name.Table : alias);
                if (!match)
                    continue;
                token.FFind = true;
                // A column used twice in a group, as in a > 1 and a < 9, enters the index once.
                // The token still counts as claimed.
                if (!token.FColumnName.trimmed().isEmpty()
                    && !columns.contains(token.FColumnName, Qt::CaseInsensitive))
                    columns << token.FColumnName;
            }
            if (columns.isEmpty())
                continue;
            // Groups and repeated tables with the same text share one entry, so their candidates
            // are collected under a single heading.
            auto root = std::find_if(advice.Candidates.begin(), advice.Candidates.end(),
                                     [&name](const TCandidateTable& T) { return T.Text == name.Text; });
            if (root == advice.Candidates.end()) {
                advice.Candidates << TCandidateTable{name.Text, {}};
                // Fetched again after the append, which may have moved the elements. Nothing is
                // appended to advice.Candidates while root is in use afterwards.
                root = advice.Candidates.end() - 1;
            }
            // Only the first existing-index table of this name is compared with.
            const auto existing = std::find_if(advice.Existing.begin(), advice.Existing.end(), [&name](const TAdviceTable& T) {
                return T.Text.compare(name.Text, Qt::CaseInsensitive) == 0;
            });
            for (const QString& candidateColumns : CyclicCandidates(columns, Input.ColCount)) {
                TCandidateIndex candidate;
                candidate.Name = QStringLiteral("idx_") + name.Table;
                // The first name has no number and the next one starts at 2: idx_orders,
                // idx_orders2, idx_orders3.
                for (int n = 2; taken.contains(candidate.Name); ++n)
                    candidate.Name = QStringLiteral("idx_") + name.Table + QString::number(n);
                candidate.Type = QStringLiteral("NONUNIQUE INDEX");
                candidate.Columns = candidateColumns;
                candidate.Status = QStringLiteral("未作成");
                if (existing != advice.Existing.end())
                    if (const TExistingIndex* index = CoveringIndex(existing->Indexes, candidate.Columns)) {
                        // When an existing index already covers the columns, its name and type
                        // replace the proposed ones, while Columns keeps the candidate's own list.
                        candidate.Name = index->Name;
                        candidate.Type = index->Type;
                        candidate.Status = QStringLiteral("作成済");
                    }
                // Reserves the name at once, so the next candidate gets a different one even
                // though neither index exists yet.
                taken.insert(candidate.Name);
                root->Candidates << candidate;
            }
        }
    }
    return advice;
}
