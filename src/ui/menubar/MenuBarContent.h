#pragma once

// What the tray window says and does, apart from its widgets: the problem
// rows with their fix buttons, the status line and the on switch, how many
// recent links it lists, and the pause item; and the commands behind them,
// each one an operation of the model or the settings window. The window
// only draws this and forwards clicks.

#include "app/Problems.h"
#include "app/SettingsPage.h"
#include "core/Date.h"
#include "platform/TrayIcon.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

class AppModel;
class UserDefaults;

// The user defaults the window reads, each read afresh.
struct MenuBarSettings {
    std::int64_t recentCount = 5; // "recentCount", 5 when unset
    bool countInMenu = true; // "countInMenu", on unless false
    bool optionClickPauses = true; // "optionClickPauses", on unless false

    static MenuBarSettings read(const UserDefaults& defaults);

    bool operator==(const MenuBarSettings&) const = default;
};

// A change of the pause: resuming, or pausing for a while or until resumed.
struct PauseCommand {
    enum class Kind { resume, pause };

    Kind kind = Kind::resume;
    std::optional<Seconds> interval{}; // pause only; none: until resumed

    static PauseCommand resume() { return {Kind::resume, std::nullopt}; }
    static PauseCommand pause(std::optional<Seconds> interval) { return {Kind::pause, interval}; }

    // The pause item: resumes while paused, else pauses for an hour.
    static PauseCommand forPauseItem(bool paused);
    // The on switch turned on resumes; turned off, it pauses until resumed.
    static PauseCommand forSwitch(bool on);
    // The quick pause of an Alt-click: resumes while paused, else pauses
    // until resumed.
    static PauseCommand toggle(bool paused);

    void apply(AppModel& model) const;

    bool operator==(const PauseCommand&) const = default;
};

// The fix button of a problem row: its label and what it does, showing the
// settings page that fixes it or, for not being the default browser,
// making the program the default; for a journal that cannot be written,
// showing the file in the file manager, whose disk wants room.
struct ProblemFix {
    std::string label;
    std::optional<SettingsPage> page; // none: make the program the default browser
    bool revealsJournal = false; // instead of either

    // `anyBrowser`: whether any web browser is installed.
    static ProblemFix of(const Problem& problem, bool anyBrowser);
    static ProblemFix of(const Problem& problem, const AppModel& model);
    // Does the fix with the model's settings window.
    void run(AppModel& model) const;

    bool operator==(const ProblemFix&) const = default;
};

struct MenuBarContent {
    struct ProblemRow {
        Problem problem;
        std::string title;
        std::string body;
        ProblemFix fix;

        bool operator==(const ProblemRow&) const = default;
    };

    // What it is made from: the problems with their texts, the model's
    // state at the moment of drawing, and the settings.
    struct Inputs {
        std::vector<ProblemRow> problems{};
        bool paused = false;
        bool isDefault = false;
        std::int64_t linksToday = 0;
        std::string fallbackName{}; // the app of the rules' fallback, no profile named
        std::size_t recentLinks = 0; // how many the model holds
        MenuBarSettings settings{};
    };

    std::vector<ProblemRow> problems;
    std::string statusLine;
    bool isOn = true;
    std::string switchLabel; // for assistive technology
    // The first this many recent links are listed; 0: no recent section.
    std::size_t recentShown = 0;
    std::string pauseTitle;

    static MenuBarContent make(const Inputs& inputs);
    // The same for the model as it is at `now`, with its problems' texts.
    static MenuBarContent of(const AppModel& model, const MenuBarSettings& settings, Date now);

    // First that holds: paused ("Paused · links open in " and the app),
    // the default browser ("On · N links today", or "On" without the
    // count), neither ("Not getting links").
    static std::string status(
        bool paused, bool isDefault, bool countInMenu, std::int64_t linksToday, std::string_view fallbackName);
    // "Resume" while paused, else "Pause for 1 hour".
    static std::string pauseItemTitle(bool paused);

    bool operator==(const MenuBarContent&) const = default;
};

// The menu of the tray icon, where the tray draws menus of its own (a
// StatusNotifier host): open the tray window, the pause item, settings and
// quit, as the window has them.
struct TrayMenu {
    static constexpr const char* open = "open";
    static constexpr const char* pause = "pause";
    static constexpr const char* settings = "settings";
    static constexpr const char* quit = "quit";

    static std::vector<TrayIcon::MenuItem> items(bool paused);
};

} // namespace quarn
