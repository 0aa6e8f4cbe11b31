/*
 * Builds and runs the table editor window: a column grid over a tree of constraints, indexes and
 * triggers, with further tabs for source, data, storage, privileges and cross references.
 * Creation, refresh and reload meet in pagObjectChange, which runs LoadDefinition first and then
 * fills the tab in front. LoadDefinition reads the catalog with the queries PrepareQueries picked
 * for the server, fills grid and tree, and saves that state as the baseline later edits are
 * compared with. Grid row 0 is the header and the last row is a blank entry row, so real columns
 * lie between them. FLoading, and taking the grid's edit handler off for a moment, keep the
 * window's own writes from counting as user edits.
 */
#include "editors/table/ftable.h"

#include "connections/columndefault.h"
#include "connections/dbversion.h"
#include "connections/definitionrefs.h"
#include "connections/fobject.h"
#include "connections/objectwindows.h"
#include "core/datagenhook.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vlregistry.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "editors/common/objectwindow.h"
#include "editors/common/servertext.h"
#include "editors/table/rstorage.h"
#include "editors/table/tableddl.h"
#include "editors/table/tablerecreate.h"
#include "sqlexec/fmemoframe.h"
#include "ui/findnext.h"
#include "ui/fmemo.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

// Types whose length cell can be edited. grdColumnSelectCell opens the cell for them, and
// grdColumnSetEditText empties the length when the type is edited to one outside the list, so
// going from varchar with 20 to "date" drops the 20.
const QStringList& LengthTypes()
{
    static const QStringList list = {
        "bit", "tinyint", "tinyint unsigned", "tinyint unsigned zerofill", "smallint", "smallint unsigned",
        "smallint unsigned zerofill", "mediumint", "mediumint unsigned", "mediumint unsigned zerofill", "int",
        "int unsigned", "int unsigned zerofill", "bigint", "bigint unsigned", "bigint unsigned zerofill",
        "decimal", "float", "double", "datetime", "timestamp", "time", "char", "nchar", "binary", "varbinary",
        "blob", "text", "varchar", "nvarchar", "year", "vector", "set", "enum"};
    return list;
}

// Types whose collation cell can be edited. A change to a type outside the list closes the cell
// but, unlike the length, leaves the collation text in place.
const QStringList& CollationTypes()
{
    static const QStringList list = {"char", "nchar", "varchar", "nvarchar", "binary", "varbinary",
                                     "blob", "tinyblob", "mediumblob", "longblob", "text", "tinytext",
                                     "mediumtext", "longtext", "enum", "set", "json"};
    return list;
}

// Types for which a key column's default cell offers auto_increment as a pick list; see colDefault
// in grdColumnSelectCell. For other types the cell gets the button that opens the memo window.
const QStringList& AutoIncrementTypes()
{
    static const QStringList list = {
        "int", "int unsigned", "int unsigned zerofill", "smallint", "smallint unsigned",
        "smallint unsigned zerofill", "tinyint", "tinyint unsigned", "tinyint unsigned zerofill", "mediumint",
        "mediumint unsigned", "mediumint unsigned zerofill", "bigint", "bigint unsigned",
        "bigint unsigned zerofill", "decimal", "float", "double", "bit", "bool", "boolean"};
    return list;
}

// The hint is split at its first bar: "A|B" gives the tool tip A and the status tip B, and a hint
// without a bar serves as both. A negative image leaves the action without an icon. The action
// belongs to parent, which deletes it.
QAction* NewAction(QObject* parent, const QString& name, const QString& caption, const QString& hint, int image)
{
    auto* a = new QAction(caption, parent);
    a->setObjectName(name);
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    a->setToolTip(bar < 0 ? hint : hint.left(bar));
    a->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
    if (image >= 0)
        a->setIcon(ImageIcon(image));
    return a;
}

// The rows of a loaded grid keep their ordinal in the name cell's object slot; 0 marks a row the
// user added.
constexpr int C_ORDINAL_COL = TfrmTable::colName;

}  // namespace

// Create passes this text to OpenObjectWindow and ChangedIsNew shows it as the caption, so both
// take it from here. Schema "shop", table "orders" and SID "dev" give "TABLE - shop.orders @ dev".
QString TfrmTable::CaptionFor(const QString& Database, const QString& ObjectName, const QString& SID)
{
    return QStringLiteral("TABLE - ") + Database + QLatin1Char('.') + ObjectName + QStringLiteral(" @ ") + SID;
}

TfrmTable* TfrmTable::Create(TfrmObject& AOwner, const QString& Database, const QString& ObjectName,
                             TOpenMode OpenMode, int DefTopRecord)
{
    return OpenObjectWindow<TfrmTable>(
        CaptionFor(Database, ObjectName, AOwner.SID()),
        [&] { return new TfrmTable(AOwner, Database, ObjectName, OpenMode, DefTopRecord); },
        [&](TfrmTable& Form) {
            // An empty name means a new table. This has to be set before pagObjectChange, because
            // LoadDefinition decides by IsNew() whether it reads the catalog at all.
            Form.SetIsNew(ObjectName.isEmpty());
            Form.SetReportList();
            Form.pagObjectChange();
        });
}

// Puts the window's entry points into the registries under the string "TfrmTable", so that callers
// can open a table or write its script by that name with plain argument structures. It has to run
// before anything looks the name up.
void TfrmTable::Register()
{
    TObjectWindowClass cls;
    cls.Create = [](TfrmObject& Owner, const TObjectWindowArgs& Args) -> QWidget* {
        return TfrmTable::Create(Owner, Args.Database, Args.ObjectName, Args.OpenMode, Args.DefTopRecord);
    };
    cls.GetScript = [](TfrmObject& Owner, const TObjectScriptArgs& Args, QIODevice& Stream) {
        TfrmTable::GetScript(Owner, Args.Database, Args.ObjectName, Stream, Args.NewDatabase, Args.NewObjectName,
                             Args.Index);
    };
    cls.GetExcelFile = &TfrmTable::GetExcelFile;
    cls.GetExcelSheet = &TfrmTable::GetExcelSheet;
    RegisterObjectWindowClass(QStringLiteral("TfrmTable"), cls);
    RegisterObjectScriptPreparer(QStringLiteral("TfrmTable"), &TfrmTable::PrepareScripts);
}

// The order of the steps matters: the widgets come first, then the actions that attach to them,
// then the queries, and only then the schema and name. No definition is read here; that happens
// when pagObjectChange is called afterwards.
TfrmTable::TfrmTable(TfrmObject& AOwner, const QString& Database, const QString& ObjectName,
                     TOpenMode OpenMode, int DefTopRecord, bool Hidden)
    : TvlObjectForm(&AOwner)
{
    // Whether the data tab may open its rows starts from the user's option. pagObjectChange sets
    // it back to that option whenever another tab is in front.
    FCanOpenData = G_Option.InitShowDataGrid;
    FHidden = Hidden;
    if (!Hidden)
        CreateTaskButton();
    SetObjType(otTable);
    BuildForm();
    BuildActions();
    BuildServerCommands();
    // A caller that gives a row limit wants to see rows, so the limit overrides the option above.
    // Zero or a negative value leaves both the limit and the option as they are.
    if (DefTopRecord > 0) {
        fraDataTab->SetRowLimit(DefTopRecord);
        FCanOpenData = true;
    }
    PrepareQueries();
    cmbDatabase->SetName(Database);
    // Remembers whether the given name was all lower case; the name box then folds typed text to
    // lower case. An empty name equals its own lower-case form, so a new table's name is folded,
    // while "Orders" turns folding off.
    txtName->setProperty("lowerInput", ObjectName == ObjectName.toLower());
    txtName->SetName(ObjectName);
    fraDataTab->LoadHistory();
    grdColumn->SetGridMode(geNormal);
    // Starting widths for eventFilter, which compares them with the widths at mouse release to
    // notice a dragged column.
    L_wBeforeColWidths.clear();
    for (int c = 0; c < grdColumn->ColCount(); ++c)
        L_wBeforeColWidths.push_back(grdColumn->columnWidth(c));
    switch (OpenMode) {
    case omSource: SelectPage(tabSource); break;
    case omData: SelectPage(tabData); break;
    case omCross: SelectPage(tabCross); break;
    case omGrant: SelectPage(tabGrant); break;
    default: SelectPage(tabDefine); break;
    }
}

