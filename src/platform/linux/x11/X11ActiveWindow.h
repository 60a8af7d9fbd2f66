#pragma once

// Follows the active window of the X11 display named by $DISPLAY: each
// change of _NET_ACTIVE_WINDOW on the root window, as the window manager
// writes it, is reported with the window and its process. Reports come from
// the event loop of the thread this object lives on. Without a display
// nothing is watched and nothing is reported.

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace quarn {

namespace X11 {
struct Connection;
}

class X11ActiveWindow : public QObject {
    Q_OBJECT

public:
    struct Window {
        std::uint32_t id = 0;
        std::optional<std::int32_t> pid{}; // by _NET_WM_PID; none when the window does not say

        bool operator==(const Window&) const = default;
    };
    // None when no window is active.
    using Handler = std::function<void(const std::optional<Window>& active)>;

    explicit X11ActiveWindow(Handler handler, QObject* parent = nullptr);
    ~X11ActiveWindow() override;

    bool isWatching() const { return m_x11 != nullptr; }

private:
    void readEvents();
    void report();
    void stop();

    Handler m_handler;
    std::unique_ptr<X11::Connection> m_x11;
    QSocketNotifier* m_notifier = nullptr;
    std::uint32_t m_activeWindow = 0; // the atoms
    std::uint32_t m_wmPID = 0;
};

} // namespace quarn
