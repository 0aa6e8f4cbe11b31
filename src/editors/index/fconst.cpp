/*
 * Shows one table constraint in a window where it can be created, changed, enforced or dropped,
 * and also writes its script without a window. A load reads the catalog into FLoaded, fills the
 * controls from it and then keeps FShownDef, the definition as the controls give it back. Compile
 * compares the controls with FShownDef to see whether anything changed, and has the ALTER
 * statements built from FLoaded, the server's state. FLoading holds back the change marks while
 * code fills the controls. Two marks are kept apart, the form's Modified() and FModifiedChkEnable
 * for the enabled box, because a click on that box alone needs a smaller statement than a changed
 * definition.
 */
#include "editors/index/fconst.h"

#include "connections/fddlpreview.h"
#include "connections/fobject.h"
#include "connections/objectwindows.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/typedname.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "editors/common/catalogrows.h"
#include "editors/common/objectwindow.h"
#include "editors/common/servertext.h"
#include "editors/index/findex.h"
#include "editors/index/indexdefinition.h"
#include "sqlexec/fmemoframe.h"
#include "ui/findnext.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The order must match TConstRule: the rule combos are filled from this list, and their item index
// is stored as OnUpdate and OnDelete without translation.
const QStringList C_RULE_ITEMS = {QStringLiteral("CASCADE"), QStringLiteral("NO ACTION"), QStringLiteral("RESTRICT"),
                                  QStringLiteral("SET DEFAULT"), QStringLiteral("SET NULL")};

// Compares the text exactly, case included, so names that differ in case count as different
// columns.
bool ListHas(const QListWidget* List, const QString& Text)
{
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->text() == Text)
            return true;
    return false;
}

}  // namespace

// Create and ChangedIsNew both take the caption from here, so a change of format reaches both. A
// new constraint has an empty name, which leaves the dot after the table in place: "CONSTRAINT -
// shop.orders. @ SID".
QString TfrmConst::CaptionFor(const QString& Database, const QString& TableName, const QString& ObjectName,
                              const QString& SID)
{
    return QStringLiteral("CONSTRAINT - ") + Database + QLatin1Char('.') + TableName + QLatin1Char('.') + ObjectName
           + QStringLiteral(" @ ") + SID;
}

// An empty ObjectName asks for a new constraint.
TfrmConst* TfrmConst::Create(TfrmObject& AOwner, const QString& Database, const QString& ObjectName,
                             const QString& TableName)
{
    return OpenObjectWindow<TfrmConst>(
        CaptionFor(Database, TableName, ObjectName, AOwner.SID()),
        [&] { return new TfrmConst(AOwner, Database, ObjectName, TableName); },
        [&](TfrmConst& Form) {
            // Must come before LoadDefinition, which decides by IsNew() whether to read the
            // catalog or to start with an empty form.
            Form.SetIsNew(ObjectName.isEmpty());
            Form.LoadDefinition();
        });
}

