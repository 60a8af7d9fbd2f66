#pragma once

// The program's icon as a StatusNotifier item: the object a StatusNotifier
// host (KDE's panel, GNOME Shell's AppIndicator extension) shows from the
// session bus, with its menu as a dbusmenu object beside it. It goes by a
// bus name of its own, which it gives up when it goes or hides, and
// registers with every StatusNotifierWatcher that takes the watcher's name
// while it shows, one registration each, so that a panel that restarts
// lists it once.
//
// A watcher that drops the item while it shows and its name lives is given
// it again, a moment later, a few times at most for each watcher.
//
// Hosts call Activate on a plain click and ContextMenu where they draw no
// menu of their own, both with a place on the screen; a place of 0, 0 is
// taken for none, as hosts that do not know one send it.

#include "platform/TrayIcon.h"

#include <QDBusConnection>
#include <QTimer>

#include <memory>

class QDBusMessage;
class QImage;
class QDBusServiceWatcher;

namespace quarn {

class StatusNotifierItem : public TrayIcon {
    Q_OBJECT

public:
    static constexpr const char* itemPath = "/StatusNotifierItem";
    static constexpr const char* menuPath = "/MenuBar";
    static constexpr int registerAgainMs = 1000;
    static constexpr int registerAgainAtMost = 3;

    // Hidden until setVisible(true). `title` is what the host names it by
    // (its Id and Title).
    StatusNotifierItem(QDBusConnection bus, QString title, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    void setIcon(const QIcon& icon) override;
    QIcon icon() const override { return m_icon; }
    void setToolTip(const QString& text) override;
    QString toolTip() const override { return m_toolTip; }
    void setVisible(bool visible) override;
    void setMenu(const std::vector<MenuItem>& items) override;
    // A StatusNotifier host does not say where the icon is.
    QRect geometry() const override { return {}; }

    // The bus name it goes by.
    const QString& serviceName() const { return m_service; }
    // A picture of the icon as hosts read it: its pixels as ARGB32, each in
    // network byte order, row by row.
    static QByteArray argbBytes(const QImage& image);
    bool isVisible() const { return m_visible; }

private Q_SLOTS:
    void onItemUnregistered(const QString& item);

private:
    class BusObject;
    friend class BusObject;

    bool handleItemCall(const QDBusMessage& message);
    bool handleMenuCall(const QDBusMessage& message);
    QVariant itemProperty(const QString& name) const;
    QVariantMap itemProperties() const;
    QVariant menuProperty(const QString& name) const;
    // Registers with the watcher that holds the watcher's name now.
    void registerWithWatcher();
    void show();
    void hide();
    void emitItemSignal(const char* name, const QVariantList& arguments = {});
    void menuEvent(int id, const QString& event);
    void click(Click kind, int x, int y);

    QDBusConnection m_bus;
    QString m_title;
    QString m_service;
    std::unique_ptr<BusObject> m_item;
    std::unique_ptr<BusObject> m_menuObject;
    QDBusServiceWatcher* m_watcher = nullptr;
    QIcon m_icon;
    QString m_toolTip;
    bool m_visible = false;
    std::vector<MenuItem> m_menu;
    unsigned m_revision = 1;
    QTimer m_registerAgain;
    int m_registrationsAgain = 0;
};

} // namespace quarn
