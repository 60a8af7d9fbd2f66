#include "ui/WindowKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace quarn {

WindowKeys::WindowKeys(std::function<void()> quit, QObject* parent)
    : QObject(parent)
    , m_quit(std::move(quit))
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

WindowKeys::~WindowKeys() = default;

bool WindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    // A key reaches the window system's window first and then the widget
    // with the keyboard: taken at the widget, it is taken once.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
        return QObject::eventFilter(watched, event);
    if (key->key() == Qt::Key_Q) {
        if (!key->isAutoRepeat() && m_quit)
            m_quit();
        return true;
    }
    if (key->key() == Qt::Key_W) {
        if (!key->isAutoRepeat())
            static_cast<QWidget*>(watched)->window()->close();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quarn
