#include "sqlexec/vlsqlbld.h"

#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "db/sqllexer.h"
#include "sqltext/vlformat.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

const QString kCannotShow = QStringLiteral("この SQL は、SQLビルダ上に表示する事は出来ません。");
const QString kAscending = QStringLiteral("昇順");
const QString kDescending = QStringLiteral("降順");
const QString kGroupBy = QStringLiteral("group by");
const QString kHaving = QStringLiteral("having");

bool IsNull(const QString& Cell)
{
    return TrimWhite(Cell).isEmpty();
}

bool IsSelectKind(TvlSQLType Kind)
{
    return Kind == sqltSelect || Kind == sqltCreateView;
}

bool SameText(const QString& A, const QString& B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

QString OneLine(QString S)
{
    return TrimWhite(S.replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
}

// Splits "x.y" at the first dot outside backticks; false when there is none.
bool SplitAtDot(const QString& Name, QString& Left, QString& Right)
{
    bool quoted = false;
    for (qsizetype i = 0; i < Name.size(); ++i) {
        if (Name[i] == u'`')
            quoted = !quoted;
        else if (Name[i] == u'.' && !quoted) {
            Left = Name.left(i);
            Right = Name.mid(i + 1);
            return true;
        }
    }
    return false;
}

bool IsDerived(const QString& Name)
{
    return Name.startsWith(u'(') && Name.endsWith(u')');
}

const char* const kConnectOperators[] = {" = ", " > ", " >= ", " < ", " <= ", " != "};

int ComparisonType(const QString& O)
{
    static const QStringList ops = {QStringLiteral("="), QStringLiteral(">"), QStringLiteral(">="),
                                    QStringLiteral("<"), QStringLiteral("<="), QStringLiteral("!="),
                                    QStringLiteral("<>")};
    const int i = int(ops.indexOf(O));
    return i == 6 ? int(ctNE) : i;
}

bool IsConditionOperator(const QString& O)
{
    static const QStringList ops = {QStringLiteral("="),  QStringLiteral(">"),  QStringLiteral(">="),
                                    QStringLiteral("<"),  QStringLiteral("<="), QStringLiteral("!="),
                                    QStringLiteral("<>"), QStringLiteral("IS"), QStringLiteral("IN"),
                                    QStringLiteral("LIKE"), QStringLiteral("BETWEEN")};
    return ops.contains(O, Qt::CaseInsensitive);
}

// A select item written as aggregate(expression): the expression and the aggregate, the
// parenthesis after the aggregate closing at the item's end.
bool SplitAggregate(const QString& Item, QString& Expression, QString& Aggregate)
{
    const QStringList& groups = TvlSQLDesign::PickGroupType();
    for (qsizetype g = 3; g < groups.size(); ++g) {
        const QString head = groups[g] + u'(';
        if (!Item.startsWith(head, Qt::CaseInsensitive) || !Item.endsWith(u')'))
            continue;
        int depth = 0;
        QChar quote;
        qsizetype close = -1;
        for (qsizetype i = head.size() - 1; i < Item.size() && close < 0; ++i) {
            const QChar c = Item[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == u'\'' || c == u'"' || c == u'`') {
                quote = c;
            } else if (c == u'(') {
                ++depth;
            } else if (c == u')' && --depth == 0) {
                close = i;
            }
        }
        if (close != Item.size() - 1)
            return false;
        Expression = TrimWhite(Item.mid(head.size(), close - head.size()));
        Aggregate = groups[g];
        return true;
    }
    return false;
}

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}

// Whether the statement has a LIMIT clause of its own (outside parentheses, quotes and
// comments): the design has no place for one, and a design written back would drop it.
bool HasLimitClause(const QString& S)
{
    int depth = 0;
    for (qsizetype i = 0; i < S.size();) {
        if (const qsizetype skipped = db::detail::skipQuotedOrComment(S, i); skipped != i) {
            i = skipped;
            continue;
        }
        const QChar c = S[i];
        if (c == u'(' || c == u')') {
            depth += c == u'(' ? 1 : -1;
            ++i;
            continue;
        }
        if (!db::detail::isWordChar(c.unicode())) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < S.size() && db::detail::isWordChar(S[end].unicode()))
            ++end;
        if (depth == 0 && QStringView(S).mid(i, end - i).compare(QLatin1String("LIMIT"), Qt::CaseInsensitive) == 0)
            return true;
        i = end;
    }
    return false;
}

// An outer or inner JOIN of the FROM clause: the index of its table among the FROM items, and
// its ON condition.
struct TFromJoin {
    int Item = 0;
    TvlSQLBuildJoinType Join = jtInner;
    QString Condition;
};

