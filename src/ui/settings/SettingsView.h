#pragma once

// The content of the settings window: the sidebar of pages beside the page
// card that shows the model's page, laid out for the window's width class
// (WindowLayout), which it hands to every page. In the narrow layout the
// sidebar gives way to a drawer that slides in over a scrim.

#include "app/SettingsPage.h"
#include "ui/settings/SettingsLayout.h"
#include "ui/theme/Animated.h"

#include <QPointer>
#include <QWidget>

namespace quarn {

class AppModel;
class PageCard;
class Scrim;
class SettingsChrome;
class Sidebar;
class Theme;
class WindowEnvironment;

class SettingsView : public QWidget {
    Q_OBJECT

public:
    // How the fixed sidebar comes and goes when the width class changes.
    static Animation layoutSpring() { return Animation::spring(0.35, 0.9); }

    SettingsView(Theme& theme, AppModel& model, SettingsChrome& chrome, QWidget* parent = nullptr);
    ~SettingsView() override;

    WindowEnvironment& environment() const { return *m_environment; }
    WindowLayout layout() const;
    // Where the parts stand at this moment.
    SettingsGeometry geometryNow() const;

    SettingsPage shownPage() const { return m_shownPage; }
    QWidget* page() const { return m_page; }
    QWidget* card() const;
    Sidebar* sidebar() const { return m_sidebar; }
    Sidebar* drawer() const { return m_drawer; }
    QWidget* scrim() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void followWidth();
    void followSideOpen(bool open);
    void relayout();
    void showPage();
    void applyTheme();

    Theme& m_theme;
    AppModel& m_model;
    SettingsChrome& m_chrome;
    WindowEnvironment* m_environment;
    Animated m_sidebarShown;
    Animated m_drawerOpen;
    bool m_placed = false;

    Sidebar* m_sidebar;
    PageCard* m_card;
    Scrim* m_scrim;
    QWidget* m_drawerPanel;
    Sidebar* m_drawer;
    QPointer<QWidget> m_page;
    SettingsPage m_shownPage;
};

} // namespace quarn
