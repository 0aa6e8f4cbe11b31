/*
 * Moves table data between the connected server and text or CSV files, with one tab for each
 * direction. The controls are gathered into a TUnloadRequest or TLoadRequest, which CheckUnload or
 * CheckLoad tests and BuildUnloadSQL or BuildLoadSQL turns into statements; Run hands these to
 * TfrmDDLExec and waits for them. The schema, table and column choices come from the server's
 * catalog, and rows move between a list of available entries and a list of chosen ones.
 * G_LoadOption fills the format controls at opening and takes their values back once a run is
 * confirmed. A switch of connection rereads the server's folder and character sets and resets both
 * tabs' modes.
 */
#include "datatools/floader.h"

#include "connections/catalogreaders.h"
#include "connections/fddlexec.h"
#include "core/iconnectionwindow.h"
#include "core/imainwindow.h"
#include "core/loadhook.h"
#include "core/optionitem.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "datatools/loadsql.h"
#include "datatools/toolwindowbar.h"
#include "db/connection.h"
#include "db/databaseerror.h"
#include "db/dataset.h"
#include "db/pendingchanges.h"
#include "ui/connectioncombo.h"
#include "ui/dropdowncombo.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlradiogroup.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

// ShowWindow searches for an open window by this head plus the connection's text, and
// UpdateCaption sets the same string. The two must stay alike, or the search would miss the open
// window and build a second one.
const QString C_CaptionHead = QStringLiteral("ロード - ");

// The length limit of one holds for the separators, the quote, the escape and the number of
// skipped lines, so a request carries at most one character for each of them; an empty field is
// possible too.
TvlStrEdit* OneCharEdit(QWidget* Parent, const QString& Name)
{
    auto* e = new TvlStrEdit(Parent);
    e->setObjectName(Name);
    e->setMaxLength(1);
    e->setMaximumWidth(40);
    return e;
}

// Empties the list and gives it the shape for tables or for columns. Both shapes keep two cells
// per row, and cell 0 is what Captions reads, so column names have to stay there.
void SetListColumns(TvlListView* List, bool Tables)
{
    List->clear();
    List->setColumnCount(2);
    if (Tables) {
        List->setHeaderLabels({QStringLiteral("データベース"), QStringLiteral("テーブル")});
        // The unload tab uses the same lists for both shapes, so a second column hidden by the
        // column shape has to be shown again here.
        List->setColumnHidden(1, false);
        List->setColumnWidth(0, 200);
        List->setColumnWidth(1, 200);
    } else {
        // The data type rides along as the hidden second column.
        List->setHeaderLabels({QStringLiteral("カラム"), QString()});
        List->setColumnHidden(1, true);
        List->setColumnWidth(0, 400);
    }
}

// Returns the first cell of each row from top to bottom. The order of the chosen list is therefore
// the order in which the columns enter the request.
QStringList Captions(const TvlListView* List)
{
    QStringList out;
    for (int i = 0; i < List->topLevelItemCount(); ++i)
        out << List->topLevelItem(i)->text(0);
    return out;
}

}  // namespace

// Hands the opener to the rest of the program through a global hook, so callers need no include of
// this window. The hook drops the returned pointer.
void TfrmLoader::Register()
{
    G_ShowLoadWindow = [](IConnectionWindow* Owner, const QString& Schema, const QString& Table) {
        ShowWindow(Owner, Schema, Table);
    };
}

// Keeps one window per connection caption: an open one is returned, otherwise a new one is built.
// A null owner gives null, and Preselect runs for a new window only.
TfrmLoader* TfrmLoader::ShowWindow(IConnectionWindow* AOwner, const QString& Schema, const QString& Table)
{
    if (!AOwner)
        return nullptr;
    if (MainWindow())
        if (QWidget* open = MainWindow()->FindWindow(staticMetaObject, C_CaptionHead + ConnectionEntryText(AOwner), true))
            return qobject_cast<TfrmLoader*>(open);
    auto* w = new TfrmLoader(AOwner);
    // Preselect picks from rows already in lstAllTo, so it has to come after the constructor,
    // which puts the unload tab in its table mode.
    w->Preselect(Schema, Table);
    if (QWidget* frame = w->FrameWidget())
        frame->show();
    w->show();
    return w;
}

// The order matters: the controls must exist before anything fills them, and the frame must exist
// before the window is shown through it.
TfrmLoader::TfrmLoader(IConnectionWindow* AOwner) : TvlForm(AOwner->Widget())
{
    setObjectName(QStringLiteral("frmLoader"));
    BuildControls();
    AddToolWindowFrame(this, QSize(760, 640));
    CreateTaskButton();
    UpdateTaskIcon(10);
    UpdateCaption();
    // Has to precede LoadSettings, which looks up the stored character set among the entries that
    // ReadServer puts in the combo. The other way round, the lookup would find nothing and choose
    // the blank entry.
    ReadServer();
    LoadSettings();
    pagLoader->setCurrentWidget(tabUnload);
    FillConnectionCombo(*this, cmbDBName);
    ResetModes();
}

// Runs at opening and after a switch of connection. Without an owner the old caption is left as it
// is.
void TfrmLoader::UpdateCaption()
{
    if (!OwnerForm())
        return;
    setWindowTitle(C_CaptionHead + ConnectionEntryText(OwnerForm()));
    SetTaskCaption(ConnectionEntryText(OwnerForm()));
}

// ---- controls

void TfrmLoader::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The three callbacks are run, change of connection and close. FrameWidget is asked for at the
    // click, because the frame is added after BuildControls has returned.
    const TToolWindowBar bar = AddToolWindowBar(
        this, layout, [this] { btnExecClick(); }, [this] { cmbDBNameChange(); }, [this] { FrameWidget()->close(); });
    btnExec = bar.Exec;
    cmbDBName = bar.DBName;

    pagLoader = new QTabWidget(this);
    pagLoader->setObjectName(QStringLiteral("pagLoader"));
    pagLoader->addTab(BuildUnloadPage(), QStringLiteral("DB→ファイル"));
    pagLoader->addTab(BuildLoadPage(), QStringLiteral("ファイル→DB"));
    layout->addWidget(pagLoader, 1);
}

