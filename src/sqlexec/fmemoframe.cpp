#include "sqlexec/fmemoframe.h"

#include "core/editorsettings.h"
#include "core/iconnectionwindow.h"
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
#include "ui/vlforms.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"

#include <QApplication>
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
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <stdexcept>

namespace {

const QString C_DUMMY = QStringLiteral("dummy");
const QString C_PLACEHOLDER = QStringLiteral("(検索)");
const QString C_EDITOR_KEY = C_REG_ROOT + QStringLiteral("\\EDITOR");

QStringList SchemaDispItems()
{
    return {QStringLiteral("すべてのデータベース"), QStringLiteral("ログインデータベース"), QStringLiteral("設定")};
}

int NodeLevel(const QTreeWidgetItem* Node)
{
    int level = 0;
    for (const QTreeWidgetItem* p = Node->parent(); p; p = p->parent())
        ++level;
    return level;
}

int NodeImage(const QTreeWidgetItem* Node)
{
    return Node->data(0, TfraMemo::ImageRole).toInt();
}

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
    NewNode(Node, C_DUMMY, -1);
}

bool OnlyDummy(const QTreeWidgetItem* Node)
{
    return Node->childCount() == 1 && Node->child(0)->text(0) == C_DUMMY;
}

// The tree's text for a drag: names the source so that the drop builds its own insertion text.
const char* const C_MIME_TREE = "application/x-velmora-frame-tree";
const char* const C_MIME_LIST = "application/x-velmora-frame-list";

}  // namespace

