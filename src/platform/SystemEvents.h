#pragma once

// Moments the program reacts to: the machine woke from sleep, this program
// became the active one, another application came to the front, the
// system's choice of default applications may have changed.

#include <QObject>

namespace quarn {

class SystemEvents : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // True while this program is the one the user is working in.
    virtual bool isApplicationActive() const = 0;

signals:
    void didWake();
    void applicationDidBecomeActive();
    void otherApplicationDidActivate();
    void defaultApplicationsChanged();
};

} // namespace quarn
