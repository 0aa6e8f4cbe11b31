/*
 * Shows a database's tables and views beside the columns of the selected ones, and puts their
 * names or select, insert and update skeletons on the clipboard. ShowWindow fills the schema box,
 * loads the table list and selects the wanted table; from then on the widgets' signals drive the
 * reloads. Data flows one way: schema box, kind buttons and find box feed LoadTableList, and the
 * selected tables feed LoadColumnList. The copy methods read nothing from the server but work on
 * the selected rows, so the captions written by LoadColumnList are their input. A column caption
 * carries its table's name when several tables are selected, and ColumnList takes it apart under
 * the same condition.
 */
#include "connections/ffield.h"

#include "connections/fobject.h"
#include "core/conmgr.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/tabletypes.h"
#include "core/vlcolor.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "sqltext/vlsqlparse.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QStyle>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Qt keeps the roles below Qt::UserRole for itself, so the object type code of a list item is
// stored above it.
constexpr int C_TYPE_ROLE = Qt::UserRole + 1;

}  // namespace

// The browser is a window of its own but still a QObject child of AOwner, which is how it is found
// again without a pointer being kept. The empty name matches any object name, and the search does
// not descend into grandchildren.
TfrmField* TfrmField::FieldWindow(const TfrmObject& AOwner)
{
    return AOwner.findChild<TfrmField*>(QString(), Qt::FindDirectChildrenOnly);
}

// Looks for the table in up to three places: the requested schema, then PUBLIC, then the login
// database, where the list stays even if the table is not there either. FindTable searches the
// loaded list and not the server, so LoadTableList has to follow each SelectOwner. Without a
// TableName the first schema stands and no fallback is tried.
TfrmField* TfrmField::ShowWindow(TfrmObject& AOwner, const QString& TableSchema, const QString& TableName)
{
    TWaitCursor wait;
    TfrmField* form = FieldWindow(AOwner);
    const bool created = !form;
    if (created)
        form = new TfrmField(AOwner);
    QStringList schemas;
    AOwner.GetDatabase(schemas);
    schemas.sort(Qt::CaseInsensitive);
    // The names must be in the box before SelectOwner, which picks among its entries.
    form->cmbOwner->SetNames(schemas);
    // The login database is the default; a differing TableSchema replaces it in the next step.
    form->SelectOwner(AOwner.LoginDatabase());
    if (!TableSchema.isEmpty() && TableSchema != form->cmbOwner->Name())
        form->SelectOwner(TableSchema);
    form->LoadTableList();
    if (!TableName.isEmpty() && !form->FindTable(TableName)) {
        form->SelectOwner(QStringLiteral("PUBLIC"));
        form->LoadTableList();
        if (!form->FindTable(TableName)) {
            form->SelectOwner(AOwner.LoginDatabase());
            form->LoadTableList();
        }
    }
    // In a new window 520 wide with FTableWidth 180, the columns get about 340. A reused window
    // keeps the split the user left.
    form->show();
    // The splitter shares out its width only once it is laid out.
    if (created)
        if (auto* spl = form->findChild<QSplitter*>(QStringLiteral("spl1")))
            spl->setSizes({form->FTableWidth, std::max(spl->width() - form->FTableWidth, 30)});
    form->raise();
    form->activateWindow();
    form->lstTable->setFocus();
    if (form->lstTable->count() > 0 && form->lstTable->currentItem()) {
        {
            // FindTable made the item current without selecting it. Selecting it here would fire
            // itemSelectionChanged and load the columns, so the signal is held back and
            // LoadColumnList is called once below.
            const QSignalBlocker block(form->lstTable);
            form->lstTable->currentItem()->setSelected(true);
        }
        form->LoadColumnList();
    }
    return form;
}

// Splits an editor's selection at its first dot: "shop.orders" gives schema "shop" and table
// "orders", while plain "orders" is looked up in the login database. An empty selection leaves the
// table empty, so the browser opens without searching for one. In a list the current row counts if
// it is also selected, since a row can be current without being selected.
TfrmField* TfrmField::ShowFromControl(TfrmObject& AOwner, QWidget* Active)
{
    QString schema;
    QString table;
    if (auto* memo = qobject_cast<TvlMemo*>(Active)) {
        // The selection names the table as written: catalog names are case-sensitive on many servers.
        const QString text = memo->selectedText();
        schema = AOwner.LoginDatabase();
        const qsizetype dot = text.indexOf(u'.');
        if (dot >= 0) {
            schema = text.left(dot);
            table = text.mid(dot + 1);
        } else {
            table = text;
        }
    } else if (auto* list = qobject_cast<TvlListView*>(Active)) {
        QTreeWidgetItem* item = list->currentItem();
        if (item && item->isSelected() && list->columnCount() > 1) {
            schema = item->text(1);
            table = item->text(0);
        }
    }
    return ShowWindow(AOwner, schema, table);
}

