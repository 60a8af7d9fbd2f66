#pragma once

// Where the picker panel goes: next to the pointer, kept inside the usable
// area of the screen under it, or in the middle of that area; in the middle
// too where the pointer's place is not known (under Xwayland while the
// pointer may be over a Wayland window). All in Qt's screen coordinates
// (top-left origin, y growing downwards); current() reads the real screens.

#include "app/Preferences.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

struct Platform;

struct PickerScreens {
    struct Screen {
        QRect frame;
        QRect available; // the frame without the desktop's panels and docks

        bool operator==(const Screen&) const = default;
    };

    std::vector<Screen> screens;
    std::optional<std::size_t> main;
    QPoint pointer;
    // Whether `pointer` is where the pointer is, rather than where it was
    // last seen.
    bool pointerKnown = true;

    // The application's screens, its primary one as the main screen, and
    // the pointer's place now.
    static PickerScreens current();
    // The same for a link from `source` (the app sourceApp() names), and
    // whether the platform's session knows where the pointer is now. Under
    // Xwayland it counts as known only for a link from the app whose window
    // is active with the pointer over it.
    static PickerScreens currentFor(const Platform& platform, const std::optional<std::string>& source);

    bool operator==(const PickerScreens&) const = default;
};

namespace PickerFrame {

// Used when there is no screen at all.
inline constexpr QRect noScreenArea{0, 0, 1440, 900};
// Room kept between the panel and the area's edges, and the panel's offset
// from the pointer.
inline constexpr int margin = 8;
inline constexpr int belowPointer = 12;

// The available area of the first screen whose frame holds the pointer
// (the right and bottom edges outside) when its place is known, else of the
// main screen, else noScreenArea.
QRect area(const PickerScreens& screens);

// The top-left corner of a panel of `size`. Next to the pointer its corner
// sits 8 right of and 12 below the pointer, kept 8 inside the area; a panel
// that does not fit keeps its right and top margins and runs off the left
// or bottom. Centred, or with the pointer's place not known, it stands in
// the middle of the area.
QPoint topLeft(QSize size, const PickerScreens& screens, PickerPlacement placement);

// Where a panel whose content is `content` high goes: placed as topLeft()
// says, and never taller than the area less its margins at the top and
// the bottom, so that it stays on its screen (the content then scrolls).
QRect frame(QSize content, const PickerScreens& screens, PickerPlacement placement);

} // namespace PickerFrame

} // namespace quarn
