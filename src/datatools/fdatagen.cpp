/*
 * Lets the user set up test data generation for one table: a mode, a rule for each column, and a
 * page for the results. The rules live in FModel.Columns, and the list shows one row per column.
 * One shared panel edits the selected row: ShowColumnRule copies a rule into the controls,
 * ApplyColumnRule copies the controls back and rewrites the row's texts, and FChanging holds back
 * the second while the first runs. Opening has a fixed order: controls, model, list, then, after
 * the window shows, the settings and the mode handler. The mode decides which kinds a column may
 * take, so a change of mode walks the rows again.
 */
#include "datatools/fdatagen.h"

#include "core/conmgr.h"
#include "core/datagenhook.h"
#include "core/iconnectionwindow.h"
#include "core/imagelist.h"
#include "core/typenamegroups.h"
#include "core/vlcolor.h"
#include "core/vlconst.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "datatools/datagensettings.h"
#include "datatools/datagenvalues.h"
#include "db/connection.h"
#include "db/connectparams.h"
#include "db/dataset.h"
#include "db/query.h"
#include "sqltext/vlsqlparse.h"
#include "ui/dropdowncombo.h"
#include "ui/vlctrls.h"
#include "ui/vldbgrid.h"
#include "ui/vldbgridh.h"
#include "ui/vlgrid.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QDateTimeEdit>
#include <QEventLoop>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

static constexpr int C_HELP_CONTEXT = 21200;
// RestoreWindowSize and SaveWindowSize must use the same key, or the saved layout is not found
// again.
static const QString C_WINDOW_KEY = QStringLiteral("DATAGENERATE");

// The position in this list is the number a rule keeps in StrType, so the order must not change.
// The first four entries are also the ones that take a maximum digit count; the tests for an index
// below 4 in cmbSetTypeSelect and RuleControlChange depend on that.
static const QStringList& StrTypeNames()
{
    static const QStringList names{
        QStringLiteral("英字のみ"), QStringLiteral("数字のみ"),       QStringLiteral("英数字"),   QStringLiteral("全角文字"),
        QStringLiteral("URL"),      QStringLiteral("メールアドレス"), QStringLiteral("電話番号"), QStringLiteral("郵便番号"),
    };
    return names;
}

// These texts double as identifiers: the kind box and the list's fourth column hold them, and the
// handlers compare against them to find the kind. Two kinds with the same text could not be told
// apart. An index outside the names gives an empty text.
static QString KindName(TSetType Kind)
{
    return SetTypeNames().value(int(Kind));
}

