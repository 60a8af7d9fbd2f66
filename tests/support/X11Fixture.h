#pragma once

// A fixture for tests that watch windows on X11: a throwaway machine whose
// DISPLAY is a virtual display, with a fake window manager on it. The test
// is skipped where no X server can be started.

#include "support/FakeWindowManager.h"
#include "support/QtApp.h"
#include "support/ThrowawayMachine.h"
#include "support/VirtualDisplay.h"

#include <gtest/gtest.h>

#include <memory>

namespace quarn::test {

class X11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        coreApplication();
        display = std::make_unique<VirtualDisplay>();
        if (!display->problem().empty())
            GTEST_SKIP() << "No X server for the test: " << display->problem();
        machine.setEnv("DISPLAY", display->name());
        windowManager = std::make_unique<FakeWindowManager>(display->name());
        ASSERT_TRUE(windowManager->isConnected());
    }

    ThrowawayMachine machine;
    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<FakeWindowManager> windowManager;
};

} // namespace quarn::test
