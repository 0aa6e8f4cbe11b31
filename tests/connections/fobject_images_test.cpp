/*
 * Checks that the object window shows the right picture in its tree, buttons, tab, list rows and
 * menu commands, against a real server holding two databases. The fixture creates the second
 * database and one table before any window opens. Items carry an image number as data, and the
 * test compares the icon drawn for an item with what ImageIcon returns for that number. The single
 * test walks the tree with databases first, switches it to object types first by a click, then
 * fills the list and selects a type node, so its later steps depend on the earlier ones.
 */
#include "connections/fobjectfixture.h"

#include "core/imagelist.h"
#include "core/vloption.h"
#include "mainwin/fmain.h"
#include "mainwin/taskbar.h"
#include "support/control.h"

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using testsupport::Control;

namespace {

// Renders at a fixed size and pixel format, so that two icons can be compared by their pixels;
// QIcon itself has no equality operator.
QImage Picture(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The image number sits in column 0 under Qt::UserRole + 1; an item without one yields 0.
int ImageOf(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::UserRole + 1).toInt();
}

class ObjectWindowImages : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        ObjectWindowTest::SetUp();
        // A skip raised in the base SetUp only leaves that function, so it has to be tested here
        // before the server is used.
        if (IsSkipped())
            return;
        m_other = m_database + QStringLiteral("_b");
        CreateDatabase(m_other);
        // Gives the login database at least one table, so the list filled later in the test has a
        // row to check.
        Admin(QStringLiteral("create table `%1`.t_one (id int primary key)").arg(m_database));
        ShowEveryNode();
        G_Option.TreeSort = 0;
    }

    // Every node of the tree carries the picture of its image number; returns the database
    // nodes by name.
    QHash<QString, QTreeWidgetItem*> CheckNodes(QTreeWidget* tree)
    {
        QHash<QString, QTreeWidgetItem*> databases;
        // Breadth-first walk from the first top-level item: each node taken from the front appends
        // its children at the back.
        QList<QTreeWidgetItem*> pending{tree->topLevelItem(0)};
        while (!pending.isEmpty()) {
            QTreeWidgetItem* node = pending.takeFirst();
            SCOPED_TRACE(node->text(0).toStdString());
            EXPECT_FALSE(node->icon(0).isNull());
            EXPECT_EQ(Picture(node->icon(0)), Picture(ImageIcon(ImageOf(node))));
            // Images 1 and 2 mark database nodes. With object types first, a database name can
            // occur under several types; the hash then keeps the node visited last.
            if (ImageOf(node) == 1 || ImageOf(node) == 2)
                databases.insert(node->text(0), node);
            for (int i = 0; i < node->childCount(); ++i)
                pending.append(node->child(i));
        }
        return databases;
    }

    QString m_other;
};

}  // namespace

