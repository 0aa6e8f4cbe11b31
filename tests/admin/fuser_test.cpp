// The account editor against the sandbox, driven by keys and clicks: accounts read into the
// controls through MariaDB's catalog form, CREATE, ALTER and DROP USER that the server runs, a
// plugin change refused without a password, a source-page compile whose typo leaves the account
// and its grants as they were, and passwords that show as '***' and reach no file.
#include "connections/fobjectfixture.h"
#include "connections/logonsupport.h"

#include "admin/fuser.h"
#include "connections/fddlexec.h"
#include "core/vlconst.h"
#include "core/vlstrutil.h"
#include "editors/common/catalogrows.h"
#include "mainwin/fmain.h"
#include "sqlexec/fmemoframe.h"
#include "support/control.h"
#include "support/definitionwatch.h"
#include "support/modalanswer.h"
#include "support/typing.h"
#include "ui/vlchklst.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <iostream>
#include <QListWidget>
#include <QMenu>
#include <QApplication>
#include <QBuffer>
#include <QScopeGuard>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using testsupport::Control;

namespace {

class UserEditorTest : public ObjectWindowTest {
protected:
    // The account's script as script output writes it (UTF-16, the default encoding).
    QString AccountScript(const QString& Account)
    {
        QBuffer memory;
        memory.open(QIODevice::WriteOnly);
        m_owner->OutputScript(otUserAccount, QString(), Account, memory, QString(), QString(), QString());
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(memory.data().constData()),
                                  memory.data().size() / 2);
    }

    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        TfrmUser::Register();
        G_Option.ShowDDL = false;
        G_Option.CloseDDL = false;
        m_owner = OpenWindow();
        // The execution window is read and closed as a user would: 終了 after a run, 中止 (and
        // Yes to "処理を中断しますか？") after a stop.
        m_closer.start([this](TfrmDDLExec* w, QPushButton* cancel, bool done) {
            m_logs << Control<TvlMemo>(w, "txtLog")->text();
            if (!done) {
                // A watch of the account goes on while the failure stands open.
                if (m_watch)
                    m_watch->WaitTurns(40);
                testsupport::AnswerWith(QStringLiteral("Yes"));
            }
            cancel->click();
        });
    }

    void TearDown() override
    {
        m_closer.stop();
        for (const QString& account : m_made)
            Admin(QStringLiteral("drop user if exists ") + account);
        // DROP USER passes over a role without a word.
        for (const QString& role : m_roles)
            Admin(QStringLiteral("drop role if exists ") + role);
        ObjectWindowTest::TearDown();
    }

    static void Trigger(QWidget* Window, const char* Action)
    {
        auto* action = Window->findChild<QAction*>(QLatin1String(Action));
        ASSERT_NE(action, nullptr) << Action;
        ASSERT_TRUE(action->isEnabled()) << Action;
        QWidget* button = Control<QToolBar>(Window, "tolCmd")->widgetForAction(action);
        ASSERT_NE(button, nullptr) << Action;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    static void Type(QWidget* Window, const char* Name, const QString& Text) { testsupport::TypeInto(Window, Name, Text); }

    // A new account window with Name, Host and a password typed, compiled with Answer given to
    // the first question and OK to any after it: the window and the texts asked.
    std::pair<TfrmUser*, QStringList> CompileNew(const QString& Name, const QString& Host, const char* Answer)
    {
        TfrmUser* w = TfrmUser::Create(*m_owner, QString(), omDefine);
        if (!w)
            return {nullptr, {}};
        Type(w, "txtName", Name);
        Type(w, "txtHost", Host);
        Type(w, "txtPassword1", QStringLiteral("Pw-147"));
        Type(w, "txtPassword2", QStringLiteral("Pw-147"));
        QStringList asked;
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            asked << testsupport::MessageText(Dialog);
            testsupport::ClickButton(Dialog, asked.size() == 1 ? QString::fromLatin1(Answer) : QStringLiteral("OK"));
        });
        Trigger(w, "actCompile");
        return {w, asked};
    }

    static void Choose(QWidget* Window, const char* Name, const QString& Item)
    {
        auto* combo = Control<QComboBox>(Window, Name);
        const int index = combo->findText(Item);
        ASSERT_GE(index, 0) << Name << " " << Item.toStdString();
        combo->setFocus();
        // A drop-down list steps through its items with the arrow keys.
        for (int step = 0; step < 10 && combo->currentIndex() != index; ++step)
            QTest::keyClick(combo, combo->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(combo->currentIndex(), index) << Name;
    }

    static void Click(QWidget* Window, const char* Name)
    {
        QTest::mouseClick(Control<QCheckBox>(Window, Name), Qt::LeftButton, {}, QPoint(4, 4));
    }

    QString ShowCreate(const QString& Account) { return AdminValue(QStringLiteral("show create user ") + Account); }

    // Compiles the window's source page, Yes to the question before it; the execution log, or
    // "no run" when none ran.
    QString CompileSource(QWidget* Window)
    {
        m_logs.clear();
        testsupport::AnswerWith(QStringLiteral("Yes"));
        Trigger(Window, "actCompile");
        return m_logs.size() == 1 ? m_logs.first() : QStringLiteral("no run");
    }

    // Clicks the left (granted) or right (grant option) box of a global privilege.
    static void ClickPrivilege(QWidget* Window, const QString& Name, bool Right)
    {
        auto* list = Control<TvlCheckListBox>(Window, "chkSys");
        const QList<QListWidgetItem*> items = list->findItems(Name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << Name.toStdString();
        list->scrollToItem(items.first());
        const QRect r = list->visualItemRect(items.first());
        const int cw = list->CheckWidth();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(r.left() + cw / 2 + (Right ? cw : 0), r.center().y()));
    }

    // Per global privilege that has a mark: its name, "L" or "-" for the left box, "R" or "-"
    // for the right one, and " red" when drawn red.
    static QStringList Marks(QWidget* Window)
    {
        auto* list = Control<TvlCheckListBox>(Window, "chkSys");
        QStringList out;
        for (int i = 0; i < list->count(); ++i) {
            const bool red = list->item(i)->foreground().color() == QColor(Qt::red);
            if (list->CheckedL(i) || list->CheckedR(i) || red)
                out << list->item(i)->text() + u' ' + (list->CheckedL(i) ? u'L' : u'-') + (list->CheckedR(i) ? u'R' : u'-')
                           + (red ? QStringLiteral(" red") : QString());
        }
        return out;
    }

    // The object privilege items, each followed by " red" when drawn red.
    static QStringList ObjectItems(QWidget* Window)
    {
        auto* list = Control<QListWidget>(Window, "lstObj");
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text()
                       + (list->item(i)->foreground().color() == QColor(Qt::red) ? QStringLiteral(" red") : QString());
        return out;
    }

    // The account's definition as the server shows it: SHOW CREATE USER (roles have none) and
    // its grants, and the accounts that hold it.
    QStringList AccountState(const QString& Account, const QString& Role = QString())
    {
        QStringList out;
        // MariaDB writes an account both expired and with a lifetime as two statements.
        if (Role.isEmpty())
            for (const QStringList& row : ReadCatalogRows(m_admin, QStringLiteral("show create user ") + Account, {}))
                out << row.value(0);
        // The order of SHOW GRANTS follows when each grant was made, no part of the definition.
        QStringList grants;
        for (const QStringList& row : ReadCatalogRows(m_admin, QStringLiteral("show grants for ") + Account, {}))
            grants << row.value(0);
        grants.sort();
        out << grants;
        if (!Role.isEmpty())
            for (const QStringList& row : ReadCatalogRows(
                     m_admin, QStringLiteral("select concat(User, '@', Host, ' ', Admin_option) from mysql.roles_mapping "
                                             "where Role = '%1' order by 1").arg(Role), {}))
                out << row.value(0);
        return out;
    }

    // Every row the server's privilege tables hold for User@Host (a role: Host empty), each
    // named by its table, without the times of the grants; and the role rows it takes part in.
    QStringList PrivilegeRows(const QString& User, const QString& Host)
    {
        static const char* const tables[] = {
            "select 'global', Priv from mysql.global_priv",
            "select 'db', d.* from mysql.db d",
            "select 'table', Db, Table_name, Grantor, Table_priv, Column_priv from mysql.tables_priv",
            "select 'column', Db, Table_name, Column_name, Column_priv from mysql.columns_priv",
            "select 'routine', Db, Routine_name, Routine_type, Grantor, Proc_priv from mysql.procs_priv",
            "select 'proxy', Proxied_host, Proxied_user, With_grant from mysql.proxies_priv",
        };
        QStringList out;
        for (const char* table : tables)
            for (const QStringList& row :
                 ReadCatalogRows(m_admin, QLatin1String(table) + QStringLiteral(" where User = :U and Host = :H"), {User, Host}))
                out << row.join(u'|');
        for (const QStringList& row : ReadCatalogRows(
                 m_admin, QStringLiteral("select 'role', User, Host, Role, Admin_option from mysql.roles_mapping where "
                                         "(User = :U and Host = :H) or (Role = :U and :H = '')"),
                 {User, Host}))
            out << row.join(u'|');
        out.sort();
        return out;
    }

    TfrmObject* m_owner = nullptr;
    testsupport::DefinitionWatch* m_watch = nullptr;
    ExecWindowCloser m_closer;
    QStringList m_logs;
    QStringList m_made;
    QStringList m_roles;
};

TEST_F(UserEditorTest, Issue69_AccountLoadsIntoTheControlsAndOpensOnce)
{
    VLM_REQUIRE_SERVER();
    logontest::ScratchAccount account(QStringLiteral("pw-load-1"));
    ASSERT_TRUE(account.Ok()) << account.Error().toStdString();
    const QString name = QStringLiteral("`%1`@`127.0.0.1`").arg(account.User());
    Admin(QStringLiteral("alter user %1 require issuer '/CN=ca' subject '/CN=me' with max_updates_per_hour 5 "
                         "max_user_connections 2 password expire account lock")
              .arg(name));
    TfrmUser* w = TfrmUser::Create(*m_owner, account.User() + QStringLiteral("@127.0.0.1"), omDefine);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), TfrmUser::CaptionOf(account.User(), m_owner->SID()));
    EXPECT_EQ(Control<QLineEdit>(w, "txtName")->text(), account.User());
    EXPECT_EQ(Control<QLineEdit>(w, "txtHost")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(Control<QWidget>(w, "pnlHost")->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(w, "txtPassword1")->text(), QStringLiteral("          "));
    EXPECT_EQ(Control<QLineEdit>(w, "txtPlugin")->text(), QStringLiteral("mysql_native_password"));
    EXPECT_EQ(Control<QComboBox>(w, "cmbSSL")->currentText(), QStringLiteral("ISSUER/SUBJECT/CIPHER"));
    EXPECT_EQ(Control<QLineEdit>(w, "txtIssuer")->text(), QStringLiteral("/CN=ca"));
    EXPECT_EQ(Control<QLineEdit>(w, "txtSubject")->text(), QStringLiteral("/CN=me"));
    EXPECT_TRUE(Control<QLineEdit>(w, "txtCipher")->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(w, "txtResourceQueries")->text(), QStringLiteral("0"));
    EXPECT_EQ(Control<QLineEdit>(w, "txtResourceUpdates")->text(), QStringLiteral("5"));
    EXPECT_EQ(Control<QLineEdit>(w, "txtResourceUser")->text(), QStringLiteral("2"));
    EXPECT_TRUE(Control<QCheckBox>(w, "chkLock")->isChecked());
    EXPECT_EQ(Control<QComboBox>(w, "cmbPassExpire")->currentIndex(), 0);
    // The sandbox reads as 5.7: no password policy, failed-login locking, comment or attributes.
    for (const char* name : {"cmbPassHistory", "chkPassFailed", "chkPassLock", "txtComment", "txtAttribute"})
        EXPECT_FALSE(Control<QWidget>(w, name)->isEnabled()) << name;
    EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("actCompile"))->isEnabled());

    // One account never opens twice.
    EXPECT_THROW(TfrmUser::Create(*m_owner, account.User() + QStringLiteral("@127.0.0.1"), omDefine), TfrmUser::EAbort);
    int editors = 0;
    for (TvlForm* f : TvlForm::OpenForms())
        editors += qobject_cast<TfrmUser*>(f) != nullptr;
    EXPECT_EQ(editors, 1);

    // An account the catalog does not have opens no window.
    QString seen;
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    EXPECT_THROW(TfrmUser::Create(*m_owner, QStringLiteral("vlm_nobody@127.0.0.1"), omDefine), TfrmUser::EAbort);
    EXPECT_TRUE(seen.startsWith(QStringLiteral("定義情報を読み込めませんでした。"))) << seen.toStdString();
    EXPECT_TRUE(seen.contains(QStringLiteral("SELECT 権限"))) << seen.toStdString();
}

