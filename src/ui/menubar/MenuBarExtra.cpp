#include "ui/menubar/MenuBarExtra.h"

#include "platform/Clock.h"
#include "platform/DesktopSession.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "ui/menubar/MenuBarContent.h"
#include "ui/menubar/MenuWindow.h"
#include "ui/menubar/QtTrayIcon.h"
#include "ui/theme/Theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

namespace quarn {

MenuBarExtra::MenuBarExtra(AppModel& model, UserDefaults& defaults, Theme& theme, Keyboard* keyboard,
    MenuWindow* window, TrayHost* trayHost, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_defaults(defaults)
    , m_keyboard(keyboard)
    , m_window(window)
    , m_appearance(theme.appearance())
    , m_look(StatusImage::look(theme.appearance()))
    , m_trayHost(trayHost)
{
    connect(&m_model, &AppModel::problemsChanged, this, &MenuBarExtra::refreshImage);
    // The pause item follows the pause, which every change of the model may be.
    connect(&m_model, &AppModel::changed, this, &MenuBarExtra::refreshMenu);
    m_defaults.observe(std::string(MenuBarIcon::key), this, [this] { refreshImage(); });
    m_defaults.observe(shownKey, this, [this] { refreshShown(); });
    connect(&theme, &Theme::changed, this, [this, &theme] { setAppearance(theme.appearance()); });
    if (m_trayHost)
        connect(m_trayHost, &TrayHost::changed, this, &MenuBarExtra::refreshTray);
    // Qt makes the icon's window in an X tray whenever a tray comes up, and
    // titles it with the application's name, an identifier.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    refreshImage();
    m_shown = isShown(m_defaults);
    refreshTray();
}

bool MenuBarExtra::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->inherits("QSystemTrayIconSys")) {
        auto* icon = static_cast<QWidget*>(watched);
        if (icon->windowTitle() != QLatin1String(trayTitle))
            icon->setWindowTitle(QString::fromLatin1(trayTitle));
    }
    return QObject::eventFilter(watched, event);
}

void MenuBarExtra::setAppearance(Appearance appearance)
{
    if (appearance == m_appearance)
        return;
    m_appearance = appearance;
    refreshLook();
}

void MenuBarExtra::setTrayColors(TrayColors* colors)
{
    if (m_trayColors)
        disconnect(m_trayColors, nullptr, this, nullptr);
    m_trayColors = colors;
    if (m_trayColors)
        connect(m_trayColors, &TrayColors::changed, this, &MenuBarExtra::refreshLook);
    refreshLook();
}

void MenuBarExtra::activated(TrayIcon::Click kind, std::optional<QPoint> at)
{
    if (kind == TrayIcon::Click::secondary)
        return;
    // A click the host places nowhere is not where an earlier one was.
    m_clickedAt = at ? std::optional(QRect(*at, QSize(1, 1))) : std::nullopt;
    if (!m_window)
        return;
    if (m_window->isVisible()) {
        m_window->orderOut();
        return;
    }
    // The keys held now, at the click, not when the window comes up.
    popUp(m_keyboard ? m_keyboard->modifierFlags() : ModifierFlags{});
}

void MenuBarExtra::popUp(ModifierFlags held)
{
    m_window->popUp(iconPlace(), held);
    if (!m_window->isVisible() || m_saidWhere)
        return;
    // Said as it is: where the desktop places new windows itself, the
    // window goes where the desktop sees fit, whatever was asked.
    const Logger log(m_model.platform().log, "tray");
    if (desktopSession(m_model.platform()).placement() == DesktopSession::Placement::desktop) {
        m_saidWhere = true;
        log.notice("This desktop places new windows itself: the tray window opens where it puts it");
    } else if (m_window->placement() == MenuWindowFrame::Anchor::centre) {
        m_saidWhere = true;
        log.notice("The tray did not say where its icon is, and the pointer's place is not known: "
                   "the tray window opens in the middle of the screen");
    }
}

void MenuBarExtra::chosen(const QString& id)
{
    if (id == QLatin1String(TrayMenu::open)) {
        openWindow();
    } else if (id == QLatin1String(TrayMenu::pause)) {
        // Asked again at the choice: a pause may have run out since the menu was drawn.
        PauseCommand::forPauseItem(m_model.isPaused(m_model.platform().clock->now())).apply(m_model);
    } else if (id == QLatin1String(TrayMenu::settings)) {
        if (Windows::Settings* settings = m_model.windows().settings)
            settings->show(m_model, std::nullopt);
    } else if (id == QLatin1String(TrayMenu::quit)) {
        if (m_quit)
            m_quit();
        else
            QCoreApplication::exit(0);
    }
}

