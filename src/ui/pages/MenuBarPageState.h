#pragma once

// What the Menu bar page decides, apart from its widgets: its settings as
// the user defaults hold them (the same the tray icon and window read),
// the note that follows the icon's visibility, the icon tiles' titles, the
// recent-links pop-up's label and items, the dimming of the sections that
// do nothing while the icon is hidden, and what each control writes.

#include "app/Preferences.h"
#include "platform/DesktopSession.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

class UserDefaults;

namespace MenuBarPageTexts {

inline constexpr std::string_view title = "Tray";
inline constexpr std::string_view subtitle = "How much of Quarn you see in the tray";
inline constexpr std::string_view visibilitySection = "Visibility";
inline constexpr std::string_view shownRow = "Show Quarn in the tray";
inline constexpr std::string_view iconSection = "Icon";
inline constexpr std::string_view recentRow = "Recent links in the menu";
inline constexpr std::string_view recentNote = "Kept in memory only. They’re gone when Quarn quits.";
inline constexpr std::string_view countRow = "Show how many links went through today";
inline constexpr std::string_view optionClickRow = "Alt-click the icon to pause or resume";
inline constexpr std::string_view previewSection = "Preview";

// The sections that only matter with the icon there are dimmed to this
// while it is hidden.
inline constexpr double dimmedOpacity = 0.45;

struct Settings {
    bool shown = true; // "menuBarShown", true unless it holds false
    MenuBarIcon icon; // "menuBarIcon", the first case unless it holds a raw value
    std::int64_t recentCount = 5; // "recentCount"
    bool optionClickPauses = true;
    bool countInMenu = true;

    static Settings read(const UserDefaults& defaults);

    // The icon, recent-links and switches sections: full and working while
    // the icon shows, dimmed and inert while it is hidden.
    double sectionOpacity() const { return shown ? 1.0 : dimmedOpacity; }
    bool sectionsEnabled() const { return shown; }

    bool operator==(const Settings&) const = default;
};

// Under the visibility switch; `clickOpensMenu` where a click on the icon
// opens the icon's menu, not the window.
std::string_view visibilityNote(bool shown, bool clickOpensMenu = false);
// Under the switches, where the desktop lets Alt be seen at a click on the
// icon only as `heldKeys` says; none where it always can. Where it never
// can, the Alt-click switch is off limits too.
std::optional<std::string_view> optionClickNote(DesktopSession::HeldKeys heldKeys, bool clickOpensMenu = false);
// A tile's title: the raw text with its first letter capitalised.
std::string iconTitle(MenuBarIcon icon);

// The closed recent-links pop-up: "None" for 0, else the number and " links".
std::string recentLabel(std::int64_t count);

struct RecentChoice {
    std::int64_t count = 0;
    std::string title;
    bool current = false; // drawn with the checkmark

    bool operator==(const RecentChoice&) const = default;
};
// "Don’t show", "5 links", "10 links"; a stored number that is none of
// these marks no item.
std::vector<RecentChoice> recentChoices(std::int64_t stored);

// What the controls write.
void setShown(UserDefaults& defaults, bool shown);
void setIcon(UserDefaults& defaults, MenuBarIcon icon);
void setRecentCount(UserDefaults& defaults, std::int64_t count);
void setCountInMenu(UserDefaults& defaults, bool on);
void setOptionClickPauses(UserDefaults& defaults, bool on);

// Whether a change of `key` redraws the page.
bool isShownKey(std::string_view key);

} // namespace MenuBarPageTexts
} // namespace quarn
