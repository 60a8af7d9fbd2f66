#pragma once

// The screen under the pointer, and moving a window onto it: the settings,
// onboarding and move-offer windows open where the user is looking. The
// arithmetic works on plain rectangles; current() reads the real screens.

#include <QPoint>
#include <QRect>

#include <cstddef>
#include <optional>
#include <vector>

class QWidget;

namespace quarn {

struct ScreenArea {
    QRect frame;
    // The frame without the desktop's panels.
    QRect available;

    // Which edge the desktop's panel (and its tray) stands at, as the room
    // the panels keep says: the bottom where they keep more below than
    // above, else the top (also where they keep none, or the desktop does
    // not say).
    enum class PanelEdge { top, bottom };
    PanelEdge panelEdge() const;

    bool operator==(const ScreenArea&) const = default;
};

struct ScreenLayout {
    std::vector<ScreenArea> screens;
    std::optional<std::size_t> main;
    QPoint pointer;
    // Whether `pointer` is where the pointer is, rather than where it was
    // last seen over one of the program's windows.
    bool pointerKnown = true;

    // The application's screens, its primary screen as the main one, and
    // where the pointer is now.
    static ScreenLayout current();

    // The panel's edge on the main screen; the top without one.
    ScreenArea::PanelEdge mainPanelEdge() const;
    // The first screen whose frame holds the pointer, else the main screen,
    // else none.
    std::optional<std::size_t> underPointer() const;
    // The screen a window with `frame` stands on: the one it overlaps most;
    // none when it overlaps none.
    std::optional<std::size_t> screenOf(const QRect& frame) const;
    // Where a window with `frame` goes to stand on the screen under the
    // pointer: the middle of that screen's available area, shrunk to fit it.
    // None when it stands there already, or there is no screen.
    std::optional<QRect> frameOnPointerScreen(const QRect& frame) const;
};

// Moves a top-level window to the screen under the pointer when it stands
// on another one (or on none).
void moveToPointerScreen(QWidget& window, const ScreenLayout& screens = ScreenLayout::current());

} // namespace quarn
