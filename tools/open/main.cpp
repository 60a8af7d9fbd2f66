// open: starts an application bundle with arguments and returns at once.
//
//   open [-n] [-g] -a <app path> [--args <argument>...]
//   open [-n] [-g] -b <bundle identifier> [--args <argument>...]
//   open <app path>
//
// Options may be joined ("-na", "-gna"). The app's executable starts in a
// session of its own, its standard streams on /dev/null, with the arguments
// after "--args"; open exits 0 as soon as it runs, without waiting for it.
// -n (a new instance) is what always happens here, and -g (stay in the
// background) is left to the window manager. When the app cannot be found or
// its executable cannot start, open says why on standard error and exits 1;
// bad usage exits 2.

#include "platform/linux/BundleFiles.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int failed = 1;
constexpr int badUsage = 2;

int usage(const std::string& problem)
{
    std::fprintf(stderr, "open: %s\n", problem.c_str());
    std::fprintf(stderr, "usage: open [-n] [-g] (-a <app path> | -b <bundle identifier>) [--args <argument>...]\n");
    return badUsage;
}

int fail(const std::string& problem)
{
    std::fprintf(stderr, "open: %s\n", problem.c_str());
    return failed;
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= std::size_t(written);
    }
    return true;
}

// Starts `program` in a grandchild that no one waits for, so the started
// application outlives this process and is never its zombie. The errno of a
// failed fork or exec comes back through a close-on-exec pipe: end of file
// on that pipe means the exec succeeded. Returns 0 or that errno.
int startDetached(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return errno;
    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return error;
    }
    if (child == 0) {
        close(report[0]);
        setsid();
        const pid_t grandchild = fork();
        if (grandchild != 0) {
            if (grandchild < 0) {
                const int error = errno;
                writeAll(report[1], &error, sizeof error);
            }
            _exit(0);
        }
        // The app must not hold the caller's pipes or terminal: whoever runs
        // open and reads its output would otherwise wait for the app to end.
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            if (null > STDERR_FILENO)
                close(null);
        }
        execv(program.c_str(), argv.data());
        const int error = errno;
        writeAll(report[1], &error, sizeof error);
        _exit(127);
    }

    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got == ssize_t(sizeof error))
        return error;
    if (got != 0)
        return EIO;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::optional<std::string> appPath;
    std::optional<std::string> bundleID;
    std::vector<std::string> appArguments;

    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--args") {
            appArguments.assign(argv + i + 1, argv + argc);
            break;
        }
        if (argument.size() > 1 && argument.front() == '-') {
            for (const char flag : argument.substr(1)) {
                switch (flag) {
                case 'n':
                case 'g':
                    break;
                case 'a':
                case 'b':
                    if (++i >= argc)
                        return usage(std::string("-") + flag + " needs a value");
                    (flag == 'a' ? appPath : bundleID) = argv[i];
                    break;
                default:
                    return usage(std::string("unknown option -") + flag);
                }
            }
            continue;
        }
        if (appPath || bundleID)
            return usage("unexpected argument " + argument);
        appPath = argument;
    }
    if (appPath && bundleID)
        return usage("give either -a or -b, not both");
    if (!appPath && !bundleID)
        return usage("no application given");

    const auto bundle = appPath ? quarn::BundleFiles::read(*appPath) : quarn::BundleFiles::find(*bundleID);
    if (!bundle) {
        return fail(
            appPath ? "no application at " + *appPath : "no application with the bundle identifier " + *bundleID);
    }
    // A bundle made for an app of the desktop names its command itself.
    auto command = bundle->launchCommand(appArguments);
    if (command.empty())
        return fail("the application at " + bundle->location + " names no executable");
    const std::string program = command.front();
    command.erase(command.begin());
    if (const int error = startDetached(program, command); error != 0)
        return fail("cannot start " + program + ": " + std::strerror(error));
    return 0;
}
