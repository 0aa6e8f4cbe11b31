/*
 * Edits report definitions, one per tab: a definition holds a form file, a body start line and
 * line count, an output choice and three grids that place items by row and column. Listing the
 * folder fills the tabs, loading copies the current tab's definition into the fields, and saving
 * checks the fields before it writes a file named after the definition. FChanged decides which
 * commands are offered and whether leaving a tab or the window asks first. FFilling marks changes
 * the window makes itself, so that its signal handlers do not take them for edits. FTabIndex,
 * FKind and FLoadedName record what the fields were loaded from, and they must be updated together
 * with the tab, type or file they describe.
 */
#include "reports/fxlssetup.h"

#include "core/heading.h"
#include "core/imagelist.h"
#include "core/vlconst.h"
#include "core/vlfileutil.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vlregistry.h"
#include "ui/vlctrls.h"
#include "ui/vlgrid.h"
#include "ui/vlui.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QShortcut>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

static const QString kLayoutKey = C_REG_ROOT + QStringLiteral("\\GUI\\XLSSETUP");
static const QString kChangedQuestion = QStringLiteral("情報が変更されています。保存しますか？");
static const QString kNameCaption = QStringLiteral("Excel定義名");
// These tables are indexed by TXlsBlock, so their entries must stay in the order of that
// enumeration.
static const char* const kGridNames[C_XLS_BLOCK_COUNT] = {"grdHeaderCol", "grdBodyCol1", "grdBodyCol2"};
static const char* const kActionWords[C_XLS_BLOCK_COUNT] = {"Header", "Body1", "Body2"};
// Registry value names are built from these words plus a column number: "BODY12" is column 2 of
// BODY1. Changing a word orphans the widths already stored under it.
static const char* const kLayoutWords[C_XLS_BLOCK_COUNT] = {"HEADER", "BODY1", "BODY2"};
// Column numbers of all three grids; the heading texts and widths in NewGrid follow the same
// order.
enum { colRow = 0, colCol = 1, colItem = 2 };

// Column 0 of G_XlsItems is the text shown to the user, column 1 the word written to the file.
// Kinds such as xkTable are row numbers of the same table, so they can be passed here too.
static QString Heading(int Row)
{
    return G_XlsItems[Row][0].toString();
}

static QString Keyword(int Row)
{
    return G_XlsItems[Row][1].toString();
}

void TfrmXLSSetup::ShowWindow(QWidget* Owner)
{
    // The form lives on the stack for the whole modal run, so its bounds and column widths can
    // still be read after exec returns.
    TfrmXLSSetup form(Owner);
    form.setWindowIcon(ImageIcon(45));
    form.RestoreLayout();
    form.ListDefinitions();
    form.exec();
    form.SaveLayout();
}

