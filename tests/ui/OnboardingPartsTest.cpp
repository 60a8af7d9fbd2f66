// What the onboarding pages decide, without widgets: their sentences with
// the plural forms they have, the apps the pictures show, the starter
// list's rows, height and headers, the fan of source apps, the wallpaper's
// grain, and the tray demo's reactions in virtual time.

#include "ui/OnboardingFixture.h"
#include "ui/onboarding/MenuBarDemo.h"
#include "ui/onboarding/OnboardingState.h"
#include "ui/onboarding/OnboardingTexts.h"
#include "ui/onboarding/StarterPage.h"
#include "ui/onboarding/Wallpaper.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quarn {
namespace {

using Auth = Notifications::Authorization;
using Change = MenuBarDemo::Change;
using namespace std::chrono_literals;

TEST(OnboardingTextsTest, SentencesAndTheirPluralForms)
{
    const struct {
        std::size_t apps, browsers, profiles;
        const char* expected;
    } found[] = {
        {1, 1, 0, "Quarn found 1 app it knows and 1 browsers on this computer."},
        {0, 2, 0, "Quarn found 0 apps it knows and 2 browsers on this computer."},
        {4, 3, 5, "Quarn found 4 apps it knows, 3 browsers and 5 profiles on this computer."},
        {2, 1, 1, "Quarn found 2 apps it knows, 1 browsers and 1 profiles on this computer."},
    };
    for (const auto& c : found)
        EXPECT_EQ(StarterPage::foundSentence(c.apps, c.browsers, c.profiles), QString::fromUtf8(c.expected));

    EXPECT_EQ(StarterPage::footnote(true, "Firefox"),
        "Matched by kind of app and profile name. Nothing leaves this computer. Everything else opens in Firefox.");
    EXPECT_EQ(StarterPage::footnote(false, "Safari"),
        QString::fromUtf8("Without profiles there’s nothing to match work and personal apps to; set them up later "
                          "in Browsers. Nothing leaves this computer. Everything else opens in Safari."));

    const struct {
        std::size_t rules;
        const char* expected;
    } labels[] = {{1, "Zed"}, {2, "Zed +1"}, {3, "Zed +2"}};
    for (const auto& c : labels)
        EXPECT_EQ(StarterPage::sourceLabel("Zed", c.rules), c.expected);

    const struct {
        std::size_t rules;
        const char* expected;
    } summaries[] = {
        {0, "No rules yet. Links open in Safari until you add some."},
        {1, "1 rule ready. Each link goes where they say."},
        {3, "3 rules ready. Each link goes where they say."},
    };
    for (const auto& c : summaries)
        EXPECT_EQ(OnboardingTexts::rulesSummary(c.rules, "Safari"), c.expected);

    const struct {
        NotificationsPref pref;
        Auth status;
        const char* expected;
    } captions[] = {
        {NotificationsPref::off, Auth::denied, "Problems will show only as a dot on the tray icon."},
        {NotificationsPref::off, Auth::authorized, "Problems will show only as a dot on the tray icon."},
        // Denied only where no notification server answers; nothing asks.
        {NotificationsPref::problems, Auth::denied, "Notifications are off on this desktop."},
        {NotificationsPref::problems, Auth::notDetermined, "Problems only."},
        {NotificationsPref::problems, Auth::authorized, "Problems only."},
    };
    for (const auto& c : captions)
        EXPECT_EQ(OnboardingTexts::notificationsCaption(c.pref, c.status), c.expected);

    EXPECT_EQ(OnboardingTexts::stepLabel(0), "Step 1 of 4");
    EXPECT_EQ(OnboardingTexts::stepLabel(3), "Step 4 of 4");
}

TEST(OnboardingTextsTest, AShiftClickShowsTheShiftKey)
{
    // The feature of choosing by hand names the key it is done with, as
    // this desktop writes it, not a symbol of another keyboard.
    const auto& features = OnboardingTexts::features();
    const auto shiftClick = std::find_if(features.begin(), features.end(), [](const OnboardingTexts::Feature& feature) {
        return feature.title.startsWith(QStringLiteral("Shift-click"));
    });
    ASSERT_NE(shiftClick, features.end());
    EXPECT_EQ(shiftClick->key, QStringLiteral("Shift"));
    EXPECT_EQ(shiftClick->symbol, nullptr);
    // The rules' example sends links to browsers this desktop can have.
    EXPECT_EQ(features[0].detail, QStringLiteral("Slack to Chrome · Work, YouTube to Firefox"));
}

// Where held keys cannot be seen, choosing by hand names no key; where they
// can only in X11 apps, it says so; the all-set page's tip follows.
TEST(OnboardingTextsTest, ChoosingByHandOnEachDesktop)
{
    using HeldKeys = DesktopSession::HeldKeys;
    const auto& hidden = OnboardingTexts::features(HeldKeys::never)[1];
    EXPECT_EQ(hidden.title, "Pick a browser yourself");
    EXPECT_EQ(hidden.detail, "For links no rule takes, or for every link");
    EXPECT_TRUE(hidden.key.isEmpty());
    ASSERT_NE(hidden.symbol, nullptr);
    EXPECT_EQ(OnboardingTexts::features(HeldKeys::inX11Apps)[1].detail, "In X11 apps here, such as Chrome-based ones");
    EXPECT_EQ(OnboardingTexts::features(HeldKeys::inX11Apps)[1].key, "Shift");
    for (const HeldKeys keys : {HeldKeys::never, HeldKeys::inX11Apps}) {
        EXPECT_EQ(OnboardingTexts::features(keys)[0].title, OnboardingTexts::features()[0].title);
        EXPECT_EQ(OnboardingTexts::features(keys)[2].title, OnboardingTexts::features()[2].title);
    }

    const struct {
        HeldKeys keys;
        PickerTrigger trigger;
        QString tip;
    } tips[] = {
        {HeldKeys::always, PickerTrigger::shift, OnboardingTexts::tip},
        {HeldKeys::inX11Apps, PickerTrigger::shift,
            "Tip: hold Shift while you click a link to pick a browser yourself. This desktop shows Quarn held keys "
            "only in X11 apps, such as Chrome-based apps."},
        {HeldKeys::never, PickerTrigger::option,
            "This desktop doesn’t let programs see held keys, so Alt-click can’t bring up the picker. Choose when it "
            "shows instead."},
        {HeldKeys::never, PickerTrigger::always, "Every link waits for you to pick."},
        {HeldKeys::never, PickerTrigger::never, "Rules decide every link. The picker never shows."},
    };
    for (const auto& c : tips)
        EXPECT_EQ(OnboardingTexts::tipFor(c.keys, c.trigger), c.tip) << c.trigger.rawValue();
}

TEST(OnboardingTextsTest, TheDefaultBrowserPagesStatus)
{
    using Status = OnboardingTexts::DefaultStatus;
    const struct {
        bool isDefault, asked, asking;
        Status status;
    } cases[] = {
        {true, false, false, Status::isDefault},
        {true, true, true, Status::isDefault}, // the answer is in before the request has ended
        {false, false, false, Status::ask},
        {false, true, true, Status::asking},
        {false, true, false, Status::askAgain},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnboardingTexts::defaultStatus(c.isDefault, c.asked, c.asking), c.status)
            << c.isDefault << c.asked << c.asking;
}

class OnboardingAppsTest : public test::WidgetTest {
protected:
    void install(const std::string& id) const { h.machine.makeApp({.name = id, .identifier = id}); }

