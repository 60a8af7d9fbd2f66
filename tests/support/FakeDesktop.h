#pragma once

// Fakes of the desktop services around the model: login item, system
// events, file panels.

#include "platform/FilePanels.h"
#include "platform/LoginItem.h"
#include "platform/SystemEvents.h"

#include <deque>

namespace quarn::test {

class FakeLoginItem : public LoginItem {
public:
    bool isEnabled() const override { return enabled; }
    std::optional<std::string> setEnabled(bool value) override
    {
        requests.push_back(value);
        if (error)
            return error;
        // A request that needs the user's approval leaves the item off.
        enabled = value && !needsApproval;
        return std::nullopt;
    }

    bool enabled = false;
    bool needsApproval = false;
    std::optional<std::string> error;
    std::vector<bool> requests;
};

class FakeSystemEvents : public SystemEvents {
public:
    bool isApplicationActive() const override { return active; }

    void wake() { emit didWake(); }
    void becomeActive()
    {
        active = true;
        emit applicationDidBecomeActive();
    }
    void activateOther()
    {
        active = false;
        emit otherApplicationDidActivate();
    }
    void changeDefaults() { emit defaultApplicationsChanged(); }

    bool active = false;
};

// Answers each panel with the next queued answer; none when nothing is queued.
class FakeFilePanels : public FilePanels {
public:
    std::optional<std::string> chooseSaveLocation(const std::string& name, const std::vector<std::string>&) override
    {
        proposedNames.push_back(name);
        return next();
    }
    std::optional<std::string> chooseFile(const std::vector<std::string>&) override { return next(); }
    std::optional<std::string> chooseApplication() override { return next(); }

    std::deque<std::optional<std::string>> answers;
    std::vector<std::string> proposedNames;

private:
    std::optional<std::string> next()
    {
        if (answers.empty())
            return std::nullopt;
        auto answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace quarn::test
