/*
 * Takes one SQL statement, has the server explain it as JSON, and sets the indexes its tables
 * already have beside indexes that could be created for it. An analysis runs from actExecExecute
 * through ExecutePlan, which leaves the plan in FJsonText, then through ParseSQL and AdviseIndexes
 * to FillTrees. The two trees are also the working state: the create, test, open, delete and
 * visibility handlers read names, tables and status back from the node texts and images. Handlers
 * that change indexes for good run the analysis again, which clears both trees, so a node pointer
 * must not be used after that call.
 */
#include "monitor/findexadviser.h"

#include "connections/dbversion.h"
#include "connections/fddlexec.h"
#include "connections/fddlpreview.h"
#include "core/iconnectionwindow.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/monitorhooks.h"
#include "core/sqllog.h"
#include "core/typedname.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "db/catalogreadscope.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/query.h"
#include "editors/common/objectwindow.h"
#include "monitor/indexadvice.h"
#include "sqlexec/fmemoframe.h"
#include "sqlexec/fsqllog.h"
#include "sqltext/vlerrpos.h"
#include "sqltext/vlsqlparse.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// Node kinds by their image in the main image list.
enum { imgTable = 46, imgIndex = 47, imgInvisible = 116 };
// Columns: name, type, columns, status; the existing-index tree also keeps the schema, unseen.
enum { colName, colType, colColumns, colStatus, colSchema };

// Text of the placeholder row under a table without indexes. That row carries the index image too,
// so this text is what tells it from a real index.
const QString kNoIndex = QStringLiteral("(インデックスがありません)");
// The status words are compared with the texts AdviseIndexes delivers and later with the tree's
// status column, so they must match its spelling exactly; a difference would lose the colours and
// disable the candidate actions.
const QString kUsed = QStringLiteral("使用");
const QString kUnused = QStringLiteral("未使用");
const QString kNotCreated = QStringLiteral("未作成");
const QString kCreated = QStringLiteral("作成済");
const QString kColCountMessage = QStringLiteral("作成するインデックス列の上限数は1以上の整数で入力して下さい。");

// The image number doubles as the node's kind, since an icon cannot be compared. Null gives -1,
// which matches no kind.
int ImageOf(const QTreeWidgetItem* Item)
{
    return Item ? Item->data(colName, Qt::UserRole).toInt() : -1;
}

// With a Parent the node goes under it and Tree is ignored; without one it becomes a top-level
// node of Tree. Either way the tree owns the node, and clear() deletes it.
QTreeWidgetItem* NewNode(QTreeWidgetItem* Parent, TvlTreeView* Tree, const QStringList& Texts, int Image)
{
    auto* item = Parent ? new QTreeWidgetItem(Parent, Texts) : new QTreeWidgetItem(Tree, Texts);
    item->setData(colName, Qt::UserRole, Image);
    item->setIcon(colName, ImageIcon(Image));
    return item;
}

// True for a real index row, visible or invisible. Null, table rows and the placeholder row give
// false, so handlers that pass this test may use parent() as the table without a further check.
bool IsIndexNode(const QTreeWidgetItem* Item)
{
    return Item && Item->parent() && Item->text(colName) != kNoIndex
           && (ImageOf(Item) == imgIndex || ImageOf(Item) == imgInvisible);
}

}  // namespace

// Fills the hook through which other code opens the adviser without including this class.
void TfrmIndexAdviser::Register()
{
    G_ShowIndexAdviser = [](IConnectionWindow* Owner, const QString& Sql) { ShowWindow(Owner, Sql); };
}

// A non-empty Sql replaces the editor's text and is analysed at once; an empty one leaves the
// window as it is.
TfrmIndexAdviser* TfrmIndexAdviser::ShowWindow(IConnectionWindow* AOwner, const QString& Sql)
{
    TfrmIndexAdviser* form = ShowListWindow<TfrmIndexAdviser>(AOwner);
    if (form && !Sql.isEmpty()) {
        form->Editor()->setText(Sql);
        form->actExecExecute();
    }
    return form;
}

// BuildUi has to come first, because the later steps use the memo frame, the splitter and the
// actions it makes.
TfrmIndexAdviser::TfrmIndexAdviser(IConnectionWindow* AOwner)
    : TvlListWindow(AOwner, staticMetaObject, QStringLiteral("インデックスアドバイザ - "), 47,
                    QStringLiteral("INDEXADVISER"), true)
{
    setObjectName(QStringLiteral("frmIndexAdviser"));
    BuildUi();
    SetHelpContext(this, 51600);
    StartUp();
    fraMemo->ShowData();
    // The editor takes the width: the bind grid, not the palette, sits at its right.
    if (fraMemo->PaletteShown())
        fraMemo->actHidePaletteExecute();
    // Shares from top to bottom for the statement, the existing indexes and the candidates;
    // QSplitter scales them to the height there is.
    splMain->setSizes({150, 220, 180});
    UpdateActions();
    Editor()->setFocus();
}

