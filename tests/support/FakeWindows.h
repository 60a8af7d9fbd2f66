#pragma once

// Fakes of the windows the model opens: they record what they were asked
// and answer as the test sets them up. FakeWindows holds one of each and the
// Windows holder that points at them.

#include "app/AppModel.h"
#include "app/Windows.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarn::test {

class FakePicker : public Windows::Picker {
public:
    struct Shown {
        std::string url;
        std::optional<std::string> source;
        std::optional<Target> suggested;
        std::optional<int> ruleIndex;
        int batch = 0;
    };

    bool isVisible() const override { return visible; }
    bool isShowing(int batch) const override { return visible && m_batch == batch; }
    void show(AppModel&, const Url& url, const std::optional<std::string>& source,
        const std::optional<Target>& suggested, std::optional<int> ruleIndex, int batch, Completion completion) override
    {
        shown.push_back({url.text(), source, suggested, ruleIndex, batch});
        if (!isShowing(batch)) {
            // The picker it replaces tells its links so.
            auto replaced = std::move(m_completions);
            m_completions.clear();
            for (const auto& answer : replaced)
                answer.replaced();
        }
        m_batch = batch;
        visible = true;
        m_completions.push_back(std::move(completion));
    }

    // The user answers the picker on screen: every link of it gets the
    // choice, only the first the remember flag; then it closes.
    void answer(std::optional<Target> chosen, bool remember = false)
    {
        auto completions = std::move(m_completions);
        m_completions.clear();
        visible = false;
        for (std::size_t i = 0; i < completions.size(); ++i)
            completions[i](chosen, remember && i == 0);
    }

    bool visible = false;
    std::vector<Shown> shown;

private:
    int m_batch = 0;
    std::vector<Completion> m_completions;
};

class FakeSettingsWindow : public Windows::Settings {
public:
    void show(AppModel& model, std::optional<SettingsPage> page) override
    {
        if (page)
            model.setSettingsPage(*page);
        shown.push_back(page);
    }

    std::vector<std::optional<SettingsPage>> shown;
};

class FakeMoveOffer : public Windows::MoveOffer {
public:
    bool run(std::function<void()> then) override
    {
        ++runs;
        if (!offers)
            return false;
        m_then = std::move(then);
        return true;
    }
    // The user picks Not Now.
    void decline()
    {
        auto then = std::move(m_then);
        m_then = nullptr;
        if (then)
            then();
    }

    bool offers = false;
    int runs = 0;

private:
    std::function<void()> m_then;
};

class FakeOnboarding : public Windows::Onboarding {
public:
    bool showIfNeeded(AppModel&) override
    {
        ++calls;
        return shows;
    }
    int calls = 0;
    bool shows = false; // whether it says it shows
};

struct FakeWindows {
    FakeWindows() = default;
    FakeWindows(const FakeWindows&) = delete;
    FakeWindows& operator=(const FakeWindows&) = delete;

    FakePicker picker;
    FakeSettingsWindow settings;
    FakeMoveOffer moveOffer;
    FakeOnboarding onboarding;
    Windows windows{&picker, &settings, &moveOffer, &onboarding};
};

} // namespace quarn::test
