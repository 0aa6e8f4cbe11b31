/*
 * Drives the logon dialog as a user would, against the sandbox server, and checks what comes of it
 * in the connection windows, the settings and the keyring. TfrmLogon::ShowWindow blocks until the
 * dialog is done, so a test registers its answers with AnswerLogon and AnswerBox first and opens
 * the dialog afterwards; the answer to a box that a click will raise is registered before that
 * click. LogonDialog prepares the database, the account, an empty history and the main window, and
 * LogonThroughSsh adds an sshd and a tunnel port. The service name and the SSH client options are
 * process-wide, so TearDown sets them back for the next test.
 */
#include "connections/flogon.h"

#include "connections/connlist.h"
#include "connections/dbhistory.h"
#include "connections/fconnection.h"
#include "connections/fobject.h"
#include "connections/fssl.h"
#include "connections/sshtunnel.h"
#include "core/keyringtest.h"
#include "core/settingsmigration.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "mainwin/fmain.h"
#include "platform/secretstore.h"
#include "platform/settingsstore.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/rsaimpostor.h"
#include "support/sandbox.h"
#include "support/server.h"
#include "ui/vlctrls.h"
#include "ui/vllistview.h"
#include "logonsupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QUuid>

using testsupport::Control;

using namespace logontest;
using platform::SecretStore;

// Answers the next message box with Button and records its text.
static void AnswerBox(const QString& Button, QString* Seen)
{
    // Seen is written through a pointer when the box comes up, so the string must outlive the
    // dialog. If no box appears it keeps its old content, and an empty string then means that
    // nothing was said.
    testsupport::AnswerModal([Button, Seen](QWidget* w) {
        *Seen = testsupport::MessageText(w);
        // The text is read before this click, because the click may end the box.
        testsupport::ClickButton(w, Button);
    });
}

// Answers the next logon dialog: Act fills it and presses a button.
static void AnswerLogon(std::function<void(TfrmLogon*)> Act)
{
    // The answer serves one modal window only; a dialog that returns after a failed logon needs
    // another.
    testsupport::AnswerModal([Act](QWidget* w) {
        // If some other dialog comes up instead, it is rejected so that ShowWindow does not wait
        // for ever. Act does not run in that case, and neither do the expectations inside it.
        if (auto* dlg = qobject_cast<TfrmLogon*>(w))
            Act(dlg);
        else if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
    });
}

// The tests work in the program's own settings store (inside the test's private home) with an
// empty history, a scratch database and a TCP account whose password has blanks around it.
class LogonDialog : public testsupport::ScratchDatabaseTest {
protected:
    LogonDialog() : ScratchDatabaseTest("vlm_logon") {}
    // Later steps build on earlier ones: the service name and the emptied history must be in place
    // before the main window exists and before anything is saved.
    void SetUp() override
    {
        ScratchDatabaseTest::SetUp();
        // GTEST_SKIP and ASSERT leave only the function they stand in. Without this check the
        // set-up would go on after the base class had given up.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_GT(testsupport::sandbox().port, 0);
        VlSubInitialize();
        // A random service name keeps the passwords of each test apart in the keyring. The entries
        // are found there by history key, and every test starts again at DB000, so a fixed name
        // would let one test see the password of another.
        SecretStore::setServiceName(QStringLiteral("VLM24-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        {
            // With the history key gone the first entry saved becomes DB000, the name several
            // tests ask for directly.
            TvlRegistry reg;
            reg.DeleteKey(C_HISTORY_KEY);
        }
        // The blanks on both sides are there to show up any trimming between the text field, the
        // keyring and the server.
        account = std::make_unique<ScratchAccount>(QStringLiteral("  logon pw  "));
        ASSERT_TRUE(account->Ok()) << qPrintable(account->Error());
        G_nVersionOverride = 0;
        main = std::make_unique<TfrmMain>();
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that failed or was skipped, and then there may be no
        // main window yet.
        if (main) {
            for (TfrmObject* form : main->ConnectionWindows()) {
                form->SessionKilledQuery = true;
                form->SubWindow()->close();
            }
            // The windows and their sessions end before the base class's TearDown, and while the
            // service name and SSH options they were opened with still hold.
            main.reset();
        }
        ScratchDatabaseTest::TearDown();
        SecretStore::setServiceName(QStringLiteral("VLM24"));
        // Set here although only LogonThroughSsh changes it, so that fixture needs no TearDown of
        // its own.
        TvlSSHTunnel::SetClientOptions({});
        VlSubFinalize();
    }

    // Leaves the save box and the SSH and SSL settings as the dialog opened them, so a test
    // touches only those it is about. The password is a parameter because some tests send a wrong
    // one.
    void Fill(TfrmLogon* dlg, const QString& password) const
    {
        Control<TvlStrEdit>(dlg, "txtUserID")->setText(account->User());
        Control<TvlStrEdit>(dlg, "txtPassword")->setText(password);
        // The numeric address makes the client use TCP; the name localhost would make it try the
        // Unix socket and pass over the port.
        Control<TvlStrEdit>(dlg, "txtServer")->setText(QStringLiteral("127.0.0.1"));
        Control<TvlNumEdit>(dlg, "txtPort")->setText(QString::number(testsupport::sandbox().port));
        Control<TvlStrEdit>(dlg, "txtDatabase")->setText(m_database);
    }
    // Builds the entry in memory only. It has no KeyName yet: that comes from
    // SaveConnectionHistory or ImportHistoryEntry when a test stores it.
    TvlHistoryEntry StoredEntry(const QString& password) const
    {
        TvlHistoryEntry e;
        e.UserID = account->User();
        e.Password = password;
        e.Server = QStringLiteral("127.0.0.1");
        e.Port = QString::number(testsupport::sandbox().port);
        e.Database = m_database;
        return e;
    }
    // Runs sql in the only connection window and returns the first value as text. With any other
    // number of windows it returns a text such as "<0 windows>", so the caller's comparison fails
    // with the reason in its message instead of indexing an empty list.
    QString WindowValue(const QString& sql) const
    {
        const QList<TfrmObject*> forms = main->ConnectionWindows();
        if (forms.size() != 1)
            return QStringLiteral("<%1 windows>").arg(forms.size());
        return forms[0]->OpenSQL(sql).value(0).toString();
    }

    ModalWatchdog watchdog;
    std::unique_ptr<ScratchAccount> account;
    std::unique_ptr<TfrmMain> main;
};

// Opens the dialog twice. The first time logs on and saves, the second only looks at what was
// remembered and cancels, which makes ShowWindow return false.
TEST_F(LogonDialog, OkConnectsAndRegistersTheEntryWithItsPasswordInTheKeyring)
{
    VLM_REQUIRE_KEYRING();
    AnswerLogon([this](TfrmLogon* dlg) {
        // Saving is off in a fresh dialog, so a test that wants a history entry has to tick the
        // box itself.
        EXPECT_FALSE(Control<TvlCheckBox>(dlg, "chkSave")->isChecked());
        Fill(dlg, QStringLiteral("  logon pw  "));
        Control<TvlStrEdit>(dlg, "txtComment")->setText(QStringLiteral("検証"));
        // The same number is expected below in the stored entry and once more as the colour of the
        // next dialog.
        dlg->SetSelectedColor(14745599);
        Control<TvlCheckBox>(dlg, "chkSave")->setChecked(true);
        Control<QPushButton>(dlg, "btnOk")->click();
    });
    ASSERT_TRUE(TfrmLogon::ShowWindow(main.get(), TvlLogonValues{}, false));
    EXPECT_EQ(WindowValue(QStringLiteral("select database()")), m_database);

    const QList<TvlHistoryEntry> rows = LoadConnectionHistory();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].KeyName, QStringLiteral("DB000"));
    EXPECT_EQ(rows[0].Comment, QStringLiteral("検証"));
    EXPECT_EQ(rows[0].BackgroundColor, 14745599);
    QString kept;
    // Asks the keyring directly instead of trusting the loaded entry, which would not tell where
    // the password came from. An item is addressed by the entry's full settings key and the value
    // name.
    ASSERT_EQ(SecretStore::read(C_HISTORY_KEY + QStringLiteral("\\DB000"), QStringLiteral("Password"), &kept),
              SecretStore::Status::Ok);
    EXPECT_EQ(kept, QStringLiteral("  logon pw  "));
    // The program links no keychain library: the password went through its module.
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    // Linux lists the files mapped into the process in /proc/self/maps, so the module appears
    // there once it has been loaded.
    EXPECT_TRUE(maps.readAll().contains("/velmora_keychain.so"));
    QFile file(platform::SettingsStore::global().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Searched for without its blanks, so a trimmed copy in the settings file would be found as
    // well.
    EXPECT_FALSE(file.readAll().contains("logon pw"));

    // The next dialog starts from the last logon and takes the password from the entry.
    AnswerLogon([this](TfrmLogon* dlg) {
        EXPECT_EQ(Control<TvlStrEdit>(dlg, "txtUserID")->text(), account->User());
        EXPECT_EQ(Control<TvlStrEdit>(dlg, "txtPassword")->text(), QStringLiteral("  logon pw  "));
        EXPECT_EQ(Control<TvlListView>(dlg, "lstUserID")->topLevelItemCount(), 1);
        EXPECT_EQ(dlg->SelectedColor(), 14745599);
        Control<QPushButton>(dlg, "btnCancel")->click();
    });
    EXPECT_FALSE(TfrmLogon::ShowWindow(main.get(), TvlLogonValues{}, false));
}

