#pragma once

// Plays the window manager's part on an X display for a test: makes
// top-level windows that name their process (_NET_WM_PID), lists them
// (_NET_CLIENT_LIST) and makes one active (_NET_ACTIVE_WINDOW) on the root
// window, as a desktop's window manager does, and says it runs, for panels
// that wait for one. Each change has reached the server when the call
// returns, so other clients see it from then on.

#include "support/XConnection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace quarn::test {

class FakeWindowManager {
public:
    explicit FakeWindowManager(const std::string& display);

    bool isConnected() const { return m_x.isConnected(); }

    // A new top-level window of process `pid` (none: a window that does not say).
    std::uint32_t makeWindow(std::optional<pid_t> pid);
    // What the window says it is (_NET_WM_WINDOW_TYPE) and how it asks to be
    // shown (_NET_WM_STATE), as lists of atom names.
    void setWindowTypes(std::uint32_t window, const std::vector<std::string>& types);
    void setWindowStates(std::uint32_t window, const std::vector<std::string>& states);
    void setClientList(const std::vector<std::uint32_t>& windows);
    // 0 makes no window active.
    void setActiveWindow(std::uint32_t window);
    // What a running window manager says on the root window: its check
    // window (_NET_SUPPORTING_WM_CHECK) and one desktop, the current one.
    void announce();

private:
    XConnection m_x;
};

} // namespace quarn::test
