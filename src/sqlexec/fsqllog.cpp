#include "sqlexec/fsqllog.h"

#include "core/imagelist.h"
#include "core/sqllog.h"
#include "core/vldatetime.h"
#include "core/vlfileutil.h"
#include "core/vlmsg.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "ui/findnext.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

static const QString kLayoutKey = C_REG_ROOT + QStringLiteral("\\GUI\\SQLLOG");

static QString WhenWritten(const QString& FileName)
{
    const QDateTime t = QFileInfo(SQLLogPath(FileName)).lastModified();
    return t.isValid() ? DateTimeToStr(t) : QString();
}

static int FirstColumnWidth(bool Favorite)
{
    int width = 160;
    try {
        TvlRegistry reg;
        const QString key = C_REG_ROOT + (Favorite ? QStringLiteral("\\GUI\\SQLLOGFAV") : QStringLiteral("\\GUI\\SQLLOGHIS"));
        if (reg.OpenKey(key, false)) {
            width = reg.GetInteger(QStringLiteral("INDEX1"), 160);
            reg.CloseKey();
        }
    } catch (const ERegistryException&) {
    }
    return width;
}

QString TfrmSQLLog::ShowWindow(QWidget* Owner)
{
    TfrmSQLLog form(Owner);
    if (Owner) {
        form.setWindowIcon(Owner->windowIcon());
        const int caption = form.style()->pixelMetric(QStyle::PM_TitleBarHeight);
        form.move(Owner->mapToGlobal(QPoint(caption, 0)));
    }
    try {
        TvlRegistry reg;
        if (reg.OpenKey(kLayoutKey, true)) {
            form.resize(reg.GetInteger(QStringLiteral("Width"), form.width()),
                        reg.GetInteger(QStringLiteral("Height"), form.height()));
            reg.CloseKey();
        }
    } catch (const ERegistryException& e) {
        qWarning("%s", e.what());
    }
    form.exec();
    const QString answer = form.Answer();
    if (!form.isMaximized() && !form.isMinimized()) {
        try {
            TvlRegistry reg;
            if (reg.OpenKey(kLayoutKey, true)) {
                reg.WriteInteger(QStringLiteral("Width"), form.width());
                reg.WriteInteger(QStringLiteral("Height"), form.height());
                reg.CloseKey();
            }
        } catch (const ERegistryException& e) {
            qWarning("%s", e.what());
        }
    }
    return answer;
}

TfrmSQLLog::TfrmSQLLog(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmSQLLog"));
    setWindowTitle(QStringLiteral("SQL 一覧"));
    setModal(true);
    resize(640, 480);
    BuildControls();
    pagSQLListChange();
}

