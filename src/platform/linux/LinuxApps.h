#pragma once

// Installed applications on Linux: the bundles in the application folders
// (see BundleFiles::applicationFolders), then those registered with Launch
// Services through a desktop entry of ours in $XDG_DATA_HOME/applications.

#include "platform/Apps.h"

namespace quarn {

class LinuxApps : public Apps {
public:
    std::optional<BundleInfo> bundleAt(const std::string& location) const override;
    std::optional<BundleInfo> appWithBundleID(const std::string& bundleID) const override;
    std::vector<BundleInfo> appsForScheme(const std::string& scheme) const override;

private:
    std::vector<BundleInfo> installed() const;
};

} // namespace quarn