// Splits an editor's text into the lines a rule or a settings file keeps. "a\r\nb\n" gives "a" and
// "b", and an empty editor gives an empty list.
static QStringList EditorLines(const TvlMemo* Editor)
{
    QString text = Editor->text();
    // Without this step, a text with Windows line ends would leave a carriage return at the end of
    // its lines.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // Splitting an empty text yields one empty string, and a closing line break yields an empty
    // last one. Just one is dropped, so "a\n\n" still keeps one blank line after "a".
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The number boxes show a stored number in its plain form; a text that is no number (written
// by hand into a settings file) is shown as it stands for the input checks to refuse.
static QString NumberBoxText(const QString& Stored)
{
    if (Stored.isEmpty())
        return QString();
    bool ok = false;
    const double v = Stored.trimmed().toDouble(&ok);
    return ok ? DataGenNumberText(v) : Stored;
}

// Decides whether a number is worth showing in the list. Empty, "0", "0.00" and "abc" all give
// false; " 5 " gives true because the text is trimmed first.
static bool NonZeroNumber(const QString& Text)
{
    bool ok = false;
    const double v = Text.trimmed().toDouble(&ok);
    return ok && v != 0;
}

// Midnight of the current local day, the neutral value of both date boxes.
static QDateTime Today()
{
    return QDate::currentDate().startOfDay();
}

// ---- opening

void TfrmDataGenerate::Register()
{
    // The hook is a plain function variable, so a caller opens the window through it without
    // including this class. It holds this function only after Register has run.
    G_ShowDataGenerateWindow = [](IConnectionWindow* Owner, const QString& Schema, const QString& Name) {
        ShowWindow(Owner, Schema, Name);
    };
}

// Opens the window and returns only after it has been destroyed, although events keep being
// handled meanwhile. Without an owner nothing opens and it returns at once.
void TfrmDataGenerate::ShowWindow(IConnectionWindow* AOwner, const QString& Schema, const QString& ObjectName)
{
    QPointer<TfrmDataGenerate> w = CreateWindow(AOwner, Schema, ObjectName);
    if (!w)
        return;
    QEventLoop loop;
    // The loop waits for destruction, not just for the window to hide. WA_DeleteOnClose, set in
    // the constructor, turns a close into a deletion; without that attribute this loop would not
    // end on a close.
    connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
    w->show();
    loop.exec();
}

// Builds the window with its model read and its list filled, but does not show it. The result
// deletes itself when closed, so a caller should hold it in a QPointer, as ShowWindow does. Null
// when there is no owner.
TfrmDataGenerate* TfrmDataGenerate::CreateWindow(IConnectionWindow* AOwner, const QString& Schema,
                                                 const QString& ObjectName)
{
    if (!AOwner)
        return nullptr;
    // Held by a unique_ptr until everything is filled, so an exception while the table is read
    // destroys the half-built window instead of leaving it under its parent.
    std::unique_ptr<TfrmDataGenerate> w(new TfrmDataGenerate(AOwner, Schema, ObjectName));
    {
        // The inner block ends the wait cursor as soon as the database read is over.
        TWaitCursor wait;
        w->FModel.Open(AOwner->dbsMain(), Schema, ObjectName);
    }
    // Needs the opened model: the rows are made from FModel.Columns and remember their index in
    // it.
    w->FillColumnList();
    return w.release();
}

// Builds the controls and gives them their first values; it reads nothing about the table's
// columns. AOwner must not be null, since its widget is used as the parent before the body runs;
// CreateWindow checks that.
TfrmDataGenerate::TfrmDataGenerate(IConnectionWindow* AOwner, const QString& Schema, const QString& ObjectName)
    : TvlForm(AOwner->Widget(), AOwner->Widget()), FOwner(AOwner)
{
    setObjectName(QStringLiteral("frmDataGenerate"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint);
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("データ生成ツール"));
    setWindowIcon(ImageIcon(104));
    SetHelpContext(this, C_HELP_CONTEXT);
    // Must come before the lines below, which write into the controls made here.
    BuildControls();
    cmbSchema->SetName(Schema);
    txtName->setText(ObjectName);
    cmbMasterSchema->SetName(Schema);
    // Without a connection manager the colour strip keeps its default background.
    if (G_ConectionMgr) {
        QPalette pal = pnlPersonalColor->palette();
        pal.setColor(QPalette::Window, ColorToQColor(G_ConectionMgr->L_fncGetBackgroundColor(AOwner->MYSID())));
        pnlPersonalColor->setPalette(pal);
    }
    dtpDateFrom->setDateTime(Today());
    dtpDateTo->setDateTime(Today());
    // The design size, taller by what the editors took beyond their designed heights (the
    // rule panel's 150, the condition's 48), so that the column list keeps its rows.
    const int grown = pnlBottom->minimumHeight() - 150 + txtWhere->minimumHeight() - 48;
    // Growth is added to the height but never taken from it. With a rule panel of 190 and a
    // condition editor of 60, grown is 40 + 12 = 52 and the height becomes 719; smaller editors
    // give a negative number, which counts as 0.
    QSize size(689, 667 + std::max(0, grown));
    // On a small screen the window shrinks to the available area, which leaves out task bars and
    // the like.
    if (const QScreen* screen = AOwner->Widget() ? AOwner->Widget()->screen() : nullptr)
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size);
    // Centres the window over the owner's main window. It has to follow resize, because rect()
    // supplies half of the new size: at 689 x 667 the centre is (344, 333), so a main window
    // centred on (960, 540) puts the corner at (616, 207).
    if (QWidget* main = AOwner->Widget() ? AOwner->Widget()->window() : nullptr)
        move(main->geometry().center() - rect().center());
}

// Defined here and not in the class, because deleting the query held by FCodeAssistQuery needs the
// full db::Query type, which this file includes.
TfrmDataGenerate::~TfrmDataGenerate() = default;

// Rebuilds the list and the boxes that depend on the model. The kind and parameter cells stay
// empty until ApplyColumnRule writes them. Checking a mode button from code does not raise
// clicked, so the mode handler does not run from here; the start-up in showEvent calls it later.
void TfrmDataGenerate::FillColumnList()
{
    lstColumn->clear();
    for (int i = 0; i < int(FModel.Columns.size()); ++i) {
        const TColParams& c = FModel.Columns[size_t(i)];
        auto* item = new QTreeWidgetItem(lstColumn);
        item->setText(0, c.ColumnName);
        // The row carries its index into FModel.Columns. RowIndex reads it back, so the rest of
        // the code does not depend on the position of the row.
        item->setData(0, Qt::UserRole, i);
        if (FModel.Primary.contains(c.ColumnName))
            item->setIcon(0, ImageIcon(47));
        item->setText(1, FModel.TypeCellText(i));
        item->setText(2, c.NotNull ? QStringLiteral("Y") : QString());
        item->setTextAlignment(2, Qt::AlignCenter);
    }
    // A foreign key chose the parent mode and its table while the columns were read.
    cmbMasterSchema->SetName(FModel.MasterSchema);
    cmbMasterTable->SetName(FModel.MasterTable);
    // Filling this box raises its change signal, but the list was just rebuilt and has no selected
    // row, so ApplyColumnRule returns without touching a rule.
    cmbColumn->clear();
    cmbColumn->addItems(FModel.MasterColumns);
    (FModel.Mode == gmMaster ? rdoMaster : rdoNormal)->setChecked(true);
    for (TvlComboBox* box : {cmbTemplate1, cmbTemplate2}) {
        box->clear();
        box->addItems(FModel.TemplateNames);
    }
}

void TfrmDataGenerate::showEvent(QShowEvent* e)
{
    TvlForm::showEvent(e);
    // A window gets a show event again after it was hidden, for example. The question about old
    // settings and the default rules must come up once, or they would overwrite what the user has
    // entered since.
    if (FLoaded)
        return;
    FLoaded = true;
    // After the window is on the screen, so that the question stands over it.
    QTimer::singleShot(0, this, [this] {
        // The order counts: LoadSettings writes the kind texts into the rows, and the mode handler
        // reads those texts to find columns without a rule. CatchAndShow wraps both, so a failure
        // in the first also skips the second. The timer is tied to the window and does not fire
        // after it is gone.
        CatchAndShow([this] {
            LoadSettings();
            rdoNormalClick();
        });
    });
}

// ---- controls

void TfrmDataGenerate::BuildControls()
{
    // Creates every control before the constructor goes on to fill them. The option page comes
    // first, and with it the list and the rule panel that the handlers work on.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bars = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bars);
    barLayout->setContentsMargins(2, 2, 2, 2);
    VL_NAMED(tolCmd, new QToolBar(bars));
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction* exec = tolCmd->addAction(ImageIcon(29), QStringLiteral("実行(&E)"));
    QAction* test = tolCmd->addAction(ImageIcon(44), QStringLiteral("テスト(&T)"));
    QAction* exit = tolCmd->addAction(ImageIcon(43), QStringLiteral("終了(&X)"));
    tolCmd->addSeparator();
    // The toolbar makes a button for an action when the action is added, so the buttons can be
    // fetched only after the addAction calls above.
    VL_NAMED(btnExec, qobject_cast<QToolButton*>(tolCmd->widgetForAction(exec)));
    VL_NAMED(btnTest, qobject_cast<QToolButton*>(tolCmd->widgetForAction(test)));
    VL_NAMED(btnExit, qobject_cast<QToolButton*>(tolCmd->widgetForAction(exit)));
    for (QToolButton* b : {btnExec, btnTest, btnExit})
        b->setMinimumWidth(78);
    connect(exec, &QAction::triggered, this, [this] { CatchAndShow([this] { btnExecClick(); }); });
    connect(test, &QAction::triggered, this, [this] { CatchAndShow([this] { btnTestClick(); }); });
    connect(exit, &QAction::triggered, this, &QWidget::close);
    barLayout->addWidget(tolCmd);

    VL_NAMED(pnlName, new QWidget(bars));
    auto* nameLayout = new QHBoxLayout(pnlName);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    nameLayout->addWidget(new QLabel(QStringLiteral("データベース"), pnlName));
    VL_NAMED(cmbSchema, new TvlNameCombo(pnlName));
    cmbSchema->setMinimumWidth(140);
    nameLayout->addWidget(cmbSchema);
    nameLayout->addWidget(new QLabel(QStringLiteral("名前"), pnlName));
    VL_NAMED(txtName, new TvlStrEdit(pnlName));
    nameLayout->addWidget(txtName, 1);
    // Schema and name are for display and cannot be edited, but the code still reads them: the
    // name selects the settings file, and the schema is the default owner of a link rule.
    pnlName->setEnabled(false);
    barLayout->addWidget(pnlName, 1);
    VL_NAMED(pnlPersonalColor, new QWidget(bars));
    pnlPersonalColor->setAutoFillBackground(true);
    pnlPersonalColor->setFixedWidth(16);
    barLayout->addWidget(pnlPersonalColor);
    layout->addWidget(bars);

    VL_NAMED(pagGenerate, new QTabWidget(this));
    pagGenerate->addTab(BuildOptionPage(), QStringLiteral("オプション"));
    pagGenerate->addTab(BuildLogPage(), QStringLiteral(" 結果"));
    layout->addWidget(pagGenerate, 1);
}

QWidget* TfrmDataGenerate::BuildOptionPage()
{
    // Builds the mode group at the top, the column list in the middle and the rule panel below it.
    // Handlers are connected as the controls are made, so those that fire early must cope with
    // having no selected row.
    VL_NAMED(tabOption, new QWidget(this));
    auto* page = new QVBoxLayout(tabOption);

    VL_NAMED(grpOption, new QGroupBox(QStringLiteral(" データ生成方法 "), tabOption));
    auto* grid = new QGridLayout(grpOption);
    grid->setVerticalSpacing(2);
    grid->setHorizontalSpacing(6);
    VL_NAMED(rdoNormal, new QRadioButton(QStringLiteral("通常のデータ生成"), grpOption));
    VL_NAMED(lblCount, new QLabel(QStringLiteral("作成件数"), grpOption));
    VL_NAMED(txtCount, new TvlNumEdit(grpOption));
    grid->addWidget(rdoNormal, 0, 0, 1, 2);
    auto* countRow = new QHBoxLayout;
    countRow->setSpacing(6);
    countRow->addWidget(lblCount);
    countRow->addWidget(txtCount);
    countRow->addStretch(1);
    grid->addLayout(countRow, 1, 1);

    VL_NAMED(rdoMaster, new QRadioButton(QStringLiteral("親テーブルのデータに従属するデータを作成"), grpOption));
    grid->addWidget(rdoMaster, 2, 0, 1, 2);
    auto* masterRow = new QHBoxLayout;
    masterRow->setSpacing(6);
    VL_NAMED(lblMaster, new QLabel(QStringLiteral("親テーブル名"), grpOption));
    VL_NAMED(cmbMasterSchema, new TvlNameDropDownCombo(grpOption));
    VL_NAMED(cmbMasterTable, new TvlNameDropDownCombo(grpOption));
    masterRow->addWidget(lblMaster);
    masterRow->addWidget(cmbMasterSchema, 1);
    masterRow->addWidget(cmbMasterTable, 1);
    grid->addLayout(masterRow, 3, 1);
    auto* childRow = new QHBoxLayout;
    childRow->setSpacing(6);
    VL_NAMED(lblCount2, new QLabel(QStringLiteral("親テーブル１件あたりの子テーブルの件数"), grpOption));
    VL_NAMED(txtCountFrom, new TvlNumEdit(grpOption));
    VL_NAMED(lblCount3, new QLabel(QStringLiteral("～"), grpOption));
    VL_NAMED(txtCountTo, new TvlNumEdit(grpOption));
    childRow->addWidget(lblCount2);
    childRow->addWidget(txtCountFrom);
    childRow->addWidget(lblCount3);
    childRow->addWidget(txtCountTo);
    childRow->addStretch(1);
    grid->addLayout(childRow, 4, 1);

    VL_NAMED(rdoUpdate, new QRadioButton(QStringLiteral("既存データのUPDATE(※主キーのないテーブルには行えません)"), grpOption));
    grid->addWidget(rdoUpdate, 5, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("条件指定(WHERE句以降を記述)"), grpOption), 6, 1);
    VL_NAMED(txtWhere, new TvlMemo(grpOption));
    // As high as an editor needs for a few lines of its text under its ruler, and no higher.
    txtWhere->setFixedHeight(txtWhere->minimumSizeHint().height());
    grid->addWidget(txtWhere, 7, 1);
    grid->addWidget(new QLabel(QStringLiteral("※マスクデータを作成する場合、該当項目の設定値を「固定値」、内容を'*****'などとし、"), grpOption), 8, 1);
    grid->addWidget(new QLabel(QStringLiteral("　その他の項目の設定値は「未指定」としてください。"), grpOption), 9, 1);
    grid->setColumnMinimumWidth(0, 16);
    grid->setColumnStretch(1, 1);
    page->addWidget(grpOption);

    for (TvlNumEdit* box : {txtCount, txtCountFrom, txtCountTo}) {
        // Nine digits reach 999,999,999 at most, which still fits a 32-bit int.
        box->setMaxLength(9);
        box->setFixedWidth(90);
        // A count is never negative: the box shows the absolute value of what it holds.
        connect(box, &QLineEdit::textChanged, this, [box] {
            // Widening to 64 bits before taking the absolute value keeps even the smallest int
            // representable. "-5" becomes "5" and "007" becomes "7", while an empty box stays
            // empty so the user can clear it and type anew.
            const QString text = box->text().isEmpty() ? QString() : QString::number(std::abs(qint64(box->ValueInt())));
            if (text != box->text()) {
                // Without the block, setText would raise textChanged and enter this handler again.
                const QSignalBlocker block(box);
                box->setText(text);
            }
        });
    }
    txtCount->setText(QStringLiteral("0"));
    // Uses clicked and not toggled, so the mode handler runs for the user's own choice only.
    // FillColumnList and LoadSettings check these buttons from code at moments when the rows are
    // not ready for it.
    for (QRadioButton* b : {rdoNormal, rdoMaster, rdoUpdate})
        connect(b, &QRadioButton::clicked, this, [this] { CatchAndShow([this] { rdoNormalClick(); }); });
    rdoNormal->setChecked(true);
    // Names are fetched when a list is opened, not in advance, so opening the window does not cost
    // a query per box.
    cmbMasterSchema->OnDropDown = [this] { FillDatabases(cmbMasterSchema); };
    // The parent must be a table, so views are left out here; the link table box asks for them as
    // well.
    cmbMasterTable->OnDropDown = [this] { FillTables(cmbMasterTable, cmbMasterSchema->Name(), false); };
    // activated comes from a pick by the user, so the SetName calls elsewhere do not start the
    // column query. The casts give the two boxes a common type for the list.
    for (TvlNameCombo* box : {static_cast<TvlNameCombo*>(cmbMasterSchema), static_cast<TvlNameCombo*>(cmbMasterTable)})
        connect(box, &QComboBox::activated, this, [this] { CatchAndShow([this] { cmbMasterTableSelect(); }); });

    VL_NAMED(lstColumn, new TvlListView(tabOption));
    lstColumn->SetViewStyle(vsReport);
    lstColumn->setColumnCount(5);
    lstColumn->setHeaderLabels({QStringLiteral("項目名"), QStringLiteral("データ型"), QStringLiteral("必須"),
                                QStringLiteral("設定値"), QStringLiteral("パラメータ")});
    lstColumn->setColumnWidth(0, 160);
    lstColumn->setColumnWidth(1, 120);
    lstColumn->setColumnWidth(2, 40);
    lstColumn->setColumnWidth(3, 140);
    lstColumn->header()->setStretchLastSection(true);
    lstColumn->setRootIsDecorated(false);
    // One row at a time: the rule panel and SelectedColumn look at the first selected item only.
    lstColumn->setSelectionMode(QAbstractItemView::SingleSelection);
    lstColumn->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstColumn->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(lstColumn, &QTreeWidget::itemSelectionChanged, this,
            [this] { CatchAndShow([this] { lstColumnSelectItem(); }); });
    // A Ctrl+click can take the selection off a row. The panel then has nothing to edit and is
    // hidden; lstColumnSelectItem shows it again with the next selection.
    connect(lstColumn, &QTreeWidget::itemClicked, this, [this] {
        if (lstColumn->selectedItems().isEmpty())
            pnlBottom->hide();
    });
    // The list takes the height the window gains; the rule panel keeps what its pages need.
    page->addWidget(lstColumn, 1);
    // The panel has to exist with its pages before its height is fixed below. The constructor
    // later reads that height back as the panel's minimum to work out the window size.
    page->addWidget(BuildRulePanel());
    // Every page of the rule panel whole, the fixed value's editor with its lines included.
    pnlBottom->setFixedHeight(std::max(150, pnlBottom->minimumSizeHint().height()));
    return tabOption;
}

