#include "platform/linux/DesktopAppearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace quarn {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

QColor paletteWindow()
{
    if (!qGuiApp)
        return QColor(Qt::white);
    return QGuiApplication::palette().color(QPalette::Window);
}

} // namespace

DesktopAppearance::DesktopAppearance(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
{
    m_current = appearanceFor(std::nullopt, paletteWindow());
    if (qGuiApp)
        qGuiApp->installEventFilter(this);

    if (!bus.isConnected())
        return;
    QDBusConnection(bus).connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
        SLOT(settingChanged(QString, QString, QDBusVariant)));
    readPortal(bus);
}

Appearance DesktopAppearance::appearanceFor(std::optional<std::uint32_t> colorScheme, const QColor& window)
{
    if (colorScheme == 1u)
        return Appearance::dark;
    if (colorScheme == 2u)
        return Appearance::light;
    return window.lightness() < 128 ? Appearance::dark : Appearance::light;
}

std::optional<std::uint32_t> DesktopAppearance::colorSchemeFrom(const QVariant& value)
{
    QVariant inner = value;
    // Read wraps the setting's variant in another; a few levels are plenty.
    for (int depth = 0; depth < 4 && inner.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        inner = inner.value<QDBusVariant>().variant();
    switch (inner.metaType().id()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::UChar:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qulonglong number = inner.toULongLong(&ok);
        if (ok && number <= 0xFFFFFFFFull)
            return static_cast<std::uint32_t>(number);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

void DesktopAppearance::readPortal(const QDBusConnection& bus)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call << appearanceGroup << colorSchemeKey;
    // Asynchronous, so that a portal that is slow to start never holds up the
    // first window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusMessage reply = finished->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        m_colorScheme = colorSchemeFrom(reply.arguments().constFirst());
        update();
    });
}

void DesktopAppearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group != appearanceGroup || key != colorSchemeKey)
        return;
    m_colorScheme = colorSchemeFrom(value.variant());
    update();
}

bool DesktopAppearance::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        update();
    return QObject::eventFilter(watched, event);
}

void DesktopAppearance::update()
{
    const Appearance next = appearanceFor(m_colorScheme, paletteWindow());
    if (next == m_current)
        return;
    m_current = next;
    emit appearanceChanged(next);
}

} // namespace quarn
