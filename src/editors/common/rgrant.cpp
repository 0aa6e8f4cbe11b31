/*
 * Shows which accounts hold which privileges on one object as a grid of marks, and lets the user
 * change the marks of the selected rows through a check list. ShowData must come first: it fixes
 * the level, builds the columns, joins the account list with the catalog's grants and fills
 * FAccounts together with the grid. Selecting rows copies their marks into the check list, and a
 * click there writes back to FAccounts and repaints those rows. Nothing is sent to the server by
 * an edit; GetSource turns FAccounts into statements when asked.
 */
#include "editors/common/rgrant.h"

#include "connections/fobject.h"
#include "core/imagelist.h"
#include "core/vlconst.h"
#include "core/vlmsg.h"
#include "db/catalogreadscope.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "ui/vlchklst.h"
#include "ui/vlforms.h"
#include "ui/vllistview.h"
#include "ui/vlradiogroup.h"
#include "ui/vlui.h"
#include "ui/waitcursor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <memory>

namespace {
constexpr int imgAccount = 3;
constexpr int imgOwnAccount = 4;
// Columns 0 and 1 hold user and host, so privilege j of the level sits in column 2 + j.
constexpr int colFirstMark = 2;
}  // namespace

TfraGrant::TfraGrant(TvlForm* Owner, QWidget* parent) : QWidget(parent), FOwner(Owner)
{
    setObjectName(QStringLiteral("fraGrant"));
    auto* top = new QHBoxLayout;
    VL_NAMED(rdoShowMode, new TvlRadioGroup(QStringLiteral(" 表示対象 "),
                                            {QStringLiteral("権限付与済みのユーザーのみ表示"),
                                             QStringLiteral("全てのユーザーを表示")}));
    // Set before Clicked is connected below, so choosing the default cannot ask the owner for a
    // reload.
    rdoShowMode->SetItemIndex(0);
    VL_NAMED(grpGrantOption, new QGroupBox(QStringLiteral(" 選択したユーザーの権限 / GRANT OPTION ")));
    VL_NAMED(chkGrant, new TvlCheckListBox);
    chkGrant->setEnabled(false);
    auto* grpLayout = new QVBoxLayout(grpGrantOption);
    grpLayout->addWidget(chkGrant);
    VL_NAMED(lblComment, new QLabel(QStringLiteral("　* : 権限付与済　G : GRANT OPTION　")));
    grpLayout->addWidget(lblComment);
    auto* left = new QVBoxLayout;
    left->addWidget(rdoShowMode);
    left->addWidget(grpGrantOption, 1);
    top->addLayout(left);

    VL_NAMED(lstGrant, new TvlListView);
    lstGrant->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstGrant->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstGrant->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstGrant->setRootIsDecorated(false);
    // Only the two fixed columns are known here; the privilege columns wait for the first
    // ShowData, when the owner's object type is read.
    lstGrant->setHeaderLabels({QStringLiteral("ユーザー名"), QStringLiteral("ホスト")});
    lstGrant->setColumnWidth(0, 200);
    lstGrant->setColumnWidth(1, 200);
    top->addWidget(lstGrant, 1);
    setLayout(top);

    connect(rdoShowMode, &TvlRadioGroup::Clicked, this, [this] { rdoShowModeClick(); });
    connect(lstGrant, &QTreeWidget::itemSelectionChanged, this, [this] { lstGrantSelectItem(); });
    chkGrant->OnClickCheckL = [this](TvlCheckListBox*) { chkGrantClick(); };
    chkGrant->OnClickCheckR = [this](TvlCheckListBox*) { chkGrantClick(); };
}

QString TfraGrant::PrepareQuery() const
{
    return GrantQuery(FObjType);
}

