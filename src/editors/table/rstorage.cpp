#include "editors/table/rstorage.h"

#include "core/iconnectionwindow.h"
#include "core/imagelist.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "editors/common/ffieldlist.h"
#include "editors/common/objectwindow.h"
#include "editors/common/servertext.h"
#include "ui/vlctrls.h"
#include "ui/vlforms.h"
#include "ui/vlgrid.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Columns of both grids past the names: the bound (partition grid), the catalog's statistics
// and the comment.
constexpr int colBound = 1;
constexpr int colFirstStat = 2;
constexpr int colLastStat = 6;
constexpr int colComment = 7;

class TSqlWaitCursor {
public:
    TSqlWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::BusyCursor)); }
    ~TSqlWaitCursor() { QApplication::restoreOverrideCursor(); }
};

template <class T>
T* Named(T* Control, const char* Name)
{
    Control->setObjectName(QLatin1String(Name));
    return Control;
}

QToolButton* ToolButton(QWidget* Parent, const char* Name, const QString& Hint, int Image, const QString& Text)
{
    auto* b = Named(new QToolButton(Parent), Name);
    b->setToolTip(Hint);
    // The text stands in while the image list has no picture for the number.
    const QIcon icon = ImageIcon(Image);
    if (icon.isNull())
        b->setText(Text);
    b->setIcon(icon);
    b->setAutoRaise(true);
    return b;
}

TvlComboBox* DropDownList(QWidget* Parent, const char* Name, const QStringList& Items)
{
    auto* c = Named(new TvlComboBox(Parent), Name);
    c->setEditable(false);
    c->addItems(Items);
    return c;
}

int Ordinal(const TvlStringGrid* Grid, int Row)
{
    return Grid->Objects(0, Row).toInt();
}

bool AnyText(const TvlStringGrid* Grid, int Row, int FromCol)
{
    for (int c = FromCol; c < Grid->ColCount(); ++c)
        if (!Grid->IsNull(c, Row))
            return true;
    return false;
}

// The catalog queries: one row per partition (its subpartitions' statistics combined) and one
// per subpartition.
const char* const s_qryPartHeader =
    "select partition_method, subpartition_method, partition_expression, subpartition_expression"
    " from information_schema.partitions where table_schema = :OWNER and table_name = :NAME";
// With whether the table's collation is its character set's default, which the CREATE leaves out.
const char* const s_qryStorage =
    "select row_format, engine, create_options, table_collation, c.is_default from information_schema.tables t"
    " left join information_schema.collations c on c.collation_name = t.table_collation"
    " where table_schema = :OWNER and table_name = :NAME";
const char* const s_qryCharacterSets =
    "select character_set_name from information_schema.character_sets order by character_set_name asc";
const char* const s_qryPartition =
    "select partition_name, partition_description, sum(table_rows), avg(avg_row_length),"
    " avg(data_length), sum(max_data_length), sum(data_free), max(partition_comment),"
    " partition_ordinal_position"
    " from information_schema.partitions where table_schema = :OWNER and table_name = :NAME"
    " group by partition_name, partition_description, partition_ordinal_position"
    " order by partition_ordinal_position";
const char* const s_qrySubPartition =
    "select partition_name, subpartition_name, table_rows, avg_row_length, data_length,"
    " max_data_length, data_free, partition_comment"
    " from information_schema.partitions where table_schema = :OWNER and table_name = :NAME"
    " order by partition_ordinal_position, subpartition_ordinal_position";

QString Text(const db::DataSet& Data, qsizetype Row, int Field)
{
    return Data.isNull(Row, Field) ? QString() : Data.value(Row, Field).toString();
}

}  // namespace

TfraStorage::TfraStorage(TvlForm* Owner, QWidget* parent) : QWidget(parent), FOwner(Owner)
{
    setObjectName(QStringLiteral("fraStorage"));
    BuildUi();
}

