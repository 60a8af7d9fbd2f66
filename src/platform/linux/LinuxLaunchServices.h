#pragma once

// Launch Services on a freedesktop system. Registering a bundle writes the
// desktop entry "<bundle id>.desktop" to $XDG_DATA_HOME/applications, with
// the bundle's executable as Exec and its URL schemes as x-scheme-handler
// MIME types; defaults are the [Default Applications] of
// $XDG_CONFIG_HOME/mimeapps.list. So xdg-open and the desktop's own settings
// see the same registrations and defaults as the program.

#include "platform/LaunchServices.h"

#include <filesystem>
#include <vector>

namespace quarn {

class LinuxLaunchServices : public LaunchServices {
public:
    bool registerBundle(const std::string& location) override;
    std::optional<BundleInfo> defaultApplication(const std::string& scheme) const override;
    bool setDefaultApplication(const std::string& location, const std::string& scheme) override;

    // The bundles registered so far (their locations, as registered).
    static std::vector<std::filesystem::path> registeredBundles();
    // The desktop entry of a registered bundle.
    static std::filesystem::path desktopEntryPath(const std::string& bundleID);
    static std::filesystem::path mimeAppsListPath();

    // The key of our desktop entries that leads back to the bundle.
    static constexpr const char* bundleKey = "X-Quarn-Bundle";
};

} // namespace quarn
