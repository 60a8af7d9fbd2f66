#include "support/StandInTrayWatcher.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaObject>
#include <QObject>
#include <QStringList>

#include <atomic>
#include <mutex>

namespace quarn::test {

class StandInTrayWatcher::Service : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    explicit Service(bool hostRegistered)
        : m_hostRegistered(hostRegistered)
    {
    }

    bool isHostRegistered() const
    {
        ++m_hostQuestions;
        return m_hostRegistered;
    }
    int hostQuestions() const { return m_hostQuestions; }
    QStringList items() const
    {
        QStringList items;
        for (const auto& registration : registrations())
            items << registration.item;
        return items;
    }
    int protocolVersion() const { return 0; }

    std::vector<Registration> registrations() const
    {
        const std::lock_guard lock(m_mutex);
        return m_registrations;
    }

    void drop(const QString& item) { emit StatusNotifierItemUnregistered(item); }

    void announceHost()
    {
        m_hostRegistered = true;
        emit StatusNotifierHostRegistered();
    }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& item, const QDBusMessage& message)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_registrations.push_back({message.service(), item});
        }
        emit StatusNotifierItemRegistered(item);
    }
    void RegisterStatusNotifierHost(const QString&) { announceHost(); }

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierItemUnregistered(const QString& item);
    void StatusNotifierHostRegistered();

private:
    std::atomic<bool> m_hostRegistered;
    mutable std::atomic<int> m_hostQuestions = 0;
    mutable std::mutex m_mutex;
    std::vector<Registration> m_registrations;
};

namespace {

const QString connectionName = QStringLiteral("quarn-test-tray-watcher");

} // namespace

StandInTrayWatcher::StandInTrayWatcher(const QString& address, bool hostRegistered)
{
    m_thread.start();
    m_service = new Service(hostRegistered);
    m_service->moveToThread(&m_thread);
    // Calls to the service are served where it lives.
    QMetaObject::invokeMethod(
        m_service,
        [this, address] {
            auto bus = QDBusConnection::connectToBus(address, connectionName);
            m_up = bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), m_service,
                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
                           | QDBusConnection::ExportAllProperties)
                && bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        },
        Qt::BlockingQueuedConnection);
}

StandInTrayWatcher::~StandInTrayWatcher()
{
    QMetaObject::invokeMethod(
        m_service,
        [this] {
            QDBusConnection(connectionName).unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
            QDBusConnection::disconnectFromBus(connectionName);
            delete m_service;
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

std::vector<StandInTrayWatcher::Registration> StandInTrayWatcher::registrations() const
{
    return m_service->registrations();
}

void StandInTrayWatcher::dropItem(const QString& item)
{
    QMetaObject::invokeMethod(
        m_service, [this, item] { m_service->drop(item); }, Qt::BlockingQueuedConnection);
}

int StandInTrayWatcher::hostQuestions() const
{
    return m_service->hostQuestions();
}

void StandInTrayWatcher::registerHost()
{
    QMetaObject::invokeMethod(
        m_service, [this] { m_service->announceHost(); }, Qt::BlockingQueuedConnection);
}

} // namespace quarn::test

#include "StandInTrayWatcher.moc"