QWidget* TfrmDataGenerate::BuildRulePanel()
{
    // Builds the kind row and a stack with one page for each group of kinds; cmbSetTypeSelect
    // picks the page. One set of controls serves the whole list, so the values shown belong to the
    // selected row alone.
    VL_NAMED(pnlBottom, new QWidget(this));
    auto* panel = new QVBoxLayout(pnlBottom);
    panel->setContentsMargins(0, 4, 0, 0);
    auto* kindRow = new QHBoxLayout;
    VL_NAMED(lblSetType, new QLabel(QStringLiteral("設定値"), pnlBottom));
    VL_NAMED(cmbSetType, new TvlComboBox(pnlBottom));
    cmbSetType->setEditable(false);
    cmbSetType->setMinimumWidth(160);
    VL_NAMED(lblNull, new QLabel(QStringLiteral("NULL比率(%)"), pnlBottom));
    VL_NAMED(updNull, new QSpinBox(pnlBottom));
    // The box clamps what it is given. A stored share of 150 is shown as 100 and goes back into
    // the rule as 100 with the next ApplyColumnRule.
    updNull->setRange(0, 100);
    kindRow->addWidget(lblSetType);
    kindRow->addWidget(cmbSetType);
    kindRow->addSpacing(16);
    kindRow->addWidget(lblNull);
    kindRow->addWidget(updNull);
    kindRow->addStretch(1);
    panel->addLayout(kindRow);
    // Nothing can be set before a row is selected; lstColumnSelectItem enables the kind box.
    for (QWidget* w : std::initializer_list<QWidget*>{lblSetType, cmbSetType, lblNull, updNull})
        w->setEnabled(false);
    connect(cmbSetType, &QComboBox::activated, this, [this] { CatchAndShow([this] { cmbSetTypeSelect(); }); });
    // Unlike activated above, valueChanged is raised for setValue calls too. FChanging keeps those
    // made by ShowColumnRule from writing to the rule.
    connect(updNull, &QSpinBox::valueChanged, this, [this] { ApplyColumnRule(); });

    VL_NAMED(pagSetType, new QStackedWidget(pnlBottom));
    // Creates a page, stores it in the given member and returns it, so that the member is set by
    // the time a layout and its controls are built on the page.
    const auto page = [this](QWidget*& Page, const char* Name) {
        Page = new QWidget(pagSetType);
        Page->setObjectName(QLatin1String(Name));
        pagSetType->addWidget(Page);
        return Page;
    };
    page(tabNone, "tabNone");

    auto* number = new QGridLayout(page(tabNumber, "tabNumber"));
    VL_NAMED(txtNumFrom, new TvlNumEdit(tabNumber));
    VL_NAMED(txtNumTo, new TvlNumEdit(tabNumber));
    VL_NAMED(lblMarume, new QLabel(QStringLiteral("丸め単位"), tabNumber));
    VL_NAMED(txtMarume, new TvlNumEdit(tabNumber));
    for (TvlNumEdit* box : {txtNumFrom, txtNumTo, txtMarume}) {
        box->setMaxLength(18);
        box->SetAllowMinus(true);
    }
    VL_NAMED(chkZeros, new TvlCheckBox(QStringLiteral("全桁埋める ( 前ゼロを追加 )"), tabNumber));
    VL_NAMED(chkPrefix, new TvlCheckBox(QStringLiteral("接頭句をつける"), tabNumber));
    VL_NAMED(txtPrefix, new TvlStrEdit(tabNumber));
    // The prefix controls are never shown, but they still carry the value: ShowColumnRule loads a
    // rule's prefix into them and ApplyColumnRule reads it back. Removing them would drop a prefix
    // that came with the settings.
    chkPrefix->hide();
    txtPrefix->hide();
    number->addWidget(new QLabel(QStringLiteral("値範囲"), tabNumber), 0, 0);
    number->addWidget(txtNumFrom, 0, 1);
    number->addWidget(new QLabel(QStringLiteral("～"), tabNumber), 0, 2);
    number->addWidget(txtNumTo, 0, 3);
    number->addWidget(lblMarume, 1, 0);
    number->addWidget(txtMarume, 1, 1);
    number->addWidget(chkZeros, 2, 1, 1, 3);
    number->setColumnStretch(4, 1);
    number->setRowStretch(3, 1);

    auto* variable = new QVBoxLayout(page(tabVariable, "tabVariable"));
    variable->addWidget(new QLabel(QStringLiteral("固定値・SELECT文・FUNCTION名を入力して下さい。"), tabVariable));
    variable->addWidget(new QLabel(
        QStringLiteral("※１ 文字型の固定値を指定する場合は、値をシングルクォーテーション(')で囲む必要があります"), tabVariable));
    variable->addWidget(new QLabel(QStringLiteral("※２ SELECT 文を指定する場合は、文を ( ) で囲む必要があります。"), tabVariable));
    VL_NAMED(txtVariable, new TvlMemo(tabVariable));
    // The two margins are set to zero width, which leaves the small editor its full width for
    // text.
    txtVariable->setMarginWidth(0, 0);
    txtVariable->setMarginWidth(1, 0);
    txtVariable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    variable->addWidget(txtVariable, 1);

    auto* master = new QHBoxLayout(page(tabMasterColumn, "tabMasterColumn"));
    master->addWidget(new QLabel(QStringLiteral("項目名"), tabMasterColumn));
    VL_NAMED(cmbColumn, new TvlComboBox(tabMasterColumn));
    cmbColumn->setEditable(false);
    cmbColumn->setMinimumWidth(200);
    master->addWidget(cmbColumn);
    master->addStretch(1);
    master->setAlignment(Qt::AlignTop);

    auto* str = new QGridLayout(page(tabStr, "tabStr"));
    VL_NAMED(cmbStrType, new TvlComboBox(tabStr));
    cmbStrType->setEditable(false);
    cmbStrType->addItems(StrTypeNames());
    VL_NAMED(chkStrFull, new TvlCheckBox(QStringLiteral("全桁埋める"), tabStr));
    VL_NAMED(lblStrDigit, new QLabel(QStringLiteral("最大桁数"), tabStr));
    VL_NAMED(txtStrDigit, new TvlNumEdit(tabStr));
    str->addWidget(new QLabel(QStringLiteral("設定内容"), tabStr), 0, 0);
    str->addWidget(cmbStrType, 0, 1);
    str->addWidget(chkStrFull, 1, 1);
    str->addWidget(lblStrDigit, 2, 0);
    str->addWidget(txtStrDigit, 2, 1);
    str->setColumnStretch(2, 1);
    str->setRowStretch(3, 1);

    auto* date = new QGridLayout(page(tabDate, "tabDate"));
    VL_NAMED(cmbDateType, new TvlComboBox(tabDate));
    cmbDateType->setEditable(false);
    cmbDateType->addItems({QStringLiteral("日時 ( 時刻はランダムにセット )"), QStringLiteral("日付のみ ( 時刻は 0 時固定 )")});
    VL_NAMED(dtpDateFrom, new QDateTimeEdit(tabDate));
    VL_NAMED(dtpDateTo, new QDateTimeEdit(tabDate));
    for (QDateTimeEdit* d : {dtpDateFrom, dtpDateTo}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    }
    date->addWidget(new QLabel(QStringLiteral("設定内容"), tabDate), 0, 0);
    date->addWidget(cmbDateType, 0, 1, 1, 3);
    date->addWidget(new QLabel(QStringLiteral("値範囲"), tabDate), 1, 0);
    date->addWidget(dtpDateFrom, 1, 1);
    date->addWidget(new QLabel(QStringLiteral("～"), tabDate), 1, 2);
    date->addWidget(dtpDateTo, 1, 3);
    date->setColumnStretch(4, 1);
    date->setRowStretch(2, 1);

    auto* tmpl = new QGridLayout(page(tabTemplate, "tabTemplate"));
    VL_NAMED(cmbTemplate1, new TvlComboBox(tabTemplate));
    VL_NAMED(cmbTemplate2, new TvlComboBox(tabTemplate));
    VL_NAMED(txtTemplateSep, new TvlStrEdit(tabTemplate));
    tmpl->addWidget(new QLabel(QStringLiteral("テンプレート1"), tabTemplate), 0, 0);
    tmpl->addWidget(cmbTemplate1, 0, 1);
    tmpl->addWidget(new QLabel(QStringLiteral("テンプレート2"), tabTemplate), 1, 0);
    tmpl->addWidget(cmbTemplate2, 1, 1);
    tmpl->addWidget(new QLabel(QStringLiteral("区切り文字"), tabTemplate), 2, 0);
    tmpl->addWidget(txtTemplateSep, 2, 1);
    tmpl->setColumnStretch(2, 1);
    tmpl->setRowStretch(3, 1);
    for (TvlComboBox* box : {cmbTemplate1, cmbTemplate2}) {
        box->setEditable(false);
        box->setMinimumWidth(200);
    }

    auto* in = new QVBoxLayout(page(tabIn, "tabIn"));
    in->addWidget(new QLabel(QStringLiteral("項目にセットする値の一覧を作成して下さい。"), tabIn));
    VL_NAMED(grdIn, new TvlStringGrid(tabIn));
    grdIn->SetFixedRows(0);
    grdIn->SetFixedCols(0);
    grdIn->SetColCount(1);
    grdIn->SetRowCount(1);
    grdIn->horizontalHeader()->setStretchLastSection(true);
    // Keeps a blank row at the end to type into. With one row, typing in row 0 makes it two; more
    // typing in row 0 adds nothing, and typing in row 1 makes it three. ApplyColumnRule drops the
    // blank end again.
    grdIn->OnSetEditText = [this](TvlStringGrid*, int, int ARow, const QString&) {
        if (ARow == grdIn->RowCount() - 1) {
            grdIn->SetRowCount(grdIn->RowCount() + 1);
            grdIn->SetObjects(0, grdIn->RowCount() - 1, QVariant());
        }
        ApplyColumnRule();
    };
    in->addWidget(grdIn, 1);

    auto* link = new QGridLayout(page(tabLinkColumn, "tabLinkColumn"));
    VL_NAMED(cmbLinkOwner, new TvlNameDropDownCombo(tabLinkColumn));
    VL_NAMED(cmbLinkTable, new TvlNameDropDownCombo(tabLinkColumn));
    VL_NAMED(cmbLinkColumn, new TvlDropDownCombo(tabLinkColumn));
    link->addWidget(new QLabel(QStringLiteral("リンクテーブル名"), tabLinkColumn), 0, 0);
    link->addWidget(cmbLinkOwner, 0, 1);
    link->addWidget(cmbLinkTable, 0, 2);
    link->addWidget(new QLabel(QStringLiteral("項目名"), tabLinkColumn), 1, 0);
    link->addWidget(cmbLinkColumn, 1, 1, 1, 2);
    link->setColumnStretch(3, 1);
    link->setRowStretch(2, 1);
    cmbLinkOwner->OnDropDown = [this] { FillDatabases(cmbLinkOwner); };
    cmbLinkTable->OnDropDown = [this] { FillTables(cmbLinkTable, cmbLinkOwner->Name(), true); };
    // Opening the list may replace the items, so the rule is written once more from what the box
    // shows afterwards.
    cmbLinkColumn->OnDropDown = [this] {
        FillColumns(cmbLinkColumn, cmbLinkOwner->Name(), cmbLinkTable->Name());
        ApplyColumnRule();
    };

    // Every rule control writes the rule back at once.
    const auto change = [this] { RuleControlChange(); };
    for (QLineEdit* e : std::initializer_list<QLineEdit*>{txtNumFrom, txtNumTo, txtMarume, txtPrefix, txtTemplateSep})
        connect(e, &QLineEdit::textChanged, this, change);
    for (QCheckBox* c : std::initializer_list<QCheckBox*>{chkZeros, chkPrefix, chkStrFull})
        connect(c, &QCheckBox::toggled, this, change);
    // currentIndexChanged also fires when code fills or clears a box, which is a main reason for
    // the FChanging flag.
    for (QComboBox* c : std::initializer_list<QComboBox*>{cmbColumn, cmbStrType, cmbTemplate1, cmbTemplate2})
        connect(c, &QComboBox::currentIndexChanged, this, change);
    // The link boxes report only the user's picks. Code that changes them has to call
    // ApplyColumnRule itself, as the column list's OnDropDown does.
    for (QComboBox* c : std::initializer_list<QComboBox*>{cmbLinkOwner, cmbLinkTable, cmbLinkColumn})
        connect(c, &QComboBox::activated, this, change);
    for (QDateTimeEdit* d : {dtpDateFrom, dtpDateTo})
        connect(d, &QDateTimeEdit::dateTimeChanged, this, change);
    connect(txtVariable, &QsciScintilla::textChanged, this, change);
    // Goes straight to ApplyColumnRule, because RuleControlChange may itself clear this box.
    connect(txtStrDigit, &QLineEdit::textChanged, this, [this] { ApplyColumnRule(); });
    // The date type does not change which controls are usable, so the shared handler is not
    // needed. When cmbSetTypeSelect sets the index from code, its own closing ApplyColumnRule
    // writes it.
    connect(cmbDateType, &QComboBox::activated, this, [this] { ApplyColumnRule(); });

    panel->addWidget(pagSetType, 1);
    pagSetType->setCurrentWidget(tabNone);
    return pnlBottom;
}