TfraMemo::TfraMemo(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fraMemo"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* tlbHeader = new QToolBar(this);
    tlbHeader->setObjectName(QStringLiteral("tlbHeader"));
    outer->addWidget(tlbHeader);
    VL_ACTION(this, actSaveNewFile, QStringLiteral("名前を付けて保存"));
    tlbHeader->addAction(actSaveNewFile);
    connect(actSaveNewFile, &QAction::triggered, this, [this] { CatchAndShow([this] { SaveNewFile(); }); });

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
    txtSQL->viewport()->setAcceptDrops(true);
    txtSQL->viewport()->installEventFilter(this);
    splPalette->addWidget(txtSQL);

    pnlToolPalette = new QWidget(splPalette);
    pnlToolPalette->setObjectName(QStringLiteral("pnlToolPalette"));
    splPalette->addWidget(pnlToolPalette);
    splPalette->setSizes({600, 300});
    auto* pal = new QVBoxLayout(pnlToolPalette);
    pal->setContentsMargins(2, 2, 2, 2);

    auto* ctgToolPalette = new QTabWidget(pnlToolPalette);
    ctgToolPalette->setObjectName(QStringLiteral("ctgToolPalette"));
    pal->addWidget(ctgToolPalette, 1);

    auto* cpnlObjTree = new QWidget;
    cpnlObjTree->setObjectName(QStringLiteral("cpnlObjTree"));
    auto* treeLay = new QVBoxLayout(cpnlObjTree);
    cmbTree = new QComboBox(cpnlObjTree);
    cmbTree->setObjectName(QStringLiteral("cmbTree"));
    cmbTree->addItems(SchemaDispItems());
    cmbTree->setCurrentIndex(1);
    treeLay->addWidget(cmbTree);
    trvObject = new QTreeWidget(cpnlObjTree);
    trvObject->setObjectName(QStringLiteral("trvObject"));
    trvObject->setHeaderHidden(true);
    trvObject->setSelectionMode(QAbstractItemView::ExtendedSelection);
    trvObject->setEditTriggers(QAbstractItemView::NoEditTriggers);
    trvObject->setDragEnabled(true);
    trvObject->setDragDropMode(QAbstractItemView::DragOnly);
    trvObject->setContextMenuPolicy(Qt::ActionsContextMenu);
    trvObject->installEventFilter(this);
    treeLay->addWidget(trvObject, 1);
    ctgToolPalette->addTab(cpnlObjTree, QStringLiteral("オブジェクトツリー"));

    auto* cpnlRefSearch = new QWidget;
    cpnlRefSearch->setObjectName(QStringLiteral("cpnlRefSearch"));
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
    lstObject->setColumnHidden(2, true);
    lstObject->setColumnWidth(0, 120);
    lstObject->setColumnWidth(1, 120);
    lstObject->setRootIsDecorated(false);
    lstObject->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstObject->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstObject->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstObject->setDragEnabled(true);
    lstObject->setDragDropMode(QAbstractItemView::DragOnly);
    lstObject->setContextMenuPolicy(Qt::ActionsContextMenu);
    lstObject->installEventFilter(this);
    refLay->addWidget(lstObject, 1);
    ctgToolPalette->addTab(cpnlRefSearch, QStringLiteral("逆引き検索"));

    // The conversion panel belongs to the conversion rules; it stays inert until they are built.
    auto* cpnlConvert = new QWidget;
    cpnlConvert->setObjectName(QStringLiteral("cpnlConvert"));
    cpnlConvert->setEnabled(false);
    ctgToolPalette->addTab(cpnlConvert, QStringLiteral("SQLのプログラムソース化"));

    auto* footer = new QHBoxLayout;
    footer->addWidget(new QLabel(QStringLiteral("フォントサイズ"), pnlToolPalette));
    spnFontSize = new QSpinBox(pnlToolPalette);
    spnFontSize->setObjectName(QStringLiteral("spnFontSize"));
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
    pnlPaletteOpen->hide();
    body->addWidget(pnlPaletteOpen);

    VL_ACTION(this, actInsertNodeText, QStringLiteral("エディタへ挿入する(&A)"));
    VL_ACTION(this, actInsertListText, QStringLiteral("エディタへ挿入する(&A)"));
    VL_ACTION(this, actTreeSelectAllCol, QStringLiteral("列をすべて選択"));
    VL_ACTION(this, actRefreshObjectTree, QStringLiteral("ツリーを最新の状態にする(&R)"));
    VL_ACTION(this, actHidePalette, QStringLiteral("パレットを閉じる"));
    VL_ACTION(this, actShowPalette, QStringLiteral("<<"));
    trvObject->addActions({actInsertNodeText, actTreeSelectAllCol, actRefreshObjectTree});
    lstObject->addAction(actInsertListText);
    connect(actInsertNodeText, &QAction::triggered, this, [this] { InsertTextAtCaret(BuildTreeInsertText()); });
    connect(actInsertListText, &QAction::triggered, this, [this] { InsertTextAtCaret(BuildListInsertText()); });
    connect(actTreeSelectAllCol, &QAction::triggered, this, [this] { CatchAndShow([this] { TreeSelectAllCol(); }); });
    connect(actRefreshObjectTree, &QAction::triggered, this, [this] { CatchAndShow([this] { FillObjectTree(); }); });
    connect(actHidePalette, &QAction::triggered, this, &TfraMemo::actHidePaletteExecute);
    connect(actShowPalette, &QAction::triggered, this, &TfraMemo::actShowPaletteExecute);
    connect(btnToolPaletteClose, &QPushButton::clicked, this, &TfraMemo::actHidePaletteExecute);
    connect(static_cast<QToolButton*>(pnlPaletteOpen), &QToolButton::clicked, this,
            &TfraMemo::actShowPaletteExecute);

    connect(trvObject, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* n) { CatchAndShow([&] { ExpandNode(n); }); });
    connect(trvObject, &QTreeWidget::itemSelectionChanged, this, &TfraMemo::UpdateActions);
    connect(lstObject, &QTreeWidget::itemSelectionChanged, this, &TfraMemo::UpdateActions);
    connect(txtSQL, &QsciScintilla::textChanged, this, &TfraMemo::UpdateActions);
    connect(cmbTree, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { CatchAndShow([&] { cmbTreeChange(i); }); });
    connect(btnListSearch, &QToolButton::clicked, this, [this] { CatchAndShow([this] { SearchReferences(); }); });
    connect(txtListSearch, &QLineEdit::returnPressed, this, [this] { CatchAndShow([this] { SearchReferences(); }); });
    // The editor options apply a new set to every editor: the box shows the size it brought.
    connect(txtSQL, &TvlMemo::EditorPropAssigned, this,
            [this] { spnFontSize->setValue(txtSQL->EditorProp().FontSize); });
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