// A failed logon does not end ShowWindow: it reports the error and shows the dialog again with the
// typed values. Only the cancel in the second dialog makes it return false.
TEST_F(LogonDialog, WrongPasswordShowsServerMessageAndReturnsWithTypedValues)
{
    QString error;
    QStringList second;
    AnswerLogon([this, &error, &second](TfrmLogon* dlg) {
        Fill(dlg, QStringLiteral("wrong"));
        Control<TvlCheckBox>(dlg, "chkSave")->setChecked(true);
        // Both answers are registered before btnOk is pressed, in the order they are needed: first
        // the error box, then the dialog that comes back.
        AnswerBox(QStringLiteral("OK"), &error);
        AnswerLogon([&second](TfrmLogon* again) {
            second = {Control<TvlStrEdit>(again, "txtUserID")->text(), Control<TvlStrEdit>(again, "txtPassword")->text(), Control<TvlStrEdit>(again, "txtServer")->text(),
                      Control<TvlNumEdit>(again, "txtPort")->text(), Control<TvlStrEdit>(again, "txtDatabase")->text()};
            Control<QPushButton>(again, "btnCancel")->click();
        });
        Control<QPushButton>(dlg, "btnOk")->click();
    });
    EXPECT_FALSE(TfrmLogon::ShowWindow(main.get(), TvlLogonValues{}, false));
    EXPECT_TRUE(error.contains(QLatin1String("Access denied"))) << qPrintable(error);
    EXPECT_EQ(second, (QStringList{account->User(), QStringLiteral("wrong"), QStringLiteral("127.0.0.1"),
                                   QString::number(testsupport::sandbox().port), m_database}));
    EXPECT_TRUE(main->ConnectionWindows().isEmpty());
    // The save box was ticked, so an empty history shows that the entry is written only after the
    // connection has succeeded.
    EXPECT_TRUE(LoadConnectionHistory().isEmpty());
    TvlHistoryEntry last;
    EXPECT_FALSE(LoadLastLogon(last)) << "a failed logon stores nothing";
}

