/*
 * Builds the catalog queries of the relation matrix and keeps its table as two header lists plus a
 * hash of marks. A fill runs BeginFill, then the Place or Append calls and SetMark, then EndFill.
 * Marks are keyed by the ids of their lines instead of by position, so inserting a line in the
 * middle moves no mark. Cells and HeaderType shift positions by the two header lines, while the
 * model methods see data lines only.
 */
#include "reports/matrixtable.h"

#include "core/vlconst.h"

namespace {

// The pieces of a relation query: a piece that starts with seven blanks is a further select
// item and follows a comma, every other piece a blank.
QString JoinPieces(std::initializer_list<const char*> Pieces)
{
    QString sql;
    for (const char* piece : Pieces) {
        const QString p = QString::fromUtf8(piece);
        // The seven blanks stay in the text: "select index_schema", "       index_name", "from"
        // become " select index_schema,       index_name from". A table name indented by three
        // blanks gets no comma.
        sql += (p.startsWith(QLatin1String("       ")) ? QStringLiteral(",") : QStringLiteral(" ")) + p;
    }
    return sql;
}

quint64 CellKey(int RowId, int ColId)
{
    // The row id fills the upper 32 bits and the column id the lower: row 1, column 2 gives
    // 0x100000002. Going through quint32 stops a sign from spreading into the other half.
    return (quint64(quint32(RowId)) << 32) | quint32(ColId);
}

}  // namespace

QString MatrixViewCaption(TMatrixView View)
{
    switch (View) {
    case TMatrixView::Referenced: return QStringLiteral("OBJECT＼被参照");
    case TMatrixView::References: return QStringLiteral("OBJECT＼参照");
    case TMatrixView::Columns: return QStringLiteral("項目＼表");
    }
    return {};
}

// Every query selects schema, name and a type word in this order, so a reader of the result can
// treat them alike.
QString MatrixRelationQuery(TMatrixView View, int ObjectType)
{
    if (View == TMatrixView::References) {
        switch (ObjectType) {
        case otTable:
            // The statistics table has a row per indexed column; the first one alone lists an
            // index once.
            return JoinPieces({"select index_schema", "       index_name", "       'INDEX'", "from",
                               "   information_schema.statistics", "where table_schema = :TABLE_SCHEMA",
                               "and  table_name = :TABLE_NAME", "and  seq_in_index = 1"});
        case otView:
            // The binary comparisons match names exactly, whatever collation the two catalog
            // columns have.
            return JoinPieces({"select v.table_schema", "       v.table_name", "       t.table_type", "from",
                               "   information_schema.view_table_usage v", "inner join", "   information_schema.tables t",
                               "on binary v.table_schema = binary t.table_schema and binary v.table_name = binary t.table_name",
                               "where v.view_schema = :VIEW_SCHEMA", "and  v.view_name = :VIEW_NAME"});
        case otTrigger:
            return JoinPieces({"select event_object_schema", "       event_object_table", "       'TABLE'", "from",
                               "   information_schema.triggers", "where trigger_schema = :TRIGGER_SCHEMA",
                               "and  trigger_name = :TRIGGER_NAME"});
        default: return {};
        }
    }
    if (View == TMatrixView::Referenced) {
        switch (ObjectType) {
        case otTable:
            // Both halves of the union use the same two parameter names, so each name occurs twice
            // in the text.
            return JoinPieces({"select view_schema", "       view_name", "       'VIEW' ", "from",
                               "   information_schema.view_table_usage", "where table_schema = :TABLE_SCHEMA",
                               "and  table_name = :TABLE_NAME", "union all", "select trigger_schema", "       trigger_name",
                               "       'TRIGGER' ", "from", "   information_schema.triggers",
                               "where event_object_schema = :TABLE_SCHEMA", "and  event_object_table = :TABLE_NAME"});
        case otView:
            return JoinPieces({"select view_schema", "       view_name", "       'VIEW'", "from",
                               "   information_schema.view_table_usage", "where table_schema = :TABLE_SCHEMA",
                               "and  table_name = :TABLE_NAME"});
        case otFunction:
            return JoinPieces({"select table_schema", "       table_name", "       'VIEW' ", "from",
                               "   information_schema.view_routine_usage", "where specific_schema = :SPECIFIC_SCHEMA",
                               "and  specific_name = :SPECIFIC_NAME"});
        default: return {};
        }
    }
    return {};
}

void TMatrixTable::BeginFill()
{
    beginResetModel();
    FFilling = true;
    FRows.clear();
    FCols.clear();
    FMarks.clear();
    // Ids may start over only because the marks were cleared too; otherwise old marks would show
    // up under new lines.
    FNextId = 0;
}

