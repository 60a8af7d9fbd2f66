#pragma once

// A tray host the test brings and takes away; each change is announced.
// While it is a StatusNotifier host it makes icons of its own, which hold
// what they were given and click or choose from their menu as the test
// says.

#include "platform/TrayHost.h"

#include <QPointer>

namespace quarn::test {

class FakeTrayIcon : public TrayIcon {
public:
    void setIcon(const QIcon& icon) override { m_icon = icon; }
    QIcon icon() const override { return m_icon; }
    void setToolTip(const QString& text) override { m_toolTip = text; }
    QString toolTip() const override { return m_toolTip; }
    void setVisible(bool shown) override { visible = shown; }
    void setMenu(const std::vector<MenuItem>& items) override { menu = items; }
    QRect geometry() const override { return place; }

    void click(Click kind, std::optional<QPoint> at = std::nullopt) { emit clicked(kind, at); }
    void choose(const QString& id) { emit menuChosen(id); }
    void aboutToShowMenu() { emit menuAboutToShow(); }

    // The title of the menu's command `id`; empty when there is none.
    QString titleOf(const QString& id) const
    {
        for (const MenuItem& item : menu) {
            if (item.id == id)
                return item.title;
        }
        return {};
    }

    bool visible = false;
    std::vector<MenuItem> menu;
    QRect place; // where the tray says the icon is

private:
    QIcon m_icon;
    QString m_toolTip;
};

class FakeTrayHost : public TrayHost {
public:
    Kind kind() const override { return m_kind; }

    std::unique_ptr<TrayIcon> makeIcon() override
    {
        if (m_kind != Kind::statusNotifier)
            return nullptr;
        auto icon = std::make_unique<FakeTrayIcon>();
        made = icon.get();
        return icon;
    }

    // A host comes, unannounced, while the next icon for an X11 tray is
    // being made.
    bool hostComesMeanwhile = false;
    bool hostCameMeanwhile() override
    {
        if (!hostComesMeanwhile || m_kind == Kind::statusNotifier)
            return false;
        hostComesMeanwhile = false;
        m_kind = Kind::statusNotifier;
        return true;
    }

    void set(Kind kind)
    {
        m_kind = kind;
        emit changed();
    }

    // The last icon it made, while it lives.
    QPointer<FakeTrayIcon> made;

private:
    Kind m_kind = Kind::none;
};

} // namespace quarn::test
