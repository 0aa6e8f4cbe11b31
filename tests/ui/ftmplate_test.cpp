/*
 * Drives the template window from outside: the fixture tests open it through
 * TfrmTemplate::ShowWindow with a fake connection, work its controls by object name, and compare
 * the tree captions and the headings of the text shown. They rely on two globals, G_Registry and
 * G_sProgramDir, which SetUp points at a temporary settings store and the template folder before a
 * window is opened. TearDown deletes the windows left over, then puts both globals back. One plain
 * test calls the text functions directly, without a window.
 */
#include "ui/ftmplate.h"

#include "core/vlfileutil.h"
#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "fakes.h"
#include "platform/settingsstore.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vlctrls.h"
#include "ui/vlmemo.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <memory>

using testsupport::Control;

namespace {

// A connection window of a chosen server version.
class VersionedConnection : public FakeConnection {
public:
    explicit VersionedConnection(int VerEx) : FakeConnection(1, QStringLiteral("db")), FVerEx(VerEx) {}
    int DBVerEx() const override { return FVerEx; }

private:
    int FVerEx;
};

// gtest builds a new fixture object for each test, so every test begins with an empty temporary
// directory and a registry of its own.
class Issue22Template : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<platform::SettingsStore>(dir.path() + QStringLiteral("/settings.reg"));
        savedRegistry = G_Registry;
        G_Registry = new TvlRegistry(store.get());
        savedProgramDir = G_sProgramDir;
        // The templates as the build copies them next to the program.
        G_sProgramDir = QStringLiteral(VLM_PROGRAM_DIR "/");
    }
    void TearDown() override
    {
        // Windows go first, while G_Registry still points at the test's registry, so anything a
        // window does on destruction reaches that one and not the restored one.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<TfrmTemplate*>(w))
                delete w;
        }
        G_sProgramDir = savedProgramDir;
        // The registry was built on store.get(), so it is deleted while the store still exists;
        // the store itself ends with the fixture object.
        delete G_Registry;
        G_Registry = savedRegistry;
    }
    // Walks the tree depth first, so each category is followed directly by its templates: one
    // category "a" holding "five" gives {"a", "five"}.
    static QStringList Captions(QTreeWidget* Tree)
    {
        QStringList out;
        for (QTreeWidgetItemIterator it(Tree); *it; ++it)
            out << (*it)->text(0);
        return out;
    }
    // Looks at every depth, so categories and templates are found alike. Null when no caption
    // matches exactly; the first match when several do.
    static QTreeWidgetItem* Find(QTreeWidget* Tree, const QString& Caption)
    {
        const auto items = Tree->findItems(Caption, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }
    static void Click(QTreeWidget* Tree, QTreeWidgetItem* Item)
    {
        // visualItemRect gives a position relative to the viewport, so the item has to be scrolled
        // into view before its centre can be clicked.
        Tree->scrollToItem(Item);
        QTest::mouseClick(Tree->viewport(), Qt::LeftButton, {}, Tree->visualItemRect(Item).center());
    }
    // The viewer's heading lines, in order.
    static QStringList Headings(TvlMemo* Memo)
    {
        // A line counts as a heading when TemplateHeadingTitle returns a non-null string; what is
        // collected is the title without its brackets.
        QStringList out;
        for (const QString& line : Memo->text().split(QLatin1Char('\n'))) {
            if (!TemplateHeadingTitle(line).isNull())
                out << TemplateHeadingTitle(line);
        }
        return out;
    }

    // Declared before store, so it is destroyed after it: the directory outlives the store whose
    // file lies in it.
    QTemporaryDir dir;
    std::unique_ptr<platform::SettingsStore> store;
    TvlRegistry* savedRegistry = nullptr;
    QString savedProgramDir;
};

TEST_F(Issue22Template, TheServerVersionChoosesTheTemplateFile)
{
    // Pairs of server version and expected file name. The last server, 50100, is lower than 50700
    // and still expects that file, so a server below the chosen number gets a template file and
    // not an empty window.
    const QList<QPair<int, QString>> cases = {
        {80032, QStringLiteral("80000")}, {50744, QStringLiteral("50700")}, {50100, QStringLiteral("50700")}};
    for (const auto& [server, expected] : cases) {
        VersionedConnection conn(server);
        TfrmTemplate* form = TfrmTemplate::ShowWindow(&conn, QString());
        EXPECT_EQ(Control<QComboBox>(form, "cmbVersion")->currentText(), expected) << server;
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->windowTitle(), QStringLiteral("SQL テンプレート"));
        // Every category of the file is a root node.
        int categories = 0;
        for (const QString& line : form->TplData())
            categories += line.startsWith(QStringLiteral("%%%"));
        // The search text is empty here, so the tree must match the file's "%%%" lines one for
        // one.
        EXPECT_EQ(Control<QTreeWidget>(form, "lstTemplate")->topLevelItemCount(), categories);
        delete form;
    }
}

