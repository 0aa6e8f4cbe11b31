#pragma once

#include "sqltext/vlsqlparse.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace db {
class Connection;
}

// The SQL builder's design as a plain value: table boxes, join lines and the seven-column grid,
// with the operations that change it and the two translations between the design and SQL text.
// The canvas, the grid widget and the builder tab show and drive this value; nothing here
// touches a widget. Interface thread only (catalog reads run on the caller's connection).

/// Comparison of a join line, the From column on the left.
enum TvlSQLBuildConnectType : quint8 { ctEQ, ctGT, ctGE, ctLT, ctLE, ctNE };
/// jtLeftOuter keeps every row of the From table, jtRightOuter every row of the To table.
enum TvlSQLBuildJoinType : quint8 { jtInner, jtLeftOuter, jtRightOuter };

/// One entry of a box's column list; Key marks a primary-key column.
struct TvlSQLBuildItem {
    QString Name;
    bool Key = false;

    bool operator==(const TvlSQLBuildItem&) const = default;
};

/// A table box.
struct TvlSQLBuildTable {
    QString TableSchema;
    QString TableName;
    /// The alias field's text as typed; Alias() falls back to TableName when it is empty.
    QString AliasText;
    /// The alias when the field last got the focus or changed (the rename's old prefix).
    QString PrevAliasName;
    /// Column names in the catalog's order, "*" first for SELECT and CREATE VIEW.
    std::vector<TvlSQLBuildItem> Items;
    QRect Bounds;

    QString Alias() const { return AliasText.isEmpty() ? TableName : AliasText; }
    /// Index of the item named Name, case ignored; -1 when there is none.
    int IndexOfItem(const QString& Name) const;

    bool operator==(const TvlSQLBuildTable&) const = default;
};

/// A join line between a column of one box and a column of another (indexes into Tables()).
struct TvlSQLBuildConnect {
    int FromTable = -1;
    int ToTable = -1;
    QString FromColumn;
    QString ToColumn;
    TvlSQLBuildConnectType ConnectType = ctEQ;
    TvlSQLBuildJoinType JoinType = jtInner;

    bool operator==(const TvlSQLBuildConnect&) const = default;
};

/// Columns of the grid.
enum TvlSQLBuildColumn {
    gcExpression = 0,  ///< "項目名/式"
    gcAlias = 1,       ///< "別名" (SELECT, CREATE VIEW) or "値" (INSERT, UPDATE)
    gcShow = 2,        ///< "表示": "1" when checked
    gcSort = 3,        ///< "ソート": "", "昇順" or "降順"
    gcSortOrder = 4,   ///< "ソート順序"
    gcGrouping = 5,    ///< "グルーピング"
    gcCondition = 6,   ///< "抽出条件"
    gcColumnCount = 7,
};
using TvlSQLBuildRow = std::array<QString, gcColumnCount>;

class TvlSQLDesign {
public:
    TvlSQLDesign();

    /// The catalog of AddTable; its "Database" parameter is the current database that GetSchema
    /// leaves out. Not owned; without it AddTable makes empty boxes and SQLToDesign does nothing.
    void SetDatabase(db::Connection* Database) { FDatabase = Database; }
    db::Connection* Database() const { return FDatabase; }
    /// Called with the new editor text whenever the design writes the editor.
    void SetSQLWriter(std::function<void(const QString&)> Writer) { FSQLWriter = std::move(Writer); }
    /// Where new boxes start and how wide the canvas is (the placement rule's inputs).
    void SetBoxSize(QSize Size) { FBoxSize = Size; }
    void SetCanvasWidth(int Width) { FCanvasWidth = Width; }

    TvlSQLType SQLType() const { return FSQLType; }
    /// Switching to another kind empties boxes, lines, grid and editor unless SQLDesign() is on.
    void SetSQLType(TvlSQLType Value);
    /// True while design and text are being brought in step; DesignToSQL, SQLToDesign, the alias
    /// rename and AddColumns from a double click then do nothing, and SetSQLType keeps the design.
    bool SQLDesign() const { return FSQLDesign; }
    void SetSQLDesign(bool Value) { FSQLDesign = Value; }
    QString ViewName() const { return FViewName; }
    void SetViewName(const QString& Value) { FViewName = Value; }
    /// The editor text as the design last wrote or read it.
    QString SaveSQL() const { return FSaveSQL; }
    /// Makes the next SQLToDesign read the editor text whatever it is (another catalog).
    void ForgetSaveSQL() { FSaveSQL.clear(); }

    const std::vector<TvlSQLBuildTable>& Tables() const { return FTables; }
    /// A box to move or resize; its names and items come from AddTable.
    TvlSQLBuildTable& Table(int Index) { return FTables[Index]; }
    const std::vector<TvlSQLBuildConnect>& Connects() const { return FConnects; }
    /// The data rows of the grid (grid row r is Rows()[r - 1]); the last is the empty entry row.
    const std::vector<TvlSQLBuildRow>& Rows() const { return FRows; }
    /// The grid as the user last left it; SetCell reacts only to a change against it.
    bool IsChanged() const { return FRows != FSnapshot; }

