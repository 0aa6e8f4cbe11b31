// The SQL window's builder panel: canvas and column grid above the editor, their commands and
// the tables dropped onto the canvas.
#include "sqlexec/fsql.h"

#include "connections/fobject.h"
#include "connections/objectcommands.h"
#include "core/iconnectionwindow.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/typedname.h"
#include "core/workspacedrag.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "sqlexec/fmemoframe.h"
#include "sqlexec/fsqlbldconnect.h"
#include "sqlexec/vlsqldesigner.h"
#include "ui/flatsplitter.h"
#include "ui/ftablelist.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"

#include <QAction>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A vertical tool bar in a scroller of its own, on the left of a builder part.
QToolBar* SideBar(QWidget* Part, const char* ScrollerName, const char* BarName)
{
    auto* scroller = new QScrollArea(Part);
    scroller->setObjectName(QLatin1String(ScrollerName));
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* bar = new QToolBar(scroller);
    bar->setObjectName(QLatin1String(BarName));
    bar->setOrientation(Qt::Vertical);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    scroller->setWidget(bar);
    scroller->setWidgetResizable(true);
    // The layout stays with Part, so the caller reaches it through Part->layout() and adds the
    // canvas or the grid to the right of the bar.
    auto* layout = new QHBoxLayout(Part);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scroller);
    return bar;
}

// Buttons stand on the bar in the order of the calls. Object name, tooltip and image are set here;
// what a click does is left to the caller, which connects the button or gives it a default action.
QToolButton* SideButton(QToolBar* Bar, const char* Name, const QString& Hint, int Image)
{
    auto* b = new QToolButton(Bar);
    b->setObjectName(QLatin1String(Name));
    b->setToolTip(Hint);
    SetButtonImage(b, Image, Hint);
    Bar->addWidget(b);
    return b;
}

// Lines of the window's font each part of the SQL window keeps however its splitters are dragged.
constexpr int kDesignLines = 9;
constexpr int kColumnLines = 5;

}  // namespace

