#include "sqlexec/explanplan.h"

#include "core/xlsxbook.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <string>

using TJson = nlohmann::ordered_json;

int TPlanNode::Level() const
{
    int level = 0;
    for (const TPlanNode* p = Parent; p; p = p->Parent)
        ++level;
    return level;
}

TPlanNode* TPlanTree::Add(TPlanNode* Parent, const QString& Text)
{
    auto node = std::make_unique<TPlanNode>();
    node->Text = Text;
    node->Parent = Parent;
    TPlanNode* raw = node.get();
    (Parent ? Parent->Children : FRoots).push_back(std::move(node));
    return raw;
}

static void AppendRows(const TPlanNode& Node, int Level, std::vector<TPlanRow>& Rows)
{
    Rows.push_back({Level, Node.Text, Node.SubItems});
    for (const auto& child : Node.Children)
        AppendRows(*child, Level + 1, Rows);
}

std::vector<TPlanRow> TPlanTree::Rows() const
{
    std::vector<TPlanRow> rows;
    for (const auto& root : FRoots)
        AppendRows(*root, 0, rows);
    return rows;
}

// A scalar as the document writes it: strings without their quotes, numbers in their JSON
// form. Objects and arrays have no text of their own.
static QString ValueText(const TJson& Value)
{
    if (Value.is_string())
        return QString::fromStdString(Value.get<std::string>());
    if (Value.is_object() || Value.is_array())
        return QString();
    return QString::fromStdString(Value.dump());
}

enum TColumn { colObject = 0, colCost = 1, colRows = 2 };

static bool IsListMember(const QString& Name)
{
    return Name == QLatin1String("used_columns") || Name == QLatin1String("possible_keys")
           || Name == QLatin1String("used_key_parts") || Name == QLatin1String("ref");
}

static void AddPlanNodes(TPlanTree& Tree, TPlanNode* Node, const TJson& Value, bool ListMode)
{
    if (!Value.is_object() && !Value.is_array())
        return;
    static const QStringList titled = {
        QStringLiteral("select_id"),         QStringLiteral("filtered"),
        QStringLiteral("using_index"),       QStringLiteral("using_join_buffer"),
        QStringLiteral("using_temporary_table"), QStringLiteral("using_filesort"),
        QStringLiteral("key_length"),        QStringLiteral("dependent"),
        QStringLiteral("cacheable"),         QStringLiteral("r_filtered")};
    // MariaDB names a filesort's order as "sort_key".
    static const QStringList objects = {QStringLiteral("attached_condition"), QStringLiteral("key"),
                                        QStringLiteral("sort_key")};
    static const QStringList costs = {QStringLiteral("query_cost"), QStringLiteral("read_cost"),
                                      QStringLiteral("eval_cost"), QStringLiteral("prefix_cost"),
                                      QStringLiteral("sort_cost")};
    // MariaDB's plan has no costs; it writes a table's estimate as "rows" (and, analyzed, the
    // measured "r_rows" beside it), which go into the rows column as MySQL's estimates do.
    static const QStringList rows = {QStringLiteral("rows_examined_per_scan"),
                                     QStringLiteral("rows_produced_per_join"),
                                     QStringLiteral("data_read_per_join"), QStringLiteral("rows"),
                                     QStringLiteral("r_rows")};
    TPlanNode* current = Node;
    QStringList list;
    for (auto it = Value.begin(); it != Value.end(); ++it) {
        const TJson& element = it.value();
        const bool nested = element.is_object() || element.is_array();
        if (ListMode) {
            list << ValueText(element);
            continue;
        }
        if (Value.is_array()) {
            // Array elements get no node: a join's tables hang directly under the array's member.
            if (nested)
                AddPlanNodes(Tree, current, element, false);
            continue;
        }
        const QString name = QString::fromStdString(it.key());
        QString text = ValueText(element);
        if (name == QLatin1String("access_type")) {
            current->Text += QStringLiteral(" (") + text + QStringLiteral(" scan)");
        } else if (name == QLatin1String("table_name")) {
            current->SubItems[colObject] = text;
        } else {
            if (name == QLatin1String("filtered") || name == QLatin1String("r_filtered"))
                text += u'%';
            current = Tree.Add(Node, name);
            if (titled.contains(name))
                current->Text = name + QStringLiteral(" (") + text + u')';
            else if (objects.contains(name))
                current->SubItems[colObject] = text;
            else if (costs.contains(name))
                current->SubItems[colCost] = text;
            else if (rows.contains(name))
                current->SubItems[colRows] = text;
        }
        if (nested)
            AddPlanNodes(Tree, current, element, IsListMember(name));
    }
    if (ListMode && !list.isEmpty() && IsListMember(Node->Text))
        Node->SubItems[colObject] = list.join(QStringLiteral(", "));
}

