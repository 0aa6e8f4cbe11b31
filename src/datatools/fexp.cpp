/*
 * Drives the export window, which turns a choice of databases or tables plus a set of options into
 * runs of an external dump program. Opening it builds the controls, fills them from G_ExpOption
 * and then applies the requested mode and objects. The two object lists are reloaded from
 * information_schema whenever the mode or the connection changes. Starting an export checks the
 * input, writes it back to G_ExpOption and builds the command lines from a snapshot of the
 * controls, which run either in the background or with the window locked until they end. Two flags
 * are shared: FRunning keeps the window open during a locked run, and FProgramPage marks page
 * switches made by the code itself.
 */
#include "datatools/fexp.h"

#include "connections/catalogreaders.h"
#include "core/iconnectionwindow.h"
#include "core/imagelist.h"
#include "core/exporthook.h"
#include "core/imainwindow.h"
#include "core/optionitem.h"
#include "core/programconfirm.h"
#include "core/clientoptionfile.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "datatools/dumpcommand.h"
#include "datatools/dumprunner.h"
#include "datatools/toolwindowbar.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "db/dataset.h"
#include "editors/routine/fsample.h"
#include "ui/findnext.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"
#include "ui/vlradiogroup.h"
#include "ui/waitcursor.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The log page shows a result file from its beginning: a dump of many gigabytes would not fit.
constexpr qint64 C_LogPageBytes = 8 * 1024 * 1024;

// Gives user and SID as one text, such as "root @ MYDB". ShowWindow and UpdateCaption both build
// the window caption from it, so an open window can be found again by that text.
QString ConnectionName(IConnectionWindow* Form)
{
    return Form->dbsMain().params().user + QStringLiteral(" @ ") + Form->SID();
}

}  // namespace

// Installs the hook through which other code opens this window without knowing the class. The
// window pointer returned by ShowWindow is dropped here.
void TfrmExp::Register()
{
    G_ShowExportWindow = [](IConnectionWindow* Owner, int Mode, const QString& Item) { ShowWindow(Owner, Mode, Item); };
}

// Returns the window already open for the same connection, or builds a new one. Mode and Item
// apply only to a new window, so an open one keeps its current selection. Without an owner the
// result is null.
TfrmExp* TfrmExp::ShowWindow(IConnectionWindow* AOwner, int Mode, const QString& Item)
{
    if (!AOwner)
        return nullptr;
    // Must stay the same text as FCaption in UpdateCaption, or the search below would miss the
    // open window and a second one would be created.
    const QString caption = QStringLiteral("エクスポート - ") + ConnectionName(AOwner);
    if (MainWindow())
        if (QWidget* open = MainWindow()->FindWindow(staticMetaObject, caption, true))
            return qobject_cast<TfrmExp*>(open);
    auto* w = new TfrmExp(AOwner);
    // The mode is set before Preselect, which reads it to decide whether a line of Item names a
    // database or a table.
    w->rdoMode->SetItemIndex(Mode);
    w->Preselect(Item);
    if (QWidget* frame = w->FrameWidget())
        frame->show();
    w->show();
    return w;
}

// BuildControls has to come first, because the later steps write into the widgets it creates.
// UpdateCaption and LoadEntries also read the owner connection.
TfrmExp::TfrmExp(IConnectionWindow* AOwner) : TvlForm(AOwner->Widget())
{
    setObjectName(QStringLiteral("frmExp"));
    BuildControls();
    AddToolWindowFrame(this, QSize(846, 620));
    CreateTaskButton();
    UpdateTaskIcon(8);
    UpdateCaption();
    LoadEntries();
    FillConnectionCombo();
}

// actHelpExecute hands HelpWindow to ShowHelp. The help window goes away together with this one,
// and deleting a null pointer does nothing if help was not opened.
TfrmExp::~TfrmExp()
{
    delete HelpWindow.data();
}

// Runs at construction and again after a switch of connection, so that ShowWindow finds this
// window under the connection it currently works on. Without an owner the old caption stays.
void TfrmExp::UpdateCaption()
{
    if (!OwnerForm())
        return;
    FCaption = QStringLiteral("エクスポート - ") + ConnectionName(OwnerForm());
    setWindowTitle(FCaption);
    SetTaskCaption(ConnectionName(OwnerForm()));
}

// ---- controls

void TfrmExp::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The three callbacks are execute, change of connection and exit. Exit closes the surrounding
    // frame rather than this inner widget.
    const TToolWindowBar bar = AddToolWindowBar(
        this, layout, [this] { btnExecClick(); }, [this] { cmbDBNameChange(); }, [this] { FrameWidget()->close(); });
    btnExec = bar.Exec;
    btnExit = bar.Exit;
    cmbDBName = bar.DBName;
    ComboBoxDBNameDrawItem(cmbDBName);

    pagExp = new QTabWidget(this);
    pagExp->setObjectName(QStringLiteral("pagExp"));
    pagExp->addTab(BuildSelectPage(), QStringLiteral("選択"));
    pagExp->addTab(BuildOptionPage(), QStringLiteral("オプション"));
    tabLog = new QWidget(pagExp);
    tabLog->setObjectName(QStringLiteral("tabLog"));
    auto* logLayout = new QVBoxLayout(tabLog);
    logLayout->setContentsMargins(0, 0, 0, 0);
    txtLog = new TvlMemo(tabLog);
    txtLog->setObjectName(QStringLiteral("txtLog"));
    txtLog->setReadOnly(true);
    logLayout->addWidget(txtLog);
    pagExp->addTab(tabLog, QStringLiteral("結果ログ"));
    // Connected only after all three pages exist. Adding the first page to an empty tab widget
    // already changes the current index, and pagExpChange reads tabLog.
    connect(pagExp, &QTabWidget::currentChanged, this, [this] { pagExpChange(); });
    layout->addWidget(pagExp, 1);
}

