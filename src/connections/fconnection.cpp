#include "connections/fconnection.h"

#include "core/imagelist.h"
#include "core/vlcolor.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "ui/vllistview.h"
#include "ui/vlui.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QVBoxLayout>

static const QString C_LAYOUT_KEY = GuiKey(QStringLiteral("CONNECTION"));
static const int C_COLUMN_WIDTHS[] = {90, 100, 80, 150, 60, 100, 150};
static const int C_DESIGN_WIDTH = 734;
static const int C_DESIGN_HEIGHT = 429;
static const int C_COLOR_COLUMN = 2;
// The editions of this version; which of them count as another one is decided below.
static const char* const C_EDITIONS[] = {"VLM24", "VLM24R"};

QStringList OtherEditionRoots()
{
    const QString parent = C_REG_ROOT.section(u'\\', 0, -2);
    const QString own = C_REG_ROOT.section(u'\\', -1);
    bool ok = false;
    int version = own.mid(3).toInt(&ok);
    if (!ok)
        version = 24;
    QStringList roots;
    for (int n = 24; n <= version; ++n)
        for (const char* edition : C_EDITIONS) {
            const QString name = QString::fromLatin1(edition);
            const QString plain = QStringLiteral("VLM%1").arg(n);
            if ((name != own && name == plain) || name == plain + u'R')
                roots << parent + u'\\' + name;
        }
    return roots;
}

static bool SameExactly(const TvlHistoryEntry& A, const TvlHistoryEntry& B)
{
    return A.UserID == B.UserID && A.Server == B.Server && A.Port == B.Port && A.Database == B.Database;
}

TvlEditionImport ImportEditionEntries(QList<TvlHistoryEntry>& Rows, const QList<TvlHistoryEntry>& Selected,
                                      platform::SettingsStore* Store)
{
    TvlEditionImport done;
    // Every entry the store holds is in the order list, so a new name clobbers none of them.
    QStringList names = LoadHistoryOrder(Store);
    const auto taken = [&names](const QString& Name) {
        return names.contains(Name, Qt::CaseInsensitive);
    };
    for (const TvlHistoryEntry& e : Selected) {
        const bool duplicate = std::any_of(Rows.begin(), Rows.end(), [&e](const TvlHistoryEntry& r) {
            return SameExactly(r, e);
        });
        if (duplicate) {
            ++done.Skipped;
            continue;
        }
        QString name;
        for (int n = 0; name.isEmpty() || taken(name); ++n)
            name = QStringLiteral("DB%1").arg(n, 3, 10, QLatin1Char('0'));
        TvlHistoryEntry added = e;
        added.KeyName = name;
        added.SSHSetting = TvlSSHSetting();
        added.SSLSetting = TvlSSLSetting();
        added.CommandConfirmed = false;
        Rows << added;
        ImportHistoryEntry(added, name, true, false, Store);
        names << name;
        ++done.Added;
    }
    TvlRegistry reg(Store);
    reg.OpenKey(C_HISTORY_KEY, true);
    QString sort;
    for (const QString& name : std::as_const(names))
        sort += name + QStringLiteral("\r\n");
    reg.WriteString(QStringLiteral("Sort"), sort);
    reg.CloseKey();
    return done;
}

namespace {

// The 識別色 column: no text, a swatch of the entry's colour framed in the text colour.
class TColorSwatchDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::paint(Painter, Option, Index);
        const QVariant color = Index.data(Qt::UserRole);
        if (!color.isValid())
            return;
        const QRect cell = Option.rect.adjusted(0, 2, 0, -2);
        const QRect frame(QPoint(cell.left() + 3, cell.top()), QPoint(cell.right() - 3, cell.top() + 12));
        const bool selected = Option.state & QStyle::State_Selected;
        Painter->fillRect(frame, Option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        Painter->fillRect(frame.adjusted(1, 1, -1, -1), ColorToQColor(TColor(color.toInt())));
    }
};

}  // namespace

TfrmConnection::TfrmConnection(QWidget* Owner) : QDialog(Owner)
{
    setWindowTitle(QStringLiteral("接続先リスト取込"));
    setWindowIcon(ImageIcon(9));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    BuildUi();
    UpdateActions();
}