TEST_F(Issue22Template, VersionsAreOrderedByNumberAndBadNamesRefused)
{
    QTemporaryDir prog;
    // ASSERT_TRUE leaves only the lambda, so a file that cannot be opened marks the test as failed
    // but lets it run on. The QFile closes when the lambda returns, so the text is written out
    // before a window reads the folder.
    const auto write = [&](const QString& Name, const QByteArray& Text) {
        QFile f(prog.path() + QLatin1Char('/') + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text);
    };
    // The two names tell a numeric order from a text order: as text "100000" sorts before "50700",
    // as a number after it. Server 100003 must then pick 100000.
    write(QStringLiteral("50700.tpl"), "%%%a\n【 five 】\nselect 5;\n");
    write(QStringLiteral("100000.tpl"), "%%%a\n【 ten 】\nselect 10;\n");
    G_sProgramDir = prog.path() + QLatin1Char('/');
    VersionedConnection conn(100003);
    TfrmTemplate* form = TfrmTemplate::ShowWindow(&conn, QString());
    ASSERT_EQ(Control<QComboBox>(form, "cmbVersion")->count(), 2);
    EXPECT_EQ(Control<QComboBox>(form, "cmbVersion")->itemText(0), QStringLiteral("50700"));
    EXPECT_EQ(Control<QComboBox>(form, "cmbVersion")->currentText(), QStringLiteral("100000"));
    // Changing the version reloads the tree.
    Control<QComboBox>(form, "cmbVersion")->setCurrentIndex(0);
    EXPECT_EQ(Captions(Control<QTreeWidget>(form, "lstTemplate")), QStringList({QStringLiteral("a"), QStringLiteral("five")}));
    // A file gone since the window opened is reported, not thrown through the event loop.
    ASSERT_TRUE(QFile::remove(prog.path() + QStringLiteral("/100000.tpl")));
    {
        // Prepared before the index changes, because the message comes up inside setCurrentIndex
        // and has to be answered there.
        testsupport::DialogAnswers answers({QStringLiteral("OK")});
        Control<QComboBox>(form, "cmbVersion")->setCurrentIndex(1);
        // An assertion and not an expectation, since the next line reads the first text.
        ASSERT_EQ(answers.Answered(), 1);
        EXPECT_TRUE(answers.Texts[0].contains(QStringLiteral("100000.tpl")));
    }
    delete form;
    // Puts the removed file back, so that latest.tpl is the only new thing in the folder when
    // ShowWindow throws below.
    write(QStringLiteral("100000.tpl"), "%%%a\n");

    write(QStringLiteral("latest.tpl"), "%%%a\n");
    // Counted before and after the throw: a window that fails while opening must not stay behind
    // among the top-level widgets.
    const int before = int(QApplication::topLevelWidgets().size());
    EXPECT_THROW(TfrmTemplate::ShowWindow(&conn, QString()), EFileError);
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), before);
}

TEST_F(Issue22Template, SelectedTextFiltersAndShowsTheFirstMatchingTitle)
{
    VersionedConnection conn(80032);
    // The blanks and lower case are deliberate: the box must show the text trimmed and in upper
    // case.
    TfrmTemplate* form = TfrmTemplate::ShowWindow(&conn, QStringLiteral(" join "));
    EXPECT_EQ(Control<TvlStrEdit>(form, "txtFind")->text(), QStringLiteral("JOIN"));
    QStringList templates;
    for (QTreeWidgetItemIterator it(Control<QTreeWidget>(form, "lstTemplate")); *it; ++it) {
        // Items with a parent are templates; root items are categories and are left out of the
        // comparison.
        if ((*it)->parent()) {
            templates << (*it)->text(0);
        }
    }
    EXPECT_EQ(templates, QStringList({QStringLiteral("INNER JOIN で結合"), QStringLiteral("LEFT JOIN で結合"),
                                      QStringLiteral("UPDATE と JOIN")}));
    // Categories stay even when emptied.
    EXPECT_NE(Find(Control<QTreeWidget>(form, "lstTemplate"), QStringLiteral("ユーザーと権限")), nullptr);
    EXPECT_EQ(Control<QTreeWidget>(form, "lstTemplate")->currentItem()->text(0), QStringLiteral("INNER JOIN で結合"));
    EXPECT_EQ(Headings(Control<TvlMemo>(form, "txtSQL")), QStringList{QStringLiteral("INNER JOIN で結合")});
    EXPECT_TRUE(Control<TvlMemo>(form, "txtSQL")->text().contains(QStringLiteral(" INNER JOIN { table_b } b")));

    // A new search text applies when the user leaves the box.
    form->activateWindow();
    // The search runs on leaving the box, so the box must really hold the focus first, which needs
    // an active window. selectAll makes the typed text replace "JOIN", and Tab then moves the
    // focus away.
    Control<TvlStrEdit>(form, "txtFind")->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Control<TvlStrEdit>(form, "txtFind")->hasFocus(); }));
    Control<TvlStrEdit>(form, "txtFind")->selectAll();
    QTest::keyClicks(Control<TvlStrEdit>(form, "txtFind"), QStringLiteral("grant"));
    QTest::keyClick(Control<TvlStrEdit>(form, "txtFind"), Qt::Key_Tab);
    QStringList left;
    for (QTreeWidgetItemIterator it(Control<QTreeWidget>(form, "lstTemplate")); *it; ++it) {
        if ((*it)->parent())
            left << (*it)->text(0);
    }
    // None of these captions contains "grant", so the list can only come out if the search goes
    // beyond the captions.
    EXPECT_EQ(left, QStringList({QStringLiteral("ユーザーの作成"), QStringLiteral("権限の付与"),
                                 QStringLiteral("ロールの作成"), QStringLiteral("権限の確認")}));
}

