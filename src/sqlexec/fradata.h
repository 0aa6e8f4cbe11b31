#pragma once

#include "db/sqllexer.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class IConnectionWindow;
class QAction;
class QDateTimeEdit;
class QFontMetrics;
class QLabel;
class QMenu;
class QScrollArea;
class QToolBar;
class QToolButton;
class TColumn;
class TRow;
class TfraData;
class TvlDBGridH;
class TvlDBGridV;
namespace db {
class Connection;
class DataSet;
class Query;
struct FetchOptions;
struct Field;
}

/// What the result-data frame asks of the window that holds it. The SQL window, the table and
/// view windows and the tools answer it; each answer is fixed for the owner's life.
class IDataFrameOwner {
public:
    virtual ~IDataFrameOwner() = default;
    /// The session the frame's queries run on (the connection window's main connection).
    virtual db::Connection& DataConnection() = 0;
    /// The connection window the owner belongs to, null for none.
    virtual IConnectionWindow* ConnectionWindow() { return nullptr; }
    /// Table and view windows limit the rows they show by their "表示件数" field.
    virtual bool HasRowLimit() const { return false; }
    /// The limit as the user typed it; empty shows every row.
    virtual QString RowLimitText() const { return QString(); }
    /// A table window: key titles, editable BLOBs, column widths kept per table.
    virtual bool IsTableOwner() const { return false; }
    /// The SQL window: refreshes before an export rerun it, large values open read-only.
    virtual bool IsSQLWindowOwner() const { return false; }
    /// The view window: large values open read-only, as in the SQL window.
    virtual bool IsViewOwner() const { return false; }
    /// Reads Frame's data again before an export: the SQL window runs its statements again,
    /// other owners reload. May delete Frame. False leaves the reload to the frame itself.
    virtual bool ReloadData(TfraData* Frame)
    {
        (void)Frame;
        return false;
    }
    /// The comment of a column in a table window's column grid; empty elsewhere.
    virtual QString ColumnComment(const QString& Name) const
    {
        (void)Name;
        return QString();
    }
};

/// The field kinds the frame's rules are written for, read from the server's description of
/// a column. TEXT of a character set counts as wide memo and DECIMAL as a number kept exact.
enum class TDataFieldType {
    ftUnknown, ftString, ftFixedChar, ftWideString, ftFixedWideChar, ftMemo, ftWideMemo, ftBlob,
    ftBytes, ftVarBytes, ftDate, ftDateTime, ftTimeStamp, ftSmallint, ftInteger, ftLargeint,
    ftFloat, ftFMTBcd, ftTime,
};
TDataFieldType DataFieldType(const db::Field& Field);
bool IsNumberFieldType(TDataFieldType Type);

/// The statement the frame runs for a SQL text: REM and blank lines at both ends dropped,
/// comments stripped outside quoted literals and names (but for those the server reads:
/// "/*! … */", "/*M! … */" and hints "/*+ … */" stay as written), the text up to a ";" that
/// ends a line holding "--". Lines holds the pieces left between comments, Text the same joined
/// by blanks.
struct TPreparedSQL {
    QStringList Lines;
    QString Text;
};
TPreparedSQL PrepareSQLText(const QString& SQL);
/// The statement ordered by the select-list position Sort: its own top-level ORDER BY is
/// replaced when no top-level LIMIT follows; a statement with a LIMIT is wrapped in a derived
/// table and ordered outside, so it keeps its own rows. Labels are the result's column labels:
/// when two are one name to the server, the wrap is a WITH whose column list names the columns
/// by position, and the labels come back as aliases. Only a final ";" is removed.
QString SortedSQL(const TPreparedSQL& Prepared, const QString& Sort, bool Desc, const QStringList& Labels = {});
/// How a result frame opens its rows: the first block at once, the rest read in idle time and
/// kept up to the memory budget of the options (ResultMemoryMB; 0: the machine's share).
db::FetchOptions GridFetchOptions();
/// What a result cut by the memory budget holds, for the frame's notice (Exported false) or
/// an export's message; empty while the data set keeps every row.
QString DroppedRowsText(const db::DataSet& Data, bool Exported);

/// The row limit of a text: a positive decimal integer, blanks around it allowed. 0 for an
/// empty text (no limit), -1 for anything else.
qint64 ParseRowLimit(const QString& Text);
/// Tells the user a row limit was refused: the one wording of the data tab and the result frame.
void ShowRowLimitRefused();
/// SQL limited to Limit rows, a final ";" removed: "select * from (" SQL CR LF ") t limit "
/// Limit, or SQL CR LF " limit " Limit when SQL ends in its own top-level ORDER BY without a
/// LIMIT (the server would not keep that order inside a derived table). Labels as for
/// SortedSQL.
QString RowLimitSQL(const QString& SQL, qint64 Limit, const QStringList& Labels = {});

