#pragma once

// The user's closed choices. Each is stored in the user defaults as its
// case's raw text; a missing key, a value that is not a text or a text that
// names no case reads as the choice's default, and such a stored value is
// left as it is.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quarn {

class UserDefaults;

namespace preferences {

// The text stored under `key`; none when the key holds nothing or holds
// something that is not a text.
std::optional<std::string> storedText(const UserDefaults& defaults, std::string_view key);

// What every choice shares. `Self` declares `enum Case`, `Case value`,
// `key`, `defaultCase` and `rawValues` (the raw texts in case order).
template <typename Self> struct Choice {
    // The case whose raw text is exactly `rawValue` (case-sensitive, no
    // trimming), or none.
    static std::optional<Self> init(std::string_view rawValue)
    {
        for (std::size_t i = 0; i < Self::rawValues.size(); ++i) {
            if (Self::rawValues[i] == rawValue)
                return Self(static_cast<typename Self::Case>(i));
        }
        return std::nullopt;
    }

    // Every case, in the order pickers list them.
    static std::vector<Self> allCases()
    {
        std::vector<Self> cases;
        for (std::size_t i = 0; i < Self::rawValues.size(); ++i)
            cases.push_back(Self(static_cast<typename Self::Case>(i)));
        return cases;
    }

    // The choice stored under `Self::key`, read afresh on every call.
    static Self read(const UserDefaults& defaults)
    {
        const auto text = storedText(defaults, Self::key);
        return text ? init(*text).value_or(Self()) : Self();
    }

    std::string_view rawValue() const { return Self::rawValues[static_cast<std::size_t>(self().value)]; }
    std::string_view id() const { return rawValue(); }

    friend bool operator==(const Self& a, const Self& b) { return a.value == b.value; }

private:
    const Self& self() const { return static_cast<const Self&>(*this); }
};

} // namespace preferences

// Whether links are counted per rule, for the flow chart and the General
// page: yes unless the stored value is false.
struct CountLinks {
    static constexpr std::string_view key = "countLinks";
    static bool read(const UserDefaults& defaults);
};

// Where a pause of routing is kept: until resumed (a flag), or until a time
// (seconds since 1970; 0 when not paused for a time). AppModel::pause and
// resume write them; views read them.
namespace PauseKeys {
inline constexpr std::string_view untilResumed = "pausedUntilResumed";
inline constexpr std::string_view until = "pausedUntil";
} // namespace PauseKeys

// Set true once the user has finished the first-run onboarding; until
// then every launch shows it.
inline constexpr std::string_view onboardedKey = "onboarded";

// Whether problems are posted as notifications.
struct NotificationsPref : preferences::Choice<NotificationsPref> {
    enum Case { problems, off };
    static constexpr std::string_view key = "notifications";
    static constexpr Case defaultCase = problems;
    static constexpr std::array<std::string_view, 2> rawValues{"problems", "off"};

    constexpr NotificationsPref(Case c = defaultCase)
        : value(c)
    {
    }
    Case value;

    std::string_view label() const;
};

// Which glyph the menu-bar icon shows.
struct MenuBarIcon : preferences::Choice<MenuBarIcon> {
    enum Case { quarn, arrows, split, signpost, branch, compass, link, globe, dot };
    static constexpr std::string_view key = "menuBarIcon";
    static constexpr Case defaultCase = quarn;
    static constexpr std::array<std::string_view, 9> rawValues{
        "quarn", "arrows", "split", "signpost", "branch", "compass", "link", "globe", "dot"};

    constexpr MenuBarIcon(Case c = defaultCase)
        : value(c)
    {
    }
    Case value;

    // The stored choice, read on every call.
    static MenuBarIcon current(const UserDefaults& defaults) { return read(defaults); }

    // Raw text to the name of the symbol drawn for it; every case but `quarn`,
    // which draws the program's own image, has one.
    static const std::map<std::string, std::string, std::less<>>& symbols();
    std::optional<std::string_view> symbolName() const;
};

// Whether each link's full detail is logged: never, for a day (until the
// time stored under `untilKey`), or always.
struct DetailedLog : preferences::Choice<DetailedLog> {
    enum Case { off, day, on };
    static constexpr std::string_view key = "detailedLog";
    static constexpr std::string_view untilKey = "detailedLogUntil";
    static constexpr Case defaultCase = off;
    static constexpr std::array<std::string_view, 3> rawValues{"off", "day", "on"};

