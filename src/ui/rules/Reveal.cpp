#include "ui/rules/Reveal.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quarn {

FadeEffect::FadeEffect(QObject* parent)
    : QGraphicsEffect(parent)
{
}

void FadeEffect::setLook(double opacity, double scale)
{
    if (opacity == m_opacity && scale == m_scale)
        return;
    m_opacity = opacity;
    m_scale = scale;
    if (m_whole)
        updateBoundingRect();
    update();
}

void FadeEffect::setWhole(QWidget* whole)
{
    m_whole = whole;
    updateBoundingRect();
}

QRectF FadeEffect::boundingRectFor(const QRectF& rect) const
{
    return m_whole ? rect.united(QRectF(m_whole->geometry())) : rect;
}

void FadeEffect::draw(QPainter* painter)
{
    if (m_whole) {
        if (m_opacity <= 0.0)
            return;
        // Drawn afresh here: a grab() made in the middle of a paint is cut to
        // what the widget shows.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pixmap(m_whole->size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        m_whole->render(&pixmap, QPoint(), QRegion(m_whole->rect()), QWidget::DrawChildren);
        const QRectF place(m_whole->geometry());
        painter->save();
        painter->setOpacity(painter->opacity() * std::min(m_opacity, 1.0));
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(place.center());
        painter->scale(m_scale, m_scale);
        painter->translate(-place.center());
        painter->drawPixmap(place.topLeft(), pixmap);
        painter->restore();
        return;
    }
    if (m_opacity >= 1.0 && m_scale == 1.0) {
        drawSource(painter);
        return;
    }
    if (m_opacity <= 0.0)
        return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (pixmap.isNull())
        return;
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    if (m_scale != 1.0) {
        const QPointF centre = sourceBoundingRect(Qt::LogicalCoordinates).center();
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->translate(centre);
        painter->scale(m_scale, m_scale);
        painter->translate(-centre);
    }
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

Presence::Presence(const Clock& clock, QWidget* widget, double fromScale)
    : QObject(widget)
    , m_widget(widget)
    , m_amount(clock, 1.0, this)
    , m_fromScale(fromScale)
{
    connect(&m_amount, &Animated::changed, this, &Presence::step);
}

double Presence::opacity() const
{
    return std::clamp(amount(), 0.0, 1.0);
}

double Presence::scale() const
{
    return m_fromScale + (1.0 - m_fromScale) * opacity();
}

void Presence::enter(const std::optional<Animation>& animation)
{
    m_shown = true;
    m_gone = false;
    m_widget->show();
    if (animation) {
        m_amount.jumpTo(0.0);
        m_amount.animateTo(1.0, *animation);
    } else {
        m_amount.jumpTo(1.0);
    }
}

void Presence::setShown(bool shown, const std::optional<Animation>& animation)
{
    if (shown == m_shown)
        return;
    if (shown && m_widget->isHidden()) {
        enter(animation);
        return;
    }
    m_shown = shown;
    m_gone = false;
    const double target = shown ? 1.0 : 0.0;
    // A widget that is not there to be seen goes at once.
    if (animation && !m_widget->isHidden())
        m_amount.animateTo(target, *animation);
    else
        m_amount.jumpTo(target);
}

void Presence::step()
{
    if (!m_shown && !m_amount.isAnimating()) {
        if (m_gone)
            return;
        m_gone = true;
        // What was drawn past the widget's edges goes with it.
        if (m_whole && m_widget->parentWidget())
            m_widget->parentWidget()->update(m_whole->geometry().translated(m_widget->pos()));
        if (m_effect && m_widget->graphicsEffect() == m_effect)
            m_widget->setGraphicsEffect(nullptr);
        m_widget->hide();
        emit changed();
        emit gone();
        return;
    }
    if (m_shown && !m_amount.isAnimating()) {
        // At rest, it draws as itself: no effect to pay for.
        if (m_effect && m_widget->graphicsEffect() == m_effect)
            m_widget->setGraphicsEffect(nullptr);
    } else {
        if (!m_effect) {
            m_effect = new FadeEffect(m_widget);
            m_effect->setWhole(m_whole);
            m_widget->setGraphicsEffect(m_effect);
        }
        m_effect->setLook(opacity(), scale());
    }
    emit changed();
}

Reveal::Reveal(const Clock& clock, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_presence(new Presence(clock, this))
{
    m_content->setParent(this);
    m_content->move(0, 0);
    m_content->show();
    QSizePolicy policy(content->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumHeight(0);
    m_content->installEventFilter(this);
    m_presence->drawWhole(m_content);
    connect(m_presence, &Presence::changed, this, &Reveal::contentChanged);
}

void Reveal::setShown(bool shown, const std::optional<Animation>& animation)
{
    m_presence->setShown(shown, animation);
}

int Reveal::naturalHeight(int width) const
{
    // Asked even of a widget whose size policy does not say it has one: a
    // wrapping label answers all the same.
    int height = m_content->heightForWidth(width);
    if (height < 0)
        height = m_content->sizeHint().height();
    return std::clamp(height, m_content->minimumHeight(), m_content->maximumHeight());
}

int Reveal::heightForWidth(int width) const
{
    return static_cast<int>(std::lround(naturalHeight(width) * m_presence->opacity()));
}

QSize Reveal::sizeHint() const
{
    const int width = m_content->sizeHint().width();
    return QSize(width, heightForWidth(this->width() > 0 ? this->width() : width));
}

QSize Reveal::minimumSizeHint() const
{
    return QSize(m_content->minimumSizeHint().width(), 0);
}

bool Reveal::event(QEvent* event)
{
    // A child's size hints changed (a label's new text, say).
    if (event->type() == QEvent::LayoutRequest)
        contentChanged();
    return QWidget::event(event);
}

bool Reveal::eventFilter(QObject* watched, QEvent* event)
{
    // The content's own layout changed.
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        contentChanged();
    return QWidget::eventFilter(watched, event);
}

void Reveal::resizeEvent(QResizeEvent* event)
{
    placeContent();
    // The height it asks for follows its width, and a layout holds it to
    // the height it asked for at its old width: it asks again.
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
    QWidget::resizeEvent(event);
}

void Reveal::showEvent(QShowEvent* event)
{
    // What changed while nothing was on screen was not announced.
    contentChanged();
    QWidget::showEvent(event);
}

void Reveal::contentChanged()
{
    updateGeometry();
    placeContent();
}

void Reveal::placeContent()
{
    // The content keeps its own height; the slot shows as much of it as it
    // has room for.
    m_content->setGeometry(0, 0, width(), naturalHeight(width()));
}

} // namespace quarn