QWidget* TfrmDataGenerate::BuildLogPage()
{
    // Builds the result page: a read-only log, a data panel that stays hidden at first, and a
    // status bar with an empty label for the hint shown during a run.
    VL_NAMED(tabLog, new QWidget(this));
    auto* page = new QVBoxLayout(tabLog);
    page->setContentsMargins(0, 0, 0, 0);
    VL_NAMED(txtLog, new TvlMemo(tabLog));
    txtLog->setReadOnly(true);
    page->addWidget(txtLog, 1);

    VL_NAMED(pnlData, new QWidget(tabLog));
    auto* data = new QVBoxLayout(pnlData);
    data->setContentsMargins(0, 0, 0, 0);
    auto* count = new QHBoxLayout;
    count->setObjectName(QStringLiteral("pnlCount"));
    count->addWidget(new QLabel(QStringLiteral("表示件数"), pnlData));
    VL_NAMED(txtRecord, new TvlNumEdit(pnlData));
    txtRecord->setMaxLength(9);
    txtRecord->setFixedWidth(90);
    // A row limit of zero or less in the options counts as not set and becomes 1000.
    txtRecord->SetValueInt(G_Option.TestRecord > 0 ? G_Option.TestRecord : 1000);
    count->addWidget(txtRecord);
    VL_NAMED(btnReload, new QPushButton(QStringLiteral("再表示"), pnlData));
    connect(btnReload, &QPushButton::clicked, this, [this] { CatchAndShow([this] { btnReloadClick(); }); });
    count->addWidget(btnReload);
    count->addStretch(1);
    data->addLayout(count);
    VL_NAMED(fraData, new TfraData(this, pnlData));
    // The copy the rows come from is gone once they show: nothing in the frame may read it again.
    for (const char* name : {"btnUpdate", "btnExcel", "btnCopy", "btnCSV", "btnIns", "btnDel", "btnS1", "btnS2"}) {
        for (QToolBar* bar : fraData->findChildren<QToolBar*>()) {
            for (QAction* a : bar->actions()) {
                // A widget placed on a toolbar is wrapped in an action of its own, so the name may
                // sit on the action or on its widget. It is the action that gets hidden, since the
                // toolbar's layout follows the action's visibility.
                if (a->objectName() == QLatin1String(name)
                    || (bar->widgetForAction(a) && bar->widgetForAction(a)->objectName() == QLatin1String(name)))
                    a->setVisible(false);
            }
        }
    }
    if (auto* edit = fraData->findChild<QToolButton*>(QStringLiteral("btnUpdate")))
        edit->setChecked(false);
    // Empty handlers replace those of the grid, so clicking a title or double-clicking does
    // nothing. If the frame has no grid of this name, the step is skipped.
    if (auto* grid = fraData->findChild<TvlDBGridV*>(QStringLiteral("grdData1"))) {
        grid->OnTitleClick = [](TColumn*) {};
        grid->OnDblClick = [] {};
    }
    if (auto* grid = fraData->findChild<TvlDBGridH*>(QStringLiteral("grdData2"))) {
        grid->OnTitleClick = [](TRow*) {};
        grid->OnDblClick = [] {};
    }
    data->addWidget(fraData, 1);
    page->addWidget(pnlData, 1);
    pnlData->hide();
    auto* status = new QStatusBar(tabLog);
    status->setObjectName(QStringLiteral("stsDatagen"));
    status->setSizeGripEnabled(false);
    // The Esc hint stands there while a run goes (fdatagen_run.cpp), not over a finished one.
    auto* escape = new QLabel(status);
    escape->setObjectName(QStringLiteral("lblEscape"));
    status->addPermanentWidget(escape);
    page->addWidget(status);
    return tabLog;
}

