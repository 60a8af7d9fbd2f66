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
#include <vector>

class QTimer;

namespace quarn {

class X11ManagerSelection;

class X11TrayColors : public TrayColors {
    Q_OBJECT

public:
    explicit X11TrayColors(
        std::chrono::milliseconds longestRecheck = std::chrono::minutes(1), QObject* parent = nullptr);
    ~X11TrayColors() override;

    bool isWatching() const;
    // Whether a tray owns the selection now.
    bool hasTray() const;

    Colors colors(const QRect& iconGeometry) override;

    // The colour most of the pixels (0xRRGGBB) show, the one of middle
    // lightness: an icon's own strokes, a minority, do not move it.
    static std::optional<QColor> panelColor(const std::vector<std::uint32_t>& pixels);

private:
    void trayChanged();
    void startRechecks();
    void recheck();
    bool trayGivesColors() const;

    X11ManagerSelection* m_tray;
    QTimer* m_recheck = nullptr;
    std::chrono::milliseconds m_longestRecheck;
    std::chrono::milliseconds m_nextRecheck{};
};

} // namespace quarn