// Builds one pair of lists with the buttons between them and stores the lists in the caller's
// members through the reference parameters. Suffix keeps the object names of the two tabs apart,
// as in lstSelectTo and lstSelectFrom.
QWidget* TfrmLoader::BuildLists(QWidget* Parent, TvlListView*& Select, TvlListView*& All, const char* Suffix)
{
    auto* page = new QWidget(Parent);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    const QString suffix = QLatin1String(Suffix);
    const auto makeList = [&](TvlListView*& List, const QString& Name) {
        List = new TvlListView(page);
        List->setObjectName(Name);
        List->setSelectionMode(QAbstractItemView::ExtendedSelection);
        List->setSelectionBehavior(QAbstractItemView::SelectRows);
        List->setEditTriggers(QAbstractItemView::NoEditTriggers);
        List->setRootIsDecorated(false);
        // The keys for adding and removing rows are caught in eventFilter, which tells the lists
        // apart by comparing the watched object with the members.
        List->installEventFilter(this);
    };
    makeList(Select, QStringLiteral("lstSelect") + suffix);
    makeList(All, QStringLiteral("lstAll") + suffix);
    grid->addWidget(new QLabel(QStringLiteral("対象オブジェクト"), page), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("選択可能オブジェクト"), page), 0, 2);
    grid->addWidget(Select, 1, 0);
    grid->addWidget(All, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    // The click handlers outlive this call, so they capture these plain pointers by value.
    TvlListView* select = Select;
    TvlListView* all = All;
    const auto makeButton = [&](const QString& Name, const QString& Text, auto Slot) {
        auto* b = new QPushButton(Text, page);
        b->setObjectName(Name + suffix);
        b->setToolTip(Text);
        connect(b, &QPushButton::clicked, this, Slot);
        buttons->addWidget(b);
    };
    // The last argument decides whether all rows move or just the selected ones; the order of the
    // first two gives the direction.
    makeButton(QStringLiteral("btnInsAll"), QStringLiteral("全て追加"), [all, select] { MoveEntries(all, select, true); });
    makeButton(QStringLiteral("btnIns"), QStringLiteral("追加"), [all, select] { MoveEntries(all, select, false); });
    makeButton(QStringLiteral("btnDel"), QStringLiteral("削除"), [all, select] { MoveEntries(select, all, false); });
    makeButton(QStringLiteral("btnDelAll"), QStringLiteral("全て削除"), [all, select] { MoveEntries(select, all, true); });
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    // A double click moves the whole selection, as the button does, and not merely the row under
    // the mouse.
    connect(all, &QTreeWidget::itemDoubleClicked, this, [all, select] { MoveEntries(all, select, false); });
    connect(select, &QTreeWidget::itemDoubleClicked, this, [all, select] { MoveEntries(select, all, false); });
    return page;
}

// Serves both tabs: IsLoad selects which pair of combos is created and which lists the handlers
// clear or fill.
QGroupBox* TfrmLoader::BuildTablePicker(QWidget* Parent, const QString& Title, bool IsLoad)
{
    const QString suffix = IsLoad ? QStringLiteral("From") : QStringLiteral("To");
    auto* group = new QGroupBox(Title, Parent);
    group->setObjectName(QStringLiteral("grpColumn") + suffix);
    auto* layout = new QHBoxLayout(group);
    // References to the members, so that the assignments below set the combos that the rest of the
    // class reads.
    TvlNameDropDownCombo*& schema = IsLoad ? cmbSchemaFrom : cmbSchemaTo;
    TvlNameDropDownCombo*& table = IsLoad ? cmbTableFrom : cmbTableTo;
    schema = new TvlNameDropDownCombo(group);
    schema->setObjectName(QStringLiteral("cmbSchema") + suffix);
    table = new TvlNameDropDownCombo(group);
    table->setObjectName(QStringLiteral("cmbTable") + suffix);
    for (auto [label, combo] : {std::pair{QStringLiteral("データベース"), schema}, std::pair{QStringLiteral("テーブル"), table}}) {
        combo->setEditable(true);
        combo->setMaxVisibleItems(15);
        combo->setMinimumWidth(140);
        layout->addWidget(new QLabel(label, group));
        layout->addWidget(combo, 1);
    }
    TvlNameDropDownCombo* s = schema;
    TvlNameDropDownCombo* t = table;
    // The names are fetched when a list is dropped down, not when the page is built. The table
    // list takes the schema name as it stands at that moment, typed or picked.
    s->OnDropDown = [this, s] { FillSchemas(s); };
    t->OnDropDown = [this, s, t] { FillTables(t, s->Name()); };
    // Tables and columns belong to one schema, so a new schema empties the table name and both
    // lists. Otherwise columns chosen for the old schema could go into a statement for the new
    // one.
    connect(s, &QComboBox::currentTextChanged, this, [this, t, IsLoad] {
        t->SetName(QString());
        (IsLoad ? lstSelectFrom : lstSelectTo)->clear();
        (IsLoad ? lstAllFrom : lstAllTo)->clear();
    });
    // Every change of the text reloads, typing included; the load tab lists columns only for カラム指定.
    connect(t, &QComboBox::currentTextChanged, this, [this, IsLoad](const QString& Text) {
        // An emptied table name runs no query, which also covers the reset that the schema handler
        // above makes.
        if (!Text.isEmpty() && (!IsLoad || rdoInput->ItemIndex() == 1))
            CatchAndShow([this, IsLoad] { LoadColumnList(IsLoad); });
    });
    return group;
}