TPlanTree JsonPlanTree(const QString& Json)
{
    TJson document;
    try {
        document = TJson::parse(Json.toStdString());
    } catch (const TJson::exception& e) {
        throw EPlanError(QString::fromUtf8(e.what()));
    }
    TPlanTree tree;
    if (!document.is_object())
        return tree;
    // The server writes one member, its query block; any further one goes below the one before.
    TPlanNode* previous = nullptr;
    for (auto it = document.begin(); it != document.end(); ++it) {
        previous = tree.Add(previous, QString::fromStdString(it.key()));
        AddPlanNodes(tree, previous, it.value(), false);
    }
    return tree;
}

static TJson ParsePlan(const QString& Json)
{
    try {
        return TJson::parse(Json.toStdString());
    } catch (const TJson::exception& e) {
        throw EPlanError(QString::fromUtf8(e.what()));
    }
}

static void FindQueryCost(const TJson& Value, QString& Cost)
{
    if (Value.is_object()) {
        for (auto it = Value.begin(); it != Value.end(); ++it) {
            if (it.key() == "query_cost") {
                Cost = ValueText(it.value());
                return;
            }
            FindQueryCost(it.value(), Cost);
        }
    } else if (Value.is_array()) {
        for (const TJson& item : Value)
            FindQueryCost(item, Cost);
    }
}

QString ReadQueryCost(const QString& Json)
{
    QString cost = QStringLiteral("0");
    if (Json.isEmpty())
        return cost;
    FindQueryCost(ParsePlan(Json), cost);
    return cost;
}

static double PlanNumber(const TJson& Object, const char* Name, double Default)
{
    const auto it = Object.find(Name);
    return it != Object.end() && it->is_number() ? it->get<double>() : Default;
}

// A join's table: the element's own "table", or the one a join-buffer member wraps (Buffered).
static const TJson* JoinTable(const TJson& Element, bool& Buffered)
{
    Buffered = false;
    if (!Element.is_object())
        return nullptr;
    if (const auto it = Element.find("table"); it != Element.end() && it->is_object())
        return &*it;
    Buffered = true;
    for (const auto& member : Element)
        if (member.is_object())
            if (const auto it = member.find("table"); it != member.end() && it->is_object())
                return &*it;
    return nullptr;
}

static double RowsRead(const TJson& Value)
{
    double total = 0;
    if (Value.is_array()) {
        for (const TJson& item : Value)
            total += RowsRead(item);
        return total;
    }
    if (!Value.is_object())
        return 0;
    for (auto it = Value.begin(); it != Value.end(); ++it) {
        const TJson& member = it.value();
        if (it.key() == "nested_loop" && member.is_array()) {
            // Each table is read once for every row the tables before it let through; a table
            // behind a join buffer is read once for them all.
            double fanout = 1;
            for (const TJson& element : member) {
                bool buffered = false;
                const TJson* table = JoinTable(element, buffered);
                if (!table) {
                    total += RowsRead(element);
                    continue;
                }
                const double rows = PlanNumber(*table, "rows", 0);
                total += (buffered ? 1 : fanout) * rows;
                fanout *= rows * PlanNumber(*table, "filtered", 100) / 100;
                total += RowsRead(*table);
            }
        } else if (it.key() == "table" && member.is_object()) {
            total += PlanNumber(member, "rows", 0) + RowsRead(member);
        } else {
            total += RowsRead(member);
        }
    }
    return total;
}

QString ReadPlanRowsEstimate(const QString& Json)
{
    if (Json.isEmpty())
        return QStringLiteral("0");
    return QString::number(std::round(RowsRead(ParsePlan(Json)) * 100) / 100, 'g', 15);
}

// Table: the table_name of the nearest object around Value that has one (an index merge puts
// its keys in objects of their own below the table's).
static void FindPlanKeys(const TJson& Value, const QString& Database, QList<TvlIndexList>& Keys, QString Table = {})
{
    if (Value.is_object()) {
        if (const auto name = Value.find("table_name"); name != Value.end())
            Table = ValueText(*name);
        for (auto it = Value.begin(); it != Value.end(); ++it) {
            if (it.key() == "key") {
                const QString key = ValueText(it.value());
                const qsizetype dot = key.indexOf(QLatin1Char('.'));
                Keys << (dot >= 0 ? TvlIndexList{key.left(dot), key.mid(dot + 1), Table}
                                  : TvlIndexList{Database, key, Table});
            }
            FindPlanKeys(it.value(), Database, Keys, Table);
        }
    } else if (Value.is_array()) {
        for (const TJson& item : Value)
            FindPlanKeys(item, Database, Keys, Table);
    }
}

QList<TvlIndexList> ReadPlanKeys(const QString& Json, const QString& Database)
{
    QList<TvlIndexList> keys;
    if (!Json.isEmpty())
        FindPlanKeys(ParsePlan(Json), Database, keys);
    return keys;
}

