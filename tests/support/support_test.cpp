// The shared test helpers themselves: a helper that cannot fail, or hangs instead of failing,
// would let every test built on it pass over what it should catch.

#include "support/control.h"
#include "support/modalanswer.h"
#include "support/property.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace {

// A dialog with a text and the buttons OK (accepts) and キャンセル (object name btnCancel, rejects).
class Question : public QDialog {
public:
    Question()
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("続けますか？")));
        ok = new QPushButton(QStringLiteral("OK"));
        auto* cancel = new QPushButton(QStringLiteral("キャンセル"));
        cancel->setObjectName(QStringLiteral("btnCancel"));
        layout->addWidget(ok);
        layout->addWidget(cancel);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    QPushButton* ok = nullptr;
};

}  // namespace

TEST(AnswerWith, ClicksTheButtonByCaptionOrObjectNameAndKeepsTheText)
{
    struct Case {
        const char* button;
        int result;
    };
    for (const Case& c : {Case{"OK", QDialog::Accepted}, Case{"btnCancel", QDialog::Rejected},
                          Case{"キャンセル", QDialog::Rejected}}) {
        SCOPED_TRACE(c.button);
        Question dialog;
        QString seen;
        testsupport::AnswerWith(QString::fromUtf8(c.button), &seen);
        EXPECT_EQ(dialog.exec(), c.result);
        EXPECT_EQ(seen, QStringLiteral("続けますか？"));
    }
}

// Waiting for a button the dialog lacks kept the dialog open until the CTest time-out.
TEST(AnswerWith, DialogWithoutTheButtonFailsTheTestAndIsClosed)
{
    Question dialog;
    int result = -1;
    EXPECT_NONFATAL_FAILURE(
        {
            testsupport::AnswerWith(QStringLiteral("はい"));
            result = dialog.exec();
        },
        "no button \"はい\"");
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST(AnswerModal, MissingControlInTheAnswerFailsTheTestAndClosesTheDialog)
{
    Question dialog;
    int result = -1;
    EXPECT_NONFATAL_FAILURE(
        {
            testsupport::AnswerModal([](QWidget* w) { testsupport::Control<QPushButton>(w, "btnOk")->click(); });
            result = dialog.exec();
        },
        "no QPushButton named \"btnOk\"");
    EXPECT_EQ(result, QDialog::Rejected);
}

TEST(DialogAnswers, AnswersEachDialogInTurnAndFailsOnAnUnexpectedOne)
{
    Question first, second, third;
    testsupport::DialogAnswers answers({QStringLiteral("OK"), QStringLiteral("btnCancel")});
    EXPECT_EQ(first.exec(), QDialog::Accepted);
    EXPECT_EQ(second.exec(), QDialog::Rejected);
    EXPECT_NONFATAL_FAILURE(third.exec(), "a dialog nobody expected");
    EXPECT_EQ(answers.Answered(), 3);
}

TEST(Control, FindsByObjectNameAndTypeAndNamesWhatIsMissing)
{
    Question dialog;
    dialog.setObjectName(QStringLiteral("dlgQuestion"));
    EXPECT_EQ(testsupport::Control<QPushButton>(&dialog, "btnCancel")->text(), QStringLiteral("キャンセル"));
    try {
        testsupport::Control<QLabel>(&dialog, "btnCancel");
        ADD_FAILURE() << "a label named btnCancel was found";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "no QLabel named \"btnCancel\" in QDialog \"dlgQuestion\"");
    }
}

// The test run takes the same share of a property test's cases every time, each case once; the
// property run takes every one, its generated cases following the seed it was given.
TEST(PropertyCases, TheGateTakesOneFixedShareAndTheWholeRunEveryCase)
{
    qunsetenv("VLM_PROPERTY");
    const testsupport::PropertyCases gate("gate", 7), again("gate", 7), other("other", 8);
    const std::vector<size_t> share = gate.Take(100, 30);
    EXPECT_EQ(share, again.Take(100, 30));
    EXPECT_NE(share, other.Take(100, 30));
    ASSERT_EQ(share.size(), 30u);
    EXPECT_TRUE(std::is_sorted(share.begin(), share.end()));
    EXPECT_EQ(std::set<size_t>(share.begin(), share.end()).size(), 30u);
    EXPECT_LT(share.back(), 100u);
    EXPECT_EQ(gate.Take(3, 30), (std::vector<size_t>{0, 1, 2}));
    const std::vector<std::uint32_t> seeds = gate.Seeds(40, 16);
    EXPECT_EQ(std::set<std::uint32_t>(seeds.begin(), seeds.end()).size(), 16u);
    EXPECT_GE(seeds.front(), 1u);
    EXPECT_LE(seeds.back(), 40u);

    qputenv("VLM_PROPERTY", "whole");
    qputenv("VLM_PROPERTY_SEED", "1000");
    const testsupport::PropertyCases whole("whole", 7);
    qunsetenv("VLM_PROPERTY");
    qunsetenv("VLM_PROPERTY_SEED");
    EXPECT_TRUE(whole.Whole());
    EXPECT_EQ(whole.Take(100, 30).size(), 100u);
    EXPECT_EQ(whole.Seeds(3, 1), (std::vector<std::uint32_t>{1001, 1002, 1003}));
}