// The parser reads a FROM clause as a comma list; a statement written with JOIN … ON (which
// is how outer joins are written) is given to it with its FROM items as such a list and the ON
// conditions taken out, to be read as join lines of their own. Text with NATURAL or USING joins
// is left as it stands.
QString TakeFromJoins(const QString& S, int& ItemCount, std::vector<TFromJoin>& Joins)
{
    struct Word {
        qsizetype Begin;
        qsizetype End;
        QString Upper;
    };
    std::vector<Word> words;
    int depth = 0;
    const qsizetype n = S.size();
    for (qsizetype p = 0; p < n;) {
        const QChar c = S[p];
        if (c == u'\'' || c == u'"' || c == u'`') {
            qsizetype q = p + 1;
            while (q < n && S[q] != c) {
                if (c != u'`' && S[q] == u'\\')
                    ++q;
                ++q;
            }
            p = q + 1;
        } else if (c == u'(') {
            ++depth;
            ++p;
        } else if (c == u')') {
            --depth;
            ++p;
        } else if (c == u',' && depth == 0) {
            words.push_back({p, p + 1, QStringLiteral(",")});
            ++p;
        } else if (IsWordChar(c)) {
            qsizetype q = p;
            while (q < n && IsWordChar(S[q]))
                ++q;
            if (depth == 0)
                words.push_back({p, q, S.mid(p, q - p).toUpper()});
            p = q;
        } else {
            ++p;
        }
    }
    if (words.empty() || (words[0].Upper != u"SELECT" && words[0].Upper != u"CREATE"))
        return S;
    size_t from = 0;
    while (from < words.size() && words[from].Upper != u"FROM")
        ++from;
    if (from == words.size())
        return S;
    static const QStringList ends = {"WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "UNION", "FOR",
                                     "WINDOW", "INTO", "PROCEDURE", "LOCK"};
    size_t end = from + 1;
    bool hasJoin = false;
    for (; end < words.size() && !ends.contains(words[end].Upper); ++end) {
        if (words[end].Upper == u"NATURAL" || words[end].Upper == u"USING")
            return S;
        hasJoin = hasJoin || words[end].Upper == u"JOIN" || words[end].Upper == u"STRAIGHT_JOIN";
    }
    if (!hasJoin)
        return S;
    const qsizetype spanEnd = end < words.size() ? words[end].Begin : n;

    struct Item {
        qsizetype Begin;
        qsizetype End = -1;
        qsizetype ConditionBegin = -1;
        TvlSQLBuildJoinType Join = jtInner;
        bool Joined = false;
    };
    std::vector<Item> items{{words[from].End}};
    auto close = [&](qsizetype at) {
        if (items.back().End < 0)
            items.back().End = at;
    };
    auto conditionEnd = [&](const Item& item, qsizetype next) { return item.ConditionBegin < 0 ? -1 : next; };
    std::vector<qsizetype> conditionEnds;
    for (size_t k = from + 1; k < end; ++k) {
        const QString& w = words[k].Upper;
        auto at = [&](size_t i, const char* word) { return i < end && words[i].Upper == QLatin1String(word); };
        size_t joinWord = 0;
        TvlSQLBuildJoinType join = jtInner;
        if (w == u"," ) {
            joinWord = k;
        } else if ((w == u"LEFT" || w == u"RIGHT") && (at(k + 1, "JOIN") || (at(k + 1, "OUTER") && at(k + 2, "JOIN")))) {
            join = w == u"LEFT" ? jtLeftOuter : jtRightOuter;
            joinWord = at(k + 1, "JOIN") ? k + 1 : k + 2;
        } else if ((w == u"INNER" || w == u"CROSS") && at(k + 1, "JOIN")) {
            joinWord = k + 1;
        } else if (w == u"JOIN" || w == u"STRAIGHT_JOIN") {
            joinWord = k;
        } else if (w == u"ON" && items.back().Joined && items.back().ConditionBegin < 0) {
            close(words[k].Begin);
            items.back().ConditionBegin = words[k].End;
            continue;
        } else {
            continue;
        }
        close(words[k].Begin);
        conditionEnds.push_back(conditionEnd(items.back(), words[k].Begin));
        items.push_back({words[joinWord].End});
        items.back().Join = join;
        items.back().Joined = w != u",";
        k = joinWord;
    }
    close(spanEnd);
    conditionEnds.push_back(conditionEnd(items.back(), spanEnd));

    QStringList factors;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        factors << TrimWhite(S.mid(item.Begin, item.End - item.Begin));
        if (item.ConditionBegin >= 0)
            Joins.push_back({int(i), item.Join, TrimWhite(S.mid(item.ConditionBegin, conditionEnds[i] - item.ConditionBegin))});
    }
    ItemCount = int(factors.size());
    return S.left(words[from].End) + u' ' + factors.join(QStringLiteral(", ")) + u' ' + S.mid(spanEnd);
}

// "t as" (the parser leaves the AS of "t as x" with the table) loses its AS.
QString WithoutAs(const QString& Name)
{
    static const QRegularExpression as(QStringLiteral("\\s+as$"), QRegularExpression::CaseInsensitiveOption);
    if (Name.endsWith(u'`'))
        return Name;
    QString r = Name;
    r.remove(as);
    return r;
}

// Old + "." replaced by New + "." wherever it starts a reference (not inside a longer name).
QString RenamePrefix(const QString& Text, const QString& Old, const QString& New)
{
    const QString from = Old + u'.';
    QString r;
    qsizetype p = 0;
    while (true) {
        const qsizetype i = Text.indexOf(from, p, Qt::CaseInsensitive);
        if (i < 0)
            break;
        const QChar before = i > 0 ? Text[i - 1] : QChar(u' ');
        r += Text.mid(p, i - p);
        if (IsWordChar(before) || before == u'`' || before == u'.')
            r += Text.mid(i, from.size());
        else
            r += New + u'.';
        p = i + from.size();
    }
    return r + Text.mid(p);
}

}  // namespace

