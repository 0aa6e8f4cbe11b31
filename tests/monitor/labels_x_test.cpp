// Every caption of a window shows whole at the window's first size, in the fonts the desktop
// gives it (kana and kanji come from the CJK fallback face, wider than the primary one). Runs on
// X with a window manager (tests/support/xwm-run): the title bar is the window manager's, and
// the offscreen platform has neither its frame nor the desktop's font configuration.
#include "app/registerwindows.h"
#include "core/vlmsg.h"
#include "core/vlsub.h"
#include "monitor/fperform.h"
#include "monitor/fsqlcatch.h"
#include "monitorwindowtest.h"

#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

using testsupport::Control;

namespace {

// The part of Widget's width its window shows: its rectangle cut by every parent's.
int ShownWidth(const QWidget* Widget)
{
    const QWidget* window = Widget->window();
    QRect shown(Widget->mapTo(window, QPoint(0, 0)), Widget->size());
    for (const QWidget* p = Widget->parentWidget(); p && p != window; p = p->parentWidget())
        shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    shown &= window->rect();
    return shown.isValid() ? shown.width() : 0;
}

// Every label, check box, radio and push button and group box that Window shows gets at least
// the width its text asks for, and its parents show all of it. Tool bar buttons are left out:
// a bar too narrow for them moves them into its extension menu.
void ExpectNoCaptionCut(QWidget* Window)
{
    SCOPED_TRACE(Window->windowTitle().toStdString());
    int checked = 0;
    for (QWidget* w : Window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(Window) || qobject_cast<QToolButton*>(w))
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->wordWrap())
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (auto* box = qobject_cast<QGroupBox*>(w))
            text = box->title();
        if (text.trimmed().isEmpty())
            continue;
        ++checked;
        // A group box's title needs its minimum; the others their whole text, their size hint.
        const int needed = qobject_cast<QGroupBox*>(w) ? w->minimumSizeHint().width() : w->sizeHint().width();
        EXPECT_GE(ShownWidth(w), needed) << w->objectName().toStdString() << " \"" << text.toStdString() << '"';
    }
    EXPECT_GT(checked, 0);
}

QString Run(const QString& Program, const QStringList& Arguments)
{
    QProcess p;
    p.start(Program, Arguments);
    return p.waitForFinished(10000) ? QString::fromLocal8Bit(p.readAllStandardOutput()) : QString();
}

// The numbers of an X property of Window as xprop prints them ("left, right, top, bottom" for
// _NET_FRAME_EXTENTS).
QList<int> Cardinals(const QWidget* Window, const char* Property)
{
    QList<int> out;
    const QString text = Run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(Window->winId()), QLatin1String(Property)});
    const QRegularExpression number(QStringLiteral("\\d+"));
    for (auto it = number.globalMatch(text.section(u'=', 1)); it.hasNext();)
        out << it.next().captured().toInt();
    return out;
}

}  // namespace

class CaptionWidthTest : public MonitorWindowTest {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs X with a window manager (tests/support/xwm-run)";
        // Before the main window exists, as the program does it.
        RegisterWindows();
        MonitorWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_form = OpenWindow();
        ASSERT_TRUE(m_form);
    }
    void TearDown() override
    {
        if (m_main)
            CloseConnectionWindows();
        MonitorWindowTest::TearDown();
    }

    TfrmObject* m_form = nullptr;
};

TEST_F(CaptionWidthTest, Issue110_SqlCatchShowsEveryCaptionWholeAtItsFirstSize)
{
    auto* w = OpenFromMenu<TfrmSQLCatch>("actViewSQLCatch");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w->window()));
    QApplication::processEvents();
    ExpectNoCaptionCut(w);
}

TEST_F(CaptionWidthTest, Issue110_PerformanceHistoryDeletionShowsItsMessageWhole)
{
    const QString folder = G_sDataDir + QStringLiteral("stat/");
    QDir(folder).removeRecursively();
    TfrmPerform* w = nullptr;
    {
        // The table page reports no statistics where table I/O is not counted: its box is
        // answered, it has nothing to do with the dialog.
        testsupport::DialogAnswers answers([](QWidget* Box) { testsupport::ClickButton(Box, QStringLiteral("OK")); });
        w = OpenFromMenu<TfrmPerform>("actAdminPerform");
    }
    ASSERT_NE(w, nullptr);
    // One snapshot of the memory page, for the dialog to list.
    QTabBar* tabs = Control<QTabWidget>(w, "pagStat")->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    {
        testsupport::DialogAnswers answers({QStringLiteral("Yes"), QStringLiteral("OK")});
        Control<QAction>(w, "actSave")->trigger();
        ASSERT_EQ(answers.Answered(), 2) << qPrintable(answers.Texts.join(u'|'));
    }
    int shown = 0;
    {
        testsupport::DialogAnswers answers([&](QWidget* Dialog) {
            ++shown;
            EXPECT_TRUE(QTest::qWaitForWindowExposed(Dialog));
            ExpectNoCaptionCut(Dialog);
            testsupport::ClickButton(Dialog, QStringLiteral("btnExit"));
        });
        Control<QAction>(w, "actDelete")->trigger();
    }
    EXPECT_EQ(shown, 1);
    QDir(folder).removeRecursively();
}

// The window manager draws the caption in its bar beside the icon and three buttons, each as
// wide as the bar is high: a box narrower than that has its caption cut ("Velm… MySQL").
TEST_F(CaptionWidthTest, Issue110_MessageBoxIsWideEnoughForItsCaption)
{
    int frameWidth = 0;
    int needed = 0;
    testsupport::AnswerModal([&](QWidget* Box) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Box));
        QList<int> extents;
        // The window manager sets them once it has framed the box.
        EXPECT_TRUE(QTest::qWaitFor([&] { return (extents = Cardinals(Box, "_NET_FRAME_EXTENTS")).size() == 4; }, 5000));
        if (extents.size() == 4) {
            QFont bold = Box->font();
            bold.setBold(true);
            frameWidth = Box->width() + extents[0] + extents[1];
            needed = QFontMetrics(bold).horizontalAdvance(Box->windowTitle()) + 4 * extents[2];
        }
        EXPECT_EQ(Box->windowTitle(), C_APP_TITLE);
        testsupport::ClickButton(Box, QStringLiteral("OK"));
    });
    MsgBox(QStringLiteral("完了"), MB_ICONINFORMATION);
    EXPECT_GT(needed, 0);
    EXPECT_GE(frameWidth, needed);
}
