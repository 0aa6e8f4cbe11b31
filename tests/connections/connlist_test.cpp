// The logon dialog's first tool bar: the connection-list file written and read, and the import
// from the other edition, driven by clicks with the program's own store and keyring in the
// test's private home.
#include "connections/connlist.h"
#include "connections/dbhistory.h"
#include "connections/fconnection.h"
#include "connections/flogon.h"
#include "core/scramble.h"
#include "core/vloption.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "platform/secretstore.h"
#include "platform/settingsstore.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"
#include "ui/vllistview.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUuid>

#include <sys/stat.h>

using platform::SecretStore;
using testsupport::Control;

// PutOther writes its rows below this root and SetUp deletes it, so a test that puts nothing there
// runs against a root that does not exist.
static const QString C_OTHER_ROOT = QStringLiteral("\\Software\\Kestrine\\VLM24R");

// What a click on a tool-bar command met: the texts of the message boxes in turn, the file
// dialogs' titles in brackets, and the first state of each box's check box.
struct TRun {
    // For an export or import the first text is the question, the second the file dialog's title
    // and the third the outcome. The tests read the outcome with value(2), which yields an empty
    // string instead of crashing when fewer boxes came.
    QStringList Texts;
    // Only boxes that have a check box add an element here, so the list can be shorter than Texts.
    QList<bool> FirstChecks;
};

