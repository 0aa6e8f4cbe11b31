#include "mainwin/fmain.h"

#include "core/usercmd.h"
#include "core/vlsub.h"
#include "reports/fusrcmd.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "support/optionguard.h"
#include "ui/vlctrls.h"
#include "ui/vlhotkey.h"
#include "ui/vlmemo.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

using testsupport::Control;

namespace {

// The main window with a data folder of its own; the editor is opened by its command.
class UserCommandEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VlSubInitialize();
        ASSERT_TRUE(m_data.isValid());
        m_saved = G_sDataDir;
        G_sDataDir = m_data.path() + QLatin1Char('/');
        m_main = std::make_unique<TfrmMain>();
    }
    void TearDown() override
    {
        m_main.reset();
        G_sDataDir = m_saved;
        VlSubFinalize();
    }
    void Command(const QString& Name, int Seq, int ShortCut = 0, const QString& SQL = QStringLiteral("select 1"))
    {
        TUserCommand c;
        c.Seq = Seq;
        c.Name = Name;
        c.ShortCut = ShortCut;
        c.SQL = SQL;
        WriteUserCommand(Name, c);
    }
    void Raw(const QString& Name, const QByteArray& Bytes)
    {
        QDir().mkpath(G_sDataDir + QStringLiteral("USERCMD"));
        QFile f(G_sDataDir + QStringLiteral("USERCMD/") + Name + QStringLiteral(".cmd"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
    /// Opens the editor through the Tools menu's command; Act drives it and leaves it closed.
    /// Returns false when the editor never came.
    bool OpenEditor(std::function<void(QWidget*)> Act)
    {
        bool came = false;
        testsupport::AnswerModal([&](QWidget* dialog) {
            came = dialog->objectName() == QLatin1String("frmUserCommand");
            Act(dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the editor was left open";
                dialog->hide();
            }
        });
        Control<QAction>(m_main.get(), "actToolCommandSetup")->trigger();
        return came;
    }
    static void Click(QWidget* Dialog, const char* Action)
    {
        auto* bar = Control<QToolBar>(Dialog, "tolCmd");
        QWidget* button = bar->widgetForAction(Control<QAction>(Dialog, Action));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    /// Clicks Action and answers the box it opens with Button; the box's text.
    static QString ClickAnswering(QWidget* Dialog, const char* Action, const QString& Button)
    {
        QString seen;
        testsupport::AnswerWith(Button, &seen);
        Click(Dialog, Action);
        return seen;
    }
    static bool Enabled(QWidget* Dialog, const char* Action) { return Control<QAction>(Dialog, Action)->isEnabled(); }
    static QStringList Names(QWidget* Dialog)
    {
        QStringList names;
        auto* list = Control<QListWidget>(Dialog, "lstCommand");
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
    static void ClickRow(QWidget* Dialog, const QString& Name)
    {
        auto* list = Control<QListWidget>(Dialog, "lstCommand");
        QListWidgetItem* item = list->findItems(Name, Qt::MatchExactly).value(0);
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
    }
    static void Type(QWidget* Edit, const QString& Text)
    {
        Edit->setFocus();
        QTest::keyClick(Edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(Edit, Qt::Key_Delete);
        QTest::keyClicks(Edit, Text);
    }
    QStringList MenuNames() const
    {
        QStringList names;
        for (const QAction* a : m_main->CommandItems())
            names << a->text();
        return names;
    }

    testsupport::OptionGuard m_options;
    QTemporaryDir m_data;
    QString m_saved;
    std::unique_ptr<TfrmMain> m_main;
};

}  // namespace

TEST_F(UserCommandEditorTest, Issue66_EditAddDeleteRevertAndTheMenusFollow)
{
    Command(QStringLiteral("B"), 1, 0x6074);
    Command(QStringLiteral("A"), 2);
    Command(QStringLiteral("C"), 1);
    m_main->SetCommandList();
    EXPECT_EQ(MenuNames(), QStringList({"B", "C", "A"}));
    ASSERT_TRUE(OpenEditor([&](QWidget* d) {
        EXPECT_EQ(Names(d), QStringList({"B", "C", "A"}));
        // The first entry is loaded; its key word shows as Shift+Ctrl+F5.
        EXPECT_EQ(Control<QLineEdit>(d, "txtName")->text(), QStringLiteral("B"));
        EXPECT_EQ(Control<QLineEdit>(d, "hotCommand")->text(), QStringLiteral("Shift+Ctrl+F5"));
        EXPECT_EQ(Control<QLineEdit>(d, "txtSeq")->text(), QStringLiteral("1"));
        EXPECT_FALSE(Enabled(d, "actSave"));
        EXPECT_FALSE(Enabled(d, "actAdd"));
        EXPECT_FALSE(Enabled(d, "actRefresh"));
        EXPECT_TRUE(Enabled(d, "actDelete"));

        // Save: a ticked box, the key word kept.
        auto* chkDialog = Control<QCheckBox>(d, "chkDialog");
        chkDialog->setFocus();
        QTest::keyClick(chkDialog, Qt::Key_Space);
        EXPECT_TRUE(Enabled(d, "actSave"));
        Click(d, "actSave");
        const TUserCommand b = ReadUserCommand(QStringLiteral("B"), TVLDocMissingVersion::Refused);
        EXPECT_TRUE(b.Dialog);
        EXPECT_EQ(b.ShortCut, 0x6074);
        EXPECT_FALSE(Enabled(d, "actSave"));

        // Revert: the text typed is undone after the question.
        auto* sql = Control<TvlMemo>(d, "txtSQL");
        sql->setFocus();
        QTest::keyClicks(sql, QStringLiteral(" -- more"));
        EXPECT_TRUE(Enabled(d, "actRefresh"));
        EXPECT_EQ(ClickAnswering(d, "actRefresh", QStringLiteral("Yes")), QStringLiteral("全ての変更を取り消しますか？"));
        EXPECT_EQ(sql->text(), QStringLiteral("select 1"));

        // Add: a new name offers only 追加; the new command joins the list in its place.
        Type(Control<QLineEdit>(d, "txtName"), QStringLiteral("new1"));
        Type(Control<QLineEdit>(d, "txtSeq"), QStringLiteral("5"));
        EXPECT_FALSE(Enabled(d, "actSave"));
        EXPECT_TRUE(Enabled(d, "actAdd"));
        Click(d, "actAdd");
        EXPECT_TRUE(QFile::exists(G_sDataDir + QStringLiteral("USERCMD/new1.cmd")));
        EXPECT_EQ(Names(d), QStringList({"B", "C", "A", "new1"}));
        EXPECT_EQ(Control<QListWidget>(d, "lstCommand")->currentItem()->text(), QStringLiteral("new1"));

        // The name of another command in other letter case is refused.
        Type(Control<QLineEdit>(d, "txtName"), QStringLiteral("a"));
        EXPECT_EQ(ClickAnswering(d, "actAdd", QStringLiteral("OK")), QStringLiteral("同名のコマンドが既に存在しています。"));
        EXPECT_FALSE(QFile::exists(G_sDataDir + QStringLiteral("USERCMD/a.cmd")));

        // A name that would leave the folder is refused as an invalid file name.
        Type(Control<QLineEdit>(d, "txtName"), QStringLiteral("../evil"));
        const QString refused = ClickAnswering(d, "actAdd", QStringLiteral("OK"));
        EXPECT_TRUE(refused.contains(QStringLiteral("構文が間違っています"))) << refused.toStdString();
        EXPECT_FALSE(QFile::exists(G_sDataDir + QStringLiteral("evil.cmd")));
        EXPECT_EQ(Names(d).size(), 4);
        EXPECT_TRUE(Enabled(d, "actAdd"));

        // Clicking another entry while modified: Cancel stays, No discards and loads it.
        {
            QString seen;
            testsupport::AnswerWith(QStringLiteral("Cancel"), &seen);
            ClickRow(d, QStringLiteral("C"));
            EXPECT_EQ(seen, QStringLiteral("情報が変更されています。登録しますか？"));
            EXPECT_EQ(Control<QListWidget>(d, "lstCommand")->currentItem()->text(), QStringLiteral("new1"));
            EXPECT_EQ(Control<QLineEdit>(d, "txtName")->text(), QStringLiteral("../evil"));
            testsupport::AnswerWith(QStringLiteral("No"));
            ClickRow(d, QStringLiteral("C"));
            EXPECT_EQ(Control<QLineEdit>(d, "txtName")->text(), QStringLiteral("C"));
        }

        // Delete C after the question.
        EXPECT_EQ(ClickAnswering(d, "actDelete", QStringLiteral("Yes")), QStringLiteral("選択中のコマンドを削除しますか？"));
        EXPECT_FALSE(QFile::exists(G_sDataDir + QStringLiteral("USERCMD/C.cmd")));
        EXPECT_EQ(Names(d), QStringList({"B", "A", "new1"}));

        // Closing with a change asks; No closes without saving.
        Type(Control<QLineEdit>(d, "txtSeq"), QStringLiteral("9"));
        EXPECT_EQ(ClickAnswering(d, "actExit", QStringLiteral("No")), QStringLiteral("情報が変更されています。登録しますか？"));
        EXPECT_FALSE(d->isVisible());
    }));
    // The menus were rebuilt when the editor closed.
    EXPECT_EQ(MenuNames(), QStringList({"B", "A", "new1"}));
    EXPECT_EQ(ReadUserCommand(QStringLiteral("B"), TVLDocMissingVersion::Refused).Seq, 1);
}

// A file of another version, an empty one and a cut-off one: each is left out of the list and
// named, and the editor opens on the rest, first among them in the list's order though they
// sort first (an unreadable file's number reads as 0).
TEST_F(UserCommandEditorTest, Issue137_UnreadableFilesAreNamedAndTheEditorOpensOnTheRest)
{
    Raw(QStringLiteral("a3"), R"(<VLDOC VLDOC-VERSION="3"><USERCMD SEQ="1"/></VLDOC>)");
    Raw(QStringLiteral("a0"), "");
    Raw(QStringLiteral("acut"), R"(<VLDOC VLDOC-VERSION="2"><USERCMD SEQ="1" SQL="se)");
    Command(QStringLiteral("ok"), 1, 0, QStringLiteral("select 'ok'"));
    Command(QStringLiteral("two"), 2);
    bool came = false;
    QStringList warnings;
    {
        testsupport::DialogAnswers answers([&](QWidget* d) {
            if (d->objectName() != QLatin1String("frmUserCommand")) {
                warnings << testsupport::MessageText(d);
                testsupport::ClickButton(d, QStringLiteral("OK"));
                return;
            }
            came = true;
            EXPECT_EQ(Names(d), QStringList({"ok", "two"}));
            EXPECT_EQ(Control<QLineEdit>(d, "txtName")->text(), QStringLiteral("ok"));
            EXPECT_EQ(Control<TvlMemo>(d, "txtSQL")->text(), QStringLiteral("select 'ok'"));
            Click(d, "actExit");
        });
        Control<QAction>(m_main.get(), "actToolCommandSetup")->trigger();
    }
    ASSERT_TRUE(came);
    ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
    const QString seen = warnings[0];
    EXPECT_TRUE(seen.startsWith(QStringLiteral("次のファイルは読み込めないため、一覧に表示しません。"))) << seen.toStdString();
    for (const char* line : {"a3.cmd: このバージョンのファイルには対応していません。",
                             "a0.cmd: 指定されたファイルの形式を認識できません。",
                             "acut.cmd: 指定されたファイルの形式を認識できません。"})
        EXPECT_TRUE(seen.contains(QString::fromUtf8(line))) << seen.toStdString();

    // A file that goes bad while the editor is open: selecting it tells why and leaves the
    // fields empty.
    for (const char* name : {"a3", "a0", "acut"})
        QFile::remove(G_sDataDir + QStringLiteral("USERCMD/%1.cmd").arg(QLatin1String(name)));
    ASSERT_TRUE(OpenEditor([&](QWidget* d) {
        QFile f(G_sDataDir + QStringLiteral("USERCMD/two.cmd"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(R"(<VLDOC VLDOC-VERSION="2"><USERCMD SEQ="2" SQL="se)");
        f.close();
        QString text;
        testsupport::AnswerWith(QStringLiteral("OK"), &text);
        ClickRow(d, QStringLiteral("two"));
        EXPECT_EQ(text, QStringLiteral("指定されたファイルの形式を認識できません。"));
        EXPECT_TRUE(Control<QLineEdit>(d, "txtName")->text().isEmpty());
        Click(d, "actExit");
    }));
}

// The menu lists what a click runs, and only that: every file the editor names as unreadable —
// another version, no version, a cut-off file — and every entry of a command's name that is no
// file — a folder, a link leading nowhere, a pipe (never opened: it would wait for a writer) —
// is left out of the menu and named by the editor, which opens on the rest.
TEST_F(UserCommandEditorTest, Issue149_TheMenuListsOnlyWhatCanRunAndTheEditorNamesTheRest)
{
    Command(QStringLiteral("ok"), 1, 0, QStringLiteral("select 'ok'"));
    Raw(QStringLiteral("a3"), R"(<VLDOC VLDOC-VERSION="3"><USERCMD SEQ="1"/></VLDOC>)");
    Raw(QStringLiteral("nover"), R"(<VLDOC><USERCMD SEQ="1" SQL="select 1"/></VLDOC>)");
    Raw(QStringLiteral("acut"), R"(<VLDOC VLDOC-VERSION="2"><USERCMD SEQ="1" SQL="se)");
    const QString folder = G_sDataDir + QStringLiteral("USERCMD/");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("dir.cmd")));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("nowhere"), folder + QStringLiteral("gone.cmd")));
    ASSERT_EQ(mkfifo(QFile::encodeName(folder + QStringLiteral("pipe.cmd")).constData(), 0600), 0);
    m_main->SetCommandList();
    EXPECT_EQ(MenuNames(), QStringList{"ok"});
    for (const QAction* item : m_main->CommandItems())
        EXPECT_NO_THROW(ReadUserCommand(item->data().toString(), TVLDocMissingVersion::Refused))
            << item->text().toStdString();

    QStringList warnings;
    QStringList listed;
    {
        testsupport::DialogAnswers answers([&](QWidget* d) {
            if (d->objectName() != QLatin1String("frmUserCommand")) {
                warnings << testsupport::MessageText(d);
                testsupport::ClickButton(d, QStringLiteral("OK"));
                return;
            }
            listed = Names(d);
            Click(d, "actExit");
        });
        Control<QAction>(m_main.get(), "actToolCommandSetup")->trigger();
    }
    EXPECT_EQ(listed, MenuNames());
    ASSERT_EQ(warnings.size(), 1) << warnings.join(u'\n').toStdString();
    for (const char* name : {"a3.cmd: ", "nover.cmd: ", "acut.cmd: ", "dir.cmd: ", "gone.cmd: ", "pipe.cmd: "})
        EXPECT_TRUE(warnings[0].contains(QString::fromUtf8(name))) << name << '\n' << warnings[0].toStdString();
}

TEST_F(UserCommandEditorTest, Issue112_ToolButtonsShowTheirPictureBesideTheCaption)
{
    Command(QStringLiteral("ok"), 1);
    ASSERT_TRUE(OpenEditor([&](QWidget* d) {
        auto* bar = Control<QToolBar>(d, "tolCmd");
        for (const char* name : {"actSave", "actAdd", "actDelete", "actRefresh", "actExit"}) {
            auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(Control<QAction>(d, name)));
            ASSERT_NE(button, nullptr) << name;
            EXPECT_FALSE(button->icon().isNull()) << name;
            EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon) << name;
            EXPECT_GE(button->width(), 78) << name;
        }
        Click(d, "actExit");
    }));
}