QWidget* TfrmExp::BuildSelectPage()
{
    tabSelect = new QWidget(this);
    tabSelect->setObjectName(QStringLiteral("tabSelect"));
    auto* page = new QVBoxLayout(tabSelect);
    rdoMode = new TvlRadioGroup(QStringLiteral(" エクスポート方法 "),
                                {QStringLiteral("全データベース"), QStringLiteral("データベース指定"), QStringLiteral("テーブル指定")},
                                3, tabSelect);
    rdoMode->setObjectName(QStringLiteral("rdoMode"));
    page->addWidget(rdoMode);
    // Changing the mode runs a query that can throw, and an exception must not travel out of a
    // slot into the Qt event loop.
    connect(rdoMode, &TvlRadioGroup::Clicked, this, [this] { CatchAndShow([this] { rdoModeClick(); }); });

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("ファイル名"), tabSelect));
    txtExpFile = new TvlStrEdit(tabSelect);
    txtExpFile->setObjectName(QStringLiteral("txtExpFile"));
    fileRow->addWidget(txtExpFile, 1);
    auto* btnExpFile = new QPushButton(QStringLiteral("..."), tabSelect);
    btnExpFile->setObjectName(QStringLiteral("btnExpFile"));
    connect(btnExpFile, &QPushButton::clicked, this, [this] { btnExpFileClick(); });
    fileRow->addWidget(btnExpFile);
    page->addLayout(fileRow);

    // List is a reference to the member pointer, so the call itself sets lstAll or lstSelect. The
    // event filter installed at the end is what brings Enter and Delete in these lists to
    // eventFilter.
    const auto makeList = [this](TvlListView*& List, const char* Name) {
        List = new TvlListView(tabSelect);
        List->setObjectName(QLatin1String(Name));
        List->setColumnCount(2);
        List->setHeaderLabels({QStringLiteral("データベース"), QStringLiteral("オブジェクト名")});
        List->setSelectionMode(QAbstractItemView::ExtendedSelection);
        List->setSelectionBehavior(QAbstractItemView::SelectRows);
        List->setEditTriggers(QAbstractItemView::NoEditTriggers);
        List->setRootIsDecorated(false);
        List->installEventFilter(this);
    };
    makeList(lstAll, "lstAll");
    makeList(lstSelect, "lstSelect");
    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel(QStringLiteral("選択可能オブジェクト"), tabSelect), 0, 0);
    lists->addWidget(new QLabel(QStringLiteral("対象オブジェクト"), tabSelect), 0, 2);
    lists->addWidget(lstAll, 1, 0);
    lists->addWidget(lstSelect, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    const auto makeButton = [this, buttons](const char* Name, const QString& Text, auto Slot) {
        auto* b = new QPushButton(Text, tabSelect);
        b->setObjectName(QLatin1String(Name));
        connect(b, &QPushButton::clicked, this, Slot);
        buttons->addWidget(b);
    };
    makeButton("btnInsAll", QStringLiteral("全て追加"), [this] { MoveEntries(lstAll, lstSelect, true); });
    makeButton("btnIns", QStringLiteral("追加"), [this] { MoveEntries(lstAll, lstSelect, false); });
    makeButton("btnDel", QStringLiteral("削除"), [this] { MoveEntries(lstSelect, lstAll, false); });
    makeButton("btnDelAll", QStringLiteral("全て削除"), [this] { MoveEntries(lstSelect, lstAll, true); });
    buttons->addStretch(1);
    lists->addLayout(buttons, 1, 1);
    // Columns 0 and 2 hold the lists and share the spare width equally, while the button column
    // between them keeps its natural width.
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(2, 1);
    page->addLayout(lists, 1);
    // The clicked item is not passed on. MoveEntries works on the selection, so a double click
    // moves whichever rows are selected at that moment.
    connect(lstAll, &QTreeWidget::itemDoubleClicked, this, [this] { MoveEntries(lstAll, lstSelect, false); });
    connect(lstSelect, &QTreeWidget::itemDoubleClicked, this, [this] { MoveEntries(lstSelect, lstAll, false); });

    auto* findRow = new QHBoxLayout;
    txtFind = new TvlStrEdit(tabSelect);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    txtFind->installEventFilter(this);
    findRow->addWidget(txtFind, 1);
    auto* btnFind = new QPushButton(QStringLiteral("選択可能オブジェクトを検索"), tabSelect);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    connect(btnFind, &QPushButton::clicked, this, [this] { FindNextInListView(txtFind, lstAll); });
    findRow->addWidget(btnFind);
    page->addLayout(findRow);
    return tabSelect;
}

