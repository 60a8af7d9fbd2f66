#pragma once

// Notifications that only record what the program asked for. Adds and
// authorization answers complete at once (inside the call), and the test
// clicks a shown notification by hand.

#include "platform/Notifications.h"

#include <string>
#include <vector>

namespace quarn::test {

class FakeNotifications : public Notifications {
public:
    void authorizationStatus(std::function<void(Authorization)> done) override;
    void requestAuthorization(std::function<void(bool granted, std::optional<std::string> error)> done) override;
    void add(const std::string& identifier, const Content& content, AddCompletion done) override;
    std::vector<Delivered> deliveredNotifications() const override { return m_delivered; }
    void removeDeliveredNotifications(const std::vector<std::string>& identifiers) override;
    void setResponseHandler(ResponseHandler handler) override { m_onResponse = std::move(handler); }
    void openSettings() override { ++settingsOpened; }

    // Clicks the shown notification with this identifier; false when none is
    // shown (then nothing happens).
    bool click(const std::string& identifier);
    // The user (or the system) closes a shown notification.
    void dismiss(const std::string& identifier);

    // What the status question answers; a permission request turns
    // `notDetermined` into `grantOnRequest ? authorized : denied`.
    Authorization authorization = Authorization::authorized;
    bool grantOnRequest = true;
    // When set, adds fail with this error and show nothing.
    std::optional<std::string> addError;

    // Every add, in order, failed ones included.
    std::vector<Delivered> posted;
    // Every identifier asked to be removed, in order.
    std::vector<std::string> removed;
    int permissionRequests = 0;
    int settingsOpened = 0;

private:
    std::vector<Delivered> m_delivered;
    ResponseHandler m_onResponse;
};

} // namespace quarn::test
