/*
 * Shows the execution plan of one SQL statement as a tree and lets the user copy it, save it as a
 * workbook or open a table named in it. SetSQL must come first: it tidies the statement and keeps
 * a query whose parameters ShowPlan copies into the explain statement. The server's answer, JSON
 * or TiDB's rows, becomes a plan tree that FillTree puts into the widget. Both exports read their
 * rows back from that widget, so they give the plan on display.
 */
#include "sqlexec/fraexplan.h"

#include "core/iconnectionwindow.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/vlconst.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/query.h"
#include "ui/vlforms.h"
#include "ui/vllistview.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Told both when the server returns no plan and when the explain statement fails for a reason that
// PlanRefusalText gives no text for.
const QString C_NoPlan = QStringLiteral("実行計画を取得できません。SQLを確認してください。");

// Ends the tree update however the fill ends, a rejected document included.
class TTreeUpdate {
public:
    explicit TTreeUpdate(QWidget* Tree) : FTree(Tree) { FTree->setUpdatesEnabled(false); }
    ~TTreeUpdate() { FTree->setUpdatesEnabled(true); }

private:
    QWidget* FTree;
};

// Must end before a message box opens, so that the user does not answer it under a wait cursor;
// btnExcelClick gives it a block of its own for that.
class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor()
    {
        QApplication::restoreOverrideCursor();
        if (MainWindow())
            MainWindow()->SetDefMessage();
    }
};

}  // namespace

// Owner may be null: the methods that need a connection test it first and then do nothing further.
TfraExplan::TfraExplan(TvlForm* Owner, QWidget* Parent) : QFrame(Parent), FOwner(Owner)
{
    setObjectName(QStringLiteral("fraExplan"));
    BuildControls();
}

TfraExplan::~TfraExplan() = default;

// Needs tolLeft to exist. Each addWidget also appends an action to the toolbar, and BuildControls
// later finds the buttons' actions by that position.
QToolButton* TfraExplan::AddButton(const char* Name, const QString& Hint, int Image)
{
    auto* b = new QToolButton(tolLeft);
    b->setObjectName(QString::fromLatin1(Name));
    b->setToolTip(Hint);
    b->setIcon(ImageIcon(Image));
    b->setAutoRaise(true);
    b->setFixedSize(24, 26);
    tolLeft->addWidget(b);
    return b;
}

