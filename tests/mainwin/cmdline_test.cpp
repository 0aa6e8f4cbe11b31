#include "mainwin/cmdline.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ParseCommandLine, ReadsUserPasswordDatabaseCharsetAndVersion)
{
    struct Case {
        const char* name;
        QStringList args;
        const char* user;
        const char* password;
        const char* database;
        const char* charset;
        int version;
    };
    const Case cases[] = {
        {"user and database", {"/U=scott@sales"}, "scott", "", "sales", "", 0},
        {"user only", {"/U=scott"}, "scott", "", "", "", 0},
        {"all three", {"/U=scott/tiger@sales"}, "scott", "tiger", "sales", "", 0},
        {"password holding @", {"/U=scott/ti@ger@sales"}, "scott", "ti", "ger@sales", "", 0},
        {"lower-case prefixes", {"/u=scott", "/charset=sjis", "/v=80035"}, "scott", "", "", "sjis", 80035},
        {"later /U= replaces all", {"/U=a/p@db", "/U=b"}, "b", "", "", "", 0},
        {"empty /U=", {"/U="}, "", "", "", "", 0},
        {"value keeps its case", {"/CHARSET=utf8mb4", "/U=Root/PW@Db"}, "Root", "PW", "Db", "utf8mb4", 0},
        {"/V=abc", {"/V=80035", "/V=abc"}, "", "", "", "", 0},
        {"/V=0", {"/V=0"}, "", "", "", "", 0},
        {"/V= negative", {"/V=-5"}, "", "", "", "", 0},
        {"unknown ignored", {"-x", "file.sql", "/X=1"}, "", "", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TvlCommandLine cl = ParseCommandLine(c.args);
        EXPECT_EQ(cl.User, QString::fromUtf8(c.user));
        EXPECT_EQ(cl.Password, QString::fromUtf8(c.password));
        EXPECT_EQ(cl.Database, QString::fromUtf8(c.database));
        EXPECT_EQ(cl.CharSet, QString::fromUtf8(c.charset));
        EXPECT_EQ(cl.VersionOverride, c.version);
    }
}

TEST(TakeCommandLine, KeepsArgumentsAndOverwritesPasswordsInPlace)
{
    struct Case {
        const char* name;
        const char* arg;
        const char* shown;
    };
    const Case cases[] = {
        {"all three", "/U=scott/tiger@sales", "/U=scott/x@sales"},
        {"no database", "/u=scott/tiger", "/u=scott/x"},
        {"password holding @", "/U=scott/ti@ger@sales", "/U=scott/x@ger@sales"},
        {"no password", "/U=scott@sales", "/U=scott@sales"},
        {"empty password", "/U=scott/@sales", "/U=scott/@sales"},
        {"@ before /", "/U=sc@ott/tiger", "/U=sc@ott/x"},
        {"not /U=", "/CHARSET=a/b", "/CHARSET=a/b"},
        {"multibyte password", "/U=山田/秘密@売上", "/U=山田/x@売上"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray program("velmora"), arg(c.arg), other("/U=b/second");
        const qsizetype length = arg.size();
        char* argv[] = {program.data(), arg.data(), other.data(), nullptr};
        TakeCommandLine(3, argv);
        EXPECT_EQ(CommandLineArguments(), QStringList({QString::fromUtf8(c.arg), QStringLiteral("/U=b/second")}));
        EXPECT_EQ(QByteArray(arg.constData()), QByteArray(c.shown));
        // The rest of the argument's memory is cleared, not left holding the password's tail.
        EXPECT_EQ(arg.mid(qsizetype(std::strlen(c.shown))), QByteArray(length - qsizetype(std::strlen(c.shown)), '\0'));
        EXPECT_EQ(QByteArray(other.constData()), QByteArray("/U=b/x"));
        const TvlCommandLine cl = ParseCommandLine(CommandLineArguments());
        EXPECT_EQ(cl.Password, QStringLiteral("second"));
    }
}
