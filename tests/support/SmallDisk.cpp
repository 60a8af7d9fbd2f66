#include "support/SmallDisk.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace fs = std::filesystem;

namespace quarn::test {
namespace {

constexpr const char* fillerName = ".filler";

} // namespace

SmallDisk::SmallDisk(const fs::path& folder, std::size_t bytes)
    : m_folder(folder)
{
    if (::geteuid() != 0) {
        m_why = "mounting a small tmpfs needs root";
        return;
    }
    std::error_code error;
    fs::create_directories(folder, error);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
        m_why = std::string("can't mount a tmpfs here: ") + std::strerror(errno);
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(m_folder.c_str(), MNT_DETACH);
}

void SmallDisk::fill(std::size_t free)
{
    const fs::path filler = m_folder / fillerName;
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    const std::vector<char> page(4096, 'x');
    while (::write(fd, page.data(), page.size()) > 0) { }
    ASSERT_EQ(errno, ENOSPC);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    const off_t pages = off_t((free + page.size() - 1) / page.size() * page.size());
    ASSERT_EQ(::ftruncate(fd, size > pages ? size - pages : 0), 0);
    ::close(fd);
}

void SmallDisk::give()
{
    std::error_code error;
    fs::remove(m_folder / fillerName, error);
}

} // namespace quarn::test
