#pragma once

// Well-known apps by the kind of links they send, the profile-name
// classifier, and the starter rules offered on first run from what is
// installed and which browser profiles exist.

#include "core/Browsers.h"
#include "core/RulesFile.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quarn {

enum class AppKind { work, personal, developer };

std::string_view rawValue(AppKind kind);
// The kind with this raw text ("work", "personal", "developer"); none for any other.
std::optional<AppKind> appKind(std::string_view raw);

namespace KnownApps {

// A web site whose links its own app should open.
struct SiteApp {
    std::string_view domain;
    std::string_view app;
};

inline constexpr std::array<std::string_view, 19> work = {
    "com.tinyspeck.slackmacgap",
    "com.microsoft.teams2",
    "com.microsoft.teams",
    "com.microsoft.Outlook",
    "us.zoom.xos",
    "com.cisco.webexmeetingsapp",
    "notion.id",
    "com.linear",
    "com.cron.electron",
    "com.atlassian.trello",
    "com.asana.app",
    "com.clickup.desktop-app",
    "com.loom.desktop",
    "com.electron.realtimeboard",
    "com.figma.Desktop",
    "com.superhuman.electron",
    "com.microsoft.Word",
    "com.microsoft.Excel",
    "com.microsoft.Powerpoint",
};

// Personal messaging.
inline constexpr std::array<std::string_view, 5> personal = {
    "com.apple.MobileSMS",
    "net.whatsapp.WhatsApp",
    "org.whispersystems.signal-desktop",
    "ru.keepcoder.Telegram",
    "com.facebook.archon",
};

// Apps used for work and personal life alike.
inline constexpr std::array<std::string_view, 16> either = {
    "com.hnc.Discord",
    "com.apple.mail",
    "ch.protonmail.desktop",
    "org.mozilla.thunderbird",
    "com.readdle.SparkDesktop",
    "com.mimestream.Mimestream",
    "com.apple.iCal",
    "com.flexibits.fantastical2.mac",
    "com.culturedcode.ThingsMac",
    "com.todoist.mac.Todoist",
    "md.obsidian",
    "com.lukilabs.lukiapp",
    "net.shinyfrog.bear",
    "com.anthropic.claudefordesktop",
    "com.openai.chat",
    "com.raycast.macos",
};

inline constexpr std::array<std::string_view, 21> developer = {
    "com.apple.Terminal",
    "com.mitchellh.ghostty",
    "com.googlecode.iterm2",
    "dev.warp.Warp-Stable",
    "com.microsoft.VSCode",
    "com.todesktop.230313mzl4w4u92",
    "dev.zed.Zed",
    "com.apple.dt.Xcode",
    "com.sublimetext.4",
    "com.panic.Nova",
    "com.jetbrains.intellij",
    "com.jetbrains.WebStorm",
    "com.google.android.studio",
    "com.docker.docker",
    "com.usebruno.app",
    "com.postmanlabs.mac",
    "com.github.GitHubClient",
    "com.fournova.Tower3",
    "com.DanPristupov.Fork",
    "dev.expo.orbit",
    "com.xk72.Charles",
};

inline constexpr std::array<SiteApp, 1> site = {{
    {"figma.com", "com.figma.Desktop"},
}};

// The apps of the tables above and the known browsers by the names people
// know them by: what an app that is not installed here is called.
struct KnownName {
    std::string_view identifier;
    std::string_view name;
};

inline constexpr std::array<KnownName, 71> names = {{
    {"com.tinyspeck.slackmacgap", "Slack"},
    {"com.microsoft.teams2", "Microsoft Teams"},
    {"com.microsoft.teams", "Microsoft Teams classic"},
    {"com.microsoft.Outlook", "Microsoft Outlook"},
    {"us.zoom.xos", "Zoom"},
    {"com.cisco.webexmeetingsapp", "Webex"},
    {"notion.id", "Notion"},
    {"com.linear", "Linear"},
    {"com.cron.electron", "Notion Calendar"},
    {"com.atlassian.trello", "Trello"},
    {"com.asana.app", "Asana"},
    {"com.clickup.desktop-app", "ClickUp"},
    {"com.loom.desktop", "Loom"},
    {"com.electron.realtimeboard", "Miro"},
    {"com.figma.Desktop", "Figma"},
    {"com.superhuman.electron", "Superhuman"},
    {"com.microsoft.Word", "Microsoft Word"},
    {"com.microsoft.Excel", "Microsoft Excel"},
    {"com.microsoft.Powerpoint", "Microsoft PowerPoint"},
    {"com.apple.MobileSMS", "Messages"},
    {"net.whatsapp.WhatsApp", "WhatsApp"},
    {"org.whispersystems.signal-desktop", "Signal"},
    {"ru.keepcoder.Telegram", "Telegram"},
    {"com.facebook.archon", "Messenger"},
    {"com.hnc.Discord", "Discord"},
    {"com.apple.mail", "Mail"},
    {"ch.protonmail.desktop", "Proton Mail"},
    {"org.mozilla.thunderbird", "Thunderbird"},
    {"com.readdle.SparkDesktop", "Spark"},
    {"com.mimestream.Mimestream", "Mimestream"},
    {"com.apple.iCal", "Calendar"},
    {"com.flexibits.fantastical2.mac", "Fantastical"},
    {"com.culturedcode.ThingsMac", "Things"},
    {"com.todoist.mac.Todoist", "Todoist"},
    {"md.obsidian", "Obsidian"},
    {"com.lukilabs.lukiapp", "Craft"},
    {"net.shinyfrog.bear", "Bear"},
    {"com.anthropic.claudefordesktop", "Claude"},
    {"com.openai.chat", "ChatGPT"},
    {"com.raycast.macos", "Raycast"},
    {"com.apple.Terminal", "Terminal"},
    {"com.mitchellh.ghostty", "Ghostty"},
    {"com.googlecode.iterm2", "iTerm"},
    {"dev.warp.Warp-Stable", "Warp"},
    {"com.microsoft.VSCode", "Visual Studio Code"},
    {"com.todesktop.230313mzl4w4u92", "Cursor"},
    {"dev.zed.Zed", "Zed"},
    {"com.apple.dt.Xcode", "Xcode"},
    {"com.sublimetext.4", "Sublime Text"},
    {"com.panic.Nova", "Nova"},
    {"com.jetbrains.intellij", "IntelliJ IDEA"},
    {"com.jetbrains.WebStorm", "WebStorm"},
    {"com.google.android.studio", "Android Studio"},
    {"com.docker.docker", "Docker"},
    {"com.usebruno.app", "Bruno"},
    {"com.postmanlabs.mac", "Postman"},
    {"com.github.GitHubClient", "GitHub Desktop"},
    {"com.fournova.Tower3", "Tower"},
    {"com.DanPristupov.Fork", "Fork"},
    {"dev.expo.orbit", "Orbit"},
    {"com.xk72.Charles", "Charles"},
    {"com.google.Chrome", "Google Chrome"},
    {"com.google.Chrome.beta", "Google Chrome Beta"},
    {"com.google.Chrome.canary", "Google Chrome Canary"},
    {"org.chromium.Chromium", "Chromium"},
    {"com.microsoft.edgemac", "Microsoft Edge"},
    {"com.brave.Browser", "Brave Browser"},
    {"com.vivaldi.Vivaldi", "Vivaldi"},
    {"org.mozilla.firefox", "Firefox"},
    {"org.mozilla.firefoxdeveloperedition", "Firefox Developer Edition"},
    {"org.mozilla.nightly", "Firefox Nightly"},
}};

// The known name of the app with this identifier; none for an app the
// tables do not know.
std::optional<std::string_view> name(std::string_view identifier);

// A Linux desktop id (a desktop entry's file name without ".desktop") and
// the identifier the tables know that app by.
struct DesktopID {
    std::string_view desktopID;
    std::string_view identifier;
};

// The usual desktop ids of the Linux builds of the known browsers and of
// the apps above: from the distributions' packages, the makers' own, Flatpak
// (its app id) and Snap (<snap>_<app>). A desktop id that is already the
// identifier needs no row.
inline constexpr std::array<DesktopID, 61> linuxDesktopIDs = {{
    {"chromium", "org.chromium.Chromium"},
    {"chromium-browser", "org.chromium.Chromium"},
    {"chromium_chromium", "org.chromium.Chromium"},
    {"firefox-esr", "org.mozilla.firefox"},
    {"firefox", "org.mozilla.firefox"},
    {"firefox_firefox", "org.mozilla.firefox"},
    {"firefox-devedition", "org.mozilla.firefoxdeveloperedition"},
    {"firefox-nightly", "org.mozilla.nightly"},
    {"google-chrome", "com.google.Chrome"},
    {"google-chrome-beta", "com.google.Chrome.beta"},
    {"google-chrome-unstable", "com.google.Chrome.canary"},
    {"microsoft-edge", "com.microsoft.edgemac"},
    {"com.microsoft.Edge", "com.microsoft.edgemac"},
    {"brave-browser", "com.brave.Browser"},
    {"brave_brave", "com.brave.Browser"},
    {"vivaldi-stable", "com.vivaldi.Vivaldi"},
    {"slack", "com.tinyspeck.slackmacgap"},
    {"com.slack.Slack", "com.tinyspeck.slackmacgap"},
    {"slack_slack", "com.tinyspeck.slackmacgap"},
    {"teams", "com.microsoft.teams"},
    {"Zoom", "us.zoom.xos"},
    {"us.zoom.Zoom", "us.zoom.xos"},
    {"signal-desktop", "org.whispersystems.signal-desktop"},
    {"org.signal.Signal", "org.whispersystems.signal-desktop"},
    {"signal-desktop_signal-desktop", "org.whispersystems.signal-desktop"},
    {"org.telegram.desktop", "ru.keepcoder.Telegram"},
    {"telegram-desktop_telegram-desktop", "ru.keepcoder.Telegram"},
    {"telegramdesktop", "ru.keepcoder.Telegram"},
    {"discord", "com.hnc.Discord"},
    {"com.discordapp.Discord", "com.hnc.Discord"},
    {"discord_discord", "com.hnc.Discord"},
    {"thunderbird", "org.mozilla.thunderbird"},
    {"org.mozilla.Thunderbird", "org.mozilla.thunderbird"},
    {"net.thunderbird.Thunderbird", "org.mozilla.thunderbird"},
    {"thunderbird_thunderbird", "org.mozilla.thunderbird"},
    {"proton-mail", "ch.protonmail.desktop"},
    {"obsidian", "md.obsidian"},
    {"md.obsidian.Obsidian", "md.obsidian"},
    {"obsidian_obsidian", "md.obsidian"},
    {"com.todoist.Todoist", "com.todoist.mac.Todoist"},
    {"todoist_todoist", "com.todoist.mac.Todoist"},
    {"code", "com.microsoft.VSCode"},
    {"com.visualstudio.code", "com.microsoft.VSCode"},
    {"code_code", "com.microsoft.VSCode"},
    {"cursor", "com.todesktop.230313mzl4w4u92"},
    {"zed", "dev.zed.Zed"},
    {"dev.warp.Warp", "dev.warp.Warp-Stable"},
    {"sublime_text", "com.sublimetext.4"},
    {"com.sublimetext.three", "com.sublimetext.4"},
    {"jetbrains-idea", "com.jetbrains.intellij"},
    {"com.jetbrains.IntelliJ-IDEA-Ultimate", "com.jetbrains.intellij"},
    {"jetbrains-webstorm", "com.jetbrains.WebStorm"},
    {"android-studio", "com.google.android.studio"},
    {"com.google.AndroidStudio", "com.google.android.studio"},
    {"docker-desktop", "com.docker.docker"},
    {"bruno", "com.usebruno.app"},
    {"com.usebruno.Bruno", "com.usebruno.app"},
    {"com.getpostman.Postman", "com.postmanlabs.mac"},
    {"postman_postman", "com.postmanlabs.mac"},
    {"github-desktop", "com.github.GitHubClient"},
    {"io.github.shiftey.Desktop", "com.github.GitHubClient"},
}};

// The identifier of the app with this desktop id: the tables' one where
// linuxDesktopIDs lists it, else the desktop id itself.
std::string identifierForDesktopID(std::string_view desktopID);

// Every app of the tables above with its kind; apps used either way count
// as personal.
const std::unordered_map<std::string, AppKind>& kinds();

// What a profile's name suggests it is for: "Work", "Home Office" and
// "Homework" are work, "Personal" and "Me" personal, "Test" developer.
std::optional<AppKind> kind(std::string_view profileName);

} // namespace KnownApps

enum class StarterGroup { work, sites, developer, either, personal };

inline constexpr std::array<StarterGroup, 5> allStarterGroups = {
    StarterGroup::work,
    StarterGroup::sites,
    StarterGroup::developer,
    StarterGroup::either,
    StarterGroup::personal,
};

std::string_view rawValue(StarterGroup group);
// The heading shown above the group's suggestions.
std::string_view title(StarterGroup group);

// Starter rules offered together, with the reason shown beside them and
// whether they are ticked at first.
struct Suggestion {
    std::vector<Rule> rules; // never empty
    std::string why;
    bool on = false;
    StarterGroup group = StarterGroup::work;

    bool operator==(const Suggestion&) const = default;

    const std::string& id() const { return rules.front().id; }
    const Rule& rule() const { return rules.front(); }
};

namespace Starter {

// The suggestions for this machine, grouped in the order of allStarterGroups.
// `installed` holds the installed known apps, `profiles` the profile lists
// of the installed known browsers, `browsers` the installed browsers in the
// caller's order.
std::vector<Suggestion> suggestions(const std::set<std::string>& installed, const ProfilesByBrowser& profiles,
    const std::vector<std::string>& browsers);

} // namespace Starter
} // namespace quarn
