#pragma once

// What the General page decides, apart from its widgets: the texts of its
// rows, which control each row shows, and what its choices write. Every
// text is worked out afresh from the model, the notifier and the user
// defaults each time the page is drawn; the page keeps none of it.

#include "app/Preferences.h"
#include "core/Date.h"
#include "core/Url.h"
#include "platform/Notifications.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

class AppModel;
class LocaleTexts;
class UserDefaults;

namespace GeneralPageTexts {

inline constexpr std::string_view title = "General";
inline constexpr std::string_view subtitle = "Startup, privacy and help";

// The pause menu, by choice: 0 routes by the rules, 1 pauses for an hour, 2
// until the user resumes.
inline constexpr std::array<std::string_view, 3> pauseLabels{"Not paused", "For 1 hour", "Until I resume"};
inline constexpr double pauseHour = 3600.0;

// The pause as the user defaults hold it.
struct Pause {
    bool untilResumed = false;
    double until = 0.0; // seconds since 1970

    static Pause read(const UserDefaults& defaults);
};

// 2 while paused until resumed, 1 while a timed pause lasts, else 0.
int pauseChoice(const Pause& pause, Date now);
// Pauses (1: for an hour from now, 2: until resumed) or resumes (0).
void choosePause(AppModel& model, int choice);
// `fallback` is the name of the fallback's app.
std::string pauseCaption(const Pause& pause, Date now, const std::string& fallback, const LocaleTexts& texts);

// The default-browser row. Only where the program is not the default does
// it offer a button: the pane where the desktop's default is chosen has no
// counterpart to open here.
struct DefaultBrowserRow {
    std::string title;
    std::string sub;
    std::string pill; // "On" or "Off"
    bool on = false; // green, else amber
    std::optional<std::string> button;

    bool operator==(const DefaultBrowserRow&) const = default;
};
// `system` names the distribution.
DefaultBrowserRow defaultBrowserRow(bool isDefault, const std::string& system);

// Notifications are allowed or not; a status not known yet reads as allowed.
std::string notificationsCaption(NotificationsPref preference, Notifications::Authorization status);

// The rules file's folder as the user finds it: "~" for `home`.
std::string rulesFileCaption(const std::optional<std::string>& rulesError, const std::filesystem::path& folder,
    const std::filesystem::path& home);
std::string moveRulesCaption(const std::optional<std::string>& importError);
std::string countLinksCaption(bool countLinks);
// `total` is every count kept.
std::string historyCaption(bool countLinks, std::int64_t total, const LocaleTexts& texts);
// Counts kept from before counting went off can still be cleared.
inline bool canClearHistory(std::int64_t total)
{
    return total > 0;
}

std::string_view detailedLogLabel(DetailedLog choice);
// `until` is "detailedLogUntil", seconds since 1970.
std::string detailedLogCaption(DetailedLog choice, double until, Date now, const LocaleTexts& texts);
// Stores the choice, then "detailedLogUntil": a day from now for `day`, 0 otherwise.
void chooseDetailedLog(UserDefaults& defaults, DetailedLog choice, Date now);

// The privacy policy's address, where a build has one; this one has none.
const std::optional<Url>& privacyPolicyURL();

// The Contact Support row's second line; none without a support address
// that reads as a link. After a press found no e-mail program
// (`mailMissing`) it says so, and where to write instead.
std::optional<std::string> supportCaption(bool mailMissing = false);

} // namespace GeneralPageTexts
} // namespace quarn
