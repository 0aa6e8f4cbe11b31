#include "monitor/fsession.h"

#include "connections/fobject.h"
#include "core/imagelist.h"
#include "core/imainwindow.h"
#include "core/sqllog.h"
#include "core/vlhelp.h"
#include "core/vlmsg.h"
#include "core/vlregistry.h"
#include "db/connection.h"
#include "editors/common/objectwindow.h"
#include "monitor/sessionsql.h"
#include "ui/vllistview.h"
#include "ui/vlmemo.h"
#include "ui/vlui.h"

#include <QAction>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

enum { colID, colState, colUser, colHost, colDB, colTime, colCommand, colInfo, colCount };

constexpr int C_MIN_LIST_HEIGHT = 30;

}  // namespace

TSessionFlavour SessionFlavourOf(IConnectionWindow* Owner)
{
    TSessionFlavour flavour;
    if (auto* owner = dynamic_cast<TfrmObject*>(Owner)) {
        flavour.TiDB = owner->IsTiDB();
        flavour.Aurora = owner->IsAurora();
        flavour.RDS = owner->IsRDS();
    } else if (Owner) {
        flavour.TiDB = Owner->IsTiDB();
    }
    return flavour;
}

bool AskAndKillSession(IConnectionWindow* Owner, const QString& ProcessID, const QString& Question, bool QueryOnly)
{
    if (!Owner)
        return false;
    // The window's own session is a row like any other, but ending it ends this connection's
    // work: the question says so before anything is sent.
    QString question = Question;
    const qulonglong own = Owner->dbsMain().threadId();
    const bool ownSession = own != 0 && ProcessID.trimmed().toULongLong() == own;
    if (ownSession)
        question = QStringLiteral("プロセスID %1 は、このプログラム自身のセッション（この接続ウィンドウの接続）です。").arg(own)
                   + (QueryOnly ? QString()
                                : QStringLiteral("\n切断すると、この接続で COMMIT していない変更があれば失われ、"
                                                 "作業を続けるにはもう一度ログオンが必要になります。"))
                   + QStringLiteral("\n") + Question;
    // Ending the program's own session is the destructive answer: Enter alone must not give it.
    if (MsgBox(question, MB_YESNO | MB_ICONQUESTION | (ownSession ? MB_DEFBUTTON2 : 0)) != IDYES)
        return false;
    const QString sql = SessionKillSQL(ProcessID, SessionFlavourOf(Owner), QueryOnly);
    if (sql.isEmpty()) {
        MsgBox(QStringLiteral("プロセスIDが数値ではないため、何も送信しませんでした。"), MB_ICONERROR | MB_OK);
        return false;
    }
    try {
        Owner->ExecuteSQL(sql);
    } catch (const std::exception& e) {
        ShowException(e);
        return false;
    }
    return true;
}

void AddSessionFilterButtons(TvlListWindow* Form, QToolBar* Bar, QToolButton*& User, QToolButton*& BG)
{
    const auto add = [Form, Bar](const char* Name, const QString& Hint, bool Down, int Image) {
        auto* button = Named(new QToolButton(Bar), Name);
        button->setCheckable(true);
        button->setChecked(Down);
        button->setToolTip(Hint);
        button->setText(Hint);
        button->setIcon(ImageIcon(Image));
        Bar->addWidget(button);
        return button;
    };
    User = add("btnUser", QStringLiteral("ユーザーセッションを表示"), true, 4);
    BG = add("btnBG", QStringLiteral("バックグラウンドセッションを表示"), false, 106);
    for (QToolButton* clicked : {User, BG}) {
        QObject::connect(clicked, &QToolButton::clicked, Form, [Form, clicked, user = User, bg = BG] {
            if (!user->isChecked() && !bg->isChecked())
                clicked->setChecked(true);
            CatchAndShow([Form] { Form->Reload(Form); });
        });
    }
}

void TfrmSession::Register()
{
    G_OpenSessionWindow = [](IConnectionWindow* Owner) { ShowWindow(Owner); };
}

TfrmSession* TfrmSession::ShowWindow(IConnectionWindow* AOwner)
{
    return ShowListWindow<TfrmSession>(AOwner);
}