TfrmXLSSetup::TfrmXLSSetup(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("frmXLSSetup"));
    setWindowTitle(QStringLiteral("レポート定義"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    SetHelpContext(this, 50500);
    BuildUi();
    resize(760, 560);
    // Needs the grids and row actions made by BuildUi, because it looks at each grid's current
    // row.
    UpdateActions();
}

// Builds the grid of one block inside Group, with its pick list, edit hooks and context menu. Row
// 0 is the heading and the last row is a blank entry line, so an empty grid has two rows.
TvlStringGrid* TfrmXLSSetup::NewGrid(TXlsBlock Block, QGroupBox* Group)
{
    auto* grid = new TvlStringGrid(Group);
    grid->setObjectName(QString::fromLatin1(kGridNames[Block]));
    grid->SetFixedCols(0);
    grid->SetFixedRows(1);
    grid->SetColCount(3);
    grid->SetRowCount(2);
    grid->SetHeader({QStringLiteral("行"), QStringLiteral("桁"), QStringLiteral("表示項目")});
    const int widths[3] = {50, 50, Block == xbHeader ? 156 : 153};
    for (int c = 0; c < 3; ++c)
        grid->setColumnWidth(c, widths[c]);
    grid->SetEditStyles(colItem, geDropList);
    grid->SetGridMode(geAccess);
    (new QVBoxLayout(Group))->addWidget(grid);

    // The list is worked out afresh from the selected kind whenever the grid asks, so a change of
    // type needs no refresh here.
    grid->OnGetPickListitems = [this, Block](int ACol, int, QStringList& Items) {
        Items.clear();
        if (ACol != colItem)
            return;
        for (int row : XlsOfferedItems(SelectedKind(), Block))
            Items << Heading(row);
    };
    grid->OnSetEditText = [this, Block](TvlStringGrid*, int, int ARow, const QString& Value) {
        GridSetEditText(Block, ARow, Value);
    };
    // Typing in a cell is an edit before the cell stores it: 登録 follows at once.
    grid->OnShowEditor = [this](TvlStringGrid*, int, int, TvlInplaceEditor* Editor) {
        // The same editor may be shown again for another cell; the unique connection keeps
        // SetChanged from being attached twice. It works because the slot is a member function: Qt
        // cannot detect duplicates of a lambda.
        connect(Editor, &QLineEdit::textEdited, this, &TfrmXLSSetup::SetChanged, Qt::UniqueConnection);
    };
    connect(grid, &QTableWidget::currentCellChanged, this, &TfrmXLSSetup::UpdateActions);

    // Names come out as actHeaderAdd or actBody1Up. UpdateActions finds the actions by these names
    // among the direct children of the window, so the words, the suffixes and the parent must
    // agree in both places.
    const auto action = [&](const char* Suffix, const QString& Caption, int Image) {
        const QByteArray name = QByteArray("act") + kActionWords[Block] + Suffix;
        QAction* a = NewAction(this, name.constData(), Caption, QString(), Image);
        grid->addAction(a);
        return a;
    };
    connect(action("Add", QStringLiteral("追加"), 40), &QAction::triggered, this, [this, Block] { RowAdd(Block); });
    connect(action("Delete", QStringLiteral("削除"), 41), &QAction::triggered, this, [this, Block] { RowDelete(Block); });
    connect(action("Up", QStringLiteral("上に移動"), 36), &QAction::triggered, this, [this, Block] { RowMove(Block, -1); });
    connect(action("Down", QStringLiteral("下に移動"), 37), &QAction::triggered, this, [this, Block] { RowMove(Block, 1); });
    // Qt builds the context menu from the actions added to the grid above.
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    return grid;
}

void TfrmXLSSetup::BuildUi()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    VL_NAMED(tolCmd, new QToolBar(this));
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    VL_ACTION(this, actOk, QStringLiteral("登録(&C)"), QStringLiteral("表示中の定義を保存します。|表示中の定義を保存します。"), 16);
    VL_ACTION(this, actAdd, QStringLiteral("追加(&A)"), QStringLiteral("新しい定義を追加します。|新しい定義を追加します。"), 40);
    VL_ACTION(this, actDelete, QStringLiteral("削除(&D)"), QStringLiteral("表示中の定義を削除します。|表示中の定義を削除します。"), 41);
    VL_ACTION(this, actRefresh, QStringLiteral("戻す(&R)"), QStringLiteral("表示中の情報を変更前の状態に戻します。|表示中の情報を変更前の状態に戻します。"), 17);
    VL_ACTION(this, actExit, QStringLiteral("終了(&X)"), QStringLiteral("画面を閉じます。|画面を閉じます。"), 43);
    for (QAction* a : {actOk, actAdd, actDelete, actRefresh, actExit}) {
        tolCmd->addAction(a);
        addAction(a);
    }
    root->addWidget(tolCmd);

    VL_NAMED(tabReport, new QTabBar(this));
    tabReport->setExpanding(false);
    tabReport->setDrawBase(true);
    root->addWidget(tabReport);

    auto* page = new QWidget(this);
    auto* pageLayout = new QVBoxLayout(page);
    auto* fields = new QGridLayout();
    VL_NAMED(cmbDataType, new TvlComboBox(page));
    cmbDataType->setEditable(false);
    cmbDataType->setMaxVisibleItems(20);
    // The kind travels as item data, so SelectedKind does not depend on the order of the entries.
    for (int kind : {xkObject, xkTable, xkView})
        cmbDataType->addItem(Heading(kind), kind);
    VL_NAMED(txtName, new TvlStrEdit(page));
    VL_NAMED(txtXlsFile, new TvlStrEdit(page));
    VL_NAMED(btnXLSFile, new QToolButton(page));
    btnXLSFile->setText(QStringLiteral("..."));
    VL_NAMED(txtBodyTop, new TvlNumEdit(page));
    VL_NAMED(txtBodyCount, new TvlNumEdit(page));
    txtBodyTop->setMaximumWidth(80);
    txtBodyCount->setMaximumWidth(80);
    fields->addWidget(new QLabel(QStringLiteral("定義タイプ"), page), 0, 0);
    fields->addWidget(cmbDataType, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Excel定義名"), page), 0, 2);
    fields->addWidget(txtName, 0, 3, 1, 2);
    fields->addWidget(new QLabel(QStringLiteral("フォームファイル"), page), 1, 0);
    auto* file = new QHBoxLayout();
    file->setSpacing(0);
    file->addWidget(txtXlsFile, 1);
    file->addWidget(btnXLSFile);
    fields->addLayout(file, 1, 1, 1, 4);
    fields->addWidget(new QLabel(QStringLiteral("明細開始位置"), page), 2, 0);
    fields->addWidget(txtBodyTop, 2, 1, Qt::AlignLeft);
    fields->addWidget(new QLabel(QStringLiteral("明細行数"), page), 2, 2);
    fields->addWidget(txtBodyCount, 2, 3, Qt::AlignLeft);
    VL_NAMED(rdoOutputType, new QGroupBox(QStringLiteral(" 複数データ出力時 "), page));
    auto* outputs = new QHBoxLayout(rdoOutputType);
    VL_NAMED(rdoOutputFile, new QRadioButton(QStringLiteral("別ファイル"), rdoOutputType));
    VL_NAMED(rdoOutputSheet, new QRadioButton(QStringLiteral("別シート"), rdoOutputType));
    outputs->addWidget(rdoOutputFile);
    outputs->addWidget(rdoOutputSheet);
    rdoOutputFile->setChecked(true);
    fields->addWidget(rdoOutputType, 2, 4);
    fields->setColumnStretch(3, 1);
    fields->setColumnStretch(4, 1);
    pageLayout->addLayout(fields);

    // The header items take half the width, body block 1 half the height beside them.
    auto* body = new QHBoxLayout();
    VL_NAMED(grpHeader, new QGroupBox(QStringLiteral(" 見出部 "), page));
    VL_NAMED(grpBody1, new QGroupBox(QStringLiteral(" 明細部1 "), page));
    VL_NAMED(grpBody2, new QGroupBox(QStringLiteral(" 明細部2 "), page));
    FGrids[xbHeader] = NewGrid(xbHeader, grpHeader);
    FGrids[xbBody] = NewGrid(xbBody, grpBody1);
    FGrids[xbBody2] = NewGrid(xbBody2, grpBody2);
    auto* bodies = new QVBoxLayout();
    bodies->addWidget(grpBody1, 1);
    bodies->addWidget(grpBody2, 1);
    body->addWidget(grpHeader, 1);
    body->addLayout(bodies, 1);
    pageLayout->addLayout(body, 1);
    root->addWidget(page, 1);

    // Each command runs inside Guard because an exception, such as the EFileError of a failed
    // rename, must not escape from a slot into Qt's event loop.
    connect(actOk, &QAction::triggered, this, [this] { Guard([this] { actOkExecute(); }); });
    connect(actAdd, &QAction::triggered, this, [this] { Guard([this] { actAddExecute(); }); });
    connect(actDelete, &QAction::triggered, this, [this] { Guard([this] { actDeleteExecute(); }); });
    connect(actRefresh, &QAction::triggered, this, [this] { Guard([this] { actRefreshExecute(); }); });
    connect(actExit, &QAction::triggered, this, &QWidget::close);
    // Tabs added, removed or selected by the code also raise this signal; FFilling keeps those
    // from being handled as a switch by the user.
    connect(tabReport, &QTabBar::currentChanged, this, [this](int Index) {
        if (!FFilling)
            Guard([this, Index] { tabReportChange(Index); });
    });
    // activated comes only from a choice by the user, so selecting the type while loading does not
    // empty the grids.
    connect(cmbDataType, &QComboBox::activated, this, &TfrmXLSSetup::cmbDataTypeSelect);
    connect(btnXLSFile, &QToolButton::clicked, this, &TfrmXLSSetup::btnXLSFileClick);
    // textChanged also fires for setText, which is why LoadDefinition must hold FFilling while it
    // fills these fields.
    for (QLineEdit* e : {static_cast<QLineEdit*>(txtName), static_cast<QLineEdit*>(txtXlsFile),
                         static_cast<QLineEdit*>(txtBodyTop), static_cast<QLineEdit*>(txtBodyCount)})
        connect(e, &QLineEdit::textChanged, this, &TfrmXLSSetup::SetChanged);
    // The two buttons exclude each other, so one button's toggled signal reports a change in
    // either direction.
    connect(rdoOutputFile, &QRadioButton::toggled, this, &TfrmXLSSetup::SetChanged);

    auto* prev = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this);
    prev->setContext(Qt::WidgetWithChildrenShortcut);
    connect(prev, &QShortcut::activated, this, [this] { SwitchTab(-1); });
    auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this);
    next->setContext(Qt::WidgetWithChildrenShortcut);
    connect(next, &QShortcut::activated, this, [this] { SwitchTab(1); });
}

