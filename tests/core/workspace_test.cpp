/*
 * Checks that the global list G_WorkSpace survives a trip through the settings store, and which
 * fields make two entries the same object. SaveWorkspace writes one subkey per entry under
 * WORKSPACE, and LoadWorkspace rebuilds the list in the order the store lists those subkeys. Both
 * work on globals, so the fixture swaps G_Registry for one on a temporary store and puts the old
 * one back afterwards. The identity test needs no store and clears the list itself.
 */
#include "core/workspace.h"

#include "core/vlregistry.h"
#include "core/vlsub.h"
#include "platform/settingsstore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class WorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = std::make_unique<platform::SettingsStore>(dir.path() + QStringLiteral("/settings.reg"));
        saved = G_Registry;
        G_Registry = new TvlRegistry(store.get());
        G_WorkSpace.clear();
    }
    void TearDown() override
    {
        // The registry was built on a pointer to the store, so it goes first; the store is a
        // member and lives until the fixture is destroyed.
        delete G_Registry;
        G_Registry = saved;
        G_WorkSpace.clear();
    }
    platform::SettingsKey* Workspace() const { return store->key(C_REG_ROOT + QStringLiteral("\\WORKSPACE")); }

    QTemporaryDir dir;
    std::unique_ptr<platform::SettingsStore> store;
    TvlRegistry* saved = nullptr;
};

TvlWorkSpace Entry(int n)
{
    // Odd numbers give type 46 without a parent, even ones type 47 with one: Entry(2) is "t2 (db)"
    // with "parent2", Entry(3) is "t3 (db)" with an empty parent.
    return {n % 2 ? 46 : 47, QStringLiteral("t%1 (db)").arg(n), QStringLiteral("db"),
            QStringLiteral("t%1").arg(n), QStringLiteral("root @ srv"),
            n % 2 ? QString() : QStringLiteral("parent%1").arg(n)};
}

bool Same(const TvlWorkSpace& a, const TvlWorkSpace& b)
{
    // Title counts here, unlike in SameWorkSpaceObject, because a round trip must keep all six
    // fields.
    return a.ObjectType == b.ObjectType && a.Title == b.Title && a.Schema == b.Schema &&
           a.ObjectName == b.ObjectName && a.Connect == b.Connect && a.ParentName == b.ParentName;
}

TEST_F(WorkspaceTest, ElevenEntriesComeBackInTheStoreOrder)
{
    // Eleven is the smallest count at which text order and number order part, since "10" sorts
    // before "2"; Entry(10) therefore comes back at index 2.
    for (int i = 0; i < 11; ++i)
        G_WorkSpace.push_back(Entry(i));
    SaveWorkspace();
    ASSERT_NE(Workspace(), nullptr);
    EXPECT_EQ(Workspace()->subkeys.size(), 11u);
    QStringList names;
    for (const auto& [name, value] : Workspace()->subkeys.front()->values)
        names << name;
    EXPECT_EQ(names, QStringList({"ObjectType", "Title", "Schema", "ObjectName", "Connect", "ParentName"}))
        << "the names older files hold, in the order they were written";

    G_WorkSpace.clear();
    LoadWorkspace();
    ASSERT_EQ(G_WorkSpace.size(), 11u);
    // Subkey names are listed as text: "0", "1", "10", "2", ...
    const int order[] = {0, 1, 10, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(Same(G_WorkSpace[i], Entry(order[i]))) << i;
}

TEST_F(WorkspaceTest, EmptyAndPartialKeys)
{
    LoadWorkspace();
    EXPECT_TRUE(G_WorkSpace.empty());
    ASSERT_NE(Workspace(), nullptr);

    // Saving an empty list removes the key; loading creates it again.
    SaveWorkspace();
    EXPECT_EQ(Workspace(), nullptr);
    LoadWorkspace();
    EXPECT_NE(Workspace(), nullptr);

    // A subkey without values is a table entry with empty texts; shrinking drops old subkeys.
    store->createKey(C_REG_ROOT + QStringLiteral("\\WORKSPACE\\x"));
    // The save must drop x, or five entries would come back. The bare subkey sorts after the
    // digits, so it lands at index 3, with ObjectType falling back to 46.
    G_WorkSpace = {Entry(1), Entry(2), Entry(3)};
    SaveWorkspace();
    store->createKey(C_REG_ROOT + QStringLiteral("\\WORKSPACE\\bare"));
    LoadWorkspace();
    ASSERT_EQ(G_WorkSpace.size(), 4u);
    EXPECT_TRUE(Same(G_WorkSpace[2], Entry(3)));
    EXPECT_TRUE(Same(G_WorkSpace[3], TvlWorkSpace{46, {}, {}, {}, {}, {}}));
}

}  // namespace

// An entry is known by everything but its title; names compare exactly.
TEST(WorkspaceIdentity, TitleDoesNotCountEverythingElseDoes)
{
    const TvlWorkSpace base = NewWorkSpaceEntry(47, QStringLiteral("shop"), QStringLiteral("ix"),
                                                QStringLiteral("root @ shop/h:3306"), QStringLiteral("orders"));
    EXPECT_EQ(base.Title, QStringLiteral("ix (shop)"));
    struct Case {
        const char* name;
        std::function<void(TvlWorkSpace&)> change;
        bool same;
    };
    const Case cases[] = {
        {"renamed", [](TvlWorkSpace& e) { e.Title = QStringLiteral("受注"); }, true},
        {"another table's index", [](TvlWorkSpace& e) { e.ParentName = QStringLiteral("items"); }, false},
        {"name in other case", [](TvlWorkSpace& e) { e.ObjectName = QStringLiteral("IX"); }, false},
        {"another schema", [](TvlWorkSpace& e) { e.Schema = QStringLiteral("shop2"); }, false},
        {"another connection", [](TvlWorkSpace& e) { e.Connect = QStringLiteral("app @ shop/h:3306"); }, false},
        {"another type", [](TvlWorkSpace& e) { e.ObjectType = 67; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TvlWorkSpace other = base;
        c.change(other);
        EXPECT_EQ(SameWorkSpaceObject(base, other), c.same);
    }
    // The base sits second, behind an entry of another type, so a result of 1 is a real position.
    // Changing the title still finds it, and clearing the parent gives -1.
    G_WorkSpace = {NewWorkSpaceEntry(46, "shop", "orders", "c", ""), base};
    TvlWorkSpace renamed = base;
    renamed.Title = QStringLiteral("x");
    EXPECT_EQ(FindWorkSpaceEntry(renamed), 1);
    renamed.ParentName.clear();
    EXPECT_EQ(FindWorkSpaceEntry(renamed), -1);
    G_WorkSpace.clear();
}