int TvlSQLBuildTable::IndexOfItem(const QString& Name) const
{
    for (size_t i = 0; i < Items.size(); ++i) {
        if (SameText(Items[i].Name, Name))
            return int(i);
    }
    return -1;
}

// Sets the in-step flag for one synchronisation and clears it however the step ends.
class TvlSQLDesign::Guard {
public:
    explicit Guard(TvlSQLDesign& Design) : FDesign(Design) { FDesign.FSQLDesign = true; }
    ~Guard() { FDesign.FSQLDesign = false; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    TvlSQLDesign& FDesign;
};

TvlSQLDesign::TvlSQLDesign()
{
    ClearGrid();
    Snapshot();
}

const QStringList& TvlSQLDesign::PickSortType()
{
    static const QStringList list = {QString(), kAscending, kDescending};
    return list;
}

const QStringList& TvlSQLDesign::PickGroupType()
{
    static const QStringList list = {QString(), kGroupBy, kHaving, "avg", "count", "max", "median", "min",
                                     "stddev", "stddev_pop", "stddev_samp", "sum", "var_pop", "var_samp",
                                     "variance"};
    return list;
}

bool TvlSQLDesign::CellUsed(TvlSQLType Kind, int Column)
{
    switch (Column) {
    case gcExpression:
        return true;
    case gcAlias:
        return Kind != sqltDelete;
    case gcCondition:
        return Kind != sqltInsert;
    default:
        return IsSelectKind(Kind);
    }
}

void TvlSQLDesign::SetSQLType(TvlSQLType Value)
{
    if (Value == FSQLType)
        return;
    FSQLType = Value;
    if (FSQLDesign)
        return;
    Guard guard(*this);
    Clear();
    ClearGrid();
    FSaveSQL.clear();
    WriteEditor(QString());
}

void TvlSQLDesign::Clear()
{
    FConnects.clear();
    FTables.clear();
}

void TvlSQLDesign::ClearGrid()
{
    FRows.assign(1, TvlSQLBuildRow());
}

void TvlSQLDesign::AppendEntryRow()
{
    FRows.push_back(TvlSQLBuildRow());
}

void TvlSQLDesign::WriteEditor(const QString& Text)
{
    if (FSQLWriter)
        FSQLWriter(Text);
}

QString TvlSQLDesign::NextFreeAlias() const
{
    QString candidate = QStringLiteral("a");
    auto used = [&] {
        return std::any_of(FTables.begin(), FTables.end(), [&](const TvlSQLBuildTable& t) { return t.Alias() == candidate; });
    };
    while (used()) {
        if (candidate.endsWith(u'z')) {
            candidate.back() = u'a';
            candidate += u'a';
        } else {
            candidate.back() = QChar(candidate.back().unicode() + 1);
        }
    }
    return candidate;
}

void TvlSQLDesign::Place(TvlSQLBuildTable& Table) const
{
    QRect r = Table.Bounds;
    for (size_t i = 0; i < FTables.size();) {
        if (&FTables[i] == &Table || !FTables[i].Bounds.intersects(r)) {
            ++i;
            continue;
        }
        r.translate(150, 0);
        if (r.left() > FCanvasWidth)
            r.moveTo(16, r.top() + 176);
        i = 0;
    }
    Table.Bounds = r;
}

int TvlSQLDesign::AddTable(const QString& ATableName)
{
    return AddTable(ATableName, IsSelectKind(FSQLType) ? NextFreeAlias() : QString());
}

int TvlSQLDesign::AddTable(const QString& ATableName, const QString& AAlias)
{
    FTables.emplace_back();
    const int index = int(FTables.size()) - 1;
    TvlSQLBuildTable& table = FTables.back();
    table.Bounds = QRect(QPoint(16, 16), FBoxSize);
    Place(table);
    table.AliasText = AAlias;
    table.PrevAliasName = AAlias;
    FillFromCatalog(table, ATableName);
    table.PrevAliasName = table.Alias();
    return index;
}

void TvlSQLDesign::FillFromCatalog(TvlSQLBuildTable& Table, const QString& ATableName)
{
    if (!FDatabase)
        return;
    const QString name = TrimWhite(ATableName);
    const bool star = IsSelectKind(FSQLType);
    if (IsDerived(name)) {
        Table.TableName = name;
        Table.TableSchema.clear();
        if (star)
            Table.Items.push_back({QStringLiteral("*")});
        try {
            // Only the result's columns are wanted: LIMIT 0 keeps the server from sending rows.
            const auto data = FDatabase->openDataSet(QStringLiteral("select * from %1 vlm_derived limit 0").arg(name));
            for (const db::Field& field : data->fields())
                Table.Items.push_back({field.name});
        } catch (const db::DatabaseError&) {
            // A derived table that does not run keeps what it has.
        }
        return;
    }
    QString schema;
    QString table;
    if (SplitAtDot(name, schema, table)) {
        schema = UnquoteIdentifier(TrimWhite(schema));
        table = UnquoteIdentifier(TrimWhite(table));
    } else {
        schema = FDatabase->params().database;
        table = UnquoteIdentifier(name);
    }
    Table.TableName = table;
    Table.TableSchema = schema;
    if (star)
        Table.Items.push_back({QStringLiteral("*")});

    db::Query keys(*FDatabase,
                   QStringLiteral("select column_name from information_schema.key_column_usage  where table_schema = "
                                  ":OWNER and table_name = :NAME and constraint_name = 'PRIMARY'"));
    keys.setParam(QStringLiteral("OWNER"), schema);
    keys.setParam(QStringLiteral("NAME"), table);
    QStringList keyColumns;
    {
        const auto data = keys.open();
        for (qsizetype r = 0; r < data->recordCount(); ++r)
            keyColumns << data->value(r, 0).toString();
    }
    db::Query columns(*FDatabase,
                      QStringLiteral("select column_name from information_schema.columns where table_schema = :OWNER "
                                     "and table_name = :NAME order by ordinal_position"));
    columns.setParam(QStringLiteral("OWNER"), schema);
    columns.setParam(QStringLiteral("NAME"), table);
    const auto data = columns.open();
    for (qsizetype r = 0; r < data->recordCount(); ++r) {
        const QString column = data->value(r, 0).toString();
        Table.Items.push_back({column, keyColumns.contains(column, Qt::CaseInsensitive)});
    }
}

void TvlSQLDesign::DeleteTable(int Index)
{
    const QString prefix = FTables[Index].Alias() + u'.';
    for (int i = int(FConnects.size()) - 1; i >= 0; --i) {
        if (FConnects[i].FromTable == Index || FConnects[i].ToTable == Index)
            FConnects.erase(FConnects.begin() + i);
    }
    FTables.erase(FTables.begin() + Index);
    for (TvlSQLBuildConnect& c : FConnects) {
        c.FromTable -= c.FromTable > Index ? 1 : 0;
        c.ToTable -= c.ToTable > Index ? 1 : 0;
    }
    for (int r = int(FRows.size()) - 1; r >= 0; --r) {
        if (TrimWhite(FRows[r][gcExpression]).startsWith(prefix))
            FRows.erase(FRows.begin() + r);
    }
    DesignToSQL();
}

void TvlSQLDesign::AliasEntered(int Index)
{
    FTables[Index].PrevAliasName = FTables[Index].Alias();
}

void TvlSQLDesign::SetAlias(int Index, const QString& Text)
{
    TvlSQLBuildTable& table = FTables[Index];
    table.AliasText = Text;
    const QString alias = table.Alias();
    const QString previous = table.PrevAliasName;
    table.PrevAliasName = alias;
    if (alias == previous || FSQLDesign || previous.isEmpty())
        return;
    for (TvlSQLBuildRow& row : FRows) {
        row[gcExpression] = RenamePrefix(row[gcExpression], previous, alias);
        row[gcCondition] = RenamePrefix(row[gcCondition], previous, alias);
    }
    DesignToSQL();
}

int TvlSQLDesign::AddConnect(int FromTable, int ToTable, const QString& FromColumn, const QString& ToColumn)
{
    FConnects.push_back({FromTable, ToTable, FromColumn, ToColumn, ctEQ, jtInner});
    return int(FConnects.size()) - 1;
}

void TvlSQLDesign::SetConnect(int Index, TvlSQLBuildConnectType ConnectType, TvlSQLBuildJoinType JoinType)
{
    FConnects[Index].ConnectType = ConnectType;
    FConnects[Index].JoinType = JoinType;
}

void TvlSQLDesign::SetConnectColumns(int Index, const QString& FromColumn, const QString& ToColumn)
{
    FConnects[Index].FromColumn = FromColumn;
    FConnects[Index].ToColumn = ToColumn;
}

void TvlSQLDesign::DeleteConnect(int Index)
{
    FConnects.erase(FConnects.begin() + Index);
}

QString TvlSQLDesign::GetSchema(const TvlSQLBuildTable& Table) const
{
    const QString schema = TrimWhite(Table.TableSchema);
    if (schema.isEmpty() || (FDatabase && Table.TableSchema == FDatabase->params().database))
        return QString();
    return QuoteIdentifierIfNeeded(Table.TableSchema) + u'.';
}

QString TvlSQLDesign::GetRefName(const TvlSQLBuildTable& Table) const
{
    if (IsSelectKind(FSQLType) || !Table.AliasText.isEmpty())
        return Table.Alias() + u'.';
    return QString();
}

QStringList TvlSQLDesign::PickColumns() const
{
    QStringList list;
    for (const TvlSQLBuildTable& table : FTables) {
        for (const TvlSQLBuildItem& item : table.Items)
            list << GetRefName(table) + (item.Name == u"*" ? item.Name : QuoteIdentifierIfNeeded(item.Name));
    }
    return list;
}

void TvlSQLDesign::AddColumns(int Table, const QList<int>& ItemIndexes, bool FromDrop)
{
    if (FSQLDesign && !FromDrop)
        return;
    const TvlSQLBuildTable& table = FTables[Table];
    size_t row = FRows.size() - 1;
    for (int i : ItemIndexes) {
        const QString& item = table.Items[i].Name;
        AppendEntryRow();
        TvlSQLBuildRow& r = FRows[row];
        r[gcExpression] = GetRefName(table) + (item == u"*" ? item : QuoteIdentifierIfNeeded(item));
        r[gcAlias].clear();
        r[gcShow] = IsSelectKind(FSQLType) ? QStringLiteral("1") : QString();
        r[gcSortOrder].clear();
        r[gcCondition].clear();
        if (FromDrop) {
            r[gcSort].clear();
            r[gcGrouping].clear();
        }
        ++row;
    }
    DesignToSQL();
}

void TvlSQLDesign::SetCell(int Row, int Column, const QString& Text)
{
    FRows[Row][Column] = Text;
    if (!IsChanged())
        return;
    if (Column == gcSort && IsNull(Text))
        FRows[Row][gcSortOrder].clear();
    if (Column == gcSortOrder && IsNull(Text))
        FRows[Row][gcSort].clear();
    if (Row == int(FRows.size()) - 1 && (!IsNull(FRows[Row][gcExpression]) || !IsNull(FRows[Row][gcAlias]))) {
        AppendEntryRow();
        if (Column != gcShow && IsSelectKind(FSQLType))
            FRows[Row][gcShow] = QStringLiteral("1");
    }
    DesignToSQL();
    Snapshot();
}

void TvlSQLDesign::InsertRow(int Row)
{
    FRows.insert(FRows.begin() + Row, TvlSQLBuildRow());
}

void TvlSQLDesign::DeleteRow(int Row)
{
    FRows.erase(FRows.begin() + Row);
    if (FRows.empty())
        AppendEntryRow();
}

void TvlSQLDesign::ClearRow(int Row)
{
    FRows[Row] = TvlSQLBuildRow();
}

void TvlSQLDesign::SwapRows(int A, int B)
{
    std::swap(FRows[A], FRows[B]);
}

// ---------------------------------------------------------------------------------------------
// Design to SQL

QString TvlSQLDesign::TableRef(const TvlSQLBuildTable& Table) const
{
    // A derived table is its query in parentheses, never a name to quote.
    QString ref = GetSchema(Table) + (IsDerived(Table.TableName) ? Table.TableName : QuoteIdentifierIfNeeded(Table.TableName));
    if (!Table.AliasText.isEmpty() && Table.AliasText != Table.TableName)
        ref += u' ' + Table.AliasText;
    return ref;
}

QString TvlSQLDesign::ConnectCondition(const TvlSQLBuildConnect& Connect) const
{
    return GetRefName(FTables[Connect.FromTable]) + QuoteIdentifierIfNeeded(Connect.FromColumn)
           + QLatin1String(kConnectOperators[Connect.ConnectType]) + GetRefName(FTables[Connect.ToTable])
           + QuoteIdentifierIfNeeded(Connect.ToColumn);
}

void TvlSQLDesign::FromClause(QStringList& Lines) const
{
    // An outer join belongs to the later of its two boxes, which joins the boxes before it.
    std::vector<std::vector<const TvlSQLBuildConnect*>> joins(FTables.size());
    bool anyJoin = false;
    for (const TvlSQLBuildConnect& c : FConnects) {
        if (c.JoinType != jtInner && c.FromTable != c.ToTable) {
            joins[std::max(c.FromTable, c.ToTable)].push_back(&c);
            anyJoin = true;
        }
    }
    for (size_t i = 0; i < FTables.size(); ++i) {
        const QString ref = TableRef(FTables[i]);
        if (!anyJoin) {
            Lines << QStringLiteral("  ") + ref + (i + 1 < FTables.size() ? QStringLiteral(",") : QString());
        } else if (i == 0) {
            Lines << QStringLiteral("  ") + ref;
        } else if (joins[i].empty()) {
            // A cross join: its conditions stay in WHERE. A comma would bind looser than the
            // joins around it and hide the earlier boxes from their ON conditions.
            Lines << QStringLiteral("  join ") + ref;
        } else {
            const TvlSQLBuildConnect& first = *joins[i].front();
            const bool laterIsOptional = (int(i) == first.ToTable) == (first.JoinType == jtLeftOuter);
            QStringList conditions;
            for (const TvlSQLBuildConnect* c : joins[i])
                conditions << ConnectCondition(*c);
            Lines << QStringLiteral("  ") + (laterIsOptional ? QStringLiteral("left join ") : QStringLiteral("right join "))
                         + ref + QStringLiteral(" on ") + conditions.join(QStringLiteral(" and "));
        }
    }
}

QString TvlSQLDesign::BuildSQL()
{
    QStringList lines;
    const bool select = IsSelectKind(FSQLType);
    const bool anyBox = !FTables.empty();
    auto dropLastComma = [&lines](qsizetype from) {
        if (lines.size() > from && lines.back().endsWith(u','))
            lines.back().chop(1);
    };

    if (FSQLType == sqltCreateView)
        lines << QStringLiteral("create view ") + FViewName + QStringLiteral(" as ");
    if (select) {
        if (anyBox)
            lines << QStringLiteral("select");
        const qsizetype first = lines.size();
        for (const TvlSQLBuildRow& r : FRows) {
            if ((IsNull(r[gcExpression]) && IsNull(r[gcAlias])) || r[gcShow] != u"1")
                continue;
            const QString& group = r[gcGrouping];
            QString item = IsNull(group) || group == kGroupBy || group == kHaving
                               ? r[gcExpression]
                               : group + u'(' + r[gcExpression] + u')';
            if (!IsNull(r[gcAlias]))
                item += u' ' + r[gcAlias];
            if (lines.isEmpty())
                lines << QStringLiteral("select");
            lines << QStringLiteral("  ") + item + u',';
        }
        dropLastComma(first);
        if (anyBox) {
            lines << QStringLiteral("from");
            FromClause(lines);
        }
    }

    if (FSQLType == sqltInsert) {
        if (anyBox)
            lines << QStringLiteral("insert into ") + TableRef(FTables.front());
        QString columns;
        QString values;
        for (const TvlSQLBuildRow& r : FRows) {
            if (IsNull(r[gcAlias]))
                continue;
            if (!columns.isEmpty()) {
                columns += QStringLiteral(", ");
                values += QStringLiteral(", ");
            }
            columns += r[gcExpression];
            values += r[gcAlias];
        }
        if (!columns.isEmpty())
            lines << QStringLiteral("  (") + columns + u')';
        if (!values.isEmpty())
            lines << QStringLiteral("  values(") + values + u')';
    }
    if (FSQLType == sqltUpdate) {
        if (anyBox)
            lines << QStringLiteral("update ") + TableRef(FTables.front()) + QStringLiteral(" set");
        const qsizetype first = lines.size();
        for (const TvlSQLBuildRow& r : FRows) {
            if (!IsNull(r[gcExpression]) && !IsNull(r[gcAlias]))
                lines << QStringLiteral("  ") + r[gcExpression] + QStringLiteral(" = ") + r[gcAlias] + u',';
        }
        dropLastComma(first);
    }
    if (FSQLType == sqltDelete && anyBox)
        lines << QStringLiteral("delete from ") + TableRef(FTables.front());

    if (FSQLType != sqltInsert) {
        bool where = false;
        auto whereLine = [&](const QString& line) {
            if (!where)
                lines << QStringLiteral("where");
            where = true;
            lines << line + QStringLiteral(" and ");
        };
        for (const TvlSQLBuildConnect& c : FConnects) {
            // Outer joins of a SELECT are written in FROM; the other statements name one table,
            // so their lines can only be plain conditions.
            const bool outer = c.JoinType != jtInner && c.FromTable != c.ToTable;
            if (outer && select)
                continue;
            whereLine(QStringLiteral("  ") + ConnectCondition(c));
        }
        for (const TvlSQLBuildRow& r : FRows) {
            if (!IsNull(r[gcCondition]) && r[gcGrouping] != kGroupBy && r[gcGrouping] != kHaving)
                whereLine(QStringLiteral("  ") + r[gcExpression] + u' ' + r[gcCondition]);
        }
        if (where)
            lines.back().chop(5);
    }
    if (select) {
        QStringList groups;
        for (const TvlSQLBuildRow& r : FRows) {
            if (!IsNull(r[gcExpression]) && r[gcGrouping] == kGroupBy)
                groups << r[gcExpression];
        }
        if (!groups.isEmpty())
            lines << QStringLiteral("group by ") + groups.join(u',');
    }
    if (FSQLType != sqltInsert) {
        bool having = false;
        for (const TvlSQLBuildRow& r : FRows) {
            if (IsNull(r[gcCondition]) || (r[gcGrouping] != kGroupBy && r[gcGrouping] != kHaving))
                continue;
            if (!having)
                lines << kHaving;
            having = true;
            lines << QStringLiteral("  ") + r[gcExpression] + u' ' + r[gcCondition] + QStringLiteral(" and ");
        }
        if (having)
            lines.back().chop(5);
    }
    if (select)
        OrderByClause(lines);
    return lines.join(QStringLiteral("\r\n"));
}

// Numbers the sorted rows anew in the grid as it writes them.
void TvlSQLDesign::OrderByClause(QStringList& Lines)
{
    struct Key {
        qint64 Number;
        size_t Row;
    };
    std::vector<Key> keys;
    for (size_t i = 0; i < FRows.size(); ++i) {
        TvlSQLBuildRow& r = FRows[i];
        if ((IsNull(r[gcExpression]) && IsNull(r[gcAlias])) || (IsNull(r[gcSortOrder]) && IsNull(r[gcSort])))
            continue;
        QString digits;
        for (QChar c : TrimWhite(r[gcSortOrder])) {
            if (c >= u'0' && c <= u'9')
                digits += c;
        }
        if (!digits.isEmpty() || !IsNull(r[gcSort])) {
            bool ok = false;
            const qint64 number = digits.toLongLong(&ok);
            // Rows without a usable position come after every numbered one.
            keys.push_back({ok ? number : std::numeric_limits<qint64>::max(), i});
        }
        r[gcSortOrder].clear();
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.Number < b.Number; });
    QStringList items;
    for (size_t k = 0; k < keys.size(); ++k) {
        TvlSQLBuildRow& r = FRows[keys[k].Row];
        QString item = IsNull(r[gcAlias]) ? r[gcExpression] : r[gcAlias];
        if (r[gcSort] == kDescending)
            item += QStringLiteral(" desc");
        if (IsNull(r[gcSort]))
            r[gcSort] = kAscending;
        r[gcSortOrder] = QString::number(k + 1);
        items << item;
    }
    if (!items.isEmpty())
        Lines << QStringLiteral("order by ") + items.join(u',');
}

