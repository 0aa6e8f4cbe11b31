#include "editors/index/findex.h"

#include "connections/fddlpreview.h"
#include "connections/fobject.h"
#include "connections/objectwindows.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/typedname.h"
#include "core/vlconst.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vlregistry.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "editors/common/catalogrows.h"
#include "editors/common/objectwindow.h"
#include "editors/common/replacedefinition.h"
#include "editors/common/servertext.h"
#include "sqlexec/fmemoframe.h"
#include "ui/findnext.h"
#include "ui/fprint.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int C_COLUMN_ROLE = Qt::UserRole;
constexpr int C_SUBPART_ROLE = Qt::UserRole + 1;

QLabel* Label(const QString& Text, QWidget* Parent)
{
    return new QLabel(Text, Parent);
}

bool ContainsColumn(const QListWidget* List, const QString& Column)
{
    for (int i = 0; i < List->count(); ++i)
        if (List->item(i)->data(C_COLUMN_ROLE).toString() == Column)
            return true;
    return false;
}

const QStringList C_TEXT_TYPES = {QStringLiteral("CHAR"), QStringLiteral("VARCHAR"), QStringLiteral("TEXT")};
const QStringList C_SPATIAL_TYPES = {QStringLiteral("GEOMETRY"),        QStringLiteral("POINT"),
                                     QStringLiteral("LINESTRING"),      QStringLiteral("POLYGON"),
                                     QStringLiteral("MULTIPOINT"),      QStringLiteral("MULTILINESTRING"),
                                     QStringLiteral("MULTIPOLYGON"),    QStringLiteral("GEOMETRYCOLLECTION")};

}  // namespace

QString TfrmIndex::CaptionFor(const QString& Database, const QString& TableName, const QString& ObjectName,
                              const QString& SID)
{
    return QStringLiteral("INDEX - ") + Database + QLatin1Char('.') + TableName + QLatin1Char('.') + ObjectName
           + QStringLiteral(" @ ") + SID;
}

TfrmIndex* TfrmIndex::Create(TfrmObject& AOwner, const QString& Database, const QString& ObjectName,
                             TOpenMode OpenMode, const QString& TableName)
{
    return OpenObjectWindow<TfrmIndex>(
        CaptionFor(Database, TableName, ObjectName, AOwner.SID()),
        [&] { return new TfrmIndex(AOwner, Database, ObjectName, OpenMode, TableName); },
        [&](TfrmIndex& Form) {
            Form.SetIsNew(ObjectName.isEmpty());
            Form.pagObjectChange();
        });
}