TEST_F(UserEditorTest, Issue69_NewAccountIsCreatedAlteredAndDropped)
{
    VLM_REQUIRE_SERVER();
    const QString user = QStringLiteral("vlm_ed_%1").arg(QCoreApplication::applicationPid());
    const QString name = QStringLiteral("`%1`@`127.0.0.1`").arg(user);
    m_made << name;
    TfrmUser* w = TfrmUser::Create(*m_owner, QString(), omDefine);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("USER - 新規"));
    EXPECT_FALSE(Control<QTabWidget>(w, "pagObject")->isTabVisible(1));
    Type(w, "txtName", user);
    Type(w, "txtHost", QStringLiteral("127.0.0.1"));
    {
        QString seen;
        testsupport::AnswerWith(QStringLiteral("OK"), &seen);
        Trigger(w, "actCompile");
        EXPECT_EQ(seen, QStringLiteral("パスワードを入力して下さい。"));
        EXPECT_EQ(w->focusWidget(), Control<QLineEdit>(w, "txtPassword1"));
    }
    Type(w, "txtPassword1", QStringLiteral("Sec'ret-1"));
    Type(w, "txtPassword2", QStringLiteral("Sec'ret-1"));
    Choose(w, "cmbSSL", QStringLiteral("SSL"));
    Type(w, "txtResourceQueries", QStringLiteral("7"));
    Choose(w, "cmbPassExpire", QStringLiteral("INTERVAL N DAY"));
    {
        QString seen;
        testsupport::AnswerWith(QStringLiteral("OK"), &seen);
        Trigger(w, "actCompile");
        EXPECT_EQ(seen, QStringLiteral("[PASSWORD EXPIRE] 数値を入力してください。"));
    }
    Type(w, "txtPassExpire", QStringLiteral("30"));
    Click(w, "chkLock");
    Trigger(w, "actCompile");
    EXPECT_EQ(TfrmDDLExec::ErrorCount(), 0);
    const QString created = ShowCreate(name);
    for (const char* part : {"REQUIRE SSL", "MAX_QUERIES_PER_HOUR 7", "ACCOUNT LOCK", "PASSWORD EXPIRE INTERVAL 30 DAY"})
        EXPECT_TRUE(created.contains(QLatin1String(part))) << part << " in " << created.toStdString();
    EXPECT_EQ(w->windowTitle(), TfrmUser::CaptionOf(user, m_owner->SID()));
    EXPECT_FALSE(Control<QWidget>(w, "pnlName")->isEnabled());

    // Only the changed parts: the lock, the TLS requirement and one limit.
    Click(w, "chkLock");
    Choose(w, "cmbSSL", QStringLiteral("NONE"));
    Type(w, "txtResourceUpdates", QStringLiteral("9"));
    Trigger(w, "actCompile");
    const QString altered = ShowCreate(name);
    EXPECT_FALSE(altered.contains(QLatin1String("ACCOUNT LOCK"))) << altered.toStdString();
    EXPECT_FALSE(altered.contains(QLatin1String("REQUIRE SSL"))) << altered.toStdString();
    EXPECT_TRUE(altered.contains(QLatin1String("MAX_UPDATES_PER_HOUR 9"))) << altered.toStdString();
    EXPECT_TRUE(altered.contains(QLatin1String("MAX_QUERIES_PER_HOUR 7"))) << altered.toStdString();
    EXPECT_EQ(logontest::QueryOne(QStringLiteral("127.0.0.1"), testsupport::sandbox().port, user,
                                  QStringLiteral("Sec'ret-1"), QStringLiteral("select 1")),
              QStringLiteral("1"));

    // Nothing changed: a warning and nothing sent.
    Type(w, "txtResourceUpdates", QStringLiteral("9"));
    {
        QString seen;
        testsupport::AnswerWith(QStringLiteral("OK"), &seen);
        Trigger(w, "actCompile");
        EXPECT_EQ(seen, QStringLiteral("変更箇所が見つかりませんでした。"));
    }

    testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
    Trigger(w, "actDelete");
    EXPECT_EQ(answers.Texts, QStringList({"オブジェクトを削除しますか？", "オブジェクトが削除されました。"}));
    EXPECT_EQ(AdminValue(QStringLiteral("select count(*) from mysql.user where User = '%1'").arg(user)), QStringLiteral("0"));
}

// A new account's name typed with a blank around it or a zero-width space in it is asked about
// as the object windows ask: はい creates the account without them, いいえ under the name as
// typed, キャンセル creates nothing and keeps the name in its box; mysql.user judges.
TEST_F(UserEditorTest, Issue147_ANewAccountsTypedNameIsAskedAboutItsBlanksAndInvisibleCharacters)
{
    VLM_REQUIRE_SERVER();
    const QString user = QStringLiteral("vlm_tn_%1").arg(QCoreApplication::applicationPid());
    const QString zw = QStringLiteral("v") + QChar(0x200B) + user.mid(1);
    const struct {
        const char* answer;
        QString typed;
        QString question;
        QString made;
    } cases[] = {
        {"Cancel", zw, QStringLiteral("ユーザー名「v<U+200B>%1」に見えない文字が含まれています。見えない文字を取り除きますか？").arg(user.mid(1)), {}},
        {"Yes", user + u' ', QStringLiteral("ユーザー名「%1 」の前後に空白があります。空白を取り除きますか？").arg(user), user},
        {"No", u' ' + user, QStringLiteral("ユーザー名「 %1」の前後に空白があります。空白を取り除きますか？").arg(user), u' ' + user},
    };
    const auto accounts = [&] {
        return AdminValue(QStringLiteral("select group_concat(concat('[', User, ']') order by User) from mysql.user"
                                         " where Host = '127.0.0.1' and User like '%%%1'")
                              .arg(user.mid(1)));
    };
    QStringList expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        m_made << QStringLiteral("`%1`@`127.0.0.1`").arg(c.typed) << QStringLiteral("`%1`@`127.0.0.1`").arg(user);
        const auto [w, asked] = CompileNew(c.typed, QStringLiteral("127.0.0.1"), c.answer);
        ASSERT_NE(w, nullptr);
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked[0], c.question);
        if (!c.made.isNull())
            expected << u'[' + c.made + u']';
        expected.sort();
        EXPECT_EQ(accounts(), expected.join(u','));
        EXPECT_EQ(w->IsNew(), c.made.isNull());
        if (c.made.isNull())
            EXPECT_EQ(Control<QLineEdit>(w, "txtName")->text(), c.typed);
        w->SetModified(false);
        w->close();
    }
}

// A new account's host is half of its name: typed with a character that reads as nothing (by
// Unicode's properties: a zero-width space, a soft hyphen) or a blank around it, it is asked
// about as the name is. キャンセル creates nothing, はい creates the account on the host as it
// reads; mysql.user judges.
TEST_F(UserEditorTest, Issue158_ANewAccountsTypedHostIsAskedAboutAsItsNameIs)
{
    VLM_REQUIRE_SERVER();
    const QString user = QStringLiteral("vlm_th_%1").arg(QCoreApplication::applicationPid());
    const struct {
        const char* answer;
        QString typed;
        QString question;
        bool made;
    } cases[] = {
        {"Cancel", QStringLiteral("127.0.0.1\u200B"),
         QStringLiteral("ホスト名「127.0.0.1<U+200B>」に見えない文字が含まれています。見えない文字を取り除きますか？"), false},
        {"Cancel", QStringLiteral("127.0.\u00AD0.1"),
         QStringLiteral("ホスト名「127.0.<U+00AD>0.1」に見えない文字が含まれています。見えない文字を取り除きますか？"), false},
        {"Yes", QStringLiteral(" 127.0.0.1"), QStringLiteral("ホスト名「 127.0.0.1」の前後に空白があります。空白を取り除きますか？"), true},
    };
    const auto hosts = [&] {
        return AdminValue(QStringLiteral("select group_concat(concat('[', Host, ']') order by Host) from mysql.user where User = '%1'")
                              .arg(user));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        m_made << QStringLiteral("`%1`@`%2`").arg(user, c.typed) << QStringLiteral("`%1`@`127.0.0.1`").arg(user);
        const auto [w, asked] = CompileNew(user, c.typed, c.answer);
        ASSERT_NE(w, nullptr);
        ASSERT_FALSE(asked.isEmpty());
        EXPECT_EQ(asked[0], c.question);
        EXPECT_EQ(hosts(), c.made ? QStringLiteral("[127.0.0.1]") : QString());
        EXPECT_EQ(w->IsNew(), !c.made);
        if (!c.made)
            EXPECT_EQ(Control<QLineEdit>(w, "txtHost")->text(), c.typed);
        w->SetModified(false);
        w->close();
    }
}

TEST_F(UserEditorTest, Issue69_PluginChangeWithoutPasswordIsRefused)
{
    VLM_REQUIRE_SERVER();
    logontest::ScratchAccount account(QStringLiteral("pw-plugin-1"));
    ASSERT_TRUE(account.Ok()) << account.Error().toStdString();
    const QString name = QStringLiteral("`%1`@`127.0.0.1`").arg(account.User());
    const QString before = ShowCreate(name);
    TfrmUser* w = TfrmUser::Create(*m_owner, account.User() + QStringLiteral("@127.0.0.1"), omDefine);
    ASSERT_NE(w, nullptr);
    Type(w, "txtPlugin", QStringLiteral("ed25519"));
    QString seen;
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    Trigger(w, "actCompile");
    EXPECT_EQ(seen, QStringLiteral("パスワードを入力して下さい。"));
    EXPECT_EQ(TfrmDDLExec::Current(), nullptr);
    EXPECT_TRUE(m_logs.isEmpty());
    EXPECT_EQ(ShowCreate(name), before);
    EXPECT_EQ(logontest::QueryOne(QStringLiteral("127.0.0.1"), testsupport::sandbox().port, account.User(),
                                  account.Password(), QStringLiteral("select 1")),
              QStringLiteral("1"));

    // The plugin as read and a new password typed twice: MariaDB takes the password in its own
    // form, the log hides it, and the new password logs on.
    const QString secret = QStringLiteral("Quoted-Secret-69");
    Type(w, "txtPlugin", QStringLiteral("mysql_native_password"));
    Type(w, "txtPassword1", secret);
    Type(w, "txtPassword2", secret);
    Trigger(w, "actCompile");
    ASSERT_EQ(m_logs.size(), 1);
    EXPECT_FALSE(m_logs.first().contains(QStringLiteral("《エラー》"))) << m_logs.first().toStdString();
    EXPECT_TRUE(m_logs.first().contains(QStringLiteral("password('***')"))) << m_logs.first().toStdString();
    EXPECT_FALSE(m_logs.first().contains(secret)) << m_logs.first().toStdString();
    EXPECT_NE(ShowCreate(name), before);
    EXPECT_EQ(logontest::QueryOne(QStringLiteral("127.0.0.1"), testsupport::sandbox().port, account.User(), secret,
                                  QStringLiteral("select 1")),
              QStringLiteral("1"));
    EXPECT_THROW(logontest::QueryOne(QStringLiteral("127.0.0.1"), testsupport::sandbox().port, account.User(),
                                     account.Password(), QStringLiteral("select 1")),
                 std::runtime_error);
    EXPECT_EQ(Control<QLineEdit>(w, "txtPlugin")->text(), QStringLiteral("mysql_native_password"));
}

