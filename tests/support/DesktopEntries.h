#pragma once

// The desktop of a throwaway machine: the desktop entries of Debian's
// Chromium and Firefox ESR packages and of Firefox from Flatpak as they come
// (tests/platform/desktop), with their programs in the machine's /usr:
// Chromium's wrapper script and the programs behind it and Firefox ESR's
// link record their runs as the machine's apps do. Flatpak's exports come
// first in $XDG_DATA_DIRS, the machine's /usr/bin first in $PATH, and the
// locale is German.

#include "support/ThrowawayMachine.h"

#include <filesystem>
#include <string>

namespace quarn::test {

class DesktopEntries {
public:
    explicit DesktopEntries(ThrowawayMachine& machine);

    // Installs the entry `id` of tests/platform/desktop in the applications
    // folder of `dataDir`, "/usr/" in it leading into the machine.
    std::filesystem::path install(const std::string& id, const std::filesystem::path& dataDir) const;
    // All three: Chromium and Firefox ESR in the machine's /usr/share, Firefox in Flatpak's exports.
    void installBrowsers() const;

    std::filesystem::path usr() const { return m_machine.root() / "usr"; }
    std::filesystem::path flatpakExports() const { return m_machine.root() / "var/lib/flatpak/exports/share"; }
    // The programs that record their runs.
    std::filesystem::path chromium() const { return usr() / "lib/chromium/chromium"; }
    std::filesystem::path firefoxESR() const { return usr() / "lib/firefox-esr/firefox-esr"; }
    std::filesystem::path flatpak() const { return usr() / "bin/flatpak"; }

private:
    ThrowawayMachine& m_machine;
};

} // namespace quarn::test
