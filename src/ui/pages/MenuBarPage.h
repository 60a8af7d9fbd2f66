#pragma once

// The Menu bar page of the settings window: whether Quarn's tray icon is
// there at all, its glyph, how many recent links its window lists, whether
// its status counts today's links and whether an Alt-click pauses; beside
// them the preview of the icon and its menu. Every setting is a user
// default that the tray icon and window read too, so a change shows there
// at once. While the icon is hidden the sections that only matter with it
// are dimmed and take no input.

#include "app/Preferences.h"
#include "ui/theme/Animated.h"

#include <QAbstractButton>
#include <QWidget>

#include <vector>

namespace quarn {

class AppModel;
class MenuPreview;
class PageHeader;
class QNNote;
class QNPopup;
class QNSwitch;
class Theme;
class TwoColumns;
class WindowEnvironment;

// One glyph choice of the icon grid. The grid draws it; the tile takes the
// pointer and the click.
class IconTile : public QAbstractButton {
    Q_OBJECT

public:
    IconTile(Theme& theme, MenuBarIcon icon, QWidget* parent = nullptr);

    MenuBarIcon icon() const { return m_icon; }
    bool isChosen() const { return m_chosenTarget; }
    void setChosen(bool chosen, bool animated);
    // 0 to 1 as drawn now.
    double chosenAmount() const { return m_chosen.value(); }
    double hoverAmount() const { return m_hover.value(); }

signals:
    void moved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    MenuBarIcon m_icon;
    bool m_chosenTarget = false;
    Animated m_chosen;
    Animated m_hover;
};

// The nine glyphs in three rows of three, the chosen one outlined in the
// accent colour.
class IconGrid : public QWidget {
    Q_OBJECT

public:
    static constexpr double spacing = 10.0;
    static constexpr double tileHeight = 64.0;
    static constexpr double cornerRadius = 10.0;

    explicit IconGrid(Theme& theme, QWidget* parent = nullptr);

    const std::vector<IconTile*>& tiles() const { return m_tiles; }
    void setChosen(MenuBarIcon icon);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void chosen(MenuBarIcon icon);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintTile(QPainter& painter, const IconTile& tile);

    Theme& m_theme;
    std::vector<IconTile*> m_tiles;
};

class MenuBarPage : public QWidget {
    Q_OBJECT

public:
    // Theme and model must outlive the page. The header and the columns
    // follow the settings window's `environment`; without one the page lays
    // itself out as wide.
    MenuBarPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent = nullptr);

    PageHeader* header() const { return m_header; }
    TwoColumns* columns() const { return m_columns; }
    QNSwitch* shownSwitch() const { return m_shown; }
    QNNote* visibilityNote() const { return m_visibilityNote; }
    IconGrid* iconGrid() const { return m_grid; }
    QNPopup* recentPopup() const { return m_recent; }
    QNSwitch* countSwitch() const { return m_count; }
    QNSwitch* optionClickSwitch() const { return m_optionClick; }
    // Only where the desktop keeps Alt from a click on the icon.
    QNNote* optionClickNote() const { return m_optionClickNote; }
    MenuPreview* preview() const { return m_preview; }
    // The icon, recent-links and switches sections, dimmed while the icon
    // is hidden.
    const std::vector<QWidget*>& dimmedSections() const { return m_dimmed; }
    // The opacity a section is drawn at now.
    static double opacityOf(const QWidget* section);

    // The recent-links menu as it would open now.
    void fillRecentMenu();

private:
    QWidget* buildVisibility();
    QWidget* buildIcon();
    QWidget* buildRecent();
    QWidget* buildSwitches();
    void refresh();

    Theme& m_theme;
    AppModel& m_model;
    PageHeader* m_header;
    TwoColumns* m_columns;
    QNSwitch* m_shown = nullptr;
    QNNote* m_visibilityNote = nullptr;
    IconGrid* m_grid = nullptr;
    QNPopup* m_recent = nullptr;
    QNSwitch* m_count = nullptr;
    QNSwitch* m_optionClick = nullptr;
    QNNote* m_optionClickNote = nullptr;
    MenuPreview* m_preview = nullptr;
    std::vector<QWidget*> m_dimmed;
};

// What the settings window builds for its Menu bar page.
QWidget* makeMenuBarPage(Theme& theme, AppModel& model, WindowEnvironment* environment, QWidget* parent = nullptr);

} // namespace quarn