void TfraExplan::BuildControls()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tolLeft = new QToolBar(this);
    tolLeft->setObjectName(QStringLiteral("tolLeft"));
    tolLeft->setOrientation(Qt::Vertical);
    tolLeft->setIconSize(QSize(16, 16));
    // This button and the next must stay the first two added, since they are hidden below through
    // actions 0 and 1. A widget in a QToolBar is shown or hidden by its action, not by its own
    // setVisible.
    btnStat = AddButton("btnStat", QStringLiteral("統計情報を表示する"), 91);
    btnStat->setCheckable(true);
    btnPlan = AddButton("btnPlan", QStringLiteral("実行計画を表示する"), 90);
    btnPlan->setCheckable(true);
    // Set before the toggled signal is connected, so no handler runs here; the plan is visible and
    // the export buttons are enabled from the start anyway.
    btnPlan->setChecked(true);
    btnExcel = AddButton("btnExcel", QStringLiteral("結果をExcelファイルに出力する"), 45);
    btnCopy = AddButton("btnCopy", QStringLiteral("結果をクリップボードにコピーする"), 22);
    // The statistics pane has no behaviour: its buttons stay hidden, the plan is always shown.
    tolLeft->actions().at(0)->setVisible(false);
    tolLeft->actions().at(1)->setVisible(false);
    layout->addWidget(tolLeft);

    auto* panel = new QWidget(this);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    lstStat = new QTreeWidget(panel);
    lstStat->setObjectName(QStringLiteral("lstStat"));
    lstStat->setHeaderLabels({QStringLiteral("統計情報"), QStringLiteral("値"), QStringLiteral("説明")});
    lstStat->hide();
    spl1 = new QSplitter(Qt::Vertical, panel);
    spl1->setObjectName(QStringLiteral("spl1"));
    spl1->hide();
    panelLayout->addWidget(lstStat);
    panelLayout->addWidget(spl1);

    lstPlan = new TvlTreeView(panel);
    lstPlan->setObjectName(QStringLiteral("lstPlan"));
    // Column 0 holds a node's text and columns 1 to 3 its sub-items. The loops over four columns
    // and AppendWidgetRows rely on this number.
    lstPlan->setColumnCount(4);
    lstPlan->setHeaderLabels({QStringLiteral("操作"), QStringLiteral("オブジェクト"), QStringLiteral("COST"),
                              QStringLiteral("ROWS")});
    lstPlan->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstPlan->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstPlan->setSelectionMode(QAbstractItemView::SingleSelection);
    lstPlan->setIndentation(19);
    lstPlan->setFrameShape(QFrame::NoFrame);
    hedPlan = lstPlan->header();
    hedPlan->setObjectName(QStringLiteral("hedPlan"));
    // hedPlanResize gives the spare width to column 0; a stretching last section would take it
    // instead.
    hedPlan->setStretchLastSection(false);
    hedPlan->setSectionResizeMode(QHeaderView::Interactive);
    hedPlan->resizeSection(0, 260);
    hedPlan->resizeSection(2, 80);
    hedPlan->resizeSection(3, 80);
    lstPlan->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    lstPlan->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    // The viewport has its new width only once the tree has handled its own resize.
    lstPlan->viewport()->installEventFilter(this);
    panelLayout->addWidget(lstPlan, 1);
    layout->addWidget(panel, 1);

    connect(btnCopy, &QToolButton::clicked, this, [this] { btnCopyClick(); });
    connect(btnExcel, &QToolButton::clicked, this, [this] { btnExcelClick(); });
    connect(lstPlan, &QTreeWidget::itemDoubleClicked, this, [this] { lstPlanDblClick(); });
    connect(btnStat, &QToolButton::toggled, this, [this](bool Down) {
        lstStat->setVisible(Down);
        spl1->setVisible(Down);
    });
    // Copy and Excel export what the plan tree shows, so they are enabled only together with it.
    connect(btnPlan, &QToolButton::toggled, this, [this](bool Down) {
        lstPlan->setVisible(Down);
        btnCopy->setEnabled(Down);
        btnExcel->setEnabled(Down);
    });
}

// Only watches: the event goes on to the base class and the viewport still handles its resize.
bool TfraExplan::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == lstPlan->viewport() && Event->type() == QEvent::Resize)
        hedPlanResize();
    return QFrame::eventFilter(Watched, Event);
}

// Stores the statement and prepares its parameters without running anything; ShowData fetches the
// plan.
void TfraExplan::SetSQL(const QString& Value)
{
    // Dropped first, so that a call without a connection leaves no query of the former statement.
    // ShowPlan accepts a null qryData.
    qryData.reset();
    QString text = Value;
    // Blanks and control characters at both ends; only one final ";" goes.
    while (!text.isEmpty() && text.back().unicode() <= u' ')
        text.chop(1);
    while (!text.isEmpty() && text.front().unicode() <= u' ')
        text.remove(0, 1);
    // Runs after the ends are trimmed, so "select 1; " becomes "select 1". Of two final semicolons
    // one remains.
    if (text.endsWith(u';'))
        text.chop(1);
    // Looks at the first six characters in any letter case. For a CREATE statement the query is
    // told not to create parameters from the text.
    const bool create = text.left(6).toUpper() == QLatin1String("CREATE");
    QStringList lines = text.split(u'\n');
    // Splitting at LF and dropping one CR per line brings mixed line ends to one form: "a", CR LF,
    // "b", LF, "c" is joined again with CR LF between the lines and after the last.
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    FSQL = lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n");
    // An empty text would otherwise be stored as a lone CR LF, since the line end is added in any
    // case.
    if (text.isEmpty())
        FSQL.clear();
    IConnectionWindow* conn = FOwner ? FOwner->OwnerForm() : nullptr;
    if (!conn)
        return;
    qryData = std::make_unique<db::Query>(conn->dbsMain());
    qryData->setParamCreation(!create);
    qryData->setSql(FSQL);
}

void TfraExplan::ShowData()
{
    ShowPlan();
}