void TMatrixTable::EndFill()
{
    // Without an open fill there is no reset to end, and endResetModel must not run unpaired.
    if (!FFilling)
        return;
    FFilling = false;
    endResetModel();
}

int TMatrixTable::InsertLine(QList<TLine>& Lines, int Position, const TMatrixHeader& Header)
{
    // The id stays with the line while later insertions change its position. No insert signal is
    // sent, as the reset around the fill covers it.
    Lines.insert(Position, {Header, FNextId++});
    return Position;
}

int TMatrixTable::AppendRow(const TMatrixHeader& Header)
{
    // Appending ignores the key order. PlaceRow searches by halving, so it needs a list whose keys
    // are sorted.
    return InsertLine(FRows, int(FRows.size()), Header);
}

int TMatrixTable::AppendCol(const TMatrixHeader& Header)
{
    return InsertLine(FCols, int(FCols.size()), Header);
}

// The first position whose key is not below Key, or the list's size when all are below: with keys
// a and c, b gives 1 and d gives 2.
int TMatrixTable::LowerBound(const QList<TLine>& Lines, const QString& Key) const
{
    // Ordinal order of UTF-16 units, as the lines were inserted.
    const auto at = std::lower_bound(Lines.begin(), Lines.end(), Key, [](const TLine& Line, const QString& K) {
        return QString::compare(TMatrixTable::Key(Line.Header), K, Qt::CaseSensitive) < 0;
    });
    return int(at - Lines.begin());
}

int TMatrixTable::PlaceCol(const TMatrixHeader& Header)
{
    const QString key = Key(Header);
    const int first = LowerBound(FCols, key);
    // Equal keys stand side by side, so the scan can stop at the first different one. Inserting at
    // the start of that run keeps the list sorted.
    for (int c = first; c < FCols.size() && Key(FCols[c].Header) == key; ++c)
        if (FCols[c].Header.Type == Header.Type)
            return c;
    return InsertLine(FCols, first, Header);
}

int TMatrixTable::PlaceRow(const TMatrixHeader& Header)
{
    const QString key = Key(Header);
    const int at = LowerBound(FRows, key);
    // A row found keeps the header it was first placed with, its type included.
    if (at < FRows.size() && Key(FRows[at].Header) == key)
        return at;
    return InsertLine(FRows, at, Header);
}

QString TMatrixTable::Mark(int Row, int Col) const
{
    // Positions outside the data give an empty text; views ask for such a cell when the table is
    // empty, since the model still reports one row and column.
    if (Row < 0 || Col < 0 || Row >= FRows.size() || Col >= FCols.size())
        return {};
    return FMarks.value(CellKey(FRows[Row].Id, FCols[Col].Id));
}

// Unlike Mark, this needs an existing row and column. A second mark for the same cell replaces the
// first.
void TMatrixTable::SetMark(int Row, int Col, const QString& Mark)
{
    FMarks.insert(CellKey(FRows[Row].Id, FCols[Col].Id), Mark);
    if (!FFilling)
        emit dataChanged(index(Row, Col), index(Row, Col));
}

// The column comes first here, the row first in Mark. Cells(2, 0) is the first text of data column
// 0, and Cells(3, 2) is Mark(0, 1).
QString TMatrixTable::Cells(int Col, int Row) const
{
    if (Row < 2 && Col < 2)
        return {};
    if (Row < 2)
        return Col - 2 < FCols.size() ? (Row == 0 ? FCols[Col - 2].Header.First : FCols[Col - 2].Header.Second) : QString();
    if (Col < 2)
        return Row - 2 < FRows.size() ? (Col == 0 ? FRows[Row - 2].Header.First : FRows[Row - 2].Header.Second) : QString();
    return Mark(Row - 2, Col - 2);
}

// The type sits beside the name: a column has its name in the second header row, a row has it in
// the first header column.
int TMatrixTable::HeaderType(int Col, int Row) const
{
    if (Row == 1 && Col >= 2 && Col - 2 < FCols.size())
        return FCols[Col - 2].Header.Type;
    if (Col == 0 && Row >= 2 && Row - 2 < FRows.size())
        return FRows[Row - 2].Header.Type;
    return 0;
}

int TMatrixTable::rowCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : GridRowCount() - 2;
}

int TMatrixTable::columnCount(const QModelIndex& Parent) const
{
    return Parent.isValid() ? 0 : GridColCount() - 2;
}

QVariant TMatrixTable::data(const QModelIndex& Index, int Role) const
{
    if (Role == Qt::DisplayRole)
        return Mark(Index.row(), Index.column());
    if (Role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}