TfrmTable::~TfrmTable() = default;

QString TfrmTable::Schema() const
{
    return cmbDatabase->Name();
}

QString TfrmTable::TableName() const
{
    return txtName->Name();
}

// The values bound to the catalog queries that take schema and table, in that order. Queries for a
// single key or index take the same two first and add its name after them.
QStringList TfrmTable::Params() const
{
    return {Schema(), TableName()};
}

// What LoadDefinition has fetched ahead in one call. The list should follow the reads made during
// a load: the storage frame's are in it because the load fills that frame too, and the leftover
// read is added just for smShow, the mode in which LoadDefinition looks for leftovers.
QList<TCatalogRead> TfrmTable::DefinitionReads() const
{
    QList<TCatalogRead> reads = TableDefinitionReads(FQueries, Schema(), TableName());
    if (SourceMode == smShow)
        reads.append(LeftoverRead());
    return reads + TfraStorage::DefineReads(Schema(), TableName());
}

// Creates the widgets and then connects them. The grid's callbacks and the event filters come
// last, when the controls their handlers use exist.
void TfrmTable::BuildForm()
{
    setWindowTitle(QStringLiteral("TABLE - 新規"));
    resize(998, 525);
    QVBoxLayout* root = BuildHead();
    AddSchemaAndName(VL_NAMED(cmbDatabase, new TvlNameCombo), 100);
    // Schema and name stay locked until ChangedIsNew opens them for a new table.
    pnlName->setEnabled(false);
    // The tool bar moves what does not fit at its minimum width out of sight: small minimums
    // keep both boxes on a window cascaded into a narrow main window (they widen when there is room).
    cmbDatabase->setMinimumWidth(130);

    // Hidden until LoadDefinition finds tables left by a re-creation. The text can be selected so
    // that the names can be copied.
    lblLeftover = Named(new QLabel(this), "lblLeftover");
    lblLeftover->setStyleSheet(QStringLiteral("QLabel { background: #fff3c4; color: #5a4500; padding: 3px; }"));
    lblLeftover->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblLeftover->setWordWrap(true);
    lblLeftover->hide();
    root->addWidget(lblLeftover);
    pnlJournal = Named(new QWidget(this), "pnlJournal");
    // The selector names the panel itself, so the background is not inherited as a rule by the
    // label and button inside. The attribute on the next line makes Qt paint a style sheet
    // background on a plain widget.
    pnlJournal->setStyleSheet(QStringLiteral("QWidget#pnlJournal { background: #fff3c4; }"));
    pnlJournal->setAttribute(Qt::WA_StyledBackground);
    auto* journal = new QHBoxLayout(pnlJournal);
    journal->setContentsMargins(3, 3, 3, 3);
    lblJournal = Named(new QLabel(pnlJournal), "lblJournal");
    lblJournal->setStyleSheet(QStringLiteral("QLabel { color: #5a4500; }"));
    lblJournal->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblJournal->setWordWrap(true);
    journal->addWidget(lblJournal, 1);
    btnPutBack = Named(new QPushButton(QStringLiteral("元に戻す(&B)"), pnlJournal), "btnPutBack");
    // An exception must not pass from a slot into Qt's event loop, hence the CatchAndShow wrapper.
    connect(btnPutBack, &QPushButton::clicked, this, [this] { CatchAndShow([this] { btnPutBackClick(); }); });
    journal->addWidget(btnPutBack, 0, Qt::AlignTop);
    pnlJournal->hide();
    root->addWidget(pnlJournal);
    BuildPages(root);

    tabDefine = new QWidget;
    tabDefine->setObjectName(QStringLiteral("tabDefine"));
    auto* def = new QVBoxLayout(tabDefine);
    def->setContentsMargins(0, 0, 0, 0);
    def->setSpacing(0);
    pnlFieldTop = new QWidget(tabDefine);
    pnlFieldTop->setObjectName(QStringLiteral("pnlFieldTop"));
    auto* fieldTop = new QHBoxLayout(pnlFieldTop);
    fieldTop->setContentsMargins(0, 0, 0, 0);
    ToolBar1 = new QToolBar(pnlFieldTop);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto toolButton = [this](const QString& name, const QString& hint, int image) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setIcon(ImageIcon(image));
        ToolBar1->addWidget(b);
        return b;
    };
    btnColInsert = toolButton(QStringLiteral("btnColInsert"), QStringLiteral("列の追加"), 40);
    btnColDelete = toolButton(QStringLiteral("btnColDelete"), QStringLiteral("列の削除"), 41);
    // The two move buttons get no hint or icon here: BuildActions gives them default actions,
    // which supply icon, tool tip and enabled state.
    btnColUp = new QToolButton(ToolBar1);
    btnColUp->setObjectName(QStringLiteral("btnColUp"));
    ToolBar1->addWidget(btnColUp);
    btnColDown = new QToolButton(ToolBar1);
    btnColDown->setObjectName(QStringLiteral("btnColDown"));
    ToolBar1->addWidget(btnColDown);
    fieldTop->addWidget(ToolBar1);
    fieldTop->addWidget(new QLabel(QStringLiteral("コメント"), pnlFieldTop));
    txtComment = new TvlStrEdit(pnlFieldTop);
    txtComment->setObjectName(QStringLiteral("txtComment"));
    fieldTop->addWidget(txtComment, 1);
    pnlFind = new QWidget(pnlFieldTop);
    pnlFind->setObjectName(QStringLiteral("pnlFind"));
    auto* findLay = new QHBoxLayout(pnlFind);
    findLay->setContentsMargins(0, 0, 0, 0);
    txtFind = new TvlStrEdit(pnlFind);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    findLay->addWidget(txtFind, 1);
    btnFind = new QToolButton(pnlFind);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnFind->setToolTip(QStringLiteral("項目名を検索"));
    btnFind->setIcon(ImageIcon(24));
    findLay->addWidget(btnFind);
    pnlFind->setMinimumWidth(160);
    fieldTop->addWidget(pnlFind);
    def->addWidget(pnlFieldTop);

    spl1 = new QSplitter(Qt::Vertical, tabDefine);
    spl1->setObjectName(QStringLiteral("spl1"));
    spl1->setChildrenCollapsible(false);
    grdColumn = new TvlStringGrid(spl1);
    grdColumn->setObjectName(QStringLiteral("grdColumn"));
    grdColumn->SetFixedCols(0);
    grdColumn->SetFixedRows(1);
    grdColumn->SetColCount(colCount);
    // The smallest grid there is: the header and one blank entry row.
    grdColumn->SetRowCount(2);
    grdColumn->SetHeader({QStringLiteral("主キー"), QStringLiteral("項目名"), QStringLiteral("型"),
                          QStringLiteral("長さ"), QStringLiteral("必須"), QStringLiteral("省略時値"),
                          QStringLiteral("生成列種別"), QStringLiteral("照合順序"), QStringLiteral("可視"),
                          QStringLiteral("コメント")});
    // Header, widths and edit styles are three parallel lists in the order of the column
    // constants. A new grid column needs an entry at the same place in each; a missing width or
    // style would silently become zero.
    const int widths[colCount] = {46, 140, 130, 60, 40, 120, 80, 130, 40, 200};
    for (int c = 0; c < colCount; ++c)
        grdColumn->setColumnWidth(c, widths[c]);
    const TvlGridEditStyle styles[colCount] = {geCheckBox, geSimple, gePickList, geSimple, geCheckBox,
                                               gePickList, gePickList, gePickList, geCheckBox, geEllipsis};
    for (int c = 0; c < colCount; ++c)
        grdColumn->SetEditStyles(c, styles[c]);
    grdColumn->SetNameColumn(1, true);
    pnlConst = new QWidget(spl1);
    pnlConst->setObjectName(QStringLiteral("pnlConst"));
    pnlConst->setMinimumHeight(8);
    auto* constLay = new QVBoxLayout(pnlConst);
    constLay->setContentsMargins(0, 0, 0, 0);
    lstConst = new TvlTreeView(pnlConst);
    lstConst->setObjectName(QStringLiteral("lstConst"));
    lstConst->setColumnCount(4);
    lstConst->setHeaderLabels({QStringLiteral("名前"), QStringLiteral("タイプ"), QStringLiteral("パラメータ"),
                               QStringLiteral("状態")});
    lstConst->header()->setObjectName(QStringLiteral("hedConst"));
    lstConst->setColumnWidth(0, 180);
    lstConst->setColumnWidth(1, 120);
    lstConst->setColumnWidth(3, 80);
    // The parameter column takes the spare width, so the state column, being last, must not
    // stretch as well.
    lstConst->header()->setStretchLastSection(false);
    lstConst->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    lstConst->setEditTriggers(QAbstractItemView::NoEditTriggers);
    constLay->addWidget(lstConst);
    // Grid above, constraints below. RestoreWindowSize passes its two heights in this order.
    spl1->addWidget(grdColumn);
    spl1->addWidget(pnlConst);
    spl1->setStretchFactor(0, 1);
    def->addWidget(spl1, 1);

    tabSource = new QWidget;
    tabSource->setObjectName(QStringLiteral("tabSource"));
    auto* src = new QVBoxLayout(tabSource);
    src->setContentsMargins(0, 0, 0, 0);
    fraMemo = new TfraMemo(tabSource);
    fraMemo->setObjectName(QStringLiteral("fraMemo"));
    src->addWidget(fraMemo);
    // The editor reports text set by code as well as typed text. What FillSource puts in during a
    // load is ignored by OnChange, because FLoading is set then.
    connect(fraMemo->Editor(), &QsciScintilla::textChanged, this, &TfrmTable::OnChange);
    // The storage, privilege and cross-reference tabs get their frames with their own work.
    tabData = new QWidget;
    tabData->setObjectName(QStringLiteral("tabData"));
    tabStorage = new QWidget;
    tabStorage->setObjectName(QStringLiteral("tabStorage"));
    fraStorage = new TfraStorage(this, tabStorage);
    fraStorage->setObjectName(QStringLiteral("fraStorage"));
    // The frame marks the window modified; the compile command follows it as for the grid.
    connect(fraStorage, &TfraStorage::Changed, this, [this] {
        if (!FLoading)
            UpdateActions();
    });
    (new QVBoxLayout(tabStorage))->addWidget(fraStorage);
    tabGrant = new QWidget;
    tabGrant->setObjectName(QStringLiteral("tabGrant"));
    tabCross = new QWidget;
    tabCross->setObjectName(QStringLiteral("tabCross"));
    // Other code finds the pages by widget, through indexOf or currentWidget, and not by position,
    // so this order decides just how the tabs are shown.
    pagObject->addTab(tabDefine, QStringLiteral("定義情報"));
    pagObject->addTab(tabSource, QStringLiteral("ソース"));
    pagObject->addTab(tabData, QStringLiteral("データ"));
    pagObject->addTab(tabStorage, QStringLiteral("領域情報"));
    pagObject->addTab(tabGrant, QStringLiteral("権限"));
    pagObject->addTab(tabCross, QStringLiteral("相関"));
    BuildDataTab();
    BuildGrantTabs();

    // Code that fills cells after the window is built takes this handler out with std::exchange
    // and puts it back, since it treats what it receives as a user's edit.
    grdColumn->OnSetEditText = [this](TvlStringGrid*, int c, int r, const QString& v) { grdColumnSetEditText(c, r, v); };
    grdColumn->OnGetPickListitems = [this](int c, int r, QStringList& items) { grdColumnGetPickListitems(c, r, items); };
    grdColumn->OnEditButtonClick = [this](TvlStringGrid*) { grdColumnEditButtonClick(); };
    grdColumn->OnShowEditor = [this](TvlStringGrid*, int c, int, TvlInplaceEditor* editor) {
        // Names and types are lower case unless the user chose upper-case names.
        if ((c == colName || c == colType) && !UseUpperName()) {
            // textEdited fires for typing and not for setText, so the correction does not call
            // itself. setText moves the cursor to the end, which is why the position is put back.
            // With the editor as context object the connection ends with the editor.
            connect(editor, &QLineEdit::textEdited, editor, [editor](const QString& t) {
                const QString lower = t.toLower();
                if (lower != t) {
                    const int pos = editor->cursorPosition();
                    editor->setText(lower);
                    editor->setCursorPosition(pos);
                }
            });
        }
    };
    // The commands are refreshed too, since whether a column can move up or down depends on the
    // current row.
    connect(grdColumn, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) {
        grdColumnSelectCell(grdColumn->Col(), grdColumn->Row());
        UpdateActions();
    });
    // The cell that is current when the grid takes the focus gets the same rules as one moved to.
    grdColumn->OnSelectCell = [this](TvlStringGrid*, int c, int r, bool&) { grdColumnSelectCell(c, r); };
    // A table view receives mouse events on its viewport, so a filter on the grid itself would
    // miss the presses and releases eventFilter waits for.
    grdColumn->viewport()->installEventFilter(this);
    connect(txtComment, &QLineEdit::textEdited, this, &TfrmTable::OnChange);
    connect(txtName, &QLineEdit::textEdited, this, [this] {
        const QString name = txtName->Name();
        // Folding applies when the name the window was opened with had no upper-case letters; with
        // "Orders" open, typed capitals stay.
        if (txtName->property("lowerInput").toBool() && name != name.toLower())
            txtName->SetName(name.toLower());
        OnChange();
    });
    // Schema names are typed in lower case, as the name box does for a lower-case name.
    connect(cmbDatabase->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString lower = VisibleControls(cmbDatabase->Name().toLower());
        if (t != lower) {
            const int at = cmbDatabase->lineEdit()->cursorPosition();
            cmbDatabase->lineEdit()->setText(lower);
            cmbDatabase->lineEdit()->setCursorPosition(at);
        }
    });
    // Unlike textEdited, this signal also comes when a list entry is picked or code sets the text.
    // The FLoading test keeps out changes made during a load, and IsNew() limits it to tables that
    // do not exist yet.
    connect(cmbDatabase, &QComboBox::editTextChanged, this, [this] {
        if (!FLoading && IsNew())
            OnChange();
    });
    connect(btnColInsert, &QToolButton::clicked, this, &TfrmTable::btnColInsertClick);
    connect(btnColDelete, &QToolButton::clicked, this, &TfrmTable::btnColDeleteClick);
    connect(btnFind, &QToolButton::clicked, this, &TfrmTable::btnFindClick);
    // eventFilter handles Enter and loss of focus in the search box, and reads the schema list
    // when the schema box is pressed.
    txtFind->installEventFilter(this);
    cmbDatabase->installEventFilter(this);
}

