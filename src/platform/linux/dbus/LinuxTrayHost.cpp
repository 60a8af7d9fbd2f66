#include "platform/linux/dbus/LinuxTrayHost.h"

#include "platform/linux/dbus/StatusNotifierItem.h"
#include "platform/linux/x11/X11TrayColors.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>

namespace quarn {
namespace {

const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// An answer is seldom more than a moment away; a watcher that hangs is
// taken for none.
constexpr int askTimeoutMs = 5000;

QDBusMessage hostQuestion()
{
    auto message = QDBusMessage::createMethodCall(QString::fromLatin1(LinuxTrayHost::watcherService), watcherPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << QString::fromLatin1(LinuxTrayHost::watcherService) << QStringLiteral("IsStatusNotifierHostRegistered");
    return message;
}

bool saysHostRegistered(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

} // namespace

LinuxTrayHost::LinuxTrayHost(QDBusConnection sessionBus, X11TrayColors* x11Tray, QObject* parent)
    : TrayHost(parent)
    , m_bus(std::move(sessionBus))
    , m_x11Tray(x11Tray)
{
    if (m_x11Tray)
        connect(m_x11Tray, &TrayColors::changed, this, &LinuxTrayHost::refresh);
    if (m_bus.isConnected()) {
        const QString service = QString::fromLatin1(watcherService);
        // Followed before the first question, so that a watcher coming
        // meanwhile is asked again.
        m_watcher = new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                if (!owner.isEmpty()) {
                    ask();
                    return;
                }
                ++m_asked;
                m_answerPending = false;
                setStatusNotifier(false);
            });
        for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            m_bus.connect(service, watcherPath, service, QString::fromLatin1(signal), this, SLOT(onHostsChanged()));
        // The first icon is made right after this: it needs the answer now.
        m_statusNotifier = saysHostRegistered(m_bus.call(hostQuestion(), QDBus::Block, askTimeoutMs));
    }
    m_answerFresh = true;
    refresh();
    m_answerFresh = false;
}

TrayHost::Kind LinuxTrayHost::kind() const
{
    return m_kind;
}

std::unique_ptr<TrayIcon> LinuxTrayHost::makeIcon()
{
    if (m_kind != Kind::statusNotifier)
        return nullptr;
    // Hosts list the item by the name the program goes by.
    return std::make_unique<StatusNotifierItem>(m_bus, QCoreApplication::applicationName());
}

bool LinuxTrayHost::hostCameMeanwhile()
{
    if (m_kind == Kind::statusNotifier || !m_bus.isConnected())
        return false;
    if (!saysHostRegistered(m_bus.call(hostQuestion(), QDBus::Block, askTimeoutMs)))
        return false;
    // Answers to questions asked before this one are out of date.
    ++m_asked;
    m_answerPending = false;
    m_statusNotifier = true;
    m_kind = Kind::statusNotifier;
    return true;
}

void LinuxTrayHost::onHostsChanged()
{
    ask();
}

void LinuxTrayHost::ask()
{
    const std::uint64_t question = ++m_asked;
    m_answerPending = true;
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(hostQuestion(), askTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, question](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        if (question != m_asked)
            return;
        m_answerPending = false;
        m_answerFresh = true;
        setStatusNotifier(saysHostRegistered(answered->reply()));
        m_answerFresh = false;
    });
}

void LinuxTrayHost::setStatusNotifier(bool there)
{
    m_statusNotifier = there;
    refresh();
}

void LinuxTrayHost::refresh()
{
    Kind kind = Kind::none;
    if (m_statusNotifier)
        kind = Kind::statusNotifier;
    else if (m_x11Tray && m_x11Tray->hasTray() && QGuiApplication::platformName() == QLatin1String("xcb"))
        kind = Kind::x11;
    if (kind == m_kind)
        return;
    // A panel that brings both (GNOME's extension under Xwayland) may take
    // the X11 tray a moment before its watcher's name: before the icon goes
    // to a tray, the watcher is asked again, and the answer decides. An
    // icon made for the tray meanwhile would be made again at once, and Qt
    // would send it to the host as an item of its own.
    if (kind == Kind::x11 && m_bus.isConnected() && !m_answerFresh) {
        if (!m_answerPending)
            ask();
        return;
    }
    m_kind = kind;
    emit changed();
}

} // namespace quarn
