/*
 * Draws soft drop shadows in two ways. A graphics effect paints the shadow, then the widget
 * (optionally clipped to a rounded outline), then a hairline. A ShadowHost filters its parent's
 * paint events and lays each ShadowCaster child's shadow over the parent's own painting. Both read
 * the shape from the caster at paint time and hand it to paintShadow, which stacks translucent
 * rounded rectangles. A hosted caster's shadow lies in its parent's pixels, so updateAround
 * repaints that area rather than the caster alone.
 */
#include "ui/theme/ShapeEffect.h"

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <cmath>

namespace quarn {

namespace {

// Room around the widget for the largest shadow the themed controls cast.
constexpr double shadowRoom = 4.0;

} // namespace

void paintShadow(QPainter& painter, const QRectF& rect, double cornerRadius, double opacity, double radius, double y)
{
    if (opacity <= 0.0 || rect.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A few nested outlines from `radius` inside to `radius` outside stand in
    // for a blur: together they reach `opacity` at the core and fade out.
    const int layers = radius > 0.0 ? 4 : 1;
    // Each layer's alpha is chosen so that all layers stacked give `opacity`, since 1 − (1 −
    // each)^layers = opacity. For opacity 0.3 and four layers, each ≈ 0.085. The cap at 0.999
    // keeps each below 1, so full opacity still fades out.
    const double each = 1.0 - std::pow(1.0 - std::min(opacity, 0.999), 1.0 / layers);
    QColor color(Qt::black);
    color.setAlphaF(static_cast<float>(each));
    painter.setBrush(color);
    const QRectF moved = rect.translated(0.0, y);
    for (int i = 0; i < layers; ++i) {
        // The layers grow evenly from −radius to +radius: with radius 3 they grow by −3, −1, 1 and
        // 3. The core gets all four layers, and the outermost band gets only one.
        const double grow = layers == 1 ? 0.0 : radius * (2.0 * i / (layers - 1) - 1.0);
        const QRectF layer = moved.adjusted(-grow, -grow, grow, grow);
        if (layer.isEmpty())
            continue;
        const double corner = std::max(0.0, cornerRadius + grow);
        painter.drawRoundedRect(layer, corner, corner);
    }
    painter.restore();
}

ShapeEffect::ShapeEffect(std::function<Shape()> shape, QObject* parent)
    : QGraphicsEffect(parent)
    , m_shape(std::move(shape))
{
}

QRectF ShapeEffect::boundingRectFor(const QRectF& rect) const
{
    // The effect's drawing area reaches shadowRoom (4) past the widget on every side, leaving room
    // for the shadow.
    return rect.adjusted(-shadowRoom, -shadowRoom, shadowRoom, shadowRoom);
}

void ShapeEffect::draw(QPainter* painter)
{
    // The shadow's alpha is its own opacity times the shape's overall opacity, so fading the shape
    // also fades its shadow.
    const Shape shape = m_shape();
    paintShadow(*painter, shape.rect, shape.cornerRadius, shape.shadowOpacity * shape.opacity, shape.shadowRadius,
        shape.shadowY);

    if (!shape.clip) {
        drawSource(painter);
    } else {
        QPoint offset;
        const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        if (!source.isNull()) {
            // An anti-aliased outline as a mask, then the source kept only
            // inside it: a clip path would leave jagged corners.
            QImage clipped(source.size(), QImage::Format_ARGB32_Premultiplied);
            clipped.setDevicePixelRatio(source.devicePixelRatio());
            clipped.fill(Qt::transparent);
            QPainter mask(&clipped);
            mask.setRenderHint(QPainter::Antialiasing);
            mask.setPen(Qt::NoPen);
            mask.setBrush(Qt::white);
            mask.drawRoundedRect(shape.rect.translated(-offset), shape.cornerRadius, shape.cornerRadius);
            // SourceIn keeps the source only where the white outline has coverage, including its
            // anti-aliased edge alpha.
            mask.setCompositionMode(QPainter::CompositionMode_SourceIn);
            mask.drawPixmap(0, 0, source);
            mask.end();
            painter->drawImage(offset, clipped);
        }
    }

    if (shape.hairline.alpha() > 0) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(shape.hairline, 0.5));
        // A 0.5 pen inset by 0.25 has its outer edge exactly on the outline, so the hairline stays
        // inside it. The corner shrinks by 0.25 to stay concentric.
        const double corner = std::max(0.0, shape.cornerRadius - 0.25);
        painter->drawRoundedRect(shape.rect.adjusted(0.25, 0.25, -0.25, -0.25), corner, corner);
        painter->restore();
    }
}

ShadowHost::ShadowHost(QWidget* parent)
    : QObject(parent)
{
    parent->installEventFilter(this);
}

void ShadowHost::attach(QWidget* parent)
{
    // A parent gets at most one host, found among its direct children. The host is the parent's
    // QObject child and dies with it.
    if (!parent || parent->findChild<ShadowHost*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    new ShadowHost(parent);
}

void ShadowHost::updateAround(QWidget* caster)
{
    QWidget* parent = caster->parentWidget();
    if (!parent) {
        caster->update();
        return;
    }
    const int room = static_cast<int>(std::ceil(shadowRoom));
    parent->update(caster->geometry().adjusted(-room, -room, room, room));
}

bool ShadowHost::eventFilter(QObject* watched, QEvent* event)
{
    auto* parent = qobject_cast<QWidget*>(watched);
    if (!parent || watched != this->parent() || event->type() != QEvent::Paint || m_painting)
        return QObject::eventFilter(watched, event);

    // Let the parent paint first, then lay the shadows over it; its children
    // paint after this, over their shadows.
    m_painting = true;
    // The parent paints first through the re-sent event, which m_painting lets pass. Returning
    // true below keeps the original event from painting it twice.
    QCoreApplication::sendEvent(parent, event);
    m_painting = false;

    QPainter painter(parent);
    painter.setClipRegion(static_cast<QPaintEvent*>(event)->region());
    for (QObject* child : parent->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        const auto* caster = dynamic_cast<const ShadowCaster*>(child);
        if (!widget || !caster || widget->isHidden() || widget->isWindow())
            continue;
        const ShapeEffect::Shape shape = caster->shadowShape();
        // shadowShape is in the caster's coordinates, so it is moved by the child's position into
        // the parent's.
        paintShadow(painter, shape.rect.translated(widget->pos()), shape.cornerRadius,
            shape.shadowOpacity * shape.opacity, shape.shadowRadius, shape.shadowY);
    }
    return true;
}

} // namespace quarn