QWidget* TfrmExp::BuildOptionPage()
{
    tabOption = new QWidget(this);
    tabOption->setObjectName(QStringLiteral("tabOption"));
    auto* page = new QVBoxLayout(tabOption);

    auto* userRow = new QHBoxLayout;
    rdoUser = new TvlRadioGroup(QStringLiteral(" 接続ユーザー "),
                                {QStringLiteral("現行ユーザーを使用"), QStringLiteral("ユーザーを指定")}, 2, tabOption);
    rdoUser->setObjectName(QStringLiteral("rdoUser"));
    connect(rdoUser, &TvlRadioGroup::Clicked, this, [this] { rdoUserClick(); });
    userRow->addWidget(rdoUser);
    lblUser = new QLabel(QStringLiteral("(ユーザー)"), tabOption);
    txtUser = new TvlStrEdit(tabOption);
    txtUser->setObjectName(QStringLiteral("txtUser"));
    lblPass = new QLabel(QStringLiteral("(パスワード)"), tabOption);
    txtPass = new TvlStrEdit(tabOption);
    txtPass->setObjectName(QStringLiteral("txtPass"));
    txtPass->setEchoMode(QLineEdit::Password);
    for (QWidget* w : std::initializer_list<QWidget*>{lblUser, txtUser, lblPass, txtPass})
        userRow->addWidget(w);
    page->addLayout(userRow);

    auto* pgmRow = new QHBoxLayout;
    pgmRow->addWidget(new QLabel(QStringLiteral("使用ツール"), tabOption));
    txtExpPgm = new TvlStrEdit(tabOption);
    txtExpPgm->setObjectName(QStringLiteral("txtExpPgm"));
    pgmRow->addWidget(txtExpPgm, 1);
    auto* btnExpPgm = new QPushButton(QStringLiteral("..."), tabOption);
    btnExpPgm->setObjectName(QStringLiteral("btnExpPgm"));
    connect(btnExpPgm, &QPushButton::clicked, this, [this] { btnExpPgmClick(); });
    pgmRow->addWidget(btnExpPgm);
    actHelp = new QAction(QStringLiteral("設定可能なオプション"), this);
    actHelp->setObjectName(QStringLiteral("actHelp"));
    connect(actHelp, &QAction::triggered, this, [this] { CatchAndShow([this] { actHelpExecute(); }); });
    auto* btnHelp = new QToolButton(tabOption);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    btnHelp->setDefaultAction(actHelp);
    pgmRow->addWidget(btnHelp);
    // Help is obtained by running the chosen program, so the action is off while no program is
    // named.
    connect(txtExpPgm, &QLineEdit::textChanged, this, [this] { actHelp->setEnabled(!txtExpPgm->text().isEmpty()); });
    page->addLayout(pgmRow);

    chkBackground = new TvlCheckBox(QStringLiteral("バックグラウンド実行する"), tabOption);
    chkBackground->setObjectName(QStringLiteral("chkBackground"));
    page->addWidget(chkBackground);

    // The box is created under tabOption, but adding it to the layout of a group box makes that
    // group its parent. An option also needs its line in LoadEntries, Request and btnExecClick to
    // be loaded, used and kept.
    const auto makeCheck = [this](TvlCheckBox*& Check, const char* Name, const QString& Text, QLayout* Into) {
        Check = new TvlCheckBox(Text, tabOption);
        Check->setObjectName(QLatin1String(Name));
        Into->addWidget(Check);
    };
    auto* groups = new QHBoxLayout;
    auto* objects = new QGroupBox(QStringLiteral(" 同時にエクスポートするオブジェクト "), tabOption);
    auto* objectsLayout = new QVBoxLayout(objects);
    makeCheck(chkTabData, "chkTabData", QStringLiteral("テーブルデータ"), objectsLayout);
    makeCheck(chkTabDefine, "chkTabDefine", QStringLiteral("テーブル定義"), objectsLayout);
    makeCheck(chkTrigger, "chkTrigger", QStringLiteral("トリガー"), objectsLayout);
    makeCheck(chkStored, "chkStored", QStringLiteral("ストアドプログラム"), objectsLayout);
    makeCheck(chkTablespace, "chkTablespace", QStringLiteral("テーブルスペース"), objectsLayout);
    groups->addWidget(objects);
    auto* drops = new QGroupBox(QStringLiteral("DROP文を追加する"), tabOption);
    auto* dropsLayout = new QVBoxLayout(drops);
    makeCheck(chkDropDb, "chkDropDb", QStringLiteral("データベース"), dropsLayout);
    makeCheck(chkDropTable, "chkDropTable", QStringLiteral("テーブル"), dropsLayout);
    makeCheck(chkDropTrigger, "chkDropTrigger", QStringLiteral("トリガー"), dropsLayout);
    dropsLayout->addStretch(1);
    groups->addWidget(drops);
    auto* other = new QGroupBox(QStringLiteral("その他"), tabOption);
    auto* otherLayout = new QVBoxLayout(other);
    makeCheck(chkCreateDb, "chkCreateDb", QStringLiteral("CREATE DATABASE文を含める"), otherLayout);
    makeCheck(chkSkipError, "chkSkipError", QStringLiteral("エラーを無視する"), otherLayout);
    makeCheck(chkSkipQuick, "chkSkipQuick", QStringLiteral("テーブルデータをまとめて取得する(--skip-quick)"), otherLayout);
    makeCheck(chkOutputCharset, "chkOutputCharset", QStringLiteral("文字セットを出力する"), otherLayout);
    auto* charsetRow = new QHBoxLayout;
    charsetRow->addWidget(new QLabel(QStringLiteral("デフォルト文字セット"), other));
    cmbDefCharset = new TvlComboBox(other);
    cmbDefCharset->setObjectName(QStringLiteral("cmbDefCharset"));
    charsetRow->addWidget(cmbDefCharset, 1);
    otherLayout->addLayout(charsetRow);
    groups->addWidget(other, 1);
    page->addLayout(groups);
    connect(chkOutputCharset, &QCheckBox::toggled, this, [this](bool On) { cmbDefCharset->setEnabled(On); });

    page->addWidget(new QLabel(
        QStringLiteral("その他オプション：上記以外のオプションについても以下に記述することで指定が可能です。"), tabOption));
    // Request splits this text into lines and passes them on as extra options, so line breaks
    // matter here.
    txtOption = new TvlMemo(tabOption);
    txtOption->setObjectName(QStringLiteral("txtOption"));
    page->addWidget(txtOption, 1);
    return tabOption;
}

