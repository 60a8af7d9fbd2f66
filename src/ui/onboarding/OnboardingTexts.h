#pragma once

// What the onboarding pages say, apart from their widgets: the step label,
// the button titles of each step, the welcome page's feature rows, the
// default-browser page's status, the all-set page's summary and captions,
// and the apps its pictures show, taken from what this computer has
// installed.

#include "app/Preferences.h"
#include "platform/DesktopSession.h"
#include "platform/Notifications.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class AppModel;
struct BrowserApp;
struct Platform;

namespace OnboardingTexts {

// "Step 2 of 4" for step 1.
QString stepLabel(int step);

// The button row of a step: "Back" from the second step on, the secondary
// button when it has a title, and the primary button.
struct Buttons {
    bool back = false;
    std::optional<QString> secondary;
    QString primary;

    bool operator==(const Buttons&) const = default;
};
// `picked`: the ticked starter suggestions; `pickedRules`: the rules they hold.
Buttons buttons(int step, bool isDefault, std::size_t picked, std::size_t pickedRules);

inline const QString welcomeTitle = QStringLiteral("Welcome to Quarn");
inline const QString welcomeSubtitle
    = QStringLiteral("Every link opens in the right browser and profile,\npicked by the app it came from.");

struct Feature {
    const char* symbol; // none where the tile names a key instead
    QString title;
    QString detail;
    QString key{}; // the key, as this desktop writes its name
};
// The rows where held keys can be read; the second, choosing by hand, says
// where they cannot.
const std::array<Feature, 3>& features(DesktopSession::HeldKeys heldKeys = DesktopSession::HeldKeys::always);

inline const QString defaultTitle = QStringLiteral("Make Quarn your default browser");
// The desktop takes the default without asking the user to confirm it.
inline const QString defaultSubtitle
    = QStringLiteral("Links reach Quarn first, then go to the browser your rules pick.");

// What the default-browser page shows under its texts.
enum class DefaultStatus {
    isDefault, // the green card
    ask, // the button that asks to become the default
    asking, // that button, disabled, while the desktop has not answered yet
    askAgain, // the amber card with "Try again"
};
// Until the request's answer is in, the page claims neither success nor
// failure: the question is still open.
DefaultStatus defaultStatus(bool isDefault, bool askedDefault, bool askingDefault);

struct StatusCard {
    QString title;
    QString detail;
};
StatusCard statusCard(DefaultStatus status);

inline const QString makeDefaultButton = QStringLiteral("Make Quarn the default");
inline const QString tryAgainButton = QStringLiteral("Try again");

inline const QString allSetTitle = QStringLiteral("You’re all set");
// "3 rules ready. …", or where links open while there are none.
QString rulesSummary(std::size_t rules, const QString& fallbackName);

inline const QString loginSwitch = QStringLiteral("Open Quarn at login");
inline const QString menuBarSwitch = QStringLiteral("Show Quarn in the tray");
inline const QString notificationsSwitch = QStringLiteral("Tell me when a link can’t open");
// Notifications are denied only where the desktop has no notification
// server; where one answers, nothing asks the user first.
QString notificationsCaption(NotificationsPref pref, Notifications::Authorization status);
inline const QString tip = QStringLiteral("Tip: hold Shift while you click a link to pick a browser yourself.");
// The all-set page's last line, for the stored trigger: the tip where Shift
// can be seen, with where it can be seen only in some apps, and where it
// cannot, why the picker does not come with it, or what the chosen trigger
// does.
QString tipFor(DesktopSession::HeldKeys heldKeys, PickerTrigger trigger);
// Where no held key can be seen the all-set page offers the triggers that
// work, in a row of its card.
inline bool offersTriggers(DesktopSession::HeldKeys heldKeys)
{
    return heldKeys == DesktopSession::HeldKeys::never;
}
inline const QString triggerRow = QStringLiteral("Show the picker");

// The app the default-browser picture sends a link from: the first of the
// usual chat and mail apps that is installed, else the first installed
// messaging or mail app of the known-app tables, else Messages.
std::string exampleSourceApp(const Platform& platform);
// The browser it goes to: the first of `browsers` that is a known browser
// other than Safari; Safari when there is none.
std::string exampleBrowser(const std::vector<BrowserApp>& browsers);

// The first of `candidates` that is installed; none when none is.
std::optional<std::string> firstInstalled(const Platform& platform, const std::vector<std::string>& candidates);

} // namespace OnboardingTexts
} // namespace quarn
