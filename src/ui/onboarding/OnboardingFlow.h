#pragma once

// The onboarding's steps and actions, apart from its widgets: the button
// titles of the step shown, going back and on (adding the ticked starter
// rules on the way), the default-browser request, the starter suggestions
// and ticks, the all-set page's switches, the tray demo's opening on the
// Scheduler, and finishing: the notification permission, the login item,
// "onboarded", and the settings window on the Rules page on the onboarding's
// screen. Main thread only.

#include "core/KnownApps.h"
#include "platform/Scheduler.h"
#include "ui/onboarding/OnboardingTexts.h"
#include "ui/settings/PointerScreen.h"

#include <QRect>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class AppModel;
class OnboardingState;
class UserDefaults;

class OnboardingFlow {
public:
    static constexpr Scheduler::Duration demoDelay{450};

    // What finishing needs of the windows.
    struct Hooks {
        // Sets "onboarded" and closes the onboarding window.
        std::function<void()> finish;
        // Where the screens are, and the frames of the onboarding and the
        // settings window; none for a window that is not there.
        std::function<ScreenLayout()> screens;
        std::function<std::optional<QRect>()> onboardingFrame;
        std::function<std::optional<QRect>()> settingsFrame;
        std::function<void(const QRect&)> moveSettings;
    };

    // The model's platform gives the defaults, the scheduler and the
    // notifier. Model and state must outlive it.
    OnboardingFlow(AppModel& model, OnboardingState& state, Hooks hooks);

    AppModel& model() const { return m_model; }
    OnboardingState& state() const { return m_state; }

    // The button row of the step shown.
    OnboardingTexts::Buttons buttons() const;
    // "Back".
    void goBack();
    // The primary button (skip false) or the secondary one (skip true).
    void advance(bool skip);

    // The default-browser page.
    void makeDefault();
    void tryDefaultAgain();
    OnboardingTexts::DefaultStatus defaultStatus() const;

    // The starter-rules page: the suggestions for what is installed now,
    // worked out afresh on every call.
    std::vector<Suggestion> suggestions() const;
    // The rules of the ticked suggestions, in suggestion order.
    std::vector<Rule> pickedRules() const;
    std::size_t pickedCount() const;
    void toggle(const std::string& id);

    // The all-set page's switches: the menu-bar icon and notifications
    // write their user defaults at once; the login choice waits for "Done".
    bool menuBarShown() const;
    void setMenuBarShown(bool shown);
    bool notificationsOn() const;
    void setNotificationsOn(bool on);
    void setOpenAtLogin(bool on);
    QString rulesSummary() const;
    QString notificationsCaption() const;

    // The tray demo: its menu drops 0.45 s after the page comes on screen;
    // leaving the page before then lets it drop at once.
    void startMenuBarDemo();
    void stopMenuBarDemo();

    // Where the settings window goes so that it stands on `screen` (the
    // onboarding's), centred in its visible part and shrunk to fit; none
    // when it stands there already.
    static std::optional<QRect> settingsFrameOn(
        const ScreenArea& screen, const ScreenLayout& screens, const QRect& settingsFrame);

private:
    void askForDefault();
    void finish();
    UserDefaults& defaults() const;

    AppModel& m_model;
    OnboardingState& m_state;
    Hooks m_hooks;
    Scheduler::Handle m_demo;
};

} // namespace quarn
