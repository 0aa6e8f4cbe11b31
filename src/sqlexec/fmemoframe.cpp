/*
 * Joins an SQL editor with a palette that holds an object tree, a reference search and a converter
 * between SQL and program source. The constructor builds the widgets, and ShowData or DBChanged
 * then finds the enclosing form and takes its connection window, which the tree and the search
 * read the catalog through. Tree levels are loaded when they are first expanded, with a dummy
 * child marking what is still unread. Names selected in the tree or the list reach the editor by
 * menu, Enter key or drag, through the same two text builders. Editor positions in that path are
 * display columns, where a wide character counts as two, and are converted to character indexes
 * just before an edit.
 */
#include "sqlexec/fmemoframe.h"

#include "connections/definitionrefs.h"
#include "connections/fproject.h"
#include "core/editorsettings.h"
#include "core/iconnectionwindow.h"
#include "core/imainwindow.h"
#include "core/tabletypes.h"
#include "core/vlconst.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlstrutil.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "ui/vlcategory.h"
#include "ui/vlforms.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QScrollArea>
#include <QComboBox>
#include <QRegularExpression>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

// The text of the child that gives an unread node its expand arrow; OnlyDummy recognizes it by
// this text.
const QString C_DUMMY = QStringLiteral("dummy");
// The image of the tree's root: the server icon of the main image list (no object type).
constexpr int C_SERVER_IMAGE = 180;
const QString C_PLACEHOLDER = QStringLiteral("(検索)");
const QString C_EDITOR_KEY = C_REG_ROOT + QStringLiteral("\\EDITOR");

// The positions are used as numbers: SchemaList, cmbTreeChange and cmbListChange test them, and
// cmbTreeChange stores the tree's choice in the registry. A new entry in between would change what
// stored values mean.
QStringList SchemaDispItems()
{
    return {QStringLiteral("すべてのデータベース"), QStringLiteral("ログインデータベース"), QStringLiteral("設定")};
}

// Counts the ancestors. In the object tree the server is 0, a database 1, a type folder 2, a
// table, view or routine 3 and a column 4; the other methods rely on these numbers.
int NodeLevel(const QTreeWidgetItem* Node)
{
    int level = 0;
    for (const QTreeWidgetItem* p = Node->parent(); p; p = p->parent())
        ++level;
    return level;
}

// Below the root this number is the object type code and serves as the node's kind, not only as
// its picture. A type folder and the objects in it carry the same code, so only the level tells
// them apart.
int NodeImage(const QTreeWidgetItem* Node)
{
    return Node->data(0, TfraMemo::ImageRole).toInt();
}

// Climbs from any depth to level 1. The root and a null pointer give null, so callers have to test
// the result.
QTreeWidgetItem* DatabaseNode(QTreeWidgetItem* Node)
{
    while (Node && NodeLevel(Node) > 1)
        Node = Node->parent();
    return Node && NodeLevel(Node) == 1 ? Node : nullptr;
}

QTreeWidgetItem* NewNode(QTreeWidgetItem* Parent, const QString& Text, int Image)
{
    auto* node = new QTreeWidgetItem(Parent, QStringList{Text});
    node->setData(0, TfraMemo::ImageRole, Image);
    return node;
}

void AddDummy(QTreeWidgetItem* Node)
{
    // The negative image marks the node as no object; OpenDefineForTree refuses such types.
    NewNode(Node, C_DUMMY, -1);
}

bool OnlyDummy(const QTreeWidgetItem* Node)
{
    return Node->childCount() == 1 && Node->child(0)->text(0) == C_DUMMY;
}

// The header bar's buttons bound to the main window's commands, left to right; a null button
// is a separator.
struct HeaderDef {
    // Becomes the tool button's object name.
    const char* Button;
    // The name BindHeader looks up in the main window.
    const char* Action;
    // UTF-8 text, unlike the two Latin-1 names beside it, and therefore read with fromUtf8.
    const char* Caption;
};
// The order here is the order on the bar. An entry needs either all three texts or none, since
// only Button is tested for null.
const HeaderDef kHeader[] = {
    {nullptr, nullptr, nullptr},
    {"btnUndo", "actEditUndo", "元に戻す(&U)"},
    {"btnRedo", "actEditRedo", "やり直し(&R)"},
    {"btnFind", "actEditFind", "検索(&F)"},
    {nullptr, nullptr, nullptr},
    {"btnFindNext", "actEditFindNext", "次を検索(&S)"},
    {"btnFindPrev", "actEditFindPrev", "前を検索(&P)"},
    {"btnReplace", "actEditReplace", "置換(&E)..."},
    {"btnFindClear", "actEditFindClear", "検索クリア"},
    {"btnRowJump", "actEditJump", "行ジャンプ(&J)..."},
    {nullptr, nullptr, nullptr},
    {"btnUpperCase", "actEditUpperCase", "大文字に変更"},
    {"btnLowerCase", "actEditLowerCase", "小文字に変更"},
    {"btnHanToZen", "actEditHanToZen", "全角に変換"},
    {"btnZenToHan", "actEditZenToHan", "半角に変換"},
    {nullptr, nullptr, nullptr},
    {"btnIndent", "actEditIndentF", "インデント"},
    {"btnUnIndent", "actEditIndentR", "逆インデント"},
    {"btnEditComment", "actEditComment", "コメント挿入/削除"},
    {"btnSqlFormat", "actEditFormat", "SQL整形(&O)"},
    {nullptr, nullptr, nullptr},
    {"btnMacroRec", "actEditMacroRec", "キーマクロ記録開始"},
    {"btnMacroExec", "actEditMacroExec", "キーマクロ実行"},
    {"btnMacroSave", "actEditMacroSave", "キーマクロの保存"},
    {"btnMacroLoad", "actEditMacroLoad", "キーマクロを開く"},
    {nullptr, nullptr, nullptr},
    {"btnOpenObjDefine", "actEditJumpDefine", "定義情報ジャンプ"},
    {"btnOpenField", "actViewField", "表・列"},
    {"btnOpenSqlTemplate", "actViewTemplate", "SQLテンプレート"},
};

// The main window's command behind the frame's "エディタオプション".
const QString C_EDITOR_OPTION_ACTION = QStringLiteral("actToolEditorOption");

// The tree's text for a drag: names the source so that the drop builds its own insertion text.
const char* const C_MIME_TREE = "application/x-velmora-frame-tree";
const char* const C_MIME_LIST = "application/x-velmora-frame-list";

}  // namespace

