#pragma once

// Looks at an X display as a person would, for tests of what shows there:
// the screen's pixels, where the windows of a process sit, and whether a
// system tray runs.

#include "support/XConnection.h"

#include <QImage>
#include <QRect>

#include <cstdint>
#include <optional>
#include <string>

#include <sys/types.h>

namespace quarn::test {

class ScreenProbe {
public:
    explicit ScreenProbe(const std::string& display);

    bool isConnected() const { return m_x.isConnected(); }

    // What the screen shows; a null image when it cannot be read (the
    // test's servers have 24-bit true colour).
    QImage grab();
    // Where a shown window of process `pid` sits that another window holds,
    // as a tray holds its icons, in screen coordinates; none while there is
    // none.
    std::optional<QRect> embeddedWindowOf(pid_t pid);
    // Whether a system tray owns the tray selection of the screen.
    bool hasTray();

private:
    std::optional<QRect> find(std::uint32_t window, pid_t pid, std::uint32_t pidAtom);

    XConnection m_x;
};

} // namespace quarn::test