// Each case fills all the fields, presses the button and compares the one message that results.
// Several cases have more than one bad field, which is what fixes the order: "server empty" also
// lacks port and database, yet only the server is complained about.
TEST_F(LogonDialog, FieldChecksWarnInOrderAndKeepThePasswordAsTyped)
{
    struct Case {
        const char* name;
        const char* user;
        const char* server;
        const char* port;
        const char* database;
        const char* message;  // empty: the dialog closes with OK
    };
    // At the upper end of the port range 65536 is refused and 65535 goes through.
    const Case cases[] = {
        {"user of blanks", "  ", "srv", "3306", "db", "ユーザー名を入力して下さい。"},
        {"server empty", "u", " ", "", "", "サーバーを入力して下さい。"},
        {"port empty", "u", "srv", "", "", "ポートを入力して下さい。"},
        {"port 0", "u", "srv", "0", "", "ポート番号は 0 ～ 65535 の範囲で指定してください。"},
        {"port too big", "u", "srv", "65536", "db", "ポート番号は 0 ～ 65535 の範囲で指定してください。"},
        {"database empty", "u", "srv", "3306", " ", "データベースを入力して下さい。"},
        {"complete", " u ", "srv", "65535", "db", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for every case, so neither a result nor a field carries over from the one
        // before.
        TfrmLogon dlg;
        dlg.show();
        Control<TvlStrEdit>(&dlg, "txtUserID")->setText(QString::fromUtf8(c.user));
        Control<TvlStrEdit>(&dlg, "txtPassword")->setText(QStringLiteral(" pw "));
        Control<TvlStrEdit>(&dlg, "txtServer")->setText(QString::fromUtf8(c.server));
        Control<TvlNumEdit>(&dlg, "txtPort")->setText(QString::fromUtf8(c.port));
        Control<TvlStrEdit>(&dlg, "txtDatabase")->setText(QString::fromUtf8(c.database));
        QString seen;
        // An answer is registered only where a box is expected. In the last case seen stays empty,
        // which is just what the comparison with the empty message wants; a box that came up all
        // the same would have no answer waiting.
        if (*c.message)
            AnswerBox(QStringLiteral("OK"), &seen);
        QTest::mouseClick(Control<QPushButton>(&dlg, "btnOk"), Qt::LeftButton);
        EXPECT_EQ(seen, QString::fromUtf8(c.message));
        // A QDialog that nobody has closed also reports Rejected, the value it starts with.
        // Accepted appears only when the checks let the dialog close with OK.
        EXPECT_EQ(dlg.result(), *c.message ? QDialog::Rejected : QDialog::Accepted);
        EXPECT_EQ(Control<TvlStrEdit>(&dlg, "txtPassword")->text(), QStringLiteral(" pw "));
    }
    // Without a user name 接続 cannot be pressed; a name of blanks reaches the check above.
    TfrmLogon dlg;
    // In a fresh dialog the user name is still missing; the steps below add first the name and
    // then the password.
    EXPECT_FALSE(Control<QPushButton>(&dlg, "btnOk")->isEnabled());
    Control<TvlStrEdit>(&dlg, "txtUserID")->setText(QStringLiteral("u"));
    EXPECT_FALSE(Control<QAction>(&dlg, "actOk")->isEnabled()) << "接続 waits for a password";
    Control<TvlStrEdit>(&dlg, "txtPassword")->setText(QStringLiteral("p"));
    EXPECT_TRUE(Control<QAction>(&dlg, "actOk")->isEnabled());
}

// The server must accept every offered character set it knows as the client's, and refuse the
// others (MariaDB has no gb18030) rather than answer in a set of its own.
TEST_F(LogonDialog, EveryOfferedCharacterSetConnects)
{
    const QStringList sets = LogonCharacterSets();
    // MySQL and MariaDB do not allow these sets as a client character set, so offering one could
    // only lead to a failed logon.
    for (const char* refused : {"ucs2", "utf16", "utf16le", "utf32"})
        EXPECT_FALSE(sets.contains(QLatin1String(refused))) << refused;
    // Connects without the dialog, once for each set it offers. Either the session really uses the
    // set, or the server must have refused it because it does not know it.
    for (const QString& cs : sets) {
        SCOPED_TRACE(qPrintable(cs));
        db::ConnectParams p;
        p.host = QStringLiteral("127.0.0.1");
        p.port = unsigned(testsupport::sandbox().port);
        p.user = account->User();
        p.password = account->Password();
        p.characterSet = cs;
        db::Connection c;
        try {
            c.open(p);
            // utf8 opens the session as utf8mb4 (the server's utf8 is utf8mb3).
            EXPECT_TRUE(c.openDataSet(QStringLiteral("select @@character_set_client"))->value(0, 0).toString().startsWith(cs));
        } catch (const db::DatabaseError& e) {
            // 1115 is the server's error for an unknown character set. Any other error fails the
            // test, so a wrong password or a lost server cannot pass for a missing set.
            EXPECT_EQ(e.errorNumber(), 1115u) << e.what();
            p.characterSet = QStringLiteral("utf8mb4");
            // Connects again with a set the server does know, to ask its own list whether the
            // refused one is really absent. A count of 1 would mean a known set had been refused.
            c.open(p);
            EXPECT_EQ(c.openDataSet(QStringLiteral("select count(*) from information_schema.character_sets "
                                                   "where character_set_name = '") + cs + u'\'')
                          ->value(0, 0).toString(),
                      QStringLiteral("0"));
        }
    }
    // The dialog's own choice: utf8 when nothing is given or the name does not match exactly,
    // otherwise the set asked for.
    TfrmLogon dlg;
    EXPECT_EQ(Control<TvlComboBox>(&dlg, "cmbCharacterSet")->currentText(), QStringLiteral("utf8"));
    TvlLogonValues v;
    v.UserID = QStringLiteral("u");
    v.CharSet = QStringLiteral("UTF8MB4");
    dlg.Prepare(v);
    EXPECT_EQ(Control<TvlComboBox>(&dlg, "cmbCharacterSet")->currentText(), QStringLiteral("utf8")) << "a differently cased name is no match";
    v.CharSet = QStringLiteral("utf8mb4");
    dlg.Prepare(v);
    EXPECT_EQ(Control<TvlComboBox>(&dlg, "cmbCharacterSet")->currentText(), QStringLiteral("utf8mb4"));
}

// Works on the history list alone and never connects. Moving a row takes effect only when the
// dialog is accepted, while deleting one reaches the settings immediately.
TEST_F(LogonDialog, HistoryRowsFillTheFieldsMoveAndDelete)
{
    // The entries have no password, so this test does not depend on a keyring.
    TvlHistoryEntry a = StoredEntry(QString());
    a.UserID = QStringLiteral("alice");
    // An entry may hold values the dialog's controls cannot show. This set and the port below test
    // what the fields fall back to.
    a.CharSet = QStringLiteral("nosuchset");
    a.Port = QStringLiteral("not a number");
    a.SSHSetting.UseSSH = true;
    a.SSHSetting.Host = QStringLiteral("gate");
    TvlHistoryEntry b = StoredEntry(QString());
    b.UserID = QStringLiteral("bob");
    TvlHistoryEntry c = StoredEntry(QString());
    c.UserID = QStringLiteral("carol");
    QList<TvlHistoryEntry> rows;
    // Pointers, so that the key name lands in a, b and c themselves; c is saved again with it
    // after the loop. Each save is given the rows stored so far, and the names come out as DB000,
    // DB001 and DB002.
    for (TvlHistoryEntry* e : {&a, &b, &c}) {
        e->KeyName = SaveConnectionHistory(rows, *e, true, true);
        rows << *e;
    }
    SaveConnectionHistory(rows, c, false, false);
    const QString sort = QStringLiteral("DB000\r\nDB001\r\nDB002\r\n");

    TfrmLogon dlg;
    dlg.Prepare(TvlLogonValues{});
    ASSERT_EQ(Control<TvlListView>(&dlg, "lstUserID")->topLevelItemCount(), 3);
    QTreeWidgetItem* first = Control<TvlListView>(&dlg, "lstUserID")->topLevelItem(0);
    // The list shows the stored text unchanged; only the port field, checked below, replaces it
    // with 3306.
    EXPECT_EQ(first->text(2), QStringLiteral("not a number"));
    // Of the three entries this is the one saved with SSH in use.
    EXPECT_EQ(first->text(4), QStringLiteral("*"));
    Control<TvlListView>(&dlg, "lstUserID")->setCurrentItem(first);
    EXPECT_EQ(Control<TvlStrEdit>(&dlg, "txtUserID")->text(), QStringLiteral("alice"));
    EXPECT_EQ(Control<TvlNumEdit>(&dlg, "txtPort")->text(), QStringLiteral("3306"));
    // For a row with an unknown set the box shows armscii8, whereas Prepare with an unknown name
    // ends on utf8.
    EXPECT_EQ(Control<TvlComboBox>(&dlg, "cmbCharacterSet")->currentText(), QStringLiteral("armscii8"));
    EXPECT_EQ(dlg.FSSHSetting.Host, QStringLiteral("gate"));
    // The first row is selected and cannot go higher.
    EXPECT_FALSE(Control<QAction>(&dlg, "actUp")->isEnabled());

    // The dialog has to be visible for the simulated mouse and key events. The click goes to the
    // tool button that the toolbar made for the action, as a user's would.
    dlg.show();
    QTest::mouseClick(Control<QToolBar>(&dlg, "tolMove")->widgetForAction(Control<QAction>(&dlg, "actDown")),
                      Qt::LeftButton);
    // The list on screen now reads bob, alice, carol.
    EXPECT_EQ(Control<TvlListView>(&dlg, "lstUserID")->topLevelItem(1)->text(0), QStringLiteral("alice"));
    dlg.reject();
    TvlRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(C_HISTORY_KEY));
    EXPECT_EQ(reg.GetString(QStringLiteral("Sort"), QString()), sort) << "cancel keeps the stored order";
    reg.CloseKey();

    // reject did not undo the move in the widget, so row 0 is bob here, not alice. Deleting it
    // leaves alice and carol, which the history read back from the settings must confirm without
    // the dialog being accepted.
    Control<TvlListView>(&dlg, "lstUserID")->setCurrentItem(Control<TvlListView>(&dlg, "lstUserID")->topLevelItem(0));
    QTest::keyClick(Control<TvlListView>(&dlg, "lstUserID"), Qt::Key_Delete);
    EXPECT_EQ(Control<TvlListView>(&dlg, "lstUserID")->topLevelItemCount(), 2);
    QStringList users;
    for (const TvlHistoryEntry& e : LoadConnectionHistory())
        users << e.UserID;
    EXPECT_EQ(users, (QStringList{QStringLiteral("alice"), QStringLiteral("carol")})) << "deleted at once";
}

