#pragma once

// The owner of a manager selection of the X11 display named by $DISPLAY
// (`<prefix><screen>`: a system tray's _NET_SYSTEM_TRAY_S<n>, a settings
// daemon's _XSETTINGS_S<n>), followed as the manager selections convention
// lets anyone follow it: a manager that takes the selection says so to the
// root window with a MANAGER message, and its window goes when it ends. A
// new owner, and a change of one property on the owner's window, are
// announced as they happen. Without a display nothing is watched.

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

class QSocketNotifier;

namespace quarn {

namespace X11 {
struct Connection;
}

class X11ManagerSelection : public QObject {
    Q_OBJECT

public:
    X11ManagerSelection(const std::string& prefix, const std::string& property, QObject* parent = nullptr);
    ~X11ManagerSelection() override;

    bool isWatching() const { return m_x11 != nullptr; }
    // The connection it reads on; only while it watches.
    X11::Connection& connection() const { return *m_x11; }
    // The owner's window; 0 while there is none.
    std::uint32_t owner() const { return m_owner; }
    // The atom of the property followed.
    std::uint32_t property() const { return m_property; }

    // Handles what the server sent; for owners that have just read replies,
    // which can queue events the socket no longer announces.
    void readEvents();

signals:
    // A manager took the selection or the owner went (owner() says which),
    // or the display went away (isWatching() turns false).
    void ownerChanged();
    void propertyChanged();

private:
    void findOwner();
    void stop();

    std::unique_ptr<X11::Connection> m_x11;
    QSocketNotifier* m_notifier = nullptr;
    std::uint32_t m_selection = 0; // the atoms
    std::uint32_t m_manager = 0;
    std::uint32_t m_property = 0;
    std::uint32_t m_owner = 0;
};

} // namespace quarn