// Builds the widgets first, then the actions and menus, then the connections. UpdateActions at the
// end touches the editor, the tree, the list and nearly all actions, so it can run only after they
// exist. No catalog is read here, because the frame has no connection until ShowData.
TfraMemo::TfraMemo(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fraMemo"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* tlbHeader = new QToolBar(this);
    tlbHeader->setObjectName(QStringLiteral("tlbHeader"));
    tlbHeader->setToolButtonStyle(Qt::ToolButtonIconOnly);
    outer->addWidget(tlbHeader);
    VL_ACTION(this, actSaveNewFile, QStringLiteral("名前を付けて保存"), QStringLiteral("名前を付けて保存"), 19);
    VL_ACTION(this, actOpenEditOption, QStringLiteral("エディタオプション"), QStringLiteral("エディタオプション"), 143);
    // SaveToFile reports failures by throwing, and an exception must not leave a Qt slot, hence
    // the wrapper around such handlers.
    connect(actSaveNewFile, &QAction::triggered, this, [this] { CatchAndShow([this] { SaveNewFile(); }); });
    connect(actOpenEditOption, &QAction::triggered, this, [this] { CatchAndShow([this] { OpenEditOption(); }); });
    auto addOwn = [tlbHeader](const char* Name, QAction* Action) {
        auto* b = new QToolButton(tlbHeader);
        b->setObjectName(QString::fromLatin1(Name));
        b->setDefaultAction(Action);
        tlbHeader->addWidget(b);
    };
    addOwn("btnSaveNewFile", actSaveNewFile);
    for (const HeaderDef& d : kHeader) {
        if (!d.Button) {
            tlbHeader->addSeparator();
            continue;
        }
        auto* b = new QToolButton(tlbHeader);
        b->setObjectName(QString::fromLatin1(d.Button));
        // Until the main window offers the command, the button shows its caption, disabled.
        auto* placeholder = new QAction(QString::fromUtf8(d.Caption), b);
        placeholder->setEnabled(false);
        b->setDefaultAction(placeholder);
        tlbHeader->addWidget(b);
        // Kept so that BindHeader can later swap the placeholder for the main window's command,
        // and back again.
        FHeaderButtons.append({b, QString::fromLatin1(d.Action), placeholder});
    }
    tlbHeader->addSeparator();
    addOwn("btnOpenEditOption", actOpenEditOption);

    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    outer->addLayout(body, 1);
    auto* splPalette = new QSplitter(Qt::Horizontal, this);
    splPalette->setObjectName(QStringLiteral("splPalette"));
    splPalette->setHandleWidth(5);
    body->addWidget(splPalette, 1);

    txtSQL = new TvlMemo(splPalette);
    txtSQL->setObjectName(QStringLiteral("txtSQL"));
    txtSQL->setAcceptDrops(true);
    // Drag events arrive at the viewport rather than at the editor itself. The filter sees them
    // first and handles those that start in the tree or the list.
    txtSQL->viewport()->setAcceptDrops(true);
    txtSQL->viewport()->installEventFilter(this);
    splPalette->addWidget(txtSQL);

    pnlToolPalette = new QWidget(splPalette);
    pnlToolPalette->setObjectName(QStringLiteral("pnlToolPalette"));
    splPalette->addWidget(pnlToolPalette);
    splPalette->setSizes({600, 300});
    // Windows fill their editors, and so open the palette, before they are laid out: the editor
    // keeps its minimum and takes every later change of width, so it is never squeezed out.
    splPalette->setCollapsible(0, false);
    splPalette->setStretchFactor(0, 1);
    auto* pal = new QVBoxLayout(pnlToolPalette);
    pal->setContentsMargins(2, 2, 2, 2);

    ctgToolPalette = new TvlCategoryGroup(pnlToolPalette);
    ctgToolPalette->setObjectName(QStringLiteral("ctgToolPalette"));
    pal->addWidget(ctgToolPalette, 1);

    auto* treePage = new QWidget;
    auto* treeLay = new QVBoxLayout(treePage);
    cmbTree = new QComboBox(treePage);
    cmbTree->setObjectName(QStringLiteral("cmbTree"));
    cmbTree->addItems(SchemaDispItems());
    // Login database only, until ShowData puts the stored choice in its place.
    cmbTree->setCurrentIndex(1);
    treeLay->addWidget(cmbTree);
    trvObject = new QTreeWidget(treePage);
    trvObject->setObjectName(QStringLiteral("trvObject"));
    trvObject->setHeaderHidden(true);
    trvObject->setSelectionMode(QAbstractItemView::ExtendedSelection);
    trvObject->setEditTriggers(QAbstractItemView::NoEditTriggers);
    trvObject->setDragEnabled(true);
    trvObject->setDragDropMode(QAbstractItemView::DragOnly);
    trvObject->setContextMenuPolicy(Qt::CustomContextMenu);
    trvObject->installEventFilter(this);
    treeLay->addWidget(trvObject, 1);
    cpnlObjTree = ctgToolPalette->AddPanel(QStringLiteral("cpnlObjTree"), QStringLiteral("オブジェクトツリー"), treePage);

    auto* cpnlRefSearch = new QWidget;
    auto* refLay = new QVBoxLayout(cpnlRefSearch);
    auto* refTop = new QHBoxLayout;
    cmbList = new QComboBox(cpnlRefSearch);
    cmbList->setObjectName(QStringLiteral("cmbList"));
    cmbList->addItems(SchemaDispItems());
    cmbList->setCurrentIndex(1);
    refTop->addWidget(cmbList);
    txtListSearch = new QLineEdit(cpnlRefSearch);
    txtListSearch->setObjectName(QStringLiteral("txtListSearch"));
    txtListSearch->installEventFilter(this);
    refTop->addWidget(txtListSearch, 1);
    btnListSearch = new QToolButton(cpnlRefSearch);
    btnListSearch->setObjectName(QStringLiteral("btnListSearch"));
    btnListSearch->setToolTip(QStringLiteral("項目名を検索"));
    btnListSearch->setText(QStringLiteral("検索"));
    refTop->addWidget(btnListSearch);
    refLay->addLayout(refTop);
    lstObject = new TvlListView(cpnlRefSearch);
    lstObject->setObjectName(QStringLiteral("lstObject"));
    lstObject->setColumnCount(3);
    lstObject->setHeaderLabels({QStringLiteral("親オブジェクト"), QStringLiteral("検索対象"), QString()});
    // The hidden third column carries the referenced object's database, which BuildListInsertText
    // and OpenDefineForList read back.
    lstObject->setColumnHidden(2, true);
    lstObject->setColumnWidth(0, 120);
    lstObject->setColumnWidth(1, 120);
    lstObject->setRootIsDecorated(false);
    lstObject->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstObject->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstObject->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstObject->setDragEnabled(true);
    lstObject->setDragDropMode(QAbstractItemView::DragOnly);
    lstObject->setContextMenuPolicy(Qt::CustomContextMenu);
    lstObject->installEventFilter(this);
    refLay->addWidget(lstObject, 1);
    ctgToolPalette->AddPanel(QStringLiteral("cpnlRefSearch"), QStringLiteral("逆引き検索"), cpnlRefSearch);

    auto* cpnlConvert = new QWidget;
    BuildConvertPanel(cpnlConvert);
    ctgToolPalette->AddPanel(QStringLiteral("cpnlConvert"), QStringLiteral("SQLのプログラムソース化"), cpnlConvert);
    ctgToolPalette->Expand(cpnlObjTree);

    auto* footer = new QHBoxLayout;
    footer->addWidget(new QLabel(QStringLiteral("フォントサイズ"), pnlToolPalette));
    spnFontSize = new QSpinBox(pnlToolPalette);
    spnFontSize->setObjectName(QStringLiteral("spnFontSize"));
    // The limits also hold for Ctrl with the wheel, since wheelEvent goes through this box: a step
    // up from 50 stays at 50.
    spnFontSize->setRange(6, 50);
    spnFontSize->setValue(10);
    footer->addWidget(spnFontSize);
    auto* btnToolPaletteClose = new QPushButton(QStringLiteral("パレットを閉じる"), pnlToolPalette);
    btnToolPaletteClose->setObjectName(QStringLiteral("btnToolPaletteClose"));
    footer->addWidget(btnToolPaletteClose);
    pal->addLayout(footer);

    pnlPaletteOpen = new QToolButton(this);
    pnlPaletteOpen->setObjectName(QStringLiteral("pnlPaletteOpen"));
    static_cast<QToolButton*>(pnlPaletteOpen)->setText(QStringLiteral("<<"));
    pnlPaletteOpen->setFixedWidth(26);
    // A tool button is fixed in height by default; beside the editor that fixed height would cap
    // the whole row, and the frame's layout would hand the spare height to the header bar's cell.
    pnlPaletteOpen->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    pnlPaletteOpen->hide();
    body->addWidget(pnlPaletteOpen);

    VL_ACTION(this, actInsertNodeText, QStringLiteral("エディタへ挿入する(&A)"));
    VL_ACTION(this, actInsertListText, QStringLiteral("エディタへ挿入する(&A)"));
    VL_ACTION(this, actTreeSelectAllCol, QStringLiteral("列をすべて選択"));
    VL_ACTION(this, actRefreshObjectTree, QStringLiteral("ツリーを最新の状態にする(&R)"));
    VL_ACTION(this, actHidePalette, QStringLiteral("パレットを閉じる"));
    VL_ACTION(this, actShowPalette, QStringLiteral("<<"));
    VL_ACTION(this, actOpenDefineForTree, QStringLiteral("定義情報を開く(&O)"));
    VL_ACTION(this, actOpenDefineforList, QStringLiteral("定義情報を開く(&O)"));
    VL_ACTION(this, actTreeExpandAllNode, QStringLiteral("ノードをすべて開く"));
    VL_ACTION(this, actTreeCollapseAllNode, QStringLiteral("ノードをすべて閉じる"));
    popObjTree = new QMenu(this);
    popObjTree->setObjectName(QStringLiteral("popObjTree"));
    popObjTree->addAction(actInsertNodeText);
    popObjTree->addSeparator();
    popObjTree->addActions({actTreeSelectAllCol, actTreeExpandAllNode, actTreeCollapseAllNode, actRefreshObjectTree});
    popObjTree->addSeparator();
    popObjTree->addAction(actOpenDefineForTree);
    popObjList = new QMenu(this);
    popObjList->setObjectName(QStringLiteral("popObjList"));
    popObjList->addAction(actInsertListText);
    popObjList->addSeparator();
    popObjList->addAction(actOpenDefineforList);
    connect(trvObject, &QWidget::customContextMenuRequested, this, &TfraMemo::ShowTreeMenu);
    connect(lstObject, &QWidget::customContextMenuRequested, this, &TfraMemo::ShowListMenu);
    // Goes through the action, so a double click obeys the same condition as the menu entry:
    // exactly one row selected.
    connect(lstObject, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (actOpenDefineforList->isEnabled())
            actOpenDefineforList->trigger();
    });
    connect(actOpenDefineForTree, &QAction::triggered, this, [this] { CatchAndShow([this] { OpenDefineForTree(); }); });
    connect(actOpenDefineforList, &QAction::triggered, this, [this] { CatchAndShow([this] { OpenDefineForList(); }); });
    connect(actTreeExpandAllNode, &QAction::triggered, this, [this] { CatchAndShow([this] { TreeExpandAll(); }); });
    connect(actTreeCollapseAllNode, &QAction::triggered, this, [this] { TreeCollapseAll(); });
    connect(actInsertNodeText, &QAction::triggered, this, [this] { InsertTextAtCaret(BuildTreeInsertText()); });
    connect(actInsertListText, &QAction::triggered, this, [this] { InsertTextAtCaret(BuildListInsertText()); });
    connect(actTreeSelectAllCol, &QAction::triggered, this, [this] { CatchAndShow([this] { TreeSelectAllCol(); }); });
    connect(actRefreshObjectTree, &QAction::triggered, this, [this] { CatchAndShow([this] { FillObjectTree(); }); });
    connect(actHidePalette, &QAction::triggered, this, &TfraMemo::actHidePaletteExecute);
    connect(actShowPalette, &QAction::triggered, this, &TfraMemo::actShowPaletteExecute);
    connect(btnToolPaletteClose, &QPushButton::clicked, this, &TfraMemo::actHidePaletteExecute);
    connect(static_cast<QToolButton*>(pnlPaletteOpen), &QToolButton::clicked, this,
            &TfraMemo::actShowPaletteExecute);

    // Slots of one signal run in the order of connection. This one comes before the UpdateActions
    // connection to the same signal below, so the children are loaded when the actions are judged.
    connect(trvObject, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* n) { CatchAndShow([&] { ExpandNode(n); }); });
    connect(trvObject, &QTreeWidget::itemSelectionChanged, this, &TfraMemo::UpdateActions);
    connect(lstObject, &QTreeWidget::itemSelectionChanged, this, &TfraMemo::UpdateActions);
    connect(txtSQL, &QsciScintilla::textChanged, this, &TfraMemo::UpdateActions);
    // Activated fires for a choice by the user only, so setting the index from code neither
    // refills the tree nor writes the registry.
    connect(cmbTree, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { CatchAndShow([&] { cmbTreeChange(i); }); });
    connect(cmbList, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { CatchAndShow([&] { cmbListChange(i); }); });
    connect(trvObject, &QTreeWidget::itemExpanded, this, &TfraMemo::UpdateActions);
    connect(trvObject, &QTreeWidget::itemCollapsed, this, &TfraMemo::UpdateActions);
    connect(btnListSearch, &QToolButton::clicked, this, [this] { CatchAndShow([this] { SearchReferences(); }); });
    connect(txtListSearch, &QLineEdit::returnPressed, this, [this] { CatchAndShow([this] { SearchReferences(); }); });
    // The editor options apply a new set to every editor: the box shows the size it brought.
    connect(txtSQL, &TvlMemo::EditorPropAssigned, this,
            [this] { spnFontSize->setValue(txtSQL->EditorProp().FontSize); });
    // The box and the editor update each other. The comparison ends the circle: a size that came
    // from the editor is not assigned to it a second time.
    connect(spnFontSize, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) {
        TvlMemoProp prop = txtSQL->EditorProp();
        if (prop.FontSize != v) {
            prop.FontSize = v;
            txtSQL->AssignEditorProp(prop);
        }
    });
    // The placeholder is our own grey text rather than QLineEdit's, so that the search button
    // can tell it from a typed "(検索)".
    txtListSearch->setText(C_PLACEHOLDER);
    txtListSearch->setStyleSheet(QStringLiteral("color: #808080"));
    L_bShowingPlaceholder = true;
    UpdateActions();
}

