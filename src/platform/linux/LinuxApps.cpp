#include "platform/linux/LinuxApps.h"

#include "platform/linux/BundleFiles.h"
#include "platform/linux/LinuxLaunchServices.h"

#include <set>

namespace fs = std::filesystem;

namespace quarn {
namespace {

// Two spellings of one folder are one bundle.
std::string identity(const std::string& location)
{
    std::error_code error;
    const auto canonical = fs::weakly_canonical(location, error);
    return error ? location : canonical.string();
}

} // namespace

std::optional<BundleInfo> LinuxApps::bundleAt(const std::string& location) const
{
    return BundleFiles::read(location);
}

std::optional<BundleInfo> LinuxApps::appWithBundleID(const std::string& bundleID) const
{
    if (bundleID.empty())
        return std::nullopt;
    for (auto& bundle : installed()) {
        if (bundle.identifier == bundleID)
            return std::move(bundle);
    }
    return std::nullopt;
}

std::vector<BundleInfo> LinuxApps::appsForScheme(const std::string& scheme) const
{
    std::vector<BundleInfo> apps;
    for (auto& bundle : installed()) {
        if (bundle.handlesScheme(scheme))
            apps.push_back(std::move(bundle));
    }
    return apps;
}

std::vector<BundleInfo> LinuxApps::installed() const
{
    std::vector<BundleInfo> apps;
    std::set<std::string> seen;
    const auto add = [&](BundleInfo bundle) {
        if (seen.insert(identity(bundle.location)).second)
            apps.push_back(std::move(bundle));
    };
    for (const auto& folder : BundleFiles::applicationFolders()) {
        for (auto& bundle : BundleFiles::bundlesIn(folder))
            add(std::move(bundle));
    }
    for (const auto& location : LinuxLaunchServices::registeredBundles()) {
        if (auto bundle = BundleFiles::read(location))
            add(std::move(*bundle));
    }
    return apps;
}

} // namespace quarn