// Runs Body and shows an exception to the user instead of passing it on. The result is false only
// when Body threw; a save refused by CheckInput still counts as a normal end, so a caller that
// needs the outcome must carry it out itself, as closeEvent does.
template <class F>
bool TfrmXLSSetup::Guard(F&& Body)
{
    try {
        std::forward<F>(Body)();
        return true;
    } catch (const std::exception& e) {
        ShowException(e);
    }
    // Body may have stopped halfway, so the commands are matched again to the state it left.
    UpdateActions();
    return false;
}

void TfrmXLSSetup::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    for (QAction* a : tolCmd->actions()) {
        if (QWidget* b = tolCmd->widgetForAction(a))
            b->setMinimumWidth(78);
    }
}

// Column widths are read only when the window bounds could be restored. A registry error is merely
// logged, so a lost layout does not keep the editor from opening.
void TfrmXLSSetup::RestoreLayout()
{
    if (!RestoreFormBounds(this, kLayoutKey))
        return;
    try {
        TvlRegistry reg;
        if (!reg.OpenKey(kLayoutKey, false))
            return;
        for (int b = 0; b < C_XLS_BLOCK_COUNT; ++b) {
            for (int c = 0; c < 3; ++c) {
                const QString name = QLatin1String(kLayoutWords[b]) + QString::number(c);
                FGrids[b]->setColumnWidth(c, reg.GetInteger(name, FGrids[b]->columnWidth(c)));
            }
        }
        reg.CloseKey();
    } catch (const ERegistryException& e) {
        qWarning("%s", e.what());
    }
}