// Writes nothing to Stream when the catalog has no such constraint.
void TfrmConst::GetScript(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName, QIODevice& Stream,
                          const QString& TableName)
{
    // The catalog read and the builder of the window's source tab, on the definition as the
    // window would hold it: a window per constraint would cost far more than both. A bare form
    // gives the text mode's schema prefix.
    TvlForm text(&AOwner);
    text.SourceMode = smText;
    db::Connection& con = AOwner.dbsMain();
    const std::optional<TConstDef> read = ReadConstDefinition(con, Schema, TableName, ObjectName, AOwner.DBVerEx());
    if (!read)
        return;
    QString engine;
    // Below 8.0 and on TiDB no query runs and engine stays null, which ConstDefinitionAsEdited
    // takes as an engine that is not known. MariaDB reads as 5.7, so it takes this path too.
    if (!AOwner.IsTiDB() && AOwner.DBVer() >= 800) {
        const std::vector<QStringList> rows =
            ReadWholeCatalogRows(con, ConstDefinitionQueries(AOwner.DBVerEx()).Engine, {Schema, TableName});
        // A NULL from the catalog is turned into a string that is not null, because a null engine
        // would mean that it had not been asked for.
        if (!rows.empty())
            engine = rows.front().value(0).isNull() ? QStringLiteral("") : rows.front().value(0);
    }
    // The definition is brought to the form the window would hold before it is scripted; straight
    // from the catalog, a foreign key without a rule, for example, would be written differently
    // here than in the source tab.
    const TConstDef def = ConstDefinitionAsEdited(*read, AOwner.DBVer(), AOwner.DBVerEx(), AOwner.IsTiDB(), engine,
                                                  ServerIsMariaDB(AOwner), TfrmIndex::ServerOf(AOwner).LongUniqueHash);
    QStringList lines = BuildConstCreateScript(def, text.SchemaPrefix(def.Schema), text.SchemaPrefix(def.RefSchema));
    RemoveEmptyLines(lines);
    WriteScriptText(Stream, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// Returns null when no schema in Objects has several of them, and the single reads then go to the
// server one by one. The shared_ptr<void> hides the prefetch's type from the caller, yet still
// destroys it properly, since make_shared remembers the real type.
std::shared_ptr<void> TfrmConst::PrepareScripts(TfrmObject& AOwner, const QList<TObjectScriptArgs>& Objects)
{
    // Up to five catalog queries a constraint: a run over thousands reads them once a schema.
    const QStringList schemas = SchemasWithSeveral(Objects);
    if (schemas.isEmpty())
        return nullptr;
    return std::make_shared<TCatalogPrefetch>(AOwner.dbsMain(),
                                              ConstPrefetchQueries(ConstDefinitionQueries(AOwner.DBVerEx())), schemas);
}

// Both registrations must use the same class name, or the script preparer would not belong to the
// window class it prepares for.
void TfrmConst::Register()
{
    TObjectWindowClass cls;
    cls.Create = [](TfrmObject& Owner, const TObjectWindowArgs& Args) -> QWidget* {
        return TfrmConst::Create(Owner, Args.Database, Args.ObjectName, Args.TableName);
    };
    cls.GetScript = [](TfrmObject& Owner, const TObjectScriptArgs& Args, QIODevice& Stream) {
        TfrmConst::GetScript(Owner, Args.Database, Args.ObjectName, Stream, Args.TableName);
    };
    RegisterObjectWindowClass(QStringLiteral("TfrmConst"), cls);
    RegisterObjectScriptPreparer(QStringLiteral("TfrmConst"), &TfrmConst::PrepareScripts);
}

// The server facts are taken from the owner once and kept in members, so the later version checks
// do not depend on the owner still being there.
TfrmConst::TfrmConst(TfrmObject& AOwner, const QString& Database, const QString& ObjectName, const QString& TableName)
    : TvlObjectForm(&AOwner)
{
    CreateTaskButton();
    SetObjType(otConstraint);
    FDBVer = AOwner.DBVer();
    FDBVerEx = AOwner.DBVerEx();
    FTiDB = AOwner.IsTiDB();
    FMariaDB = ServerIsMariaDB(AOwner);
    FLongUniqueHash = TfrmIndex::ServerOf(AOwner).LongUniqueHash;
    BuildForm();
    BuildActions();
    // BuildForm has already connected the combos to OnChange, so filling them from here on would
    // mark a fresh window as changed. The flag is lowered again once the defaults are set.
    FLoading = true;
    FTableName = TableName;
    cmbSchema->SetName(Database);
    // Also true for a new constraint, because an empty name equals its own lower case form.
    txtName->setProperty("lowerInput", ObjectName == ObjectName.toLower());
    txtName->SetName(ObjectName);
    // CHECK is the last item, so removing it leaves indexes 0 to 2 in step with TConstKind.
    // LoadDefinition puts it back when the server does report a check constraint.
    if (FDBVerEx < 80016)
        cmbConstType->removeItem(ckCheck);
    // A new constraint starts as a primary key, whose name is fixed; cmbConstTypeChange frees the
    // name field when another type is chosen.
    if (ObjectName.isEmpty()) {
        cmbRefSchema->SetName(Database);
        cmbConstType->setCurrentIndex(ckPrimary);
        txtName->SetName(QStringLiteral("PRIMARY"));
        txtName->setEnabled(false);
    }
    cmbTableName->SetName(TableName);
    cmbOnUpdate->setCurrentIndex(crNoAction);
    cmbOnDelete->setCurrentIndex(crNoAction);
    FLoading = false;
}

void TfrmConst::pagObjectChange()
{
    LoadDefinition();
}

void TfrmConst::BuildForm()
{
    setWindowTitle(QStringLiteral("CONSTRAINT - 新規"));
    resize(640, 500);
    QVBoxLayout* root = BuildHead();
    VL_NAMED(cmbSchema, new TvlNameCombo);
    cmbSchema->setEditable(true);
    AddSchemaAndName(cmbSchema, 160);
    BuildPages(root);
    tabDefine = Named(new QWidget, "tabDefine");
    pagObject->addTab(tabDefine, QStringLiteral("定義情報"));
    auto* def = new QVBoxLayout(tabDefine);
    auto* head = new QHBoxLayout;
    pnlObj = Named(new QWidget(tabDefine), "pnlObj");
    auto* obj = new QGridLayout(pnlObj);
    obj->setContentsMargins(0, 0, 0, 0);
    obj->addWidget(new QLabel(QStringLiteral("テーブル"), pnlObj), 0, 0);
    cmbTableName = Named(new TvlNameCombo(pnlObj), "cmbTableName");
    cmbTableName->setEditable(true);
    cmbTableName->setMinimumWidth(180);
    obj->addWidget(cmbTableName, 0, 1);
    obj->addWidget(new QLabel(QStringLiteral("タイプ"), pnlObj), 1, 0);
    cmbConstType = Named(new TvlComboBox(pnlObj), "cmbConstType");
    // The item index is cast to TConstKind and also picks the page of pagType, so the items must
    // keep the order of the enum.
    cmbConstType->addItems({QStringLiteral("PRIMARY KEY"), QStringLiteral("UNIQUE KEY"), QStringLiteral("FOREIGN KEY"),
                            QStringLiteral("CHECK")});
    obj->addWidget(cmbConstType, 1, 1);
    auto* box = new QGroupBox(QStringLiteral("ストレージタイプ"), pnlObj);
    rdoTreeHash = Named(static_cast<QWidget*>(box), "rdoTreeHash");
    auto* boxLay = new QHBoxLayout(box);
    FTreeHash = new QButtonGroup(box);
    auto* btree = Named(new QRadioButton(QStringLiteral("BTREE"), box), "rdoBTREE");
    auto* hash = Named(new QRadioButton(QStringLiteral("HASH"), box), "rdoHASH");
    // The ids carry meaning: 1 is HASH. LoadDefinition, Definition and UpdateStorageTypeChoice all
    // rely on these numbers.
    FTreeHash->addButton(btree, 0);
    FTreeHash->addButton(hash, 1);
    btree->setChecked(true);
    // Stays disabled until UpdateStorageTypeChoice finds that the table's engine allows both
    // types.
    box->setEnabled(false);
    boxLay->addWidget(btree);
    boxLay->addWidget(hash);
    obj->addWidget(box, 0, 2, 2, 1);
    head->addWidget(pnlObj);
    chkEnabled = Named(new QCheckBox(QStringLiteral("有効"), tabDefine), "chkEnabled");
    chkEnabled->setChecked(true);
    chkEnabled->setEnabled(false);
    head->addWidget(chkEnabled);
    head->addStretch();
    def->addLayout(head);

    pagType = Named(new QStackedWidget(tabDefine), "pagType");
    tabPrimary = Named(new QWidget, "tabPrimary");
    tabUnique = Named(new QWidget, "tabUnique");
    tabForeign = Named(new QWidget, "tabForeign");
    tabCheck = Named(new QWidget, "tabCheck");
    // The pages are added in TConstKind order, because cmbConstTypeChange shows the page whose
    // index is the type.
    for (QWidget* page : {tabPrimary, tabUnique, tabForeign, tabCheck}) {
        auto* lay = new QVBoxLayout(page);
        lay->setContentsMargins(0, 0, 0, 0);
        pagType->addWidget(page);
    }
    def->addWidget(pagType, 1);

    // There is one column picker for both key types. It starts on the primary page, and
    // cmbConstTypeChange moves it to the page of the type in use.
    pnlIndex = Named(new QWidget(tabPrimary), "pnlIndex");
    auto* picker = new QGridLayout(pnlIndex);
    picker->setContentsMargins(0, 0, 0, 0);
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(new QLabel(QStringLiteral("テーブルの列"), pnlIndex));
    txtTFind = Named(new TvlStrEdit(pnlIndex), "txtTFind");
    findRow->addWidget(txtTFind, 1);
    btnTFind = Named(new QToolButton(pnlIndex), "btnTFind");
    btnTFind->setToolTip(QStringLiteral("テーブルの列項目を検索"));
    btnTFind->setIcon(ImageIcon(24));
    findRow->addWidget(btnTFind);
    picker->addLayout(findRow, 0, 0);
    picker->addWidget(new QLabel(QStringLiteral("インデックスの列(降順指定の場合はチェック)"), pnlIndex), 0, 2);
    lstTabCol = Named(new QListWidget(pnlIndex), "lstTabCol");
    lstTabCol->setItemDelegate(new TvlNameDelegate(lstTabCol));
    lstTabCol->setSelectionMode(QAbstractItemView::ExtendedSelection);
    picker->addWidget(lstTabCol, 1, 0);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    // The button pointer is taken by reference so that the helper can set the member itself.
    const auto button = [this, buttons](QToolButton*& b, const char* name, const QString& hint, int image) {
        b = Named(new QToolButton(pnlIndex), name);
        b->setToolTip(hint);
        b->setIcon(ImageIcon(image));
        buttons->addWidget(b);
    };
    button(btnInsAll, "btnInsAll", QStringLiteral("全て追加"), 32);
    button(btnIns, "btnIns", QStringLiteral("追加"), 33);
    button(btnDel, "btnDel", QStringLiteral("削除"), 34);
    button(btnDelAll, "btnDelAll", QStringLiteral("全て削除"), 35);
    buttons->addStretch();
    picker->addLayout(buttons, 1, 1);
    lstIdxCol = Named(new QListWidget(pnlIndex), "lstIdxCol");
    lstIdxCol->setItemDelegate(new TvlNameDelegate(lstIdxCol));
    lstIdxCol->setSelectionMode(QAbstractItemView::ExtendedSelection);
    picker->addWidget(lstIdxCol, 1, 2);
    tabPrimary->layout()->addWidget(pnlIndex);

    auto* fk = new QGridLayout;
    fk->addWidget(new QLabel(QStringLiteral("データベース"), tabForeign), 0, 0);
    cmbRefSchema = Named(new TvlNameCombo(tabForeign), "cmbRefSchema");
    cmbRefSchema->setEditable(true);
    fk->addWidget(cmbRefSchema, 0, 1);
    fk->addWidget(new QLabel(QStringLiteral("テーブル"), tabForeign), 1, 0);
    cmbRefTable = Named(new TvlNameCombo(tabForeign), "cmbRefTable");
    cmbRefTable->setEditable(true);
    fk->addWidget(cmbRefTable, 1, 1);
    fk->addWidget(new QLabel(QStringLiteral("インデックス"), tabForeign), 2, 0);
    cmbRefIndex = Named(new TvlNameCombo(tabForeign), "cmbRefIndex");
    cmbRefIndex->setEditable(true);
    fk->addWidget(cmbRefIndex, 2, 1);
    auto* action = new QGroupBox(QStringLiteral("アクション"), tabForeign);
    auto* act = new QGridLayout(action);
    act->addWidget(new QLabel(QStringLiteral("親の更新時"), action), 0, 0);
    cmbOnUpdate = Named(new QComboBox(action), "cmbOnUpdate");
    cmbOnUpdate->addItems(C_RULE_ITEMS);
    act->addWidget(cmbOnUpdate, 0, 1);
    act->addWidget(new QLabel(QStringLiteral("親の削除時"), action), 1, 0);
    cmbOnDelete = Named(new QComboBox(action), "cmbOnDelete");
    cmbOnDelete->addItems(C_RULE_ITEMS);
    act->addWidget(cmbOnDelete, 1, 1);
    fk->addWidget(action, 0, 2, 3, 1);
    static_cast<QVBoxLayout*>(tabForeign->layout())->addLayout(fk);
    // Column 0 holds the referenced column, column 1 the combo with the table's own column. The
    // single empty row is a placeholder that Definition skips.
    grdForeign = Named(new QTableWidget(1, 2, tabForeign), "grdForeign");
    grdForeign->setHorizontalHeaderLabels({QStringLiteral("参照先項目名"), QStringLiteral("テーブル項目名")});
    grdForeign->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdForeign->verticalHeader()->hide();
    grdForeign->setItemDelegate(new TvlNameDelegate(grdForeign));
    tabForeign->layout()->addWidget(grdForeign);
    fraMemo = Named(new TfraMemo(tabCheck), "fraMemo");
    tabCheck->layout()->addWidget(fraMemo);

    // activated comes only from the user's choice, not from setCurrentIndex, so code that sets the
    // type has to call cmbConstTypeChange itself, as LoadDefinition does.
    connect(cmbConstType, &QComboBox::activated, this, [this] { CatchAndShow([this] { cmbConstTypeChange(); }); });
    // One edit can raise both activated and editingFinished. The second call does no harm, because
    // cmbTableNameExit returns when the table is the one already loaded.
    const auto tableExit = [this] { CatchAndShow([this] { cmbTableNameExit(); }); };
    connect(cmbTableName, &QComboBox::activated, this, tableExit);
    connect(cmbTableName->lineEdit(), &QLineEdit::editingFinished, this, tableExit);
    const auto refExit = [this] { CatchAndShow([this] { cmbRefSchemaExit(); }); };
    for (TvlNameCombo* c : {cmbRefSchema, cmbRefTable, cmbRefIndex})
        connect(c, &QComboBox::activated, this, refExit);
    // For typed text it is leaving the index field that looks up the referenced columns; the query
    // needs the schema and the table as well, so they should be filled in by then.
    connect(cmbRefIndex->lineEdit(), &QLineEdit::editingFinished, this, refExit);
    // clicked is not raised by setChecked, so loading a definition leaves the mark alone. The mark
    // is separate from Modified() so that Compile can tell a mere change of enforcement from a
    // changed definition.
    connect(chkEnabled, &QCheckBox::clicked, this, [this] {
        FModifiedChkEnable = true;
        UpdateActions();
    });
    connect(btnInsAll, &QToolButton::clicked, this, [this] { AddColumns(true); });
    connect(btnIns, &QToolButton::clicked, this, [this] { AddColumns(false); });
    connect(btnDel, &QToolButton::clicked, this, [this] { RemoveColumns(false); });
    connect(btnDelAll, &QToolButton::clicked, this, [this] { RemoveColumns(true); });
    connect(lstTabCol, &QListWidget::itemDoubleClicked, this, [this] { AddColumns(false); });
    connect(lstIdxCol, &QListWidget::itemDoubleClicked, this, [this] { RemoveColumns(false); });
    // This is how a ticked or cleared descending box counts as a change. Setting a check state in
    // code raises the same signal, which is why the loading code blocks the list's signals.
    connect(lstIdxCol, &QListWidget::itemChanged, this, &TfrmConst::OnChange);
    connect(btnTFind, &QToolButton::clicked, this, [this] { FindNextInListBox(txtTFind, lstTabCol); });
    connect(txtTFind, &QLineEdit::returnPressed, this, [this] { FindNextInListBox(txtTFind, lstTabCol); });
    lstTabCol->installEventFilter(this);
    lstIdxCol->installEventFilter(this);
    // textEdited is raised by typing only, so SetName and clear on the name field do not count as
    // a change.
    connect(txtName, &QLineEdit::textEdited, this, &TfrmConst::OnChange);
    for (QComboBox* c : {static_cast<QComboBox*>(cmbRefSchema), static_cast<QComboBox*>(cmbRefTable),
                         static_cast<QComboBox*>(cmbRefIndex), cmbOnUpdate, cmbOnDelete})
        connect(c, &QComboBox::currentTextChanged, this, &TfrmConst::OnChange);
    connect(FTreeHash, &QButtonGroup::idClicked, this, &TfrmConst::OnChange);
    // Unlike textEdited on the name field, this is also raised by setText in LoadDefinition; there
    // FLoading keeps it from marking the form.
    connect(fraMemo->Editor(), &QsciScintilla::textChanged, this, &TfrmConst::OnChange);
}

// Returning true consumes the key, so Enter in the column list adds the selected columns and does
// nothing else. Other keys and other widgets go on to the base class.
bool TfrmConst::eventFilter(QObject* Watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (Watched == lstTabCol && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            AddColumns(false);
            return true;
        }
        if (Watched == lstIdxCol && key == Qt::Key_Delete) {
            RemoveColumns(false);
            return true;
        }
    }
    return TvlObjectForm::eventFilter(Watched, e);
}

void TfrmConst::BuildActions()
{
    BuildCommands(QStringLiteral("CONSTRAINT(&O)"));
    ShowCommands({actCompile, actDelete, actRefresh, actExit});
    UpdateActions();
}

void TfrmConst::UpdateActions()
{
    // Does nothing while the commands do not exist yet, so that callers such as OnChange and
    // ChangedIsNew need no check of their own.
    if (!actCompile)
        return;
    // Either mark is enough: a click on the enabled box leaves Modified() false and must still be
    // possible to send.
    actCompile->setEnabled(Modified() || FModifiedChkEnable);
    actDelete->setEnabled(!IsNew());
    actRefresh->setEnabled(true);
}

// By version, outside MariaDB: 80015 gives true, 80016 to 80018 false, 80019 true. Where it is
// false, cmbConstTypeChange hides the box and Definition reports the check as enforced whatever
// the box holds.
bool TfrmConst::EnforceShown() const
{
    // 8.0.16 to 8.0.18 know CHECK but not ALTER CONSTRAINT … ENFORCED; MariaDB enforces every one.
    return !FMariaDB && (FDBVerEx >= 80019 || FDBVerEx < 80016);
}

// The common end of the change signals. It has to stay silent during a load, which sets the same
// controls from code.
void TfrmConst::OnChange()
{
    if (FLoading)
        return;
    SetModified(true);
    UpdateActions();
}

// Remembers in FColTable which table the list belongs to, even when that name is empty, so that
// cmbTableNameExit can tell whether the table really changed.
void TfrmConst::LoadTableColumns()
{
    lstTabCol->clear();
    FColTable = cmbTableName->Name();
    TfrmObject* owner = Owner();
    if (!owner || FColTable.isEmpty())
        return;
    db::DataSet& ds = owner->OpenSQL(
        QStringLiteral("select column_name from information_schema.columns where table_schema = :TABLE_SCHEMA and "
                       "table_name = :TABLE_NAME order by ordinal_position"),
        {cmbSchema->Name(), FColTable});
    ds.fetchAll();
    for (qsizetype r = 0; r < ds.recordCount(); ++r)
        lstTabCol->addItem(ds.value(r, 0).toString());
}

// Finds the key's columns through the index that has the constraint's name. For a new constraint
// there is no such index: the list is just emptied, so a change of table or a switch between the
// key types drops the columns picked so far.
void TfrmConst::LoadIndexColumns()
{
    // Setting the check states below would otherwise raise itemChanged and mark the form as
    // changed.
    const QSignalBlocker block(lstIdxCol);
    lstIdxCol->clear();
    TfrmObject* owner = Owner();
    if (!owner || IsNew())
        return;
    db::DataSet& ds = owner->OpenSQL(
        QStringLiteral("select column_name, collation from information_schema.statistics where table_schema = "
                       ":TABLE_SCHEMA and table_name = :TABLE_NAME and index_name = :INDEX_NAME order by seq_in_index"),
        {cmbSchema->Name(), cmbTableName->Name(), txtName->Name()});
    ds.fetchAll();
    for (qsizetype r = 0; r < ds.recordCount(); ++r) {
        auto* item = new QListWidgetItem(ds.value(r, 0).toString(), lstIdxCol);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // The catalog gives "D" for a descending column. "A", or NULL for an index that is not
        // sorted, leaves the box clear.
        item->setCheckState(ds.value(r, 1).toString() == QLatin1String("D") ? Qt::Checked : Qt::Unchecked);
    }
}

void TfrmConst::UpdateStorageTypeChoice()
{
    // Only a primary or unique key has a storage type, and only the table's engine decides
    // which: on MariaDB (read as 5.7) as from 8.0.
    TfrmObject* owner = Owner();
    const int type = cmbConstType->currentIndex();
    const bool keyed = type == ckPrimary || type == ckUnique;
    QString engine;
    // Other types have no storage choice and TiDB's does not hang on the engine, so the query is
    // saved and engine stays null.
    if (owner && !FTiDB && keyed) {
        db::DataSet& ds =
            owner->OpenSQL(ConstDefinitionQueries(FDBVerEx).Engine, {cmbSchema->Name(), cmbTableName->Name()});
        ds.fetchAll();
        if (ds.recordCount() > 0)
            engine = ds.value(0, 0).toString();
    }
    // Only a unique key may use the long hash form, so the server's ability counts for ckUnique
    // and not for a primary key.
    const TIndexStorage storage = IndexStorageFor(engine, FTiDB, FLongUniqueHash && type == ckUnique);
    // When a single type is possible it is selected at once, so Definition never returns one that
    // the engine rules out. When both are possible, the current choice stays.
    if (storage != TIndexStorage::Either)
        FTreeHash->button(storage == TIndexStorage::HashOnly ? 1 : 0)->setChecked(true);
    rdoTreeHash->setEnabled(storage == TIndexStorage::Either && keyed);
}

// Fits the page, the name field, the enabled box and the storage choice to the selected type. It
// always ends by marking the form as changed; LoadDefinition calls it too and takes the mark back
// when it finishes.
void TfrmConst::cmbConstTypeChange()
{
    const int type = cmbConstType->currentIndex();
    pagType->setCurrentIndex(type);
    chkEnabled->setEnabled(false);
    // "PRIMARY" was put there by the primary key type and is no name for another type, so it is
    // cleared. A name the user typed stays.
    if (type != ckPrimary && txtName->Name() == QLatin1String("PRIMARY"))
        txtName->clear();
    // A primary key's name is fixed, and an existing constraint keeps the name by which it is read
    // and dropped.
    txtName->setEnabled(type != ckPrimary && IsNew());
    switch (type) {
    case ckPrimary:
    case ckUnique:
        if (type == ckPrimary)
            txtName->SetName(QStringLiteral("PRIMARY"));
        (type == ckPrimary ? tabPrimary : tabUnique)->layout()->addWidget(pnlIndex);
        // Adding the panel to the other page's layout changes its parent, and Qt hides a widget
        // whose parent changes, so it has to be shown again.
        pnlIndex->show();
        // During a load the lists already hold what LoadDefinition put there, and the storage
        // choice is settled at its end, so reading them here would only repeat the queries.
        if (!FLoading) {
            LoadTableColumns();
            LoadIndexColumns();
            UpdateStorageTypeChoice();
        }
        break;
    case ckForeign:
        rdoTreeHash->setEnabled(false);
        break;
    case ckCheck:
        fraMemo->ShowData();
        chkEnabled->setEnabled(EnforceShown());
        rdoTreeHash->setEnabled(false);
        break;
    }
    chkEnabled->setVisible(type == ckCheck && EnforceShown());
    SetModified(true);
    UpdateActions();
}

// Leaving the field with the same table returns early; otherwise LoadIndexColumns would throw away
// the columns already picked for a new key.
void TfrmConst::cmbTableNameExit()
{
    const QString table = cmbTableName->Name();
    if (table == FColTable || cmbSchema->Name().isEmpty() || table.isEmpty())
        return;
    LoadTableColumns();
    LoadIndexColumns();
    UpdateStorageTypeChoice();
}

// RefColumns decides the number of rows, with one empty row as the minimum. Columns may be
// shorter: value(r) past its end gives an empty name, so that row's combo starts without a choice.
// The choices come from lstTabCol, which must therefore be filled first.
void TfrmConst::FillForeignGrid(const QStringList& RefColumns, const QStringList& Columns)
{
    grdForeign->clearContents();
    grdForeign->setRowCount(std::max<int>(1, int(RefColumns.size())));
    // The leading empty entry lets a row stand without a column of the table.
    QStringList choices = {QString()};
    for (int i = 0; i < lstTabCol->count(); ++i)
        choices.append(lstTabCol->item(i)->text());
    // The column names show as the lists show them; the choice is the name itself.
    for (int r = 0; r < RefColumns.size(); ++r) {
        auto* ref = new QTableWidgetItem(RefColumns[r]);
        // The referenced columns follow from the chosen index, so they can be seen but not typed
        // over.
        ref->setFlags(ref->flags() & ~Qt::ItemIsEditable);
        ref->setBackground(palette().button());
        grdForeign->setItem(r, 0, ref);
        auto* combo = new TvlNameCombo(grdForeign);
        combo->setEditable(false);
        combo->setObjectName(QStringLiteral("cmbForeignColumn%1").arg(r + 1));
        for (const QString& choice : choices)
            combo->AddName(choice);
        combo->SetName(Columns.value(r));
        // Connected after SetName, so that filling the combo does not itself count as a change.
        connect(combo, &QComboBox::currentTextChanged, this, &TfrmConst::OnChange);
        grdForeign->setCellWidget(r, 1, combo);
    }
}

// Rebuilds the grid from the columns of the referenced index, in index order. Without a schema or
// an index name there is nothing to look up, and the grid stays as it is.
void TfrmConst::cmbRefSchemaExit()
{
    if (cmbRefSchema->Name().isEmpty() || cmbRefIndex->Name().isEmpty())
        return;
    TfrmObject* owner = Owner();
    db::DataSet& ds = owner->OpenSQL(
        QStringLiteral("select column_name from information_schema.statistics where table_schema = :TABLE_SCHEMA and "
                       "table_name = :TABLE_NAME and index_name = :INDEX_NAME order by seq_in_index"),
        {cmbRefSchema->Name(), cmbRefTable->Name(), cmbRefIndex->Name()});
    ds.fetchAll();
    QStringList refs;
    for (qsizetype r = 0; r < ds.recordCount(); ++r)
        refs.append(ds.value(r, 0).toString());
    // The empty second list leaves every pairing blank, because columns chosen for another index
    // need not fit this one.
    FillForeignGrid(refs, {});
    OnChange();
}

// Appends in the table's column order and skips columns already present, so the key order built so
// far is kept: with table columns a, b, c and b already picked, adding all gives b, a, c.
void TfrmConst::AddColumns(bool All)
{
    for (int i = 0; i < lstTabCol->count(); ++i) {
        QListWidgetItem* src = lstTabCol->item(i);
        if ((!All && !src->isSelected()) || ListHas(lstIdxCol, src->text()))
            continue;
        auto* item = new QListWidgetItem(src->text());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        {
            const QSignalBlocker block(lstIdxCol);
            lstIdxCol->addItem(item);
        }
        OnChange();
    }
}

void TfrmConst::RemoveColumns(bool All)
{
    // Runs from the end, because taking a row out moves the later ones up: going forward, the row
    // after a removed one would be skipped.
    for (int i = lstIdxCol->count() - 1; i >= 0; --i) {
        if (All || lstIdxCol->item(i)->isSelected()) {
            // takeItem hands the item over to the caller, so it has to be deleted here.
            delete lstIdxCol->takeItem(i);
            OnChange();
        }
    }
}

// Fills the window from the server, or with an empty start for a new constraint, and throws EAbort
// when the constraint cannot be read. Changes not yet sent are lost, so a caller that wants to ask
// the user must do so first, as Reload does.
void TfrmConst::LoadDefinition()
{
    TWaitCursor cursor;
    FLoading = true;
    // The destructor runs on every way out, also when a query throws or EAbort leaves the method.
    // Without it FLoading could stay set, and later edits would no longer be noticed.
    struct Done {
        TfrmConst* t;
        ~Done()
        {
            t->FLoading = false;
            t->SetModified(false);
            t->FModifiedChkEnable = false;
            t->UpdateActions();
        }
    } done{this};
    TfrmObject* owner = Owner();
    if (!IsNew()) {
        std::optional<TConstDef> def;
        if (owner)
            def = ReadConstDefinition(owner->dbsMain(), cmbSchema->Name(), cmbTableName->Name(),
                                      txtName->Name(), FDBVerEx);
        if (!def) {
            if (SourceMode == smShow)
                // MariaDB lists a table's constraints only to an account with a right on it other than SELECT.
                ShowDefinitionUnread(QStringLiteral("テーブルに対する INSERT、UPDATE、REFERENCES など、SELECT 以外のいずれかの権限"));
            throw EAbort();
        }
        // Kept unchanged until the next load: the drop and change statements must name what the
        // server has, not what the controls show.
        FLoaded = *def;
        // Comes before FillForeignGrid, which takes its choices from this list.
        LoadTableColumns();
        // A server whose version gate hides new check constraints still reports its own (MariaDB
        // checks every JSON column): the type it read is shown, not an empty box.
        if (def->Kind == ckCheck && cmbConstType->count() <= ckCheck)
            cmbConstType->addItem(QStringLiteral("CHECK"));
        // The index equals the kind because of the step above: with CHECK removed the list has 3
        // items, 3 <= ckCheck holds, and the added item lands at index 3. With all 4 items present
        // nothing is added.
        cmbConstType->setCurrentIndex(def->Kind);
        FTreeHash->button(def->Hash ? 1 : 0)->setChecked(true);
        {
            const QSignalBlocker block(lstIdxCol);
            lstIdxCol->clear();
            for (const TConstPart& p : def->Columns) {
                auto* item = new QListWidgetItem(p.Column, lstIdxCol);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(p.Desc ? Qt::Checked : Qt::Unchecked);
            }
        }
        fraMemo->Editor()->setText(def->CheckClause);
        chkEnabled->setChecked(def->Enforced);
        cmbRefSchema->SetName(def->RefSchema);
        cmbRefTable->SetName(def->RefTable);
        cmbRefIndex->SetName(def->RefIndex);
        // crNone is -1 and has no item, so the combo keeps what it shows, which on a first load is
        // the constructor's NO ACTION.
        if (def->OnUpdate >= 0)
            cmbOnUpdate->setCurrentIndex(def->OnUpdate);
        if (def->OnDelete >= 0)
            cmbOnDelete->setCurrentIndex(def->OnDelete);
        FillForeignGrid(def->RefColumns, def->FkColumns);
        // setCurrentIndex did not raise activated, so the page and the boxes are set up here.
        // FLoading is still on, which keeps the lists filled above from being read again.
        cmbConstTypeChange();
    } else {
        LoadTableColumns();
        cmbConstTypeChange();
    }
    // cmbConstTypeChange skips this step during a load, so it is done here, once the type and the
    // table are settled.
    UpdateStorageTypeChoice();
    // Taken last and from the controls, not from FLoaded: a missing rule shown as NO ACTION or a
    // storage type forced by the engine would otherwise look like an edit the user had made.
    FShownDef = Definition();
}

// Fills only the fields that belong to the selected type. The rest keep their defaults, so
// leftovers on a hidden page cannot make two definitions differ.
TConstDef TfrmConst::Definition() const
{
    TConstDef d;
    d.Schema = cmbSchema->Name();
    d.Table = cmbTableName->Name();
    d.Name = txtName->Name();
    d.Kind = TConstKind(cmbConstType->currentIndex());
    d.Hash = FTreeHash->checkedId() == 1;
    if (d.Kind == ckPrimary || d.Kind == ckUnique)
        for (int i = 0; i < lstIdxCol->count(); ++i)
            d.Columns.push_back({lstIdxCol->item(i)->text(), lstIdxCol->item(i)->checkState() == Qt::Checked});
    if (d.Kind == ckForeign) {
        d.RefSchema = cmbRefSchema->Name();
        d.RefTable = cmbRefTable->Name();
        d.RefIndex = cmbRefIndex->Name();
        for (int r = 0; r < grdForeign->rowCount(); ++r) {
            const QTableWidgetItem* ref = grdForeign->item(r, 0);
            // Skips the placeholder row. A row that counts adds one entry to each list, so the two
            // stay pairwise; a row without a chosen column adds an empty name rather than shifting
            // the ones after it.
            if (!ref || ref->text().isEmpty())
                continue;
            d.RefColumns.append(ref->text());
            const auto* combo = qobject_cast<TvlNameCombo*>(grdForeign->cellWidget(r, 1));
            d.FkColumns.append(combo ? combo->Name() : QString());
        }
        d.OnUpdate = cmbOnUpdate->currentIndex();
        d.OnDelete = cmbOnDelete->currentIndex();
    }
    if (d.Kind == ckCheck) {
        d.CheckClause = fraMemo->Editor()->text();
        // Where the box is not offered its state means nothing, and the check counts as enforced.
        d.Enforced = chkEnabled->isChecked() || !EnforceShown();
    }
    // What the controls do not hold stays as the server showed it while the kind stays.
    if (!IsNew() && d.Kind == FLoaded.Kind) {
        d.ColumnLevel = FLoaded.ColumnLevel;
        // A key whose storage type the server's text leaves out is still written without one,
        // unless the selected type is no longer the loaded one; then it has to be written to take
        // effect.
        d.WriteStorage = FLoaded.WriteStorage || d.Hash != FLoaded.Hash;
        d.KeyOptions = FLoaded.KeyOptions;
    }
    return d;
}

// The referenced table gets a prefix of its own, since a foreign key may point into another
// schema.
QStringList TfrmConst::BuildCreateScript() const
{
    const TConstDef d = Definition();
    return BuildConstCreateScript(d, SchemaPrefix(d.Schema), SchemaPrefix(d.RefSchema));
}

// Checks the input, picks the statements that fit the kind of change, shows them, runs them and
// reads the result back. A check that fails puts the focus on the field in question and sends
// nothing.
void TfrmConst::Compile(QObject* /*Sender*/)
{
    // Taking the focus away makes a line edit raise editingFinished, so a table or index name just
    // typed is looked up before the values are read.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    const auto fail = [](const QString& Text, QWidget* Control) {
        MsgBox(Text, MB_ICONWARNING);
        Control->setFocus();
    };
    const int type = cmbConstType->currentIndex();
    if (cmbTableName->Name().isEmpty())
        return fail(QStringLiteral("テーブルを設定して下さい。"), cmbTableName);
    if (type == ckForeign) {
        if (cmbRefSchema->Name().isEmpty())
            return fail(QStringLiteral("データベースを設定して下さい。"), cmbRefSchema);
        if (cmbRefTable->Name().isEmpty())
            return fail(QStringLiteral("親テーブルを設定して下さい。"), cmbRefTable);
        if (cmbRefIndex->Name().isEmpty())
            return fail(QStringLiteral("インデックスを設定して下さい。"), cmbRefIndex);
    }
    if (IsNew() && !ConfirmTypedNameIn(QStringLiteral("制約名"), txtName))
        return;
    if (TrimWhite(txtName->Name()).isEmpty())
        return fail(QStringLiteral("名前を入力して下さい。"), txtName);
    if (TrimWhite(cmbSchema->Name()).isEmpty())
        return fail(QStringLiteral("データベース名を入力して下さい。"), cmbSchema);
    if ((type == ckPrimary || type == ckUnique) && lstIdxCol->count() == 0)
        return fail(QStringLiteral("列を指定して下さい。"), lstIdxCol);

    // Read once after the checks, so the comparison, the script and the saved sources below work
    // on the same values.
    const TConstDef def = Definition();
    const QString prefix = SchemaPrefix(def.Schema);
    TConstChange change;
    if (IsNew()) {
        change.Script = BuildCreateScript();
    } else if (def == FShownDef && !FModifiedChkEnable) {
        // What is shown is the server's definition: there is nothing to send.
    } else if (FLoaded.ColumnLevel) {
        // An empty script here means that ColumnCheckScript has already told the user why, so the
        // method ends without the message about nothing having changed.
        change.Script = ColumnCheckScript(def.CheckClause);
        if (change.Script.isEmpty())
            return;
    } else if (Modified()) {
        // Modified() is asked before the enabled box alone, so a changed clause together with a
        // clicked box goes through the full replacement, whose def carries Enforced as well.
        TConstChangeContext context;
        context.DBVerEx = FDBVerEx;
        context.MariaDB = FMariaDB;
        // Other constraint types do not use these values, so the extra catalog queries are spared.
        // The interim name has at most 50 + 4 + 6 = 60 characters, within MySQL's limit of 64; a
        // random value of 0x2f gives the tail "_vlm00002f".
        if (FLoaded.Kind == ckForeign) {
            db::Connection& con = Owner()->dbsMain();
            context.OldIndexExists = TableHasIndex(con, FLoaded.Schema, FLoaded.Table, FLoaded.Name);
            context.NewColumnsIndexed = TableHasIndexOn(con, FLoaded.Schema, FLoaded.Table, def.FkColumns, FLoaded.Name);
            // Foreign key names are unique in a database: the interim name is the key's own with
            // a random tail, which the server checks.
            context.TempName = QStringLiteral("%1_vlm%2")
                                   .arg(FLoaded.Name.left(50))
                                   .arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16, QLatin1Char('0'));
        }
        change = BuildConstChangeScript(FLoaded, def, prefix, SchemaPrefix(def.RefSchema), context);
    } else {
        // Reached when the enabled box is the one thing touched, so the constraint can stay in
        // place. The script is empty where the server has no such statement, and the next step
        // reports that nothing changed.
        change.Script = BuildConstEnforceScript(def, prefix, FDBVerEx);
    }
    QStringList sql = change.Script;
    if (TrimWhite(sql.join(QLatin1Char('\n'))).isEmpty()) {
        MsgBox(QStringLiteral("変更箇所が見つかりませんでした。"), MB_ICONWARNING);
        // The reload takes back the change marks, so the compile command is disabled again. A
        // failed read has nothing to undo here, so its EAbort ends quietly.
        try {
            LoadDefinition();
        } catch (const EAbort&) {
        }
        return;
    }
    // If the preview is not confirmed, nothing has been sent and the edits stay in the window.
    if (!TfrmDDLPreview::ShowWindow(sql, def.Schema, def.Name))
        return;
    TfrmObject* owner = Owner();
    // A new constraint has no earlier source to save. For an existing one this must happen before
    // the script runs, while the server still has the old definition.
    if (!IsNew())
        owner->SaveBeforeSource(def.Schema, def.Name, otConstraint, def.Table);
    const bool ran = RunCompileScript(owner, sql, change.TwoSteps);
    // Done before ran is looked at, so the state after a failed or partly run script is saved too.
    owner->SaveAfterSource(def.Schema, def.Name, otConstraint, def.Table);
    // The form stays as it is after a failure, with its marks, so the user can correct the input
    // and send it again.
    if (!ran)
        return;
    // Must come before LoadDefinition, which would otherwise treat the constraint as new and not
    // read it from the server.
    SetIsNew(false);
    try {
        LoadDefinition();
    } catch (const EAbort&) {
    }
}

