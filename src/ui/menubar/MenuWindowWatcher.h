#pragma once

// What happens each time the tray window opens: the model tests again
// whether the program is the default browser, so that the status line and
// the problems are current; and a click on the icon with Alt held (while
// "optionClickPauses" is on) pauses routing until resumed, or resumes it,
// and leaves the window off the screen. The modifiers are those held at
// the moment of the click, asked of the keyboard rather than of an event.

#include "platform/Keyboard.h"
#include "ui/menubar/MenuBarContent.h"

#include <optional>

namespace quarn {

class AppModel;

namespace MenuWindowWatcher {

struct Opening {
    std::optional<PauseCommand> pause;
    bool staysOnScreen = true;

    bool operator==(const Opening&) const = default;
};

// What an opening with `held` does beyond testing the default browser.
Opening opening(bool optionClickPauses, ModifierFlags held, bool paused);

// Opens the window for the model: tests the default browser, then does
// what opening() says. Whether the window is to show.
bool menuOpened(AppModel& model, const MenuBarSettings& settings, ModifierFlags held);

} // namespace MenuWindowWatcher

} // namespace quarn