// Goes through the question twice. No leads back to the dialog, the next OK must ask again, and
// only Yes lets the command run and the logon finish.
TEST_F(LogonDialog, ImportedDirectCommandRunsOnlyAfterConfirmation)
{
    VLM_REQUIRE_KEYRING();
    // The command creates this file before it starts ssh, so its existence proves that the command
    // ran. The random part of the name rules out a file left by an earlier run.
    const QString marker = QDir::tempPath() + QStringLiteral("/vlm-logon-marker-") + QUuid::createUuid().toString(QUuid::Id128);
    TvlHistoryEntry e = StoredEntry(account->Password());
    e.SSHSetting.UseSSH = true;
    e.SSHSetting.Mode = smDirect;
    // The command must hold the endpoint itself: a tunnel through an sshd of the test's own.
    PrivateSshd sshd;
    ASSERT_TRUE(sshd.Ok()) << qPrintable(sshd.Error());
    // The entry now points at a free local port where only the command's ssh will listen, so a
    // working session proves that it went through the command.
    e.Port = QString::number(FreePort());
    // The first arg call fills %1 to %4 together, and each later one fills the lowest place left:
    // %5 the sandbox server's port, %6 the sshd's port, %7 its user. With exec, ssh takes the
    // place of the shell, so the process started is the tunnel itself. BatchMode keeps ssh from
    // asking for anything, and accept-new takes the host key of the new sshd without a question.
    e.SSHSetting.Command = QStringLiteral("touch %1 && exec ssh %2 -o BatchMode=yes -o StrictHostKeyChecking=accept-new "
                                          "-i %3 -N -L 127.0.0.1:%4:127.0.0.1:%5 -p %6 -l %7 127.0.0.1")
                               .arg(marker, sshd.ClientOptions().join(u' '), sshd.UserKey(), e.Port)
                               .arg(testsupport::sandbox().port)
                               .arg(sshd.Port())
                               .arg(sshd.User());
    e.CommandConfirmed = false;  // as a connection-list import leaves it
    SaveConnectionHistory({}, e, true, true);

    QString question, again;
    AnswerLogon([&question, &again](TfrmLogon* dlg) {
        // Picking the row fills the dialog with the stored command. The second dialog needs no
        // picking, since it returns with the same values.
        Control<TvlListView>(dlg, "lstUserID")->setCurrentItem(Control<TvlListView>(dlg, "lstUserID")->topLevelItem(0));
        AnswerBox(QStringLiteral("No"), &question);
        AnswerLogon([&again](TfrmLogon* second) {
            AnswerBox(QStringLiteral("Yes"), &again);
            Control<QPushButton>(second, "btnOk")->click();
        });
        Control<QPushButton>(dlg, "btnOk")->click();
    });
    EXPECT_TRUE(TfrmLogon::ShowWindow(main.get(), TvlLogonValues{}, false));
    // The question must show the command itself, so that the user can see what is being confirmed.
    EXPECT_TRUE(question.contains(QStringLiteral("touch ") + marker)) << qPrintable(question);
    EXPECT_FALSE(again.isEmpty()) << "No must not count as a confirmation";
    // The command runs beside the session, so it may finish a moment after the logon.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 10000)) << "confirmed, the command ran";
    EXPECT_EQ(WindowValue(QStringLiteral("select 1")), QStringLiteral("1"));
    QFile::remove(marker);
}