void TfrmXLSSetup::SaveLayout()
{
    SaveFormBounds(this, kLayoutKey);
    try {
        TvlRegistry reg;
        if (!reg.OpenKey(kLayoutKey, true))
            return;
        for (int b = 0; b < C_XLS_BLOCK_COUNT; ++b) {
            for (int c = 0; c < 3; ++c)
                reg.WriteInteger(QLatin1String(kLayoutWords[b]) + QString::number(c), FGrids[b]->columnWidth(c));
        }
        reg.CloseKey();
    } catch (const ERegistryException& e) {
        qWarning("%s", e.what());
    }
}

// Common target of the edit signals. It does nothing while the window fills its own fields,
// otherwise every load would end as an unsaved change.
void TfrmXLSSetup::SetChanged()
{
    if (FFilling)
        return;
    FChanged = true;
    UpdateActions();
}

// Derives the state of every command from the selected tab, FChanged and the current row of each
// grid. Call it after changing any of these directly.
void TfrmXLSSetup::UpdateActions()
{
    const bool selected = tabReport->currentIndex() >= 0;
    actOk->setEnabled(FChanged);
    // Adding and deleting both reload the fields, so they are offered only when there are no
    // unsaved edits to lose.
    actAdd->setEnabled(selected && !FChanged);
    actDelete->setEnabled(selected && !FChanged);
    actRefresh->setEnabled(FChanged);
    actExit->setEnabled(true);
    for (int b = 0; b < C_XLS_BLOCK_COUNT; ++b) {
        const TvlStringGrid* grid = FGrids[b];
        const int r = grid->Row();
        // The last row is the blank entry line and takes no row command. With five rows, items
        // stand in 1 to 3 and last is 4: Up is offered for 2 and 3, Down for 1 and 2. RowAdd,
        // RowDelete and RowMove check the same limits again.
        const int last = grid->RowCount() - 1;
        const QString word = QString::fromLatin1(kActionWords[b]);
        const auto find = [&](const char* Suffix) {
            return findChild<QAction*>(QStringLiteral("act") + word + QLatin1String(Suffix), Qt::FindDirectChildrenOnly);
        };
        find("Add")->setEnabled(r >= 1 && r < last);
        find("Delete")->setEnabled(r >= 1 && r < last);
        find("Up")->setEnabled(r > 1 && r < last);
        find("Down")->setEnabled(r >= 1 && r <= last - 2);
    }
}

// Text in an open cell editor is not yet in the cell, and checking and saving read the cells.
// Committing may itself mark the definition as changed, so it has to come before FChanged is
// tested.
void TfrmXLSSetup::CommitEdits()
{
    for (TvlStringGrid* grid : FGrids) {
        if (TvlInplaceEditor* editor = grid->InplaceEditor())
            editor->InputComplite();
    }
}

// The kind held by the selected entry, or -1 when no type is chosen.
int TfrmXLSSetup::SelectedKind() const
{
    return cmbDataType->currentIndex() < 0 ? -1 : cmbDataType->currentData().toInt();
}

