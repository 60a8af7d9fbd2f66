#include "ui/picker/PickerEntries.h"

#include "support/ModelHarness.h"
#include "ui/picker/PickerController.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

BrowserApp browser(const std::string& id, const std::string& name)
{
    return BrowserApp{.id = id, .name = name, .url = "/Applications/" + name + ".app", .version = ""};
}

const std::vector<BrowserApp> browsers{
    browser("com.google.Chrome", "Google Chrome"),
    browser("com.apple.Safari", "Safari"),
    browser("org.mozilla.firefox", "Firefox"),
    browser("com.example.reader", "Reader"),
};

const ProfilesByBrowser profiles{
    {"com.google.Chrome", {{"Default", "Me", true}, {"Profile 1", "Work", false}}},
    {"org.mozilla.firefox", {}},
};

std::vector<std::string> keysOf(const std::vector<PickerEntryItem>& items, bool shownOnly = false)
{
    std::vector<std::string> keys;
    for (const auto& item : items) {
        if (!shownOnly || item.shown)
            keys.push_back(item.key);
    }
    return keys;
}

TEST(PickerEntriesTest, ProfilesStandInForTheirBrowserAndOthersSayWhatTheyOpen)
{
    auto withFalkon = browsers;
    // Not known, but its desktop entry says it is a web browser.
    withFalkon.push_back(
        BrowserApp{.id = "org.kde.falkon", .name = "Falkon", .url = "/falkon", .version = "", .webBrowser = true});
    const auto items = PickerEntries::list(withFalkon, profiles, "", "");
    const std::vector<PickerEntryItem> expected{
        {{{"com.google.Chrome", "Default"}, "Google Chrome", "Me"}, "com.google.Chrome/Default", true},
        {{{"com.google.Chrome", "Profile 1"}, "Google Chrome", "Work"}, "com.google.Chrome/Profile 1", true},
        {{{"com.apple.Safari", std::nullopt}, "Safari", "Last used profile"}, "com.apple.Safari", true},
        // Known, with a profile list that is empty.
        {{{"org.mozilla.firefox", std::nullopt}, "Firefox", "Last used profile"}, "org.mozilla.firefox", true},
        {{{"com.example.reader", std::nullopt}, "Reader", "App"}, "com.example.reader", true},
        {{{"org.kde.falkon", std::nullopt}, "Falkon", "Last used profile"}, "org.kde.falkon", true},
    };
    EXPECT_EQ(items, expected);
    EXPECT_EQ(items[1].entry.key(), "com.google.Chrome/Profile 1");
}

TEST(PickerEntriesTest, TheUsersListsHideAndOrder)
{
    struct Case {
        std::string hidden;
        std::string order;
        std::vector<std::string> all;
        std::vector<std::string> shown;
    };
    const std::string chromeMe = "com.google.Chrome/Default";
    const std::string chromeWork = "com.google.Chrome/Profile 1";
    const std::string safari = "com.apple.Safari";
    const std::string firefox = "org.mozilla.firefox";
    const std::string reader = "com.example.reader";
    const std::vector<std::string> modelOrder{chromeMe, chromeWork, safari, firefox, reader};
    const std::vector<Case> cases{
        {"", "", modelOrder, modelOrder},
        // One profile hidden; the bare browser key hides no profile entry.
        {chromeWork + "\ncom.google.Chrome", "", modelOrder, {chromeMe, safari, firefox, reader}},
        // Empty lines, a trailing and repeated line feeds are nothing.
        {"\n\n" + safari + "\n\n", "", modelOrder, {chromeMe, chromeWork, firefox, reader}},
        // Only the third listed: first, the rest in the model's order.
        {"", safari, {safari, chromeMe, chromeWork, firefox, reader}, {safari, chromeMe, chromeWork, firefox, reader}},
        // Gone apps take no place; a repeated key counts at its first place.
        {"", "com.gone\n" + reader + "\ncom.gone/x\n" + chromeWork + "\n" + reader,
            {reader, chromeWork, chromeMe, safari, firefox}, {reader, chromeWork, chromeMe, safari, firefox}},
        // Everything hidden: all still listed.
        {chromeMe + "\n" + chromeWork + "\n" + safari + "\n" + firefox + "\n" + reader, "", modelOrder, {}},
    };
    for (const Case& c : cases) {
        const auto items = PickerEntries::list(browsers, profiles, c.hidden, c.order);
        EXPECT_EQ(keysOf(items), c.all) << "hidden: " << c.hidden << " order: " << c.order;
        EXPECT_EQ(keysOf(items, true), c.shown) << "hidden: " << c.hidden << " order: " << c.order;
    }
}