TfraMemo::~TfraMemo() = default;

// Attaches the frame to its form and loads everything that depends on the connection or the stored
// settings. The frame has to sit inside a TvlForm by then; without one among its ancestors nothing
// is loaded. The tree comes last because FillObjectTree reads the choice put into cmbTree above
// it.
void TfraMemo::ShowData()
{
    auto* form = qobject_cast<TvlForm*>(parentWidget());
    for (QWidget* w = parentWidget(); w && !form; w = w->parentWidget())
        form = qobject_cast<TvlForm*>(w);
    if (!form)
        return;
    L_wOwnerForm = form->OwnerForm();
    // The query is tied to the connection it was made for; CodeAssistRequest creates another when
    // needed.
    FCodeAssistQuery.reset();
    txtSQL->AssignEditorProp(G_EditorProp);
    spnFontSize->setValue(txtSQL->EditorProp().FontSize);
    // Login database unless a choice is stored. The clamp keeps a stored number within the three
    // entries: 7 becomes 2 and -1 becomes 0.
    L_nSchemaDisp = 1;
    if (G_Registry && G_Registry->KeyExists(C_EDITOR_KEY) && G_Registry->OpenKey(C_EDITOR_KEY, false)) {
        if (G_Registry->ValueExists(QStringLiteral("SchemaDisp")))
            L_nSchemaDisp = std::clamp(G_Registry->ReadInteger(QStringLiteral("SchemaDisp")), 0, 2);
        G_Registry->CloseKey();
    }
    cmbTree->setCurrentIndex(L_nSchemaDisp);
    cmbList->setCurrentIndex(1);
    L_wRuleInf.Load();
    {
        const QSignalBlocker block(cmbRule);
        cmbRule->clear();
        cmbRule->addItems(L_wRuleInf.Entries());
    }
    // A stored index beyond the end of the list becomes -1, which leaves no rule chosen.
    cmbRuleChange(L_wRuleInf.ItemIndex() < L_wRuleInf.Entries().size() ? L_wRuleInf.ItemIndex() : -1);
    BindHeader();
    ctgToolPalette->CollapseAll();
    ctgToolPalette->Expand(cpnlObjTree);
    if (G_CodeAssistOption.ShowToolPalette)
        actShowPaletteExecute();
    else
        actHidePaletteExecute();
    FillObjectTree();
}

// Takes the connection window anew and reloads the tree from it. The search results are dropped,
// since their rows name objects read before the change; the editor text and the palette settings
// stay.
void TfraMemo::DBChanged()
{
    auto* form = qobject_cast<TvlForm*>(parentWidget());
    for (QWidget* w = parentWidget(); w && !form; w = w->parentWidget())
        form = qobject_cast<TvlForm*>(w);
    if (!form)
        return;
    L_wOwnerForm = form->OwnerForm();
    FCodeAssistQuery.reset();
    FillObjectTree();
    lstObject->clear();
}

// A widget inside a window that is not on screen yet is not visible, though nobody has hidden it.
// The second test counts that palette as shown.
bool TfraMemo::PaletteShown() const
{
    return pnlToolPalette->isVisible() || !pnlToolPalette->isHidden();
}

// Remembers the width only while the palette is shown, so a repeated call leaves the last value
// alone. actShowPaletteExecute brings that width back.
void TfraMemo::actHidePaletteExecute()
{
    if (!pnlToolPalette->isHidden())
        L_wPaletteWidth = pnlToolPalette->width();
    pnlToolPalette->hide();
    pnlPaletteOpen->show();
}

void TfraMemo::actShowPaletteExecute()
{
    int width = L_wPaletteWidth;
    // A width below 100 or wider than the whole frame is not usable: 640 remembered in a frame of
    // 500 falls back to 300.
    if (width < 100 || width > this->width())
        width = 300;
    pnlPaletteOpen->hide();
    pnlToolPalette->show();
    if (auto* spl = qobject_cast<QSplitter*>(pnlToolPalette->parentWidget())) {
        // Opened before the window is laid out (the editor option that shows the palette), the
        // splitter's width is a placeholder and the rest would be 0; the editor's stretch makes
        // it take the real width once that is known.
        spl->setSizes({std::max(width, spl->width() - width - spl->handleWidth()), width});
    }
}

// Turns a position of the two database boxes into names: 0 asks the connection window, 1 is the
// login database, and the remaining case reads the set stored for this SID. The result is empty
// without a connection window or a stored set; the tree then shows only its root and the search
// ends early.
QStringList TfraMemo::SchemaList(int Index) const
{
    QStringList list;
    if (!L_wOwnerForm)
        return list;
    switch (Index) {
    case 0:
        L_wOwnerForm->GetDatabase(list);
        break;
    case 1:
        list << L_wOwnerForm->LoginDatabase();
        break;
    default: {
        const QString key = ObjectTreeKey(L_wOwnerForm->SID());
        if (G_Registry && G_Registry->KeyExists(key) && G_Registry->OpenKey(key, false)) {
            // The stored value holds one name per line. Both kinds of line end are accepted and
            // blank lines are skipped.
            list = G_Registry->GetString(QStringLiteral("Database"), QString())
                       .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
            G_Registry->CloseKey();
        }
    }
    }
    return list;
}

// Rebuilds the tree down to the type folders without querying for objects. The folders start
// without a dummy, and ExpandNode adds it when their database is opened. Each way out has to
// switch the updates back on, or the tree would stay frozen.
void TfraMemo::FillObjectTree()
{
    trvObject->setUpdatesEnabled(false);
    trvObject->clear();
    if (!L_wOwnerForm) {
        trvObject->setUpdatesEnabled(true);
        return;
    }
    auto* root = new QTreeWidgetItem(trvObject, QStringList{L_wOwnerForm->SID()});
    root->setData(0, ImageRole, C_SERVER_IMAGE);
    QStringList list = SchemaList(cmbTree->currentIndex());
    const QString login = L_wOwnerForm->LoginDatabase();
    // Moves the login database to the front and keeps the order of the others: a, b, login becomes
    // login, a, b.
    if (G_Option.UserFirst && list.size() >= 2 && list.contains(login)) {
        list.removeAll(login);
        list.prepend(login);
    }
    QTreeWidgetItem* loginNode = nullptr;
    for (const QString& name : list) {
        // The login database gets a type code of its own. BuildTreeInsertText relies on it to
        // qualify only names from other databases.
        QTreeWidgetItem* db = NewNode(root, name, name == login ? otLoginDatabase : otDatabase);
        for (int code : {int(otTable), int(otView), int(otProcedure), int(otFunction)})
            NewNode(db, ObjectTypeName(code), code);
        if (name == login && !loginNode)
            loginNode = db;
    }
    root->setExpanded(true);
    if (loginNode) {
        // This emits itemExpanded, so ExpandNode runs now and gives the type folders of the login
        // database their dummies.
        loginNode->setExpanded(true);
        trvObject->setCurrentItem(loginNode);
        trvObject->scrollToItem(loginNode, QAbstractItemView::PositionAtTop);
    }
    trvObject->setUpdatesEnabled(true);
}

// Replaces the children of Node by the first column of the result. A null Table means that the
// statement has no :TABLENAME parameter, so the folder queries pass a null string.
void TfraMemo::AddChildren(QTreeWidgetItem* Node, const QString& SQL, const QString& Owner, const QString& Table,
                           int Image, bool Dummy)
{
    db::Query q(L_wOwnerForm->dbsMain(), SQL);
    q.setParam(QStringLiteral("OWNER"), Owner);
    if (!Table.isNull())
        q.setParam(QStringLiteral("TABLENAME"), Table);
    // The query runs before the old children go. If it leaves by an exception, the dummy is still
    // in place and the next expansion tries again.
    std::unique_ptr<db::DataSet> ds = q.open();
    // takeChildren only detaches the items; they have to be deleted here.
    qDeleteAll(Node->takeChildren());
    for (qsizetype r = 0; r < ds->recordCount(); ++r) {
        QTreeWidgetItem* child = NewNode(Node, ds->value(r, 0).toString(), Image);
        if (Dummy)
            AddDummy(child);
    }
}

