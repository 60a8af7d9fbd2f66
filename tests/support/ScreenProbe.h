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
    // That window itself.
    std::optional<std::uint32_t> embeddedWindowIdOf(pid_t pid);
    // The bytes of a window's property of 8-bit items (a text, or WM_CLASS's
    // two texts each ended by a NUL); none when it has none.
    std::optional<std::string> textProperty(std::uint32_t window, const char* name);
    // Whether a system tray owns the tray selection of the screen.
    bool hasTray();

private:
    struct Embedded {
        std::uint32_t window = 0;
        QRect where;
    };
    std::optional<Embedded> embedded(pid_t pid);
    std::optional<Embedded> find(std::uint32_t window, pid_t pid, std::uint32_t pidAtom);

    XConnection m_x;
};

} // namespace quarn::test
