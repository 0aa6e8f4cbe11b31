#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

// The relation matrix's table without its window: two header rows and two header columns around
// a sparse block of marks, with rows and columns inserted at their sorted places.

/// The relation matrix's views, in the order of its tabs.
enum class TMatrixView { Referenced, References, Columns };

/// The tab caption of a view ("OBJECT＼被参照", "OBJECT＼参照", "項目＼表").
QString MatrixViewCaption(TMatrixView View);

/// The relation query of a view for a selected object of type ObjectType; empty when the view
/// has none for that type. Its two parameters are the object's database and name.
QString MatrixRelationQuery(TMatrixView View, int ObjectType);

/// A header row or column: its two texts (a row: name, database or column name, data type; a
/// column: database, name) and the object type code of its icon (0: none).
struct TMatrixHeader {
    QString First;
    QString Second;
    int Type = 0;
};

/// Data rows and columns, each with its header, and the marks where they cross. Grid positions
/// (Cells, GridRowCount, GridColCount) count the two header rows and columns, as the sheet and
/// the clipboard have them; the model's rows and columns are the data ones.
class TMatrixTable : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    /// Empties the table and starts a fill: views see the table again at EndFill, once.
    void BeginFill();
    void EndFill();
    int DataRowCount() const { return int(FRows.size()); }
    int DataColCount() const { return int(FCols.size()); }
    const TMatrixHeader& RowHeader(int Row) const { return FRows[Row].Header; }
    const TMatrixHeader& ColHeader(int Col) const { return FCols[Col].Header; }

    /// Rows and columns come only between BeginFill and EndFill.
    /// Adds a data row (column) after the last; its index.
    int AppendRow(const TMatrixHeader& Header);
    int AppendCol(const TMatrixHeader& Header);
    /// The data column of Header's key (First, tab, Second) and type, inserted at its sorted
    /// place (ordinal order of the key) when there is none; a key that stands with another type
    /// gets a column of its own in front of the others of that key.
    int PlaceCol(const TMatrixHeader& Header);
    /// The data row of Header's key (First, tab, Second), inserted at its sorted place when
    /// there is none; the type does not count.
    int PlaceRow(const TMatrixHeader& Header);

    QString Mark(int Row, int Col) const;
    void SetMark(int Row, int Col, const QString& Mark);

    /// At least 3 each: the headers and one data row and column, empty when there is none.
    int GridRowCount() const { return std::max(3, DataRowCount() + 2); }
    int GridColCount() const { return std::max(3, DataColCount() + 2); }
    /// The text at grid position (Col, Row), headers included; empty in the corner.
    QString Cells(int Col, int Row) const;
    /// The type code at a header position of the grid; 0 elsewhere.
    int HeaderType(int Col, int Row) const;

    int rowCount(const QModelIndex& Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;

private:
    struct TLine {
        TMatrixHeader Header;
        int Id;
    };
    static QString Key(const TMatrixHeader& Header) { return Header.First + u'\t' + Header.Second; }
    int InsertLine(QList<TLine>& Lines, int Position, const TMatrixHeader& Header);
    int LowerBound(const QList<TLine>& Lines, const QString& Key) const;

    QList<TLine> FRows;
    QList<TLine> FCols;
    int FNextId = 0;
    bool FFilling = false;
    QHash<quint64, QString> FMarks;
};
