#include "reports/fmatrix.h"

#include "connections/dbversion.h"
#include "connections/fobject.h"
#include "connections/objectcommands.h"
#include "core/conmgr.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/matrixhook.h"
#include "core/tabletypes.h"
#include "core/vlcolor.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "platform/xlsxworkbook.h"
#include "ui/reportoutput.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QStyleOptionHeader>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

// The resource of a static library is registered by hand, outside any namespace.
static void InitMatrixResources()
{
    Q_INIT_RESOURCE(xlsdef);
}

namespace {

const QString kMark = QStringLiteral("○");
const QString kKeyMark = QStringLiteral("◎");

// The rows of a catalog query with its parameters bound in order.
std::unique_ptr<db::DataSet> OpenCatalog(TfrmObject& Owner, const QString& Sql, const QStringList& Params)
{
    db::Query query(Owner.dbsMain(), Sql);
    QVariantList values;
    for (const QString& p : Params)
        values << p;
    query.setParams(values);
    std::unique_ptr<db::DataSet> rows = query.open();
    rows->fetchAll();
    return rows;
}

// The template the project ships goes to the data folder on first use, where the option points.
void InstallMatrixTemplate()
{
    InitMatrixResources();
    const QString target = G_sDataDir + QStringLiteral("xlsdef/vlmatrix.xlsx");
    if (G_sDataDir.isEmpty() || QFile::exists(target) || !QDir().mkpath(G_sDataDir + QStringLiteral("xlsdef")))
        return;
    QFile::copy(QStringLiteral(":/xlsdef/vlmatrix.xlsx"), target);
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace

// ---- headers

TMatrixHeaderView::TMatrixHeaderView(Qt::Orientation Orientation, const TMatrixTable& Table, QWidget* Parent)
    : QHeaderView(Orientation, Parent), FTable(Table)
{
    setSectionsClickable(false);
    setHighlightSections(false);
    setMinimumSectionSize(4);
    setDefaultSectionSize(18);
    setSectionResizeMode(QHeaderView::Interactive);
}

void TMatrixHeaderView::SetParts(int First, int Second)
{
    FFirst = First;
    FSecond = Second;
    if (orientation() == Qt::Horizontal)
        setFixedHeight(First + Second);
    else
        setFixedWidth(First + Second);
    // The table places its cells beside the headers only when a header tells it: without this it
    // kept the room of the names shown before (of the tab before), and the header covered rows.
    emit geometriesChanged();
    viewport()->update();
}

void TMatrixHeaderView::paintSection(QPainter* Painter, const QRect& Rect, int LogicalIndex) const
{
    Painter->save();
    Painter->setClipRect(Rect);
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = Rect;
    opt.section = LogicalIndex;
    style()->drawControl(QStyle::CE_HeaderSection, &opt, Painter, this);
    Painter->setPen(palette().color(QPalette::Mid));
    const QFontMetrics fm(font());
    if (orientation() == Qt::Horizontal) {
        Painter->drawLine(Rect.left(), Rect.top() + FFirst, Rect.right(), Rect.top() + FFirst);
        if (LogicalIndex < FTable.DataColCount()) {
            const TMatrixHeader& h = FTable.ColHeader(LogicalIndex);
            Painter->setPen(palette().color(QPalette::ButtonText));
            // Turned by 90 degrees: the text runs upwards from its start.
            const auto turned = [&](const QString& Text, int Start) {
                Painter->save();
                Painter->translate(Rect.left() + 2 + fm.ascent(), Start);
                Painter->rotate(-90);
                Painter->drawText(0, 0, Text);
                Painter->restore();
            };
            turned(h.First, Rect.top() + FFirst - 2);
            const int bottom = Rect.top() + FFirst + FSecond;
            turned(h.Second, bottom - 22);
            if (h.Type > 0)
                ImageIcon(h.Type).paint(Painter, QRect(Rect.left() + 1, bottom - 20, 16, 16));
        }
    } else {
        Painter->drawLine(Rect.left() + FFirst, Rect.top(), Rect.left() + FFirst, Rect.bottom());
        if (LogicalIndex < FTable.DataRowCount()) {
            const TMatrixHeader& h = FTable.RowHeader(LogicalIndex);
            Painter->setPen(palette().color(QPalette::ButtonText));
            if (h.Type > 0)
                ImageIcon(h.Type).paint(Painter, QRect(Rect.left() + 2, Rect.top() + 1, 16, 16));
            Painter->drawText(QRect(Rect.left() + 20, Rect.top(), FFirst - 20, Rect.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, h.First);
            Painter->drawText(QRect(Rect.left() + FFirst + 3, Rect.top(), FSecond - 3, Rect.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, h.Second);
        }
    }
    Painter->restore();
}

// ---- window

void TfrmMatrix::Register()
{
    G_OpenMatrixWindow = [](IConnectionWindow* Owner) {
        if (auto* form = dynamic_cast<TfrmObject*>(Owner))
            Create(*form);
    };
}

TfrmMatrix* TfrmMatrix::Create(TfrmObject& Owner)
{
    auto* form = new TfrmMatrix(Owner);
    // At the window's own size (TvlForm's hint): at its layout's narrow one the turned column
    // header left no room for a single row.
    if (MainWindow())
        MainWindow()->AddWindow(form)->show();
    else
        form->show();
    CatchAndShow([form] { form->Reload(); });
    return form;
}

TfrmMatrix::TfrmMatrix(TfrmObject& Owner) : TvlForm(&Owner), FOwner(&Owner)
{
    CreateTaskButton();
    UpdateTaskIcon(2);
    BuildForm();
    SetWindowMenu(mnuTool);
}

TfrmMatrix::~TfrmMatrix() = default;

void TfrmMatrix::BuildForm()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QHBoxLayout();
    auto* tolCmd = Named(new QToolBar(this), "tolCmd");
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    VL_ACTION(this, actRefresh, QStringLiteral("最新(&R)"), QStringLiteral("表の内容を最新の状態に更新します。"), 17);
    VL_ACTION(this, actOutput, QStringLiteral("出力(&O)"), QStringLiteral("表の内容を外部に出力します。"), 37);
    VL_ACTION(this, actExcel, QStringLiteral("Excel出力(&E)"), QStringLiteral("表の内容をExcelファイルに出力します。"), 45);
    VL_ACTION(this, actCopy, QStringLiteral("クリップボード出力(&C)"), QStringLiteral("表の内容をクリップボードにコピーします。"), 22);
    VL_ACTION(this, actExit, QStringLiteral("終了(&X)"), QStringLiteral("画面を閉じます。"), 43);
    auto* popOutput = Named(new QMenu(this), "popOutput");
    popOutput->addAction(actExcel);
    popOutput->addAction(actCopy);
    actOutput->setMenu(popOutput);
    for (QAction* a : {actRefresh, actOutput, actExit})
        tolCmd->addAction(a);
    Named(qobject_cast<QToolButton*>(tolCmd->widgetForAction(actRefresh)), "btnRefresh")->setMinimumWidth(78);
    auto* btnOutput = Named(qobject_cast<QToolButton*>(tolCmd->widgetForAction(actOutput)), "btnOutput");
    btnOutput->setPopupMode(QToolButton::InstantPopup);
    btnOutput->setMinimumWidth(78);
    Named(qobject_cast<QToolButton*>(tolCmd->widgetForAction(actExit)), "btnExit")->setMinimumWidth(78);
    top->addWidget(tolCmd, 1);
    auto* pnlPersonalColor = Named(new QLabel(this), "pnlPersonalColor");
    pnlPersonalColor->setFixedWidth(24);
    pnlPersonalColor->setAutoFillBackground(true);
    if (G_ConectionMgr) {
        QPalette pal = pnlPersonalColor->palette();
        pal.setColor(QPalette::Window, ColorToQColor(G_ConectionMgr->L_fncGetBackgroundColor(FOwner->MYSID())));
        pnlPersonalColor->setPalette(pal);
    }
    top->addWidget(pnlPersonalColor);
    layout->addLayout(top);

    VL_NAMED(mnuTool, new QMenu(QStringLiteral("マトリックス表(&O)"), this));
    Named(mnuTool->addAction(actExcel->text()), "mnuExcel");
    mnuTool->actions().last()->setIcon(actExcel->icon());
    connect(mnuTool->actions().last(), &QAction::triggered, actExcel, &QAction::trigger);
    Named(mnuTool->addAction(actCopy->text()), "mnuCopy");
    mnuTool->actions().last()->setIcon(actCopy->icon());
    connect(mnuTool->actions().last(), &QAction::triggered, actCopy, &QAction::trigger);

    VL_NAMED(pagMatrix, new QTabWidget(this));
    const struct {
        const char* Name;
        TMatrixView View;
    } tabs[] = {{"tabObject2", TMatrixView::Referenced}, {"tabObject1", TMatrixView::References},
                {"tabField", TMatrixView::Columns}};
    for (const auto& t : tabs) {
        auto* page = Named(new QWidget(pagMatrix), t.Name);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pagMatrix->addTab(page, MatrixViewCaption(t.View));
    }
    VL_NAMED(grdMatrix, new QTableView(pagMatrix->widget(0)));
    grdMatrix->setModel(&FTable);
    FColumnHeader = new TMatrixHeaderView(Qt::Horizontal, FTable, grdMatrix);
    FRowHeader = new TMatrixHeaderView(Qt::Vertical, FTable, grdMatrix);
    grdMatrix->setHorizontalHeader(FColumnHeader);
    grdMatrix->setVerticalHeader(FRowHeader);
    grdMatrix->setCornerButtonEnabled(false);
    grdMatrix->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grdMatrix->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pagMatrix->widget(0)->layout()->addWidget(grdMatrix);
    layout->addWidget(pagMatrix, 1);

    connect(pagMatrix, &QTabWidget::currentChanged, this, [this](int Index) {
        pagMatrix->widget(Index)->layout()->addWidget(grdMatrix);
        CatchAndShow([this] { Reload(); });
    });
    connect(actRefresh, &QAction::triggered, this, [this] { CatchAndShow([this] { Reload(); }); });
    connect(actExcel, &QAction::triggered, this, [this] { CatchAndShow([this] { actExcelExecute(); }); });
    connect(actCopy, &QAction::triggered, this, [this] { CatchAndShow([this] { actCopyExecute(); }); });
    connect(actExit, &QAction::triggered, this, [this] { FrameWidget()->close(); });
    resize(720, 480);
}

TMatrixView TfrmMatrix::View() const
{
    switch (pagMatrix->currentIndex()) {
    case 1: return TMatrixView::References;
    case 2: return TMatrixView::Columns;
    default: return TMatrixView::Referenced;
    }
}

void TfrmMatrix::Reload(QObject*)
{
    const QString who = FOwner->UserName() + QStringLiteral(" @ ") + FOwner->SID();
    setWindowTitle(QStringLiteral("マトリックス表 - ") + who);
    SetTaskCaption(who);
    TWaitCursor wait;
    FFromDefinitions = RelationsFromDefinitions(FOwner->dbsMain().serverVersion(), FOwner->DBVerEx());
    FDefinitions = std::make_unique<TDefinitionCatalog>(FOwner->dbsMain());
    FTable.BeginFill();
    const auto settle = qScopeGuard([this] {
        FDefinitions.reset();
        FTable.EndFill();
        FitHeaders();
        if (MainWindow())
            MainWindow()->SetDefMessage();
    });
    QList<TObjectItem> selected;
    TvlListView* list = FOwner->ObjectList();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->isSelected())
            selected << FOwner->ObjectItem(list->topLevelItem(i));
    const TMatrixView view = View();
    for (int n = 0; n < selected.size(); ++n) {
        if (EscapePressed())
            break;
        if (MainWindow())
            MainWindow()->SetLoopMessage(n + 1, int(selected.size()));
        const TObjectItem& item = selected[n];
        const int type = item.ObjectType == otInvisibleIndex ? otIndex : item.ObjectType;
        if (view == TMatrixView::Columns)
            FillColumnsOf(*FOwner, item.Database, item.Name, item.ParentTable, type);
        else
            FillObjectRow(*FOwner, item.Database, item.Name, type);
    }
}

void TfrmMatrix::FillObjectRow(TfrmObject& Owner, const QString& Database, const QString& Name, int Type)
{
    QList<QStringList> related;
    if (!FFromDefinitions || !DefinitionRelations(Owner, Database, Name, Type, related)) {
        const QString sql = MatrixRelationQuery(View(), Type);
        if (!sql.isEmpty()) {
            const std::unique_ptr<db::DataSet> rows = OpenCatalog(Owner, sql, {Database, Name});
            for (qsizetype r = 0; r < rows->recordCount(); ++r)
                related << QStringList{rows->value(r, 0).toString(), rows->value(r, 1).toString(),
                                       rows->value(r, 2).toString()};
        }
    }
    const int row = FTable.AppendRow({Name, Database, Type});
    for (const QStringList& object : related) {
        const QString kind = object[2].trimmed();
        // A table a view reads comes as the catalog's table kind: it shares the column (and the
        // icon) of the same table reached through a trigger.
        int code = IsTableType(kind) ? otTable : ObjectTypeCode(kind);
        if (code < 0)
            code = 0;
        const int col = FTable.PlaceCol({object[0], object[1], code});
        FTable.SetMark(row, col, kMark);
    }
}

bool TfrmMatrix::DefinitionRelations(TfrmObject& Owner, const QString& Database, const QString& Name, int Type,
                                     QList<QStringList>& Related)
{
    const TMatrixView view = View();
    if (view == TMatrixView::References && (Type == otView || Type == otProcedure || Type == otFunction)) {
        const QList<TDefinitionCatalog::TRelated> references =
            Type == otView ? FDefinitions->ViewReferences(Database, Name)
                           : FDefinitions->RoutineReferences(Database, Name, ObjectTypeName(Type));
        // The usage table these rows stand for lists tables and views; the functions a view
        // calls are another table's.
        for (const TDefinitionCatalog::TRelated& object : references)
            if (object.Kind != QLatin1String("FUNCTION"))
                Related << QStringList{object.Database, object.Name, object.Kind};
        return true;
    }
    if (view == TMatrixView::Referenced && (Type == otTable || Type == otView || Type == otFunction)) {
        const QList<TDefinedName> views =
            Type == otFunction ? FDefinitions->ViewsCalling(Database, Name) : FDefinitions->ViewsReading(Database, Name);
        for (const TDefinedName& v : views)
            Related << QStringList{v.Database, v.Name, QStringLiteral("VIEW")};
        if (Type == otTable) {
            const auto triggers = OpenCatalog(Owner,
                                              QStringLiteral("select trigger_schema, trigger_name from "
                                                             "information_schema.triggers where event_object_schema = "
                                                             ":TABLE_SCHEMA and event_object_table = :TABLE_NAME"),
                                              {Database, Name});
            for (qsizetype r = 0; r < triggers->recordCount(); ++r)
                Related << QStringList{triggers->value(r, 0).toString(), triggers->value(r, 1).toString(),
                                       QStringLiteral("TRIGGER")};
        }
        return true;
    }
    return false;
}

void TfrmMatrix::FillColumnsOf(TfrmObject& Owner, const QString& Database, const QString& Name, const QString& Table,
                               int Type)
{
    const bool ofIndex = Type == otIndex || Type == otConstraint;
    const QString table = ofIndex ? Table : Name;
    QStringList primary;
    {
        const auto rows = OpenCatalog(Owner,
                                      QStringLiteral("select column_name from information_schema.statistics where "
                                                     "table_schema = :TABLE_SCHEMA and table_name = :TABLE_NAME and "
                                                     "index_name = 'PRIMARY'"),
                                      {Database, table});
        for (qsizetype r = 0; r < rows->recordCount(); ++r)
            primary << rows->value(r, 0).toString();
    }
    const auto rows =
        ofIndex ? OpenCatalog(Owner,
                              QStringLiteral("select a.column_name, b.column_type from information_schema.statistics a "
                                             "inner join information_schema.columns b on binary a.table_schema = binary b.table_schema "
                                             "and a.table_name = b.table_name and a.column_name = b.column_name where "
                                             "a.table_schema = :TABLE_SCHEMA and a.table_name = :TABLE_NAME and "
                                             "a.index_name = :INDEX_NAME and b.table_schema = :TABLE_SCHEMA and "
                                             "b.table_name = :TABLE_NAME order by seq_in_index"),
                              {Database, table, Name})
                : OpenCatalog(Owner,
                              QStringLiteral("select column_name, column_type from information_schema.columns where "
                                             "table_schema = :TABLE_SCHEMA and table_name = :TABLE_NAME order by "
                                             "ordinal_position"),
                              {Database, Name});
    const int col = FTable.AppendCol({Database, Name, Type});
    for (qsizetype r = 0; r < rows->recordCount(); ++r) {
        const QString column = rows->value(r, 0).toString();
        const int row = FTable.PlaceRow({column, rows->value(r, 1).toString(), 0});
        FTable.SetMark(row, col, primary.contains(column, Qt::CaseInsensitive) ? kKeyMark : kMark);
    }
}

void TfrmMatrix::FitHeaders()
{
    const QFontMetrics fm(font());
    int h0 = 18, h1 = 18, w0 = 18, w1 = 18;
    for (int c = 0; c < FTable.DataColCount(); ++c) {
        h0 = std::max(h0, fm.horizontalAdvance(FTable.ColHeader(c).First) + 6);
        h1 = std::max(h1, fm.horizontalAdvance(FTable.ColHeader(c).Second) + 26);
    }
    for (int r = 0; r < FTable.DataRowCount(); ++r) {
        w0 = std::max(w0, fm.horizontalAdvance(FTable.RowHeader(r).First) + 26);
        w1 = std::max(w1, fm.horizontalAdvance(FTable.RowHeader(r).Second) + 6);
    }
    FColumnHeader->SetParts(h0, h1);
    FRowHeader->SetParts(w0, w1);
}

QString TfrmMatrix::WriteXlsx(const QString& FileName) const
{
    platform::XlsxWorkbook book;
    QString error;
    const QFileInfo chosen(FileName);
    bool tile = false;
    if (chosen.exists()) {
        if (!book.open(FileName, &error))
            return error;
    } else {
        const QString form = G_Option.ExcelFormMatrix.isEmpty() ? FileName : G_Option.ExcelFormMatrix;
        const QFileInfo formInfo(form);
        QString candidate = formInfo.path() + u'/' + formInfo.completeBaseName() + u'.' + chosen.suffix();
        if (!QFileInfo::exists(candidate))
            candidate = form;
        if (QFileInfo::exists(candidate)) {
            if (!book.open(candidate, &error))
                return error;
            tile = true;
        } else {
            book.createNew();
        }
    }
    const int sheet = book.activeSheet();
    const int rows = FTable.GridRowCount();
    const int cols = FTable.GridColCount();
    const int R = G_Option.ExcelMatrixRow;
    const int C = G_Option.ExcelMatrixCol;
    if (tile && R > 0 && C > 0) {
        // The template's one block of R x C data cells (below and right of two header rows and
        // columns) repeated down and across until the grid fits.
        const int n = (rows + R - 3) / R - 1;
        const int m = (cols + C - 3) / C - 1;
        for (int k = 1; k <= n; ++k)
            if (!book.copyBlock(sheet, 2, 0, R, C + 2, k * R + 2, 0, &error))
                return error;
        for (int k = 1; k <= m; ++k)
            if (!book.copyBlock(sheet, 0, 2, (n + 1) * R + 2, C, 0, k * C + 2, &error))
                return error;
    }
    std::vector<platform::XlsxValue> values;
    values.reserve(size_t(rows) * size_t(cols));
    int written = 0;
    for (; written < rows; ++written) {
        if (EscapePressed())
            break;
        if (MainWindow())
            MainWindow()->SetLoopMessage(written + 1, rows);
        for (int c = 0; c < cols; ++c) {
            const QString text = FTable.Cells(c, written);
            values.push_back(text.isEmpty() ? platform::XlsxValue() : platform::XlsxValue(text));
        }
    }
    if (written > 0 && !book.writeBlock(sheet, 0, 0, written, cols, values, &error))
        return error;
    book.writeText(sheet, 0, 0, MatrixViewCaption(View()));
    book.setSelectedCell(sheet, 0, 0);
    if (!book.save(FileName, &error))
        return error;
    return {};
}

void TfrmMatrix::actExcelExecute()
{
    InstallMatrixTemplate();
    const QString fileName = ChooseWorkbookFile(this, QStringLiteral("MATRIX"));
    if (fileName.isEmpty())
        return;
    QString error;
    {
        TWaitCursor wait;
        error = WriteXlsx(fileName);
    }
    if (MainWindow())
        MainWindow()->SetDefMessage();
    ReportWorkbookWritten(fileName, error, QStringLiteral("ファイルが出力されました。"));
}

void TfrmMatrix::actCopyExecute()
{
    CopyRowsToClipboard(FTable.GridRowCount(), [this](int Row) {
        QStringList cells;
        for (int c = 0; c < FTable.GridColCount(); ++c)
            cells << FTable.Cells(c, Row);
        return cells;
    });
}

void TfrmMatrix::RestoreWindowSize()
{
    RestoreWindowLayout(QStringLiteral("MATRIX"));
}

void TfrmMatrix::SaveWindowSize()
{
    SaveWindowLayout(QStringLiteral("MATRIX"));
}

void TfrmMatrix::FormCloseQuery(bool& CanClose)
{
    if (MainWindow())
        MainWindow()->SetDefMessage();
    CanClose = true;
}
