#pragma once

// The look every window shares: the fixed palette (each colour with a light
// and a dark value), the appearance windows draw in now, the accent colour,
// the clock animations run on, and what tells whether a window can be seen
// at all. Views hold the one Theme of the program and redraw when it reports
// a change.

#include "platform/Clock.h"
#include "ui/theme/Accent.h"
#include "ui/theme/Color.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>

namespace quarn {

class AccentSource;
class WindowCover;

class Theme : public QObject {
    Q_OBJECT

public:
    // Every palette colour below is made this way.
    static constexpr DynamicColor dynamic(std::uint32_t light, std::uint32_t dark, double lightAlpha = 1.0)
    {
        return dynamicColor(light, dark, lightAlpha, lightAlpha);
    }
    static constexpr DynamicColor dynamic(std::uint32_t light, std::uint32_t dark, double lightAlpha, double darkAlpha)
    {
        return dynamicColor(light, dark, lightAlpha, darkAlpha);
    }

    static constexpr DynamicColor window = dynamicColor(0xF2F1EC, 0x151514);
    static constexpr DynamicColor page = dynamicColor(0xF8F7F4, 0x1C1C1B);
    static constexpr DynamicColor card = dynamicColor(0xFFFFFF, 0x262624);
    static constexpr DynamicColor cardHeader = dynamicColor(0xFBFAF8, 0x222220);
    static constexpr DynamicColor control = dynamicColor(0xFFFFFF, 0x3A3A37);
    static constexpr DynamicColor controlHover = dynamicColor(0xFBFAF7, 0x43433F);
    static constexpr DynamicColor ink = dynamicColor(0x0B0B0B, 0xF4F3EF);
    static constexpr DynamicColor keyText = dynamicColor(0x3D3C38, 0xD8D6CD);
    static constexpr DynamicColor label = dynamicColor(0x52514E, 0xC3C2B7);
    static constexpr DynamicColor secondary = dynamicColor(0x6B6A65, 0xA8A59D);
    static constexpr DynamicColor tertiary = dynamicColor(0x8A877F, 0x8F8C84);
    static constexpr DynamicColor faint = dynamicColor(0xA8A59D, 0x6B6A65);
    static constexpr DynamicColor selection = dynamicColor(0xE4E2DA, 0x2C2C2A);
    static constexpr DynamicColor well = dynamicColor(0xEFEEE9, 0x242422);
    static constexpr DynamicColor hover = dynamicColor(0xF4F3EF, 0x232321);
    static constexpr DynamicColor track = dynamicColor(0xD6D4CC, 0x46463F);
    static constexpr DynamicColor border = dynamicColor(0xCFCCC3, 0x55554F);
    static constexpr DynamicColor borderSoft = dynamicColor(0xD6D3CB, 0x3A3A37);
    static constexpr DynamicColor tileTop = dynamicColor(0xF4F3EF, 0x3C3C39);
    static constexpr DynamicColor backdrop = dynamicColor(0xE6E4DC, 0x121211);
    static constexpr DynamicColor divider = dynamicColor(0x000000, 0xFFFFFF, 0.07);
    static constexpr DynamicColor hairline = dynamicColor(0x000000, 0xFFFFFF, 0.1);
    static constexpr DynamicColor wash = dynamicColor(0x000000, 0xFFFFFF, 0.045, 0.06);
    static constexpr DynamicColor menuGlass = dynamicColor(0xFCFCFB, 0x2C2C2A, 0.96, 0.97);
    static constexpr DynamicColor green = dynamicColor(0x34A466, 0x45B874);
    static constexpr DynamicColor greenTint = dynamicColor(0x34A466, 0x45B874, 0.15, 0.2);
    static constexpr DynamicColor greenText = dynamicColor(0x23774A, 0x5FD18F);
    static constexpr DynamicColor amber = dynamicColor(0xD99A1E, 0xE5AC3A);
    static constexpr DynamicColor amberHalo = dynamicColor(0xD99A1E, 0xE5AC3A, 0.18, 0.22);
    static constexpr DynamicColor amberTint = dynamicColor(0xD99A1E, 0xE5AC3A, 0.14, 0.16);
    static constexpr DynamicColor amberWash = dynamicColor(0xD99A1E, 0xE5AC3A, 0.06, 0.07);
    static constexpr DynamicColor amberText = dynamicColor(0x7A520A, 0xF0C46A);

    // The same in both appearances.
    static constexpr DynamicColor danger = dynamicColor(0xD64A3A, 0xD64A3A);
    static constexpr DynamicColor white = dynamicColor(0xFFFFFF, 0xFFFFFF);
    static constexpr DynamicColor black = dynamicColor(0x000000, 0x000000);
    static constexpr DynamicColor clear = dynamicColor(0x000000, 0x000000, 0.0);

    // Dots of browser profiles, by the profile's position.
    static constexpr std::array<DynamicColor, 3> profileColors{
        dynamicColor(0x2A78D6, 0x4A90E2), dynamicColor(0x2F8A5F, 0x45B07C), dynamicColor(0x7A4CC2, 0x9A74E0)};

    static constexpr DynamicColor safari = dynamicColor(0x1F9BB5, 0x3FB3CC);
    static constexpr DynamicColor firefox = dynamicColor(0xD35400, 0xE8762D);
    static constexpr DynamicColor menuBarGlass = dynamicColor(0xFCFCFB, 0x242422, 0.8, 0.82);
    static constexpr std::array<DynamicColor, 6> illustrationColors{dynamicColor(0x1B2340, 0x1B2340),
        dynamicColor(0x2A1C3E, 0x2A1C3E), dynamicColor(0xC9D8F5, 0xC9D8F5), dynamicColor(0xE8D6F2, 0xE8D6F2),
        dynamicColor(0xE46AA6, 0xE46AA6), dynamicColor(0xEF9442, 0xEF9442)};

    // The source and the clock must outlive the theme.
    Theme(
        AccentSource& accent, const Clock& clock, Appearance appearance = Appearance::light, QObject* parent = nullptr);

    Appearance appearance() const { return m_appearance; }
    void setAppearance(Appearance appearance);

    QColor color(const DynamicColor& color) const { return color.resolve(m_appearance); }

    // Base, hover and pressed colours of the current accent. Kept for the
    // last stored text, so drawing asks for them freely.
    AccentColors accentColors() const;

    // The clock every animation of the views reads.
    const Clock& clock() const { return m_clock; }

    // Which windows lie wholly under others, where the window system tells;
    // none: every shown window can be seen. It must outlive the theme.
    WindowCover* windowCover() const { return m_windowCover; }
    void setWindowCover(WindowCover* cover) { m_windowCover = cover; }

signals:
    // The appearance or the accent changed: everything drawn with the theme
    // must be drawn again.
    void changed();

private:
    AccentSource& m_accent;
    const Clock& m_clock;
    Appearance m_appearance;
    WindowCover* m_windowCover = nullptr;
    mutable std::optional<QString> m_cachedText;
    mutable AccentColors m_cachedColors;
};

} // namespace quarn
