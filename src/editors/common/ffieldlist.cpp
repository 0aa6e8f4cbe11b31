/*
 * Lets the user split a table's columns between a chosen and an available list, and writes the
 * choice back to the caller's list. ShowWindow drives it all: it builds the dialog, fills both
 * lists from the catalog, restores the saved size, runs modally, copies the result and saves the
 * size. The buttons, double clicks and keys all end in the same two move helpers, which append to
 * the target list, so the order of moves becomes the order of the result. The two list widgets are
 * the only store of the choice while the dialog is open.
 */
#include "editors/common/ffieldlist.h"

#include "core/iconnectionwindow.h"
#include "core/imagelist.h"
#include "core/vlconst.h"
#include "core/vlregistry.h"
#include "core/vlstrutil.h"
#include "db/dataset.h"
#include "db/query.h"
#include "ui/findnext.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

// ShowWindow supplies the parameters in this order, schema then table, and reads the name as
// column 0. The ordering by ordinal_position decides the order in which both lists start.
static const QString C_FIELD_SQL = QStringLiteral(
    "select column_name from information_schema.columns where table_schema = :OWNER and table_name = :NAME  order by ordinal_position");

static QToolButton* BarButton(QToolBar* Bar, const char* Name, const QString& Hint, int Image, const QString& Arrow)
{
    auto* b = Named(new QToolButton(Bar), Name);
    b->setToolTip(Hint);
    b->setIcon(ImageIcon(Image));
    // The icon set has no picture for some of the move images; the arrow keeps the button usable.
    if (b->icon().isNull())
        b->setText(Arrow);
    b->setMinimumSize(24, 24);
    Bar->addWidget(b);
    return b;
}