void TfrmTable::BuildActions()
{
    BuildCommands(QStringLiteral("TABLE(&O)"));
    actDataGenerate = NewAction(this, QStringLiteral("actDataGenerate"), QStringLiteral("生成(&W)"),
                                QStringLiteral("テーブルデータを自動生成します。|テーブルデータを自動生成します。"), 104);
    actOutput = NewAction(this, QStringLiteral("actOutput"), QStringLiteral("出力(&P)"),
                          QStringLiteral("オブジェクトの情報を外部に出力します。|オブジェクトの情報を外部に出力します。"), 37);
    actPrint = NewAction(this, QStringLiteral("actPrint"), QStringLiteral("印刷(&P)"),
                         QStringLiteral("印刷|オブジェクトの情報を印刷します。"), 99);
    actSave = NewAction(this, QStringLiteral("actSave"), QStringLiteral("ファイル保存(&S)"),
                        QStringLiteral("ファイル保存|オブジェクトの情報をファイルに保存します。"), 19);
    actColUp = NewAction(this, QStringLiteral("actColUp"), QString(), QStringLiteral("上へ移動"), 36);
    actColDown = NewAction(this, QStringLiteral("actColDown"), QString(), QStringLiteral("下へ移動"), 37);
    actLink = NewAction(this, QStringLiteral("actLink"), QStringLiteral("連携(&L)"),
                        QStringLiteral("HeatWaveにデータをロード/アンロードします。"), 8);

    ShowCommands({actCompile, actDataGenerate, actLink, actOutput, actDelete, actRefresh, actExit});
    tolCmd->setIconSize(QSize(16, 16));
    // With a default action the buttons follow the action's enabled state, so UpdateActions sets
    // the actions and leaves the buttons alone.
    btnColUp->setDefaultAction(actColUp);
    btnColDown->setDefaultAction(actColDown);
    addActions({actDataGenerate, actOutput, actPrint, actSave, actColUp, actColDown});

    mnuObject->addAction(actDataGenerate);
    mnuObject->addSeparator();
    mnuObject->addAction(actPrint);
    popOutput = new QMenu(this);
    popOutput->setObjectName(QStringLiteral("popOutput"));
    popOutput->addAction(actPrint);
    popOutput->addAction(actSave);
    actOutput->setMenu(popOutput);
    connect(actPrint, &QAction::triggered, this, &TfrmTable::actPrintExecute);
    connect(actDataGenerate, &QAction::triggered, this, [this] {
        // The data generator is reached through a hook that may be unset. UpdateActions tests the
        // same hook to disable the command, and the test here guards the call itself.
        if (OwnerForm() && G_ShowDataGenerateWindow)
            CatchAndShow([this] { G_ShowDataGenerateWindow(OwnerForm(), Schema(), TableName()); });
    });
    connect(actSave, &QAction::triggered, this, &TfrmTable::actSaveExecute);
    connect(actColUp, &QAction::triggered, this, &TfrmTable::actColUpExecute);
    connect(actColDown, &QAction::triggered, this, &TfrmTable::actColDownExecute);
}