// Returns the group and passes its two edits back through the references. Their names get the
// suffix, as in txtQuoteTo, so that findChild can tell the two tabs' fields apart.
QGroupBox* TfrmLoader::BuildCSVGroup(QWidget* Parent, TvlStrEdit*& Quote, TvlStrEdit*& Escape, const char* Suffix)
{
    auto* group = new QGroupBox(QStringLiteral("CSVパラメータ"), Parent);
    group->setObjectName(QStringLiteral("grpCSV") + QLatin1String(Suffix));
    auto* grid = new QGridLayout(group);
    Quote = OneCharEdit(group, QStringLiteral("txtQuote") + QLatin1String(Suffix));
    Escape = OneCharEdit(group, QStringLiteral("txtEscape") + QLatin1String(Suffix));
    grid->addWidget(new QLabel(QStringLiteral("引用符用文字"), group), 0, 0);
    grid->addWidget(Quote, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("引用符の前の文字"), group), 1, 0);
    grid->addWidget(Escape, 1, 1);
    return group;
}

QWidget* TfrmLoader::BuildUnloadPage()
{
    tabUnload = new QWidget(this);
    tabUnload->setObjectName(QStringLiteral("tabUnload"));
    auto* page = new QVBoxLayout(tabUnload);

    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(new QLabel(QStringLiteral(" 保存先"), tabUnload));
    txtSaveDir = new TvlStrEdit(tabUnload);
    txtSaveDir->setObjectName(QStringLiteral("txtSaveDir"));
    // The folder is the server's setting and is read by ReadServer; the user can look at it but
    // not type another one.
    txtSaveDir->setReadOnly(true);
    txtSaveDir->setToolTip(QStringLiteral("サーバーのsecure_file_privのフォルダー"));
    dirRow->addWidget(txtSaveDir, 1);
    page->addLayout(dirRow);

    auto* modeRow = new QHBoxLayout;
    // The position of each caption is its meaning elsewhere: 0 is tables, 1 is columns and 2 is a
    // query, both in rdoOutputClick and in UnloadRequest. Reordering the captions means changing
    // both.
    rdoOutput = new TvlRadioGroup(QStringLiteral("出力形式"),
                                  {QStringLiteral("テーブル指定"), QStringLiteral("カラム指定"), QStringLiteral("クエリ作成")},
                                  3, tabUnload);
    rdoOutput->setObjectName(QStringLiteral("rdoOutput"));
    // The click may query the catalog, so it runs inside CatchAndShow.
    connect(rdoOutput, &TvlRadioGroup::Clicked, this, [this] { CatchAndShow([this] { rdoOutputClick(); }); });
    modeRow->addWidget(rdoOutput);
    grpColumnTo = BuildTablePicker(tabUnload, QStringLiteral("カラム指定"), false);
    modeRow->addWidget(grpColumnTo, 1);
    page->addLayout(modeRow);

    // Two pages serve three modes: tables and columns share the lists of tabNormalTo, and a query
    // has the memo.
    pagOutput = new QStackedWidget(tabUnload);
    pagOutput->setObjectName(QStringLiteral("pagOutput"));
    tabNormalTo = BuildLists(pagOutput, lstSelectTo, lstAllTo, "To");
    tabNormalTo->setObjectName(QStringLiteral("tabNormalTo"));
    pagOutput->addWidget(tabNormalTo);
    txtQuery = new TvlMemo(pagOutput);
    txtQuery->setObjectName(QStringLiteral("txtQuery"));
    pagOutput->addWidget(txtQuery);
    page->addWidget(pagOutput, 1);

    auto* bottom = new QHBoxLayout;
    rdoFormatTo = new TvlRadioGroup(QStringLiteral("フォーマット"), {QStringLiteral("TEXT"), QStringLiteral("CSV")}, 2, tabUnload);
    rdoFormatTo->setObjectName(QStringLiteral("rdoFormatTo"));
    bottom->addWidget(rdoFormatTo);
    auto* separators = new QGridLayout;
    txtDelimiterTo = OneCharEdit(tabUnload, QStringLiteral("txtDelimiterTo"));
    txtLineDelimiterTo = OneCharEdit(tabUnload, QStringLiteral("txtLineDelimiterTo"));
    separators->addWidget(new QLabel(QStringLiteral("列の区切り文字"), tabUnload), 0, 0);
    separators->addWidget(txtDelimiterTo, 0, 1);
    separators->addWidget(new QLabel(QStringLiteral("行の区切り文字"), tabUnload), 1, 0);
    separators->addWidget(txtLineDelimiterTo, 1, 1);
    bottom->addLayout(separators);
    grpCSVTo = BuildCSVGroup(tabUnload, txtQuoteTo, txtEscapeTo, "To");
    bottom->addWidget(grpCSVTo);
    bottom->addStretch(1);
    // Index 1 is CSV, the one format for which the quote and escape fields are shown.
    connect(rdoFormatTo, &TvlRadioGroup::Clicked, this, [this] { grpCSVTo->setVisible(rdoFormatTo->ItemIndex() == 1); });
    page->addLayout(bottom);
    return tabUnload;
}

