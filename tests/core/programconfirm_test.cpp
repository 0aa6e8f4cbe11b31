#include "core/programconfirm.h"

#include "core/vlsub.h"

#include "support/modalanswer.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ProgramConfirmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_saved = G_sDataDir;
        G_sDataDir = m_dir.path() + QLatin1Char('/');
    }
    void TearDown() override { G_sDataDir = m_saved; }

    QTemporaryDir m_dir;
    QString m_saved;
};

}  // namespace

// A program path that came with the settings runs only after this user confirmed it here: a
// declined one stays unconfirmed and is asked for again, a confirmed one is never asked again,
// and a path the user picked counts as confirmed.
TEST_F(ProgramConfirmTest, Issue108_AProgramIsConfirmedHereBeforeItsFirstRun)
{
    const QString planted = QStringLiteral("/tmp/planted-%1.sh").arg(QCoreApplication::applicationPid());
    QString seen;
    testsupport::AnswerWith(QStringLiteral("No"), &seen);
    EXPECT_FALSE(ConfirmProgramBeforeRun(planted));
    EXPECT_TRUE(seen.contains(planted)) << seen.toStdString();
    EXPECT_FALSE(IsProgramConfirmed(planted));

    testsupport::AnswerWith(QStringLiteral("Yes"));
    EXPECT_TRUE(ConfirmProgramBeforeRun(planted));
    EXPECT_TRUE(IsProgramConfirmed(planted));
    {
        testsupport::DialogAnswers none(QStringList{});  // a question now would fail the test
        EXPECT_TRUE(ConfirmProgramBeforeRun(planted));
    }

    const QString picked = QStringLiteral("/usr/bin/mariadb-dump");
    EXPECT_TRUE(RememberConfirmedProgram(picked));
    EXPECT_TRUE(IsProgramConfirmed(picked));
    EXPECT_TRUE(IsProgramConfirmed(planted));
    // One path never confirms another by a line break.
    EXPECT_FALSE(RememberConfirmedProgram(QStringLiteral("/a\n/tmp/other.sh")));
    EXPECT_FALSE(IsProgramConfirmed(QStringLiteral("/tmp/other.sh")));
    EXPECT_EQ(QFile(ConfirmedProgramsPath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}
