#include "platform/linux/xdg/MimeAppsCache.h"

#include "platform/StreamFile.h"

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace fs = std::filesystem;

namespace quarn::MimeAppsCache {
namespace {

// What tells one version of a file from another without reading it.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0; // nanoseconds since 1970

    bool operator==(const Stamp&) const = default;
};

std::optional<Stamp> stampOf(const fs::path& path)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return Stamp{status.st_dev, status.st_ino, status.st_size,
        std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

// Whether what was read of a file with this stamp can stand for it while
// the stamp stays: changed long enough before now that a change in place
// since would show in its time.
bool isSettled(const Stamp& stamp)
{
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return now.count() - stamp.modified > std::chrono::nanoseconds(settleTime).count();
}

struct Kept {
    Stamp stamp;
    std::shared_ptr<const MimeAppsList::Values> values;
};

std::mutex keptLock;
std::map<fs::path, Kept>& kept()
{
    static std::map<fs::path, Kept> files;
    return files;
}

} // namespace

std::shared_ptr<const MimeAppsList::Values> schemeValues(const fs::path& path)
{
    const auto stamp = stampOf(path);
    {
        const std::lock_guard lock(keptLock);
        auto& files = kept();
        const auto it = files.find(path);
        if (it != files.end() && stamp && it->second.stamp == *stamp)
            return it->second.values;
        if (it != files.end())
            files.erase(it);
    }
    static const auto none = std::make_shared<const MimeAppsList::Values>(std::string());
    if (!stamp)
        return none;
    // Read without the lock: a lookup of another file waits for no read of this one.
    auto text = FileIO::readShortLines(path, MimeAppsList::longestLine,
        [](std::string_view line) { return MimeAppsList::isHeaderOrKeyFrom(line, schemeTypes); });
    if (!text)
        return none;
    auto values = std::make_shared<const MimeAppsList::Values>(std::move(*text));
    // Kept only when the file read is the one stamped, and settled.
    if (stampOf(path) == stamp && isSettled(*stamp)) {
        const std::lock_guard lock(keptLock);
        kept()[path] = {*stamp, values};
    }
    return values;
}

} // namespace quarn::MimeAppsCache
