#pragma once

// The user notifications of this program: whether it may show them, showing
// one under an identifier of our own (replacing one shown under the same
// identifier), withdrawing them, knowing which are still shown, and hearing
// when the user clicks one. Everything here runs on the main thread.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class Notifications {
public:
    enum class Authorization { notDetermined, denied, authorized, provisional, ephemeral };

    // Values that travel with a notification and come back with a click.
    using UserInfo = std::map<std::string, std::string>;

    struct Content {
        std::string title;
        std::string body;
        UserInfo userInfo;
        bool operator==(const Content&) const = default;
    };

    struct Delivered {
        std::string identifier;
        Content content;
        bool operator==(const Delivered&) const = default;
    };

    // Gets the notification the user clicked.
    using ResponseHandler = std::function<void(const Delivered&)>;
    // Gets the reason a notification could not be shown, none when it was.
    using AddCompletion = std::function<void(std::optional<std::string> error)>;

    virtual ~Notifications() = default;

    // Asks whether this program may show notifications; `done` runs later,
    // never inside this call.
    virtual void authorizationStatus(std::function<void(Authorization)> done) = 0;

    // Asks for permission to show notifications (with alert and sound).
    // `done` gets whether they are allowed and, when the question could not
    // be answered, why; it runs later, never inside this call.
    virtual void requestAuthorization(std::function<void(bool granted, std::optional<std::string> error)> done) = 0;

    // Shows `content` at once under `identifier`, in place of any shown
    // under the same identifier. `done` (may be empty) runs later.
    virtual void add(const std::string& identifier, const Content& content, AddCompletion done) = 0;

    // The notifications this program showed that are still on screen, by
    // identifier.
    virtual std::vector<Delivered> deliveredNotifications() const = 0;

    // Takes the notifications with these identifiers off the screen.
    virtual void removeDeliveredNotifications(const std::vector<std::string>& identifiers) = 0;

    // Runs on the main thread when the user clicks one of this program's
    // notifications.
    virtual void setResponseHandler(ResponseHandler handler) = 0;

    // Shows the system's settings for this program's notifications, where
    // the system has such a place.
    virtual void openSettings() = 0;
};

} // namespace quarn
