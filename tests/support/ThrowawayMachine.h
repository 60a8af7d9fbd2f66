#pragma once

// A machine of its own for a test: a temporary folder standing in for the
// system root ($QUARN_SYSTEM_ROOT), the home folder ($HOME) and the XDG
// folders, with application bundles made on request. The environment is put
// back as it was when the machine goes away.
//
// An app made with the default script records, each time it runs, its parent
// process id, the activation tokens in its environment and its arguments,
// one a line, in "<bundle>.record".

#include "support/HangBound.h"
#include "support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarn::test {

struct TestApp {
    std::string name{}; // the bundle folder is name + ".app"
    std::optional<std::string> identifier{};
    std::optional<std::string> displayName{}; // CFBundleDisplayName
    std::optional<std::string> bundleName{}; // CFBundleName
    std::optional<std::string> shortVersion{}; // CFBundleShortVersionString
    std::optional<std::string> build{}; // CFBundleVersion
    std::optional<std::string> executable{}; // CFBundleExecutable; `name` when not given
    std::vector<std::string> schemes{}; // one CFBundleURLTypes entry with these schemes
    std::optional<std::string> iconFile{}; // CFBundleIconFile; the file itself is the test's to write
    std::optional<std::string> script{}; // the executable's text; the recording script when not given
    bool binaryPlist = false;
};

struct AppRecord {
    long parentPID = 0;
    std::vector<std::string> arguments{};
    std::optional<std::string> activationToken{}; // XDG_ACTIVATION_TOKEN; none when not set
    std::optional<std::string> startupID{}; // DESKTOP_STARTUP_ID
};

class ThrowawayMachine {
public:
    ThrowawayMachine();
    ~ThrowawayMachine();
    ThrowawayMachine(const ThrowawayMachine&) = delete;
    ThrowawayMachine& operator=(const ThrowawayMachine&) = delete;

    std::filesystem::path root() const { return m_dir.path() / "system"; }
    std::filesystem::path home() const { return m_dir.path() / "home"; }
    std::filesystem::path applications() const { return root() / "Applications"; }
    std::filesystem::path systemApplications() const { return root() / "System" / "Applications"; }
    std::filesystem::path homeApplications() const { return home() / "Applications"; }
    std::filesystem::path dataHome() const { return home() / ".local" / "share"; }
    std::filesystem::path configHome() const { return home() / ".config"; }
    std::filesystem::path stateHome() const { return home() / ".local" / "state"; }
    std::filesystem::path cacheHome() const { return home() / ".cache"; }
    std::filesystem::path dataDir() const { return root() / "usr" / "share"; } // the only entry of $XDG_DATA_DIRS
    // A folder for the test's own files.
    std::filesystem::path scratch() const { return m_dir.path() / "scratch"; }

    // Sets (or, with none, removes) an environment variable until the machine goes away.
    void setEnv(const std::string& name, const std::optional<std::string>& value);

    // Makes `app.name`.app in `folder` (applications() when empty) and returns its path.
    std::filesystem::path makeApp(const TestApp& app, const std::filesystem::path& folder = {}) const;
    // Writes the settings file of the program with this identifier
    // (preferences.plist in its folder of configHome()), holding these
    // texts and flags by key.
    void writeSettings(const std::string& bundleID, const std::vector<std::pair<std::string, std::string>>& texts,
        const std::vector<std::pair<std::string, bool>>& flags = {}) const;
    // Writes an executable file.
    std::filesystem::path writeExecutable(const std::filesystem::path& path, const std::string& text) const;
    // Writes a program that records its runs as an app made with the
    // default script does, in "<path>.record".
    std::filesystem::path writeRecordingProgram(const std::filesystem::path& path) const;
    // Installs the desktop entry `id` ("name.desktop", "folder/name.desktop") in the applications
    // folder of `dataDir` (dataHome() when empty), whole at once, as
    // package managers do. Returns its path.
    std::filesystem::path installDesktopEntry(
        const std::string& id, const std::string& text, const std::filesystem::path& dataDir = {}) const;

    static std::filesystem::path recordPath(const std::filesystem::path& bundle);
    // The last run's record of a recording app; none before it ran.
    static std::optional<AppRecord> record(const std::filesystem::path& bundle);
    // Waits for the record, at most `bound` of real time: the app runs on its own.
    static std::optional<AppRecord> waitForRecord(
        const std::filesystem::path& bundle, std::chrono::milliseconds bound = hangBound);

private:
    TempDir m_dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// `text` as one word of a POSIX shell script.
std::string shellQuoted(const std::string& text);

} // namespace quarn::test
