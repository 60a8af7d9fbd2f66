#include "ui/theme/Shadow.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace quarn {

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
    const double each = 1.0 - std::pow(1.0 - std::min(opacity, 0.999), 1.0 / layers);
    QColor color(Qt::black);
    color.setAlphaF(static_cast<float>(each));
    painter.setBrush(color);
    const QRectF moved = rect.translated(0.0, y);
    for (int i = 0; i < layers; ++i) {
        const double grow = layers == 1 ? 0.0 : radius * (2.0 * i / (layers - 1) - 1.0);
        const QRectF layer = moved.adjusted(-grow, -grow, grow, grow);
        if (layer.isEmpty())
            continue;
        const double corner = std::max(0.0, cornerRadius + grow);
        painter.drawRoundedRect(layer, corner, corner);
    }
    painter.restore();
}

ShadowUnder::ShadowUnder(QWidget* caster, std::function<ShadowShape()> shape)
    : QWidget(caster->parentWidget())
    , m_caster(caster)
    , m_shape(std::move(shape))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    caster->installEventFilter(this);
    // The caster takes its shadow along when it goes.
    connect(caster, &QObject::destroyed, this, [this] {
        m_caster = nullptr;
        deleteLater();
    });
    follow();
}

void ShadowUnder::follow()
{
    if (!m_caster)
        return;
    if (parentWidget() != m_caster->parentWidget())
        setParent(m_caster->parentWidget());
    if (!parentWidget() || m_caster->isHidden()) {
        hide();
        return;
    }
    setGeometry(m_caster->geometry().adjusted(-room, -room, room, room));
    stackUnder(m_caster);
    show();
}

bool ShadowUnder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_caster) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShadowUnder::paintEvent(QPaintEvent*)
{
    if (!m_caster)
        return;
    const ShadowShape shape = m_shape();
    QPainter painter(this);
    paintShadow(painter, shape.rect.translated(room, room), shape.cornerRadius, shape.opacity, shape.radius, shape.y);
}

} // namespace quarn
