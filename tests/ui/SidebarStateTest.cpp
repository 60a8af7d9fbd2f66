#include "ui/settings/SidebarState.h"
#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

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
            {"command", "Picker"}, {"menubar.rectangle", "Menu bar"}, {"slider.horizontal.3", "General"}}));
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

} // namespace
} // namespace quarn