    constexpr DetailedLog(Case c = defaultCase)
        : value(c)
    {
    }
    Case value;
};

// Which row the picker selects first.
struct PickerStart : preferences::Choice<PickerStart> {
    enum Case { rule, first };
    static constexpr std::string_view key = "pickerStart";
    static constexpr Case defaultCase = rule;
    static constexpr std::array<std::string_view, 2> rawValues{"rule", "first"};

    constexpr PickerStart(Case c = defaultCase)
        : value(c)
    {
    }
    Case value;

    std::string_view label() const;
    std::string_view detail() const;
};

// Where the picker panel is placed.
struct PickerPlacement : preferences::Choice<PickerPlacement> {
    enum Case { pointer, center };
    static constexpr std::string_view key = "pickerPlacement";
    static constexpr Case defaultCase = pointer;
    static constexpr std::array<std::string_view, 2> rawValues{"pointer", "center"};

    constexpr PickerPlacement(Case c = defaultCase)
        : value(c)
    {
    }
    Case value;

    std::string_view label() const;
};

// The picker's other settings, read where they act and written by the
// settings pages. The two lists hold entry keys (a bundle identifier, or the
// identifier, "/" and a profile identifier) joined by line feeds.
namespace PickerKeys {
inline constexpr std::string_view hidden = "pickerHidden"; // entries left out of the picker
inline constexpr std::string_view order = "pickerOrder"; // the user's order of the entries
inline constexpr std::string_view offersRule = "pickerOffersRule"; // the remember check box
inline constexpr std::string_view copies = "pickerCopies"; // copying the links with Ctrl+C
} // namespace PickerKeys

// The tray window's settings, read there and written by the Menu bar page.
namespace MenuBarKeys {
inline constexpr std::string_view shown = "menuBarShown"; // whether the tray icon is there at all
inline constexpr std::string_view recentCount = "recentCount"; // how many recent links it lists
inline constexpr std::string_view countInMenu = "countInMenu"; // today's count in the status line
inline constexpr std::string_view optionClickPauses = "optionClickPauses"; // Alt-click on the icon pauses
} // namespace MenuBarKeys

// A switch that is on unless the key holds the flag false ("countLinks",
// "pickerOffersRule", "pickerCopies", "countInMenu", "optionClickPauses");
// a missing value or one of another type is on.
bool switchOn(const UserDefaults& defaults, std::string_view key);

// The whole number stored under `key`; `fallback` when the key holds
// nothing or something that is not a whole number ("recentCount", 5).
std::int64_t storedInteger(const UserDefaults& defaults, std::string_view key, std::int64_t fallback);

// When the picker is shown for an incoming link: while Alt or Shift is
// held, for every link, for the links no rule takes (those that go to the
// fallback), or never.
struct PickerTrigger : preferences::Choice<PickerTrigger> {
    enum Case { option, shift, always, unmatched, never };
    static constexpr std::string_view key = "pickerTrigger";
    static constexpr Case defaultCase = shift;
    static constexpr std::array<std::string_view, 5> rawValues{"option", "shift", "always", "unmatched", "never"};

    constexpr PickerTrigger(Case c = defaultCase)
        : value(c)
    {
    }
    Case value;

    // Raw text to the Picker page's label; every case has one.
    static const std::map<std::string, std::string, std::less<>>& labels();
    std::string_view label() const;
    // The key it waits for; none for the cases that hold no key.
    bool isHeldKey() const { return value == option || value == shift; }
};

// What happens when a link cannot open in the browser profile its rule names.
struct ProfileFailure : preferences::Choice<ProfileFailure> {
    enum Case { picker, anyway, fallback };
    static constexpr std::string_view key = "profileFailure";
    static constexpr Case defaultCase = picker;
    static constexpr std::array<std::string_view, 3> rawValues{"picker", "anyway", "fallback"};

    constexpr ProfileFailure(Case c = defaultCase)
        : value(c)
    {
    }
    Case value;

    // `browser` and `fallback` are display names, put in as they are.
    std::string label(std::string_view browser) const;
    std::string detail(std::string_view browser, std::string_view fallback) const;
};

} // namespace quarn

// A choice hashes as its raw text does.
template <typename T>
requires std::is_base_of_v<quarn::preferences::Choice<T>, T>
struct std::hash<T> {
    std::size_t operator()(const T& choice) const { return std::hash<std::string_view>()(choice.rawValue()); }
};
