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

// Leaves a UNIX socket at `path`, as a program that bound one there and
// ended would (opening it fails with ENXIO). False when it cannot.
bool makeSocketFile(const std::filesystem::path& path);

// The names of the entries of `folder`, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder);

// A file mode mask while it lives, whatever the test runs under: by
// default the usual one (022: what is made is readable by others unless the
// program says otherwise); 0 lets everyone do anything with what is made,
// unless the program says otherwise.
class UsualFileModeMask {
public:
    explicit UsualFileModeMask(unsigned mask = 022);
    ~UsualFileModeMask();
    UsualFileModeMask(const UsualFileModeMask&) = delete;
    UsualFileModeMask& operator=(const UsualFileModeMask&) = delete;

private:
    unsigned m_old;
};

} // namespace quarn::test