TvlMemo* TfrmIndexAdviser::Editor() const
{
    return fraMemo->Editor();
}

// The actions are made before everything else, because the command bar, the tool buttons and the
// context menus built below take their pointers.
void TfrmIndexAdviser::BuildUi()
{
    VL_ACTION(this, actExec, QStringLiteral("解析(&E)"), QStringLiteral("解析|入力したSQL文を解析します。"), 29);
    VL_ACTION(this, actPrev, QStringLiteral("前(&P)"), QStringLiteral("前の履歴|過去に実行したSQL文を呼び出します。"), 30);
    VL_ACTION(this, actNext, QStringLiteral("次(&N)"), QStringLiteral("次の履歴|過去に実行したSQL文を呼び出します。"), 31);
    VL_ACTION(this, actLog, QStringLiteral("履歴(&L)"), QStringLiteral("履歴|過去に実行したSQL文を一覧表示します。"), 87);
    VL_ACTION(this, actExit, QStringLiteral("終了(&X)"), QStringLiteral("終了|画面を閉じます。"), 43);
    VL_ACTION(this, actCreate, QStringLiteral("作成"), QStringLiteral("作成|インデックスを作成します。"), 16);
    VL_ACTION(this, actTest, QStringLiteral("テスト"),
              QStringLiteral("テスト|インデックス作成前と作成後の、それぞれの実行コストを計測します。"), 44);
    VL_ACTION(this, actNameChange, QStringLiteral("名前の変更"), QStringLiteral("名前の変更|インデックス名を変更します。"));
    VL_ACTION(this, mnuIndexOpen, QStringLiteral("開く(&O)"), QString(), 18);
    VL_ACTION(this, mnuIndexDelete, QStringLiteral("削除(&D)"), QString(), 42);
    VL_ACTION(this, mnuIndexVisible, QStringLiteral("有効にする(&V)"));
    VL_ACTION(this, mnuIndexInvisible, QStringLiteral("無効にする(&I)"));
    // Handlers run inside CatchAndShow because an exception must not travel through Qt's signal
    // delivery. They may therefore simply throw, for example when ExecuteSQL fails.
    const auto bind = [this](QAction* Action, void (TfrmIndexAdviser::*Handler)()) {
        connect(Action, &QAction::triggered, this, [this, Handler] { CatchAndShow([this, Handler] { (this->*Handler)(); }); });
    };
    bind(actExec, &TfrmIndexAdviser::actExecExecute);
    bind(actPrev, &TfrmIndexAdviser::actPrevExecute);
    bind(actNext, &TfrmIndexAdviser::actNextExecute);
    bind(actLog, &TfrmIndexAdviser::actLogExecute);
    bind(actCreate, &TfrmIndexAdviser::actCreateExecute);
    bind(actTest, &TfrmIndexAdviser::actTestExecute);
    bind(actNameChange, &TfrmIndexAdviser::actNameChangeExecute);
    bind(mnuIndexOpen, &TfrmIndexAdviser::mnuIndexOpenClick);
    bind(mnuIndexDelete, &TfrmIndexAdviser::mnuIndexDeleteClick);
    connect(mnuIndexVisible, &QAction::triggered, this, [this] { CatchAndShow([this] { SetIndexVisible(true); }); });
    connect(mnuIndexInvisible, &QAction::triggered, this, [this] { CatchAndShow([this] { SetIndexVisible(false); }); });
    connect(actExit, &QAction::triggered, this, [this] { FrameWidget()->close(); });

    QVBoxLayout* root = BuildCommandBar(tolCmd, {actExec, actPrev, actNext, actLog, actExit});
    WidenToolButtons(tolCmd);
    tolCmd->addSeparator();
    VL_NAMED(lblColCount, new QLabel(QStringLiteral("作成するインデックス列の上限数"), tolCmd));
    tolCmd->addWidget(lblColCount);
    VL_NAMED(txtColCount, new TvlNumEdit(tolCmd));
    txtColCount->setText(QStringLiteral("2"));
    txtColCount->setMaximumWidth(40);
    tolCmd->addWidget(txtColCount);
    connect(txtColCount, &QLineEdit::textChanged, this, [this] { txtColCountChange(); });

    VL_NAMED(splMain, new QSplitter(Qt::Vertical, this));
    VL_NAMED(pnlSQL, new QWidget(splMain));
    pnlSQL->setMinimumHeight(30);
    auto* sqlLayout = new QHBoxLayout(pnlSQL);
    sqlLayout->setContentsMargins(0, 0, 0, 0);
    VL_NAMED(splParam, new QSplitter(Qt::Horizontal, pnlSQL));
    sqlLayout->addWidget(splParam);
    VL_NAMED(fraMemo, new TfraMemo(splParam));
    VL_NAMED(grdParam, new TvlStringGrid(splParam));
    grdParam->SetFixedCols(0);
    grdParam->SetColCount(2);
    grdParam->SetFixedRows(1);
    grdParam->SetRowCount(1);
    grdParam->SetGridMode(geNormal);
    grdParam->SetHeader({QStringLiteral("バインド変数名"), QStringLiteral("値")});
    // The name column is the parameter's own: it is never edited.
    grdParam->OnSelectCell = [this](TvlStringGrid*, int ACol, int, bool&) {
        if (ACol == 0)
            grdParam->HideEditor();
        grdParam->SetEditing(ACol != 0);
    };
    // The names are the statement's, not the user's: drawn as fixed cells.
    grdParam->OnCellBackground = [this](int ACol, int) {
        return ACol == 0 ? grdParam->palette().button() : QBrush(Qt::NoBrush);
    };
    // The hidden state is also a signal: CheckBind takes a hidden grid to mean that values have
    // not been asked for yet.
    grdParam->hide();
    splParam->setStretchFactor(0, 1);
    splMain->addWidget(pnlSQL);
    BuildTrees(splMain);
    splMain->addWidget(pnlIndex);
    splMain->addWidget(pnlNewIndex);
    splMain->setStretchFactor(1, 1);
    root->addWidget(splMain, 1);

    // Focus is among the triggers because the candidate actions depend on where it is.
    // focusChanged comes from the whole application; with this window as the receiver, the
    // connection ends when the window is destroyed.
    const auto update = [this] { UpdateActions(); };
    connect(Editor(), &QsciScintilla::textChanged, this, update);
    connect(lstNewIndex, &QTreeWidget::currentItemChanged, this, update);
    connect(qApp, &QApplication::focusChanged, this, update);
}

