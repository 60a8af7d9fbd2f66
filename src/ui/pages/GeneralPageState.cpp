/*
 * Turns the General page's stored settings into captions and labels, and writes the user's choices
 * back. Most functions compute only from the values passed in; choosePause acts on the model, and
 * chooseDetailedLog writes the defaults. Pause and detailed-log end times are doubles in seconds
 * since 1970, and a timed state counts as active only while now is strictly before that time.
 */
#include "ui/pages/GeneralPageState.h"

#include "app/AppModel.h"
#include "app/Support.h"
#include "platform/ProgramFolders.h"
#include "platform/UserDefaults.h"
#include "ui/pages/LocaleTexts.h"

namespace quarn::GeneralPageTexts {

namespace {

// Seconds in 24 hours, the length of the detailed log's day choice.
constexpr double day = 86'400.0;

} // namespace

Pause Pause::read(const UserDefaults& defaults)
{
    return {defaults.flag(std::string(PauseKeys::untilResumed)), defaults.floating(std::string(PauseKeys::until))};
}

// untilResumed wins over any stored time. Otherwise a pause ending at exactly now already counts
// as over and gives 0.
int pauseChoice(const Pause& pause, Date now)
{
    if (pause.untilResumed)
        return 2;
    return secondsSince1970(now) < pause.until ? 1 : 0;
}

// Any choice other than 1 or 2 resumes routing.
void choosePause(AppModel& model, int choice)
{
    switch (choice) {
    case 2:
        model.pause(std::nullopt);
        break;
    case 1:
        model.pause(Seconds(pauseHour));
        break;
    default:
        model.resume();
        break;
    }
}

std::string pauseCaption(const Pause& pause, Date now, const std::string& fallback, const LocaleTexts& texts)
{
    if (pause.untilResumed)
        return "Every link opens in " + fallback + " until you resume";
    // Uses the same boundary as pauseChoice, so the caption and the popup label agree on when a
    // pause has ended.
    if (pause.until <= secondsSince1970(now))
        return "Links go where your rules say";
    return "Every link opens in " + fallback + " until " + texts.time(dateFromSeconds1970(pause.until));
}

DefaultBrowserRow defaultBrowserRow(bool isDefault, const std::string& system)
{
    if (isDefault)
        return {"Quarn handles every link", system + " sends links here first", "On", true, std::nullopt};
    return {"Links skip Quarn", "Another app is the default browser", "Off", false, "Make Default"};
}

// The user's off preference is checked before the desktop's refusal, so a refusal is mentioned
// only when notifications are wanted.
std::string notificationsCaption(NotificationsPref preference, Notifications::Authorization status)
{
    if (preference == NotificationsPref::off)
        return "Problems show only as a dot on the tray icon";
    if (status == Notifications::Authorization::denied)
        return "Off on this desktop, so problems show only as the dot";
    return "Only when a link can’t open the way you set it";
}

std::string rulesFileCaption(const std::optional<std::string>& rulesError, const std::filesystem::path& folder,
    const std::filesystem::path& home)
{
    if (rulesError)
        return *rulesError;
    return "In " + ProgramFolders::shown(folder, home) + " · reloads when you edit it";
}

std::string moveRulesCaption(const std::optional<std::string>& importError)
{
    return importError.value_or("Export here, Import there");
}

std::string countLinksCaption(bool countLinks)
{
    return countLinks ? "Rules show how many links each one sent. Kept on this computer only."
                      : "Off: no counts, and the flow chart lines are all one width";
}

std::string historyCaption(bool countLinks, std::int64_t total, const LocaleTexts& texts)
{
    if (!countLinks)
        return "Nothing is kept while counting is off";
    if (total == 0)
        return "Nothing counted yet";
    // Zero was handled above, so the singular is used only for exactly 1: "1 link", but "2 links".
    return texts.integer(total) + (total == 1 ? " link" : " links") + " in the last 30 days · older ones drop off";
}

std::string_view detailedLogLabel(DetailedLog choice)
{
    switch (choice.value) {
    case DetailedLog::off:
        return "Off";
    case DetailedLog::day:
        return "For 24 hours";
    case DetailedLog::on:
        return "Until I turn it off";
    }
    // Reached only for a value outside the three cases.
    return "Off";
}

std::string detailedLogCaption(DetailedLog choice, double until, Date now, const LocaleTexts& texts)
{
    switch (choice.value) {
    case DetailedLog::off:
        break;
    case DetailedLog::on:
        return "Every step of each link is logged";
    case DetailedLog::day:
        // Strictly before: once the end time is reached, the day choice reads as ended until it is
        // chosen again.
        if (secondsSince1970(now) < until)
            return "Every step is logged until " + texts.dateAndTime(dateFromSeconds1970(until));
        return "Ended; choose it again for another 24 hours";
    }
    return "Turn on before you reproduce a bug, for every step in the log";
}

void chooseDetailedLog(UserDefaults& defaults, DetailedLog choice, Date now)
{
    // Any choice other than day writes 0.0 as the end time, so no old end time stays stored.
    defaults.set(std::string(DetailedLog::key), choice.rawValue());
    if (choice == DetailedLog::day)
        defaults.set(std::string(DetailedLog::untilKey), secondsSince1970(now) + day);
    else
        defaults.set(std::string(DetailedLog::untilKey), 0.0);
}

const std::optional<Url>& privacyPolicyURL()
{
    static const std::optional<Url> none;
    return none;
}

// Returns nothing when there is no support URL; otherwise mailMissing picks the text that asks the
// user to write from their own email.
std::optional<std::string> supportCaption(bool mailMissing)
{
    if (!supportURL())
        return std::nullopt;
    if (mailMissing)
        return "No mail app is set up. Write to " + std::string(supportAddress) + " from your own email.";
    return std::string(supportAddress) + " · attach a diagnostic report if it’s a bug";
}

} // namespace quarn::GeneralPageTexts
