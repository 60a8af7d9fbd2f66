#pragma once

// A fresh folder under the system's temporary directory, removed with
// everything in it when the object goes away.

#include <filesystem>
#include <string>
#include <string_view>

namespace quarn::test {

class TempDir {
public:
    // Under the temporary directory of the moment ($TMPDIR, which a
    // throwaway machine points into itself).
    TempDir();
    // Under `parent`, for folders that outlive the test that first asks
    // for them (see startupTemporary).
    explicit TempDir(const std::filesystem::path& parent);
    // The temporary directory as it was when the test program started.
    static const std::filesystem::path& startupTemporary();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Writes `content` to the file at `relative`, making its parent folders.
    std::filesystem::path write(const std::filesystem::path& relative, std::string_view content) const;
    // The whole content of the file at `relative`; empty when it cannot be read.
    std::string read(const std::filesystem::path& relative) const;

private:
    std::filesystem::path m_path;
};

} // namespace quarn::test