    test::ModelHarness h;
};

TEST_F(OnboardingAppsTest, ThePicturesShowAppsThisComputerHas)
{
    // The source: the first installed of the usual chat and mail apps, else
    // any installed messenger or mail app, else Messages.
    EXPECT_EQ(OnboardingTexts::exampleSourceApp(h.platform), "com.apple.MobileSMS");
    install("org.mozilla.thunderbird");
    EXPECT_EQ(OnboardingTexts::exampleSourceApp(h.platform), "org.mozilla.thunderbird");
    install("com.microsoft.teams2");
    EXPECT_EQ(OnboardingTexts::exampleSourceApp(h.platform), "com.microsoft.teams2");
    install("com.tinyspeck.slackmacgap");
    EXPECT_EQ(OnboardingTexts::exampleSourceApp(h.platform), "com.tinyspeck.slackmacgap");

    // The browser: the first known browser other than Safari, in the list's order.
    const BrowserApp other{"com.example.browser", "Aardvark", "", ""};
    const BrowserApp chromium{"org.chromium.Chromium", "Chromium", "", ""};
    const BrowserApp safari{Target::safari().app, "Safari", "", ""};
    EXPECT_EQ(OnboardingTexts::exampleBrowser({other, chromium, safari}), "org.chromium.Chromium");
    EXPECT_EQ(OnboardingTexts::exampleBrowser({safari}), Target::safari().app);
    EXPECT_EQ(OnboardingTexts::exampleBrowser({other}), Target::safari().app);
    EXPECT_EQ(OnboardingTexts::exampleBrowser({}), Target::safari().app);

    // The tray demo's links: from a messenger and a mail app where installed.
    const auto rows = MenuBarDemo::recentRows(h.platform, {other, chromium, safari});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].source, "com.tinyspeck.slackmacgap");
    EXPECT_EQ(rows[0].target, Target::safari().app);
    EXPECT_EQ(rows[1].source, "org.mozilla.thunderbird");
    EXPECT_EQ(rows[1].target, "org.chromium.Chromium");
    EXPECT_EQ(MenuBarDemo::recentRows(h.platform, {other})[1].target, Target::safari().app);
}

