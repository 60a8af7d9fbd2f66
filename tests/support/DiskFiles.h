#pragma once

// What tests look at on disk after the program wrote there.

#include <filesystem>
#include <string>
#include <vector>

namespace quarn::test {

// The whole content of the file at `path`; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// The permission bits of the file at `path` (a link is followed).
std::filesystem::perms modeOf(const std::filesystem::path& path);

// The names of the entries of `folder`, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

// The usual file mode mask (022: what is made is readable by others unless
// the program says otherwise) while it lives, whatever the test runs under.
class UsualFileModeMask {
public:
    UsualFileModeMask();
    ~UsualFileModeMask();
    UsualFileModeMask(const UsualFileModeMask&) = delete;
    UsualFileModeMask& operator=(const UsualFileModeMask&) = delete;

private:
    unsigned m_old;
};

} // namespace quarn::test