// Runs once the panel, its splitter, the editor, the toggle button and the two table actions
// exist, since it uses them all without making them. The parts are made first, then the designer
// is tied to grid and editor, and the panel is hidden last.
void TfrmSQL::BuildBuilder()
{
    auto* buildLayout = new QVBoxLayout(pnlBuild);
    buildLayout->setContentsMargins(0, 0, 0, 0);
    splDesign = new TvlFlatSplitter(Qt::Vertical, QColor(BuilderHandleColour), pnlBuild);
    splDesign->setObjectName(QStringLiteral("splDesign"));
    buildLayout->addWidget(splDesign);

    // Both actions must already be direct children of the window: their tooltips are read below
    // without a test for null.
    QAction* actInsTable = findChild<QAction*>(QStringLiteral("actInsTable"), Qt::FindDirectChildrenOnly);
    QAction* actDelTable = findChild<QAction*>(QStringLiteral("actDelTable"), Qt::FindDirectChildrenOnly);

    pnlDesign = new QWidget(splDesign);
    pnlDesign->setObjectName(QStringLiteral("pnlDesign"));
    QToolBar* tolDesign = SideBar(pnlDesign, "scrDesign", "tolDesign");
    auto* btnSQLType = SideButton(tolDesign, "btnSQLType", QStringLiteral("SQLタイプ選択"), 11);
    btnSQLType->setText(QStringLiteral("SQLタイプ選択"));
    auto* btnInsTable = SideButton(tolDesign, "btnInsTable", actInsTable->toolTip(), 40);
    // From here the button follows its action: a click triggers it without a connection of its
    // own, and when UpdateBuildCommands disables the action, the button turns grey with it. The
    // same holds for the delete button.
    btnInsTable->setDefaultAction(actInsTable);
    auto* btnDelTable = SideButton(tolDesign, "btnDelTable", actDelTable->toolTip(), 41);
    btnDelTable->setDefaultAction(actDelTable);
    SQLDesign = new TvlSQLDesigner(pnlDesign);
    SQLDesign->setObjectName(QStringLiteral("SQLDesign"));
    pnlDesign->layout()->addWidget(SQLDesign);

    pnlColumn = new QWidget(splDesign);
    pnlColumn->setObjectName(QStringLiteral("pnlColumn"));
    QToolBar* tolColumn = SideBar(pnlColumn, "scrColumn", "tolColumn");
    auto* btnInsColumn = SideButton(tolColumn, "btnInsColumn", QStringLiteral("列の追加"), 40);
    auto* btnDelColumn = SideButton(tolColumn, "btnDelColumn", QStringLiteral("列の削除"), 41);
    auto* btnUpColumn = SideButton(tolColumn, "btnUpColumn", QStringLiteral("上に移動"), 36);
    auto* btnDownColumn = SideButton(tolColumn, "btnDownColumn", QStringLiteral("下に移動"), 37);
    // As wide as the buttons, now that they are in.
    for (QToolBar* bar : {tolDesign, tolColumn})
        findChild<QScrollArea*>(bar == tolDesign ? QStringLiteral("scrDesign") : QStringLiteral("scrColumn"))
            ->setFixedWidth(bar->sizeHint().width() + 4);
    grdColumn = new TvlStringGrid(pnlColumn);
    grdColumn->setObjectName(QStringLiteral("grdColumn"));
    pnlColumn->layout()->addWidget(grdColumn);

    // Fonts of the options, fixed pitch.
    const int diagramSize = G_Option.DiagramFontSize > 0 ? G_Option.DiagramFontSize : 9;
    // A size of zero or less counts as not set and becomes 9, and an empty font name likewise
    // falls back to the default one.
    const int gridSize = G_Option.GridFontSize > 0 ? G_Option.GridFontSize : 9;
    SQLDesign->setFont(StoredFont(G_Option.DiagramFontName.isEmpty() ? QStringLiteral("ＭＳ ゴシック") : G_Option.DiagramFontName,
                                  diagramSize, true));
    grdColumn->setFont(StoredFont(G_Option.GridFontName.isEmpty() ? QStringLiteral("ＭＳ ゴシック") : G_Option.GridFontName,
                                  gridSize, true));
    // Measured from the font the grid has just been given, so this must follow setFont. A font 12
    // pixels high gives rows of 18.
    grdColumn->verticalHeader()->setDefaultSectionSize(QFontMetrics(grdColumn->font()).height() + 6);
    SQLDesign->SetGrid(grdColumn);
    SQLDesign->SetSQLText(Editor());
    SQLDesign->OnConnectDblClick = [this](int Connect) { SQLDesignConnectDblClick(Connect); };
    SQLDesign->OnDragOver = [this](const QObject* Source) { return SQLDesignDragOver(Source); };
    SQLDesign->OnDragDrop = [this](const QObject* Source) { CatchAndShow([&] { SQLDesignDragDrop(Source); }); };
    // Whether tables can be added or deleted depends on the designer's statement type, table count
    // and selection, so the two commands are worked out again at each change it reports.
    SQLDesign->OnChanged = [this] { UpdateBuildCommands(); };

    // The context menu shares its actions with the side bar, so both are enabled and disabled
    // together.
    popSQLDesign = new QMenu(this);
    popSQLDesign->setObjectName(QStringLiteral("popSQLDesign"));
    popSQLDesign->addActions({actInsTable, actDelTable});
    SQLDesign->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SQLDesign, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { popSQLDesign->popup(SQLDesign->mapToGlobal(Pos)); });

    popSQLType = new QMenu(this);
    popSQLType->setObjectName(QStringLiteral("popSQLType"));
    // An action group is exclusive by default, so one kind at most carries the check mark.
    auto* kinds = new QActionGroup(popSQLType);
    const QList<std::pair<const char*, TvlSQLType>> items = {{"SELECT", sqltSelect},
                                                             {"INSERT", sqltInsert},
                                                             {"UPDATE", sqltUpdate},
                                                             {"DELETE", sqltDelete},
                                                             {"CREATE VIEW", sqltCreateView}};
    // Runs parallel to items: the object name at an index belongs to the kind at the same index,
    // so a new kind needs an entry in both, at the same place.
    const char* const names[] = {"mnuSQLSelect", "mnuSQLInsert", "mnuSQLUpdate", "mnuSQLDelete", "mnuSQLCreate"};
    for (int i = 0; i < items.size(); ++i) {
        QAction* a = popSQLType->addAction(QLatin1String(items[i].first));
        a->setObjectName(QLatin1String(names[i]));
        a->setCheckable(true);
        a->setData(int(items[i].second));
        kinds->addAction(a);
        // Copied into the handler, because items is gone by the time the menu is used.
        const TvlSQLType kind = items[i].second;
        connect(a, &QAction::triggered, this, [this, kind] { CatchAndShow([&] { mnuSQLSelectClick(kind); }); });
    }
    // The mark is set at each opening, not kept from the last click: a click checks its item even
    // when the view name is then cancelled, and the type can also change without this menu.
    // setChecked does not emit triggered, so no statement type is switched here.
    connect(popSQLType, &QMenu::aboutToShow, this, [this] {
        for (QAction* a : popSQLType->actions())
            a->setChecked(a->data().toInt() == int(SQLDesign->SQLType()));
    });
    connect(btnSQLType, &QToolButton::clicked, this,
            [this, btnSQLType] { popSQLType->popup(btnSQLType->mapToGlobal(QPoint(0, btnSQLType->height()))); });

    connect(actInsTable, &QAction::triggered, this, [this] { CatchAndShow([this] { actInsTableExecute(); }); });
    connect(actDelTable, &QAction::triggered, this, [this] { actDelTableExecute(); });
    connect(btnInsColumn, &QToolButton::clicked, this, [this] { btnInsColumnClick(); });
    connect(btnDelColumn, &QToolButton::clicked, this, [this] { btnDelColumnClick(); });
    connect(btnUpColumn, &QToolButton::clicked, this, [this] { btnUpColumnClick(); });
    connect(btnDownColumn, &QToolButton::clicked, this, [this] { btnDownColumnClick(); });

    // A splitter keeps every part usable: the boxes show some of their columns, the grid a few
    // rows; the builder panel asks the result splitter for that room. The editor's part is as
    // high as its frame needs (header bar, ruler, a few lines): a height set here would count
    // the bar and the ruler as lines.
    const int line = fontMetrics().height();
    // Each part as high as its side bar's buttons too, or the bar hides some behind its arrow.
    pnlDesign->setMinimumHeight(std::max(kDesignLines * line, tolDesign->sizeHint().height()));
    // The larger of the two wins. With a line height of 16, five lines make 80 pixels; a bar that
    // needs 110 raises the minimum to 110.
    pnlColumn->setMinimumHeight(std::max(kColumnLines * line, tolColumn->sizeHint().height()));
    // Without this, dragging a handle past a part's minimum height would fold the part away
    // altogether.
    for (QSplitter* s : {splBuild, splDesign})
        s->setChildrenCollapsible(false);

    btnShowDesign->setToolTip(QStringLiteral("SQLビルダ"));
    btnShowDesign->setStatusTip(QStringLiteral("SQLビルダを表示します。"));
    btnShowDesign->setIcon(ImageIcon(111));
    btnShowDesign->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Also when the stored state sets the button at the window's start.
    connect(btnShowDesign, &QToolButton::toggled, this, [this](bool On) {
        ShowBuilder(On);
        if (Editor()->CodeAssist)
            Editor()->CodeAssist->close();
    });
    // A button that starts switched off sends no toggled signal, so the panel is hidden here by
    // hand. RestoreWindowSize may check the button later, and that signal then opens the panel.
    ShowBuilder(false);
    UpdateBuildCommands();
}

