#pragma once

// What the Browsers page decides, apart from its widgets: the status card's
// texts, each app's version and usage texts, what shows under an app's
// header (its profiles, a note, or nothing), each profile row, the choice
// of what happens when a rule's profile cannot be used, and the phases of
// the rescan button, run on the platform's scheduler.

#include "app/AppModel.h"
#include "app/Preferences.h"
#include "core/Browsers.h"
#include "core/RulesFile.h"
#include "platform/Scheduler.h"
#include "ui/theme/Color.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

namespace BrowsersPageTexts {

inline constexpr std::string_view title = "Browsers";
inline constexpr std::string_view subtitle = "Found on this computer just now";
inline constexpr std::string_view fallbackRow = "When no rule matches, open";
inline constexpr std::string_view profileFailureRow = "When a rule’s profile can’t be used";
// In the place of the browsers while there is none.
inline constexpr std::string_view noBrowser
    = "No web browser is installed, so links don’t open. Once you install one, it shows here and links open in it.";

// The first number of a version with three or more parts ("128.0.6613.120"
// is "128"); any other version as it stands. Empty parts do not count.
std::string shortVersion(std::string_view version);

// How many rules open the app, any profile, switched off or not, and the
// fallback when it is the app: "Not used", "Used by 1 rule", "Used by 3 rules".
// A target on the system browser's stand-in opens the browser `standIn` it
// stands for.
std::string usage(
    const RulesFile& rules, std::string_view app, const std::optional<std::string>& standIn = std::nullopt);

// The status card's first row.
struct DefaultStatus {
    bool isDefault = false; // a green circle with a checkmark, else amber with an exclamation mark
    std::string symbol;
    std::string title;
    std::string sub;
    bool offersMakeDefault = false;

    bool operator==(const DefaultStatus&) const = default;
};
DefaultStatus defaultStatus(bool isDefault);

// What an app's tile shows under its header: one row per profile, a note,
// or nothing. A web browser whose profiles are not read shows nothing; an
// app that only takes web links says so.
struct TileBody {
    enum class Kind { profiles, note, nothing };

    Kind kind = Kind::nothing;
    std::string note{};

    bool operator==(const TileBody&) const = default;
};
TileBody tileBody(const BrowserApp& app, const ProfilesByBrowser& profiles);

// One profile row of an app's tile.
struct ProfileRow {
    std::string key; // the picker entry key: app, "/", profile id
    std::string name;
    std::string id; // empty where it is the name again
    DynamicColor dot;
    bool shown = true;
    std::string status; // "In picker" or "Hidden"
    std::string accessibleName; // what flipping the switch does
    double opacity = 1.0; // of the dot, the name and the id

    bool operator==(const ProfileRow&) const = default;
};
// The profile at `position` of its browser's list; `hidden` is "pickerHidden".
ProfileRow profileRow(
    const std::string& app, const BrowserProfile& profile, std::size_t position, std::string_view hidden);

// A profile's dot: faint for a guest profile, else the profile colour of its
// place in the list, starting again after the last colour.
DynamicColor profileDot(const BrowserProfile& profile, std::size_t position);

// The choice of what happens when a rule's profile cannot be used. It names
// the first app of `browsers` whose profiles can be read; there is no
// choice without one.
struct ProfileFailureBlock {
    struct Item {
        ProfileFailure choice;
        std::string title;
        bool current = false;

        bool operator==(const Item&) const = default;
    };

    std::string browser;
    std::string label; // the current choice's title
    std::vector<Item> items;
    std::string detail;

    bool operator==(const ProfileFailureBlock&) const = default;
};
// `fallbackName` names the fallback's app.
std::optional<ProfileFailureBlock> profileFailureBlock(
    const std::vector<BrowserApp>& browsers, ProfileFailure current, std::string_view fallbackName);

} // namespace BrowsersPageTexts

// The rescan button's state: pressing it lists the browsers again at once,
// shows "Up to date" 0.9 s later and goes back to rest 1.4 s after that.
// Each press is a run of its own that no later press cancels. The runs hold
// the state weakly: once the page is gone they do nothing.
class Rescan {
public:
    enum class Phase { idle, scanning, done };

    static constexpr Scheduler::Duration doneAfter{900};
    static constexpr Scheduler::Duration idleAfter{1400};

    // What the button shows.
    struct Label {
        std::optional<std::string> symbol; // none while the indicator turns
        bool green = false; // the symbol in the palette's green
        std::string text;

        bool operator==(const Label&) const = default;
    };
    static Label label(Phase phase);

    // `refresh` lists the browsers again; the scheduler must outlive the runs.
    Rescan(Scheduler& scheduler, std::function<void()> refresh);

    Phase phase() const { return m_state->phase; }
    // The button takes no press while a scan runs.
    bool isEnabled() const { return m_state->phase != Phase::scanning; }
    // Starts a run; does nothing while scanning.
    void press();
    // Told each phase as it begins.
    void setOnChange(std::function<void(Phase)> onChange) { m_state->onChange = std::move(onChange); }

private:
    struct State {
        Phase phase = Phase::idle;
        std::function<void(Phase)> onChange;

        void set(Phase next);
    };

    Scheduler& m_scheduler;
    std::function<void()> m_refresh;
    std::shared_ptr<State> m_state;
};

} // namespace quarn
