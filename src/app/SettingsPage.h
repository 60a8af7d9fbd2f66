#pragma once

// The pages of the settings window. A page's raw text is what a clicked
// notification carries to say which page to open.

#include <array>
#include <optional>
#include <string_view>

namespace quarn {

enum class SettingsPage { rules, browsers, picker, menuBar, general };

// Every page, in the sidebar's order.
inline constexpr std::array<SettingsPage, 5> allSettingsPages = {
    SettingsPage::rules,
    SettingsPage::browsers,
    SettingsPage::picker,
    SettingsPage::menuBar,
    SettingsPage::general,
};

// "rules", "browsers", "picker", "menuBar", "general".
constexpr std::string_view rawValue(SettingsPage page)
{
    switch (page) {
    case SettingsPage::rules:
        return "rules";
    case SettingsPage::browsers:
        return "browsers";
    case SettingsPage::picker:
        return "picker";
    case SettingsPage::menuBar:
        return "menuBar";
    case SettingsPage::general:
        return "general";
    }
    return "rules";
}

// The page whose raw text is exactly `raw`; none for any other text.
constexpr std::optional<SettingsPage> settingsPage(std::string_view raw)
{
    for (const auto page : allSettingsPages) {
        if (rawValue(page) == raw)
            return page;
    }
    return std::nullopt;
}

} // namespace quarn
