#include "ui/ftablelist.h"

#include "core/conmgr.h"
#include "core/iconnectionwindow.h"
#include "core/imagelist.h"
#include "core/tabletypes.h"
#include "core/vlcolor.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vlregistry.h"
#include "core/vlstrutil.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

static QToolButton* BarButton(QToolBar* Bar, const char* Name, const QString& Caption, const QString& Hint, int Image)
{
    auto* b = Named(new QToolButton(Bar), Name);
    b->setToolTip(Hint);
    b->setIcon(ImageIcon(Image));
    if (!Caption.isEmpty()) {
        b->setText(Caption);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    Bar->addWidget(b);
    return b;
}

TfrmTableList::TfrmTableList(IConnectionWindow* AOwner, QWidget* Parent) : QDialog(Parent), FOwner(AOwner)
{
    setObjectName(QStringLiteral("frmTableList"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(320, 420);
    BuildControls();
}

void TfrmTableList::BuildControls()
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    VL_NAMED(pnlPersonalColor, new QWidget(this));
    pnlPersonalColor->setAutoFillBackground(true);
    auto* top = new QHBoxLayout(pnlPersonalColor);
    top->addWidget(new QLabel(QStringLiteral("ⅮＢ"), pnlPersonalColor));
    VL_NAMED(cmbDatabase, new TvlNameCombo(pnlPersonalColor));
    cmbDatabase->setEditable(false);
    top->addWidget(cmbDatabase, 1);
    top->addWidget(new QLabel(QStringLiteral("検索"), pnlPersonalColor));
    VL_NAMED(txtFindTable, new TvlStrEdit(pnlPersonalColor));
    top->addWidget(txtFindTable, 1);
    lay->addWidget(pnlPersonalColor);
    VL_NAMED(tolCmd, new QToolBar(this));
    btnOk = BarButton(tolCmd, "btnOk", QStringLiteral("選択(&O)"), QStringLiteral("選択"), 29);
    btnExit = BarButton(tolCmd, "btnExit", QStringLiteral("終了(&X)"), QString(), 43);
    tolCmd->addSeparator();
    btnTable = BarButton(tolCmd, "btnTable", QString(), QStringLiteral("テーブル表示"), 46);
    btnView = BarButton(tolCmd, "btnView", QString(), QStringLiteral("ビュー表示"), 48);
    for (QToolButton* b : {btnTable, btnView}) {
        b->setCheckable(true);
        b->setChecked(true);
    }
    lay->addWidget(tolCmd);
    VL_NAMED(lstTable, new QListWidget(this));
    lstTable->setItemDelegate(new TvlNameDelegate(lstTable));
    lstTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstTable->setSortingEnabled(true);
    lay->addWidget(lstTable, 1);

    connect(btnOk, &QToolButton::clicked, this, &QDialog::accept);
    connect(btnExit, &QToolButton::clicked, this, &QDialog::reject);
    connect(lstTable, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(btnTable, &QToolButton::clicked, this, [this] { btnKindClick(btnTable); });
    connect(btnView, &QToolButton::clicked, this, [this] { btnKindClick(btnView); });
    connect(cmbDatabase, &QComboBox::activated, this, [this] { CatchAndShow([this] { RefreshList(); }); });
    txtFindTable->installEventFilter(this);
}

QString TfrmTableList::TableListSQL(bool Tables, bool Views, bool MariaDB)
{
    QString sql = QStringLiteral("select table_name, case when table_type = 'VIEW' then 'VIEW' else 'TABLE' end "
                                 "from information_schema.tables where table_schema = :OWNER");
    if (Tables && !Views)
        sql += QStringLiteral(" and table_type in (") + TableTypesSQL(MariaDB) + u')';
    else if (Views && !Tables)
        sql += QStringLiteral(" and table_type = 'VIEW'");
    return sql;
}

void TfrmTableList::btnKindClick(QToolButton* Clicked)
{
    // One kind is always listed.
    if (!btnTable->isChecked() && !btnView->isChecked())
        Clicked->setChecked(true);
    CatchAndShow([this] { RefreshList(); });
}

bool TfrmTableList::event(QEvent* e)
{
    if (e->type() == WM_RELOAD) {
        CatchAndShow([this] { RefreshList(); });
        return true;
    }
    return QDialog::event(e);
}

bool TfrmTableList::eventFilter(QObject* Watched, QEvent* e)
{
    if (Watched == txtFindTable && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CatchAndShow([this] { RefreshList(); });
            return true;
        }
    }
    return QDialog::eventFilter(Watched, e);
}

void TfrmTableList::RefreshList()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    lstTable->setUpdatesEnabled(false);
    struct Restore {
        QListWidget* list;
        ~Restore()
        {
            list->setUpdatesEnabled(true);
            QApplication::restoreOverrideCursor();
        }
    } restore{lstTable};
    lstTable->clear();
    db::Query query(FOwner->dbsMain(), TableListSQL(btnTable->isChecked(), btnView->isChecked(),
                                                         VersionTextIsMariaDB(FOwner->dbsMain().serverVersion())));
    query.setParams({cmbDatabase->Name()});
    const std::unique_ptr<db::DataSet> ds = query.open();
    ds->fetchAll();
    const QString find = txtFindTable->text();
    const bool filter = !find.trimmed().isEmpty();
    const QIcon table = ImageIcon(46);
    const QIcon view = ImageIcon(48);
    // Sorting once after the fill keeps a large schema from re-sorting on every insert.
    lstTable->setSortingEnabled(false);
    for (qsizetype r = 0; r < ds->recordCount(); ++r) {
        const QString name = ds->value(r, 0).toString();
        if (filter && !name.contains(find, Qt::CaseSensitive))
            continue;
        const int code = ObjectTypeCode(ds->value(r, 1).toString());
        auto* item = new QListWidgetItem(code == 48 ? view : table, name);
        item->setData(Qt::UserRole, code);
        lstTable->addItem(item);
    }
    lstTable->setSortingEnabled(true);
    lstTable->sortItems();
}

void TfrmTableList::RestoreLayout()
{
    TvlRegistry reg;
    if (!reg.OpenKey(GuiKey(QStringLiteral("TABLELIST")), true))
        return;
    if (reg.GetInteger(QStringLiteral("WindowState"), 0) == 2) {
        setWindowState(Qt::WindowMaximized);
        return;
    }
    const int caption = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QPoint at = QCursor::pos() - QPoint(caption, caption);
    resize(reg.GetInteger(QStringLiteral("Width"), width()), reg.GetInteger(QStringLiteral("Height"), height()));
    PlaceFormOnDesktop(this, at.y(), at.x());
    btnTable->setChecked(reg.GetBool(QStringLiteral("ShowTable"), true));
    btnView->setChecked(reg.GetBool(QStringLiteral("ShowView"), true));
}

void TfrmTableList::SaveLayout()
{
    TvlRegistry reg;
    if (!reg.OpenKey(GuiKey(QStringLiteral("TABLELIST")), true))
        return;
    const bool maximized = windowState().testFlag(Qt::WindowMaximized);
    reg.WriteInteger(QStringLiteral("WindowState"), maximized ? 2 : 0);
    if (!maximized) {
        reg.WriteInteger(QStringLiteral("Left"), x());
        reg.WriteInteger(QStringLiteral("Top"), y());
        reg.WriteInteger(QStringLiteral("Width"), width());
        reg.WriteInteger(QStringLiteral("Height"), height());
        reg.WriteInteger(QStringLiteral("TableWidth"), lstTable->width());
        reg.WriteBool(QStringLiteral("ShowTable"), btnTable->isChecked());
        reg.WriteBool(QStringLiteral("ShowView"), btnView->isChecked());
    }
}

void TfrmTableList::ShowWindow(IConnectionWindow* AOwner, QStringList& TableList)
{
    std::unique_ptr<TfrmTableList> form(new TfrmTableList(AOwner, AOwner->Widget()));
    form->setWindowTitle(QStringLiteral("表の選択 - ") + AOwner->dbsMain().params().user + QStringLiteral(" @ ")
                         + AOwner->SID());
    form->setWindowIcon(ImageIcon(13));
    form->RestoreLayout();
    if (G_ConectionMgr) {
        QPalette pal = form->pnlPersonalColor->palette();
        pal.setColor(QPalette::Window, ColorToQColor(G_ConectionMgr->L_fncGetBackgroundColor(AOwner->MYSID())));
        form->pnlPersonalColor->setPalette(pal);
    }
    QStringList databases;
    AOwner->GetDatabase(databases);
    form->cmbDatabase->SetNames(databases);
    form->cmbDatabase->model()->sort(0);
    form->cmbDatabase->SetName(AOwner->dbsMain().params().database);
    struct Save {
        TfrmTableList* f;
        ~Save() { f->SaveLayout(); }
    } save{form.get()};
    form->RefreshList();
    if (form->exec() != QDialog::Accepted)
        return;
    const bool database = form->cmbDatabase->currentIndex() >= 0;
    for (int i = 0; i < form->lstTable->count(); ++i) {
        const QListWidgetItem* item = form->lstTable->item(i);
        if (!item->isSelected())
            continue;
        TableList.append(database ? form->cmbDatabase->Name() + QLatin1Char('.') + item->text() : item->text());
    }
}