// Derives the commands' state from the modified flag, the current tab and the current grid row, so
// it has to be called after a change to any of these. It returns early while the actions do not
// exist, as signals can arrive during construction.
void TfrmTable::UpdateActions()
{
    // Delete and the HeatWave link come with their own work; until then their commands stay
    // disabled rather than doing nothing.
    if (!actCompile)
        return;
    // Output, print and save need a table that exists on the server and has no pending edits.
    const bool plain = !Modified() && !IsNew();
    // On the source and privilege tabs compiling is possible even when nothing is marked modified.
    actCompile->setEnabled(Modified() || pagObject->currentWidget() == tabSource
                           || pagObject->currentWidget() == tabGrant);
    actDelete->setEnabled(false);
    actDataGenerate->setEnabled(!IsNew() && G_ShowDataGenerateWindow);
    actOutput->setEnabled(plain);
    actPrint->setEnabled(plain);
    actSave->setEnabled(plain);
    actLink->setEnabled(false);
    actRefresh->setEnabled(true);
    actExit->setEnabled(true);
    const int r = grdColumn->Row();
    const int count = grdColumn->RowCount();
    // The entry row, at count - 1, neither moves nor changes places with a column. With count 5
    // the columns are rows 1 to 3: up is enabled on 2 and 3, down on 1 and 2.
    actColUp->setEnabled(r > 1 && r < count - 1);
    actColDown->setEnabled(r >= 1 && r < count - 2);
    UpdateServerActions();
}

// Picks the catalog SQL for the server's version and kind; it has to run before the first load.
// Without an owner the version counts as 0 and index visibility as absent. While a version
// override is in force the MariaDB flag is passed as false, whatever the server's version text
// says.
void TfrmTable::PrepareQueries()
{
    TfrmObject* owner = Owner();
    FQueries = TableQueries(owner ? owner->DBVerEx() : 0, owner && owner->IsTiDB(),
                            owner && G_nVersionOverride <= 0 && VersionTextIsMariaDB(owner->dbsMain().serverVersion()),
                            owner ? IndexVisibilityOf(*owner) : TIndexVisibility::None);
}

// The catalog reads of the load go through here on the owner's main connection. It needs an owner:
// Owner() is used without a null test.
std::vector<QStringList> TfrmTable::ReadRows(const QString& SQL, const QStringList& Params) const
{
    return ReadWholeCatalogRows(Owner()->dbsMain(), SQL, Params);
}

// Columns in key order, each quoted as needed and followed by " desc" when sorted descending.
QString TfrmTable::KeyColumnList(const QString& SQL, const QStringList& Params) const
{
    // Rows ("a", "A") and ("b", "D") give "a, b desc". LoadDependents compares such lists as text
    // to match an index with its constraint, so both have to be built by this method.
    QStringList list;
    for (const QStringList& row : ReadRows(SQL, Params)) {
        QString col = QuoteIdentifierIfNeeded(row.value(0));
        if (row.value(1) == QLatin1String("D"))
            col += QStringLiteral(" desc");
        list.append(col);
    }
    return list.join(QStringLiteral(", "));
}

