/*
 * Finds the freedesktop base folders from the environment, using the defaults when a variable is
 * unset, empty or relative. Folder lists are split at colons and keep only their absolute parts.
 * home() falls back to the account's password entry when $HOME is empty.
 */
#include "platform/linux/xdg/XdgPaths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string_view>

namespace fs = std::filesystem;

namespace quarn::XdgPaths {
namespace {

std::optional<fs::path> absoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    // Unset, empty and relative values all count as unset.
    if (!value || !*value || value[0] != '/')
        return std::nullopt;
    return fs::path(value);
}

// The non-empty parts of a colon-separated variable.
std::vector<std::string_view> colonSeparated(const char* name)
{
    std::vector<std::string_view> parts;
    const char* value = std::getenv(name);
    std::string_view rest = value ? std::string_view(value) : std::string_view();
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        if (const std::string_view part = rest.substr(0, colon); !part.empty())
            parts.push_back(part);
        // With no colon left, the rest is the last part: "a::b:" yields a and b, and the empty
        // parts are dropped.
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return parts;
}

std::vector<fs::path> absoluteList(const char* name)
{
    std::vector<fs::path> dirs;
    for (const auto& part : colonSeparated(name)) {
        // Parts are never empty here, so front() has a byte to read; "/usr/share:share" keeps only
        // /usr/share.
        if (part.front() == '/')
            dirs.emplace_back(part);
    }
    return dirs;
}

} // namespace

fs::path home()
{
    if (const char* value = std::getenv("HOME"); value && *value)
        return fs::path(value);
    // Started without one (by a service manager, say): the account's, so
    // that the program's files stay where they are between runs.
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the size has no fixed limit; 16384 bytes are used then.
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    // A zero return is not enough on its own: found stays null when the account has no entry.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir
        && *found->pw_dir)
        return fs::path(found->pw_dir);
    // Neither source gave a folder; the root keeps the paths built on it absolute.
    return fs::path("/");
}

fs::path dataHome()
{
    return absoluteVariable("XDG_DATA_HOME").value_or(home() / ".local" / "share");
}

fs::path configHome()
{
    return absoluteVariable("XDG_CONFIG_HOME").value_or(home() / ".config");
}

fs::path stateHome()
{
    return absoluteVariable("XDG_STATE_HOME").value_or(home() / ".local" / "state");
}

fs::path cacheHome()
{
    return absoluteVariable("XDG_CACHE_HOME").value_or(home() / ".cache");
}

std::vector<fs::path> dataDirs()
{
    auto dirs = absoluteList("XDG_DATA_DIRS");
    // A list whose parts are all relative or empty counts as unset, so the defaults apply.
    if (dirs.empty())
        dirs = {"/usr/local/share", "/usr/share"};
    return dirs;
}

std::vector<fs::path> configDirs()
{
    auto dirs = absoluteList("XDG_CONFIG_DIRS");
    if (dirs.empty())
        dirs = {"/etc/xdg"};
    return dirs;
}

std::vector<std::string> currentDesktops()
{
    std::vector<std::string> names;
    // "ubuntu:GNOME" gives ubuntu and gnome.
    for (const auto& part : colonSeparated("XDG_CURRENT_DESKTOP")) {
        std::string name(part);
        for (char& c : name) {
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        }
        if (name.find('/') == std::string::npos)
            names.push_back(std::move(name));
    }
    return names;
}

} // namespace quarn::XdgPaths
