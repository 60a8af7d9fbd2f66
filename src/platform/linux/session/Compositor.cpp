/*
 * Tells whether a compositing manager runs. Any Wayland platform counts as composited; under xcb
 * it asks the X server whether the _NET_WM_CM_S selection for the connection's screen has an
 * owner.
 */
#include "platform/linux/session/Compositor.h"

#include "platform/linux/x11/X11.h"

#include <QGuiApplication>

#include <cstdlib>
#include <memory>
#include <string>

namespace quarn::Compositor {

namespace {

bool x11CompositorRuns()
{
    const auto connection = X11::connect();
    if (!connection)
        return false;
    // The selection is named after the screen the root window belongs to.
    int screen = 0;
    // Counts screens up to the one whose root is the connection's: for example, the second root
    // gives _NET_WM_CM_S1.
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection->get())); roots.rem;
         xcb_screen_next(&roots), ++screen) {
        if (roots.data->root == connection->root)
            break;
    }
    const auto selection = X11::atom(connection->get(), "_NET_WM_CM_S" + std::to_string(screen));
    if (!selection)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(
            connection->get(), xcb_get_selection_owner(connection->get(), *selection), nullptr),
        &std::free);
    // A failed request yields a null reply, which reads as no compositor.
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace

bool isActive()
{
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("wayland")))
        return true;
    if (platform == QLatin1String("xcb"))
        return x11CompositorRuns();
    return false;
}

} // namespace quarn::Compositor
