#include "support/OrdinaryUser.h"

#include "support/HangBound.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <thread>

namespace fs = std::filesystem;

namespace quarn::test {

OrdinaryUser::OrdinaryUser()
    : m_uid(::geteuid())
    , m_gid(::getegid())
{
    if (m_uid != 0)
        return;
    const struct passwd* nobody = ::getpwnam("nobody");
    m_uid = nobody ? nobody->pw_uid : 65534;
    m_gid = nobody ? nobody->pw_gid : 65534;
}

void OrdinaryUser::give(const fs::path& path) const
{
    if (::geteuid() != 0)
        return;
    EXPECT_EQ(::lchown(path.c_str(), m_uid, m_gid), 0) << path;
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(path, error)))
        return;
    for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error))
        EXPECT_EQ(::lchown(it->path().c_str(), m_uid, m_gid), 0) << it->path();
}

bool OrdinaryUser::run(const std::function<void()>& body) const
{
    // What waits in the buffers would be written twice, by both processes.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork failed";
        return false;
    }
    if (child == 0) {
        ::umask(0);
        if (::geteuid() == 0
            && (::setgroups(0, nullptr) != 0 || ::setgid(m_gid) != 0 || ::setuid(m_uid) != 0 || ::geteuid() == 0)) {
            std::fprintf(stderr, "could not become an ordinary user\n");
            std::_Exit(3);
        }
        try {
            body();
        } catch (const std::exception& error) {
            ADD_FAILURE() << "threw " << error.what();
        } catch (...) {
            ADD_FAILURE() << "threw";
        }
        std::fflush(nullptr);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    // Longer than the child's own waits, so that it says which one failed.
    const auto giveUp = std::chrono::steady_clock::now() + hangBound + std::chrono::seconds(30);
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "the child running as an ordinary user hangs";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace quarn::test