TEST_F(Issue22Template, ReferencesInACycleShowEachTemplateOnce)
{
    VersionedConnection conn(80032);
    TfrmTemplate* form = TfrmTemplate::ShowWindow(&conn, QString());
    QTreeWidget* tree = Control<QTreeWidget>(form, "lstTemplate");
    Click(tree, Find(tree, QStringLiteral("ユーザーの作成")));
    // isEmpty is tested first because first() needs a non-empty list; value(0) further down yields
    // an empty string instead and needs no such test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Headings(Control<TvlMemo>(form, "txtSQL")).isEmpty()
                                              && Headings(Control<TvlMemo>(form, "txtSQL")).first() == QStringLiteral("ユーザーの作成"); }));
    // The two templates refer to each other. Whichever is clicked comes first, the other follows
    // once, and the way back to the first adds nothing.
    EXPECT_EQ(Headings(Control<TvlMemo>(form, "txtSQL")), QStringList({QStringLiteral("ユーザーの作成"), QStringLiteral("権限の付与")}));
    Click(tree, Find(tree, QStringLiteral("権限の付与")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Headings(Control<TvlMemo>(form, "txtSQL")).value(0) == QStringLiteral("権限の付与"); }));
    EXPECT_EQ(Headings(Control<TvlMemo>(form, "txtSQL")), QStringList({QStringLiteral("権限の付与"), QStringLiteral("ユーザーの作成")}));
    EXPECT_TRUE(Control<TvlMemo>(form, "txtSQL")->isReadOnly());
    // A category shows nothing.
    Click(tree, Find(tree, QStringLiteral("テーブル")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Control<TvlMemo>(form, "txtSQL")->text().isEmpty(); }));
}

TEST(Issue22TemplateText, SelfReferenceAndUnknownTitlesAreIgnored)
{
    const QStringList lines = {QStringLiteral("【 a 】"), QStringLiteral("see <A> and <nothing> and <b"),
                               QStringLiteral("%%%x"), QStringLiteral("【 b 】"), QStringLiteral("select 1 < 2 > 0;")};
    // Maps each title to the line of its heading.
    const QList<QPair<QString, int>> index = {{QStringLiteral("a"), 0}, {QStringLiteral("b"), 3}};
    EXPECT_EQ(TemplateDisplayText(lines, index, QStringLiteral("a")), lines.mid(0, 2));
    EXPECT_EQ(TemplateDisplayText(lines, index, QStringLiteral("B")), lines.mid(3, 2));
    // The title ends at the first closing bracket that follows a blank; the next check shows that
    // brackets without inner blanks make no heading.
    EXPECT_EQ(TemplateHeadingTitle(QStringLiteral("【 x 】 】")), QStringLiteral("x"));
    EXPECT_TRUE(TemplateHeadingTitle(QStringLiteral("【x】")).isNull());
}

TEST_F(Issue22Template, LayoutIsKeptInGuiTemplate)
{
    VersionedConnection conn(80032);
    TfrmTemplate* form = TfrmTemplate::ShowWindow(&conn, QString());
    form->resize(640, 410);
    QCoreApplication::processEvents();
    form->close();   // frees itself
    QApplication::processEvents();
    platform::SettingsKey* key = store->key(C_REG_ROOT + QStringLiteral("\\GUI\\TEMPLATE"));
    ASSERT_NE(key, nullptr);
    // Opened under the same registry as the first window, so it is expected to take up the size
    // stored when that one closed.
    TfrmTemplate* again = TfrmTemplate::ShowWindow(&conn, QString());
    EXPECT_EQ(again->size(), QSize(640, 410));
}

}  // namespace
