#include "support/NamedPipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <system_error>

namespace quarn::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

NamedPipe::NamedPipe(fs::path path)
    : m_path(std::move(path))
{
    if (::mkfifo(m_path.c_str(), 0600) != 0)
        throw std::system_error(errno, std::generic_category(), "mkfifo " + m_path.string());
    m_thread = std::thread([this] { partner(); });
}

NamedPipe::~NamedPipe()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    m_thread.join();
}

bool NamedPipe::isThere() const
{
    std::error_code error;
    return fs::symlink_status(m_path, error).type() == fs::file_type::fifo;
}

void NamedPipe::partner()
{
    std::unique_lock lock(m_mutex);
    const auto stopsWithin
        = [&](std::chrono::milliseconds time) { return m_stopped.wait_for(lock, time, [&] { return m_stop; }); };
    while (!stopsWithin(50ms)) {
        // Read and write at once: a reader waiting in open() for a writer,
        // or a writer waiting for a reader, is let go. Held a while, so that
        // a writer let go has written before it closes (a write into a pipe
        // without a reader would end the test program), then closed, so that
        // a reader let go sees the end of the pipe.
        const int descriptor = ::open(m_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        struct stat status { };
        if (::fstat(descriptor, &status) == 0 && S_ISFIFO(status.st_mode)) {
            stopsWithin(200ms);
            char bytes[4096];
            for (ssize_t count; (count = ::read(descriptor, bytes, sizeof bytes)) > 0;)
                m_bytesWritten += std::size_t(count);
        }
        ::close(descriptor);
    }
}

} // namespace quarn::test
