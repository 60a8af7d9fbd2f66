#include "ui/theme/QNSwitch.h"

#include "ui/theme/Fonts.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/Theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace quarn {

namespace {

// Tells assistive technology the switch's state as "On" or "Off".
class SwitchAccessible : public QAccessibleWidget {
public:
    explicit SwitchAccessible(QNSwitch* control)
        : QAccessibleWidget(control, QAccessible::CheckBox)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value)
            return control()->isChecked() ? QStringLiteral("On") : QStringLiteral("Off");
        if (kind == QAccessible::Name) {
            const QString name = QAccessibleWidget::text(kind);
            return name.isEmpty() ? control()->text() : name;
        }
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = control()->isChecked();
        return state;
    }

private:
    QNSwitch* control() const { return static_cast<QNSwitch*>(widget()); }
};

QAccessibleInterface* switchAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("quarn::QNSwitch") && object && object->isWidgetType())
        return new SwitchAccessible(static_cast<QNSwitch*>(object));
    return nullptr;
}

} // namespace

QNSwitch::QNSwitch(Theme& theme, const QString& label, QWidget* parent)
    : QAbstractButton(parent)
    , m_theme(theme)
    , m_hoverAmount(theme.clock(), 0.0)
    , m_onAmount(theme.clock(), 0.0)
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(switchAccessible);
        return true;
    }();
    Q_UNUSED(accessibleInstalled);

    setText(label);
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(Fonts::system(13));

    connect(&m_hoverAmount, &Animated::changed, this, qOverload<>(&QWidget::update));
    connect(&m_onAmount, &Animated::changed, this, qOverload<>(&QWidget::update));
    connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        // A switch not on screen yet shows its value at once.
        if (isVisible())
            m_onAmount.animateTo(on ? 1.0 : 0.0, Animation::easeOut(0.15));
        else
            m_onAmount.jumpTo(on ? 1.0 : 0.0);
    });
}

QNSwitchStyle::Look QNSwitch::look() const
{
    return QNSwitchStyle::look(
        m_onAmount.value(), m_hoverAmount.value(), isEnabled(), m_theme.accentColors(), m_theme.appearance());
}

double QNSwitch::labelWidth() const
{
    if (text().isEmpty())
        return 0.0;
    return std::ceil(QFontMetricsF(font()).horizontalAdvance(text())) + QNSwitchStyle::spacing;
}

QRectF QNSwitch::capsuleRect() const
{
    const double y = (height() - QNSwitchStyle::trackHeight) / 2.0;
    return QRectF(labelWidth(), y, QNSwitchStyle::trackWidth, QNSwitchStyle::trackHeight);
}

QSize QNSwitch::sizeHint() const
{
    const double textHeight = text().isEmpty() ? 0.0 : std::ceil(QFontMetricsF(font()).height());
    return QSize(static_cast<int>(labelWidth() + QNSwitchStyle::trackWidth),
        static_cast<int>(std::max(QNSwitchStyle::trackHeight, textHeight)));
}

bool QNSwitch::hitButton(const QPoint& position) const
{
    return capsuleRect().contains(QPointF(position));
}

void QNSwitch::paintEvent(QPaintEvent*)
{
    const QNSwitchStyle::Look current = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    if (!text().isEmpty()) {
        painter.setPen(m_theme.color(Theme::ink));
        painter.setFont(font());
        painter.drawText(
            QRectF(0, 0, labelWidth() - QNSwitchStyle::spacing, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

    painter.setOpacity(current.opacity);
    const QRectF capsule = capsuleRect();
    const double radius = capsule.height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(current.track);
    painter.drawRoundedRect(capsule, radius, radius);

    const QRectF knob = QNSwitchStyle::knobRect(current).translated(capsule.topLeft());
    const Shadow& shadow = QNSwitchStyle::knobShadow;
    paintShadow(painter, knob, knob.width() / 2.0, shadow.opacity, shadow.radius, shadow.y);
    painter.setBrush(m_theme.color(Theme::white));
    painter.drawEllipse(knob);
}

void QNSwitch::mouseMoveEvent(QMouseEvent* event)
{
    // The capsule alone is the control, so only it reacts to the pointer.
    setHover(isEnabled() && hitButton(event->position().toPoint()));
    QAbstractButton::mouseMoveEvent(event);
}

void QNSwitch::enterEvent(QEnterEvent* event)
{
    setHover(isEnabled() && hitButton(event->position().toPoint()));
    QAbstractButton::enterEvent(event);
}

void QNSwitch::leaveEvent(QEvent* event)
{
    setHover(false);
    QAbstractButton::leaveEvent(event);
}

void QNSwitch::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled())
            setHover(false);
        update();
    }
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QAbstractButton::changeEvent(event);
}

void QNSwitch::setHover(bool hover)
{
    if (hover == m_hover)
        return;
    m_hover = hover;
    m_hoverAmount.animateTo(hover ? 1.0 : 0.0, Animation::easeOut(0.1));
}

} // namespace quarn
