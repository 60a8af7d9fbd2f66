/*
 * Checks that X11WindowCover counts a followed window as covered only while other shown windows
 * hide all of it. The windows are made on a second X connection, so they belong to another client.
 * The fixture opens that connection on the display the X11Test base sets up. After each map or
 * unmap, the test runs events until isCovered agrees or the wait ends. A second test sets DISPLAY
 * to nothing and to ":97", and checks that nothing counts as covered then.
 */
#include "platform/linux/x11/X11WindowCover.h"
#include "support/QtApp.h"
#include "support/ThrowawayMachine.h"
#include "support/X11Fixture.h"
#include "support/XConnection.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <vector>

namespace quarn {
namespace {

class X11WindowCoverTest : public test::X11Test {
protected:
    void SetUp() override
    {
        X11Test::SetUp();
        // When the base has skipped the test, stop here so that no connection is made.
        if (IsSkipped())
            return;
        x = std::make_unique<test::XConnection>(display->name());
        ASSERT_TRUE(x->isConnected());
    }

    // A window of another client, shown at once unless `mapped` is false.
    std::uint32_t makeWindow(int left, int top, int width, int height, bool mapped = true)
    {
        // The window is a child of the root with its parent's depth and visual, no border and no
        // attribute values.
        const xcb_window_t window = xcb_generate_id(x->get());
        xcb_create_window(x->get(), XCB_COPY_FROM_PARENT, window, x->root(), static_cast<int16_t>(left),
            static_cast<int16_t>(top), static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        if (mapped)
            xcb_map_window(x->get(), window);
        x->sync();
        return window;
    }
    void map(std::uint32_t window, bool shown)
    {
        if (shown)
            xcb_map_window(x->get(), window);
        else
            xcb_unmap_window(x->get(), window);
        x->sync();
    }

    // Whether `window` comes to be covered as `expected`, in the time a server
    // takes to tell.
    bool becomes(const X11WindowCover& cover, std::uint32_t window, bool expected)
    {
        // The wait may end without the state being reached, so the result comes from asking again.
        test::processEventsUntil([&] { return cover.isCovered(window) == expected; });
        return cover.isCovered(window) == expected;
    }

    std::unique_ptr<test::XConnection> x;
};

TEST_F(X11WindowCoverTest, AWindowIsCoveredOnlyWhileOthersHideAllOfIt)
{
    X11WindowCover cover;
    std::vector<quintptr> changes;
    // Every changed signal is kept, so the test can check that each change is told once.
    QObject::connect(&cover, &WindowCover::changed, [&](quintptr window) { changes.push_back(window); });
    // The own window spans x 20–120 and y 20–100. "whole" spans 0–200 by 0–150, so it hides all of
    // it. "part" starts at 60,60, so the strip from x 20 to 60 stays in view.
    const auto own = makeWindow(20, 20, 100, 80);
    cover.follow(own);
    EXPECT_FALSE(cover.isCovered(own));

    // Both are made unmapped, so they show only when a step maps them.
    const auto whole = makeWindow(0, 0, 200, 150, false);
    const auto part = makeWindow(60, 60, 200, 150, false);
    struct Step {
        const char* what;
        std::uint32_t window;
        bool shown;
        bool covered;
    };
    // The steps depend on what earlier steps left shown. The third maps "part" while "whole" is
    // unmapped, and the last unmaps "whole" while "part" stays.
    for (const Step& step : {
             Step{"a window over all of it", whole, true, true},
             Step{"that window gone", whole, false, false},
             Step{"a window over part of it", part, true, false},
             Step{"and one over all of it", whole, true, true},
             Step{"only part covered again", whole, false, false},
         }) {
        map(step.window, step.shown);
        EXPECT_TRUE(becomes(cover, own, step.covered)) << step.what;
    }
    // The cover goes true, false, false, true, false over the five steps. That is four changes,
    // because the third step changes nothing.
    EXPECT_EQ(changes, (std::vector<quintptr>{own, own, own, own})) << "each change once, none without one";

    // Hidden and shown again under the other window, it is told anew.
    map(whole, true);
    ASSERT_TRUE(becomes(cover, own, true));
    // Unmapping the followed window itself must end its cover even though "whole" stays shown.
    map(own, false);
    EXPECT_TRUE(becomes(cover, own, false)) << "a window that is not shown is not under anything";
    map(own, true);
    EXPECT_TRUE(becomes(cover, own, true));

    // A window that goes away is forgotten.
    xcb_destroy_window(x->get(), own);
    x->sync();
    // After destruction the id is no longer counted as covered.
    EXPECT_TRUE(becomes(cover, own, false));
}

TEST(X11WindowCoverWithoutDisplayTest, NoWindowIsCovered)
{
    test::ThrowawayMachine machine;
    // An empty optional unsets DISPLAY.
    for (const auto& display : {std::optional<std::string>(), std::optional<std::string>(":97")}) {
        machine.setEnv("DISPLAY", display);
        X11WindowCover cover;
        cover.follow(0x400001);
        EXPECT_FALSE(cover.isCovered(0x400001));
    }
}

} // namespace
} // namespace quarn