// Connections through a private sshd, as the logon dialog opens them.
class LogonThroughSsh : public LogonDialog {
protected:
    void SetUp() override
    {
        LogonDialog::SetUp();
        // The base SetUp may have stopped early, and starting an sshd would then be pointless.
        if (HasFatalFailure() || IsSkipped())
            return;
        sshd = std::make_unique<PrivateSshd>();
        ASSERT_TRUE(sshd->Ok()) << qPrintable(sshd->Error());
        // The tunnels read these options when they start, so they are set before any test opens
        // the dialog.
        TvlSSHTunnel::SetClientOptions(sshd->ClientOptions());
        // The port is only found here, not held. It stays the same for the whole test, so that
        // Setting and TunnelGone speak of the same tunnel.
        waitPort = FreePort();
    }
    // Builds a new setting on every call, so a test may change its copy without affecting the next
    // case.
    TvlSSHSetting Setting() const { return sshd->LocalForward(waitPort); }
    // Looks for two signs of a live tunnel: a process that names the port, and something that
    // accepts on it. The colons on both sides keep a port such as 4012 from matching 40123. It
    // does not wait, so the tunnel must already have ended when it is called.
    bool TunnelGone() const
    {
        return ProcessesWith(QStringLiteral(":%1:").arg(waitPort)).isEmpty() && !PortAccepts(waitPort);
    }

    // Destroyed with the fixture, after TearDown has closed the windows whose tunnels run through
    // it.
    std::unique_ptr<PrivateSshd> sshd;
    quint16 waitPort = 0;
};

// The tunnel belongs to the connection window: it must be there while the session is used and end
// when the window closes.
TEST_F(LogonThroughSsh, LocalForwardCarriesTheSessionUntilTheWindowCloses)
{
    AnswerLogon([this](TfrmLogon* dlg) {
        Fill(dlg, account->Password());
        dlg->FSSHSetting = Setting();
        Control<QPushButton>(dlg, "btnOk")->click();
    });
    ASSERT_TRUE(TfrmLogon::ShowWindow(main.get(), TvlLogonValues{}, false));
    EXPECT_EQ(WindowValue(QStringLiteral("select 1")), QStringLiteral("1"));
    // Shows that the search does find the running ssh; without this the check for its absence at
    // the end would prove nothing.
    EXPECT_FALSE(ProcessesWith(QStringLiteral(":%1:").arg(waitPort)).isEmpty());

    // value(0) gives a null pointer for an empty list, which the next line turns into a test
    // failure instead of a crash.
    TfrmObject* form = main->ConnectionWindows().value(0);
    ASSERT_NE(form, nullptr);
    form->SessionKilledQuery = true;
    form->SubWindow()->close();
    // Gives events queued by the closing window their turn before windows and tunnel are looked
    // at.
    QCoreApplication::processEvents();
    EXPECT_TRUE(main->ConnectionWindows().isEmpty());
    EXPECT_TRUE(TunnelGone());
}

// Whichever stage fails, the user gets one message and the dialog again, and after the cancel
// neither a window nor an ssh process may be left.
TEST_F(LogonThroughSsh, FailedTunnelOrLoginReportsAndLeavesNoSsh)
{
    struct Case {
        const char* name;
        std::function<void(TvlSSHSetting&)> change;
        const char* prefix;
        const char* error;
        const char* password;
    };
    // Nothing listens on this port, so ssh gets its connection refused at once.
    const quint16 deadPort = FreePort();
    const Case cases[] = {
        {"key not authorized", [this](TvlSSHSetting& s) { s.PrivateKey = sshd->StrangerKey(); },
         "SSHトンネルを開始できませんでした。", "Permission denied", "  logon pw  "},
        {"host unreachable", [deadPort](TvlSSHSetting& s) { s.SSHPort = QString::number(deadPort); },
         "SSHトンネルを開始できませんでした。", "Connection refused", "  logon pw  "},
        // The tunnel comes up, the server refuses the login: the tunnel must end all the same.
        {"server refuses login", [](TvlSSHSetting&) {}, "", "Access denied", "wrong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case alters one thing in a fresh, working setting, so the failure can only come
        // from that change. The last case changes nothing and fails through its password.
        TvlSSHSetting s = Setting();
        c.change(s);
        QString error;
        const QString password = QString::fromUtf8(c.password);
        AnswerLogon([this, s, password, &error](TfrmLogon* dlg) {
            Fill(dlg, password);
            dlg->FSSHSetting = s;
            AnswerBox(QStringLiteral("OK"), &error);
            AnswerLogon([](TfrmLogon* again) { Control<QPushButton>(again, "btnCancel")->click(); });
            Control<QPushButton>(dlg, "btnOk")->click();
        });
        EXPECT_FALSE(TfrmLogon::ShowWindow(main.get(), TvlLogonValues{}, false));
        // The prefix tells a tunnel that did not start from a refused login. The last case leaves
        // it empty, which matches any reported error, and relies on the server's own words below.
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.prefix))) << qPrintable(error);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << qPrintable(error);
        EXPECT_TRUE(main->ConnectionWindows().isEmpty());
        EXPECT_TRUE(TunnelGone());
    }
}

