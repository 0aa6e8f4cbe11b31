// The logon when the secret service cannot keep the history's password: this process's session
// bus address leads nowhere, so every keyring call fails. Built a second time with
// VLM_KEYCHAIN_MODULE_MISSING: the bus is left as it is and the keychain module cannot be found,
// which must keep the password out of the settings as surely.
#include "connections/dbhistory.h"
#include "connections/flogon.h"
#include "connections/fobject.h"
#include "logonsupport.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "mainwin/fmain.h"
#include "platform/secretstore.h"
#include "platform/settingsstore.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/sandbox.h"
#include "support/server.h"
#include "ui/vlctrls.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMdiSubWindow>
#include <QPushButton>

using platform::SecretStore;
using testsupport::Control;

namespace {

class LogonWithoutKeyring : public testsupport::ScratchDatabaseTest {
protected:
    LogonWithoutKeyring() : ScratchDatabaseTest("vlm_nokey") {}
    void SetUp() override
    {
#ifdef VLM_KEYCHAIN_MODULE_MISSING
        SecretStore::setModuleFileForTesting(QStringLiteral("velmora_keychain_missing.so"));
#else
        // Before anything of this process has reached for the bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vlm-bus");
#endif
        SecretStore::resetServiceState();
        ScratchDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        VlSubInitialize();
        {
            TvlRegistry reg;
            reg.DeleteKey(C_HISTORY_KEY);
        }
        account = std::make_unique<logontest::ScratchAccount>(QStringLiteral("NotKept_pw_56"));
        ASSERT_TRUE(account->Ok()) << qPrintable(account->Error());
        main = std::make_unique<TfrmMain>();
    }
    void TearDown() override
    {
        if (main) {
            for (TfrmObject* form : main->ConnectionWindows()) {
                form->SessionKilledQuery = true;
                form->SubWindow()->close();
            }
            main.reset();
        }
        account.reset();
        ScratchDatabaseTest::TearDown();
        VlSubFinalize();
    }

    // One logon with the entry saved; the messages shown after it, answered with OK.
    QStringList LogOn()
    {
        QStringList messages;
        testsupport::DialogAnswers answers([&](QWidget* w) {
            if (auto* dlg = qobject_cast<TfrmLogon*>(w)) {
                Control<TvlStrEdit>(dlg, "txtUserID")->setText(account->User());
                Control<TvlStrEdit>(dlg, "txtPassword")->setText(account->Password());
                Control<TvlStrEdit>(dlg, "txtServer")->setText(QStringLiteral("127.0.0.1"));
                Control<TvlNumEdit>(dlg, "txtPort")->setText(QString::number(testsupport::sandbox().port));
                Control<TvlStrEdit>(dlg, "txtDatabase")->setText(m_database);
                Control<TvlCheckBox>(dlg, "chkSave")->setChecked(true);
                Control<QPushButton>(dlg, "btnOk")->click();
            } else {
                messages << testsupport::MessageText(w);
                testsupport::ClickButton(w, QStringLiteral("OK"));
            }
        });
        EXPECT_TRUE(TfrmLogon::ShowWindow(main.get(), TvlLogonValues{}, false));
        return messages;
    }

    std::unique_ptr<logontest::ScratchAccount> account;
    std::unique_ptr<TfrmMain> main;
};

#ifdef VLM_KEYCHAIN_MODULE_MISSING
using LogonWithoutKeychainModule = LogonWithoutKeyring;
#define VLM_LOGON_FIXTURE LogonWithoutKeychainModule
#else
#define VLM_LOGON_FIXTURE LogonWithoutKeyring
#endif

TEST_F(VLM_LOGON_FIXTURE, Issue56_TheUserIsToldOnceThatThePasswordWasNotKept)
{
    const QStringList first = LogOn();
    ASSERT_EQ(first.size(), 1) << qPrintable(first.join(u'|'));
    EXPECT_EQ(first[0], QStringLiteral("パスワードをキーリングに保存できませんでした。\n"
                                       "接続先リストにはパスワードなしで登録しました。次回は入力して下さい。"));
    ASSERT_EQ(LoadConnectionHistory().size(), 1);
    EXPECT_TRUE(LoadConnectionHistory()[0].Password.isEmpty());
#ifdef VLM_KEYCHAIN_MODULE_MISSING
    EXPECT_TRUE(SecretStore::lastError().contains(QStringLiteral("velmora_keychain_missing.so")))
        << qPrintable(SecretStore::lastError());
#endif
    QFile settings(platform::SettingsStore::global().filePath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_FALSE(settings.readAll().contains(account->Password().toUtf8()));
    // The same answer from the keyring is not told again in this run.
    EXPECT_EQ(LogOn(), QStringList());
}

}  // namespace
