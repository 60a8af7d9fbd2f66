#pragma once

// Whether a compositing manager draws the desktop, so that a window with an
// alpha channel shows what lies behind it: always under Wayland; under X11
// while some client owns the _NET_WM_CM_S<screen> selection; never on other
// platforms (offscreen).

namespace quarn::Compositor {

bool isActive();

} // namespace quarn::Compositor