void MenuBarExtra::openWindow()
{
    if (!m_window || m_window->isVisible())
        return;
    // Chosen from the menu: no key held matters.
    popUp(ModifierFlags{});
}

QRect MenuBarExtra::iconPlace() const
{
    if (m_tray) {
        if (const QRect placed = m_tray->geometry(); !placed.isEmpty())
            return placed;
    }
    return m_clickedAt.value_or(QRect());
}

bool MenuBarExtra::isShown(const UserDefaults& defaults)
{
    const auto value = defaults.object(shownKey);
    return value ? value->asFlag().value_or(true) : true;
}

StatusImage MenuBarExtra::statusImage() const
{
    return StatusImage::make(MenuBarIcon::current(m_defaults), !m_model.problems().empty());
}

void MenuBarExtra::refreshImage()
{
    // Every change of the problems and of the glyph's default comes here, but
    // the image (drawn at two scales) only shows the glyph, whether there is
    // any problem and the look: it is drawn again only when one of those
    // changed.
    const Drawn drawn{MenuBarIcon::current(m_defaults), !m_model.problems().empty(), m_look};
    if (drawn == m_drawn)
        return;
    m_drawn = drawn;
    m_icon = statusImage().trayIcon(m_look);
    if (m_tray)
        m_tray->setIcon(m_icon);
}

void MenuBarExtra::refreshLook()
{
    // Where the tray puts the icon, the panel under it shows; before it has
    // put it anywhere the geometry is empty.
    const TrayColors::Colors panel
        = m_trayColors ? m_trayColors->colors(m_tray ? m_tray->geometry() : QRect()) : TrayColors::Colors{};
    const StatusImage::Look next = StatusImage::lookOn(panel, m_appearance);
    if (next == m_look)
        return;
    m_look = next;
    refreshImage();
}

void MenuBarExtra::refreshMenu()
{
    if (m_tray)
        m_tray->setMenu(TrayMenu::items(m_model.isPaused(m_model.platform().clock->now())));
}

void MenuBarExtra::refreshShown()
{
    m_shown = isShown(m_defaults);
    // Without a screen there is no panel to show it in.
    if (!m_tray || QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    m_tray->setVisible(m_shown);
}

void MenuBarExtra::refreshTray()
{
    const std::optional<TrayHost::Kind> host
        = m_trayHost ? std::optional(m_trayHost->kind()) : std::optional<TrayHost::Kind>();
    if (host == TrayHost::Kind::none) {
        // Nothing to show it in: an icon kept would stay registered with
        // nobody, and Qt decides where an icon goes when it is made.
        m_tray.reset();
        m_madeFor.reset();
        return;
    }
    if (m_tray && host == m_madeFor)
        return;
    // The old one goes first, taking its registration with it.
    m_tray.reset();
    m_madeFor = host;
    if (m_trayHost)
        m_tray = m_trayHost->makeIcon();
    if (!m_tray && !makeQtIcon())
        return;
    m_tray->setToolTip(QString::fromUtf8(
        StatusImage::accessibilityDescription.data(), qsizetype(StatusImage::accessibilityDescription.size())));
    m_tray->setIcon(m_icon);
    refreshMenu();
    connect(m_tray.get(), &TrayIcon::clicked, this, &MenuBarExtra::activated);
    connect(m_tray.get(), &TrayIcon::menuChosen, this, &MenuBarExtra::chosen);
    connect(m_tray.get(), &TrayIcon::menuAboutToShow, this, &MenuBarExtra::refreshMenu);
    refreshShown();
    // The panel under the new icon.
    if (m_trayColors)
        refreshLook();
}

bool MenuBarExtra::makeQtIcon()
{
    // Qt looks for a StatusNotifier host itself, once, as it makes its first
    // icon; where it finds one, that icon and every later one of the run is
    // an item Qt registers from a bus connection of its own as it shows,
    // which no X11 tray takes, and which a host would list beside the
    // program's item. The watcher is asked just before and just after: a
    // host there before means no icon from Qt at all, and one that came
    // in between may have been seen by Qt. Not shown yet, the icon made is
    // registered nowhere.
    static bool qtMayMakeItems = false;
    const auto hostCame = [this] {
        if (!m_trayHost || !m_trayHost->hostCameMeanwhile())
            return false;
        m_madeFor.reset();
        m_tray.reset();
        refreshTray();
        return true;
    };
    if (qtMayMakeItems || hostCame())
        return false;
    m_tray = std::make_unique<QtTrayIcon>();
    if (hostCame()) {
        qtMayMakeItems = true;
        return false;
    }
    return true;
}

} // namespace quarn
