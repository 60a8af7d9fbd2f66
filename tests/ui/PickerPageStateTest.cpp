// What the Picker page decides without its widgets: its settings with
// their defaults (also for texts it does not know), the trigger notes, the
// preview's entries, and where the two columns stand for a width.

#include "ui/pages/PickerPageState.h"

#include "support/FakeDefaults.h"
#include "ui/pages/TwoColumnsGeometry.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

namespace Texts = PickerPageTexts;

TEST(PickerPageStateTest, SettingsReadAsTheirDefaultsWhenMissingOrUnknown)
{
    test::FakeDefaults defaults;
    const Texts::Settings fresh = Texts::Settings::read(defaults);
    EXPECT_EQ(fresh, (Texts::Settings{PickerTrigger::shift, PickerPlacement::pointer, PickerStart::rule, true, true}));
    EXPECT_EQ(fresh.trigger.label(), "Shift + click");
    EXPECT_EQ(fresh.placement.label(), "Next to the pointer");
    EXPECT_EQ(fresh.start.label(), "What the rules would pick");

    defaults.set("pickerTrigger", "Option"); // not the raw text of any case
    defaults.set("pickerPlacement", 1);
    defaults.set("pickerStart", "first ");
    defaults.set("pickerOffersRule", "no"); // only the flag false turns a switch off
    defaults.set("pickerCopies", false);
    EXPECT_EQ(Texts::Settings::read(defaults),
        (Texts::Settings{PickerTrigger::shift, PickerPlacement::pointer, PickerStart::rule, true, false}));

    defaults.set("pickerTrigger", "never");
    defaults.set("pickerPlacement", "center");
    defaults.set("pickerStart", "first");
    EXPECT_EQ(Texts::Settings::read(defaults),
        (Texts::Settings{PickerTrigger::never, PickerPlacement::center, PickerStart::first, true, false}));
}

TEST(PickerPageStateTest, EveryTriggerHasItsNote)
{
    EXPECT_EQ(Texts::triggerNote(PickerTrigger::option),
        "Quarn registers no shortcut. It only checks whether Alt is down when a link arrives. Many apps keep "
        "Alt-click for themselves: Chrome-based apps like Slack and Claude download the link instead.");
    EXPECT_EQ(Texts::triggerNote(PickerTrigger::shift),
        "Quarn registers no shortcut. It only checks whether Shift is down when a link arrives, so your desktop’s "
        "shortcuts and other hotkeys are never touched. Shift-click works in your mail app, Slack, Claude and most "
        "other apps.");
    EXPECT_EQ(Texts::triggerNote(PickerTrigger::always),
        "Every link waits for you to pick. Rules only decide which one is picked to start with.");
    EXPECT_EQ(Texts::triggerNote(PickerTrigger::never), "Rules decide every link. The picker never shows.");
}

PickerEntryItem item(const std::string& app, std::optional<std::string> profile, bool shown = true)
{
    PickerEntry entry{Target{app, profile}, app, profile.value_or("App")};
    const std::string key = entry.key();
    return {std::move(entry), key, shown};
}

std::vector<std::string> keysOf(const std::vector<PickerEntry>& entries)
{
    std::vector<std::string> keys;
    for (const PickerEntry& entry : entries)
        keys.push_back(entry.key());
    return keys;
}

TEST(PickerPageStateTest, ThePreviewShowsBrowsersUnlessFewerThanTwoAreShown)
{
    const std::string chrome = "com.google.Chrome";
    const std::string safari = Target::safari().app;
    const std::string chat = "com.example.chat";
    const struct {
        const char* what;
        std::vector<PickerEntryItem> all;
        std::vector<std::string> shown;
    } cases[] = {
        {"Safari and a chat app: too few browsers", {item(safari, std::nullopt), item(chat, std::nullopt)},
            {safari, chat}},
        {"two profiles and a chat app", {item(chat, std::nullopt), item(chrome, "Default"), item(chrome, "Profile 1")},
            {chrome + "/Default", chrome + "/Profile 1"}},
        {"a hidden profile leaves too few",
            {item(chrome, "Default"), item(chrome, "Profile 1", false), item(chat, std::nullopt)},
            {chrome + "/Default", chat}},
        {"the order is kept", {item(safari, std::nullopt), item(chat, std::nullopt), item(chrome, "Default")},
            {safari, chrome + "/Default"}},
        {"every entry hidden", {item(safari, std::nullopt, false), item(chrome, "Default", false)}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keysOf(Texts::previewEntries(c.all)), c.shown) << c.what;
}

TEST(PickerPageStateTest, TwoColumnsStandSideBySideOnlyInTheWideLayout)
{
    const WindowLayout wide = WindowLayout::forWidth(1320);
    const WindowLayout middle = WindowLayout::forWidth(960);
    const WindowLayout narrow = WindowLayout::forWidth(760);
    ASSERT_FALSE(middle.wide || middle.narrow);
    const struct {
        const char* what;
        double width;
        WindowLayout layout;
        bool rightFirst;
        TwoColumnsGeometry geometry;
    } cases[] = {
        {"wide: the right column 400, the left the rest of 1040", 1100, wide, true,
            {true, false, 58, 984, 58, 556, 642}},
        {"wide and narrower than 1040", 900, wide, false, {true, false, 28, 844, 28, 416, 472}},
        {"the middle width stacks", 740, middle, false, {false, false, 28, 684}},
        {"stacked with the right column first", 740, middle, true, {false, true, 28, 684}},
        {"narrow stacks", 520, narrow, true, {false, true, 28, 464}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TwoColumnsGeometry::of(c.width, c.layout, c.rightFirst), c.geometry) << c.what;
}

} // namespace
} // namespace quarn
