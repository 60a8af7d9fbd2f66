#pragma once

// The system's register of applications and of the default application for
// each URL scheme.

#include "platform/BundleInfo.h"

#include <optional>
#include <string>

namespace quarn {

class LaunchServices {
public:
    virtual ~LaunchServices() = default;

    // Makes the bundle at `location` known to the system with the URL schemes
    // it declares, replacing an earlier registration. False when it could not.
    virtual bool registerBundle(const std::string& location) = 0;
    // The application that opens links of `scheme`; none when there is none,
    // or when it is no application bundle.
    virtual std::optional<BundleInfo> defaultApplication(const std::string& scheme) const = 0;
    // Makes the bundle at `location` the default for `scheme`. False when the
    // system did not take it.
    virtual bool setDefaultApplication(const std::string& location, const std::string& scheme) = 0;
};

} // namespace quarn
