#pragma once

#include <QString>

#include <vector>

// Which field of a data set each line of a data grid shows (a column of the grid with one
// record per row, a row of the transposed one), shared by both grids so that painting, editing,
// sorting, copying and the exports all reach the same field for the same line.

namespace db {
class DataSet;
struct Field;
}

/// The field one grid line shows. A line made for a field of the open data set is bound to it
/// by position: results may hold several fields of one name (a join's two last_update, "1 as a,
/// 2 as a"), and a name is the line's caption only. A line given a field name alone (by hand,
/// or read back from a file) shows the first field of that name, without case.
class TFieldBinding {
public:
    TFieldBinding() = default;
    /// Bound to field Index of the data set, whose name is Name.
    TFieldBinding(int Index, const QString& Name) : FIndex(Index), FName(Name) {}
    /// Bound by name.
    explicit TFieldBinding(const QString& Name) : FName(Name) {}

    QString FieldName() const { return FName; }
    /// The field index in DataSet, -1 when there is none. A position that no longer holds a
    /// field of the bound name (another statement's result) falls back to the name.
    int Field(const db::DataSet& DataSet) const;

private:
    int FIndex = -1;
    QString FName;
};

/// How a field is shown: what the column falls back to while it has no value of its own. The
/// data set carries only what the server said, so these live with the link.
struct TFieldDisplay {
    QString DisplayLabel;
    Qt::Alignment Alignment = Qt::AlignLeft;
    int DisplayWidth = 10;  // characters
};

/// The display width a field starts with, in characters (a date-time field 18).
int DefaultDisplayWidth(const db::Field& Field);

/// Binds a grid to a data set: the map from data columns to fields, the field display settings,
/// the grid's changed mark and the automatic commit after the grid's own writes.
class TGridDataLink {
public:
    static constexpr int MaxMapSize = 268435455;

    /// The data set is not owned; null makes the link inactive.
    void SetDataSet(db::DataSet* DataSet);
    db::DataSet* DataSet() const { return FDataSet; }
    bool Active() const { return FDataSet != nullptr; }

    int FieldCount() const { return FFieldCount; }
    bool SparseMap() const { return FSparseMap; }
    void SetSparseMap(bool Value) { FSparseMap = Value; }
    /// Appends one map entry for the next data line, the field its binding names; returns
    /// true. Without SparseMap a binding to no field raises the data set's field-not-found error.
    bool AddMapping(const TFieldBinding& Binding);
    void ClearMapping();
    /// The field index of the map entry, -1 outside 0..FieldCount-1.
    int FieldMapEntry(int Index) const;
    /// The field index of entry Index (same as FieldMapEntry: fields are indexes here).
    int Fields(int Index) const { return FieldMapEntry(Index); }
    /// True without a data set, false with SparseMap once an entry is -1; else true (every
    /// data set of ours has its own fields).
    bool DefaultFields() const;

    /// Marks the current record as changed by the grid.
    void Modified() { FModified = true; }
    bool IsModified() const { return FModified; }
    void ClearModified() { FModified = false; }
    /// Drops the grid's change: a pending edit is cancelled.
    void Reset();

    TFieldDisplay& FieldDisplay(int Field) { return FDisplay[size_t(Field)]; }
    const TFieldDisplay& FieldDisplay(int Field) const { return FDisplay[size_t(Field)]; }

    /// Brackets one user action (key, press, wheel, paste): with UpdateToCommit on, EndAction
    /// commits the data set's connection when the data set wrote something since BeginAction.
    /// Returns whether it committed. Errors of the commit propagate.
    void BeginAction();
    bool EndAction();

private:
    db::DataSet* FDataSet = nullptr;
    int FFieldCount = 0;
    std::vector<int> FFieldMap;
    bool FModified = false;
    bool FSparseMap = false;
    std::vector<TFieldDisplay> FDisplay;
    int FActionDepth = 0;
    quint64 FWritesAtBegin = 0;
};