// Reduces the grid to its heading and one blank entry line.
void TfrmXLSSetup::ClearGrid(TvlStringGrid* Grid)
{
    // The former value is put back rather than false, because LoadDefinition calls this in the
    // middle of its own filling.
    const bool filling = std::exchange(FFilling, true);
    // The edit hook is detached so that blanking the cells is not reported as input.
    const auto onEdit = std::exchange(Grid->OnSetEditText, nullptr);
    Grid->SetRowCount(2);
    for (int c = 0; c < 3; ++c)
        Grid->SetCells(c, 1, QString());
    Grid->OnSetEditText = onEdit;
    FFilling = filling;
}

// Moves the tab bar without starting tabReportChange, so no question is asked and nothing is
// loaded. A caller that moves to another tab must set FTabIndex and load the definition itself.
void TfrmXLSSetup::SelectTab(int Index)
{
    const bool filling = std::exchange(FFilling, true);
    tabReport->setCurrentIndex(Index);
    FFilling = filling;
}

// Rebuilds the tabs from the folder, shows the first one and loads it. Edits still in the fields
// are dropped without a question, so callers save or ask beforehand.
void TfrmXLSSetup::ListDefinitions()
{
    {
        // Removing and adding tabs changes the current index several times; none of these steps
        // may load a definition.
        const bool filling = std::exchange(FFilling, true);
        while (tabReport->count() > 0)
            tabReport->removeTab(0);
        for (const QString& name : ListXlsDefinitions())
            tabReport->addTab(name);
        FFilling = filling;
    }
    if (tabReport->count() > 0)
        SelectTab(0);
    FTabIndex = tabReport->currentIndex();
    // Runs without any tab as well, and then leaves all fields blank.
    LoadDefinition();
}

// Blanks every field, then fills them from the file named by the current tab. It ends with
// FFilling and FChanged false whatever they were before, so a caller that wants the entry marked
// as changed must do so afterwards.
void TfrmXLSSetup::LoadDefinition()
{
    FFilling = true;
    txtName->clear();
    txtXlsFile->clear();
    txtBodyTop->setText(QStringLiteral("0"));
    txtBodyCount->setText(QStringLiteral("0"));
    rdoOutputFile->setChecked(true);
    cmbDataType->setCurrentIndex(-1);
    for (TvlStringGrid* grid : FGrids)
        ClearGrid(grid);
    FLoadedName.clear();
    const QString caption = tabReport->currentIndex() >= 0 ? tabReport->tabText(tabReport->currentIndex()) : QString();
    // A blank caption belongs to a tab just added, or means there is no tab; either way there is
    // no file to read.
    if (!caption.isEmpty()) {
        try {
            // The file is read completely before the first field is set, so a failed read leaves a
            // blank form and an empty FLoadedName instead of a mixture.
            const TXlsDefinition d = ReadXlsDefinition(caption, TVLDocMissingVersion::Refused);
            txtName->setText(caption);
            txtXlsFile->setText(d.XlsFile);
            txtBodyTop->setText(QString::number(d.BodyTop));
            txtBodyCount->setText(QString::number(d.BodyCount));
            (d.OutputType == 1 ? rdoOutputSheet : rdoOutputFile)->setChecked(true);
            cmbDataType->setCurrentIndex(cmbDataType->findText(Heading(d.Kind())));
            for (int b = 0; b < C_XLS_BLOCK_COUNT; ++b) {
                TvlStringGrid* grid = FGrids[b];
                const auto onEdit = std::exchange(grid->OnSetEditText, nullptr);
                for (const TXlsDefItem& item : d.Blocks[b]) {
                    // The item goes into the blank last row after a new one is appended below it.
                    // The first item takes row 1 and the grid grows from 2 to 3 rows, the second
                    // takes row 2, so n items end with n + 2 rows.
                    const int r = grid->RowCount() - 1;
                    grid->InsertRow(grid->RowCount());
                    grid->SetCells(colRow, r, QString::number(item.Row));
                    grid->SetCells(colCol, r, QString::number(item.Col));
                    grid->SetCells(colItem, r, Heading(item.Item()));
                }
                grid->OnSetEditText = onEdit;
            }
            FLoadedName = caption;
        } catch (const std::exception& e) {
            FFilling = false;
            ShowException(e);
        }
    }
    FFilling = false;
    // Remembers which type the grids now belong to, so that cmbDataTypeSelect can tell a real
    // change from choosing the same entry again.
    FKind = SelectedKind();
    // The output choice applies to the kinds after xkObject; with no type selected, -1 disables it
    // too.
    rdoOutputType->setEnabled(FKind > xkObject);
    FChanged = false;
    UpdateActions();
}

