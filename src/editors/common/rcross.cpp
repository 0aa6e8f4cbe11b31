/*
 * Shows two trees for one server object: on the left what it refers to, on the right what refers
 * to it. ShowData clears both, sets the object as root and lets Add fill each tree recursively
 * down to a depth taken from G_Option.CrossLevel. Add gets a node's rows from DefinitionRows where
 * the stored definitions can answer, and from a catalog query otherwise. A node keeps
 * "schema.name" as its text and its object type under roleType, and popOpenClick reads both back
 * to open the object. FSchema and FObjName remember the last object for btnReloadClick.
 */
#include "editors/common/rcross.h"

#include "connections/definitionrefs.h"
#include "core/iconnectionwindow.h"
#include "core/imagelist.h"
#include "core/vlconst.h"
#include "core/vloption.h"
#include "db/dataset.h"
#include "db/query.h"
#include "editors/common/crossdef.h"
#include "ui/vlforms.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {
// Suspends a tree's painting and ends it on every way out.
class TTreeUpdate {
public:
    explicit TTreeUpdate(QTreeWidget* Tree) : FTree(Tree) { FTree->setUpdatesEnabled(false); }
    ~TTreeUpdate() { FTree->setUpdatesEnabled(true); }
    // Not copyable: the end of a copy would switch painting on again while the fill still runs.
    TTreeUpdate(const TTreeUpdate&) = delete;
    TTreeUpdate& operator=(const TTreeUpdate&) = delete;

private:
    QTreeWidget* FTree;
};

constexpr int imgOpen = 18;
// The role under which NewNode stores the object type and popOpenClick reads it.
constexpr int roleType = Qt::UserRole;

// Counts the ancestors: the root is 0, its children 1, their children 2. Add compares this number
// with the depth limit.
int Level(const QTreeWidgetItem* Node)
{
    int level = 0;
    for (const QTreeWidgetItem* p = Node->parent(); p; p = p->parent())
        ++level;
    return level;
}

// Type serves twice, as the image number of the icon and as the stored object type. The node
// belongs to the caller until it is added to a tree.
QTreeWidgetItem* NewNode(const QString& Text, int Type)
{
    auto* node = new QTreeWidgetItem({Text});
    node->setIcon(0, ImageIcon(Type));
    node->setData(0, roleType, Type);
    return node;
}

TvlTreeView* NewTree(const char* Name)
{
    auto* tree = Named(new TvlTreeView, Name);
    tree->setHeaderHidden(true);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy a right click emits customContextMenuRequested, to which the constructor
    // connects the shared menu.
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // A double click opens the object, so it must not fold the node as well.
    tree->setExpandsOnDoubleClick(false);
    return tree;
}
}  // namespace

