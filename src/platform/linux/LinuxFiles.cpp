#include "platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <vector>

namespace fs = std::filesystem;

namespace quarn::Files {
namespace {

std::string describe(int error)
{
    return std::strerror(error);
}

} // namespace

Expected<fs::path, std::string> makeReplacementFolder(const fs::path& item, const std::string& prefix)
{
    const std::string pattern = (item.parent_path() / ("." + prefix + "-XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the folder readable by its owner only.
    if (!::mkdtemp(name.data()))
        return unexpected(describe(errno));
    return fs::path(name.data());
}

std::optional<std::string> replaceItem(const fs::path& original, const fs::path& replacement)
{
    if (::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, original.c_str(), RENAME_EXCHANGE) == 0)
        return std::nullopt;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return describe(errno);

    // No swap on this file system: two renames, with the old item kept
    // until the new one is in place.
    const fs::path aside = replacement.parent_path() / (replacement.filename().string() + ".previous");
    if (::rename(original.c_str(), aside.c_str()) != 0)
        return describe(errno);
    if (::rename(replacement.c_str(), original.c_str()) != 0) {
        const int error = errno;
        ::rename(aside.c_str(), original.c_str());
        return describe(error);
    }
    ::rename(aside.c_str(), replacement.c_str());
    return std::nullopt;
}

} // namespace quarn::Files