// Builds both tree panels, though it returns just the lower one; the caller puts both into the
// splitter through their fields. It needs the actions, so BuildUi calls it after making them.
QWidget* TfrmIndexAdviser::BuildTrees(QWidget* Parent)
{
    const auto tree = [](QWidget* Owner, const char* Name, const QStringList& Captions) {
        auto* t = Named(new TvlTreeView(Owner), Name);
        t->setHeaderLabels(Captions);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->setContextMenuPolicy(Qt::CustomContextMenu);
        t->header()->setStretchLastSection(false);
        t->setColumnWidth(colName, 220);
        t->setColumnWidth(colType, 120);
        t->setColumnWidth(colColumns, 440);
        t->setColumnWidth(colStatus, 110);
        t->header()->setSectionResizeMode(colColumns, QHeaderView::Stretch);
        return t;
    };
    VL_NAMED(pnlIndex, new QWidget(Parent));
    auto* indexLayout = new QVBoxLayout(pnlIndex);
    indexLayout->setContentsMargins(0, 0, 0, 0);
    lstIndex = tree(pnlIndex, "lstIndex",
                    {QStringLiteral("現在のインデックス"), QStringLiteral("タイプ"), QStringLiteral("パラメータ"),
                     QStringLiteral("使用 / 未使用"), QString()});
    // The fifth, blank caption belongs to this hidden column. mnuIndexOpenClick reads the index's
    // schema from it.
    lstIndex->setColumnHidden(colSchema, true);
    indexLayout->addWidget(lstIndex);

    VL_NAMED(pnlNewIndex, new QWidget(Parent));
    auto* newLayout = new QVBoxLayout(pnlNewIndex);
    newLayout->setContentsMargins(0, 0, 0, 0);
    newLayout->setSpacing(0);
    lstNewIndex = tree(pnlNewIndex, "lstNewIndex",
                       {QStringLiteral("作成するインデックス"), QStringLiteral("タイプ"), QStringLiteral("パラメータ"),
                        QStringLiteral("未作成/作成済")});
    newLayout->addWidget(lstNewIndex, 1);
    VL_NAMED(pnlButton, new QWidget(pnlNewIndex));
    auto* buttons = new QHBoxLayout(pnlButton);
    buttons->setContentsMargins(2, 2, 2, 2);
    VL_NAMED(btnCreate, new QToolButton(pnlButton));
    // With a default action the button follows the action's enabled state, so UpdateActions need
    // not touch the buttons.
    btnCreate->setDefaultAction(actCreate);
    VL_NAMED(btnTest, new QToolButton(pnlButton));
    btnTest->setDefaultAction(actTest);
    for (QToolButton* b : {btnCreate, btnTest}) {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setMinimumWidth(78);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    newLayout->addWidget(pnlButton);

    VL_NAMED(popIndex, new QMenu(this));
    popIndex->addActions({mnuIndexOpen, mnuIndexDelete, mnuIndexVisible, mnuIndexInvisible});
    VL_NAMED(popNewIndex, new QMenu(this));
    popNewIndex->addActions({actCreate, actTest, actNameChange});
    // No signal keeps this menu's items current, so they are worked out just before it opens.
    connect(lstIndex, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        UpdateIndexMenu();
        popIndex->popup(lstIndex->viewport()->mapToGlobal(Pos));
    });
    connect(lstNewIndex, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        UpdateActions();
        popNewIndex->popup(lstNewIndex->viewport()->mapToGlobal(Pos));
    });
    connect(lstIndex, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* Item) {
        if (IsIndexNode(Item))
            CatchAndShow([this] { mnuIndexOpenClick(); });
    });
    // UpdateActions runs first so that the enabled state belongs to the node just clicked; table
    // rows and candidates already created are then passed over.
    connect(lstNewIndex, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem*) {
        UpdateActions();
        if (actNameChange->isEnabled())
            actNameChange->trigger();
    });
    // Brings the tree's key presses to eventFilter, which handles Enter and Delete.
    lstIndex->installEventFilter(this);
    return pnlNewIndex;
}