// While the panel is hidden, replaced editor text is not read into the design, so each showing has
// to catch up by reading it at the end.
void TfrmSQL::ShowBuilder(bool Visible)
{
    pnlBuild->setVisible(Visible);
    if (!Visible)
        return;
    // The builder takes half of its splitter, never less than its minimum, and leaves the editor
    // at least its own.
    const int total = splBuild->height();
    // With 600 pixels in all, both sides get 300; a builder that needs 350 gets 350 and leaves
    // 250, or the editor's minimum if that is more. The two may then add up to more than the
    // total, which QSplitter evens out by their proportion.
    const int height = std::max(total / 2, pnlBuild->minimumSizeHint().height());
    splBuild->setSizes({height, std::max(total - height, pnlSQL->minimumSizeHint().height())});
    // Before the inner splitter has a height, half of the builder's new height stands in and both
    // parts get the same. An odd height gives its spare pixel to the grid: 301 becomes 150 and
    // 151.
    const int half = splDesign->height() > 0 ? splDesign->height() / 2 : height / 2;
    splDesign->setSizes({half, std::max(splDesign->height() - half, half)});
    SQLDesign->SQLToDesign();
}

void TfrmSQL::BuildConnectionChanged()
{
    // Nothing to do before the builder is made or while the window has no connection window.
    if (!SQLDesign || !OwnerForm())
        return;
    SQLDesign->SetDatabase(&OwnerForm()->dbsMain());
    // isHidden tells whether the panel itself was hidden, so a panel switched on counts as shown
    // even if its window is not on screen yet. A hidden panel gets the new database only and reads
    // the text when it is next shown.
    if (!pnlBuild->isHidden())
        SQLDesign->Reload();
}