// Called when a cell of the block receives text. Input in the last row appends a fresh blank one,
// so there is always a line left to type in: text in row 1 of a two-row grid makes it three rows.
void TfrmXLSSetup::GridSetEditText(TXlsBlock Block, int ARow, const QString& Value)
{
    if (FFilling)
        return;
    TvlStringGrid* grid = FGrids[Block];
    if (!Value.isEmpty() && ARow == grid->RowCount() - 1)
        grid->InsertRow(grid->RowCount());
    SetChanged();
}

// Takes over a newly chosen type. The items on offer depend on the type, so rows picked for the
// former one are cleared from all three grids.
void TfrmXLSSetup::cmbDataTypeSelect()
{
    const int kind = SelectedKind();
    if (kind == FKind)
        return;
    FChanged = true;
    for (TvlStringGrid* grid : FGrids)
        ClearGrid(grid);
    FKind = kind;
    // Only an empty name is filled in; one the user typed or loaded stays.
    if (txtName->text().isEmpty() && kind >= 0) {
        const auto taken = [this](const QString& Name) {
            for (int i = 0; i < tabReport->count(); ++i) {
                if (tabReport->tabText(i).compare(Name, Qt::CaseInsensitive) == 0)
                    return true;
            }
            return false;
        };
        QString name = Heading(kind);
        // Tries the bare heading, then numbers from 1. When the heading and the heading with 1 are
        // taken in any letter case, the loop stops at the heading with 2.
        for (int n = 1; taken(name); ++n)
            name = Heading(kind) + QString::number(n);
        txtName->setText(name);
    }
    rdoOutputType->setEnabled(kind > xkObject);
    UpdateActions();
}

// Checks in order the type, the name, the body lines and the grid rows. The first failure is
// reported, gets the focus and ends the check. Cells are read as stored, so CommitEdits must have
// run.
bool TfrmXLSSetup::CheckInput()
{
    const auto refuse = [](const QString& Message, QWidget* Focus) {
        MsgBox(Message, MB_ICONWARNING);
        Focus->setFocus();
        return false;
    };
    const QString missing = QStringLiteral("%sを入力して下さい。");
    if (SelectedKind() < 0)
        return refuse(FormatText(missing, {QStringLiteral("定義タイプ")}), cmbDataType);
    const QString name = txtName->text().trimmed();
    if (name.isEmpty())
        return refuse(FormatText(missing, {kNameCaption}), txtName);
    // The name becomes a file name in the definitions' folder: no separator may take it out.
    if (name.contains(QLatin1Char('\\')))
        return refuse(QStringLiteral("Excel定義名に「\\」記号は使用できません。"), txtName);
    if (name.contains(QLatin1Char('/')))
        return refuse(QStringLiteral("Excel定義名に「/」記号は使用できません。"), txtName);
    for (int i = 0; i < tabReport->count(); ++i) {
        // The current tab is skipped because it is the definition's own entry. This relies on the
        // bar standing on the tab being saved, not on one the user has just clicked.
        if (i != tabReport->currentIndex() && tabReport->tabText(i).compare(name, Qt::CaseInsensitive) == 0)
            return refuse(FormatText(QStringLiteral("同じ%sが既に存在しています。"), {kNameCaption}), txtName);
    }
    const QString badRow = QStringLiteral("行の指定が無効です。");
    // The 0 that a new definition starts with is refused here, so both numbers must be entered.
    if (txtBodyTop->ValueInt() < 1)
        return refuse(badRow, txtBodyTop);
    if (txtBodyCount->ValueInt() < 1)
        return refuse(badRow, txtBodyCount);
    for (TvlStringGrid* grid : FGrids) {
        for (int r = 1; r < grid->RowCount(); ++r) {
            // A row without an item is not checked, and SaveDefinition leaves it out as well; this
            // also passes over the blank entry line.
            if (grid->IsNull(colItem, r))
                continue;
            for (int c : {colRow, colCol}) {
                if (VLDocInt(grid->Cells(c, r)) < 1) {
                    MsgBox(c == colRow ? badRow : QStringLiteral("桁の指定が無効です。"), MB_ICONWARNING);
                    grid->setFocus();
                    grid->FocusCell(c, r);
                    return false;
                }
            }
        }
    }
    return true;
}

