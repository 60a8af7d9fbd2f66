/*
 * Checks the style values that controls draw from, with no widgets: button sizes, button chrome
 * for each kind and state, text colour, opacity and press scale, and the blended look between
 * states. Switch track and knob and checkbox colours are checked the same way. Every case uses one
 * accent's colours, so the primary and "on" colours can be compared to its base, hover and pressed
 * shades. Looks are resolved for a given appearance, while chrome and colours stay dynamic until
 * then.
 */
#include "ui/theme/ControlStyles.h"
#include "ui/theme/Theme.h"

#include <QRectF>

#include <gtest/gtest.h>

namespace quarn {
namespace {

using Kind = QNButtonStyle::Kind;

// Shared by every test; the primary chrome, the switch track and the checkbox take their colours
// from it.
const AccentColors accent = Accent("Blue").colors();

TEST(ControlStylesTest, ButtonSizes)
{
    // The second argument picks the large size: 24 high, 10 padding, 12 font, 6 corner against 28,
    // 12, 13 and 7.
    const QNButtonStyle regular{Kind::normal, false};
    const QNButtonStyle large{Kind::ghost, true};
    EXPECT_EQ(regular.height(), 24.0);
    EXPECT_EQ(regular.horizontalPadding(), 10.0);
    EXPECT_EQ(regular.fontSize(), 12.0);
    EXPECT_EQ(regular.cornerRadius(), 6.0);
    EXPECT_EQ(large.height(), 28.0);
    EXPECT_EQ(large.horizontalPadding(), 12.0);
    EXPECT_EQ(large.fontSize(), 13.0);
    EXPECT_EQ(large.cornerRadius(), 7.0);
    // The container-following corner does not exist here: same shape.
    EXPECT_EQ((QNButtonStyle{Kind::normal, true, true}.cornerRadius()), large.cornerRadius());
}

// One table row: a label for the failure trace, the button's state, and the chrome expected for
// it.
struct ChromeCase {
    const char* what;
    Kind kind;
    bool pressed;
    bool hover;
    bool enabled;
    // Fill, edge and shadow, in that order; an empty edge or shadow means none is drawn.
    ButtonChrome expected;
};

TEST(ControlStylesTest, ChromeByKindAndState)
{
    // Resting, hover-lifted and primary shadows; the first value is the opacity that the blended
    // look moves between.
    const Shadow plain{0.05, 0.5};
    const Shadow lifted{0.08, 1.5};
    const Shadow primary{0.12, 1.0};
    // Each disabled case expects the resting chrome, so hover counts only while enabled; primary
    // never has an edge, and ghost has neither edge nor shadow.
    const ChromeCase cases[] = {
        {"normal", Kind::normal, false, false, true, {Theme::control, Theme::border, plain}},
        {"normal hovered", Kind::normal, false, true, true, {Theme::controlHover, Theme::faint, lifted}},
        {"normal pressed", Kind::normal, true, false, true, {Theme::well, Theme::border, plain}},
        // Pressed beats hover for the fill; edge and shadow follow hover alone.
        {"normal pressed hovered", Kind::normal, true, true, true, {Theme::well, Theme::faint, lifted}},
        // A disabled button shows no hover.
        {"normal disabled hovered", Kind::normal, false, true, false, {Theme::control, Theme::border, plain}},
        {"danger hovered", Kind::danger, false, true, true, {Theme::controlHover, Theme::faint, lifted}},
        {"primary", Kind::primary, false, false, true, {accent.base, std::nullopt, primary}},
        {"primary hovered", Kind::primary, false, true, true, {accent.hover, std::nullopt, primary}},
        {"primary pressed hovered", Kind::primary, true, true, true, {accent.pressed, std::nullopt, primary}},
        {"primary disabled hovered", Kind::primary, false, true, false, {accent.base, std::nullopt, primary}},
        {"ghost", Kind::ghost, false, false, true, {Theme::clear, std::nullopt, std::nullopt}},
        {"ghost hovered", Kind::ghost, false, true, true, {Theme::wash, std::nullopt, std::nullopt}},
        {"ghost pressed hovered", Kind::ghost, true, true, true, {Theme::hairline, std::nullopt, std::nullopt}},
        {"ghost disabled hovered", Kind::ghost, false, true, false, {Theme::clear, std::nullopt, std::nullopt}},
    };
    for (const ChromeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the kind is given, so the default size applies; size plays no part in the chrome.
        EXPECT_EQ((QNButtonStyle{c.kind}.chrome(c.pressed, c.hover, c.enabled, accent)), c.expected);
    }
}

// Disabled buttons draw at 0.45 opacity, and a pressed one is scaled to 0.97.
TEST(ControlStylesTest, ButtonTextOpacityAndScale)
{
    EXPECT_EQ(QNButtonStyle{Kind::normal}.textColor(true), Theme::ink);
    EXPECT_EQ(QNButtonStyle{Kind::primary}.textColor(false), Theme::white);
    EXPECT_EQ(QNButtonStyle{Kind::danger}.textColor(true), Theme::danger);
    EXPECT_EQ(QNButtonStyle{Kind::ghost}.textColor(false), Theme::label);
    EXPECT_EQ(QNButtonStyle{Kind::ghost}.textColor(true), Theme::ink);
    EXPECT_EQ(QNButtonStyle::opacity(false), 0.45);
    EXPECT_EQ(QNButtonStyle::opacity(true), 1.0);
    EXPECT_EQ(QNButtonStyle::scale(true), 0.97);
}

// look takes hover and press progress from 0 to 1; at the ends it must match the chrome of the
// plain states, resolved for the same appearance.
TEST(ControlStylesTest, LookAtRestAndInBetween)
{
    const QNButtonStyle style{Kind::normal};
    const auto chromeOf = [&](bool pressed, bool hover, bool enabled) {
        return ChromeLook::of(style.chrome(pressed, hover, enabled, accent), Appearance::dark);
    };
    EXPECT_EQ(style.look(0, 0, true, accent, Appearance::dark).chrome, chromeOf(false, false, true));
    EXPECT_EQ(style.look(1, 0, true, accent, Appearance::dark).chrome, chromeOf(false, true, true));
    EXPECT_EQ(style.look(1, 1, true, accent, Appearance::dark).chrome, chromeOf(true, true, true));

    // Full hover on a disabled button still gives the resting chrome, at the disabled opacity.
    const QNButtonStyle::Look disabled = style.look(1, 0, false, accent, Appearance::dark);
    EXPECT_EQ(disabled.chrome, chromeOf(false, false, false));
    EXPECT_EQ(disabled.opacity, 0.45);

    // Halfway states land between the ends: the shadow between 0.05 and 0.08, and the scale
    // between 1 and 0.97 at 0.985.
    const QNButtonStyle::Look halfway = style.look(0.5, 0, true, accent, Appearance::light);
    EXPECT_GT(halfway.chrome.shadowOpacity, 0.05);
    EXPECT_LT(halfway.chrome.shadowOpacity, 0.08);
    EXPECT_NEAR(style.look(0, 0.5, true, accent, Appearance::light).scale, 0.985, 1e-9);

    // The ghost text follows the pointer even when disabled.
    EXPECT_EQ(QNButtonStyle{Kind::ghost}.look(1, 0, false, accent, Appearance::light).text,
        Theme::ink.resolve(Appearance::light));
}

// Switch state and the track colour expected for it.
struct TrackCase {
    bool on;
    bool hover;
    DynamicColor expected;
};

TEST(ControlStylesTest, SwitchTrackAndKnob)
{
    const TrackCase cases[] = {
        {false, false, Theme::track},
        {false, true, Theme::faint},
        {true, false, accent.base},
        {true, true, accent.hover},
    };
    for (const TrackCase& c : cases)
        EXPECT_EQ(QNSwitchStyle::trackColor(c.on, c.hover, accent), c.expected);

    // Off, the 14 knob sits 2 in from the corner, its centre at (9, 9); on and hovered it grows to
    // 15, its centre moved to (21, 9).
    const QNSwitchStyle::Look off = QNSwitchStyle::look(0, 0, true, accent, Appearance::light);
    EXPECT_EQ(QNSwitchStyle::knobRect(off), QRectF(2, 2, 14, 14));
    const QNSwitchStyle::Look onHovered = QNSwitchStyle::look(1, 1, true, accent, Appearance::light);
    EXPECT_EQ(QNSwitchStyle::knobRect(onHovered), QRectF(13.5, 1.5, 15, 15));
    EXPECT_EQ(onHovered.track, accent.hover.resolve(Appearance::light));
    // A disabled switch fades to 0.45, as a disabled button does.
    EXPECT_EQ(QNSwitchStyle::look(1, 0, false, accent, Appearance::light).opacity, 0.45);
}

// Checked, fill and edge are both the accent base; unchecked, the card fill with the usual border.
TEST(ControlStylesTest, CheckBoxColours)
{
    EXPECT_EQ(QNCheckStyle::fill(true, accent), accent.base);
    EXPECT_EQ(QNCheckStyle::edge(true, accent), accent.base);
    EXPECT_EQ(QNCheckStyle::fill(false, accent), Theme::card);
    EXPECT_EQ(QNCheckStyle::edge(false, accent), Theme::border);
}

} // namespace
} // namespace quarn