void TfrmSQL::EditorTextReplaced()
{
    if (!pnlBuild->isHidden())
        SQLDesign->SQLToDesign();
}

void TfrmSQL::UpdateBuildCommands()
{
    const TvlSQLType kind = SQLDesign->SQLType();
    // SELECT and CREATE VIEW take any number of tables, the other kinds one: with a table on the
    // canvas, an INSERT design cannot be given a second. actInsTableExecute applies the same rule.
    if (auto* a = findChild<QAction*>(QStringLiteral("actInsTable"), Qt::FindDirectChildrenOnly))
        a->setEnabled(SQLDesign->TableCount() == 0 || kind == sqltSelect || kind == sqltCreateView);
    if (auto* a = findChild<QAction*>(QStringLiteral("actDelTable"), Qt::FindDirectChildrenOnly))
        a->setEnabled(SQLDesign->Selected() >= 0);
}

void TfrmSQL::actInsTableExecute()
{
    const TvlSQLType kind = SQLDesign->SQLType();
    const bool many = kind == sqltSelect || kind == sqltCreateView;
    if (SQLDesign->TableCount() > 0 && !many)
        return;
    QStringList tables;
    // If the picker hands back no names, nothing is added and the editor text stays as it is.
    TfrmTableList::ShowWindow(OwnerForm(), tables);
    int added = 0;
    for (const QString& name : std::as_const(tables)) {
        SQLDesign->AddTable(name);
        ++added;
        // A kind with a single table takes the first name and ignores the rest of the choice.
        if (!many)
            break;
    }
    // Written once after the last box, not once for each table.
    if (added > 0)
        SQLDesign->DesignToSQL();
}

void TfrmSQL::actDelTableExecute()
{
    // Tested here as well as in the action's enabled state, because the method is public and can
    // be called without the action.
    if (SQLDesign->Selected() >= 0)
        SQLDesign->DeleteTable(SQLDesign->Selected());
}

void TfrmSQL::mnuSQLSelectClick(TvlSQLType Kind)
{
    const TvlSQLType current = SQLDesign->SQLType();
    switch (Kind) {
    case sqltSelect:
        // The second argument is true only for a switch between SELECT and CREATE VIEW, the two
        // kinds that allow several tables; the view case below passes it the other way round.
        SQLDesign->SetSQLType(sqltSelect, current == sqltCreateView);
        SQLDesign->DesignToSQL();
        break;
    case sqltCreateView: {
        QString name = SQLDesign->ViewName();
        // Cancelling the name or failing its check leaves before anything is set, so the old type,
        // view name and editor text all stay.
        if (!InputDialog(C_APP_TITLE, QStringLiteral("ビュー名"), name, {}) || !ConfirmTypedName(QStringLiteral("ビュー名"), name))
            return;
        // Name and type are both set before DesignToSQL, so the text is written from the two
        // together.
        SQLDesign->SetViewName(name);
        SQLDesign->SetSQLType(sqltCreateView, current == sqltSelect);
        SQLDesign->DesignToSQL();
        break;
    }
    default:
        SQLDesign->SetSQLType(Kind);
        break;
    }
    UpdateBuildCommands();
}

void TfrmSQL::SQLDesignConnectDblClick(int Connect)
{
    // A false answer from the dialog leaves canvas and editor text untouched.
    if (TfrmSQLBldConnect::ShowWindow(SQLDesign, Connect)) {
        SQLDesign->viewport()->update();
        SQLDesign->BackGround()->update();
        SQLDesign->DesignToSQL();
    }
}

bool TfrmSQL::SQLDesignDragOver(const QObject* Source) const
{
    if (!Source)
        return false;
    // Passing no list only asks whether the source carries tables; SQLDesignDragDrop passes one to
    // collect them. The function pointer may be unset, so it is tested first.
    if (G_WorkSpaceDragTables && G_WorkSpaceDragTables(Source, nullptr))
        return true;
    // Only the object list of this window's own connection is accepted. An owner of another class,
    // or none, makes the cast null and the drag is refused.
    const auto* form = dynamic_cast<TfrmObject*>(OwnerForm());
    return form && form->ObjectList() == Source;
}

