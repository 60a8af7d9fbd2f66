#include "platform/linux/processes/SessionScopes.h"
#include "core/Ascii.h"

#include <algorithm>
#include <cctype>

namespace quarn::SessionScopes {
namespace {

bool isWord(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// Unit names write the characters they cannot hold as "\xNN".
std::string unescaped(std::string_view text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            const int high = Ascii::hexValue(text[i + 2]);
            const int low = Ascii::hexValue(text[i + 3]);
            if (high >= 0 && low >= 0) {
                result += char(high * 16 + low);
                i += 3;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

std::optional<UnitApp> snapOfUnit(std::string_view unit)
{
    if (!unit.ends_with(".scope") && !unit.ends_with(".service"))
        return std::nullopt;
    const std::string_view rest = unit.substr(std::string_view("snap.").size());
    const auto dot = rest.find('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    return UnitApp{UnitApp::Kind::snap, std::string(rest.substr(0, dot))};
}

} // namespace

std::optional<UnitApp> appOfUnit(std::string_view unit)
{
    if (unit.starts_with("snap."))
        return snapOfUnit(unit);
    constexpr std::string_view prefix = "app-";
    if (!unit.starts_with(prefix))
        return std::nullopt;

    // "[<launcher>-]<app id>", the instance's part taken off.
    std::string_view named;
    if (unit.ends_with(".scope")) {
        // A scope always has its random part: after the last dash.
        const std::string_view body = unit.substr(prefix.size(), unit.size() - prefix.size() - 6);
        const auto dash = body.rfind('-');
        if (dash == std::string_view::npos || !isWord(body.substr(dash + 1)))
            return std::nullopt;
        named = body.substr(0, dash);
    } else if (unit.ends_with(".service")) {
        // A service has one only for an app that runs more than once.
        named = unit.substr(prefix.size(), unit.size() - prefix.size() - 8);
        if (named.ends_with("-autostart"))
            named.remove_suffix(std::string_view("-autostart").size());
        else if (const auto at = named.rfind('@'); at != std::string_view::npos && isWord(named.substr(at + 1)))
            named = named.substr(0, at);
    } else {
        return std::nullopt;
    }

    // The launcher is one word: a first word with more after it is taken
    // for the launcher's, as the desktop's own services read these names
    // (an app id with a dash of its own has it escaped).
    std::string_view launcher;
    if (const auto dash = named.find('-');
        dash != std::string_view::npos && dash > 0 && dash + 1 < named.size() && isWord(named.substr(0, dash))) {
        launcher = named.substr(0, dash);
        named = named.substr(dash + 1);
    }
    std::string id = unescaped(named);
    if (id.empty())
        return std::nullopt;
    return UnitApp{launcher == "flatpak" ? UnitApp::Kind::flatpak : UnitApp::Kind::desktopEntry, std::move(id)};
}

std::optional<UnitApp> appInCgroup(std::string_view cgroup)
{
    for (std::string_view rest = cgroup; !rest.empty();) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // "<hierarchy>:<controllers>:<path>"
        const auto first = line.find(':');
        const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
        if (second == std::string_view::npos)
            continue;
        bool belowManager = false;
        for (std::string_view path = line.substr(second + 1); !path.empty();) {
            const auto slash = path.find('/');
            const std::string_view part = path.substr(0, slash);
            path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
            if (part.empty())
                continue;
            if (!belowManager) {
                belowManager = part.starts_with("user@") && part.ends_with(".service");
                continue;
            }
            if (part.ends_with(".slice"))
                continue;
            if (auto app = appOfUnit(part))
                return app;
            break;
        }
    }
    return std::nullopt;
}

} // namespace quarn::SessionScopes
