#include "ui/theme/KeyboardFocus.h"

#include "ui/theme/QNPopup.h"
#include "ui/theme/Shadow.h"
#include "ui/theme/Theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QWidget>

#include <cmath>

namespace quarn {

namespace {

// The ring: a transparent sibling stacked over the control, grown by room
// for the ring, so that it can draw outside the control's rectangle. Mouse
// events pass through it.
class FocusRingView : public QWidget {
public:
    static constexpr int room = static_cast<int>(KeyboardFocus::ringGap + KeyboardFocus::ringWidth) + 1;

    FocusRingView(Theme& theme, QWidget* parent)
        : QWidget(parent)
        , m_theme(theme)
    {
        setObjectName(QStringLiteral("quarn-focus-ring"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        connect(&m_theme, &Theme::changed, this, qOverload<>(&QWidget::update));
    }

    // `shape` in the coordinates of a control standing at `origin` of this
    // ring's parent.
    void place(const FocusShape& shape, QPoint origin)
    {
        const QRect around = shape.rect.translated(origin).toAlignedRect().adjusted(-room, -room, room, room);
        m_shape = {shape.rect.translated(origin - QPointF(around.topLeft())), shape.radius};
        if (around != geometry())
            setGeometry(around);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor colour = m_theme.color(m_theme.accentColors().base);
        colour.setAlphaF(static_cast<float>(KeyboardFocus::ringOpacity));
        painter.setPen(QPen(colour, KeyboardFocus::ringWidth));
        painter.setBrush(Qt::NoBrush);
        // Centred on a line half the ring's width out from the gap.
        const double out = KeyboardFocus::ringGap + KeyboardFocus::ringWidth / 2.0;
        const QRectF ring = m_shape.rect.adjusted(-out, -out, out, out);
        const double radius = m_shape.radius + out;
        painter.drawRoundedRect(ring, radius, radius);
    }

private:
    Theme& m_theme;
    FocusShape m_shape;
};

bool isReturn(const QKeyEvent& event)
{
    return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
}

// Qt's own push buttons choose themselves what Return does in the dialogs
// that hold them (the file panels), and a pop-up the ring shows on opens its
// menu with it; every other button leaves Return to its window.
bool leavesReturnToItsWindow(QObject* watched, const QWidget* ringed)
{
    const auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || button->isWindow() || qobject_cast<const QPushButton*>(button))
        return false;
    return !(qobject_cast<const QNPopup*>(button) && button == ringed);
}

} // namespace

KeyboardFocus::KeyboardFocus(Theme& theme, QObject* parent)
    : QObject(parent)
    , m_theme(theme)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

KeyboardFocus::~KeyboardFocus()
{
    delete m_ring;
}

QWidget* KeyboardFocus::ringed() const
{
    return m_ring && !m_ring->isHidden() ? m_focus.data() : nullptr;
}

FocusShape KeyboardFocus::shapeOf(const QWidget& control)
{
    if (const auto* shaped = dynamic_cast<const FocusShaped*>(&control))
        return shaped->focusShape();
    return {QRectF(control.rect()), defaultRadius};
}

bool KeyboardFocus::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (isReturn(*key) && leavesReturnToItsWindow(watched, ringed())) {
            // Filtered out and ignored: the event goes on to the button's parent.
            key->ignore();
            return true;
        }
        // The key itself, not the focus's reason: Qt moves the focus on
        // "by Tab" also when the widget that had it hides.
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (event->type() == QEvent::KeyPress && tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            && !m_keyboard && watched->isWidgetType()) {
            // Shown now also where Tab finds no other control to go to.
            m_keyboard = true;
            follow();
        }
        break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        if (!watched->isWidgetType())
            break;
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
            m_keyboard = false;
        follow();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (m_keyboard) {
            m_keyboard = false;
            follow();
        }
        break;
    default:
        // The ring goes where its control goes, and away with its focus.
        if ((movesOnScreen(event->type()) || event->type() == QEvent::EnabledChange) && m_focus
            && watched == m_focus.data())
            follow();
        break;
    }
    return QObject::eventFilter(watched, event);
}

void KeyboardFocus::follow()
{
    QWidget* control = QApplication::focusWidget();
    m_focus = control;
    const bool shows = m_keyboard && control && !control->isWindow() && control->parentWidget() && control->isVisible()
        && control->isEnabled() && (control->focusPolicy() & Qt::TabFocus);
    if (!shows) {
        if (m_ring)
            m_ring->hide();
        return;
    }
    auto* ring = static_cast<FocusRingView*>(m_ring.data());
    if (!ring) {
        ring = new FocusRingView(m_theme, control->parentWidget());
        m_ring = ring;
    } else if (ring->parentWidget() != control->parentWidget()) {
        ring->setParent(control->parentWidget());
    }
    ring->place(shapeOf(*control), control->pos());
    ring->raise();
    ring->show();
}

} // namespace quarn