void TfraStorage::BuildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);

    pnlStorageType = Named(new QWidget(this), "pnlStorageType");
    auto* top = new QGridLayout(pnlStorageType);
    top->setContentsMargins(4, 4, 4, 4);
    QStringList kinds;
    for (int i = 0; i < StorageTypeCount; ++i)
        kinds << StorageTypeCaption(TStorageType(i));
    cmbStorageType = DropDownList(pnlStorageType, "cmbStorageType", kinds);
    cmbKeyBlockSize = DropDownList(pnlStorageType, "cmbKeyBlockSize",
                                   {QStringLiteral("0 KB"), QStringLiteral("1 KB"), QStringLiteral("2 KB"),
                                    QStringLiteral("4 KB"), QStringLiteral("8 KB"), QStringLiteral("16 KB")});
    cmbTblCharacterset = DropDownList(pnlStorageType, "cmbTblCharacterset", {});
    cmbTblRowFormat = DropDownList(pnlStorageType, "cmbTblRowFormat",
                                   {QString(), QStringLiteral("Default"), QStringLiteral("Dynamic"), QStringLiteral("Fixed"),
                                    QStringLiteral("Compressed"), QStringLiteral("Redundant"), QStringLiteral("Compact")});
    cmbTblEngine = DropDownList(pnlStorageType, "cmbTblEngine",
                                {QStringLiteral("InnoDB"), QStringLiteral("MyISAM"), QStringLiteral("ndbcluster"),
                                 QStringLiteral("MEMORY"), QStringLiteral("FEDERATED"), QStringLiteral("ARCHIVE"),
                                 QStringLiteral("CSV"), QStringLiteral("BLACKHOLE"), QStringLiteral("MRG_MyISAM")});
    chkStatsPersistent = Named(new TvlCheckBox(QStringLiteral("有効"), pnlStorageType), "chkStatsPersistent");
    chkStatsAutoRecalc = Named(new TvlCheckBox(QStringLiteral("再計算"), pnlStorageType), "chkStatsAutoRecalc");
    txtStatsSamplePages = Named(new TvlNumEdit(pnlStorageType), "txtStatsSamplePages");
    txtStatsSamplePages->setMaxLength(9);

    const auto label = [&](const QString& text, int row, int col) {
        top->addWidget(new QLabel(text, pnlStorageType), row, col);
    };
    label(QStringLiteral("格納方法"), 0, 0);
    top->addWidget(cmbStorageType, 0, 1);
    label(QStringLiteral("キーブロックサイズ"), 0, 2);
    top->addWidget(cmbKeyBlockSize, 0, 3);
    label(QStringLiteral("キャラクタセット"), 0, 4);
    top->addWidget(cmbTblCharacterset, 0, 5);
    label(QStringLiteral("行フォーマット"), 1, 0);
    top->addWidget(cmbTblRowFormat, 1, 1);
    label(QStringLiteral("エンジン"), 1, 2);
    top->addWidget(cmbTblEngine, 1, 3);
    auto* stats = new QHBoxLayout;
    stats->addWidget(new QLabel(QStringLiteral("永続的統計"), pnlStorageType));
    stats->addWidget(chkStatsPersistent);
    stats->addWidget(chkStatsAutoRecalc);
    stats->addWidget(new QLabel(QStringLiteral("サンプリング数"), pnlStorageType));
    stats->addWidget(txtStatsSamplePages);
    top->addLayout(stats, 1, 4, 1, 2);
    top->setColumnStretch(6, 1);
    root->addWidget(pnlStorageType);

    pagStorage = Named(new QTabWidget(this), "pagStorage");
    pagStorage->tabBar()->hide();
    tabTable = Named(new QWidget(pagStorage), "tabTable");
    pagStorage->addTab(tabTable, QString());
    root->addWidget(pagStorage, 1);
    auto* page = new QVBoxLayout(tabTable);
    page->setContentsMargins(0, 0, 0, 0);
    splPartition = Named(new QSplitter(Qt::Vertical, tabTable), "splPartition");
    page->addWidget(splPartition, 1);

    // The two sets share their handlers; each handler is bound to its own set's grid.
    const auto partitionSet = [&](bool sub) {
        auto* panel = Named(new QWidget(splPartition), sub ? "pnlSubPartition" : "pnlPartition");
        auto* v = new QVBoxLayout(panel);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        auto* strip = new QHBoxLayout;
        strip->addWidget(new QLabel(QStringLiteral("項目名/式"), panel));
        auto* expr = Named(new TvlStrEdit(panel), sub ? "txtSubPartExpression" : "txtPartExpression");
        strip->addWidget(expr, 1);
        auto* field = ToolButton(panel, sub ? "btnSubField" : "btnField", QStringLiteral("項目一覧"), 13, QStringLiteral("…"));
        auto* ins = ToolButton(panel, sub ? "btnSubPartIns" : "btnPartIns", QStringLiteral("パーティションの追加"), 40, QStringLiteral("+"));
        auto* del = ToolButton(panel, sub ? "btnSubPartDel" : "btnPartDel", QStringLiteral("パーティションの削除"), 41, QStringLiteral("−"));
        strip->addWidget(field);
        strip->addWidget(ins);
        strip->addWidget(del);
        v->addLayout(strip);
        auto* grid = Named(new TvlStringGrid(panel), sub ? "grdSubPartition" : "grdPartition");
        grid->SetFixedCols(0);
        grid->SetColCount(8);
        grid->SetFixedRows(1);
        grid->SetRowCount(2);
        grid->SetGridMode(geAccess);
        grid->verticalHeader()->setDefaultSectionSize(18);
        QStringList header;
        header << QStringLiteral("パーティション名");
        if (sub)
            header << QStringLiteral("サブパーティション名");
        else
            header << QStringLiteral("上限値");
        header << QStringLiteral("行数") << QStringLiteral("平均長") << QStringLiteral("合計長")
               << QStringLiteral("最大サイズ") << QStringLiteral("未使用サイズ") << QStringLiteral("コメント");
        grid->SetHeader(header);
        v->addWidget(grid, 1);
        splPartition->addWidget(panel);

        connect(expr, &QLineEdit::textChanged, this, [this] { MarkModified(); });
        connect(ins, &QToolButton::clicked, this, [this, grid] { btnPartInsClick(grid); });
        connect(del, &QToolButton::clicked, this, [this, grid] { btnPartDelClick(grid); });
        connect(field, &QToolButton::clicked, this, [this, expr] { btnFieldClick(expr); });
        connect(grid, &QTableWidget::currentCellChanged, this,
                [this, grid](int row, int col) { ApplyReadOnly(grid, row + grid->FixedRows(), col + grid->FixedCols()); });
        grid->OnSetEditText = [this](TvlStringGrid* g, int c, int r, const QString& v) { GridSetEditText(g, c, r, v); };
        // A new table has no statistics yet: the columns that only show them are greyed.
        grid->OnCellBackground = [this, grid](int c, int r) {
            return r >= grid->FixedRows() && FOwner->IsNew() && IsReadOnlyColumn(grid, c) ? palette().button() : QBrush();
        };
        grid->OnShowEditor = [this, sub](TvlStringGrid*, int c, int, TvlInplaceEditor* editor) {
            const bool nameCol = c == 0 || (sub && c == 1);
            if (!nameCol || FOwner->UseUpperName() || !editor)
                return;
            connect(editor, &QLineEdit::textEdited, editor, [editor](const QString& text) {
                const QString lower = text.toLower();
                if (lower != text) {
                    const int pos = editor->cursorPosition();
                    editor->setText(lower);
                    editor->setCursorPosition(pos);
                }
            });
        };
        if (sub) {
            pnlSubPartition = panel;
            txtSubPartExpression = expr;
            btnSubField = field;
            btnSubPartIns = ins;
            btnSubPartDel = del;
            grdSubPartition = grid;
        } else {
            pnlPartition = panel;
            txtPartExpression = expr;
            btnField = field;
            btnPartIns = ins;
            btnPartDel = del;
            grdPartition = grid;
        }
    };
    partitionSet(false);
    partitionSet(true);
    grdSubPartition->SetEditStyles(0, gePickList);
    grdSubPartition->OnGetPickListitems = [this](int, int, QStringList& Items) {
        Items.clear();
        for (int r = 1; r < grdPartition->RowCount(); ++r) {
            const QString name = grdPartition->Cells(0, r);
            if (!name.trimmed().isEmpty() && !Items.contains(name))
                Items << name;
        }
    };

    txtRawPartition = Named(new QPlainTextEdit(tabTable), "txtRawPartition");
    txtRawPartition->setReadOnly(true);
    txtRawPartition->setLineWrapMode(QPlainTextEdit::NoWrap);
    page->addWidget(txtRawPartition, 1);
    txtRawPartition->hide();

    connect(cmbStorageType, &QComboBox::currentIndexChanged, this, [this] { cmbStorageTypeChange(cmbStorageType); });
    // These three only mark the window modified: running the kind change from them would clear
    // the partition editors while the kind stays.
    for (TvlComboBox* c : {cmbKeyBlockSize, cmbTblCharacterset, cmbTblRowFormat})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { MarkModified(); });
    connect(cmbTblEngine, &QComboBox::currentIndexChanged, this, [this] { cmbTblEngineChange(); });
    connect(chkStatsPersistent, &QCheckBox::stateChanged, this, [this] { MarkModified(); });
    connect(chkStatsAutoRecalc, &QCheckBox::stateChanged, this, [this] { MarkModified(); });
    connect(txtStatsSamplePages, &QLineEdit::textChanged, this, [this] { MarkModified(); });
    pnlPartition->hide();
    pnlSubPartition->hide();
}