void TfraGrant::ShowData(const QString& Schema, const QString& ObjName)
{
    if (!FOwner)
        return;
    // Null when the owner's form is of another class. The load then stops before any field below
    // changes, and GetSource has to cope with the null.
    FOwnerForm = dynamic_cast<TfrmObject*>(FOwner->OwnerForm());
    if (!FOwnerForm)
        return;
    FSchema = Schema;
    FObjName = ObjName;
    const std::vector<TGrantPrivilege>& privileges = GrantPrivileges(FObjType ? FObjType : GrantLevel(FOwner->ObjType()));
    // Runs on the first load only. A second pass would append every privilege to the check list
    // again, and its count has to stay equal to the number of marks each account carries.
    if (FObjType == 0) {
        FObjType = GrantLevel(FOwner->ObjType());
        QStringList headers = {QStringLiteral("ユーザー名"), QStringLiteral("ホスト")};
        for (const TGrantPrivilege& p : privileges) {
            headers.append(p.Name);
            chkGrant->AddItem(p.Label);
        }
        lstGrant->setHeaderLabels(headers);
        for (int c = colFirstMark; c < headers.size(); ++c) {
            lstGrant->setColumnWidth(c, 120);
            lstGrant->headerItem()->setTextAlignment(c, Qt::AlignCenter);
        }
    }
    const int n = int(privileges.size());
    TWaitCursor cursor;
    // Taken now because the clear below deletes the items; the name is looked up again once the
    // grid is refilled.
    QString remembered;
    if (QTreeWidgetItem* current = lstGrant->currentItem(); current && current->isSelected())
        remembered = current->text(0);

    QStringList roles;
    FOwnerForm->GetRole(roles);
    QString self;
    {
        db::Query current(FOwnerForm->dbsMain(), QStringLiteral("select current_user()"));
        const std::unique_ptr<db::DataSet> ds = current.open();
        ds->fetchAll();
        if (ds->recordCount() > 0)
            self = ds->value(0, 0).toString();
    }
    std::vector<TGrantAccount> accounts;
    // Runs parallel to accounts by index and marks the session's own account, compared as the
    // whole role text before it is split.
    std::vector<bool> own;
    for (const QString& role : roles) {
        TGrantAccount a;
        SplitAccount(role, a.User, a.Host);
        // Each account gets one empty mark per privilege in both lists, so the catalog rows below
        // can assign by index.
        for (int j = 0; j < n; ++j) {
            a.Current.append(QString());
            a.Loaded.append(QString());
        }
        accounts.push_back(a);
        own.push_back(role == self);
    }

    const QString sql = PrepareQuery();
    // With no query for the level no account gets Holds, so the grid is empty unless all users are
    // shown.
    if (!sql.isEmpty()) {
        const db::CatalogReadScope scope(FOwnerForm->dbsMain());
        db::Query query(FOwnerForm->dbsMain(), sql);
        QVariantList values;
        for (const QString& v : GrantQueryParams(FObjType, Schema, ObjName))
            values.append(v);
        query.setParams(values);
        const std::unique_ptr<db::DataSet> ds = query.open();
        ds->fetchAll();
        const bool routine = FObjType == otProcedure || FObjType == otFunction;
        for (qsizetype r = 0; r < ds->recordCount(); ++r) {
            QString user;
            QString host;
            // Routine rows bring user and host in separate columns, 0 and 3; the other levels
            // bring one grantee text that has to be split, and a row that does not split is
            // skipped.
            if (routine) {
                user = ds->value(r, 0).toString();
                host = ds->value(r, 3).toString();
            } else if (!SplitGrantee(ds->value(r, 0).toString(), user, host)) {
                continue;
            }
            const QString type = ds->value(r, 1).toString();
            // Finds the privilege's position, which is also its mark index. A type the level does
            // not list stays at -1 and its row is dropped.
            int j = -1;
            for (int k = 0; k < n; ++k)
                if (privileges[size_t(k)].Name == type)
                    j = k;
            if (j < 0)
                continue;
            // "YES" in the third column gives "G", any other value "*", as the legend under the
            // check list explains.
            const QString mark = ds->value(r, 2).toString() == QLatin1String("YES") ? QStringLiteral("G") : QStringLiteral("*");
            for (TGrantAccount& a : accounts) {
                // User and host must both match: one user name at two hosts is two accounts. A
                // grantee missing from the role list matches nothing and is not shown.
                if (a.User == user && a.Host == host) {
                    a.Current[j] = mark;
                    // Loaded gets the same mark as Current, so a freshly read account shows no
                    // difference between the two.
                    a.Loaded[j] = mark;
                    a.Holds = true;
                    break;
                }
            }
        }
    }

    {
        // Clearing the grid changes the selection while the items' indexes and FAccounts are out
        // of step; the flag and the blocker keep the handlers from running in between.
        FFilling = true;
        const QSignalBlocker block(lstGrant);
        lstGrant->setUpdatesEnabled(false);
        lstGrant->clear();
        FAccounts.clear();
        const bool all = rdoShowMode->ItemIndex() == 1;
        for (size_t i = 0; i < accounts.size(); ++i) {
            if (!all && !accounts[i].Holds)
                continue;
            FAccounts.push_back(accounts[i]);
            auto* item = new QTreeWidgetItem(lstGrant);
            item->setText(0, accounts[i].User);
            item->setText(1, accounts[i].Host);
            item->setIcon(0, ImageIcon(own[i] ? imgOwnAccount : imgAccount));
            // Handlers go from a row to its account through this index into FAccounts, which
            // differs from i as soon as an account was left out.
            item->setData(0, Qt::UserRole, int(FAccounts.size() - 1));
            item->setData(0, Qt::UserRole + 1, bool(own[i]));
            for (int c = colFirstMark; c < colFirstMark + n; ++c)
                item->setTextAlignment(c, Qt::AlignCenter);
            ShowMarks(lstGrant->topLevelItemCount() - 1);
        }
        lstGrant->setUpdatesEnabled(true);
        FFilling = false;
    }
    if (!remembered.isEmpty()) {
        const QList<QTreeWidgetItem*> found = lstGrant->findItems(remembered, Qt::MatchExactly, 0);
        if (!found.isEmpty()) {
            lstGrant->setCurrentItem(found.first());
            lstGrant->scrollToItem(found.first());
        }
    }
    // Called directly because the refill was silent: with no row selected again, this is what
    // disables the check list.
    lstGrantSelectItem();
}

