/*
 * Marks Qt tool, popup and tooltip windows on X11 so the window manager keeps them out of the
 * taskbar and pager, and gives plain popups the popup-menu type. An application-wide event filter
 * catches each such window's Show event, which comes before mapping. It then edits the window's
 * _NET_WM_STATE and _NET_WM_WINDOW_TYPE properties through Qt's own X connection. Atoms come from
 * a cache that is emptied whenever the connection changes.
 */
#include "platform/linux/x11/TransientWindowHints.h"

#include "platform/linux/x11/X11.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace quarn {

namespace {

using AtomOf = std::function<std::optional<xcb_atom_t>(const char*)>;

// Adds `names` to the atoms of a window's property, keeping those it has.
void addAtoms(xcb_connection_t* connection, const AtomOf& atomOf, xcb_window_t window, const char* property,
    std::initializer_list<const char*> names)
{
    const auto key = atomOf(property);
    if (!key)
        return;
    // A missing or unreadable property starts from an empty list, so the names are still written.
    std::vector<std::uint32_t> atoms
        = X11::cardinals(connection, window, *key, XCB_ATOM_ATOM).value_or(std::vector<std::uint32_t>());
    bool changed = false;
    for (const char* name : names) {
        const auto atom = atomOf(name);
        // Only atoms not yet present are appended; a name repeated in `names` is skipped too,
        // since each append is seen by the next find.
        if (atom && std::find(atoms.begin(), atoms.end(), *atom) == atoms.end()) {
            atoms.push_back(*atom);
            changed = true;
        }
    }
    // The property is rewritten only when something was added, sparing a request.
    if (changed) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, *key, XCB_ATOM_ATOM, 32,
            static_cast<std::uint32_t>(atoms.size()), atoms.data());
    }
}

// A pop-up whose type says nothing more than "normal" is a pop-up menu; the
// most specific type comes first.
void typePopup(xcb_connection_t* connection, const AtomOf& atomOf, xcb_window_t window)
{
    const auto key = atomOf("_NET_WM_WINDOW_TYPE");
    const auto normal = atomOf("_NET_WM_WINDOW_TYPE_NORMAL");
    const auto popupMenu = atomOf("_NET_WM_WINDOW_TYPE_POPUP_MENU");
    if (!key || !normal || !popupMenu)
        return;
    const std::vector<std::uint32_t> types
        = X11::cardinals(connection, window, *key, XCB_ATOM_ATOM).value_or(std::vector<std::uint32_t>());
    // Any type other than normal means the window is already typed more specifically, so it is
    // left alone; an empty list passes and gets both types.
    if (std::any_of(types.begin(), types.end(), [&](std::uint32_t type) { return type != *normal; }))
        return;
    const std::uint32_t wanted[] = {*popupMenu, *normal};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, *key, XCB_ATOM_ATOM, 32, 2, wanted);
}

} // namespace

TransientWindowHints::TransientWindowHints(QObject* parent)
    : QObject(parent)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

TransientWindowHints::~TransientWindowHints() = default;

bool TransientWindowHints::isTransient(const QWindow& window)
{
    const Qt::WindowType type = window.type();
    return type == Qt::Tool || type == Qt::Popup || type == Qt::ToolTip;
}

std::optional<std::uint32_t> TransientWindowHints::atom(xcb_connection_t* connection, const char* name)
{
    // Atoms belong to one X connection, so a different connection empties the cache.
    if (connection != m_atomsConnection) {
        m_atoms.clear();
        m_atomsConnection = connection;
    }
    if (auto found = m_atoms.find(name); found != m_atoms.end())
        return found->second;
    // Failed lookups are not cached and are asked again on the next call.
    const auto atom = X11::atom(connection, name, true);
    if (atom)
        m_atoms.emplace(name, *atom);
    return atom;
}

bool TransientWindowHints::eventFilter(QObject* watched, QEvent* event)
{
    // A window hears it is shown before it is mapped.
    if (event->type() == QEvent::Show && watched->isWindowType()) {
        auto* window = static_cast<QWindow*>(watched);
        // Without a native handle there is no X window to edit yet.
        if (isTransient(*window) && window->handle()) {
            auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
            if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr) {
                const auto id = static_cast<xcb_window_t>(window->winId());
                // Qt writes its own states as it maps the window, keeping
                // those it finds.
                const AtomOf atomOf = [this, connection](const char* name) { return atom(connection, name); };
                addAtoms(connection, atomOf, id, "_NET_WM_STATE",
                    {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"});
                if (window->type() == Qt::Popup)
                    typePopup(connection, atomOf, id);
            }
        }
    }
    // The event always passes on; the filter only adds properties.
    return QObject::eventFilter(watched, event);
}

} // namespace quarn
