#pragma once

// Plays a panel with a system tray on an X display for a test: a panel
// window painted in one colour, with a mark on it where an icon's strokes
// would be, and, once started, the tray: the owner of the tray selection,
// announced to the root window as a tray that starts announces itself, which
// can give the colours it wants its icons in (_NET_SYSTEM_TRAY_COLORS). Each
// change has reached the server when the call returns.

#include "support/XConnection.h"

#include <QColor>
#include <QRect>

#include <cstdint>
#include <optional>
#include <string>

namespace quarn::test {

class FakeTray {
public:
    // A panel at `panel`, in `background`.
    FakeTray(const std::string& display, const QRect& panel, const QColor& background);

    bool isConnected() const { return m_x.isConnected(); }

    // Takes the tray selection with a new window, and says so.
    void start();
    // The tray's window goes away, and with it the selection.
    void stop();
    // Sets the tray's colours for its icons, foreground first; none takes
    // them away.
    void setColors(const std::optional<QColor>& foreground);
    // Paints the panel in `background` with `mark` (in screen coordinates)
    // in `markColor` over it.
    void paint(const QColor& background, const QRect& mark = {}, const QColor& markColor = {});

private:
    XConnection m_x;
    std::uint32_t m_panel = 0;
    QRect m_panelGeometry;
    std::uint32_t m_tray = 0; // the selection's window while started
};

} // namespace quarn::test
