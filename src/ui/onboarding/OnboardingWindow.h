#pragma once

// The first-run onboarding window and its owner. The program asks it once
// per launch; it shows while "onboarded" is not set. The window is made on
// the first show, 680 by 660 and fixed, in the middle of the screen under
// the pointer, and kept for the run: its close button only hides it, so
// nothing is set and the next launch shows it again. "Done" on the last
// page sets "onboarded", closes it and opens the settings window on the
// Rules page on the same screen; the window, which cannot show again, is
// then let go. Like the program's other windows it draws
// its own frame: the close button at the top left, the step strip to drag
// it by.

#include "app/Windows.h"
#include "ui/settings/PointerScreen.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace quarn {

class OnboardingFlow;
class OnboardingState;
class OnboardingView;
class SettingsWindow;
class Theme;
class UserDefaults;
struct Platform;

class OnboardingWindow : public QObject, public Windows::Onboarding {
    Q_OBJECT

public:
    static constexpr int width = 680;
    static constexpr int height = 660;
    static constexpr const char* title = "Welcome to Quarn";

    // `iconFile`: the program's icon (SVG or PNG). The settings window, when
    // given, is placed on the onboarding's screen at the end. `translucent`:
    // the desktop can show through windows.
    OnboardingWindow(Theme& theme, UserDefaults& defaults, const QString& iconFile, SettingsWindow* settings,
        bool translucent, std::function<ScreenLayout()> screens = &ScreenLayout::current, QObject* parent = nullptr);
    ~OnboardingWindow() override;

    bool showIfNeeded(AppModel& model) override;
    // Makes the window on the first call; then shows it, in front, and
    // measures where its buttons are.
    void show(AppModel& model);
    // Sets "onboarded" and closes the window.
    void finish();
    void measureWindowButtons();

    OnboardingState& state() { return *m_state; }
    // None until the first show.
    QWidget* window() const;
    OnboardingView* view() const;
    OnboardingFlow* flow() const { return m_flow.get(); }

private:
    void make(AppModel& model);

    Theme& m_theme;
    UserDefaults& m_defaults;
    QString m_iconFile;
    QPointer<SettingsWindow> m_settings;
    bool m_translucent;
    std::function<ScreenLayout()> m_screens;
    std::unique_ptr<OnboardingState> m_state;
    std::unique_ptr<OnboardingFlow> m_flow;
    std::unique_ptr<QWidget> m_window;
};

// Makes the program's onboarding with its icon and puts it into `windows`,
// where it stays until the returned owner goes.
std::unique_ptr<OnboardingWindow> installOnboarding(
    Windows& windows, Theme& theme, const Platform& platform, SettingsWindow& settings, bool translucent);

} // namespace quarn
