// The logon when the secret service cannot keep the history's password: this process's session
// bus address leads nowhere, so every keyring call fails.
#include "connections/dbhistory.h"
#include "connections/flogon.h"
#include "connections/fobject.h"
#include "logonsupport.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "mainwin/fmain.h"
#include "platform/secretstore.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/sandbox.h"
#include "support/server.h"
#include "ui/vlctrls.h"

#include <gtest/gtest.h>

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
        // Before anything of this process has reached for the bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vlm-bus");
        SecretStore::resetServiceState();
        ScratchDatabaseTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        VlSubInitialize();
        {
            TvlRegistry reg;
            reg.DeleteKey(C_HISTORY_KEY);
        }
        account = std::make_unique<logontest::ScratchAccount>(QStringLiteral("pw"));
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

TEST_F(LogonWithoutKeyring, Issue56_TheUserIsToldOnceThatThePasswordWasNotKept)
{
    const QStringList first = LogOn();
    ASSERT_EQ(first.size(), 1) << qPrintable(first.join(u'|'));
    EXPECT_EQ(first[0], QStringLiteral("パスワードをキーリングに保存できませんでした。\n"
                                       "接続先リストにはパスワードなしで登録しました。次回は入力して下さい。"));
    ASSERT_EQ(LoadConnectionHistory().size(), 1);
    EXPECT_TRUE(LoadConnectionHistory()[0].Password.isEmpty());
    // The same answer from the keyring is not told again in this run.
    EXPECT_EQ(LogOn(), QStringList());
}

}  // namespace
