#pragma once

// Soft shadows outside a widget's own rectangle, which a widget cannot
// paint itself: a card's through its graphics effect (which also clips its
// children to its rounded outline with smooth edges), a control's by its
// parent (ShadowHost), since graphics effects do not nest.

#include <QColor>
#include <QGraphicsEffect>
#include <QRectF>

#include <functional>

class QPainter;

namespace quarn {

// A black shadow of a rounded rectangle: `opacity` at its core, softened
// over `radius` on each side, moved down by `y`.
void paintShadow(QPainter& painter, const QRectF& rect, double cornerRadius, double opacity, double radius, double y);

class ShapeEffect : public QGraphicsEffect {
    Q_OBJECT

public:
    struct Shape {
        QRectF rect; // in the widget's coordinates
        double cornerRadius = 0.0;
        double shadowOpacity = 0.0;
        double shadowRadius = 0.0;
        double shadowY = 1.0;
        // Clips the widget and its children to the rounded rectangle.
        bool clip = false;
        // Stroked inside the outline over everything, 0.5 wide, when not clear.
        QColor hairline = Qt::transparent;
        // Of the shadow; the widget applies its own opacity to what it paints.
        double opacity = 1.0;
    };

    // `shape` is asked each time the effect draws, so it can follow the
    // widget's animated state.
    explicit ShapeEffect(std::function<Shape()> shape, QObject* parent = nullptr);

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    std::function<Shape()> m_shape;
};

// A widget whose parent paints a shadow for it.
class ShadowCaster {
public:
    virtual ~ShadowCaster() = default;
    // In the caster's own coordinates.
    virtual ShapeEffect::Shape shadowShape() const = 0;
};

// Paints the shadows of a widget's children that cast one: over the
// widget's own painting and under the children. One per parent, made on
// demand.
class ShadowHost : public QObject {
    Q_OBJECT

public:
    // Makes sure `parent` paints its casters' shadows.
    static void attach(QWidget* parent);
    // Repaints the caster with the area its shadow falls on.
    static void updateAround(QWidget* caster);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ShadowHost(QWidget* parent);

    bool m_painting = false;
};

} // namespace quarn