// Drops the constraint as it was loaded, so edits not yet sent have no influence on which one
// goes.
void TfrmConst::actDeleteExecute()
{
    if (!actDelete->isEnabled())
        return;
    QStringList drop = BuildConstDropScript(FLoaded, SchemaPrefix(FLoaded.Schema), FDBVerEx, FMariaDB);
    // A check that belongs to a column's definition cannot be dropped by name; the column is
    // rewritten without it. An empty script has already been explained to the user.
    if (FLoaded.ColumnLevel) {
        drop = ColumnCheckScript(QString());
        if (drop.isEmpty())
            return;
    }
    DropObjectAndClose(*this, FrameWidget(), [this, drop] {
        // Only the first entry is run: the script's closing ";" line separates statements in a
        // script and is not part of the SQL.
        Owner()->ExecuteSQL(drop.first());
        // The change mark of the enabled box went with the dropped key.
        FModifiedChkEnable = false;
    });
}

// Builds the MODIFY COLUMN statement for a check held in a column's definition; an empty Clause
// removes the check. When no statement can be built it tells the user and returns an empty list,
// so callers just stop.
QStringList TfrmConst::ColumnCheckScript(const QString& Clause)
{
    db::Connection& con = Owner()->dbsMain();
    // A statement of this kind takes no bound parameters, so the names are quoted into the text.
    // The result row holds the table name first and the CREATE TABLE text second, hence value(1)
    // below.
    const std::vector<QStringList> create = ReadWholeCatalogRows(
        con, QStringLiteral("show create table ") + QuoteIdentifier(FLoaded.Schema) + u'.' + QuoteIdentifier(FLoaded.Table));
    const QStringList script =
        create.empty() ? QStringList()
                       : BuildColumnCheckScript(FLoaded, SchemaPrefix(FLoaded.Schema), create.front().value(1), Clause,
                                                con.backslashEscapes());
    // %1 stands twice in the message, for the constraint and the column, because such a check has
    // the name of its column.
    if (script.isEmpty())
        MsgBox(QStringLiteral("CHECK 制約 %1 は列 %1 の定義の一部ですが、サーバーが示すテーブル %2 の定義に"
                              "その列の CHECK が見つからないため、変更も削除もできません。")
                   .arg(FLoaded.Name, FLoaded.Table),
               MB_ICONWARNING);
    return script;
}