// Empties the tree and sets the columns for the kind of plan. It has to run before items are
// added, because it clears them and because FillTree takes the items' alignment from the header
// set here.
void TfraExplan::LayoutHeader(bool TiDB)
{
    lstPlan->clear();
    hedPlan->resizeSection(1, 300);
    hedPlan->resizeSection(3, 80);
    hedPlan->resizeSection(2, TiDB ? 300 : 80);
    if (TiDB) {
        lstPlan->headerItem()->setText(2, QStringLiteral("詳細"));
        lstPlan->headerItem()->setTextAlignment(2, Qt::AlignLeft | Qt::AlignVCenter);
    }
    hedPlanResize();
}

// Column 0 gets what the others leave, less a margin of 20. A viewport of 800 with columns of 300,
// 80 and 80 gives 320; with TiDB's 300, 300 and 80 it gives 100. In a narrow frame the result can
// be negative, so 30 is the least width.
void TfraExplan::hedPlanResize()
{
    const int rest = lstPlan->viewport()->width() - hedPlan->sectionSize(1) - hedPlan->sectionSize(2)
                     - hedPlan->sectionSize(3) - 20;
    hedPlan->resizeSection(0, std::max(rest, 30));
}

// Adds a node, then its children below it, in the plan's order. The constructor's argument
// attaches the item to its parent or to the tree, which owns it from then on.
static void AddItems(const TPlanNode& Node, QTreeWidgetItem* Parent, QTreeWidget* Tree, Qt::Alignment CostAlign)
{
    auto* item = Parent ? new TvlTreeNode(Parent) : new TvlTreeNode(Tree);
    item->setText(0, Node.Text);
    item->SetSubItems(Node.SubItems);
    item->setTextAlignment(2, CostAlign | Qt::AlignVCenter);
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    // The whole row turns red, so a full scan stands out whichever column the user reads.
    if (IsFullScanNode(Node.Text))
        for (int c = 0; c < 4; ++c)
            item->setForeground(c, QColor(Qt::red));
    for (const auto& child : Node.Children)
        AddItems(*child, item, Tree, CostAlign);
}

void TfraExplan::FillTree(const TPlanTree& Tree, bool TiDB)
{
    TTreeUpdate update(lstPlan);
    LayoutHeader(TiDB);
    // Only the horizontal part of the header's alignment is wanted, as AddItems adds the vertical
    // one. A header without a horizontal flag counts as left-aligned.
    const Qt::Alignment costAlign = lstPlan->headerItem()->textAlignment(2) & Qt::AlignHorizontal_Mask
                                        ? Qt::Alignment(lstPlan->headerItem()->textAlignment(2) & Qt::AlignHorizontal_Mask)
                                        : Qt::AlignLeft;
    for (const auto& root : Tree.Roots())
        AddItems(*root, nullptr, lstPlan, costAlign);
    // Opens the first root with everything below it; the test keeps an empty tree from being asked
    // for a row it lacks.
    if (lstPlan->topLevelItemCount() > 0)
        lstPlan->expandRecursively(lstPlan->model()->index(0, 0));
}

// The argument is evaluated before the call, so the JSON is turned into a tree before FillTree
// clears the plan shown so far.
void TfraExplan::ShowJsonPlan(const QString& Json)
{
    FillTree(JsonPlanTree(Json), false);
}

void TfraExplan::ShowTiDBPlan(const QList<QStringList>& Rows)
{
    FillTree(TiDBPlanTree(Rows), true);
}

