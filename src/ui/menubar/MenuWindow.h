#pragma once

// The window that opens from the tray icon: frameless, above other
// windows, without a taskbar entry, under or above the icon (at the pointer
// when the tray does not tell where its icon is, or in the middle of the
// screen when the pointer's place is not known either). It takes the keyboard
// when it opens and goes off the screen when it loses it or Escape is
// pressed, as a menu does; a click on the icon while it shows takes it away
// too. It holds the
// tray window's content and keeps it for the whole run.

#include "platform/Keyboard.h"
#include "ui/menubar/MenuWindowFrame.h"
#include "ui/settings/PointerScreen.h"

#include <QRect>
#include <QWidget>

#include <functional>

namespace quarn {

class AppModel;
class MenuBarView;
class Theme;

class MenuWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 10.0;

    // `translucent`: the desktop can show through the window's corners;
    // else the window is cut to its rounded shape. `screens` tells where
    // the screens and the pointer are; `quit` is handed to the content.
    MenuWindow(Theme& theme, AppModel& model, bool translucent,
        std::function<ScreenLayout()> screens = &ScreenLayout::current, std::function<void()> quit = {},
        QWidget* parent = nullptr);

    MenuBarView* view() const { return m_view; }

    // Opens from the tray icon at `icon` (screen coordinates; empty when
    // the tray does not say) with `held` the modifiers of the click: the
    // content's opening checks run, and unless they keep the window off the
    // screen it shows there and takes the keyboard.
    void popUp(const QRect& icon, ModifierFlags held);
    // Takes the window off the screen at once; nothing in it changes.
    void orderOut();

    // The anchor of the last opening.
    QRect icon() const { return m_icon; }
    // What the last opening placed the window by.
    MenuWindowFrame::Anchor placement() const { return m_placement; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void place();

    Theme& m_theme;
    bool m_translucent;
    std::function<ScreenLayout()> m_screens;
    MenuBarView* m_view;
    QRect m_icon;
    MenuWindowFrame::Anchor m_placement = MenuWindowFrame::Anchor::icon;
    bool m_wasActive = false;
};

} // namespace quarn
