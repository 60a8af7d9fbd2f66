#include "support/FakeNotifications.h"

#include <algorithm>

namespace quarn::test {

void FakeNotifications::authorizationStatus(std::function<void(Authorization)> done)
{
    done(authorization);
}

void FakeNotifications::requestAuthorization(std::function<void(bool, std::optional<std::string>)> done)
{
    ++permissionRequests;
    if (authorization == Authorization::notDetermined)
        authorization = grantOnRequest ? Authorization::authorized : Authorization::denied;
    done(authorization == Authorization::authorized || authorization == Authorization::provisional
            || authorization == Authorization::ephemeral,
        std::nullopt);
}

void FakeNotifications::add(const std::string& identifier, const Content& content, AddCompletion done)
{
    posted.push_back({identifier, content});
    if (!addError) {
        dismiss(identifier);
        m_delivered.push_back({identifier, content});
    }
    if (done)
        done(addError);
}

void FakeNotifications::removeDeliveredNotifications(const std::vector<std::string>& identifiers)
{
    for (const auto& identifier : identifiers) {
        removed.push_back(identifier);
        dismiss(identifier);
    }
}

bool FakeNotifications::click(const std::string& identifier)
{
    const auto found = std::find_if(m_delivered.begin(), m_delivered.end(),
        [&](const Delivered& delivered) { return delivered.identifier == identifier; });
    if (found == m_delivered.end())
        return false;
    const Delivered clicked = *found;
    if (m_onResponse) {
        const ResponseHandler handler = m_onResponse;
        handler(clicked);
    }
    return true;
}

void FakeNotifications::dismiss(const std::string& identifier)
{
    std::erase_if(m_delivered, [&](const Delivered& delivered) { return delivered.identifier == identifier; });
}

} // namespace quarn::test
