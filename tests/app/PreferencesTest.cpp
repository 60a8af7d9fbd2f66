/*
 * Checks the preference enumerations: each reads its raw text from a defaults store and falls back
 * to its own default case for anything but an exact match, keeps a fixed case order and raw texts,
 * and supplies labels and explanations. readRaw stores one value under an enumeration's key in a
 * fresh FakeDefaults and reads it back through P::read, so each row of the first table tests one
 * stored value against one enumeration. A later test checks that reading leaves an unmatched
 * stored text in place and reads the store afresh on every call.
 */
#include "app/Preferences.h"
#include "support/FakeDefaults.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quarn {
namespace {

// The raw text each enumeration reads from whatever is stored under its key.
template <typename P> std::string readRaw(const std::optional<DefaultsValue>& stored)
{
    // A fresh store per call keeps one row's value from leaking into the next row.
    test::FakeDefaults defaults;
    if (stored)
        defaults.set(std::string(P::key), *stored);
    // rawValue turns the case that was read back into its text, so rows compare strings and a
    // wrong case shows readably in the failure message.
    return std::string(P::read(defaults).rawValue());
}

TEST(PreferencesTest, StoredTextsReadAsTheirCaseAndAnythingElseAsTheDefault)
{
    using Read = std::function<std::string(const std::optional<DefaultsValue>&)>;
    // Each row pairs one enumeration's reader with what is stored and the raw text expected back;
    // the readers are wrapped in std::function so rows of different enumerations share one vector.
    struct Case {
        Read read;
        std::optional<DefaultsValue> stored;
        std::string expected;
    };
    // Matching is exact: another capital letter, a leading or trailing space, a number, boolean or
    // list, or an empty text each read as the default; "Shift" gives "shift" only because shift is
    // PickerTrigger's default, just as " option" does.
    const std::vector<Case> cases{
        {readRaw<PickerTrigger>, std::nullopt, "shift"},
        {readRaw<PickerTrigger>, "always", "always"},
        {readRaw<PickerTrigger>, "Shift", "shift"},
        {readRaw<PickerTrigger>, " option", "shift"},
        {readRaw<PickerTrigger>, "Option", "shift"}, // the default, not the case it resembles
        {readRaw<PickerTrigger>, "", "shift"},
        {readRaw<MenuBarIcon>, "compass", "compass"},
        {readRaw<MenuBarIcon>, "Compass", "quarn"},
        {readRaw<MenuBarIcon>, 3, "quarn"},
        {readRaw<MenuBarIcon>, std::nullopt, "quarn"},
        {readRaw<NotificationsPref>, "none", "problems"},
        {readRaw<NotificationsPref>, "off", "off"},
        {readRaw<NotificationsPref>, false, "problems"},
        {readRaw<DetailedLog>, "yes", "off"},
        {readRaw<DetailedLog>, "day", "day"},
        {readRaw<PickerStart>, "first", "first"},
        {readRaw<PickerStart>, DefaultsValue::List{"first"}, "rule"},
        {readRaw<PickerPlacement>, "center", "center"},
        {readRaw<PickerPlacement>, "centre", "pointer"},
        {readRaw<ProfileFailure>, "fallback", "fallback"},
        {readRaw<ProfileFailure>, "anyway ", "picker"},
    };
    // The streamed description names the stored value of a failing row, or "(missing)" when
    // nothing was stored.
    for (const auto& c : cases)
        EXPECT_EQ(c.read(c.stored), c.expected) << (c.stored ? c.stored->description() : "(missing)");
}

TEST(PreferencesTest, AnUnrecognisedTextIsNeverRewritten)
{
    // The store starts with a text no case matches; reading must give the default case, make no
    // save and leave the stored text as it was.
    test::FakeDefaults defaults(UserDefaults::Dictionary{{"menuBarIcon", "Compass"}});
    EXPECT_EQ(MenuBarIcon::current(defaults), MenuBarIcon::quarn);
    EXPECT_EQ(defaults.saveCount(), 0);
    EXPECT_EQ(defaults.text("menuBarIcon"), "Compass");

    defaults.set("menuBarIcon", "dot"); // read afresh on every call
    EXPECT_EQ(MenuBarIcon::current(defaults), MenuBarIcon::dot);
}

TEST(PreferencesTest, CasesKeepTheirOrderAndRawTexts)
{
    // Collects each case's raw text in allCases order, so a reordered, added or renamed case fails
    // the comparisons below.
    auto raws = [](const auto& cases) {
        std::vector<std::string> out;
        for (const auto& c : cases)
            out.emplace_back(c.rawValue());
        return out;
    };
    EXPECT_EQ(raws(MenuBarIcon::allCases()),
        (std::vector<std::string>{
            "quarn", "arrows", "split", "signpost", "branch", "compass", "link", "globe", "dot"}));
    EXPECT_EQ(
        raws(PickerTrigger::allCases()), (std::vector<std::string>{"option", "shift", "always", "unmatched", "never"}));
    EXPECT_EQ(raws(ProfileFailure::allCases()), (std::vector<std::string>{"picker", "anyway", "fallback"}));
    EXPECT_EQ(raws(DetailedLog::allCases()), (std::vector<std::string>{"off", "day", "on"}));
    // Every raw text goes through init back to its own case, so no two icons share a text.
    for (const auto& icon : MenuBarIcon::allCases())
        EXPECT_EQ(MenuBarIcon::init(icon.rawValue()), icon);
    // init gives nullopt for an unknown text, where read substitutes the default.
    EXPECT_EQ(PickerTrigger::init(""), std::nullopt);
    // A case hashes the same as its raw text.
    EXPECT_EQ(std::hash<PickerTrigger>()(PickerTrigger::never), std::hash<std::string_view>()("never"));
}

TEST(PreferencesTest, LabelsAndExplanations)
{
    EXPECT_EQ(NotificationsPref(NotificationsPref::problems).label(), "Problems only");
    EXPECT_EQ(PickerPlacement(PickerPlacement::center).label(), "Middle of the screen");
    EXPECT_EQ(PickerStart(PickerStart::first).detail(),
        "The top of the list below is picked every time, whatever the rules say.");
    // Every trigger has a label, not only the ones checked by text.
    for (const auto& trigger : PickerTrigger::allCases())
        EXPECT_FALSE(trigger.label().empty());
    EXPECT_EQ(PickerTrigger(PickerTrigger::option).label(), "Alt + click");

    // ProfileFailure texts take the profile app's name, and detail also the fallback's name,
    // filled into the sentence.
    EXPECT_EQ(ProfileFailure(ProfileFailure::anyway).label("Arc"), "Open Arc anyway");
    EXPECT_EQ(ProfileFailure(ProfileFailure::fallback).detail("Arc", "Safari"),
        "The link goes to Safari, your fallback, as if no rule matched.");
    EXPECT_EQ(ProfileFailure(ProfileFailure::picker).detail("Arc", "Safari"),
        "Safest. You see the picker instead of a link landing in the wrong profile, like a work link in your "
        "personal Arc.");

    // symbolName need not equal the raw text, and the quarn case has no symbol at all.
    EXPECT_EQ(MenuBarIcon(MenuBarIcon::compass).symbolName(), "safari");
    EXPECT_EQ(MenuBarIcon(MenuBarIcon::quarn).symbolName(), std::nullopt);
}

} // namespace
} // namespace quarn
