#pragma once

#include "sqlexec/vlsqlbld.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <QListWidget>

#include <array>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class TvlMemo;
class TvlSQLDesigner;
class TvlStringGrid;

// The SQL builder's canvas: table boxes placed by the user, join lines drawn between their
// columns, and the column grid, all showing one TvlSQLDesign and writing its SQL into the
// editor. Interface thread only.

enum TvlDesignState { dsNormal, dsMoving };

/// The paint surface of the join lines: fills the canvas's client area under the boxes and lets
/// the mouse through to the canvas.
class TvlGraphicControl : public QWidget {
public:
    explicit TvlGraphicControl(QWidget* Parent);
    std::function<void(QPainter& Painter, const QRect& Clip)> OnPaint;

protected:
    void paintEvent(QPaintEvent* e) override;
};

/// A box's column list: key columns in bold, fixed item height, drags its selection.
class TListBoxEx : public QListWidget {
public:
    explicit TListBoxEx(QWidget* Parent);
    static constexpr int KeyRole = Qt::UserRole + 1;
    /// Called after the list scrolled vertically.
    std::function<void()> OnScrolled;

protected:
    void scrollContentsBy(int dx, int dy) override;
    void focusOutEvent(QFocusEvent* e) override;
};

/// A table box: header, alias field and column list in a frame the user can drag and resize.
class TvlSQLTableBox : public QFrame {
public:
    explicit TvlSQLTableBox(TvlSQLDesigner* Owner);
    QLabel* Header() const { return FHeader; }
    QLineEdit* AliasEdit() const { return FAlias; }
    TListBoxEx* ItemList() const { return FItemList; }
    void SetHeaderColours(bool Selected);
    /// The items as last put into the list (compared before refilling it).
    std::vector<TvlSQLBuildItem> ShownItems;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    TvlSQLDesigner* FOwner;
    QLabel* FHeader;
    QLineEdit* FAlias;
    TListBoxEx* FItemList;
    bool FResizing = false;
    QPoint FResizeStart;
    QSize FResizeSize;
};

class TvlSQLDesigner : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TvlSQLDesigner(QWidget* Parent = nullptr);
    ~TvlSQLDesigner() override;

    TvlSQLDesign& Design() { return FDesign; }
    void SetDatabase(db::Connection* Database) { FDesign.SetDatabase(Database); }
    /// Sets the grid up for the builder (columns, styles, events) and shows the design's rows.
    void SetGrid(TvlStringGrid* Grid);
    TvlStringGrid* Grid() const { return FGrid; }
    /// The editor the design writes and reads.
    void SetSQLText(TvlMemo* Memo);

    TvlSQLType SQLType() const { return FDesign.SQLType(); }
    /// Another kind clears boxes, lines, grid and editor (unless KeepDesign); the grid's value
    /// title and check style follow the kind.
    void SetSQLType(TvlSQLType Value, bool KeepDesign = false);
    QString ViewName() const { return FDesign.ViewName(); }
    void SetViewName(const QString& Value) { FDesign.SetViewName(Value); }

    int TableCount() const { return int(FBoxes.size()); }
    TvlSQLTableBox* Box(int Index) const { return FBoxes[size_t(Index)]; }
    int IndexOfBox(const QWidget* Box) const;
    /// The selected box's index; -1 for none.
    int Selected() const { return FSelected; }
    void SetSelected(int Index);
    TvlDesignState State() const { return FState; }
    TvlGraphicControl* BackGround() const { return FBackGround; }

    /// Adds and places a box and reads its columns (the catalog's error propagates); no SQL.
    int AddTable(const QString& ATableName);
    /// Removes the box with its lines and grid rows, then writes the SQL.
    void DeleteTable(int Index);
    void DeleteConnect(int Index);
    /// What the join dialog's OK writes back.
    void SetConnect(int Index, TvlSQLBuildConnectType ConnectType, TvlSQLBuildJoinType JoinType,
                    const QString& FromColumn, const QString& ToColumn);
    /// The user changed a box's alias field: references to the old alias follow.
    void AliasChanged(int Box, const QString& Text);
    /// Writes the design into the editor and shows the grid as the design has it.
    void DesignToSQL();
    /// Reads the editor text back into the design unless it is the text the design wrote or read.
    void SQLToDesign();
    /// Empties the design and reads the editor text anew (after a change of connection).
    void Reload();
    /// The editor text is the one the design last wrote or read (kept by the editor's change
    /// count, not by comparing texts).
    bool InStep() const { return FEditCount == FSavedEditCount; }

    /// The polyline of a join line in canvas coordinates (client position plus scroll).
    std::array<QPoint, 4> CalcLines(int Connect);
    /// Whether the point (canvas client coordinates) lies on the drawn line.
    bool HitTest(int Connect, const QPoint& ClientPos);
    /// The label of a join line: the operator as seen from the left box, "(+)" on the optional side.
    QString ConnectLabel(int Connect) const;

    /// Joining by a drag from one box's column list onto another's.
    bool ColumnDragOver(const QObject* Source, TListBoxEx* Target, const QPoint& Pos) const;
    void ColumnDrop(const QObject* Source, TListBoxEx* Target, const QPoint& Pos);
    /// A box's selected columns dragged onto the grid.
    bool GridDragOver(const QObject* Source) const;
    void GridDrop(const QObject* Source);
    /// A double click on a box's column list: its selected columns become grid rows.
    void AddSelectedColumns(int Box);

    /// A double click on a join line (its index).
    std::function<void(int Connect)> OnConnectDblClick;
    /// After boxes, kind or selection changed (the window's commands follow).
    std::function<void()> OnChanged;
    /// Drops onto the canvas itself (tables from the window's lists).
    std::function<bool(const QObject* Source)> OnDragOver;
    std::function<void(const QObject* Source)> OnDragDrop;

    // The box's mouse handling runs here (the canvas moves the selected box).
    void BoxPressed(TvlSQLTableBox* Box, const QPoint& GlobalPos);
    void MouseMovedTo(const QPoint& ClientPos);
    void MouseReleased();
    void BoxGeometryChanged(TvlSQLTableBox* Box);

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

private:
    void Sync();
    void SyncBoxes();
    void SyncGrid();
    void UpdateGridKind();
    void WriteEditor(const QString& Text);
    void PaintLines(QPainter& Painter, const QRect& Clip);
    int EndY(int Table, const QString& Column, int Last) const;
    /// Greys the boxes while the editor's text is not the design's (a focused box is left alone).
    void ApplyInStep(bool Force = false);
    void GridTextSet(int ACol, int ARow, const QString& Value);
    void FocusChanged(QWidget* Old, QWidget* Now);
    int ConnectAt(const QPoint& ClientPos);
    int BoxOfList(const QObject* List) const;

    TvlSQLDesign FDesign;
    std::vector<TvlSQLTableBox*> FBoxes;
    /// Per join line: the last end heights (y0, y3), kept when a column vanishes.
    std::vector<std::array<int, 2>> FLastY;
    TvlGraphicControl* FBackGround = nullptr;
    // Referred to, not owned: cleared when they go.
    TvlStringGrid* FGrid = nullptr;
    TvlMemo* FSQLText = nullptr;
    TvlDesignState FState = dsNormal;
    QPoint FDragStartPos;
    int FSelected = -1;
    quint64 FEditCount = 0;
    quint64 FSavedEditCount = 0;
    bool FShownInStep = true;
    bool FSyncingGrid = false;
};
