#include "support/ThrowawayMachine.h"

#include "platform/ProgramFolders.h"
#include "platform/linux/files/PlistDefaults.h"

#include <plist/plist.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

namespace quarn::test {
namespace {

void addString(plist_t dict, const char* key, const std::optional<std::string>& value)
{
    if (value)
        plist_dict_set_item(dict, key, plist_new_string(value->c_str()));
}

std::string infoPlist(const TestApp& app)
{
    plist_t dict = plist_new_dict();
    addString(dict, "CFBundleIdentifier", app.identifier);
    addString(dict, "CFBundleDisplayName", app.displayName);
    addString(dict, "CFBundleName", app.bundleName);
    addString(dict, "CFBundleShortVersionString", app.shortVersion);
    addString(dict, "CFBundleVersion", app.build);
    addString(dict, "CFBundleExecutable", app.executable.value_or(app.name));
    addString(dict, "CFBundleIconFile", app.iconFile);
    if (!app.schemes.empty()) {
        plist_t schemes = plist_new_array();
        for (const auto& scheme : app.schemes)
            plist_array_append_item(schemes, plist_new_string(scheme.c_str()));
        plist_t type = plist_new_dict();
        plist_dict_set_item(type, "CFBundleURLName", plist_new_string("Links"));
        plist_dict_set_item(type, "CFBundleURLSchemes", schemes);
        plist_t types = plist_new_array();
        plist_array_append_item(types, type);
        plist_dict_set_item(dict, "CFBundleURLTypes", types);
    }
    char* data = nullptr;
    uint32_t length = 0;
    std::string text;
    if (app.binaryPlist) {
        plist_to_bin(dict, &data, &length);
        text.assign(data, length);
        plist_to_bin_free(data);
    } else {
        plist_to_xml(dict, &data, &length);
        text.assign(data, length);
        plist_to_xml_free(data);
    }
    plist_free(dict);
    return text;
}

std::string recordingScript(const fs::path& bundle)
{
    const std::string record = shellQuoted(ThrowawayMachine::recordPath(bundle).string());
    // Each variable as "+" and its value, or "-" when it is not set.
    return "#!/bin/sh\n"
           "record="
        + record
        + "\n"
          "variable() { if [ \"${1+set}\" ]; then printf '+%s\\n' \"$1\"; else echo -; fi; }\n"
          "{ echo \"$PPID\"; variable ${XDG_ACTIVATION_TOKEN+\"$XDG_ACTIVATION_TOKEN\"};"
          " variable ${DESKTOP_STARTUP_ID+\"$DESKTOP_STARTUP_ID\"};"
          " for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done; } > \"$record.part\""
          " && mv \"$record.part\" \"$record\"\n";
}

} // namespace

std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

namespace {

// ctest runs a suite's tests side by side in one process group, its own.
// Where the processes above a link's sender were cut off from the session,
// the program looks for the app that sent it among the members of the
// sender's group: another test's apps must not be there. Run by hand in a
// terminal's foreground, the test stays in that group, so Ctrl+C ends it.
void leadOwnProcessGroup()
{
    const pid_t foreground = ::tcgetpgrp(STDERR_FILENO);
    if (foreground == -1 || foreground != ::getpgrp())
        ::setpgid(0, 0);
}

} // namespace

ThrowawayMachine::ThrowawayMachine()
{
    leadOwnProcessGroup();
    for (const auto& folder : {applications(), systemApplications(), homeApplications(), dataHome(), configHome(),
             dataDir(), scratch(), m_dir.path() / "run", m_dir.path() / "tmp"})
        fs::create_directories(folder);
    fs::permissions(m_dir.path() / "run", fs::perms::owner_all);
    setEnv("QUARN_SYSTEM_ROOT", root().string());
    setEnv("HOME", home().string());
    setEnv("XDG_DATA_HOME", dataHome().string());
    setEnv("XDG_CONFIG_HOME", configHome().string());
    setEnv("XDG_CACHE_HOME", cacheHome().string());
    setEnv("XDG_STATE_HOME", stateHome().string());
    setEnv("XDG_DATA_DIRS", dataDir().string());
    setEnv("XDG_CONFIG_DIRS", (root() / "etc" / "xdg").string());
    setEnv("XDG_RUNTIME_DIR", (m_dir.path() / "run").string());
    setEnv("XDG_CURRENT_DESKTOP", std::nullopt);
    // A temporary folder of its own: what one test makes and sweeps there
    // (diagnostic report folders) is not another's.
    setEnv("TMPDIR", (m_dir.path() / "tmp").string());
}

ThrowawayMachine::~ThrowawayMachine()
{
    // Latest first, so a variable set twice gets its first saved value back.
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
        if (it->second)
            setenv(it->first.c_str(), it->second->c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
}

void ThrowawayMachine::setEnv(const std::string& name, const std::optional<std::string>& value)
{
    const char* old = std::getenv(name.c_str());
    m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

fs::path ThrowawayMachine::makeApp(const TestApp& app, const fs::path& folder) const
{
    const fs::path bundle = (folder.empty() ? applications() : folder) / (app.name + ".app");
    fs::create_directories(bundle / "Contents" / "MacOS");
    std::ofstream(bundle / "Contents" / "Info.plist", std::ios::binary) << infoPlist(app);
    writeExecutable(bundle / "Contents" / "MacOS" / app.executable.value_or(app.name),
        app.script.value_or(recordingScript(bundle)));
    return bundle;
}

void ThrowawayMachine::writeSettings(const std::string& bundleID,
    const std::vector<std::pair<std::string, std::string>>& texts,
    const std::vector<std::pair<std::string, bool>>& flags) const
{
    plist_t dict = plist_new_dict();
    for (const auto& [key, value] : texts)
        plist_dict_set_item(dict, key.c_str(), plist_new_string(value.c_str()));
    for (const auto& [key, value] : flags)
        plist_dict_set_item(dict, key.c_str(), plist_new_bool(value ? 1 : 0));
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_xml(dict, &data, &length);
    const fs::path folder = configHome() / ProgramFolders::name(bundleID);
    fs::create_directories(folder);
    std::ofstream(folder / PlistDefaults::fileName, std::ios::binary).write(data, length);
    plist_to_xml_free(data);
    plist_free(dict);
}

fs::path ThrowawayMachine::writeExecutable(const fs::path& path, const std::string& text) const
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    fs::permissions(path,
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec);
    return path;
}

fs::path ThrowawayMachine::writeRecordingProgram(const fs::path& path) const
{
    return writeExecutable(path, recordingScript(path));
}

fs::path ThrowawayMachine::installDesktopEntry(
    const std::string& id, const std::string& text, const fs::path& dataDir) const
{
    const fs::path path = (dataDir.empty() ? dataHome() : dataDir) / "applications" / id;
    fs::create_directories(path.parent_path());
    const fs::path part = scratch() / "desktop-entry.part";
    std::ofstream(part, std::ios::binary | std::ios::trunc) << text;
    fs::rename(part, path);
    return path;
}

fs::path ThrowawayMachine::recordPath(const fs::path& bundle)
{
    return fs::path(bundle.string() + ".record");
}

std::optional<AppRecord> ThrowawayMachine::record(const fs::path& bundle)
{
    std::ifstream in(recordPath(bundle));
    if (!in)
        return std::nullopt;
    AppRecord record;
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    record.parentPID = std::strtol(line.c_str(), nullptr, 10);
    for (auto* variable : {&record.activationToken, &record.startupID}) {
        if (!std::getline(in, line))
            return std::nullopt;
        if (line.starts_with("+"))
            *variable = line.substr(1);
    }
    while (std::getline(in, line))
        record.arguments.push_back(line);
    return record;
}

std::optional<AppRecord> ThrowawayMachine::waitForRecord(const fs::path& bundle, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (true) {
        if (auto found = record(bundle))
            return found;
        if (std::chrono::steady_clock::now() > deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

} // namespace quarn::test
