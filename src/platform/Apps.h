#pragma once

// The applications installed on this machine: bundles in the Applications
// folders and bundles registered with Launch Services. Every call looks
// afresh; nothing is cached.

#include "platform/BundleInfo.h"

#include <optional>
#include <string>
#include <vector>

namespace quarn {

class Apps {
public:
    virtual ~Apps() = default;

    // The bundle at `location`; none when it is no folder with a readable
    // Info.plist.
    virtual std::optional<BundleInfo> bundleAt(const std::string& location) const = 0;
    // The installed app with this bundle identifier; where several copies
    // are installed, the first in the search order. None for the empty text.
    virtual std::optional<BundleInfo> appWithBundleID(const std::string& bundleID) const = 0;
    // Every installed app that declares this URL scheme.
    virtual std::vector<BundleInfo> appsForScheme(const std::string& scheme) const = 0;
};

} // namespace quarn
