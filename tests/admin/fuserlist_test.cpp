// The account list against the sandbox (MariaDB's catalog form), opened from the main window and
// the connection window and driven by keys and clicks: the rows with host, lock state, expiry and
// the logged-in account's picture; the filter; expire, lock, unlock and drop; the scripts of one
// user name at two hosts; opening the selected accounts in their editors.
#include "connections/fobjectfixture.h"
#include "connections/logonsupport.h"
#include "datatools/privateserver.h"

#include "admin/fuser.h"
#include "admin/fuserlist.h"
#include "core/imagelist.h"
#include "core/vloption.h"
#include "core/vlstrutil.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vllistview.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using testsupport::Control;

namespace {

QImage Picture(const QIcon& Icon)
{
    return Icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

class UserListTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        // As the program does at start, before the main window is made: its commands follow.
        TfrmUserList::Register();
        TfrmUser::Register();
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
        m_owner = OpenWindow();
        ASSERT_NE(m_owner, nullptr);
        m_prefix = QStringLiteral("vlm_ul_%1_").arg(QCoreApplication::applicationPid());
    }

    // A scratch account named m_prefix + Name at Host.
    logontest::ScratchAccount& Account(const QString& Name, const QString& Host)
    {
        m_accounts.push_back(std::make_unique<logontest::ScratchAccount>(QStringLiteral("pw-70"), Host, m_prefix + Name));
        EXPECT_TRUE(m_accounts.back()->Ok()) << m_accounts.back()->Error().toStdString();
        return *m_accounts.back();
    }

    // The main window's "ユーザー情報(&U)".
    TfrmUserList* OpenFromMenu()
    {
        QAction* action = Control<QAction>(m_main.get(), "actAdminUser");
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        return m_main->findChild<TfrmUserList*>();
    }

    static TvlListView* List(TfrmUserList* W) { return Control<TvlListView>(W, "lstObject"); }

    static QTreeWidgetItem* Row(TfrmUserList* W, const QString& User, const QString& Host)
    {
        TvlListView* list = List(W);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == User && list->topLevelItem(i)->text(1) == Host)
                return list->topLevelItem(i);
        return nullptr;
    }

    // Clicks the account's row (with Keys held); fails when the list does not show it.
    void Select(TfrmUserList* W, const QString& User, const QString& Host, Qt::KeyboardModifiers Keys = {})
    {
        QTreeWidgetItem* row = Row(W, User, Host);
        ASSERT_NE(row, nullptr) << User.toStdString() << "@" << Host.toStdString();
        TvlListView* list = List(W);
        list->scrollToItem(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Keys, list->visualItemRect(row).center());
        ASSERT_TRUE(row->isSelected());
    }

    // Chooses Action of the window's menu as a user does after a right click on the list.
    static void Choose(TfrmUserList* W, const char* Action)
    {
        QAction* action = Control<QAction>(W, Action);
        ASSERT_TRUE(action->isEnabled()) << Action;
        action->trigger();
    }

    QString ShowCreate(const logontest::ScratchAccount& A)
    {
        return AdminValue(QStringLiteral("show create user %1@%2").arg(Quoted(A.User()), Quoted(A.Host())));
    }

    TfrmObject* m_owner = nullptr;
    QString m_prefix;
    std::vector<std::unique_ptr<logontest::ScratchAccount>> m_accounts;
};

}  // namespace

