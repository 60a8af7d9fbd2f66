#pragma once

// What the settings sidebar shows, apart from its widgets: each page's
// symbol and title, the marker at the end of its row (a problem's dot or a
// count), the status pill at its foot and the breathing of the pill's dot.

#include "app/Problems.h"
#include "app/SettingsPage.h"
#include "ui/theme/Color.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace quarn {

// "shuffle", "globe", "cursorarrow", "menubar.rectangle", "slider.horizontal.3".
std::string_view sidebarSymbol(SettingsPage page);
// "Rules", "Browsers", "Picker", "Tray", "General".
std::string_view sidebarTitle(SettingsPage page);

// The end of a sidebar row: an amber dot while a problem that page fixes is
// held, else the number of rules (Rules) or browsers (Browsers), else
// nothing. A count of zero shows as 0.
struct SidebarMarker {
    enum class Kind { none, problem, count };

    Kind kind = Kind::none;
    std::size_t count = 0;

    static SidebarMarker of(
        SettingsPage page, const std::vector<Problem>& problems, std::size_t rules, std::size_t browsers);

    bool operator==(const SidebarMarker&) const = default;
};

// Whether links are being routed: the first that holds of paused, the
// default browser, and neither.
struct StatusPill {
    DynamicColor dot;
    DynamicColor halo;
    std::string_view label;

    static StatusPill of(bool paused, bool isDefault);

    bool operator==(const StatusPill&) const = default;
};

// The halo of the status dot, `seconds` after it began to breathe: it grows
// from 0.85 to 1.35 of its size while fading from full to a quarter, over
// 1.6 s eased in and out, then comes back the same way, again and again. A
// few breaths after the last change it rests where a breath starts, until
// the next change.
struct Breath {
    static constexpr double period = 1.6;
    // Out and back.
    static constexpr double breath = 2.0 * period;
    // Breaths after a change: enough to be seen, then the window, open for
    // hours with nothing changing, is left alone.
    static constexpr int breathsAfterChange = 3;
    // Drawn in this many equal changes each way. The halo is faint and
    // moves slowly: a step grows it by about a pixel and fades it by a
    // quarter, which the eye still takes for a breath, while the window,
    // open for hours with nothing else moving, wakes under twice a second
    // for it. Every frame costs the same, however small: a wake-up, a
    // picture sent and the window system's answer.
    static constexpr int steps = 3;

    double scale = 0.85;
    double opacity = 1.0;

    static Breath at(double seconds);
    // Seconds from `seconds` until the halo has moved on by a step.
    static double untilStep(double seconds);
    // Seconds from the start until it rests, when the last change came
    // `changed` seconds after the start: the end of the first breath that
    // ends breathsAfterChange breaths or more after it.
    static double restsAt(double changed);
};

} // namespace quarn
