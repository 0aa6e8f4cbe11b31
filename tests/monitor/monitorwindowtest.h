#pragma once

#include "connections/fobjectfixture.h"
#include "monitor/flock.h"
#include "monitor/fserverinfo.h"
#include "support/control.h"
#include "support/modalanswer.h"
#include "ui/vllistview.h"
#include "ui/vlforms.h"

#include <QAction>
#include <QTest>

// The lock and server information windows opened from the main window's menu, with a second
// database on the sandbox for the objects of a test.
class MonitorWindowTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        // As the program does at start, before the main window is made: its commands follow.
        TfrmLock::Register();
        TfrmServer::Register();
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Shown, so that rows are clicked where they are drawn.
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
        m_second = m_database + QStringLiteral("_2");
        CreateDatabase(m_second);
    }

    /// Triggers the main window's command Action (on the current connection) and returns the
    /// window of class T it opened.
    template <class T>
    T* OpenFromMenu(const char* Action)
    {
        QAction* action = testsupport::Control<QAction>(m_main.get(), Action);
        EXPECT_TRUE(action->isEnabled());
        action->trigger();
        for (TvlForm* f : TvlForm::OpenForms())
            if (auto* w = qobject_cast<T*>(f))
                return w;
        return nullptr;
    }
    static QTreeWidgetItem* Row(TvlListView* List, const QString& Caption)
    {
        for (int i = 0; i < List->topLevelItemCount(); ++i)
            if (List->topLevelItem(i)->text(0) == Caption)
                return List->topLevelItem(i);
        return nullptr;
    }
    static QStringList Captions(TvlListView* List)
    {
        QStringList out;
        for (int i = 0; i < List->topLevelItemCount(); ++i)
            out << List->topLevelItem(i)->text(0);
        return out;
    }
    static QStringList Texts(const QTreeWidgetItem* Item)
    {
        QStringList out;
        for (int c = 0; c < Item->columnCount(); ++c)
            out << Item->text(c);
        return out;
    }
    static void ClickRow(TvlListView* List, QTreeWidgetItem* Item)
    {
        ASSERT_NE(Item, nullptr);
        List->scrollToItem(Item);
        QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, List->visualItemRect(Item).center());
    }

    QString m_second;
};