// ---- opening

void TfrmExp::LoadEntries()
{
    // Called before the stored user and password are read below, just as btnExecClick calls it
    // before replacing them.
    LoadOptionSecrets();
    const TExpOption& o = G_ExpOption;
    IConnectionWindow* owner = OwnerForm();
    QStringList charsets;
    try {
        charsets = ReadCharacterSets(owner->dbsMain());
    } catch (const std::exception&) {
        // The box then offers the empty entry only: the dump program's own default.
    }
    // DefCharset is stored as a position in this box, so the order counts: one empty entry, then
    // the sorted names. With ascii, latin1 and utf8mb4 read from the server, index 0 is the empty
    // entry and index 3 is utf8mb4.
    charsets.sort();
    cmbDefCharset->addItem(QString());
    cmbDefCharset->addItems(charsets);

    txtExpFile->setText(o.ExpFile);
    // A stored user made only of spaces counts as none, which selects the connection's own user.
    const bool named = !o.User.trimmed().isEmpty();
    rdoUser->SetItemIndex(named ? 1 : 0);
    if (named) {
        txtUser->setText(o.User);
        txtPass->setText(o.Pass);
    }
    const std::pair<TvlCheckBox*, bool> checks[] = {
        {chkTabData, o.TableData}, {chkTabDefine, o.TableDefine}, {chkTrigger, o.Trigger},
        {chkStored, o.Stored},     {chkTablespace, o.Tablespace}, {chkDropDb, o.DropDb},
        {chkDropTable, o.DropTable}, {chkDropTrigger, o.DropTrigger}, {chkCreateDb, o.CreateDb},
        {chkSkipError, o.SkipError}, {chkSkipQuick, o.SkipQuick}, {chkOutputCharset, o.OutputCharset}};
    for (const auto& [check, value] : checks)
        check->setChecked(value);
    // Set directly because toggled fires only on a change: a box that starts unchecked and stays
    // so would leave the character set list enabled.
    cmbDefCharset->setEnabled(o.OutputCharset);
    // An index of -1 means that no character set was chosen, so the default of the login database
    // is looked up. No row, a name not in the box or a failed query all end in -1 again, which
    // leaves no entry current.
    if (o.DefCharset == -1) {
        try {
            db::DataSet& ds = owner->OpenSQL(
                QStringLiteral("select default_character_set_name from information_schema.schemata where schema_name = :OWNER"),
                {owner->LoginDatabase()});
            cmbDefCharset->setCurrentIndex(ds.isEmpty() ? -1 : cmbDefCharset->findText(ds.value(0, 0).toString()));
        } catch (const std::exception&) {
            cmbDefCharset->setCurrentIndex(-1);
        }
    } else {
        cmbDefCharset->setCurrentIndex(o.DefCharset);
    }
    chkBackground->setChecked(o.BackGround);
    txtExpPgm->setText(o.ExpPgm);
    // Needed besides the textChanged connection: setting an empty path into an empty box changes
    // nothing, so no signal would arrive to disable the action.
    actHelp->setEnabled(!txtExpPgm->text().isEmpty());
    GetProgramPath();
}

