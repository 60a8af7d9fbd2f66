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

// Where held keys cannot be seen the page says so for the key triggers,
// offers only what works (and what is stored), and its preview acts out a
// picker that never comes; where they can be seen only in X11 apps, it says
// where. The other triggers read the same everywhere.
TEST(PickerPageStateTest, TheTriggersOnADesktopThatHidesHeldKeys)
{
    using HeldKeys = DesktopSession::HeldKeys;
    using T = PickerTrigger;
    const std::vector<PickerTrigger> every{T::option, T::shift, T::always, T::unmatched, T::never};
    EXPECT_EQ(PickerTrigger::allCases(), every);
    const struct {
        PickerTrigger stored;
        HeldKeys heldKeys;
        std::vector<PickerTrigger> choices;
        PickerTrigger acted;
    } cases[] = {
        {T::shift, HeldKeys::always, every, T::shift},
        {T::shift, HeldKeys::inX11Apps, every, T::shift},
        {T::shift, HeldKeys::never, {T::shift, T::always, T::unmatched, T::never}, T::never},
        {T::option, HeldKeys::never, {T::option, T::always, T::unmatched, T::never}, T::never},
        {T::unmatched, HeldKeys::never, {T::always, T::unmatched, T::never}, T::unmatched},
        {T::always, HeldKeys::never, {T::always, T::unmatched, T::never}, T::always},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored.rawValue()) + " " + std::to_string(static_cast<int>(c.heldKeys)));
        EXPECT_EQ(Texts::triggerChoices(c.stored, c.heldKeys), c.choices);
        EXPECT_EQ(Texts::effectiveTrigger(c.stored, c.heldKeys), c.acted);
    }

    EXPECT_EQ(Texts::triggerNote(T::shift, HeldKeys::never),
        "This desktop doesn’t let programs see which keys are held, so Shift + click never shows the picker here: "
        "links open as your rules say. Choose Links no rule takes or Every link instead.");
    EXPECT_EQ(Texts::triggerNote(T::option, HeldKeys::never),
        "This desktop doesn’t let programs see which keys are held, so Alt + click never shows the picker here: "
        "links open as your rules say. Choose Links no rule takes or Every link instead.");
    EXPECT_EQ(Texts::triggerNote(T::shift, HeldKeys::inX11Apps),
        "Quarn registers no shortcut. It only checks whether Shift is down when a link arrives, and this desktop lets "
        "it see that only in X11 apps, such as Chrome-based apps. Links from other apps open as your rules say.");
    EXPECT_TRUE(Texts::triggerNote(T::option, HeldKeys::inX11Apps).ends_with("download the link instead."));
    EXPECT_EQ(Texts::triggerNote(T::unmatched),
        "Links no rule takes wait for you to pick. Links your rules take open as they say.");
    EXPECT_EQ(PickerTrigger(T::unmatched).label(), "Links no rule takes");
    for (const PickerTrigger trigger : every) {
        EXPECT_EQ(Texts::triggerNote(trigger, HeldKeys::always), Texts::triggerNote(trigger));
        if (!trigger.isHeldKey()) {
            EXPECT_EQ(Texts::triggerNote(trigger, HeldKeys::never), Texts::triggerNote(trigger));
            EXPECT_EQ(Texts::triggerNote(trigger, HeldKeys::inX11Apps), Texts::triggerNote(trigger));
        }
    }
}

// Only a program that places its own windows offers the choice; a desktop
// that places them is named for what it does.
TEST(PickerPageStateTest, ThePlacementOnEachDesktop)
{
    using Placement = DesktopSession::Placement;
    const PickerPlacement pointer = PickerPlacement::pointer;
    const PickerPlacement center = PickerPlacement::center;
    const std::string overX11 = "This desktop shows Quarn where the pointer is only over X11 apps, such as "
                                "Chrome-based apps. For links from other apps the picker shows in the middle of the "
                                "screen.";
    const std::string centred
        = "This desktop puts every new window in the middle of the screen itself, the picker too.";
    const std::string itsOwn = "This desktop puts new windows where it sees fit, so Quarn can’t show the picker next "
                               "to the pointer.";
    const struct {
        PickerPlacement stored;
        Placement placement;
        Texts::PlacementOffer offer;
    } cases[] = {
        {pointer, Placement::program, {true, "Next to the pointer", std::nullopt}},
        {center, Placement::program, {true, "Middle of the screen", std::nullopt}},
        {pointer, Placement::programOverX11Apps, {true, "Next to the pointer", overX11}},
        {center, Placement::programOverX11Apps, {true, "Middle of the screen", std::nullopt}},
        {pointer, Placement::centred, {false, "Middle of the screen", centred}},
        {center, Placement::centred, {false, "Middle of the screen", centred}},
        {pointer, Placement::desktop, {false, "Where the desktop puts it", itsOwn}},
        {center, Placement::desktop, {false, "Where the desktop puts it", itsOwn}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Texts::placementOffer(c.stored, c.placement), c.offer)
            << c.stored.rawValue() << " " << static_cast<int>(c.placement);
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
