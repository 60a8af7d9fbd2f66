#pragma once

// What the program's transient windows — the picker, the tray window, the
// menus and popovers, tooltips — tell the window manager under X11: that
// they belong in no taskbar and no pager, and what a pop-up is. Qt gives
// tool windows and tooltips their type, keeps those that ask above the
// others and names the window each belongs to, but has no word for the
// rest (and this Qt drops the pop-up menu type of a window asked for
// before it exists). Installed on the application, it adds what is missing
// to every such window as it is about to show, each time, since a window
// manager drops a window's states when it goes off the screen. The atoms
// it names are asked of the X server once. Elsewhere than under X11 it does
// nothing.

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

class QWindow;
struct xcb_connection_t;

namespace quarn {

class TransientWindowHints : public QObject {
    Q_OBJECT

public:
    // Watches the application's windows from now on.
    explicit TransientWindowHints(QObject* parent = nullptr);
    ~TransientWindowHints() override;

    // Whether `window` is one of those windows.
    static bool isTransient(const QWindow& window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The atom of `name` on the application's X connection.
    std::optional<std::uint32_t> atom(xcb_connection_t* connection, const char* name);

    xcb_connection_t* m_atomsConnection = nullptr;
    std::unordered_map<std::string, std::uint32_t> m_atoms;
};

} // namespace quarn
