#include "support/StrangerSocket.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quarn::test {
namespace {

// What the process writes on its report pipe: 'L' once it listens at the
// name, 'C' for each connection, and 'B' with a byte for each byte it was sent.
void report(int fd, char what, char byte = 0)
{
    const char message[2] = {what, byte};
    const ssize_t ignored = write(fd, message, what == 'B' ? 2 : 1);
    (void)ignored;
}

// In the forked child: system calls only.
[[noreturn]] void serve(const sockaddr_un& beside, const char* target, int reports)
{
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    unlink(beside.sun_path);
    if (listener < 0 || bind(listener, reinterpret_cast<const sockaddr*>(&beside), sizeof(beside)) != 0
        || listen(listener, 16) != 0 || rename(beside.sun_path, target) != 0)
        _exit(1);
    report(reports, 'L');
    while (true) {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection < 0) {
            if (errno == EINTR)
                continue;
            _exit(1);
        }
        report(reports, 'C');
        bool sent = false;
        char buffer[256];
        while (true) {
            pollfd entry{connection, POLLIN, 0};
            if (poll(&entry, 1, 1000) <= 0)
                break;
            const ssize_t count = read(connection, buffer, sizeof(buffer));
            if (count <= 0)
                break;
            for (ssize_t i = 0; i < count; ++i)
                report(reports, 'B', buffer[i]);
            sent = true;
        }
        if (sent) {
            const char answer[] = "ok\n";
            const ssize_t ignored = send(connection, answer, sizeof(answer) - 1, MSG_NOSIGNAL);
            (void)ignored;
        }
        close(connection);
    }
}

} // namespace

StrangerSocket::StrangerSocket(const std::filesystem::path& target)
{
    sockaddr_un beside{};
    beside.sun_family = AF_UNIX;
    const std::string name = (target.parent_path() / ("stranger-" + std::to_string(getpid()) + ".sock")).string();
    std::strncpy(beside.sun_path, name.c_str(), sizeof(beside.sun_path) - 1);
    const std::string targetName = target.string();
    int pipe[2];
    if (pipe2(pipe, O_CLOEXEC) != 0)
        return;
    m_pid = fork();
    if (m_pid == 0) {
        close(pipe[0]);
        serve(beside, targetName.c_str(), pipe[1]);
    }
    close(pipe[1]);
    m_reports = pipe[0];
    if (m_pid < 0)
        return;
    const auto deadline = std::chrono::steady_clock::now() + hangBound;
    while (!m_listening && std::chrono::steady_clock::now() < deadline) {
        readReports(std::chrono::milliseconds(100));
        if (!m_listening && waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1; // it could not
            return;
        }
    }
}

StrangerSocket::~StrangerSocket()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) { }
    }
    if (m_reports >= 0)
        close(m_reports);
}

bool StrangerSocket::readReports(std::chrono::milliseconds wait)
{
    if (m_reports < 0)
        return false;
    pollfd entry{m_reports, POLLIN, 0};
    if (poll(&entry, 1, int(wait.count())) <= 0)
        return false;
    char buffer[512];
    const ssize_t count = read(m_reports, buffer, sizeof(buffer));
    for (ssize_t i = 0; i < count; ++i) {
        switch (buffer[i]) {
        case 'L':
            m_listening = true;
            break;
        case 'C':
            ++m_connections;
            break;
        case 'B':
            // Its byte follows; a pipe read may split the pair.
            if (i + 1 < count) {
                m_received += buffer[++i];
            } else {
                char byte = 0;
                if (read(m_reports, &byte, 1) == 1)
                    m_received += byte;
            }
            break;
        }
    }
    return count > 0;
}

bool StrangerSocket::waitForConnection(std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (m_connections == 0 && readReports(std::chrono::milliseconds(0))) { }
    while (m_connections == 0 && std::chrono::steady_clock::now() < deadline)
        readReports(std::chrono::milliseconds(50));
    return m_connections > 0;
}

const std::string& StrangerSocket::received()
{
    while (readReports(std::chrono::milliseconds(0))) { }
    return m_received;
}

} // namespace quarn::test