TEST(StarterPageTest, ListHeightFanAndHeaders)
{
    const struct {
        std::size_t suggestions, groups;
        double expected;
    } heights[] = {{0, 0, 44.5}, {1, 1, 74.5}, {3, 2, 185.5}, {4, 1, 196.0}, {5, 2, 252.0}, {10, 3, 252.0}};
    for (const auto& c : heights)
        EXPECT_DOUBLE_EQ(StarterPage::listHeight(c.suggestions, c.groups), c.expected) << c.suggestions;

    using Tile = StarterPage::FanTile;
    const std::vector<std::string> seven{"a", "b", "c", "d", "e", "f", "g"};
    const struct {
        std::size_t count;
        std::vector<Tile> expected;
    } fans[] = {
        {0, {}},
        {1, {{"a", 0, 0, 1}}},
        {2, {{"a", 0, 2, 1}, {"b", 4, 2, 2}}},
        {3, {{"a", -4, 4, 2}, {"b", 0, 0, 3}, {"c", 4, 4, 2}}},
        {4, {{"a", -4, 6, 2}, {"b", 0, 2, 3}, {"c", 4, 2, 4}, {"d", 8, 6, 3}}},
        {7, {{"a", -8, 10, 3}, {"b", -4, 6, 4}, {"c", 0, 2, 5}, {"d", 4, 2, 6}, {"e", 8, 6, 5}, {"f", 12, 10, 4}}},
    };
    for (const auto& c : fans) {
        const std::vector<std::string> apps(seven.begin(), seven.begin() + static_cast<long>(c.count));
        EXPECT_EQ(StarterPage::fan(apps), c.expected) << c.count;
    }

    // Sections beginning at 0, 100 and 200, their headers 30 high.
    const struct {
        double offset;
        std::vector<double> expected;
    } pins[] = {
        {0, {0, 100, 200}},
        {50, {50, 100, 200}},
        {80, {70, 100, 200}}, // pushed up by the next header
        {150, {70, 150, 200}},
        {260, {70, 170, 260}},
    };
    for (const auto& c : pins)
        EXPECT_EQ(StarterPage::headerTops({0, 100, 200}, c.offset), c.expected) << c.offset;

    EXPECT_TRUE(StarterPage::atEnd(300, 48, 252));
    EXPECT_TRUE(StarterPage::atEnd(300, 42, 252)); // within 6 of the end
    EXPECT_FALSE(StarterPage::atEnd(300, 41, 252));
    EXPECT_TRUE(StarterPage::atEnd(100, 0, 252));
}

