#include "ui/onboarding/OnboardingFlow.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "app/Preferences.h"
#include "platform/UserDefaults.h"
#include "ui/menubar/MenuBarExtra.h"
#include "ui/onboarding/OnboardingState.h"

#include <QPointer>

#include <algorithm>

namespace quarn {

OnboardingFlow::OnboardingFlow(AppModel& model, OnboardingState& state, Hooks hooks)
    : m_model(model)
    , m_state(state)
    , m_hooks(std::move(hooks))
{
}

UserDefaults& OnboardingFlow::defaults() const
{
    return *m_model.platform().defaults;
}

OnboardingTexts::Buttons OnboardingFlow::buttons() const
{
    const int step = m_state.step();
    // The starter suggestions are worked out only where the titles need them.
    if (step != OnboardingState::starterRules)
        return OnboardingTexts::buttons(step, m_model.isDefault(), 0, 0);
    return OnboardingTexts::buttons(step, m_model.isDefault(), pickedCount(), pickedRules().size());
}

void OnboardingFlow::goBack()
{
    m_state.setStep(m_state.step() - 1);
}

void OnboardingFlow::advance(bool skip)
{
    if (m_state.step() == OnboardingState::allSet) {
        finish();
        return;
    }
    if (m_state.step() == OnboardingState::starterRules && !skip)
        m_model.addRules(pickedRules());
    m_state.setStep(m_state.step() + 1);
}

void OnboardingFlow::finish()
{
    Notifier& notifier = m_model.notifier();
    if (NotificationsPref::read(defaults()) == NotificationsPref::problems
        && notifier.status() != Notifications::Authorization::denied)
        notifier.requestPermission();
    if (m_state.openAtLogin() != m_model.opensAtLogin())
        m_model.setOpensAtLogin(m_state.openAtLogin());

    // The onboarding's screen, noted before its window goes.
    std::optional<ScreenArea> screen;
    if (m_hooks.screens && m_hooks.onboardingFrame) {
        if (const auto frame = m_hooks.onboardingFrame()) {
            const ScreenLayout screens = m_hooks.screens();
            if (const auto index = screens.screenOf(*frame))
                screen = screens.screens[*index];
        }
    }

    if (m_hooks.finish)
        m_hooks.finish();
    if (Windows::Settings* settings = m_model.windows().settings)
        settings->show(m_model, SettingsPage::rules);

    if (!screen || !m_hooks.settingsFrame || !m_hooks.moveSettings)
        return;
    if (const auto frame = m_hooks.settingsFrame()) {
        if (const auto moved = settingsFrameOn(*screen, m_hooks.screens(), *frame))
            m_hooks.moveSettings(*moved);
    }
}

std::optional<QRect> OnboardingFlow::settingsFrameOn(
    const ScreenArea& screen, const ScreenLayout& screens, const QRect& settingsFrame)
{
    if (const auto index = screens.screenOf(settingsFrame); index && screens.screens[*index] == screen)
        return std::nullopt;
    const QRect visible = screen.available;
    const int width = std::min(visible.width(), settingsFrame.width());
    const int height = std::min(visible.height(), settingsFrame.height());
    const QPoint middle(visible.x() + visible.width() / 2, visible.y() + visible.height() / 2);
    return QRect(middle.x() - width / 2, middle.y() - height / 2, width, height);
}

void OnboardingFlow::makeDefault()
{
    if (m_state.askingDefault())
        return;
    // Asking first: asked and not asking is the refusal's form.
    m_state.setAskingDefault(true);
    m_state.setAskedDefault(true);
    askForDefault();
}

void OnboardingFlow::tryDefaultAgain()
{
    if (m_state.askingDefault())
        return;
    m_state.setAskingDefault(true);
    askForDefault();
}

void OnboardingFlow::askForDefault()
{
    // The model's flag holds the answer from before the request until the
    // check after it is in; only then does the page show it as the outcome.
    m_model.makeDefault([state = QPointer<OnboardingState>(&m_state)] {
        if (state)
            state->setAskingDefault(false);
    });
}

OnboardingTexts::DefaultStatus OnboardingFlow::defaultStatus() const
{
    return OnboardingTexts::defaultStatus(m_model.isDefault(), m_state.askedDefault(), m_state.askingDefault());
}

std::vector<Suggestion> OnboardingFlow::suggestions() const
{
    std::vector<std::string> browsers;
    for (const auto& browser : m_model.browsers())
        browsers.push_back(browser.id);
    return Starter::suggestions(m_model.installedKnownAppIDs(), m_model.profiles(), browsers);
}

std::vector<Rule> OnboardingFlow::pickedRules() const
{
    std::vector<Rule> rules;
    for (const auto& suggestion : suggestions()) {
        if (m_state.isPicked(suggestion.id()))
            rules.insert(rules.end(), suggestion.rules.begin(), suggestion.rules.end());
    }
    return rules;
}

std::size_t OnboardingFlow::pickedCount() const
{
    const auto all = suggestions();
    return static_cast<std::size_t>(
        std::count_if(all.begin(), all.end(), [this](const Suggestion& s) { return m_state.isPicked(s.id()); }));
}

void OnboardingFlow::toggle(const std::string& id)
{
    m_state.setPicked(id, !m_state.isPicked(id));
}

bool OnboardingFlow::menuBarShown() const
{
    return MenuBarExtra::isShown(defaults());
}

void OnboardingFlow::setMenuBarShown(bool shown)
{
    defaults().set(MenuBarExtra::shownKey, shown);
}

bool OnboardingFlow::notificationsOn() const
{
    return NotificationsPref::read(defaults()) == NotificationsPref::problems;
}

void OnboardingFlow::setNotificationsOn(bool on)
{
    const NotificationsPref pref = on ? NotificationsPref::problems : NotificationsPref::off;
    defaults().set(std::string(NotificationsPref::key), pref.rawValue());
}

void OnboardingFlow::setOpenAtLogin(bool on)
{
    m_state.setOpenAtLogin(on);
}

QString OnboardingFlow::rulesSummary() const
{
    return OnboardingTexts::rulesSummary(m_model.rules().rules.size(),
        QString::fromStdString(appName(m_model.platform(), m_model.rules().fallback.app)));
}

QString OnboardingFlow::notificationsCaption() const
{
    return OnboardingTexts::notificationsCaption(NotificationsPref::read(defaults()), m_model.notifier().status());
}

void OnboardingFlow::startMenuBarDemo()
{
    m_demo.cancel();
    m_state.setDemoOpen(false);
    m_demo = m_model.platform().scheduler->after(demoDelay, [state = QPointer<OnboardingState>(&m_state)] {
        if (state)
            state->setDemoOpen(true);
    });
}

void OnboardingFlow::stopMenuBarDemo()
{
    if (!m_demo.isActive())
        return;
    m_demo.cancel();
    m_state.setDemoOpen(true);
}

} // namespace quarn
