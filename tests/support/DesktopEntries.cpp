#include "support/DesktopEntries.h"

#include "support/DiskFiles.h"

#include <fstream>

namespace fs = std::filesystem;

namespace quarn::test {

DesktopEntries::DesktopEntries(ThrowawayMachine& machine)
    : m_machine(machine)
{
    machine.setEnv("XDG_DATA_DIRS", flatpakExports().string() + ":" + machine.dataDir().string());
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        machine.setEnv(name, std::nullopt);
    machine.setEnv("LANG", "de_DE.UTF-8");
    const char* path = std::getenv("PATH");
    machine.setEnv("PATH", (usr() / "bin").string() + ":" + (path && *path ? path : "/usr/bin:/bin"));

    // Debian's /usr/bin/chromium is a wrapper script, its /usr/bin/firefox-esr a link.
    machine.writeRecordingProgram(chromium());
    machine.writeExecutable(usr() / "bin/chromium",
        "#!/bin/sh\n\n# Chromium launcher\n\nAPPNAME=chromium\n\nGDB=/usr/bin/gdb\nLIBDIR=" + usr().string()
            + "/lib/$APPNAME\nCHROMIUM_FLAGS=\"\"\nwant_temp_profile=0\n\n"
              "if [ $want_temp_profile -eq 0 ] ; then\n"
              "    exec $LIBDIR/$APPNAME $CHROMIUM_FLAGS \"$@\"\n"
              "else\n"
              "    $LIBDIR/$APPNAME $CHROMIUM_FLAGS \"$@\"\n"
              "fi\n");
    machine.writeRecordingProgram(firefoxESR());
    fs::create_symlink("../lib/firefox-esr/firefox-esr", usr() / "bin/firefox-esr");
    machine.writeRecordingProgram(flatpak());
    for (const char* size : {"48x48", "128x128"}) {
        fs::create_directories(usr() / "share/icons/hicolor" / size / "apps");
        std::ofstream(usr() / "share/icons/hicolor" / size / "apps/chromium.png") << "png";
    }
}

fs::path DesktopEntries::install(const std::string& id, const fs::path& dataDir) const
{
    std::string text = readFile(fs::path(QUARN_TEST_SOURCE_DIR) / "tests/platform/desktop" / id);
    const std::string into = usr().string() + "/";
    for (auto at = text.find("/usr/"); at != std::string::npos; at = text.find("/usr/", at + into.size()))
        text.replace(at, 5, into);
    return m_machine.installDesktopEntry(id, text, dataDir);
}

void DesktopEntries::installBrowsers() const
{
    install("chromium.desktop", m_machine.dataDir());
    install("firefox-esr.desktop", m_machine.dataDir());
    install("org.mozilla.firefox.desktop", flatpakExports());
}

} // namespace quarn::test
