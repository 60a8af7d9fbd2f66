#include "ui/pages/MenuBarPageState.h"

#include "platform/UserDefaults.h"

#include <array>
#include <cctype>

namespace quarn::MenuBarPageTexts {

Settings Settings::read(const UserDefaults& defaults)
{
    return {
        .shown = switchOn(defaults, MenuBarKeys::shown),
        .icon = MenuBarIcon::read(defaults),
        .recentCount = storedInteger(defaults, MenuBarKeys::recentCount, 5),
        .optionClickPauses = switchOn(defaults, MenuBarKeys::optionClickPauses),
        .countInMenu = switchOn(defaults, MenuBarKeys::countInMenu),
    };
}

std::string_view visibilityNote(bool shown, bool clickOpensMenu)
{
    if (!shown)
        return "Quarn keeps routing links with no icon. Open it from the application menu to get back here.";
    return clickOpensMenu ? "Click the icon and choose Open Quarn for recent links, pausing and settings."
                          : "Click the icon for recent links, pausing and settings.";
}

std::optional<std::string_view> optionClickNote(DesktopSession::HeldKeys heldKeys, bool clickOpensMenu)
{
    if (clickOpensMenu)
        return "On this desktop any click on the icon opens its menu, and Alt never reaches Quarn. Pause from that "
               "menu instead.";
    switch (heldKeys) {
    case DesktopSession::HeldKeys::always:
        break;
    case DesktopSession::HeldKeys::inX11Apps:
        return "This desktop lets Quarn see Alt only while an X11 app, such as a Chrome-based app, has the keyboard. "
               "Otherwise Alt-click opens the menu like any click.";
    case DesktopSession::HeldKeys::never:
        return "This desktop doesn’t let programs see held keys, so Alt-click opens the menu like any click. Pause "
               "with the switch in the menu instead.";
    }
    return std::nullopt;
}

std::string iconTitle(MenuBarIcon icon)
{
    std::string name(icon.rawValue());
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

std::string recentLabel(std::int64_t count)
{
    if (count == 0)
        return "None";
    return std::to_string(count) + (count == 1 ? " link" : " links");
}

std::vector<RecentChoice> recentChoices(std::int64_t stored)
{
    std::vector<RecentChoice> choices;
    for (const std::int64_t count : {0, 5, 10})
        choices.push_back({count, count == 0 ? "Don’t show" : recentLabel(count), count == stored});
    return choices;
}

void setShown(UserDefaults& defaults, bool shown)
{
    defaults.set(std::string(MenuBarKeys::shown), shown);
}

void setIcon(UserDefaults& defaults, MenuBarIcon icon)
{
    defaults.set(std::string(MenuBarIcon::key), std::string(icon.rawValue()));
}

void setRecentCount(UserDefaults& defaults, std::int64_t count)
{
    defaults.set(std::string(MenuBarKeys::recentCount), count);
}

void setCountInMenu(UserDefaults& defaults, bool on)
{
    defaults.set(std::string(MenuBarKeys::countInMenu), on);
}

void setOptionClickPauses(UserDefaults& defaults, bool on)
{
    defaults.set(std::string(MenuBarKeys::optionClickPauses), on);
}

bool isShownKey(std::string_view key)
{
    constexpr std::array<std::string_view, 5> keys{MenuBarKeys::shown, MenuBarIcon::key, MenuBarKeys::recentCount,
        MenuBarKeys::optionClickPauses, MenuBarKeys::countInMenu};
    for (const std::string_view shown : keys) {
        if (key == shown)
            return true;
    }
    return false;
}

} // namespace quarn::MenuBarPageTexts