QWidget* TfrmLoader::BuildLoadPage()
{
    tabLoad = new QWidget(this);
    tabLoad->setObjectName(QStringLiteral("tabLoad"));
    auto* page = new QVBoxLayout(tabLoad);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("データファイル"), tabLoad));
    txtDataFile = new TvlStrEdit(tabLoad);
    txtDataFile->setObjectName(QStringLiteral("txtDataFile"));
    txtDataFile->setToolTip(QStringLiteral("サーバーから見たファイルのパス"));
    fileRow->addWidget(txtDataFile, 1);
    auto* btnDataFile = new QPushButton(QStringLiteral("..."), tabLoad);
    btnDataFile->setObjectName(QStringLiteral("btnDataFile"));
    // The dialog shows this computer's files: the path is the server's only when both share them.
    btnDataFile->setToolTip(QStringLiteral("このコンピューターのファイルを選択します"));
    connect(btnDataFile, &QPushButton::clicked, this, [this] { btnDataFileClick(); });
    fileRow->addWidget(btnDataFile);
    page->addLayout(fileRow);

    auto* modeRow = new QHBoxLayout;
    // Index 0 loads whole rows into a table and index 1 names the columns. The schema and table
    // combos are needed for both, so their group stays visible and only its title changes.
    rdoInput = new TvlRadioGroup(QStringLiteral("入力形式"), {QStringLiteral("テーブル指定"), QStringLiteral("カラム指定")}, 2, tabLoad);
    rdoInput->setObjectName(QStringLiteral("rdoInput"));
    connect(rdoInput, &TvlRadioGroup::Clicked, this, [this] { rdoInputClick(); });
    modeRow->addWidget(rdoInput);
    grpColumnFrom = BuildTablePicker(tabLoad, QStringLiteral("テーブル指定"), true);
    modeRow->addWidget(grpColumnFrom, 1);
    page->addLayout(modeRow);

    pagInput = BuildLists(tabLoad, lstSelectFrom, lstAllFrom, "From");
    pagInput->setObjectName(QStringLiteral("pagInput"));
    // The load tab lists nothing but columns, so the shape is set once here; later clears remove
    // the rows and leave the headers.
    SetListColumns(lstSelectFrom, false);
    SetListColumns(lstAllFrom, false);
    page->addWidget(pagInput, 1);
    // Takes up the room of the lists while they are hidden, so the options below stay at the
    // bottom. Its visibility is the opposite of the one rdoInputClick gives pagInput.
    auto* filler = new QWidget(tabLoad);
    filler->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    page->addWidget(filler, 1);
    connect(rdoInput, &TvlRadioGroup::Clicked, filler, [this, filler] { filler->setVisible(rdoInput->ItemIndex() != 1); });

    auto* bottom = new QHBoxLayout;
    rdoFormatFrom = new TvlRadioGroup(QStringLiteral("フォーマット"), {QStringLiteral("TEXT"), QStringLiteral("CSV")}, 2, tabLoad);
    rdoFormatFrom->setObjectName(QStringLiteral("rdoFormatFrom"));
    bottom->addWidget(rdoFormatFrom);
    auto* fields = new QGridLayout;
    cmbEncodingFrom = new TvlComboBox(tabLoad);
    cmbEncodingFrom->setObjectName(QStringLiteral("cmbEncodingFrom"));
    cmbEncodingFrom->setMaxVisibleItems(10);
    txtDelimiterFrom = OneCharEdit(tabLoad, QStringLiteral("txtDelimiterFrom"));
    txtPartition = new TvlStrEdit(tabLoad);
    txtPartition->setObjectName(QStringLiteral("txtPartition"));
    txtLineDelimiterFrom = OneCharEdit(tabLoad, QStringLiteral("txtLineDelimiterFrom"));
    txtStarting = new TvlStrEdit(tabLoad);
    txtStarting->setObjectName(QStringLiteral("txtStarting"));
    txtLineIgnore = OneCharEdit(tabLoad, QStringLiteral("txtLineIgnore"));
    // With the length limit of one from OneCharEdit, this leaves an empty field or a single digit,
    // so at most 9 lines can be skipped.
    txtLineIgnore->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]")), txtLineIgnore));
    chkReplace = new TvlCheckBox(QStringLiteral("重複キーのデータを上書きする"), tabLoad);
    chkReplace->setObjectName(QStringLiteral("chkReplace"));
    // The entries fill the grid from left to right, two to a row, and stand in the order in which
    // the fields were created, which is also Qt's default tab order.
    const std::pair<const char*, QWidget*> cells[] = {
        {"エンコーディング", cmbEncodingFrom}, {"列の区切り文字", txtDelimiterFrom},
        {"パーティション", txtPartition},       {"行の区切り文字", txtLineDelimiterFrom},
        {"行の接頭辞", txtStarting},            {"スキップ行数", txtLineIgnore}};
    // Each entry takes a label cell and a field cell. For example i = 3 gives row 1, with the
    // label in column 2 and the field in column 3.
    for (int i = 0; i < 6; ++i) {
        fields->addWidget(new QLabel(QString::fromUtf8(cells[i].first), tabLoad), i / 2, (i % 2) * 2);
        fields->addWidget(cells[i].second, i / 2, (i % 2) * 2 + 1);
    }
    // Row 3 is the first one free after the six entries, and the check box spans all four columns.
    fields->addWidget(chkReplace, 3, 0, 1, 4);
    bottom->addLayout(fields);
    grpCSVFrom = BuildCSVGroup(tabLoad, txtQuoteFrom, txtEscapeFrom, "From");
    bottom->addWidget(grpCSVFrom);
    bottom->addStretch(1);
    connect(rdoFormatFrom, &TvlRadioGroup::Clicked, this,
            [this] { grpCSVFrom->setVisible(rdoFormatFrom->ItemIndex() == 1); });
    page->addLayout(bottom);
    return tabLoad;
}

// ---- opening and the connection

