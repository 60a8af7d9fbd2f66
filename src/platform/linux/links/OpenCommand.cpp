#include "platform/OpenCommand.h"

#include "platform/linux/files/BundleFiles.h"
#include "platform/linux/processes/Spawn.h"

#include <cstring>
#include <optional>

namespace quarn::OpenCommand {

Result run(const std::vector<std::string>& arguments)
{
    const auto misuse = [](std::string problem) { return Result{badUsage, std::move(problem)}; };
    std::optional<std::string> appPath;
    std::optional<std::string> bundleID;
    std::vector<std::string> appArguments;

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--args") {
            appArguments.assign(arguments.begin() + std::ptrdiff_t(i) + 1, arguments.end());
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
                    if (++i >= arguments.size())
                        return misuse(std::string("-") + flag + " needs a value");
                    (flag == 'a' ? appPath : bundleID) = arguments[i];
                    break;
                default:
                    return misuse(std::string("unknown option -") + flag);
                }
            }
            continue;
        }
        if (appPath || bundleID)
            return misuse("unexpected argument " + argument);
        appPath = argument;
    }
    if (appPath && bundleID)
        return misuse("give either -a or -b, not both");
    if (!appPath && !bundleID)
        return misuse("no application given");

    const auto bundle = appPath ? BundleFiles::read(*appPath) : BundleFiles::find(*bundleID);
    if (!bundle) {
        return {failed,
            appPath ? "no application at " + *appPath : "no application with the bundle identifier " + *bundleID};
    }
    // A bundle made for an app of the desktop names its command itself.
    auto command = bundle->launchCommand(appArguments);
    if (command.empty())
        return {failed, "the application at " + bundle->location + " names no executable"};
    const std::string program = command.front();
    command.erase(command.begin());
    if (const int error = Spawn::detached(program, command); error != 0)
        return {failed, "cannot start " + program + ": " + std::strerror(error)};
    return {};
}

} // namespace quarn::OpenCommand
