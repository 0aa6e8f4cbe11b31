// The shared test helpers themselves: a helper that cannot fail, or hangs instead of failing,
// would let every test built on it pass over what it should catch.

#include "support/control.h"
#include "support/modalanswer.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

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
