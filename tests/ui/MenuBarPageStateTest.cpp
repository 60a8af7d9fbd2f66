// The Menu bar page's logic without widgets: its settings with their
// defaults, texts and what each control writes; the preview's rows (the
// user's links or the examples, never both) and header; and the rows
// coming and going one after another in virtual time.

#include "ui/pages/MenuBarPageState.h"
#include "ui/pages/MenuPreviewContent.h"

#include "core/Browsers.h"
#include "support/FakeDefaults.h"
#include "ui/theme/AppTile.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quarn {

// Lets gtest print Row values in failure messages. It is declared in namespace quarn so
// argument-dependent lookup finds it; without it, failing row comparisons would print raw bytes.
void PrintTo(const MenuPreviewContent::Row& row, std::ostream* out)
{
    *out << "{" << row.source << ", " << row.host.toStdString() << ", " << row.target << "}";
}

namespace {

using namespace std::chrono_literals;
namespace Texts = MenuBarPageTexts;

TEST(MenuBarPageStateTest, SettingsReadWithTheirDefaults)
{
    test::FakeDefaults defaults;
    // Empty defaults read as: shown, the quarn icon, five recent links, the count in the menu and
    // option-click pausing all on.
    EXPECT_EQ(Texts::Settings::read(defaults), (Texts::Settings{true, MenuBarIcon::quarn, 5, true, true}));

    // "sparkles" is no MenuBarIcon raw value, so reading falls back to quarn. "no" is not taken as
    // a flag, so shown keeps its default of true.
    defaults.set("menuBarIcon", "sparkles");
    defaults.set("menuBarShown", "no");
    EXPECT_EQ(Texts::Settings::read(defaults).icon, MenuBarIcon::quarn) << "no raw value: the first tile";
    EXPECT_TRUE(Texts::Settings::read(defaults).shown) << "not a flag: shown";

    Texts::setShown(defaults, false);
    Texts::setIcon(defaults, MenuBarIcon::globe);
    Texts::setRecentCount(defaults, 10);
    Texts::setCountInMenu(defaults, false);
    Texts::setOptionClickPauses(defaults, false);
    EXPECT_EQ(defaults.text("menuBarIcon"), "globe") << "the raw text";
    const Texts::Settings settings = Texts::Settings::read(defaults);
    // Each setter writes a value that reads back unchanged. With shown false, the dependent
    // sections drop to 0.45 opacity and are disabled; with shown true they return to 1.0 and are
    // enabled.
    EXPECT_EQ(settings, (Texts::Settings{false, MenuBarIcon::globe, 10, false, false}));
    EXPECT_DOUBLE_EQ(settings.sectionOpacity(), 0.45);
    EXPECT_FALSE(settings.sectionsEnabled());
    Texts::setShown(defaults, true);
    EXPECT_DOUBLE_EQ(Texts::Settings::read(defaults).sectionOpacity(), 1.0);
    EXPECT_TRUE(Texts::Settings::read(defaults).sectionsEnabled());
}

TEST(MenuBarPageStateTest, TextsOfTheRowsAndTiles)
{
    EXPECT_EQ(Texts::visibilityNote(true), "Click the icon for recent links, pausing and settings.");
    EXPECT_EQ(Texts::visibilityNote(false),
        "Quarn keeps routing links with no icon. Open it from the application menu to get back here.");
    std::vector<std::string> titles;
    for (const MenuBarIcon icon : MenuBarIcon::allCases())
        titles.push_back(Texts::iconTitle(icon));
    EXPECT_EQ(titles,
        (std::vector<std::string>{
            "Quarn", "Arrows", "Split", "Signpost", "Branch", "Compass", "Link", "Globe", "Dot"}));
}

TEST(MenuBarPageStateTest, TheRecentPopupMarksOnlyAStoredChoice)
{
    // Only 0, 5 and 10 match a choice in the pop-up. Other stored counts such as 3, 1 or −2 still
    // get a label, in the singular for 1 and passed through unchanged when negative, but mark no
    // item.
    const struct {
        std::int64_t stored;
        std::string label;
        std::vector<bool> marked;
    } cases[] = {
        {0, "None", {true, false, false}},
        {5, "5 links", {false, true, false}},
        {10, "10 links", {false, false, true}},
        {3, "3 links", {false, false, false}},
        {1, "1 link", {false, false, false}},
        {-2, "-2 links", {false, false, false}},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(Texts::recentLabel(row.stored), row.label);
        const auto choices = Texts::recentChoices(row.stored);
        ASSERT_EQ(choices.size(), 3u);
        // The three choices and their titles stay the same whatever count is stored; only the
        // current mark moves.
        EXPECT_EQ(choices[0].title, "Don’t show");
        EXPECT_EQ(choices[1].title, "5 links");
        EXPECT_EQ(choices[2].count, 10);
        std::vector<bool> marked;
        for (const auto& choice : choices)
            marked.push_back(choice.current);
        EXPECT_EQ(marked, row.marked) << row.stored;
    }
}

// Builds installed browsers with each id used for both of the first two fields, a path under
// /Applications and an empty last field.
std::vector<BrowserApp> browsers(std::initializer_list<std::string> ids)
{
    std::vector<BrowserApp> list;
    for (const std::string& id : ids)
        list.push_back({id, id, "/Applications/" + id + ".app", ""});
    return list;
}

// Builds a recent link with a fixed id, a default Date, a fallback reason and a false last field.
// Url::parse is dereferenced, so the text must parse.
RecentLink link(const std::string& text, Source source, const std::string& target)
{
    return {"id", Date{}, std::move(source), *Url::parse(text), Target{target, std::nullopt},
        Decision::Reason::fallback(), false};
}

TEST(MenuPreviewContentTest, ExamplesUntilTheUsersOwnLinksNeverBoth)
{
    const std::string chromium = "org.chromium.Chromium";
    const auto installed = browsers({"com.apple.Safari", chromium});
    // The assertion guards this test's premise: Chromium has to be a known browser for the
    // examples to target it.
    ASSERT_TRUE(Browsers::known().contains(chromium));

    // With no links of the user's own, the rows are the first N examples. They stop at the ten
    // examples however many are asked for, as 25 giving 10 shows.
    const auto five = MenuPreviewContent::rows({}, installed, 5);
    ASSERT_EQ(five.size(), 5u);
    const auto examples = MenuPreviewContent::examples(installed);
    EXPECT_EQ(five, std::vector(examples.begin(), examples.begin() + 5));
    EXPECT_TRUE(MenuPreviewContent::showsCaption({}, 5));
    EXPECT_EQ(MenuPreviewContent::rows({}, installed, 10).size(), 10u);
    EXPECT_EQ(MenuPreviewContent::rows({}, installed, 25).size(), 10u) << "at most the ten examples";

    const std::vector<RecentLink> links{
        link("https://docs.example/a", Source::app("com.example.chat"), chromium),
        link("https://news.example:8443/b", Source::unknown(), "com.apple.Safari"),
        link("mailto:someone@example.org", Source::app("com.example.mail"), "com.example.mail"),
    };
    // The user's links become rows in order. The source is the app id, or AppTile::everythingElse
    // for an unknown source. The host drops the port (8443), and a mailto link shows whole. Once
    // links exist the caption goes, and the count still limits the rows (2 gives 2).
    const auto own = MenuPreviewContent::rows(links, installed, 10);
    EXPECT_EQ(own,
        (std::vector<MenuPreviewContent::Row>{{"com.example.chat", "docs.example", chromium},
            {AppTile::everythingElse, "news.example", "com.apple.Safari"},
            {"com.example.mail", "mailto:someone@example.org", "com.example.mail"}}));
    EXPECT_FALSE(MenuPreviewContent::showsCaption(links, 10));
    EXPECT_EQ(MenuPreviewContent::rows(links, installed, 2).size(), 2u);

    // Zero and negative counts both mean no recent section: no rows, no recent list and no
    // caption.
    for (const std::int64_t none : {0, -1}) {
        EXPECT_TRUE(MenuPreviewContent::rows({}, installed, none).empty());
        EXPECT_FALSE(MenuPreviewContent::hasRecent(none));
        EXPECT_FALSE(MenuPreviewContent::showsCaption({}, none));
    }
}

TEST(MenuPreviewContentTest, TheExamplesGoToAKnownBrowserElseSafari)
{
    const std::string& safari = Target::safari().app;
    // Given Safari and an unknown id, Safari is chosen. Given Safari, Firefox and Chromium,
    // Firefox wins.
    EXPECT_EQ(MenuPreviewContent::exampleBrowser(browsers({safari, "com.example.other"})), safari);
    EXPECT_EQ(MenuPreviewContent::exampleBrowser(browsers({safari, "org.mozilla.firefox", "org.chromium.Chromium"})),
        "org.mozilla.firefox");
    std::set<std::string> targets;
    for (const auto& row : MenuPreviewContent::examples(browsers({safari})))
        targets.insert(row.target);
    EXPECT_EQ(targets, std::set<std::string>{safari});
    // With only Chromium installed, the examples still mix targets: example 1 goes to Safari and
    // example 9 to Chromium, and example 4 comes from everythingElse.
    const auto examples = MenuPreviewContent::examples(browsers({"org.chromium.Chromium"}));
    EXPECT_EQ(examples[0].source, "com.tinyspeck.slackmacgap");
    EXPECT_EQ(examples[1].target, safari);
    EXPECT_EQ(examples[4].source, AppTile::everythingElse);
    EXPECT_EQ(examples[9].target, "org.chromium.Chromium");
}

TEST(MenuPreviewContentTest, TheHeaderCountsTodayOnlyWhenAsked)
{
    // The header adds today's count only when the count is on, with "link" in the singular for 1.
    EXPECT_EQ(MenuPreviewContent::status(true, 12), "On · 12 links today");
    EXPECT_EQ(MenuPreviewContent::status(true, 1), "On · 1 link today");
    EXPECT_EQ(MenuPreviewContent::status(false, 12), "On");
}

// Makes rows that differ only by host, which holds each row's index, so presence checks can tell
// them apart.
std::vector<MenuPreviewContent::Row> rows(int count)
{
    std::vector<MenuPreviewContent::Row> list;
    for (int i = 0; i < count; ++i)
        list.push_back({"source", QString::number(i), "target"});
    return list;
}

TEST(MenuPreviewRowsTest, RaisedRowsComeOneAfterAnotherAndLoweredOnesLeaveFromTheLast)
{
    const MenuPreviewRows::Time start{};
    // Converts seconds since the start into MenuPreviewRows::Time, so every check runs in virtual
    // time with no real waiting.
    const auto at = [&](double seconds) {
        return start
            + std::chrono::duration_cast<MenuPreviewRows::Time::duration>(std::chrono::duration<double>(seconds));
    };
    // Returns −1 for a row that is not drawn at all. This keeps a removed row distinct from one
    // drawn at zero presence.
    const auto presence = [](const MenuPreviewRows& list, MenuPreviewRows::Time time, int number) {
        for (const auto& shown : list.at(time)) {
            if (shown.number == number)
                return shown.presence;
        }
        return -1.0; // not drawn at all
    };

    MenuPreviewRows list;
    // The first set of rows appears at once, with nothing moving.
    list.set(rows(5), start);
    EXPECT_EQ(list.at(start).size(), 5u) << "the first rows are there at once";
    EXPECT_FALSE(list.isMoving(start));

    // Growing from 5 to 10 rows: the count changes at once, while the new rows start one after
    // another. The checks bracket each start, with row 6 between 0.02 and 0.065 s and row 9
    // between 0.17 and 0.2 s.
    list.set(rows(10), start);
    EXPECT_EQ(list.count(), 10u);
    // Row 5 starts at once, row 9 0.18 s later.
    EXPECT_GT(presence(list, at(0.02), 5), 0.0);
    EXPECT_EQ(presence(list, at(0.02), 6), 0.0);
    EXPECT_GT(presence(list, at(0.065), 6), 0.0);
    EXPECT_EQ(presence(list, at(0.17), 9), 0.0);
    EXPECT_GT(presence(list, at(0.2), 9), 0.0);
    const auto arriving = list.at(at(0.2));
    // A positive offset on the last row means it is still sliding into place even though it is
    // already visible.
    EXPECT_GT(arriving.back().offset, 0.0) << "still coming down into place";
    EXPECT_EQ(presence(list, at(3.0), 9), 1.0);
    EXPECT_FALSE(list.isMoving(at(3.0)));

    // Shrinking to 5 changes the count at once, while the leaving rows stay drawn and fade from
    // the last one back.
    list.set(rows(5), at(3.0));
    EXPECT_EQ(list.count(), 5u);
    // Row 9 goes first; row 5 starts 0.1 s later and is gone 0.12 s after.
    EXPECT_LT(presence(list, at(3.05), 9), 1.0);
    EXPECT_EQ(presence(list, at(3.05), 5), 1.0);
    EXPECT_LT(presence(list, at(3.15), 5), 1.0);
    EXPECT_EQ(presence(list, at(3.25), 5), -1.0);
    // Once row 5 has left, only the five remaining rows are drawn.
    EXPECT_EQ(list.at(at(3.25)).size(), 5u);

    // Without an animation rows come and go at once.
    list.set(rows(2), at(4.0), false);
    EXPECT_EQ(list.at(at(4.0)).size(), 2u);
    // Pins the stagger functions to exact values so a change to the timing shows up here.
    EXPECT_DOUBLE_EQ(MenuPreviewContent::arrivalDelay(7), 0.09);
    EXPECT_DOUBLE_EQ(MenuPreviewContent::departureDelay(6), 0.075);
}

} // namespace
} // namespace quarn
