#pragma once

// The accent chooser: one round swatch per named accent, the chosen one
// ringed and ticked. A click stores the swatch's name as the "accent" user
// default, which every view drawing with the accent follows.

#include "ui/theme/Animated.h"

#include <QAbstractButton>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace quarn {

class Theme;
class UserDefaults;

// Grows a swatch by 12% while the pointer is over it, on a spring. Lives as
// long as its target; the target draws itself at scale().
class SwatchHover : public QObject {
    Q_OBJECT

public:
    static constexpr double hoverScale = 1.12;

    // The pointer counts as over the target inside its rectangle shrunk by
    // `margin` on every side (the room left for the growth).
    SwatchHover(Theme& theme, QWidget* target, int margin = 0);

    bool hover() const { return m_hover; }
    double scale() const { return m_scale.value(); }

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHover(bool hover);

    QPointer<QWidget> m_target;
    int m_margin;
    bool m_hover = false;
    Animated m_scale;
};

class AccentPicker : public QWidget {
    Q_OBJECT

public:
    static constexpr double swatchSide = 24.0;
    static constexpr double discSide = 18.0;
    static constexpr double ringWidth = 1.5;
    static constexpr double spacing = 8.0;
    static constexpr double checkmarkSize = 8.0;
    // Each swatch widget has this much room around its 24-point square, so
    // that a swatch grown under the pointer is not cut off. The picker is
    // as much larger on each side.
    static constexpr int growthRoom = 2;

    // The swatch shown as chosen for the stored text (none stored counts as
    // "Blue"): by the parsed accent, so no swatch for a custom colour.
    static std::optional<std::size_t> selectedIndex(const std::optional<std::string>& raw);

    AccentPicker(Theme& theme, UserDefaults& defaults, QWidget* parent = nullptr);

    std::optional<std::size_t> selected() const;
    // The swatches in the order of the accent table.
    const std::vector<QAbstractButton*>& swatches() const { return m_swatches; }
    SwatchHover* swatchHover(std::size_t index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    void refresh(bool animated);

    UserDefaults& m_defaults;
    std::vector<QAbstractButton*> m_swatches;
    bool m_choosing = false;
};

} // namespace quarn
