/*
 * Turns the style tables into looks that can be drawn and blended. ChromeLook::of resolves one
 * state's ButtonChrome for an appearance, and ChromeLook::blend or quarn::blend mixes neighbouring
 * states by the animated hover, press or on amounts, each running from 0 to 1. A button blends
 * hover within its released and held states first, then press between those two. A switch blends
 * hover within its off and on colours, then the on amount.
 */
#include "ui/theme/ControlStyles.h"

#include "ui/theme/Theme.h"

#include <QRectF>

namespace quarn {

namespace {

// Straight-line mix with no clamp: mixed(6, 10, 0.25) gives 7.
double mixed(double from, double to, double t)
{
    return from + (to - from) * t;
}

} // namespace

ChromeLook ChromeLook::of(const ButtonChrome& chrome, Appearance appearance)
{
    ChromeLook look;
    look.fill = chrome.fill.resolve(appearance);
    // With no edge, the clear colour stands in so that it blends like any other colour; with no
    // shadow, opacity and radius stay 0.
    look.edge = chrome.edge ? chrome.edge->resolve(appearance) : Theme::clear.resolve(appearance);
    if (chrome.shadow) {
        look.shadowOpacity = chrome.shadow->opacity;
        look.shadowRadius = chrome.shadow->radius;
    }
    return look;
}

ChromeLook ChromeLook::blend(const ChromeLook& from, const ChromeLook& to, double t)
{
    // At either end the state comes back unchanged, so a settled look compares equal to its
    // state's own look.
    if (t <= 0.0)
        return from;
    if (t >= 1.0)
        return to;
    ChromeLook look;
    look.fill = quarn::blend(from.fill, to.fill, t);
    look.edge = quarn::blend(from.edge, to.edge, t);
    look.shadowOpacity = mixed(from.shadowOpacity, to.shadowOpacity, t);
    // A shadow that fades in keeps the radius it arrives with.
    if (from.shadowOpacity <= 0.0)
        look.shadowRadius = to.shadowRadius;
    else if (to.shadowOpacity <= 0.0)
        look.shadowRadius = from.shadowRadius;
    else
        look.shadowRadius = mixed(from.shadowRadius, to.shadowRadius, t);
    return look;
}

DynamicColor QNButtonStyle::textColor(bool hover) const
{
    switch (kind) {
    case Kind::normal:
        return Theme::ink;
    case Kind::primary:
        return Theme::white;
    case Kind::ghost:
        return hover ? Theme::ink : Theme::label;
    case Kind::danger:
        return Theme::danger;
    }
    return Theme::ink;
}

ButtonChrome QNButtonStyle::chrome(bool pressed, bool hover, bool enabled, const AccentColors& accent) const
{
    // Hover on a disabled button counts as none, so its chrome stays at rest.
    const bool hovered = hover && enabled;
    switch (kind) {
    case Kind::normal:
    case Kind::danger:
        return {pressed   ? Theme::well
                : hovered ? Theme::controlHover
                          : Theme::control,
            hovered ? Theme::faint : Theme::border, hovered ? Shadow{0.08, 1.5} : Shadow{0.05, 0.5}};
    case Kind::primary:
        return {pressed ? accent.pressed : hovered ? accent.hover : accent.base, std::nullopt, Shadow{0.12, 1.0}};
    case Kind::ghost:
        return {pressed ? Theme::hairline : hovered ? Theme::wash : Theme::clear, std::nullopt, std::nullopt};
    }
    return {};
}

QNButtonStyle::Look QNButtonStyle::look(
    double hover, double press, bool enabled, const AccentColors& accent, Appearance appearance) const
{
    // A disabled button blends no hover into its chrome, while its text below still blends by the
    // raw hover amount.
    const double chromeHover = enabled ? hover : 0.0;
    auto at = [&](bool pressed, bool hovered) {
        return ChromeLook::of(chrome(pressed, hovered, enabled, accent), appearance);
    };
    // With hover 0.5 and press 0, the result is the chrome halfway between resting and hovered.
    const ChromeLook released = ChromeLook::blend(at(false, false), at(false, true), chromeHover);
    const ChromeLook held = ChromeLook::blend(at(true, false), at(true, true), chromeHover);

    Look look;
    look.chrome = ChromeLook::blend(released, held, press);
    look.text = quarn::blend(textColor(false).resolve(appearance), textColor(true).resolve(appearance), hover);
    // Press 0.5 gives a scale of 0.985.
    look.scale = mixed(scale(false), scale(true), press);
    look.opacity = opacity(enabled);
    return look;
}

DynamicColor QNSwitchStyle::trackColor(bool on, bool hover, const AccentColors& accent)
{
    if (on)
        return hover ? accent.hover : accent.base;
    return hover ? Theme::faint : Theme::track;
}

QNSwitchStyle::Look QNSwitchStyle::look(
    double on, double hover, bool enabled, const AccentColors& accent, Appearance appearance)
{
    auto track = [&](bool isOn, bool hovered) { return trackColor(isOn, hovered, accent).resolve(appearance); };
    // Hover is blended within each of the off and on colours, then the on amount chooses between
    // the two results.
    const QColor off = quarn::blend(track(false, false), track(false, true), hover);
    const QColor onColor = quarn::blend(track(true, false), track(true, true), hover);

    Look look;
    look.track = quarn::blend(off, onColor, on);
    // At hover 1 the knob is 15 across with an inset of 1.5, so it grows by 0.5 on each side.
    look.knobDiameter = mixed(knobDiameter(false), knobDiameter(true), hover);
    look.knobInset = mixed(knobInset(false), knobInset(true), hover);
    look.knobPosition = on;
    look.opacity = opacity(enabled);
    return look;
}

QRectF QNSwitchStyle::knobRect(const Look& look)
{
    // At rest the knob runs from x 2 to x 30 − 2 − 14 = 14, and y is (18 − 14) / 2 = 2; a
    // knobPosition of 0.5 puts x at 8.
    const double leading = look.knobInset;
    const double trailing = trackWidth - look.knobInset - look.knobDiameter;
    const double x = mixed(leading, trailing, look.knobPosition);
    const double y = (trackHeight - look.knobDiameter) / 2.0;
    return QRectF(x, y, look.knobDiameter, look.knobDiameter);
}

DynamicColor QNCheckStyle::fill(bool on, const AccentColors& accent)
{
    return on ? accent.base : Theme::card;
}

DynamicColor QNCheckStyle::edge(bool on, const AccentColors& accent)
{
    return on ? accent.base : Theme::border;
}

ButtonChrome QNPopupStyle::chrome(bool hover)
{
    return {hover ? Theme::controlHover : Theme::control, hover ? Theme::faint : Theme::border, Shadow{0.05, 0.5}};
}

ChromeLook QNPopupStyle::look(double hover, Appearance appearance)
{
    // Only hover moves a closed popup's chrome.
    return ChromeLook::blend(
        ChromeLook::of(chrome(false), appearance), ChromeLook::of(chrome(true), appearance), hover);
}

} // namespace quarn