TEST_F(UserListTest, Issue70_RowsShowHostStateExpiryAndTheLoggedInAccount)
{
    VLM_REQUIRE_SERVER();
    const logontest::ScratchAccount& plain = Account(QStringLiteral("plain"), QStringLiteral("%"));
    const logontest::ScratchAccount& locked = Account(QStringLiteral("locked"), QStringLiteral("localhost"));
    const logontest::ScratchAccount& aging = Account(QStringLiteral("aging"), QStringLiteral("10.0.0.%"));
    Admin(QStringLiteral("alter user %1@%2 account lock").arg(Quoted(locked.User()), Quoted(locked.Host())));
    Admin(QStringLiteral("alter user %1@%2 password expire interval 30 day").arg(Quoted(aging.User()), Quoted(aging.Host())));
    const QString inThirtyDays = AdminValue(QStringLiteral("select current_date + interval 30 day"));

    TfrmUserList* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("ユーザー情報 - ") + m_owner->DisplayName());
    TvlListView* list = List(w);
    // The sandbox reads as 5.7: no comment column.
    EXPECT_EQ(list->columnCount(), 4);
    EXPECT_EQ(list->headerItem()->text(3), QStringLiteral("パスワード有効期限"));

    QTreeWidgetItem* row = Row(w, plain.User(), QStringLiteral("%"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(2), QStringLiteral("OPEN"));
    EXPECT_EQ(row->text(3), QString());
    EXPECT_EQ(Picture(row->icon(0)), Picture(ImageIcon(3)));
    row = Row(w, locked.User(), QStringLiteral("localhost"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(2), QStringLiteral("LOCKED"));
    ASSERT_FALSE(ImageIcon(124).isNull());
    EXPECT_EQ(Picture(row->icon(0)), Picture(ImageIcon(124)));
    EXPECT_NE(Picture(ImageIcon(124)), Picture(ImageIcon(3)));
    row = Row(w, aging.User(), QStringLiteral("10.0.0.%"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->text(2), QStringLiteral("OPEN"));
    // In the program's date format.
    EXPECT_TRUE(row->text(3).startsWith(QString(inThirtyDays).replace(u'-', u'/'))) << row->text(3).toStdString();

    // Logged in through the socket, the window is root@localhost, not root@127.0.0.1.
    ASSERT_NE(Row(w, QStringLiteral("root"), QStringLiteral("localhost")), nullptr);
    EXPECT_EQ(Picture(Row(w, QStringLiteral("root"), QStringLiteral("localhost"))->icon(0)), Picture(ImageIcon(4)));
    ASSERT_NE(Row(w, QStringLiteral("root"), QStringLiteral("127.0.0.1")), nullptr);
    EXPECT_EQ(Picture(Row(w, QStringLiteral("root"), QStringLiteral("127.0.0.1"))->icon(0)), Picture(ImageIcon(3)));

    // The filter keeps the user names that hold its text, letter case aside.
    auto* find = Control<QLineEdit>(w, "txtFind");
    find->setFocus();
    QTest::keyClicks(find, m_prefix.toUpper() + QStringLiteral("LOCK"));
    QTest::keyClick(find, Qt::Key_Return);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), locked.User());
}