// Runs the explain statement and shows its result. Every failure ends in a message before the tree
// is touched, so an earlier plan then stays on display.
void TfraExplan::ShowPlan()
{
    IConnectionWindow* conn = FOwner ? FOwner->OwnerForm() : nullptr;
    if (!conn)
        return;
    const bool tidb = conn->IsTiDB();
    QString json;
    QList<QStringList> rows;
    try {
        db::Query plan(conn->dbsMain());
        // The explain query follows the stored query in whether it creates parameters and takes
        // over each value, so the plan is made for the values the statement has been given.
        plan.setParamCreation(qryData ? qryData->paramCreation() : true);
        plan.setSql((tidb ? QStringLiteral("explain ") : QStringLiteral("explain format = 'json' ")) + FSQL);
        if (qryData)
            for (const QString& name : qryData->paramNames())
                plan.setParam(name, qryData->param(name));
        db::FetchOptions own;
        own.ownRead = true;
        const std::unique_ptr<db::DataSet> data = plan.open(own);
        // All rows are read before the loop, so recordCount covers the complete answer.
        data->fetchAll();
        for (qsizetype r = 0; r < data->recordCount(); ++r) {
            QStringList row;
            for (int c = 0; c < data->fieldCount(); ++c)
                row << data->value(r, c).toString();
            rows << row;
        }
    } catch (const db::DatabaseError& e) {
        // Rows gathered before the failure are dropped, or part of a plan would be shown as the
        // whole. When the refusal text is empty, control falls through to the general message
        // below.
        rows.clear();
        // A right the account lacks is no fault of the statement: the server's refusal is told.
        if (const QString refused = PlanRefusalText(e.errorNumber(), e.message()); !refused.isEmpty()) {
            MsgBox(refused, MB_ICONWARNING | MB_OK);
            return;
        }
    }
    // The JSON plan is the first cell of the first row. value(0) gives an empty string for a row
    // without cells, which the next test treats as no plan.
    if (!tidb && !rows.isEmpty())
        json = rows.first().value(0);
    if (tidb ? rows.isEmpty() : json.isEmpty()) {
        MsgBox(C_NoPlan, MB_ICONWARNING | MB_OK);
        return;
    }
    if (tidb)
        ShowTiDBPlan(rows);
    else
        ShowJsonPlan(json);
}

// Walks depth first, so the rows come in the order of the tree with all branches open. A root has
// level 0, its child 1 and that child's child 2; collapsed branches are included.
static void AppendWidgetRows(QTreeWidgetItem* Item, int Level, std::vector<TPlanRow>& Rows)
{
    Rows.push_back({Level, Item->text(0), {Item->text(1), Item->text(2), Item->text(3)}});
    for (int i = 0; i < Item->childCount(); ++i)
        AppendWidgetRows(Item->child(i), Level + 1, Rows);
}

std::vector<TPlanRow> TfraExplan::PlanRows() const
{
    std::vector<TPlanRow> rows;
    for (int i = 0; i < lstPlan->topLevelItemCount(); ++i)
        AppendWidgetRows(lstPlan->topLevelItem(i), 0, rows);
    return rows;
}

void TfraExplan::btnCopyClick()
{
    bool comma = G_Option.PasteColumn == 1;
    if (G_Option.PasteDialog) {
        const int answer = MsgBoxWithChecks(QStringLiteral("結果をクリップボードにコピーしますか？"),
                                            MB_YESNO | MB_ICONQUESTION,
                                            {{QStringLiteral("カンマ区切りにする(非チェック時はタブ区切り)"), &comma}});
        if (answer != IDYES)
            return;
    }
    // The separator is remembered only once the user has agreed to copy, and then serves the
    // result frame's copy too, as both use this option.
    G_Option.PasteColumn = comma ? 1 : 0;
    QApplication::clipboard()->clear();
    TExportProgress progress;
    progress.Step = [](qsizetype Done, qsizetype Total) {
        if (MainWindow())
            MainWindow()->SetLoopMessage(int(Done), int(Total));
    };
    progress.Cancelled = [] { return EscapePressed(); };
    TExportResult result;
    const QString text = PlanClipboardText(PlanRows(), comma ? u',' : u'\t', progress, &result);
    QApplication::clipboard()->setText(text);
    // A stopped copy leaves only the first rows on the clipboard: saying it is done would hide that.
    if (result.Interrupted) {
        MsgBox(ExportInterruptedText(result.Records), MB_ICONWARNING | MB_OK);
        if (MainWindow())
            MainWindow()->SetDefMessage();
        return;
    }
    const QString done = QStringLiteral("クリップボードに出力しました。");
    if (G_Option.PasteCompDialog) {
        MsgBox(done, MB_ICONINFORMATION | MB_OK);
        if (MainWindow())
            MainWindow()->SetDefMessage();
    } else if (MainWindow()) {
        // The default message is not restored on this path, since it could replace the text just
        // shown.
        MainWindow()->SetStatusPanelText(2, done);
    }
}