// ---- pickers

void TfrmDataGenerate::FillDatabases(TvlNameCombo* Box)
{
    // The current name is read before the list is replaced and set again afterwards, so opening
    // the list does not lose the choice. FillTables does the same.
    QStringList names;
    FOwner->GetDatabase(names);
    const QString name = Box->Name();
    Box->SetNames(names);
    Box->SetName(name);
}

void TfrmDataGenerate::FillTables(TvlNameCombo* Box, const QString& Database, bool Views)
{
    QStringList names;
    FOwner->GetObject(names, Database, QStringLiteral("TABLE"), QString());
    // Views follow the tables as a second block; the two are not sorted into one.
    if (Views) {
        QStringList views;
        FOwner->GetObject(views, Database, QStringLiteral("VIEW"), QString());
        names += views;
    }
    const QString name = Box->Name();
    Box->SetNames(names);
    Box->SetName(name);
}

// Fills a box with a table's columns. An editable box gets its text back. A box that is not
// editable ends on the first column found, and for cmbColumn that change also reaches the rule of
// the selected row.
void TfrmDataGenerate::FillColumns(TvlComboBox* Box, const QString& Database, const QString& Table)
{
    // Has to be read before clear, which empties the edit text as well; adding the first item
    // would then put that item's name there.
    const QString text = Box->currentText();
    Box->clear();
    db::Query query(FOwner->dbsMain(), TDataGenModel::ColumnQuerySql());
    // The order must match the placeholders of the query: database first, then table.
    query.setParams({Database, Table});
    const auto rows = query.open();
    for (qsizetype r = 0; r < rows->recordCount(); ++r)
        Box->addItem(rows->value(r, 0).toString());
    if (Box->isEditable())
        Box->setEditText(text);
}

void TfrmDataGenerate::cmbMasterTableSelect()
{
    // Brings the model in line with the two parent boxes and keeps a copy of the parent's columns.
    // A rule that takes its value from the parent can choose only from these.
    FModel.MasterSchema = cmbMasterSchema->Name();
    FModel.MasterTable = cmbMasterTable->Name();
    FillColumns(cmbColumn, FModel.MasterSchema, FModel.MasterTable);
    FModel.MasterColumns.clear();
    for (int i = 0; i < cmbColumn->count(); ++i)
        FModel.MasterColumns.append(cmbColumn->itemText(i));
}

void TfrmDataGenerate::CodeAssistRequest(TvlMemo* Editor, int X, int Y)
{
    if (Editor != txtVariable && Editor != txtWhere)
        return;
    // The query is kept between requests but is bound to one connection object. If the owner now
    // hands out a different one, the old query must not be used, so a new one is made.
    if (!FCodeAssistQuery || &FCodeAssistQuery->connection() != &FOwner->dbsMain())
        FCodeAssistQuery = std::make_unique<db::Query>(FOwner->dbsMain());
    CodeAssist(Editor, this, *FCodeAssistQuery, FOwner->LoginDatabase(), FOwner->DBVer(),
               FOwner->DBAMODE(), X, Y);
}

// ---- settings

TGenMode TfrmDataGenerate::CheckedMode() const
{
    if (rdoMaster->isChecked())
        return gmMaster;
    if (rdoUpdate->isChecked())
        return gmUpdate;
    // Normal mode is the fallback when neither of the other buttons is checked.
    return gmNormal;
}

// Takes the mode, counts, parent and condition from the controls, but the column rules from the
// model. That works because ApplyColumnRule writes each edit back as it happens.
void TfrmDataGenerate::SaveSettings()
{
    TDataGenRunSettings s;
    s.Mode = CheckedMode();
    s.Count = txtCount->ValueInt();
    s.MasterOwner = cmbMasterSchema->Name();
    s.MasterTable = cmbMasterTable->Name();
    s.CountFrom = txtCountFrom->ValueInt();
    s.CountTo = txtCountTo->ValueInt();
    s.UpdateWhere = EditorLines(txtWhere);
    SaveDataGenSettings(txtName->text(), s, FModel.Columns);
}

// Restores the last settings if the user agrees, otherwise sets the default rules, and then passes
// each rule through the panel. The list must be filled already. The mode handler has to follow;
// showEvent calls it.
void TfrmDataGenerate::LoadSettings()
{
    const QString path = DataGenSettingsPath(txtName->text());
    QFile file(path);
    bool loaded = false;
    // The conditions run in order: the question appears only if a file exists, and the file is
    // opened only after a yes. A no and a file that cannot be opened both lead to the default
    // rules.
    if (file.exists() && MsgBox(QStringLiteral("前回の設定値を読み込みますか？"), MB_ICONQUESTION | MB_YESNO) == IDYES
        && file.open(QIODevice::ReadOnly)) {
        loaded = true;
        const TDataGenSettingsRead read = ApplyDataGenSettings(file.readAll(), FModel.Columns);
        if (read.HasSettings) {
            const TDataGenRunSettings& s = read.Settings;
            txtCount->setText(QString::number(s.Count));
            cmbMasterSchema->SetName(s.MasterOwner);
            cmbMasterTable->SetName(s.MasterTable);
            txtCountFrom->setText(QString::number(s.CountFrom));
            txtCountTo->setText(QString::number(s.CountTo));
            txtWhere->setText(s.UpdateWhere.join(QLatin1Char('\n')));
            // Needs both names set first. It loads the parent's columns into cmbColumn before the
            // loop below; a parent rule whose column was missing from that box would find no entry
            // and lose its column name.
            cmbMasterTableSelect();
        }
        // The mode handler runs once the rules are shown (the window's start-up runs it next):
        // run now, it would take every row's still empty list text for an unset rule.
        if (read.HasMode && read.Mode >= gmNormal && read.Mode <= gmUpdate)
            (read.Mode == gmNormal ? rdoNormal : read.Mode == gmMaster ? rdoMaster : rdoUpdate)->setChecked(true);
    }
    // Read from the buttons, so it is right whether the file, a foreign key or neither chose the
    // mode.
    FModel.Mode = CheckedMode();
    if (!loaded)
        FModel.SetDefaultRules(QDateTime::currentDateTime());
    // Every row's rule goes through the controls once, which drops a kind the column no longer
    // offers and writes the list texts; the first row ends selected.
    for (int i = lstColumn->topLevelItemCount() - 1; i >= 0; --i) {
        // Selecting the row shows its rule, but with FChanging set, so nothing is written yet; the
        // ApplyColumnRule call that follows does that. A parent rule saved earlier is not offered
        // in normal mode: the box finds no entry, the rule becomes stNone with an empty text, and
        // the mode handler then gives the column its first offered kind.
        SelectRow(lstColumn->topLevelItem(i));
        ApplyColumnRule();
    }
}

