#include "ui/menubar/QtTrayIcon.h"

namespace quarn {

QtTrayIcon::QtTrayIcon(QObject* parent)
    : TrayIcon(parent)
{
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Where the icon is tells where the click was.
        if (const auto click = clickOf(reason))
            emit clicked(*click, std::nullopt);
    });
}

std::optional<TrayIcon::Click> QtTrayIcon::clickOf(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
    case QSystemTrayIcon::DoubleClick:
        return Click::primary;
    case QSystemTrayIcon::Context:
        return Click::context;
    case QSystemTrayIcon::MiddleClick:
        return Click::secondary;
    case QSystemTrayIcon::Unknown:
        break;
    }
    return std::nullopt;
}

} // namespace quarn
