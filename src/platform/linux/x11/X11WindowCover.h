#pragma once

// Which windows lie wholly under others on the X11 display named by
// $DISPLAY, as the server reports each window's visibility (VisibilityNotify)
// to whoever asks for it. The connection is made when the first window is
// followed. Under a compositing manager every window reports itself
// unobscured, so none counts as covered; so does every window without a
// display, and under Wayland, whose window ids are not the server's.

#include "platform/WindowCover.h"

#include <cstdint>
#include <map>
#include <memory>

class QSocketNotifier;

namespace quarn {

namespace X11 {
struct Connection;
}

class X11WindowCover : public WindowCover {
    Q_OBJECT

public:
    explicit X11WindowCover(QObject* parent = nullptr);
    ~X11WindowCover() override;

    void follow(quintptr window) override;
    bool isCovered(quintptr window) const override;

private:
    bool connectOnce();
    void readEvents();
    void stop();

    std::unique_ptr<X11::Connection> m_x11;
    QSocketNotifier* m_notifier = nullptr;
    bool m_tried = false;
    std::map<std::uint32_t, bool> m_covered; // by window
};

} // namespace quarn
