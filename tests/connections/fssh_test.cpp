/*
 * Drives the SSH tunnel dialog through its real widgets, found by object name, and compares what
 * it shows, stores and warns about with a known setting. The tests start from the setting built by
 * Remote(), load it with LoadSettings, click or edit controls, then look at enabled states, at the
 * result of StoreSettings, or at the outcome of pressing btnOk. Loading has to come first, because
 * each click toggles or switches from the loaded state.
 */
#include "connections/fssh.h"

#include "support/control.h"
#include "support/modalanswer.h"
#include "support/sshsetting.h"
#include "ui/vlctrls.h"
#include "logonsupport.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryFile>

using testsupport::Control;

static TvlSSHSetting Remote()
{
    // The command holds a CRLF on purpose: a plain text edit hands back bare \n, so the equality
    // checks on stored settings hold only if storing turns line ends back into CRLF.
    return testsupport::SshSetting()
        .Host(QStringLiteral("gate"))
        .Remote(QStringLiteral("10.0.0.5"))
        .Command(QStringLiteral("ssh -N gate\r\n-L 1:h:2"));
}

TEST(TfrmLogonSSH, EnablingFollowsSwitchModeAndForwarding)
{
    TfrmLogonSSH dlg;
    dlg.LoadSettings(Remote());
    EXPECT_TRUE(Control<QRadioButton>(&dlg, "rdoRemote")->isChecked());
    EXPECT_TRUE(Control<QLineEdit>(&dlg, "txtWaitHost")->isEnabled());
    EXPECT_FALSE(Control<QPlainTextEdit>(&dlg, "txtCommand")->isEnabled());

    Control<QRadioButton>(&dlg, "rdoDirect")->click();
    // Qt makes radio buttons exclusive only among siblings of one parent, so across panels the
    // dialog itself has to uncheck the other mode.
    EXPECT_FALSE(Control<QRadioButton>(&dlg, "rdoDetail")->isChecked()) << "the two modes sit in different panels";
    EXPECT_FALSE(Control<QLineEdit>(&dlg, "txtWaitHost")->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(&dlg, "txtHost")->isEnabled());
    EXPECT_TRUE(Control<QPlainTextEdit>(&dlg, "txtCommand")->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(&dlg, "txtWaitHost")->text(), QStringLiteral("10.0.0.5")) << "a mode change only disables";

    // Back to detail mode first, so that the empty waiting host below comes from choosing local
    // forwarding and not from the mode change, which kept 10.0.0.5.
    Control<QRadioButton>(&dlg, "rdoDetail")->click();
    Control<QRadioButton>(&dlg, "rdoLocal")->click();
    EXPECT_FALSE(Control<QLineEdit>(&dlg, "txtWaitHost")->isEnabled());
    EXPECT_TRUE(Control<QLineEdit>(&dlg, "txtWaitHost")->text().isEmpty()) << "local forwarding has no waiting host";

    Control<QCheckBox>(&dlg, "chkUseSSH")->click();
    EXPECT_FALSE(Control<QRadioButton>(&dlg, "rdoDetail")->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(&dlg, "txtHost")->isEnabled());
    EXPECT_FALSE(Control<QPlainTextEdit>(&dlg, "txtCommand")->isEnabled());
}

TEST(TfrmLogonSSH, StoringKeepsTheOtherModesFields)
{
    TfrmLogonSSH dlg;
    const TvlSSHSetting original = Remote();
    dlg.LoadSettings(original);
    Control<QCheckBox>(&dlg, "chkUseSSH")->click();
    TvlSSHSetting s = dlg.StoreSettings();
    EXPECT_FALSE(s.UseSSH);
    // Putting the one expected difference back lets a single whole-struct comparison cover all the
    // remaining fields.
    s.UseSSH = true;
    EXPECT_EQ(s, original) << "switching the tunnel off keeps every other value";

    // A second click turns the tunnel on again, since the same dialog is still in use.
    Control<QCheckBox>(&dlg, "chkUseSSH")->click();
    Control<QRadioButton>(&dlg, "rdoDirect")->click();
    Control<QPlainTextEdit>(&dlg, "txtCommand")->setPlainText(QStringLiteral("a\nb"));
    s = dlg.StoreSettings();
    EXPECT_EQ(s.Mode, smDirect);
    EXPECT_EQ(s.Command, QStringLiteral("a\r\nb"));
    EXPECT_EQ(s.Host, original.Host);
    EXPECT_EQ(s.WaitHost, original.WaitHost);

    // Reloading the used dialog also shows that LoadSettings replaces earlier edits: it was left
    // in direct mode with the command "a\nb", yet the original command must come back.
    TvlSSHSetting noPort = original;
    noPort.SSHPort.clear();
    dlg.LoadSettings(noPort);
    EXPECT_EQ(Control<TvlNumEdit>(&dlg, "txtSSHPort")->text(), QStringLiteral("22"));
    s = dlg.StoreSettings();
    EXPECT_EQ(s.SSHPort, QStringLiteral("22"));
    EXPECT_EQ(s.Command, original.Command) << "detail mode keeps the command";
}

