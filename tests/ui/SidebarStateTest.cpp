#include "ui/settings/SidebarState.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quarn {
namespace {

using Kind = SidebarMarker::Kind;

TEST(SidebarStateTest, RowsInTheirOrderWithSymbolsAndTitles)
{
    std::vector<std::pair<std::string_view, std::string_view>> rows;
    for (SettingsPage page : allSettingsPages)
        rows.emplace_back(sidebarSymbol(page), sidebarTitle(page));
    EXPECT_EQ(rows,
        (std::vector<std::pair<std::string_view, std::string_view>>{{"shuffle", "Rules"}, {"globe", "Browsers"},
            {"cursorarrow", "Picker"}, {"menubar.rectangle", "Tray"}, {"slider.horizontal.3", "General"}}));
}

TEST(SidebarStateTest, MarkersShowProblemsBeforeCounts)
{
    const std::vector<Problem> none;
    const std::vector<Problem> rulesAndProfile{Problem::rulesError("Line 3: bad"), Problem::profileFailed("a.b")};
    const std::vector<Problem> gone{Problem::browserGone("a.b")};
    const std::vector<Problem> notDefault{Problem::notDefault()};
    struct Case {
        SettingsPage page;
        const std::vector<Problem>& problems;
        SidebarMarker marker;
    };
    for (const Case& c : std::vector<Case>{
             {SettingsPage::rules, none, {Kind::count, 4}},
             {SettingsPage::browsers, none, {Kind::count, 2}},
             {SettingsPage::picker, none, {}},
             {SettingsPage::menuBar, none, {}},
             {SettingsPage::general, none, {}},
             {SettingsPage::rules, rulesAndProfile, {Kind::problem, 0}},
             {SettingsPage::browsers, rulesAndProfile, {Kind::problem, 0}},
             {SettingsPage::general, rulesAndProfile, {}},
             {SettingsPage::browsers, gone, {Kind::problem, 0}},
             {SettingsPage::rules, gone, {Kind::count, 4}},
             {SettingsPage::general, notDefault, {Kind::problem, 0}},
             {SettingsPage::picker, notDefault, {}},
         }) {
        EXPECT_EQ(SidebarMarker::of(c.page, c.problems, 4, 2), c.marker) << rawValue(c.page);
    }
    EXPECT_EQ(SidebarMarker::of(SettingsPage::rules, none, 0, 0), (SidebarMarker{Kind::count, 0}))
        << "no rules still shows its count";
}

TEST(SidebarStateTest, StatusPillSaysPausedFirstThenWhetherItIsTheDefault)
{
    struct Case {
        bool paused;
        bool isDefault;
        StatusPill pill;
    };
    for (const Case& c : std::vector<Case>{
             {true, true, {Theme::amber, Theme::amberHalo, "Paused"}},
             {true, false, {Theme::amber, Theme::amberHalo, "Paused"}},
             {false, true, {Theme::green, Theme::greenTint, "Default browser"}},
             {false, false, {Theme::amber, Theme::amberHalo, "Not the default browser"}},
         }) {
        EXPECT_EQ(StatusPill::of(c.paused, c.isDefault), c.pill) << c.paused << c.isDefault;
    }
}

TEST(SidebarStateTest, TheHaloBreathesOutAndBackWithoutEnd)
{
    struct Case {
        double seconds;
        double scale;
        double opacity;
    };
    for (const Case& c : std::vector<Case>{
             {0.0, 0.85, 1.0}, {0.8, 1.10, 0.625}, // half way out: the curve is symmetric
             {1.6, 1.35, 0.25}, {2.4, 1.10, 0.625}, {3.2, 0.85, 1.0}, {3.2 * 10 + 1.6, 1.35, 0.25}, // still going
         }) {
        const Breath breath = Breath::at(c.seconds);
        EXPECT_NEAR(breath.scale, c.scale, 1e-6) << c.seconds;
        EXPECT_NEAR(breath.opacity, c.opacity, 1e-6) << c.seconds;
    }
    // Eased: slow at the ends, fast in the middle.
    EXPECT_LT(Breath::at(0.16).scale - 0.85, 0.05 * 0.5);
    EXPECT_GT(Breath::at(0.88).scale - Breath::at(0.72).scale, 0.1 * 0.5);
}

TEST(SidebarStateTest, TheHaloIsDrawnInEqualStepsOutAndBack)
{
    // Frames where untilStep puts them, over two whole breaths and a bit.
    std::vector<double> frames{0.0};
    while (frames.back() < 4 * Breath::period + 0.5)
        frames.push_back(frames.back() + Breath::untilStep(frames.back()));
    const double step = (1.35 - 0.85) / Breath::steps;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_NEAR(std::abs(Breath::at(frames[i]).scale - Breath::at(frames[i - 1]).scale), step, 1e-6) << frames[i];
    }
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(), [](double t) { return t <= 2 * Breath::period + 1e-9; }),
        2 * Breath::steps + 1)
        << "a breath out and back, and the frame it starts from";
    // A few frames a second: no wait between two is shorter than a tenth of
    // a second.
    for (std::size_t i = 1; i < frames.size(); ++i)
        EXPECT_GT(frames[i] - frames[i - 1], 0.1) << frames[i];
}

// After a change the dot breathes a few breaths and rests until the next
// one. Each frame wakes the program: a slow breath gets a few a second, and
// rest gets none.
TEST(SidebarStateTest, AfterAChangeTheHaloDrawsAFewFramesASecondThenRests)
{
    struct Case {
        double changed;
        double restsAt;
    };
    for (const Case& c : std::vector<Case>{{0.0, 3 * 3.2}, {1.0, 4 * 3.2},
             {3.2, 4 * 3.2}, // a change on a breath's end: three whole breaths on
             {3.3, 5 * 3.2}, {40.0, 16 * 3.2}}) {
        EXPECT_NEAR(Breath::restsAt(c.changed), c.restsAt, 1e-9) << c.changed;
        const Breath rest = Breath::at(Breath::restsAt(c.changed));
        EXPECT_NEAR(rest.scale, 0.85, 1e-9) << "at rest where a breath starts";
        EXPECT_NEAR(rest.opacity, 1.0, 1e-9);
    }
    // The frames a dot changed at 0 draws, each a hair after its step, as on
    // the frame loop's beats, the last one its rest.
    std::vector<double> frames{0.0};
    const double rest = Breath::restsAt(0.0);
    while (frames.back() < rest)
        frames.push_back(frames.back() + std::min(Breath::untilStep(frames.back()), rest - frames.back()) + 1e-4);
    EXPECT_EQ(frames.size(), std::size_t(2 * Breath::steps * Breath::breathsAfterChange + 1));
    EXPECT_LT(double(frames.size()) / rest, 2.0) << "under two a second while it breathes";
    EXPECT_NEAR(Breath::at(frames.back()).scale, 0.85, 1e-6);
}

} // namespace
} // namespace quarn
