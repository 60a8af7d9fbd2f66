#pragma once

// What keeps links from going where the user wants (a browser profile that
// cannot be used, a browser that is gone, a rules file with an error, not
// being the default browser, a picker trigger the desktop keeps from
// working) or from being journalled (a journal that cannot be written), and
// the one object that posts such a problem
// as a notification and brings a click on it to the settings page that
// fixes it.

#include "app/SettingsPage.h"
#include "platform/Log.h"
#include "platform/Notifications.h"
#include "platform/Platform.h"

#include <QObject>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace quarn {

class AppModel;

struct Problem {
    enum class Kind { profileFailed, browserGone, rulesError, notDefault, triggerUnseen, journalUnwritable };

    Kind kind = Kind::notDefault;
    // The browser's bundle identifier for profileFailed and browserGone, the
    // error message for rulesError, empty for notDefault, the stored picker
    // trigger's raw text ("shift", "option") for triggerUnseen, why the
    // journal cannot be written for journalUnwritable.
    std::string value{};

    bool operator==(const Problem&) const = default;

    static Problem profileFailed(std::string bundleID) { return {Kind::profileFailed, std::move(bundleID)}; }
    static Problem browserGone(std::string bundleID) { return {Kind::browserGone, std::move(bundleID)}; }
    static Problem rulesError(std::string message) { return {Kind::rulesError, std::move(message)}; }
    static Problem notDefault() { return {Kind::notDefault, {}}; }
    // The picker waits for a held key on a desktop that lets no program see one.
    static Problem triggerUnseen(std::string trigger) { return {Kind::triggerUnseen, std::move(trigger)}; }
    // The journal has not been written for a while (a full disk, a
    // read-only folder): the system's words for why.
    static Problem journalUnwritable(std::string failure) { return {Kind::journalUnwritable, std::move(failure)}; }

    // Names the problem's notifications: "profileFailed:<id>",
    // "browserGone:<id>", "rulesError" (whatever the message, so all rules
    // errors share one hourly limit), "notDefault", "triggerUnseen:<trigger>"
    // or "journalUnwritable" (whatever the failure).
    std::string id() const;
    // The page that fixes it.
    SettingsPage settingsPage() const;

    // The texts, worked out against the model's current state (app names,
    // the fallback of its rules) when asked.
    std::string title(const AppModel& model) const;
    std::string body(const AppModel& model) const;
};

// Which problems AppModel::clearProblems removes.
struct ProblemSelector {
    enum class Kind {
        rulesErrors, // every rules-file error, whatever its text
        notDefault,
        browsersBack, // every browser-gone problem whose app is installed again
        profileFailures, // every profile failure, of any browser
        matching, // every problem `test` holds for
    };

    Kind kind = Kind::matching;
    std::function<bool(const Problem&)> test{};

    static ProblemSelector rulesErrors() { return {Kind::rulesErrors, {}}; }
    static ProblemSelector notDefault() { return {Kind::notDefault, {}}; }
    static ProblemSelector browsersBack() { return {Kind::browsersBack, {}}; }
    static ProblemSelector profileFailures() { return {Kind::profileFailures, {}}; }
    static ProblemSelector matching(std::function<bool(const Problem&)> test)
    {
        return {Kind::matching, std::move(test)};
    }
};

// Posts problems as notifications, at most once an hour per problem id and
// never while the user default "notifications" is "off"; keeps the
// authorization status the settings show, and the names of the apps it saw
// installed, for the problems of an app that has gone. Main thread only.
class Notifier : public QObject {
    Q_OBJECT

public:
    using Authorization = Notifications::Authorization;

    // Without services it does nothing until setPlatform hands them in.
    explicit Notifier(QObject* parent = nullptr);
    explicit Notifier(const Platform& platform, QObject* parent = nullptr);

    // The program's one notifier, made on first use; the program hands it
    // its services with setPlatform before starting the model.
    static Notifier& shared();

    // Uses the platform's notifications, defaults, clock, workspace, main
    // bundle and log.
    void setPlatform(const Platform& platform);

    Authorization status() const { return m_status; }

    // The name of an app that was installed at some time since the platform
    // was handed in: what a problem calls an app that has gone since.
    std::optional<std::string> knownName(const std::string& bundleID) const;

    // Gets the page a clicked notification asks for.
    std::function<void(SettingsPage)> onOpen;

    // Starts hearing clicks on notifications, then refreshStatus().
    void start();
    // Asks again whether this program may show notifications.
    void refreshStatus();
    // Asks the user to allow notifications, logs the answer, then refreshStatus().
    void requestPermission();
    // Opens the system's settings for this program's notifications.
    void openSystemSettings();
    // Posts `problem` with its texts from `model`, unless notifications are
    // off or the same problem id was posted less than an hour ago.
    void post(const Problem& problem, const AppModel& model);

    // The user default keys: "notifications" ("off" silences) and
    // "notifiedAt" (problem id to seconds since 1970 of its last post).
    static constexpr const char* notifiedAtKey = "notifiedAt";

signals:
    void statusChanged();

private:
    void setStatus(Authorization status);
    void opened(const Notifications::Delivered& notification);
    // Notes the name of every app installed now.
    void noteNames();

    Platform m_platform;
    Logger m_log{nullptr, "notifications"};
    Authorization m_status = Authorization::notDetermined;
    std::optional<std::string> m_settingsAddress;
    bool m_settingsAddressMade = false;
    std::map<std::string, std::string> m_knownNames; // by bundle identifier
    QMetaObject::Connection m_appsWatch;
};

} // namespace quarn

template <> struct std::hash<quarn::Problem> {
    std::size_t operator()(const quarn::Problem& problem) const noexcept
    {
        return std::hash<std::string>()(problem.value) * 31 + static_cast<std::size_t>(problem.kind);
    }
};
