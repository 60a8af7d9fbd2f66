/*
 * Tests Accent, which turns stored text into a named or custom colour with a light and a dark
 * value. It also tests mixChannel's rounding, the base, hover and pressed shades derived from an
 * accent, and DefaultsAccentSource following the "accent" key. Every expectation is a worked hex
 * value, so a change in rounding or in the table shows up as a changed number.
 */
#include "ui/theme/Accent.h"

#include "support/FakeDefaults.h"
#include "ui/theme/DefaultsAccentSource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace quarn {
namespace {

struct ParseCase {
    std::string raw;
    Accent::Kind kind;
    std::string name;
    std::uint32_t drawnLight; // the light value, as drawn
};

TEST(AccentTest, ParsesStoredText)
{
    // Names match exactly and case-sensitively. "#" followed by hex digits is read as a number.
    // Anything else, including a name with a leading space or invalid or overflowing hex, falls
    // back to Blue.
    const ParseCase cases[] = {
        {"Blue", Accent::Kind::named, "Blue", 0x2A78D6},
        {"Teal", Accent::Kind::named, "Teal", 0x1F8FA5},
        {"Graphite", Accent::Kind::named, "Graphite", 0x5F5E5A},
        {"", Accent::Kind::named, "Blue", 0x2A78D6},
        {"#", Accent::Kind::named, "Blue", 0x2A78D6},
        {"#zz9900", Accent::Kind::named, "Blue", 0x2A78D6},
        {"#12 34", Accent::Kind::named, "Blue", 0x2A78D6},
        {"blue", Accent::Kind::named, "Blue", 0x2A78D6},
        {"TEAL", Accent::Kind::named, "Blue", 0x2A78D6},
        {" Teal", Accent::Kind::named, "Blue", 0x2A78D6},
        {"#C0FFEE", Accent::Kind::custom, "", 0xC0FFEE},
        {"#c0ffee", Accent::Kind::custom, "", 0xC0FFEE},
        // No three-digit shorthand: FFF is the number 0x000FFF.
        {"#FFF", Accent::Kind::custom, "", 0x000FFF},
        // Eight digits fit in 32 bits; only the low 24 are drawn.
        {"#FF2A78D6", Accent::Kind::custom, "", 0x2A78D6},
        // Nine digits overflow 32 bits.
        {"#1FF2A78D6", Accent::Kind::named, "Blue", 0x2A78D6},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.raw);
        const Accent accent(c.raw);
        EXPECT_EQ(accent.kind, c.kind);
        // A custom accent has no name to compare.
        if (c.kind == Accent::Kind::named) {
            EXPECT_EQ(accent.name, c.name);
        }
        EXPECT_EQ(accent.lightDark().light, c.drawnLight);
    }
}

TEST(AccentTest, CustomDarkValueIsFifteenPercentTowardWhite)
{
    // Custom dark is each channel moved 15% toward 255 and rounded: 0x2A = 42 + 213×0.15 = 73.95 →
    // 74 = 0x4A, and black's 255×0.15 = 38.25 → 0x26. Pink is named, so its dark value comes from
    // its table row; the 15% rule would give 0xD9 for its red channel, not 0xE4.
    EXPECT_EQ(Accent::custom(0x2A78D6).lightDark(), (Accent::LightDark{0x2A78D6, 0x4A8CDC}));
    EXPECT_EQ(Accent::custom(0x000000).lightDark(), (Accent::LightDark{0x000000, 0x262626}));
    EXPECT_EQ(Accent("Pink").lightDark(), (Accent::LightDark{0xD2468C, 0xE46AA6}));
}

TEST(AccentTest, EveryTableRowParsesToItself)
{
    // Each table row's name must parse back to a named accent carrying that row's exact light and
    // dark values.
    for (const AccentSwatch& swatch : accentSwatches) {
        const Accent accent(swatch.name);
        EXPECT_EQ(accent.kind, Accent::Kind::named);
        EXPECT_EQ(accent.lightDark(), (Accent::LightDark{swatch.light, swatch.dark}));
    }
}

