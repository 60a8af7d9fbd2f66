/*
 * Maps Qt's live keyboard modifiers to ModifierFlags, with Alt as option and Meta as command.
 */
#include "platform/linux/session/QtKeyboard.h"

#include <QGuiApplication>

namespace quarn {

ModifierFlags QtKeyboard::modifierFlags() const
{
    // queryKeyboardModifiers needs a GUI application; with only a core application or none, no
    // flags are set.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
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
