#pragma once

// How the panel that holds the tray icon looks, so that the icon can be
// drawn to show on it: the colour the tray asks its icons to be drawn in,
// where it says one, and the colour of the panel under the icon, as far as
// the screen can be read.

#include <QColor>
#include <QObject>
#include <QRect>

#include <optional>

namespace quarn {

class TrayColors : public QObject {
    Q_OBJECT

public:
    struct Colors {
        std::optional<QColor> foreground; // the tray's own colour for its icons
        std::optional<QColor> background; // the panel under the icon

        bool operator==(const Colors&) const = default;
    };

    using QObject::QObject;

    // What can be told of the tray and of the panel under an icon at
    // `iconGeometry`, in screen coordinates; an empty geometry (the tray
    // does not say where its icons are) leaves the background unknown.
    virtual Colors colors(const QRect& iconGeometry) = 0;

signals:
    // The tray, its colours or the panel may have changed: ask again.
    void changed();
};

} // namespace quarn