TEST(StarterPageTest, RowsGroupedWithTheirSourceTargetAndTicks)
{
    test::OnboardingMachine m;
    OnboardingState state;
    std::vector<std::string> browsers;
    for (const auto& browser : m.model->browsers())
        browsers.push_back(browser.id);
    const auto suggestions = Starter::suggestions(m.model->installedKnownAppIDs(), m.model->profiles(), browsers);
    const auto tools = std::find_if(
        suggestions.begin(), suggestions.end(), [](const Suggestion& s) { return s.group == StarterGroup::developer; });
    ASSERT_NE(tools, suggestions.end());
    state.setPicked(tools->id(), true);

    const auto sections = StarterPage::sections(suggestions, *m.model, state);
    std::vector<QString> titles;
    std::size_t rows = 0;
    for (const auto& section : sections) {
        titles.push_back(section.title);
        rows += section.rows.size();
    }
    EXPECT_EQ(titles,
        (std::vector<QString>{
            "Work apps", "Apps that open their own links", "Developer tools", "Work or personal", "Personal"}));
    EXPECT_EQ(rows, suggestions.size());
    EXPECT_EQ(StarterPage::groupCount(suggestions), 5u);

    const StarterPage::Row& tool = sections[2].rows.at(0);
    EXPECT_EQ(tool.sourceLabel, "Visual Studio Code +2");
    EXPECT_EQ(tool.summary, "localhost"); // both local patterns, folded
    EXPECT_TRUE(tool.checked);
    const StarterPage::Row& slack = sections[0].rows.at(0);
    EXPECT_EQ(slack.source, test::slackApp);
    EXPECT_EQ(slack.sourceLabel, "Slack");
    EXPECT_EQ(slack.summary, "Any link");
    EXPECT_EQ(slack.target, "com.google.Chrome");
    EXPECT_EQ(slack.targetLabel, QString::fromUtf8("Google Chrome · Work"));
    EXPECT_EQ(slack.why, "Work profile");
    EXPECT_FALSE(slack.checked);
    const StarterPage::Row& site = sections[1].rows.at(0);
    EXPECT_EQ(site.sourceLabel, "Any app");

    // The fan: each suggestion's source, any app left out, the first six shown.
    const auto apps = StarterPage::fanApps(suggestions);
    EXPECT_EQ(std::count(apps.begin(), apps.end(), std::string(Rule::anyApp)), 0);
    EXPECT_EQ(apps.front(), test::slackApp);
    EXPECT_EQ(apps.size(), suggestions.size() - 1);
    EXPECT_EQ(StarterPage::fan(apps).size(), 6u);

    EXPECT_EQ(StarterPage::foundSentence(*m.model),
        "Quarn found 8 apps it knows, 3 browsers and 2 profiles on this computer.");
    EXPECT_EQ(StarterPage::footnote(*m.model).left(9), "Matched b");
}

TEST(WallpaperTest, TheGrainIsTheSameFixedSequenceEveryTime)
{
    const auto dots = Wallpaper::grainDots();
    ASSERT_EQ(dots.size(), 8960u);
    EXPECT_NEAR(dots[0].x, 47.824, 1e-9);
    EXPECT_NEAR(dots[0].y, 153.184, 1e-9);
    EXPECT_NEAR(dots[0].alpha, 0.09054, 1e-12);
    EXPECT_TRUE(dots[0].white);
    EXPECT_NEAR(dots[1].x, 4.288, 1e-9);
    EXPECT_NEAR(dots[1].y, 87.44, 1e-9);
    EXPECT_NEAR(dots[1].alpha, 0.114606, 1e-12);
    EXPECT_FALSE(dots[1].white);
    EXPECT_EQ(Wallpaper::grainDots(), dots);
    for (const auto& dot : dots) {
        ASSERT_GE(dot.x, 0.0);
        ASSERT_LT(dot.x, 160.0);
        ASSERT_LT(dot.alpha, 0.18);
    }

    test::widgetApplication();
    const QImage& image = Wallpaper::grainImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(160, 160));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(&Wallpaper::grainImage(), &image) << "made once";
    // Faint specks over most of it, never opaque.
    int marked = 0;
    long long total = 0;
    for (int y = 0; y < 160; ++y) {
        for (int x = 0; x < 160; ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            ASSERT_LT(alpha, 255);
            marked += alpha > 0;
            total += alpha;
        }
    }
    EXPECT_GT(marked, 8000);
    EXPECT_LT(double(total) / (160 * 160), 0.18 * 255);
}

TEST(WallpaperTest, AppearanceAndAccentChangeOnlyWhatTheyShould)
{
    const QColor accent(0x2A78D6);
    const auto light = Wallpaper::blobs(QSizeF(600, 150), Appearance::light, accent);
    const auto dark = Wallpaper::blobs(QSizeF(600, 150), Appearance::dark, QColor(0xE46AA6));
    EXPECT_DOUBLE_EQ(light[0].opacity, 0.45);
    EXPECT_DOUBLE_EQ(dark[0].opacity, 0.55);
    EXPECT_EQ(light[0].color, accent);
    EXPECT_EQ(dark[0].color, QColor(0xE46AA6));
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(light[i].color, dark[i].color);
        EXPECT_DOUBLE_EQ(light[i].opacity, dark[i].opacity);
    }
    EXPECT_EQ(Wallpaper::gradient(Appearance::light), (std::array<QColor, 2>{QColor(0xC9D8F5), QColor(0xE8D6F2)}));
    EXPECT_EQ(Wallpaper::gradient(Appearance::dark), (std::array<QColor, 2>{QColor(0x1B2340), QColor(0x2A1C3E)}));

    // Proportions of the size: the diameter is the width share unless the
    // height is smaller.
    EXPECT_EQ(light[1].centre, QPointF(432, 7.5));
    EXPECT_DOUBLE_EQ(light[1].diameter, 150);
    EXPECT_DOUBLE_EQ(light[2].diameter, 150);
    const auto tall = Wallpaper::blobs(QSizeF(200, 400), Appearance::light, accent);
    EXPECT_DOUBLE_EQ(tall[0].diameter, 110);
    EXPECT_EQ(tall[2].centre, QPointF(184, 240));
    EXPECT_DOUBLE_EQ(tall[1].blur, 46);
}