// The expiry column says what SHOW CREATE USER says: NEVER for PASSWORD EXPIRE NEVER, a date for
// an interval, and for the server's default the date that the default lifetime gives (none while
// that is 0). Each server computes the date it expects from its own record of the account. The
// servers are as they are: the sandbox (default lifetime 0 as installed) and a private server
// started with the other kind of default, a lifetime so long (100 years) that nothing expires.
TEST_F(UserListTest, Issue137_ExpiryAsShowCreateUserSaysIt)
{
    VLM_REQUIRE_SERVER();
    const int sandboxLifetime = AdminValue(QStringLiteral("select @@global.default_password_lifetime")).toInt();
    const int otherLifetime = sandboxLifetime == 0 ? 36500 : 0;
    const TPrivateServer other(false, {QStringLiteral("--default-password-lifetime=%1").arg(otherLifetime)});
    if (other.Missing())
        GTEST_SKIP() << other.Error().toStdString();
    ASSERT_EQ(other.Error(), QString());
    db::Connection otherAdmin;
    db::ConnectParams p;
    p.host = QStringLiteral("127.0.0.1");
    p.port = other.Port();
    p.user = TPrivateServer::User();
    p.password = TPrivateServer::Password();
    otherAdmin.open(p);
    // The private server's connection window ends before the server does.
    const auto closeWindows = qScopeGuard([this] { CloseConnectionWindows(); });
    const auto otherValue = [&](const QString& SQL) {
        auto ds = otherAdmin.openDataSet(SQL);
        return ds->isEmpty() ? QString() : ds->value(0, 0).toString();
    };

    struct Server {
        const char* name;
        std::function<void(const QString&)> exec;
        std::function<QString(const QString&)> value;
        std::function<TfrmObject*()> owner;
        int lifetime;
        std::vector<std::pair<QString, QString>> accounts;  // never, days, default
    };
    std::vector<Server> servers;
    servers.push_back({"sandbox", [this](const QString& SQL) { Admin(SQL); }, [this](const QString& SQL) { return AdminValue(SQL); },
                       [this] { return m_owner; },
                       sandboxLifetime, {}});
    for (const char* name : {"never", "days", "default"})
        servers.back().accounts.emplace_back(Account(QString::fromLatin1(name), QStringLiteral("%")).User(), QStringLiteral("%"));
    servers.push_back({"private server", [&](const QString& SQL) { otherAdmin.execute(SQL); }, otherValue,
                       [&] {
                           return TfrmObject::Create(m_main.get(), TPrivateServer::User(), TPrivateServer::Password(),
                                                     QStringLiteral("127.0.0.1"), other.Port(), TPrivateServer::Database(),
                                                     QStringLiteral("utf8mb4"), 0x00C0FFC0, {});
                       },
                       otherLifetime, {}});
    for (const char* name : {"never", "days", "default"}) {
        const QString user = m_prefix + QString::fromLatin1(name);
        otherAdmin.execute(QStringLiteral("create user %1@'%' identified by 'pw-70'").arg(Quoted(user)));
        servers.back().accounts.emplace_back(user, QStringLiteral("%"));
    }
    ASSERT_EQ(otherValue(QStringLiteral("select @@global.default_password_lifetime")).toInt(), otherLifetime);

    for (Server& server : servers) {
        SCOPED_TRACE(server.name);
        const auto account = [](const std::pair<QString, QString>& A) { return Quoted(A.first) + u'@' + Quoted(A.second); };
        const std::pair<QString, QString>& never = server.accounts[0];
        const std::pair<QString, QString>& plain = server.accounts[2];
        server.exec(QStringLiteral("alter user %1 password expire never").arg(account(never)));
        server.exec(QStringLiteral("alter user %1 password expire interval 30 day").arg(account(server.accounts[1])));
        // The window of this server's connection, opened from the main window's menu.
        TfrmObject* owner = server.owner();
        ASSERT_NE(owner, nullptr);
        Control<QAction>(m_main.get(), "actAdminUser")->trigger();
        TfrmUserList* w = nullptr;
        for (TfrmUserList* candidate : m_main->findChildren<TfrmUserList*>())
            if (candidate->windowTitle() == QStringLiteral("ユーザー情報 - ") + owner->DisplayName())
                w = candidate;
        ASSERT_NE(w, nullptr);
        for (const std::pair<QString, QString>& a : server.accounts) {
            SCOPED_TRACE(a.first.toStdString());
            QTreeWidgetItem* row = Row(w, a.first, a.second);
            ASSERT_NE(row, nullptr);
            const QString create = server.value(QStringLiteral("show create user ") + account(a));
            const QString expected = server.value(
                QStringLiteral("select date_format(from_unixtime(json_value(Priv, '$.password_last_changed')) + interval "
                               "if(json_value(Priv, '$.password_lifetime') is null or json_value(Priv, '$.password_lifetime') = -1, "
                               "@@global.default_password_lifetime, json_value(Priv, '$.password_lifetime')) day, '%Y/%m/%d') "
                               "from mysql.global_priv where User = '%1' and Host = '%2'")
                    .arg(a.first, a.second));
            if (create.contains(QStringLiteral("PASSWORD EXPIRE NEVER")))
                EXPECT_EQ(row->text(3), QStringLiteral("NEVER")) << create.toStdString();
            else if (create.contains(QStringLiteral("PASSWORD EXPIRE INTERVAL")) || server.lifetime > 0)
                EXPECT_EQ(row->text(3).left(10), expected) << row->text(3).toStdString() << " / " << create.toStdString();
            else
                EXPECT_EQ(row->text(3), QString()) << create.toStdString();
        }
        EXPECT_EQ(Row(w, never.first, never.second)->text(3), QStringLiteral("NEVER"));
        EXPECT_FALSE(Row(w, plain.first, plain.second)->text(3).isEmpty() ^ (server.lifetime == 0));
    }
}