// No adviser for a TiDB connection or for a null one.
bool TfrmIndexAdviser::ServesConnection(IConnectionWindow* Connection) const
{
    return Connection && !Connection->IsTiDB();
}

// Without a stored value the limit is 2, and a stored one is raised to at least 1. A stored 0
// becomes 1 here; put into the field as it is, it would set off the warning in txtColCountChange.
void TfrmIndexAdviser::RestoreExtras(TvlRegistry& Reg)
{
    const int count = Reg.ValueExists(QStringLiteral("ColCount")) ? Reg.ReadInteger(QStringLiteral("ColCount")) : 2;
    txtColCount->setText(QString::number(std::max(count, 1)));
}

void TfrmIndexAdviser::SaveExtras(TvlRegistry& Reg)
{
    Reg.WriteInteger(QStringLiteral("ColCount"), ColCount());
}

int TfrmIndexAdviser::ColCount() const
{
    return txtColCount->ValueInt();
}

// The trees are not refilled here; they show the last analysis until the next one runs.
void TfrmIndexAdviser::Reload(QObject*)
{
    ShowCaptions();
    fraMemo->DBChanged();
}

// Runs on each change of the editor's text, so the text itself is fetched only when it is at most
// 2 long, where it might be nothing but a line break. A lone "\r\n" or "\n" leaves the analysis
// disabled, while a single letter enables it.
void TfrmIndexAdviser::UpdateActions()
{
    const int length = Editor()->length();
    const QString text = length <= 2 ? Editor()->text() : QString();
    actExec->setEnabled(length > 2 || (length > 0 && text != QLatin1String("\r\n") && text != QLatin1String("\n")));
    // The control that has the focus within this window, also while another window is active.
    QWidget* focus = focusWidget();
    const bool focused = focus && (focus == lstNewIndex || lstNewIndex->isAncestorOf(focus) || focus == btnCreate
                                   || focus == btnTest);
    const QTreeWidgetItem* candidate = SelectedCandidate();
    // The open context menu counts like focus in the candidate area. Table rows have no parent and
    // created candidates have another status, so both switch the three actions off.
    const bool on = (focused || popNewIndex->isVisible()) && candidate && candidate->parent()
                    && candidate->text(colStatus) == kNotCreated;
    for (QAction* a : {actCreate, actTest, actNameChange})
        a->setEnabled(on);
}

// The two visibility items disappear where the server offers no such switch. Otherwise the node's
// image decides: an invisible index can just be made visible, and a visible one invisible.
void TfrmIndexAdviser::UpdateIndexMenu()
{
    const QTreeWidgetItem* item = SelectedIndex();
    const bool node = item && item->parent() && item->text(colName) != kNoIndex;
    mnuIndexOpen->setEnabled(node);
    mnuIndexDelete->setEnabled(node);
    IConnectionWindow* owner = OwnerForm();
    const bool visibility = owner && IndexVisibilityOf(*owner) != TIndexVisibility::None;
    mnuIndexVisible->setVisible(visibility);
    mnuIndexInvisible->setVisible(visibility);
    mnuIndexVisible->setEnabled(node && ImageOf(item) == imgInvisible);
    mnuIndexInvisible->setEnabled(node && ImageOf(item) == imgIndex);
}

QTreeWidgetItem* TfrmIndexAdviser::SelectedCandidate() const
{
    return lstNewIndex->currentItem();
}

QTreeWidgetItem* TfrmIndexAdviser::SelectedIndex() const
{
    return lstIndex->currentItem();
}