bool TvlSQLDesign::DesignToSQL()
{
    if (FSQLDesign)
        return false;
    Guard guard(*this);
    struct Finish {
        TvlSQLDesign& D;
        ~Finish() { D.Snapshot(); }
    } finish{*this};
    const QString text = FormatSQL(BuildSQL());
    FSaveSQL = text;
    WriteEditor(text);
    return true;
}

// ---------------------------------------------------------------------------------------------
// SQL to design

int TvlSQLDesign::FindBox(const QString& Alias, const QString& Column) const
{
    for (int i = int(FTables.size()) - 1; i >= 0; --i) {
        if ((Alias.isEmpty() || SameText(FTables[i].Alias(), Alias)) && FTables[i].IndexOfItem(Column) >= 0)
            return i;
    }
    return -1;
}

int TvlSQLDesign::FindRow(const QString& Text) const
{
    if (Text.isEmpty())
        return -1;
    for (int column : {int(gcAlias), int(gcExpression)}) {
        for (size_t i = 0; i < FRows.size(); ++i) {
            if (SameText(FRows[i][column], Text))
                return int(i);
        }
    }
    return -1;
}

// A condition without a comparison operator is kept whole as its left side.
static void JoinUnlessOperator(QString& L, QString& O, QString& R)
{
    if (IsConditionOperator(O))
        return;
    L = L + u' ' + O + u' ' + R;
    O.clear();
    R.clear();
}