// A password expired by PASSWORD EXPIRE (also after PASSWORD EXPIRE NEVER) or whose lifetime has
// run out shows as expired, in the state and the expiry; the judge is the server itself, which
// lets such an account do nothing before it sets a new password.
TEST_F(UserListTest, Issue149_ExpiredPasswordsShowAsExpired)
{
    VLM_REQUIRE_SERVER();
    const QString host = QStringLiteral("127.0.0.1");
    const logontest::ScratchAccount& expired = Account(QStringLiteral("expired"), host);
    const logontest::ScratchAccount& never = Account(QStringLiteral("never"), host);
    const logontest::ScratchAccount& lapsed = Account(QStringLiteral("lapsed"), host);
    const logontest::ScratchAccount& open = Account(QStringLiteral("open"), host);
    const auto account = [](const logontest::ScratchAccount& A) { return QStringLiteral("%1@%2").arg(Quoted(A.User()), Quoted(A.Host())); };
    Admin(QStringLiteral("alter user %1 password expire").arg(account(expired)));
    Admin(QStringLiteral("alter user %1 password expire never").arg(account(never)));
    Admin(QStringLiteral("alter user %1 password expire").arg(account(never)));
    Admin(QStringLiteral("alter user %1 password expire interval 2 day").arg(account(lapsed)));
    // Its password set long ago, as on a server of years past.
    Admin(QStringLiteral("update mysql.global_priv set Priv = json_set(Priv, '$.password_last_changed', 1000000000) "
                         "where User = '%1' and Host = '%2'")
              .arg(lapsed.User(), host));
    Admin(QStringLiteral("flush privileges"));
    TfrmUserList* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    for (const logontest::ScratchAccount* a : {&expired, &never, &lapsed, &open}) {
        SCOPED_TRACE(a->User().toStdString());
        QString refusal;
        try {
            logontest::QueryOne(host, testsupport::sandbox().port, a->User(), a->Password(), QStringLiteral("select 1"));
        } catch (const std::exception& e) {
            refusal = QString::fromUtf8(e.what());
        }
        // 1820: the session may do nothing but set a new password.
        const bool serverSaysExpired = refusal.contains(QStringLiteral("You must SET PASSWORD"));
        EXPECT_TRUE(refusal.isEmpty() || serverSaysExpired) << refusal.toStdString();
        EXPECT_EQ(serverSaysExpired, a != &open);
        QTreeWidgetItem* row = Row(w, a->User(), a->Host());
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->text(2), serverSaysExpired ? QStringLiteral("EXPIRED") : QStringLiteral("OPEN"));
        if (serverSaysExpired)
            EXPECT_EQ(row->text(3), QStringLiteral("EXPIRED"));
    }
    // A lock is told first, the expiry beside it.
    Admin(QStringLiteral("alter user %1 account lock").arg(account(expired)));
    Choose(w, "actRefresh");
    EXPECT_EQ(Row(w, expired.User(), host)->text(2), QStringLiteral("LOCKED"));
    EXPECT_EQ(Row(w, expired.User(), host)->text(3), QStringLiteral("EXPIRED"));
}

