#pragma once

// The program the build made, as end-to-end tests start and drive it on a
// throwaway machine: where its launcher is, the environment it starts in,
// and bounded waits of real time for what it does on its own.

#include "support/HangBound.h"
#include "support/ThrowawayMachine.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace quarn::test {

// The bundle's executable, the one the desktop starts with links.
inline const std::string builtLauncher = QUARN_TEST_BUILD_DIR "/Quarn.app/Contents/MacOS/Quarn";
// Its arguments for a start as at login, which shows no window of its own.
inline const std::vector<std::string> atLogin{"--at-login"};

// No desktop session for the program the test starts: no session bus (so
// no notifications, portals or StatusNotifier host) and no Wayland. It
// shows its windows on the X display `display`, or offscreen where there
// is none.
void withoutDesktopSession(ThrowawayMachine& machine, const std::optional<std::string>& display);

// Writes the program's user defaults as the built copy finds them when it
// runs from the build folder: the offer to move it into Applications was
// answered with Not Now, and, when `onboarded`, the onboarding was finished.
void writeBuiltCopySettings(const ThrowawayMachine& machine, bool onboarded);

// An app on `machine` that opens links as the desktop does: by starting
// the built program with them. Returns its executable.
std::filesystem::path makeLinkSender(const ThrowawayMachine& machine, const std::string& name = "Chat",
    const std::string& identifier = "com.example.chat");

// Writes the program's rules.json, making its folder, as the user would.
void writeProgramRules(const ThrowawayMachine& machine, const std::string& text);

// The folder the program keeps its journal, counts and waiting links in.
std::filesystem::path programStateFolder(const ThrowawayMachine& machine);

// Google Chrome's profiles on `machine`, where Chrome keeps them on Linux:
// "Default" named Me and "Profile 1" named Work.
void writeChromeProfiles(const ThrowawayMachine& machine);

// The socket where the running program takes links.
std::filesystem::path programSocket(const ThrowawayMachine& machine);

// The file of the program's user defaults.
std::filesystem::path programSettings(const ThrowawayMachine& machine);

// The journal's texts in `folder`, oldest first.
std::vector<std::string> journalTexts(const std::filesystem::path& folder);

// Waits at most `bound` of real time for `condition`, sleeping between looks.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = hangBound);

// Waits for a child of this process to end; its exit status, or none when it
// did not end (or ended by a signal) within `bound`.
std::optional<int> waitForExit(pid_t pid, std::chrono::milliseconds bound = hangBound);

// Runs a program to its end, at most `bound` (killed after that); its exit status.
std::optional<int> run(
    const std::string& program, const std::vector<std::string>& arguments, std::chrono::milliseconds bound = hangBound);

// Ends a child of this process as the session would (SIGTERM) and waits, at
// most hangBound: whether it exited with 0.
bool quit(pid_t pid);

// The processes a process has started.
std::vector<pid_t> childrenOf(pid_t pid);

} // namespace quarn::test
