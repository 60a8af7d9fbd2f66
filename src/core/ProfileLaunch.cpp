#include "core/ProfileLaunch.h"

#include "core/FirefoxInstall.h"
#include "core/Text.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace quarn::ProfileLaunch {

namespace {

const char* const localStateFile = "Local State";
const char* const profilesIniFile = "profiles.ini";

// The whole content of a regular file; none when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return std::nullopt;
    std::string content;
    char buffer[64 * 1024];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
        content.append(buffer, count);
    if (std::ferror(file.get()))
        return std::nullopt;
    return content;
}

// A file's text, when it can be read and is valid UTF-8.
std::optional<std::string> readText(const std::filesystem::path& path)
{
    auto content = readFile(path);
    if (!content || !Text::isValidUtf8(*content))
        return std::nullopt;
    return content;
}

std::filesystem::path homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

// A profile id of the Chromium family names a folder inside the store; it
// must not lead anywhere else, nor be cut short when passed as an argument.
bool isFolderName(std::string_view id)
{
    return !id.empty() && id.find('/') == std::string_view::npos && id.front() != '.'
        && id.find('\0') == std::string_view::npos;
}

bool listsFirefoxProfile(const std::filesystem::path& store, std::string_view profile)
{
    // Only an exact "Name=" line counts: this is what the browser's -P
    // option looks up, so a name the parser would trim is no match here.
    const auto text = readText(store / profilesIniFile).value_or(std::string());
    for (const auto line : ProfileParser::lines(text)) {
        if (line.starts_with("Name=") && line.substr(5) == profile)
            return true;
    }
    return false;
}

} // namespace

const std::unordered_map<std::string, std::string>& folders()
{
    static const std::unordered_map<std::string, std::string> table = {
        {"chrome", "Google/Chrome"},
        {"chrome-beta", "Google/Chrome Beta"},
        {"chrome-canary", "Google/Chrome Canary"},
        {"chromium", "Chromium"},
        {"edge", "Microsoft Edge"},
        {"brave", "BraveSoftware/Brave-Browser"},
        {"vivaldi", "Vivaldi"},
        {"firefox", "Firefox"},
    };
    return table;
}

const std::unordered_map<std::string, std::vector<LinuxFolder>>& linuxFolders()
{
    using enum LinuxFolder::Base;
    // Flatpak gives each app its own configuration home under ~/.var/app;
    // the Snap packages keep their stores in the package's common folder.
    // Firefox uses ~/.mozilla/firefox while that folder exists and the
    // configuration home otherwise.
    static const std::unordered_map<std::string, std::vector<LinuxFolder>> table = {
        {"chrome", {{configHome, "google-chrome"}, {home, ".var/app/com.google.Chrome/config/google-chrome"}}},
        {"chrome-beta", {{configHome, "google-chrome-beta"}}},
        {"chrome-canary",
            {{configHome, "google-chrome-unstable"},
                {home, ".var/app/com.google.ChromeDev/config/google-chrome-unstable"}}},
        {"chromium",
            {{configHome, "chromium"}, {home, ".var/app/org.chromium.Chromium/config/chromium"},
                {home, "snap/chromium/common/chromium"}}},
        {"edge", {{configHome, "microsoft-edge"}, {home, ".var/app/com.microsoft.Edge/config/microsoft-edge"}}},
        {"brave",
            {{configHome, "BraveSoftware/Brave-Browser"},
                {home, ".var/app/com.brave.Browser/config/BraveSoftware/Brave-Browser"}}},
        {"vivaldi", {{configHome, "vivaldi"}, {home, ".var/app/com.vivaldi.Vivaldi/config/vivaldi"}}},
        {"firefox",
            {{home, ".mozilla/firefox"}, {configHome, "mozilla/firefox"},
                {home, ".var/app/org.mozilla.firefox/.mozilla/firefox"},
                {home, ".var/app/org.mozilla.firefox/config/mozilla/firefox"},
                {home, "snap/firefox/common/.mozilla/firefox"}}},
    };
    return table;
}