void TfrmSQLLog::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bars = new QWidget(this);
    auto* barLayout = new QHBoxLayout(bars);
    barLayout->setContentsMargins(2, 2, 2, 2);
    const auto addButton = [](QToolBar* Bar, const char* Name, const QString& Text, const QString& Hint, int Image) {
        auto* b = new QToolButton(Bar);
        b->setObjectName(QLatin1String(Name));
        b->setText(Text);
        b->setToolTip(Hint.isEmpty() ? Text : Hint);
        b->setIcon(ImageIcon(Image));
        b->setToolButtonStyle(Text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        Bar->addWidget(b);
        return b;
    };
    tolCmd = new QToolBar(bars);
    tolCmd->setObjectName(QStringLiteral("tolCmd"));
    btnSelect = addButton(tolCmd, "btnSelect", QStringLiteral("選択(&S)"), QString(), 16);
    btnRegist = addButton(tolCmd, "btnRegist", QStringLiteral("登録(&R)"), QString(), 104);
    btnDel = addButton(tolCmd, "btnDel", QStringLiteral("削除(&D)"), QString(), 42);
    btnExit = addButton(tolCmd, "btnExit", QStringLiteral("終了(&X)"), QString(), 43);
    tolOption = new QToolBar(bars);
    tolOption->setObjectName(QStringLiteral("tolOption"));
    btnUp = addButton(tolOption, "btnUp", QString(), QStringLiteral("上に移動"), 36);
    btnDown = addButton(tolOption, "btnDown", QString(), QStringLiteral("下に移動"), 37);
    pnlFind = new QWidget(bars);
    pnlFind->setObjectName(QStringLiteral("pnlFind"));
    auto* findLayout = new QHBoxLayout(pnlFind);
    findLayout->setContentsMargins(4, 0, 0, 0);
    txtFind = new TvlStrEdit(pnlFind);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    txtFind->SetWantReturns(false);  // Enter finds instead of moving on
    findLayout->addWidget(txtFind);
    btnFind = addButton(tolOption, "btnFind", QString(), QStringLiteral("検索"), 24);
    barLayout->addWidget(tolCmd);
    barLayout->addWidget(tolOption);
    barLayout->addWidget(pnlFind, 1);
    layout->addWidget(bars);

    splList = new QSplitter(Qt::Vertical, this);
    splList->setObjectName(QStringLiteral("splList"));
    pagSQLList = new QTabWidget(splList);
    pagSQLList->setObjectName(QStringLiteral("pagSQLList"));
    tabSQLHistory = new QWidget(pagSQLList);
    tabSQLHistory->setObjectName(QStringLiteral("tabSQLHistory"));
    tabFavoriteSQL = new QWidget(pagSQLList);
    tabFavoriteSQL->setObjectName(QStringLiteral("tabFavoriteSQL"));
    for (QWidget* page : {tabSQLHistory, tabFavoriteSQL}) {
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
    }
    pagSQLList->addTab(tabSQLHistory, QStringLiteral("SQL履歴"));
    pagSQLList->addTab(tabFavoriteSQL, QStringLiteral("お気に入りSQL"));
    lstSQL = new TvlListView(tabSQLHistory);
    lstSQL->setObjectName(QStringLiteral("lstSQL"));
    lstSQL->SetViewStyle(vsReport);
    lstSQL->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstSQL->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstSQL->setRootIsDecorated(false);
    lstSQL->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstSQL->setContextMenuPolicy(Qt::CustomContextMenu);
    lstSQL->installEventFilter(this);
    txtSQL = new TvlMemo(splList);
    txtSQL->setObjectName(QStringLiteral("txtSQL"));
    ApplyControlOptions(txtSQL);
    txtSQL->setReadOnly(true);
    splList->setStretchFactor(0, 2);
    splList->setStretchFactor(1, 1);
    layout->addWidget(splList, 1);

    popSqlLogMenu = new QMenu(this);
    popSqlLogMenu->setObjectName(QStringLiteral("popSqlLogMenu"));
    mnuRename = popSqlLogMenu->addAction(QStringLiteral("名前の変更(&M)"));
    mnuRename->setObjectName(QStringLiteral("mnuRename"));

    connect(btnSelect, &QToolButton::clicked, this, &TfrmSQLLog::btnSelectClick);
    connect(btnExit, &QToolButton::clicked, this, [this] {
        lstSQL->clearSelection();
        close();
    });
    connect(btnRegist, &QToolButton::clicked, this, &TfrmSQLLog::btnRegistClick);
    connect(btnDel, &QToolButton::clicked, this, &TfrmSQLLog::btnDelClick);
    connect(btnUp, &QToolButton::clicked, this, [this] { MoveRow(-1); });
    connect(btnDown, &QToolButton::clicked, this, [this] { MoveRow(1); });
    connect(btnFind, &QToolButton::clicked, this, &TfrmSQLLog::btnFindClick);
    connect(txtFind, &QLineEdit::returnPressed, this, &TfrmSQLLog::btnFindClick);
    connect(pagSQLList, &QTabWidget::currentChanged, this, &TfrmSQLLog::pagSQLListChange);
    connect(lstSQL, &QTreeWidget::itemSelectionChanged, this, [this] {
        ShowPreview();
        UpdateButtons();
    });
    connect(lstSQL, &QTreeWidget::itemDoubleClicked, this, &TfrmSQLLog::btnSelectClick);
    connect(lstSQL, &QTreeWidget::itemChanged, this, &TfrmSQLLog::lstSQLEdited);
    connect(lstSQL, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        mnuRename->setVisible(FavoritePage());
        mnuRename->setEnabled(!SelectedRows().isEmpty());
        popSqlLogMenu->popup(lstSQL->viewport()->mapToGlobal(At));
    });
    connect(mnuRename, &QAction::triggered, this, &TfrmSQLLog::StartRename);
}

bool TfrmSQLLog::FavoritePage() const
{
    return pagSQLList->currentWidget() == tabFavoriteSQL;
}

