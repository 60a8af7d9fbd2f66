#pragma once

// The application: the delegate, which owns the model, the one Theme every
// view draws with, the windows the model opens, and the one thing the
// program shows on its own, the menu-bar extra (a tray icon here).

#include "app/AppDelegate.h"
#include "app/MoveToApplications.h"
#include "app/TriggerWatch.h"
#include "app/Windows.h"
#include "platform/Appearance.h"
#include "platform/IncomingLinks.h"
#include "platform/Platform.h"
#include "ui/WindowKeys.h"
#include "ui/menubar/MenuBarExtra.h"
#include "ui/menubar/MenuWindow.h"
#include "ui/onboarding/OnboardingWindow.h"
#include "ui/picker/PickerController.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/theme/AppStyle.h"
#include "ui/theme/DefaultsAccentSource.h"
#include "ui/theme/KeyboardFocus.h"
#include "ui/theme/Theme.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace quarn {

class QuarnApp : public QObject {
    Q_OBJECT

public:
    // Makes the theme (the accent from the user defaults, the platform's
    // clock, `appearance`), the windows the model opens, which it puts into
    // `windows`, and the delegate with its model; nothing starts yet, and
    // no window is built before it shows. `translucentWindows`: the desktop
    // can show through windows.
    QuarnApp(const Platform& platform, IncomingLinks& links, Appearance appearance, bool translucentWindows = false,
        Windows& windows = Windows::shared(), Notifier& notifier = Notifier::shared(), QObject* parent = nullptr);
    ~QuarnApp() override;

    // The launch, in its order: the delegate's will-finish (registering the
    // bundle, starting the model, taking links: those the program was
    // started with are handled then); and, on a later turn of the event
    // loop, once the work their opening started is done (at once when there
    // was none) and a picker they asked for has been drawn or has gone, or
    // else longestFirstLinksWait after the start, the rest of it (below).
    // The first links so wait for nothing of the windows. Quitting the
    // application later runs the delegate's will-terminate. `start` says how
    // the program was started, which decides whether the launch shows the
    // settings window.
    void launch(AppDelegate::Start start = AppDelegate::Start::links);
    static constexpr std::chrono::milliseconds longestFirstLinksWait{2000};
    // The rest of the launch has run: the program's window icon, the
    // menu-bar extra with its window, then the delegate's did-finish (the
    // move offer, the onboarding, the updater); after it, on a later turn,
    // the picker makes ready (PickerController::prepare). It does not run
    // once the application quits.
    bool isLaunched() const { return m_launched; }

    // The desktop's appearance changed: every view and the tray icon follow.
    void setAppearance(Appearance appearance);

    AppDelegate& delegate() { return m_delegate; }
    Theme& theme() { return m_theme; }
    SettingsWindow& settingsWindow() { return m_settings; }
    PickerController& picker() { return *m_picker; }
    // The window the tray icon opens, and the tray icon: none before the
    // launch is done.
    MenuWindow* menuWindow() { return m_menuWindow.get(); }
    MenuBarExtra* menuBarExtra() { return m_extra.get(); }
    OnboardingWindow& onboarding() { return *m_onboarding; }

signals:
    // The rest of the launch has run.
    void launched();

private:
    void installWindows(bool translucentWindows);
    void finishLaunching();
    void styleWindows();

    Platform m_platform;
    Windows& m_windows;
    DefaultsAccentSource m_accent;
    Theme m_theme;
    // Menus, tooltips and scroll bars in the theme's look, from before the
    // first window until after the last. Made with the first window rather
    // than at start: its fonts load the font database, which the first links
    // need not wait for.
    std::optional<AppStyle> m_style;
    // Made with it: the focus ring and Return in every window, and Ctrl+W
    // and Ctrl+Q.
    std::optional<KeyboardFocus> m_keyboardFocus;
    std::optional<WindowKeys> m_windowKeys;
    AppDelegate m_delegate;
    // Goes before the model its views show.
    SettingsWindow m_settings;
    bool m_translucentWindows;
    std::unique_ptr<PickerController> m_picker;
    std::unique_ptr<MoveToApplications> m_moveOffer;
    std::unique_ptr<OnboardingWindow> m_onboarding;
    std::unique_ptr<MenuWindow> m_menuWindow;
    std::unique_ptr<MenuBarExtra> m_extra;
    std::unique_ptr<TriggerWatch> m_triggerWatch;
    bool m_launched = false;
    bool m_quitting = false;
};

} // namespace quarn
