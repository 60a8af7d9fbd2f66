#pragma once

// What the Updates section of the General page shows for the updater's
// state: the version line, the status line and the one action that fits.

#include "app/Updater.h"
#include "core/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

class LocaleTexts;

namespace UpdatesTexts {

inline constexpr std::string_view title = "Updates";
inline constexpr std::string_view autoUpdateTitle = "Update automatically";

// What the section reads, taken from the updater, the user defaults and the
// running bundle at one moment.
struct Snapshot {
    Updater::State state{};
    std::optional<Date> lastChecked{};
    std::optional<std::string> updatedFrom{};
    bool autoUpdate = true;
    std::string runningVersion{};
    std::int64_t runningBuild = 0;
};

// The control at the end of the version row.
enum class Action {
    restartNow, // "Restart Now", primary
    download, // "Download" with an outward arrow, primary
    progress, // a small spinning indicator, no button
    checkNow, // "Check Now"
};

std::string autoUpdateCaption(bool autoUpdate);
// "Quarn 1.4 (101)".
std::string versionLine(const std::string& version, std::int64_t build);
// The time alone for a moment of today, else with the abbreviated date.
std::string checkedText(Date at, Date now, const LocaleTexts& texts);
// `system` names the distribution an update may need a newer release of.
std::string statusLine(const Snapshot& snapshot, Date now, const LocaleTexts& texts, const std::string& system);
Action action(Updater::State::Kind kind);
std::string_view actionTitle(Action action);
// The host of the program's web site, where a release is downloaded by hand.
std::string websiteHost();

} // namespace UpdatesTexts
} // namespace quarn