IConnectionWindow* TfraStorage::Connection() const
{
    return FOwner->OwnerForm();
}

void TfraStorage::MarkModified()
{
    FOwner->SetModified(true);
    emit Changed();
}

void TfraStorage::Init(const QString& Database, const QString& Table, bool IsNew)
{
    FDatabase = Database;
    TableName = Table;
    FNewObj = IsNew;
    FCreateOptions.clear();
    FCollation.clear();
    FServerTable = TServerTable();
    if (FObjType >= 0)
        return;
    FObjType = FOwner->ObjType();
    IConnectionWindow* con = Connection();
    {
        const QSignalBlocker block(cmbTblCharacterset);
        cmbTblCharacterset->clear();
        if (con) {
            QStringList sets{QString()};
            for (const QStringList& row : ReadWholeCatalogRows(con->dbsMain(), QString::fromLatin1(s_qryCharacterSets)))
                sets << row.value(0);
            cmbTblCharacterset->addItems(sets);
        }
    }
    {
        const QSignalBlocker block(cmbStorageType);
        cmbStorageType->setCurrentIndex(0);
    }
    pnlPartition->hide();
    pnlSubPartition->hide();
    if (FOwner->IsNew() && con) {
        try {
            db::DataSet& ds = con->OpenSQL(
                QStringLiteral("select default_character_set_name from information_schema.schemata where schema_name = :OWNER"),
                {Database});
            ds.fetchAll();
            if (!ds.isEmpty()) {
                const QSignalBlocker block(cmbTblCharacterset);
                cmbTblCharacterset->setCurrentIndex(cmbTblCharacterset->findText(Text(ds, 0, 0)));
            }
        } catch (const std::exception&) {
            // The schema's default is a convenience; the list stays as it is.
        }
    }
}

