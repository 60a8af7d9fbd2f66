#include "ui/pages/BrowsersPageState.h"

#include "app/AppLookup.h"
#include "core/Text.h"
#include "ui/pages/PickerLists.h"
#include "ui/picker/PickerEntries.h"
#include "ui/theme/Theme.h"

namespace quarn {

namespace BrowsersPageTexts {

std::string shortVersion(std::string_view version)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= version.size()) {
        const std::size_t end = std::min(version.find('.', start), version.size());
        if (end > start)
            parts.push_back(version.substr(start, end - start));
        start = end + 1;
    }
    return parts.size() >= 3 ? std::string(parts.front()) : std::string(version);
}

std::string usage(const RulesFile& rules, std::string_view app, const std::optional<std::string>& standIn)
{
    const auto opens = [&](const Target& target) { return throughStandIn(target, standIn).app == app; };
    std::size_t count = opens(rules.fallback) ? 1 : 0;
    for (const Rule& rule : rules.rules) {
        if (opens(rule.open))
            ++count;
    }
    if (count == 0)
        return "Not used";
    if (count == 1)
        return "Used by 1 rule";
    return "Used by " + std::to_string(count) + " rules";
}

DefaultStatus defaultStatus(bool isDefault)
{
    if (isDefault)
        return {
            true, "checkmark", "Quarn is the default browser", "Every link on this computer comes here first.", false};
    return {false, "exclamationmark", "Quarn isn’t the default browser", "Links skip your rules until it is.", true};
}

TileBody tileBody(const BrowserApp& app, const ProfilesByBrowser& profiles)
{
    if (const auto found = profiles.find(app.id); found != profiles.end() && !found->second.empty())
        return {TileBody::Kind::profiles};
    if (app.id == Target::safari().app)
        return {TileBody::Kind::note,
            "Apple gives other apps no way to choose a Safari profile, so links open in the one used last."};
    if (app.isWebBrowser())
        return {TileBody::Kind::nothing};
    return {TileBody::Kind::note,
        "An app, not a browser. It takes web links, so a rule can open them here instead of in a tab."};
}

DynamicColor profileDot(const BrowserProfile& profile, std::size_t position)
{
    if (Text::lowercased(profile.name).find("guest") != std::string::npos)
        return Theme::faint;
    return Theme::profileColors[position % Theme::profileColors.size()];
}

ProfileRow profileRow(
    const std::string& app, const BrowserProfile& profile, std::size_t position, std::string_view hidden)
{
    ProfileRow row;
    row.key = PickerEntry{Target{app, profile.id}, {}, {}}.key();
    row.name = profile.name;
    // Firefox's profiles go by their names: the identifier would only say it again.
    row.id = profile.id == profile.name ? std::string() : profile.id;
    row.dot = profileDot(profile, position);
    row.shown = PickerLists::isShown(hidden, row.key);
    row.status = row.shown ? "In picker" : "Hidden";
    row.accessibleName = (row.shown ? "Hide " : "Show ") + profile.name + " in the picker";
    row.opacity = row.shown ? 1.0 : 0.45;
    return row;
}

std::optional<ProfileFailureBlock> profileFailureBlock(
    const std::vector<BrowserApp>& browsers, ProfileFailure current, std::string_view fallbackName)
{
    const auto browser = std::find_if(
        browsers.begin(), browsers.end(), [](const BrowserApp& app) { return Browsers::known().contains(app.id); });
    if (browser == browsers.end())
        return std::nullopt;
    ProfileFailureBlock block;
    block.browser = browser->name;
    block.label = current.label(block.browser);
    for (const ProfileFailure choice : ProfileFailure::allCases())
        block.items.push_back({choice, choice.label(block.browser), choice == current});
    block.detail = current.detail(block.browser, fallbackName);
    return block;
}

} // namespace BrowsersPageTexts

Rescan::Label Rescan::label(Phase phase)
{
    switch (phase) {
    case Phase::idle:
        return {"arrow.clockwise", false, "Scan again"};
    case Phase::scanning:
        return {std::nullopt, false, "Scanning…"};
    case Phase::done:
        return {"checkmark", true, "Up to date"};
    }
    return {};
}

Rescan::Rescan(Scheduler& scheduler, std::function<void()> refresh)
    : m_scheduler(scheduler)
    , m_refresh(std::move(refresh))
    , m_state(std::make_shared<State>())
{
}

void Rescan::State::set(Phase next)
{
    phase = next;
    if (onChange)
        onChange(next);
}

void Rescan::press()
{
    if (!isEnabled())
        return;
    m_state->set(Phase::scanning);
    m_refresh();
    Scheduler& scheduler = m_scheduler;
    const std::weak_ptr<State> weak = m_state;
    m_scheduler.after(doneAfter, [weak, &scheduler] {
        const auto state = weak.lock();
        if (!state)
            return;
        state->set(Phase::done);
        scheduler.after(idleAfter, [weak] {
            if (const auto later = weak.lock())
                later->set(Phase::idle);
        });
    });
}

} // namespace quarn
