#include "platform/linux/processes/Spawn.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <initializer_list>

extern char** environ;

namespace quarn::Spawn {
namespace {

// The first of the results of a few setup calls that is an error, else 0.
int firstError(std::initializer_list<int> results)
{
    const auto failed = std::find_if(results.begin(), results.end(), [](int result) { return result != 0; });
    return failed == results.end() ? 0 : *failed;
}

// What every program started here gets: its standard streams on
// /dev/null. Made once: checking each descriptor costs a system call, for
// every start.
struct NullStreams {
    NullStreams()
    {
        posix_spawn_file_actions_init(&actions);
        error = firstError({
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDWR, 0),
            posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO),
            posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO),
        });
    }
    ~NullStreams() { posix_spawn_file_actions_destroy(&actions); }
    NullStreams(const NullStreams&) = delete;
    NullStreams& operator=(const NullStreams&) = delete;

    posix_spawn_file_actions_t actions;
    int error = 0;
};

// Read only once made, by any number of starts at once.
const NullStreams& nullStreams()
{
    static const NullStreams streams;
    return streams;
}

// Everything posix_spawn needs, made before any process starts: the
// intermediate shares this process's heap and whatever locks other threads
// hold, so it must not allocate.
class Request {
public:
    Request(const std::string& program, const std::vector<std::string>& arguments, short flags,
        const std::optional<Activation>& activation)
    {
        m_argv.reserve(arguments.size() + 2);
        m_argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& argument : arguments)
            m_argv.push_back(const_cast<char*>(argument.c_str()));
        m_argv.push_back(nullptr);
        if (activation)
            setEnvironment(*activation);

        posix_spawnattr_init(&m_attributes);
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        m_error = firstError({
            nullStreams().error,
            posix_spawnattr_setsigmask(&m_attributes, &none),
            posix_spawnattr_setsigdefault(&m_attributes, &all),
            posix_spawnattr_setflags(
                &m_attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF)),
        });
    }

    ~Request() { posix_spawnattr_destroy(&m_attributes); }

    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    int error() const { return m_error; }

    // Returns 0 or the errno; glibc reports exec's failure here too.
    int start(pid_t& pid) const
    {
        return posix_spawnp(&pid, m_argv.front(), &nullStreams().actions, &m_attributes, m_argv.data(),
            m_environment ? m_envp.data() : environ);
    }

private:
    // This process's environment with the activation's variables in place of its own.
    void setEnvironment(const Activation& activation)
    {
        static constexpr const char* tokenName = "XDG_ACTIVATION_TOKEN";
        static constexpr const char* startupIDName = "DESKTOP_STARTUP_ID";
        const auto named = [](const char* entry, const char* name) {
            const std::size_t length = std::strlen(name);
            return std::strncmp(entry, name, length) == 0 && entry[length] == '=';
        };
        for (char** entry = environ; entry && *entry; ++entry) {
            if (!named(*entry, tokenName) && !named(*entry, startupIDName))
                m_envp.push_back(*entry);
        }
        if (activation.token)
            m_variables.push_back(std::string(tokenName) + "=" + *activation.token);
        if (activation.startupID)
            m_variables.push_back(std::string(startupIDName) + "=" + *activation.startupID);
        for (auto& variable : m_variables)
            m_envp.push_back(variable.data());
        m_envp.push_back(nullptr);
        m_environment = true;
    }

    std::vector<char*> m_argv;
    bool m_environment = false; // m_envp, not this process's, when set
    std::vector<std::string> m_variables;
    std::vector<char*> m_envp;
    posix_spawnattr_t m_attributes;
    int m_error = 0;
};

struct Intermediate {
    const Request* request = nullptr;
    int error = -1; // stays negative when the intermediate ended before it could say
};

// Runs in the intermediate, on a stack of its own in this process's memory.
// Its child, the program, is orphaned as it ends.
int runIntermediate(void* data)
{
    auto* job = static_cast<Intermediate*>(data);
    pid_t pid = 0;
    job->error = job->request->start(pid);
    _exit(0);
}

// Room for posix_spawn's own frames; it maps the program's stack itself.
constexpr std::size_t intermediateStackSize = 32 * 1024;

} // namespace

Child child(
    const std::string& program, const std::vector<std::string>& arguments, const std::optional<Activation>& activation)
{
    const Request request(program, arguments, 0, activation);
    if (request.error() != 0)
        return {.pid = -1, .error = request.error()};
    pid_t pid = -1;
    if (const int error = request.start(pid); error != 0)
        return {.pid = -1, .error = error};
    return {.pid = pid, .error = 0};
}

int detached(
    const std::string& program, const std::vector<std::string>& arguments, const std::optional<Activation>& activation)
{
    const Request request(program, arguments, POSIX_SPAWN_SETSID, activation);
    if (request.error() != 0)
        return request.error();
    // The intermediate's stack is a part of this thread's, which waits
    // meanwhile: mapping one and unmapping it again would cost every other
    // thread of this process a TLB flush.
    alignas(16) char stack[intermediateStackSize];

    Intermediate job{.request = &request};
    // The intermediate runs on this process's memory, so none of its signal
    // handlers may run there: every signal stays blocked until it has ended
    // (the program gets its own mask from the request).
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    // CLONE_VFORK: this thread goes on only once the intermediate has ended,
    // which is after the program has exec'd or failed to. Its end signals
    // nothing (no SIGCHLD wakes the main thread's loop for each link): it is
    // reaped here, as a child of that kind is (__WALL).
    const pid_t intermediate = clone(runIntermediate, stack + intermediateStackSize, CLONE_VM | CLONE_VFORK, &job);
    const int cloneError = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (intermediate < 0)
        return cloneError;
    int status = 0;
    while (waitpid(intermediate, &status, __WALL) < 0 && errno == EINTR) { }
    return job.error < 0 ? EIO : job.error;
}

} // namespace quarn::Spawn