void TfrmSQL::SQLDesignDragDrop(const QObject* Source)
{
    QList<QPair<QString, QString>> tables;
    // The workspace is asked first; the object list is read only when the workspace does not know
    // the source.
    if (!G_WorkSpaceDragTables || !G_WorkSpaceDragTables(Source, &tables)) {
        const auto* form = dynamic_cast<TfrmObject*>(OwnerForm());
        if (!form || form->ObjectList() != Source)
            return;
        TvlListView* list = form->ObjectList();
        for (int i = 0, n = list->topLevelItemCount(); i < n; ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i);
            if (!row->isSelected())
                continue;
            const TObjectItem item = form->ObjectItem(row);
            // The drag is accepted whatever rows are selected, so the choice is made here: rows
            // that are neither table nor view are passed over, and a drop of such rows alone
            // changes nothing.
            if (item.ObjectType == otTable || item.ObjectType == otView)
                tables.append({item.Database, item.Name});
        }
    }
    int added = 0;
    for (const auto& [schema, name] : std::as_const(tables)) {
        // The name is qualified with its schema: shop and orders become shop.orders.
        SQLDesign->AddTable(schema + u'.' + name);
        ++added;
    }
    if (added > 0)
        SQLDesign->DesignToSQL();
}

void TfrmSQL::btnInsColumnClick()
{
    grdColumn->setFocus();
    // Grid row 0 is the heading, so grid row n is design row n - 1. With the cursor on the
    // heading, the first data row is used.
    const int row = std::max(grdColumn->Row(), 1);
    // Design and grid get the new row at the same place, so their numbering stays in step. With
    // the cursor on grid row 3, design row 2 and grid row 3 are inserted, and the cursor goes to
    // row 4.
    SQLDesign->Design().InsertRow(row - 1);
    grdColumn->InsertRow(row);
    grdColumn->SetRow(row + 1);
}

void TfrmSQL::btnDelColumnClick()
{
    const int row = grdColumn->Row();
    const int last = grdColumn->RowCount() - 1;
    if (row < 1)
        return;
    TvlSQLDesign& design = SQLDesign->Design();
    // The last grid row is the entry row for new columns and must remain, so it is never deleted,
    // only emptied below.
    if (row != last) {
        grdColumn->setFocus();
        design.DeleteRow(row - 1);
    }
    // The row in hand is the entry row now (it was, or the last data row went): emptied.
    const int entry = int(design.Rows().size());
    // With three data rows and the entry row, the design holds four rows. Deleting grid row 2
    // leaves three and clears nothing; deleting row 3 also leaves three, and since 3 >= 3 the
    // entry row, design row 2, is cleared. On row 4 nothing is deleted and design row 3 is
    // cleared.
    if (row >= entry)
        design.ClearRow(entry - 1);
    SQLDesign->DesignToSQL();
    grdColumn->SetRow(std::min(row, entry));
}

void TfrmSQL::btnUpColumnClick()
{
    // The editor text is read before the cursor row is taken, so the swap works on the rows as the
    // text has them now.
    SQLDesign->SQLToDesign();
    const int row = grdColumn->Row();
    if (row <= 1)
        return;
    grdColumn->setFocus();
    // From grid row 3, design rows 2 and 1 change places and the cursor moves to row 2, staying
    // with the moved column. The heading and the first data row have nothing to swap with above.
    SQLDesign->Design().SwapRows(row - 1, row - 2);
    grdColumn->SetRow(row - 1);
    SQLDesign->DesignToSQL();
}

void TfrmSQL::btnDownColumnClick()
{
    const int row = grdColumn->Row();
    // The heading and the entry row are both left out. With five grid rows the last data row is 3,
    // so rows 3 and 4 cannot move down, while row 2 swaps design rows 1 and 2 and the cursor
    // follows to row 3.
    const int lastData = grdColumn->RowCount() - 2;
    if (row < 1 || row >= lastData)
        return;
    grdColumn->setFocus();
    SQLDesign->Design().SwapRows(row - 1, row);
    grdColumn->SetRow(row + 1);
    SQLDesign->DesignToSQL();
}