void TfrmLoader::ReadServer()
{
    IConnectionWindow* owner = OwnerForm();
    if (!owner)
        return;
    // Each server has a folder of its own: read on opening and again after a switch.
    db::DataSet& ds = owner->OpenSQL(QStringLiteral("SELECT @@global.secure_file_priv"));
    // The variable can be NULL, which gives an empty folder just as a missing row does.
    const QString folder = ds.isEmpty() || ds.isNull(0, 0) ? QString() : ds.value(0, 0).toString();
    txtSaveDir->setText(folder);
    // The data file starts from the same folder. A switch of connection therefore replaces a path
    // entered for the previous server.
    txtDataFile->setText(folder);
    // The character set clause names one of this server's sets, never typed text.
    const QString chosen = cmbEncodingFrom->currentText();
    cmbEncodingFrom->clear();
    QStringList sets = ReadCharacterSets(owner->dbsMain());
    // Blank names are dropped before one blank entry is added at the top, so index 0 reliably
    // means that no character set is chosen.
    sets.removeAll(QString());
    sets.sort();
    cmbEncodingFrom->addItem(QString());
    cmbEncodingFrom->addItems(sets);
    // findText gives -1 for a name this server does not have, and the maximum with 0 turns that
    // into the blank entry.
    cmbEncodingFrom->setCurrentIndex(std::max(0, cmbEncodingFrom->findText(chosen)));
}

// The counterpart of the two blocks in btnExecClick that store these values. A new option has to
// be added in both places, or it will not survive the window.
void TfrmLoader::LoadSettings()
{
    const TLoadOption& o = G_LoadOption;
    rdoFormatTo->SetItemIndex(o.FormatTo);
    txtDelimiterTo->setText(o.DelimiterTo);
    txtLineDelimiterTo->setText(o.LineDelimiterTo);
    txtQuoteTo->setText(o.QuoteTo);
    txtEscapeTo->setText(o.EscapeTo);
    rdoFormatFrom->SetItemIndex(o.FormatFrom);
    // A stored character set that the connected server does not list falls back to the blank entry
    // at index 0.
    cmbEncodingFrom->setCurrentIndex(std::max(0, cmbEncodingFrom->findText(o.EncodingFrom)));
    txtPartition->setText(o.Partition);
    txtDelimiterFrom->setText(o.DelimiterFrom);
    chkReplace->setChecked(o.Replace);
    txtLineDelimiterFrom->setText(o.LineDelimiterFrom);
    txtStarting->setText(o.Starting);
    txtLineIgnore->setText(o.LineIgnore);
    txtQuoteFrom->setText(o.QuoteFrom);
    txtEscapeFrom->setText(o.EscapeFrom);
}

// When the switch does not take place, nothing is touched. After a switch the caption, the folder
// and the character sets follow the new owner, and the modes are reset because the lists belonged
// to the old one.
void TfrmLoader::cmbDBNameChange()
{
    if (!SwitchToComboConnection(*this, cmbDBName))
        return;
    UpdateCaption();
    ReadServer();
    ResetModes();
}

// Refills the connection combo after a change of the connections. A negative result, or the loss
// of the owner, closes the window, since it has no connection left to work on.
void TfrmLoader::DBChange(QObject*)
{
    if (FillConnectionCombo(*this, cmbDBName) < 0 || !OwnerForm())
        FrameWidget()->close();
}

void TfrmLoader::RestoreWindowSize()
{
    // The key must be the same as in SaveWindowSize, or the stored layout would not be found
    // again.
    RestoreWindowLayout(QStringLiteral("LOADER"));
}

void TfrmLoader::SaveWindowSize()
{
    SaveWindowLayout(QStringLiteral("LOADER"));
}

// ---- modes and lists

void TfrmLoader::ResetModes()
{
    // Puts both tabs on their first mode and empties the load tab's names, so no schema or table
    // of a previous connection stays selected.
    rdoOutput->SetItemIndex(0);
    rdoInput->SetItemIndex(0);
    cmbSchemaFrom->SetName(QString());
    cmbTableFrom->SetName(QString());
}

// Prepares the unload tab for the chosen mode. Each mode starts afresh: earlier choices in the
// lists, the combos or the query memo are dropped.
void TfrmLoader::rdoOutputClick()
{
    switch (rdoOutput->ItemIndex()) {
    case 0:
        grpColumnTo->hide();
        pagOutput->setCurrentWidget(tabNormalTo);
        LoadTableList();
        break;
    case 1:
        // clear removes the fetched names and SetName empties the text. The next drop-down fetches
        // the names again.
        for (TvlNameCombo* c : {cmbSchemaTo, cmbTableTo}) {
            c->clear();
            c->SetName(QString());
        }
        SetListColumns(lstSelectTo, false);
        SetListColumns(lstAllTo, false);
        grpColumnTo->show();
        pagOutput->setCurrentWidget(tabNormalTo);
        break;
    case 2:
        grpColumnTo->hide();
        // A query typed earlier is discarded whenever this mode is entered.
        txtQuery->clear();
        pagOutput->setCurrentWidget(txtQuery);
        break;
    default:
        break;
    }
}

void TfrmLoader::rdoInputClick()
{
    cmbSchemaFrom->SetName(QString());
    cmbTableFrom->SetName(QString());
    const bool columns = rdoInput->ItemIndex() == 1;
    // The lists matter in column mode only, so they are emptied on entering it. In table mode they
    // are hidden, and LoadRequest does not read them.
    if (columns) {
        lstSelectFrom->clear();
        lstAllFrom->clear();
    }
    pagInput->setVisible(columns);
    grpColumnFrom->setTitle(columns ? QStringLiteral("カラム指定") : QStringLiteral("テーブル指定"));
}

// Refills the available list from the catalog and empties the chosen one. Both happen before the
// owner is tested, so no old rows remain when there is no owner.
void TfrmLoader::LoadTableList()
{
    const TWaitCursor wait;
    SetListColumns(lstSelectTo, true);
    SetListColumns(lstAllTo, true);
    IConnectionWindow* owner = OwnerForm();
    if (!owner)
        return;
    db::DataSet& ds = owner->OpenSQL(QStringLiteral(
        "SELECT table_schema, table_name FROM information_schema.tables order by table_schema, table_name"));
    QList<QTreeWidgetItem*> rows;
    for (int r = 0; r < ds.recordCount(); ++r)
        rows << new QTreeWidgetItem(QStringList{ds.value(r, 0).toString(), ds.value(r, 1).toString()});
    // The rows are collected first and added in one call, which spares the view an update for
    // every table.
    lstAllTo->addTopLevelItems(rows);
}

