#pragma once

// The modifier keys as the windowing system reports them. Without a GUI
// application (a command-line run, tests) no key counts as held, and none
// does where the session keeps held keys from programs without the
// keyboard: a Wayland client would only read what it last heard while it
// had the keyboard itself.

#include "platform/Keyboard.h"

namespace quarn {

class DesktopSession;

class QtKeyboard : public Keyboard {
public:
    // Without a session: one that lets held keys be read.
    explicit QtKeyboard(const DesktopSession* session = nullptr);
    explicit QtKeyboard(const DesktopSession& session)
        : QtKeyboard(&session)
    {
    }

    ModifierFlags modifierFlags() const override;

private:
    const DesktopSession* m_session;
};

} // namespace quarn