void TfraStorage::LoadGrid(TvlStringGrid* Grid, const QString& SQL)
{
    Grid->Clear();
    // Partition comments go back into the table's CREATE: read whole.
    const std::vector<QStringList> data = ReadWholeCatalogRows(Connection()->dbsMain(), SQL, {FDatabase, TableName});
    const int rows = int(data.size());
    Grid->SetRowCount(rows + 2);
    for (int i = 0; i < rows; ++i) {
        for (int c = 0; c < 8; ++c)
            Grid->SetCells(c, i + 1, data[size_t(i)].value(c));
        Grid->SetObjects(0, i + 1, i + 1);
    }
    for (int c = 0; c < 8; ++c)
        Grid->SetCells(c, rows + 1, QString());
    Grid->SetObjects(0, rows + 1, 0);
}

void TfraStorage::ShowDefine()
{
    TSqlWaitCursor wait;
    IConnectionWindow* con = Connection();
    QString createText;
    try {
        // A partitioning kept as the server wrote it goes back into the table's CREATE: read whole.
        const std::vector<QStringList> create = ReadWholeCatalogRows(con->dbsMain(), ShowCreateSQL(FDatabase, TableName));
        if (!create.empty())
            createText = create[0].value(1);
        FServerTable = ParseServerTable(createText, !con->dbsMain().isOpen() || con->dbsMain().backslashEscapes());
        const QSignalBlocker block(cmbTblCharacterset);
        cmbTblCharacterset->setCurrentIndex(cmbTblCharacterset->findText(CharsetOfCreateTable(createText)));
    } catch (const std::exception&) {
        // The character set list keeps its state; the other steps report their own errors.
    }

    {
        const std::vector<QStringList> storage =
            ReadWholeCatalogRows(con->dbsMain(), QString::fromLatin1(s_qryStorage), {FDatabase, TableName});
        if (!storage.empty()) {
            const QStringList& row = storage.front();
            const QSignalBlocker b1(cmbTblRowFormat);
            const QSignalBlocker b2(cmbTblEngine);
            // A row format or engine the lists do not name (Aria's Page, Aria itself) is added,
            // so that the table's own is shown and written back.
            // The format the table was made with, where one was named: the server may store the
            // rows otherwise (COMPACT with page compression is kept DYNAMIC) and reports that.
            static const QRegularExpression declared(QStringLiteral("(?:^|\\s)row_format=(\\w+)"),
                                                     QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch named = declared.match(row.value(2));
            const QString rowFormat = named.hasMatch() ? named.captured(1) : row.value(0);
            if (!rowFormat.isEmpty() && cmbTblRowFormat->findText(rowFormat, Qt::MatchFixedString) < 0)
                cmbTblRowFormat->addItem(rowFormat);
            cmbTblRowFormat->setCurrentIndex(cmbTblRowFormat->findText(rowFormat, Qt::MatchFixedString));
            const QString engine = row.value(1);
            if (!engine.isEmpty() && cmbTblEngine->findText(engine, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
                cmbTblEngine->addItem(engine);
            cmbTblEngine->setCurrentIndex(cmbTblEngine->findText(engine, Qt::MatchFixedString | Qt::MatchCaseSensitive));
            FCreateOptions = row.value(2).toLower();
            {
                static const QRegularExpression size(QStringLiteral("(?:^|\\s)key_block_size=(\\d+)"));
                const QRegularExpressionMatch m = size.match(FCreateOptions);
                const QSignalBlocker b3(cmbKeyBlockSize);
                const int at = m.hasMatch() ? cmbKeyBlockSize->findText(m.captured(1) + QStringLiteral(" KB")) : 0;
                cmbKeyBlockSize->setCurrentIndex(std::max(at, 0));
            }
            FCollation.clear();
            const QString collation = row.value(3);
            if (!collation.isEmpty() && !row.value(4).isNull()
                && row.value(4).compare(QLatin1String("Yes"), Qt::CaseInsensitive) != 0)
                FCollation = collation;
            // A load shows this table's statistics options only: an edit that still holds an
            // earlier load's number would write "0" for a table without one, which the server
            // refuses.
            const TStatsOptions stats = engine == QLatin1String("InnoDB") ? StatsOfCreateOptions(row.value(2)) : TStatsOptions();
            const QSignalBlocker b4(chkStatsPersistent);
            const QSignalBlocker b5(chkStatsAutoRecalc);
            const QSignalBlocker b6(txtStatsSamplePages);
            chkStatsPersistent->setChecked(stats.Persistent);
            chkStatsAutoRecalc->setChecked(stats.AutoRecalc);
            txtStatsSamplePages->clear();
            txtStatsSamplePages->SetValueInt(stats.SamplePages);
        }
    }
    cmbTblEngineChange();

    TStorageType kind = ptNormal;
    FRawPartition.clear();
    FServerPartition = PartitionClauseOfCreateTable(createText);
    if (FObjType == otTable) {
        const std::vector<QStringList> header =
            ReadWholeCatalogRows(con->dbsMain(), QString::fromLatin1(s_qryPartHeader), {FDatabase, TableName});
        if (!header.empty()) {
            const QStringList& h = header[0];
            kind = StorageTypeOfMethods(h.value(0), h.value(1));
            const QSignalBlocker b1(txtPartExpression);
            const QSignalBlocker b2(txtSubPartExpression);
            txtPartExpression->setText(h.value(2));
            txtSubPartExpression->setText(h.value(3));
            // A partitioning the kinds do not cover is kept as the server wrote it, so that a
            // CREATE from the window does not drop it.
            if (kind == ptNormal && !h.value(0).isEmpty())
                FRawPartition = PartitionClauseOfCreateTable(createText);
        }
    }
    if (kind != ptNormal)
        LoadGrid(grdPartition, QString::fromLatin1(s_qryPartition));
    if (IsSubPartitionKind(kind)) {
        LoadGrid(grdSubPartition, QString::fromLatin1(s_qrySubPartition));
        // MariaDB keeps no comment on a partition that has subpartitions: the catalog's comment
        // on its rows is each subpartition's own, shown in the subpartition grid.
        if (PartitionKeepsNoComment(kind))
            for (int r = 1; r < grdPartition->RowCount(); ++r)
                grdPartition->SetCells(colComment, r, QString());
    }
    {
        const QSignalBlocker block(cmbStorageType);
        cmbStorageType->setCurrentText(StorageTypeCaption(kind));
    }
    cmbStorageTypeChange(nullptr);

    const bool readOnly = con->IsTiDB() && !FOwner->IsNew();
    pnlStorageType->setEnabled(!readOnly);
    pagStorage->setEnabled(!readOnly);
}

QList<TCatalogQuery> TfraStorage::PrefetchQueries()
{
    const QStringList table{QStringLiteral("table_name")};
    return {{QString::fromLatin1(s_qryStorage), table}, {QString::fromLatin1(s_qryPartHeader), table}};
}

QString TfraStorage::ShowCreateSQL(const QString& Database, const QString& Table)
{
    return QStringLiteral("show create table ") + QuoteIdentifierIfNeeded(Database) + u'.' + QuoteIdentifierIfNeeded(Table);
}

QList<TCatalogRead> TfraStorage::DefineReads(const QString& Database, const QString& Table)
{
    const QStringList params{Database, Table};
    QList<TCatalogRead> reads{{{QString::fromLatin1(s_qryCharacterSets), {}}, {}},
                              {{ShowCreateSQL(Database, Table), {}}, {}}};
    // The partition grids are read only for a partitioned table; asked along, they cost no wait.
    for (const char* sql : {s_qryStorage, s_qryPartHeader, s_qryPartition, s_qrySubPartition})
        reads.append({{QString::fromLatin1(sql), {}}, params});
    return reads;
}

void TfraStorage::cmbStorageTypeChange(QObject* Sender)
{
    grdPartition->horizontalHeaderItem(colBound)->setText(QStringLiteral("上限値"));
    txtPartExpression->setEnabled(true);
    btnPartIns->setEnabled(true);
    btnPartDel->setEnabled(true);
    btnField->setEnabled(true);
    btnSubField->setEnabled(true);
    pnlPartition->show();
    pnlSubPartition->hide();
    const TStorageType kind = SelectedStorageType();
    if (Sender && kind != ptNormal)
        ClearPartitions();
    if (kind == ptNormal)
        pnlPartition->hide();
    if (IsListKind(kind))
        grdPartition->horizontalHeaderItem(colBound)->setText(QStringLiteral("値リスト"));
    if (IsSubPartitionKind(kind)) {
        pnlSubPartition->show();
        const int half = tabTable->height() / 2;
        splPartition->setSizes({half, half});
    }
    const bool raw = kind == ptNormal && !FRawPartition.isEmpty();
    txtRawPartition->setPlainText(raw ? FRawPartition : QString());
    txtRawPartition->setVisible(raw);
    splPartition->setVisible(!raw);
    grdPartition->viewport()->update();
    MarkModified();
}

void TfraStorage::ClearPartitions()
{
    const QSignalBlocker b1(txtPartExpression);
    const QSignalBlocker b2(txtSubPartExpression);
    txtPartExpression->clear();
    txtSubPartExpression->clear();
    for (TvlStringGrid* g : {grdPartition, grdSubPartition}) {
        g->Clear();
        g->SetObjects(0, 1, 0);
    }
    // Going back to the stored kind brings the stored partitions back.
    if (!cmbStorageType->IsChanged() && !FNewObj)
        ShowDefine();
}

void TfraStorage::cmbTblEngineChange()
{
    const bool innodb = cmbTblEngine->currentIndex() == 0;
    chkStatsPersistent->setEnabled(innodb);
    chkStatsAutoRecalc->setEnabled(innodb);
    txtStatsSamplePages->setEnabled(innodb);
    MarkModified();
}

bool TfraStorage::IsReadOnlyColumn(TvlStringGrid* Grid, int Col) const
{
    if (Col >= colFirstStat && Col <= colLastStat)
        return true;
    return Grid == grdPartition && Col == colBound && IsHashKeyKind(SelectedStorageType());
}

void TfraStorage::ApplyReadOnly(TvlStringGrid* Grid, int Row, int Col)
{
    if (Row < 1 || Col < 0)
        return;
    const bool readOnly = IsReadOnlyColumn(Grid, Col);
    if (readOnly == !Grid->Editing())
        return;
    Grid->SetEditing(!readOnly);
    if (!readOnly && Grid->GridMode() == geAccess && Grid->hasFocus())
        Grid->ShowEditor();
}

void TfraStorage::GridSetEditText(TvlStringGrid* Grid, int ACol, int ARow, const QString& Value)
{
    // Names are kept in lower case unless the user works with upper-case names; the editor's
    // own hook does not see text that reaches the cell by other paths (paste, completion).
    const bool nameCol = ACol == 0 || (Grid == grdSubPartition && ACol == 1);
    if (nameCol && !FOwner->UseUpperName() && Value != Value.toLower())
        Grid->SetCells(ACol, ARow, Value.toLower());
    if (!Value.isEmpty() && ARow == Grid->RowCount() - 1) {
        if (Grid == grdPartition && Grid->Cells(colBound, ARow).isEmpty() && IsRangeKind(SelectedStorageType()))
            Grid->SetCells(colBound, ARow, QStringLiteral("maxvalue"));
        Grid->SetRowCount(Grid->RowCount() + 1);
        Grid->SetObjects(0, Grid->RowCount() - 1, 0);
    }
    FOwner->SetModified(FOwner->Modified() || Grid->IsChanged());
    emit Changed();
}

void TfraStorage::btnFieldClick(TvlStrEdit* Expression)
{
    QStringList fields;
    for (const QString& piece : Expression->text().split(u','))
        fields << piece.trimmed();
    if (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast();
    const QStringList before = fields;
    TfrmFieldList::ShowWindow(Connection(), FDatabase, TableName, fields);
    if (fields == before)
        return;
    QStringList quoted;
    for (const QString& f : fields)
        quoted << QuoteIdentifierIfNeeded(f);
    const QString text = quoted.join(QStringLiteral(", "));
    if (!text.isEmpty() && text != Expression->text())
        Expression->setText(text);
}

void TfraStorage::btnPartInsClick(TvlStringGrid* Grid)
{
    Grid->setFocus();
    const int row = std::max(Grid->Row(), 1);
    Grid->InsertRow(row);
    Grid->SetObjects(0, row, 0);
}

void TfraStorage::btnPartDelClick(TvlStringGrid* Grid)
{
    if (Grid->RowCount() > 2) {
        Grid->setFocus();
        Grid->DeleteRow(Grid->Row());
    }
    MarkModified();
}

bool TfraStorage::Fail(const QString& Message, QWidget* Control, int Col, int Row)
{
    MsgBox(Message, MB_ICONWARNING);
    Control->setFocus();
    if (auto* grid = qobject_cast<TvlStringGrid*>(Control); grid && Row >= 0)
        grid->FocusCell(Col, Row);
    return false;
}

bool TfraStorage::Check()
{
    const TStorageType kind = SelectedStorageType();
    if (kind == ptNormal)
        return true;
    if (txtPartExpression->IsNull())
        return Fail(QStringLiteral("パーティション列名/式を指定して下さい。"), txtPartExpression);
    bool named = false;
    for (int r = 1; r < grdPartition->RowCount(); ++r) {
        if (grdPartition->IsNull(0, r)) {
            if (AnyText(grdPartition, r, 1))
                return Fail(QStringLiteral("パーティション名を指定して下さい。"), grdPartition, 0, r);
            continue;
        }
        named = true;
        if ((IsRangeKind(kind) || IsListKind(kind)) && grdPartition->IsNull(colBound, r))
            return Fail(IsRangeKind(kind) ? QStringLiteral("上限値を指定して下さい。") : QStringLiteral("値リストを指定して下さい。"),
                        grdPartition, colBound, r);
    }
    if (!named)
        return Fail(QStringLiteral("パーティションを１つ以上指定して下さい。"), grdPartition);
    if (!IsSubPartitionKind(kind))
        return true;
    if (txtSubPartExpression->IsNull())
        return Fail(QStringLiteral("サブパーティション列名/式を指定して下さい。"), txtSubPartExpression);
    if (PartitionKeepsNoComment(kind)) {
        for (int r = 1; r < grdPartition->RowCount(); ++r) {
            if (!grdPartition->IsNull(0, r) && !grdPartition->Cells(colComment, r).isEmpty())
                return Fail(QStringLiteral("パーティション %1 のコメントは保存できません。\n"
                                           "MariaDB はサブパーティションを持つパーティションにコメントを持たず、"
                                           "コメントはサブパーティションごとに保持します（パーティションに付けたコメントは、"
                                           "コメントのないサブパーティションに付きます）。\n"
                                           "コメントはサブパーティションの一覧に入力して下さい。")
                                .arg(grdPartition->Cells(0, r)),
                            grdPartition, colComment, r);
        }
    }
    for (int r = 1; r < grdSubPartition->RowCount(); ++r) {
        if (grdSubPartition->IsNull(0, r)) {
            if (AnyText(grdSubPartition, r, 1))
                return Fail(QStringLiteral("パーティション名を指定して下さい。"), grdSubPartition, 0, r);
        } else if (grdSubPartition->IsNull(1, r) && AnyText(grdSubPartition, r, 2)) {
            return Fail(QStringLiteral("サブパーティション名を指定して下さい。"), grdSubPartition, 1, r);
        }
    }
    return true;
}

void TfraStorage::Save()
{
    cmbStorageType->Save();
    cmbKeyBlockSize->Save();
    cmbTblCharacterset->Save();
    cmbTblRowFormat->Save();
    cmbTblEngine->Save();
    chkStatsPersistent->Save();
    chkStatsAutoRecalc->Save();
    txtStatsSamplePages->Save();
    txtPartExpression->Save();
    grdPartition->Save();
    txtSubPartExpression->Save();
    grdSubPartition->Save();
}

bool TfraStorage::PartitionKeepsNoComment(TStorageType Kind) const
{
    IConnectionWindow* con = Connection();
    return IsSubPartitionKind(Kind) && con && ServerIsMariaDB(*con);
}

bool TfraStorage::OptionsChanged() const
{
    return cmbKeyBlockSize->IsChanged() || cmbTblCharacterset->IsChanged() || cmbTblRowFormat->IsChanged()
           || cmbTblEngine->IsChanged() || chkStatsPersistent->IsChanged() || chkStatsAutoRecalc->IsChanged()
           || txtStatsSamplePages->IsChanged();
}

bool TfraStorage::CommentsChanged() const
{
    const auto changed = [](const TvlStringGrid* g) {
        if (!g->IsChanged())
            return false;
        for (int r = 1; r < g->RowCount(); ++r)
            if (Ordinal(g, r) != 0 && g->IsChangedCell(colComment, r))
                return true;
        return false;
    };
    return !FOwner->IsNew() && (changed(grdPartition) || changed(grdSubPartition));
}

void TfraStorage::GetSourceAlterComments(QStringList& Source)
{
    // A comment of a partition or subpartition is part of the partition clause: the server
    // takes it only with the clause whole, which partitions the rows again.
    if (!CommentsChanged() || IsCreate())
        return;
    IConnectionWindow* con = Connection();
    if (con && con->IsTiDB())
        return;
    PartitionLines(Source);
}

bool TfraStorage::IsCreate() const
{
    if (cmbStorageType->IsChanged() || cmbKeyBlockSize->IsChanged() || cmbTblCharacterset->IsChanged()
        || cmbTblRowFormat->IsChanged() || cmbTblEngine->IsChanged() || chkStatsPersistent->IsChanged()
        || chkStatsAutoRecalc->IsChanged() || txtStatsSamplePages->IsChanged() || txtPartExpression->IsChanged()
        || txtSubPartExpression->IsChanged())
        return true;
    const auto gridNeedsCreate = [](const TvlStringGrid* g, int keyCol) {
        if (!g->IsChanged())
            return false;
        int n = 0;
        for (int r = 1; r < g->RowCount() - 1; ++r) {
            const int ordinal = Ordinal(g, r);
            if (ordinal == 0)
                continue;
            if (ordinal != ++n || g->IsChangedCell(keyCol, r))
                return true;
        }
        return g->RowCount() != g->SaveRowCount();
    };
    return gridNeedsCreate(grdPartition, colBound) || gridNeedsCreate(grdSubPartition, 0);
}

TStorageType TfraStorage::SelectedStorageType() const
{
    return StorageTypeOfCaption(cmbStorageType->currentText());
}

QString TfraStorage::KeyBlockSizeText() const
{
    static const char* const sizes[] = {"0", "1", "2", "4", "8", "16"};
    const int i = cmbKeyBlockSize->currentIndex();
    return QString::fromLatin1(i >= 0 && i < 6 ? sizes[i] : "0");
}

bool TfraStorage::StorageLinesWanted() const
{
    IConnectionWindow* con = Connection();
    return (FOwner->SourceMode == smText || G_Option.ShowStorageSource) && !(con && con->IsTiDB());
}

void TfraStorage::GetSourceCreate(QStringList& Source)
{
    if (G_Option.flgCallFromTbl)
        FOwner->SourceMode = smShow;
    const bool storage = (FOwner->SourceMode == smText || G_Option.ShowStorageSource)
                         && (FOwner->SourceMode == smShow || G_ScriptOption.Storage);
    if (storage) {
        QStringList options;
        GetSourceAlterN(options);
        Source << options;
        // What the table has beyond the frame's controls (an engine's options, a checksum, the
        // row counts) goes back as the server showed it.
        if (!options.isEmpty())
            Source << CarriedTableOptions(FServerTable, options);
    }
    // The counter is the table's state, which a script that makes the table elsewhere carries
    // as the server's dump tool does: rows deleted above the last one kept still count.
    if (WriteCounter)
        for (const TServerTableOption& o : FServerTable.Options)
            if (o.Name == QLatin1String("AUTO_INCREMENT"))
                Source << o.Text;
    // Not a storage option but what the table is: written whatever the storage lines say.
    if (FServerTable.SystemVersioned)
        Source << QStringLiteral("with system versioning");
    if (storage)
        GetSourceAlterP(Source);
}

void TfraStorage::GetSourceAlterN(QStringList& Source)
{
    if (!StorageLinesWanted())
        return;
    TSqlWaitCursor wait;
    TStorageOptions o;
    o.Engine = cmbTblEngine->currentText();
    o.Charset = cmbTblCharacterset->currentText();
    o.KeyBlockSize = KeyBlockSizeText();
    o.RowFormat = cmbTblRowFormat->currentText();
    o.InnoDB = cmbTblEngine->currentIndex() == 0;
    o.StatsPersistent = chkStatsPersistent->isChecked();
    o.StatsAutoRecalc = chkStatsAutoRecalc->isChecked();
    o.StatsSamplePages = txtStatsSamplePages->IsNull() ? QString() : txtStatsSamplePages->text();
    o.WriteStatsPersistent = FCreateOptions.contains(QLatin1String("stats_persistent=")) || chkStatsPersistent->IsChanged();
    o.WriteStatsAutoRecalc = FCreateOptions.contains(QLatin1String("stats_auto_recalc=")) || chkStatsAutoRecalc->IsChanged();
    o.WriteRowFormat = FCreateOptions.contains(QLatin1String("row_format=")) || cmbTblRowFormat->IsChanged();
    if (!cmbTblCharacterset->IsChanged())
        o.Collation = FCollation;
    Source << StorageOptionLines(o);
}

void TfraStorage::GetSourceAlterP(QStringList& Source)
{
    if (!StorageLinesWanted())
        return;
    PartitionLines(Source);
}

void TfraStorage::PartitionLines(QStringList& Source)
{
    const TStorageType kind = SelectedStorageType();
    if (kind == ptNormal) {
        if (!FRawPartition.isEmpty())
            Source << FRawPartition.split(u'\n');
        return;
    }
    // Partitioning as loaded goes back as the server wrote it: the grids hold a bound and a
    // comment, not a partition's row counts, folders or a subpartition's own comment, and
    // partitions the server counts (PARTITIONS 3) written one by one would be the same
    // partitions in another table text. Each partition names its engine there, so a changed
    // engine writes the grids.
    static const QRegularExpression counted(QStringLiteral("\\b(?:SUB)?PARTITIONS\\s+\\d+"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (!FOwner->IsNew() && !FServerPartition.isEmpty() && (FServerPartition.contains(counted) || !cmbTblEngine->IsChanged())
        && !cmbStorageType->IsChanged() && !txtPartExpression->IsChanged() && !txtSubPartExpression->IsChanged()
        && !grdPartition->IsChanged() && !grdSubPartition->IsChanged()) {
        Source << FServerPartition.split(u'\n');
        return;
    }
    TSqlWaitCursor wait;
    const bool existing = !FOwner->IsNew();
    std::vector<TPartitionLine> parts;
    for (int r = 1; r < grdPartition->RowCount(); ++r)
        parts.push_back({grdPartition->Cells(0, r), grdPartition->Cells(colBound, r), grdPartition->Cells(colComment, r),
                         existing && grdPartition->IsChangedCell(colComment, r)});
    std::vector<TSubPartitionLine> subs;
    for (int r = 1; r < grdSubPartition->RowCount(); ++r)
        subs.push_back({grdSubPartition->Cells(0, r), grdSubPartition->Cells(1, r), grdSubPartition->Cells(colComment, r),
                        existing && grdSubPartition->IsChangedCell(colComment, r)});
    IConnectionWindow* con = Connection();
    const bool backslashEscapes = !con || !con->dbsMain().isOpen() || con->dbsMain().backslashEscapes();
    Source << PartitionClauseLines(kind, txtPartExpression->text(), txtSubPartExpression->text(), parts, subs,
                                   backslashEscapes);
}
