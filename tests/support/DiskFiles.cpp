#include "support/DiskFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace quarn::test {

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

fs::perms modeOf(const fs::path& path)
{
    return fs::status(path).permissions() & fs::perms::mask;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

UsualFileModeMask::UsualFileModeMask()
    : m_old(::umask(022))
{
}

UsualFileModeMask::~UsualFileModeMask()
{
    ::umask(static_cast<mode_t>(m_old));
}

} // namespace quarn::test
