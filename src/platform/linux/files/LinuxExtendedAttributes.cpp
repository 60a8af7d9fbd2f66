#include "platform/linux/files/LinuxExtendedAttributes.h"

#include <sys/xattr.h>

namespace fs = std::filesystem;

namespace quarn {

void LinuxExtendedAttributes::removeRecursively(const fs::path& item, const std::string& name)
{
    const std::string attribute = "user." + name;
    // Whether it was there or could go changes nothing for the caller.
    ::lremovexattr(item.c_str(), attribute.c_str());
    std::error_code error;
    // The iteration enters no linked folder, and lremovexattr changes no
    // link's target.
    for (fs::recursive_directory_iterator it(item, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error))
        ::lremovexattr(it->path().c_str(), attribute.c_str());
}

} // namespace quarn
