#include "platform/linux/x11/X11ActiveWindow.h"
#include "support/QtApp.h"
#include "support/ThrowawayMachine.h"
#include "support/X11Fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarn {
namespace {

class X11ActiveWindowTest : public test::X11Test { };

TEST_F(X11ActiveWindowTest, ReportsEachChangeOfTheActiveWindow)
{
    using Window = X11ActiveWindow::Window;
    std::vector<std::optional<Window>> reports;
    X11ActiveWindow watcher([&](const std::optional<Window>& active) { reports.push_back(active); });
    ASSERT_TRUE(watcher.isWatching());

    const auto first = windowManager->makeWindow(4242);
    const auto silent = windowManager->makeWindow(std::nullopt);
    const std::optional<Window> steps[] = {
        Window{first, 4242},
        Window{silent, std::nullopt},
        std::nullopt,
        Window{first, 4242},
    };
    for (const auto& step : steps) {
        windowManager->setActiveWindow(step ? step->id : 0);
        // Each step waits for its report: a report gives the window active
        // when it is read, so steps in quick succession may report only the last.
        ASSERT_TRUE(test::processEventsUntil([&] { return !reports.empty() && reports.back() == step; }))
            << (step ? step->id : 0);
    }
    // Other changes on the root window are not reported.
    const auto before = reports.size();
    windowManager->setClientList({first, silent});
    windowManager->setActiveWindow(silent);
    ASSERT_TRUE(test::processEventsUntil([&] { return reports.size() > before; }));
    EXPECT_EQ(reports.size(), before + 1);
    EXPECT_EQ(reports.back(), (Window{silent, std::nullopt}));
}

TEST(X11ActiveWindowWithoutDisplayTest, WatchesNothing)
{
    test::ThrowawayMachine machine;
    for (const auto& display : {std::optional<std::string>(), std::optional<std::string>(":97")}) {
        machine.setEnv("DISPLAY", display);
        X11ActiveWindow watcher([](const auto&) { ADD_FAILURE() << "a report without a display"; });
        EXPECT_FALSE(watcher.isWatching());
    }
}

} // namespace
} // namespace quarn
