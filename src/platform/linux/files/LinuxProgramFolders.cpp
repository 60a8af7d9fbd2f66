/*
 * Puts the program's configuration, state and cache folders under the XDG homes, in a folder named
 * by whether the build is a debug one, and shows paths inside home starting with "~".
 */
#include "platform/ProgramFolders.h"

#include "platform/MainBundle.h"
#include "platform/linux/xdg/XdgPaths.h"

namespace quarn {

std::string ProgramFolders::name(std::string_view bundleID)
{
    return MainBundle::isDebugIdentifier(bundleID) ? "quarn-debug" : "quarn";
}

ProgramFolders ProgramFolders::of(std::string_view bundleID)
{
    const std::string folder = name(bundleID);
    return {
        .config = XdgPaths::configHome() / folder,
        .state = XdgPaths::stateHome() / folder,
        .cache = XdgPaths::cacheHome() / folder,
    };
}

std::filesystem::path ProgramFolders::home()
{
    return XdgPaths::home();
}

std::string ProgramFolders::shown(const std::filesystem::path& path, const std::filesystem::path& home)
{
    const std::string text = path.string();
    std::string prefix = home.string();
    // Trailing slashes are dropped, so a home of "/home/u/" turns "/home/u/x" into "~/x".
    while (prefix.size() > 1 && prefix.back() == '/')
        prefix.pop_back();
    // The root folder as home would make every path "~".
    if (prefix.empty() || prefix == "/")
        return text;
    if (text == prefix)
        return "~";
    // The added slash keeps a home of "/home/u" from matching "/home/user".
    if (text.starts_with(prefix + "/"))
        return "~" + text.substr(prefix.size());
    return text;
}

} // namespace quarn