// Loads one level on demand, called for each node that opens. Opening a database only puts dummies
// into its empty folders. Opening a folder lists its objects, and opening a table or view lists
// its columns. A folder whose query found nothing has no children left, so it gets a new dummy,
// and with it another read, when its database is opened again.
void TfraMemo::ExpandNode(QTreeWidgetItem* Node)
{
    const int image = NodeImage(Node);
    const int level = NodeLevel(Node);
    if (level == 1 && (image == otLoginDatabase || image == otDatabase)) {
        for (int i = 0; i < Node->childCount(); ++i)
            if (Node->child(i)->childCount() == 0)
                AddDummy(Node->child(i));
        return;
    }
    // A node that holds anything other than the dummy has been read already and is not queried
    // again.
    if (image < otTable || image > otConstraint || !OnlyDummy(Node) || !L_wOwnerForm)
        return;
    QTreeWidgetItem* dbNode = DatabaseNode(Node);
    if (!dbNode)
        return;
    const QString owner = dbNode->text(0);
    QCursor wait(Qt::WaitCursor);
    QApplication::setOverrideCursor(wait);
    // Restores the cursor on each return below and when a query throws; the struct after it does
    // the same for the tree's updates.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    trvObject->setUpdatesEnabled(false);
    struct Updates {
        QWidget* w;
        ~Updates() { w->setUpdatesEnabled(true); }
    } updates{trvObject};
    // A table and its folder share the image code. Level 3 and a parent with the same code
    // identify the object itself, whose children are columns; a folder at level 2 goes on to the
    // switch.
    if ((image == otTable || image == otView) && Node->parent() && NodeImage(Node->parent()) == image && level == 3) {
        AddChildren(Node,
                    QStringLiteral("select column_name from information_schema.columns where table_schema = :OWNER "
                                   "and table_name = :TABLENAME order by ordinal_position"),
                    owner, Node->text(0), otColumn, false);
        return;
    }
    QString sql;
    switch (image) {
    case otTable:
        // The table types to list depend on the server, so its version text decides between the
        // MariaDB set and the other one.
        sql = QStringLiteral("select table_name from information_schema.tables where table_schema = :OWNER and "
                             "table_type in (") +
              TableTypesSQL(VersionTextIsMariaDB(L_wOwnerForm->dbsMain().serverVersion())) + QStringLiteral(") order by table_name");
        break;
    case otView:
        sql = QStringLiteral("select table_name from information_schema.tables where table_schema = :OWNER and "
                             "table_type = 'VIEW' order by table_name");
        break;
    case otProcedure:
        sql = QStringLiteral("select routine_name from information_schema.routines where routine_schema = :OWNER "
                             "and routine_type = 'PROCEDURE' order by routine_name");
        break;
    case otFunction:
        sql = QStringLiteral("select routine_name from information_schema.routines where routine_schema = :OWNER "
                             "and routine_type = 'FUNCTION' order by routine_name");
        break;
    default:
        return;
    }
    // Tables and views get a dummy because they open into columns; procedures and functions are
    // leaves.
    AddChildren(Node, sql, owner, QString(), image, image == otTable || image == otView);
}

// Works from a table, a view or one of its columns, a column standing for its parent.
// UpdateActions enables the command for just these nodes.
void TfraMemo::TreeSelectAllCol()
{
    const QList<QTreeWidgetItem*> sel = trvObject->selectedItems();
    if (sel.size() != 1)
        return;
    QTreeWidgetItem* node = sel.first();
    QTreeWidgetItem* object = NodeImage(node) == otColumn ? node->parent() : node;
    if (!object)
        return;
    // Has to come before the loop: expanding runs ExpandNode synchronously, which replaces the
    // dummy by the real columns that are then selected.
    object->setExpanded(true);
    trvObject->clearSelection();
    for (int i = 0; i < object->childCount(); ++i)
        object->child(i)->setSelected(true);
}

void TfraMemo::cmbTreeChange(int Index)
{
    // The third choice opens the project dialog first. If that is declined, or there is no
    // connection window, the box returns to the last choice that was carried out.
    if (Index == 2 && (!L_wOwnerForm || !TfrmProject::ShowWindow(L_wOwnerForm, QString()))) {
        const QSignalBlocker block(cmbTree);
        cmbTree->setCurrentIndex(L_nSchemaDisp);
        return;
    }
    FillObjectTree();
    // Recorded after the tree was filled, so a fill that throws leaves the earlier choice as the
    // one to return to and stores nothing.
    L_nSchemaDisp = Index;
    if (G_Registry && G_Registry->OpenKey(C_EDITOR_KEY, true)) {
        G_Registry->WriteInteger(QStringLiteral("SchemaDisp"), Index);
        G_Registry->CloseKey();
    }
    trvObject->setFocus();
}

// Builds the text from the selected nodes in an order of its own, not in the order of clicking.
// Neighbours of the same kind from level 3 down are joined by a comma and different kinds by a
// blank: the table orders with its columns id and name gives "orders id, name". Names are quoted
// where QuoteIdentifierIfNeeded finds it necessary.
QString TfraMemo::BuildTreeInsertText() const
{
    struct Info {
        QString sText, sSchema;
        int nObjType, nLevel, nIndex, nParentIndex;
        bool bParentExpanded;
    };
    QList<Info> infos;
    for (QTreeWidgetItem* n : trvObject->selectedItems()) {
        Info i;
        i.sText = n->text(0);
        i.nObjType = NodeImage(n);
        i.nLevel = NodeLevel(n);
        QTreeWidgetItem* p = n->parent();
        i.nIndex = p ? p->indexOfChild(n) : trvObject->indexOfTopLevelItem(n);
        if (p)
            i.nParentIndex = p->parent() ? p->parent()->indexOfChild(p) : trvObject->indexOfTopLevelItem(p);
        else
            i.nParentIndex = -1;
        // A node stays selected when its parent is collapsed. Such hidden nodes are recorded here
        // but left out of the text below.
        i.bParentExpanded = !p || p->isExpanded();
        if (i.nLevel == 3) {
            QTreeWidgetItem* db = DatabaseNode(n);
            // Only objects outside the login database are qualified: the table t of sales becomes
            // "sales.t", while the login database's own t stays "t".
            if (db && NodeImage(db) == otDatabase)
                i.sSchema = db->text(0);
        }
        infos << i;
    }
    // Sorts by level, then by the parent's position, then by the node's own, so tables come before
    // columns and siblings follow the tree.
    std::stable_sort(infos.begin(), infos.end(), [](const Info& a, const Info& b) {
        return std::tie(a.nLevel, a.nParentIndex, a.nIndex) < std::tie(b.nLevel, b.nParentIndex, b.nIndex);
    });
    QString text;
    const Info* prev = nullptr;
    for (qsizetype k = 0; k < infos.size(); ++k) {
        const Info& i = infos[k];
        const Info* before = k > 0 ? &infos[k - 1] : nullptr;
        if (i.bParentExpanded) {
            if (!text.isEmpty()) {
                if (i.nLevel >= 3 && before && before->nLevel == i.nLevel && before->nObjType == i.nObjType)
                    text += QStringLiteral(", ");
                else if (!prev || prev->nObjType != otLoginDatabase)
                    text += QLatin1Char(' ');
            }
            text += i.sSchema.isEmpty() ? QuoteIdentifierIfNeeded(i.sText)
                                        : QuoteIdentifierIfNeeded(i.sSchema) + QLatin1Char('.') +
                                              QuoteIdentifierIfNeeded(i.sText);
            prev = &i;
        }
    }
    return text;
}

// Walks the rows from top to bottom, so the text follows the list and not the order of selection.
// The name is qualified unless its database is the login database or empty. An object that occurs
// in two selected rows appears twice.
QString TfraMemo::BuildListInsertText() const
{
    const QString login = L_wOwnerForm ? L_wOwnerForm->LoginDatabase() : QString();
    QStringList parts;
    for (int r = 0; r < lstObject->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = lstObject->topLevelItem(r);
        if (!item->isSelected())
            continue;
        const QString schema = item->text(2);
        const QString name = QuoteIdentifierIfNeeded(item->text(0));
        parts << (!schema.isEmpty() && schema != login ? QuoteIdentifierIfNeeded(schema) + QLatin1Char('.') + name
                                                       : name);
    }
    return parts.join(QLatin1Char(' '));
}

// Measures text in display columns, the unit of the drag and insert code. A tab counts as the
// editor's fixed setting, wherever it stands. "aあ" is 3 wide, and a character made of a surrogate
// pair counts 4, two for each unit.
int TfraMemo::StrByteLength(const QString& i_sText) const
{
    // Every code unit from U+0080 up takes two or more bytes in UTF-8, and those below are one
    // byte in the Japanese code page too, so the width needs no conversion.
    int width = 0;
    for (QChar c : i_sText) {
        if (c == QLatin1Char('\t'))
            width += txtSQL->EditorProp().CaretTabSpaceCount;
        else
            width += c.unicode() < 0x80 ? 1 : 2;
    }
    return width;
}

// QScintilla returns a line together with its line break. The break is cut off so that widths and
// indexes cover only the visible text.
QString TfraMemo::LineText(int Row) const
{
    QString s = txtSQL->text(Row);
    while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r')))
        s.chop(1);
    return s;
}

// The inverse of StrByteLength: finds the first index with at least Col columns before it. A
// column in the middle of a wide character lands behind it: in "あb" column 1 gives index 1. A
// column past the end gives the length of the line.
int TfraMemo::CharIndexOfColumn(const QString& Line, int Col) const
{
    int width = 0;
    for (int i = 0; i < Line.size(); ++i) {
        if (width >= Col)
            return i;
        width += StrByteLength(Line.mid(i, 1));
    }
    return int(Line.size());
}

// x is the display column and y the row, the same layout as CellAt returns.
QPoint TfraMemo::CaretCell() const
{
    int row = 0, index = 0;
    txtSQL->getCursorPosition(&row, &index);
    return {StrByteLength(LineText(row).left(index)), row};
}

