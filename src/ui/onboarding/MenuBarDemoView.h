#pragma once

// The band at the top of the all-set page: the right end of a menu bar over
// the demo wallpaper, with Quarn's icon ringed in the accent colour, the
// caption under it, and a mock of Quarn's menu dropping from the icon. It
// draws what its MenuBarDemo decides and animates each change.

#include "ui/onboarding/MenuBarDemo.h"
#include "ui/onboarding/OnboardingParts.h"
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

    Theme& m_theme;
    AppModel& m_model;
    double m_cornerRadius;
    MenuBarDemo m_demo;
    Animated m_icon;
    Animated m_menu;
    TilePainter m_tiles;
};

} // namespace quarn
