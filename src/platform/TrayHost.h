#pragma once

// What the desktop has now to show the program's tray icon in, as it comes
// and goes: a StatusNotifier host (a panel that shows the items registered
// with the session's StatusNotifierWatcher), or an X11 tray that takes the
// icons of programs drawn on its display. The icon is made for the host
// there is: one made while there was none would not show when a host comes
// later.

#include "platform/TrayIcon.h"

#include <QObject>

#include <memory>

namespace quarn {

class TrayHost : public QObject {
    Q_OBJECT

public:
    enum class Kind { none, statusNotifier, x11 };

    using QObject::QObject;

    // A StatusNotifier host before an X11 tray, where both are there.
    virtual Kind kind() const = 0;
    // An icon for the host there is now, where the platform makes it
    // itself (an item for a StatusNotifier host); none where the views
    // make it (an X11 tray takes a window) or there is no host.
    virtual std::unique_ptr<TrayIcon> makeIcon() { return nullptr; }
    // Asked, at once, just before and just after the views make an icon
    // for an X11 tray, before it shows: whether a StatusNotifier host is
    // there by now. If so, the kind is that host's from now on (no
    // changed() follows: the caller makes the icon again), and an icon made
    // must not show.
    virtual bool hostCameMeanwhile() { return false; }

signals:
    // The host may have come, gone or changed: ask again.
    void changed();
};

} // namespace quarn