// Keeps the path in the box if it names an existing file, and otherwise looks for a dump tool in
// the install directory. It therefore has to run after the stored path was put into the box.
void TfrmExp::GetProgramPath()
{
    GetMySQLInstallDir(OwnerForm() ? OwnerForm()->DBVer() : 0);
    if (QFileInfo(txtExpPgm->text()).isFile() || G_sMySQLInstallDir.isEmpty())
        return;
    // mariadb-dump is preferred when both tools are present. The name is appended without a
    // separator, so the directory must end in one: "/usr/bin/" gives "/usr/bin/mariadb-dump". If
    // neither is an executable file the box stays as it was.
    for (const char* name : {"mariadb-dump", "mysqldump"}) {
        const QFileInfo tool(G_sMySQLInstallDir + QLatin1String(name));
        if (tool.isFile() && tool.isExecutable()) {
            // Found by the program on this user's PATH, not brought by a settings file.
            txtExpPgm->setText(tool.filePath());
            RememberConfirmedProgram(tool.filePath());
            return;
        }
    }
}

void TfrmExp::FillConnectionCombo()
{
    // Signals are held back during the rebuild, so that clearing and refilling the box is not
    // taken for the user picking another connection.
    const QSignalBlocker block(cmbDBName);
    cmbDBName->clear();
    const int sid = OwnerForm() ? OwnerForm()->MYSID() : -1;
    int selected = -1;
    QList<QPair<QString, IConnectionWindow*>> items;
    if (MainWindow())
        items = MainWindow()->ConnectionItems();
    // With no connections reported by the main window, the box still offers the one this window
    // belongs to.
    if (items.isEmpty() && OwnerForm())
        items.append({ConnectionName(OwnerForm()), OwnerForm()});
    // The entries carry plain pointers to connection windows, so the box must be refilled when the
    // set of connections changes, as DBChange does. The first entry with the owner's MYSID becomes
    // current; if none matches, the index is -1.
    for (const auto& [text, form] : std::as_const(items)) {
        cmbDBName->addItem(text, QVariant::fromValue(form));
        if (selected < 0 && form && form->MYSID() == sid)
            selected = cmbDBName->count() - 1;
    }
    cmbDBName->setCurrentIndex(selected);
}

void TfrmExp::cmbDBNameChange()
{
    const int i = cmbDBName->currentIndex();
    auto* form = i >= 0 ? cmbDBName->itemData(i).value<IConnectionWindow*>() : nullptr;
    if (!form)
        return;
    // The new owner must be in place first, since both the reload of the lists and the caption
    // read OwnerForm. Reloading empties both lists, so objects chosen on the previous connection
    // are dropped.
    SetOwnerForm(form);
    SyncConnection();
    rdoModeClick();
    UpdateCaption();
}

void TfrmExp::DBChange(QObject*)
{
    // The refilled box doubles as the test whether the owner still exists. If the owner has MYSID
    // 4 and only 2 and 7 are listed, no entry is current and the window closes.
    FillConnectionCombo();
    if (cmbDBName->currentIndex() < 0 || !OwnerForm())
        FrameWidget()->close();
}

// CanClose is only ever cleared here, so a refusal already made by the caller stands. FRunning is
// set just for the run that BuildCommands waits for; a background dump does not hold the window.
void TfrmExp::FormCloseQuery(bool& CanClose)
{
    // The run's messages come into this window until the dump program ends.
    if (FRunning)
        CanClose = false;
}

void TfrmExp::RestoreWindowSize()
{
    // The initial width from the constructor is applied before the restore, so a restored layout
    // has the last word.
    FrameWidget()->resize(846, FrameWidget()->height());
    RestoreWindowLayout(QStringLiteral("EXPORT"));
}

void TfrmExp::SaveWindowSize()
{
    // The key must match the one in RestoreWindowSize, or the saved layout would not be found.
    SaveWindowLayout(QStringLiteral("EXPORT"));
}

// ---- the object lists

void TfrmExp::rdoModeClick()
{
    const TWaitCursor wait;
    // Both lists are emptied before the query, so a failing one cannot leave objects of the former
    // mode or connection on view. Mode 0 covers the whole server and needs no list, and -1 means
    // no mode is chosen; both leave the lists empty.
    lstAll->clear();
    lstSelect->clear();
    const int mode = rdoMode->ItemIndex();
    IConnectionWindow* owner = OwnerForm();
    if (owner && (mode == 1 || mode == 2)) {
        db::DataSet& ds = owner->OpenSQL(
            mode == 1 ? QStringLiteral("select schema_name from information_schema.schemata "
                                       "where schema_name <> 'information_schema' order by schema_name")
                      : QStringLiteral("select table_schema, table_name from information_schema.tables "
                                       "order by table_schema, table_name"));
        for (int r = 0; r < ds.recordCount(); ++r) {
            auto* item = new QTreeWidgetItem(lstAll);
            item->setText(0, ds.value(r, 0).toString());
            if (mode == 2)
                item->setText(1, ds.value(r, 1).toString());
        }
    }
    SetColumns();
    // The server orders by its own collation. Sorting here gives the rows the same order that
    // MoveEntries produces when rows come back.
    lstAll->SortItems();
}

void TfrmExp::SetColumns()
{
    // The object name column matters only when single tables are chosen, in mode 2. The last
    // visible column stretches, so the fixed width for the database column is needed only when
    // both columns show.
    const bool tables = rdoMode->ItemIndex() == 2;
    for (TvlListView* list : {lstAll, lstSelect}) {
        list->setColumnHidden(1, !tables);
        list->header()->setStretchLastSection(true);
        if (tables)
            list->setColumnWidth(0, 120);
    }
}