// Replaces the selection or inserts at the caret, as one undo step, and moves the focus to the
// editor. An empty text changes nothing, not even the focus.
void TfraMemo::InsertTextAtCaret(const QString& Text)
{
    if (Text.isEmpty())
        return;
    // Read before the edit, because the caret's new place is worked out from the old one.
    const QPoint cell = CaretCell();
    const int row = cell.y(), col = cell.x();
    txtSQL->beginUndoAction();
    if (row >= txtSQL->lines())
        txtSQL->append(QStringLiteral("\n"));
    if (txtSQL->hasSelectedText()) {
        txtSQL->replaceSelectedText(Text);
    } else {
        txtSQL->insertAt(Text, row, CharIndexOfColumn(LineText(row), col));
    }
    txtSQL->endUndoAction();
    txtSQL->setFocus();
    // From column 4, "あb" with a width of 3 leads to column 7, which is then turned back into an
    // index in the changed line.
    const int target = col + StrByteLength(Text);
    txtSQL->setCursorPosition(row, CharIndexOfColumn(LineText(row), target));
}

QPoint TfraMemo::CellAt(const QPoint& ViewportPos) const
{
    // Cells, not character positions: below the last line and right of a line's end the
    // point still names a row and a column, which the drop fills with empty lines and blanks.
    const int lineHeight = std::max(1, txtSQL->textHeight(0));
    const int first = int(txtSQL->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE));
    const int row = first + std::max(0, ViewportPos.y()) / lineHeight;
    const int charWidth = std::max(1, int(txtSQL->SendScintilla(QsciScintilla::SCI_TEXTWIDTH, 0UL, "x")));
    // The x of column 0: the first line's start, scrolled and past the margins like any other.
    const int left = int(txtSQL->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, 0L));
    // Half a character is added so that the nearer gap wins: with 8 pixels a character, 3 pixels
    // from the start gives column 0 and 7 pixels gives column 1.
    const int col = std::max(0, (ViewportPos.x() - left + charWidth / 2) / charWidth);
    return {col, row};
}

// Puts dropped text at a cell that may lie outside the existing text. A drop inside the selection
// replaces it; any other drop rewrites the target line with the text worked in. Added lines,
// blanks and text form a single undo step.
void TfraMemo::DropTextAt(const QString& Text, int Row, int Col)
{
    if (Text.isEmpty())
        return;
    txtSQL->beginUndoAction();
    bool inside = false;
    if (txtSQL->hasSelectedText()) {
        int sr, si, er, ei;
        txtSQL->getSelection(&sr, &si, &er, &ei);
        const int last = ei - 1;   // the last selected character
        // The edges count as outside: in a line of plain ASCII with characters 2 to 7 selected, ei
        // is 8 and last is 7, so only columns 3 to 6 are inside.
        if (sr == er)
            inside = Row == sr && si < Col && Col < last;
        else
            inside = (Row == sr && Col > si) || (sr < Row && Row < er) || (Row == er && Col < last);
    }
    // Row counts from 0, so Row + 1 lines are needed: with 3 lines and row 5, three breaks are
    // added.
    while (txtSQL->lines() <= Row)
        txtSQL->append(QStringLiteral("\n"));
    if (inside) {
        txtSQL->replaceSelectedText(Text);
    } else {
        QString line = LineText(Row);
        const int width = StrByteLength(line);
        // Dropping "x" at column 5 of "ab" gives "ab   x", three blanks filling the gap.
        if (width < Col) {
            line += QString(Col - width, QLatin1Char(' '));
            line += Text;
        } else {
            line.insert(CharIndexOfColumn(line, Col), Text);
        }
        const QString old = LineText(Row);
        // The selection leaves out the line break, so replacing it cannot join this line to the
        // next.
        txtSQL->setSelection(Row, 0, Row, int(old.size()));
        txtSQL->replaceSelectedText(line);
        txtSQL->setCursorPosition(Row, CharIndexOfColumn(line, Col + StrByteLength(Text)));
    }
    txtSQL->endUndoAction();
}

// Produces only the statement; SearchReferences binds the values under the same names, so both
// have to change together. Each row has six columns: kind, database and name of the object found,
// then kind, database and name of the object it refers to. SchemaCount has to be at least 1, since
// an empty IN list is not valid SQL.
QString TfraMemo::ReferenceSQL(int DBVer, int SchemaCount, int DefinitionRows)
{
    QStringList marks;
    // Two databases give :S0 and :S1, each converted and compared as binary.
    for (int i = 0; i < SchemaCount; ++i)
        marks << QStringLiteral("binary convert(:S%1 using utf8mb3)").arg(i);
    const QString list = marks.join(QLatin1Char(','));
    const QString pattern = QStringLiteral(":PATTERN");
    // No distinct union: it compares the rows under the catalog's case-blind collation, and a
    // view reading both `CaseT` and `caset` (or the columns of both) would keep one of them.
    // The rows are distinct already; the join of a column to its table compares exactly, and so
    // do the databases (a case-blind IN takes `Sales` for `sales`), in the catalog's character
    // set.
    QString sql;
    // From 800 on the server's own usage views supply the views' tables and functions. Below that,
    // rows gathered by the caller take their place; without such rows only columns are searched.
    if (DBVer >= 800) {
        sql = QStringLiteral(" select 'VIEW' as obj_type, view_schema as obj_schema, view_name as obj_name, 'TABLE' as "
                             "ref_obj_type, table_schema as ref_obj_schema, table_name as ref_obj_name from "
                             "information_schema.view_table_usage where view_schema in (") +
              list + QStringLiteral(")") + QStringLiteral(" and lower(view_name) like ") + pattern +
              QStringLiteral(" union all") + QStringLiteral(" select 'VIEW', table_schema, table_name,") +
              QStringLiteral(" 'FUNCTION', specific_schema, specific_name") +
              QStringLiteral(" from information_schema.view_routine_usage") +
              QStringLiteral(" where table_schema in (") + list + QStringLiteral(")") +
              QStringLiteral(" and lower(specific_name) like ") + pattern + QStringLiteral(" union all");
    } else if (DefinitionRows > 0) {
        // The same rows read from the stored definitions, each with the name the pattern is
        // matched against, so that the server compares and sorts them as it does the columns.
        for (int r = 0; r < DefinitionRows; ++r) {
            // Row 2, column 4 is named :D2_4.
            const auto p = [r](int Column) { return QStringLiteral(":D%1_%2").arg(r).arg(Column); };
            sql += r == 0 ? QStringLiteral(" select 'VIEW' as obj_type, ") + p(0) + QStringLiteral(" as obj_schema, ") + p(1) +
                                QStringLiteral(" as obj_name, ") + p(2) + QStringLiteral(" as ref_obj_type, ") + p(3) +
                                QStringLiteral(" as ref_obj_schema, ") + p(4) + QStringLiteral(" as ref_obj_name")
                          : QStringLiteral(" union all select 'VIEW', ") + p(0) + QStringLiteral(", ") + p(1) +
                                QStringLiteral(", ") + p(2) + QStringLiteral(", ") + p(3) + QStringLiteral(", ") + p(4);
            // The sixth value is only compared, not selected. A row whose name does not match
            // therefore drops out on the server.
            sql += QStringLiteral(" from dual where lower(") + p(5) + QStringLiteral(") like ") + pattern;
        }
        // Connects to the column query, which follows in each case.
        sql += QStringLiteral(" union all");
    }
    // Names its columns itself, because it is the first select when neither branch above applied.
    // The final sort by the sixth column, the referenced object's name, covers the whole union.
    sql += QStringLiteral(" select 'COLUMN' as obj_type, c.table_schema as obj_schema, c.column_name as obj_name,") +
           QStringLiteral(" case when t.table_type = 'VIEW' then 'VIEW' else 'TABLE' end as ref_obj_type,") +
           QStringLiteral(" c.table_schema as ref_obj_schema, c.table_name as ref_obj_name") +
           QStringLiteral(" from information_schema.columns c") + QStringLiteral(" inner join information_schema.tables t") +
           QStringLiteral(" on binary c.table_schema = binary t.table_schema and binary c.table_name = binary t.table_name") +
           QStringLiteral(" where c.table_schema in (") + list + QStringLiteral(")") +
           QStringLiteral(" and lower(c.column_name) like ") + pattern + QStringLiteral(" order by 6");
    return sql;
}

// Empties the list first, so a search that ends early or fails does not leave rows of the previous
// one. It then collects the databases, the pattern and, where the server needs it, the view
// definitions, and fills the list from one statement.
void TfraMemo::SearchReferences()
{
    lstObject->setUpdatesEnabled(false);
    lstObject->clear();
    lstObject->setUpdatesEnabled(true);
    if (!L_wOwnerForm)
        return;
    const QStringList schemas = SchemaList(cmbList->currentIndex());
    if (schemas.isEmpty())
        return;
    // With the grey text showing, the search text is empty and the pattern becomes "%%", which
    // matches every name.
    QString text = L_bShowingPlaceholder ? QString() : txtListSearch->text();
    // "%" and "_" stay the user's wildcards; a backslash would escape the next character in
    // LIKE, so it is doubled to stand for itself.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    db::Connection& connection = L_wOwnerForm->dbsMain();
    // A server without usage tables (MariaDB): the views' rows come from their definitions. Each
    // row: the view's schema and name, the referenced kind, schema and name, and the name the
    // pattern is matched against (the view's for its tables, the function's for a call).
    QList<QStringList> definitionRows;
    // Reads the definitions only for a server below 800 that RelationsFromDefinitions accepts. One
    // row is added for each table and each function that a view uses.
    if (L_wOwnerForm->DBVer() < 800 && RelationsFromDefinitions(connection.serverVersion(), L_wOwnerForm->DBVerEx())) {
        TDefinitionCatalog catalog(connection);
        for (const TDefinitionCatalog::TViewUse& use : catalog.ViewUses(schemas)) {
            for (const TDefinitionCatalog::TRelated& table : use.Tables)
                definitionRows << QStringList{use.View.Database, use.View.Name, QStringLiteral("TABLE"), table.Database,
                                              table.Name, use.View.Name};
            for (const TDefinitionCatalog::TRelated& function : use.Functions)
                definitionRows << QStringList{use.View.Database, use.View.Name, QStringLiteral("FUNCTION"),
                                              function.Database, function.Name, function.Name};
        }
    }
    // The two counts fix how many parameters the statement has; the loops below run over the same
    // lists and bind exactly those.
    db::Query q(connection, ReferenceSQL(L_wOwnerForm->DBVer(), int(schemas.size()), int(definitionRows.size())));
    for (int i = 0; i < schemas.size(); ++i)
        q.setParam(QStringLiteral("S%1").arg(i), schemas[i]);
    for (int r = 0; r < definitionRows.size(); ++r)
        for (int c = 0; c < definitionRows[r].size(); ++c)
            q.setParam(QStringLiteral("D%1_%2").arg(r).arg(c), definitionRows[r][c]);
    // The statement compares lower-cased names, so the text is lowered too: "Ord" becomes "%ord%".
    q.setParam(QStringLiteral("PATTERN"), QStringLiteral("%") + text.toLower() + QStringLiteral("%"));
    std::unique_ptr<db::DataSet> ds = q.open();
    lstObject->setUpdatesEnabled(false);
    for (qsizetype r = 0; r < ds->recordCount(); ++r) {
        auto* item = new QTreeWidgetItem(lstObject);
        // The referenced object (value 5) is shown first and the name that was found (value 2)
        // second. The hidden third column takes the referenced database (value 4), and each
        // visible cell keeps its type code in ImageRole.
        item->setText(0, ds->value(r, 5).toString());
        item->setData(0, ImageRole, ObjectTypeCode(ds->value(r, 3).toString()));
        item->setText(1, ds->value(r, 2).toString());
        item->setData(1, ImageRole, ObjectTypeCode(ds->value(r, 0).toString()));
        item->setText(2, ds->value(r, 4).toString());
    }
    lstObject->setUpdatesEnabled(true);
}

