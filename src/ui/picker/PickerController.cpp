#include "ui/picker/PickerController.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "app/Preferences.h"
#include "platform/DesktopSession.h"
#include "ui/ClosedWindows.h"
#include "ui/picker/PickerPanel.h"
#include "ui/picker/PickerView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace quarn {

namespace {

// Takes itself out of the windows when the controller goes.
class InstalledPicker : public PickerController {
public:
    InstalledPicker(Windows& windows, Theme& theme, const Platform& platform, bool translucent)
        : PickerController(theme, *platform.defaults, translucent,
            [&platform](
                const std::optional<std::string>& source) { return PickerScreens::currentFor(platform, source); })
        , m_windows(windows)
    {
        m_windows.picker = this;
    }
    ~InstalledPicker() override
    {
        if (m_windows.picker == this)
            m_windows.picker = nullptr;
    }

private:
    Windows& m_windows;
};

} // namespace

PickerController::PickerController(Theme& theme, UserDefaults& defaults, bool translucent, Screens screens,
    PickerState::Pasteboard pasteboard, QObject* parent)
    : QObject(parent)
    , m_theme(theme)
    , m_defaults(defaults)
    , m_translucent(translucent)
    , m_screens(std::move(screens))
    , m_pasteboard(std::move(pasteboard))
{
}

PickerController::~PickerController()
{
    // Nobody is left to answer.
    if (m_panel) {
        m_panel->onResignKey = nullptr;
        delete m_panel;
    }
    delete m_ready;
}

std::vector<PickerEntryItem> PickerController::allEntries(const AppModel& model)
{
    return PickerEntries::all(model);
}

std::vector<PickerEntry> PickerController::entries(const AppModel& model)
{
    return PickerEntries::shown(model);
}

PickerScreens PickerController::currentScreens(const std::optional<std::string>& /*source*/)
{
    return PickerScreens::current();
}

PickerState::Pasteboard PickerController::systemPasteboard()
{
    return [](const std::string& text) {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(QString::fromStdString(text));
    };
}

bool PickerController::isVisible() const
{
    return m_panel && m_panel->isVisible();
}

bool PickerController::isShowing(int batch) const
{
    return m_state && m_state->batch() == batch && isVisible();
}

void PickerController::show(AppModel& model, const Url& url, const std::optional<std::string>& source,
    const std::optional<Target>& suggested, std::optional<int> ruleIndex, int batch, Completion completion)
{
    // A link of the batch on screen joins it; nothing else changes.
    if (isShowing(batch)) {
        m_state->append(url, std::move(completion));
        return;
    }

    // Any other picker goes, and its links are told a later one took its
    // place. A panel on screen stays up for the new picker: hidden and shown
    // again at once, the window manager could still be forgetting the old
    // window when it saw the new one, and lose its states (above the
    // others, out of the taskbar).
    PickerPanel* onScreen = isVisible() ? std::exchange(m_panel, nullptr) : nullptr;
    if (!onScreen)
        close();
    if (std::shared_ptr<PickerState> replaced = std::exchange(m_state, nullptr)) {
        for (const Completion& answer : replaced->callbacks())
            answer.replaced();
    }

    std::vector<PickerEntry> rows = entries(model);
    // The row that opens what the route would, the system browser's
    // stand-in as the browser it stands for: a browser routed to without a
    // profile is its default profile's row, or a row of its own.
    std::optional<Target> route;
    if (suggested) {
        route = throughStandIn(model.platform(), *suggested);
        rows = PickerEntries::withRouteRow(std::move(rows), *route, model.profiles());
    }
    const auto routed = route ? PickerEntries::routeRow(rows, *route, model.profiles()) : std::nullopt;
    auto state = std::make_shared<PickerState>(model, std::vector<Url>{url}, source, rows, batch,
        std::vector<Completion>{std::move(completion)}, m_pasteboard);
    int selected = routed ? static_cast<int>(*routed) : 0;
    if (PickerStart::read(*model.platform().defaults) == PickerStart::first)
        selected = 0;
    state->setSelected(selected);
    state->setRuleIndex(ruleIndex);
    state->setSuggested(suggested);
    const QPointer<PickerController> weak(this);
    state->setFinish([weak](std::optional<Target> target, bool remember) {
        if (weak)
            weak->finish(std::move(target), remember);
    });
    m_state = state;

    PickerPanel* panel = onScreen;
    if (!onScreen || !onScreen->content()->setState(state)) {
        if (onScreen) {
            m_panel = onScreen;
            close();
        }
        panel = panelFor(state);
    }
    PickerView* view = panel->content();
    // Placed again whenever the card grows (a link joins), by the same rule
    // from the same pointer, so that it never leaves the screen.
    const PickerScreens screens = m_screens(source);
    panel->place = [screens, placement = PickerPlacement::read(m_defaults)](
                       QSize card) { return PickerFrame::frame(card, screens, placement); };
    panel->fitContent();
    panel->onKey = [weakState = std::weak_ptr<PickerState>(state)](const PickerKey& key) {
        const auto held = weakState.lock();
        return held && held->handleKey(key);
    };
    panel->onResignKey = [weak] {
        if (weak)
            weak->finish(std::nullopt, false);
    };
    // The panel may come up under the pointer; that chooses no row.
    view->holdHoverAt(screens.pointer);

    m_panel = panel;
    m_drawn = false;
    ++m_showings;
    view->installEventFilter(this);
    panel->show();
    panel->raise();
    panel->activateWindow();
}