std::filesystem::path appSupport()
{
    return homeFolder() / "Library" / "Application Support";
}

UserFolders userFolders()
{
    const auto home = homeFolder();
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    return {
        .home = home,
        .configHome = configHome && configHome[0] == '/' ? std::filesystem::path(configHome) : home / ".config",
        .appSupport = home / "Library" / "Application Support",
    };
}

std::optional<std::filesystem::path> root(const BrowserInfo& browser, const UserFolders& folders)
{
    const auto it = ProfileLaunch::folders().find(browser.key);
    if (it == ProfileLaunch::folders().end())
        return std::nullopt;
    if (const auto own = linuxFolders().find(browser.key); own != linuxFolders().end()) {
        for (const auto& folder : own->second) {
            auto path = (folder.base == LinuxFolder::Base::home ? folders.home : folders.configHome) / folder.path;
            std::error_code error;
            if (std::filesystem::is_directory(path, error))
                return path;
        }
    }
    return folders.appSupport / it->second;
}

std::optional<std::vector<BrowserProfile>> profiles(
    const BrowserInfo& browser, const UserFolders& folders, const FirefoxInstalls& installs)
{
    const auto store = root(browser, folders);
    if (!store)
        return std::nullopt;
    switch (browser.family) {
    case BrowserFamily::chromium: {
        const auto bytes = readFile(*store / localStateFile);
        if (!bytes)
            return std::nullopt;
        return ProfileParser::chromium(*bytes);
    }
    case BrowserFamily::firefox: {
        const auto text = readText(*store / profilesIniFile);
        if (!text)
            return std::nullopt;
        return ProfileParser::firefox(*text, installs);
    }
    }
    return std::nullopt;
}

std::optional<std::string> installKey(const std::filesystem::path& program)
{
    std::error_code error;
    const auto real = std::filesystem::canonical(program, error);
    if (error)
        return std::nullopt;
    return FirefoxInstall::key(real.parent_path().string());
}

std::optional<Plan> plan(const Url& link, const Target& target, std::string_view appPath, bool newWindow,
    bool bringForward, const UserFolders& folders)
{
    const auto known = Browsers::known().find(target.app);
    if (known == Browsers::known().end())
        return std::nullopt;
    const BrowserInfo& browser = known->second;
    const auto store = root(browser, folders);
    if (!store)
        return std::nullopt;
    if (!target.profile && !newWindow)
        return std::nullopt;

    const auto scheme = link.lowercaseScheme();
    if (scheme != "http" && scheme != "https")
        return Plan::refused("the link isn\u2019t a web link");
    if (!appPath.starts_with("/") || !appPath.ends_with(".app"))
        return Plan::refused("the browser\u2019s path isn\u2019t an app");

    std::vector<std::string> arguments{bringForward ? "-na" : "-gna", std::string(appPath), "--args"};
    switch (browser.family) {
    case BrowserFamily::firefox:
        if (target.profile) {
            if (!listsFirefoxProfile(*store, *target.profile))
                return Plan::profileMissing();
            arguments.push_back("-P");
            arguments.push_back(*target.profile);
        }
        arguments.push_back(newWindow ? "-new-window" : "-new-tab");
        break;
    case BrowserFamily::chromium:
        if (target.profile) {
            const std::string& profile = *target.profile;
            if (!isFolderName(profile))
                return Plan::refused("the profile isn\u2019t a folder name");
            std::error_code error;
            if (!std::filesystem::is_directory(*store / profile, error))
                return Plan::profileMissing();
            arguments.push_back("--profile-directory=" + profile);
        }
        if (newWindow)
            arguments.push_back("--new-window");
        break;
    }
    arguments.push_back(link.text());
    return Plan::open(std::move(arguments));
}

std::vector<std::string> joined(std::vector<std::string> options, const std::vector<std::string>& links)
{
    if (links.size() > 1 && !options.empty() && options.back() == "-new-tab")
        options.pop_back();
    options.insert(options.end(), links.begin(), links.end());
    return options;
}

} // namespace quarn::ProfileLaunch