void TfraMemo::ShowData()
{
    auto* form = qobject_cast<TvlForm*>(parentWidget());
    for (QWidget* w = parentWidget(); w && !form; w = w->parentWidget())
        form = qobject_cast<TvlForm*>(w);
    if (!form)
        return;
    L_wOwnerForm = form->OwnerForm();
    FCodeAssistQuery.reset();
    txtSQL->AssignEditorProp(G_EditorProp);
    spnFontSize->setValue(txtSQL->EditorProp().FontSize);
    L_nSchemaDisp = 1;
    if (G_Registry && G_Registry->KeyExists(C_EDITOR_KEY) && G_Registry->OpenKey(C_EDITOR_KEY, false)) {
        if (G_Registry->ValueExists(QStringLiteral("SchemaDisp")))
            L_nSchemaDisp = std::clamp(G_Registry->ReadInteger(QStringLiteral("SchemaDisp")), 0, 2);
        G_Registry->CloseKey();
    }
    cmbTree->setCurrentIndex(L_nSchemaDisp);
    cmbList->setCurrentIndex(1);
    if (G_CodeAssistOption.ShowToolPalette)
        actShowPaletteExecute();
    else
        actHidePaletteExecute();
    FillObjectTree();
}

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

bool TfraMemo::PaletteShown() const
{
    return pnlToolPalette->isVisible() || !pnlToolPalette->isHidden();
}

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
    if (width < 100 || width > this->width())
        width = 300;
    pnlPaletteOpen->hide();
    pnlToolPalette->show();
    if (auto* spl = qobject_cast<QSplitter*>(pnlToolPalette->parentWidget()))
        spl->setSizes({std::max(0, spl->width() - width - spl->handleWidth()), width});
}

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
            list = G_Registry->GetString(QStringLiteral("Database"), QString())
                       .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
            G_Registry->CloseKey();
        }
    }
    }
    return list;
}

void TfraMemo::FillObjectTree()
{
    trvObject->setUpdatesEnabled(false);
    trvObject->clear();
    if (!L_wOwnerForm) {
        trvObject->setUpdatesEnabled(true);
        return;
    }
    auto* root = new QTreeWidgetItem(trvObject, QStringList{L_wOwnerForm->SID()});
    root->setData(0, ImageRole, 180);
    QStringList list = SchemaList(cmbTree->currentIndex());
    const QString login = L_wOwnerForm->LoginDatabase();
    if (G_Option.UserFirst && list.size() >= 2 && list.contains(login)) {
        list.removeAll(login);
        list.prepend(login);
    }
    QTreeWidgetItem* loginNode = nullptr;
    for (const QString& name : list) {
        QTreeWidgetItem* db = NewNode(root, name, name == login ? otLoginDatabase : otDatabase);
        for (int code : {int(otTable), int(otView), int(otProcedure), int(otFunction)})
            NewNode(db, ObjectTypeName(code), code);
        if (name == login && !loginNode)
            loginNode = db;
    }
    root->setExpanded(true);
    if (loginNode) {
        loginNode->setExpanded(true);
        trvObject->setCurrentItem(loginNode);
        trvObject->scrollToItem(loginNode, QAbstractItemView::PositionAtTop);
    }
    trvObject->setUpdatesEnabled(true);
}

