#pragma once

// Soft shadows that fall outside a widget's own rectangle, where the widget
// cannot paint: a transparent sibling stacked just under the widget paints
// them. (Graphics effects would do it too, but they do not nest, and later
// views fade whole panels with them.)

#include <QRectF>
#include <QWidget>

#include <functional>

class QPainter;

namespace quarn {

// A black shadow of a rounded rectangle: `opacity` at its core, softened
// over `radius` on each side, moved down by `y`.
void paintShadow(QPainter& painter, const QRectF& rect, double cornerRadius, double opacity, double radius, double y);

struct ShadowShape {
    QRectF rect; // in the caster's coordinates
    double cornerRadius = 0.0;
    double opacity = 0.0;
    double radius = 0.0;
    double y = 1.0;
};

// Follows its caster: same parent, its geometry grown by room for the
// shadow, shown and hidden with it, always just under it. Mouse events
// pass through. Lives as long as the caster.
class ShadowUnder : public QWidget {
    Q_OBJECT

public:
    // `shape` is asked on every paint, so the shadow can follow the caster's
    // animated state; call update() when it changes.
    ShadowUnder(QWidget* caster, std::function<ShadowShape()> shape);

    static constexpr int room = 4;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QWidget* m_caster;
    std::function<ShadowShape()> m_shape;
};

} // namespace quarn