/// How one data cell is drawn: the frame's own look over the grid's default drawing.
struct TDataCellLook {
    QString Text;
    QColor Background;
    QColor TextColor;
    int X = 0;  ///< left edge of the text
    int Y = 0;
};
/// The look of field Field of record Record in the cell Cell. Selected: the record is one of
/// the grid's selected records; Transposed: the grid with records as columns, which follows the
/// option DataShowMode. Background and TextColor are the grid's colours to start from.
TDataCellLook DataCellLook(const db::DataSet& Data, qsizetype Record, int Field, bool Selected,
                           bool Transposed, const QRect& Cell, const QFontMetrics& Metrics,
                           const QColor& Background, const QColor& TextColor);

/// The colour of the titles of key columns and the stripe of odd records.
inline const QColor C_KeyTitleColor(0xFF, 0xF5, 0x87);
inline const QColor C_StripeColor(0xF9, 0xF4, 0xFF);

/// The frame that shows the rows of one query: records as rows (grdData1) or as columns
/// (grdData2), both on the one data set, with a vertical tool bar to switch, navigate and
/// (later) edit and export. Interface thread only; the owner must outlive the frame.
class TfraData : public QWidget {
    Q_OBJECT
public:
    explicit TfraData(IDataFrameOwner* Owner, QWidget* Parent = nullptr);
    ~TfraData() override;

    IDataFrameOwner* Owner() const { return FOwner; }

    /// Writing the text returns to the statement's own order.
    QString SQL() const { return FSQL; }
    void SetSQL(const QString& Value);
    QString FromSQL() const { return FFromSQL; }
    void SetFromSQL(const QString& Value) { FFromSQL = Value; }
    QString TableName() const { return FTableName; }
    void SetTableName(const QString& Value) { FTableName = Value; }
    /// True while grdData1 shows; writing stores the flag only.
    bool GridType() const { return FGridType; }
    void SetGridType(bool Value) { FGridType = Value; }
    QStringList Primary() const { return FPrimary; }
    /// Only a table owner keeps the key names.
    void SetPrimary(const QStringList& Value);
    QString SortText() const { return FSort; }
    bool SortDesc() const { return FDesc; }

    /// Closes the query and builds its statement from SQL and the sort.
    void Prepare();
    /// Opens the prepared statement, limited by a table or view owner's row limit. False when
    /// it failed: the user has seen why, and the caller stops without a further message.
    bool Open();
    /// Shows rows its caller opened with DataQuery() after Prepare (the SQL window binds the
    /// parameters and reports the errors itself).
    void ShowOpened(std::unique_ptr<db::DataSet> Data);
    db::Query& DataQuery() { return *qryData; }
    /// What opening the prepared statement should send behind it: the key reads that decide
    /// whether the result can be edited, so that they cost no wait of their own; none while
    /// the frame is read-only.
    QList<QByteArray> KeyQueries() const;
    /// What opening it should send just before it: the read of the session's sql_mode, which
    /// tells how the statement's names are quoted (none while the frame is read-only).
    QList<QByteArray> SessionReads() const;
    /// Saves the widths and closes the query.
    void Close();
    bool Active() const;
    /// Whether the frame has a statement to run again (to sort, to switch editing on); the
    /// rows of a procedure have none and are shown as they came, read-only.
    bool CanRequery() const { return !FSQL.trimmed().isEmpty(); }
    /// Why the open result cannot be edited, as the frame put it in the status bar when it
    /// opened; empty when it said nothing.
    QString ShownRefusal() const { return FShownRefusal; }
    /// The open result, null while closed.
    db::DataSet* Data() const { return FData.get(); }
    /// The statement the last Open ran (row limit included).
    QString OpenedSQL() const { return FOpenedSQL; }

    void btnGridTypeClick();
    void SortByColumn(TColumn* Column, const QString& SortText, bool Desc);
    void SortByRow(TRow* Row, const QString& SortText, bool Desc);
    void btnFirstClick();
    void btnPrevClick();
    void btnNextClick();
    void btnLastClick();
    void Navigate(void (db::DataSet::*Move)());
    /// The exports of every record of the result (fradata_exporthandlers.cpp).
    void btnCSVClick();
    void btnCopyClick();
    void btnExcelClick();

    /// The column-width file of the table: TempDir/SanitizeFileName(TableName).ini.
    QString ColumnWidthFileName() const;

