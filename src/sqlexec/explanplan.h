#pragma once

#include "sqlexec/fradata_export.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

// An execution plan as a tree of nodes, built from the server's plan without widgets: the
// plan frame shows it, the tests compare it, the copy and the workbook write its rows.

/// One node: the operation text and three columns (object, cost, rows; for TiDB the third
/// column holds the operator's details instead of a cost).
struct TPlanNode {
    QString Text;
    QStringList SubItems{QString(), QString(), QString()};
    TPlanNode* Parent = nullptr;
    std::vector<std::unique_ptr<TPlanNode>> Children;

    /// 0 for a root.
    int Level() const;
};

/// A node as the copy and the workbook see it, in tree order.
struct TPlanRow {
    int Level = 0;
    QString Text;
    QStringList SubItems;
};

class TPlanTree {
public:
    /// Adds a node with three empty columns under Parent, or as a root when Parent is null.
    TPlanNode* Add(TPlanNode* Parent, const QString& Text);
    const std::vector<std::unique_ptr<TPlanNode>>& Roots() const { return FRoots; }
    bool IsEmpty() const { return FRoots.empty(); }
    /// Every node in tree order (each node before its children, siblings in order).
    std::vector<TPlanRow> Rows() const;

private:
    std::vector<std::unique_ptr<TPlanNode>> FRoots;
};

/// A plan document the JSON reader rejects.
class EPlanError : public std::runtime_error {
public:
    explicit EPlanError(const QString& Message) : std::runtime_error(Message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

/// The tree of a JSON plan ("explain format = 'json'"), members taken in document order: the
/// table's "table_name" and "access_type" act on the node added last, so the server's order
/// (they come first in a table object) decides which node they name. Throws EPlanError.
TPlanTree JsonPlanTree(const QString& Json);

/// The cost of a JSON plan as the index adviser reads it: "0" for an empty or cost-less plan;
/// otherwise the walk of every object and array in document order that, within each one,
/// looks at its members in order, descends into objects and arrays, and stops at the first
/// "query_cost" — the last one met wins (for a plan with subqueries, the last subquery's).
/// Throws EPlanError for text that is no JSON.
QString ReadQueryCost(const QString& Json);

/// The rows a JSON plan without costs (MariaDB's) expects to read, as the index adviser compares
/// it: every table's "rows" once for each row the tables before it in its join let through
/// (their "rows" × "filtered" %), a table behind a join buffer once; subqueries and derived
/// tables add theirs. Rounded to two decimals, "0" for an empty text; throws EPlanError for text
/// that is no JSON.
QString ReadPlanRowsEstimate(const QString& Json);

/// An index a plan uses: its schema and its name.
struct TvlIndexList {
    QString FIndexOwner;
    QString FIndexName;
    /// The "table_name" beside the key in the plan: the name or alias the statement reads the
    /// table by; empty where the plan names none.
    QString FTableName;
    bool operator==(const TvlIndexList&) const = default;
};

/// Every "key" member of a JSON plan in document order: a value "schema.name" split at its
/// first ".", a bare name taken to be in Database; each with the table_name of its object.
/// Empty for an empty text; throws EPlanError for text that is no JSON.
QList<TvlIndexList> ReadPlanKeys(const QString& Json, const QString& Database);

/// The operator of a TiDB plan row's first column: from its first upper-case letter to the
/// end; empty when it has none.
QString PlanNodeText(const QString& Text);
/// The tree level of a TiDB plan row: what is left of its first column without the operator,
/// halved (the tree-drawing prefix takes two characters a level).
int PlanLevel(const QString& Text);
/// The tree of TiDB's tabular plan; each row's columns as the server gives them (id, estRows,
/// task, access object, operator info). Rows of equal prefix length become siblings.
TPlanTree TiDBPlanTree(const QList<QStringList>& Rows);

/// A node that reads the whole table: drawn red.
bool IsFullScanNode(const QString& Text);
/// The first cell of a node in the copy and the workbook: two blanks a level, then "┗" below
/// the roots, then the text.
QString PlanIndentedText(int Level, const QString& Text);

/// What to tell when the server refuses to give a plan for lack of a right (Number, the server's
/// error and its Message): which right, then the server's own words. Empty for any other error,
/// which the statement's own fault explains.
QString PlanRefusalText(unsigned Number, const QString& Message);

/// The clipboard text of the rows: the indented text and the three columns joined by
/// Separator, TABs and line breaks made blanks, CR LF after each line, no header line. A stop
/// keeps the lines built so far; Result counts the rows copied.
QString PlanClipboardText(const std::vector<TPlanRow>& Rows, QChar Separator, const TExportProgress& Progress,
                          TExportResult* Result);
/// Writes the rows to a new workbook: row 1 the captions, then one row per node, columns 1 and
/// 2 50 characters wide. The failure's text, empty on success.
QString WritePlanXlsx(const std::vector<TPlanRow>& Rows, const QStringList& Captions, const QString& FileName);
