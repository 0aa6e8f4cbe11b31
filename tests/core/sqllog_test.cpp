#include "core/sqllog.h"
#include "core/vlfileutil.h"
#include "core/vloption.h"
#include "core/vlsub.h"
#include "support/optionguard.h"
#include "support/passwordspellings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class SQLLogStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        G_Option.TempDir = m_dir.path() + QStringLiteral("/data/temp/");
        G_slSQLLogIdx.clear();
        G_slSQLLogFIdx.clear();
    }
    void TearDown() override
    {
        G_slSQLLogIdx.clear();
        G_slSQLLogFIdx.clear();
    }

    QByteArray Bytes(const QString& Name) const
    {
        QFile f(G_Option.TempDir + Name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void Write(const QString& Name, const QByteArray& Bytes) const
    {
        QDir().mkpath(G_Option.TempDir);
        QFile f(G_Option.TempDir + Name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Bytes);
    }
    static unsigned Mode(const QString& Path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(Path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0xFFFF;
    }

    testsupport::OptionGuard m_options;
    QTemporaryDir m_dir;
};

}  // namespace

// A full history drops its oldest line, and the number that frees is the one taken again.
TEST_F(SQLLogStoreTest, Issue32_FullHistoryReusesTheDroppedNumberAndOverwritesItsFile)
{
    G_Option.SQLBuf = 3;
    EXPECT_EQ(RecordSQLLog({QStringLiteral("select 1")}), 1);
    EXPECT_EQ(RecordSQLLog({QStringLiteral("select 2")}), 2);
    EXPECT_EQ(RecordSQLLog({QStringLiteral("select 3")}), 3);
    EXPECT_EQ(G_slSQLLogIdx, (QStringList{"SQLLOG3.SQL", "SQLLOG2.SQL", "SQLLOG1.SQL"}));

    EXPECT_EQ(RecordSQLLog({QStringLiteral("select 4"), QStringLiteral("from dual")}), 1);
    EXPECT_EQ(G_slSQLLogIdx, (QStringList{"SQLLOG1.SQL", "SQLLOG3.SQL", "SQLLOG2.SQL"}));
    EXPECT_EQ(Bytes("SQLLOG1.SQL"), QByteArray("\xEF\xBB\xBFselect 4\r\nfrom dual\r\n"));
    EXPECT_EQ(Bytes("SQLLOG.IDX"), QByteArray("\xEF\xBB\xBFSQLLOG1.SQL\r\nSQLLOG3.SQL\r\nSQLLOG2.SQL\r\n"));

    // A gap left by a deletion is the smallest free number, not the dropped one.
    G_slSQLLogIdx.removeAt(1);  // SQLLOG3
    EXPECT_EQ(RecordSQLLog({QStringLiteral("select 5")}), 3);
    EXPECT_EQ(G_slSQLLogIdx, (QStringList{"SQLLOG3.SQL", "SQLLOG1.SQL", "SQLLOG2.SQL"}));
}

TEST_F(SQLLogStoreTest, Issue32_RecordingOffWritesNothing)
{
    for (int limit : {0, -1}) {
        G_Option.SQLBuf = limit;
        EXPECT_EQ(RecordSQLLog({QStringLiteral("select 1")}), 0);
        EXPECT_TRUE(G_slSQLLogIdx.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(G_Option.TempDir));
    }
}

// Statements may carry passwords: the files are the user's alone, and so is every folder made
// for them, however deep TempDir points.
TEST_F(SQLLogStoreTest, Issue32_FilesAre0600AndCreatedFolders0700)
{
    G_Option.SQLBuf = 5;
    ASSERT_EQ(RecordSQLLog({QStringLiteral("create user u identified by 'secret'")}), 1);
    G_slSQLLogFIdx << QStringLiteral("SQLLOGF1.SQL x");
    RegisterSQLLogFavorite(0);
    for (const QString& name : QStringList{"SQLLOG1.SQL", "SQLLOG.IDX", "SQLLOGF.IDX", "SQLLOGF2.SQL"})
        EXPECT_EQ(Mode(G_Option.TempDir + name), 0600u) << qPrintable(name);
    EXPECT_EQ(Mode(m_dir.path() + QStringLiteral("/data")), 0700u);
    EXPECT_EQ(Mode(m_dir.path() + QStringLiteral("/data/temp")), 0700u);
    // A file left wider open by someone else is narrowed when it is written over.
    QFile::setPermissions(G_Option.TempDir + QStringLiteral("SQLLOG.IDX"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    SaveSQLLogIdx();
    EXPECT_EQ(Mode(G_Option.TempDir + QStringLiteral("SQLLOG.IDX")), 0600u);
}

TEST_F(SQLLogStoreTest, Issue32_ListsLoadEachOnItsOwnWithOrWithoutByteOrderMark)
{
    Write("SQLLOGF.IDX", "SQLLOGF2.SQL  my  query \r\nSQLLOGF1.SQL\r\n");
    LoadSQLLogLists();
    EXPECT_TRUE(G_slSQLLogIdx.isEmpty());
    ASSERT_EQ(G_slSQLLogFIdx.size(), 2);
    EXPECT_EQ(SQLLogFavoriteTitle(G_slSQLLogFIdx[0]), QStringLiteral("my  query"));
    EXPECT_EQ(SQLLogFavoriteFile(G_slSQLLogFIdx[0]), QStringLiteral("SQLLOGF2.SQL"));
    EXPECT_EQ(SQLLogFavoriteTitle(G_slSQLLogFIdx[1]), QString());

    Write("SQLLOG.IDX", "\xEF\xBB\xBFSQLLOG2.SQL\r\nSQLLOG1.SQL\r\n");
    QFile::remove(G_Option.TempDir + "SQLLOGF.IDX");
    LoadSQLLogLists();
    EXPECT_EQ(G_slSQLLogIdx, (QStringList{"SQLLOG2.SQL", "SQLLOG1.SQL"}));
    EXPECT_TRUE(G_slSQLLogFIdx.isEmpty());
}

// A history copied from a case-blind system may spell the names otherwise: they are found, and
// new files still get the program's spelling.
TEST_F(SQLLogStoreTest, Issue32_NamesAreFoundWithoutCase)
{
    Write("sqllog.idx", "sqllog1.sql\r\n");
    Write("sqllog1.sql", "select 'lower'\r\n");
    LoadSQLLogLists();
    ASSERT_EQ(G_slSQLLogIdx, QStringList{"sqllog1.sql"});
    QStringList lines;
    ASSERT_TRUE(ReadSQLLogLines(G_slSQLLogIdx[0], lines));
    EXPECT_EQ(lines, QStringList{"select 'lower'"});

    G_Option.SQLBuf = 3;
    EXPECT_EQ(RecordSQLLog({QStringLiteral("select 2")}), 2);  // 1 is taken, whatever its case
    EXPECT_EQ(Bytes("SQLLOG2.SQL"), QByteArray("\xEF\xBB\xBFselect 2\r\n"));
    // The index written over the lower-case file keeps one file, not two.
    EXPECT_EQ(Bytes("sqllog.idx"), QByteArray("\xEF\xBB\xBFSQLLOG2.SQL\r\nsqllog1.sql\r\n"));
    EXPECT_FALSE(QFileInfo::exists(G_Option.TempDir + "SQLLOG.IDX"));
}

TEST_F(SQLLogStoreTest, Issue32_RegisteringPicksTheSmallestNameNotInTheFavourites)
{
    G_Option.SQLBuf = 5;
    ASSERT_EQ(RecordSQLLog({QStringLiteral("select 'a'")}), 1);
    G_slSQLLogFIdx = QStringList{"SQLLOGF1.SQL one", "SQLLOGF11.SQL eleven"};
    RegisterSQLLogFavorite(0);
    EXPECT_EQ(G_slSQLLogFIdx.first(), QStringLiteral("SQLLOGF2.SQL お気に入りSQL"));
    EXPECT_EQ(Bytes("SQLLOGF2.SQL"), QByteArray("\xEF\xBB\xBFselect 'a'\r\n"));
    EXPECT_EQ(Bytes("SQLLOGF.IDX"),
              QByteArray("\xEF\xBB\xBF") + QStringLiteral("SQLLOGF2.SQL お気に入りSQL\r\nSQLLOGF1.SQL one\r\n"
                                                          "SQLLOGF11.SQL eleven\r\n").toUtf8());

    // A history entry whose file is gone registers nothing.
    QFile::remove(G_Option.TempDir + "SQLLOG1.SQL");
    EXPECT_THROW(RegisterSQLLogFavorite(0), EFileError);
    EXPECT_EQ(G_slSQLLogFIdx.size(), 3);
}

// The history keeps what was run with every password literal masked, read with the server's
// quoting and comments; literals that are no password, and look-alikes inside quotes and
// comments, stay as typed.
TEST(Issue55, PasswordLiteralsAreMaskedAsTheServerReadsThem)
{
    for (const auto& c : testsupport::C_PASSWORD_SPELLINGS)
        EXPECT_EQ(MaskSQLPasswords(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept)) << c.typed;
}

// A statement run from a literal (PREPARE … FROM '…', EXECUTE IMMEDIATE '…') is read as the
// server reads it once the literal is undone: its passwords are masked, written for the
// literal's own quotes, at any depth.
TEST(Issue108, PasswordsInsideAStatementTextAreMasked)
{
    for (const auto& c : testsupport::C_STATEMENT_TEXT_SPELLINGS)
        EXPECT_EQ(MaskSQLPasswords(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept)) << c.typed;
}

// The statement text the server runs may carry a character set (_utf8mb4'…', _latin1 '…',
// N'…') and come as literals written one after another, which the server joins, even with a
// password cut in two.
TEST(Issue122, StatementTextsWithACharacterSetOrInPiecesAreMasked)
{
    for (const auto& c : testsupport::C_CHARSET_AND_PIECE_SPELLINGS)
        EXPECT_EQ(MaskSQLPasswords(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept)) << c.typed;
}

TEST_F(SQLLogStoreTest, Issue108_RecordedStatementTextKeepsNoPassword)
{
    G_Option.SQLBuf = 3;
    ASSERT_EQ(RecordSQLLogText(QStringLiteral("PREPARE s FROM 'ALTER USER u IDENTIFIED BY \\'pw\\'';\nEXECUTE s;")), 1);
    EXPECT_EQ(Bytes("SQLLOG1.SQL"),
              QByteArray("\xEF\xBB\xBFPREPARE s FROM 'ALTER USER u IDENTIFIED BY ''***''';\r\nEXECUTE s;\r\n"));
}
