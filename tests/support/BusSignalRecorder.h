#pragma once

// Keeps every D-Bus signal of one name that a connection hears, from
// anyone, on any path, for a test to look at.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <vector>

namespace quarn::test {

class BusSignalRecorder : public QObject {
    Q_OBJECT

public:
    BusSignalRecorder(QDBusConnection bus, const QString& interface, const QString& member);

    // Whether the bus took the subscription.
    bool isListening() const { return m_listening; }

    std::vector<QDBusMessage> heard;

private Q_SLOTS:
    void record(const QDBusMessage& message);

private:
    bool m_listening = false;
};

} // namespace quarn::test