void TfraMemo::AddChildren(QTreeWidgetItem* Node, const QString& SQL, const QString& Owner, const QString& Table,
                           int Image, bool Dummy)
{
    db::Query q(L_wOwnerForm->dbsMain(), SQL);
    q.setParam(QStringLiteral("OWNER"), Owner);
    if (!Table.isNull())
        q.setParam(QStringLiteral("TABLENAME"), Table);
    std::unique_ptr<db::DataSet> ds = q.open();
    qDeleteAll(Node->takeChildren());
    for (qsizetype r = 0; r < ds->recordCount(); ++r) {
        QTreeWidgetItem* child = NewNode(Node, ds->value(r, 0).toString(), Image);
        if (Dummy)
            AddDummy(child);
    }
}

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
    if (image < 46 || image > 67 || !OnlyDummy(Node) || !L_wOwnerForm)
        return;
    QTreeWidgetItem* dbNode = DatabaseNode(Node);
    if (!dbNode)
        return;
    const QString owner = dbNode->text(0);
    QCursor wait(Qt::WaitCursor);
    QApplication::setOverrideCursor(wait);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    trvObject->setUpdatesEnabled(false);
    struct Updates {
        QWidget* w;
        ~Updates() { w->setUpdatesEnabled(true); }
    } updates{trvObject};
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
        sql = QStringLiteral("select table_name from information_schema.tables where table_schema = :OWNER and "
                             "table_type in ('BASE TABLE', 'SYSTEM VIEW') order by table_name");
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
    AddChildren(Node, sql, owner, QString(), image, image == otTable || image == otView);
}

void TfraMemo::TreeSelectAllCol()
{
    const QList<QTreeWidgetItem*> sel = trvObject->selectedItems();
    if (sel.size() != 1)
        return;
    QTreeWidgetItem* node = sel.first();
    QTreeWidgetItem* object = NodeImage(node) == otColumn ? node->parent() : node;
    if (!object)
        return;
    object->setExpanded(true);
    trvObject->clearSelection();
    for (int i = 0; i < object->childCount(); ++i)
        object->child(i)->setSelected(true);
}

void TfraMemo::cmbTreeChange(int Index)
{
    // "設定" needs the database-selection dialog of the connection window; until it offers it
    // here, the stored set is used as it stands.
    FillObjectTree();
    L_nSchemaDisp = Index;
    if (G_Registry && G_Registry->OpenKey(C_EDITOR_KEY, true)) {
        G_Registry->WriteInteger(QStringLiteral("SchemaDisp"), Index);
        G_Registry->CloseKey();
    }
    trvObject->setFocus();
}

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
        i.bParentExpanded = !p || p->isExpanded();
        if (i.nLevel == 3) {
            QTreeWidgetItem* db = DatabaseNode(n);
            if (db && NodeImage(db) == otDatabase)
                i.sSchema = db->text(0);
        }
        infos << i;
    }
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

QString TfraMemo::LineText(int Row) const
{
    QString s = txtSQL->text(Row);
    while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r')))
        s.chop(1);
    return s;
}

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

QPoint TfraMemo::CaretCell() const
{
    int row = 0, index = 0;
    txtSQL->getCursorPosition(&row, &index);
    return {StrByteLength(LineText(row).left(index)), row};
}

void TfraMemo::InsertTextAtCaret(const QString& Text)
{
    if (Text.isEmpty())
        return;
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
    const int target = col + StrByteLength(Text);
    txtSQL->setCursorPosition(row, CharIndexOfColumn(LineText(row), target));
}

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
        if (sr == er)
            inside = Row == sr && si < Col && Col < last;
        else
            inside = (Row == sr && Col > si) || (sr < Row && Row < er) || (Row == er && Col < last);
    }
    while (txtSQL->lines() <= Row)
        txtSQL->append(QStringLiteral("\n"));
    if (inside) {
        txtSQL->replaceSelectedText(Text);
    } else {
        QString line = LineText(Row);
        const int width = StrByteLength(line);
        if (width < Col) {
            line += QString(Col - width, QLatin1Char(' '));
            line += Text;
        } else {
            line.insert(CharIndexOfColumn(line, Col), Text);
        }
        const QString old = LineText(Row);
        txtSQL->setSelection(Row, 0, Row, int(old.size()));
        txtSQL->replaceSelectedText(line);
        txtSQL->setCursorPosition(Row, CharIndexOfColumn(line, Col + StrByteLength(Text)));
    }
    txtSQL->endUndoAction();
}

