#pragma once

// The settings window's width class as the Rules page reads it. The page
// takes it from whoever places it (the settings window, a test); until the
// settings window hands its own down, this is the page's copy of it.

namespace quarn {

struct StandInWindowLayout {
    static constexpr double wideFrom = 1100.0;
    static constexpr double narrowBelow = 800.0;

    // The window's content is 1100 wide or more.
    bool wide = true;
    // It is below 800.
    bool narrow = false;

    static StandInWindowLayout forWidth(double width) { return {width >= wideFrom, width < narrowBelow}; }

    bool operator==(const StandInWindowLayout&) const = default;
};

} // namespace quarn