// sales and orders give "sales.orders.sql", orders without a schema gives "orders.sql", and an
// empty name gives "Script.sql" even if a schema is present.
QString TfraMemo::ScriptFileName(const QString& Schema, const QString& Name)
{
    if (Name.isEmpty())
        return QStringLiteral("Script.sql");
    return Schema.isEmpty() ? Name + QStringLiteral(".sql") : Schema + QLatin1Char('.') + Name + QStringLiteral(".sql");
}

// Proposes a file name from the boxes of the surrounding form, found by object name. Renaming such
// a box in a form changes the proposal without any compile error.
QString TfraMemo::DefaultScriptFileName() const
{
    TvlForm* form = nullptr;
    for (QWidget* w = parentWidget(); w && !form; w = w->parentWidget())
        form = qobject_cast<TvlForm*>(w);
    if (!form)
        return ScriptFileName(QString(), QString());
    // The same name may belong to a combo box or a line edit, depending on the form. Any other
    // widget, or none, gives an empty text.
    auto boxText = [form](const char* Name) {
        QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(Name));
        if (auto* c = qobject_cast<QComboBox*>(w))
            return c->currentText();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->text();
        return QString();
    };
    QString schema, name;
    // A table's database is in cmbDatabase, that of the other schema objects in cmbSchema. User
    // accounts and tablespaces have only a name, and the remaining types end up as "Script.sql".
    switch (form->ObjType()) {
    case otUserAccount:
        name = boxText("txtName");
        break;
    case otTable:
        schema = boxText("cmbDatabase");
        name = boxText("txtName");
        break;
    case otIndex:
    case otView:
    case otProcedure:
    case otFunction:
    case otTrigger:
    case otConstraint:
        schema = boxText("cmbSchema");
        name = boxText("txtName");
        break;
    case otTablespace:
        name = boxText("txtName");
        break;
    default:
        break;
    }
    return ScriptFileName(schema, name);
}

// Returns the name really used, which may have gained an extension. FilterIndex counts from 1,
// with 2 for text files. Failures are thrown with the file's error text, so callers need a
// handler.
QString TfraMemo::SaveToFile(const QString& FileName, int FilterIndex)
{
    QString name = FileName;
    if (!HasKnownFileExtension(name))
        name += FilterIndex == 2 ? QStringLiteral(".txt") : QStringLiteral(".sql");
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(f.errorString().toStdString());
    const QByteArray bytes = GetTextEncoding().Encode(txtSQL->text());
    // write may only fill QFile's buffer. An error on the way to the disk can show up at flush, so
    // both are tested.
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw std::runtime_error(f.errorString().toStdString());
    f.close();
    // Reached only after a complete write, so a failed save leaves the text marked as changed.
    txtSQL->setModified(false);
    return name;
}

