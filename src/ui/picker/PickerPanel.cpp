#include "ui/picker/PickerPanel.h"

#include "ui/picker/PickerView.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPainterPath>
#include <QRegion>

namespace quarn {

PickerPanel::PickerPanel(bool translucent, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_translucent(translucent)
{
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setAttribute(Qt::WA_NoSystemBackground, translucent);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QStringLiteral("Quarn picker"));
}

void PickerPanel::setContent(PickerView* view)
{
    m_view = view;
    view->setParent(this);
    view->move(0, 0);
    fitContent();
}

void PickerPanel::fitContent()
{
    if (!m_view)
        return;
    const QSize card = m_view->sizeHint();
    const QRect frame = place ? place(card) : QRect(pos(), card);
    m_view->resize(frame.size());
    setFixedSize(frame.size());
    move(frame.topLeft());
    if (!m_translucent)
        setMask(QRegion(m_view->cardShape().toFillPolygon().toPolygon()));
}

PickerKey PickerPanel::keyOf(const QKeyEvent& event)
{
    PickerKey key;
    switch (event.key()) {
    case Qt::Key_Return:
        key.code = PickerKey::Code::returnKey;
        break;
    case Qt::Key_Enter:
        key.code = PickerKey::Code::enter;
        break;
    case Qt::Key_Up:
        key.code = PickerKey::Code::upArrow;
        break;
    case Qt::Key_Down:
        key.code = PickerKey::Code::downArrow;
        break;
    case Qt::Key_Escape:
        key.code = PickerKey::Code::escape;
        break;
    case Qt::Key_Tab:
        key.code = PickerKey::Code::tab;
        break;
    case Qt::Key_Backtab:
        key.code = PickerKey::Code::backtab;
        break;
    default:
        break;
    }
    key.command = event.modifiers().testFlag(Qt::ControlModifier);
    // What the key types with Shift as the only modifier: held Ctrl or Alt
    // change the event's text, never its key.
    const int code = event.key();
    if (code >= Qt::Key_Space && code <= Qt::Key_AsciiTilde) {
        QChar character(code);
        if (character.isLetter() && !event.modifiers().testFlag(Qt::ShiftModifier))
            character = character.toLower();
        key.characters = QString(character).toStdString();
    } else if (key.code == PickerKey::Code::other) {
        key.characters = event.text().toStdString();
    }
    return key;
}

bool PickerPanel::event(QEvent* event)
{
    // Qt redraws a window and each widget in it as it becomes active or
    // inactive, wherever the two palettes differ; the card uses neither.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        return true;
    // Tab and Shift+Tab are the picker's keys, not a move to another widget.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    return QWidget::event(event);
}

void PickerPanel::focusInEvent(QFocusEvent* event)
{
    event->accept();
}

void PickerPanel::focusOutEvent(QFocusEvent* event)
{
    event->accept();
}

void PickerPanel::keyPressEvent(QKeyEvent* event)
{
    if (onKey && onKey(keyOf(*event))) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PickerPanel::closeEvent(QCloseEvent* event)
{
    // Closed as a window (Ctrl+W): the picker ends as Escape ends it.
    event->ignore();
    PickerKey escape;
    escape.code = PickerKey::Code::escape;
    if (onKey)
        onKey(escape);
}

void PickerPanel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            m_wasActive = true;
        } else if (m_wasActive && isVisible() && onResignKey) {
            // A copy: the action may close this panel.
            const auto resign = onResignKey;
            resign();
        }
    }
    QWidget::changeEvent(event);
}

void PickerPanel::hideEvent(QHideEvent* event)
{
    // Shown again, it has not been the active window yet.
    if (!event->spontaneous())
        m_wasActive = false;
    QWidget::hideEvent(event);
}

} // namespace quarn
