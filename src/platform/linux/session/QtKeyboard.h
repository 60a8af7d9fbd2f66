#pragma once

// The modifier keys as the windowing system reports them. Without a GUI
// application (a command-line run, tests) no key counts as held.

#include "platform/Keyboard.h"

namespace quarn {

class QtKeyboard : public Keyboard {
public:
    ModifierFlags modifierFlags() const override;
};

} // namespace quarn
