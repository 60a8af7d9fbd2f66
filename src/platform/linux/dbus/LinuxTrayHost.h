#pragma once

// The tray hosts of a freedesktop session. A StatusNotifier host is there
// while the session bus has a StatusNotifierWatcher (org.kde.StatusNotifierWatcher)
// that says a host is registered with it, as Qt's tray icon asks before it
// registers there; the watcher's name and its host signals are followed, so
// a panel that starts after the program, ends or starts again is seen. An
// X11 tray counts for a program drawn through X11 (Qt's xcb platform), as
// X11TrayColors finds it on the display, once the watcher, asked again as
// the tray comes, has said no host is there. For a StatusNotifier host the icon is
// the program's own item (StatusNotifierItem); for an X11 tray the views
// make it with Qt, which asks the watcher the same question when it makes
// its first icon and, where a host answers, makes every icon of the run an
// item of its own (on a bus connection of its own): the views ask the
// watcher again just before and just after that icon is made, before it
// shows (hostCameMeanwhile), so that a host that came meanwhile never gets
// Qt's item beside the program's.

#include "platform/TrayHost.h"

#include <QDBusConnection>
#include <QPointer>

#include <cstdint>

class QDBusServiceWatcher;

namespace quarn {

class X11TrayColors;

class LinuxTrayHost : public TrayHost {
    Q_OBJECT

public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";

    // Asks `sessionBus` at once whether a host is there (the first icon is
    // made right after), and follows it from then on. `x11Tray`, where
    // given, must outlive this. Made on the main thread.
    explicit LinuxTrayHost(QDBusConnection sessionBus, X11TrayColors* x11Tray = nullptr, QObject* parent = nullptr);

    Kind kind() const override;
    // A StatusNotifier item on the session bus while that is the host.
    std::unique_ptr<TrayIcon> makeIcon() override;
    // Asks the watcher and waits for the answer.
    bool hostCameMeanwhile() override;

private Q_SLOTS:
    void onHostsChanged();

private:
    // Asks the watcher whether a host is registered; the answer comes later.
    void ask();
    void setStatusNotifier(bool there);
    void refresh();

    QDBusConnection m_bus;
    QDBusServiceWatcher* m_watcher = nullptr;
    QPointer<X11TrayColors> m_x11Tray;
    bool m_statusNotifier = false;
    // The latest question: answers to earlier ones are out of date.
    std::uint64_t m_asked = 0;
    bool m_answerPending = false;
    // While an answer that came after the tray did is being taken.
    bool m_answerFresh = false;
    Kind m_kind = Kind::none;
};

} // namespace quarn