static QString OperatorMatch(const QString& Text)
{
    static const QRegularExpression op(QStringLiteral("[A-Z].+"));
    return op.match(Text).captured(0);
}

QString PlanNodeText(const QString& Text)
{
    return OperatorMatch(Text);
}

int PlanLevel(const QString& Text)
{
    const QString match = OperatorMatch(Text);
    QString prefix = Text;
    if (!match.isEmpty())
        prefix.remove(match);
    return int(prefix.size()) / 2;
}

TPlanTree TiDBPlanTree(const QList<QStringList>& Rows)
{
    TPlanTree tree;
    TPlanNode* previous = nullptr;
    for (const QStringList& row : Rows) {
        const QString first = row.value(0);
        const int level = PlanLevel(first);
        TPlanNode* parent = nullptr;
        if (previous) {
            const int previousLevel = previous->Level();
            if (level <= previousLevel) {
                parent = previous;
                for (int i = 0; i < previousLevel - level + 1 && parent; ++i)
                    parent = parent->Parent;
            } else {
                parent = previous;
            }
        }
        previous = tree.Add(parent, PlanNodeText(first));
        previous->SubItems = {row.value(3), row.value(4), row.value(1)};
    }
    return tree;
}

bool IsFullScanNode(const QString& Text)
{
    const QString lower = Text.toLower();
    return lower.contains(QLatin1String("all scan")) || lower.contains(QLatin1String("tablefullscan"));
}

QString PlanIndentedText(int Level, const QString& Text)
{
    return QString(2 * Level, u' ') + (Level > 0 ? QStringLiteral("┗") : QString()) + Text;
}

static QString OneLine(QString Text)
{
    return Text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\t', u' ');
}

QString PlanClipboardText(const std::vector<TPlanRow>& Rows, QChar Separator, const TExportProgress& Progress,
                          TExportResult* Result)
{
    QString text;
    TExportResult result;
    const qsizetype total = qsizetype(Rows.size());
    for (qsizetype i = 0; i < total; ++i) {
        if (Progress.Cancelled && Progress.Cancelled()) {
            result.Interrupted = true;
            break;
        }
        if (Progress.Step)
            Progress.Step(i + 1, total);
        const TPlanRow& row = Rows[std::size_t(i)];
        text += OneLine(PlanIndentedText(row.Level, row.Text));
        for (int c = 0; c < 3; ++c)
            text += Separator + OneLine(row.SubItems.value(c));
        text += QLatin1String("\r\n");
        ++result.Records;
    }
    if (Result)
        *Result = result;
    return text;
}

QString WritePlanXlsx(const std::vector<TPlanRow>& Rows, const QStringList& Captions, const QString& FileName)
{
    const auto noBreaks = [](QString Text) { return Text.replace(QLatin1String("\r\n"), QLatin1String(" ")); };
    if (const QString error = MakeWayForWorkbook(FileName); !error.isEmpty())
        return error;
    TXlsxBook book(FileName, QString());
    if (!book.IsOpen())
        return book.Close();
    book.SetColumn(0, 50, false);
    book.SetColumn(1, 50, false);
    for (int c = 0; c < Captions.size(); ++c)
        book.WriteText(0, c, noBreaks(Captions[c]));
    int r = 1;
    for (const TPlanRow& row : Rows) {
        book.WriteText(r, 0, noBreaks(PlanIndentedText(row.Level, row.Text)));
        for (int c = 0; c < 3; ++c)
            book.WriteText(r, c + 1, noBreaks(row.SubItems.value(c)));
        ++r;
    }
    return book.Close();
}

QString PlanRefusalText(unsigned Number, const QString& Message)
{
    QString why;
    switch (Number) {
    case 1345:  // a view whose tables the account may not see
        why = QStringLiteral("ビューの基になる表の権限がないため、実行計画を取得できません。"
                             "ビューの実行計画には、ビューの SHOW VIEW 権限と、基になる表すべての SELECT 権限が必要です。");
        break;
    case 1356:  // a view whose definer (or invoker) may not use what it reads, or it reads what is gone
        why = QStringLiteral("ビューの定義者 (SQL SECURITY INVOKER のビューでは実行する側) に、ビューが参照する表・列・関数を使う権限がないか、"
                             "それらが存在しないため、実行計画を取得できません。");
        break;
    case 1370:  // a function or procedure the account may not run
        why = QStringLiteral("参照するストアドファンクションの EXECUTE 権限がないため、実行計画を取得できません。");
        break;
    case 1044:  // database
    case 1142:  // table
    case 1143:  // column
    case 1227:  // a global right
        why = QStringLiteral("権限がないため、実行計画を取得できません。");
        break;
    default:
        return QString();
    }
    return why + QStringLiteral("\n(サーバーのエラー ") + QString::number(Number) + QStringLiteral(": ") + Message + u')';
}