    /// Empties boxes and join lines (the grid stays).
    void Clear();
    /// Empties the grid to one entry row.
    void ClearGrid();

    /// "a", "b", … "z", "aa", …: the first that no box's Alias uses (exact case).
    QString NextFreeAlias() const;
    /// Makes and places a box named ATableName ("schema.table", "table" or a parenthesised
    /// query) and reads its columns; returns its index. A failing catalog query leaves the box
    /// and throws db::DatabaseError. Writes no SQL.
    int AddTable(const QString& ATableName);
    int AddTable(const QString& ATableName, const QString& AAlias);
    /// Removes the box, its join lines and the grid rows whose expression starts with its alias
    /// and "."; then writes the SQL.
    void DeleteTable(int Index);
    /// The alias field changed: references to the old alias in the expressions and conditions
    /// follow it, and the SQL is written.
    void SetAlias(int Index, const QString& Text);
    /// The alias field got the focus.
    void AliasEntered(int Index);

    int AddConnect(int FromTable, int ToTable, const QString& FromColumn, const QString& ToColumn);
    void SetConnect(int Index, TvlSQLBuildConnectType ConnectType, TvlSQLBuildJoinType JoinType);
    void SetConnectColumns(int Index, const QString& FromColumn, const QString& ToColumn);
    void DeleteConnect(int Index);

    /// "schema." when the box's schema is not the current database, else empty.
    QString GetSchema(const TvlSQLBuildTable& Table) const;
    /// The alias prefix of a column reference ("a."), or empty.
    QString GetRefName(const TvlSQLBuildTable& Table) const;
    /// The column pick list: every box's items as references.
    QStringList PickColumns() const;
    static const QStringList& PickSortType();
    static const QStringList& PickGroupType();
    /// Whether a statement kind uses a grid column (the others are shown greyed, not edited).
    static bool CellUsed(TvlSQLType Kind, int Column);

    /// Adds grid rows for the given items of a box (a double click, or a drop when FromDrop).
    void AddColumns(int Table, const QList<int>& ItemIndexes, bool FromDrop);
    /// A cell set by the user; keeps sort cells paired, keeps an entry row, writes the SQL.
    void SetCell(int Row, int Column, const QString& Text);
    /// Row commands of the builder tab (indexes into Rows()); none of them writes the SQL.
    void InsertRow(int Row);
    void DeleteRow(int Row);
    void ClearRow(int Row);
    void SwapRows(int A, int B);

    /// Writes the statement of the design (formatted with the user's options) as the editor
    /// text; false when the guard was on.
    bool DesignToSQL();
    /// Rebuilds the design from the editor text unless it equals SaveSQL(). Returns the message
    /// to show when the statement cannot be shown in the builder, else empty. A failing catalog
    /// query throws db::DatabaseError after the design is left consistent.
    QString SQLToDesign(const QString& EditorText);

private:
    class Guard;
    struct ConditionReader;

    void FillFromCatalog(TvlSQLBuildTable& Table, const QString& ATableName);
    void Place(TvlSQLBuildTable& Table) const;
    void AppendEntryRow();
    void Snapshot() { FSnapshot = FRows; }
    void WriteEditor(const QString& Text);
    QString TableRef(const TvlSQLBuildTable& Table) const;
    QString ConnectCondition(const TvlSQLBuildConnect& Connect) const;
    void FromClause(QStringList& Lines) const;
    void OrderByClause(QStringList& Lines);
    QString BuildSQL();
    void ReadCondition(const QString& L, const QString& O, const QString& R, bool PlusAfterL,
                       bool PlusAfterR, int OuterTable, TvlSQLBuildJoinType OuterJoin);
    void ReadHavingCondition(QString L, QString O, QString R);
    /// Fills the entry row with a condition no existing row takes, and appends a new entry row.
    void AddConditionRow(const QString& L, const QString& O, const QString& R, const QString& Grouping);
    int FindBox(const QString& Alias, const QString& Column) const;
    int FindRow(const QString& Text) const;

    TvlSQLType FSQLType = sqltSelect;
    std::vector<TvlSQLBuildTable> FTables;
    std::vector<TvlSQLBuildConnect> FConnects;
    std::vector<TvlSQLBuildRow> FRows;
    std::vector<TvlSQLBuildRow> FSnapshot;
    db::Connection* FDatabase = nullptr;
    QString FSaveSQL;
    bool FSQLDesign = false;
    QString FViewName;
    QSize FBoxSize{120, 150};
    int FCanvasWidth = 1024;
    std::function<void(const QString&)> FSQLWriter;
};