TfrmFieldList::TfrmFieldList(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("frmFieldList"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(420, 360);
    BuildControls();
}

// The grid has the lists in columns 0 and 2 and the move buttons in column 1; only the outer
// columns stretch, so widening the dialog gives its room to the lists.
void TfrmFieldList::BuildControls()
{
    auto* lay = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral(" 表示する項目"), this), 0, 0);
    auto* lblAll = Named(new QLabel(QStringLiteral("選択可能な項目"), this), "lblAll");
    grid->addWidget(lblAll, 0, 2);
    // Edit and Button are references to the member pointers, so the call itself sets the members.
    // Each edit also gets the event filter, which makes Enter search.
    const auto findRow = [this](TvlStrEdit*& Edit, QToolButton*& Button, const char* EditName, const char* ButtonName,
                                const QString& Hint) {
        auto* row = new QHBoxLayout;
        Edit = Named(new TvlStrEdit(this), EditName);
        Button = Named(new QToolButton(this), ButtonName);
        Button->setToolTip(Hint);
        Button->setIcon(ImageIcon(24));
        row->addWidget(Edit, 1);
        row->addWidget(Button);
        Edit->installEventFilter(this);
        return row;
    };
    grid->addLayout(findRow(txtSFind, btnSFind, "txtSFind", "btnSFind", QStringLiteral("表示する項目を検索")), 1, 0);
    grid->addLayout(findRow(txtAFind, btnAFind, "txtAFind", "btnAFind", QStringLiteral("選択可能な項目を検索")), 1, 2);
    VL_NAMED(lstSelect, new QListWidget(this));
    VL_NAMED(lstAll, new QListWidget(this));
    for (QListWidget* list : {lstSelect, lstAll})
        list->setItemDelegate(new TvlNameDelegate(list));
    for (QListWidget* l : {lstSelect, lstAll}) {
        // Extended selection allows several rows at once, which is why MoveSelected has to walk
        // the whole list instead of moving the current row.
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        l->installEventFilter(this);
    }
    grid->addWidget(lstSelect, 2, 0);
    VL_NAMED(tolInsDel, new QToolBar(this));
    tolInsDel->setOrientation(Qt::Vertical);
    btnInsAll = BarButton(tolInsDel, "btnInsAll", QStringLiteral("全て追加"), 32, QStringLiteral("≪"));
    btnIns = BarButton(tolInsDel, "btnIns", QStringLiteral("追加"), 33, QStringLiteral("＜"));
    btnDel = BarButton(tolInsDel, "btnDel", QStringLiteral("削除"), 34, QStringLiteral("＞"));
    btnDelAll = BarButton(tolInsDel, "btnDelAll", QStringLiteral("全て削除"), 35, QStringLiteral("≫"));
    grid->addWidget(tolInsDel, 2, 1, Qt::AlignCenter);
    grid->addWidget(lstAll, 2, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    lay->addLayout(grid, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    VL_NAMED(btnSelect, new QPushButton(QStringLiteral("選択(&S)"), this));
    VL_NAMED(btnExit, new QPushButton(QStringLiteral("閉じる(&X)"), this));
    // Push buttons in a QDialog are auto-default, so an Enter that the event filter lets through
    // could press one and close the dialog. Turning this off on both buttons prevents that.
    btnSelect->setAutoDefault(false);
    btnExit->setAutoDefault(false);
    bottom->addWidget(btnSelect);
    bottom->addWidget(btnExit);
    bottom->addStretch();
    lay->addLayout(bottom);

    connect(btnSelect, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnIns, &QToolButton::clicked, this, &TfrmFieldList::btnInsClick);
    connect(btnDel, &QToolButton::clicked, this, &TfrmFieldList::btnDelClick);
    connect(btnInsAll, &QToolButton::clicked, this, &TfrmFieldList::btnInsAllClick);
    connect(btnDelAll, &QToolButton::clicked, this, &TfrmFieldList::btnDelAllClick);
    // A double click runs the same handler as the button and so moves whatever is selected at that
    // moment.
    connect(lstAll, &QListWidget::itemDoubleClicked, this, &TfrmFieldList::btnInsClick);
    connect(lstSelect, &QListWidget::itemDoubleClicked, this, &TfrmFieldList::btnDelClick);
    connect(btnSFind, &QToolButton::clicked, this, [this] { FindNextInListBox(txtSFind, lstSelect); });
    connect(btnAFind, &QToolButton::clicked, this, [this] { FindNextInListBox(txtAFind, lstAll); });
}

// Adds keys to the lists and find boxes: Enter in the right list chooses, Delete in the left list
// removes, Enter in a find box searches its own list. Returning true stops the key there, so
// neither the widget nor the dialog acts on it as well.
bool TfrmFieldList::eventFilter(QObject* Watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter && Watched == lstAll) {
            btnInsClick();
            return true;
        }
        if (key == Qt::Key_Delete && Watched == lstSelect) {
            btnDelClick();
            return true;
        }
        if (enter && Watched == txtSFind) {
            FindNextInListBox(txtSFind, lstSelect);
            return true;
        }
        if (enter && Watched == txtAFind) {
            FindNextInListBox(txtAFind, lstAll);
            return true;
        }
    }
    return QDialog::eventFilter(Watched, e);
}

// takeItem hands the item over to the caller: only its text moves on.
static QString TakeText(QListWidget* From, int Row)
{
    // Row must exist: takeItem returns null for a row out of range, and the text is read without a
    // check. Both callers stay below count().
    std::unique_ptr<QListWidgetItem> item(From->takeItem(Row));
    return item->text();
}

void TfrmFieldList::MoveSelected(QListWidget* From, QListWidget* To)
{
    // The index advances only past rows that stay, since taking a row moves the next one into its
    // place. With a, b, c and the first two selected, a and b are both taken at row 0, then c is
    // passed and the loop ends.
    for (int i = 0; i < From->count();) {
        if (From->item(i)->isSelected())
            To->addItem(TakeText(From, i));
        else
            ++i;
    }
}

void TfrmFieldList::MoveAll(QListWidget* From, QListWidget* To)
{
    // Taking row 0 each time keeps the order of the source behind whatever the target already
    // holds.
    while (From->count() > 0)
        To->addItem(TakeText(From, 0));
}

void TfrmFieldList::btnInsClick()
{
    MoveSelected(lstAll, lstSelect);
}