// Fills the whole window from the server, or resets it for a new table. The steps depend on each
// other: table row, storage frame, columns, dependents, key ticks, then the saved baseline. When
// the table or its columns cannot be read it throws EAbort, and the caller's later steps do not
// run.
void TfrmTable::LoadDefinition()
{
    TWaitCursor cursor;
    TfrmObject* owner = Owner();
    const bool maria = owner && VersionTextIsMariaDB(owner->dbsMain().serverVersion());
    FLoading = true;
    // Runs on every way out, EAbort included. Were FLoading left set after a failed read, OnChange
    // and grdColumnSetEditText would ignore all further edits.
    struct Done {
        TfrmTable* t;
        ~Done()
        {
            t->FLoading = false;
            t->SetModified(false);
            t->UpdateActions();
        }
    } done{this};
    // Over a slow link each read would wait for its own answer: what the window reads of an
    // existing table is asked in one call, and read from memory until the load ends.
    std::unique_ptr<TCatalogPrefetch> facts;
    if (!IsNew() && owner)
        facts = std::make_unique<TCatalogPrefetch>(owner->dbsMain(), DefinitionReads());
    // The visibility column is shown just where the server knows invisible columns.
    grdColumn->setColumnHidden(colVisible, !InvisibleColumns());
    PKCol.clear();
    fraStorage->Init(Schema(), TableName(), IsNew());
    if (!IsNew()) {
        const std::vector<QStringList> table = ReadRows(FQueries.Table, Params());
        // No row means the table is missing or the account may not see it. The message appears in
        // smShow alone; in the other modes the load ends without one.
        if (table.empty()) {
            if (SourceMode == smShow)
                ShowDefinitionUnread(QStringLiteral("テーブルに対するいずれかの権限: SELECT など"));
            throw EAbort();
        }
        txtComment->setText(table[0].value(0));
        if (SourceMode == smShow) {
            // A re-creation that stopped, or one from the source tab, left the original beside
            // the table: the user is told each time the table is opened.
            const QStringList left = RecreationLeftovers();
            QStringList names;
            for (const QString& n : left)
                names << QuoteIdentifierIfNeeded(Schema()) + u'.' + QuoteIdentifierIfNeeded(n);
            lblLeftover->setText(QStringLiteral("このテーブルの再作成で残されたテーブルがあります: %1")
                                     .arg(names.join(QStringLiteral(", "))));
            lblLeftover->setVisible(!left.isEmpty());
            ShowRecreationJournal();
        }
        // Comes before the sequence test below and before LoadDependents, since both use the
        // frame's ServerTable().
        fraStorage->ShowDefine();
        FSequenceOptions.clear();
        if (fraStorage->ServerTable().Sequence) {
            const std::vector<QStringList> sequence =
                ReadRows(QStringLiteral("show create sequence ") + QuoteIdentifierIfNeeded(Schema()) + u'.'
                             + QuoteIdentifierIfNeeded(TableName()),
                         {});
            // Cuts off the statement's head and the name, and leaves the options: "CREATE SEQUENCE
            // `s` start with 1 cache 10" becomes "start with 1 cache 10". The first alternative
            // takes a quoted name whole, with spaces and doubled backquotes in it.
            static const QRegularExpression head(QStringLiteral("^\\s*create\\s+sequence\\s+(?:`(?:[^`]|``)+`|\\S+)\\s*"),
                                                 QRegularExpression::CaseInsensitiveOption);
            if (!sequence.empty())
                FSequenceOptions = sequence[0].value(1).remove(head).trimmed();
        }
        // For TiDB the second value of the table row tells how the primary key is stored; it is
        // compared without regard to case.
        if (owner->IsTiDB())
            FTiDBPKClustered = table[0].value(1).toLower() == QLatin1String("clustered");

        grdColumn->Clear();
        grdColumn->SetRowCount(2);
        grdColumn->FocusCell(colName, 1);
        const std::vector<QStringList> columns = ReadRows(FQueries.Column, Params());
        // The table was visible but none of its columns are, which is a matter of privileges. The
        // grid goes back to header and entry row before the load is given up.
        if (columns.empty()) {
            grdColumn->SetRowCount(2);
            if (SourceMode == smShow)
                MsgBox(QStringLiteral("権限が不足している為、情報を表示する事が出来ません。\r\n"
                                      "列を読むには、列またはテーブルに対するいずれかの権限（SELECT など）が必要です。"),
                       MB_ICONWARNING);
            throw EAbort();
        }
        const auto onEdit = std::exchange(grdColumn->OnSetEditText, nullptr);
        // Header, one row for each column, and the entry row: three columns make five rows, with
        // the columns in 1 to 3 and the entry row at 4. After the loop r stands on the entry row.
        grdColumn->SetRowCount(int(columns.size()) + 2);
        int r = 1;
        // Binary strings' literal defaults: the catalog shows them converted to text, a byte
        // that is no character as "?".
        QStringList binaryDefaults;
        QList<int> binaryRows;
        for (const QStringList& values : columns) {
            TColumnRow row;
            // value() gives a null string past the end, so a catalog row with fewer than nine
            // values is not read out of range.
            for (int i = 0; i < 9; ++i)
                row.Values[i] = values.value(i);
            const QStringList cells = ColumnRowCells(row, InvisibleColumns(), maria);
            for (int c = 0; c < colCount; ++c)
                grdColumn->SetCells(c, r, cells[c]);
            // Ordinals start at 1 like the grid rows, which leaves 0 free to mark a row the user
            // added.
            grdColumn->SetObjects(C_ORDINAL_COL, r, r);
            // Collects these columns so that one query can fetch the bytes of all such defaults.
            // The two lists run in step: expression i belongs to grid row binaryRows[i].
            if (IsBinaryStringType(cells[colType]) && ReadColumnDefault(row.Values[3], maria).Literal) {
                binaryDefaults << QStringLiteral("hex(default(") + QuoteIdentifierIfNeeded(cells[colName]) + QStringLiteral("))");
                binaryRows << r;
            }
            ++r;
        }
        // For columns a and b of s.t the query is "select hex(default(a)),hex(default(b)) from
        // (select 1) as one left join s.t on false". The one-row left side and the false condition
        // give exactly one row, even for an empty table.
        if (!binaryRows.isEmpty()) {
            // DEFAULT() of a row no table holds: the bytes themselves, whatever rows there are.
            const std::vector<QStringList> bytes = ReadRows(
                QStringLiteral("select ") + binaryDefaults.join(u',') + QStringLiteral(" from (select 1) as one left join ")
                    + QuoteIdentifierIfNeeded(Schema()) + u'.' + QuoteIdentifierIfNeeded(TableName()) + QStringLiteral(" on false"),
                {});
            for (qsizetype i = 0; !bytes.empty() && i < binaryRows.size(); ++i) {
                const QString hex = bytes[0].value(int(i));
                // The cell is rewritten just where its text does not stand for the same bytes. Hex
                // 6162 shown as "ab" stays; hex FF shown as "?" is byte 3F, so the cell becomes
                // 0xFF.
                if (QByteArray::fromHex(hex.toLatin1()) != grdColumn->Cells(colDefault, binaryRows[i]).toUtf8())
                    grdColumn->SetCells(colDefault, binaryRows[i], QStringLiteral("0x") + hex);
            }
        }
        // Blanks the entry row and marks it as not coming from the server.
        for (int c = 0; c < colCount; ++c)
            grdColumn->SetCells(c, r, QString());
        grdColumn->SetObjects(C_ORDINAL_COL, r, 0);
        grdColumn->OnSetEditText = onEdit;
    } else {
        grdColumn->Clear();
        grdColumn->SetRowCount(2);
        grdColumn->SetObjects(C_ORDINAL_COL, 1, 0);
    }
    // LoadDependents fills the list when it meets a primary key, so it is emptied here for tables
    // without one and for new tables.
    FPrimary.clear();
    LoadDependents();
    // The key ticks come from the primary key's column list and therefore have to wait for
    // LoadDependents. A primary key column cannot be null, so the required box is ticked with it.
    // The entry row's empty name matches no key column.
    for (int r = 1; r < grdColumn->RowCount(); ++r) {
        if (FPrimary.contains(grdColumn->Cells(colName, r))) {
            grdColumn->SetCells(colKey, r, QStringLiteral("1"));
            grdColumn->SetCells(colNotNull, r, QStringLiteral("1"));
        }
    }
    {
        const auto onEdit = std::exchange(grdColumn->OnSetEditText, nullptr);
        // A column typed into the entry row is visible unless the user clears the box. The edit
        // handler is off meanwhile, so this tick does not count as an edit.
        grdColumn->SetChecked(colVisible, grdColumn->RowCount() - 1, true);
        grdColumn->OnSetEditText = onEdit;
    }
    // The baseline is taken last. Saved before the key ticks, the grid would later take those
    // ticks for changes made by the user.
    txtComment->Save();
    fraStorage->Save();
    grdColumn->Save();
    // The source text is built just when it is looked at or when the caller wants the text; on
    // other tabs the work is spared.
    if (pagObject->currentWidget() == tabSource || SourceMode == smText)
        FillSource();
    RefreshDataTab();
}

