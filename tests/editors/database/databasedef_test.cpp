// The database window's statements by server version, without a window.
#include "editors/database/databasedef.h"

#include <gtest/gtest.h>

namespace {

// Checks the builders that turn a database definition and a server description into statement
// lines, and the query that reads a definition back. Scripts are compared as whole lists, so the
// order of the clauses and the closing ";" entry count too. The server is just a version number
// with flags, so no connection is needed.
TEST(DatabaseScript, CreateByServer)
{
    const TDatabaseDef def{"utf8mb4", "utf8mb4_bin", true, false};
    // The hyphen forces the backquotes: d-b is quoted, while db below stays bare. The definition
    // asks for encryption, but 50799 gets no line for it; 80016 does.
    EXPECT_EQ(DatabaseCreateScript("d-b", def, {50799}),
              QStringList({"create database `d-b`", "character set 'utf8mb4'", "collate 'utf8mb4_bin'", ";"}));
    EXPECT_EQ(DatabaseCreateScript("db", def, {80016}),
              QStringList({"create database db", "character set 'utf8mb4'", "collate 'utf8mb4_bin'", "encryption 'Y'", ";"}));
    // Aurora and the cloud service have no encryption item.
    EXPECT_EQ(DatabaseCreateScript("db", {}, {80030, true, false}), QStringList({"create database db", ";"}));
    EXPECT_EQ(DatabaseCreateScript("db", {}, {80030, false, true}), QStringList({"create database db", ";"}));
    // A comment where the server keeps one, quoted for the session.
    const TDatabaseDef commented{"", "", false, false, "it's \\"};
    // The fourth flag says whether a backslash is doubled, the fifth whether a comment is written
    // at all. The single quote is doubled either way.
    EXPECT_EQ(DatabaseCreateScript("db", commented, {50799, false, false, true, true}),
              QStringList({"create database db", "comment 'it''s \\\\'", ";"}));
    EXPECT_EQ(DatabaseCreateScript("db", commented, {50799, false, false, false, true}),
              QStringList({"create database db", "comment 'it''s \\'", ";"}));
    EXPECT_EQ(DatabaseCreateScript("db", commented, {50799}), QStringList({"create database db", ";"}));
}

TEST(DatabaseScript, AlterOnlyWhatChanged)
{
    const TDatabaseDef loaded{"utf8mb4", "utf8mb4_general_ci", false, false};
    TDatabaseDef def = loaded;
    EXPECT_TRUE(DatabaseAlterScript("db", loaded, def, {80030}).isEmpty());
    def.Collation = "utf8mb4_bin";
    EXPECT_EQ(DatabaseAlterScript("db", loaded, def, {50799}),
              QStringList({"alter database db", "collate 'utf8mb4_bin'", ";"}));
    def.ReadOnly = true;
    EXPECT_EQ(DatabaseAlterScript("db", loaded, def, {80022}),
              QStringList({"alter database db", "collate 'utf8mb4_bin'", "read only 1", ";"}));
    // Read only starts at 80022: one version lower the same edit yields the collation line alone.
    EXPECT_EQ(DatabaseAlterScript("db", loaded, def, {80021}),
              QStringList({"alter database db", "collate 'utf8mb4_bin'", ";"}));
    // The empty character set is a value not given: no line for it.
    def = loaded;
    def.CharacterSet.clear();
    EXPECT_TRUE(DatabaseAlterScript("db", loaded, def, {50799}).isEmpty());
}

TEST(DatabaseScript, QueryByVersion)
{
    EXPECT_TRUE(DatabaseQuery(80022).contains("schemata_extensions"));
    // The nulls hold the places of read only and comment, so a reader that goes by position finds
    // the same columns as in the 50799 text below.
    EXPECT_TRUE(DatabaseQuery(80016).contains("default_encryption, null, null from"));
    EXPECT_EQ(DatabaseQuery(50799), "select default_character_set_name, default_collation_name, null, null, null "
                                    "from information_schema.schemata where schema_name = :NAME");
    EXPECT_EQ(DatabaseQuery(50799, true), "select default_character_set_name, default_collation_name, null, null, "
                                          "schema_comment from information_schema.schemata where schema_name = :NAME");
}

}  // namespace
