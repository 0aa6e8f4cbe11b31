#include "connections/fssh.h"

#include "logonsupport.h"
#include "support/modalanswer.h"
#include "support/sshsetting.h"
#include "ui/vlctrls.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryFile>

static TvlSSHSetting Remote()
{
    return testsupport::SshSetting()
        .Host(QStringLiteral("gate"))
        .Remote(QStringLiteral("10.0.0.5"))
        .Command(QStringLiteral("ssh -N gate\r\n-L 1:h:2"));
}

TEST(TfrmLogonSSH, EnablingFollowsSwitchModeAndForwarding)
{
    TfrmLogonSSH dlg;
    dlg.LoadSettings(Remote());
    EXPECT_TRUE(dlg.rdoRemote->isChecked());
    EXPECT_TRUE(dlg.txtWaitHost->isEnabled());
    EXPECT_FALSE(dlg.txtCommand->isEnabled());

    dlg.rdoDirect->click();
    EXPECT_FALSE(dlg.rdoDetail->isChecked()) << "the two modes sit in different panels";
    EXPECT_FALSE(dlg.txtWaitHost->isEnabled());
    EXPECT_FALSE(dlg.txtHost->isEnabled());
    EXPECT_TRUE(dlg.txtCommand->isEnabled());
    EXPECT_EQ(dlg.txtWaitHost->text(), QStringLiteral("10.0.0.5")) << "a mode change only disables";

    dlg.rdoDetail->click();
    dlg.rdoLocal->click();
    EXPECT_FALSE(dlg.txtWaitHost->isEnabled());
    EXPECT_TRUE(dlg.txtWaitHost->text().isEmpty()) << "local forwarding has no waiting host";

    dlg.chkUseSSH->click();
    EXPECT_FALSE(dlg.rdoDetail->isEnabled());
    EXPECT_FALSE(dlg.txtHost->isEnabled());
    EXPECT_FALSE(dlg.txtCommand->isEnabled());
}

TEST(TfrmLogonSSH, StoringKeepsTheOtherModesFields)
{
    TfrmLogonSSH dlg;
    const TvlSSHSetting original = Remote();
    dlg.LoadSettings(original);
    dlg.chkUseSSH->click();
    TvlSSHSetting s = dlg.StoreSettings();
    EXPECT_FALSE(s.UseSSH);
    s.UseSSH = true;
    EXPECT_EQ(s, original) << "switching the tunnel off keeps every other value";

    dlg.chkUseSSH->click();
    dlg.rdoDirect->click();
    dlg.txtCommand->setPlainText(QStringLiteral("a\nb"));
    s = dlg.StoreSettings();
    EXPECT_EQ(s.Mode, smDirect);
    EXPECT_EQ(s.Command, QStringLiteral("a\r\nb"));
    EXPECT_EQ(s.Host, original.Host);
    EXPECT_EQ(s.WaitHost, original.WaitHost);

    TvlSSHSetting noPort = original;
    noPort.SSHPort.clear();
    dlg.LoadSettings(noPort);
    EXPECT_EQ(dlg.txtSSHPort->text(), QStringLiteral("22"));
    s = dlg.StoreSettings();
    EXPECT_EQ(s.SSHPort, QStringLiteral("22"));
    EXPECT_EQ(s.Command, original.Command) << "detail mode keeps the command";
}

TEST(TfrmLogonSSH, ChecksWarnInOrderAndFocusTheField)
{
    QTemporaryFile key;
    ASSERT_TRUE(key.open());
    struct Case {
        const char* name;
        std::function<void(TfrmLogonSSH&)> change;
        const char* message;  // empty: passes
        const char* focus;
    };
    const Case cases[] = {
        {"host empty", [](TfrmLogonSSH& d) { d.txtHost->clear(); d.txtSSHPort->clear(); }, "SSHホストを入力してください。", "txtHost"},
        {"host of blanks passes", [](TfrmLogonSSH& d) { d.txtHost->setText(QStringLiteral("  ")); }, "", ""},
        {"ssh port empty", [](TfrmLogonSSH& d) { d.txtSSHPort->clear(); }, "SSHポートを入力してください。", "txtSSHPort"},
        {"ssh port 0", [](TfrmLogonSSH& d) { d.txtSSHPort->setText(QStringLiteral("0")); },
         "SSHポートには1～65535の整数を入力してください。", "txtSSHPort"},
        {"ssh port too big", [](TfrmLogonSSH& d) { d.txtSSHPort->setText(QStringLiteral("65536")); },
         "SSHポートには1～65535の整数を入力してください。", "txtSSHPort"},
        {"key missing", [](TfrmLogonSSH& d) { d.txtPrivateKey->setText(QStringLiteral("/nonexistent/key")); },
         "秘密鍵ファイルの実在パスを入力してください。", "txtPrivateKey"},
        {"key is a folder", [](TfrmLogonSSH& d) { d.txtPrivateKey->setText(QStringLiteral("/tmp")); },
         "秘密鍵ファイルの実在パスを入力してください。", "txtPrivateKey"},
        {"wait host empty", [](TfrmLogonSSH& d) { d.txtWaitHost->clear(); d.txtWaitPort->clear(); },
         "待受ホストを入力してください。", "txtWaitHost"},
        {"wait port empty", [](TfrmLogonSSH& d) { d.txtWaitPort->clear(); }, "待受ポートを入力してください。", "txtWaitPort"},
        {"wait port too big", [](TfrmLogonSSH& d) { d.txtWaitPort->setText(QStringLiteral("99999")); },
         "待受ポートには1～65535の整数を入力してください。", "txtWaitPort"},
        {"direct command blank",
         [](TfrmLogonSSH& d) { d.rdoDirect->click(); d.txtCommand->setPlainText(QStringLiteral(" \n ")); },
         "SSHコマンドを入力してください。", "txtCommand"},
        {"switched off checks nothing", [](TfrmLogonSSH& d) { d.txtHost->clear(); d.chkUseSSH->click(); }, "", ""},
    };
    logontest::ModalWatchdog watchdog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmLogonSSH dlg;
        TvlSSHSetting s = Remote();
        s.PrivateKey = key.fileName();
        dlg.LoadSettings(s);
        dlg.show();
        c.change(dlg);
        QString seen;
        if (*c.message)
            testsupport::AnswerModal([&seen](QWidget* w) {
                seen = testsupport::MessageText(w);
                testsupport::ClickButton(w, QStringLiteral("OK"));
            });
        dlg.btnOk->click();
        if (*c.message) {
            EXPECT_EQ(seen, QString::fromUtf8(c.message));
            EXPECT_TRUE(dlg.isVisible()) << "the dialog stays open";
            ASSERT_NE(dlg.focusWidget(), nullptr);
            EXPECT_EQ(dlg.focusWidget()->objectName(), QLatin1String(c.focus));
        } else {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
        }
    }
}