// Moves the objects named in Item, one per line, to the target list. Modes other than 1 and 2 have
// no object list, so Item is ignored for them.
void TfrmExp::Preselect(const QString& Item)
{
    const int mode = rdoMode->ItemIndex();
    if (mode != 1 && mode != 2)
        return;
    for (const QString& line : TextToLines(Item)) {
        QString database = line;
        QString table;
        if (mode == 2) {
            // The split is at the first dot: "shop.order.items" gives database "shop" and table
            // "order.items". Lines without a dot, or beginning with one, are skipped.
            const qsizetype dot = line.indexOf(u'.');
            if (dot <= 0)
                continue;
            database = line.left(dot);
            table = line.mid(dot + 1);
        } else if (line.isEmpty()) {
            continue;
        }
        for (int i = 0; i < lstAll->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = lstAll->topLevelItem(i);
            if (row->text(0) == database && (mode == 1 || row->text(1) == table)) {
                // Deleting the item also takes it out of the tree and shifts the rows after it, so
                // the loop stops right there. Removing it keeps the object from appearing in both
                // lists.
                delete row;
                break;
            }
        }
        // The target row is added whether or not lstAll held a matching one.
        auto* item = new QTreeWidgetItem(lstSelect);
        item->setText(0, database);
        item->setText(1, table);
    }
}

void TfrmExp::MoveEntries(TvlListView* From, TvlListView* To, bool All)
{
    // Goes from the bottom up because taking a row shifts the ones below it. With rows 1 and 3
    // selected, row 3 leaves first and row 1 is still at index 1. The items themselves change
    // owner from one list to the other and are not copied.
    for (int i = From->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* row = From->topLevelItem(i);
        if (All || row->isSelected())
            To->addTopLevelItem(From->takeTopLevelItem(i));
    }
    // The upward walk appends the rows in reverse, so the receiving list needs sorting. The giving
    // list keeps its order.
    To->SortItems();
}

// Receives the keys of both lists and the search box. Returning true consumes a handled key, so
// the widget does not act on it as well; everything else goes to the base class.
bool TfrmExp::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (Watched == lstAll && enter) {
            MoveEntries(lstAll, lstSelect, false);
            return true;
        }
        if (Watched == lstSelect && key == Qt::Key_Delete) {
            MoveEntries(lstSelect, lstAll, false);
            return true;
        }
        if (Watched == txtFind && enter) {
            FindNextInListView(txtFind, lstAll);
            return true;
        }
    }
    return TvlForm::eventFilter(Watched, Event);
}

// ---- pickers and the log page

void TfrmExp::btnExpFileClick()
{
    QString name = QFileDialog::getSaveFileName(this, QStringLiteral("エクスポートするファイル名の設定"),
                                                txtExpFile->text(),
                                                QStringLiteral("SQLファイル(*.sql);;すべてのファイル(*)"));
    if (name.isEmpty())
        return;
    // The extension is added after the dialog has closed, so "daily" may become "daily.SQL", a
    // name the dialog did not check. btnExecClick asks about overwriting the final name.
    if (!HasKnownFileExtension(name))
        name += QStringLiteral(".SQL");
    txtExpFile->setText(name);
}

void TfrmExp::btnExpPgmClick()
{
    const QString name = QFileDialog::getOpenFileName(this, QStringLiteral("使用ツールの選択"), txtExpPgm->text(),
                                                      QStringLiteral("すべてのファイル(*)"));
    if (!name.isEmpty()) {
        txtExpPgm->setText(name);
        // A program picked in the dialog is recorded as confirmed. A path typed into the box is
        // not recorded here and meets ConfirmProgramBeforeRun when it is to be run.
        RememberConfirmedProgram(name);
    }
}

void TfrmExp::pagExpChange()
{
    // Loads the export file when the user opens the log page. A switch made by the code, another
    // page or a window disabled by a run in progress leaves the text alone.
    if (FProgramPage || pagExp->currentWidget() != tabLog || !isEnabled())
        return;
    QFile file(txtExpFile->text().trimmed());
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Replaces the whole text. A shorter file is read completely, while of a 20 MiB file only the
    // first 8,388,608 bytes are shown.
    txtLog->setText(QString::fromUtf8(file.read(C_LogPageBytes)));
}

// ---- the run

void TfrmExp::Fail(QWidget* Page, QWidget* Focus, const QString& Message)
{
    // The page is switched before the focus is set, because a widget on a hidden page cannot show
    // the focus. The method returns nothing, which lets btnExecClick report and leave in one
    // statement.
    MsgBox(Message, MB_ICONWARNING);
    FProgramPage = true;
    pagExp->setCurrentWidget(Page);
    FProgramPage = false;
    Focus->setFocus();
}