void TfrmIndex::GetScript(TfrmObject& AOwner, const QString& Schema, const QString& ObjectName, QIODevice& Stream,
                          const QString& TableName, const QString& CopySchema, const QString& CopyTable)
{
    // The catalog read and the builder of the window's source tab, on the definition as the
    // window would hold it: a window per index would cost far more than both. A bare form
    // gives the text mode's schema prefix.
    TvlForm text(&AOwner);
    text.SourceMode = smText;
    const TIndexServer server = ServerOf(AOwner);
    const std::optional<TIndexDef> read = ReadIndexDefinition(AOwner.dbsMain(), Schema, TableName, ObjectName, server);
    if (!read)
        return;
    TIndexDef def = IndexDefinitionAsEdited(*read, server);
    const bool copy = !CopySchema.isEmpty() && !CopyTable.isEmpty();
    if (copy) {
        def.Schema = CopySchema;
        def.Table = CopyTable;
    }
    QStringList lines = BuildIndexCreateScript(def, text.SchemaPrefix(copy ? CopySchema : Schema), server);
    RemoveEmptyLines(lines);
    WriteScriptText(Stream, lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

TIndexServer TfrmIndex::ServerOf(TfrmObject& AOwner)
{
    TIndexServer server{AOwner.DBVer(), AOwner.DBVerEx(), AOwner.IsTiDB(),
                        !AOwner.dbsMain().isOpen() || AOwner.dbsMain().backslashEscapes(),
                        IndexVisibilityOf(AOwner) == TIndexVisibility::Ignored};
    if (ServesAsMariaDB(AOwner)) {
        const int mariaDB = ParseDBVersion(AOwner.dbsMain().serverVersion()).DBVerEx;
        server.DescIndexes = mariaDB >= 100800;
        server.LongUniqueHash = mariaDB >= 100400;
    }
    return server;
}

std::shared_ptr<void> TfrmIndex::PrepareScripts(TfrmObject& AOwner, const QList<TObjectScriptArgs>& Objects)
{
    // Two catalog queries an index: a run over thousands of indexes reads them once a schema.
    // A table's script passes one index without a name for each of its schemas.
    const QStringList schemas = SchemasWithSeveral(Objects);
    if (schemas.isEmpty())
        return nullptr;
    const TIndexQueries q = IndexDefinitionQueries(ServerOf(AOwner));
    const QStringList keys{QStringLiteral("table_name"), QStringLiteral("index_name")};
    return std::make_shared<TCatalogPrefetch>(AOwner.dbsMain(), QList<TCatalogQuery>{{q.Head, keys}, {q.Parts, keys}},
                                              schemas);
}

void TfrmIndex::Register()
{
    TObjectWindowClass cls;
    cls.Create = [](TfrmObject& Owner, const TObjectWindowArgs& Args) -> QWidget* {
        return TfrmIndex::Create(Owner, Args.Database, Args.ObjectName, Args.OpenMode, Args.TableName);
    };
    cls.GetScript = [](TfrmObject& Owner, const TObjectScriptArgs& Args, QIODevice& Stream) {
        TfrmIndex::GetScript(Owner, Args.Database, Args.ObjectName, Stream, Args.TableName, Args.NewDatabase,
                             Args.NewObjectName);
    };
    RegisterObjectWindowClass(QStringLiteral("TfrmIndex"), cls);
    RegisterObjectScriptPreparer(QStringLiteral("TfrmIndex"), &TfrmIndex::PrepareScripts);
}

TfrmIndex::TfrmIndex(TfrmObject& AOwner, const QString& Database, const QString& ObjectName, TOpenMode OpenMode,
                     const QString& TableName)
    : TvlObjectForm(&AOwner)
{
    CreateTaskButton();
    SetObjType(otIndex);
    BuildForm();
    BuildActions();
    FLoading = true;
    cmbSchema->SetName(Database);
    cmbTableName->SetName(TableName);
    txtName->setProperty("lowerInput", ObjectName == ObjectName.toLower());
    txtName->SetName(ObjectName);
    PrepareQueries();
    SelectPage(OpenMode == omSource ? tabSource : tabDefine);
    FTableName = TableName;
    BuildTypeList();
    chkUnique->setChecked(false);
    const bool marked = FServer.VisibilityForm() != TIndexVisibility::None;
    chkVisibility->setChecked(marked);
    chkVisibility->setVisible(marked);
    cmbTableOwner->SetName(Database);
    FLoading = false;
}

void TfrmIndex::BuildForm()
{
    setWindowTitle(QStringLiteral("INDEX - 新規"));
    resize(640, 480);
    QVBoxLayout* root = BuildHead();
    pnlName->setEnabled(false);
    txtName->setMinimumWidth(160);
    AddNameField(QStringLiteral("名前"), txtName);
    pnlDB = Named(new QWidget(pnlName), "pnlDB");
    pnlDB->setEnabled(false);
    auto* dbLay = new QHBoxLayout(pnlDB);
    dbLay->setContentsMargins(0, 0, 0, 0);
    dbLay->addWidget(Label(QStringLiteral("データベース"), pnlDB));
    cmbSchema = Named(new TvlNameCombo(pnlDB), "cmbSchema");
    cmbSchema->setEditable(true);
    cmbSchema->setMinimumWidth(140);
    dbLay->addWidget(cmbSchema);
    AddNameField(QString(), pnlDB);
    BuildPages(root);
    tabDefine = Named(new QWidget, "tabDefine");
    auto* def = new QVBoxLayout(tabDefine);
    auto* body = Named(new QWidget(tabDefine), "pnlBody1");
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(Label(QStringLiteral("テーブル"), body), 0, 0);
    cmbTableOwner = Named(new TvlNameCombo(body), "cmbTableOwner");
    cmbTableOwner->setEditable(true);
    // Room for a schema name, as the trigger window gives its schema box.
    cmbTableOwner->setMinimumWidth(160);
    grid->addWidget(cmbTableOwner, 0, 1);
    cmbTableName = Named(new TvlNameCombo(body), "cmbTableName");
    cmbTableName->setEditable(true);
    grid->addWidget(cmbTableName, 0, 2);
    grid->addWidget(Label(QStringLiteral("タイプ"), body), 1, 0);
    cmbIndexType = Named(new TvlComboBox(body), "cmbIndexType");
    grid->addWidget(cmbIndexType, 1, 1);
    auto* checks = new QHBoxLayout;
    chkUnique = Named(new QCheckBox(QStringLiteral("重複不可"), body), "chkUnique");
    chkVisibility = Named(new QCheckBox(QStringLiteral("可視"), body), "chkVisibility");
    chkVisibility->setChecked(true);
    checks->addWidget(chkUnique);
    checks->addWidget(chkVisibility);
    checks->addStretch();
    grid->addLayout(checks, 1, 2);
    grid->addWidget(Label(QStringLiteral("コメント"), body), 2, 0);
    txtComment = Named(new TvlStrEdit(body), "txtComment");
    grid->addWidget(txtComment, 2, 1, 1, 2);
    auto* box = new QGroupBox(QStringLiteral("ストレージタイプ"), body);
    rdoTreeHash = Named(static_cast<QWidget*>(box), "rdoTreeHash");
    auto* boxLay = new QHBoxLayout(box);
    FTreeHash = new QButtonGroup(box);
    auto* btree = Named(new QRadioButton(QStringLiteral("BTREE"), box), "rdoBTREE");
    auto* hash = Named(new QRadioButton(QStringLiteral("HASH"), box), "rdoHASH");
    FTreeHash->addButton(btree, 0);
    FTreeHash->addButton(hash, 1);
    btree->setChecked(true);
    boxLay->addWidget(btree);
    boxLay->addWidget(hash);
    grid->addWidget(box, 0, 3, 3, 1);
    grid->setColumnStretch(2, 1);
    def->addWidget(body);

    pagIndexType = Named(new QStackedWidget(tabDefine), "pagIndexType");
    tabNormal = Named(new QWidget, "tabNormal");
    auto* normal = new QGridLayout(tabNormal);
    normal->setContentsMargins(0, 0, 0, 0);
    auto* findRow = new QHBoxLayout;
    findRow->addWidget(Label(QStringLiteral("テーブルの列"), tabNormal));
    txtTFind = Named(new TvlStrEdit(tabNormal), "txtTFind");
    findRow->addWidget(txtTFind, 1);
    btnTFind = Named(new QToolButton(tabNormal), "btnTFind");
    btnTFind->setToolTip(QStringLiteral("テーブルの列項目を検索"));
    btnTFind->setIcon(ImageIcon(24));
    findRow->addWidget(btnTFind);
    normal->addLayout(findRow, 0, 0);
    lblIdxCol = Named(new QLabel(QStringLiteral("インデックスの列"), tabNormal), "lblIdxCol");
    normal->addWidget(lblIdxCol, 0, 2);
    lstTabCol = Named(new QListWidget(tabNormal), "lstTabCol");
    lstTabCol->setItemDelegate(new TvlNameDelegate(lstTabCol));
    lstTabCol->setSelectionMode(QAbstractItemView::ExtendedSelection);
    normal->addWidget(lstTabCol, 1, 0);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    btnIns = Named(new QToolButton(tabNormal), "btnIns");
    btnIns->setToolTip(QStringLiteral("追加"));
    btnIns->setIcon(ImageIcon(33));
    btnDel = Named(new QToolButton(tabNormal), "btnDel");
    btnDel->setToolTip(QStringLiteral("削除"));
    btnDel->setIcon(ImageIcon(34));
    // The icon set has no picture for these two images: an arrow shows the way a column moves.
    if (btnIns->icon().isNull())
        btnIns->setText(QStringLiteral("＞"));
    if (btnDel->icon().isNull())
        btnDel->setText(QStringLiteral("＜"));
    buttons->addWidget(btnIns);
    buttons->addWidget(btnDel);
    buttons->addStretch();
    normal->addLayout(buttons, 1, 1);
    lstIdxColCheck = Named(new QListWidget(tabNormal), "lstIdxColCheck");
    lstIdxColCheck->setItemDelegate(new TvlNameDelegate(lstIdxColCheck));
    lstIdxColCheck->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstIdxCol = Named(new QListWidget(tabNormal), "lstIdxCol");
    lstIdxCol->setItemDelegate(new TvlNameDelegate(lstIdxCol));
    lstIdxCol->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstIdxCol->hide();
    normal->addWidget(lstIdxColCheck, 1, 2);
    normal->addWidget(lstIdxCol, 1, 2);
    pagIndexType->addWidget(tabNormal);
    tabFunc = Named(new QWidget, "tabFunc");
    auto* func = new QVBoxLayout(tabFunc);
    func->setContentsMargins(0, 0, 0, 0);
    fraFuncMemo = Named(new TfraMemo(tabFunc), "fraFuncMemo");
    func->addWidget(fraFuncMemo);
    pagIndexType->addWidget(tabFunc);
    tabSpatial = Named(new QWidget, "tabSpatial");
    auto* spatial = new QHBoxLayout(tabSpatial);
    spatial->addWidget(Label(QStringLiteral("カラム"), tabSpatial));
    cmbSpatialCol = Named(new TvlComboBox(tabSpatial), "cmbSpatialCol");
    cmbSpatialCol->setMinimumWidth(200);
    spatial->addWidget(cmbSpatialCol);
    spatial->addStretch();
    pagIndexType->addWidget(tabSpatial);
    def->addWidget(pagIndexType, 1);

    tabSource = Named(new QWidget, "tabSource");
    auto* src = new QVBoxLayout(tabSource);
    src->setContentsMargins(0, 0, 0, 0);
    fraSourceMemo = Named(new TfraMemo(tabSource), "fraSourceMemo");
    src->addWidget(fraSourceMemo);
    pagObject->addTab(tabDefine, QStringLiteral("定義情報"));
    pagObject->addTab(tabSource, QStringLiteral("ソース"));

    connect(cmbIndexType, &QComboBox::activated, this, [this] { CatchAndShow([this] { cmbIndexTypeSelect(true); }); });
    connect(FTreeHash, &QButtonGroup::idClicked, this, [this] { CatchAndShow([this] { cmbIndexTypeSelect(false); }); });
    const auto tableExit = [this] { CatchAndShow([this] { cmbTableNameExit(); }); };
    connect(cmbTableName, &QComboBox::activated, this, tableExit);
    connect(cmbTableName->lineEdit(), &QLineEdit::editingFinished, this, tableExit);
    connect(cmbTableOwner, &QComboBox::activated, this, [this] {
        CatchAndShow([this] {
            const QString schema = cmbTableOwner->Name();
            if (schema != FColSchema && !schema.isEmpty() && cmbTableName->Name().isEmpty()) {
                LoadTableColumns(false);
                cmbSchema->SetName(schema);
            }
            if (TfrmObject* owner = Owner()) {
                QStringList tables;
                owner->GetObject(tables, schema, QStringLiteral("TABLE"), QString());
                cmbTableName->SetNames(tables);
            }
        });
    });
    connect(btnIns, &QToolButton::clicked, this, &TfrmIndex::btnInsClick);
    connect(btnDel, &QToolButton::clicked, this, &TfrmIndex::btnDelClick);
    connect(lstTabCol, &QListWidget::itemDoubleClicked, this, &TfrmIndex::btnInsClick);
    connect(lstIdxCol, &QListWidget::itemDoubleClicked, this, &TfrmIndex::btnDelClick);
    connect(lstIdxColCheck, &QListWidget::itemChanged, this, [this] {
        if (!FLoading)
            OnChange();
    });
    connect(btnTFind, &QToolButton::clicked, this, [this] { FindNextInListBox(txtTFind, lstTabCol); });
    connect(txtTFind, &QLineEdit::returnPressed, this, [this] { FindNextInListBox(txtTFind, lstTabCol); });
    for (QListWidget* list : {lstTabCol, lstIdxCol, lstIdxColCheck})
        list->installEventFilter(this);
    connect(txtName, &QLineEdit::textEdited, this, [this] {
        const QString name = txtName->Name();
        if (txtName->property("lowerInput").toBool() && name != name.toLower() && !UseUpperName())
            txtName->SetName(name.toLower());
        OnChange();
    });
    connect(txtComment, &QLineEdit::textEdited, this, &TfrmIndex::OnChange);
    for (QCheckBox* c : {chkUnique, chkVisibility})
        connect(c, &QCheckBox::toggled, this, &TfrmIndex::OnChange);
    // Where a unique key may be a hash of its parts on any engine, the storage choice follows.
    connect(chkUnique, &QCheckBox::toggled, this, [this] {
        if (!FLoading && SelectedIndexType() == ikNormal)
            CatchAndShow([this] { cmbIndexTypeSelect(false); });
    });
    connect(cmbSpatialCol, &QComboBox::currentTextChanged, this, &TfrmIndex::OnChange);
    connect(fraFuncMemo->Editor(), &QsciScintilla::textChanged, this, &TfrmIndex::OnChange);
    connect(fraSourceMemo->Editor(), &QsciScintilla::textChanged, this, &TfrmIndex::OnChange);
}

bool TfrmIndex::eventFilter(QObject* Watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (Watched == lstTabCol && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            btnInsClick();
            return true;
        }
        if ((Watched == lstIdxCol || Watched == lstIdxColCheck) && key == Qt::Key_Delete) {
            btnDelClick();
            return true;
        }
    }
    return TvlObjectForm::eventFilter(Watched, e);
}

void TfrmIndex::BuildActions()
{
    BuildCommands(QStringLiteral("INDEX(&O)"));
    VL_ACTION(this, actOutput, QStringLiteral("出力(&P)"), QStringLiteral("オブジェクトの情報を外部に出力します。"), 37);
    VL_ACTION(this, actPrint, QStringLiteral("印刷(&P)"), QStringLiteral("印刷|オブジェクトの情報を印刷します。"), 99);
    VL_ACTION(this, actSave, QStringLiteral("ファイル保存(&S)"),
              QStringLiteral("ファイル保存|オブジェクトの情報をファイルに保存します。"), 19);
    popOutput = Named(new QMenu(this), "popOutput");
    popOutput->addAction(actPrint);
    popOutput->addAction(actSave);
    actOutput->setMenu(popOutput);
    ShowCommands({actCompile, actOutput, actDelete, actRefresh, actExit});
    if (auto* b = qobject_cast<QToolButton*>(tolCmd->widgetForAction(actOutput)))
        b->setPopupMode(QToolButton::InstantPopup);
    addActions({actPrint, actSave});
    mnuObject->addSeparator();
    mnuObject->addAction(actPrint);
    mnuObject->addAction(actSave);

    connect(actPrint, &QAction::triggered, this, [this] { CatchAndShow([this] { actPrintExecute(); }); });
    connect(actSave, &QAction::triggered, this, [this] { CatchAndShow([this] { actSaveExecute(); }); });
    UpdateActions();
}

void TfrmIndex::UpdateActions()
{
    if (!actCompile)
        return;
    actCompile->setEnabled(Modified() || pagObject->currentWidget() == tabSource);
    actDelete->setEnabled(!IsNew());
    const bool output = !IsNew() && !Modified();
    actOutput->setEnabled(output);
    actPrint->setEnabled(output);
    actSave->setEnabled(output);
    actRefresh->setEnabled(true);
}

void TfrmIndex::PrepareQueries()
{
    if (TfrmObject* owner = Owner())
        FServer = ServerOf(*owner);
}

void TfrmIndex::BuildTypeList()
{
    const QSignalBlocker block(cmbIndexType);
    cmbIndexType->clear();
    cmbIndexType->addItem(QStringLiteral("通常索引"), int(ikNormal));
    if (!FServer.TiDB) {
        if (FServer.DBVer > 799)
            cmbIndexType->addItem(QStringLiteral("関数索引"), int(ikFunctional));
        cmbIndexType->addItem(QStringLiteral("全文索引"), int(ikFulltext));
        cmbIndexType->addItem(QStringLiteral("空間索引"), int(ikSpatial));
    }
    cmbIndexType->setCurrentIndex(0);
}

int TfrmIndex::SelectedIndexType() const
{
    return cmbIndexType->currentIndex() < 0 ? 0 : cmbIndexType->currentData().toInt();
}

bool TfrmIndex::PlainListCase() const
{
    return FTreeHash->checkedId() == 1 || !FServer.DescParts();
}

QListWidget* TfrmIndex::IndexList() const
{
    switch (SelectedIndexType()) {
    case ikNormal: return PlainListCase() ? lstIdxCol : lstIdxColCheck;
    case ikFulltext: return lstIdxCol;
    default: return nullptr;
    }
}

void TfrmIndex::AddPart(QListWidget* List, const TIndexPart& Part)
{
    auto* item = new QListWidgetItem(
        Part.SubPart > 0 ? Part.Column + QLatin1Char('(') + QString::number(Part.SubPart) + QLatin1Char(')') : Part.Column);
    item->setData(C_COLUMN_ROLE, Part.Column);
    item->setData(C_SUBPART_ROLE, Part.SubPart);
    if (List == lstIdxColCheck) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Part.Desc ? Qt::Checked : Qt::Unchecked);
    }
    List->addItem(item);
}

