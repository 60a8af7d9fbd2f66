#include "platform/Files.h"

#include "platform/FileIO.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace quarn::Files {
namespace {

std::string describe(int error)
{
    return std::strerror(error);
}

class SystemMoves : public Moves {
public:
    int exchange(const fs::path& first, const fs::path& second) override
    {
        return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0 ? 0 : errno;
    }
    int rename(const fs::path& from, const fs::path& to) override
    {
        return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
};

// mkdtemp with `pattern`, which makes the folder readable by its owner
// only; none, with errno set, when it can't.
std::optional<fs::path> makeTemporaryFolder(const fs::path& pattern)
{
    std::string name = pattern.string();
    if (!::mkdtemp(name.data()))
        return std::nullopt;
    return fs::path(name);
}

// Whether `folder` lies on the file system of `other`, or would once made:
// a folder that is missing is on that of the nearest folder above it.
bool onOneFileSystem(const fs::path& folder, fs::path other)
{
    struct stat first { };
    if (::stat(folder.c_str(), &first) != 0)
        return false;
    struct stat second { };
    while (::stat(other.c_str(), &second) != 0) {
        if (errno != ENOENT || other == other.parent_path())
            return false;
        other = other.parent_path();
    }
    return first.st_dev == second.st_dev;
}

} // namespace

Expected<fs::path, std::string> makeReplacementFolder(
    const fs::path& item, const std::string& prefix, const std::optional<fs::path>& preferred)
{
    if (preferred && onOneFileSystem(item.parent_path(), *preferred) && FileIO::makePrivateFolder(*preferred)) {
        if (auto made = makeTemporaryFolder(*preferred / (prefix + "-XXXXXX")))
            return *made;
    }
    const auto made = makeTemporaryFolder(item.parent_path() / ("." + prefix + "-XXXXXX"));
    if (!made)
        return unexpected(describe(errno));
    return *made;
}

Moves& systemMoves()
{
    static SystemMoves moves;
    return moves;
}

std::optional<ReplaceFailure> replaceItem(const fs::path& original, const fs::path& replacement, Moves& moves)
{
    int error = moves.exchange(replacement, original);
    if (error == 0)
        return std::nullopt;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP)
        return ReplaceFailure{describe(error)};

    // No swap on this file system: two renames, with the old item kept
    // until the new one is in place.
    const fs::path aside = replacement.parent_path() / (replacement.filename().string() + ".previous");
    if ((error = moves.rename(original, aside)) != 0)
        return ReplaceFailure{describe(error)};
    if ((error = moves.rename(replacement, original)) != 0) {
        if (moves.rename(aside, original) != 0)
            return ReplaceFailure{describe(error), aside};
        return ReplaceFailure{describe(error)};
    }
    moves.rename(aside, replacement);
    return std::nullopt;
}

std::optional<std::string> copyItem(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    if (fs::symlink_status(to, error).type() != fs::file_type::not_found)
        return describe(error ? error.value() : EEXIST);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
    if (error)
        return error.message();
    return std::nullopt;
}

std::optional<std::string> moveItem(const fs::path& from, const fs::path& to, Moves& moves)
{
    std::error_code error;
    if (fs::symlink_status(to, error).type() != fs::file_type::not_found)
        return describe(error ? error.value() : EEXIST);
    const int renamed = moves.rename(from, to);
    if (renamed == 0)
        return std::nullopt;
    if (renamed != EXDEV)
        return describe(renamed);
    if (auto failure = copyItem(from, to))
        return failure;
    // The item is in its new place; what cannot be removed of the old one
    // (say, on a medium that is read-only) stays there.
    removeItem(from);
    return std::nullopt;
}

std::optional<std::string> removeItem(const fs::path& item)
{
    std::error_code error;
    fs::remove_all(item, error);
    if (error)
        return error.message();
    return std::nullopt;
}

} // namespace quarn::Files