// Lists the columns of the table named in the combos of one tab. It runs while a name is still
// being typed, so a half-typed name that matches no table simply leaves both lists empty.
void TfrmLoader::LoadColumnList(bool IsLoad)
{
    const TWaitCursor wait;
    TvlListView* select = IsLoad ? lstSelectFrom : lstSelectTo;
    TvlListView* all = IsLoad ? lstAllFrom : lstAllTo;
    select->clear();
    all->clear();
    IConnectionWindow* owner = OwnerForm();
    if (!owner)
        return;
    const QString schema = (IsLoad ? cmbSchemaFrom : cmbSchemaTo)->Name();
    const QString table = (IsLoad ? cmbTableFrom : cmbTableTo)->Name();
    // The names go in as bound parameters, so a quote in a schema or table name cannot break the
    // statement. The values follow the order of the placeholders: schema, then table.
    db::DataSet& ds = owner->OpenSQL(
        QStringLiteral("select column_name, data_type from information_schema.columns "
                       "where table_schema = :TABLE_SCHEMA and table_name = :TABLE_NAME"),
        {schema, table});
    QList<QTreeWidgetItem*> rows;
    for (int r = 0; r < ds.recordCount(); ++r)
        rows << new QTreeWidgetItem(QStringList{ds.value(r, 0).toString(), ds.value(r, 1).toString()});
    all->addTopLevelItems(rows);
}

// Schema and Table hold one name per line, and line i of the one belongs to line i of the other.
// The matching rows move to the chosen list in the order given.
void TfrmLoader::Preselect(const QString& Schema, const QString& Table)
{
    const QStringList schemas = TextToLines(Schema);
    const QStringList tables = TextToLines(Table);
    // Unpaired lines at the end are ignored: three schemas with two tables give two pairs.
    for (qsizetype i = 0; i < std::min(schemas.size(), tables.size()); ++i) {
        QTreeWidgetItem* found = nullptr;
        // A row found earlier has already left this list, so a pair that is given twice is found
        // just once. The comparison is exact, including upper and lower case.
        for (int k = 0; k < lstAllTo->topLevelItemCount() && !found; ++k) {
            QTreeWidgetItem* row = lstAllTo->topLevelItem(k);
            if (row->text(0) == schemas[i] && row->text(1) == tables[i])
                found = row;
        }
        // A line the catalog does not list as a table or view (an index, a routine) is dropped.
        if (found)
            lstSelectTo->addTopLevelItem(lstAllTo->takeTopLevelItem(lstAllTo->indexOfTopLevelItem(found)));
    }
}

// Fetches the schema names at drop-down while keeping the text that is already in the combo.
void TfrmLoader::FillSchemas(TvlNameCombo* Combo)
{
    if (!OwnerForm())
        return;
    const QString name = Combo->Name();
    QStringList names;
    OwnerForm()->GetDatabase(names);
    // Refilling changes the combo's text for a moment. Without the block, the handler for a
    // changed schema would empty the table name and both lists although the schema stays the same.
    const QSignalBlocker block(Combo);
    Combo->SetNames(names);
    Combo->SetName(name);
}

void TfrmLoader::FillTables(TvlNameCombo* Combo, const QString& Schema)
{
    if (!OwnerForm())
        return;
    const QString name = Combo->Name();
    QStringList names;
    OwnerForm()->GetObject(names, Schema, QStringLiteral("TABLE"), QString());
    // Here the block keeps the refill from running LoadColumnList, which would drop the columns
    // already chosen.
    const QSignalBlocker block(Combo);
    Combo->SetNames(names);
    Combo->SetName(name);
}

// Moves rows from one list to the end of the other, either all of them or the selected ones. The
// row objects themselves move, so a hidden data type goes along with its column.
void TfrmLoader::MoveEntries(TvlListView* From, TvlListView* To, bool All)
{
    // The rows are collected before any is taken, because taking one shifts the indexes of those
    // after it and may change the selection.
    QList<QTreeWidgetItem*> moving;
    for (int i = 0; i < From->topLevelItemCount(); ++i)
        if (All || From->topLevelItem(i)->isSelected())
            moving << From->topLevelItem(i);
    for (QTreeWidgetItem* row : std::as_const(moving)) {
        // A row belongs to one tree at a time, so it has to be taken out before it can be added to
        // the other.
        From->takeTopLevelItem(From->indexOfTopLevelItem(row));
        row->setSelected(false);
        To->addTopLevelItem(row);
    }
}

// Return or Enter in an available list adds the selected rows, and Delete in a chosen list removes
// them. These keys are consumed by returning true; everything else goes on to the base class.
bool TfrmLoader::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        for (auto [select, all] : {std::pair{lstSelectTo, lstAllTo}, std::pair{lstSelectFrom, lstAllFrom}}) {
            if (Watched == all && enter) {
                MoveEntries(all, select, false);
                return true;
            }
            if (Watched == select && key == Qt::Key_Delete) {
                MoveEntries(select, all, false);
                return true;
            }
        }
    }
    return TvlForm::eventFilter(Watched, Event);
}

void TfrmLoader::btnDataFileClick()
{
    // A cancelled dialog returns an empty name, and the path in the field is then kept.
    const QString name = QFileDialog::getOpenFileName(
        this, QString(), txtDataFile->text(),
        QStringLiteral("テキストファイル(*.txt);;CSVファイル(*.csv);;すべてのファイル(*)"));
    if (!name.isEmpty())
        txtDataFile->setText(name);
}

// ---- the run

