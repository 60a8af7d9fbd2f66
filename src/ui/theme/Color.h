#pragma once

// Colours that follow the appearance: one value for light windows and one for
// dark windows, chosen when a view draws. Also the channel arithmetic the
// accent shades and the animated colour changes are made with.

#include "platform/Appearance.h"

#include <QColor>

#include <cstdint>

namespace quarn {

// A 24-bit RGB value (bits 16-23 red, 8-15 green, 0-7 blue) and its opacity
// for each appearance.
struct DynamicColor {
    std::uint32_t light = 0;
    std::uint32_t dark = 0;
    double lightAlpha = 1.0;
    double darkAlpha = 1.0;

    std::uint32_t rgb(Appearance appearance) const { return appearance == Appearance::dark ? dark : light; }
    double alpha(Appearance appearance) const { return appearance == Appearance::dark ? darkAlpha : lightAlpha; }
    QColor resolve(Appearance appearance) const;

    bool operator==(const DynamicColor&) const = default;
};

constexpr DynamicColor dynamicColor(std::uint32_t light, std::uint32_t dark, double lightAlpha = 1.0)
{
    return {light, dark, lightAlpha, lightAlpha};
}
constexpr DynamicColor dynamicColor(std::uint32_t light, std::uint32_t dark, double lightAlpha, double darkAlpha)
{
    return {light, dark, lightAlpha, darkAlpha};
}

// One byte of `value` at `shift` (16, 8 or 0) moved toward the same byte of
// `target` by `amount` (0 keeps it, 1 takes the target's), rounded half away
// from zero; the other bytes of `value` stay as they are.
std::uint32_t mixChannel(int shift, std::uint32_t value, std::uint32_t target, double amount);
// All three channels of `value` mixed toward `target`.
std::uint32_t mix(std::uint32_t value, std::uint32_t target, double amount);

// The colour a fraction `t` of the way from `from` to `to`, interpolated with
// premultiplied alpha so that fading from or to a clear colour does not pass
// through grey.
QColor blend(const QColor& from, const QColor& to, double t);

// `color` with its opacity multiplied by `factor`, kept between 0 and 1.
QColor withOpacity(QColor color, double factor);

} // namespace quarn
