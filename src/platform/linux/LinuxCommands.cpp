#include "platform/Commands.h"

#include "platform/linux/processes/Spawn.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace quarn::Commands {
namespace {

// Where the kernel gives no process file descriptors: how often to look.
constexpr std::chrono::milliseconds pollInterval{10};

// Follows one child until it has ended, then reaps it, tells and deletes
// itself. A process file descriptor becomes readable when the child ends,
// so nothing waits and no SIGCHLD handler is needed.
class ChildWatch : public QObject {
public:
    ChildWatch(pid_t pid, std::function<void(std::optional<int>)> ended)
        : m_pid(pid)
        , m_ended(std::move(ended))
        , m_pidfd(int(syscall(SYS_pidfd_open, pid, 0)))
    {
        if (m_pidfd >= 0) {
            m_notifier = new QSocketNotifier(qintptr(m_pidfd), QSocketNotifier::Read, this);
            connect(m_notifier, &QSocketNotifier::activated, this, [this] { reap(); });
            return;
        }
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, [this] { reap(); });
        m_timer->start(pollInterval);
    }

    ~ChildWatch() override
    {
        delete m_notifier;
        if (m_pidfd >= 0)
            close(m_pidfd);
    }

private:
    void reap()
    {
        if (!m_ended)
            return;
        int status = 0;
        pid_t got;
        do {
            got = waitpid(m_pid, &status, WNOHANG);
        } while (got < 0 && errno == EINTR);
        if (got == 0)
            return; // still running
        if (m_notifier)
            m_notifier->setEnabled(false);
        if (m_timer)
            m_timer->stop();
        std::optional<int> result; // none when someone else reaped it
        if (got == m_pid)
            result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        auto ended = std::move(m_ended);
        m_ended = nullptr;
        deleteLater();
        ended(result);
    }

    pid_t m_pid;
    std::function<void(std::optional<int>)> m_ended;
    int m_pidfd;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace

bool run(const std::string& program, const std::vector<std::string>& arguments,
    std::function<void(std::optional<int>)> ended)
{
    const Spawn::Child child = Spawn::child(program, arguments);
    if (child.error != 0)
        return false;
    new ChildWatch(child.pid, std::move(ended)); // deletes itself once the child is reaped
    return true;
}

} // namespace quarn::Commands
