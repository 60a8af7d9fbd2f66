#pragma once

// What the themed button, switch, check box and pop-up menu look like in
// each state: sizes, the fill, edge and shadow table, text colours, opacity
// and scale. Plain values, so the widgets (QNButton, QNSwitch, QNCheck,
// QNPopup) only draw them.

#include "ui/theme/Accent.h"
#include "ui/theme/Color.h"

#include <QColor>
#include <QFont>

#include <optional>

namespace quarn {

// A black shadow below a shape.
struct Shadow {
    double opacity = 0.0;
    double radius = 0.0;
    double x = 0.0;
    double y = 1.0;
    bool operator==(const Shadow&) const = default;
};

// The background of a button in one state.
struct ButtonChrome {
    DynamicColor fill;
    // Stroked 0.5 wide, centred on the outline.
    std::optional<DynamicColor> edge;
    std::optional<Shadow> shadow;
    bool operator==(const ButtonChrome&) const = default;
};

// A chrome resolved for one appearance, in a form that blends between
// states: a missing edge or shadow is a clear one.
struct ChromeLook {
    QColor fill;
    QColor edge;
    double shadowOpacity = 0.0;
    double shadowRadius = 0.0;

    static ChromeLook of(const ButtonChrome& chrome, Appearance appearance);
    static ChromeLook blend(const ChromeLook& from, const ChromeLook& to, double t);
    bool operator==(const ChromeLook&) const = default;
};

struct QNButtonStyle {
    enum class Kind { normal, primary, ghost, danger };

    // What is drawn at one moment; hover and press run from 0 to 1 while
    // their changes animate.
    struct Look {
        ChromeLook chrome;
        QColor text;
        double scale = 1.0;
        double opacity = 1.0;
        bool operator==(const Look&) const = default;
    };

    Kind kind = Kind::normal;
    bool large = false;
    // Asks for a corner that follows the enclosing container's rounding;
    // this desktop has no such shape, so the plain rounded rectangle stands.
    bool corner = false;

    double fontSize() const { return large ? 13.0 : 12.0; }
    static constexpr QFont::Weight fontWeight = QFont::Medium;
    double horizontalPadding() const { return large ? 12.0 : 10.0; }
    double height() const { return large ? 28.0 : 24.0; }
    double cornerRadius() const { return large ? 7.0 : 6.0; }

    // Ghost text follows the pointer even on a disabled button.
    DynamicColor textColor(bool hover) const;
    // Pressed beats hover; a disabled button shows no hover.
    ButtonChrome chrome(bool pressed, bool hover, bool enabled, const AccentColors& accent) const;
    static double opacity(bool enabled) { return enabled ? 1.0 : 0.45; }
    static double scale(bool pressed) { return pressed ? 0.97 : 1.0; }

    Look look(double hover, double press, bool enabled, const AccentColors& accent, Appearance appearance) const;

    bool operator==(const QNButtonStyle&) const = default;
};

struct QNSwitchStyle {
    struct Look {
        QColor track;
        double knobDiameter = 14.0;
        double knobInset = 2.0;
        // 0 at the leading end of the track (off), 1 at the trailing end (on).
        double knobPosition = 0.0;
        double opacity = 1.0;
        bool operator==(const Look&) const = default;
    };

    static constexpr double trackWidth = 30.0;
    static constexpr double trackHeight = 18.0;
    static constexpr double spacing = 10.0;
    static constexpr Shadow knobShadow{0.22, 1.0, 0.0, 1.0};

    static double knobDiameter(bool hover) { return hover ? 15.0 : 14.0; }
    static double knobInset(bool hover) { return hover ? 1.5 : 2.0; }
    static DynamicColor trackColor(bool on, bool hover, const AccentColors& accent);
    static double opacity(bool enabled) { return enabled ? 1.0 : 0.45; }
    // `hover` is only ever raised on an enabled switch.
    static Look look(double on, double hover, bool enabled, const AccentColors& accent, Appearance appearance);
    // Knob rectangle at `look`, in track coordinates.
    static QRectF knobRect(const Look& look);
};

struct QNCheckStyle {
    static constexpr double boxSide = 16.0;
    static constexpr double cornerRadius = 4.0;
    static constexpr double borderWidth = 1.0;
    static constexpr double spacing = 10.0;
    static constexpr double checkmarkSize = 9.0;
    static constexpr QFont::Weight checkmarkWeight = QFont::ExtraBold;

    // The box: filled and stroked inside its outline.
    static DynamicColor fill(bool on, const AccentColors& accent);
    static DynamicColor edge(bool on, const AccentColors& accent);
};

// The closed pop-up menu. A `field` popup fills its row and cuts its label
// short; otherwise it hugs its label, at least `width` wide when given.
struct QNPopupStyle {
    std::optional<double> width;
    bool field = false;
    bool large = false;

    bool big() const { return field || large; }
    double fontSize() const { return big() ? 13.0 : 12.0; }
    double height() const { return big() ? 28.0 : 24.0; }
    double cornerRadius() const { return big() ? 7.0 : 6.0; }
    double leading() const { return field ? 10.0 : 9.0; }
    double trailing() const { return field ? 8.0 : 6.0; }
    // Between the label and the chevron lies a spacer, with this on either
    // side of it.
    static constexpr double spacing = 8.0;
    static constexpr double chevronSize = 9.0;
    static constexpr QFont::Weight chevronWeight = QFont::Bold;

    // The edge is stroked 0.5 wide inside the outline.
    static ButtonChrome chrome(bool hover);
    static ChromeLook look(double hover, Appearance appearance);

    bool operator==(const QNPopupStyle&) const = default;
};

} // namespace quarn