void TfrmIndex::LoadTableColumns(bool KeepIndexColumns)
{
    TfrmObject* owner = Owner();
    const QString schema = cmbSchema->Name();
    const QString table = cmbTableName->Name();
    lstTabCol->clear();
    FColSchema = schema;
    FColTable = table;
    if (owner && !table.isEmpty()) {
        const bool fulltext = SelectedIndexType() == ikFulltext;
        for (const QStringList& r : ReadCatalogRows(owner->dbsMain(),
                                             QStringLiteral("select column_name, data_type from information_schema.columns "
                                                            "where table_schema = :TABLE_SCHEMA and table_name = "
                                                            ":TABLE_NAME order by ordinal_position"),
                                             {schema, table})) {
            if (fulltext && !C_TEXT_TYPES.contains(r.value(1).toUpper()))
                continue;
            auto* item = new QListWidgetItem(r.value(0), lstTabCol);
            item->setData(C_COLUMN_ROLE, r.value(0));
            if (C_SPATIAL_TYPES.contains(r.value(1).toUpper()) && cmbSpatialCol->findText(r.value(0)) < 0)
                cmbSpatialCol->addItem(r.value(0));
        }
    }
    if (!KeepIndexColumns) {
        const QSignalBlocker b1(lstIdxCol);
        const QSignalBlocker b2(lstIdxColCheck);
        lstIdxCol->clear();
        lstIdxColCheck->clear();
    }
}