void TfrmConnection::BuildUi()
{
    VL_ACTION(this, actImport, QStringLiteral("取込(&I)"), {}, 29);
    VL_ACTION(this, actExit, QStringLiteral("終了(&X)"), {}, 43);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    VL_NAMED(tolCmd, new QToolBar);
    tolCmd->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tolCmd->addActions({actImport, actExit});
    root->addWidget(tolCmd);
    VL_NAMED(lblMessage, new QLabel(QStringLiteral(" 異なるバージョンのVelmoraに登録された接続先リストを取り込みます")));
    root->addWidget(lblMessage);

    VL_NAMED(lstUserID, new TvlListView);
    lstUserID->setRootIsDecorated(false);
    lstUserID->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstUserID->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstUserID->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstUserID->setHeaderLabels({QStringLiteral("バージョン"), QStringLiteral("ユーザー"), QStringLiteral("識別色"),
                                QStringLiteral("サーバー"), QStringLiteral("ポート"), QStringLiteral("データベース"),
                                QStringLiteral("コメント")});
    lstUserID->header()->setStretchLastSection(true);
    lstUserID->setItemDelegateForColumn(C_COLOR_COLUMN, new TColorSwatchDelegate(lstUserID));
    root->addWidget(lstUserID, 1);

    auto* selectAll = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_A), this);
    connect(selectAll, &QShortcut::activated, this, [this] {
        lstUserID->setFocus();
        lstUserID->selectAll();
    });
    connect(lstUserID, &QTreeWidget::itemSelectionChanged, this, &TfrmConnection::UpdateActions);
    connect(actImport, &QAction::triggered, this, &QDialog::accept);
    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    resize(C_DESIGN_WIDTH, C_DESIGN_HEIGHT);
}

void TfrmConnection::UpdateActions()
{
    actImport->setEnabled(!lstUserID->selectedItems().isEmpty());
}

bool TfrmConnection::ListConnections()
{
    FRows.clear();
    lstUserID->clear();
    TvlRegistry reg;
    for (const QString& root : OtherEditionRoots()) {
        // Whether the edition is installed is not known here: its settings root stands for it.
        if (!reg.KeyExists(root))
            continue;
        const QString edition = root.section(u'\\', -1);
        for (const TvlHistoryEntry& e : LoadForeignHistory(root + QStringLiteral("\\DATABASE")))
            FRows << TRow{edition, e};
    }
    for (int i = 0; i < FRows.size(); ++i) {
        const TvlHistoryEntry& e = FRows[i].Entry;
        auto* row = new QTreeWidgetItem(lstUserID, {FRows[i].Edition, e.UserID, QString(), e.Server, e.Port,
                                                    e.Database, e.Comment});
        row->setData(0, Qt::UserRole + 1, i);
        row->setData(C_COLOR_COLUMN, Qt::UserRole, int(e.BackgroundColor));
    }
    UpdateActions();
    return !FRows.isEmpty();
}

TvlEditionImport TfrmConnection::ImportConnections(QList<TvlHistoryEntry>& Rows)
{
    QList<TvlHistoryEntry> selected;
    for (int i = 0; i < lstUserID->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lstUserID->topLevelItem(i);
        if (row->isSelected())
            selected << FRows[row->data(0, Qt::UserRole + 1).toInt()].Entry;
    }
    if (selected.isEmpty())
        return {};
    const TvlEditionImport done = ImportEditionEntries(Rows, selected);
    lstUserID->clearSelection();
    return done;
}

void TfrmConnection::LoadWindowLayout()
{
    TvlRegistry reg;
    reg.OpenKey(C_LAYOUT_KEY, true);
    resize(reg.GetInteger(QStringLiteral("Width"), C_DESIGN_WIDTH), reg.GetInteger(QStringLiteral("Height"), C_DESIGN_HEIGHT));
    for (int i = 0; i < 7; ++i)
        lstUserID->setColumnWidth(i, reg.GetInteger(QStringLiteral("Col%1").arg(i), C_COLUMN_WIDTHS[i]));
    reg.CloseKey();
}

void TfrmConnection::SaveWindowLayout()
{
    TvlRegistry reg;
    reg.OpenKey(C_LAYOUT_KEY, true);
    reg.WriteInteger(QStringLiteral("Width"), width());
    reg.WriteInteger(QStringLiteral("Height"), height());
    for (int i = 0; i < 7; ++i)
        reg.WriteInteger(QStringLiteral("Col%1").arg(i), lstUserID->columnWidth(i));
    reg.CloseKey();
}

void TfrmConnection::done(int Result)
{
    CatchAndShow([this] { SaveWindowLayout(); });
    QDialog::done(Result);
}

bool TfrmConnection::ShowWindow(QWidget* Owner, QList<TvlHistoryEntry>& Rows)
{
    TfrmConnection frm(Owner);
    frm.LoadWindowLayout();
    if (!frm.ListConnections()) {
        MsgBox(QStringLiteral("取込可能な接続情報が見つかりません。"), MB_ICONINFORMATION | MB_OK);
        return false;
    }
    if (frm.exec() != QDialog::Accepted)
        return false;
    const TvlEditionImport done = frm.ImportConnections(Rows);
    MsgBox(QStringLiteral("接続情報を取り込みました。\n取り込んだ接続先: %1件　登録済みのため取り込まなかった接続先: %2件")
               .arg(done.Added)
               .arg(done.Skipped),
           MB_ICONINFORMATION | MB_OK);
    return true;
}
