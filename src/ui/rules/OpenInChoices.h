#pragma once

// What the "Open in" section of the rule inspector decides, apart from its
// widgets: which apps it lists and in what order, what each row says, the
// profiles unfolded under the rule's app, the note under the list, and the
// target a click on an app or a profile makes.

#include "core/Browsers.h"
#include "core/RulesFile.h"
#include "ui/theme/Color.h"

#include <optional>
#include <string>
#include <vector>

namespace quarn {

class AppModel;
class Theme;
struct BrowserApp;

// A profile under the rule's app.
struct ProfileChoice {
    BrowserProfile profile;
    bool selected = false; // the rule opens this profile
    DynamicColor color{}; // its dot
    // The profile's identifier beside its name, unless it only repeats the
    // name (as Firefox's profiles have it).
    std::string shownID{};

    bool operator==(const ProfileChoice&) const = default;
};

// One app of the list.
struct TargetChoice {
    std::string id;
    std::string name;
    // The rule opens this app: its row is checked and unfolds its profiles.
    bool current = false;
    // The text beside an app that is not the current one.
    std::string sub;
    // A line over the row: every row but the first.
    bool divider = false;
    std::vector<ProfileChoice> profiles; // the current row's only
    // What a click on the row makes the rule open.
    Target target;

    bool operator==(const TargetChoice&) const = default;
};

struct OpenInChoices {
    std::vector<TargetChoice> rows;
    std::optional<std::string> note;

    // For `rule` of the model's rules, with the theme's accent for the dots.
    static OpenInChoices of(const AppModel& model, const Rule& rule, const Theme& theme);

    bool operator==(const OpenInChoices&) const = default;
};

namespace OpenIn {

inline constexpr const char* anotherApp = "Another app…";
inline constexpr const char* newWindow = "Open in a new window";
inline constexpr const char* bringForward = "Bring the browser forward";

// The installed browsers, then every other app the rules open, in rule
// order, then the rule's own app; each once. The system browser's stand-in
// is a row of its own beside the browser it stands for (`standIn`), so that
// a rule can follow the system browser or keep to that browser.
std::vector<std::string> targetApps(const std::vector<BrowserApp>& browsers, const std::vector<Rule>& rules,
    const Rule& rule, const std::optional<std::string>& standIn = std::nullopt);

// "2 profiles" for a browser with known profiles, "Last used profile" for
// another browser, "Not installed" for an app that is not (the system
// browser's stand-in: "None is installed"), "Opens in the app" for anything
// else; nothing for the stand-in, whose name says which browser it is.
std::string targetSub(const std::string& id, const std::vector<BrowserApp>& browsers, const ProfilesByBrowser& profiles,
    bool installed = true);

// Why links open as they do: for the system browser, which browser that is
// now (`appName`, none while no browser is installed) and that the links
// follow it; for an app that is not installed, where its links go instead
// (`instead`: "Firefox ESR", or how the picker asks); for an app that is no
// browser, that it takes the links itself; none for another browser.
struct NoteFacts {
    std::string app;
    std::string appName;
    bool installed = true;
    std::optional<std::string> standIn{};
    std::string instead{};
};
std::optional<std::string> targetNote(const NoteFacts& facts, const std::vector<BrowserApp>& browsers);

// The target a click on an app's row makes: the app with its first profile,
// or with none when it has no profiles.
Target chosenTarget(const std::string& id, const std::vector<BrowserProfile>& profiles);

} // namespace OpenIn

} // namespace quarn