void TfrmIndex::UpdateStorageTypeChoice()
{
    // Only a normal index has a storage type, and only the table's engine decides which: on
    // MariaDB (read as 5.7) as from 8.0.
    TfrmObject* owner = Owner();
    QString engine;
    if (owner && !FServer.TiDB && SelectedIndexType() == ikNormal) {
        const std::vector<QStringList> rows = ReadCatalogRows(
            owner->dbsMain(),
            QStringLiteral("select engine from information_schema.tables where table_schema = :table_schema and "
                           "table_name = :table_name"),
            {cmbTableOwner->Name(), cmbTableName->Name()});
        if (!rows.empty())
            engine = rows[0].value(0);
    }
    const TIndexStorage storage =
        IndexStorageFor(engine, FServer.TiDB, FServer.LongUniqueHash && chkUnique->isChecked());
    if (storage != TIndexStorage::Either)
        FTreeHash->button(storage == TIndexStorage::HashOnly ? 1 : 0)->setChecked(true);
    rdoTreeHash->setEnabled(storage == TIndexStorage::Either && SelectedIndexType() == ikNormal);
}

void TfrmIndex::cmbTableNameExit()
{
    const QString table = cmbTableName->Name();
    if (table == FColTable || cmbTableOwner->Name().isEmpty() || table.isEmpty())
        return;
    LoadTableColumns(false);
    UpdateStorageTypeChoice();
}

