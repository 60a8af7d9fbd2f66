#include "ui/settings/SettingsWindow.h"

#include "app/AppModel.h"
#include "platform/UserDefaults.h"
#include "ui/settings/FramelessWindow.h"
#include "ui/settings/SettingsView.h"
#include "ui/theme/Theme.h"

#include <QCoreApplication>

#include <algorithm>
#include <sstream>

namespace quarn {

SettingsWindow::SettingsWindow(
    Theme& theme, UserDefaults& defaults, bool translucent, std::function<ScreenLayout()> screens, QObject* parent)
    : QObject(parent)
    , m_theme(theme)
    , m_defaults(defaults)
    , m_translucent(translucent)
    , m_screens(std::move(screens))
{
    // A window still open when the program quits keeps where it stood.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, [this] {
            if (m_window && m_window->isVisible())
                saveFrame();
        });
    }
}

SettingsWindow::~SettingsWindow() = default;

QWidget* SettingsWindow::window() const
{
    return m_window.get();
}

void SettingsWindow::show(AppModel& model, std::optional<SettingsPage> page)
{
    if (page)
        model.setSettingsPage(*page);
    if (!m_window)
        make(model);
    FramelessWindow& window = *m_window;
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    else if (!window.isVisible())
        moveToPointerScreen(window, m_screens());
    window.show();
    window.raise();
    window.activateWindow();
}

void SettingsWindow::make(AppModel& model)
{
    m_window = std::make_unique<FramelessWindow>(m_theme, Theme::window, m_translucent);
    m_window->setWindowTitle(QStringLiteral("Quarn"));
    m_window->setMinimumSize(minimumWidth, minimumHeight);
    m_view = new SettingsView(m_theme, model, m_chrome);
    m_window->setContent(m_view);

    // Centred on the main screen, unless an earlier run left its frame.
    const ScreenLayout screens = m_screens();
    QRect frame(0, 0, initialWidth, initialHeight);
    if (screens.main && *screens.main < screens.screens.size())
        frame.moveCenter(screens.screens[*screens.main].available.center());
    if (const auto saved = m_defaults.text(frameKey)) {
        if (const auto restored = frameFrom(*saved))
            frame = *restored;
    }
    // Either may not fit: the first frame is larger than a small screen,
    // and the screens may have changed since, or the defaults been edited.
    m_window->setGeometry(fittedFrame(frame, QSize(minimumWidth, minimumHeight), screens));
    connect(m_window.get(), &FramelessWindow::hidden, this, &SettingsWindow::saveFrame);
}

void SettingsWindow::saveFrame() const
{
    if (!m_window)
        return;
    // A maximised window keeps the frame it had before, as zooming back does.
    const QRect frame = m_window->isMaximized() ? m_window->normalGeometry() : m_window->geometry();
    const std::string text = frameText(frame);
    if (m_defaults.text(frameKey) != text)
        m_defaults.set(frameKey, text);
}

std::string SettingsWindow::frameText(const QRect& frame)
{
    return std::to_string(frame.x()) + " " + std::to_string(frame.y()) + " " + std::to_string(frame.width()) + " "
        + std::to_string(frame.height());
}

std::optional<QRect> SettingsWindow::frameFrom(const std::string& text)
{
    std::istringstream in(text);
    long long x = 0, y = 0, width = 0, height = 0;
    if (!(in >> x >> y >> width >> height))
        return std::nullopt;
    std::string rest;
    if (in >> rest)
        return std::nullopt;
    constexpr long long limit = 1 << 20;
    const auto inRange = [](long long value) { return value > -limit && value < limit; };
    if (width <= 0 || height <= 0 || !inRange(x) || !inRange(y) || !inRange(width) || !inRange(height))
        return std::nullopt;
    return QRect(int(x), int(y), int(width), int(height));
}

QRect SettingsWindow::fittedFrame(const QRect& frame, QSize minimum, const ScreenLayout& screens)
{
    auto screen = screens.screenOf(frame);
    if (!screen)
        screen = screens.underPointer();
    if (!screen)
        return frame;
    const QRect area = screens.screens[*screen].available;
    const int width = std::max(std::min(frame.width(), area.width()), minimum.width());
    const int height = std::max(std::min(frame.height(), area.height()), minimum.height());
    // A window larger than the area (held at its minimum) starts at the
    // area's top left, where its own controls are.
    const auto inside = [](int position, int size, int start, int room) {
        return std::max(start, std::min(position, start + room - size));
    };
    return QRect(inside(frame.x(), width, area.x(), area.width()), inside(frame.y(), height, area.y(), area.height()),
        width, height);
}

} // namespace quarn
