#include "ui/onboarding/OnboardingWindow.h"

#include "app/AppModel.h"
#include "app/Preferences.h"
#include "platform/Platform.h"
#include "platform/UserDefaults.h"
#include "ui/ProgramImages.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/onboarding/OnboardingState.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/settings/FramelessWindow.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/theme/AppIcons.h"
#include "ui/theme/Theme.h"

#include <QKeyEvent>

namespace quarn {

namespace {

// The top-level window: the glass, the view over it, and the window's own
// buttons, of which only closing applies (it neither shrinks into the
// panel nor grows, and its other two buttons look it).
class OnboardingFrame : public QWidget {
public:
    OnboardingFrame(Theme& theme, bool translucent)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    {
        setAttribute(Qt::WA_TranslucentBackground, translucent);
        setAttribute(Qt::WA_NoSystemBackground, translucent);
        setWindowTitle(QString::fromUtf8(OnboardingWindow::title));
        setFixedSize(OnboardingWindow::width, OnboardingWindow::height);
        m_glass = new WindowGlass(theme, Theme::window, translucent, this);
        m_glass->setGeometry(rect());
        m_buttons = new WindowButtons(theme, this);
        m_buttons->setOnlyClose(true);
    }

    void setView(OnboardingView* view)
    {
        m_view = view;
        view->setParent(this);
        view->setGeometry(rect());
        new WindowDrag(view->strip());
        m_buttons->raise();
    }

    WindowButtons* buttons() const { return m_buttons; }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (m_view && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            // Once per press: a held key repeating would run through the
            // pages, Done at the end.
            if (!event->isAutoRepeat())
                m_view->pressPrimary();
            event->accept();
            return;
        }
        // Escape cancels: the window goes as its close button makes it go.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            if (!event->isAutoRepeat())
                close();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    WindowGlass* m_glass;
    WindowButtons* m_buttons;
    OnboardingView* m_view = nullptr;
};

class InstalledOnboarding : public OnboardingWindow {
public:
    InstalledOnboarding(Windows& windows, Theme& theme, UserDefaults& defaults, const QString& iconFile,
        SettingsWindow& settings, bool translucent)
        : OnboardingWindow(theme, defaults, iconFile, &settings, translucent)
        , m_windows(windows)
    {
        m_windows.onboarding = this;
    }
    ~InstalledOnboarding() override
    {
        if (m_windows.onboarding == this)
            m_windows.onboarding = nullptr;
    }

private:
    Windows& m_windows;
};

} // namespace

OnboardingWindow::OnboardingWindow(Theme& theme, UserDefaults& defaults, const QString& iconFile,
    SettingsWindow* settings, bool translucent, std::function<ScreenLayout()> screens, QObject* parent)
    : QObject(parent)
    , m_theme(theme)
    , m_defaults(defaults)
    , m_iconFile(iconFile)
    , m_settings(settings)
    , m_translucent(translucent)
    , m_screens(std::move(screens))
    , m_state(std::make_unique<OnboardingState>())
{
}

OnboardingWindow::~OnboardingWindow()
{
    // The view goes before the flow it draws.
    m_window.reset();
}

QWidget* OnboardingWindow::window() const
{
    return m_window.get();
}

OnboardingView* OnboardingWindow::view() const
{
    return m_window ? m_window->findChild<OnboardingView*>() : nullptr;
}

bool OnboardingWindow::showIfNeeded(AppModel& model)
{
    if (m_defaults.flag(std::string(onboardedKey)))
        return false;
    show(model);
    return true;
}

void OnboardingWindow::show(AppModel& model)
{
    if (!m_window)
        make(model);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    measureWindowButtons();
}

void OnboardingWindow::make(AppModel& model)
{
    OnboardingFlow::Hooks hooks{
        .finish = [this] { finish(); },
        .screens = m_screens,
        .onboardingFrame = [this]() -> std::optional<QRect> {
            if (!m_window || !m_window->isVisible())
                return std::nullopt;
            return m_window->geometry();
        },
        .settingsFrame = [this]() -> std::optional<QRect> {
            QWidget* settings = m_settings ? m_settings->window() : nullptr;
            if (!settings)
                return std::nullopt;
            return settings->geometry();
        },
        .moveSettings =
            [this](const QRect& frame) {
                if (QWidget* settings = m_settings ? m_settings->window() : nullptr)
                    settings->setGeometry(frame);
            },
    };
    m_flow = std::make_unique<OnboardingFlow>(model, *m_state, std::move(hooks));

    auto frame = std::make_unique<OnboardingFrame>(m_theme, m_translucent);
    frame->setView(new OnboardingView(m_theme, *m_flow, m_iconFile));
    // Centred on the main screen, then onto the one under the pointer.
    const ScreenLayout screens = m_screens();
    QRect place(0, 0, width, height);
    if (screens.main && *screens.main < screens.screens.size())
        place.moveCenter(screens.screens[*screens.main].available.center());
    frame->setGeometry(place);
    moveToPointerScreen(*frame, screens);
    m_window = std::move(frame);
}

void OnboardingWindow::finish()
{
    m_defaults.set(std::string(onboardedKey), true);
    if (!m_window)
        return;
    m_window->close();
    // Done, it never shows again in this run: what it built is given back,
    // once the flow that called here has returned.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_window && !m_window->isVisible()) {
                m_window.reset();
                m_flow.reset();
            }
        },
        Qt::QueuedConnection);
}

void OnboardingWindow::measureWindowButtons()
{
    if (!m_window)
        return;
    // From the window's top edge to the middle of the close button.
    m_state->setLightsMidY(TitleBarPlaces::glyphRect(TitleBarPlaces::Button::close).center().y());
}

std::unique_ptr<OnboardingWindow> installOnboarding(
    Windows& windows, Theme& theme, const Platform& platform, SettingsWindow& settings, bool translucent)
{
    QString icon = ProgramImages::file(platform.mainBundle, ProgramImages::icon);
    if (icon.isEmpty())
        icon = AppIcons::genericIconFile();
    return std::make_unique<InstalledOnboarding>(windows, theme, *platform.defaults, icon, settings, translucent);
}

} // namespace quarn