// Rebuilds the tree below the column grid and, on the way, FPrimary and FColumnChecks. Constraints
// are added before indexes, because the index loop searches the constraint nodes for indexes
// already shown there. A node's sub-items are type, parameters and state; foreign keys, indexes
// and triggers carry their schema as a fourth, which has no heading.
void TfrmTable::LoadDependents()
{
    lstConst->setUpdatesEnabled(false);
    // Turns painting back on even when a catalog read throws; otherwise the tree would stay
    // frozen.
    struct Unlock {
        QWidget* w;
        ~Unlock() { w->setUpdatesEnabled(true); }
    } unlock{lstConst};
    lstConst->clear();
    const auto root = [this](const QString& text, int image) {
        auto* node = new TvlTreeNode(lstConst);
        node->setText(0, text);
        node->setIcon(0, ImageIcon(image));
        node->SetData(image);
        return node;
    };
    TvlTreeNode* consts = root(QStringLiteral("CONSTRAINT"), otConstraint);
    TvlTreeNode* indexes = root(QStringLiteral("INDEX"), otIndex);
    TvlTreeNode* triggers = root(QStringLiteral("TRIGGER"), otTrigger);
    const auto child = [](TvlTreeNode* parent, const QString& text, int image, const QStringList& sub,
                          bool first) {
        // Created without a parent so that the place among the siblings can be chosen below. The
        // cast picks one constructor, since a bare null would fit several.
        auto* node = new TvlTreeNode(static_cast<QTreeWidgetItem*>(nullptr));
        if (first)
            parent->insertChild(0, node);
        else
            parent->addChild(node);
        node->setText(0, text);
        node->setIcon(0, ImageIcon(image));
        node->SetData(image);
        node->SetSubItems(sub);
        return node;
    };
    if (!IsNew()) {
        const QString schema = Schema();
        const QString table = TableName();
        std::vector<QStringList> rows = ReadRows(FQueries.Const1, Params());
        // Emptied for each load and filled again below, where checks are read separately and
        // belong to a column.
        FColumnChecks.clear();
        if (!FQueries.ConstForeign.isEmpty() || !FQueries.ConstCheck.isEmpty()) {
            // The referential and check views read apart (one table each), joined here by name.
            const std::vector<QStringList> foreign =
                FQueries.ConstForeign.isEmpty() ? std::vector<QStringList>() : ReadRows(FQueries.ConstForeign, Params());
            const std::vector<QStringList> checks =
                FQueries.ConstCheck.isEmpty() ? std::vector<QStringList>() : ReadRows(FQueries.ConstCheck, Params());
            for (QStringList& row : rows) {
                // The joins below write up to index 7 and index 8 is read later. Writing past the
                // end of a list is not allowed, so short rows are padded to nine values first.
                while (row.size() < 9)
                    row << QString();
                for (const QStringList& f : foreign)
                    if (f.value(0) == row.value(0) && row.value(1) == QLatin1String("FOREIGN KEY"))
                        for (int i = 1; i <= 5; ++i)
                            row[2 + i] = f.value(i);
                for (const QStringList& c : checks)
                    if (c.value(0) == row.value(0) && row.value(1).toUpper() == QLatin1String("CHECK")) {
                        // In parentheses, as MySQL's catalog gives it and as CHECK takes it.
                        row[2] = c.value(1).isNull() ? QString() : u'(' + c.value(1) + u')';
                        // MariaDB keeps a column's own check (a JSON column's json_valid among
                        // them) with the column, named after it.
                        if (c.value(2) == QLatin1String("Column"))
                            FColumnChecks.insert(c.value(0), c.value(1));
                    }
            }
        }
        // A period's own check (its start before its end) is the period's, written with it.
        const QStringList periods = fraStorage->ServerTable().PeriodNames();
        for (const QStringList& row : rows) {
            const QString name = row.value(0);
            const QString type = row.value(1);
            if (type.toUpper() == QLatin1String("CHECK") && periods.contains(name))
                continue;
            if (type.toUpper() == QLatin1String("CHECK")) {
                QString clause = row.value(2);
                // MySQL's catalog writes the clause's quotes escaped; MariaDB's gives it as
                // SHOW CREATE TABLE does: a backslash before a quote in a literal is part of it.
                if (!VersionTextIsMariaDB(Owner()->dbsMain().serverVersion()))
                    clause.replace(QStringLiteral("\\'"), QStringLiteral("'"));
                child(consts, name, otConstraint,
                      {QStringLiteral("CHECK"), clause,
                       row.value(8) == QLatin1String("YES") ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED")},
                      false);
            } else if (type == QLatin1String("PRIMARY KEY")) {
                FPrimary.clear();
                const std::vector<QStringList> cols = ReadRows(FQueries.PrimaryColumns, {schema, table});
                QStringList list;
                for (const QStringList& c : cols) {
                    // FPrimary keeps the bare name, because LoadDefinition compares it with the
                    // name cells; the displayed list takes the quoted form, with " desc" for a
                    // descending part.
                    FPrimary.append(c.value(0));
                    list.append(QuoteIdentifierIfNeeded(c.value(0))
                                + (c.value(1) == QLatin1String("D") ? QStringLiteral(" desc") : QString()));
                }
                // The last argument puts the primary key at the top of its branch; the other
                // constraints follow in catalog order.
                child(consts, name, otConstraint,
                      {QStringLiteral("PRIMARY KEY"), QLatin1Char('(') + list.join(QStringLiteral(", ")) + QLatin1Char(')'),
                       QStringLiteral("ENABLED")},
                      true);
            } else if (type == QLatin1String("UNIQUE")) {
                const QString list = KeyColumnList(FQueries.UniqueColumns, {schema, table, name});
                child(consts, name, otConstraint,
                      {QStringLiteral("UNIQUE"), QLatin1Char('(') + list + QLatin1Char(')'), QStringLiteral("ENABLED")},
                      false);
            } else if (type == QLatin1String("FOREIGN KEY")) {
                // The catalog names the key's own columns with those they refer to.
                QStringList from, to;
                QString target;
                // Each row gives an own column, the schema and table referred to, and the column
                // there. The target is set from the first row and kept for the rest. Pairs a to x
                // and b to y on table t give "(a, b) references t (x, y)", followed by the rules.
                for (const QStringList& c : ReadRows(FQueries.ForeignColumns, {schema, table, name})) {
                    from.append(QuoteIdentifierIfNeeded(c.value(0)));
                    // A script written without schemas still names another database: run
                    // elsewhere, the key would refer to a table of the database it runs in.
                    if (target.isEmpty())
                        target = (c.value(1) == schema ? SchemaPrefixFor(schema) : QuoteIdentifierIfNeeded(c.value(1)) + u'.')
                                 + QuoteIdentifierIfNeeded(c.value(2));
                    // Referenced columns the catalog leaves empty are skipped; if none is given,
                    // the second list is left out altogether.
                    if (!c.value(3).isEmpty())
                        to.append(QuoteIdentifierIfNeeded(c.value(3)));
                }
                QString text = QLatin1Char('(') + from.join(QStringLiteral(", ")) + QStringLiteral(") references ") + target;
                if (!to.isEmpty())
                    text += QStringLiteral(" (") + to.join(QStringLiteral(", ")) + QLatin1Char(')');
                text += ForeignKeyRules(row.value(6), row.value(7));
                child(consts, name, otConstraint, {QStringLiteral("FOREIGN KEY"), text, QStringLiteral("ENABLED"), schema},
                      false);
            }
        }

        // Whether the server knows index visibility at all. Without it an index is labelled
        // VISIBLE whatever the row holds.
        const bool marked = IndexVisibilityOf(*Owner()) != TIndexVisibility::None;
        for (const QStringList& row : ReadRows(FQueries.Const2, Params())) {
            const QString indexSchema = row.value(0);
            const QString indexName = row.value(1);
            const bool invisible = row.value(4) == QLatin1String("NO");
            QString constList;
            bool found = false;
            // Looks for a primary key or unique constraint of the same name and takes its column
            // list without the parentheses: "(a, b)" becomes "a, b", the form KeyColumnList gives.
            for (int i = 0; i < consts->childCount() && !found; ++i) {
                auto* node = static_cast<TvlTreeNode*>(consts->child(i));
                const QString kind = node->SubItems().value(0);
                if (node->text(0) == indexName
                    && (kind == QLatin1String("PRIMARY KEY") || kind == QLatin1String("UNIQUE"))) {
                    found = true;
                    const QString p = node->SubItems().value(1);
                    constList = p.mid(1, p.size() - 2);
                }
            }
            QString list;
            // A null sixth value means the columns have to be read for this index. Otherwise the
            // text in the row is taken as the list and put in parentheses.
            if (row.value(5).isNull())
                list = KeyColumnList(FQueries.IndexColumns, {schema, table, indexSchema, indexName});
            else
                list = QLatin1Char('(') + row.value(5) + QLatin1Char(')');
            // An index that merely carries a constraint already in the tree is left out. Schema,
            // name and column list must all agree, so an index that shares the name but differs in
            // columns or sort order is still shown.
            if (found && indexSchema == schema && list == constList)
                continue;
            child(indexes, indexName, invisible ? otInvisibleIndex : otIndex,
                  {row.value(2) == QLatin1String("0") ? QStringLiteral("UNIQUE INDEX") : QStringLiteral("NONUNIQUE INDEX"),
                   list, marked && invisible ? QStringLiteral("INVISIBLE") : QStringLiteral("VISIBLE"),
                   indexSchema},
                  false);
        }

        for (const QStringList& row : ReadRows(FQueries.Const3, Params()))
            child(triggers, row.value(1), otTrigger,
                  {QStringLiteral("TRIGGER"), QString(), QStringLiteral("ENABLED"), row.value(0)}, false);
    }
    consts->setExpanded(true);
    indexes->setExpanded(true);
    triggers->setExpanded(true);
    lstConst->scrollToTop();
}

// Brings caption, name boxes and tabs in line with whether the table exists. A new table has just
// the definition and storage tabs, since the others show something already on the server. On TiDB
// the privilege and cross-reference tabs stay hidden for existing tables too.
void TfrmTable::ChangedIsNew()
{
    ShowObjectCaption(*this, QStringLiteral("TABLE"),
                      CaptionFor(Schema(), TableName(), OwnerForm() ? OwnerForm()->SID() : QString()),
                      TableName());
    pnlName->setEnabled(IsNew());
    const bool tidb = Owner() && Owner()->IsTiDB();
    pagObject->setTabVisible(pagObject->indexOf(tabSource), !IsNew());
    pagObject->setTabVisible(pagObject->indexOf(tabData), !IsNew());
    pagObject->setTabVisible(pagObject->indexOf(tabGrant), !IsNew() && !tidb);
    pagObject->setTabVisible(pagObject->indexOf(tabCross), !IsNew() && Owner() && HasCrossReferences(*Owner()) && !tidb);
    if (IsNew())
        txtName->setFocus();
}

// Common target of the edit signals. A load sets the same controls and sets off some of the same
// signals, so without the FLoading test opening a table would mark it modified.
void TfrmTable::OnChange()
{
    if (FLoading)
        return;
    SetModified(true);
    UpdateActions();
}

// The whole definition is read again each time, before the tab in front is filled. If
// LoadDefinition throws, the tab steps are skipped and do not work on a table that could not be
// read.
void TfrmTable::pagObjectChange()
{
    LoadDefinition();
    if (pagObject->currentWidget() == tabSource)
        fraMemo->ShowData();
    if (pagObject->currentWidget() == tabData)
        LoadDataTab();
    LoadGrantTabs();
    // Opening rows at a caller's request holds as long as the data tab is in front; on any other
    // tab the user's option applies again.
    if (pagObject->currentWidget() != tabData)
        FCanOpenData = G_Option.InitShowDataGrid;
}

void TfrmTable::Reload(QObject* /*Sender*/)
{
    // The question appears only when there are edits to lose; any answer but yes keeps them and
    // reads nothing.
    if (Modified() && MsgBox(QStringLiteral("全ての変更を取り消しますか？"), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    pagObjectChange();
}

// Sets how the cell being entered can be edited, from its column and its row's type. The header
// and an absent cell are ignored.
void TfrmTable::grdColumnSelectCell(int ACol, int ARow)
{
    if (ACol < 0 || ARow < 1)
        return;
    const QString type = grdColumn->Cells(colType, ARow);
    bool editing = true;
    switch (ACol) {
    case colKey:
    case colNotNull:
    case colVisible:
        // Check box cells take no text editor.
        editing = false;
        break;
    case colType:
        // A type can be entered once the row has a name.
        editing = !grdColumn->Cells(colName, ARow).isEmpty();
        break;
    case colLength:
        editing = IsInStringArray(type, LengthTypes());
        break;
    case colCollation:
        editing = IsInStringArray(type, CollationTypes());
        break;
    case colDefault:
        // The edit style belongs to the whole column, so it is set again for each row entered. A
        // key column of a suitable type that is not generated gets the auto_increment list, any
        // other row the memo button.
        grdColumn->SetEditStyles(colDefault,
                                 grdColumn->Checked(colKey, ARow) && grdColumn->Cells(colGenerated, ARow).isEmpty()
                                         && IsInStringArray(type, AutoIncrementTypes())
                                     ? gePickList
                                     : geEllipsis);
        break;
    default:
        break;
    }
    // Switched just when the state differs, so moving between cells of the same kind leaves the
    // grid's editing mode alone.
    if (grdColumn->Editing() != editing)
        grdColumn->SetEditing(editing);
    // Drops a half-finished input method composition, so that it does not end up in the type or
    // length cell.
    if (ACol == colType || ACol == colLength)
        QGuiApplication::inputMethod()->reset();
}

void TfrmTable::grdColumnGetPickListitems(int ACol, int /*ARow*/, QStringList& Items)
{
    switch (ACol) {
    case colType:
        // The type list, like the collation list below, is fetched from the owner on first use and
        // kept. An empty result is asked for again the next time.
        if (FDataType.isEmpty() && Owner())
            Owner()->GetDataType(FDataType, otTable);
        Items = FDataType;
        break;
    case colDefault:
        // Reached when grdColumnSelectCell has given the default cell its pick list style.
        Items = {QStringLiteral("auto_increment")};
        break;
    case colGenerated:
        // The empty first entry lets the user turn a generated column back into an ordinary one.
        Items = {QString(), QStringLiteral("virtual"), QStringLiteral("stored")};
        break;
    case colCollation:
        if (FCollation.isEmpty() && Owner())
            Owner()->GetCollation(FCollation, QString());
        Items = FCollation;
        break;
    default:
        break;
    }
}

// Applies the rules between cells after a user's edit: it grows the grid, clears a length that no
// longer fits, ties key and required together, and then updates the modified state. Writes made
// during a load are ignored.
void TfrmTable::grdColumnSetEditText(int ACol, int ARow, const QString& Value)
{
    if (FLoading)
        return;
    // Text in the entry row turns it into a column, and a fresh entry row is appended. With five
    // rows, an edit in row 4 inserts row 5 as the new entry row; row 4 keeps ordinal 0, as it is
    // not on the server yet.
    if (!Value.isEmpty() && ARow == grdColumn->RowCount() - 1) {
        grdColumn->InsertRow(grdColumn->RowCount());
        const int entry = grdColumn->RowCount() - 1;
        grdColumn->SetObjects(C_ORDINAL_COL, entry, 0);
        grdColumn->SetObjects(C_ORDINAL_COL, ARow, 0);
        // With the handler in place this tick would come back here as a non-empty edit of the last
        // row and append another row, again and again.
        const auto onEdit = std::exchange(grdColumn->OnSetEditText, nullptr);
        grdColumn->SetChecked(colVisible, entry, true);
        grdColumn->OnSetEditText = onEdit;
    }
    if (ACol == colType && grdColumn->EditorMode() && !IsInStringArray(Value, LengthTypes()))
        grdColumn->SetCells(colLength, ARow, QString());
    // A key column is always required: ticking the key ticks the required box, and clearing that
    // box on a key column is undone.
    if (ACol == colKey && Value == QLatin1String("1")) {
        grdColumn->SetCells(colNotNull, ARow, QStringLiteral("1"));
    } else if (ACol == colNotNull && Value.isEmpty() && grdColumn->Checked(colKey, ARow)) {
        grdColumn->SetCells(colNotNull, ARow, QStringLiteral("1"));
    }
    // The cell holds nothing, "virtual" or "stored"; any other text empties it.
    if (ACol == colGenerated && !Value.isEmpty() && Value != QLatin1String("virtual")
        && Value != QLatin1String("stored"))
        grdColumn->SetCells(colGenerated, ARow, QString());
    // Compared with the baseline saved by the load, so an edit that leaves the cell as it was does
    // not mark the window modified. A flag already set is not cleared here.
    if (grdColumn->IsChangedCell(ACol, ARow))
        SetModified(true);
    UpdateActions();
}

void TfrmTable::grdColumnEditButtonClick()
{
    const int c = grdColumn->Col();
    const int r = grdColumn->Row();
    QString text = grdColumn->Cells(c, r);
    const QString before = text;
    // The text is written back only when the memo window returns 1 and the text differs, so
    // closing it without a change leaves the cell untouched.
    if (TfrmMemo::ShowWindow(text, false) == 1 && text != before)
        grdColumn->SetEditText(c, r, text);
}

void TfrmTable::btnColInsertClick()
{
    grdColumn->setFocus();
    // The new row goes in at the current row and pushes that one down. The lower limit of 1 keeps
    // it below the header when no cell is current.
    const int r = std::max(1, grdColumn->Row());
    grdColumn->InsertRow(r);
    // Marks the row as added by the user. The insertion itself does not set the modified flag, and
    // the visible tick below is made with the handler off for the same reason.
    grdColumn->SetObjects(C_ORDINAL_COL, r, 0);
    const auto onEdit = std::exchange(grdColumn->OnSetEditText, nullptr);
    grdColumn->SetChecked(colVisible, r, true);
    grdColumn->OnSetEditText = onEdit;
    UpdateActions();
}

void TfrmTable::btnColDeleteClick()
{
    const int r = grdColumn->Row();
    // The entry row is not deleted, because the grid needs one at the end to take new columns.
    if (r >= 1 && r < grdColumn->RowCount() - 1) {
        grdColumn->setFocus();
        grdColumn->DeleteRow(r);
        grdColumn->viewport()->update();
        SetModified(true);
    }
    // Tested again after the deletion. With five rows, deleting row 3 leaves four, and a cursor
    // still on row 3 is then on the entry row, which is reset to blank and visible. Pressing
    // delete on the entry row does the same without removing anything.
    if (grdColumn->Row() == grdColumn->RowCount() - 1) {
        const auto onEdit = std::exchange(grdColumn->OnSetEditText, nullptr);
        for (int c = 0; c < colCount; ++c)
            grdColumn->SetCells(c, grdColumn->Row(), QString());
        grdColumn->SetChecked(colVisible, grdColumn->Row(), true);
        grdColumn->OnSetEditText = onEdit;
    }
    UpdateActions();
}

void TfrmTable::actColUpExecute()
{
    const int r = grdColumn->Row();
    // Row 1 has no column above it, and the last row is the entry row, so neither moves. The
    // cursor follows the moved column, and the grid scrolls when it would leave the top.
    if (r > 1 && r < grdColumn->RowCount() - 1) {
        grdColumn->MoveRow(r, r - 1);
        grdColumn->FocusCell(grdColumn->Col(), r - 1);
        if (grdColumn->Row() < grdColumn->TopRow())
            grdColumn->SetTopRow(grdColumn->Row());
    }
    SetModified(true);
    UpdateActions();
}

void TfrmTable::actColDownExecute()
{
    const int r = grdColumn->Row();
    // Stops two short of the count so that a column cannot pass below the entry row.
    if (r >= 1 && r < grdColumn->RowCount() - 2) {
        grdColumn->MoveRow(r, r + 1);
        grdColumn->FocusCell(grdColumn->Col(), r + 1);
        // The last visible row. With top row 1 and ten visible rows this is 10; a column moved to
        // row 11 sets the top row to 11 - 10 + 1 = 2. The lower limit keeps the top row off the
        // header.
        const int last = grdColumn->TopRow() + grdColumn->VisibleRowCount() - 1;
        if (grdColumn->Row() >= last)
            grdColumn->SetTopRow(std::max(1, grdColumn->Row() - grdColumn->VisibleRowCount() + 1));
    }
    SetModified(true);
    UpdateActions();
}

void TfrmTable::btnFindClick()
{
    FindNextInGrid(txtFind, grdColumn, colName, grdColumn->Row());
}

// Watches the schema box, the search box and the grid's viewport. Only Enter in the search box is
// consumed; other events go on to the base class, so the controls still react to them.
bool TfrmTable::eventFilter(QObject* Watched, QEvent* e)
{
    if (Watched == cmbDatabase && e->type() == QEvent::MouseButtonPress && Owner()) {
        // The schema list is read when the user opens it, so it is current.
        QStringList names;
        Owner()->GetDatabase(names);
        cmbDatabase->SetNames(names);
    }
    if (Watched == txtFind) {
        if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                btnFindClick();
                return true;
            }
        } else if (e->type() == QEvent::FocusOut) {
            // Editing may be off because of the cell last selected; it is switched on again when
            // the focus leaves the search box.
            if (!grdColumn->Editing())
                grdColumn->SetEditing(true);
        }
    } else if (Watched == grdColumn->viewport()) {
        if (e->type() == QEvent::MouseButtonPress) {
            // Widths at the press are compared with those at the release. Any difference means a
            // column was dragged, and FormResize then gives the comment column what is left.
            L_wBeforeColWidths.clear();
            for (int c = 0; c < grdColumn->ColCount(); ++c)
                L_wBeforeColWidths.push_back(grdColumn->columnWidth(c));
        } else if (e->type() == QEvent::MouseButtonRelease) {
            for (int c = 0; c < grdColumn->ColCount() && c < int(L_wBeforeColWidths.size()); ++c) {
                if (grdColumn->columnWidth(c) != L_wBeforeColWidths[size_t(c)]) {
                    FormResize();
                    break;
                }
            }
        }
    }
    return TvlObjectForm::eventFilter(Watched, e);
}

// Fits the name column to the longest text in it, the header included, measured in widths of the
// letter M. In a grid 900 wide with M at 10, five characters give 50 and are raised to 100, while
// forty give 400 and are cut to a third, 300.
void TfrmTable::SizeNameColumn()
{
    int chars = 0;
    for (int r = 0; r < grdColumn->RowCount(); ++r)
        chars = std::max(chars, DisplayWidth(grdColumn->Cells(colName, r)));
    int width = grdColumn->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('M')));
    if (width < 100)
        width = 100;
    else if (width > grdColumn->width() / 3)
        width = grdColumn->width() / 3;
    grdColumn->setColumnWidth(colName, width);
    // The new widths become the reference, so the next click in the grid is not taken for a drag.
    L_wBeforeColWidths.clear();
    for (int c = 0; c < grdColumn->ColCount(); ++c)
        L_wBeforeColWidths.push_back(grdColumn->columnWidth(c));
}

