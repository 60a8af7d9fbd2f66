#include "ui/ClosedWindows.h"

#include "support/FakeTime.h"
#include "support/ModelHarness.h"
#include "support/QtApp.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/settings/PageChrome.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/theme/FrameLoop.h"

#include <QApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace quarn {
namespace {

using namespace std::chrono_literals;

class ClosedWindowsTest : public test::WidgetTest {
protected:
    ClosedWindowsTest()
        : closed(scheduler, [this] { ++givenBack; })
    {
        for (auto* window : {&first, &second})
            window->resize(300, 200);
    }

    // Whether the window holds a picture of itself for the screen.
    static bool holdsPicture(const QWidget& window) { return window.backingStore() != nullptr; }

    test::FakeScheduler scheduler;
    int givenBack = 0;
    ClosedWindows closed;
    QWidget first;
    QWidget second;
};

TEST_F(ClosedWindowsTest, WhatClosedWindowsHoldIsGivenBackOnceTheLastHasClosedForAWhile)
{
    first.show();
    second.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return holdsPicture(first) && holdsPicture(second); }));

    first.close();
    scheduler.advance(ClosedWindows::grace * 2);
    EXPECT_EQ(givenBack, 0) << "another window still shows";
    EXPECT_TRUE(holdsPicture(first));

    // Closing one window to open another costs nothing.
    second.close();
    scheduler.advance(ClosedWindows::grace / 2);
    first.show();
    scheduler.advance(ClosedWindows::grace * 2);
    EXPECT_EQ(givenBack, 0);

    first.close();
    scheduler.advance(ClosedWindows::grace - 1ms);
    EXPECT_EQ(givenBack, 0);
    scheduler.advance(1ms);
    EXPECT_EQ(givenBack, 1);
    for (const QWidget* window : {&first, &second}) {
        EXPECT_FALSE(holdsPicture(*window));
        EXPECT_EQ(window->windowHandle(), nullptr);
    }

    // Shown again, a window makes what it needs anew.
    first.show();
    EXPECT_TRUE(first.isVisible());
    EXPECT_TRUE(test::processEventsUntil([&] { return holdsPicture(first); }));
    scheduler.advance(ClosedWindows::grace * 2);
    EXPECT_EQ(givenBack, 1);
}

// The settings window keeps its state, and its motion, through a release.
TEST_F(ClosedWindowsTest, TheSettingsWindowComesBackAsItWas)
{
    test::ModelHarness h;
    const auto model = h.makeModel();
    test::UiTheme ui;
    SettingsWindow settings(ui.theme, h.defaults, false, [] { return ScreenLayout{}; });
    settings.show(*model, SettingsPage::picker);
    QWidget* window = settings.window();
    const auto* dot = window->findChild<PulseDot*>();
    ASSERT_NE(dot, nullptr);
    ASSERT_TRUE(test::processEventsUntil([&] { return dot->frames().isRunning(); }));

    window->close();
    scheduler.advance(ClosedWindows::grace);
    ASSERT_EQ(givenBack, 1);
    ASSERT_FALSE(holdsPicture(*window));

    settings.show(*model, std::nullopt);
    EXPECT_EQ(settings.window(), window);
    EXPECT_EQ(model->settingsPage(), SettingsPage::picker);
    EXPECT_TRUE(test::processEventsUntil([&] { return dot->frames().isRunning(); })) << "the dot breathes on";
}

} // namespace
} // namespace quarn
