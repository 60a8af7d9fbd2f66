#include "ui/menubar/MenuBarContent.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "app/Preferences.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"

#include <algorithm>

namespace quarn {

namespace {

constexpr Seconds anHour{3600.0};

} // namespace

MenuBarSettings MenuBarSettings::read(const UserDefaults& defaults)
{
    return {
        .recentCount = storedInteger(defaults, MenuBarKeys::recentCount, 5),
        .countInMenu = switchOn(defaults, MenuBarKeys::countInMenu),
        .optionClickPauses = switchOn(defaults, MenuBarKeys::optionClickPauses),
    };
}

PauseCommand PauseCommand::forPauseItem(bool paused)
{
    return paused ? resume() : pause(anHour);
}

PauseCommand PauseCommand::forSwitch(bool on)
{
    return on ? resume() : pause(std::nullopt);
}

PauseCommand PauseCommand::toggle(bool paused)
{
    return paused ? resume() : pause(std::nullopt);
}

void PauseCommand::apply(AppModel& model) const
{
    if (kind == Kind::resume)
        model.resume();
    else
        model.pause(interval);
}

ProblemFix ProblemFix::of(const Problem& problem, const AppModel& model)
{
    // The system browser's stand-in is missing only while every browser is.
    return of(problem, appURL(model.platform(), Target::safari().app).has_value());
}

ProblemFix ProblemFix::of(const Problem& problem, bool anyBrowser)
{
    switch (problem.kind) {
    case Problem::Kind::profileFailed:
        return {"Fix…", SettingsPage::browsers};
    case Problem::Kind::browserGone:
        // With no browser at all there is none to choose: the page says so.
        return {anyBrowser ? "Choose Browser…" : "Show Browsers", SettingsPage::browsers};
    case Problem::Kind::rulesError:
        return {"Show Error", SettingsPage::rules};
    case Problem::Kind::notDefault:
        return {"Make Default", std::nullopt};
    case Problem::Kind::triggerUnseen:
        return {"Choose…", SettingsPage::picker};
    case Problem::Kind::journalUnwritable:
        return {"Show File", std::nullopt, true};
    }
    return {"Make Default", std::nullopt};
}

void ProblemFix::run(AppModel& model) const
{
    if (revealsJournal) {
        model.revealJournal();
        return;
    }
    if (!page) {
        model.makeDefault();
        return;
    }
    if (Windows::Settings* settings = model.windows().settings)
        settings->show(model, *page);
}

std::string MenuBarContent::status(
    bool paused, bool isDefault, bool countInMenu, std::int64_t linksToday, std::string_view fallbackName)
{
    if (paused)
        return "Paused · links open in " + std::string(fallbackName);
    if (isDefault)
        return countInMenu ? "On · " + std::to_string(linksToday) + (linksToday == 1 ? " link today" : " links today")
                           : "On";
    return "Not getting links";
}

MenuBarContent MenuBarContent::make(const Inputs& inputs)
{
    MenuBarContent content;
    content.problems = inputs.problems;
    content.statusLine
        = status(inputs.paused, inputs.isDefault, inputs.settings.countInMenu, inputs.linksToday, inputs.fallbackName);
    content.isOn = !inputs.paused;
    content.switchLabel = inputs.paused ? "Turn Quarn on" : "Pause Quarn";
    if (inputs.settings.recentCount >= 1)
        content.recentShown = static_cast<std::size_t>(
            std::min<std::int64_t>(inputs.settings.recentCount, static_cast<std::int64_t>(inputs.recentLinks)));
    content.pauseTitle = pauseItemTitle(inputs.paused);
    return content;
}

std::string MenuBarContent::pauseItemTitle(bool paused)
{
    return paused ? "Resume" : "Pause for 1 hour";
}

MenuBarContent MenuBarContent::of(const AppModel& model, const MenuBarSettings& settings, Date now)
{
    Inputs inputs;
    for (const Problem& problem : model.problems())
        inputs.problems.push_back({problem, problem.title(model), problem.body(model), ProblemFix::of(problem, model)});
    inputs.paused = model.isPaused(now);
    inputs.isDefault = model.isDefault();
    inputs.linksToday = model.linksToday();
    inputs.fallbackName = appName(model.platform(), model.rules().fallback.app);
    inputs.recentLinks = model.recentLinks().size();
    inputs.settings = settings;
    return make(inputs);
}

std::vector<TrayIcon::MenuItem> TrayMenu::items(bool paused)
{
    const auto item = [](const char* id, const std::string& title) {
        return TrayIcon::MenuItem{QString::fromLatin1(id), QString::fromStdString(title)};
    };
    return {
        item(open, "Open Quarn"),
        item(pause, MenuBarContent::pauseItemTitle(paused)),
        item(settings, "Settings…"),
        TrayIcon::MenuItem{},
        item(quit, "Quit Quarn"),
    };
}

} // namespace quarn