// Enter opens the current index and Delete drops it; with Ctrl or Alt held the key goes on to the
// tree. The key is consumed on table and placeholder rows as well, so the tree's own reaction to
// it does not run there.
bool TfrmIndexAdviser::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == lstIndex && Event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(Event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if ((enter || key->key() == Qt::Key_Delete) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            if (IsIndexNode(SelectedIndex()))
                CatchAndShow([this, enter] { enter ? mnuIndexOpenClick() : mnuIndexDeleteClick(); });
            return true;
        }
    }
    return TvlListWindow::eventFilter(Watched, Event);
}

// Compares the text and not the number, so a field emptied while typing raises no warning. Typing
// 10 passes too, since it goes through "1" and "10".
void TfrmIndexAdviser::txtColCountChange()
{
    if (txtColCount->text() != QLatin1String("0"))
        return;
    MsgBox(kColCountMessage, MB_ICONWARNING);
    txtColCount->setFocus();
    txtColCount->selectAll();
}

// Gives the selected text when Selection is set and something is selected, otherwise the whole
// text. There is always at least one line, which is empty for an empty editor.
QStringList TfrmIndexAdviser::StatementLines(bool Selection) const
{
    // "\r\n" must stand first among the alternatives, or such a break would count as two. The
    // whole text "a\r\nb\n" splits into "a", "b" and an empty piece, which is dropped below,
    // leaving two lines.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    TvlMemo* editor = Editor();
    QString text = Selection && editor->hasSelectedText() ? editor->selectedText() : editor->text();
    QStringList lines = text.split(lineBreak);
    // The editor's last line break starts no line of its own.
    if (!Selection || !editor->hasSelectedText())
        if (lines.size() > 1 && lines.last().isEmpty())
            lines.removeLast();
    return lines;
}

// Returns true when the query is ready to open. With parameters this usually takes two runs: the
// first shows the grid, asks for values in the status bar and returns false; the next, with the
// same names in the same rows, binds what was typed.
bool TfrmIndexAdviser::CheckBind(db::Query& Query)
{
    const QStringList names = Query.paramNames();
    if (names.isEmpty()) {
        grdParam->hide();
        return true;
    }
    bool changed = false;
    if (grdParam->isHidden()) {
        const int width = pnlSQL->width() / 3;
        splParam->setSizes({pnlSQL->width() - width, width});
        grdParam->setColumnWidth(1, std::max(width - grdParam->columnWidth(0) - 1, 40));
        changed = true;
    }
    // One row more than there are names, for the header: two parameters need three rows.
    if (grdParam->RowCount() != names.size() + 1) {
        grdParam->SetRowCount(int(names.size()) + 1);
        changed = true;
    }
    grdParam->SetHeader({QStringLiteral("バインド変数名"), QStringLiteral("値")});
    for (int r = 1; r <= names.size(); ++r) {
        // A value stays when its row still has the same name. If a new parameter comes first, the
        // names move down and the moved rows lose their values, so a value cannot end up under
        // another name.
        if (grdParam->Cells(0, r) != names[r - 1]) {
            grdParam->SetCells(1, r, QString());
            changed = true;
        }
        grdParam->SetCells(0, r, names[r - 1]);
    }
    grdParam->SetRow(1);
    grdParam->SetCol(1);
    grdParam->show();
    // Stops here even if some values are still filled in, so that the user sees the changed grid
    // before the statement is sent.
    if (changed) {
        if (MainWindow())
            MainWindow()->SetStatusPanelText(2, QStringLiteral("バインド変数値を入力して下さい。"));
        return false;
    }
    // Values are passed as the grid's text; a cell left blank goes as an empty string.
    for (int r = 1; r <= names.size(); ++r)
        Query.setParam(names[r - 1], grdParam->Cells(1, r));
    return true;
}

// Leaves the plan's JSON in FJsonText and returns true. False means there is nothing to go on
// with: no connection, values still to be typed, an empty statement, or an error already shown.
// Callers therefore just stop, without a message of their own.
bool TfrmIndexAdviser::ExecutePlan()
{
    IConnectionWindow* owner = OwnerForm();
    if (!owner)
        return false;
    QStringList lines = StatementLines(G_Option.UsePartial);
    // The statement ends at the first line holding just a semicolon: of "select 1", ";", "select
    // 2" the first line alone is explained. Without such a line the erase removes nothing.
    const auto end = std::find_if(lines.begin(), lines.end(),
                                  [](const QString& Line) { return Line.trimmed() == QLatin1String(";"); });
    lines.erase(end, lines.end());
    StripSQLComments(lines, true);
    const QString text = lines.join(QLatin1Char('\n'));
    try {
        // The statement goes with the grid's values in place of its markers: the server cannot
        // plan a statement that still holds them.
        db::Query query(owner->dbsMain(), QStringLiteral("explain format = 'json' ") + text);
        if (!CheckBind(query))
            return false;
        if (text.trimmed().isEmpty())
            return false;
        // Cleared before the query is opened, so a failure or an empty result cannot leave the
        // previous statement's plan behind to be read as this one's.
        FJsonText.clear();
        const std::unique_ptr<db::DataSet> plan = query.open();
        if (plan->recordCount() > 0 && plan->fieldCount() > 0)
            FJsonText = plan->value(0, 0).toString();
        return true;
    } catch (const std::exception& e) {
        // A database error brings its message as a QString; for other exceptions what() is decoded
        // as UTF-8.
        const QString message = dynamic_cast<const db::DatabaseError*>(&e)
                                    ? static_cast<const db::DatabaseError&>(e).message()
                                    : QString::fromUtf8(e.what());
        Editor()->setFocus();
        // The token named in the message is searched for in all the editor's lines; the max keeps
        // the last line from going below 0.
        LocateSQLErrorToken(*Editor(), 0, std::max(Editor()->lines() - 1, 0), message);
        MsgBox(message, MB_ICONWARNING);
        return false;
    }
}

