#pragma once

// A real window manager (openbox) on a test's own X display, and what a
// test reads of the windows it manages: the top-level windows it lists,
// with their process, size and whether they show. For end-to-end tests of
// the built program's windows, which also drive the display's pointer and
// keyboard with xdotool (on the display $DISPLAY names).

#include <QProcess>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace quarn::test {

class ChildProcess;

class Openbox {
public:
    // Starts it on `display` and waits, at most hangBound, until it manages the screen.
    explicit Openbox(const std::string& display);
    ~Openbox();
    Openbox(const Openbox&) = delete;
    Openbox& operator=(const Openbox&) = delete;

    // Why it does not run, empty when it does.
    const std::string& problem() const { return m_problem; }

private:
    QProcess m_process;
    std::string m_problem;
};

struct ClientWindow {
    std::uint32_t id = 0;
    std::optional<pid_t> pid;
    QSize size;
    bool viewable = false;
};

// The windows the window manager on `display` lists (_NET_CLIENT_LIST).
std::vector<ClientWindow> clientWindows(const std::string& display);
// Those of process `pid` that show.
std::vector<ClientWindow> shownWindowsOf(const std::string& display, pid_t pid);
// Asks the window manager to close `window`, as its close button would.
void closeWindow(const std::string& display, std::uint32_t window);

// Runs xdotool to its end (at most hangBound); what it wrote, none when it failed.
std::optional<QString> xdotool(const QStringList& arguments);
// The shown windows titled `title`, as xdotool names them.
QStringList shownWindowsNamed(const QString& title);
// Where a window xdotool named stands on the screen, its frame left out.
QRect windowGeometry(const QString& window);

// A modifier key held down on the display $DISPLAY names, through xdotool,
// for as long as the object lives: a program that looks at the keys held
// when a link or a click reaches it sees the key however long that takes.
class HeldKey {
public:
    enum class Key { shift, alt };

    // Presses `key` and waits until the server on `display` has it down.
    HeldKey(const std::string& display, Key key);
    // Lets go of it and waits until the server has.
    ~HeldKey();
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

    // Whether the server had it down.
    bool isDown() const { return m_down; }

private:
    std::string name() const;
    bool serverHasItDown() const;

    std::string m_display;
    Key m_key;
    std::unique_ptr<ChildProcess> m_holder;
    bool m_down = false;
};

} // namespace quarn::test