// The row that opens what a route opens, and the row of a browser's own
// added where its profiles' rows hold none.
TEST(PickerEntriesTest, TheRowOfARouteIsTheTargetOrTheProfileABrowserOpensOnItsOwn)
{
    const std::string chrome = "com.google.Chrome";
    ProfilesByBrowser known = profiles;
    // "Work" is what Chrome opens started without a profile.
    known[chrome] = {{"Default", "Me", false}, {"Profile 1", "Work", true}};
    const std::vector<PickerEntry> entries{
        {{chrome, "Default"}, "Google Chrome", "Me"},
        {{chrome, "Profile 1"}, "Google Chrome", "Work"},
        {{"com.apple.Safari", std::nullopt}, "Safari", "Last used profile"},
    };
    struct Case {
        Target route;
        std::optional<std::size_t> row;
    };
    const std::vector<Case> cases{
        {{chrome, "Default"}, 0},
        {{chrome, std::nullopt}, 1},
        {{"com.apple.Safari", std::nullopt}, 2},
        {{chrome, "Profile 9"}, std::nullopt}, // a profile the rows lack
        {{"com.example.gone", std::nullopt}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickerEntries::routeRow(entries, c.route, known), c.row) << c.route.app;
    // The default profile hidden, or no default known: no row stands for Chrome.
    ProfilesByBrowser noDefault = profiles;
    noDefault[chrome] = {{"Default", "Me", false}, {"Profile 1", "Work", false}};
    EXPECT_EQ(PickerEntries::routeRow({entries[0], entries[2]}, {chrome, std::nullopt}, known), std::nullopt);
    EXPECT_EQ(PickerEntries::routeRow(entries, {chrome, std::nullopt}, noDefault), std::nullopt);

    // Then Chrome's own row comes before its first profile; nothing else changes.
    const auto added = PickerEntries::withRouteRow(entries, {chrome, std::nullopt}, noDefault);
    ASSERT_EQ(added.size(), 4u);
    EXPECT_EQ(added[0], (PickerEntry{{chrome, std::nullopt}, "Google Chrome", "Last used profile"}));
    EXPECT_EQ(PickerEntries::routeRow(added, {chrome, std::nullopt}, noDefault), 0u);
    EXPECT_EQ(PickerEntries::withRouteRow(entries, {chrome, std::nullopt}, known), entries);
    EXPECT_EQ(PickerEntries::withRouteRow(entries, {chrome, "Profile 9"}, noDefault), entries);
    EXPECT_EQ(PickerEntries::withRouteRow({entries[2]}, {chrome, std::nullopt}, noDefault), (std::vector{entries[2]}))
        << "a browser whose rows are all hidden";
}

TEST(PickerEntriesTest, ReadsTheModelAndTheUserDefaultsOnEveryCall)
{
    test::ModelHarness h;
    h.makeBrowser("Google Chrome", "com.google.Chrome");
    h.makeBrowser("Beta", "com.example.beta");
    h.writeInAppSupport("Google/Chrome/Local State",
        R"({"profile": {"info_cache": {"Default": {"name": "Me"}, "Profile 1": {"name": "Work"}}}})");
    const auto model = h.makeModel();
    model->refreshBrowsers();

    const auto keys = [&] {
        std::vector<std::string> shown;
        for (const PickerEntry& entry : PickerController::entries(*model))
            shown.push_back(entry.key());
        return shown;
    };
    EXPECT_EQ(keys(),
        (std::vector<std::string>{"com.example.beta", "com.google.Chrome/Default", "com.google.Chrome/Profile 1"}));
    h.defaults.set(std::string(PickerKeys::hidden), "com.google.Chrome/Default");
    h.defaults.set(std::string(PickerKeys::order), "com.google.Chrome/Profile 1");
    EXPECT_EQ(keys(), (std::vector<std::string>{"com.google.Chrome/Profile 1", "com.example.beta"}));
    EXPECT_EQ(PickerController::allEntries(*model).size(), 3u);
}

} // namespace
} // namespace quarn
