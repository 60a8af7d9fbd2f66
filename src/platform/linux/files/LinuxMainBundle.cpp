/*
 * Finds the bundle that encloses an executable, resolving links first. It fills the main bundle's
 * location and, when that bundle reads, its identifier, short version and build.
 */
#include "platform/linux/files/LinuxMainBundle.h"

#include "platform/linux/files/BundleFiles.h"

namespace fs = std::filesystem;

namespace quarn::LinuxMainBundle {

MainBundle read(const fs::path& executable)
{
    std::error_code error;
    fs::path resolved = fs::canonical(executable, error);
    // When the path can't be resolved, the path as given is searched instead.
    if (error)
        resolved = executable;
    MainBundle main;
    const auto location = BundleFiles::enclosingBundle(resolved);
    if (!location)
        return main;
    main.location = location->string();
    if (const auto bundle = BundleFiles::read(*location)) {
        main.identifier = bundle->identifier;
        main.shortVersion = bundle->shortVersion;
        main.build = bundle->build;
    }
    return main;
}

} // namespace quarn::LinuxMainBundle