void TfrmIndex::cmbIndexTypeSelect(bool BySender)
{
    setUpdatesEnabled(false);
    struct Unlock {
        QWidget* w;
        ~Unlock() { w->setUpdatesEnabled(true); }
    } unlock{this};
    const int type = SelectedIndexType();
    switch (type) {
    case ikNormal:
    case ikFulltext: {
        pagIndexType->setCurrentWidget(tabNormal);
        LoadTableColumns(!BySender);
        // The storage type the table allows decides the list: ask it first.
        UpdateStorageTypeChoice();
        const bool plain = type == ikFulltext || PlainListCase();
        lblIdxCol->setText(plain ? QStringLiteral("インデックスの列")
                                 : QStringLiteral("インデックスの列(降順指定の場合はチェック)"));
        lstIdxCol->setVisible(plain);
        lstIdxColCheck->setVisible(!plain);
        // A change of the storage type keeps the key parts: they move to the list now in use.
        QListWidget* to = plain ? lstIdxCol : lstIdxColCheck;
        QListWidget* from = plain ? lstIdxColCheck : lstIdxCol;
        if (!BySender && to->count() == 0 && from->count() > 0) {
            const QSignalBlocker b1(from);
            const QSignalBlocker b2(to);
            for (int i = 0; i < from->count(); ++i) {
                const QListWidgetItem* item = from->item(i);
                AddPart(to, {item->data(C_COLUMN_ROLE).toString(), item->data(C_SUBPART_ROLE).toInt(),
                             item->checkState() == Qt::Checked});
            }
            from->clear();
        }
        break;
    }
    case ikFunctional:
        pagIndexType->setCurrentWidget(tabFunc);
        fraFuncMemo->ShowData();
        rdoTreeHash->setEnabled(false);
        break;
    case ikSpatial:
        pagIndexType->setCurrentWidget(tabSpatial);
        rdoTreeHash->setEnabled(false);
        break;
    }
    chkUnique->setEnabled(type != ikFulltext && type != ikSpatial);
    SetModified(true);
    UpdateActions();
}