TfrmSession::TfrmSession(IConnectionWindow* AOwner)
    : TvlListWindow(AOwner, staticMetaObject, QStringLiteral("セッション情報 - "), 6, QStringLiteral("SESSION"))
{
    setObjectName(QStringLiteral("frmSession"));
    BuildUi();
    SetHelpContext(this, 40900);
    StartUp();
    SetWindowMenu(mnuSession);
}

TfrmSession::~TfrmSession() = default;

void TfrmSession::BuildUi()
{
    VL_ACTION(this, actKill, QStringLiteral("切断(&D)"), QString(), 42);
    VL_ACTION(this, actSQLCancel, QStringLiteral("SQLのキャンセル(&C)"), QString(), 17);
    VL_ACTION(this, actRefresh, QStringLiteral("最新(&R)"));
    VL_ACTION(this, actExit, QStringLiteral("終了(&X)"), QString(), 43);
    VL_ACTION(this, actExcelSList, QStringLiteral("Excel出力(&E)"), QStringLiteral("Excel出力"), 45);
    VL_ACTION(this, actClipboardSList, QStringLiteral("クリップボード出力(&C)"), QStringLiteral("クリップボード出力"), 22);
    connect(actKill, &QAction::triggered, this, [this] { CatchAndShow([this] { actKillExecute(); }); });
    connect(actSQLCancel, &QAction::triggered, this, [this] { CatchAndShow([this] { actSQLCancelExecute(); }); });
    connect(actRefresh, &QAction::triggered, this, [this] { CatchAndShow([this] { Reload(this); }); });
    connect(actExit, &QAction::triggered, this, [this] { FrameWidget()->close(); });
    connect(actExcelSList, &QAction::triggered, this,
            [this] { CatchAndShow([this] { OutputExcel(QStringLiteral("SESSION_LIST_"), ListTableOf(lstSession, false)); }); });
    connect(actClipboardSList, &QAction::triggered, this,
            [this] { CatchAndShow([this] { OutputClipboard(ListTableOf(lstSession, false)); }); });

    QVBoxLayout* root = BuildCommandBar(tolCmd, {actKill, actRefresh, actExit});
    tolCmd->addSeparator();
    AddSessionFilterButtons(this, tolCmd, btnUser, btnBG);
    WidenToolButtons(tolCmd);
    for (QToolButton* b : {btnUser, btnBG})
        b->setMinimumWidth(0);

    VL_NAMED(splMain, new QSplitter(Qt::Vertical, this));
    splMain->setChildrenCollapsible(false);
    QWidget* upper = BuildSideBarList(splMain, {actExcelSList, actClipboardSList}, tolList, lstSession, "lstSession");
    upper->setMinimumHeight(C_MIN_LIST_HEIGHT);
    lstSession->setHeaderLabels({QStringLiteral("ﾌﾟﾛｾｽID"), QStringLiteral("状態"), QStringLiteral("ユーザー"),
                                 QStringLiteral("ホスト"), QStringLiteral("データベース"), QStringLiteral("秒数"),
                                 QStringLiteral("実行コマンド"), QStringLiteral("クエリ")});
    const int widths[colCount] = {160, 70, 90, 90, 100, 80, 120, 200};
    for (int c = 0; c < colCount; ++c)
        lstSession->setColumnWidth(c, widths[c]);
    lstSession->setMinimumHeight(C_MIN_LIST_HEIGHT);
    lstSession->installEventFilter(this);
    VL_NAMED(txtQuery, new TvlMemo(splMain));
    txtQuery->setReadOnly(true);
    splMain->setStretchFactor(0, 1);
    splMain->setStretchFactor(1, 1);
    root->addWidget(splMain, 1);

    VL_NAMED(mnuSession, new QMenu(QStringLiteral("セッション情報(&O)"), this));
    mnuSession->addActions({actKill, actSQLCancel});
    VL_NAMED(popSession, new QMenu(this));
    popSession->addActions({actKill, actSQLCancel});
    lstSession->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstSession, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        UpdateActions();
        popSession->popup(lstSession->viewport()->mapToGlobal(Pos));
    });
    connect(lstSession, &QTreeWidget::itemSelectionChanged, this, [this] {
        lstSessionSelectItem();
        UpdateActions();
    });
    UpdateActions();
}

QString TfrmSession::SessionSQL() const
{
    return SessionListSQL(btnUser->isChecked(), btnBG->isChecked());
}

