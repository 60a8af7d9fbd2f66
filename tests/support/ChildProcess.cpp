#include "support/ChildProcess.h"

#include "support/HangBound.h"

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <unistd.h>

extern char** environ;

namespace quarn::test {

namespace {

std::string commandLine(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments)
{
    adoptOrphans();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int error = posix_spawnp(&m_pid, program.c_str(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        throw std::runtime_error("cannot start " + program);

    // posix_spawn returns while the kernel may still be setting up the new
    // program's arguments; tests look at them, so wait until they show. A
    // program may be quicker and have become another already (the launcher
    // does) or have ended: then there is nothing more to wait for.
    std::string tail = arguments.empty() ? program : "";
    for (const auto& argument : arguments)
        tail += (tail.empty() ? "" : std::string(1, '\0')) + argument;
    tail += '\0';
    const std::string own = commandLine("/proc/self/cmdline");
    const std::string cmdline = "/proc/" + std::to_string(m_pid) + "/cmdline";
    const auto deadline = std::chrono::steady_clock::now() + hangBound;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string text = commandLine(cmdline);
        if (text.ends_with(tail) || (!text.empty() && text != own) || !isAlive(m_pid))
            break;
        usleep(1000);
    }
}

ChildProcess::~ChildProcess()
{
    kill(-m_pid, SIGKILL);
    // Every member of the group is this process's child by now or becomes one
    // as its parent dies.
    int status = 0;
    while (waitpid(-m_pid, &status, 0) > 0 || errno == EINTR) { }
}

void adoptOrphans()
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

bool isAlive(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return false;
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z' && text[close + 2] != 'X';
}

} // namespace quarn::test
