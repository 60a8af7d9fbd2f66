#pragma once

// A local sender on the program's link socket, made with plain calls so that
// many of them can flood it from threads: blocking, with sends and reads that
// give up after `patience` so that a flood can be stopped. Header only, for
// the tests and the benchmarks alike.

#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace quarn::test {

class SocketSender {
public:
    explicit SocketSender(const std::filesystem::path& socketFile, std::chrono::microseconds patience)
        : m_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socketFile.c_str(), sizeof(address.sun_path) - 1);
        const timeval wait{time_t(patience.count() / 1000000), suseconds_t(patience.count() % 1000000)};
        setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        if (connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::close(std::exchange(m_fd, -1));
    }
    ~SocketSender()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SocketSender(const SocketSender&) = delete;
    SocketSender& operator=(const SocketSender&) = delete;

    bool isOpen() const { return m_fd >= 0; }

    // Sends as much of `bytes` as the program takes, until `stop`; whether all went.
    bool send(const std::string& bytes, const std::atomic<bool>& stop)
    {
        std::size_t written = 0;
        while (written < bytes.size() && !stop) {
            const ssize_t count = ::send(m_fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
            if (count > 0)
                written += std::size_t(count);
            else if (errno != EINTR && errno != EAGAIN)
                return false;
        }
        return written == bytes.size();
    }

    // The answer's first line, waiting until `stop`; empty when none came.
    std::string answer(const std::atomic<bool>& stop)
    {
        std::string answer;
        char buffer[256];
        while (!stop && answer.find('\n') == std::string::npos) {
            const ssize_t count = recv(m_fd, buffer, sizeof buffer, 0);
            if (count > 0)
                answer.append(buffer, std::size_t(count));
            else if (count == 0 || (errno != EINTR && errno != EAGAIN))
                break;
        }
        return answer.substr(0, answer.find('\n'));
    }

    // Whether the program has answered or closed its end, without waiting.
    bool isDone() const
    {
        char byte = 0;
        const ssize_t count = recv(m_fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
        return count >= 0 || (errno != EAGAIN && errno != EINTR);
    }

private:
    int m_fd;
};

// A field of /proc/<pid>/status that counts kB, in bytes; 0 once the process is gone.
inline std::size_t procStatusBytes(pid_t pid, const std::string& field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(field + ":"))
            return std::stoul(line.substr(field.size() + 1)) * 1024;
    }
    return 0;
}

} // namespace quarn::test