// BuildForm has to come first: it sets the default size, which RestoreWindowSize then replaces,
// and it creates the widgets the other methods use without a null check.
TfrmField::TfrmField(TfrmObject& AOwner) : QWidget(&AOwner, Qt::Window | Qt::WindowStaysOnTopHint), FOwner(&AOwner)
{
    setObjectName(QStringLiteral("frmField"));
    setWindowTitle(QStringLiteral("表・列 - ") + AOwner.UserName() + QStringLiteral(" @ ") + AOwner.SID());
    setWindowIcon(ImageIcon(13));
    BuildForm();
    RestoreWindowSize();
}

// The child widgets still exist here, as QWidget's own destructor deletes them later, so the
// splitter can still be asked for its sizes.
TfrmField::~TfrmField()
{
    SaveWindowSize();
}

// Creates the widgets first and connects them at the end, so nothing done while building triggers
// a query. The lists stay empty until ShowWindow loads them.
void TfrmField::BuildForm()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* top = new QHBoxLayout();
    auto* tolCmd = Named(new QToolBar(this), "tolCmd");
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    VL_NAMED(popField, new QMenu(this));
    mnuCopy = NewAction(this, "mnuCopy", QStringLiteral("コピー(&C)"), {}, 22);
    // The shortcut is read once, when the window is built. Without a main window or that action,
    // copying has no shortcut here.
    if (IMainWindow* main = MainWindow())
        if (QAction* copy = main->FindAction(QStringLiteral("actEditCopy")))
            mnuCopy->setShortcut(copy->shortcut());
    mnuCopy->setShortcutContext(Qt::WindowShortcut);
    // An action that sits only in a pop-up menu does not answer its shortcut; adding it to the
    // window as well makes it work while the menu is closed.
    addAction(mnuCopy);
    mnuCopySelect = NewAction(this, "mnuCopySelect", QStringLiteral("SELECT文生成"));
    mnuCopyInsert = NewAction(this, "mnuCopyInsert", QStringLiteral("INSERT文生成"));
    mnuCopyUpdate = NewAction(this, "mnuCopyUpdate", QStringLiteral("UPDATE文生成"));
    popField->addAction(mnuCopy);
    popField->addSeparator();
    popField->addActions({mnuCopySelect, mnuCopyInsert, mnuCopyUpdate});
    VL_NAMED(btnCopy, new QToolButton(this));
    btnCopy->setText(QStringLiteral("コピー(&C)"));
    btnCopy->setIcon(ImageIcon(22));
    btnCopy->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnCopy->setMenu(popField);
    // The button itself copies names, and its arrow opens the menu with the statement skeletons.
    btnCopy->setPopupMode(QToolButton::MenuButtonPopup);
    // The button must not take the focus, because CopyNames decides by the focused widget whether
    // tables or columns are copied.
    btnCopy->setFocusPolicy(Qt::NoFocus);
    VL_NAMED(btnExit, new QToolButton(this));
    btnExit->setText(QStringLiteral("終了(&X)"));
    btnExit->setIcon(ImageIcon(43));
    btnExit->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnExit->setFocusPolicy(Qt::NoFocus);
    tolCmd->addWidget(btnCopy);
    tolCmd->addWidget(btnExit);
    top->addWidget(tolCmd);
    auto* tolOption = Named(new QToolBar(this), "tolOption");
    VL_NAMED(btnTable, new QToolButton(this));
    btnTable->setIcon(ImageIcon(46));
    btnTable->setToolTip(QStringLiteral("テーブル表示"));
    VL_NAMED(btnView, new QToolButton(this));
    btnView->setIcon(ImageIcon(48));
    btnView->setToolTip(QStringLiteral("ビュー表示"));
    // Both kinds start out checked, so the first load lists tables and views together.
    for (QToolButton* b : {btnTable, btnView}) {
        b->setCheckable(true);
        b->setChecked(true);
        b->setFocusPolicy(Qt::NoFocus);
        tolOption->addWidget(b);
    }
    VL_NAMED(cmbOwner, new TvlNameCombo(this));
    cmbOwner->setMinimumWidth(160);
    tolOption->addWidget(cmbOwner);
    top->addWidget(tolOption, 1);
    auto* pnlPersonalColor = Named(new QLabel(this), "pnlPersonalColor");
    pnlPersonalColor->setFixedWidth(24);
    // A label does not paint its palette's Window colour unless it fills its own background.
    pnlPersonalColor->setAutoFillBackground(true);
    if (G_ConectionMgr) {
        QPalette pal = pnlPersonalColor->palette();
        pal.setColor(QPalette::Window, ColorToQColor(G_ConectionMgr->L_fncGetBackgroundColor(FOwner->MYSID())));
        pnlPersonalColor->setPalette(pal);
    }
    top->addWidget(pnlPersonalColor);
    layout->addLayout(top);

    auto* spl1 = Named(new QSplitter(this), "spl1");
    auto* pnlTable = new QWidget(spl1);
    auto* tableLayout = new QVBoxLayout(pnlTable);
    tableLayout->setContentsMargins(0, 0, 0, 0);
    auto* findRow = new QHBoxLayout();
    findRow->addWidget(new QLabel(QStringLiteral("検索"), pnlTable));
    VL_NAMED(txtFindTable, new QLineEdit(pnlTable));
    findRow->addWidget(txtFindTable, 1);
    tableLayout->addLayout(findRow);
    VL_NAMED(lstTable, new QListWidget(pnlTable));
    lstTable->setSortingEnabled(true);
    lstTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Qt emits customContextMenuRequested under this policy alone; both lists need it for the
    // pop-up connected below.
    lstTable->setContextMenuPolicy(Qt::CustomContextMenu);
    tableLayout->addWidget(lstTable, 1);
    auto* pnlColumn = Named(new QWidget(spl1), "pnlColumn");
    auto* columnLayout = new QVBoxLayout(pnlColumn);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    VL_NAMED(txtFindColumn, new QLineEdit(pnlColumn));
    columnLayout->addWidget(txtFindColumn);
    VL_NAMED(lstColumn, new TvlListView(pnlColumn));
    // Items carry a third text, the column default, which has no column here and is used for the
    // tool tip.
    lstColumn->setColumnCount(2);
    lstColumn->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("型")});
    lstColumn->setRootIsDecorated(false);
    lstColumn->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstColumn->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstColumn->setContextMenuPolicy(Qt::CustomContextMenu);
    lstColumn->setColumnWidth(0, 180);
    columnLayout->addWidget(lstColumn, 1);
    spl1->addWidget(pnlTable);
    spl1->addWidget(pnlColumn);
    spl1->setSizes({180, 300});
    layout->addWidget(spl1, 1);
    resize(520, 420);

    // Both lists get the same focus tracking and pop-up menu; the casts give them a common type
    // for the loop.
    for (QWidget* list : {static_cast<QWidget*>(lstTable), static_cast<QWidget*>(lstColumn)}) {
        list->installEventFilter(this);
        connect(qobject_cast<QAbstractItemView*>(list), &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint& at) {
                    // The list under the menu is recorded before the menu opens, so that a copy
                    // chosen from it has a target even when neither list holds the focus.
                    FActiveList = list;
                    // Item views report the position relative to their viewport, so the viewport
                    // and not the list has to map it to the screen.
                    popField->exec(qobject_cast<QAbstractItemView*>(list)->viewport()->mapToGlobal(at));
                });
    }
    txtFindTable->installEventFilter(this);
    txtFindColumn->installEventFilter(this);
    for (QLineEdit* find : {txtFindTable, txtFindColumn}) {
        // textEdited is emitted for the user's input and not for setText, so writing the capitals
        // back does not call this handler again.
        connect(find, &QLineEdit::textEdited, this, [find](const QString& text) {
            // Without the option, names are typed in capitals here as in the other name boxes.
            if (G_Option.UseUpperName)
                return;
            const QString upper = text.toUpper();
            if (upper != text) {
                // setText moves the cursor to the end, so its position is saved and put back;
                // otherwise typing in the middle of a name would jump.
                const int pos = find->cursorPosition();
                find->setText(upper);
                find->setCursorPosition(pos);
            }
        });
    }
    // Qt does not support exceptions leaving a slot, so the work that may throw runs inside
    // CatchAndShow.
    connect(btnCopy, &QToolButton::clicked, this, [this] { CatchAndShow([this] { CopyNames(); }); });
    connect(mnuCopy, &QAction::triggered, this, [this] { CatchAndShow([this] { CopyNames(); }); });
    connect(mnuCopySelect, &QAction::triggered, this, [this] { CatchAndShow([this] { CopySelect(); }); });
    connect(mnuCopyInsert, &QAction::triggered, this, [this] { CatchAndShow([this] { CopyInsert(); }); });
    connect(mnuCopyUpdate, &QAction::triggered, this, [this] { CatchAndShow([this] { CopyUpdate(); }); });
    connect(btnExit, &QToolButton::clicked, this, &QWidget::close);
    // clicked is not emitted by setChecked, so chkButtonClick can push a button back in without
    // being called again.
    connect(btnTable, &QToolButton::clicked, this, [this] { chkButtonClick(btnTable); });
    connect(btnView, &QToolButton::clicked, this, [this] { chkButtonClick(btnView); });
    // activated reports the user's choice and not setCurrentIndex. SelectOwner therefore loads
    // nothing, and ShowWindow calls LoadTableList itself.
    connect(cmbOwner, &QComboBox::activated, this, [this] { chkButtonClick(nullptr); });
    // Any change of the table selection rebuilds the column list, which keeps the captions in step
    // with the number of selected tables. LoadTableList and ShowWindow block this signal while
    // they change the list.
    connect(lstTable, &QListWidget::itemSelectionChanged, this, [this] { CatchAndShow([this] { LoadColumnList(); }); });
    // Text 2 is the column's default value, put there by LoadColumnList; clicking a column that
    // has one makes it the window's tool tip.
    connect(lstColumn, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item && !item->text(2).isEmpty())
            setToolTip(item->text(2));
    });
}

