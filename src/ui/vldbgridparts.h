#pragma once

#include <QHeaderView>
#include <QStyledItemDelegate>

// The widgets the record grid and the transposed grid make alike: the indicator header and the
// cell editor's delegate. Only vldbgrid.cpp and vldbgridh.cpp use them.

class QPixmap;
class TDBGridInplaceEdit;
class TvlCustomDBGrid;

/// The five indicator images (arrow for the current record, I-beam for an edit, star for an
/// insert, dot for a selected record, arrow with dot), pointing along the field lines: right
/// in the record grid, down in the transposed grid (Transposed).
void MakeIndicators(QPixmap* Images, bool Transposed);

/// The header that shows each record's indicator image: the record grid's vertical header, 11
/// pixels wide with the image at its right edge, or the transposed grid's horizontal one, whose
/// sections the user sizes.
class TvlIndicatorHeader : public QHeaderView {
public:
    TvlIndicatorHeader(TvlCustomDBGrid* Grid, Qt::Orientation Orientation);
    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override;

private:
    TvlCustomDBGrid* FGrid;
};

/// The cell editor of both grids: the text in the grid's formats, written back in the server's;
/// the keys that move the current cell (and Enter and Esc) close the editor, its text written
/// first but for Esc, and go to the grid, so that a move from the editor is the grid's own.
/// The subclass paints the cells.
class TvlDBGridEditDelegate : public QStyledItemDelegate {
public:
    explicit TvlDBGridEditDelegate(TvlCustomDBGrid* Grid);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
    /// The field of the data set a model index shows.
    virtual int FieldOf(const QModelIndex& Index) const = 0;
    /// What the column or row of Index gives a new editor: a length, a font, a list, a button.
    virtual void SetUpEditor(TDBGridInplaceEdit* Editor, const QModelIndex& Index) const = 0;

    TvlCustomDBGrid* FGrid;
};
