#include "db/connectparams.h"
#include "db/databaseerror.h"
#include "db/textcodec.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(ConnectParams, NamesOfTheConnectionDefinition)
{
    db::ConnectParams p;
    p.setValues({QStringLiteral("User_Name=scott"), QStringLiteral("Password=ti=ger"),
                 QStringLiteral("Database=売上"), QStringLiteral("CharacterSet=cp932"),
                 QStringLiteral("Server=db.example"), QStringLiteral("Port=3307"),
                 QStringLiteral("MonitorBy=Custom")});
    EXPECT_EQ(p.user, QStringLiteral("scott"));
    EXPECT_EQ(p.password, QStringLiteral("ti=ger"));
    EXPECT_EQ(p.database, QStringLiteral("売上"));
    EXPECT_EQ(p.characterSet, QStringLiteral("cp932"));
    EXPECT_EQ(p.host, QStringLiteral("db.example"));
    EXPECT_EQ(p.port, 3307u);
    EXPECT_EQ(p.value(QStringLiteral("user_name")), QStringLiteral("scott"));
    EXPECT_EQ(p.value(QStringLiteral("Port")), QStringLiteral("3307"));
    EXPECT_FALSE(p.setValue(QStringLiteral("Port"), QStringLiteral("x")));
    EXPECT_FALSE(p.setValue(QStringLiteral("Port"), QStringLiteral("70000")));
}

TEST(ConnectParams, DefaultsToUtf8mb4)
{
    EXPECT_EQ(db::ConnectParams().characterSet, QStringLiteral("utf8mb4"));
}

TEST(DatabaseError, AccessDeniedByNumberOrText)
{
    EXPECT_TRUE(db::DatabaseError(1045, "28000", "x").isAccessDenied());
    EXPECT_TRUE(db::DatabaseError(1142, "42000", "x").isAccessDenied());
    EXPECT_TRUE(db::DatabaseError(1227, "42000", "x").isAccessDenied());
    EXPECT_TRUE(db::DatabaseError(9999, "HY000", "Access denied for user").isAccessDenied());
    EXPECT_FALSE(db::DatabaseError(1064, "42000", "You have an error").isAccessDenied());
    EXPECT_TRUE(db::DatabaseError(2013, "HY000", "Lost connection").isConnectionLost());
}

// Every number read as a lost session on MariaDB is one there: the server's own list of its
// errors (mysqld_error.h) and the client library's (errmsg.h) name each such number, and only
// numbers of a session's end may stand. 4031 is MySQL 8's closed idle session and MariaDB's
// missing referenced trigger.
TEST(DatabaseError, Issue155_EveryNumberReadAsALossOnMariaDBMeansOneThere)
{
    QHash<unsigned, QString> symbols;
    for (const char* header : {"/usr/include/mariadb/mysqld_error.h", "/usr/include/mariadb/errmsg.h"}) {
        QFile f(QString::fromLatin1(header));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << header << " (package libmariadb-dev)";
        static const QRegularExpression define(QStringLiteral("^#define\\s+((?:ER|CR)_\\w+)\\s+(\\d+)"),
                                               QRegularExpression::MultilineOption);
        for (auto it = define.globalMatch(QString::fromLatin1(f.readAll())); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            symbols.insert(m.captured(2).toUInt(), m.captured(1));
        }
    }
    ASSERT_EQ(symbols.value(4031), QStringLiteral("ER_REFERENCED_TRG_DOES_NOT_EXIST"));
    const QStringList ends = {QStringLiteral("ER_CONNECTION_KILLED"), QStringLiteral("CR_SERVER_GONE_ERROR"),
                              QStringLiteral("CR_SERVER_LOST"), QStringLiteral("CR_SERVER_LOST_EXTENDED")};
    int losses = 0;
    for (unsigned n = 1000; n < 6000; ++n) {
        if (!db::DatabaseError::isConnectionLostNumber(n, db::ServerFamily::MariaDB))
            continue;
        ++losses;
        EXPECT_TRUE(ends.contains(symbols.value(n))) << n << " is " << symbols.value(n).toStdString() << " on MariaDB";
    }
    EXPECT_EQ(losses, 4);
    // The same number from MySQL 8 is its closed idle session.
    EXPECT_TRUE(db::DatabaseError::isConnectionLostNumber(4031, db::ServerFamily::MySQL));
}

TEST(TextCodec, Utf8AndJapaneseCodePages)
{
    const QString text = QStringLiteral("ＭＳ ゴシック 表①");
    db::detail::TextCodec utf8(QStringLiteral("utf8mb4"));
    EXPECT_TRUE(utf8.isUtf8());
    EXPECT_EQ(utf8.encode(text), text.toUtf8());
    db::detail::TextCodec cp932(QStringLiteral("cp932"));
    ASSERT_FALSE(cp932.isUtf8()) << "no CP932 converter in this Qt";
    const QByteArray bytes = cp932.encode(text);
    EXPECT_EQ(bytes.left(2), QByteArray("\x82\x6c", 2));  // "Ｍ" in CP932
    EXPECT_EQ(cp932.decode(bytes), text);
    db::detail::TextCodec ujis(QStringLiteral("ujis"));
    EXPECT_EQ(ujis.decode(ujis.encode(QStringLiteral("日本語"))), QStringLiteral("日本語"));
}

// A character the set cannot hold is refused by name, never sent as a substitute byte ('?'
// or 0x1A would name another table or match other rows).
TEST(TextCodec, Issue13_RefusesWhatTheSetCannotHold)
{
    const struct {
        const char* set;
        const char* text;
        const char* refused;  // nullptr: encodes and reads back
    } cases[] = {
        {"utf8mb4", "表😀", nullptr}, {"utf8", "表乗", nullptr},   {"utf8mb3", "a😀", "😀"},
        {"latin1", "café", nullptr},  {"latin1", "ab日本", "日"}, {"cp932", "ﾐ表ソ", nullptr},
        {"cp932", "表😀", "😀"},      {"ascii", "abc", nullptr},  {"ascii", "aé", "é"},
        {"dec8", "a'\\b", nullptr},   {"dec8", "é", "é"},        {"gbk", "乗功", nullptr},
        {"big5", "功", nullptr},      {"big5", "ソ", "ソ"},      {"binary", "表", nullptr},
        // Qt writes these as 0xFA 0x5C and 0xFA 0x60; the server reads 0xFA alone.
        {"big5", "a\xee\x80\x9c'", "\xee\x80\x9c"}, {"big5", "\xee\x80\xa0`", "\xee\x80\xa0"},
        {"big5", "\xee\x80\x80", "\xee\x80\x80"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " " + c.text);
        const db::detail::TextCodec codec{QString::fromLatin1(c.set)};
        const QString text = QString::fromUtf8(c.text);
        if (!c.refused) {
            EXPECT_TRUE(codec.canEncode(text));
            EXPECT_EQ(codec.decode(codec.encode(text)), text);
            continue;
        }
        EXPECT_FALSE(codec.canEncode(text));
        try {
            codec.encode(text);
            ADD_FAILURE() << "encoded";
        } catch (const db::DatabaseError& e) {
            EXPECT_EQ(e.errorNumber(), unsigned(db::DatabaseError::InvalidValue));
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.refused))) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.set))) << e.what();
        }
        // The ASCII part alone still goes through.
        EXPECT_EQ(codec.encode(QStringLiteral("select 1")), QByteArray("select 1"));
    }
}