void TfrmDataGenerate::RestoreWindowSize()
{
    RestoreWindowLayout(C_WINDOW_KEY);
}

void TfrmDataGenerate::SaveWindowSize()
{
    SaveWindowLayout(C_WINDOW_KEY);
}

// ---- the column list and the kinds

int TfrmDataGenerate::RowIndex(const QTreeWidgetItem* Item) const
{
    // No item gives -1, which is not a valid index; callers that go on to use it as one must have
    // an item.
    return Item ? Item->data(0, Qt::UserRole).toInt() : -1;
}

// The rule of the selected row, or null when no row is selected. The pointer leads into
// FModel.Columns and must not be kept across a change to that container's size.
TColParams* TfrmDataGenerate::SelectedColumn()
{
    const QList<QTreeWidgetItem*> selected = lstColumn->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    return &FModel.Columns[size_t(RowIndex(selected.first()))];
}

// Selects a row from code and makes sure the panel is rebuilt for it. A null item leaves the list
// without a selection.
void TfrmDataGenerate::SelectRow(QTreeWidgetItem* Item)
{
    const QList<QTreeWidgetItem*> selected = lstColumn->selectedItems();
    if (selected.size() == 1 && selected.first() == Item) {
        // Selecting the selected row again: the kind box and the controls are rebuilt all the same.
        lstColumnSelectItem();
        return;
    }
    // This changes the selection, so itemSelectionChanged calls lstColumnSelectItem; the branch
    // above has to call it directly because no signal comes for an unchanged selection.
    lstColumn->setCurrentItem(Item);
    if (!Item)
        lstColumn->clearSelection();
}

QString TfrmDataGenerate::TypeName(int Index) const
{
    return ParseDataType(FModel.Columns[size_t(Index)].DataType).DataTypeName;
}

// True for the four large text and binary types. The comparison is with the whole type text of the
// list and is case-sensitive. A random text rule on such a column takes neither a digit count nor
// the fill option.
bool TfrmDataGenerate::IsLongType(int Index) const
{
    static const QStringList longTypes{QStringLiteral("longtext"), QStringLiteral("mediumtext"),
                                       QStringLiteral("longblob"), QStringLiteral("mediumblob")};
    return longTypes.contains(FModel.TypeCellText(Index));
}

// Lists the kinds a column may take in the checked mode. The order matters, because rdoNormalClick
// gives a column without a rule the first entry. A nullable text column that is no key starts with
// stNone in normal mode; a required integer primary key in parent mode gets stSeqNum, stVar,
// stLink and stMaster.
QStringList TfrmDataGenerate::OfferedKinds(int Index) const
{
    const TColParams& c = FModel.Columns[size_t(Index)];
    const TGenMode mode = CheckedMode();
    // The database computes a generated column itself, so it can only be left unset.
    if (c.DataType == QLatin1String("GENERATED"))
        return {KindName(stNone)};
    QStringList kinds;
    // A required column may be left unset only in update mode, where the existing row already has
    // a value.
    if (!c.NotNull || mode == gmUpdate)
        kinds << KindName(stNone);
    const bool primary = FModel.Primary.contains(c.ColumnName, Qt::CaseInsensitive);
    // An update must not change the key of the rows it works on, so stNone, added just above, is
    // its only entry.
    if (mode == gmUpdate && primary)
        return kinds;
    const QString type = TypeName(Index);
    const bool date = IsDateTypeName(type);
    kinds << KindName(date ? stSeqDate : stSeqNum) << KindName(stVar);
    // Random values, picks from a list and templates are not offered for primary or unique
    // columns, where a repeated value would be refused.
    if (!primary && !FModel.Unique.contains(c.ColumnName, Qt::CaseInsensitive)) {
        if (IsNumericTypeName(type))
            kinds << KindName(stRandNum);
        else if (date)
            kinds << KindName(stRandDate);
        else
            kinds << KindName(stRandStr);
        kinds << KindName(stIn) << KindName(stTemplate);
    }
    kinds << KindName(stLink);
    if (mode == gmMaster)
        kinds << KindName(stMaster);
    return kinds;
}

// Prepares the panel for the newly selected row: first the kinds it offers, then its rule. It also
// runs for an unchanged selection, since a change of mode alters the offered kinds.
void TfrmDataGenerate::lstColumnSelectItem()
{
    const QList<QTreeWidgetItem*> selected = lstColumn->selectedItems();
    if (selected.isEmpty())
        return;
    pnlBottom->show();
    lblSetType->setEnabled(true);
    cmbSetType->setEnabled(true);
    const int index = RowIndex(selected.first());
    {
        // Filling the box makes its first entry current for a moment. The signals stay off until
        // ShowColumnRule has chosen the entry that fits the rule.
        const QSignalBlocker block(cmbSetType);
        cmbSetType->clear();
        cmbSetType->addItems(OfferedKinds(index));
    }
    UpdateNullEnabled();
    ShowColumnRule();
}

// A share of NULLs makes sense only for a nullable column whose kind produces values; stNone and
// the fixed value have no share. It reads the kind from the model, so ApplyColumnRule calls it
// after storing the new one.
void TfrmDataGenerate::UpdateNullEnabled()
{
    const TColParams* c = SelectedColumn();
    const bool enabled = c && !c->NotNull && c->SetType != stNone && c->SetType != stVar;
    lblNull->setEnabled(enabled);
    updNull->setEnabled(enabled);
}

