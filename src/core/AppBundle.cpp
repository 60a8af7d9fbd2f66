/*
 * Walks a path one slash-separated component at a time and returns the prefix ending at the first
 * component whose name ends in ".app".
 */
#include "core/AppBundle.h"

namespace quarn::AppBundle {

std::optional<std::string> outermost(std::string_view path)
{
    std::size_t start = 0;
    while (true) {
        const auto slash = path.find('/', start);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        // For example, "/Applications/A.app/Contents/B.app" gives "/Applications/A.app".
        if (path.substr(start, end - start).ends_with(".app"))
            return std::string(path.substr(0, end));
        if (slash == std::string_view::npos)
            return std::nullopt;
        start = slash + 1;
    }
}

} // namespace quarn::AppBundle
