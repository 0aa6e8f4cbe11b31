#include "connections/fobjectfixture.h"

#include "core/imainwindow.h"
#include "mainwin/fmain.h"
#include "sqlexec/fexecscript.h"
#include "db/dataset.h"
#include "sqlexec/fradata.h"
#include "sqlexec/fsql.h"
#include "ui/vlmemo.h"
#include "support/control.h"
#include "support/modalanswer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using testsupport::Control;

namespace {

// The main window as the program builds it: the SQL window's command hooked before it exists.
class Issue31ViewSQL : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        TfrmSQL::Register();
        ObjectWindowTest::SetUp();
    }
    void TearDown() override
    {
        ObjectWindowTest::TearDown();
        G_OpenSQLWindow = nullptr;
    }

    QList<TfrmSQL*> SQLWindows() const { return m_main->findChildren<TfrmSQL*>(); }
};

// Ctrl+S on the main window opens an SQL window on the connection picked in the combo.
TEST_F(Issue31ViewSQL, CtrlSOpensTheSQLWindowOnTheCurrentConnection)
{
    auto* action = Control<QAction>(m_main.get(), "actViewSQL");
    EXPECT_FALSE(action->isEnabled());
    ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));

    TfrmObject* first = OpenWindow();
    TfrmObject* second = OpenWindow();
    auto* combo = Control<QComboBox>(m_main.get(), "cmbDBName");
    ASSERT_EQ(combo->count(), 2);
    combo->setCurrentIndex(0);
    QApplication::processEvents();
    ASSERT_TRUE(action->isEnabled());
    ASSERT_TRUE(SQLWindows().isEmpty());

    m_main->activateWindow();
    QApplication::setActiveWindow(m_main.get());
    QTest::keyClick(m_main.get(), Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(SQLWindows().size(), 1);
    TfrmSQL* sql = SQLWindows().first();
    EXPECT_EQ(sql->OwnerForm(), static_cast<IConnectionWindow*>(m_main->CurrentForm()));
    IConnectionWindow* owner = sql->OwnerForm();
    EXPECT_TRUE(owner == static_cast<IConnectionWindow*>(first) || owner == static_cast<IConnectionWindow*>(second));

    // The other connection gets a window of its own.
    combo->setCurrentIndex(combo->currentIndex() == 0 ? 1 : 0);
    QApplication::processEvents();
    ASSERT_NE(static_cast<IConnectionWindow*>(m_main->CurrentForm()), owner);
    m_main->activateWindow();
    QApplication::setActiveWindow(m_main.get());
    QTest::keyClick(m_main.get(), Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(SQLWindows().size(), 2);
    QList<IConnectionWindow*> owners;
    for (TfrmSQL* w : SQLWindows())
        owners << w->OwnerForm();
    EXPECT_TRUE(owners.contains(static_cast<IConnectionWindow*>(first)) && owners.contains(static_cast<IConnectionWindow*>(second)));
}

}  // namespace

namespace {

// The script runner's command, hooked as the program does it.
class Issue46ViewScript : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        TfrmExecScript::Register();
        ObjectWindowTest::SetUp();
    }
    void TearDown() override
    {
        ObjectWindowTest::TearDown();
        G_OpenScriptWindow = nullptr;
    }
};

}  // namespace

// The tool bar's "スクリプト実行" opens a runner on the connection picked in the combo.
TEST_F(Issue46ViewScript, TheToolButtonOpensTheRunnerOnTheCurrentConnection)
{
    auto* action = Control<QAction>(m_main.get(), "actViewScript");
    EXPECT_FALSE(action->isEnabled());
    ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
    TfrmObject* first = OpenWindow();
    QApplication::processEvents();
    ASSERT_TRUE(action->isEnabled());
    QWidget* button = nullptr;
    for (QToolBar* bar : m_main->findChildren<QToolBar*>())
        if (QWidget* w = bar->widgetForAction(action))
            button = w;
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    const QList<TfrmExecScript*> runners = m_main->findChildren<TfrmExecScript*>();
    ASSERT_EQ(runners.size(), 1);
    EXPECT_EQ(runners.first()->OwnerForm(), static_cast<IConnectionWindow*>(first));
    EXPECT_TRUE(runners.first()->windowTitle().startsWith(QStringLiteral("スクリプト実行 - ")));
}

// F5 is the main window's reload key and the SQL window's run key: in the SQL window it runs
// the statement (two actions on one key would make Qt fire neither), elsewhere it reloads.
TEST_F(Issue31ViewSQL, F5InTheSQLWindowRunsTheStatement)
{
    ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
    OpenWindow();
    QApplication::processEvents();
    m_main->activateWindow();
    QApplication::setActiveWindow(m_main.get());
    QTest::keyClick(m_main.get(), Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(SQLWindows().size(), 1);
    TfrmSQL* sql = SQLWindows().first();
    TvlMemo* editor = sql->Editor();
    editor->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(sql->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClicks(editor, QStringLiteral("select 42 as answer"));
    QTest::keyClick(editor, Qt::Key_F5);
    QApplication::processEvents();
    const db::DataSet* data = Control<TfraData>(sql, "fraData")->Data();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->fieldCount(), 1);
    EXPECT_TRUE(m_main->StatusPanelText(2).startsWith(QStringLiteral("処理時間"))) << m_main->StatusPanelText(2).toStdString();
}

// A window opened beside others is placed inside the main window's work area, not partly past
// its right or bottom edge, where its controls could not be seen.
TEST_F(Issue46ViewScript, NewWindowsArePlacedInsideTheWorkArea)
{
    m_main->resize(1264, 880);
    ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
    OpenWindow();
    QApplication::processEvents();
    auto* mdi = m_main->findChild<QMdiArea*>();
    ASSERT_NE(mdi, nullptr);
    for (int i = 0; i < 3; ++i) {
        m_main->activateWindow();
        QApplication::setActiveWindow(m_main.get());
        Control<QAction>(m_main.get(), "actViewScript")->trigger();
        QApplication::processEvents();
    }
    const QRect area = mdi->viewport()->rect();
    for (QMdiSubWindow* sub : mdi->subWindowList()) {
        SCOPED_TRACE(sub->widget()->windowTitle().toStdString());
        EXPECT_TRUE(area.contains(sub->geometry()))
            << sub->geometry().x() << "," << sub->geometry().y() << " " << sub->geometry().width() << "x"
            << sub->geometry().height() << " in " << area.width() << "x" << area.height();
    }
}