// Holds what the list tests share: an empty history, a keyring name of its own, a temporary folder
// and the logon dialog. A test usually stores entries, calls Open, clicks a command and then
// compares the history with what it held before.
class ConnectionListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VlSubInitialize();
        // Key names such as DB000 recur in every test, and the keyring is addressed by them. A
        // fresh service name for each test keeps a password stored by one from being found by
        // another.
        SecretStore::setServiceName(QStringLiteral("VLM24-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        TvlRegistry reg;
        // Tests count on an empty history: the first entry stored or imported is expected to be
        // named DB000, the next DB001.
        reg.DeleteKey(C_HISTORY_KEY);
        reg.DeleteKey(C_OTHER_ROOT);
        G_Option.FileDir = dir.path() + u'/';
    }
    void TearDown() override
    {
        // The fixture's members outlive TearDown, so the dialog has to be destroyed by hand here,
        // while the test's service name and what VlSubInitialize set up are still in place.
        dlg.reset();
        SecretStore::setServiceName(QStringLiteral("VLM24"));
        VlSubFinalize();
    }

    // Port and database are the same as in Def, so a CONDEF with the same user and server stands
    // for the same connection. The password is given in plain text.
    static TvlHistoryEntry Entry(const QString& user, const QString& server, const QString& password)
    {
        TvlHistoryEntry e;
        e.UserID = user;
        e.Server = server;
        e.Port = QStringLiteral("3306");
        e.Database = QStringLiteral("app");
        e.Password = password;
        e.Comment = QStringLiteral("開発");
        e.BackgroundColor = 14474460;
        // As the SSH dialog stores it: the history reads an empty port as 22.
        e.SSHSetting.SSHPort = QStringLiteral("22");
        return e;
    }
    // Stores an entry as a logon with 接続先リストに登録する does.
    static QString Store(const TvlHistoryEntry& e)
    {
        // The history is loaded afresh on each call, so several calls in a row add up. The result
        // is the key name the entry got, for example DB000.
        return SaveConnectionHistory(LoadConnectionHistory(), e, true, true);
    }
    // The whole history key as text, so that one comparison notices a value that was changed,
    // added or dropped, including those TvlHistoryEntry would not show. Passwords are compared
    // separately through Keyring.
    static QString HistoryText()
    {
        TvlRegistry reg;
        return reg.Store().exportText(C_HISTORY_KEY);
    }
    // Passwords by key name, read straight from the secret store. An entry whose read does not end
    // in Ok is left out, so the size tells how many passwords are really stored. Only entries
    // still in the history are looked up.
    static QMap<QString, QString> Keyring()
    {
        QMap<QString, QString> kept;
        for (const TvlHistoryEntry& e : LoadConnectionHistory()) {
            QString pw;
            if (SecretStore::read(C_HISTORY_KEY + u'\\' + e.KeyName, QStringLiteral("Password"), &pw) ==
                SecretStore::Status::Ok)
                kept[e.KeyName] = pw;
        }
        return kept;
    }

    // The dialog must be exposed before Click sends mouse events to its tool bar. Calling this
    // again would replace the dialog of the earlier call.
    void Open()
    {
        dlg = std::make_unique<TfrmLogon>();
        dlg->Prepare(TvlLogonValues());
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
    // Clicks the tool-bar button of Action. Question boxes get Answer with their check box set
    // to Check, a file dialog gets File (empty: cancelled), other boxes OK.
    TRun Click(const char* Action, const QString& File, bool Check = false, const QString& Answer = QStringLiteral("Yes"))
    {
        TRun run;
        // The answers must be in place before the click below, because the boxes are opened and
        // closed while that click is being handled. When mouseClick returns, run is complete.
        testsupport::DialogAnswers answers([&](QWidget* w) {
            if (auto* files = qobject_cast<QFileDialog*>(w)) {
                run.Texts << u'[' + files->windowTitle() + u']';
                if (File.isEmpty())
                    files->reject();
                else
                    testsupport::ChooseFile(files, File);
                return;
            }
            run.Texts << testsupport::MessageText(w);
            if (auto* box = w->findChild<QCheckBox*>(QStringLiteral("Check0"))) {
                // The state is noted before it is overwritten; the other way round the list would
                // only repeat Check and say nothing about the program's default.
                run.FirstChecks << box->isChecked();
                box->setChecked(Check);
                testsupport::ClickButton(w, Answer);
            } else {
                testsupport::ClickButton(w, QStringLiteral("OK"));
            }
        });
        QAction* action = Control<QAction>(dlg.get(), Action);
        // Clicking the action's button instead of triggering the action also covers the tool bar:
        // a disabled button would ignore the click and leave run empty.
        QTest::mouseClick(Control<QToolBar>(dlg.get(), "tolList")->widgetForAction(action), Qt::LeftButton);
        return run;
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    // Replaces a file of the same name, so a loop can reuse one name. The file is closed when f
    // goes out of scope, and its content is complete before a click reads it.
    void Write(const QString& name, const QByteArray& text) const
    {
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A document with the given root attributes and CONDEF elements (attribute texts).
    static QByteArray Document(const QString& root, const QStringList& entries)
    {
        QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VLCON %1>\n").arg(root);
        for (const QString& e : entries)
            text += QStringLiteral("  <CONDEF %1/>\n").arg(e);
        // Encoded as the XML declaration says. Callers may still damage the result, as the
        // malformed case does by renaming the closing tag.
        return (text + QStringLiteral("</VLCON>\n")).toUtf8();
    }
    // The placeholders are numbered by argument, not by place: %4, the password, stands before %3,
    // the background. All four are replaced in one pass, so a percent sign in a value is not taken
    // for a placeholder. Values are not escaped for XML and must not contain quotes, ampersands or
    // less-than signs. There are no SSH attributes; a caller appends them.
    static QString Def(const QString& user, const QString& server, const QString& bg = QStringLiteral("0"),
                       const QString& password = QString())
    {
        return QStringLiteral("CONUSERID=\"%1\" SERVER=\"%2\" PORT=\"3306\" CONDATABASE=\"app\" CONCOMMENT=\"c\" "
                              "CONPASSWORD=\"%4\" CONCHARSET=\"utf8\" CONFGCOLOR=\"0\" CONBGCOLOR=\"%3\"")
            .arg(user, server, bg, password);
    }

    QTemporaryDir dir;
    testsupport::OptionGuard options;
    // Held by pointer so that a test can close the dialog early, before the logon opens one of its
    // own.
    std::unique_ptr<TfrmLogon> dlg;
};

TEST_F(ConnectionListTest, Issue62_ExportThenImportWithOverwriteChangesNothing)
{
    TvlHistoryEntry a = Entry(QStringLiteral("alice"), QStringLiteral("db1"), QStringLiteral("pw-a"));
    a.SSHSetting.UseSSH = true;
    a.SSHSetting.Mode = smDirect;
    // Typed on two lines in the SSH dialog: the line break survives the attribute.
    a.SSHSetting.Command = QStringLiteral("ssh -N\r\n-L 13306:db1:3306 gw");
    // Marks the command as already agreed to. The file has no attribute for this, so the
    // overwriting import has to leave the stored mark alone for the final comparison to hold.
    a.CommandConfirmed = true;
    Store(a);
    Store(Entry(QStringLiteral("bob"), QStringLiteral("db2"), QStringLiteral("pw-b")));
    const QString before = HistoryText();
    const QMap<QString, QString> keyringBefore = Keyring();
    // Without two stored passwords the later comparison of the keyrings could succeed on two empty
    // maps.
    ASSERT_EQ(keyringBefore.size(), 2);
    ASSERT_TRUE(before.contains(QStringLiteral("SSH_COMMAND_CONFIRMED")));

    Open();
    TRun run = Click("actWrite", Path(QStringLiteral("list")), true);
    EXPECT_EQ(run.Texts, (QStringList{QStringLiteral("接続先リストを出力しますか?"), QStringLiteral("[名前を付けて保存]"),
                                      QStringLiteral("接続先リストを出力しました。")}));
    // The scramble is no encryption: the box starts unchecked and the file is the user's alone.
    EXPECT_EQ(run.FirstChecks, QList<bool>{false});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Path(QStringLiteral("list.xml"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(G_Option.FileDir, dir.path() + u'/');

    QFile file(Path(QStringLiteral("list.xml")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                              "<VLCON VLCON-EDITION=\"VLM\" VLCON-VERSION=\"1.0\">\n  <CONDEF ")));
    // Each element has to carry these twenty attributes in this order, even bob's, whose
    // connection uses no SSH.
    const QStringList order{"CONDB", "CONUSERID", "SERVER", "PORT", "CONDATABASE", "CONCOMMENT", "CONPASSWORD",
                            "CONCHARSET", "CONFGCOLOR", "CONBGCOLOR", "CONSSHUSE", "CONSSHMODE", "CONSSHFORWARD",
                            "CONSSHUSER", "CONSSHHOST", "CONSSHPORT", "CONSSHPRIVATEKEY", "CONSSHWAITHOST",
                            "CONSSHWAITPORT", "CONSSHCOMMAND"};
    // The match ends at the first greater-than sign, so it finds whole elements only as long as no
    // attribute value holds a bare one. The entries stored above have none.
    const QRegularExpression element(QStringLiteral("<CONDEF ([^>]*)/>"));
    int count = 0;
    for (const auto& m : element.globalMatch(xml)) {
        QStringList names;
        for (const auto& attr : QRegularExpression(QStringLiteral("([A-Z]+)=\"")).globalMatch(m.captured(1)))
            names << attr.captured(1);
        EXPECT_EQ(names, order);
        EXPECT_TRUE(m.captured(1).contains(QStringLiteral("CONDB=\"%1\"").arg(count)));
        EXPECT_FALSE(m.captured(1).contains(QStringLiteral("CONPASSWORD=\"\"")));
        ++count;
    }
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(xml.contains(QStringLiteral("CONBGCOLOR=\"14474460\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("CONSSHUSE=\"-1\" CONSSHMODE=\"1\"")));

    run = Click("actRead", Path(QStringLiteral("list.xml")), true);
    EXPECT_EQ(run.FirstChecks, QList<bool>{false});
    EXPECT_EQ(run.Texts.value(2), QStringLiteral("接続先リストを読み込みました。"));
    // Equal text means that key names, order, the confirmation mark and the two-line command all
    // came back. The line break is the delicate part: an XML parser turns a bare one inside an
    // attribute into a space, so it survives only as a character reference.
    EXPECT_EQ(HistoryText().toStdString(), before.toStdString());
    EXPECT_EQ(Keyring(), keyringBefore);
    EXPECT_EQ(Control<TvlListView>(dlg.get(), "lstUserID")->topLevelItemCount(), 2);

    // Without passwords, into a name with an extension of its own.
    run = Click("actWrite", Path(QStringLiteral("list.txt")), false);
    QFile txt(Path(QStringLiteral("list.txt")));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    // Leaving passwords out empties the attribute but does not drop it, hence one empty value for
    // each of the two entries.
    EXPECT_EQ(QString::fromUtf8(txt.readAll()).count(QStringLiteral("CONPASSWORD=\"\"")), 2);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("list.txt.xml"))));
}

// A password that would not come back as it is stays out of the file, and the user is told.
TEST_F(ConnectionListTest, Issue62_PasswordTheCodePageLacksIsLeftOut)
{
    Store(Entry(QStringLiteral("alice"), QStringLiteral("db1"), QStringLiteral("pässwort€")));
    Store(Entry(QStringLiteral("bob"), QStringLiteral("db2"), QStringLiteral("パスワード")));
    Open();
    const TRun run = Click("actWrite", Path(QStringLiteral("list.xml")), true);
    EXPECT_EQ(run.Texts.value(2), QStringLiteral("接続先リストを出力しました。\n"
                                                 "1件のパスワードは元どおりに読み込めない文字を含むため、出力していません。"));
    QFile file(Path(QStringLiteral("list.xml")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is parsed directly instead of being imported, since an import keeps the stored
    // password where the file has none and would hide what was written.
    const TvlConnectionList list = ParseConnectionList(file.readAll());
    ASSERT_EQ(list.Status, TvlConnectionList::Ok);
    ASSERT_EQ(list.Entries.size(), 2);
    EXPECT_EQ(list.Entries[0].Password, QString());
    EXPECT_EQ(list.Entries[1].Password, QStringLiteral("パスワード"));
}

TEST_F(ConnectionListTest, Issue62_RefusedFilesWriteNothing)
{
    Store(Entry(QStringLiteral("alice"), QStringLiteral("db1"), QStringLiteral("pw-a")));
    const QString before = HistoryText();
    const QString ok = QStringLiteral("VLCON-EDITION=\"VLM\" VLCON-VERSION=\"1.0\"");
    struct Case {
        const char* what;
        QByteArray text;
        QString message;
    };
    const QString version = QStringLiteral("このバージョンのファイルには対応していません。");
    // Each document has one defect, and those that are not about the version use the accepted root
    // attributes. In the colour case two good entries come before the bad one and another follows;
    // the message counts from 1 and names the third, and since s1 and s2 must not be stored
    // either, the file has to be checked to its end before the first write.
    const Case cases[] = {
        {"version 1.1", Document(QStringLiteral("VLCON-EDITION=\"VLM\" VLCON-VERSION=\"1.1\""), {Def("x", "s")}), version},
        {"no version", Document(QStringLiteral("VLCON-EDITION=\"VLM\""), {Def("x", "s")}), version},
        {"other edition", Document(QStringLiteral("VLCON-EDITION=\"VLMR\" VLCON-VERSION=\"1.0\""), {Def("x", "s")}), version},
        {"malformed", Document(ok, {Def("x", "s")}).replace("</VLCON>", "</VLCO>"),
         QStringLiteral("指定されたファイルの形式を認識できません。")},
        {"bad colour in the third", Document(ok, {Def("x", "s1"), Def("y", "s2"), Def("z", "s3", QStringLiteral("red")), Def("w", "s4")}),
         QStringLiteral("3番目の接続先の CONBGCOLOR 「red」は整数ではありません。\nファイルの接続先は1件も読み込んでいません。")},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(QStringLiteral("in.xml"), c.text);
        const TRun run = Click("actRead", Path(QStringLiteral("in.xml")), true);
        EXPECT_EQ(run.Texts.value(2), c.message);
        // The question, the file dialog and a single message: no success box may follow the
        // refusal.
        EXPECT_EQ(run.Texts.size(), 3);
        EXPECT_EQ(HistoryText().toStdString(), before.toStdString());
    }
}

TEST_F(ConnectionListTest, Issue62_ImportKeepsStoredPasswordsAndAddsRepeatedEntries)
{
    const QString alice = Store(Entry(QStringLiteral("alice"), QStringLiteral("db1"), QStringLiteral("pw-a")));
    // An older version than the one the export writes is accepted, while the test above has 1.1
    // refused.
    const QString other = QStringLiteral("VLCON-EDITION=\"VLM\" VLCON-VERSION=\"0.9\"");
    // alice's entry without a password, another server twice, and one whose password does not
    // unscramble to text.
    Write(QStringLiteral("in.xml"),
          Document(other, {Def("alice", "DB1", QStringLiteral("255")), Def("carol", "db3"), Def("carol", "db3"),
                           Def("dave", "db4", QStringLiteral("0"), QString::fromLatin1(ScramblePassword(QByteArray("x\x81\x20y"))))}));
    Open();
    const TRun run = Click("actRead", Path(QStringLiteral("in.xml")), true);
    EXPECT_EQ(run.Texts.value(2), QStringLiteral("接続先リストを読み込みました。"));
    const QList<TvlHistoryEntry> rows = LoadConnectionHistory();
    // One stored entry and four in the file make four rows: alice is matched although the file
    // spells her server DB1, and is overwritten in place, while both carols and dave are added.
    // The second carol is not merged with the first, although they are identical. From the file
    // alice takes the spelling and the colour; her password stays because the file's is empty.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].KeyName, alice);
    EXPECT_EQ(rows[0].Password, QStringLiteral("pw-a"));
    EXPECT_EQ(rows[0].BackgroundColor, 255);
    EXPECT_EQ(rows[0].Server, QStringLiteral("DB1"));
    EXPECT_EQ(rows[1].UserID, QStringLiteral("carol"));
    EXPECT_EQ(rows[2].UserID, QStringLiteral("carol"));
    EXPECT_NE(rows[1].KeyName, rows[2].KeyName);
    // A password that cannot be read costs only the password; the entry itself is still imported.
    EXPECT_EQ(rows[3].Password, QString());
    EXPECT_EQ(Control<TvlListView>(dlg.get(), "lstUserID")->topLevelItemCount(), 4);
}

// A hand-made file: every value as written, and its direct command asked for before it runs.
TEST_F(ConnectionListTest, Issue62_HandMadeFileImportsAsWrittenAndItsCommandIsAsked)
{
    Open();
    const TRun run = Click("actRead", QStringLiteral(VLM_FIXTURES_DIR "/vl_connections.xml"), false);
    EXPECT_EQ(run.Texts.value(2), QStringLiteral("接続先リストを読み込みました。"));
    const QList<TvlHistoryEntry> rows = LoadConnectionHistory();
    ASSERT_EQ(rows.size(), 1);
    const TvlHistoryEntry& e = rows[0];
    EXPECT_EQ(e.KeyName, QStringLiteral("DB000"));
    EXPECT_EQ(e.UserID, QStringLiteral("app_user"));
    EXPECT_EQ(e.Server, QStringLiteral("db.example.jp"));
    EXPECT_EQ(e.Port, QStringLiteral("3307"));
    EXPECT_EQ(e.Database, QStringLiteral("sales"));
    EXPECT_EQ(e.Comment, QStringLiteral("本番サーバー（東京）"));
    EXPECT_EQ(e.Password, QString());
    EXPECT_EQ(e.CharSet, QStringLiteral("utf8mb4"));
    EXPECT_EQ(e.ForegroundColor, 16777215);
    EXPECT_EQ(e.BackgroundColor, 12180223);
    // Compared as a whole below, so a single field that is lost or altered on import makes the
    // test fail.
    TvlSSHSetting ssh;
    ssh.UseSSH = true;
    ssh.Mode = smDirect;
    ssh.ForwardType = ftRemote;
    ssh.User = QStringLiteral("tunnel");
    ssh.Host = QStringLiteral("bastion.example.jp");
    ssh.SSHPort = QStringLiteral("2222");
    ssh.PrivateKey = QStringLiteral("/home/u/.ssh/id_ed25519");
    ssh.WaitHost = QStringLiteral("127.0.0.1");
    ssh.WaitPort = QStringLiteral("13306");
    ssh.Command = QStringLiteral("ssh -N -L 13306:db.example.jp:3307 tunnel@bastion.example.jp");
    EXPECT_EQ(e.SSHSetting, ssh);
    // An imported command does not count as agreed to, which is why the logon below has to show it
    // first.
    EXPECT_FALSE(e.CommandConfirmed);
    dlg.reset();

    // The logon: the imported row picked, a password typed, 接続; the command is shown first.
    QStringList seen;
    // Refusing the command leads back to the logon dialog, so the handler meets it twice. The
    // first time it picks the row and presses OK, the second time it cancels; without the count it
    // would press OK again and the exchange would never end.
    int logons = 0;
    testsupport::DialogAnswers answers([&](QWidget* w) {
        if (auto* logon = qobject_cast<TfrmLogon*>(w)) {
            if (logons++ > 0)
                return testsupport::ClickButton(w, QStringLiteral("btnCancel"));
            auto* list = Control<TvlListView>(logon, "lstUserID");
            list->setCurrentItem(list->topLevelItem(0));
            Control<QLineEdit>(logon, "txtPassword")->setText(QStringLiteral("pw"));
            return testsupport::ClickButton(w, QStringLiteral("btnOk"));
        }
        seen << testsupport::MessageText(w);
        testsupport::ClickButton(w, QStringLiteral("No"));
    });
    EXPECT_FALSE(TfrmLogon::ShowWindow(nullptr, TvlLogonValues(), false));
    // Exactly one box means that answering No ended the attempt before any connection was tried,
    // as no connection error follows.
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].startsWith(QStringLiteral("次のSSHコマンドを実行します。"))) << seen[0].toStdString();
    EXPECT_TRUE(seen[0].contains(ssh.Command));
}

// A file's entry that names a saved connection but leads elsewhere comes in as an entry of its
// own even with overwriting chosen, and the user is told what differs; read again, the file
// finds that entry as it is. An entry that leads the same way is overwritten.
TEST_F(ConnectionListTest, Issue122_AnEntryThatLeadsElsewhereComesAsANewEntry)
{
    const TvlHistoryEntry alice = Entry(QStringLiteral("alice"), QStringLiteral("db1"), QStringLiteral("pw-a"));
    const QString db000 = Store(alice);
    // Appended to a Def, hence the leading space. The SSH port is the 22 that Entry stores as
    // well, so the port is missing from the differences the message lists.
    const QString route = QStringLiteral(" CONSSHUSE=\"-1\" CONSSHMODE=\"0\" CONSSHFORWARD=\"1\" CONSSHHOST=\"gw\" "
                                         "CONSSHPORT=\"22\" CONSSHWAITHOST=\"10.0.0.9\" CONSSHWAITPORT=\"3307\"");
    // Both elements name the stored alice, as the case of the server does not count. The first
    // brings another route and must become DB001; the second has the stored route and must
    // overwrite DB000, which shows in its colour of 255.
    Write(QStringLiteral("in.xml"), Document(QStringLiteral("VLCON-EDITION=\"VLM\" VLCON-VERSION=\"1.0\""),
                                             {Def("alice", "DB1") + route, Def("alice", "db1", QStringLiteral("255"))}));
    Open();
    TRun run = Click("actRead", Path(QStringLiteral("in.xml")), true);
    EXPECT_EQ(run.FirstChecks, QList<bool>{false});
    EXPECT_EQ(run.Texts.value(2).toStdString(),
              QStringLiteral("接続先リストを読み込みました。\n\n次の接続先は登録済みの接続先と接続経路が異なるため、上書きせず"
                             "新しい接続先として登録しました。\nalice@DB1:3306/app (DB000 → DB001: "
                             "SSHポートフォワーディングの使用、SSHの種別、SSHホスト、待受ホスト、待受ポート)")
                  .toStdString());
    // DB000 keeps its route and password and takes only the colour from the second element. DB001
    // gets the new route but no password: the one stored for DB000 is not copied to it.
    QList<TvlHistoryEntry> rows = LoadConnectionHistory();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].KeyName, db000);
    EXPECT_EQ(rows[0].SSHSetting, alice.SSHSetting);
    EXPECT_EQ(rows[0].Password, QStringLiteral("pw-a"));
    EXPECT_EQ(rows[0].BackgroundColor, 255);
    EXPECT_EQ(rows[1].KeyName, QStringLiteral("DB001"));
    EXPECT_TRUE(rows[1].SSHSetting.UseSSH);
    EXPECT_EQ(rows[1].SSHSetting.WaitHost, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(rows[1].Password, QString());

    // Now the first element finds DB001 and the second DB000, each with its own route, so there is
    // no notice and no third row.
    run = Click("actRead", Path(QStringLiteral("in.xml")), true);
    EXPECT_EQ(run.Texts.value(2), QStringLiteral("接続先リストを読み込みました。"));
    EXPECT_EQ(LoadConnectionHistory().size(), 2);
}

