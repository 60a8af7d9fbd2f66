#include "platform/linux/session/QtKeyboard.h"

#include "platform/DesktopSession.h"

#include <QGuiApplication>

namespace quarn {

QtKeyboard::QtKeyboard(const DesktopSession* session)
    : m_session(session)
{
}

ModifierFlags QtKeyboard::modifierFlags() const
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return {};
    if (m_session && m_session->heldKeys() == DesktopSession::HeldKeys::never)
        return {};
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    ModifierFlags flags;
    if (held & Qt::ShiftModifier)
        flags = flags.with(Modifier::shift);
    if (held & Qt::ControlModifier)
        flags = flags.with(Modifier::control);
    if (held & Qt::AltModifier)
        flags = flags.with(Modifier::option);
    if (held & Qt::MetaModifier)
        flags = flags.with(Modifier::command);
    return flags;
}

} // namespace quarn
