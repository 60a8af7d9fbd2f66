#pragma once

// The tray of the X11 display named by $DISPLAY, as the system tray
// protocol describes it: the tray is the owner of the _NET_SYSTEM_TRAY_S<n>
// selection, and may give the colours it wants its icons drawn in as
// _NET_SYSTEM_TRAY_COLORS on its window. The panel under an icon is read off
// the screen. A new tray taking the selection, the tray going away and a
// change of its colours are announced as they happen. A panel can repaint
// without telling anyone, so while a tray runs that gives no colours,
// changes are also announced now and then: soon after the tray changed,
// less and less often later, at last `longestRecheck` apart (a minute: a
// panel seldom changes its colour, and each look wakes the program and reads
// the screen). Without a display nothing is watched or read.

#include "platform/TrayColors.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class QSocketNotifier;
class QTimer;

namespace quarn {

namespace X11 {
struct Connection;
}

class X11TrayColors : public TrayColors {
    Q_OBJECT

public:
    explicit X11TrayColors(
        std::chrono::milliseconds longestRecheck = std::chrono::minutes(1), QObject* parent = nullptr);
    ~X11TrayColors() override;

    bool isWatching() const { return m_x11 != nullptr; }
    // Whether a tray owns the selection now.
    bool hasTray() const { return m_tray != 0; }

    Colors colors(const QRect& iconGeometry) override;

    // The colour most of the pixels (0xRRGGBB) show, the one of middle
    // lightness: an icon's own strokes, a minority, do not move it.
    static std::optional<QColor> panelColor(const std::vector<std::uint32_t>& pixels);

private:
    void readEvents();
    void findTray();
    void trayChanged();
    void recheck();
    bool trayGivesColors() const;
    void stop();

    std::unique_ptr<X11::Connection> m_x11;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_recheck = nullptr;
    std::chrono::milliseconds m_longestRecheck;
    std::chrono::milliseconds m_nextRecheck{};
    std::uint32_t m_selection = 0; // the atoms
    std::uint32_t m_manager = 0;
    std::uint32_t m_trayColors = 0;
    std::uint32_t m_tray = 0; // the tray's window; 0 while there is none
};

} // namespace quarn