static void SplitReference(const QString& Text, QString& Alias, QString& Column)
{
    QString left;
    QString right;
    if (SplitAtDot(Text, left, right)) {
        Alias = UnquoteIdentifier(TrimWhite(left));
        Column = UnquoteIdentifier(TrimWhite(right));
    } else {
        Alias.clear();
        Column = UnquoteIdentifier(Text);
    }
}

void TvlSQLDesign::ReadCondition(const QString& L, const QString& O, const QString& R, bool PlusAfterL,
                                 bool PlusAfterR, int OuterTable, TvlSQLBuildJoinType OuterJoin)
{
    QString leftAlias, leftColumn, rightAlias, rightColumn;
    SplitReference(L, leftAlias, leftColumn);
    SplitReference(R, rightAlias, rightColumn);
    const int leftBox = FindBox(leftAlias, leftColumn);
    const int rightBox = FindBox(rightAlias, rightColumn);
    const int comparison = ComparisonType(O);
    if (leftBox >= 0 && rightBox >= 0 && comparison >= 0) {
        TvlSQLBuildJoinType join = PlusAfterL ? jtRightOuter : PlusAfterR ? jtLeftOuter : jtInner;
        if (OuterTable >= 0 && leftBox != rightBox && (leftBox == OuterTable || rightBox == OuterTable)) {
            // LEFT JOIN makes its own table optional, RIGHT JOIN the table it joins.
            const int optional = OuterJoin == jtLeftOuter ? OuterTable : leftBox == OuterTable ? rightBox : leftBox;
            join = optional == rightBox ? jtLeftOuter : jtRightOuter;
        }
        const int index = AddConnect(leftBox, rightBox, leftColumn, rightColumn);
        SetConnect(index, TvlSQLBuildConnectType(comparison), join);
        return;
    }
    QString left = L;
    QString op = O;
    QString right = R;
    JoinUnlessOperator(left, op, right);
    const int row = FindRow(left);
    if (row >= 0 && IsNull(FRows[row][gcCondition])) {
        FRows[row][gcCondition] = OneLine(op + u' ' + right);
        return;
    }
    AddConditionRow(left, op, right, QString());
}