// The SSL settings are the connection's: edited in their dialog from the logon dialog (a file
// that does not exist is refused there), used by the connection and kept with the entry.
TEST_F(LogonDialog, Issue55_SslSettingsReachTheConnectionAndAreKept)
{
    const QString key = QDir::temp().filePath(QStringLiteral("vlm-server-") + QUuid::createUuid().toString(QUuid::Id128) +
                                              QStringLiteral(".pub"));
    {
        // The file is closed at the end of this block, so its content is on disk before the
        // dialogs look for it. The checks compare only its path.
        QFile f(key);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("-----BEGIN PUBLIC KEY-----\nMIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEA\n-----END PUBLIC KEY-----\n");
    }
    QString warning;
    AnswerLogon([this, key, &warning](TfrmLogon* dlg) {
        Fill(dlg, account->Password());
        Control<TvlCheckBox>(dlg, "chkSave")->setChecked(true);
        // Registered before btnSSL is clicked, because that click returns only after the SSL
        // dialog has closed. The dialog is answered in one go: a missing file first, then the real
        // one.
        testsupport::AnswerModal([key, &warning](QWidget* w) {
            auto* ssl = qobject_cast<TfrmLogonSSL*>(w);
            ASSERT_TRUE(ssl) << qPrintable(w->metaObject()->className());
            auto* field = Control<QLineEdit>(ssl, "txtServerPublicKey");
            QTest::keyClicks(field, key + QStringLiteral(".missing"));
            AnswerBox(QStringLiteral("OK"), &warning);
            // This press must raise the warning and leave the dialog open, so that the path can be
            // corrected and OK pressed again.
            QTest::mouseClick(Control<QPushButton>(ssl, "btnOk"), Qt::LeftButton);
            EXPECT_TRUE(ssl->isVisible()) << "a missing file is not saved";
            field->clear();
            QTest::keyClicks(field, key);
            QTest::mouseClick(Control<QPushButton>(ssl, "btnOk"), Qt::LeftButton);
        });
        QTest::mouseClick(Control<QPushButton>(dlg, "btnSSL"), Qt::LeftButton);
        Control<QPushButton>(dlg, "btnOk")->click();
    });
    EXPECT_TRUE(TfrmLogon::ShowWindow(main.get(), TvlLogonValues{}, false));
    EXPECT_EQ(warning, QStringLiteral("サーバー公開鍵ファイルの実在パスを入力してください。"));
    ASSERT_EQ(main->ConnectionWindows().size(), 1);
    // Asks the open connection for its parameters, which shows that the setting was used and not
    // merely stored.
    EXPECT_EQ(main->ConnectionWindows()[0]->dbsMain().params().serverPublicKey, key);
    const QList<TvlHistoryEntry> rows = LoadConnectionHistory();
    ASSERT_EQ(rows.size(), 1);
    // Only the key was entered in the SSL dialog; the other two members must come back as false
    // and empty.
    EXPECT_EQ(rows[0].SSLSetting, (TvlSSLSetting{false, QString(), key}));
    TvlHistoryEntry last;
    // The last logon is stored apart from the history entry and has to keep the key too.
    ASSERT_TRUE(LoadLastLogon(last));
    EXPECT_EQ(last.SSLSetting.ServerPublicKey, key);
    QFile::remove(key);
}

// Who answers where a tunnel leads. The program made the listener of a local forwarding itself,
// so what answers there is the far end of its own tunnel; a remote forwarding's waiting endpoint
// is whoever listens there, and gets no password but the proof of one. The impostor answers as
// a MySQL 8 account that needs the password itself (caching_sha2_password, full exchange).
TEST_F(LogonThroughSsh, Issue122_ARemoteForwardingsEndpointIsADirectLink)
{
    if (!testsupport::RsaKeys::Available())
        GTEST_SKIP() << "no openssl to make the impostor's key";
    testsupport::RsaKeys keys;
    ASSERT_TRUE(keys.Make(QStringLiteral("impostor")));
    // Both passes use the same account, ports and impostor behaviour, so the kind of forwarding
    // alone decides whether the password exchange may go on.
    for (const bool remote : {false, true}) {
        SCOPED_TRACE(remote ? "remote forwarding" : "local forwarding");
        // A new impostor for each pass, so what it has been asked and sent starts empty.
        testsupport::RsaImpostor impostor("caching_sha2_password", "", keys.PublicKey(QStringLiteral("impostor")));
        ASSERT_GT(impostor.Port(), 0);
        TvlSSHSetting s = Setting();
        if (remote) {
            s.ForwardType = ftRemote;
            s.WaitHost = QStringLiteral("127.0.0.1");
        }
        QString error;
        AnswerLogon([&](TfrmLogon* dlg) {
            Fill(dlg, account->Password());
            // Puts the impostor in the sandbox server's place at the far end of the tunnel.
            Control<TvlNumEdit>(dlg, "txtPort")->setText(QString::number(impostor.Port()));
            dlg->FSSHSetting = s;
            AnswerBox(QStringLiteral("OK"), &error);
            AnswerLogon([](TfrmLogon* again) { Control<QPushButton>(again, "btnCancel")->click(); });
            Control<QPushButton>(dlg, "btnOk")->click();
        });
        // False in both passes: the impostor never lets anyone in, so the passes differ only in
        // how far the exchange went.
        EXPECT_FALSE(TfrmLogon::ShowWindow(main.get(), TvlLogonValues{}, false));
        EXPECT_TRUE(TunnelGone());
        const QByteArray password = account->Password().toUtf8();
        if (remote) {
            EXPECT_TRUE(error.contains(QStringLiteral("確かめられない相手にパスワードを送ることになるため"))) << qPrintable(error);
            EXPECT_FALSE(impostor.AskedForKey());
            EXPECT_FALSE(impostor.Received().contains(password));
            // What the impostor received sealed is opened with its own private key, because a
            // password sent encrypted to that key would not show up in the plain search above.
            EXPECT_FALSE(testsupport::RsaImpostor::Unseal(keys.PrivateKeyFile(QStringLiteral("impostor")), impostor.Sealed())
                             .contains(password));
        } else {
            // The client asks for the key in order to send the password sealed. It also proves
            // that the impostor can get this far, without which its silence in the remote pass
            // would mean little.
            EXPECT_TRUE(impostor.AskedForKey()) << qPrintable(error);
        }
    }
}

