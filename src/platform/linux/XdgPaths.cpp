#include "platform/linux/XdgPaths.h"

#include <cstdlib>
#include <optional>
#include <string_view>

namespace fs = std::filesystem;

namespace quarn::XdgPaths {
namespace {

std::optional<fs::path> absoluteVariable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value || value[0] != '/')
        return std::nullopt;
    return fs::path(value);
}

} // namespace

fs::path home()
{
    const char* value = std::getenv("HOME");
    return value && *value ? fs::path(value) : fs::path("/");
}

fs::path dataHome()
{
    return absoluteVariable("XDG_DATA_HOME").value_or(home() / ".local" / "share");
}

fs::path configHome()
{
    return absoluteVariable("XDG_CONFIG_HOME").value_or(home() / ".config");
}

std::vector<fs::path> dataDirs()
{
    std::vector<fs::path> dirs;
    if (const char* value = std::getenv("XDG_DATA_DIRS"); value && *value) {
        std::string_view rest(value);
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const std::string_view part = rest.substr(0, colon);
            if (!part.empty() && part.front() == '/')
                dirs.emplace_back(part);
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    if (dirs.empty())
        dirs = {"/usr/local/share", "/usr/share"};
    return dirs;
}

} // namespace quarn::XdgPaths