// Explains and parses the statement, then fills the trees. They are cleared only after both steps
// succeed, so a wrong statement or a wait for bind values leaves the earlier result standing.
void TfrmIndexAdviser::actExecExecute()
{
    if (ColCount() == 0) {
        MsgBox(kColCountMessage, MB_ICONWARNING);
        txtColCount->setFocus();
        return;
    }
    IConnectionWindow* owner = OwnerForm();
    if (!owner)
        return;
    // The plan and the statistics read under autocommit off would keep the explained tables'
    // metadata locks until the session's next COMMIT: another session's CREATE INDEX would wait.
    const db::CatalogReadScope ownReads(owner->dbsMain());
    TWaitCursor wait;
    TvlMemo* editor = Editor();
    // The history gets the whole text, not the selection, and before the plan is read, so a
    // failing statement is kept as well. Clearing the modified flag afterwards stops a second run
    // of the same text from being recorded again. FLog at 0 makes the next step back go to entry
    // 1.
    if (editor->isModified() && G_Option.SQLBuf > 0) {
        RecordSQLLog(StatementLines(false));
        FLog = 0;
    }
    editor->setModified(false);

    if (!ExecutePlan())
        return;
    // The indexes named in the plan go into the advice input together with what the parser finds
    // in the statement.
    const QList<TvlIndexList> keys = ReadPlanKeys(FJsonText, owner->LoginDatabase());

    QStringList lines = StatementLines(true);
    StripSQLComments(lines, true);
    TvlParseList columns, tables, orderBy;
    QStringList where, groupBy, having;
    QString viewName;
    TvlSQLType type = sqltNone;
    if (!lines.isEmpty()) {
        try {
            type = ParseSQL(lines.join(QLatin1Char('\n')), columns, tables, orderBy, where, groupBy, having,
                            QStringLiteral("この SQL を解析することは出来ません。"), viewName);
        } catch (const ESQLParseError& e) {
            MsgBox(e.Message(), MB_ICONWARNING | MB_OK);
            return;
        }
    }
    // The server may explain other kinds of statement, but advice is given for these three. The
    // type is still sqltNone when no lines were left to parse, and ends here as well.
    if (type != sqltSelect && type != sqltUpdate && type != sqltDelete) {
        MsgBox(QStringLiteral("この SQL を解析することが出来ません。"), MB_ICONWARNING);
        return;
    }

    lstIndex->clear();
    lstNewIndex->clear();
    TAdviceInput input;
    // A pointer to the local list, good for the AdviseIndexes call below; the input must not be
    // kept beyond this method.
    input.Tables = &tables;
    input.Where = where;
    input.Keys = keys;
    input.Database = owner->LoginDatabase();
    input.DBVer = owner->DBVer();
    input.DBVerEx = owner->DBVerEx();
    input.Ignored = IndexVisibilityOf(*owner) == TIndexVisibility::Ignored;
    input.ColCount = ColCount();
    FillTrees(AdviseIndexes(owner->dbsMain(), input));
}

