/*
 * The system root comes from QUARN_SYSTEM_ROOT when it is set and not empty, else "/".
 */
#include "platform/SystemFolders.h"

#include <cstdlib>

namespace quarn::SystemFolders {

std::filesystem::path root()
{
    const char* variable = std::getenv("QUARN_SYSTEM_ROOT");
    return variable && *variable ? std::filesystem::path(variable) : std::filesystem::path("/");
}

std::filesystem::path applications()
{
    return root() / "Applications";
}

} // namespace quarn::SystemFolders