class OtherEditionTest : public ConnectionListTest {
protected:
    // Writes one row the way the import expects to find it, with the scrambled password as a
    // registry value of its own: user carol gets pw-carol. The SSH values are written only on
    // request, to show that the import leaves them behind.
    static void PutOther(const QString& name, const QString& user, const QString& server, bool ssh)
    {
        const QString key = C_OTHER_ROOT + QStringLiteral("\\DATABASE\\") + name;
        TvlRegistry reg;
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteString(QStringLiteral("UserID"), user);
        reg.WriteString(QStringLiteral("Server"), server);
        reg.WriteString(QStringLiteral("Port"), QStringLiteral("3306"));
        reg.WriteString(QStringLiteral("Database"), QStringLiteral("app"));
        reg.WriteString(QStringLiteral("Comment"), QStringLiteral("別版"));
        reg.WriteInteger(QStringLiteral("BackgroundColor"), 9498256);
        reg.WriteString(QStringLiteral("Password"), QString::fromLatin1(ScramblePassword(QByteArray("pw-") + user.toLatin1())));
        if (ssh) {
            reg.WriteBool(QStringLiteral("UseSSH"), true);
            reg.WriteString(QStringLiteral("SSH_HOST"), QStringLiteral("gw"));
            reg.WriteString(QStringLiteral("SSH_COMMAND"), QStringLiteral("ssh gw"));
        }
        reg.CloseKey();
    }
    // Clicks 接続先リストの取込; Act gets the window when it shows.
    TRun ClickImport(const std::function<void(TfrmConnection*)>& Act)
    {
        TRun run;
        testsupport::DialogAnswers answers([&](QWidget* w) {
            if (auto* frm = qobject_cast<TfrmConnection*>(w)) {
                run.Texts << frm->windowTitle();
                Act(frm);
                // The window may still be open after Act, for instance when an ASSERT in it
                // returned early. It has to be closed here, or the click that opened it would not
                // return.
                if (frm->isVisible())
                    frm->reject();
                return;
            }
            run.Texts << testsupport::MessageText(w);
            testsupport::ClickButton(w, QStringLiteral("OK"));
        });
        QAction* action = Control<QAction>(dlg.get(), "actImport");
        QTest::mouseClick(Control<QToolBar>(dlg.get(), "tolList")->widgetForAction(action), Qt::LeftButton);
        return run;
    }
};