TEST_F(ObjectWindowImages, Issue14_TreeNodesButtonsTabAndCommandsCarryTheirImages)
{
    TfrmObject* w = OpenWindow();
    EXPECT_EQ(Picture(w->windowIcon()), Picture(ImageIcon(95)));
    // Takes the last tab as the new window's; an empty bar gives -1, which the assertion stops
    // before the index is used.
    const int tab = Control<TvlTaskBar>(m_main.get(), "pagTaskBar")->count() - 1;
    ASSERT_GE(tab, 0);
    EXPECT_EQ(Picture(Control<TvlTaskBar>(m_main.get(), "pagTaskBar")->tabIcon(tab)), Picture(ImageIcon(95)));

    // Databases first: the login database alone has image 1, drawn apart from the others.
    QTreeWidgetItem* server = Control<TvlTreeView>(w, "lstTree")->topLevelItem(0);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(ImageOf(server), 180);
    auto databases = CheckNodes(Control<TvlTreeView>(w, "lstTree"));
    ASSERT_TRUE(databases.contains(m_database));
    ASSERT_TRUE(databases.contains(m_other));
    EXPECT_EQ(ImageOf(databases.value(m_database)), 1);
    EXPECT_EQ(ImageOf(databases.value(m_other)), 2);
    // Differing numbers alone would not show that the two pictures look different.
    EXPECT_NE(Picture(databases.value(m_database)->icon(0)), Picture(databases.value(m_other)->icon(0)));

    // The tree's buttons: pictures and hints in place of captions.
    const struct {
        QToolButton* button;
        int image;
        const char* hint;
    } buttons[] = {
        {Control<QToolButton>(w, "btnTree1"), 76, "データベース→オブジェクト順に表示"},
        {Control<QToolButton>(w, "btnTree2"), 77, "オブジェクト→データベース順に表示"},
        {Control<QToolButton>(w, "btnLevel0"), 95, "サーバ選択時にオブジェクト一覧を表示する"},
        {Control<QToolButton>(w, "btnLevel1"), 96, "データベース選択時に従属オブジェクトを表示する"},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.hint);
        // With no caption drawn, the tooltip checked below is the text that explains the button.
        EXPECT_EQ(b.button->toolButtonStyle(), Qt::ToolButtonIconOnly);
        EXPECT_EQ(Picture(b.button->icon()), Picture(ImageIcon(b.image)));
        EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.hint));
    }

    // Object types first, by the user's click: type nodes and the databases under them.
    m_main->resize(900, 600);
    QTest::mouseClick(Control<QToolButton>(w, "btnTree2"), Qt::LeftButton);
    ASSERT_TRUE(Control<QToolButton>(w, "btnTree2")->isChecked());
    ASSERT_GT(Control<TvlTreeView>(w, "lstTree")->topLevelItem(0)->childCount(), 0);
    QTreeWidgetItem* tables = Control<TvlTreeView>(w, "lstTree")->topLevelItem(0)->child(0);
    EXPECT_EQ(ImageOf(tables), 46);
    databases = CheckNodes(Control<TvlTreeView>(w, "lstTree"));
    EXPECT_EQ(ImageOf(databases.value(m_database)), 1);
    EXPECT_EQ(ImageOf(databases.value(m_other)), 2);

    // The rows of a list take their kind's picture.
    QTreeWidgetItem* login = nullptr;
    for (int i = 0; i < tables->childCount(); ++i)
        if (tables->child(i)->text(0) == m_database)
            login = tables->child(i);
    ASSERT_NE(login, nullptr);
    Control<TvlTreeView>(w, "lstTree")->setCurrentItem(login);
    // The rows are read right after this call without waiting, so the list must be filled when it
    // returns.
    w->ShowObject(false);
    ASSERT_GT(Control<TvlListView>(w, "lstObject")->topLevelItemCount(), 0);
    for (int i = 0; i < Control<TvlListView>(w, "lstObject")->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = Control<TvlListView>(w, "lstObject")->topLevelItem(i);
        SCOPED_TRACE(row->text(0).toStdString());
        EXPECT_EQ(Picture(row->icon(0)), Picture(ImageIcon(ImageOf(row))));
    }

    // "新規作成" on a type node takes that type's picture.
    auto* actNew = w->findChild<QAction*>(QStringLiteral("actNew"));
    ASSERT_NE(actNew, nullptr);
    Control<TvlTreeView>(w, "lstTree")->setCurrentItem(Control<TvlTreeView>(w, "lstTree")->topLevelItem(0)->child(3));
    // The action's data holds the image number of the selected type; waiting for 52 lets the
    // update arrive before visibility and icon are read.
    ASSERT_TRUE(QTest::qWaitFor([&] { return actNew->data().toInt() == 52; }, 20000)) << "waited for: actNew->data().toInt() == 52";
    EXPECT_TRUE(actNew->isVisible());
    EXPECT_EQ(Picture(actNew->icon()), Picture(ImageIcon(52)));

    // Object commands with an image number show it in the menu.
    for (const auto& [name, image] : {std::pair{"actNewTable", 46}, {"actNewTrigger", 58}, {"actDelete", 42},
                                      {"actScript", 19}, {"actCopy", 22}, {"actPaste", 23}}) {
        SCOPED_TRACE(name);
        auto* a = w->findChild<QAction*>(QLatin1String(name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(Picture(a->icon()), Picture(ImageIcon(image)));
    }
}
