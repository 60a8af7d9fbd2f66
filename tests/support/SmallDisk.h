#pragma once

// A real file system of a few pages (tmpfs) mounted at a folder while it
// lives, for what only a full disk does: writes that stop halfway, with
// ENOSPC. Mounting needs root (as CI runs); `mounted()` says whether it is
// there, and a test skips, saying why, when it is not.

#include <cstddef>
#include <filesystem>
#include <string>

namespace quarn::test {

class SmallDisk {
public:
    // Mounts `bytes` of tmpfs at `folder`, made when missing.
    SmallDisk(const std::filesystem::path& folder, std::size_t bytes);
    // Unmounts it, with whatever it holds.
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    // Why it is not, for the test's skip.
    const std::string& why() const { return m_why; }

    // Fills it with a file of its own, but for `free` bytes (rounded to
    // the page), and gives them back with give().
    void fill(std::size_t free);
    void give();

private:
    std::filesystem::path m_folder;
    bool m_mounted = false;
    std::string m_why;
};

} // namespace quarn::test
