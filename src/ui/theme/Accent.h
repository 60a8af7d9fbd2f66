#pragma once

// The accent colour the user chooses: the table of named accents, the parsing
// of the stored "accent" text, and the hover and pressed shades.

#include "ui/theme/Color.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarn {

struct AccentSwatch {
    std::string_view name;
    std::uint32_t light;
    std::uint32_t dark;
};

// In the order the accent chooser shows them.
inline constexpr std::array<AccentSwatch, 8> accentSwatches{{
    {"Blue", 0x2A78D6, 0x3987E5},
    {"Purple", 0x7A4CC2, 0x9A74E0},
    {"Pink", 0xD2468C, 0xE46AA6},
    {"Red", 0xD64A3A, 0xE8695A},
    {"Orange", 0xE07A1F, 0xEF9442},
    {"Green", 0x2F8A5F, 0x45B07C},
    {"Teal", 0x1F8FA5, 0x3FB3CC},
    {"Graphite", 0x5F5E5A, 0x9A988F},
}};

// The base colour and the shades buttons and switches take under the pointer
// and while pressed.
struct AccentColors {
    DynamicColor base;
    DynamicColor hover;
    DynamicColor pressed;

    bool operator==(const AccentColors&) const = default;
};

struct Accent {
    enum class Kind { named, custom };

    struct LightDark {
        std::uint32_t light;
        std::uint32_t dark;
        bool operator==(const LightDark&) const = default;
    };

    Kind kind = Kind::named;
    std::string name = "Blue"; // named: one of the table's names
    std::uint32_t rgb = 0; // custom: only the low 24 bits are drawn

    // The stored text: a table name (exact case), or "#" and hexadecimal
    // digits that fit in 32 bits; anything else is Blue.
    explicit Accent(std::string_view raw);

    static Accent named(std::string_view name);
    static Accent custom(std::uint32_t rgb);

    LightDark lightDark() const;
    // Darker by `amount` in light windows when it is negative (lighter when
    // positive); always lighter in dark windows.
    DynamicColor shade(double amount) const;
    AccentColors colors() const;

    bool operator==(const Accent&) const = default;

private:
    Accent() = default;
};

} // namespace quarn