TfraCross::TfraCross(TvlForm* Owner, QWidget* parent) : QWidget(parent), FOwner(Owner)
{
    setObjectName(QStringLiteral("fraCross"));
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral(" 表示対象オブジェクト "));
    auto* groupLayout = new QHBoxLayout(group);
    auto* bar = new QToolBar;
    // Makes one filter button, switched on at the start. Nothing is connected to it: TypeShown
    // reads its state during a fill, so a change takes effect with the next one.
    auto toggle = [bar](QToolButton*& Member, const char* Name, const QString& Hint, int Image) {
        Member = Named(new QToolButton, Name);
        Member->setCheckable(true);
        Member->setChecked(true);
        Member->setToolTip(Hint);
        Member->setIcon(ImageIcon(Image));
        bar->addWidget(Member);
    };
    toggle(btnTree1Table, "btnTree1Table", QStringLiteral("テーブル"), otTable);
    toggle(btnTree1Index, "btnTree1Index", QStringLiteral("インデックス"), otIndex);
    toggle(btnTree1View, "btnTree1View", QStringLiteral("ビュー"), otView);
    toggle(btnTree1Proc, "btnTree1Proc", QStringLiteral("プロシージャ"), otProcedure);
    toggle(btnTree1Func, "btnTree1Func", QStringLiteral("ファンクション"), otFunction);
    toggle(btnTree1Trigger, "btnTree1Trigger", QStringLiteral("トリガー"), otTrigger);
    groupLayout->addWidget(bar);
    VL_NAMED(btnReload, new QToolButton);
    btnReload->setText(QStringLiteral("再表示"));
    groupLayout->addWidget(btnReload);
    groupLayout->addStretch(1);
    outer->addWidget(group);

    VL_NAMED(splTree, new QSplitter(Qt::Horizontal));
    // Adding the tree to the layout makes the panel its parent, so the trees have to exist before
    // this is called.
    auto panel = [this](QWidget*& Panel, const char* Name, const QString& Caption, TvlTreeView* Tree) {
        Panel = Named(new QWidget, Name);
        auto* layout = new QVBoxLayout(Panel);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* strip = new QLabel(Caption);
        strip->setFrameShape(QFrame::Panel);
        layout->addWidget(strip);
        layout->addWidget(Tree, 1);
        splTree->addWidget(Panel);
    };
    VL_NAMED(lstTree1, NewTree("lstTree1"));
    VL_NAMED(lstTree2, NewTree("lstTree2"));
    panel(pnlTree1, "pnlTree1", QStringLiteral(" 【 参　照 】"), lstTree1);
    panel(pnlTree2, "pnlTree2", QStringLiteral(" 【 被参照 】"), lstTree2);
    outer->addWidget(splTree, 1);

    VL_NAMED(popTree, new QMenu(this));
    VL_ACTION(popTree, popOpen, QStringLiteral("オブジェクト情報を表示"), {}, imgOpen);
    VL_ACTION(popTree, popExpand, QStringLiteral("開く"));
    VL_ACTION(popTree, popCollapse, QStringLiteral("閉じる"));
    VL_ACTION(popTree, popExpandAll, QStringLiteral("全て開く"));
    VL_ACTION(popTree, popCollapseAll, QStringLiteral("全て閉じる"));
    popTree->addAction(popOpen);
    popTree->addSeparator();
    popTree->addActions({popExpand, popCollapse, popExpandAll, popCollapseAll});

    connect(btnReload, &QToolButton::clicked, this, [this] { CatchAndShow([this] { btnReloadClick(); }); });
    connect(popOpen, &QAction::triggered, this, [this] { CatchAndShow([this] { popOpenClick(); }); });
    // Wraps an action on one node. The node is looked up when the menu entry is triggered, not
    // when it is connected, and without a current node nothing happens.
    auto onSelected = [this](auto Body) {
        return [this, Body] {
            QTreeWidget* tree = ActiveTree();
            if (QTreeWidgetItem* node = tree ? tree->currentItem() : nullptr)
                Body(node);
        };
    };
    connect(popExpand, &QAction::triggered, this, onSelected([](QTreeWidgetItem* n) { n->setExpanded(true); }));
    connect(popCollapse, &QAction::triggered, this, onSelected([](QTreeWidgetItem* n) { n->setExpanded(false); }));
    // Opens the selected node and what lies below it, not the whole tree.
    connect(popExpandAll, &QAction::triggered, this,
            onSelected([](QTreeWidgetItem* n) { n->treeWidget()->expandRecursively(n->treeWidget()->indexFromItem(n)); }));
    connect(popCollapseAll, &QAction::triggered, this, onSelected([](QTreeWidgetItem* n) {
                // Closes the children before the node itself, so that nothing below is still open
                // when the node is opened again. It is a std::function because the lambda has to
                // call itself by name.
                std::function<void(QTreeWidgetItem*)> collapse = [&](QTreeWidgetItem* i) {
                    for (int c = 0; c < i->childCount(); ++c)
                        collapse(i->child(c));
                    i->setExpanded(false);
                };
                collapse(n);
            }));
    for (TvlTreeView* tree : {lstTree1, lstTree2}) {
        connect(tree, &QTreeWidget::itemDoubleClicked, this, [this, tree](QTreeWidgetItem* item) {
            // Noted before popOpenClick runs, which finds its tree through ActiveTree and falls
            // back on this one when neither tree has the focus.
            FLastTree = tree;
            tree->setCurrentItem(item);
            CatchAndShow([this] { popOpenClick(); });
        });
        connect(tree, &QWidget::customContextMenuRequested, this, [this, tree](const QPoint& pos) {
            // A right click selects the node under it before the menu opens.
            if (QTreeWidgetItem* item = tree->itemAt(pos))
                tree->setCurrentItem(item);
            FLastTree = tree;
            popTree->popup(tree->viewport()->mapToGlobal(pos));
        });
    }
}

// Stands here, where definitionrefs.h is included, so that FDefinitions is destroyed with its full
// type known.
TfraCross::~TfraCross() = default;

QTreeWidget* TfraCross::References() const
{
    return lstTree1;
}

QTreeWidget* TfraCross::ReferencedBy() const
{
    return lstTree2;
}

// The focus decides first; with the focus elsewhere, on the reload button for example, the tree
// last used by double click or right click counts. Callers check the result for null.
QTreeWidget* TfraCross::ActiveTree() const
{
    if (QApplication::focusWidget() == lstTree1)
        return lstTree1;
    if (QApplication::focusWidget() == lstTree2)
        return lstTree2;
    return FLastTree;
}