TEST(TfrmLogonSSH, ChecksWarnInOrderAndFocusTheField)
{
    // The file exists on disk only while this object lives, and it has its real name only once
    // opened, so it is opened here and outlives every case that uses its path.
    QTemporaryFile key;
    ASSERT_TRUE(key.open());
    struct Case {
        const char* name;
        std::function<void(TfrmLogonSSH&)> change;
        const char* message;  // empty: passes
        const char* focus;
    };
    // Cases that clear two fields pin the order of the checks: with host and port both empty, the
    // host message must win, and likewise for the waiting host and port. Ports are tried just
    // outside 1 to 65535, with 0 and 65536. Blanks count differently by field: a host of two
    // spaces passes, while a command of " \n " is refused as empty.
    const Case cases[] = {
        {"host empty", [](TfrmLogonSSH& d) { Control<QLineEdit>(&d, "txtHost")->clear(); Control<TvlNumEdit>(&d, "txtSSHPort")->clear(); }, "SSHホストを入力してください。", "txtHost"},
        {"host of blanks passes", [](TfrmLogonSSH& d) { Control<QLineEdit>(&d, "txtHost")->setText(QStringLiteral("  ")); }, "", ""},
        {"ssh port empty", [](TfrmLogonSSH& d) { Control<TvlNumEdit>(&d, "txtSSHPort")->clear(); }, "SSHポートを入力してください。", "txtSSHPort"},
        {"ssh port 0", [](TfrmLogonSSH& d) { Control<TvlNumEdit>(&d, "txtSSHPort")->setText(QStringLiteral("0")); },
         "SSHポートには1～65535の整数を入力してください。", "txtSSHPort"},
        {"ssh port too big", [](TfrmLogonSSH& d) { Control<TvlNumEdit>(&d, "txtSSHPort")->setText(QStringLiteral("65536")); },
         "SSHポートには1～65535の整数を入力してください。", "txtSSHPort"},
        {"key missing", [](TfrmLogonSSH& d) { Control<QLineEdit>(&d, "txtPrivateKey")->setText(QStringLiteral("/nonexistent/key")); },
         "秘密鍵ファイルの実在パスを入力してください。", "txtPrivateKey"},
        {"key is a folder", [](TfrmLogonSSH& d) { Control<QLineEdit>(&d, "txtPrivateKey")->setText(QStringLiteral("/tmp")); },
         "秘密鍵ファイルの実在パスを入力してください。", "txtPrivateKey"},
        {"wait host empty", [](TfrmLogonSSH& d) { Control<QLineEdit>(&d, "txtWaitHost")->clear(); Control<TvlNumEdit>(&d, "txtWaitPort")->clear(); },
         "待受ホストを入力してください。", "txtWaitHost"},
        {"wait port empty", [](TfrmLogonSSH& d) { Control<TvlNumEdit>(&d, "txtWaitPort")->clear(); }, "待受ポートを入力してください。", "txtWaitPort"},
        {"wait port too big", [](TfrmLogonSSH& d) { Control<TvlNumEdit>(&d, "txtWaitPort")->setText(QStringLiteral("99999")); },
         "待受ポートには1～65535の整数を入力してください。", "txtWaitPort"},
        {"direct command blank",
         [](TfrmLogonSSH& d) { Control<QRadioButton>(&d, "rdoDirect")->click(); Control<QPlainTextEdit>(&d, "txtCommand")->setPlainText(QStringLiteral(" \n ")); },
         "SSHコマンドを入力してください。", "txtCommand"},
        {"switched off checks nothing", [](TfrmLogonSSH& d) { Control<QLineEdit>(&d, "txtHost")->clear(); Control<QCheckBox>(&d, "chkUseSSH")->click(); }, "", ""},
    };
    logontest::ModalWatchdog watchdog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh dialog for each case keeps one case's edits, focus and result from leaking into
        // the next.
        TfrmLogonSSH dlg;
        TvlSSHSetting s = Remote();
        s.PrivateKey = key.fileName();
        dlg.LoadSettings(s);
        // The dialog must be shown before OK is pressed, or the later check that it stays visible
        // would mean nothing.
        dlg.show();
        c.change(dlg);
        QString seen;
        // The answer is set up before the click because a modal box holds up click() until it is
        // closed. If no box appears, seen stays empty and the message comparison fails.
        if (*c.message)
            testsupport::AnswerModal([&seen](QWidget* w) {
                seen = testsupport::MessageText(w);
                testsupport::ClickButton(w, QStringLiteral("OK"));
            });
        Control<QPushButton>(&dlg, "btnOk")->click();
        if (*c.message) {
            EXPECT_EQ(seen, QString::fromUtf8(c.message));
            EXPECT_TRUE(dlg.isVisible()) << "the dialog stays open";
            // focusWidget() gives the child that last took focus inside this dialog, even when its
            // window is not active. The ASSERT leaves the whole test on null, so the next line
            // cannot dereference it, but later cases then do not run.
            ASSERT_NE(dlg.focusWidget(), nullptr);
            EXPECT_EQ(dlg.focusWidget()->objectName(), QLatin1String(c.focus));
        } else {
            // A new QDialog's result is Rejected, so Accepted shows that OK really went through.
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
        }
    }
}