void TvlSQLDesign::ReadHavingCondition(QString L, QString O, QString R)
{
    JoinUnlessOperator(L, O, R);
    const int row = FindRow(L);
    if (row >= 0 && IsNull(FRows[row][gcCondition])
        && (IsNull(FRows[row][gcGrouping]) || FRows[row][gcGrouping] == kGroupBy)) {
        if (IsNull(FRows[row][gcGrouping]))
            FRows[row][gcGrouping] = kHaving;
        FRows[row][gcCondition] = OneLine(O + u' ' + R);
        return;
    }
    AddConditionRow(L, O, R, kHaving);
}

void TvlSQLDesign::AddConditionRow(const QString& L, const QString& O, const QString& R, const QString& Grouping)
{
    TvlSQLBuildRow& entry = FRows.back();
    entry[gcGrouping] = Grouping;
    if (!L.isEmpty() && !O.isEmpty() && !R.isEmpty()) {
        entry[gcExpression] = OneLine(L);
        entry[gcCondition] = OneLine(O + u' ' + R);
    } else {
        entry[gcCondition] = OneLine(L + u' ' + O + u' ' + R);
    }
    AppendEntryRow();
}

// The operand collector of WHERE and HAVING: tokens go into the left operand, the operator
// and the right operand; "and" outside a BETWEEN ends a condition.
struct TvlSQLDesign::ConditionReader {
    bool Where = true;
    QString L, O, R;
    bool PlusAfterL = false;
    bool PlusAfterR = false;

