#pragma once

// File events that happen only when the test says so. A watch opens on a
// path that exists on disk (as the real one does; a folder watch on a
// folder), and `fire` delivers events to the live watches of a path; a
// deletion ends them, as it ends a real watch.

#include "platform/FileEvents.h"

#include <filesystem>
#include <memory>
#include <set>
#include <vector>

namespace quarn::test {

class FakeFileEvents : public FileEvents {
public:
    std::unique_ptr<Watch> watch(const std::filesystem::path& path, Events events, Handler handler) override;
    std::unique_ptr<Watch> watchFolder(
        const std::filesystem::path& path, Events events, FolderHandler handler) override;

    // Delivers `events` to every live watch of `path` that asked for at least
    // one of them (each gets the ones it asked for); folder watches hear of
    // `entries` with a `written` or an `entryChanged` (none: the system lost
    // track of which).
    // Returns how many handlers ran.
    int fire(const std::filesystem::path& path, Events events, const Entries& entries = {});

    // Live watches of `path`.
    int watchCount(const std::filesystem::path& path) const;
    // How many watches were opened on `path` so far, ended ones included.
    int openedCount(const std::filesystem::path& path) const;

    // Makes watches on `path` fail from now on, even where it exists.
    void refuse(const std::filesystem::path& path) { m_refused.insert(path.lexically_normal()); }
    // Lets watches on `path` open again.
    void allow(const std::filesystem::path& path) { m_refused.erase(path.lexically_normal()); }

private:
    struct Entry;
    class FakeWatch;

    std::unique_ptr<Watch> open(
        const std::filesystem::path& path, Events events, bool foldersOnly, FolderHandler handler);

    std::vector<std::shared_ptr<Entry>> m_entries;
    std::set<std::filesystem::path> m_refused;
};

} // namespace quarn::test
