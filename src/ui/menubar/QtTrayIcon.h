#pragma once

// The tray icon as Qt shows it: a window of its own that an X11 tray takes
// in (or, where Qt finds a StatusNotifier host when it makes its first
// icon, Qt's own item). The tray says where the icon is; Qt draws no menu
// for it here, so a click for the menu comes as a context click.

#include "platform/TrayIcon.h"

#include <QSystemTrayIcon>

namespace quarn {

class QtTrayIcon : public TrayIcon {
    Q_OBJECT

public:
    explicit QtTrayIcon(QObject* parent = nullptr);

    void setIcon(const QIcon& icon) override { m_icon.setIcon(icon); }
    QIcon icon() const override { return m_icon.icon(); }
    void setToolTip(const QString& text) override { m_icon.setToolTip(text); }
    QString toolTip() const override { return m_icon.toolTip(); }
    void setVisible(bool visible) override { m_icon.setVisible(visible); }
    void setMenu(const std::vector<MenuItem>&) override { }
    QRect geometry() const override { return m_icon.geometry(); }

    // What a click Qt reports is, if anything: the second press of a quick
    // double click counts as a click of its own.
    static std::optional<Click> clickOf(QSystemTrayIcon::ActivationReason reason);

private:
    QSystemTrayIcon m_icon;
};

} // namespace quarn