void TfrmIndex::OnChange()
{
    if (FLoading)
        return;
    SetModified(true);
    UpdateActions();
}

void TfrmIndex::btnInsClick()
{
    const int type = SelectedIndexType();
    QListWidget* target = IndexList();
    if (!target || (type != ikNormal && type != ikFulltext))
        return;
    for (int i = 0; i < lstTabCol->count(); ++i) {
        QListWidgetItem* item = lstTabCol->item(i);
        if (!item->isSelected() || ContainsColumn(target, item->text()))
            continue;
        AddPart(target, {item->text(), 0, false});
        OnChange();
    }
}

void TfrmIndex::btnDelClick()
{
    QListWidget* list = IndexList();
    if (!list)
        return;
    for (int i = list->count() - 1; i >= 0; --i) {
        if (list->item(i)->isSelected()) {
            delete list->takeItem(i);
            OnChange();
        }
    }
}

void TfrmIndex::LoadDefinition()
{
    TWaitCursor cursor;
    FLoading = true;
    struct Done {
        TfrmIndex* t;
        ~Done()
        {
            t->FLoading = false;
            t->SetModified(false);
            t->UpdateActions();
        }
    } done{this};
    TfrmObject* owner = Owner();
    if (IsNew()) {
        FLoading = false;
        cmbTableNameExit();
        FLoading = true;
    } else {
        std::optional<TIndexDef> def;
        if (owner)
            def = ReadIndexDefinition(owner->dbsMain(), cmbSchema->Name(), cmbTableName->Name(),
                                      txtName->Name(), FServer);
        if (!def) {
            if (SourceMode == smShow)
                ShowDefinitionUnread(QStringLiteral("テーブルに対するいずれかの権限: SELECT など"));
            throw EAbort();
        }
        FLoaded = *def;
        BuildTypeList();
        cmbIndexType->setCurrentIndex(std::max(0, cmbIndexType->findData(int(def->Kind))));
        chkUnique->setChecked(def->Unique);
        cmbTableOwner->SetName(def->Schema);
        FTreeHash->button(def->Hash ? 1 : 0)->setChecked(true);
        const bool marked = FServer.VisibilityForm() != TIndexVisibility::None;
        chkVisibility->setChecked(marked && def->Visible);
        chkVisibility->setVisible(marked);
        txtComment->setText(def->Comment);
        cmbSpatialCol->clear();
        LoadTableColumns(false);
        fraFuncMemo->Editor()->setText(def->Expressions.join(QStringLiteral("\n")));
        if (def->Kind == ikSpatial) {
            if (!def->Parts.empty())
                cmbSpatialCol->setCurrentText(def->Parts.front().Column);
        } else if (QListWidget* list = IndexList()) {
            for (const TIndexPart& p : def->Parts)
                AddPart(list, p);
        }
        cmbIndexTypeSelect(false);
    }
    cmbIndexType->Save();
    cmbTableOwner->Save();
    cmbTableName->Save();
    txtComment->Save();
    fraSourceMemo->Editor()->clear();
    if (!IsNew() && (pagObject->currentWidget() == tabSource || SourceMode == smText)) {
        fraSourceMemo->Editor()->setText(BuildCreateScript().join(QStringLiteral("\n")));
        fraSourceMemo->Editor()->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        fraSourceMemo->Editor()->setCursorPosition(0, 0);
    }
    FShownText = fraSourceMemo->Editor()->text();
    FShownDef = Definition();
}

