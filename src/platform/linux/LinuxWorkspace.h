#pragma once

// The workspace on Linux: an application bundle starts by running its
// executable with the link as the one argument, detached from this process
// and with its standard streams on the null device; the default application
// of a scheme is reached through xdg-open.

#include "platform/Workspace.h"

namespace quarn {

class LinuxWorkspace : public Workspace {
public:
    bool openWithApp(const std::string& url, const std::string& appLocation, bool activates) override;
    bool openWithDefaultApp(const std::string& url) override;
    void terminate() override;
};

} // namespace quarn