QStringList& TfrmSQLLog::ActiveList() const
{
    return FavoritePage() ? G_slSQLLogFIdx : G_slSQLLogIdx;
}

QList<int> TfrmSQLLog::SelectedRows() const
{
    QList<int> rows;
    for (int i = 0; i < lstSQL->topLevelItemCount(); ++i) {
        if (lstSQL->topLevelItem(i)->isSelected())
            rows << i;
    }
    return rows;
}

QString TfrmSQLLog::Answer() const
{
    const QList<int> rows = SelectedRows();
    int index = -1;
    if (!rows.isEmpty()) {
        QTreeWidgetItem* current = lstSQL->currentItem();
        index = current && current->isSelected() ? lstSQL->indexOfTopLevelItem(current) : rows.first();
    }
    return (FavoritePage() ? QStringLiteral("F") : QStringLiteral("H")) + QString::number(index);
}

void TfrmSQLLog::pagSQLListChange()
{
    QWidget* page = pagSQLList->currentWidget();
    if (page->layout()->indexOf(lstSQL) < 0) {
        page->layout()->addWidget(lstSQL);
        lstSQL->show();
    }
    FFilling = true;
    lstSQL->clear();
    txtSQL->clear();
    // Titles of favourites are the user's to change; history rows only show their time.
    lstSQL->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (FavoritePage())
        lstSQL->setHeaderLabels({QStringLiteral("SQL名"), QStringLiteral("SQL文")});
    else
        lstSQL->setHeaderLabels({QStringLiteral("発行日時"), QStringLiteral("SQL文")});
    SizeColumns();
    FFilling = false;
    FillRows();
    UpdateButtons();
}

void TfrmSQLLog::FillRows()
{
    FFilling = true;
    const bool favorite = FavoritePage();
    const QStringList& list = ActiveList();
    QList<QTreeWidgetItem*> items;
    QString failed;
    for (int i = 0; i < list.size(); ++i) {
        const QString file = SQLLogEntryFile(favorite, i);
        QStringList lines;
        if (!ReadSQLLogLines(file, lines)) {
            failed = SQLLogPath(file);
            break;
        }
        auto* item = new QTreeWidgetItem({favorite ? SQLLogFavoriteTitle(list[i]) : WhenWritten(file),
                                          lines.join(QLatin1Char(' '))});
        if (favorite)
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        items << item;
    }
    lstSQL->addTopLevelItems(items);
    FFilling = false;
    if (!failed.isEmpty())
        MsgBox(QStringLiteral("ファイル %1 を開けません。").arg(failed), MB_ICONERROR);
}

void TfrmSQLLog::SizeColumns()
{
    const int first = FirstColumnWidth(FavoritePage());
    lstSQL->setColumnWidth(0, first);
    lstSQL->setColumnWidth(1, std::max(20, lstSQL->width() - first - 21));
}

void TfrmSQLLog::UpdateButtons()
{
    const bool one = lstSQL->topLevelItemCount() > 0 && !SelectedRows().isEmpty();
    for (QToolButton* b : {btnSelect, btnDel, btnUp, btnDown})
        b->setEnabled(one);
    btnRegist->setEnabled(one && !FavoritePage());
}

void TfrmSQLLog::ShowPreview()
{
    txtSQL->clear();
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return;
    QTreeWidgetItem* current = lstSQL->currentItem();
    const int row = current && current->isSelected() ? lstSQL->indexOfTopLevelItem(current) : rows.first();
    QStringList lines;
    if (ReadSQLLogLines(SQLLogEntryFile(FavoritePage(), row), lines)) {
        txtSQL->setText(lines.join(QLatin1Char('\n')));
        txtSQL->setCursorPosition(0, 0);
    }
}

void TfrmSQLLog::btnSelectClick()
{
    FIsSelect = true;
    if (!SelectedRows().isEmpty())
        accept();
}

void TfrmSQLLog::btnRegistClick()
{
    if (FavoritePage())
        return;
    const QList<int> rows = SelectedRows();
    try {
        ForceSQLLogFolder();
        for (int i = int(rows.size()) - 1; i >= 0; --i)
            RegisterSQLLogFavorite(rows[i]);
    } catch (const EFileError&) {
        MsgBox(QStringLiteral("ファイルの書き込みに失敗しました。"), MB_ICONERROR);
        return;
    }
    MsgBox(QStringLiteral("お気に入りSQLに登録しました。"), MB_ICONINFORMATION);
}

