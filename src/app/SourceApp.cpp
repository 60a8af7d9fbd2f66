#include "app/SourceApp.h"

#include "core/AppBundle.h"
#include "platform/Apps.h"
#include "platform/MainBundle.h"
#include "platform/Platform.h"

namespace quarn {
namespace {

// The sender's own lookup is the first pass; each later pass is one ancestor.
constexpr int walkPasses = 8;

} // namespace

std::optional<std::string> sourceApp(const Platform& platform, ProcessID pid)
{
    if (pid <= 1)
        return frontmostAppID(platform);
    if (auto id = bundleID(platform, pid))
        return id;
    const auto senderParent = parentPID(platform, pid);
    if (!senderParent)
        return frontmostAppID(platform);

    ProcessID current = pid;
    for (int pass = 0; pass < walkPasses; ++pass) {
        if (current < 2)
            break;
        if (current != pid) {
            if (auto id = bundleID(platform, current))
                return id;
        }
        // The sender's parent was read above: each process is read once.
        const auto parent = current == pid ? senderParent : parentPID(platform, current);
        if (!parent || *parent == current)
            break;
        current = *parent;
    }
    return std::nullopt;
}

std::optional<std::string> bundleID(const Platform& platform, ProcessID pid)
{
    const auto app = platform.processes->runningApplication(pid);
    if (!app)
        return std::nullopt;
    if (const auto outer = AppBundle::outermost(app->bundleLocation); outer && *outer != app->bundleLocation) {
        if (const auto bundle = platform.apps->bundleAt(*outer); bundle && bundle->identifier)
            return bundle->identifier;
    }
    return app->bundleIdentifier;
}

std::optional<ProcessID> parentPID(const Platform& platform, ProcessID pid)
{
    return platform.processes->parentPID(pid);
}

std::optional<std::string> frontmostAppID(const Platform& platform)
{
    const auto app = platform.processes->frontmostApplication();
    if (!app || !app->bundleIdentifier)
        return std::nullopt;
    if (platform.mainBundle && platform.mainBundle->identifier == app->bundleIdentifier)
        return std::nullopt;
    return app->bundleIdentifier;
}

} // namespace quarn