void TfraMemo::SaveNewFile()
{
    QFileDialog dlg(this, QStringLiteral("名前を付けて保存"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters({QStringLiteral("SQLファイル(*.sql)"), QStringLiteral("テキストファイル(*.txt)"),
                        QStringLiteral("すべてのファイル(*.*)")});
    dlg.selectFile(DefaultScriptFileName());
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    // indexOf counts from 0 and SaveToFile from 1. A filter that is not found becomes 0, which
    // yields .sql.
    const int filter = int(dlg.nameFilters().indexOf(dlg.selectedNameFilter())) + 1;
    SaveToFile(dlg.selectedFiles().first(), filter);
    QMessageBox::information(this, QString(), QStringLiteral("ファイルに出力しました。"));
}

// Derives each action's state from the current text and selections and keeps no state of its own,
// so it can be called at any time once the widgets exist.
void TfraMemo::UpdateActions()
{
    // (The length, not the text: this runs on every change.)
    actSaveNewFile->setEnabled(txtSQL->length() > 0);
    const QList<QTreeWidgetItem*> sel = trvObject->selectedItems();
    actInsertNodeText->setEnabled(!sel.isEmpty());
    actInsertListText->setEnabled(!lstObject->selectedItems().isEmpty());
    // The size test has to stand first in these conditions: first() may not be called on an empty
    // list.
    actTreeSelectAllCol->setEnabled(sel.size() == 1 && NodeLevel(sel.first()) >= 3 &&
                                    (NodeImage(sel.first()) == otTable || NodeImage(sel.first()) == otView ||
                                     NodeImage(sel.first()) == otColumn));
    const bool one = sel.size() == 1;
    actOpenDefineForTree->setEnabled(one && (NodeLevel(sel.first()) == 3 || NodeLevel(sel.first()) == 4));
    actTreeExpandAllNode->setEnabled(one && sel.first()->childCount() > 0);
    actTreeCollapseAllNode->setEnabled(one && sel.first()->isExpanded());
    actOpenDefineforList->setEnabled(lstObject->selectedItems().size() == 1);
}

void TfraMemo::ShowTreeMenu(const QPoint& Pos)
{
    // The menu acts on the node under the mouse: a right click selects it first, added to the
    // selection with Ctrl as a left click would.
    if (QTreeWidgetItem* node = trvObject->itemAt(Pos); node && !node->isSelected()) {
        if (!(QApplication::keyboardModifiers() & Qt::ControlModifier))
            trvObject->clearSelection();
        // Select adds the node without clearing the others, which is what keeps a Ctrl selection;
        // the plain case was cleared just above.
        trvObject->setCurrentItem(node, 0, QItemSelectionModel::Select);
    }
    UpdateActions();
    popObjTree->popup(trvObject->viewport()->mapToGlobal(Pos));
}

void TfraMemo::ShowListMenu(const QPoint& Pos)
{
    UpdateActions();
    popObjList->popup(lstObject->viewport()->mapToGlobal(Pos));
}

// Opens the object at level 3. A selected column is first replaced by its table or view, and other
// levels are ignored. A dummy has the type -1 and is refused.
void TfraMemo::OpenDefineForTree()
{
    const QList<QTreeWidgetItem*> sel = trvObject->selectedItems();
    if (sel.size() != 1 || !L_wOwnerForm)
        return;
    QTreeWidgetItem* node = sel.first();
    if (NodeLevel(node) == 4)
        node = node->parent();
    if (NodeLevel(node) != 3)
        return;
    QTreeWidgetItem* db = DatabaseNode(node);
    const int type = NodeImage(node);
    if (!db || node->text(0).isEmpty() || type < 0)
        return;
    L_wOwnerForm->OpenObject(type, db->text(0), node->text(0), omDefine, false, 0, QString());
}

// Opens the referenced object in the first column, not the name that was found; its database comes
// from the hidden third column.
void TfraMemo::OpenDefineForList()
{
    const QList<QTreeWidgetItem*> sel = lstObject->selectedItems();
    if (sel.size() != 1 || !L_wOwnerForm)
        return;
    QTreeWidgetItem* item = sel.first();
    const int type = item->data(0, ImageRole).toInt();
    if (item->text(0).isEmpty() || type < 0)
        return;
    L_wOwnerForm->OpenObject(type, item->text(2), item->text(0), omDefine, false, 0, QString());
}

// Opens the selected node and everything below it, reading whatever has not been loaded yet.
// Because of the possible cost it asks first.
void TfraMemo::TreeExpandAll()
{
    const QList<QTreeWidgetItem*> sel = trvObject->selectedItems();
    if (sel.size() != 1)
        return;
    // Each first expansion reads the catalog: below a database node that is every table's
    // columns.
    if (MsgBox(QStringLiteral("すべてのノードを開くとカタログの読み込みに時間がかかることがあります。\n"
                              "よろしいですか？"),
               MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // Expanding a node replaces its "dummy" by the real children, so each child is taken only
    // after its parent has been expanded. A failed read leaves the rest unexpanded.
    std::function<void(QTreeWidgetItem*)> expand = [&](QTreeWidgetItem* Node) {
        if (Node->childCount() == 0 || Node->text(0) == C_DUMMY)
            return;
        Node->setExpanded(true);
        // childCount is read in each pass and only after the node was expanded, since that step
        // exchanges the children.
        for (int i = 0; i < Node->childCount(); ++i)
            expand(Node->child(i));
    };
    expand(sel.first());
    UpdateActions();
}

// Closes the deepest nodes first, so opening the node again shows only its direct children. The
// children stay loaded, and nodes already read are not queried again.
void TfraMemo::TreeCollapseAll()
{
    const QList<QTreeWidgetItem*> sel = trvObject->selectedItems();
    if (sel.size() != 1)
        return;
    std::function<void(QTreeWidgetItem*)> collapse = [&](QTreeWidgetItem* Node) {
        for (int i = 0; i < Node->childCount(); ++i)
            collapse(Node->child(i));
        Node->setExpanded(false);
    };
    collapse(sel.first());
    UpdateActions();
}

void TfraMemo::cmbListChange(int Index)
{
    // The chosen set is read at the next search; the dialog's answer changes nothing here.
    if (Index == 2 && L_wOwnerForm)
        TfrmProject::ShowWindow(L_wOwnerForm, QString());
}

// Gives each header button the main window's command of its name, or the placeholder where there
// is none. Repeated calls are harmless to buttons that already have the right action, so ShowData
// can run it each time.
void TfraMemo::BindHeader()
{
    IMainWindow* main = MainWindow();
    for (const HeaderButton& h : std::as_const(FHeaderButtons)) {
        QAction* a = main ? main->FindAction(h.ActionName) : nullptr;
        QAction* want = a ? a : h.Placeholder;
        if (h.Button->defaultAction() == want)
            continue;
        // setDefaultAction adds the new action without removing the former one, which would stay
        // behind in the button's action list.
        if (h.Button->defaultAction())
            h.Button->removeAction(h.Button->defaultAction());
        h.Button->setDefaultAction(want);
    }
    QAction* option = main ? main->FindAction(C_EDITOR_OPTION_ACTION) : nullptr;
    if (FEditOption != option) {
        // Drops the link to the former command, whose changes would otherwise go on setting the
        // state of this frame's action.
        if (FEditOption)
            disconnect(FEditOption, nullptr, this, nullptr);
        FEditOption = option;
        // The frame's own button follows the enabled state of the main window's command.
        if (option)
            connect(option, &QAction::changed, this, [this] { actOpenEditOption->setEnabled(FEditOption->isEnabled()); });
    }
    actOpenEditOption->setEnabled(FEditOption && FEditOption->isEnabled());
}

// Leaves the work to the main window's command and does nothing while that is unavailable or
// disabled.
void TfraMemo::OpenEditOption()
{
    if (!FEditOption || !FEditOption->isEnabled())
        return;
    FEditOption->trigger();
    // The options dialog gives every editor the new settings; this frame's size box follows.
    spnFontSize->setValue(txtSQL->EditorProp().FontSize);
}

// Builds the rule page: the choice of rule, the two conversion buttons, the fields of the rule and
// the buttons that maintain the user's rules. The boxes are the working copy: conversions, adding
// and updating all start from what RuleBoxes reads, not from the stored rule.
void TfraMemo::BuildConvertPanel(QWidget* Panel)
{
    auto* outer = new QVBoxLayout(Panel);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scbConvert = new QScrollArea(Panel);
    scbConvert->setObjectName(QStringLiteral("scbConvert"));
    scbConvert->setWidgetResizable(true);
    outer->addWidget(scbConvert);
    auto* body = new QWidget;
    scbConvert->setWidget(body);
    auto* lay = new QVBoxLayout(body);

    auto* top = new QHBoxLayout;
    auto* lblRule = new QLabel(QStringLiteral("ルール"), body);
    lblRule->setObjectName(QStringLiteral("lblRule"));
    top->addWidget(lblRule);
    cmbRule = new QComboBox(body);
    cmbRule->setObjectName(QStringLiteral("cmbRule"));
    top->addWidget(cmbRule, 1);
    lay->addLayout(top);
    auto* convert = new QHBoxLayout;
    btnSource = new QPushButton(QStringLiteral("ソースの出力"), body);
    btnSource->setObjectName(QStringLiteral("btnSource"));
    btnSQL = new QPushButton(QStringLiteral("SQLに戻す"), body);
    btnSQL->setObjectName(QStringLiteral("btnSQL"));
    convert->addWidget(btnSource);
    convert->addWidget(btnSQL);
    lay->addLayout(convert);

    auto* grpRule = new QGroupBox(QStringLiteral("ルール指定"), body);
    grpRule->setObjectName(QStringLiteral("grpRule"));
    auto* grid = new QGridLayout(grpRule);
    auto box = [grpRule](const char* Name) {
        auto* e = new QLineEdit(grpRule);
        e->setObjectName(QString::fromLatin1(Name));
        return e;
    };
    auto label = [grpRule](const char* Name, const QString& Text) {
        auto* l = new QLabel(Text, grpRule);
        l->setObjectName(QString::fromLatin1(Name));
        return l;
    };
    txtRowSt = box("txtRowSt");
    txtRowEd = box("txtRowEd");
    txtStrChar = box("txtStrChar");
    grid->addWidget(label("lblRowSt", QStringLiteral("行頭テキスト")), 0, 0);
    grid->addWidget(txtRowSt, 0, 1);
    grid->addWidget(label("lblRowEd", QStringLiteral("行末テキスト")), 1, 0);
    grid->addWidget(txtRowEd, 1, 1);
    grid->addWidget(label("lblStrChar", QStringLiteral("文字列記号")), 2, 0);
    grid->addWidget(txtStrChar, 2, 1);
    chkHdSpaceOn = new QCheckBox(QStringLiteral("ソース出力時に先頭空白を付加する"), grpRule);
    chkHdSpaceOn->setObjectName(QStringLiteral("chkHdSpaceOn"));
    grid->addWidget(chkHdSpaceOn, 3, 0, 1, 2);

    auto* grpEscape = new QGroupBox(QStringLiteral("文字列のエスケープ"), grpRule);
    grpEscape->setObjectName(QStringLiteral("grpEscape"));
    auto* esc = new QGridLayout(grpEscape);
    // The object names count from 1: index 0 is txtBefore1 and txtAfter1, matching sBefore1 and
    // sAfter1 of the rule.
    for (int i = 0; i < 3; ++i) {
        txtBefore[i] = new QLineEdit(grpEscape);
        txtBefore[i]->setObjectName(QStringLiteral("txtBefore%1").arg(i + 1));
        txtAfter[i] = new QLineEdit(grpEscape);
        txtAfter[i]->setObjectName(QStringLiteral("txtAfter%1").arg(i + 1));
        esc->addWidget(new QLabel(QStringLiteral("変換前"), grpEscape), i, 0);
        esc->addWidget(txtBefore[i], i, 1);
        esc->addWidget(new QLabel(QStringLiteral("→"), grpEscape), i, 2);
        esc->addWidget(new QLabel(QStringLiteral("変換後"), grpEscape), i, 3);
        esc->addWidget(txtAfter[i], i, 4);
    }
    grid->addWidget(grpEscape, 4, 0, 1, 2);
    lay->addWidget(grpRule);

    auto* tlbRuleBtn = new QToolBar(body);
    tlbRuleBtn->setObjectName(QStringLiteral("tlbRuleBtn"));
    tlbRuleBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto ruleButton = [tlbRuleBtn](const char* Name, const QString& Text) {
        auto* b = new QToolButton(tlbRuleBtn);
        b->setObjectName(QString::fromLatin1(Name));
        b->setText(Text);
        b->setToolTip(Text);
        tlbRuleBtn->addWidget(b);
        return b;
    };
    btnRuleAdd = ruleButton("btnRuleAdd", QStringLiteral("ルールの追加"));
    btnRuleDel = ruleButton("btnRuleDel", QStringLiteral("ルールの削除"));
    btnRuleUpd = ruleButton("btnRuleUpd", QStringLiteral("ルールの更新"));
    lay->addWidget(tlbRuleBtn);
    lay->addStretch(1);

    {
        // Until ShowData loads the stored rules, the box lists only the built-in ones, with none
        // chosen.
        const QSignalBlocker block(cmbRule);
        cmbRule->addItems(BuiltInRuleNames());
        cmbRule->setCurrentIndex(-1);
    }
    UpdateRuleButtons();
    connect(cmbRule, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { CatchAndShow([&] { cmbRuleChange(i); }); });
    // The object name is what tells btnConvertClick which conversion to run, so renaming btnSource
    // would change its effect.
    connect(btnSource, &QPushButton::clicked, this,
            [this] { CatchAndShow([this] { btnConvertClick(btnSource->objectName()); }); });
    connect(btnSQL, &QPushButton::clicked, this,
            [this] { CatchAndShow([this] { btnConvertClick(btnSQL->objectName()); }); });
    connect(btnRuleAdd, &QToolButton::clicked, this, [this] {
        CatchAndShow([this] {
            // The returned index is used both for the rule list and for the box, so the two have
            // to keep the same order. A negative index means that there is nothing to add to the
            // box.
            const int index = L_wRuleInf.AddRule(RuleBoxes());
            if (index < 0)
                return;
            const QSignalBlocker block(cmbRule);
            cmbRule->addItem(L_wRuleInf.Entries().at(index));
            cmbRule->setCurrentIndex(index);
            UpdateRuleButtons();
        });
    });
    connect(btnRuleDel, &QToolButton::clicked, this, [this] {
        CatchAndShow([this] {
            // Taken before the deletion, since the same entry has to leave the box afterwards. The
            // box then moves to the first rule.
            const int index = cmbRule->currentIndex();
            TRuleDetails boxes = RuleBoxes();
            if (!L_wRuleInf.DeleteRule(boxes))
                return;
            const QSignalBlocker block(cmbRule);
            cmbRule->removeItem(index);
            cmbRule->setCurrentIndex(0);
            SetRuleBoxes(boxes);
            UpdateRuleButtons();
        });
    });
    connect(btnRuleUpd, &QToolButton::clicked, this, [this] { CatchAndShow([this] { L_wRuleInf.UpdateRule(RuleBoxes()); }); });
}

// Collects the page into one rule, with the name taken from the rule box. A new field has to be
// added here and in SetRuleBoxes.
TRuleDetails TfraMemo::RuleBoxes() const
{
    TRuleDetails r;
    r.sRuleNm = cmbRule->currentText();
    r.sRowSt = txtRowSt->text();
    r.sRowEd = txtRowEd->text();
    r.sStrChar = txtStrChar->text();
    r.bHdSpaceOn = chkHdSpaceOn->isChecked();
    r.sBefore1 = txtBefore[0]->text();
    r.sAfter1 = txtAfter[0]->text();
    r.sBefore2 = txtBefore[1]->text();
    r.sAfter2 = txtAfter[1]->text();
    r.sBefore3 = txtBefore[2]->text();
    r.sAfter3 = txtAfter[2]->text();
    return r;
}

// Fills the fields but not the name, which belongs to cmbRule and is set by its index.
void TfraMemo::SetRuleBoxes(const TRuleDetails& Rule)
{
    txtRowSt->setText(Rule.sRowSt);
    txtRowEd->setText(Rule.sRowEd);
    txtStrChar->setText(Rule.sStrChar);
    chkHdSpaceOn->setChecked(Rule.bHdSpaceOn);
    txtBefore[0]->setText(Rule.sBefore1);
    txtAfter[0]->setText(Rule.sAfter1);
    txtBefore[1]->setText(Rule.sBefore2);
    txtAfter[1]->setText(Rule.sAfter2);
    txtBefore[2]->setText(Rule.sBefore3);
    txtAfter[2]->setText(Rule.sAfter3);
}

// Built-in rules occupy the first positions and cannot be updated or deleted. No selection, index
// -1, falls on the same side of the comparison.
void TfraMemo::UpdateRuleButtons()
{
    const bool user = cmbRule->currentIndex() >= C_BUILTIN_RULE_COUNT;
    btnRuleUpd->setEnabled(user);
    btnRuleDel->setEnabled(user);
}

// Also the way for code to choose a rule; -1 chooses none. The index is set before RuleBoxes is
// called, so Select receives the name of the new rule together with the field contents from before
// the change.
void TfraMemo::cmbRuleChange(int Index)
{
    {
        const QSignalBlocker block(cmbRule);
        cmbRule->setCurrentIndex(Index);
    }
    SetRuleBoxes(L_wRuleInf.Select(Index, RuleBoxes()));
    UpdateRuleButtons();
}

// Returns the text to convert. A selection is widened to whole lines: from row 2, index 4 to row
// 4, index 3 it becomes the start of row 2 to the end of row 4. Without a selection the whole text
// is returned and nothing gets selected, which btnConvertClick relies on when it writes the result
// back.
QString TfraMemo::ExtendSelectionToLines()
{
    if (!txtSQL->hasSelectedText())
        return txtSQL->text();
    int sr, si, er, ei;
    txtSQL->getSelection(&sr, &si, &er, &ei);
    // A selection that ends at the start of a line already holds its last line's break.
    if (!(ei == 0 && er > sr))
        ei = int(LineText(er).size());
    txtSQL->setSelection(sr, 0, er, ei);
    return txtSQL->selectedText();
}

// Making source leaves the text alone and puts the result on the clipboard. The way back to SQL
// replaces the converted part in the editor as one undo step. Both work with the boxes as they
// stand, stored or not.
void TfraMemo::btnConvertClick(const QString& Button)
{
    const QString text = ExtendSelectionToLines();
    const TRuleDetails rule = L_wRuleInf.WorkingRule(RuleBoxes());
    if (Button == QLatin1String("btnSource")) {
        QApplication::clipboard()->setText(ConvertToSource(text, rule));
        MsgBox(QStringLiteral("エディタの文字列をソース化してクリップボードへ転送しました。"), MB_ICONINFORMATION);
        return;
    }
    // The editor keeps its text with LF line ends; the conversion's CR LF would mix them.
    QString sql = ConvertToSQL(text, rule);
    sql.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    txtSQL->beginUndoAction();
    if (txtSQL->hasSelectedText()) {
        txtSQL->replaceSelectedText(sql);
    } else {
        // The first call selects what is to be replaced, the second leaves the new text selected.
        txtSQL->selectAll(true);
        txtSQL->replaceSelectedText(sql);
        txtSQL->selectAll(true);
    }
    txtSQL->endUndoAction();
}

// Takes the connection from the form around the editor and falls back on the one remembered by
// ShowData or DBChanged when no form is found. Without a connection the request is dropped.
void TfraMemo::CodeAssistRequest(TvlMemo* Editor, int X, int Y)
{
    auto* form = qobject_cast<TvlForm*>(window());
    for (QWidget* w = parentWidget(); w && !form; w = w->parentWidget())
        form = qobject_cast<TvlForm*>(w);
    IConnectionWindow* conn = form ? form->OwnerForm() : L_wOwnerForm;
    if (!conn)
        return;
    // The query is reused between requests and rebuilt once the connection is a different object,
    // compared by address.
    if (!FCodeAssistQuery || &FCodeAssistQuery->connection() != &conn->dbsMain())
        FCodeAssistQuery = std::make_unique<db::Query>(conn->dbsMain());
    CodeAssist(Editor, form ? static_cast<QWidget*>(form) : this, *FCodeAssistQuery, conn->LoginDatabase(),
               conn->DBVer(), conn->DBAMODE(), X, Y);
}

void TfraMemo::wheelEvent(QWheelEvent* e)
{
    if (e->modifiers() & Qt::ControlModifier) {
        // Each wheel event moves one point, whatever its angle. Setting the box is enough, since
        // its valueChanged handler passes the size to the editor.
        spnFontSize->setValue(spnFontSize->value() + (e->angleDelta().y() > 0 ? 1 : -1));
        e->accept();
        return;
    }
    QWidget::wheelEvent(e);
}

// Serves four widgets: keys in the tree and the list, the grey text of the search box, and drags
// over the editor. Returning true consumes the event; whatever is not handled goes on to the
// widget as usual.
bool TfraMemo::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == trvObject || Watched == lstObject) {
        if (Event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(Event);
            // The tree's Enter is consumed at the press and acts at the release. The flag links
            // the two, so a release whose press went to another window or widget inserts nothing.
            if (Watched == trvObject && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
                L_bObjRtnKey = true;
                return true;
            }
        } else if (Event->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(Event);
            const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
            // Ctrl has to be the only one of the three modifiers; Ctrl+Shift+Z does not count as
            // undo.
            const bool ctrl = (k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ControlModifier;
            auto* view = static_cast<QTreeWidget*>(Watched);
            if (ctrl && (k->key() == Qt::Key_Z || k->key() == Qt::Key_Y) && !view->selectedItems().isEmpty()) {
                // Undo and redo reach the editor from the palette: the editor takes the focus
                // for the step and gives it back.
                if (Watched == trvObject)
                    L_bObjRtnKey = false;
                const bool redo = k->key() == Qt::Key_Y;
                // With nothing to undo or redo the focus does not move, but the key is consumed
                // all the same.
                if (redo ? txtSQL->isRedoAvailable() : txtSQL->CanUndo()) {
                    txtSQL->setFocus();
                    txtSQL->WMUndo(redo ? 1 : 0);
                    view->setFocus();
                }
                return true;
            }
            if (Watched == trvObject) {
                // Any key released in the tree clears the flag, so another key let go while Enter
                // is held cancels the insertion.
                const bool armed = std::exchange(L_bObjRtnKey, false);
                if (enter && armed && !trvObject->selectedItems().isEmpty()) {
                    InsertTextAtCaret(BuildTreeInsertText());
                    return true;
                }
            } else if (enter && !lstObject->selectedItems().isEmpty()) {
                InsertTextAtCaret(BuildListInsertText());
                return true;
            }
        }
    } else if (Watched == txtListSearch) {
        // The grey text gives way as soon as the box gets the focus, and its colour with it. It
        // comes back when the box is left empty; a typed text stays.
        if (Event->type() == QEvent::FocusIn && L_bShowingPlaceholder) {
            L_bShowingPlaceholder = false;
            txtListSearch->clear();
            txtListSearch->setStyleSheet(QString());
        } else if (Event->type() == QEvent::FocusOut && txtListSearch->text().isEmpty()) {
            L_bShowingPlaceholder = true;
            txtListSearch->setText(C_PLACEHOLDER);
            txtListSearch->setStyleSheet(QStringLiteral("color: #808080"));
        }
    } else if (Watched == txtSQL->viewport()) {
        if (Event->type() == QEvent::DragEnter || Event->type() == QEvent::DragMove) {
            auto* d = static_cast<QDropEvent*>(Event);
            // Drags from elsewhere, including other programs, are left to the editor's own
            // handling.
            if (d->source() == trvObject || d->source() == lstObject) {
                d->acceptProposedAction();
                // Moves the caret along with the mouse. This is only a preview on existing text;
                // the drop works out its own cell and may land beyond a line's end.
                const long pos = txtSQL->SendScintilla(QsciScintilla::SCI_POSITIONFROMPOINT,
                                                       d->position().toPoint().x(), d->position().toPoint().y());
                int line = 0, index = 0;
                txtSQL->lineIndexFromPosition(int(pos), &line, &index);
                txtSQL->setCursorPosition(line, index);
                return true;
            }
        } else if (Event->type() == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(Event);
            if (d->source() == trvObject || d->source() == lstObject) {
                try {
                    // The text is built from the selection at the moment of the drop, not from the
                    // data the drag carries.
                    const QString text = d->source() == trvObject ? BuildTreeInsertText() : BuildListInsertText();
                    const QPoint cell = CellAt(d->position().toPoint());
                    DropTextAt(text, cell.y(), cell.x());
                    // The tree loses its selection after a drop, while the list keeps its own.
                    if (d->source() == trvObject)
                        trvObject->clearSelection();
                    d->acceptProposedAction();
                } catch (...) {
                    // A failed drop leaves the text as it was, without a message.
                }
                return true;
            }
        }
    }
    return QWidget::eventFilter(Watched, Event);
}
