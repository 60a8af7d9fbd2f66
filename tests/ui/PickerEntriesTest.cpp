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
    const auto items = PickerEntries::list(browsers, profiles, "", "");
    const std::vector<PickerEntryItem> expected{
        {{{"com.google.Chrome", "Default"}, "Google Chrome", "Me"}, "com.google.Chrome/Default", true},
        {{{"com.google.Chrome", "Profile 1"}, "Google Chrome", "Work"}, "com.google.Chrome/Profile 1", true},
        {{{"com.apple.Safari", std::nullopt}, "Safari", "Last used profile"}, "com.apple.Safari", true},
        // Known, with a profile list that is empty.
        {{{"org.mozilla.firefox", std::nullopt}, "Firefox", "Last used profile"}, "org.mozilla.firefox", true},
        {{{"com.example.reader", std::nullopt}, "Reader", "App"}, "com.example.reader", true},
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