TEST_F(UserEditorTest, Issue69_SourceTypoKeepsTheAccountAndPasswordsStayHidden)
{
    VLM_REQUIRE_SERVER();
    logontest::ScratchAccount account(QStringLiteral("pw-source-1"));
    ASSERT_TRUE(account.Ok()) << account.Error().toStdString();
    const QString name = QStringLiteral("`%1`@`127.0.0.1`").arg(account.User());
    Admin(QStringLiteral("grant insert on ") + Quoted(m_database) + QStringLiteral(".* to ") + name);
    const QString grants = AdminValue(QStringLiteral("select group_concat(privilege_type order by privilege_type) from "
                                                     "information_schema.schema_privileges where grantee = "
                                                     "'''%1''@''127.0.0.1'''")
                                          .arg(account.User()));
    ASSERT_EQ(grants, QStringLiteral("INSERT"));
    const QString created = ShowCreate(name);
    QTemporaryDir history;
    G_Option.SaveBeforeSrc = G_Option.SaveAfterSrc = true;
    G_Option.SaveBeforeSrcDialog = G_Option.SaveAfterSrcDialog = false;
    G_Option.SaveBeforeSrcDir = G_Option.SaveAfterSrcDir = history.path() + QLatin1Char('/');

    TfrmUser* w = TfrmUser::Create(*m_owner, account.User() + QStringLiteral("@127.0.0.1"), omSource);
    ASSERT_NE(w, nullptr);
    TvlMemo* source = w->findChild<TfraMemo*>(QStringLiteral("fraMemo"))->Editor();
    // The source shows the stored hash as MariaDB writes it, never the placeholder of the password
    // boxes.
    const QString text = source->text();
    EXPECT_TRUE(text.contains(QStringLiteral("IDENTIFIED BY PASSWORD '*"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("'          '")));
    QString typo = text;
    typo.replace(QStringLiteral("require none"), QStringLiteral("requir none"));
    ASSERT_NE(typo, text);
    source->setText(typo);
    testsupport::AnswerWith(QStringLiteral("Yes"));
    Trigger(w, "actCompile");
    ASSERT_EQ(m_logs.size(), 1);
    EXPECT_TRUE(m_logs.first().contains(QStringLiteral("《エラー》"))) << m_logs.first().toStdString();
    EXPECT_EQ(ShowCreate(name), created);
    EXPECT_EQ(AdminValue(QStringLiteral("select group_concat(privilege_type order by privilege_type) from "
                                        "information_schema.schema_privileges where grantee = '''%1''@''127.0.0.1'''")
                             .arg(account.User())),
              grants);
    EXPECT_EQ(logontest::QueryOne(QStringLiteral("127.0.0.1"), testsupport::sandbox().port, account.User(),
                                  account.Password(), QStringLiteral("select 1")),
              QStringLiteral("1"));
    // The edited text stays for the user to mend.
    EXPECT_EQ(source->text(), typo);

    // Mended (and a limit changed), the text changes the account, which keeps its password.
    source->setText(QString(text).replace(QStringLiteral("max_user_connections 0"), QStringLiteral("max_user_connections 2")));
    m_logs.clear();
    testsupport::AnswerWith(QStringLiteral("Yes"));
    Trigger(w, "actCompile");
    ASSERT_EQ(m_logs.size(), 1);
    EXPECT_FALSE(m_logs.first().contains(QStringLiteral("《エラー》"))) << m_logs.first().toStdString();
    EXPECT_TRUE(ShowCreate(name).contains(QStringLiteral("MAX_USER_CONNECTIONS 2"))) << ShowCreate(name).toStdString();
    EXPECT_EQ(logontest::QueryOne(QStringLiteral("127.0.0.1"), testsupport::sandbox().port, account.User(),
                                  account.Password(), QStringLiteral("select 1")),
              QStringLiteral("1"));

    // A new password without a plugin: the preview and the log show '***', the server gets the
    // password.
    const QString secret = QStringLiteral("Very-Secret-69");
    G_Option.ShowDDL = true;
    Control<QTabWidget>(w, "pagObject")->setCurrentIndex(0);
    Type(w, "txtPlugin", QString());
    Type(w, "txtPassword1", secret);
    Type(w, "txtPassword2", secret);
    QString preview;
    testsupport::AnswerModal([&preview](QWidget* dialog) {
        preview = Control<TvlMemo>(dialog, "txtLog")->text();
        testsupport::ClickButton(dialog, QStringLiteral("btnOK"));
    });
    m_logs.clear();
    Trigger(w, "actCompile");
    EXPECT_TRUE(preview.contains(QStringLiteral("identified by '***'"))) << preview.toStdString();
    ASSERT_EQ(m_logs.size(), 1);
    EXPECT_TRUE(m_logs.first().contains(QStringLiteral("by '***'"))) << m_logs.first().toStdString();
    for (const QString& shown : {preview, m_logs.first()})
        EXPECT_FALSE(shown.contains(secret));
    EXPECT_EQ(logontest::QueryOne(QStringLiteral("127.0.0.1"), testsupport::sandbox().port, account.User(), secret,
                                  QStringLiteral("select 1")),
              QStringLiteral("1"));
    int files = 0;
    for (QDirIterator it(history.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ++files;
        EXPECT_FALSE(bytes.contains(secret.toUtf8())) << it.filePath().toStdString();
        EXPECT_FALSE(bytes.contains("'          '")) << it.filePath().toStdString();
    }
    EXPECT_GT(files, 0);

    // Script output writes the stored credential.
    const QString script = AccountScript(account.User() + QStringLiteral("@127.0.0.1"));
    EXPECT_TRUE(script.startsWith(QStringLiteral("create user %1@`127.0.0.1`\r\nIDENTIFIED BY PASSWORD '*")
                                      .arg(QuoteIdentifierIfNeeded(account.User()))))
        << script.toStdString();
}

TEST_F(UserEditorTest, Issue70_GlobalPrivilegesLoadWithTheirGrantOptionAndAreFound)
{
    VLM_REQUIRE_SERVER();
    logontest::ScratchAccount both(QStringLiteral("pw-70-a"));
    ASSERT_TRUE(both.Ok()) << both.Error().toStdString();
    logontest::ScratchAccount plain(QStringLiteral("pw-70-b"));
    ASSERT_TRUE(plain.Ok()) << plain.Error().toStdString();
    Admin(QStringLiteral("grant process on *.* to `%1`@`127.0.0.1` with grant option").arg(both.User()));

    TfrmUser* w = TfrmUser::Create(*m_owner, both.User() + QStringLiteral("@127.0.0.1"), omDefine);
    ASSERT_NE(w, nullptr);
    // The sandbox reads as 5.7, and MariaDB adds its own eleven.
    EXPECT_EQ(Control<TvlCheckListBox>(w, "chkSys")->count(), 66);
    EXPECT_EQ(Marks(w), QStringList({"PROCESS LR red", "SELECT LR red"}));
    EXPECT_FALSE(w->findChild<QAction*>(QStringLiteral("actCompile"))->isEnabled());
    TfrmUser* p = TfrmUser::Create(*m_owner, plain.User() + QStringLiteral("@127.0.0.1"), omDefine);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Marks(p), QStringList({"SELECT L-"}));
    EXPECT_TRUE(ObjectItems(p).isEmpty());

    // Find-next from the title bar's box: Enter, then the button for the next hit.
    auto* find = Control<QLineEdit>(w, "txtSFind");
    find->setFocus();
    QTest::keyClicks(find, QStringLiteral("replication"));
    QTest::keyClick(find, Qt::Key_Return);
    auto* list = Control<TvlCheckListBox>(w, "chkSys");
    ASSERT_NE(list->currentItem(), nullptr);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("REPLICATION CLIENT"));
    QTest::mouseClick(Control<QWidget>(w, "btnSFind"), Qt::LeftButton);
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("REPLICATION SLAVE"));
}

// The server keeps the grant option for all the global privileges at once: taking off the last
// right check takes the option alone, and the privileges are never taken away to be given again.
// Taking off one while another stays is refused, since the server cannot do it.
TEST_F(UserEditorTest, Issue143_TakingOffTheGrantOptionTakesNothingElse)
{
    VLM_REQUIRE_SERVER();
    logontest::ScratchAccount account(QStringLiteral("pw-70-c"));
    ASSERT_TRUE(account.Ok()) << account.Error().toStdString();
    const QString name = QStringLiteral("`%1`@`127.0.0.1`").arg(account.User());
    Admin(QStringLiteral("grant process on *.* to %1 with grant option").arg(name));
    TfrmUser* w = TfrmUser::Create(*m_owner, account.User() + QStringLiteral("@127.0.0.1"), omDefine);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(Marks(w), QStringList({"PROCESS LR red", "SELECT LR red"}));
    ClickPrivilege(w, QStringLiteral("PROCESS"), true);
    EXPECT_EQ(Marks(w), QStringList({"PROCESS L-", "SELECT LR red"}));
    QString seen;
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    m_logs.clear();
    Trigger(w, "actCompile");
    EXPECT_TRUE(seen.startsWith(QStringLiteral("GRANT OPTION はグローバル権限全体に付く"))) << seen.toStdString();
    EXPECT_TRUE(m_logs.isEmpty());

    ClickPrivilege(w, QStringLiteral("SELECT"), true);
    EXPECT_EQ(Marks(w), QStringList({"PROCESS L-", "SELECT L-"}));
    Trigger(w, "actCompile");
    ASSERT_EQ(m_logs.size(), 1);
    const QString log = m_logs.first();
    EXPECT_TRUE(log.contains(QStringLiteral("revoke grant option on *.* from ") + QuoteIdentifierIfNeeded(account.User())
                             + QStringLiteral("@`127.0.0.1`")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("PROCESS"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("《エラー》"))) << log.toStdString();
    EXPECT_EQ(AdminValue(QStringLiteral("show grants for ") + name), QStringLiteral("GRANT SELECT, PROCESS ON *.* TO %1 IDENTIFIED BY PASSWORD '%2'")
                                                                        .arg(name, AdminValue(QStringLiteral("select authentication_string from mysql.user where User = '%1'").arg(account.User()))));
    // Read again after the run.
    EXPECT_EQ(Marks(w), QStringList({"PROCESS L-", "SELECT L-"}));
}

TEST_F(UserEditorTest, Issue70_NewAccountIsCreatedWithItsGlobalPrivileges)
{
    VLM_REQUIRE_SERVER();
    const QString user = QStringLiteral("vlm_ed70_%1").arg(QCoreApplication::applicationPid());
    const QString name = QStringLiteral("`%1`@`127.0.0.1`").arg(user);
    m_made << name;
    TfrmUser* w = TfrmUser::Create(*m_owner, QString(), omDefine);
    ASSERT_NE(w, nullptr);
    Type(w, "txtName", user);
    Type(w, "txtHost", QStringLiteral("127.0.0.1"));
    Type(w, "txtPassword1", QStringLiteral("pw-70"));
    Type(w, "txtPassword2", QStringLiteral("pw-70"));
    ClickPrivilege(w, QStringLiteral("SELECT"), false);
    // The right box ticks the left one with it.
    ClickPrivilege(w, QStringLiteral("PROCESS"), true);
    EXPECT_EQ(Marks(w), QStringList({"PROCESS LR red", "SELECT L-"}));
    Trigger(w, "actCompile");
    ASSERT_EQ(m_logs.size(), 1);
    const QString account = QuoteIdentifierIfNeeded(user) + QStringLiteral("@`127.0.0.1`");
    EXPECT_TRUE(m_logs.first().contains(QStringLiteral("grant PROCESS on *.* to %1 with grant option").arg(account)))
        << m_logs.first().toStdString();
    EXPECT_TRUE(m_logs.first().contains(QStringLiteral("grant SELECT on *.* to %1").arg(account)))
        << m_logs.first().toStdString();
    const QString grants = AdminValue(QStringLiteral("show grants for ") + name);
    EXPECT_TRUE(grants.startsWith(QStringLiteral("GRANT SELECT, PROCESS ON *.* TO `%1`@`127.0.0.1`").arg(user)))
        << grants.toStdString();
    EXPECT_TRUE(grants.endsWith(QStringLiteral("WITH GRANT OPTION"))) << grants.toStdString();
}

TEST_F(UserEditorTest, Issue70_ObjectPrivilegesAreReadDrawnAndRevoked)
{
    VLM_REQUIRE_SERVER();
    logontest::ScratchAccount account(QStringLiteral("pw-70-d"));
    ASSERT_TRUE(account.Ok()) << account.Error().toStdString();
    const QString name = QStringLiteral("`%1`@`127.0.0.1`").arg(account.User());
    const QString grantee = QStringLiteral("'''%1''@''127.0.0.1'''").arg(account.User());
    const QString db = m_database + QStringLiteral("_2");
    CreateDatabase(db);
    for (const char* t : {"t1", "t2", "t3"})
        Admin(QStringLiteral("create table %1.%2 (a int)").arg(Quoted(db), QLatin1String(t)));
    Admin(QStringLiteral("create procedure %1.p1() begin end").arg(Quoted(db)));
    Admin(QStringLiteral("grant select on %1.t1 to %2").arg(Quoted(db), name));
    Admin(QStringLiteral("grant select on %1.t2 to %2 with grant option").arg(Quoted(db), name));
    Admin(QStringLiteral("grant select on %1.t3 to %2").arg(Quoted(db), name));
    Admin(QStringLiteral("grant execute on procedure %1.p1 to %2 with grant option").arg(Quoted(db), name));
    ASSERT_EQ(AdminValue(QStringLiteral("select Proc_priv from mysql.procs_priv where User = '%1'").arg(account.User())),
              QStringLiteral("Execute,Grant"));

    TfrmUser* w = TfrmUser::Create(*m_owner, account.User() + QStringLiteral("@127.0.0.1"), omDefine);
    ASSERT_NE(w, nullptr);
    const auto in = [db](const char* Name) {
        return QuoteIdentifierIfNeeded(db) + u'.' + QuoteIdentifierIfNeeded(QLatin1String(Name));
    };
    EXPECT_EQ(ObjectItems(w), QStringList({"EXECUTE ON PROCEDURE " + in("p1") + " red", "SELECT ON " + in("t1"),
                                           "SELECT ON " + in("t2") + " red", "SELECT ON " + in("t3")}))
        << ObjectItems(w).join(u'|').toStdString();
    // The script carries them.
    const QString script = AccountScript(account.User() + QStringLiteral("@127.0.0.1"));
    // In MariaDB's own grant lines.
    const QString to = QStringLiteral(" TO `") + account.User() + QStringLiteral("`@`127.0.0.1`");
    EXPECT_TRUE(script.contains(QStringLiteral("GRANT SELECT ON `%1`.`t2`").arg(db) + to
                                + QStringLiteral(" WITH GRANT OPTION\r\n;")))
        << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("GRANT EXECUTE ON PROCEDURE `%1`.`p1`").arg(db) + to
                                + QStringLiteral(" WITH GRANT OPTION\r\n;")))
        << script.toStdString();

    // Three selected; the second is gone behind the window's back, so its revoke fails.
    auto* list = Control<QListWidget>(w, "lstObj");
    list->setFocus();
    for (int i = 1; i <= 3; ++i)
        QTest::mouseClick(list->viewport(), Qt::LeftButton, i == 1 ? Qt::NoModifier : Qt::ControlModifier,
                          list->visualItemRect(list->item(i)).center());
    ASSERT_EQ(list->selectedItems().size(), 3);
    Admin(QStringLiteral("revoke select, grant option on %1.t2 from %2").arg(Quoted(db), name));
    {
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        QTest::keyClick(list, Qt::Key_Delete);
        ASSERT_EQ(answers.Texts.size(), 2);
        EXPECT_EQ(answers.Texts[0], QStringLiteral("オブジェクト権限を取り消しますか？"));
        EXPECT_TRUE(answers.Texts[1].contains(QStringLiteral("t2"))) << answers.Texts[1].toStdString();
    }
    EXPECT_EQ(ObjectItems(w), QStringList({"EXECUTE ON PROCEDURE " + in("p1") + " red", "SELECT ON " + in("t3")}))
        << ObjectItems(w).join(u'|').toStdString();
    EXPECT_EQ(AdminValue(QStringLiteral("select group_concat(table_name order by table_name) from "
                                        "information_schema.table_privileges where grantee = ")
                         + grantee),
              QStringLiteral("t3"));

    // All that is left, from the pop-up menu: done and told.
    list->selectAll();
    auto* menu = Control<QMenu>(w, "popObj");
    emit menu->aboutToShow();
    QAction* revoke = w->findChild<QAction*>(QStringLiteral("popRevoke"));
    ASSERT_TRUE(revoke->isEnabled());
    {
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        revoke->trigger();
        EXPECT_EQ(answers.Texts, QStringList({"オブジェクト権限を取り消しますか？", "権限を取り消しました。"}));
    }
    EXPECT_TRUE(ObjectItems(w).isEmpty());
    // The grant element of the routine's set is no item: it stays with the account.
    EXPECT_EQ(AdminValue(QStringLiteral("select Proc_priv from mysql.procs_priv where User = '%1'").arg(account.User())),
              QStringLiteral("Grant"));
}