TUnloadRequest TfrmLoader::UnloadRequest() const
{
    // Gathers the unload tab's state without judging it; CheckUnload does that. Output tells which
    // of the schema, table, column and query values apply.
    TUnloadRequest r;
    r.Folder = txtSaveDir->text();
    r.Output = rdoOutput->ItemIndex();
    // lstSelectTo holds tables in mode 0 and columns in mode 1. The tests on Output here and below
    // keep database names from being taken for column names, and the reverse.
    if (r.Output == 0)
        for (int i = 0; i < lstSelectTo->topLevelItemCount(); ++i)
            r.Tables.append({lstSelectTo->topLevelItem(i)->text(0), lstSelectTo->topLevelItem(i)->text(1)});
    r.Schema = cmbSchemaTo->Name();
    r.Table = cmbTableTo->Name();
    if (r.Output == 1)
        r.Columns = Captions(lstSelectTo);
    r.Query = txtQuery->text();
    r.Format = rdoFormatTo->ItemIndex();
    r.Delimiter = txtDelimiterTo->text();
    r.LineDelimiter = txtLineDelimiterTo->text();
    r.Quote = txtQuoteTo->text();
    r.Escape = txtEscapeTo->text();
    return r;
}

TLoadRequest TfrmLoader::LoadRequest() const
{
    // Columns are filled in for column mode only. In table mode the list stays empty, whatever
    // rows the hidden list may hold.
    TLoadRequest r;
    r.DataFile = txtDataFile->text();
    r.Input = rdoInput->ItemIndex();
    r.Schema = cmbSchemaFrom->Name();
    r.Table = cmbTableFrom->Name();
    if (r.Input == 1)
        r.Columns = Captions(lstSelectFrom);
    r.Format = rdoFormatFrom->ItemIndex();
    r.Encoding = cmbEncodingFrom->currentText();
    r.Partition = txtPartition->text();
    r.Delimiter = txtDelimiterFrom->text();
    r.Replace = chkReplace->isChecked();
    r.LineDelimiter = txtLineDelimiterFrom->text();
    r.Starting = txtStarting->text();
    r.LineIgnore = txtLineIgnore->text();
    r.Quote = txtQuoteFrom->text();
    r.Escape = txtEscapeFrom->text();
    return r;
}

// Focus is the object name of the field at fault, so the names given in the Build methods must
// match those that the checks return. An unknown name just sets no focus.
void TfrmLoader::Fail(QWidget* Page, const QString& Message, const QString& Focus)
{
    MsgBox(Message, MB_ICONWARNING);
    // The page comes first, because a field on a hidden tab cannot take the focus.
    pagLoader->setCurrentWidget(Page);
    if (auto* w = findChild<QWidget*>(Focus))
        w->setFocus();
}

