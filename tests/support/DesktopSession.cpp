#include "support/DesktopSession.h"

#include "platform/linux/x11/X11.h"
#include "support/BuiltProgram.h"
#include "support/ChildProcess.h"
#include "support/QtApp.h"
#include "support/XConnection.h"

#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <map>
#include <memory>

#include <sys/prctl.h>

namespace quarn::test {

namespace {

struct Free {
    void operator()(void* reply) const { std::free(reply); }
};

bool managed(const std::string& name)
{
    const XConnection display(name);
    if (!display.isConnected())
        return false;
    const auto check = X11::atom(display.get(), "_NET_SUPPORTING_WM_CHECK");
    return check && X11::cardinals(display.get(), display.root(), *check, XCB_ATOM_WINDOW);
}

} // namespace

Openbox::Openbox(const std::string& display)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (program.isEmpty()) {
        m_problem = "openbox is not installed";
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
    // Its themes lie in the system's data folders, whatever a throwaway
    // machine made of them; without one it does not start.
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), QStringLiteral("/usr/local/share:/usr/share"));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), QStringLiteral("/etc/xdg"));
    m_process.setProcessEnvironment(environment);
    m_process.setProgram(program);
    m_process.setArguments({QStringLiteral("--sm-disable")});
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process.start();
    if (!m_process.waitForStarted(hangBoundMs)) {
        m_problem = "openbox could not be started (" + m_process.errorString().toStdString() + ")";
        return;
    }
    QDeadlineTimer deadline(hangBoundMs);
    while (!managed(display)) {
        if (deadline.hasExpired() || m_process.waitForFinished(0)) {
            m_problem = "openbox did not take the display";
            return;
        }
        QThread::msleep(20);
    }
}

Openbox::~Openbox()
{
    stopProcess(m_process);
}

std::vector<ClientWindow> clientWindows(const std::string& name)
{
    std::vector<ClientWindow> windows;
    const XConnection display(name);
    if (!display.isConnected())
        return windows;
    const auto list = X11::atom(display.get(), "_NET_CLIENT_LIST");
    const auto wmPID = X11::atom(display.get(), "_NET_WM_PID");
    const auto ids = list ? X11::cardinals(display.get(), display.root(), *list, XCB_ATOM_WINDOW) : std::nullopt;
    if (!ids)
        return windows;
    for (const std::uint32_t id : *ids) {
        ClientWindow window;
        window.id = id;
        if (wmPID)
            window.pid = X11::windowPID(display.get(), id, *wmPID);
        const std::unique_ptr<xcb_get_geometry_reply_t, Free> geometry(
            xcb_get_geometry_reply(display.get(), xcb_get_geometry(display.get(), id), nullptr));
        if (geometry)
            window.size = QSize(geometry->width, geometry->height);
        const std::unique_ptr<xcb_get_window_attributes_reply_t, Free> attributes(
            xcb_get_window_attributes_reply(display.get(), xcb_get_window_attributes(display.get(), id), nullptr));
        window.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        windows.push_back(window);
    }
    return windows;
}

std::vector<ClientWindow> shownWindowsOf(const std::string& display, pid_t pid)
{
    std::vector<ClientWindow> shown;
    for (const ClientWindow& window : clientWindows(display)) {
        if (window.pid == pid && window.viewable)
            shown.push_back(window);
    }
    return shown;
}

void closeWindow(const std::string& name, std::uint32_t window)
{
    const XConnection display(name);
    const auto close = display.isConnected() ? X11::atom(display.get(), "_NET_CLOSE_WINDOW") : std::nullopt;
    if (!close)
        return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = *close;
    message.data.data32[0] = XCB_CURRENT_TIME;
    message.data.data32[1] = 2; // from a pager: the user asked
    xcb_send_event(display.get(), 0, display.root(),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    display.sync();
}

std::optional<QString> xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(hangBoundMs)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QStringList shownWindowsNamed(const QString& title)
{
    const auto found = xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"});
    return found && !found->isEmpty() ? found->split('\n') : QStringList();
}

QRect windowGeometry(const QString& window)
{
    std::map<QString, int> values;
    const auto text = xdotool({"getwindowgeometry", "--shell", window});
    for (const QString& line : text.value_or(QString()).split('\n')) {
        const auto parts = line.split('=');
        if (parts.size() == 2)
            values[parts[0]] = parts[1].toInt();
    }
    return QRect(values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]);
}

HeldKey::HeldKey(const std::string& display, Key key)
    : m_display(display)
    , m_key(key)
{
    // One xdotool run presses the key and then sleeps, holding it: the
    // server lets go of the keys a client still holds when it ends.
    m_holder = std::make_unique<ChildProcess>("xdotool", std::vector<std::string>{"keydown", name(), "sleep", "3600"});
    m_down = waitUntil([this] { return serverHasItDown(); });
}

HeldKey::~HeldKey()
{
    // Let go of as a person would, while the run that pressed it still holds
    // it: what the server lets go of as a client ends, programs are not told
    // of as a key let go, and they would go on seeing it held.
    xdotool({QStringLiteral("keyup"), QString::fromStdString(name())});
    m_holder.reset();
    waitUntil([this] { return !serverHasItDown(); });
}

std::string HeldKey::name() const
{
    return m_key == Key::shift ? "shift" : "alt";
}

bool HeldKey::serverHasItDown() const
{
    const XConnection display(m_display);
    if (!display.isConnected())
        return false;
    const std::unique_ptr<xcb_query_pointer_reply_t, Free> reply(
        xcb_query_pointer_reply(display.get(), xcb_query_pointer(display.get(), display.root()), nullptr));
    const std::uint16_t mask = m_key == Key::shift ? XCB_MOD_MASK_SHIFT : XCB_MOD_MASK_1;
    return reply && (reply->mask & mask) != 0;
}

} // namespace quarn::test