// Appends to both trees, so the caller has to clear them first. Table rows are top-level nodes and
// indexes their children, a shape the handlers rely on when they read the table name from
// parent().
void TfrmIndexAdviser::FillTrees(const TIndexAdvice& Advice)
{
    for (const TAdviceTable& table : Advice.Existing) {
        QTreeWidgetItem* root = NewNode(nullptr, lstIndex, {table.Text}, imgTable);
        if (table.Indexes.isEmpty()) {
            QTreeWidgetItem* none = NewNode(root, nullptr, {kNoIndex}, imgIndex);
            none->setForeground(colName, Qt::red);
        }
        for (const TExistingIndex& index : table.Indexes) {
            // The image records whether the index is visible; UpdateIndexMenu reads it back to
            // choose which switch to offer.
            QTreeWidgetItem* node = NewNode(root, nullptr, {index.Name, index.Type, index.Columns, index.Used, index.Schema},
                                            index.Visible ? imgIndex : imgInvisible);
            if (index.Used == kUnused)
                for (int c = colName; c <= colStatus; ++c)
                    node->setForeground(c, Qt::red);
        }
    }
    lstIndex->expandAll();
    // The message does not end the method; the candidates are still filled in after it.
    if (lstIndex->topLevelItemCount() == 0)
        MsgBox(QStringLiteral("対象のテーブルが見つかりません。"), MB_ICONERROR);
    for (const TCandidateTable& table : Advice.Candidates) {
        QTreeWidgetItem* root = NewNode(nullptr, lstNewIndex, {table.Text}, imgTable);
        for (const TCandidateIndex& candidate : table.Candidates) {
            QTreeWidgetItem* node =
                NewNode(root, nullptr, {candidate.Name, candidate.Type, candidate.Columns, candidate.Status}, imgIndex);
            // Candidates that already exist stay listed in gray; their status keeps create, test
            // and rename off.
            if (candidate.Status == kCreated)
                for (int c = colName; c <= colStatus; ++c)
                    node->setForeground(c, Qt::gray);
        }
    }
    lstNewIndex->expandAll();
    UpdateActions();
}

// The SQL is built from the node's texts, so a name changed by actNameChangeExecute is the one
// used. The analysis at the end runs even if the preview was declined.
void TfrmIndexAdviser::actCreateExecute()
{
    QTreeWidgetItem* item = SelectedCandidate();
    IConnectionWindow* owner = OwnerForm();
    if (!owner || !item || !item->parent() || item->text(colStatus) != kNotCreated)
        return;
    QStringList lines = CreateIndexLines(item->text(colName), item->parent()->text(colName), item->text(colColumns));
    if (TfrmDDLPreview::ShowWindow(lines, owner->LoginDatabase(), item->text(colName))) {
        TfrmDDLExec::ShowWindow(owner, lines, false);
        // Must come before the new analysis, which reads the index list again and should find the
        // outcome of the creation.
        TfrmDDLExec::WaitProc();
    }
    actExecExecute();
}