TEST(Issue66_ShortCutWord, GoesToAndFromTheKeyThroughOneTable)
{
    struct Case {
        int word;
        const char* keys;
    };
    const Case cases[] = {
        {0x6074, "Shift+Ctrl+F5"}, {0x4041, "Ctrl+A"}, {0x8031, "Alt+1"}, {0x0070, "F1"},
        {0x202E, "Shift+Del"},     {0xE00D, "Shift+Ctrl+Alt+Return"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const QKeySequence keys(QString::fromLatin1(c.keys));
        EXPECT_EQ(KeySequenceOfShortCutWord(c.word), keys);
        EXPECT_EQ(ShortCutWordOfKeySequence(keys), c.word);
    }
    EXPECT_TRUE(KeySequenceOfShortCutWord(0).isEmpty());
    EXPECT_EQ(ShortCutWordOfKeySequence(QKeySequence()), 0);

    // The box takes what is pressed in it, and Backspace clears it.
    TvlHotKey box;
    int changes = 0;
    QObject::connect(&box, &TvlHotKey::Changed, [&] { ++changes; });
    QTest::keyClick(&box, Qt::Key_F5, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(box.ShortCutWord(), 0x6074);
    EXPECT_EQ(box.text(), QStringLiteral("Shift+Ctrl+F5"));
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.ShortCutWord(), 0);
    EXPECT_EQ(changes, 2);
}