void TfraExplan::btnExcelClick()
{
    const QString ext = QStringLiteral(".xlsx");
    const QString defaultName = UniqueFileName(G_Option.ExcelDir + QStringLiteral("EXECUTEPLAN") + ext);
    QFileDialog dialog(this, QStringLiteral("名前を付けて保存"), G_Option.ExcelDir);
    dialog.setObjectName(QStringLiteral("dlgSave"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("Excelファイル(*.xlsx)"), QStringLiteral("すべてのファイル(*.*)")});
    // Only the name is passed, because the dialog was already opened in ExcelDir.
    dialog.selectFile(QFileInfo(defaultName).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString fileName = dialog.selectedFiles().first();
    // The extension is added before the name is tested: "plan" becomes "plan.xlsx", while a blank
    // name still has a blank base and is refused.
    if (!HasKnownFileExtension(fileName))
        fileName += ext;
    if (QFileInfo(fileName).completeBaseName().trimmed().isEmpty()) {
        MsgBox(QStringLiteral("ファイル名を入力して下さい。"), MB_ICONWARNING | MB_OK);
        return;
    }
    QString error;
    {
        TWaitCursor wait;
        QStringList captions;
        // Captions are read from the header and not from constants, so a TiDB plan is exported
        // with its own title for column 2.
        for (int c = 0; c < 4; ++c)
            captions << lstPlan->headerItem()->text(c);
        error = WritePlanXlsx(PlanRows(), captions, fileName);
    }
    if (!error.isEmpty()) {
        MsgBox(QFileInfo(fileName).fileName() + QStringLiteral(" の保存に失敗しました。\r\n(") + error + u')',
               MB_ICONERROR | MB_OK);
        return;
    }
    MsgBox(QStringLiteral("ファイルに出力しました。"), MB_ICONINFORMATION | MB_OK);
    // The folder is kept only after a successful save. The final slash is needed because the
    // default file name is appended to it directly.
    G_Option.ExcelDir = QFileInfo(fileName).absolutePath() + u'/';
}

void TfraExplan::lstPlanDblClick()
{
    IConnectionWindow* conn = FOwner ? FOwner->OwnerForm() : nullptr;
    QTreeWidgetItem* item = lstPlan->currentItem();
    if (!conn || !item)
        return;
    const QString object = item->text(1).trimmed();
    if (object.isEmpty())
        return;
    // A name without a dot is looked up in the login database. Otherwise the first dot divides it:
    // "shop.orders" gives schema "shop" and table "orders", and any later dot stays in the name.
    QString schema = conn->LoginDatabase();
    QString name = object;
    const qsizetype dot = object.indexOf(u'.');
    if (dot >= 0) {
        schema = object.left(dot);
        name = object.mid(dot + 1);
    }
    // An alias, an index, a condition or a list names no table: the catalog finds nothing.
    try {
        // The query reduces the table type to VIEW or TABLE, the text handed to ObjectTypeCode.
        // Schema and name go in as parameters, so quotes in them need no escaping.
        db::Query query(conn->dbsMain(),
                        QStringLiteral("select table_schema, case when table_type = 'VIEW' then 'VIEW' else 'TABLE' end"
                                       " as object_type from information_schema.tables"
                                       " where table_schema = :OWNER and table_name = :NAME"));
        query.setParam(QStringLiteral("OWNER"), schema);
        query.setParam(QStringLiteral("NAME"), name);
        const std::unique_ptr<db::DataSet> data = query.open();
        data->fetchAll();
        QList<QPair<int, QString>> found;
        for (qsizetype r = 0; r < data->recordCount(); ++r)
            found.append({ObjectTypeCode(data->value(r, 1).toString()), data->value(r, 0).toString()});
        // Objects are opened only after the last catalog row has been read. as_const keeps the
        // loop from detaching the list.
        for (const auto& [type, database] : std::as_const(found))
            conn->OpenObject(type, database, name, G_Option.OpenMode, true, 0, QString());
    } catch (...) {
        // Opening from the plan is a convenience: nothing opens.
    }
}