TIndexDef TfrmIndex::Definition() const
{
    TIndexDef d;
    d.Schema = cmbSchema->Name();
    d.Table = cmbTableName->Name();
    d.Name = txtName->Name();
    d.Kind = TIndexKind(SelectedIndexType());
    d.Unique = chkUnique->isChecked() && (d.Kind == ikNormal || d.Kind == ikFunctional);
    d.Hash = d.Kind == ikNormal && FTreeHash->checkedId() == 1;
    d.Visible = chkVisibility->isChecked();
    d.Comment = txtComment->text();
    // What the controls do not hold stays as the server showed it: the storage type written
    // where it was (or where it changes), the options the catalog lacks while the kind stays.
    if (!IsNew()) {
        d.WriteStorage = FLoaded.WriteStorage || d.Hash != FLoaded.Hash;
        if (d.Kind == FLoaded.Kind) {
            d.KeyBlockSize = FLoaded.KeyBlockSize;
            d.OtherOptions = FLoaded.OtherOptions;
        }
    }
    if (d.Kind == ikFunctional) {
        d.Expressions = fraFuncMemo->Editor()->text().split(QLatin1Char('\n'));
        for (QString& line : d.Expressions)
            line.remove(QLatin1Char('\r'));
    } else if (d.Kind == ikSpatial) {
        if (!cmbSpatialCol->currentText().isEmpty())
            d.Parts.push_back({cmbSpatialCol->currentText(), 0, false});
    } else if (QListWidget* list = IndexList()) {
        for (int i = 0; i < list->count(); ++i) {
            const QListWidgetItem* item = list->item(i);
            d.Parts.push_back({item->data(C_COLUMN_ROLE).toString(), item->data(C_SUBPART_ROLE).toInt(),
                               list == lstIdxColCheck && item->checkState() == Qt::Checked});
        }
    }
    return d;
}

QStringList TfrmIndex::BuildCreateScript() const
{
    TWaitCursor cursor;
    return BuildIndexCreateScript(Definition(), SchemaPrefix(cmbSchema->Name()), FServer);
}

QStringList TfrmIndex::BuildDropScript() const
{
    return BuildIndexDropScript(Definition(), SchemaPrefix(cmbSchema->Name()));
}

bool TfrmIndex::NeedsCreateScript() const
{
    return IsNew() || SourceMode == smText || pagObject->currentWidget() == tabSource
           || (pagObject->currentWidget() == tabDefine && Modified());
}

void TfrmIndex::pagObjectChange()
{
    LoadDefinition();
    if (pagObject->currentWidget() == tabSource)
        fraSourceMemo->ShowData();
    UpdateActions();
}