// Fills both trees and returns the text of the last node added on the right, or an empty string
// when there is none. The nodes are added depth first: with A and B below the root and C below B,
// the result is C. Without an owner window it returns before clearing, and the trees keep their
// contents.
QString TfraCross::ShowData(const QString& Schema, const QString& ObjName)
{
    if (!FOwner || !FOwner->OwnerForm())
        return QString();
    FObjType = FOwner->ObjType();
    FSchema = Schema;
    FObjName = ObjName;
    FLastReferencedBy.clear();
    // The stored definitions are read once a fill and not kept past it.
    FDefinitions.reset();
    const auto forget = qScopeGuard([this] { FDefinitions.reset(); });
    TWaitCursor cursor;
    TTreeUpdate update1(lstTree1);
    TTreeUpdate update2(lstTree2);
    lstTree1->clear();
    lstTree2->clear();
    const QString text = Schema + QLatin1Char('.') + ObjName;
    QTreeWidgetItem* root1 = NewNode(text, FObjType);
    // The root goes into the tree before its children are read, because Add calls treeWidget() on
    // each new child, which is null outside a tree.
    lstTree1->addTopLevelItem(root1);
    AddReferences(root1, Schema, ObjName, FObjType);
    lstTree1->expandAll();
    QTreeWidgetItem* root2 = NewNode(text, FObjType);
    lstTree2->addTopLevelItem(root2);
    AddReferencedBy(root2, Schema, ObjName, FObjType);
    lstTree2->expandAll();
    return FLastReferencedBy;
}

void TfraCross::AddReferences(QTreeWidgetItem* Node, const QString& Schema, const QString& Name, int ObjectType)
{
    Add(true, Node, Schema, Name, ObjectType);
}

void TfraCross::AddReferencedBy(QTreeWidgetItem* Node, const QString& Schema, const QString& Name, int ObjectType)
{
    Add(false, Node, Schema, Name, ObjectType);
}

bool TfraCross::TypeShown(int Type) const
{
    switch (Type) {
    case otTable: return btnTree1Table->isChecked();
    case otIndex: return btnTree1Index->isChecked();
    case otView: return btnTree1View->isChecked();
    case otProcedure: return btnTree1Proc->isChecked();
    case otFunction: return btnTree1Func->isChecked();
    case otTrigger: return btnTree1Trigger->isChecked();
    // Types without a button are not filtered.
    default: return true;
    }
}

std::vector<QStringList> TfraCross::CatalogRows(const QString& Sql, const QString& Schema, const QString& Name)
{
    std::vector<QStringList> rows;
    db::Query query(FOwner->OwnerForm()->dbsMain(), Sql);
    // The values are bound in order, so Sql has to take the schema first and the object name
    // second.
    query.setParams({Schema, Name});
    const std::unique_ptr<db::DataSet> ds = query.open();
    // All rows are fetched before they are counted and copied. The data set is gone when the
    // function returns, so Add can recurse and run further queries on the same session.
    ds->fetchAll();
    for (qsizetype r = 0; r < ds->recordCount(); ++r) {
        QStringList row;
        for (int f = 0; f < ds->fieldCount(); ++f)
            row.append(ds->value(r, f).toString());
        rows.push_back(row);
    }
    return rows;
}

// Tries to answer from the stored definitions. True means the answer is complete, even with no
// rows; false means that Add has to ask the catalog, and Rows is untouched then. Whether
// definitions are used at all depends on the server version.
bool TfraCross::DefinitionRows(bool Refs, const QString& Schema, const QString& Name, int ObjectType,
                               std::vector<QStringList>& Rows)
{
    IConnectionWindow* connection = FOwner->OwnerForm();
    if (!RelationsFromDefinitions(connection->dbsMain().serverVersion(), connection->DBVerEx()))
        return false;
    // Created at the first need and shared by the nodes of both trees during one ShowData, so that
    // the recursion does not start a new catalog for each node.
    if (!FDefinitions)
        FDefinitions = std::make_unique<TDefinitionCatalog>(connection->dbsMain());
    if (Refs) {
        // On the left only views are answered from definitions.
        if (ObjectType != otView)
            return false;
        for (const TDefinitionCatalog::TRelated& object : FDefinitions->ViewReferences(Schema, Name))
            Rows.push_back({object.Database, object.Name, object.Kind});
        return true;
    }
    if (ObjectType != otTable && ObjectType != otView && ObjectType != otFunction)
        return false;
    // A function is looked for among the calls in views, a table or view among what views read.
    const QList<TDefinedName> views =
        ObjectType == otFunction ? FDefinitions->ViewsCalling(Schema, Name) : FDefinitions->ViewsReading(Schema, Name);
    // The rows have the columns of a catalog row: schema, name, kind. Add passes the kind to
    // CrossRowType, with its trailing blank as in the trigger rows below.
    for (const TDefinedName& view : views)
        Rows.push_back({view.Database, view.Name, QStringLiteral("VIEW ")});
    // Triggers come from the catalog and are added for tables only, after the views.
    if (ObjectType == otTable) {
        const std::vector<QStringList> triggers =
            CatalogRows(QStringLiteral("select trigger_schema, trigger_name, 'TRIGGER ' from information_schema.triggers "
                                       "where event_object_schema = :TABLE_SCHEMA and event_object_table = :TABLE_NAME"),
                        Schema, Name);
        Rows.insert(Rows.end(), triggers.begin(), triggers.end());
    }
    return true;
}