PickerPanel* PickerController::panelFor(const std::shared_ptr<PickerState>& state)
{
    if (m_beforePanel)
        m_beforePanel();
    // The panel of the last picker, its window, widgets and their styles
    // made, shows the next one as a window shown again does.
    if (PickerPanel* ready = std::exchange(m_ready, nullptr)) {
        if (ready->content()->setState(state))
            return ready;
        ready->deleteLater();
    }
    auto* panel = new PickerPanel(m_translucent);
    auto* view = new PickerView(m_theme, state, m_translucent);
    panel->setContent(view);
    connect(view, &PickerView::sizeChanged, panel, &PickerPanel::fitContent);
    // Its picture, and what it draws with, stay while the program waits
    // for links.
    ClosedWindows::keepReady(panel);
    return panel;
}

void PickerController::prepare(AppModel& model)
{
    if (m_panel || m_ready)
        return;
    // As tall as the real one would be, with the rows a screen shows: those
    // past its height scroll, and would only cost memory for each app.
    const PickerScreens screens = m_screens(std::nullopt);
    std::vector<PickerEntry> rows = entries(model);
    const auto shown = static_cast<std::size_t>(PickerFrame::area(screens).height() / PickerRow::rowHeight) + 1;
    if (rows.size() > shown)
        rows.resize(shown);
    auto state = std::make_shared<PickerState>(model, std::vector<Url>{*Url::parse("https://example.com/")},
        std::nullopt, std::move(rows), 0, std::vector<Completion>{}, m_pasteboard);
    PickerPanel* panel = panelFor(state);
    panel->place = [screens, placement = PickerPlacement::read(m_defaults)](
                       QSize card) { return PickerFrame::frame(card, screens, placement); };
    panel->fitContent();
    // The native window, made and never mapped.
    panel->winId();
    // Drawn once, off the screen, for its fonts and pictures.
    PickerView* view = panel->content();
    const qreal scale = panel->devicePixelRatioF();
    QImage image(view->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    view->render(&image);
    m_ready = panel;
}

void PickerController::whenDrawn(std::function<void()> action)
{
    if (m_drawn || !m_panel) {
        action();
        return;
    }
    m_whenDrawn.push_back(std::move(action));
}

bool PickerController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && m_panel && watched == m_panel->content() && !m_drawn) {
        watched->removeEventFilter(this);
        // Once this paint is done and on its way to the screen, unless the
        // panel shows another picker by then.
        QMetaObject::invokeMethod(
            this,
            [this, showing = m_showings] {
                if (m_panel && showing == m_showings)
                    m_drawn = true;
                drawn();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void PickerController::drawn()
{
    // A picker that came up meanwhile is waited for in its turn.
    if (!m_drawn && m_panel)
        return;
    for (const auto& action : std::exchange(m_whenDrawn, {}))
        action();
}

void PickerController::close()
{
    PickerPanel* panel = std::exchange(m_panel, nullptr);
    if (!panel)
        return;
    if (!m_drawn) {
        m_drawn = true;
        QMetaObject::invokeMethod(this, &PickerController::drawn, Qt::QueuedConnection);
    }
    // Going away is not the user leaving it.
    panel->onResignKey = nullptr;
    panel->onKey = nullptr;
    panel->hide();
    // Kept, hidden, for the next picker.
    if (m_ready)
        m_ready->deleteLater();
    m_ready = panel;
}

void PickerController::finish(std::optional<Target> target, bool remember)
{
    if (!m_state)
        return;
    // Taken first, so that a second ending finds nothing.
    const std::shared_ptr<PickerState> state = std::exchange(m_state, nullptr);
    PickerPanel* panel = m_panel;
    const std::vector<Completion> callbacks = state->callbacks();
    for (std::size_t i = 0; i < callbacks.size(); ++i)
        callbacks[i](target, i == 0 && remember);
    // An answer may have shown another picker, which took this panel down.
    if (m_panel == panel)
        close();
}

std::unique_ptr<PickerController> installPicker(
    Windows& windows, Theme& theme, const Platform& platform, bool translucent)
{
    return std::make_unique<InstalledPicker>(windows, theme, platform, translucent);
}

} // namespace quarn
