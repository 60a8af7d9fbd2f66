#include "platform/OpenCommand.h"

#include "platform/linux/files/BundleFiles.h"
#include "platform/linux/processes/Spawn.h"

#include <cstring>
#include <optional>
#include <variant>

namespace quarn::OpenCommand {
namespace {

struct CommandLine {
    std::optional<std::string> appPath{};
    std::optional<std::string> bundleID{};
    std::vector<std::string> appArguments{};
    bool background = false; // -g
};

std::variant<CommandLine, Result> read(const std::vector<std::string>& arguments)
{
    const auto misuse = [](std::string problem) { return Result{badUsage, std::move(problem)}; };
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--args") {
            line.appArguments.assign(arguments.begin() + std::ptrdiff_t(i) + 1, arguments.end());
            break;
        }
        if (argument.size() > 1 && argument.front() == '-') {
            for (const char flag : argument.substr(1)) {
                switch (flag) {
                case 'n':
                    break;
                case 'g':
                    line.background = true;
                    break;
                case 'a':
                case 'b':
                    if (++i >= arguments.size())
                        return misuse(std::string("-") + flag + " needs a value");
                    (flag == 'a' ? line.appPath : line.bundleID) = arguments[i];
                    break;
                default:
                    return misuse(std::string("unknown option -") + flag);
                }
            }
            continue;
        }
        if (line.appPath || line.bundleID)
            return misuse("unexpected argument " + argument);
        line.appPath = argument;
    }
    if (line.appPath && line.bundleID)
        return misuse("give either -a or -b, not both");
    if (!line.appPath && !line.bundleID)
        return misuse("no application given");
    return line;
}

} // namespace

Result run(
    const std::vector<std::string>& arguments, std::optional<Activation> activation, const BundleLookup& bundleAt)
{
    auto read = OpenCommand::read(arguments);
    if (auto* result = std::get_if<Result>(&read))
        return *result;
    const CommandLine& line = std::get<CommandLine>(read);
    const auto& appPath = line.appPath;
    const auto& bundleID = line.bundleID;

    auto bundle = appPath && bundleAt ? bundleAt(*appPath) : std::nullopt;
    if (!bundle)
        bundle = appPath ? BundleFiles::read(*appPath) : BundleFiles::find(*bundleID);
    if (!bundle) {
        return {failed,
            appPath ? "no application at " + *appPath : "no application with the bundle identifier " + *bundleID};
    }
    // A bundle made for an app of the desktop names its command itself.
    auto command = bundle->launchCommand(line.appArguments);
    if (command.empty())
        return {failed, "the application at " + bundle->location + " names no executable"};
    const std::string program = command.front();
    command.erase(command.begin());
    // Tokens would let it come forward.
    if (line.background)
        activation = Activation{};
    if (const int error = Spawn::detached(program, command, activation); error != 0)
        return {failed, "cannot start " + program + ": " + std::strerror(error)};
    return {};
}

bool staysBehind(const std::vector<std::string>& arguments)
{
    const auto read = OpenCommand::read(arguments);
    const auto* line = std::get_if<CommandLine>(&read);
    return line && line->background;
}

} // namespace quarn::OpenCommand