void TfrmExp::rdoUserClick()
{
    const bool named = rdoUser->ItemIndex() == 1;
    for (QWidget* w : std::initializer_list<QWidget*>{txtUser, txtPass, lblUser, lblPass})
        w->setEnabled(named);
    // Clearing the boxes also decides what is stored: btnExecClick saves an empty user, and the
    // next LoadEntries then selects the connection's own user again.
    if (!named) {
        txtUser->clear();
        txtPass->clear();
    }
}

// Takes a snapshot of the controls for building the command lines. File, program, user, password,
// character set index and background flag are not filled in the options; btnExecClick and
// BuildCommands read those from the widgets.
TDumpRequest TfrmExp::Request() const
{
    TDumpRequest r;
    r.Mode = rdoMode->ItemIndex();
    QList<QPair<QString, QString>> tables;
    for (int i = 0; i < lstSelect->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = lstSelect->topLevelItem(i);
        // One entry per row, so in mode 2 a database appears once for each of its chosen tables.
        // Groups, made from the pairs, is the form arranged by database.
        r.Databases << row->text(0);
        tables.append({row->text(0), row->text(1)});
    }
    r.Groups = GroupTablesByDatabase(tables);
    TExpOption& o = r.Options;
    o.TableData = chkTabData->isChecked();
    o.TableDefine = chkTabDefine->isChecked();
    o.Trigger = chkTrigger->isChecked();
    o.Stored = chkStored->isChecked();
    o.Tablespace = chkTablespace->isChecked();
    o.DropDb = chkDropDb->isChecked();
    o.DropTable = chkDropTable->isChecked();
    o.DropTrigger = chkDropTrigger->isChecked();
    o.CreateDb = chkCreateDb->isChecked();
    o.SkipError = chkSkipError->isChecked();
    o.SkipQuick = chkSkipQuick->isChecked();
    o.OutputCharset = chkOutputCharset->isChecked();
    r.Charset = cmbDefCharset->currentText();
    r.ExtraLines = TextToLines(txtOption->text());
    return r;
}