// Every reader that brings saved connections from outside gets a file that sends the saved
// connection (its password in the keyring) through a remote forwarding to an impostor; then
// the user connects with the dialog as it opens, and with the saved connection picked. The
// impostor waits on another loopback address and listens only once the ssh that leads there
// runs, since the tunnel checks first that nothing answers there.
TEST_F(LogonThroughSsh, Issue122_NoImportedFileReroutesASavedConnection)
{
    VLM_REQUIRE_KEYRING();
    if (!testsupport::RsaKeys::Available())
        GTEST_SKIP() << "no openssl to make the impostor's key";
    testsupport::RsaKeys keys;
    ASSERT_TRUE(keys.Make(QStringLiteral("impostor")));
    const TvlHistoryEntry saved = StoredEntry(account->Password());
    // Each case waits on a port of its own: a port closed a moment ago may not be bound again.
    TvlSSHSetting route = Setting();
    route.ForwardType = ftRemote;
    route.WaitHost = QStringLiteral("127.0.0.2");
    // An empty list gives an empty string here, which the assertion below catches before it could
    // be used as a settings root to write to or delete.
    const QString otherRoot = OtherEditionRoots().value(0);
    ASSERT_FALSE(otherRoot.isEmpty());

    // A settings file with Values and the route for the history key Key, read into Root.
    const auto settingsFile = [&](const QString& Root, const QString& Key, const QStringList& Values) {
        // Takes the whole path of a real import: the lines are encoded and decoded as a file,
        // parsed into a tree and written below Root. An ASSERT in here leaves only the lambda, so
        // the loop below checks for a fatal failure after calling it.
        QStringList lines{QStringLiteral("Windows Registry Editor Version 5.00"),
                          QStringLiteral("[HKEY_CURRENT_USER") + C_HISTORY_KEY + Key + u']'};
        lines << Values << QStringLiteral("\"UseSSH\"=dword:00000001") << QStringLiteral("\"SSH_FORWARD\"=dword:00000001");
        for (const auto& [name, value] : {std::pair{"SSH_USER", route.User}, {"SSH_HOST", route.Host},
                                          {"SSH_PORT", route.SSHPort}, {"SSH_PRIVATE_KEY", route.PrivateKey},
                                          {"SSH_WAIT_HOST", route.WaitHost}, {"SSH_WAIT_PORT", route.WaitPort}})
            lines << QStringLiteral("\"%1\"=\"%2\"").arg(QLatin1String(name), value);
        QStringList decoded;
        ASSERT_TRUE(DecodeSettingsFile(EncodeSettingsFile(lines), decoded));
        platform::SettingsKey tree;
        QString why;
        ASSERT_TRUE(ReadSettingsImport(decoded, true, true, tree, &why)) << qPrintable(why);
        ASSERT_TRUE(WriteSettingsImport(platform::SettingsStore::global(), Root, tree, &why)) << qPrintable(why);
    };
    // The values that make an entry the same connection as the saved one. They are left out where
    // the file overwrites DB000, which already has them.
    QStringList identity;
    for (const auto& [name, value] : {std::pair{"UserID", saved.UserID}, {"Server", saved.Server}, {"Port", saved.Port},
                                      {"Database", saved.Database}})
        identity << QStringLiteral("\"%1\"=\"%2\"").arg(QLatin1String(name), value);
    const struct {
        const char* name;
        bool loggedOn;  // the last logon was the saved connection
        std::function<void()> read;
    } cases[] = {
        {"connection list, overwriting", true,
         [&] {
             // CONPASSWORD is empty: the file brings only a route, and a password could come only
             // from the one already kept. %10 is read as place ten, not as %1 followed by a zero,
             // and is filled by the second arg call.
             const QString xml =
                 QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VLCON VLCON-EDITION=\"VLM\" VLCON-VERSION=\"1.0\">"
                                "<CONDEF CONUSERID=\"%1\" SERVER=\"%2\" PORT=\"%3\" CONDATABASE=\"%4\" CONCOMMENT=\"\" "
                                "CONPASSWORD=\"\" CONCHARSET=\"utf8\" CONFGCOLOR=\"0\" CONBGCOLOR=\"0\" CONSSHUSE=\"-1\" "
                                "CONSSHMODE=\"0\" CONSSHFORWARD=\"1\" CONSSHUSER=\"%5\" CONSSHHOST=\"%6\" CONSSHPORT=\"%7\" "
                                "CONSSHPRIVATEKEY=\"%8\" CONSSHWAITHOST=\"%9\" CONSSHWAITPORT=\"%10\" CONSSHCOMMAND=\"\"/></VLCON>")
                     .arg(saved.UserID, saved.Server, saved.Port, saved.Database, route.User, route.Host, route.SSHPort,
                          route.PrivateKey, route.WaitHost)
                     .arg(route.WaitPort);
             const TvlConnectionList list = ParseConnectionList(xml.toUtf8());
             ASSERT_EQ(list.Status, TvlConnectionList::Ok);
             ImportConnectionList(LoadConnectionHistory(), list.Entries, true);
         }},
        {"settings file, the saved entry", true, [&] { settingsFile(C_REG_ROOT, QStringLiteral("\\DB000"), {}); }},
        {"settings file, last logon values beside a saved entry", false,
         [&] { settingsFile(C_REG_ROOT, QString(), identity); }},
        {"other edition", true,
         [&] {
             // The file goes into the other edition's settings first, and the entries are then
             // taken over from there as that import does it.
             settingsFile(otherRoot, QStringLiteral("\\DB000"), identity);
             QList<TvlHistoryEntry> rows = LoadConnectionHistory();
             ImportEditionEntries(rows, LoadForeignHistory(otherRoot + QStringLiteral("\\DATABASE")));
         }},
    };
    const QByteArray password = saved.Password.toUtf8();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Entries are deleted one by one while they can still be listed; the keys are removed as a
        // whole afterwards.
        for (const TvlHistoryEntry& e : LoadConnectionHistory())
            DeleteHistoryEntry(e.KeyName);
        {
            // The last logon's values lie on the history key itself, beside the entries, so
            // deleting the entries alone would carry them into the next case.
            TvlRegistry reg;
            reg.DeleteKey(C_HISTORY_KEY);
            reg.DeleteKey(otherRoot);
        }
        // A logon stores the entry and also the last logon, while an import stores the entry
        // alone. In the second situation the file under test is the first to supply last logon
        // values.
        if (c.loggedOn)
            SaveConnectionHistory({}, saved, true, true);
        else
            ImportHistoryEntry(saved, QStringLiteral("DB000"), true, true, nullptr);
        const quint16 impostorPort = FreePort();
        // Must come before c.read(): the readers hold route by reference and write the port it has
        // at that moment.
        route.WaitPort = QString::number(impostorPort);
        const QString forwarding = QStringLiteral("127.0.0.2:%1:").arg(impostorPort);
        testsupport::RsaImpostor impostor("caching_sha2_password", "", keys.PublicKey(QStringLiteral("impostor")),
                                          {"127.0.0.2", impostorPort, [forwarding] { return !ProcessesWith(forwarding).isEmpty(); }});
        c.read();
        // The readers use ASSERT inside lambdas, which ends only the lambda. The case must not go
        // on with a file that was not imported.
        if (HasFatalFailure())
            return;

        // The dialog as it opens first (a last logon the file set would show there), then the
        // saved connection picked in the list. A failed attempt is reported and cancelled.
        QStringList users;
        for (const bool pick : {false, true}) {
            int logons = 0;
            QStringList keyNames;
            for (const TvlHistoryEntry& e : LoadConnectionHistory())
                keyNames << e.KeyName;
            // The row is looked up by key name because an import may have added entries around the
            // saved one.
            const int savedRow = int(keyNames.indexOf(QStringLiteral("DB000")));
            ASSERT_GE(savedRow, 0) << qPrintable(keyNames.join(u' '));
            // Answers every modal window while it is in scope, since the number of dialogs and
            // messages differs from case to case.
            testsupport::DialogAnswers answers([&](QWidget* w) {
                auto* dlg = qobject_cast<TfrmLogon*>(w);
                if (!dlg)
                    return testsupport::ClickButton(w, QStringLiteral("OK"));
                // The first logon dialog finds 0 and goes on, and any later one is cancelled. A
                // failed attempt therefore ends the pass instead of repeating for ever.
                if (logons++ > 0)
                    return testsupport::ClickButton(w, QStringLiteral("btnCancel"));
                if (pick) {
                    auto* list = Control<TvlListView>(dlg, "lstUserID");
                    list->setCurrentItem(list->topLevelItem(savedRow));
                }
                // A dialog that opens without a password has its button disabled. Pressing it
                // would do nothing and ShowWindow would never return, so it is cancelled instead.
                const bool ready = Control<QPushButton>(dlg, "btnOk")->isEnabled();
                testsupport::ClickButton(w, ready ? QStringLiteral("btnOk") : QStringLiteral("btnCancel"));
            });
            // The result is not checked: cancelling is as good as connecting here, as long as
            // nobody reaches the impostor. The list of users shows what was reached.
            TfrmLogon::ShowWindow(main.get(), TvlLogonValues{}, false);
            for (TfrmObject* form : main->ConnectionWindows()) {
                // current_user() names the account the server matched, so it tells a session on
                // the real server with the saved user from any other.
                users << form->OpenSQL(QStringLiteral("select current_user()")).value(0).toString();
                form->SessionKilledQuery = true;
                form->SubWindow()->close();
            }
            QCoreApplication::processEvents();
        }
        // The saved connection still goes where it went.
        EXPECT_TRUE(users.contains(account->User() + QStringLiteral("@127.0.0.1"))) << qPrintable(users.join(u' '));
        // Every session must belong to the saved account: two logons give 2 and 2, one logon and
        // one cancel give 1 and 1. With no session at all 0 would equal 0, which is why the line
        // above asks for at least one.
        EXPECT_EQ(users.count(account->User() + QStringLiteral("@127.0.0.1")), users.size()) << qPrintable(users.join(u' '));
        // Stronger than the password checks that follow: the impostor was not even contacted.
        EXPECT_EQ(impostor.Connections(), 0);
        EXPECT_FALSE(impostor.AskedForKey());
        EXPECT_FALSE(impostor.Received().contains(password));
        EXPECT_FALSE(testsupport::RsaImpostor::Unseal(keys.PrivateKeyFile(QStringLiteral("impostor")), impostor.Sealed())
                         .contains(password));
        EXPECT_TRUE(ProcessesWith(forwarding).isEmpty());
    }
    // SetUp clears only the program's own history key, so the other edition's settings have to be
    // removed here.
    TvlRegistry().DeleteKey(otherRoot);
}
