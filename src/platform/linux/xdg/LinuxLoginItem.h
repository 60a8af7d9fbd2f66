#pragma once

// Opening at login as an XDG autostart entry: the desktop starts every
// program described in $XDG_CONFIG_HOME/autostart when the user logs in.
// The entry is named after the bundle identifier and runs the bundle's
// executable with the argument that says the start is the login's, so that
// the program shows nothing then; one for another copy of the program (a
// different executable) does not count as ours, and one the user switched
// off in the desktop's settings (Hidden, X-GNOME-Autostart-enabled=false)
// does not count as on. One an earlier version wrote, without the argument,
// is written again as now when it is read.

#include "platform/LoginItem.h"
#include "platform/MainBundle.h"

#include <filesystem>

namespace quarn {

class LinuxLoginItem : public LoginItem {
public:
    // `bundle` is the running program's own and must outlive this object.
    explicit LinuxLoginItem(const MainBundle& bundle);

    bool isEnabled() const override;
    std::optional<std::string> setEnabled(bool enabled) override;

    // Where the entry lives, given the identifier; read from the environment
    // on each call.
    static std::filesystem::path entryPath(const std::string& identifier);

private:
    std::optional<std::string> identifier() const;

    const MainBundle& m_bundle;
};

} // namespace quarn
