#pragma once

// A StatusNotifierWatcher of a test's own on a private bus: the service a
// panel runs for tray items, which says whether a host shows them and takes
// their registrations. It is served on a thread of its own, so that the code
// under test may ask it with blocking calls from the test's thread. Made, it
// takes the watcher's name; gone, it lets go of it, as a panel that ends.

#include <QString>
#include <QThread>

#include <vector>

namespace quarn::test {

class StandInTrayWatcher {
public:
    struct Registration {
        QString sender; // the unique bus name of the caller
        QString item; // what it registered: its service name or object path

        bool operator==(const Registration&) const = default;
    };

    // On the bus at `address`, with a host registered or none yet.
    explicit StandInTrayWatcher(const QString& address, bool hostRegistered = true);
    ~StandInTrayWatcher();
    StandInTrayWatcher(const StandInTrayWatcher&) = delete;
    StandInTrayWatcher& operator=(const StandInTrayWatcher&) = delete;

    // Whether it holds the watcher's name.
    bool isUp() const { return m_up; }
    // How often it was asked whether a host is registered.
    int hostQuestions() const;
    // The registrations made so far, in order.
    std::vector<Registration> registrations() const;
    // A host registers with it: it says so from now on, and announces it.
    void registerHost();
    // It announces that it let go of an item it was given, as a host that
    // failed to show it does; the item stays among the registrations made.
    void dropItem(const QString& item);

private:
    class Service;

    QThread m_thread;
    Service* m_service = nullptr;
    bool m_up = false;
};

} // namespace quarn::test
