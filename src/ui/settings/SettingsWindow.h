#pragma once

// The one settings window. Made on the first request and kept for the whole
// run: closing it only hides it, and every later request shows the same
// window with its state, on the screen under the pointer when it was
// hidden. Its frame is kept in the user defaults under "QuarnSettings2".

#include "app/Windows.h"
#include "ui/settings/PointerScreen.h"
#include "ui/settings/SettingsChrome.h"
#include "ui/settings/SettingsView.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace quarn {

class FramelessWindow;
class Theme;
class UserDefaults;

class SettingsWindow : public QObject, public Windows::Settings {
    Q_OBJECT

public:
    static constexpr const char* frameKey = "QuarnSettings2";
    static constexpr int initialWidth = 1320;
    static constexpr int initialHeight = 800;
    static constexpr int minimumWidth = 680;
    static constexpr int minimumHeight = 620;

    // `translucent`: the desktop can show through windows (a compositor
    // runs). `screens` tells where the screens and the pointer are.
    SettingsWindow(Theme& theme, UserDefaults& defaults, bool translucent,
        std::function<ScreenLayout()> screens = &ScreenLayout::current, QObject* parent = nullptr);
    ~SettingsWindow() override;

    void show(AppModel& model, std::optional<SettingsPage> page) override;

    SettingsChrome& chrome() { return m_chrome; }
    // The window, none until the first show; kept when closed.
    QWidget* window() const;
    // Its content; none until the first show.
    SettingsView* view() const { return m_view; }

    // Writes the window's frame to the user defaults; nothing before the
    // first show.
    void saveFrame() const;

    // The frame text kept in the user defaults ("x y width height") and back;
    // none for a text that is not four whole numbers with a positive size.
    static std::string frameText(const QRect& frame);
    static std::optional<QRect> frameFrom(const std::string& text);

    // Where the first frame, or one kept from an earlier run, opens: on the
    // screen that holds most of it, else the pointer's, else the main one; no
    // larger than that screen's available area nor smaller than `minimum`,
    // and moved inside the area as far as it fits. Unchanged when there is no
    // screen.
    static QRect fittedFrame(const QRect& frame, QSize minimum, const ScreenLayout& screens);

private:
    void make(AppModel& model);

    Theme& m_theme;
    UserDefaults& m_defaults;
    bool m_translucent;
    std::function<ScreenLayout()> m_screens;
    SettingsChrome m_chrome;
    std::unique_ptr<FramelessWindow> m_window;
    QPointer<SettingsView> m_view;
};

} // namespace quarn
