#pragma once

// The program's place in the panel: a tray icon showing the status image of
// the chosen glyph ("menuBarIcon"), with the problem dot while the model
// holds problems, in the look of the panel it sits on (the tray's colours
// where they can be told, else the appearance). It is there while
// "menuBarShown" is true. Where the desktop has no tray nothing shows, and
// links are handled all the same. Given a tray host, the icon is made for
// the host there is, made again when another kind of host takes its place
// (a panel's StatusNotifier host starting after the program), and let go of
// while there is none, so that no item is left registered with nobody.
//
// The icon is titled "Quarn" where it is a window of its own in an X tray,
// which lists it by that name.
//
// Clicking the icon (or asking for its context menu where the tray has no
// menu to show) opens the tray window at the icon; clicking again while it
// shows takes it away. With Alt held at the click, and "optionClickPauses"
// on, the click pauses routing until resumed, or resumes it, and the window
// stays off the screen. Where the tray draws a menu of its own, the icon's
// menu has the window's commands: open the window, pause, settings, quit.

#include "app/AppModel.h"
#include "app/Preferences.h"
#include "platform/Appearance.h"
#include "platform/Keyboard.h"
#include "platform/TrayColors.h"
#include "platform/TrayHost.h"
#include "ui/menubar/StatusImage.h"

#include "platform/TrayIcon.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

namespace quarn {

class MenuWindow;
class Theme;
class UserDefaults;

class MenuBarExtra : public QObject {
    Q_OBJECT

public:
    static constexpr const char* shownKey = "menuBarShown";

    // Follows the model's problems, the two user defaults and the theme's
    // appearance. Clicks open `window`, with the modifiers `keyboard` holds
    // at the click; without a window a click does nothing. The icon follows
    // `trayHost`; without one it is made at once, for good. Theme, keyboard,
    // window and tray host must outlive it.
    MenuBarExtra(AppModel& model, UserDefaults& defaults, Theme& theme, Keyboard* keyboard = nullptr,
        MenuWindow* window = nullptr, TrayHost* trayHost = nullptr, QObject* parent = nullptr);

    // The panel's appearance changed.
    void setAppearance(Appearance appearance);
    // A click on the icon, as the tray reports it, with where it was when
    // the tray says: a plain click (or the second of a double click) or the
    // context click opens the window, or takes it away while it shows.
    void activated(TrayIcon::Click kind, std::optional<QPoint> at = std::nullopt);
    // A command of the icon's menu (TrayMenu).
    void chosen(const QString& id);
    // What the menu's quit does; quitting the application unless set.
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }
    // Draws the icon to show on the tray that `colors` tells of, following
    // its changes; none leaves it to the appearance.
    void setTrayColors(TrayColors* colors);

    // "menuBarShown", true unless it holds false.
    static bool isShown(const UserDefaults& defaults);
    // Whether the icon is meant to be in the panel.
    bool shown() const { return m_shown; }
    // What the tray shows now.
    StatusImage statusImage() const;
    // How it is drawn now.
    StatusImage::Look look() const { return m_look; }
    // The icon now; none while there is no host for it.
    const TrayIcon* trayIcon() const { return m_tray.get(); }
    // Where the icon is, as far as the tray has told: its place, or where
    // the last click that said was; empty when nothing told.
    QRect iconPlace() const;

    static constexpr const char* trayTitle = "Quarn";

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshImage();
    void refreshLook();
    void refreshShown();
    // Makes the icon for the host there is, or lets it go.
    // An icon from Qt for an X11 tray, unless a StatusNotifier host came
    // (the icon is then made for it) or Qt may make its icons items of its
    // own: false where none was made by this call.
    bool makeQtIcon();
    void refreshTray();
    void refreshMenu();
    void openWindow();
    // Opens the window at the icon; the first time it can only stand in the
    // middle of the screen, the log says so.
    void popUp(ModifierFlags held);

    // What the tray's image was last drawn for.
    struct Drawn {
        MenuBarIcon icon;
        bool hasProblems = false;
        StatusImage::Look look;

        bool operator==(const Drawn&) const = default;
    };

    AppModel& m_model;
    UserDefaults& m_defaults;
    Keyboard* m_keyboard;
    QPointer<MenuWindow> m_window;
    Appearance m_appearance;
    QPointer<TrayColors> m_trayColors;
    StatusImage::Look m_look;
    std::optional<Drawn> m_drawn;
    QIcon m_icon;
    bool m_shown = false;
    QPointer<TrayHost> m_trayHost;
    // The kind of host the icon was made for.
    std::optional<TrayHost::Kind> m_madeFor;
    std::unique_ptr<TrayIcon> m_tray;
    // Where the last click was, as the tray placed it; none when it did not.
    std::optional<QRect> m_clickedAt;
    std::function<void()> m_quit;
    bool m_saidWhere = false; // where the window opens, when no icon places it
};

} // namespace quarn