// Reads the cost, really creates the index on the server, reads the cost again and drops the
// index. The trees are left alone, because the index list is the same afterwards.
void TfrmIndexAdviser::actTestExecute()
{
    QTreeWidgetItem* item = SelectedCandidate();
    IConnectionWindow* owner = OwnerForm();
    if (!owner || !item || !item->parent() || item->text(colStatus) != kNotCreated)
        return;
    if (MsgBox(QStringLiteral("作成前と作成後でコストを比較します。\r\n(インデックスを作成し、比較後にインデックスを削除します。)"
                              "\r\nよろしいですか？"),
               MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    const QString name = item->text(colName);
    const QString table = item->parent()->text(colName);
    const QString columns = item->text(colColumns);
    const db::CatalogReadScope ownReads(owner->dbsMain());
    // This first plan also guards the creation: if bind values are missing or the statement fails,
    // the test ends with nothing created.
    if (!ExecutePlan())
        return;
    // MariaDB's plan carries no cost: the test compares the rows it expects to read instead.
    const TCostMeasure measure = VersionTextIsMariaDB(owner->dbsMain().serverVersion()) ? TCostMeasure::RowsEstimate
                                                                                         : TCostMeasure::QueryCost;
    const auto cost = [measure](const QString& Json) {
        return measure == TCostMeasure::RowsEstimate ? ReadPlanRowsEstimate(Json) : ReadQueryCost(Json);
    };
    const QString before = cost(FJsonText);
    // Without a figure to compare against, the test stops before the index is created.
    if (before.isEmpty()) {
        MsgBox(QStringLiteral("コストを計算できません。"), MB_ICONERROR);
        return;
    }
    owner->ExecuteSQL(CreateIndexSQL(name, table, columns));
    // From here the test index goes again on every way out, a failed plan included.
    const QString drop = DropIndexSQL(name, table, owner->LoginDatabase());
    // Tells a second plan that could not be read from one that was. ExecutePlan has then already
    // shown its message, so the index is dropped and no comparison appears.
    bool planned = false;
    QString after;
    try {
        planned = ExecutePlan();
        if (planned)
            after = cost(FJsonText);
    } catch (...) {
        try {
            owner->ExecuteSQL(drop);
        } catch (const std::exception&) {
            // The first failure is the one the user is told about.
        }
        // The inner handler has finished by now, so this rethrows the first exception and not the
        // one from the drop.
        throw;
    }
    // Outside the try block on purpose: if this drop fails, the error reaches the user, who learns
    // that the test index is still there.
    owner->ExecuteSQL(drop);
    if (planned)
        MsgBox(CostTestResultText(before, after, measure), MB_OK);
}

// Changes the name in the tree and sends nothing to the server; creating and testing read it from
// there. A blank name is asked for again, while declining either dialog leaves the old one.
void TfrmIndexAdviser::actNameChangeExecute()
{
    QTreeWidgetItem* item = SelectedCandidate();
    if (!item || !item->parent() || item->text(colStatus) != kNotCreated)
        return;
    QString name = item->text(colName);
    for (;;) {
        if (!InputDialog(QStringLiteral("インデックス名の変更"), QStringLiteral("新しいインデックス名を入力して下さい。"), name,
                         {}))
            return;
        if (!ConfirmTypedName(QStringLiteral("インデックス名"), name))
            return;
        if (!name.trimmed().isEmpty())
            break;
    }
    item->setText(colName, name);
}

void TfrmIndexAdviser::mnuIndexOpenClick()
{
    QTreeWidgetItem* item = SelectedIndex();
    IConnectionWindow* owner = OwnerForm();
    if (!owner || !IsIndexNode(item))
        return;
    owner->OpenObject(47, item->text(colSchema), item->text(colName), G_Option.OpenMode, false, 0,
                      item->parent()->text(colName));
}

void TfrmIndexAdviser::mnuIndexDeleteClick()
{
    QTreeWidgetItem* item = SelectedIndex();
    IConnectionWindow* owner = OwnerForm();
    if (!owner || !IsIndexNode(item))
        return;
    // The status covers just the analysed statement. An index it does not use may still serve
    // others, so the question then says so.
    const QString question = item->text(colStatus) == kUsed
                                 ? QStringLiteral("インデックスを削除しますか？")
                                 : QStringLiteral("このインデックスが他のSQLで使用される場合もありますが、\r\nインデックスを削除しますか？");
    if (MsgBox(question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    owner->ExecuteSQL(DropIndexSQL(item->text(colName), item->parent()->text(colName), owner->LoginDatabase()));
    // Comes before the message, so the tree no longer lists the index while the message is open.
    // The item is deleted by this call.
    actExecExecute();
    MsgBox(QStringLiteral("インデックスが削除されました。"), MB_ICONINFORMATION);
}

// The SQL depends on which kind of visibility the server supports. The analysis runs again because
// the optimizer passes over an index switched off, so the plan may change.
void TfrmIndexAdviser::SetIndexVisible(bool Visible)
{
    QTreeWidgetItem* item = SelectedIndex();
    IConnectionWindow* owner = OwnerForm();
    if (!owner || !IsIndexNode(item))
        return;
    if (MsgBox(Visible ? QStringLiteral("インデックスを有効にしますか？") : QStringLiteral("インデックスを無効にしますか？"),
               MB_YESNO | MB_ICONQUESTION)
        != IDYES)
        return;
    owner->ExecuteSQL(
        IndexVisibilitySQL(item->parent()->text(colName), item->text(colName), Visible, IndexVisibilityOf(*owner)));
    actExecExecute();
}

// Replaces the editor's text with a history entry; an empty FileName empties the editor.
void TfrmIndexAdviser::ShowLogEntry(const QString& FileName)
{
    TWaitCursor wait;
    QStringList lines;
    // An entry that cannot be read leaves the editor empty, without a word.
    if (!FileName.isEmpty())
        ReadSQLLogLines(FileName, lines);
    TvlMemo* editor = Editor();
    editor->setText(lines.join(QLatin1Char('\n')));
    // Marks the entry as unmodified, so running it as it stands does not record it a second time.
    editor->setModified(false);
    // Undo then cannot go back to the text that was there before the entry.
    editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    editor->setCursorPosition(0, 0);
}

// A higher index is a further step back. With three entries FLog goes 0, 1, 2 and stays there,
// since 2 is not below size() - 1.
void TfrmIndexAdviser::actPrevExecute()
{
    if (FLog < G_slSQLLogIdx.size() - 1) {
        ++FLog;
        ShowLogEntry(G_slSQLLogIdx[FLog]);
    }
}

// Going forward from entry 0 sets FLog to -1 and empties the editor; from -1 nothing happens.
void TfrmIndexAdviser::actNextExecute()
{
    if (FLog >= 0) {
        --FLog;
        ShowLogEntry(FLog >= 0 ? G_slSQLLogIdx.value(FLog) : QString());
    }
}

// The answer is one letter followed by the entry's number: "F3" gives index 3, with the F passed
// on as a flag. Storing the index in FLog lets the previous and next commands go on from the
// chosen entry.
void TfrmIndexAdviser::actLogExecute()
{
    const QString answer = TfrmSQLLog::ShowWindow(this);
    const int index = answer.mid(1).toInt();
    if (answer.isEmpty() || index < 0)
        return;
    FLog = index;
    ShowLogEntry(SQLLogEntryFile(answer.startsWith(QLatin1Char('F')), index));
}
