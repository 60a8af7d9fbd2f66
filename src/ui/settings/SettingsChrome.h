#pragma once

// What the settings window shares with every view in it: whether the drawer
// of the narrow layout is open (SettingsChrome), and the values its pages
// read from the window (WindowEnvironment): the width class and the action
// that closes the Rules page's inspector.

#include "ui/settings/SettingsLayout.h"
#include "ui/theme/Animation.h"

#include <QObject>

#include <functional>

namespace quarn {

class SettingsChrome : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // How the drawer slides in and out.
    static Animation drawerSpring() { return Animation::spring(0.32, 0.9); }

    bool sideOpen() const { return m_sideOpen; }
    void setSideOpen(bool open);
    // The page header's sidebar button.
    void toggleSidebar() { setSideOpen(!m_sideOpen); }

signals:
    void sideOpenChanged(bool open);

private:
    bool m_sideOpen = false;
};

class WindowEnvironment : public QObject {
    Q_OBJECT

public:
    explicit WindowEnvironment(SettingsChrome& chrome, QObject* parent = nullptr);

    WindowLayout layout() const { return m_layout; }
    void setLayout(WindowLayout layout);
    // The layout a page with `environment` lays itself out for: the
    // window's, or the default (wide) outside the settings window.
    static WindowLayout layoutOf(const WindowEnvironment* environment)
    {
        return environment ? environment->layout() : WindowLayout{};
    }

    SettingsChrome& chrome() const { return m_chrome; }

    // What the inspector's close button does; none until the Rules page
    // sets it.
    const std::function<void()>& closeInspector() const { return m_closeInspector; }
    void setCloseInspector(std::function<void()> action) { m_closeInspector = std::move(action); }

signals:
    void layoutChanged(WindowLayout layout);

private:
    SettingsChrome& m_chrome;
    WindowLayout m_layout;
    std::function<void()> m_closeInspector;
};

} // namespace quarn