    template <typename Read>
    void Run(QStringList Tokens, Read read)
    {
        Tokens << QStringLiteral("and");
        bool between = false;
        auto reset = [&] {
            L.clear();
            O.clear();
            R.clear();
            PlusAfterL = PlusAfterR = between = false;
        };
        reset();
        for (const QString& token : Tokens) {
            if (SameText(token, QStringLiteral("between"))) {
                between = true;
            } else if (SameText(token, QStringLiteral("and"))) {
                if (!between) {
                    if (!L.isEmpty() || !O.isEmpty() || !R.isEmpty())
                        read(*this);
                    reset();
                    continue;
                }
                between = false;
            }
            const bool plus = Where && token == u"(+)";
            if (L.isEmpty() || (Where && L.endsWith(u'.')))
                L += token;
            else if (O.isEmpty() && plus)
                PlusAfterL = true;
            else if (O.isEmpty())
                O = token;
            else if (R.isEmpty())
                R = token;
            else if (plus)
                PlusAfterR = true;
            else
                R += u' ' + token;
        }
    }
};

QString TvlSQLDesign::SQLToDesign(const QString& EditorText)
{
    if (FSQLDesign || EditorText == FSaveSQL || !FDatabase)
        return QString();
    Guard guard(*this);
    struct Finish {
        TvlSQLDesign& D;
        const QString& Text;
        ~Finish()
        {
            D.FSaveSQL = Text;
            D.Snapshot();
        }
    } finish{*this, EditorText};
    Clear();
    ClearGrid();

    QStringList lines = EditorText.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    StripSQLComments(lines, true);
    if (TrimWhite(lines.join(QString())).isEmpty())
        return QString();
    QString text = lines.join(QStringLiteral("\r\n"));
    text.replace(QChar(0x3000), QChar(u' '));
    FViewName.clear();
    if (HasLimitClause(text))
        return kCannotShow;

    int fromItems = -1;
    std::vector<TFromJoin> joins;
    text = TakeFromJoins(text, fromItems, joins);
    TvlParseList columns, tables, orderBy;
    QStringList where, groupBy, having;
    std::vector<QStringList> joinTokens;
    try {
        SetSQLType(ParseSQL(text, columns, tables, orderBy, where, groupBy, having, kCannotShow, FViewName));
        for (const TFromJoin& join : joins) {
            TvlParseList c, t, o;
            QStringList w, g, h;
            QString view;
            ParseSQL(QStringLiteral("select 1 from t where ") + join.Condition, c, t, o, w, g, h, kCannotShow, view);
            joinTokens.push_back(w);
        }
    } catch (const ESQLParseError& e) {
        Clear();
        ClearGrid();
        return e.Message();
    }

    for (int i = 0; i < tables.Count(); ++i)
        AddTable(WithoutAs(tables.ObjectName(i)), tables.Alias(i));

    const bool select = IsSelectKind(FSQLType);
    FRows.assign(size_t(columns.Count()) + 1, TvlSQLBuildRow());
    for (int i = 0; i < columns.Count(); ++i) {
        TvlSQLBuildRow& r = FRows[i];
        r[gcExpression] = columns.ObjectName(i);
        r[gcAlias] = columns.Alias(i);
        r[gcShow] = select ? QStringLiteral("1") : QString();
        QString expression, aggregate;
        if (select && SplitAggregate(r[gcExpression], expression, aggregate)) {
            r[gcExpression] = expression;
            r[gcGrouping] = aggregate;
        }
    }
    for (const QString& item : groupBy) {
        auto found = std::find_if(FRows.begin(), FRows.end() - 1, [&](const TvlSQLBuildRow& r) {
            return SameText(r[gcExpression], item) && IsNull(r[gcGrouping]);
        });
        if (found != FRows.end() - 1) {
            (*found)[gcGrouping] = kGroupBy;
            continue;
        }
        FRows.back()[gcExpression] = item;
        FRows.back()[gcGrouping] = kGroupBy;
        AppendEntryRow();
    }

    ConditionReader reader;
    const bool joinsMatch = fromItems == tables.Count();
    for (size_t j = 0; j < joins.size(); ++j) {
        const int outer = joinsMatch && joins[j].Join != jtInner ? joins[j].Item : -1;
        reader.Run(joinTokens[j], [&](const ConditionReader& c) {
            ReadCondition(c.L, c.O, c.R, c.PlusAfterL, c.PlusAfterR, outer, joins[j].Join);
        });
    }
    reader.Run(where, [&](const ConditionReader& c) {
        ReadCondition(c.L, c.O, c.R, c.PlusAfterL, c.PlusAfterR, -1, jtInner);
    });
    reader.Where = false;
    reader.Run(having, [&](const ConditionReader& c) { ReadHavingCondition(c.L, c.O, c.R); });

    for (int i = 0; i < orderBy.Count(); ++i) {
        const QString expression = orderBy.ObjectName(i);
        const QString direction = SameText(orderBy.Alias(i), QStringLiteral("desc")) ? kDescending : kAscending;
        const int row = FindRow(expression);
        TvlSQLBuildRow& r = row >= 0 ? FRows[row] : FRows.back();
        if (row < 0)
            r[gcExpression] = expression;
        r[gcSort] = direction;
        r[gcSortOrder] = QString::number(i + 1);
        if (row < 0)
            AppendEntryRow();
    }
    FRows.back() = TvlSQLBuildRow();
    return QString();
}
