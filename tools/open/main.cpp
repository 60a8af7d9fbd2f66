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
#include "platform/linux/Spawn.h"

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
    if (const int error = quarn::Spawn::detached(program, command); error != 0)
        return fail("cannot start " + program + ": " + std::strerror(error));
    return 0;
}