TEST_F(UserListTest, Issue70_LockUnlockExpireAndDropRunFromTheList)
{
    VLM_REQUIRE_SERVER();
    const logontest::ScratchAccount& one = Account(QStringLiteral("one"), QStringLiteral("%"));
    // A name that holds a quote, a backtick and an at sign is written as a name all the same.
    const logontest::ScratchAccount& two = Account(QStringLiteral("t'w`o@x"), QStringLiteral("localhost"));
    TfrmUserList* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(Control<QAction>(w, "actLock")->isEnabled());

    Select(w, one.User(), one.Host());
    Select(w, two.User(), two.Host(), Qt::ControlModifier);
    {
        testsupport::DialogAnswers answers({QStringLiteral("Yes")});
        Choose(w, "actLock");
        EXPECT_EQ(answers.Texts, QStringList{QStringLiteral("ユーザーアカウントをロックしますか？")});
    }
    EXPECT_TRUE(ShowCreate(one).contains(QLatin1String("ACCOUNT LOCK"))) << ShowCreate(one).toStdString();
    EXPECT_TRUE(ShowCreate(two).contains(QLatin1String("ACCOUNT LOCK"))) << ShowCreate(two).toStdString();
    // Reloaded: the new state, and no row left selected.
    EXPECT_EQ(Row(w, one.User(), one.Host())->text(2), QStringLiteral("LOCKED"));
    EXPECT_EQ(Row(w, two.User(), two.Host())->text(2), QStringLiteral("LOCKED"));
    EXPECT_TRUE(List(w)->selectedItems().isEmpty());

    Select(w, two.User(), two.Host());
    {
        testsupport::DialogAnswers answers({QStringLiteral("Yes")});
        Choose(w, "actUnlock");
        EXPECT_EQ(answers.Texts, QStringList{QStringLiteral("ユーザーアカウントのロックを解除しますか？")});
    }
    EXPECT_FALSE(ShowCreate(two).contains(QLatin1String("ACCOUNT LOCK"))) << ShowCreate(two).toStdString();
    EXPECT_EQ(Row(w, two.User(), two.Host())->text(2), QStringLiteral("OPEN"));
    EXPECT_EQ(Picture(Row(w, two.User(), two.Host())->icon(0)), Picture(ImageIcon(3)));

    // No is the answer that changes nothing.
    Select(w, one.User(), one.Host());
    {
        testsupport::DialogAnswers answers({QStringLiteral("No")});
        Choose(w, "actExpire");
        EXPECT_EQ(answers.Texts, QStringList{QStringLiteral("パスワードを期限切れにしますか？")});
    }
    EXPECT_FALSE(ShowCreate(one).contains(QLatin1String("PASSWORD EXPIRE"))) << ShowCreate(one).toStdString();
    Select(w, one.User(), one.Host());
    {
        testsupport::DialogAnswers answers({QStringLiteral("Yes")});
        Choose(w, "actExpire");
    }
    EXPECT_TRUE(ShowCreate(one).contains(QLatin1String("PASSWORD EXPIRE"))) << ShowCreate(one).toStdString();

    // The Delete key drops the selected account; the list loses its row.
    Select(w, two.User(), two.Host());
    {
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        QTest::keyClick(List(w), Qt::Key_Delete);
        ASSERT_EQ(answers.Texts.size(), 2);
        EXPECT_TRUE(answers.Texts[0].contains(QStringLiteral("オブジェクトを削除しますか？"))) << answers.Texts[0].toStdString();
        EXPECT_EQ(answers.Texts[1], QStringLiteral("オブジェクトが削除されました。"));
    }
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from mysql.user where Host = 'localhost' and User like '%1%'")
                             .arg(m_prefix)),
              QStringLiteral("0"));
    EXPECT_EQ(Row(w, two.User(), two.Host()), nullptr);
    EXPECT_NE(Row(w, one.User(), one.Host()), nullptr);
}

