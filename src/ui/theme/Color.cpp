#include "ui/theme/Color.h"

#include <algorithm>
#include <cmath>

namespace quarn {

QColor DynamicColor::resolve(Appearance appearance) const
{
    const std::uint32_t value = rgb(appearance);
    QColor color = QColor::fromRgb((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
    color.setAlphaF(static_cast<float>(alpha(appearance)));
    return color;
}

std::uint32_t mixChannel(int shift, std::uint32_t value, std::uint32_t target, double amount)
{
    const double a = static_cast<double>((value >> shift) & 0xFF);
    const double b = static_cast<double>((target >> shift) & 0xFF);
    // std::round rounds halves away from zero.
    const double mixed = std::clamp(std::round((1.0 - amount) * a + amount * b), 0.0, 255.0);
    const std::uint32_t mask = 0xFFu << shift;
    return (value & ~mask) | (static_cast<std::uint32_t>(mixed) << shift);
}

std::uint32_t mix(std::uint32_t value, std::uint32_t target, double amount)
{
    std::uint32_t result = value & 0xFFFFFF;
    for (int shift : {16, 8, 0})
        result = mixChannel(shift, result, target, amount);
    return result;
}

QColor blend(const QColor& from, const QColor& to, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    const double a0 = from.alphaF();
    const double a1 = to.alphaF();
    const double alpha = a0 + (a1 - a0) * t;
    if (alpha <= 0.0)
        return QColor(0, 0, 0, 0);
    auto channel = [&](double c0, double c1) {
        const double premultiplied = c0 * a0 + (c1 * a1 - c0 * a0) * t;
        return std::clamp(premultiplied / alpha, 0.0, 1.0);
    };
    QColor result;
    result.setRgbF(static_cast<float>(channel(from.redF(), to.redF())),
        static_cast<float>(channel(from.greenF(), to.greenF())), static_cast<float>(channel(from.blueF(), to.blueF())),
        static_cast<float>(alpha));
    return result;
}

QColor withOpacity(QColor color, double factor)
{
    color.setAlphaF(float(std::clamp(color.alphaF() * factor, 0.0, 1.0)));
    return color;
}

} // namespace quarn