// Asks only when there is something to lose, and both marks count, since a click on the enabled
// box does not set Modified().
void TfrmConst::Reload(QObject* /*Sender*/)
{
    if ((Modified() || FModifiedChkEnable)
        && MsgBox(QStringLiteral("全ての変更を取り消しますか？"), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    try {
        LoadDefinition();
    } catch (const EAbort&) {
    }
}

// Works without an owner as well; the caption then has an empty part after the "@".
void TfrmConst::ChangedIsNew()
{
    TfrmObject* owner = Owner();
    const QString sid = owner ? owner->SID() : QString();
    ShowObjectCaption(*this, QStringLiteral("CONSTRAINT"),
                      CaptionFor(cmbSchema->Name(), FTableName, txtName->Name(), sid), txtName->Name());
    pnlName->setEnabled(IsNew());
    // Qt disables the children with the panel, so the table, the type and the storage type it
    // holds are locked for an existing constraint, and the controls keep naming the one in
    // FLoaded.
    pnlObj->setEnabled(IsNew());
    UpdateActions();
}

// The key must be the same as in SaveWindowSize, or the saved layout would not be found again.
void TfrmConst::RestoreWindowSize()
{
    RestoreWindowLayout(QStringLiteral("CONST"));
}

void TfrmConst::SaveWindowSize()
{
    SaveWindowLayout(QStringLiteral("CONST"));
}
