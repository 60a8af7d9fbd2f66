#include "ui/theme/Accent.h"

#include <charconv>
#include <cmath>

namespace quarn {

namespace {

constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t black = 0x000000;

} // namespace

Accent::Accent(std::string_view raw)
{
    if (raw.size() > 1 && raw.front() == '#') {
        const std::string_view digits = raw.substr(1);
        std::uint32_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (error == std::errc() && end == digits.data() + digits.size()) {
            kind = Kind::custom;
            name.clear();
            rgb = value;
            return;
        }
    }
    for (const AccentSwatch& swatch : accentSwatches) {
        if (swatch.name == raw) {
            name = std::string(swatch.name);
            return;
        }
    }
}

Accent Accent::named(std::string_view swatchName)
{
    return Accent(swatchName);
}

Accent Accent::custom(std::uint32_t value)
{
    Accent accent;
    accent.kind = Kind::custom;
    accent.name.clear();
    accent.rgb = value;
    return accent;
}

Accent::LightDark Accent::lightDark() const
{
    if (kind == Kind::custom) {
        const std::uint32_t light = rgb & 0xFFFFFF;
        return {light, mix(light, white, 0.15)};
    }
    for (const AccentSwatch& swatch : accentSwatches) {
        if (swatch.name == name)
            return {swatch.light, swatch.dark};
    }
    return {accentSwatches[0].light, accentSwatches[0].dark};
}

DynamicColor Accent::shade(double amount) const
{
    const LightDark values = lightDark();
    const double magnitude = std::abs(amount);
    return {mix(values.light, amount < 0 ? black : white, magnitude), mix(values.dark, white, magnitude)};
}

AccentColors Accent::colors() const
{
    const LightDark values = lightDark();
    return {DynamicColor{values.light, values.dark}, shade(-0.08), shade(-0.16)};
}

} // namespace quarn