// What the server holds for an account: its SHOW GRANTS lines (sorted) and its CREATE USER.
struct TAccountState {
    QStringList Grants;
    QString Create;
    bool operator==(const TAccountState&) const = default;
};

TEST_F(UserEditorTest, Issue107_UnchangedSourceCompileAndScriptKeepEveryGrant)
{
    VLM_REQUIRE_SERVER();
    logontest::ScratchAccount account(QStringLiteral("pw-107-a"));
    ASSERT_TRUE(account.Ok()) << account.Error().toStdString();
    const QString name = QStringLiteral("`%1`@`127.0.0.1`").arg(account.User());
    const QString role = QStringLiteral("vlm_role_%1").arg(QCoreApplication::applicationPid());
    m_roles << QuoteIdentifier(role);
    // The rights live in a second database; a same-named table in the login one is a decoy.
    const QString db = m_database + QStringLiteral("_shop");
    CreateDatabase(db);
    Admin(QStringLiteral("create table %1.kind (id int, name varchar(9))").arg(Quoted(db)));
    Admin(QStringLiteral("create table %1.kind (id int)").arg(Quoted(m_database)));
    Admin(QStringLiteral("create role ") + QuoteIdentifier(role));
    for (const QString& grant : {
             QStringLiteral("grant select, insert on %1.* to %2").arg(Quoted(db), name),
             QStringLiteral("grant update (name) on %1.kind to %2").arg(Quoted(db), name),
             QStringLiteral("grant binlog monitor, delete history on *.* to %1").arg(name),
             QStringLiteral("grant proxy on ''@'%' to %1").arg(name),
             QStringLiteral("grant %1 to %2").arg(QuoteIdentifier(role), name),
             QStringLiteral("alter user %1 password expire interval 30 day").arg(name),
         })
        Admin(grant);
    const auto state = [&] {
        TAccountState out;
        out.Create = ShowCreate(name);
        for (const QStringList& row : ReadCatalogRows(m_admin, QStringLiteral("show grants for ") + name, {}))
            out.Grants << row.value(0);
        out.Grants.sort();
        return out;
    };
    const TAccountState before = state();
    ASSERT_TRUE(before.Create.contains(QStringLiteral("PASSWORD EXPIRE INTERVAL 30 DAY"))) << before.Create.toStdString();
    ASSERT_EQ(before.Grants.size(), 5) << before.Grants.join(u'\n').toStdString();

    TfrmUser* w = TfrmUser::Create(*m_owner, account.User() + QStringLiteral("@127.0.0.1"), omDefine);
    ASSERT_NE(w, nullptr);
    // Every right below the global level is listed: schema, column, proxy and role items.
    const QString in = QuoteIdentifierIfNeeded(db);
    const QStringList items = ObjectItems(w);
    for (const QString& item : {QStringLiteral("SELECT ON %1.*").arg(in), QStringLiteral("INSERT ON %1.*").arg(in),
                                QStringLiteral("UPDATE (`name`) ON %1.`kind`").arg(in), QStringLiteral("PROXY ON ''@`%`"),
                                QuoteIdentifierIfNeeded(role)})
        EXPECT_TRUE(items.contains(item)) << item.toStdString() << " in " << items.join(u'|').toStdString();
    for (const char* global : {"BINLOG MONITOR L-", "DELETE HISTORY L-"})
        EXPECT_TRUE(Marks(w).contains(QLatin1String(global))) << global << " in " << Marks(w).join(u'|').toStdString();

    // The script holds them all, the global line without the account's own clauses.
    const QString script = AccountScript(account.User() + QStringLiteral("@127.0.0.1"));
    const QString global = QStringLiteral("GRANT SELECT, BINLOG MONITOR, DELETE HISTORY ON *.* TO %1").arg(name);
    for (const QString& grant : before.Grants)
        EXPECT_TRUE(script.contains((grant.startsWith(global) ? global : grant) + QStringLiteral("\r\n;")))
            << grant.toStdString() << " in " << script.toStdString();
    EXPECT_FALSE(script.contains(global + QStringLiteral(" IDENTIFIED"))) << script.toStdString();

    // The source page compiled unchanged changes nothing; a text without one of the grants is
    // asked first, No leaves the account alone, Yes takes that grant alone away.
    Control<QTabWidget>(w, "pagObject")->setCurrentIndex(1);
    QString seen;
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    Trigger(w, "actCompile");
    EXPECT_EQ(seen, QString::fromUtf8("変更箇所が見つかりませんでした。"));
    EXPECT_TRUE(m_logs.isEmpty());
    EXPECT_EQ(state().Grants, before.Grants);
    TvlMemo* source = w->findChild<TfraMemo*>(QStringLiteral("fraMemo"))->Editor();
    QStringList lines = source->text().split(u'\n');
    const qsizetype proxy = lines.indexOf(QRegularExpression(QStringLiteral("^GRANT PROXY .*")));
    ASSERT_GE(proxy, 0) << source->text().toStdString();
    lines.remove(proxy, 2);
    source->setText(lines.join(u'\n'));
    testsupport::AnswerWith(QStringLiteral("No"), &seen);
    Trigger(w, "actCompile");
    EXPECT_TRUE(seen.contains(QStringLiteral("ソースにない権限は取り消されます"))) << seen.toStdString();
    EXPECT_TRUE(m_logs.isEmpty());
    testsupport::AnswerWith(QStringLiteral("Yes"));
    Trigger(w, "actCompile");
    ASSERT_EQ(m_logs.size(), 1);
    EXPECT_FALSE(m_logs.first().contains(QStringLiteral("《エラー》"))) << m_logs.first().toStdString();
    const TAccountState after = state();
    QStringList kept = before.Grants;
    kept.removeIf([](const QString& g) { return g.startsWith(QLatin1String("GRANT PROXY")); });
    EXPECT_EQ(after.Grants, kept) << after.Grants.join(u'\n').toStdString();
    EXPECT_EQ(after.Create, before.Create);
    EXPECT_EQ(logontest::QueryOne(QStringLiteral("127.0.0.1"), testsupport::sandbox().port, account.User(),
                                  account.Password(), QStringLiteral("select 1")),
              QStringLiteral("1"));
}

TEST_F(UserEditorTest, Issue107_SchemaPrivilegesAreGrantedAndRevokedInTheEditor)
{
    VLM_REQUIRE_SERVER();
    logontest::ScratchAccount account(QStringLiteral("pw-107-b"));
    ASSERT_TRUE(account.Ok()) << account.Error().toStdString();
    const QString db = m_database + QStringLiteral("_grant");
    CreateDatabase(db);
    const QString granted =
        QStringLiteral("select group_concat(concat(table_schema, ':', privilege_type, ':', is_grantable) order by "
                       "privilege_type) from information_schema.schema_privileges where grantee = '''%1''@''127.0.0.1'''")
            .arg(account.User());
    TfrmUser* w = TfrmUser::Create(*m_owner, account.User() + QStringLiteral("@127.0.0.1"), omDefine);
    ASSERT_NE(w, nullptr);
    emit Control<QMenu>(w, "popObj")->aboutToShow();
    QAction* grant = w->findChild<QAction*>(QStringLiteral("popGrantSchema"));
    ASSERT_TRUE(grant->isEnabled());
    {
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            if (Dialog->objectName() != QLatin1String("dlgSchemaGrant")) {
                testsupport::ClickButton(Dialog, QStringLiteral("OK"));
                return;
            }
            auto* schema = Control<QComboBox>(Dialog, "cmbSchema");
            EXPECT_GE(schema->findText(db), 0);
            schema->setCurrentIndex(schema->findText(db));
            auto* privileges = Control<QListWidget>(Dialog, "lstSchemaPriv");
            for (const char* p : {"SELECT", "DELETE HISTORY"})
                privileges->findItems(QLatin1String(p), Qt::MatchExactly).value(0)->setCheckState(Qt::Checked);
            Control<QCheckBox>(Dialog, "chkGrantOption")->setChecked(true);
            Control<QDialogButtonBox>(Dialog, "btnsSchemaGrant")->button(QDialogButtonBox::Ok)->click();
        });
        grant->trigger();
        ASSERT_EQ(answers.Texts.size(), 2);
        EXPECT_EQ(answers.Texts[1], QStringLiteral("権限を付与しました。"));
    }
    EXPECT_EQ(AdminValue(granted), QStringLiteral("%1:DELETE HISTORY:YES,%1:SELECT:YES").arg(db));
    const QString selectItem = QStringLiteral("SELECT ON %1.*").arg(QuoteIdentifierIfNeeded(db));
    ASSERT_TRUE(ObjectItems(w).contains(selectItem + QStringLiteral(" red"))) << ObjectItems(w).join(u'|').toStdString();

    auto* list = Control<QListWidget>(w, "lstObj");
    list->setFocus();
    list->clearSelection();
    list->findItems(selectItem, Qt::MatchExactly).value(0)->setSelected(true);
    {
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        QTest::keyClick(list, Qt::Key_Delete);
        EXPECT_EQ(answers.Texts, QStringList({"オブジェクト権限を取り消しますか？", "権限を取り消しました。"}));
    }
    EXPECT_EQ(AdminValue(granted), QStringLiteral("%1:DELETE HISTORY:YES").arg(db));
}

}  // namespace

