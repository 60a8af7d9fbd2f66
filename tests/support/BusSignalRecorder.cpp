/*
 * Subscribes to one D-Bus signal from any sender on any path, appending each message to `heard`.
 */
#include "support/BusSignalRecorder.h"

namespace quarn::test {

BusSignalRecorder::BusSignalRecorder(QDBusConnection bus, const QString& interface, const QString& member)
{
    m_listening = bus.connect(QString(), QString(), interface, member, this, SLOT(record(QDBusMessage)));
}

void BusSignalRecorder::record(const QDBusMessage& message)
{
    heard.push_back(message);
}

} // namespace quarn::test
