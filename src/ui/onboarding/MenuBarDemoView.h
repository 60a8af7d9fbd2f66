#pragma once

// The band at the top of the all-set page: the right end of the desktop's
// panel over the demo wallpaper, at the edge of the band that matches the
// edge of the screen where this desktop has it, with Quarn's icon ringed in
// the accent colour beside the clock, the caption beside the panel, and a
// mock of Quarn's window coming out of the icon. It draws what its
// MenuBarDemo decides and animates each change.

#include "ui/onboarding/MenuBarDemo.h"
#include "ui/onboarding/OnboardingParts.h"
#include "ui/settings/PointerScreen.h"
#include "ui/theme/Animated.h"

#include <QWidget>

namespace quarn {

class AppModel;
class Theme;

class MenuBarDemoView : public QWidget {
    Q_OBJECT

public:
    static constexpr int bandHeight = 156;
    static constexpr double stripHeight = 24.0;
    static constexpr double menuWidth = 176.0;
    static constexpr double menuRightInset = 44.0;

    // `cornerRadius`: the band's top corners follow the card it sits in.
    MenuBarDemoView(
        Theme& theme, AppModel& model, Scheduler& scheduler, double cornerRadius, QWidget* parent = nullptr);

    MenuBarDemo& demo() { return m_demo; }
    // The panel stands at the top or the bottom, as the main screen says
    // when the band is made.
    void setPanelEdge(ScreenArea::PanelEdge edge);
    ScreenArea::PanelEdge panelEdge() const { return m_panelEdge; }
    QRectF stripRect() const;
    // 0 hidden, 1 shown, as drawn now.
    double iconAmount() const { return m_icon.value(); }
    double menuAmount() const { return m_menu.value(); }
    // Where the mock menu stands when fully open.
    QRectF menuRect() const;
    // The caption's place for the icon on or off.
    QRectF captionRect(bool iconOn) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed(const MenuBarDemo::Change& change);
    void paintStrip(QPainter& painter);
    void paintCaption(QPainter& painter);
    void paintMenu(QPainter& painter);
    // A rectangle laid out from a panel at the top, where it stands for the
    // panel of this desktop.
    QRectF placed(const QRectF& fromTop) const;

    Theme& m_theme;
    AppModel& m_model;
    double m_cornerRadius;
    ScreenArea::PanelEdge m_panelEdge;
    MenuBarDemo m_demo;
    Animated m_icon;
    Animated m_menu;
    TilePainter m_tiles;
};

} // namespace quarn