// Remembers the list that last got the focus and turns Enter in a find box into a reload of the
// list it belongs to. Typing alone does not filter, which spares a query for each key.
bool TfrmField::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn && (watched == lstTable || watched == lstColumn))
        FActiveList = static_cast<QWidget*>(watched);
    if (e->type() == QEvent::KeyPress && (watched == txtFindTable || watched == txtFindColumn)) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CatchAndShow([&] { watched == txtFindTable ? LoadTableList() : LoadColumnList(); });
            // The key is consumed here; other events go on to the base class.
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

// Matches anywhere in the name. With UseUpperName off, "ORD" finds "orders"; with it on, it does
// not.
bool TfrmField::FindMatches(const QString& Name, const QString& Find)
{
    // Capitals typed without the option must still find the catalog's lower-case names;
    // with the option the text stands as typed and its case counts.
    return Name.contains(Find, G_Option.UseUpperName ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

// Before the frame exists, frameGeometry equals geometry, so the fitting waits for an activation
// where they differ. FFramed then limits it to one time, and later moves by the user are left
// alone.
bool TfrmField::event(QEvent* e)
{
    // Once framed, the window manager's frame is known: the whole of it stays on the screen.
    if (e->type() == QEvent::WindowActivate && !FFramed && frameGeometry() != geometry()) {
        FFramed = true;
        if (!isMaximized())
            KeepFrameOnScreen(this);
    }
    // Lets other code have the table list reloaded by sending this event.
    if (e->type() == WM_RELOAD) {
        CatchAndShow([this] { LoadTableList(); });
        return true;
    }
    return QWidget::event(e);
}

// With views already off, clicking the table button off turns it straight back on. LoadTableList
// depends on this: with neither kind checked its query would have an empty "in ()", which is not
// valid SQL. Sender is null when the schema changed, as there is then no button to push back.
void TfrmField::chkButtonClick(QToolButton* Sender)
{
    // One kind of object always stays listed.
    if (Sender && !btnTable->isChecked() && !btnView->isChecked())
        Sender->setChecked(true);
    CatchAndShow([this] { LoadTableList(); });
}

// Picks the first entry equal but for letter case. An unknown schema gives index -1, which leaves
// the box without a selection.
void TfrmField::SelectOwner(const QString& Schema)
{
    int found = -1;
    for (int i = 0; i < cmbOwner->count() && found < 0; ++i)
        if (cmbOwner->NameAt(i).compare(Schema, Qt::CaseInsensitive) == 0)
            found = i;
    cmbOwner->setCurrentIndex(found);
}

// With "Orders" and "orders" both listed, asking for "orders" gets the second, whatever the sort
// order; "ORDERS" gets whichever stands first. Names left out by the kind buttons or the find box
// are not found.
bool TfrmField::FindTable(const QString& TableName)
{
    // A table named exactly so comes before one that differs only in letter case.
    for (int i = 0; i < lstTable->count(); ++i) {
        if (lstTable->item(i)->text() == TableName) {
            // NoUpdate moves the current item but selects nothing; ShowWindow does the selecting.
            lstTable->setCurrentItem(lstTable->item(i), QItemSelectionModel::NoUpdate);
            return true;
        }
    }
    for (int i = 0; i < lstTable->count(); ++i) {
        if (lstTable->item(i)->text().compare(TableName, Qt::CaseInsensitive) == 0) {
            lstTable->setCurrentItem(lstTable->item(i), QItemSelectionModel::NoUpdate);
            return true;
        }
    }
    return false;
}

// Reads the schema's tables and views afresh and filters the names here rather than in the query.
// No table is selected afterwards, so the column list is emptied too.
void TfrmField::LoadTableList()
{
    TWaitCursor wait;
    // Clearing the list can change the selection, and without the block that would start
    // LoadColumnList in the middle of the reload.
    const QSignalBlocker block(lstTable);
    lstTable->setUpdatesEnabled(false);
    lstColumn->setUpdatesEnabled(false);
    // The guard turns painting back on even when the query throws; otherwise both lists would stay
    // frozen.
    const auto restore = qScopeGuard([this] {
        lstTable->setUpdatesEnabled(true);
        lstColumn->setUpdatesEnabled(true);
    });
    lstTable->clear();
    lstColumn->clear();
    // Each kind is added with a comma in front, and mid(1) drops the first one, so one or two
    // kinds need no separate cases: ",'VIEW'" becomes "'VIEW'".
    QString kinds;
    if (btnTable->isChecked())
        kinds += u',' + TableTypesSQL(VersionTextIsMariaDB(FOwner->dbsMain().serverVersion()));
    if (btnView->isChecked())
        kinds += QStringLiteral(",'VIEW'");
    db::Query query(FOwner->dbsMain(),
                    QStringLiteral("select table_name, table_type, table_comment from information_schema.tables"
                                   " where table_type in (")
                        + kinds.mid(1) + QStringLiteral(") and table_schema = :TABLE_SCHEMA"));
    query.setParam(QStringLiteral("TABLE_SCHEMA"), cmbOwner->Name());
    const std::unique_ptr<db::DataSet> data = query.open();
    data->fetchAll();
    const QString find = txtFindTable->text().trimmed();
    const QIcon tableIcon = ImageIcon(otTable);
    const QIcon viewIcon = ImageIcon(otView);
    // Sorting is off during the fill, so the list is sorted once at the end instead of at every
    // insertion.
    lstTable->setSortingEnabled(false);
    for (qsizetype r = 0; r < data->recordCount(); ++r) {
        const QString name = data->value(r, 0).toString();
        // A find box holding nothing but blanks counts as empty and lets all names through.
        if (!find.isEmpty() && !FindMatches(name, txtFindTable->text()))
            continue;
        const QString type = data->value(r, 1).toString();
        // The server can report several types for what counts as a table; they all get the one
        // code of TABLE.
        const int code = IsTableType(type) ? ObjectTypeCode(QStringLiteral("TABLE")) : ObjectTypeCode(type);
        auto* item = new QListWidgetItem(code == otView ? viewIcon : tableIcon, name);
        item->setData(C_TYPE_ROLE, code);
        lstTable->addItem(item);
    }
    lstTable->setSortingEnabled(true);
    lstTable->sortItems();
}

// Walks the rows from top to bottom, so names come in the order shown and not in the order they
// were clicked. CopySelect and the alias questions follow this order.
QStringList TfrmField::SelectedTables() const
{
    QStringList tables;
    for (int i = 0; i < lstTable->count(); ++i)
        if (lstTable->item(i)->isSelected())
            tables << lstTable->item(i)->text();
    return tables;
}

// Returns the captions as shown, which are "table.column" when several tables are selected and the
// bare column name otherwise.
QStringList TfrmField::SelectedColumns() const
{
    QStringList columns;
    for (int i = 0; i < lstColumn->topLevelItemCount(); ++i)
        if (lstColumn->topLevelItem(i)->isSelected())
            columns << lstColumn->topLevelItem(i)->text(0);
    return columns;
}

// Runs two queries for each selected table, one for the primary key's columns and one for all
// columns, and appends the rows in table order. With no table selected it returns before clearing,
// so the columns already listed stay.
void TfrmField::LoadColumnList()
{
    const QStringList tables = SelectedTables();
    if (tables.isEmpty())
        return;
    TWaitCursor wait;
    lstColumn->setUpdatesEnabled(false);
    const auto restore = qScopeGuard([this] { lstColumn->setUpdatesEnabled(true); });
    lstColumn->clear();
    const QString schema = cmbOwner->Name();
    const QString find = txtFindColumn->text().trimmed();
    for (const QString& table : tables) {
        // MySQL and MariaDB give the primary key's index the fixed name PRIMARY, so no constraint
        // lookup is needed.
        db::Query index(FOwner->dbsMain(),
                        QStringLiteral("select column_name from information_schema.statistics where table_schema ="
                                       " :TABLE_SCHEMA and table_name = :TABLE_NAME and index_name = 'PRIMARY'"));
        index.setParam(QStringLiteral("TABLE_SCHEMA"), schema);
        index.setParam(QStringLiteral("TABLE_NAME"), table);
        QStringList keys;
        {
            const std::unique_ptr<db::DataSet> data = index.open();
            data->fetchAll();
            for (qsizetype r = 0; r < data->recordCount(); ++r)
                keys << data->value(r, 0).toString();
        }
        db::Query column(
            FOwner->dbsMain(),
            QStringLiteral("select column_name, column_type, case when character_maximum_length is not null then"
                           " character_maximum_length when numeric_precision is not null then concat(numeric_precision,"
                           " ',', numeric_scale) else null end as len, is_nullable, column_default, extra, column_comment"
                           " from information_schema.columns where table_schema = :TABLE_SCHEMA and table_name ="
                           " :TABLE_NAME order by ordinal_position"));
        column.setParam(QStringLiteral("TABLE_SCHEMA"), schema);
        column.setParam(QStringLiteral("TABLE_NAME"), table);
        const std::unique_ptr<db::DataSet> data = column.open();
        data->fetchAll();
        for (qsizetype r = 0; r < data->recordCount(); ++r) {
            const QString name = data->value(r, 0).toString();
            // The filter sees the bare column name, so a match in the table's name does not count.
            if (!find.isEmpty() && !FindMatches(name, txtFindColumn->text()))
                continue;
            auto* item = new QTreeWidgetItem(lstColumn);
            // With tables orders and items selected, their id columns show as "orders.id" and
            // "items.id"; with orders alone it is "id".
            item->setText(0, tables.size() > 1 ? table + u'.' + name : name);
            if (keys.contains(name))
                item->setIcon(0, ImageIcon(47));
            item->setData(0, Qt::UserRole, keys.contains(name));
            // Field 5 is the column's extra text. A virtual generated column shows VIRTUAL in
            // place of its data type.
            item->setText(1, data->value(r, 5).toString().contains(QLatin1String("VIRTUAL GENERATED"))
                                 ? QStringLiteral("VIRTUAL")
                                 : FormatColumnType(data->value(r, 1).toString()));
            item->setText(2, data->value(r, 4).toString());
        }
        // Insert and update skeletons name a single table, and their methods use the captions
        // unsplit, so they are offered for one selected table.
        mnuCopyInsert->setEnabled(tables.size() == 1);
        mnuCopyUpdate->setEnabled(tables.size() == 1);
    }
}

// Rebuilds the type from its parsed parts: Precision 10 and Scale 2 give "(10, 2)", Precision 10
// alone gives "(10)". A text that yields no type name is returned unchanged, so an unknown type is
// still displayed.
QString TfrmField::FormatColumnType(const QString& ColumnType)
{
    const TDataType type = ParseDataType(ColumnType);
    if (type.DataTypeName.isEmpty())
        return ColumnType;
    QString text = type.DataTypeName;
    if (type.HasLength && type.HasScale)
        text += u'(' + QString::number(type.Precision) + QStringLiteral(", ") + QString::number(type.Scale) + u')';
    else if (type.HasLength)
        text += u'(' + QString::number(type.Precision) + u')';
    else if (!type.Collection.isEmpty())
        // The member list comes with its own parentheses.
        text += type.Collection.startsWith(u'(') ? type.Collection : u'(' + type.Collection + u')';
    if (type.IsUnsigned)
        text += QStringLiteral(" unsigned");
    if (type.IsZeroFill)
        text += QStringLiteral(" zerofill");
    return text;
}

// Each question is preset with the table's own name, so accepting it keeps that name as alias.
// Aliases ends up parallel to Tables; after a Cancel it may be partly filled, and the callers drop
// it. Blank input becomes an empty alias.
bool TfrmField::AskAliases(const QStringList& Tables, QStringList& Aliases) const
{
    Aliases.clear();
    for (const QString& table : Tables) {
        QString alias = table;
        if (!InputDialog(QStringLiteral("別名の指定"), table + QStringLiteral(" の別名を指定して下さい。"), alias, {}))
            return false;
        Aliases << alias.trimmed();
    }
    return true;
}

// With tables orders and items and aliases o and i, the captions "orders.id" and "items.qty"
// become "o.id,i.qty". With one table a caption is not split, so a dot inside a column name
// survives.
QString TfrmField::ColumnList(const QStringList& Tables, const QStringList& Aliases) const
{
    QStringList out;
    for (const QString& caption : SelectedColumns()) {
        const qsizetype dot = Tables.size() > 1 ? caption.indexOf(u'.') : -1;
        if (dot < 0) {
            out << QuoteIdentifierIfNeeded(caption);
            continue;
        }
        // value() gives an empty string when the index is out of range, and the column is then
        // written without a qualifier.
        const QString alias = Aliases.value(Tables.indexOf(caption.left(dot)));
        const QString column = QuoteIdentifierIfNeeded(caption.mid(dot + 1));
        out << (alias.isEmpty() ? column : alias + u'.' + column);
    }
    return out.join(u',');
}

// Names in the login database need no schema. The comparison is case-sensitive, so a schema
// differing just in case gets the prefix.
QString TfrmField::SchemaPrefix() const
{
    const QString schema = cmbOwner->Name();
    return schema != FOwner->LoginDatabase() ? QuoteIdentifierIfNeeded(schema) + u'.' : QString();
}

void TfrmField::SetClipboard(const QString& Text)
{
    QApplication::clipboard()->setText(Text);
}

void TfrmField::CopyNames()
{
    // The list holding the focus; the one whose pop-up menu was opened when neither does.
    QWidget* focus = focusWidget();
    QWidget* active = focus == lstTable || lstTable->isAncestorOf(focus)     ? lstTable
                      : focus == lstColumn || lstColumn->isAncestorOf(focus) ? static_cast<QWidget*>(lstColumn)
                                                                             : FActiveList;
    if (active == lstTable) {
        QStringList names;
        for (const QString& table : SelectedTables())
            names << QuoteIdentifierIfNeeded(table);
        SetClipboard(names.join(u','));
    } else if (active == lstColumn) {
        const QStringList tables = SelectedTables();
        QStringList aliases;
        // A single table's columns need no qualifier, so aliases are asked for several tables
        // only. Cancel leaves the clipboard as it was.
        if (tables.size() > 1 && !AskAliases(tables, aliases))
            return;
        SetClipboard(ColumnList(tables, aliases));
    }
}

// For orders and items with aliases o and i and the columns id and qty, the text given to
// FormatSQL is "select o.id,i.qty from orders o,items i". The tables are listed without a join
// condition, which is left to the user.
void TfrmField::CopySelect()
{
    const QStringList tables = SelectedTables();
    if (tables.isEmpty())
        return;
    const QString prefix = SchemaPrefix();
    QStringList aliases;
    QStringList from;
    if (tables.size() == 1) {
        from << prefix + QuoteIdentifierIfNeeded(tables.first());
    } else {
        if (!AskAliases(tables, aliases))
            return;
        for (int i = 0; i < tables.size(); ++i)
            from << prefix + QuoteIdentifierIfNeeded(tables[i]) + u' ' + aliases[i];
    }
    // With no column selected, the statement selects "*".
    QString columns = ColumnList(tables, aliases);
    if (columns.isEmpty())
        columns = QStringLiteral("*");
    SetClipboard(FormatSQL(QStringLiteral("select ") + columns + QStringLiteral(" from ") + from.join(u',')));
}

// With id and qty selected in orders, this builds "insert into orders (id,qty) values()" for the
// user to fill in. With no column selected the bracketed list is left out, which SQL takes as all
// columns.
void TfrmField::CopyInsert()
{
    const QStringList tables = SelectedTables();
    if (tables.size() != 1 || !lstTable->currentItem())
        return;
    QStringList columns;
    for (const QString& caption : SelectedColumns())
        columns << QuoteIdentifierIfNeeded(caption);
    const QString list = columns.isEmpty() ? QString() : QStringLiteral(" (") + columns.join(u',') + u')';
    SetClipboard(FormatSQL(QStringLiteral("insert into ") + SchemaPrefix()
                           + QuoteIdentifierIfNeeded(lstTable->currentItem()->text()) + list
                           + QStringLiteral(" values()")));
}

// Each selected column gives a "name= " entry on a line of its own, with the value left for the
// user to write.
void TfrmField::CopyUpdate()
{
    const QStringList tables = SelectedTables();
    if (tables.size() != 1 || !lstTable->currentItem())
        return;
    QStringList entries;
    for (const QString& caption : SelectedColumns())
        entries << QuoteIdentifierIfNeeded(caption) + QStringLiteral("= ");
    SetClipboard(FormatSQL(QStringLiteral("update ") + SchemaPrefix()
                           + QuoteIdentifierIfNeeded(lstTable->currentItem()->text()) + QStringLiteral(" set\r\n")
                           + entries.join(QStringLiteral(",\r\n"))));
}

// Runs in the constructor, so a failing registry is logged and the window opens with its default
// size instead of not at all.
void TfrmField::RestoreWindowSize()
{
    try {
        TvlRegistry reg;
        if (!reg.OpenKey(GuiKey(QStringLiteral("FIELD")), true))
            return;
        const int state = reg.GetInteger(QStringLiteral("WindowState"), 0);
        if (state == 2)
            setWindowState(Qt::WindowMaximized);
        else {
            // The window opens at the pointer and not at a stored position. Shifting it by the
            // title bar's height puts the pointer just inside its corner: pointer (400, 300) and
            // height 30 give left 370 and top 270. PlaceFormOnDesktop takes the top before the
            // left.
            const QPoint at = QCursor::pos();
            const int caption = style()->pixelMetric(QStyle::PM_TitleBarHeight);
            resize(reg.GetInteger(QStringLiteral("Width"), width()), reg.GetInteger(QStringLiteral("Height"), height()));
            PlaceFormOnDesktop(this, at.y() - caption, at.x() - caption);
            // Opened at the pointer, it may reach past the screen's edge.
            KeepFrameOnScreen(this);
        }
        // At least 30 pixels, so the table list cannot come back too narrow to grab.
        FTableWidth = std::max(reg.GetInteger(QStringLiteral("TableWidth"), FTableWidth), 30);
        reg.CloseKey();
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
}

// Called from the destructor, where an escaping exception would end the program, hence the catch
// that just logs.
void TfrmField::SaveWindowSize()
{
    try {
        TvlRegistry reg;
        if (!reg.OpenKey(GuiKey(QStringLiteral("FIELD")), true))
            return;
        const bool maximized = windowState().testFlag(Qt::WindowMaximized);
        reg.WriteInteger(QStringLiteral("WindowState"), maximized ? 2 : 0);
        // A maximized window's size is not written, so the last normal size stays stored for
        // later.
        if (!maximized) {
            reg.WriteInteger(QStringLiteral("Left"), x());
            reg.WriteInteger(QStringLiteral("Top"), y());
            reg.WriteInteger(QStringLiteral("Width"), width());
            reg.WriteInteger(QStringLiteral("Height"), height());
        }
        if (auto* spl = findChild<QSplitter*>(QStringLiteral("spl1")))
            reg.WriteInteger(QStringLiteral("TableWidth"), spl->sizes().value(0));
        reg.CloseKey();
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
}
