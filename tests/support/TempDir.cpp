#include "support/TempDir.h"

#include "support/DiskFiles.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace quarn::test {

namespace {
// Read before main, so before any test has changed $TMPDIR.
const std::filesystem::path startup = std::filesystem::temp_directory_path();
} // namespace

const std::filesystem::path& TempDir::startupTemporary()
{
    return startup;
}

TempDir::TempDir()
    : TempDir(std::filesystem::temp_directory_path())
{
}

TempDir::TempDir(const std::filesystem::path& parent)
{
    std::string pattern = (parent / "quarn-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TempDir::write(const std::filesystem::path& relative, std::string_view content) const
{
    const auto file = m_path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return file;
}

std::string TempDir::read(const std::filesystem::path& relative) const
{
    return readFile(m_path / relative);
}

} // namespace quarn::test