// Writes the fields to the definition's file and returns false when a check refused them. A failed
// rename or write throws, leaving FChanged and FLoadedName as they were. The tabs are not
// refreshed; callers that stay open call ListDefinitions.
bool TfrmXLSSetup::SaveDefinition()
{
    CommitEdits();
    if (!CheckInput())
        return false;
    TXlsDefinition d;
    d.XlsFile = txtXlsFile->text();
    d.BodyTop = txtBodyTop->ValueInt();
    d.BodyCount = txtBodyCount->ValueInt();
    d.OutputType = rdoOutputSheet->isChecked() ? 1 : 0;
    d.Type = Keyword(SelectedKind());
    for (int b = 0; b < C_XLS_BLOCK_COUNT; ++b) {
        const TvlStringGrid* grid = FGrids[b];
        for (int r = 1; r < grid->RowCount(); ++r) {
            if (grid->IsNull(colItem, r))
                continue;
            // The grid shows headings but the file stores keywords, so the heading is looked up in
            // the item table and its keyword taken from the same row.
            d.Blocks[b].append({Keyword(XlsHeadingLookup(grid->Cells(colItem, r), 0)), VLDocInt(grid->Cells(colRow, r)),
                                VLDocInt(grid->Cells(colCol, r))});
        }
    }
    const QString name = txtName->text().trimmed();
    // Empty for a new definition, and then no existing file is renamed or removed below.
    const QString old = FLoadedName.trimmed();
    // A new spelling of the same name: the file takes it too, rather than the write landing in
    // the old file (which the document folder finds in any letter case) or beside it.
    const bool recased = !old.isEmpty() && old != name && old.compare(name, Qt::CaseInsensitive) == 0;
    const QString oldPath = VLDocPath(TVLDocKind::XlsDef, old);
    const QString recasedPath = VLDocFolder(TVLDocKind::XlsDef) + name + VLDocExtension(TVLDocKind::XlsDef);
    // From "Report" to "REPORT" the file is renamed before it is written. If the old file has
    // disappeared there is nothing to rename and the write goes ahead.
    if (recased && QFile::exists(oldPath) && !QFile::rename(oldPath, recasedPath))
        throw EFileError(QStringLiteral("%1: ファイル名を変更できません。").arg(oldPath));
    try {
        WriteXlsDefinition(name, d);
    } catch (...) {
        // The write failed, so the file gets its former spelling back and again agrees with
        // FLoadedName and the tab.
        if (recased)
            QFile::rename(recasedPath, oldPath);
        throw;
    }
    // For a really different name, say from "A" to "B", the old file goes only after the new one
    // is written, so a failed write leaves "A" in place. Names differing only in case are
    // excluded, since the old path could then lead to the file just written.
    if (!old.isEmpty() && old.compare(name, Qt::CaseInsensitive) != 0)
        QFile::remove(oldPath);
    // A further save now compares with the name just written.
    FLoadedName = name;
    FChanged = false;
    UpdateActions();
    return true;
}

// After a save the tabs are read again and the first one shows, not necessarily the one saved. A
// refused save keeps the fields for correction.
void TfrmXLSSetup::actOkExecute()
{
    if (SaveDefinition())
        ListDefinitions();
}

// Opens a blank tab for a new definition; no file exists until it is saved.
void TfrmXLSSetup::actAddExecute()
{
    const int index = [this] {
        // The first tab added to an empty bar becomes current at once, and that signal has to be
        // ignored.
        const bool filling = std::exchange(FFilling, true);
        const int i = tabReport->addTab(QString());
        FFilling = filling;
        return i;
    }();
    SelectTab(index);
    FTabIndex = index;
    LoadDefinition();
    // Must follow LoadDefinition, which resets the flag. Marked as changed, the new entry can be
    // saved or undone at once, and leaving it brings up the question.
    FChanged = true;
    UpdateActions();
}

