#pragma once

// Starting applications with links, and ending this one.

#include "platform/Activation.h"

#include <string>
#include <vector>

namespace quarn {

class Workspace {
public:
    virtual ~Workspace() = default;

    // Starts the application bundle at `appLocation` with the link as its
    // argument, apart from this process. False when there is no application
    // there or it cannot start. `activates` asks for it to come forward where
    // the system lets a program ask that; `activation` is what the desktop
    // gave the link's sender for that, the app's alone (none: it gets none).
    virtual bool openWithApp(
        const std::string& url, const std::string& appLocation, bool activates, const Activation& activation = {})
        = 0;
    // The same with several links in one start, in their order, for an app
    // that takes several (BundleInfo::takesSeveral).
    virtual bool openAllWithApp(const std::vector<std::string>& urls, const std::string& appLocation, bool activates,
        const Activation& activation = {})
        = 0;
    // Hands the link to the system's default application for its scheme.
    virtual bool openWithDefaultApp(const std::string& url) = 0;
    // Ends the program through its normal quit path.
    virtual void terminate() = 0;
    // Shows the file in the desktop's file manager, selected.
    virtual void revealFile(const std::string& path) { (void)path; }
    // Opens a page of the system's settings named by its address; where the
    // desktop has no such page this only notes the request.
    virtual void openSystemSettings(const std::string& address) { (void)address; }
};

} // namespace quarn