// Resets the controls of every page, then loads the selected rule into those of its kind. The
// reset keeps values of the row shown before from turning up when the user switches this row to
// another kind.
void TfrmDataGenerate::ShowColumnRule()
{
    // The clearing below raises change signals. Without the flag they would reach ApplyColumnRule,
    // which would overwrite the rule with blanks before it could be shown.
    FChanging = true;
    // The guard lowers the flag on the early return and on an exception too. A flag left up would
    // silently stop all later edits from being stored.
    const auto done = qScopeGuard([this] { FChanging = false; });
    for (TvlNumEdit* box : {txtNumFrom, txtNumTo, txtMarume})
        box->clear();
    chkZeros->setChecked(false);
    txtVariable->setText(QString());
    cmbColumn->setCurrentIndex(-1);
    cmbStrType->setCurrentIndex(0);
    chkStrFull->setChecked(false);
    chkPrefix->setChecked(false);
    txtPrefix->clear();
    txtStrDigit->clear();
    cmbDateType->setCurrentIndex(0);
    dtpDateFrom->setDateTime(Today());
    dtpDateTo->setDateTime(Today());
    grdIn->SetRowCount(1);
    grdIn->SetCells(0, 0, QString());
    cmbTemplate1->setCurrentIndex(-1);
    cmbTemplate2->setCurrentIndex(-1);
    txtTemplateSep->clear();
    for (TvlNameCombo* box : {cmbLinkOwner, cmbLinkTable})
        box->SetName(QString());
    cmbLinkColumn->setEditText(QString());

    const QList<QTreeWidgetItem*> selected = lstColumn->selectedItems();
    if (selected.isEmpty()) {
        cmbSetType->setCurrentIndex(-1);
        updNull->setValue(0);
        cmbSetTypeSelect();
        return;
    }
    const int index = RowIndex(selected.first());
    const TColParams& c = FModel.Columns[size_t(index)];
    // A kind the column no longer offers is not found and gives index -1. The box is then empty,
    // and the next ApplyColumnRule stores stNone.
    cmbSetType->setCurrentIndex(cmbSetType->findText(KindName(c.SetType), Qt::MatchExactly | Qt::MatchCaseSensitive));
    const auto showDates = [&c, this] {
        if (c.DateFrom.isValid())
            dtpDateFrom->setDateTime(c.DateFrom);
        if (c.DateTo.isValid())
            dtpDateTo->setDateTime(c.DateTo);
    };
    switch (c.SetType) {
    case stSeqNum:
    case stRandNum:
        txtNumFrom->setText(NumberBoxText(c.NumFrom));
        txtNumTo->setText(NumberBoxText(c.NumTo));
        txtMarume->setText(NumberBoxText(c.Marume));
        chkPrefix->setChecked(c.FlgPrefix);
        if (c.FlgPrefix)
            txtPrefix->setText(c.StrPrefix);
        chkZeros->setChecked(c.StrFull);
        // Leading zeros have a meaning only in a text column, so the option is hidden for numeric
        // types.
        chkZeros->setVisible(!IsNumericTypeName(TypeName(index)));
        break;
    case stSeqDate:
        // A date sequence counts in whole days here, so the date-only entry is always chosen,
        // whatever the rule stores.
        cmbDateType->setCurrentIndex(1);
        showDates();
        break;
    case stRandStr:
        // A number outside the list, possible in a settings file, gives -1; cmbSetTypeSelect then
        // turns that into the first entry.
        cmbStrType->setCurrentIndex(c.StrType >= 0 && c.StrType < cmbStrType->count() ? c.StrType : -1);
        if (IsLongType(index)) {
            chkStrFull->setChecked(false);
            chkStrFull->setEnabled(false);
            txtStrDigit->clear();
            txtStrDigit->setEnabled(false);
        } else {
            // Both controls may still be disabled from a long-type column shown earlier, so they
            // are enabled again here.
            chkStrFull->setEnabled(true);
            chkStrFull->setChecked(c.StrFull);
            txtStrDigit->setEnabled(true);
            txtStrDigit->setText(c.StrDigit);
        }
        break;
    case stRandDate:
        cmbDateType->setCurrentIndex(c.DateType == 1 ? 1 : 0);
        showDates();
        break;
    case stIn:
        // One row more than there are values, so three values give four rows and the last stays
        // free for typing.
        grdIn->SetRowCount(int(c.Variable.size()) + 1);
        for (int r = 0; r < int(c.Variable.size()); ++r)
            grdIn->SetCells(0, r, c.Variable[r]);
        grdIn->SetCells(0, int(c.Variable.size()), QString());
        break;
    case stVar:
        txtVariable->setText(c.Variable.join(QLatin1Char('\n')));
        break;
    case stTemplate:
        cmbTemplate1->setCurrentIndex(cmbTemplate1->findText(c.TemplateName1, Qt::MatchExactly | Qt::MatchCaseSensitive));
        cmbTemplate2->setCurrentIndex(cmbTemplate2->findText(c.TemplateName2, Qt::MatchExactly | Qt::MatchCaseSensitive));
        txtTemplateSep->setText(c.TemplateSep);
        break;
    case stLink:
        cmbLinkOwner->SetName(c.LinkOwner);
        cmbLinkTable->SetName(c.LinkTable);
        cmbLinkColumn->setEditText(c.LinkColumn);
        // Without an owner the link points at the schema of the table being filled.
        if (cmbLinkOwner->Name().isEmpty())
            cmbLinkOwner->SetName(cmbSchema->Name());
        break;
    case stMaster:
        cmbColumn->setCurrentIndex(cmbColumn->findText(c.LinkColumn, Qt::MatchExactly | Qt::MatchCaseSensitive));
        break;
    case stNone:
        break;
    }
    // Set before the next call, which puts it back to 0 for the kinds that have no share of NULLs.
    updNull->setValue(c.NullPar);
    // Only adjusts the page and the controls here: FChanging is still set, so its closing
    // ApplyColumnRule returns at once.
    cmbSetTypeSelect();
}

// Fits the panel to the kind in the box: the page, the usable controls and the share of NULLs. It
// runs for the user's pick, where its last step stores the new rule, and at the end of
// ShowColumnRule, where nothing is stored.
void TfrmDataGenerate::cmbSetTypeSelect()
{
    // The label's enabled state serves as the running answer: it starts true, the branches below
    // and the NOT NULL check may turn it off, and the share box copies it afterwards.
    lblNull->setEnabled(true);
    const QString kind = cmbSetType->currentIndex() >= 0 ? cmbSetType->currentText() : QString();
    const auto is = [&kind](TSetType Kind) { return kind == KindName(Kind); };
    if (kind.isEmpty() || is(stNone)) {
        pagSetType->setCurrentWidget(tabNone);
        updNull->setValue(0);
        lblNull->setEnabled(false);
    } else if (is(stSeqNum) || is(stRandNum)) {
        pagSetType->setCurrentWidget(tabNumber);
        // Both number kinds share this page. A sequence has a start and an increment, so its upper
        // bound is disabled and the third box is relabelled.
        txtNumTo->setEnabled(is(stRandNum));
        lblMarume->setText(is(stSeqNum) ? QStringLiteral("増分値") : QStringLiteral("丸め単位"));
    } else if (is(stSeqDate) || is(stRandDate)) {
        pagSetType->setCurrentWidget(tabDate);
        if (is(stSeqDate))
            cmbDateType->setCurrentIndex(1);
        cmbDateType->setEnabled(is(stRandDate));
        dtpDateTo->setVisible(is(stRandDate));
    } else if (is(stRandStr)) {
        pagSetType->setCurrentWidget(tabStr);
        if (cmbStrType->currentIndex() < 0)
            cmbStrType->setCurrentIndex(0);
    } else if (is(stIn)) {
        pagSetType->setCurrentWidget(tabIn);
    } else if (is(stVar)) {
        pagSetType->setCurrentWidget(tabVariable);
        updNull->setValue(0);
        lblNull->setEnabled(false);
    } else if (is(stTemplate)) {
        pagSetType->setCurrentWidget(tabTemplate);
    } else if (is(stLink)) {
        pagSetType->setCurrentWidget(tabLinkColumn);
        if (cmbLinkOwner->Name().isEmpty())
            cmbLinkOwner->SetName(cmbSchema->Name());
    } else if (is(stMaster)) {
        pagSetType->setCurrentWidget(tabMasterColumn);
    }
    // Comes after the branches so that NOT NULL wins over whatever the kind allowed.
    if (const TColParams* c = SelectedColumn(); c && c->NotNull)
        lblNull->setEnabled(false);
    updNull->setEnabled(lblNull->isEnabled());
    const bool digits = !chkStrFull->isChecked() && chkStrFull->isEnabled();
    lblStrDigit->setEnabled(digits);
    txtStrDigit->setEnabled(digits);
    // Indexes 0 to 3 are the letter, digit, mixed and full-width texts, which have a length to
    // set. From index 4, the URL entry, the length boxes are hidden.
    const bool digitPattern = cmbStrType->currentIndex() >= 0 && cmbStrType->currentIndex() < 4;
    lblStrDigit->setVisible(digitPattern);
    txtStrDigit->setVisible(digitPattern);
    txtPrefix->setEnabled(chkPrefix->isChecked());
    // A disabled box is emptied so that a number the user can no longer see or change does not end
    // up in the rule.
    if (!txtStrDigit->isEnabled())
        txtStrDigit->clear();
    if (!txtPrefix->isEnabled())
        txtPrefix->clear();
    ApplyColumnRule();
}

// Runs after a change in most rule controls: it updates which boxes depend on which, then stores
// the rule. While ShowColumnRule loads values it runs too, but stores nothing.
void TfrmDataGenerate::RuleControlChange()
{
    // Filling to the full length replaces a digit count, so the two are not kept together.
    // Clearing may already trigger ApplyColumnRule once; the call at the end stores the final
    // state.
    if (chkStrFull->isChecked())
        txtStrDigit->clear();
    const bool digits = !chkStrFull->isChecked() && chkStrFull->isEnabled();
    lblStrDigit->setEnabled(digits);
    txtStrDigit->setEnabled(digits);
    txtPrefix->setEnabled(chkPrefix->isChecked());
    const bool digitPattern = cmbStrType->currentIndex() >= 0 && cmbStrType->currentIndex() < 4;
    lblStrDigit->setVisible(digitPattern);
    txtStrDigit->setVisible(digitPattern);
    ApplyColumnRule();
}