QString TfrmSession::KillSQL(bool QueryOnly) const
{
    const QList<QTreeWidgetItem*> selected = lstSession->selectedItems();
    if (selected.isEmpty())
        return QString();
    return SessionKillSQL(selected.first()->text(colID), SessionFlavourOf(OwnerForm()), QueryOnly);
}

void TfrmSession::Reload(QObject*)
{
    ShowCaptions();
    const QList<QTreeWidgetItem*> selected = lstSession->selectedItems();
    const QString remembered = selected.isEmpty() ? QString() : selected.first()->text(colID);
    {
        const QSignalBlocker block(lstSession);
        txtQuery->setText(QString());
        try {
            TFill fill{SessionSQL(), false, QString(), {QStringLiteral("SELECT command denied to user")}, {}};
            // Other sessions' statements as they typed them: a password in one is masked before
            // the list, the statement box or an output shows it.
            fill.Values = [](QStringList& Row) {
                if (Row.size() > colInfo)
                    Row[colInfo] = MaskSQLPasswords(Row[colInfo]);
            };
            FillList(lstSession, fill);
        } catch (...) {
            MarkOwnSession();
            UpdateActions();
            throw;
        }
        MarkOwnSession();
        if (!remembered.isEmpty()) {
            for (int i = 0, n = lstSession->topLevelItemCount(); i < n; ++i) {
                QTreeWidgetItem* item = lstSession->topLevelItem(i);
                if (item->text(colID) == remembered) {
                    lstSession->setCurrentItem(item);
                    item->setSelected(true);
                    lstSession->scrollToItem(item);
                    break;
                }
            }
        }
    }
    lstSessionSelectItem();
    UpdateActions();
}

void TfrmSession::MarkOwnSession()
{
    IConnectionWindow* owner = OwnerForm();
    const qulonglong own = owner ? owner->dbsMain().threadId() : 0;
    for (int i = 0, n = lstSession->topLevelItemCount(); i < n; ++i) {
        QTreeWidgetItem* item = lstSession->topLevelItem(i);
        if (own != 0 && item->text(colID).trimmed().toULongLong() == own)
            for (int c = 0; c < colCount; ++c)
                item->setForeground(c, QColor(Qt::blue));
    }
}

void TfrmSession::UpdateActions()
{
    const QList<QTreeWidgetItem*> selected = lstSession->selectedItems();
    actKill->setEnabled(!selected.isEmpty());
    actSQLCancel->setEnabled(!selected.isEmpty() && !selected.first()->text(colInfo).isEmpty());
    const bool rows = lstSession->topLevelItemCount() > 0;
    actExcelSList->setEnabled(rows);
    actClipboardSList->setEnabled(rows);
}

void TfrmSession::lstSessionSelectItem()
{
    const QList<QTreeWidgetItem*> selected = lstSession->selectedItems();
    txtQuery->setText(selected.isEmpty() ? QString() : selected.first()->text(colInfo));
}

bool TfrmSession::SendKill(const QString& Question, bool QueryOnly)
{
    const QList<QTreeWidgetItem*> selected = lstSession->selectedItems();
    return !selected.isEmpty() && AskAndKillSession(OwnerForm(), selected.first()->text(colID), Question, QueryOnly);
}

void TfrmSession::actKillExecute()
{
    if (SendKill(QStringLiteral("指定したセッションを切断しますか？"), false))
        Reload(this);
}

void TfrmSession::actSQLCancelExecute()
{
    if (!SendKill(QStringLiteral("指定したセッションの実行中SQLをキャンセルしますか？"), true))
        return;
    MsgBox(QStringLiteral("処理が終了しました。"), MB_ICONINFORMATION);
    Reload(this);
}

bool TfrmSession::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == lstSession && Event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
        CatchAndShow([this] { actKillExecute(); });
        return true;
    }
    return TvlListWindow::eventFilter(Watched, Event);
}

void TfrmSession::RestoreExtras(TvlRegistry& Reg)
{
    const int whole = splMain->height() > 0 ? splMain->height() : height();
    const int list = std::max(C_MIN_LIST_HEIGHT, Reg.GetInteger(QStringLiteral("ListHeight"), height() / 2));
    splMain->setSizes({list, std::max(0, whole - list)});
}

void TfrmSession::SaveExtras(TvlRegistry& Reg)
{
    Reg.WriteInteger(QStringLiteral("ListHeight"), splMain->sizes().value(0));
}
