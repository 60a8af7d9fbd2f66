#pragma once

// What the desktop has now to show the program's tray icon in, as it comes
// and goes: a StatusNotifier host (a panel that shows the items registered
// with the session's StatusNotifierWatcher), or an X11 tray that takes the
// icons of programs drawn on its display. The icon is made for the host
// there is: one made while there was none would not show when a host comes
// later.

#include <QObject>

namespace quarn {

class TrayHost : public QObject {
    Q_OBJECT

public:
    enum class Kind { none, statusNotifier, x11 };

    using QObject::QObject;

    // A StatusNotifier host before an X11 tray, where both are there.
    virtual Kind kind() const = 0;

signals:
    // The host may have come, gone or changed: ask again.
    void changed();
};

} // namespace quarn