void TfrmExp::btnExecClick()
{
    // Works in three stages: checks that lead to the faulty field, questions to the user, then
    // saving and starting. Nothing is written to G_ExpOption until every check and question is
    // passed, so backing out leaves the stored options unchanged.
    const int mode = rdoMode->ItemIndex();
    const bool named = rdoUser->ItemIndex() == 1;
    if (mode < 0)
        return Fail(tabSelect, rdoMode, QStringLiteral("エクスポート方法を選択して下さい。"));
    if (txtExpFile->text().trimmed().isEmpty())
        return Fail(tabSelect, txtExpFile, QStringLiteral("出力ファイル名を入力して下さい。"));
    // Mode 0 exports everything and so needs no target objects.
    if (mode != 0 && lstSelect->topLevelItemCount() == 0)
        return Fail(tabSelect, txtExpFile, QStringLiteral("対象オブジェクトを選択して下さい。"));
    if (named && txtUser->text().isEmpty())
        return Fail(tabOption, txtUser, QStringLiteral("ユーザーを入力して下さい。"));
    if (named && txtPass->text().isEmpty())
        return Fail(tabOption, txtPass, QStringLiteral("パスワードを入力して下さい。"));
    if (txtExpPgm->text().trimmed().isEmpty())
        return Fail(tabOption, txtExpPgm, QStringLiteral("使用ツールを指定してください。"));
    const QFileInfo tool(txtExpPgm->text());
    if (!tool.isFile() || !tool.isExecutable())
        return Fail(tabOption, txtExpPgm, QStringLiteral("使用ツールで指定されたパスが見つかりません。"));
    if (!ConfirmProgramBeforeRun(txtExpPgm->text()))
        return;
    if (MsgBox(QStringLiteral("エクスポートを開始します。よろしいですか？"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    // The first command is meant to replace the file, so an existing one needs consent. Refusing
    // leads back to the file name without a warning, which is why Fail is not used here.
    if (QFileInfo::exists(txtExpFile->text())
        && MsgBox(QStringLiteral("指定したファイルは既に存在しています。上書きしますか？"),
                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        FProgramPage = true;
        pagExp->setCurrentWidget(tabSelect);
        FProgramPage = false;
        txtExpFile->setFocus();
        return;
    }
    LoadOptionSecrets();
    TExpOption& o = G_ExpOption;
    const TDumpRequest request = Request();
    const TExpOption& chosen = request.Options;
    o.ExpFile = txtExpFile->text();
    o.ExpPgm = txtExpPgm->text();
    o.User = txtUser->text();
    o.Pass = txtPass->text();
    o.TableData = chosen.TableData;
    o.TableDefine = chosen.TableDefine;
    o.Trigger = chosen.Trigger;
    o.Stored = chosen.Stored;
    o.Tablespace = chosen.Tablespace;
    o.DropDb = chosen.DropDb;
    o.DropTable = chosen.DropTable;
    o.DropTrigger = chosen.DropTrigger;
    o.CreateDb = chosen.CreateDb;
    o.SkipError = chosen.SkipError;
    o.SkipQuick = chosen.SkipQuick;
    o.OutputCharset = chosen.OutputCharset;
    // Stored as a position in the box, matching LoadEntries. With no entry current this is -1,
    // which makes the next opening look up the default again.
    o.DefCharset = cmbDefCharset->currentIndex();
    o.BackGround = chkBackground->isChecked();
    BuildCommands();
}

void TfrmExp::BuildCommands()
{
    IConnectionWindow* owner = OwnerForm();
    if (!owner)
        return;
    const db::ConnectParams& params = owner->dbsMain().params();
    const bool named = rdoUser->ItemIndex() == 1;
    // User and password are written to an option file, and the runs are built with its path. The
    // file has to outlive the runs: the foreground path removes it once they end, the background
    // path hands it to StartDumpBackground.
    const QString optionFile = WriteClientOptionFile(named ? txtUser->text() : params.user,
                                                     named ? txtPass->text().trimmed() : params.password);
    const QString program = txtExpPgm->text();
    const QString outFile = txtExpFile->text();
    const QList<TDumpRun> runs = BuildDumpRuns(optionFile, DumpServerOf(params), Request());
    txtLog->clear();
    QStringList commands;
    // These lines are only for display; the runners get program, arguments and file separately.
    // For two runs where just the second has Append set, the log shows "> file" and then ">>
    // file". Calling ShellQuotedCommand without arguments merely quotes the file name.
    for (const TDumpRun& run : runs)
        commands << ShellQuotedCommand(program, run.Arguments) + (run.Append ? QStringLiteral(" >> ") : QStringLiteral(" > "))
                        + ShellQuotedCommand(outFile, {});
    txtLog->setText(commands.join(u'\n'));

    // Returns as soon as the start is reported, without locking the window or collecting messages.
    if (chkBackground->isChecked()) {
        QString error;
        if (!StartDumpBackground(program, runs, outFile, optionFile, &error)) {
            txtLog->append(QStringLiteral("\n") + error);
            MsgBox(program + QStringLiteral(" の実行に失敗しました。"), MB_ICONWARNING);
            return;
        }
        MsgBox(QStringLiteral("エクスポートを開始しました。\n終了確認はセッション情報画面で行って下さい。"), MB_ICONINFORMATION);
        return;
    }

    // The log already holds the command lines. Without the flag, pagExpChange would replace them
    // with the contents of the export file.
    FProgramPage = true;
    pagExp->setCurrentWidget(tabLog);
    FProgramPage = false;
    QStringList messages;
    TDumpResult result;
    // Disabling stops input during the run and FRunning stops closing, since the callback below
    // writes into this window. Every way out has to undo both.
    setEnabled(false);
    FRunning = true;
    try {
        // Each message goes to the log at once and is also collected for the failure box at the
        // end.
        result = RunDumpForeground(program, runs, outFile, [this, &messages](const QString& Line) {
            messages << Line;
            txtLog->append(QStringLiteral("\n") + Line);
            // Line numbers start at 0, so with 12 lines the last is 11. Moving there keeps the
            // newest message in view.
            const int last = txtLog->lines() - 1;
            txtLog->setCursorPosition(last, 0);
            txtLog->ensureLineVisible(last);
        });
    } catch (...) {
        // The same cleanup as after a normal end, then the exception goes on to the caller.
        // Without it the window would stay disabled and refuse to close, and the option file would
        // remain.
        FRunning = false;
        setEnabled(true);
        RemoveClientOptionFile(optionFile);
        throw;
    }
    FRunning = false;
    setEnabled(true);
    RemoveClientOptionFile(optionFile);
    // Three outcomes are kept apart: the program did not start, it ended well, or it ran and
    // failed. The box for a failed run shows at most the first ten messages; with 25 of them, the
    // rest are found in the log.
    if (!result.Started) {
        txtLog->append(QStringLiteral("\n") + result.Error);
        MsgBox(program + QStringLiteral(" の実行に失敗しました。"), MB_ICONWARNING);
    } else if (result.Succeeded) {
        MsgBox(QStringLiteral("エクスポートを完了しました。"), MB_ICONINFORMATION);
    } else {
        MsgBox(QStringLiteral("エクスポートに失敗しました。\n") + messages.mid(0, 10).join(u'\n'), MB_ICONWARNING);
    }
}

void TfrmExp::actHelpExecute()
{
    // Asking for help runs the program too, so it needs the same confirmation as an export.
    if (!ConfirmProgramBeforeRun(txtExpPgm->text()))
        return;
    QStringList lines;
    const bool started = RunConsoleProgram(txtExpPgm->text(), {QStringLiteral("--help")},
                                           [&lines](const QString& Line) { lines << Line; });
    // Only the first line that is not blank decides. Output counts as help if that line names
    // mysqldump or mariadb-dump, so the text of some other program is not shown as option help.
    // With no output, first stays empty and the warning appears.
    QString first;
    for (const QString& line : std::as_const(lines))
        if (!line.trimmed().isEmpty()) {
            first = line;
            break;
        }
    if (started && (first.contains(QLatin1String("mysqldump")) || first.contains(QLatin1String("mariadb-dump"))))
        TfrmSample::ShowHelp(this, HelpWindow, lines);
    else
        MsgBox(QStringLiteral("ヘルプを表示できませんでした。"), MB_ICONWARNING);
}
