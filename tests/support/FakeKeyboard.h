#pragma once

// Modifier keys held as the test says.

#include "platform/Keyboard.h"

namespace quarn::test {

class FakeKeyboard : public Keyboard {
public:
    ModifierFlags modifierFlags() const override { return m_flags; }

    void setModifierFlags(ModifierFlags flags) { m_flags = flags; }
    void hold(Modifier modifier) { m_flags = m_flags.with(modifier); }
    void releaseAll() { m_flags = {}; }

private:
    ModifierFlags m_flags;
};

} // namespace quarn::test
