// open: starts an application bundle with arguments and returns at once;
// platform/OpenCommand.h says how it is used. When the app cannot be found
// or its executable cannot start, it says why on standard error and exits 1;
// bad usage exits 2.

#include "platform/OpenCommand.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const auto result = quarn::OpenCommand::run(std::vector<std::string>(argv + 1, argv + argc));
    if (result.status != quarn::OpenCommand::started) {
        std::fprintf(stderr, "open: %s\n", result.problem.c_str());
        if (result.status == quarn::OpenCommand::badUsage)
            std::fprintf(stderr, "%s\n", quarn::OpenCommand::usage);
    }
    return result.status;
}
