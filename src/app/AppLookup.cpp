/*
 * Answers questions about installed apps by bundle identifier through the platform's app lookup,
 * asking again on each call. appName turns an identifier into a display name, falling back to the
 * known-app tables and then to the identifier itself. standsFor finds whether the Safari
 * identifier's installed bundle really carries another identifier. throughStandIn and loggedApp
 * build on that answer to send targets on or to name them.
 */
#include "app/AppLookup.h"

#include "core/KnownApps.h"
#include "core/RulesFile.h"
#include "platform/Apps.h"
#include "platform/Platform.h"

namespace quarn {

std::optional<std::string> appURL(const Platform& platform, const std::string& bundleID)
{
    if (bundleID.empty())
        return std::nullopt;
    if (auto app = platform.apps->appWithBundleID(bundleID))
        return std::move(app->location);
    return std::nullopt;
}

std::string appName(const Platform& platform, const std::string& bundleID)
{
    if (bundleID == Rule::anyApp)
        return "Any app";
    // An empty identifier skips the lookup, so it falls through to the known-app tables or to
    // itself.
    const auto app = bundleID.empty() ? std::nullopt : platform.apps->appWithBundleID(bundleID);
    if (!app) {
        if (bundleID == Target::safari().app)
            return noBrowserName;
        return std::string(KnownApps::name(bundleID).value_or(bundleID));
    }
    return appName(bundleID, app->displayName);
}

std::string appName(const std::string& bundleID, std::string displayName)
{
    if (bundleID == Rule::anyApp)
        return "Any app";
    // The search resumes where the erased text was, so text that closes up into a new ".app" goes
    // too: "Foo.app" becomes "Foo".
    for (auto at = displayName.find(".app"); at != std::string::npos; at = displayName.find(".app", at))
        displayName.erase(at, 4);
    return displayName;
}

std::optional<std::string> standsFor(const Platform& platform, const std::string& bundleID)
{
    if (bundleID != Target::safari().app)
        return std::nullopt;
    const auto app = platform.apps->appWithBundleID(bundleID);
    if (!app)
        return std::nullopt;
    // The stand-in is the browser's own bundle under another identifier.
    const auto real = platform.apps->bundleAt(app->location);
    // Returning the identifier unchanged means an app really has the Safari identifier, so nothing
    // stands in.
    if (!real || !real->identifier || *real->identifier == bundleID)
        return std::nullopt;
    return real->identifier;
}

Target throughStandIn(const Target& target, const std::optional<std::string>& standIn)
{
    if (!standIn || target.app != Target::safari().app)
        return target;
    return Target{*standIn, target.profile};
}

Target throughStandIn(const Platform& platform, const Target& target)
{
    return throughStandIn(target, standsFor(platform, target.app));
}

std::string loggedApp(const Platform& platform, const std::string& bundleID)
{
    if (auto standIn = standsFor(platform, bundleID))
        return std::move(*standIn);
    // Reached only when no browser is stood for and no app has the Safari identifier.
    if (bundleID == Target::safari().app && !appURL(platform, bundleID))
        return systemBrowserText;
    return bundleID;
}

std::string loggedTarget(const Platform& platform, const Target& target)
{
    const std::string app = loggedApp(platform, target.app);
    // For example "org.mozilla.firefox · work", or the bare app without a profile.
    return target.profile ? app + " · " + *target.profile : app;
}

} // namespace quarn