// Adds the related objects of Node as children and calls itself for each child within the limit.
// No visited objects are remembered: two objects that refer to each other alternate down the
// branch until the depth limit ends it.
void TfraCross::Add(bool Refs, QTreeWidgetItem* Node, const QString& Schema, const QString& Name, int ObjectType)
{
    if (!FOwner->OwnerForm())
        return;
    std::vector<QStringList> rows;
    if (!DefinitionRows(Refs, Schema, Name, ObjectType, rows)) {
        const QString sql = Refs ? CrossReferencesSQL(ObjectType) : CrossReferencedBySQL(ObjectType);
        // An empty query means there is nothing to ask for this type, so the node stays a leaf.
        if (sql.isEmpty())
            return;
        rows = CatalogRows(sql, Schema, Name);
    }
    // Deeper on the right: the referenced-by walk also runs at the level CrossLevel itself.
    const int limit = G_Option.CrossLevel;
    for (const QStringList& row : rows) {
        const int type = CrossRowType(Refs, ObjectType, row.value(2));
        // A filtered row is left out with its whole branch, even if objects of a shown type lie
        // below it.
        if (!TypeShown(type))
            continue;
        QTreeWidgetItem* child = NewNode(row.value(0) + QLatin1Char('.') + row.value(1), type);
        // Attached first: Level counts parents and treeWidget() needs the tree.
        Node->addChild(child);
        // Overwritten by each node, also in the recursion below, so the last one visited remains.
        if (!Refs)
            FLastReferencedBy = child->text(0);
        const int level = Level(child);
        // With CrossLevel 2 the left side goes on from level 1 only and ends at level 2, while the
        // right side goes on from levels 1 and 2 and ends at level 3. With 0 both show level 1.
        if (Refs ? level < limit : level <= limit)
            Add(Refs, child, row.value(0), row.value(1), type);
        child->treeWidget()->expandRecursively(child->treeWidget()->indexFromItem(child));
    }
}

void TfraCross::popOpenClick()
{
    QTreeWidget* tree = ActiveTree();
    QTreeWidgetItem* node = tree ? tree->currentItem() : nullptr;
    if (!node || !FOwner || !FOwner->OwnerForm())
        return;
    const QString text = node->text(0);
    // Splits at the first dot: "shop.orders" gives the schema "shop" and the name "orders". Text
    // without a dot is taken as a schema with an empty name.
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString schema = dot < 0 ? text : text.left(dot);
    const QString name = dot < 0 ? QString() : text.mid(dot + 1);
    // The table name is passed on for an index only, and comes from the node above it; the root
    // has none and takes FObjName. In a parent text without a dot, indexOf gives -1, so mid(0)
    // keeps the whole text.
    QString table = FObjName;
    if (QTreeWidgetItem* parent = node->parent()) {
        const QString p = parent->text(0);
        table = p.mid(p.indexOf(QLatin1Char('.')) + 1);
    }
    const int type = node->data(0, roleType).toInt();
    FOwner->OwnerForm()->OpenObject(type, schema, name, G_Option.OpenMode, true, 0,
                                    type == otIndex ? table : QString());
}

void TfraCross::btnReloadClick()
{
    // A complete new fill: the type is read from the owner again, the definitions are loaded
    // afresh and the filter buttons take effect.
    ShowData(FSchema, FObjName);
}

void TfraCross::FrameResize()
{
    // Halves the width left beside the handle. With 806 pixels and a handle of 5, half is 400 and
    // the right pane gets the remaining 401, so no pixel is lost to the division.
    const int half = (splTree->width() - splTree->handleWidth()) / 2;
    splTree->setSizes({half, splTree->width() - splTree->handleWidth() - half});
}

void TfraCross::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Each resize sets equal halves again, so a splitter position dragged by the user lasts until
    // the next one.
    FrameResize();
}