void TfrmSQLLog::btnDelClick()
{
    QStringList& list = ActiveList();
    FFilling = true;
    for (int i = lstSQL->topLevelItemCount() - 1; i >= 0; --i) {
        if (lstSQL->topLevelItem(i)->isSelected()) {
            list.removeAt(i);
            delete lstSQL->takeTopLevelItem(i);
        }
    }
    FFilling = false;
    txtSQL->clear();
    UpdateButtons();
    try {
        if (FavoritePage())
            SaveSQLLogFIdx();
        else
            SaveSQLLogIdx();
    } catch (const EFileError& e) {
        MsgBox(e.Message(), MB_ICONERROR);
    }
}

void TfrmSQLLog::MoveRow(int Step)
{
    const QList<int> rows = SelectedRows();
    if (rows.size() > 1) {
        MsgBox(QStringLiteral("同時に複数行を移動する事は出来ません。１行だけ選択して下さい。"), MB_ICONWARNING);
        return;
    }
    if (rows.isEmpty())
        return;
    const int from = rows.first();
    const int to = from + Step;
    if (to < 0 || to >= lstSQL->topLevelItemCount())
        return;
    ActiveList().swapItemsAt(from, to);
    FFilling = true;
    QTreeWidgetItem* item = lstSQL->takeTopLevelItem(from);
    lstSQL->insertTopLevelItem(to, item);
    FFilling = false;
    lstSQL->clearSelection();
    lstSQL->setCurrentItem(item);
    item->setSelected(true);
    lstSQL->scrollToItem(item);
}

void TfrmSQLLog::btnFindClick()
{
    if (txtFind->text().trimmed().isEmpty())
        return;
    FindNextInSQLLog(txtFind, lstSQL, FavoritePage() ? 2 : 1);
}

void TfrmSQLLog::StartRename()
{
    if (!FavoritePage())
        return;
    QTreeWidgetItem* item = lstSQL->currentItem();
    if (!item || !item->isSelected()) {
        const QList<int> rows = SelectedRows();
        if (rows.isEmpty())
            return;
        item = lstSQL->topLevelItem(rows.first());
    }
    lstSQL->editItem(item, 0);
}

void TfrmSQLLog::lstSQLEdited(QTreeWidgetItem* Item)
{
    if (FFilling || !FavoritePage())
        return;
    const int row = lstSQL->indexOfTopLevelItem(Item);
    if (row < 0 || row >= G_slSQLLogFIdx.size())
        return;
    QString title = Item->text(0);
    const auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    };
    while (!title.isEmpty() && blank(title.front()))
        title.remove(0, 1);
    while (!title.isEmpty() && blank(title.back()))
        title.chop(1);
    G_slSQLLogFIdx[row] = SQLLogFavoriteFile(G_slSQLLogFIdx[row]) + QLatin1Char(' ') + title;
}

bool TfrmSQLLog::eventFilter(QObject* Watched, QEvent* e)
{
    if (Watched == lstSQL && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Keys of a caption being edited stay with its editor.
        if (QWidget* f = QApplication::focusWidget(); f && f != lstSQL && lstSQL->isAncestorOf(f))
            return false;
        switch (key->key()) {
        case Qt::Key_F2:
            StartRename();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            btnSelectClick();
            return true;
        case Qt::Key_Delete:
            btnDelClick();
            return true;
        case Qt::Key_A:
            if (key->modifiers() & Qt::ControlModifier) {
                lstSQL->selectAll();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(Watched, e);
}

void TfrmSQLLog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!FShown) {
        FShown = true;
        for (QToolButton* b : {btnSelect, btnRegist, btnDel, btnExit})
            b->setMinimumWidth(78);  // at least: the captions beside their images need more
    }
    SizeColumns();
}

void TfrmSQLLog::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    SizeColumns();
}

void TfrmSQLLog::done(int Result)
{
    FinishClose();
    QDialog::done(Result);
}

void TfrmSQLLog::FinishClose()
{
    // Only Select hands a row back: every other way out answers "nothing chosen".
    if (!FIsSelect) {
        lstSQL->clearSelection();
        FFilling = true;
        lstSQL->clear();
        FFilling = false;
    }
    try {
        SaveSQLLogFIdx();
    } catch (const EFileError& e) {
        MsgBox(e.Message(), MB_ICONERROR);
    }
    FIsSelect = false;
}
