#pragma once

// The modifier keys held at this moment, asked of the system rather than
// taken from an event.

#include <cstdint>

namespace quarn {

enum class Modifier : std::uint32_t {
    shift = 1u << 17,
    control = 1u << 18,
    option = 1u << 19, // Alt on this platform's keyboards
    command = 1u << 20, // the Super or Meta key
};

struct ModifierFlags {
    std::uint32_t rawValue = 0;

    bool contains(Modifier modifier) const { return (rawValue & static_cast<std::uint32_t>(modifier)) != 0; }
    ModifierFlags with(Modifier modifier) const { return {rawValue | static_cast<std::uint32_t>(modifier)}; }
    bool isEmpty() const { return rawValue == 0; }

    bool operator==(const ModifierFlags&) const = default;
};

class Keyboard {
public:
    virtual ~Keyboard() = default;
    virtual ModifierFlags modifierFlags() const = 0;
};

} // namespace quarn