// A source compile re-creates the account: with the password it had, the password keeps its age
// (its expiry counts from there); a new password starts afresh. Read on a second session.
TEST_F(UserEditorTest, Issue124_SourceCompileKeepsThePasswordsAgeUnlessThePasswordChanges)
{
    VLM_REQUIRE_SERVER();
    logontest::ScratchAccount account(QStringLiteral("pw-124-age"));
    ASSERT_TRUE(account.Ok()) << account.Error().toStdString();
    const QString age = QStringLiteral("select json_value(Priv, '$.password_last_changed') from mysql.global_priv "
                                       "where User = '%1' and Host = '127.0.0.1'")
                            .arg(account.User());
    // Set long ago, as if by a server of years past.
    Admin(QStringLiteral("update mysql.global_priv set Priv = json_set(Priv, '$.password_last_changed', 1000000000) "
                         "where User = '%1' and Host = '127.0.0.1'")
              .arg(account.User()));
    Admin(QStringLiteral("flush privileges"));
    ASSERT_EQ(AdminValue(age), QStringLiteral("1000000000"));

    TfrmUser* w = TfrmUser::Create(*m_owner, account.User() + QStringLiteral("@127.0.0.1"), omSource);
    ASSERT_NE(w, nullptr);
    TvlMemo* source = w->findChild<TfraMemo*>(QStringLiteral("fraMemo"))->Editor();
    // A change that leaves the password alone keeps its age.
    const QString text = QString(source->text()).replace(QStringLiteral("max_user_connections 0"),
                                                         QStringLiteral("max_user_connections 3"));
    source->setText(text);
    QString log = CompileSource(w);
    EXPECT_FALSE(log.contains(QStringLiteral("《エラー》")) || log == QLatin1String("no run")) << log.toStdString();
    EXPECT_EQ(AdminValue(age), QStringLiteral("1000000000"));
    EXPECT_EQ(logontest::QueryOne(QStringLiteral("127.0.0.1"), testsupport::sandbox().port, account.User(),
                                  account.Password(), QStringLiteral("select 1")),
              QStringLiteral("1"));

    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.startsWith(QStringLiteral("identified"), Qt::CaseInsensitive))
            line = QStringLiteral("identified by 'New-pw-124'");
    ASSERT_NE(lines.join(u'\n'), text);
    source->setText(lines.join(u'\n'));
    log = CompileSource(w);
    EXPECT_FALSE(log.contains(QStringLiteral("《エラー》")) || log == QLatin1String("no run")) << log.toStdString();
    EXPECT_GT(AdminValue(age).toLongLong(), 1000000000LL);
    EXPECT_EQ(logontest::QueryOne(QStringLiteral("127.0.0.1"), testsupport::sandbox().port, account.User(),
                                  QStringLiteral("New-pw-124"), QStringLiteral("select 1")),
              QStringLiteral("1"));
}

// MariaDB lists a role among the accounts. It opens as a role: nothing of a sign-in to edit, a
// CREATE ROLE text with its members and grants; a text that fails half way leaves it as it was.
TEST_F(UserEditorTest, Issue124_ARoleOpensAsARoleAndItsSourceRebuildsIt)
{
    VLM_REQUIRE_SERVER();
    logontest::ScratchAccount member(QStringLiteral("pw-124-role"));
    ASSERT_TRUE(member.Ok()) << member.Error().toStdString();
    const QString role = QStringLiteral("vlm124_role_%1").arg(QCoreApplication::applicationPid());
    const QString quoted = QuoteIdentifier(role);
    m_roles << quoted;
    const QString db = m_database + QStringLiteral("_shop");
    CreateDatabase(db);
    Admin(QStringLiteral("create table %1.kind (id int)").arg(Quoted(db)));
    Admin(QStringLiteral("create table %1.kind (id int)").arg(Quoted(m_database)));
    Admin(QStringLiteral("create role ") + quoted);
    Admin(QStringLiteral("grant select on %1.* to %2").arg(Quoted(db), quoted));
    Admin(QStringLiteral("grant insert on %1.kind to %2").arg(Quoted(db), quoted));
    Admin(QStringLiteral("grant %1 to `%2`@`127.0.0.1`").arg(quoted, member.User()));
    const auto state = [&] {
        QStringList out;
        for (const QStringList& row : ReadCatalogRows(m_admin, QStringLiteral("show grants for ") + quoted, {}))
            out << row.value(0);
        for (const QStringList& row : ReadCatalogRows(
                 m_admin, QStringLiteral("select concat(User, '@', Host, ' ', Admin_option) from mysql.roles_mapping "
                                         "where Role = '%1'").arg(role), {}))
            out << row.value(0);
        out.sort();
        return out;
    };
    const QStringList before = state();
    ASSERT_EQ(before.size(), 5) << before.join(u'\n').toStdString();

    TfrmUser* w = TfrmUser::Create(*m_owner, role + QStringLiteral("@"), omDefine);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("ROLE - ") + role + QStringLiteral(" @ ") + m_owner->SID());
    for (const char* control : {"txtPassword1", "txtPassword2", "txtPlugin", "cmbSSL", "chkLock", "grpResource", "grpPassword"})
        EXPECT_FALSE(Control<QWidget>(w, control)->isEnabled()) << control;
    EXPECT_FALSE(Control<QCheckBox>(w, "chkLock")->isChecked());
    EXPECT_TRUE(ObjectItems(w).contains(QStringLiteral("SELECT ON %1.*").arg(QuoteIdentifierIfNeeded(db))))
        << ObjectItems(w).join(u'|').toStdString();

    const QString script = AccountScript(role + QStringLiteral("@"));
    EXPECT_TRUE(script.startsWith(QStringLiteral("create role %1").arg(QuoteIdentifierIfNeeded(role)))) << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("grant %1 to %2@`127.0.0.1`\r\n;")
                                    .arg(QuoteIdentifierIfNeeded(role), QuoteIdentifierIfNeeded(member.User()))))
        << script.toStdString();
    EXPECT_FALSE(script.contains(QStringLiteral("create user"), Qt::CaseInsensitive)) << script.toStdString();

    // The source compiled as it stands changes nothing.
    Control<QTabWidget>(w, "pagObject")->setCurrentIndex(1);
    TvlMemo* source = w->findChild<TfraMemo*>(QStringLiteral("fraMemo"))->Editor();
    const QString text = source->text();
    QString seen;
    testsupport::AnswerWith(QStringLiteral("OK"), &seen);
    Trigger(w, "actCompile");
    EXPECT_EQ(seen, QString::fromUtf8("変更箇所が見つかりませんでした。"));
    EXPECT_EQ(state(), before);
    QString log;

    // A text that fails half way: the role comes back as it was.
    source->setText(text + QStringLiteral("\ngrant no_such_privilege on *.* to %1\n;").arg(quoted));
    log = CompileSource(w);
    EXPECT_TRUE(log.contains(QStringLiteral("《エラー》"))) << log.toStdString();
    EXPECT_EQ(state(), before);
    // The edits stay for the user to mend; closed without them.
    testsupport::AnswerWith(QStringLiteral("No"));
    w->parentWidget()->close();
}