QString TfraMemo::ReferenceSQL(int DBVer, int SchemaCount)
{
    QStringList marks;
    for (int i = 0; i < SchemaCount; ++i)
        marks << QStringLiteral(":S%1").arg(i);
    const QString list = marks.join(QLatin1Char(','));
    const QString pattern = QStringLiteral(":PATTERN");
    QString sql;
    if (DBVer >= 800)
        sql = QStringLiteral(" select 'VIEW' as obj_type, view_schema as obj_schema, view_name as obj_name, 'TABLE' as "
                             "ref_obj_type, table_schema as ref_obj_schema, table_name as ref_obj_name from "
                             "information_schema.view_table_usage where view_schema in (") +
              list + QStringLiteral(")") + QStringLiteral(" and lower(view_name) like ") + pattern +
              QStringLiteral(" union") + QStringLiteral(" select 'VIEW', table_schema, table_name,") +
              QStringLiteral(" 'FUNCTION', specific_schema, specific_name") +
              QStringLiteral(" from information_schema.view_routine_usage") +
              QStringLiteral(" where table_schema in (") + list + QStringLiteral(")") +
              QStringLiteral(" and lower(specific_name) like ") + pattern + QStringLiteral(" union all");
    sql += QStringLiteral(" select 'COLUMN' as obj_type, c.table_schema as obj_schema, c.column_name as obj_name,") +
           QStringLiteral(" case when t.table_type = 'VIEW' then 'VIEW' else 'TABLE' end as ref_obj_type,") +
           QStringLiteral(" c.table_schema as ref_obj_schema, c.table_name as ref_obj_name") +
           QStringLiteral(" from information_schema.columns c") + QStringLiteral(" inner join information_schema.tables t") +
           QStringLiteral(" on c.table_schema = t.table_schema and c.table_name = t.table_name") +
           QStringLiteral(" where c.table_schema in (") + list + QStringLiteral(")") +
           QStringLiteral(" and lower(c.column_name) like ") + pattern + QStringLiteral(" order by 6");
    return sql;
}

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
    QString text = L_bShowingPlaceholder ? QString() : txtListSearch->text();
    // "%" and "_" stay the user's wildcards; a backslash would escape the next character in
    // LIKE, so it is doubled to stand for itself.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    db::Query q(L_wOwnerForm->dbsMain(), ReferenceSQL(L_wOwnerForm->DBVer(), int(schemas.size())));
    for (int i = 0; i < schemas.size(); ++i)
        q.setParam(QStringLiteral("S%1").arg(i), schemas[i]);
    q.setParam(QStringLiteral("PATTERN"), QStringLiteral("%") + text.toLower() + QStringLiteral("%"));
    std::unique_ptr<db::DataSet> ds = q.open();
    lstObject->setUpdatesEnabled(false);
    for (qsizetype r = 0; r < ds->recordCount(); ++r) {
        auto* item = new QTreeWidgetItem(lstObject);
        item->setText(0, ds->value(r, 5).toString());
        item->setData(0, ImageRole, ObjectTypeCode(ds->value(r, 3).toString()));
        item->setText(1, ds->value(r, 2).toString());
        item->setData(1, ImageRole, ObjectTypeCode(ds->value(r, 0).toString()));
        item->setText(2, ds->value(r, 4).toString());
    }
    lstObject->setUpdatesEnabled(true);
}

QString TfraMemo::DefaultScriptFileName(int ObjType, const QString& Schema, const QString& Name)
{
    if (Name.isEmpty())
        return QStringLiteral("Script.sql");
    Q_UNUSED(ObjType);
    return Schema.isEmpty() ? Name + QStringLiteral(".sql") : Schema + QLatin1Char('.') + Name + QStringLiteral(".sql");
}