void TfrmXLSSetup::actDeleteExecute()
{
    const int index = tabReport->currentIndex();
    if (index < 0)
        return;
    if (MsgBoxFmt(QStringLiteral("この%sを削除しますか？"), {QStringLiteral("Excel定義")},
                  MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    const QString caption = tabReport->tabText(index);
    // A tab without a caption has never been saved, so there is no file to remove.
    if (!caption.isEmpty())
        QFile::remove(VLDocPath(TVLDocKind::XlsDef, caption));
    ListDefinitions();
}

// Undoes by reading everything from the folder again, which also drops an unsaved new tab and
// returns to the first one.
void TfrmXLSSetup::actRefreshExecute()
{
    if (MsgBox(QStringLiteral("全ての変更を取り消しますか？"), MB_YESNO | MB_ICONQUESTION) == IDYES)
        ListDefinitions();
}

// Inserts a blank row above the current one. The entry line at the end is refused, as typing there
// already appends a row.
void TfrmXLSSetup::RowAdd(TXlsBlock Block)
{
    TvlStringGrid* grid = FGrids[Block];
    const int r = grid->Row();
    if (r < 1 || r >= grid->RowCount() - 1)
        return;
    grid->setFocus();
    grid->InsertRow(r);
    grid->FocusCell(grid->Col(), r);
    FChanged = true;
    UpdateActions();
}

void TfrmXLSSetup::RowDelete(TXlsBlock Block)
{
    TvlStringGrid* grid = FGrids[Block];
    const int r = grid->Row();
    if (r < 1 || r >= grid->RowCount() - 1)
        return;
    grid->setFocus();
    grid->DeleteRow(r);
    FChanged = true;
    UpdateActions();
}

void TfrmXLSSetup::RowMove(TXlsBlock Block, int Step)
{
    TvlStringGrid* grid = FGrids[Block];
    const int r = grid->Row();
    const int last = grid->RowCount() - 1;
    // Both the row and its target must be item rows, so nothing moves onto the heading or past the
    // blank entry line.
    if (r < 1 || r >= last || r + Step < 1 || r + Step >= last)
        return;
    grid->MoveRow(r, r + Step);
    grid->FocusCell(grid->Col(), r + Step);
    // item() counts the rows below the heading from 0, while Row() counts the heading as row 0,
    // hence the 1 taken off.
    grid->scrollToItem(grid->item(r + Step - 1, grid->Col()));
    FChanged = true;
    UpdateActions();
}

// Runs after the bar has already moved to Index, while the fields still hold the definition of
// FTabIndex. Answering No falls through to the load, which discards the edits.
void TfrmXLSSetup::tabReportChange(int Index)
{
    if (Index == FTabIndex)
        return;
    if (FChanged) {
        switch (MsgBox(kChangedQuestion, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDCANCEL:
            SelectTab(FTabIndex);
            return;
        case IDYES:
            // The bar must be back on the edited tab before saving: CheckInput skips the current
            // tab when it looks for duplicate names, and a refused save has to leave the user on
            // that entry.
            SelectTab(FTabIndex);
            // Saved, the tabs come again from the folder and the first one shows.
            if (SaveDefinition())
                ListDefinitions();
            return;
        default:
            break;
        }
    }
    FTabIndex = Index;
    LoadDefinition();
}

// Steps to a neighbouring tab, stopping at either end. The index is set without FFilling, so the
// switch passes through tabReportChange and its question.
void TfrmXLSSetup::SwitchTab(int Step)
{
    // Takes the focus out of the field or cell being edited before the tab changes.
    tabReport->setFocus(Qt::ShortcutFocusReason);
    const int i = tabReport->currentIndex() + Step;
    if (i >= 0 && i < tabReport->count())
        tabReport->setCurrentIndex(i);
}

void TfrmXLSSetup::btnXLSFileClick()
{
    QFileDialog dialog(this, QStringLiteral("フォームファイルの選択"), VLDocFolder(TVLDocKind::XlsDef));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters({QStringLiteral("Excelファイル(*.xlsx)"), QStringLiteral("Excel ファイル マクロ有効(*.xlsm)")});
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.selectFile(QFileInfo(txtXlsFile->text()).fileName());
    // Setting the text raises textChanged, which marks the definition as changed.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        txtXlsFile->setText(dialog.selectedFiles().constFirst());
}

void TfrmXLSSetup::closeEvent(QCloseEvent* Event)
{
    // Pending input is finished first, because it can still set FChanged, which decides whether
    // the question appears.
    DoExitActiveControl();
    CommitEdits();
    int result = QDialog::Rejected;
    if (FChanged) {
        switch (MsgBox(kChangedQuestion, MB_YESNOCANCEL | MB_ICONQUESTION)) {
        case IDCANCEL:
            Event->ignore();
            return;
        case IDYES: {
            // Guard returns true even when a check refused the save, so the result is carried out
            // in this variable. The window stays open both after a refusal and after an exception.
            bool saved = false;
            Guard([this, &saved] { saved = SaveDefinition(); });
            if (!saved) {
                Event->ignore();
                return;
            }
            // The dialog result is Accepted only when this closing saved the definition; closing
            // unchanged or answering No gives Rejected.
            result = QDialog::Accepted;
            break;
        }
        default:
            break;
        }
    }
    Event->accept();
    // Not QDialog's own close handling: it would come back through reject().
    done(result);
}

// Esc closes like 終了, through the same question.
void TfrmXLSSetup::reject()
{
    close();
}