TEST_F(OtherEditionTest, Issue62_WithoutTheOtherRootNothingOpens)
{
    Store(Entry(QStringLiteral("alice"), QStringLiteral("db1"), QStringLiteral("pw-a")));
    Open();
    // The stored entry of the program's own history must not count as something to import; if the
    // window opens all the same, the test fails here.
    const TRun run = ClickImport([](TfrmConnection*) { ADD_FAILURE() << "the window opened"; });
    EXPECT_EQ(run.Texts, QStringList{QStringLiteral("取込可能な接続情報が見つかりません。")});
}

TEST_F(OtherEditionTest, Issue62_ListsAllAndImportsIntoFreeNamesWithoutSSH)
{
    const QString db000 = Store(Entry(QStringLiteral("alice"), QStringLiteral("db1"), QStringLiteral("pw-a")));
    const QString db001 = Store(Entry(QStringLiteral("bob"), QStringLiteral("db2"), QStringLiteral("pw-b")));
    Store(Entry(QStringLiteral("erin"), QStringLiteral("db5"), QStringLiteral("pw-e")));
    ASSERT_EQ(db001, QStringLiteral("DB001"));
    // The deletion leaves a gap in the names. The import has to fill it first and then go on past
    // the end, so its two rows become DB001 and DB003, whatever they were called in the other
    // edition.
    DeleteHistoryEntry(db001);  // the history holds DB000 and DB002
    PutOther(QStringLiteral("DB000"), QStringLiteral("carol"), QStringLiteral("db3"), true);
    PutOther(QStringLiteral("DB001"), QStringLiteral("alice"), QStringLiteral("DB1"), false);
    PutOther(QStringLiteral("DB002"), QStringLiteral("dave"), QStringLiteral("db4"), false);
    Open();
    const TRun run = ClickImport([](TfrmConnection* frm) {
        auto* list = Control<TvlListView>(frm, "lstUserID");
        QAction* import = Control<QAction>(frm, "actImport");
        ASSERT_EQ(list->topLevelItemCount(), 3);
        EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("VLM24R"));
        QStringList users;
        for (int i = 0; i < 3; ++i)
            users << list->topLevelItem(i)->text(1) + u'@' + list->topLevelItem(i)->text(3);
        EXPECT_EQ(users, (QStringList{"carol@db3", "alice@DB1", "dave@db4"}));
        EXPECT_FALSE(import->isEnabled());
        // Ctrl+A typed while the focus is elsewhere in the window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frm));
        QWidget* exit = Control<QToolBar>(frm, "tolCmd")->widgetForAction(Control<QAction>(frm, "actExit"));
        exit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([exit] { return exit->hasFocus(); }));
        QTest::keyClick(exit, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(list->selectedItems().size(), 3);
        EXPECT_TRUE(list->hasFocus());
        EXPECT_TRUE(import->isEnabled());
        list->clearSelection();
        EXPECT_FALSE(import->isEnabled());
        // carol (with SSH) and alice on DB1.
        list->topLevelItem(0)->setSelected(true);
        list->topLevelItem(1)->setSelected(true);
        QTest::mouseClick(Control<QToolBar>(frm, "tolCmd")->widgetForAction(import), Qt::LeftButton);
    });
    ASSERT_EQ(run.Texts.size(), 2);
    EXPECT_EQ(run.Texts[0], QStringLiteral("接続先リスト取込"));
    // Here the case of the server does count: alice on DB1 is imported although alice on db1 is
    // already stored, so nothing is reported as registered.
    EXPECT_EQ(run.Texts[1], QStringLiteral("接続情報を取り込みました。\n取り込んだ接続先: 2件　登録済みのため取り込まなかった接続先: 0件"));
    const QList<TvlHistoryEntry> rows = LoadConnectionHistory();
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].KeyName, db000);
    // Rows follow the stored Sort value, not the names: imported rows go to the end, so the reused
    // DB001 comes after DB002.
    EXPECT_EQ(rows[1].KeyName, QStringLiteral("DB002"));
    EXPECT_EQ(rows[2].KeyName, QStringLiteral("DB001"));
    EXPECT_EQ(rows[2].UserID, QStringLiteral("carol"));
    EXPECT_EQ(rows[2].Password, QStringLiteral("pw-carol"));
    EXPECT_EQ(rows[2].BackgroundColor, 9498256);
    EXPECT_EQ(rows[3].KeyName, QStringLiteral("DB003"));
    EXPECT_EQ(rows[3].Server, QStringLiteral("DB1"));
    TvlRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(C_HISTORY_KEY));
    EXPECT_EQ(reg.ReadString(QStringLiteral("Sort")), QStringLiteral("DB000\r\nDB002\r\nDB001\r\nDB003\r\n"));
    ASSERT_TRUE(reg.OpenKeyReadOnly(C_HISTORY_KEY + QStringLiteral("\\DB001")));
    // The source row had UseSSH, SSH_HOST and SSH_COMMAND. Looking at the value names shows that
    // they were not written at all, where the loaded entry could only show defaults.
    for (const QString& name : reg.GetValueNames())
        EXPECT_FALSE(name.startsWith(QStringLiteral("SSH")) || name == QStringLiteral("UseSSH")) << name.toStdString();
    // The password was read back as pw-carol above, yet the registry has no value for it: the
    // import moved it into the keyring.
    EXPECT_FALSE(reg.ValueExists(QStringLiteral("Password")));
    EXPECT_EQ(Control<TvlListView>(dlg.get(), "lstUserID")->topLevelItemCount(), 4);

    // Again: every row is registered now; the message says so.
    const TRun again = ClickImport([](TfrmConnection* frm) {
        // The same two rows as before, which now match entries in the history exactly. Both are
        // skipped and counted, and the history stays at four rows.
        auto* list = Control<TvlListView>(frm, "lstUserID");
        list->topLevelItem(0)->setSelected(true);
        list->topLevelItem(1)->setSelected(true);
        QTest::mouseClick(Control<QToolBar>(frm, "tolCmd")->widgetForAction(Control<QAction>(frm, "actImport")),
                          Qt::LeftButton);
    });
    EXPECT_EQ(again.Texts.value(1), QStringLiteral("接続情報を取り込みました。\n取り込んだ接続先: 0件　登録済みのため取り込まなかった接続先: 2件"));
    EXPECT_EQ(LoadConnectionHistory().size(), 4);
}