class MenuBarDemoTest : public ::testing::Test {
protected:
    MenuBarDemoTest()
    {
        demo.onChange = [this](const Change& change) {
            seen.push_back(
                {std::chrono::duration_cast<std::chrono::milliseconds>(scheduler.elapsed()).count(), change});
        };
    }

    struct Seen {
        long long at;
        Change change;
        bool operator==(const Seen&) const = default;
    };

    static Change icon(bool on, std::optional<Animation> animation) { return {Change::What::icon, on, animation}; }
    static Change menu(bool on, std::optional<Animation> animation) { return {Change::What::menu, on, animation}; }

    test::FakeScheduler scheduler;
    MenuBarDemo demo{scheduler};
    std::vector<Seen> seen;
};

TEST_F(MenuBarDemoTest, TheMenuOpensOnlyWhileTheIconIsShown)
{
    demo.appear(true, false);
    EXPECT_TRUE(seen.empty()) << "the icon shows from the start";
    demo.setOpen(true);
    EXPECT_EQ(seen, (std::vector<Seen>{{0, menu(true, MenuBarDemo::menuSpring())}}));
    EXPECT_TRUE(demo.menuOn());

    // Appearing without the icon: no icon, and no menu ever drops.
    MenuBarDemo hidden(scheduler);
    std::vector<Change> changes;
    hidden.onChange = [&](const Change& change) { changes.push_back(change); };
    hidden.appear(false, false);
    hidden.setOpen(true);
    scheduler.advance(1s);
    EXPECT_EQ(changes, (std::vector<Change>{icon(false, std::nullopt)}));
    EXPECT_FALSE(hidden.menuOn());
    EXPECT_EQ(MenuBarDemo::caption(hidden.iconOn()),
        (MenuBarDemo::Caption{
            "No icon, still running. Open Quarn from the application menu to get back.", true, 300, 0, 40}));
    EXPECT_EQ(MenuBarDemo::caption(true),
        (MenuBarDemo::Caption{"Quarn lives in the tray: recent links, pausing and settings.", false, 190, 240, 44}));
}

TEST_F(MenuBarDemoTest, HidingFoldsTheMenuFirstAndShowingBringsTheIconFirst)
{
    demo.appear(true, true);
    ASSERT_EQ(seen, (std::vector<Seen>{{0, menu(true, std::nullopt)}}));
    seen.clear();

    demo.setShown(false);
    scheduler.advance(199ms);
    EXPECT_EQ(seen, (std::vector<Seen>{{0, menu(false, Animation::easeIn(0.18))}}));
    scheduler.advance(1ms);
    EXPECT_EQ(seen.back(), (Seen{200, icon(false, Animation::easeOut(0.2))}));
    EXPECT_FALSE(demo.iconOn());
    EXPECT_FALSE(demo.menuOn());

    seen.clear();
    demo.setShown(true);
    EXPECT_EQ(seen, (std::vector<Seen>{{200, icon(true, Animation::easeOut(0.2))}}));
    scheduler.advance(200ms);
    EXPECT_EQ(seen.back(), (Seen{400, menu(true, MenuBarDemo::menuSpring())}));

    // Shown again while the page wants the menu closed: the icon only.
    demo.setOpen(false);
    demo.setShown(false);
    scheduler.advance(1s);
    seen.clear();
    demo.setShown(true);
    scheduler.advance(1s);
    EXPECT_EQ(seen, (std::vector<Seen>{{1400, icon(true, Animation::easeOut(0.2))}}));
}

TEST_F(MenuBarDemoTest, ASequenceStillWaitingEndsQuietlyWhenTheDemoGoes)
{
    auto gone = std::make_unique<MenuBarDemo>(scheduler);
    int changes = 0;
    gone->onChange = [&](const Change&) { ++changes; };
    gone->appear(true, true);
    gone->setShown(false);
    const int before = changes;
    gone.reset();
    scheduler.advance(1s);
    EXPECT_EQ(changes, before);
}

} // namespace
} // namespace quarn