void TfrmIndex::Compile(QObject* /*Sender*/)
{
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    const auto fail = [](const QString& Text, QWidget* Control) {
        MsgBox(Text, MB_ICONWARNING);
        Control->setFocus();
    };
    if (IsNew() && !ConfirmTypedNameIn(QStringLiteral("インデックス名"), txtName))
        return;
    if (TrimWhite(txtName->Name()).isEmpty())
        return fail(QStringLiteral("名前を入力して下さい。"), txtName);
    if (TrimWhite(cmbSchema->Name()).isEmpty())
        return fail(QStringLiteral("データベース名を入力して下さい。"), cmbSchema);
    const bool onDefine = pagObject->currentWidget() == tabDefine;
    if (onDefine) {
        if (TrimWhite(cmbTableName->Name()).isEmpty())
            return fail(QStringLiteral("テーブル名を入力して下さい。"), cmbTableName);
        const int type = SelectedIndexType();
        if ((type == ikNormal || type == ikFulltext) && IndexList()->count() == 0)
            return fail(QStringLiteral("インデックス列を指定して下さい。"), IndexList());
        if (type == ikSpatial && cmbSpatialCol->currentText().isEmpty())
            return fail(QStringLiteral("インデックス列を指定して下さい。"), cmbSpatialCol);
        if (type == ikFunctional && TrimWhite(fraFuncMemo->Editor()->text()).isEmpty())
            return fail(QStringLiteral("式列を指定して下さい。"), fraFuncMemo->Editor());
    }
    // What is shown is the server's definition: unchanged, there is nothing to send.
    const bool unchanged = !IsNew()
                           && (onDefine ? Definition() == FShownDef : fraSourceMemo->Editor()->text() == FShownText);
    QStringList sql;
    const QString prefix = SchemaPrefix(cmbSchema->Name());
    PrepareQueries();  // the session's sql_mode as it is now decides the quoting
    if (NeedsCreateScript() && !unchanged) {
        if (onDefine) {
            // One ALTER TABLE: an add the server refuses leaves the old index in place.
            sql = IsNew() ? BuildCreateScript() : BuildIndexChangeScript(FLoaded, Definition(), prefix, FServer);
        } else {
            // A text that creates this index again replaces it in one ALTER TABLE: one the
            // server refuses leaves the old index. Any other text runs as written.
            db::Connection& con = Owner()->dbsMain();
            const db::detail::LexOptions options = SessionLexOptions(con);
            QString current;
            {
                db::DataSet& ds = Owner()->OpenSQL(QStringLiteral("select database()"));
                current = ds.isEmpty() || ds.isNull(0, 0) ? QString() : ds.value(0, 0).toString();
                Owner()->CloseSQL();
            }
            for (const QString& statement : TextStatements(fraSourceMemo->Editor()->text(), options)) {
                const std::optional<QString> alter =
                    IsNew() ? std::nullopt
                            : IndexCreateAsAlter(statement, FLoaded.Schema, FLoaded.Table, FLoaded.Name, current, options);
                sql << alter.value_or(statement) << QStringLiteral(";");
            }
        }
    }
    if (TrimWhite(sql.join(QLatin1Char('\n'))).isEmpty()) {
        MsgBox(QStringLiteral("変更箇所が見つかりませんでした。"), MB_ICONWARNING);
        SetIsNew(false);
        pagObjectChange();
        return;
    }
    if (!TfrmDDLPreview::ShowWindow(sql, cmbSchema->Name(), txtName->Name()))
        return;
    TfrmObject* owner = Owner();
    const QString schema = cmbSchema->Name();
    const QString name = txtName->Name();
    const QString table = cmbTableName->Name();
    if (!IsNew())
        owner->SaveBeforeSource(schema, name, otIndex, table);
    const bool ran = RunCompileScript(owner, sql);
    owner->SaveAfterSource(schema, name, otIndex, table);
    if (!ran)
        return;
    SetIsNew(false);
    try {
        pagObjectChange();
    } catch (const EAbort&) {
    }
}

void TfrmIndex::actDeleteExecute()
{
    if (!actDelete->isEnabled())
        return;
    DropObjectAndClose(*this, FrameWidget(), [this] {
        Owner()->ExecuteSQL(BuildIndexDropScript(FLoaded, SchemaPrefix(cmbSchema->Name())), false);
    });
}

void TfrmIndex::Reload(QObject* /*Sender*/)
{
    if (Modified() && MsgBox(QStringLiteral("全ての変更を取り消しますか？"), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    try {
        pagObjectChange();
    } catch (const EAbort&) {
    }
}

void TfrmIndex::actPrintExecute()
{
    const QString title = cmbSchema->Name() + QLatin1Char('.') + txtName->Name();
    TfrmPrint::ShowWindow(title, [this, title] {
        TfrmPrint::BeginPrint();
        struct End {
            ~End() { TfrmPrint::EndPrint(); }
        } end;
        TfrmPrint::PrintSource(title, BuildCreateScript(), true);
    });
}

void TfrmIndex::actSaveExecute()
{
    QString file = QFileDialog::getSaveFileName(
        this, QStringLiteral("名前を付けて保存"),
        G_Option.FileDir + QLatin1Char('/') + cmbSchema->Name() + QLatin1Char('.') + txtName->Name()
            + QStringLiteral(".sql"),
        QStringLiteral("SQLファイル(*.sql);;すべてのファイル(*.*)"));
    if (file.isEmpty())
        return;
    if (!HasKnownFileExtension(file))
        file += QStringLiteral(".sql");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error(out.errorString().toStdString());
    out.write(GetTextEncoding().Encode(BuildCreateScript().join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    out.close();
    MsgBox(QStringLiteral("スクリプトが出力されました。"), MB_ICONINFORMATION);
    G_Option.FileDir = QFileInfo(file).absolutePath();
}

void TfrmIndex::ChangedIsNew()
{
    TfrmObject* owner = Owner();
    const QString sid = owner ? owner->SID() : QString();
    ShowObjectCaption(*this, QStringLiteral("INDEX"),
                      CaptionFor(cmbSchema->Name(), cmbTableName->Name(), txtName->Name(), sid),
                      txtName->Name());
    pnlName->setEnabled(IsNew());
    pnlDB->setEnabled(false);
    cmbTableOwner->setEnabled(IsNew());
    cmbTableName->setEnabled(IsNew());
    pagObject->setTabVisible(pagObject->indexOf(tabSource), !IsNew());
    UpdateActions();
}

void TfrmIndex::RestoreWindowSize()
{
    RestoreWindowLayout(QStringLiteral("INDEX"));
}

void TfrmIndex::SaveWindowSize()
{
    SaveWindowLayout(QStringLiteral("INDEX"));
}
