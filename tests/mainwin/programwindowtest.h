#pragma once

#include "app/registerwindows.h"
#include "connections/fobjectfixture.h"
#include "support/modalanswer.h"

/// The main window as the program starts it: every window registered by the program's own
/// registration (before the main window is made), the main window shown and its logon dialog
/// cancelled.
class ProgramWindowTest : public ObjectWindowTest {
protected:
    void SetUp() override
    {
        RegisterWindows();
        ObjectWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(testsupport::ShowMainCancellingLogon(m_main.get()));
    }
};