// The visible tab decides the direction. The order is the same for both: check, ask, store the
// options, run. A failed check or any answer but yes leaves the stored options unchanged.
void TfrmLoader::btnExecClick()
{
    if (pagLoader->currentWidget() == tabUnload) {
        const TLoadCheck check = CheckUnload(UnloadRequest());
        if (!check.Message.isEmpty())
            return Fail(tabUnload, check.Message, check.Focus);
        // The second button is the default, so pressing Enter by reflex does not start the run.
        if (MsgBox(QStringLiteral("データベースの内容をファイルに書き込みます。よろしいですか？"),
                   MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return;
        TLoadOption& o = G_LoadOption;
        o.FormatTo = rdoFormatTo->ItemIndex();
        o.DelimiterTo = txtDelimiterTo->text();
        o.LineDelimiterTo = txtLineDelimiterTo->text();
        o.QuoteTo = txtQuoteTo->text();
        o.EscapeTo = txtEscapeTo->text();
        // BuildUnload gathers the request again from the controls.
        BuildUnload();
        return;
    }
    const TLoadCheck check = CheckLoad(LoadRequest());
    if (!check.Message.isEmpty())
        return Fail(tabLoad, check.Message, check.Focus);
    if (MsgBox(QStringLiteral("ファイルの内容をデータベースに読み込みます。よろしいですか？"),
               MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // Stores the load tab's values only; those of the unload tab are kept as they were.
    TLoadOption& o = G_LoadOption;
    o.FormatFrom = rdoFormatFrom->ItemIndex();
    o.EncodingFrom = cmbEncodingFrom->currentText();
    o.Partition = txtPartition->text();
    o.DelimiterFrom = txtDelimiterFrom->text();
    o.Replace = chkReplace->isChecked();
    o.LineDelimiterFrom = txtLineDelimiterFrom->text();
    o.Starting = txtStarting->text();
    o.LineIgnore = txtLineIgnore->text();
    o.QuoteFrom = txtQuoteFrom->text();
    o.EscapeFrom = txtEscapeFrom->text();
    BuildLoad();
}

void TfrmLoader::Run(const QStringList& SQL, const std::function<TStatementReport(int)>& AfterStatement)
{
    {
        // The inner block ends the wait cursor before WaitProc, so it does not stay on while this
        // window waits for the run.
        const TWaitCursor wait;
        TfrmDDLExec::ShowWindow(OwnerForm(), SQL, false, false, {}, AfterStatement);
    }
    TfrmDDLExec::WaitProc();
}

// The statements a statement list holds (each writes one file).
static int StatementCount(QStringList Lines)
{
    // TakeStatement shortens the list, which is why it works on a copy passed by value. Empty
    // statements are not counted.
    int count = 0;
    while (!Lines.isEmpty())
        if (!TakeStatement(Lines).isEmpty())
            ++count;
    return count;
}

// Runs the statements and then tells from TfrmDDLExec's counts how many files were written.
void TfrmLoader::BuildUnload()
{
    if (!OwnerForm())
        return;
    const QStringList sql = BuildUnloadSQL(UnloadRequest(), SessionLiteral(OwnerForm()->dbsMain()));
    Run(sql);
    // A refused or unrun statement wrote no file: the run is reported by what it wrote.
    const int errors = TfrmDDLExec::ErrorCount();
    // Statements still pending were not run. They are counted in the same way as the total, so the
    // two numbers can be subtracted.
    const int unrun = StatementCount(TfrmDDLExec::Pending());
    if (errors == 0 && unrun == 0) {
        MsgBox(QStringLiteral("処理を完了しました。"), MB_ICONINFORMATION);
        return;
    }
    // Files written are the total less the errors and the statements not run: of 5 statements with
    // 1 error and 2 pending, 2 files were written.
    const int total = StatementCount(sql);
    const QString outcome = unrun > 0 ? QStringLiteral("処理を中断しました。")
                                      : QStringLiteral("処理を終了しましたが、%1 件のエラーがありました。").arg(errors);
    MsgBox(outcome + QStringLiteral("\n%1 件中 %2 件のファイルを書き出しました。").arg(total).arg(total - errors - unrun),
           MB_ICONWARNING);
}

// Loads one file in several steps: note the uncommitted changes, raise the session's limit for
// warnings, run and report, restore the limit, then say whether anything awaits a commit. Failures
// in the side queries do not stop the load.
void TfrmLoader::BuildLoad()
{
    if (!OwnerForm())
        return;
    db::Connection& session = OwnerForm()->dbsMain();
    // The callback below refers to this request and to the session, so both have to last until Run
    // returns.
    const TLoadRequest request = LoadRequest();
    // What the server did to each line is its warnings: all of them are kept for the report,
    // not the first 64, and the session has its own limit back afterwards.
    QString keptWarnings;
    // Stays empty when the server cannot tell the number of uncommitted changes or the query
    // fails.
    std::optional<db::PendingChanges> before;
    try {
        if (const db::PendingChanges p = db::pendingChanges(session); p.known)
            before = p;
    } catch (const db::DatabaseError&) {
    }
    try {
        // The old limit has to be read before it is overwritten. An empty keptWarnings means there
        // is nothing to restore, as after a failure of either statement.
        keptWarnings = session.openDataSet(QStringLiteral("SELECT @@SESSION.max_error_count"))->value(0, 0).toString();
        session.execute(QStringLiteral("SET SESSION max_error_count = 65535"));
    } catch (const db::DatabaseError&) {
        keptWarnings.clear();
    }
    Run(BuildLoadSQL(request, SessionLiteral(session)), [&session, &request](int) {
        // The result is copied first, before the queries for warnings and for the file run on the
        // same session.
        const db::ExecResult result = session.lastResult();
        TStatementReport report;
        QList<TServerWarning> warnings;
        if (result.warningCount > 0) {
            // Unreadable warnings become a line of the report; the load itself has already been
            // done and is still reported.
            try {
                warnings = ReadServerWarnings(session);
            } catch (const db::DatabaseError& e) {
                report.Lines << QStringLiteral("警告を読めませんでした: ") + e.message();
            }
        }
        // The server numbers the records it read; a record whose field holds a line break spans
        // several lines of the file, which only the file itself tells, as the server reads it.
        QList<qulonglong> lines;
        // The highest record number that a warning names, so records 3, 17 and 5 give 17. Zero
        // means that no warning names a record, and the file is then not fetched at all.
        qulonglong last = 0;
        for (const TServerWarning& w : warnings)
            last = std::max(last, w.Row);
        if (last > 0) {
            try {
                // Backslashes become slashes in the path, so C:\data\a.txt is asked for as
                // C:/data/a.txt. If no data comes back, lines stays empty and the report is made
                // without line numbers from the file.
                if (const std::optional<QByteArray> data = ReadServerFile(session, QString(request.DataFile).replace(u'\\', u'/')))
                    lines = RecordLines(*data, request, last, LoadCharset(session, request));
            } catch (const db::DatabaseError& e) {
                report.Lines << QStringLiteral("データファイルの行を数えられませんでした: ") + e.message();
            }
        }
        // The server's summary and warnings go first, and the messages collected above about what
        // could not be read follow them.
        report.Lines = LoadReportLines(result.info, result.warningCount, warnings, lines) + report.Lines;
        report.Warnings = int(result.warningCount);
        return report;
    });
    // The connection may have been closed during the run, and a closed session has no limit to
    // restore.
    if (!keptWarnings.isEmpty() && session.isOpen()) {
        try {
            // The kept text goes through a number, so nothing but digits enters the statement.
            session.execute(QStringLiteral("SET SESSION max_error_count = ") + QString::number(keptWarnings.toULongLong()));
        } catch (const db::DatabaseError&) {
        }
    }
    // The connection does not commit by itself: what was read stays this session's alone until
    // it commits, and a rollback or a close without commit takes it back. Only the server knows
    // whether anything was read (a refused load reads nothing, an open transaction may only have
    // read).
    if (!OwnerForm() || !OwnerForm()->dbsMain().isOpen())
        return;
    // The count is compared with the one taken before the load. A rise from 10 to 250 means rows
    // were read and await a commit; 10 before and after means the pending changes are older than
    // this load.
    QString pending;
    try {
        const db::PendingChanges after = db::pendingChanges(OwnerForm()->dbsMain());
        if (after.known && before && after.rows > before->rows)
            pending = QStringLiteral("読み込んだデータはまだ確定されていません。\nコミットすると確定し、ロールバックすると取り消されます。");
        else if (after.known && after.rows > 0)
            pending = QStringLiteral("この読み込みで変わった行はありません。\n") + db::pendingChangesText(after);
        else
            pending = db::pendingChangesText(after);
    } catch (const db::DatabaseError& e) {
        pending = QStringLiteral("確定されていない変更があるかどうかを確かめられませんでした: ") + e.message();
    }
    // An empty text means there is nothing to tell the user, so no message appears.
    if (!pending.isEmpty())
        MsgBox(pending, MB_ICONINFORMATION);
}