    // Editing (fradata_edit.cpp).
    /// The edit switch: re-prepares and reopens with the parameters kept; a result the data
    /// set cannot write puts the button up again with a warning.
    void btnUpdateClick();
    void btnInsClick();
    /// Asks first; deletes the current record, or the selected ones and then runs the
    /// statement again.
    void btnDelClick();
    /// The cell's edit button and a double click: the text dialog, the date picker or the
    /// large-value viewer, by the selected field's type.
    void grdData1EditButtonClick();
    void dtpInputdateChange();
    void dtpInputDateCloseUp();
    /// Turns the date picker's calendar to today's month (a cell without a date).
    void ShowTodaysMonth();
    void mnuCopyClick();
    void mnuPasteClick();
    void popColumnPopup();
    void mnuEditCopyClick();
    void mnuSortAscendingClick();
    void mnuSortDescendingClick();
    enum class TAggregate { Count, Sum, Average, Max, Min };
    /// "select f(name) from (SQL) t" over the raw SQL of the frame, shown in a message.
    void Aggregate(TAggregate Kind);

private:
    void BuildEditControls();
    /// After a write through a view: the statement again, the current record and column kept,
    /// so that every record shows what the server holds.
    void ReadAgainAfterViewWrite();
    void EditTextValue(int Field);
    void EditDateValue(int Field);
    void EditLargeValue(int Field);
    int VisibleSelectedField() const;
    void ShowPopup(QWidget* Header, const QPoint& Pos, bool RecordZone);
    void BuildControls();
    /// Origins: the columns as the statement before its wrapping describes them; null when the
    /// statement ran as written.
    void AttachData(std::unique_ptr<db::DataSet> Data, const QList<db::Field>* Origins);
    QToolButton* AddButton(const char* Name, const QString& Hint, int Image, const QString& Caption);
    void AfterOpenClose();
    /// Says above the grids that the rows stopped coming part way, and how many it holds.
    void ShowReadStopped();
    void BeforeClose();
    /// Shows, above the grids and in the status bar, that the memory budget cut the result.
    void ShowDroppedRows();
    void RestoreColumnWidths();
    void SetLargeValueButtons();
    void SetTextButtons();
    void SetDateButtons();
    void SetFieldButtons(bool (*Rule)(const db::Field&, TDataFieldType));
    void TitleClick(int Index, bool Transposed);
    void Sort(int Field, const QString& SortText, bool Desc);
    void DrawCell(QPainter* Painter, const QRect& Cell, bool Transposed);
    void PaintKeyTitles(QWidget* Header, bool Transposed);
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    int KeyFieldIndex(const QString& Name) const;
    TColumn* ColumnOfField(int Field) const;
    TRow* RowOfField(int Field) const;
    QString FieldOrdinal(int Line, bool Transposed) const;
    /// The refresh before an export; false when the export must end (the user was told).
    /// After false the frame may be gone: the caller touches nothing of it.
    bool RefreshForExport(bool Asked);
    QStringList ExportTitleTexts(int Mode) const;

    IDataFrameOwner* FOwner;
    std::unique_ptr<db::Query> qryData;
    std::unique_ptr<db::DataSet> FData;
    QString FSQL;
    QString FFromSQL;
    QString FTableName;
    QString FSort;
    bool FDesc = false;
    QStringList FSortLabels;  // the column labels of the result FSort was chosen on
    bool FGridType = false;
    QStringList FPrimary;
    TPreparedSQL FPrepared;
    QString FQuerySQL;   // the prepared statement with its sort
    QString FOpenedSQL;
    bool FReadOnly = true;
    // How the session read quotes when the open result's statement ran; none when it could not
    // be asked.
    std::optional<db::detail::LexOptions> FQuoting;
    bool FInHeaderPaint = false;
    QString FShownRefusal;
    bool FReadsTables = false;  // the server named a column of a table for the open result
    bool FReadAgainQueued = false;  // a write through a view asked for the statement again
    QStringList FKeysMoved;  // what the writes of this event found moved, told once it is done

    QScrollArea* scrButton = nullptr;
    QToolBar* tolLeft = nullptr;
    QToolButton* btnUpdate = nullptr;
    QToolButton* btnGridType = nullptr;
    QToolButton* btnExcel = nullptr;
    QToolButton* btnCopy = nullptr;
    QToolButton* btnCSV = nullptr;
    QToolButton* btnIns = nullptr;
    QToolButton* btnDel = nullptr;
    QToolButton* btnFirst = nullptr;
    QToolButton* btnPrev = nullptr;
    QToolButton* btnNext = nullptr;
    QToolButton* btnLast = nullptr;
    TvlDBGridV* grdData1 = nullptr;
    TvlDBGridH* grdData2 = nullptr;
    /// Above the grids while the result's rows stopped coming part way: it holds only the first ones.
    QLabel* lblReadStopped = nullptr;
    QLabel* lblDroppedRows = nullptr;
    QDateTimeEdit* dtpInputDate = nullptr;
    QMenu* popRecord = nullptr;
    QMenu* popColumn = nullptr;
    QAction* mnuIns = nullptr;
    QAction* mnuCopy = nullptr;
    QAction* mnuPaste = nullptr;
    QAction* mnuDel = nullptr;
    int SelectedColumn = 0;
    int SelectedRow = 0;
    int FDateField = -1;
    bool FLocateByAllFields = false;
};
