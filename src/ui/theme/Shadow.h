#pragma once

// Soft shadows. paintShadow blurs the shape for real (a gaussian made of
// box blurs) and keeps the result, so that a shadow is worked out once per
// shape and scale and then only copied. ShadowUnder lays a shadow outside a
// widget's own rectangle, where the widget cannot paint: a transparent
// sibling stacked just under the widget paints it. (Graphics effects would
// do it too, but they do not nest, and later views fade whole panels with
// them.)

#include <QEvent>
#include <QImage>
#include <QRectF>
#include <QWidget>

#include <functional>

class QPainter;

namespace quarn {

// A black shadow of a rounded rectangle: `opacity` at its core, blurred by
// `radius` (the blur fades out about one and a half radii past the edge),
// moved down by `y`. A radius of 0 draws the shape's hard copy.
void paintShadow(QPainter& painter, const QRectF& rect, double cornerRadius, double opacity, double radius, double y);
// Forgets the shadows worked out so far (a few megabytes at most); each is
// worked out again when next drawn.
void forgetShadows();

// The blur itself, in pixels.
namespace ShadowBlur {

// How far the blur of `radius` reaches past the shape.
int reach(double radius);
// The blurred rounded rectangle of `size` as black with alpha, the shape
// `reach(radius)` in from every side; its core is fully opaque.
QImage mask(QSize size, double cornerRadius, double radius);

} // namespace ShadowBlur

struct ShadowShape {
    QRectF rect; // in the caster's coordinates
    double cornerRadius = 0.0;
    double opacity = 0.0;
    double radius = 0.0;
    double y = 1.0;
};

// Whether an event of a widget may change where it shows, whether it
// shows, or what it shows above: what something drawn beside or under it
// follows. (Shown or hidden while its window is not on screen, it gets
// ShowToParent and HideToParent, and no Show or Hide.)
bool movesOnScreen(QEvent::Type type);

// Follows its caster: same parent, its geometry grown by room for the
// shadow, shown and hidden with it, always just under it. A caster that is
// hidden, or has never been given a size (a layout passed it over), casts
// none. Mouse events pass through. Lives as long as the caster.
class ShadowUnder : public QWidget {
    Q_OBJECT

public:
    // `shape` is asked on every paint, so the shadow can follow the caster's
    // animated state; call update() when it changes.
    ShadowUnder(QWidget* caster, std::function<ShadowShape()> shape);

    static constexpr int room = 4;

    QWidget* caster() const { return m_caster; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    QWidget* m_caster;
    std::function<ShadowShape()> m_shape;
};

} // namespace quarn