QString TfraMemo::DefaultScriptFileName() const
{
    TvlForm* form = nullptr;
    for (QWidget* w = parentWidget(); w && !form; w = w->parentWidget())
        form = qobject_cast<TvlForm*>(w);
    if (!form)
        return DefaultScriptFileName(0, QString(), QString());
    auto boxText = [form](const char* Name) {
        QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(Name));
        if (auto* c = qobject_cast<QComboBox*>(w))
            return c->currentText();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->text();
        return QString();
    };
    QString schema, name;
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
    return DefaultScriptFileName(form->ObjType(), schema, name);
}

QString TfraMemo::SaveToFile(const QString& FileName, int FilterIndex)
{
    QString name = FileName;
    if (!HasKnownFileExtension(name))
        name += FilterIndex == 2 ? QStringLiteral(".txt") : QStringLiteral(".sql");
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(f.errorString().toStdString());
    const QByteArray bytes = GetTextEncoding().Encode(txtSQL->text());
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw std::runtime_error(f.errorString().toStdString());
    f.close();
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
    const int filter = int(dlg.nameFilters().indexOf(dlg.selectedNameFilter())) + 1;
    SaveToFile(dlg.selectedFiles().first(), filter);
    QMessageBox::information(this, QString(), QStringLiteral("ファイルに出力しました。"));
}

void TfraMemo::UpdateActions()
{
    actSaveNewFile->setEnabled(!txtSQL->text().isEmpty());
    const QList<QTreeWidgetItem*> sel = trvObject->selectedItems();
    actInsertNodeText->setEnabled(!sel.isEmpty());
    actInsertListText->setEnabled(!lstObject->selectedItems().isEmpty());
    actTreeSelectAllCol->setEnabled(sel.size() == 1 && NodeLevel(sel.first()) >= 3 &&
                                    (NodeImage(sel.first()) == otTable || NodeImage(sel.first()) == otView ||
                                     NodeImage(sel.first()) == otColumn));
}

void TfraMemo::CodeAssistRequest(TvlMemo* Editor, int X, int Y)
{
    auto* form = qobject_cast<TvlForm*>(window());
    for (QWidget* w = parentWidget(); w && !form; w = w->parentWidget())
        form = qobject_cast<TvlForm*>(w);
    IConnectionWindow* conn = form ? form->OwnerForm() : L_wOwnerForm;
    if (!conn)
        return;
    if (!FCodeAssistQuery || &FCodeAssistQuery->connection() != &conn->dbsMain())
        FCodeAssistQuery = std::make_unique<db::Query>(conn->dbsMain());
    CodeAssist(Editor, form ? static_cast<QWidget*>(form) : this, *FCodeAssistQuery, conn->LoginDatabase(),
               conn->DBVer(), conn->DBAMODE(), X, Y);
}

void TfraMemo::wheelEvent(QWheelEvent* e)
{
    if (e->modifiers() & Qt::ControlModifier) {
        spnFontSize->setValue(spnFontSize->value() + (e->angleDelta().y() > 0 ? 1 : -1));
        e->accept();
        return;
    }
    QWidget::wheelEvent(e);
}

bool TfraMemo::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == trvObject || Watched == lstObject) {
        if (Event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(Event);
            if (Watched == trvObject && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
                L_bObjRtnKey = true;
                return true;
            }
        } else if (Event->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(Event);
            const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
            if (Watched == trvObject) {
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
            if (d->source() == trvObject || d->source() == lstObject) {
                d->acceptProposedAction();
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
                    const QString text = d->source() == trvObject ? BuildTreeInsertText() : BuildListInsertText();
                    const QPoint p = d->position().toPoint();
                    const int lineHeight = std::max(1, txtSQL->textHeight(0));
                    const int first = int(txtSQL->SendScintilla(QsciScintilla::SCI_GETFIRSTVISIBLELINE));
                    const int row = first + p.y() / lineHeight;
                    const int charWidth = std::max(1, int(txtSQL->SendScintilla(
                                                       QsciScintilla::SCI_TEXTWIDTH, 0UL, "x")));
                    const int left = int(txtSQL->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL,
                                                               txtSQL->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, row)));
                    const int col = std::max(0, (p.x() - left + charWidth / 2) / charWidth);
                    DropTextAt(text, row, col);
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
