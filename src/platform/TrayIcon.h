#pragma once

// The program's icon in the desktop's tray, as the tray host there is
// shows it (TrayHost): its image, the text over it, whether it shows, and a
// short menu of commands where the host draws menus of its own. The host
// tells of clicks, with where on the screen they were when it says, and of
// the menu's commands the user chose.

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

namespace quarn {

class TrayIcon : public QObject {
    Q_OBJECT

public:
    enum class Click {
        primary, // the plain click, or the second of a double click
        context, // asking for the icon's menu where the host has none to show
        secondary, // the middle button
    };

    // One line of the menu: a command the user can choose, or a separator
    // (an empty id).
    struct MenuItem {
        QString id;
        QString title;
        bool enabled = true;

        bool isSeparator() const { return id.isEmpty(); }
        bool operator==(const MenuItem&) const = default;
    };

    using QObject::QObject;

    virtual void setIcon(const QIcon& icon) = 0;
    virtual QIcon icon() const = 0;
    virtual void setToolTip(const QString& text) = 0;
    virtual QString toolTip() const = 0;
    virtual void setVisible(bool visible) = 0;
    // The commands the host lists where it draws the menu itself; a host
    // that draws none ignores them.
    virtual void setMenu(const std::vector<MenuItem>& items) = 0;
    // Where the icon is on the screen, in Qt's screen coordinates, when the
    // tray tells; empty when it does not.
    virtual QRect geometry() const = 0;

signals:
    // `at`: where the click was, or where the host wants a window for it,
    // when the host says.
    void clicked(quarn::TrayIcon::Click kind, std::optional<QPoint> at);
    void menuChosen(const QString& id);
    // The host is about to show the menu: it may be brought up to date.
    void menuAboutToShow();
};

} // namespace quarn