TEST_F(UserListTest, Issue70_ScriptsOfOneUserAtTwoHostsLandInTwoFiles)
{
    VLM_REQUIRE_SERVER();
    const logontest::ScratchAccount& any = Account(QStringLiteral("app"), QStringLiteral("%"));
    const logontest::ScratchAccount& local = Account(QStringLiteral("app"), QStringLiteral("localhost"));
    Admin(QStringLiteral("grant process on *.* to %1@'localhost' with grant option").arg(Quoted(local.User())));
    QTemporaryDir out;
    G_ScriptOption = TScriptOption();
    G_ScriptOption.Path = out.path() + QStringLiteral("/");
    TfrmUserList* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    Select(w, any.User(), any.Host());
    Select(w, local.User(), local.Host(), Qt::ControlModifier);
    QStringList boxes;
    {
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (Dialog->objectName() == QLatin1String("frmScriptOption")) {
                testsupport::ClickButton(Dialog, QStringLiteral("btnOk"));
                return;
            }
            boxes << testsupport::MessageText(Dialog);
            testsupport::ClickButton(Dialog, QStringLiteral("OK"));
        });
        Choose(w, "actScript");
    }
    EXPECT_EQ(boxes, QStringList{QStringLiteral("スクリプトが出力されました。")});
    const auto read = [&](const QString& Name) {
        QFile f(out.path() + u'/' + Name + QStringLiteral(".SQL"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const QString anyText = read(any.User() + QStringLiteral("@%"));
    const QString localText = read(local.User() + QStringLiteral("@localhost"));
    const QString user = QuoteIdentifierIfNeeded(any.User());
    EXPECT_TRUE(anyText.contains(QStringLiteral("create user %1@`%`").arg(user))) << anyText.toStdString();
    const QString localhost = QuoteIdentifierIfNeeded(QStringLiteral("localhost"));
    EXPECT_TRUE(localText.contains(QStringLiteral("create user %1@%2").arg(user, localhost))) << localText.toStdString();
    // Each account's script carries its own grants, as the server lists them.
    EXPECT_TRUE(localText.contains(QStringLiteral("GRANT SELECT, PROCESS ON *.* TO `%1`@`localhost` WITH GRANT OPTION")
                                       .arg(local.User())))
        << localText.toStdString();
    EXPECT_FALSE(anyText.contains(QLatin1String("PROCESS"))) << anyText.toStdString();
    EXPECT_TRUE(anyText.contains(QStringLiteral("GRANT SELECT ON *.* TO `%1`@`%`").arg(any.User()))) << anyText.toStdString();
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 2);
}

TEST_F(UserListTest, Issue70_EnterOpensAnEditorPerSelectedAccount)
{
    VLM_REQUIRE_SERVER();
    const logontest::ScratchAccount& any = Account(QStringLiteral("app"), QStringLiteral("%"));
    const logontest::ScratchAccount& local = Account(QStringLiteral("app"), QStringLiteral("localhost"));
    const logontest::ScratchAccount& other = Account(QStringLiteral("other"), QStringLiteral("%"));
    TfrmUserList* w = OpenFromMenu();
    ASSERT_NE(w, nullptr);
    Select(w, any.User(), any.Host());
    Select(w, local.User(), local.Host(), Qt::ControlModifier);
    Select(w, other.User(), other.Host(), Qt::ControlModifier);
    QTest::keyClick(List(w), Qt::Key_Return);
    QStringList opened;
    for (TvlForm* f : TvlForm::OpenForms())
        if (auto* u = qobject_cast<TfrmUser*>(f))
            opened << Control<QLineEdit>(u, "txtName")->text() + u'@' + Control<QLineEdit>(u, "txtHost")->text();
    opened.sort();
    // One user name at two hosts: two accounts, two editors.
    EXPECT_EQ(opened, QStringList({any.User() + QStringLiteral("@%"), local.User() + QStringLiteral("@localhost"),
                                   other.User() + QStringLiteral("@%")}));
    EXPECT_TRUE(List(w)->selectedItems().isEmpty());

    // Opening them again stops at the first: its editor comes forward, nothing new opens.
    Select(w, any.User(), any.Host());
    Select(w, other.User(), other.Host(), Qt::ControlModifier);
    QTest::keyClick(List(w), Qt::Key_Return);
    int editors = 0;
    for (TvlForm* f : TvlForm::OpenForms())
        editors += qobject_cast<TfrmUser*>(f) != nullptr;
    EXPECT_EQ(editors, 3);
    EXPECT_EQ(List(w)->selectedItems().size(), 2);
}
