#pragma once

// The Tray page's preview: a strip of the desktop's panel, at the edge of
// the screen where this desktop has it, with the tray icon in the chosen
// glyph and the clock, and beside it a picture of the window the icon
// opens, drawn with the page's settings (today's count, the recent rows of
// MenuPreviewContent, the fixed items). While the icon is hidden a card in
// the window's place tells how to reach Quarn without it. Only a picture:
// it takes no clicks and writes nothing.

#include "ui/pages/MenuBarPageState.h"
#include "ui/pages/MenuPreviewContent.h"
#include "ui/pages/TileStamp.h"
#include "ui/settings/PointerScreen.h"
#include "ui/theme/Animated.h"

#include <QTimer>
#include <QWidget>

#include <optional>

namespace quarn {

class AppModel;
class Theme;

class MenuPreview : public QWidget {
    Q_OBJECT

public:
    static constexpr double pictureMinimum = 250.0;
    static constexpr double stripHeight = 24.0;
    static constexpr double menuWidth = 250.0;
    static constexpr double cardWidth = 320.0;
    static constexpr double rowHeight = 22.0;
    static const QString cardText;
    static const QString captionText;

    // Follows the model's links, today's count and browsers. Theme and
    // model must outlive it.
    MenuPreview(Theme& theme, AppModel& model, QWidget* parent = nullptr);

    // The page's settings; a change of the visibility, the count or the
    // icon animates as the page asks.
    void setSettings(const MenuBarPageTexts::Settings& settings);
    const MenuBarPageTexts::Settings& settings() const { return m_settings; }

    // The panel stands at the top or the bottom, as the main screen says
    // when the preview is made.
    void setPanelEdge(ScreenArea::PanelEdge edge);
    ScreenArea::PanelEdge panelEdge() const { return m_panelEdge; }
    // Where the strip and, with the icon shown, the window stand.
    QRectF stripRect() const;
    QRectF menuRect() const;

    // What it shows now.
    QString statusText() const;
    const std::vector<MenuPreviewContent::Row>& rows() const { return m_rowList; }
    bool showsCaption() const;
    std::vector<MenuPreviewRows::Shown> shownRows() const;
    // 1 with the menu, 0 with the no-icon card, between while it changes.
    double shownAmount() const { return m_shown.value(); }
    // The picture's height for the settings, once still.
    double targetHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh(bool countChanged);
    void follow();
    double menuHeight() const;
    double menuHeightFor(std::size_t rows, bool recent, bool caption) const;
    double cardHeight() const;
    void paintStrip(QPainter& painter);
    void paintMenu(QPainter& painter, const QRectF& menu);
    void paintCard(QPainter& painter, const QRectF& card);

    Theme& m_theme;
    AppModel& m_model;
    MenuBarPageTexts::Settings m_settings;
    ScreenArea::PanelEdge m_panelEdge;
    bool m_hasSettings = false;
    std::optional<MenuBarIcon> m_leavingIcon;
    std::vector<MenuPreviewContent::Row> m_rowList;
    MenuPreviewRows m_rows;
    TileStamp m_tiles;
    Animated m_shown;
    Animated m_iconFade;
    Animated m_menuHeight;
    Animated m_recent;
    Animated m_caption;
    QTimer m_frames;
};

} // namespace quarn