// Rewrites the selected column's rule entirely from the controls and then its two list cells. It
// does nothing while a rule is being loaded or when no row is selected. Calling it twice with the
// same controls gives the same rule.
void TfrmDataGenerate::ApplyColumnRule()
{
    if (FChanging)
        return;
    const QList<QTreeWidgetItem*> selected = lstColumn->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem* row = selected.first();
    const int index = RowIndex(row);
    TColParams& c = FModel.Columns[size_t(index)];
    const QString kind = cmbSetType->currentIndex() >= 0 ? cmbSetType->currentText() : QString();
    const auto is = [&kind](TSetType Kind) { return kind == KindName(Kind); };

    // The rule is emptied first and each branch fills only what its kind uses. After a change of
    // kind, nothing of the old kind's parameters remains to be saved or used. A new field in the
    // rule needs its reset here as well.
    c.SetType = stNone;
    c.NullPar = 0;
    c.NumFrom.clear();
    c.NumTo.clear();
    c.Marume.clear();
    c.StrDigit.clear();
    c.StrPrefix.clear();
    c.TemplateName1.clear();
    c.TemplateName2.clear();
    c.TemplateSep.clear();
    c.LinkOwner.clear();
    c.LinkTable.clear();
    c.LinkColumn.clear();
    c.StrType = 0;
    c.StrFull = false;
    c.FlgPrefix = false;
    c.DateType = 0;
    c.DateFrom = QDateTime();
    c.DateTo = QDateTime();
    c.Variable.clear();
    c.Template1.clear();
    c.Template2.clear();
    c.LinkQueryTabPos = 0;
    c.LinkQueryColPos = 0;

    QString parameter;
    if (is(stSeqNum) || is(stRandNum)) {
        c.SetType = is(stSeqNum) ? stSeqNum : stRandNum;
        c.NumFrom = txtNumFrom->text();
        c.NumTo = txtNumTo->text();
        c.Marume = txtMarume->text();
        c.StrFull = chkZeros->isChecked();
        c.FlgPrefix = chkPrefix->isChecked();
        c.StrPrefix = txtPrefix->text();
        chkZeros->setVisible(!IsNumericTypeName(TypeName(index)));
        if (chkPrefix->isChecked() && !txtPrefix->text().isEmpty())
            parameter = txtPrefix->text() + QStringLiteral(" + ");
        // Builds the short description for the list. Bounds 1 and 100 with a unit of 5 give
        // "1～100(5)", and a NULL share of 10 makes it "1～100(5) NULL10%". The range is left out
        // when both bounds are empty or zero, but 0 and 9 give "0～9".
        if (NonZeroNumber(txtNumFrom->text()) || NonZeroNumber(txtNumTo->text()))
            parameter += txtNumFrom->text() + QStringLiteral("～") + txtNumTo->text();
        if (NonZeroNumber(txtMarume->text()))
            parameter += QLatin1Char('(') + txtMarume->text() + QLatin1Char(')');
    } else if (is(stRandStr)) {
        c.SetType = stRandStr;
        c.StrType = cmbStrType->currentIndex();
        // For long types the two fields keep the values from the reset, no fill and no digits.
        if (!IsLongType(index)) {
            c.StrFull = chkStrFull->isChecked();
            c.StrDigit = txtStrDigit->text();
        }
        parameter = cmbStrType->currentText();
    } else if (is(stSeqDate) || is(stRandDate)) {
        c.SetType = is(stSeqDate) ? stSeqDate : stRandDate;
        c.DateType = cmbDateType->currentIndex();
        c.DateFrom = dtpDateFrom->dateTime();
        c.DateTo = dtpDateTo->dateTime();
        parameter = cmbDateType->currentText();
    } else if (is(stIn)) {
        c.SetType = stIn;
        for (int r = 0; r < grdIn->RowCount(); ++r)
            c.Variable.append(grdIn->Cells(0, r));
        // Removes the blank rows at the end only. "A", "", "B", "" is stored as "A", "", "B", so
        // an empty value in the middle stays a value.
        while (!c.Variable.isEmpty() && c.Variable.last().isEmpty())
            c.Variable.removeLast();
        // From here on only the list's text is shaped: line breaks inside a value become commas so
        // it stays on one line. The stored values are not changed.
        QString text = c.Variable.join(QLatin1Char(','));
        text.replace(QStringLiteral("\r\n"), QStringLiteral(","));
        text.replace(QLatin1Char('\n'), QLatin1Char(','));
        text = TrimWhite(text);
        while (text.endsWith(QLatin1Char(',')))
            text.chop(1);
        parameter = text;
    } else if (is(stVar)) {
        c.SetType = stVar;
        c.Variable = EditorLines(txtVariable);
        // Built from the rule itself, so the lines must be stored first.
        parameter = FixedValueText(c);
    } else if (is(stTemplate)) {
        c.SetType = stTemplate;
        c.TemplateName1 = cmbTemplate1->currentText();
        c.TemplateName2 = cmbTemplate2->currentText();
        c.TemplateSep = txtTemplateSep->text();
        parameter = c.TemplateName1 + QLatin1Char(' ') + c.TemplateName2;
    } else if (is(stMaster)) {
        c.SetType = stMaster;
        c.LinkColumn = cmbColumn->currentText();
        parameter = c.LinkColumn;
    } else if (is(stLink)) {
        c.SetType = stLink;
        c.LinkOwner = cmbLinkOwner->Name();
        c.LinkTable = cmbLinkTable->Name();
        c.LinkColumn = cmbLinkColumn->currentText();
        parameter = c.LinkColumn;
        // The table is put in front before the owner, which gives owner.table.column; an empty
        // part is left out together with its dot.
        if (!c.LinkTable.isEmpty())
            parameter.prepend(c.LinkTable + QLatin1Char('.'));
        if (!c.LinkOwner.isEmpty())
            parameter.prepend(c.LinkOwner + QLatin1Char('.'));
    }
    if (updNull->value() != 0)
        parameter += QStringLiteral(" NULL") + QString::number(updNull->value()) + QLatin1Char('%');
    c.NullPar = updNull->value();
    // This cell is more than display: rdoNormalClick reads the kind back from it to decide whether
    // the column has a rule.
    row->setText(3, kind);
    row->setText(4, parameter);
    UpdateNullEnabled();
}

// ---- the mode

void TfrmDataGenerate::rdoNormalClick()
{
    // Applies the checked mode: enables the inputs it uses, then gives a new kind to the rows
    // whose present one is missing or does not fit. It expects the kind texts in the rows to be
    // filled. Other rules stay as they are.
    const TGenMode mode = CheckedMode();
    FModel.Mode = mode;
    for (QWidget* w : std::initializer_list<QWidget*>{lblCount, txtCount})
        w->setEnabled(mode == gmNormal);
    for (QWidget* w : std::initializer_list<QWidget*>{lblMaster, cmbMasterSchema, cmbMasterTable, lblCount2, lblCount3,
                                                      txtCountFrom, txtCountTo})
        w->setEnabled(mode == gmMaster);
    txtWhere->setEnabled(mode == gmUpdate);
    // The panel needs a row to show; an empty list has none and is left alone.
    if (lstColumn->topLevelItemCount() > 0 && lstColumn->selectedItems().isEmpty())
        SelectRow(lstColumn->topLevelItem(0));

    const QString none = KindName(stNone);
    const QString master = KindName(stMaster);
    // Rules taken from a parent have no source in normal mode. Blanking their texts makes the loop
    // below treat them as columns without a rule.
    if (mode == gmNormal) {
        for (int i = 0; i < lstColumn->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = lstColumn->topLevelItem(i);
            if (row->text(3) == master) {
                row->setText(3, QString());
                row->setText(4, QString());
            }
        }
    }
    // The loop selects rows as it goes, so the user's row is remembered to be selected again at
    // the end. Null when there is none.
    QTreeWidgetItem* const wasSelected = lstColumn->selectedItems().value(0);
    for (int i = 0; i < lstColumn->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lstColumn->topLevelItem(i);
        TColParams& c = FModel.Columns[size_t(RowIndex(row))];
        const QString kind = row->text(3);
        const bool primary = FModel.Primary.contains(c.ColumnName, Qt::CaseInsensitive);
        // This happens after leaving update mode, where a required column may be unset. In the
        // other modes each new row needs a value for it.
        if (mode != gmUpdate && kind == none && c.NotNull && c.DataType != QLatin1String("GENERATED")) {
            // A required column gets the sequence its box offers (a date column the date sequence).
            const bool date = IsDateTypeName(TypeName(RowIndex(row)));
            c.SetType = date ? stSeqDate : stSeqNum;
            row->setText(3, KindName(c.SetType));
        } else if (mode == gmUpdate && primary) {
            // Whatever rule the key had is dropped on entering update mode, matching what
            // OfferedKinds allows.
            row->setText(3, none);
            row->setText(4, QString());
            c.SetType = stNone;
        } else if (kind.isEmpty() || kind == none || (kind == master && mode != gmMaster)) {
            // Covers rows without a kind and parent rules outside parent mode. A nullable column
            // ends unset again, while a required number or text column gets stSeqNum, the first
            // kind offered to it.
            SelectRow(row);
            const QString first = OfferedKinds(RowIndex(row)).value(0);
            row->setText(3, first);
            c.SetType = first == KindName(stSeqNum) ? stSeqNum : first == KindName(stSeqDate) ? stSeqDate : stNone;
            row->setText(4, QString());
        }
    }
    // Goes back to the user's row, or to the first. Even if that row never lost the selection, its
    // kind box is filled again, because the new mode may offer other kinds. On an empty list this
    // passes null, which clears the selection.
    SelectRow(wasSelected ? wasSelected : lstColumn->topLevelItem(0));
    ShowColumnRule();
    // ShowColumnRule does not write, so this call brings the selected row's rule and texts into
    // line with the controls.
    ApplyColumnRule();
}