// A role granted to an account and administered by another (so that the one who compiles does not
// administer it): its source compiled with a grant added, then with a grant changed, one taken out
// and a statement the server refuses, whose execution window stays open. A second session asks
// every few milliseconds whether the role stands; the account that holds it writes rows through
// the privileges it gives. The role is never dropped: the holder's writes never fail, the change
// lands, and the refused one is taken back whole before it shows.
TEST_F(UserEditorTest, Issue133_RoleChangedInPlaceItsHoldersKeepTheirRights)
{
    VLM_REQUIRE_SERVER();
    logontest::ScratchAccount holder(QStringLiteral("pw-133-holder"));
    logontest::ScratchAccount admin(QStringLiteral("pw-133-admin"));
    ASSERT_TRUE(holder.Ok() && admin.Ok()) << holder.Error().toStdString() << admin.Error().toStdString();
    const QString role = QStringLiteral("vlm133_role_%1").arg(QCoreApplication::applicationPid());
    const QString quoted = QuoteIdentifier(role);
    m_roles << quoted;
    const QString db = m_database + QStringLiteral("_r");
    CreateDatabase(db);
    const QString d = Quoted(db);
    Admin(QStringLiteral("create table %1.t (id int auto_increment primary key, v int)").arg(d));
    Admin(QStringLiteral("create table %1.t2 (id int)").arg(d));
    Admin(QStringLiteral("create role ") + quoted);
    Admin(QStringLiteral("grant insert on %1.t to %2").arg(d, quoted));
    Admin(QStringLiteral("grant select on %1.t2 to %2").arg(d, quoted));
    Admin(QStringLiteral("grant %1 to `%2`@`127.0.0.1`").arg(quoted, holder.User()));
    Admin(QStringLiteral("grant %1 to `%2`@`127.0.0.1` with admin option").arg(quoted, admin.User()));
    // The creator gives up the role: it administers it no more, as with a role made by another.
    Admin(QStringLiteral("revoke %1 from current_user").arg(quoted));
    const QStringList before = AccountState(quoted, role);

    testsupport::WatchProbe writes = testsupport::ExpectSuccess(
        QStringLiteral("holder writes through the role"),
        {QStringLiteral("set role ") + quoted, QStringLiteral("insert into %1.t (v) values (1)").arg(d)});
    writes.User = holder.User();
    writes.Password = holder.Password();
    writes.Tcp = true;
    testsupport::DefinitionWatch watch(
        {testsupport::ExpectValue(QStringLiteral("role stands"),
                                  {QStringLiteral("select count(*) from mysql.user where User = '%1' and is_role = 'Y'").arg(role)},
                                  QStringLiteral("1")),
         writes});
    watch.Start();
    m_watch = &watch;

    TfrmUser* w = TfrmUser::Create(*m_owner, role + QStringLiteral("@"), omSource);
    ASSERT_NE(w, nullptr);
    TvlMemo* source = w->findChild<TfraMemo*>(QStringLiteral("fraMemo"))->Editor();
    const QString text = source->text();
    source->setText(text + QStringLiteral("\ngrant update on %1.t to %2\n;").arg(d, quoted));
    QString log = CompileSource(w);
    EXPECT_FALSE(log.contains(QStringLiteral("《エラー》")) || log == QLatin1String("no run")) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("drop role"), Qt::CaseInsensitive)) << log.toStdString();
    QStringList expected = before;
    expected.replaceInStrings(QStringLiteral("GRANT INSERT ON"), QStringLiteral("GRANT INSERT, UPDATE ON"));
    QStringList now = AccountState(quoted, role);
    expected.sort();
    now.sort();
    EXPECT_EQ(now.join(u'\n').toStdString(), expected.join(u'\n').toStdString());

    // Taken out, changed, and a statement the server refuses last: what ran before it is put back.
    const QStringList changed = AccountState(quoted, role);
    QString edited = source->text();
    edited.remove(QRegularExpression(QStringLiteral("GRANT SELECT ON [^\\n]*`t2` TO [^\\n]*\\n;\\n")));
    edited.replace(QStringLiteral("GRANT INSERT, UPDATE ON"), QStringLiteral("GRANT INSERT, DELETE ON"));
    edited += QStringLiteral("\ndo no_such_function_133()\n;");
    ASSERT_NE(edited, source->text());
    source->setText(edited);
    log = CompileSource(w);
    EXPECT_TRUE(log.contains(QStringLiteral("《エラー》"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("revoke"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QString::fromUtf8("変更前の状態に戻しました。"))) << log.toStdString();
    EXPECT_EQ(AccountState(quoted, role).join(u'\n').toStdString(), changed.join(u'\n').toStdString());
    watch.Stop();
    m_watch = nullptr;
    EXPECT_TRUE(watch.Clean());
    testsupport::AnswerWith(QStringLiteral("No"));
    w->parentWidget()->close();
}

// An account with a limit only MariaDB keeps (MAX_STATEMENT_TIME) compiled from its source page
// while a second session asks whether it stands and the account itself signs in afresh and writes
// a row every few milliseconds: a change of its limits, then a text whose last statement the server
// refuses, its execution window left open. The account is never missing, it can sign in and write
// throughout, keeps the limit, and the refused change is taken back whole.
TEST_F(UserEditorTest, Issue133_AccountChangedInPlaceAndKeepsWhatMariaDBKeeps)
{
    VLM_REQUIRE_SERVER();
    logontest::ScratchAccount account(QStringLiteral("pw-133-acct"));
    ASSERT_TRUE(account.Ok()) << account.Error().toStdString();
    const QString name = QStringLiteral("`%1`@`127.0.0.1`").arg(account.User());
    const QString db = m_database + QStringLiteral("_a");
    CreateDatabase(db);
    const QString d = Quoted(db);
    Admin(QStringLiteral("create table %1.t (id int auto_increment primary key, v int)").arg(d));
    Admin(QStringLiteral("grant insert on %1.t to %2").arg(d, name));
    Admin(QStringLiteral("alter user %1 with max_user_connections 10 max_statement_time 2.5").arg(name));

    testsupport::WatchProbe writes = testsupport::ExpectSuccess(
        QStringLiteral("account signs in and writes"), {QStringLiteral("insert into %1.t (v) values (2)").arg(d)});
    writes.User = account.User();
    writes.Password = account.Password();
    writes.Tcp = true;
    writes.Reconnect = true;
    testsupport::DefinitionWatch watch(
        {testsupport::ExpectValue(QStringLiteral("account stands"),
                                  {QStringLiteral("select count(*) from mysql.user where User = '%1' and Host = '127.0.0.1'")
                                       .arg(account.User())},
                                  QStringLiteral("1")),
         writes});
    watch.Start();
    m_watch = &watch;

    TfrmUser* w = TfrmUser::Create(*m_owner, account.User() + QStringLiteral("@127.0.0.1"), omSource);
    ASSERT_NE(w, nullptr);
    TvlMemo* source = w->findChild<TfraMemo*>(QStringLiteral("fraMemo"))->Editor();
    const QString text = source->text();
    ASSERT_TRUE(text.contains(QStringLiteral("max_statement_time 2.5"))) << text.toStdString();
    ASSERT_TRUE(text.contains(QStringLiteral("max_user_connections 10"))) << text.toStdString();
    source->setText(QString(text).replace(QStringLiteral("max_user_connections 10"), QStringLiteral("max_user_connections 11")));
    QString log = CompileSource(w);
    EXPECT_FALSE(log.contains(QStringLiteral("《エラー》")) || log == QLatin1String("no run")) << log.toStdString();
    const QString created = ShowCreate(name);
    EXPECT_TRUE(created.contains(QStringLiteral("MAX_USER_CONNECTIONS 11"))) << created.toStdString();
    EXPECT_TRUE(created.contains(QStringLiteral("MAX_STATEMENT_TIME 2.500000"))) << created.toStdString();

    const QStringList before = AccountState(name);
    source->setText(QString(source->text()).replace(QStringLiteral("max_user_connections 11"), QStringLiteral("max_user_connections 12"))
                    + QStringLiteral("\ngrant select on %1.t to %2\n;\ndo no_such_function_133()\n;").arg(d, name));
    log = CompileSource(w);
    EXPECT_TRUE(log.contains(QStringLiteral("《エラー》"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QString::fromUtf8("変更前の状態に戻しました。"))) << log.toStdString();
    EXPECT_EQ(AccountState(name).join(u'\n').toStdString(), before.join(u'\n').toStdString());
    watch.Stop();
    m_watch = nullptr;
    EXPECT_TRUE(watch.Clean());
    testsupport::AnswerWith(QStringLiteral("No"));
    w->parentWidget()->close();
}

// Every option MariaDB keeps in SHOW CREATE USER, one account each: the account's script, run for
// a copy of it under another name, makes an account the server shows the same (so that nothing
// the account has is lost where its text is used), and the source page compiled as it stands
// changes nothing.
TEST_F(UserEditorTest, Issue133_ScriptCarriesEveryOptionMariaDBKeeps)
{
    VLM_REQUIRE_SERVER();
    const char* const cases[] = {
        "identified by 'pw-133'",
        "identified via mysql_native_password using password('pw-133') or unix_socket",
        "require ssl",
        "require x509",
        "require issuer '/CN=ca' subject '/CN=me' cipher 'AES256-SHA'",
        "with max_queries_per_hour 1 max_updates_per_hour 2 max_connections_per_hour 3 max_user_connections 4 "
        "max_statement_time 5.5",
        "account lock",
        "password expire",
        "password expire never",
        "password expire interval 7 day",
    };
    const QString pid = QString::number(QCoreApplication::applicationPid());
    int n = 0;
    for (const char* option : cases) {
        SCOPED_TRACE(option);
        const QString user = QStringLiteral("vlm133_o%1_%2").arg(++n).arg(pid);
        const QString copy = user + QStringLiteral("_c");
        const QString account = QStringLiteral("`%1`@`localhost`").arg(user);
        const QString copied = QStringLiteral("`%1`@`localhost`").arg(copy);
        m_made << account << copied;
        Admin(QStringLiteral("create user %1 %2").arg(account, QLatin1String(option)));
        // Expired and with a lifetime at once, which MariaDB writes as two statements.
        if (n == 10)
            Admin(QStringLiteral("alter user %1 password expire").arg(account));
        Admin(QStringLiteral("grant select on %1.* to %2").arg(Quoted(m_database), account));
        QString script = AccountScript(user + QStringLiteral("@localhost"));
        ASSERT_FALSE(script.isEmpty());
        script.replace(QStringLiteral("`%1`@localhost").arg(user), QStringLiteral("`%1`@localhost").arg(copy));
        script.replace(QStringLiteral("%1@localhost").arg(user), QStringLiteral("%1@localhost").arg(copy));
        script.replace(QStringLiteral("`%1`@`localhost`").arg(user), copied);
        for (const QString& statement : script.split(QStringLiteral("\r\n;\r\n"), Qt::SkipEmptyParts)) {
            if (statement.trimmed().isEmpty() || statement.trimmed() == QLatin1String(";"))
                continue;
            ASSERT_NO_THROW(Admin(statement)) << statement.toStdString() << "\n" << script.toStdString();
        }
        QStringList original = AccountState(account), made = AccountState(copied);
        original.replaceInStrings(QStringLiteral("`%1`").arg(user), QStringLiteral("`%1`").arg(copy));
        EXPECT_EQ(made.join(u'\n').toStdString(), original.join(u'\n').toStdString()) << script.toStdString();

        TfrmUser* w = TfrmUser::Create(*m_owner, user + QStringLiteral("@localhost"), omSource);
        ASSERT_NE(w, nullptr);
        QString seen;
        testsupport::AnswerWith(QStringLiteral("OK"), &seen);
        m_logs.clear();
        Trigger(w, "actCompile");
        EXPECT_EQ(seen, QString::fromUtf8("変更箇所が見つかりませんでした。"));
        EXPECT_TRUE(m_logs.isEmpty());
        w->parentWidget()->close();
    }
}

// Roles held by roles (one with its admin option), routine, column and schema grants, and an
// account that signs in two ways, with TLS, limits, a lifetime and a default role: each opened on
// its source page. Its text holds only what is given to it; compiled as it stands it changes
// nothing; with one statement taken out, the server's privilege tables change for that account
// alone, and giving that statement again on a second session makes them what they were.
TEST_F(UserEditorTest, Issue143_EachAccountsTextIsItsOwnAndOneLineOutChangesThatAlone)
{
    VLM_REQUIRE_SERVER();
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QString db = m_database + QStringLiteral("_n");
    CreateDatabase(db);
    const QString d = Quoted(db);
    Admin(QStringLiteral("create table %1.t (id int, v int)").arg(d));
    Admin(QStringLiteral("create procedure %1.p() select 1").arg(d));
    Admin(QStringLiteral("create function %1.f() returns int return 1").arg(d));
    const QString rw = QStringLiteral("vlm143_rw_") + pid, outer = QStringLiteral("vlm143_outer_") + pid,
                  top = QStringLiteral("vlm143_top_") + pid, user = QStringLiteral("vlm143_a_") + pid;
    const QString acct = QStringLiteral("`%1`@`localhost`").arg(user);
    for (const QString& role : {rw, outer, top}) {
        m_roles << QuoteIdentifier(role);
        Admin(QStringLiteral("create role ") + QuoteIdentifier(role));
    }
    m_made << acct;
    for (const QString& sql : {
             QStringLiteral("grant select, insert, update on %1.t to `%2`").arg(d, rw),
             QStringLiteral("grant execute on procedure %1.p to `%2`").arg(d, rw),
             QStringLiteral("grant `%1` to `%2`").arg(rw, outer),
             QStringLiteral("grant select (v) on %1.t to `%2`").arg(d, outer),
             QStringLiteral("grant execute on function %1.f to `%2`").arg(d, outer),
             QStringLiteral("grant `%1` to `%2` with admin option").arg(outer, top),
             QStringLiteral("grant delete on %1.* to `%2`").arg(d, top),
             QStringLiteral("create user %1 identified via mysql_native_password using password('pw-143') or unix_socket "
                            "require ssl with max_queries_per_hour 3 max_user_connections 2 password expire interval 30 day")
                 .arg(acct),
             QStringLiteral("grant `%1` to %2").arg(top, acct),
             QStringLiteral("set default role `%1` for %2").arg(top, acct),
             QStringLiteral("grant insert (v) on %1.t to %2").arg(d, acct),
         })
        Admin(sql);
    struct Object {
        QString Name;
        QString Host;
        bool Role;
    };
    const QList<Object> objects = {{rw, QString(), true}, {outer, QString(), true}, {top, QString(), true}, {user, QStringLiteral("localhost"), false}};
    // Each object's rows as one text per object, for messages that can be read.
    const auto world = [&] {
        QMap<QString, std::string> out;
        for (const Object& o : objects)
            out[o.Name] = PrivilegeRows(o.Name, o.Host).join(u'\n').toStdString();
        out[QStringLiteral("create")] = ShowCreate(acct).toStdString();
        return out;
    };
    const auto text = [](const QMap<QString, std::string>& World) {
        std::string out;
        for (auto it = World.cbegin(); it != World.cend(); ++it)
            out += "== " + it.key().toStdString() + "\n" + it.value() + "\n";
        return out;
    };
    const QMap<QString, std::string> before = world();

    for (const Object& o : objects) {
        SCOPED_TRACE(o.Name.toStdString());
        const QString self = o.Role ? QuoteIdentifier(o.Name) : acct;
        TfrmUser* w = TfrmUser::Create(*m_owner, o.Name + u'@' + o.Host, omSource);
        ASSERT_NE(w, nullptr);
        TvlMemo* source = w->findChild<TfraMemo*>(QStringLiteral("fraMemo"))->Editor();
        const QStringList statements = source->text().split(QStringLiteral("\n;\n"), Qt::SkipEmptyParts);
        // Every grant of SHOW GRANTS in the text is given to the account itself.
        for (const QString& st : statements)
            if (st.startsWith(QLatin1String("GRANT ")) || st.startsWith(QLatin1String("SET DEFAULT ROLE ")))
                EXPECT_TRUE(st.contains(QStringLiteral(" TO ") + self) || st.contains(QStringLiteral(" FOR ") + self))
                    << st.toStdString();
        // The administrator a role is created with holds it with the admin option.
        const QRegularExpressionMatch admin =
            QRegularExpression(QStringLiteral("^create role \\S+ with admin (\\S+)")).match(statements.value(0));
        if (admin.hasMatch())
            EXPECT_EQ(AdminValue(QStringLiteral("select Admin_option from mysql.roles_mapping where Role = '%1' and "
                                                "concat('`', User, '`', if(Host = '', '', concat('@`', Host, '`'))) = '%2'")
                                     .arg(o.Name, admin.captured(1))),
                      QStringLiteral("Y"))
                << statements.value(0).toStdString();

        // Unchanged: nothing to do.
        QString seen;
        testsupport::AnswerWith(QStringLiteral("OK"), &seen);
        m_logs.clear();
        Trigger(w, "actCompile");
        EXPECT_EQ(seen, QString::fromUtf8("変更箇所が見つかりませんでした。"));
        EXPECT_TRUE(m_logs.isEmpty());
        EXPECT_EQ(text(world()), text(before));

        // Each grant taken out alone.
        for (qsizetype i = 1; i < statements.size(); ++i) {
            const QString st = statements[i].trimmed();
            if (st.startsWith(QLatin1String("GRANT USAGE ON *.*")))
                continue;
            SCOPED_TRACE(st.toStdString());
            QStringList rest = statements;
            rest.removeAt(i);
            source->setText(rest.join(QStringLiteral("\n;\n")) + QStringLiteral("\n;"));
            const QString log = CompileSource(w);
            EXPECT_FALSE(log.contains(QStringLiteral("《エラー》")) || log == QLatin1String("no run")) << log.toStdString();
            const QMap<QString, std::string> now = world();
            EXPECT_NE(now[o.Name], before[o.Name]) << log.toStdString();
            // Another account's rows stay, but for the role row that the line itself names (a
            // role's members are rows of theirs too).
            for (const Object& other : objects) {
                if (other.Name == o.Name)
                    continue;
                const auto kept = [&](const std::string& Rows) {
                    QStringList rows = QString::fromStdString(Rows).split(u'\n', Qt::SkipEmptyParts);
                    if (st.contains(u'`' + other.Name + u'`'))
                        rows.removeIf([&](const QString& row) {
                            return row.startsWith(QStringLiteral("role|")) && row.contains(u'|' + o.Name + u'|')
                                   && row.contains(u'|' + other.Name + u'|');
                        });
                    return rows.join(u'\n').toStdString();
                };
                EXPECT_EQ(kept(now[other.Name]), kept(before[other.Name])) << other.Name.toStdString() << "\n" << log.toStdString();
            }
            EXPECT_EQ(now[QStringLiteral("create")], before[QStringLiteral("create")]);
            Admin(st);
            EXPECT_EQ(text(world()), text(before));
            // Read again, the window shows the account as it was.
            Trigger(w, "actRefresh");
            EXPECT_EQ(source->text().split(QStringLiteral("\n;\n"), Qt::SkipEmptyParts), statements);
        }
        // Read again after the last run: nothing to ask about as it closes.
        ASSERT_FALSE(w->Modified());
        w->parentWidget()->close();
    }
}

// A compile that fails leaves those who hold the role, and the account itself, what they had at
// every moment: nothing is taken away or altered to be put back afterwards. The role's text loses
// the two grants its holder writes through, the holder's own text locks it, and each ends in a
// statement that fails only after half a second; the holder signs in afresh and writes through the
// role all along.
TEST_F(UserEditorTest, Issue143_FailedCompilesTakeNothingFromHoldersMeanwhile)
{
    VLM_REQUIRE_SERVER();
    logontest::ScratchAccount holder(QStringLiteral("pw-143-holder"));
    ASSERT_TRUE(holder.Ok()) << holder.Error().toStdString();
    const QString role = QStringLiteral("vlm143_held_%1").arg(QCoreApplication::applicationPid());
    const QString quoted = QuoteIdentifier(role);
    m_roles << quoted;
    const QString db = m_database + QStringLiteral("_h");
    CreateDatabase(db);
    const QString d = Quoted(db);
    const QString account = QStringLiteral("`%1`@`127.0.0.1`").arg(holder.User());
    Admin(QStringLiteral("create table %1.t (id int auto_increment primary key, v int)").arg(d));
    Admin(QStringLiteral("create table %1.t2 (id int)").arg(d));
    Admin(QStringLiteral("create role ") + quoted);
    Admin(QStringLiteral("grant insert on %1.t to %2").arg(d, quoted));
    Admin(QStringLiteral("grant select on %1.t2 to %2").arg(d, quoted));
    Admin(QStringLiteral("grant %1 to %2").arg(quoted, account));
    Admin(QStringLiteral("set default role %1 for %2").arg(quoted, account));
    const QStringList roleBefore = AccountState(quoted, role);
    const QStringList holderBefore = AccountState(account);
    // Fails on the server after half a second: long enough for a writer to meet what stood meanwhile.
    const QString slowFailure = QStringLiteral(
        "\nBEGIN NOT ATOMIC DO SLEEP(0.5); SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'vlm143'; END\n;");

    testsupport::WatchProbe writes = testsupport::ExpectSuccess(
        QStringLiteral("holder signs in and writes through the role"),
        {QStringLiteral("insert into %1.t (v) select count(*) from %1.t2").arg(d)});
    writes.User = holder.User();
    writes.Password = holder.Password();
    writes.Tcp = true;
    writes.Reconnect = true;
    testsupport::DefinitionWatch watch({writes});
    watch.Start();
    m_watch = &watch;

    TfrmUser* w = TfrmUser::Create(*m_owner, role + QStringLiteral("@"), omSource);
    ASSERT_NE(w, nullptr);
    TvlMemo* source = w->findChild<TfraMemo*>(QStringLiteral("fraMemo"))->Editor();
    QString edited = source->text();
    edited.remove(QRegularExpression(QStringLiteral("GRANT [^\\n]* ON [^\\n]*`t2?` TO [^\\n]*\\n;\\n?")));
    ASSERT_FALSE(edited.contains(QStringLiteral("`t`"))) << edited.toStdString();
    source->setText(edited + slowFailure);
    QString log = CompileSource(w);
    EXPECT_TRUE(log.contains(QStringLiteral("vlm143"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QString::fromUtf8("サーバー上の定義は変更されていません。"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("revoke"), Qt::CaseInsensitive)) << log.toStdString();
    EXPECT_EQ(AccountState(quoted, role).join(u'\n').toStdString(), roleBefore.join(u'\n').toStdString());
    testsupport::AnswerWith(QStringLiteral("No"));
    w->parentWidget()->close();

    TfrmUser* a = TfrmUser::Create(*m_owner, holder.User() + QStringLiteral("@127.0.0.1"), omSource);
    ASSERT_NE(a, nullptr);
    source = a->findChild<TfraMemo*>(QStringLiteral("fraMemo"))->Editor();
    edited = source->text();
    ASSERT_TRUE(edited.contains(QStringLiteral("account unlock"))) << edited.toStdString();
    edited.replace(QStringLiteral("account unlock"), QStringLiteral("account lock"));
    source->setText(edited + slowFailure);
    log = CompileSource(a);
    EXPECT_TRUE(log.contains(QStringLiteral("vlm143"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QString::fromUtf8("サーバー上の定義は変更されていません。"))) << log.toStdString();
    EXPECT_EQ(AccountState(account).join(u'\n').toStdString(), holderBefore.join(u'\n').toStdString());
    watch.Stop();
    m_watch = nullptr;
    EXPECT_TRUE(watch.Clean());
    testsupport::AnswerWith(QStringLiteral("No"));
    a->parentWidget()->close();
}

// ALL on *.* narrowed in a role's text to the privileges its holder writes with: the rest is
// taken away by name, and the holder, signing in afresh and writing through the role all along,
// is never refused on the way; afterwards the server holds exactly what the text says.
TEST_F(UserEditorTest, Issue143_GlobalAllNarrowedTakesTheRestAwayAndHoldersKeepTheirs)
{
    VLM_REQUIRE_SERVER();
    logontest::ScratchAccount holder(QStringLiteral("pw-143-global"));
    ASSERT_TRUE(holder.Ok()) << holder.Error().toStdString();
    const QString role = QStringLiteral("vlm143_all_%1").arg(QCoreApplication::applicationPid());
    const QString quoted = QuoteIdentifier(role);
    m_roles << quoted;
    const QString db = m_database + QStringLiteral("_g");
    CreateDatabase(db);
    const QString d = Quoted(db);
    const QString account = QStringLiteral("`%1`@`127.0.0.1`").arg(holder.User());
    Admin(QStringLiteral("create table %1.t (id int auto_increment primary key, v int)").arg(d));
    Admin(QStringLiteral("create role ") + quoted);
    Admin(QStringLiteral("grant all privileges on *.* to ") + quoted);
    Admin(QStringLiteral("grant %1 to %2").arg(quoted, account));
    Admin(QStringLiteral("set default role %1 for %2").arg(quoted, account));

    testsupport::WatchProbe writes = testsupport::ExpectSuccess(
        QStringLiteral("holder signs in and writes through the role"),
        {QStringLiteral("insert into %1.t (v) select count(*) from %1.t").arg(d)});
    writes.User = holder.User();
    writes.Password = holder.Password();
    writes.Tcp = true;
    writes.Reconnect = true;
    testsupport::DefinitionWatch watch({writes});
    watch.Start();
    m_watch = &watch;

    TfrmUser* w = TfrmUser::Create(*m_owner, role + QStringLiteral("@"), omSource);
    ASSERT_NE(w, nullptr);
    TvlMemo* source = w->findChild<TfraMemo*>(QStringLiteral("fraMemo"))->Editor();
    const QString text = source->text();
    const QString all = QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO ") + quoted;
    ASSERT_TRUE(text.contains(all)) << text.toStdString();
    source->setText(QString(text).replace(all, QStringLiteral("GRANT SELECT, INSERT ON *.* TO ") + quoted));
    const QString log = CompileSource(w);
    EXPECT_FALSE(log.contains(QStringLiteral("《エラー》")) || log == QLatin1String("no run")) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("revoke all"), Qt::CaseInsensitive)) << log.toStdString();
    watch.Stop();
    m_watch = nullptr;
    EXPECT_TRUE(watch.Clean());
    EXPECT_EQ(Rows(QStringLiteral("show grants for ") + quoted),
              QStringList({QStringLiteral("GRANT SELECT, INSERT ON *.* TO ") + quoted}));
    testsupport::AnswerWith(QStringLiteral("No"));
    w->parentWidget()->close();
}

// A new password typed on the definition page of an account that signs in two ways (MariaDB's
// IDENTIFIED VIA … OR …) changes the way the password belongs to and keeps the other. Before it,
// a compile that fails half way (a privilege ticked, a plugin the server lacks) takes back the
// privilege it gave and says that the account is as it was.
TEST_F(UserEditorTest, Issue143_PasswordChangeKeepsTheOtherWayOfSigningIn)
{
    VLM_REQUIRE_SERVER();
    logontest::ScratchAccount account(QStringLiteral("pw-143-via"));
    ASSERT_TRUE(account.Ok()) << account.Error().toStdString();
    const QString name = QStringLiteral("`%1`@`127.0.0.1`").arg(account.User());
    Admin(QStringLiteral("alter user %1 identified via mysql_native_password using password('%2') or unix_socket")
              .arg(name, account.Password()));
    const QStringList before = AccountState(name);
    ASSERT_TRUE(before.value(0).contains(QStringLiteral(" OR unix_socket"))) << before.value(0).toStdString();

    TfrmUser* w = TfrmUser::Create(*m_owner, account.User() + QStringLiteral("@127.0.0.1"), omDefine);
    ASSERT_NE(w, nullptr);
    ClickPrivilege(w, QStringLiteral("PROCESS"), false);
    Type(w, "txtPlugin", QStringLiteral("vlm_no_such_plugin"));
    Type(w, "txtPassword1", QStringLiteral("Pw-143-x"));
    Type(w, "txtPassword2", QStringLiteral("Pw-143-x"));
    m_logs.clear();
    Trigger(w, "actCompile");
    ASSERT_EQ(m_logs.size(), 1);
    EXPECT_TRUE(m_logs.first().contains(QStringLiteral("《エラー》"))) << m_logs.first().toStdString();
    EXPECT_TRUE(m_logs.first().contains(QString::fromUtf8("変更前の状態に戻しました。"))) << m_logs.first().toStdString();
    EXPECT_EQ(AccountState(name).join(u'\n').toStdString(), before.join(u'\n').toStdString());

    testsupport::AnswerWith(QStringLiteral("Yes"));
    Trigger(w, "actRefresh");
    const QString secret = QStringLiteral("New-pw-143");
    Type(w, "txtPassword1", secret);
    Type(w, "txtPassword2", secret);
    m_logs.clear();
    Trigger(w, "actCompile");
    ASSERT_EQ(m_logs.size(), 1);
    EXPECT_FALSE(m_logs.first().contains(QStringLiteral("《エラー》"))) << m_logs.first().toStdString();
    const QString created = ShowCreate(name);
    EXPECT_TRUE(created.contains(QStringLiteral("IDENTIFIED VIA mysql_native_password USING '*")) && created.endsWith(QStringLiteral(" OR unix_socket")))
        << created.toStdString();
    EXPECT_NE(created, before.value(0));
    EXPECT_EQ(logontest::QueryOne(QStringLiteral("127.0.0.1"), testsupport::sandbox().port, account.User(), secret,
                                  QStringLiteral("select 1")),
              QStringLiteral("1"));
}

// A new password typed for an account that signs in several ways goes to the way that takes a
// password, whichever place of the chain it holds and whatever plugin mysql.user names for the
// chain (its last way: unix_socket after ed25519); the other ways stay. The judge is the server:
// the account's text equals the one the server writes for the chain made with that password.
TEST_F(UserEditorTest, Issue156_NewPasswordGoesToTheWayThatTakesOneInEveryChain)
{
    VLM_REQUIRE_SERVER();
    try {
        Admin(QStringLiteral("install soname 'auth_ed25519'"));
    } catch (const db::DatabaseError&) {
        // Installed already, or the server lacks it: its chains are then passed over below.
    }
    try {
        Admin(QStringLiteral("install soname 'auth_pam'"));
    } catch (const db::DatabaseError&) {
    }
    const auto active = [&](const char* Plugin) {
        return AdminValue(QStringLiteral("select count(*) from information_schema.plugins where plugin_name = '%1' and "
                                         "plugin_status = 'ACTIVE'").arg(QLatin1String(Plugin)))
               == QLatin1String("1");
    };
    const bool ed25519 = active("ed25519");
    const bool pam = active("pam");
    const QString secret = QStringLiteral("New-pw-156");
    // %1 is the password clause of the way that takes one.
    const QStringList chains = {
        QStringLiteral("ed25519 using %1 or unix_socket"),
        QStringLiteral("unix_socket or ed25519 using %1"),
        QStringLiteral("mysql_native_password using %1 or unix_socket"),
        QStringLiteral("unix_socket or mysql_native_password using %1"),
        // Every way that holds a password gets the new one.
        QStringLiteral("mysql_native_password using %1 or ed25519 using %1"),
        QStringLiteral("ed25519 using %1 or mysql_native_password using %1"),
        QStringLiteral("unix_socket or ed25519 using %1 or mysql_native_password using %1"),
        // pam's credential is its service's name: it keeps it.
        QStringLiteral("pam using 'vlm156' or mysql_native_password using %1"),
    };
    for (const QString& chain : chains) {
        SCOPED_TRACE(chain.toStdString());
        if ((chain.contains(QLatin1String("ed25519")) && !ed25519) || (chain.startsWith(QLatin1String("pam")) && !pam)) {
            std::cout << "[ skipped  ] " << chain.toStdString() << ": the server cannot load its plugin\n";
            continue;
        }
        logontest::ScratchAccount account(QStringLiteral("pw-156-via"));
        ASSERT_TRUE(account.Ok()) << account.Error().toStdString();
        const QString name = QStringLiteral("`%1`@`127.0.0.1`").arg(account.User());
        Admin(QStringLiteral("alter user %1 identified via ").arg(name)
              + chain.arg(QStringLiteral("password('%1')").arg(account.Password())));
        // The server's own text of the chain with the new password, on an account made for it.
        const QString reference = QStringLiteral("`vlm156ref_%1`@`127.0.0.1`").arg(account.User().right(12));
        Admin(QStringLiteral("drop user if exists ") + reference);
        const auto dropReference = qScopeGuard([&] { Admin(QStringLiteral("drop user if exists ") + reference); });
        Admin(QStringLiteral("create user %1 identified via ").arg(reference)
              + chain.arg(QStringLiteral("password('%1')").arg(secret)));
        const QString expected = ShowCreate(reference).section(QStringLiteral(" IDENTIFIED "), 1);

        TfrmUser* w = TfrmUser::Create(*m_owner, account.User() + QStringLiteral("@127.0.0.1"), omDefine);
        ASSERT_NE(w, nullptr);
        Type(w, "txtPassword1", secret);
        Type(w, "txtPassword2", secret);
        m_logs.clear();
        Trigger(w, "actCompile");
        ASSERT_EQ(m_logs.size(), 1);
        EXPECT_FALSE(m_logs.first().contains(QStringLiteral("《エラー》"))) << m_logs.first().toStdString();
        EXPECT_EQ(ShowCreate(name).section(QStringLiteral(" IDENTIFIED "), 1).toStdString(), expected.toStdString());
        // Over TCP unix_socket lets nobody in: the new password signs in by the way that takes it.
        if (!chain.startsWith(QLatin1String("pam")))
            EXPECT_EQ(logontest::QueryOne(QStringLiteral("127.0.0.1"), testsupport::sandbox().port, account.User(), secret,
                                          QStringLiteral("select 1")),
                      QStringLiteral("1"));
        w->SetModified(false);
        w->parentWidget()->close();
        QCoreApplication::processEvents();
    }
}

// A role's source run into a server where the role is gone makes exactly the member rows the
// server held (account, host, admin option), for roles made by another account, by WITH ADMIN,
// with the creator's own row taken away, with the window's own account among the members and
// with a role as a member. The judge is mysql.roles_mapping read by a second session before the
// role is dropped and after its source ran. The source runs as an admin that holds none of the
// role, or, where the window's account is a member, as that account (the one that reads it).
TEST_F(UserEditorTest, Issue156_RoleSourceMakesExactlyTheMembersTheServerHolds)
{
    VLM_REQUIRE_SERVER();
    logontest::ScratchAccount creator(QStringLiteral("pw-156-c"));
    logontest::ScratchAccount admin(QStringLiteral("pw-156-a"));
    logontest::ScratchAccount plain(QStringLiteral("pw-156-b"));
    logontest::ScratchAccount other(QStringLiteral("pw-156-f"));
    for (const logontest::ScratchAccount* a : {&creator, &admin, &plain, &other})
        ASSERT_TRUE(a->Ok()) << a->Error().toStdString();
    const auto account = [](const logontest::ScratchAccount& A) { return QStringLiteral("`%1`@`127.0.0.1`").arg(A.User()); };
    Admin(QStringLiteral("grant create user on *.* to ") + account(creator));
    Admin(QStringLiteral("grant all privileges on *.* to %1 with grant option").arg(account(other)));
    const quint16 port = testsupport::sandbox().port;
    // Runs one statement as the account, in a session of its own.
    const auto runAs = [&](const logontest::ScratchAccount& A, const QString& Statement) {
        logontest::QueryOne(QStringLiteral("127.0.0.1"), port, A.User(), A.Password(), Statement);
    };
    const QString self = AdminValue(QStringLiteral("select current_user()"));
    const QString selfText = QStringLiteral("`%1`@`%2`").arg(self.section(u'@', 0, -2), self.section(u'@', -1));
    const QString tag = QString::number(QCoreApplication::applicationPid());
    const QString member = QStringLiteral("vlm156_rm_") + tag;
    m_roles << QuoteIdentifier(member);
    Admin(QStringLiteral("create role ") + QuoteIdentifier(member));

    struct TCase {
        const char* Name;
        // Made by: 'c' the creator, 'r' the admin session (the window's own account), 'a' the
        // account given the admin option. %1 the role, %2 the creator, %3 the admin account,
        // %4 the plain account, %5 the member role, %6 the window's account.
        std::vector<std::pair<char, const char*>> Make;
        bool SelfIsMember;
    };
    const std::vector<TCase> cases = {
        {"made by another account, given with and without admin option and to a role",
         {{'c', "create role %1"}, {'c', "grant %1 to %3 with admin option"}, {'c', "grant %1 to %4"}, {'c', "grant %1 to %5"}},
         false},
        {"the creator's own row taken away",
         {{'c', "create role %1"}, {'c', "grant %1 to %3 with admin option"}, {'c', "grant %1 to %4"},
          {'c', "revoke %1 from current_user"}},
         false},
        {"with admin an account", {{'r', "create role %1 with admin %3"}, {'a', "grant %1 to %4"}}, false},
        {"with admin a role", {{'r', "create role %1 with admin %5"}}, false},
        {"no member left", {{'c', "create role %1"}, {'c', "revoke %1 from current_user"}}, false},
        {"made by the window's account", {{'r', "create role %1"}, {'r', "grant %1 to %3 with admin option"}, {'r', "grant %1 to %4"}},
         true},
        {"the window's account a member without the admin option",
         {{'r', "create role %1 with admin %3"}, {'a', "grant %1 to %6"}, {'a', "grant %1 to %2 with admin option"}},
         true},
    };
    int index = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString role = QStringLiteral("vlm156_r%1_%2").arg(++index).arg(tag);
        const QString quoted = QuoteIdentifier(role);
        m_roles << quoted;
        for (const auto& [by, text] : c.Make) {
            QString statement = QString::fromLatin1(text);
            const QStringList values = {quoted, account(creator), account(admin), account(plain), QuoteIdentifier(member), selfText};
            for (qsizetype i = 0; i < values.size(); ++i)
                statement.replace(u'%' + QString::number(i + 1), values[i]);
            if (by == 'r')
                Admin(statement);
            else
                ASSERT_NO_THROW(runAs(by == 'c' ? creator : admin, statement)) << statement.toStdString();
        }
        const auto rows = [&] {
            QStringList out;
            for (const QStringList& row : ReadCatalogRows(
                     m_admin, QStringLiteral("select User, Host, Role, Admin_option from mysql.roles_mapping where Role = :R"),
                     {role}))
                out << row.join(u'|');
            out.sort();
            return out;
        };
        const QStringList before = rows();

        TfrmUser* w = TfrmUser::Create(*m_owner, role + QStringLiteral("@"), omDefine);
        ASSERT_NE(w, nullptr);
        Control<QTabWidget>(w, "pagObject")->setCurrentIndex(1);
        const QString text = w->findChild<TfraMemo*>(QStringLiteral("fraMemo"))->Editor()->text();
        // The text as it stands is what the server holds: compiled, it changes nothing.
        QString seen;
        testsupport::AnswerWith(QStringLiteral("OK"), &seen);
        Trigger(w, "actCompile");
        EXPECT_EQ(seen, QString::fromUtf8("変更箇所が見つかりませんでした。")) << text.toStdString();
        w->SetModified(false);
        w->parentWidget()->close();
        QCoreApplication::processEvents();

        Admin(QStringLiteral("drop role ") + quoted);
        ASSERT_TRUE(rows().isEmpty());
        QStringList statement;
        for (QString line : text.split(u'\n')) {
            line.remove(u'\r');
            if (line.trimmed() != QLatin1String(";")) {
                statement << line;
                continue;
            }
            const QString sql = statement.join(u'\n');
            statement.clear();
            if (c.SelfIsMember)
                Admin(sql);
            else
                ASSERT_NO_THROW(runAs(other, sql)) << sql.toStdString() << "\n" << text.toStdString();
        }
        EXPECT_EQ(rows().join(u'\n').toStdString(), before.join(u'\n').toStdString()) << text.toStdString();
    }
}
