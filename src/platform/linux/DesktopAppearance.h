#pragma once

// Whether the desktop wants light or dark windows: the freedesktop
// appearance setting read through the settings portal where one runs, else
// the lightness of the application palette's window colour. Follows changes
// of either while the program runs.

#include "platform/Appearance.h"

#include <QColor>

#include <QDBusConnection>
#include <QObject>
#include <QVariant>

#include <optional>

class QDBusVariant;

namespace quarn {

class DesktopAppearance : public QObject {
    Q_OBJECT

public:
    // Starts with the palette's answer; the portal's, when it comes, follows
    // as a change. A bus that is not connected leaves the palette alone.
    explicit DesktopAppearance(const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    Appearance current() const { return m_current; }

    // The portal's color-scheme (1 prefers dark, 2 prefers light; 0, any
    // other value or none leaves it to the palette's window colour).
    static Appearance appearanceFor(std::optional<std::uint32_t> colorScheme, const QColor& window);
    // The number inside a portal answer, which arrives wrapped in one or
    // more variants; none when it holds no number.
    static std::optional<std::uint32_t> colorSchemeFrom(const QVariant& value);

signals:
    void appearanceChanged(Appearance appearance);

public slots:
    // The portal's SettingChanged signal.
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readPortal(const QDBusConnection& bus);
    void update();

    std::optional<std::uint32_t> m_colorScheme;
    Appearance m_current = Appearance::light;
};

} // namespace quarn