void TfrmFieldList::btnDelClick()
{
    // Removed names go to the end of the right list, not back to their catalog position.
    MoveSelected(lstSelect, lstAll);
}

void TfrmFieldList::btnInsAllClick()
{
    MoveAll(lstAll, lstSelect);
}

void TfrmFieldList::btnDelAllClick()
{
    MoveAll(lstSelect, lstAll);
}

// Runs before exec. A saved maximized state ends it early without reading a size; otherwise a
// missing width or height falls back to the current one, which is the constructor's 420 by 360.
void TfrmFieldList::RestoreLayout()
{
    TvlRegistry reg;
    if (!reg.OpenKey(GuiKey(QStringLiteral("FIELDLIST")), true))
        return;
    if (reg.GetInteger(QStringLiteral("WindowState"), 0) == 2) {
        setWindowState(Qt::WindowMaximized);
        return;
    }
    resize(reg.GetInteger(QStringLiteral("Width"), width()), reg.GetInteger(QStringLiteral("Height"), height()));
}

void TfrmFieldList::SaveLayout()
{
    TvlRegistry reg;
    if (!reg.OpenKey(GuiKey(QStringLiteral("FIELDLIST")), true))
        return;
    const bool maximized = windowState().testFlag(Qt::WindowMaximized);
    // 2 stands for maximized, the value RestoreLayout tests for; a window in another state is
    // stored as 0.
    reg.WriteInteger(QStringLiteral("WindowState"), maximized ? 2 : 0);
    // The size of a maximized window isn't written, so the last normal size stays stored.
    if (!maximized) {
        reg.WriteInteger(QStringLiteral("Width"), width());
        reg.WriteInteger(QStringLiteral("Height"), height());
    }
}

void TfrmFieldList::ShowWindow(IConnectionWindow* AOwner, const QString& Schema, const QString& TableName,
                               QStringList& FieldList)
{
    // The unique_ptr frees the dialog on every way out, including an exception from the catalog
    // query.
    std::unique_ptr<TfrmFieldList> form(new TfrmFieldList(AOwner->Widget()));
    form->setWindowTitle(QStringLiteral("項目一覧 - ") + Schema + QLatin1Char('.') + TableName + QStringLiteral(" @ ")
                         + AOwner->SID());
    form->setWindowIcon(ImageIcon(13));
    const QPoint origin = AOwner->Widget()->mapToGlobal(QPoint(0, 0));
    // Shifted right by the height of a title bar: an origin of (100, 50) and a height of 24 place
    // the dialog at (124, 50).
    form->move(origin.x() + QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight), origin.y());

    form->lstAll->clear();
    {
        // The inner block ends the data set and then the query before the modal dialog starts, so
        // neither stays open while the user decides.
        db::Query query(AOwner->dbsMain(), C_FIELD_SQL);
        query.setParams({Schema, TableName});
        const std::unique_ptr<db::DataSet> ds = query.open();
        ds->fetchAll();
        for (qsizetype r = 0; r < ds->recordCount(); ++r) {
            const QString name = ds->value(r, 0).toString();
            // FieldList may hold raw or quoted names, so both forms are tried. The loop follows
            // the catalog, so the left list starts in column order whatever order FieldList had,
            // and a name the catalog no longer has appears in neither list.
            if (FieldList.contains(name) || FieldList.contains(QuoteIdentifierIfNeeded(name)))
                form->lstSelect->addItem(name);
            else
                form->lstAll->addItem(name);
        }
    }
    // Every column chosen is offered as nothing chosen yet.
    if (form->lstAll->count() == 0)
        MoveAll(form->lstSelect, form->lstAll);
    form->RestoreLayout();
    const int result = form->exec();
    // Accepting with an empty left list leaves FieldList as it was. Otherwise it is replaced by
    // unquoted names, even where it held quoted ones.
    if (result == QDialog::Accepted && form->lstSelect->count() > 0) {
        FieldList.clear();
        for (int i = 0; i < form->lstSelect->count(); ++i)
            FieldList.append(form->lstSelect->item(i)->text());
    }
    // Reached after OK and after cancel alike, so the window size is kept in both cases.
    form->SaveLayout();
}