struct MixCase {
    int shift;
    std::uint32_t value;
    std::uint32_t target;
    double amount;
    std::uint32_t expected;
};

TEST(AccentTest, MixesOneChannelRoundingHalvesAway)
{
    // Only the channel at shift changes and the other two pass through. Amount 0.0 leaves the
    // channel unchanged, and 1.0 takes the target's channel outright.
    const MixCase cases[] = {
        {16, 0x2A78D6, 0x000000, 0.08, 0x2778D6}, // 42 × 0.92 = 38.64 -> 39
        {8, 0x2A78D6, 0x000000, 0.08, 0x2A6ED6}, // 120 × 0.92 = 110.4 -> 110
        {0, 0x2A78D6, 0x000000, 0.08, 0x2A78C5}, // 214 × 0.92 = 196.88 -> 197
        {16, 0x010000, 0x000000, 0.5, 0x010000}, // 0.5 -> 1
        {0, 0x000003, 0x000000, 0.5, 0x000002}, // 1.5 -> 2
        {8, 0x123456, 0xFFFFFF, 0.0, 0x123456},
        {8, 0x123456, 0xFFFFFF, 1.0, 0x12FF56},
    };
    for (const MixCase& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(mixChannel(c.shift, c.value, c.target, c.amount), c.expected);
    }
}

struct ShadeCase {
    std::string accent;
    DynamicColor base;
    DynamicColor hover;
    DynamicColor pressed;
};

TEST(AccentTest, ShadesMatchWorkedValues)
{
    // Hover is 8% and pressed 16% away from base: the light value moves toward black and the dark
    // value toward white. For Blue, 0x2A×0.84 = 35.28 → 0x23 for pressed light, and 0x39 +
    // 198×0.08 = 72.84 → 0x49 for hover dark.
    const ShadeCase cases[] = {
        {"Blue", {0x2A78D6, 0x3987E5}, {0x276EC5, 0x4991E7}, {0x2365B4, 0x599AE9}},
        {"Graphite", {0x5F5E5A, 0x9A988F}, {0x575653, 0xA2A098}, {0x504F4C, 0xAAA8A1}},
    };
    for (const ShadeCase& c : cases) {
        SCOPED_TRACE(c.accent);
        const AccentColors colors = Accent(c.accent).colors();
        EXPECT_EQ(colors.base, c.base);
        EXPECT_EQ(colors.hover, c.hover);
        EXPECT_EQ(colors.pressed, c.pressed);
    }
}

TEST(AccentTest, PositiveShadeLightensInBothAppearances)
{
    // A positive shade mixes both values toward white by that amount.
    const DynamicColor lighter = Accent("Blue").shade(0.5);
    EXPECT_EQ(lighter.light, mix(0x2A78D6, 0xFFFFFF, 0.5));
    EXPECT_EQ(lighter.dark, mix(0x3987E5, 0xFFFFFF, 0.5));
    // The dark value goes toward white whatever the sign.
    EXPECT_EQ(Accent("Blue").shade(-0.5).dark, lighter.dark);
}

} // namespace
} // namespace quarn

namespace quarn {
namespace {

TEST(DefaultsAccentSourceTest, ReadsAndFollowsTheAccentDefault)
{
    test::FakeDefaults defaults;
    DefaultsAccentSource source(defaults);
    // Before any "accent" is stored, the source reports a null QString.
    EXPECT_EQ(source.accentText(), QString());
    int changes = 0;
    QObject::connect(&source, &AccentSource::accentChanged, [&] { ++changes; });
    defaults.set("accent", DefaultsValue(std::string("Teal")));
    // A change to another key must not emit accentChanged, so the count stays at the one "accent"
    // change.
    defaults.set("other", DefaultsValue(std::string("x")));
    EXPECT_EQ(source.accentText(), QStringLiteral("Teal"));
    EXPECT_EQ(changes, 1);
}

} // namespace
} // namespace quarn