// Gives the comment column the width the other shown columns leave, less 25. At the starting
// widths, which add up to 786, a viewport of 960 leaves 149. A viewport of 800 gives a negative
// rest, so the column gets 120 and the grid scrolls sideways. The null test covers a resize before
// the grid exists.
void TfrmTable::FormResize()
{
    if (!grdColumn)
        return;
    int rest = grdColumn->viewport()->width();
    for (int c = 0; c < colComment; ++c)
        if (!grdColumn->isColumnHidden(c))
            rest -= grdColumn->columnWidth(c);
    rest -= 25;
    grdColumn->setColumnWidth(colComment, rest < 0 ? 120 : rest);
}

void TfrmTable::showEvent(QShowEvent* e)
{
    TvlForm::showEvent(e);
    // Both flags let their step run on the first show alone, so showing the window again does not
    // undo widths the user has set. The sizing waits until now because it needs the grid's real
    // width.
    if (!FFirstShown) {
        FFirstShown = true;
        FormResize();
    }
    if (!FFirstActivated) {
        FFirstActivated = true;
        SizeNameColumn();
        FormResize();
    }
}

void TfrmTable::resizeEvent(QResizeEvent* e)
{
    TvlObjectForm::resizeEvent(e);
    FormResize();
}

void TfrmTable::RestoreWindowSize()
{
    RestoreWindowLayout(QStringLiteral("TABLE"), [this](TvlRegistry& reg) {
        // Before the first layout the splitter has no height, and the window's own is used
        // instead. Without a stored value the lower pane gets a third: of 480, the grid takes 320
        // and the constraints 160. Neither part goes below 8, the lower pane's minimum height.
        const int total = spl1->height() > 0 ? spl1->height() : height();
        const int constHeight = reg.GetInteger(QStringLiteral("ConstHeight"), total / 3);
        spl1->setSizes({std::max(8, total - constHeight), std::max(8, constHeight)});
    });
}

void TfrmTable::SaveWindowSize()
{
    // Stores the height of the lower pane alone, under the key RestoreWindowSize reads; the grid's
    // share is worked out again from the window's height at that time.
    SaveWindowLayout(QStringLiteral("TABLE"),
                     [this](TvlRegistry& reg) { reg.WriteInteger(QStringLiteral("ConstHeight"), pnlConst->height()); });
}

void TfrmTable::FormCloseQuery(bool& /*CanClose*/)
{
    // The data tab's query is closed with the data frame, which comes with the data tab's work.
}