// Copies an account's current marks into its grid row. A row number out of range gives no item and
// is ignored.
void TfraGrant::ShowMarks(int Row)
{
    QTreeWidgetItem* item = lstGrant->topLevelItem(Row);
    if (!item)
        return;
    const TGrantAccount& a = FAccounts[size_t(item->data(0, Qt::UserRole).toInt())];
    for (int j = 0; j < a.Current.size(); ++j)
        item->setText(colFirstMark + j, a.Current[j]);
}

// Returns grid row numbers from top to bottom, not indexes into FAccounts; callers translate them
// through the item's stored index.
std::vector<int> TfraGrant::SelectedAccounts() const
{
    std::vector<int> rows;
    for (int r = 0; r < lstGrant->topLevelItemCount(); ++r)
        if (lstGrant->topLevelItem(r)->isSelected())
            rows.push_back(r);
    return rows;
}

void TfraGrant::lstGrantSelectItem()
{
    if (FFilling)
        return;
    const std::vector<int> rows = SelectedAccounts();
    chkGrant->setEnabled(!rows.empty());
    if (rows.empty())
        return;
    std::vector<const TGrantAccount*> selected;
    for (int r : rows)
        selected.push_back(&FAccounts[size_t(lstGrant->topLevelItem(r)->data(0, Qt::UserRole).toInt())]);
    const std::vector<TGrantBoxes> boxes = GrantBoxStates(selected, chkGrant->count());
    for (int j = 0; j < chkGrant->count(); ++j) {
        // The states are cast by number here and back in chkGrantClick, so TGrantBox and
        // TCheckBoxState must keep matching values.
        chkGrant->SetStateL(j, TCheckBoxState(boxes[size_t(j)].Granted));
        chkGrant->SetStateR(j, TCheckBoxState(boxes[size_t(j)].Option));
    }
    chkGrant->viewport()->update();
}

// Serves both the left and the right box. It passes the state of every box, not just the clicked
// one, to ApplyGrantBoxes for all selected accounts.
void TfraGrant::chkGrantClick()
{
    if (FOwner)
        FOwner->SetModified(true);
    std::vector<TGrantBoxes> boxes(size_t(chkGrant->count()));
    for (int j = 0; j < chkGrant->count(); ++j)
        boxes[size_t(j)] = {TGrantBox(chkGrant->StateL(j)), TGrantBox(chkGrant->StateR(j))};
    // Pointers into FAccounts stay valid only while the vector is not resized, so they must not
    // outlive this call.
    std::vector<TGrantAccount*> selected;
    const std::vector<int> rows = SelectedAccounts();
    for (int r : rows)
        selected.push_back(&FAccounts[size_t(lstGrant->topLevelItem(r)->data(0, Qt::UserRole).toInt())]);
    ApplyGrantBoxes(selected, boxes);
    for (int r : rows)
        ShowMarks(r);
}

void TfraGrant::rdoShowModeClick()
{
    if (FFilling || !FOwner)
        return;
    // The owner's reload loads the privilege tab again, which reads the mode.
    QEvent reload(WM_RELOAD);
    // sendEvent handles the event before it returns and takes no ownership, so a local event is
    // enough.
    QCoreApplication::sendEvent(FOwner, &reload);
}

void TfraGrant::GetSource(QStringList& S) const
{
    // Without a connection window or an open session, backslashes count as escapes. The null test
    // has to stay first.
    const bool backslashEscapes = !FOwnerForm || !FOwnerForm->dbsMain().isOpen() || FOwnerForm->dbsMain().backslashEscapes();
    S.append(GrantSource(FObjType, FSchema, FObjName, FAccounts, backslashEscapes));
}
