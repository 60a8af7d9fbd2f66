#include "ui/pages/UpdatesSectionState.h"

#include "core/Url.h"
#include "ui/pages/LocaleTexts.h"

namespace quarn::UpdatesTexts {

std::string autoUpdateCaption(bool autoUpdate)
{
    return autoUpdate ? "Checks once a day and installs when Quarn isn’t in use" : "Only when you choose Check Now";
}

std::string versionLine(const std::string& version, std::int64_t build)
{
    return "Quarn " + version + " (" + std::to_string(build) + ")";
}

std::string checkedText(Date at, Date now, const LocaleTexts& texts)
{
    return texts.timeOrDateAndTime(at, now);
}

std::string statusLine(const Snapshot& snapshot, Date now, const LocaleTexts& texts, const std::string& system)
{
    using Kind = Updater::State::Kind;
    const Updater::State& state = snapshot.state;
    switch (state.kind) {
    case Kind::idle:
        if (snapshot.updatedFrom)
            return "Updated from " + *snapshot.updatedFrom;
        if (snapshot.lastChecked)
            return "Checked " + checkedText(*snapshot.lastChecked, now, texts);
        return "Not checked yet";
    case Kind::checking:
        return "Checking…";
    case Kind::upToDate:
        // The state always carries the moment of its check.
        return "Up to date · checked " + checkedText(state.date.value_or(now), now, texts);
    case Kind::downloading:
        return "Downloading Quarn " + state.version + "…";
    case Kind::ready:
        return "Quarn " + state.version
            + (snapshot.autoUpdate ? " is ready · installs when Quarn isn’t in use" : " is ready");
    case Kind::needsNewerSystem:
        return "Quarn " + state.version + " needs " + system + " " + state.minimumSystemVersion + " or later";
    case Kind::failed:
        return state.message;
    case Kind::manual:
        return "Quarn " + state.version + " is out · download it from " + websiteHost();
    }
    return {};
}

Action action(Updater::State::Kind kind)
{
    using Kind = Updater::State::Kind;
    switch (kind) {
    case Kind::ready:
        return Action::restartNow;
    case Kind::manual:
        return Action::download;
    case Kind::checking:
    case Kind::downloading:
        return Action::progress;
    case Kind::idle:
    case Kind::upToDate:
    case Kind::needsNewerSystem:
    case Kind::failed:
        break;
    }
    return Action::checkNow;
}

std::string_view actionTitle(Action action)
{
    switch (action) {
    case Action::restartNow:
        return "Restart Now";
    case Action::download:
        return "Download";
    case Action::progress:
        return "";
    case Action::checkNow:
        break;
    }
    return "Check Now";
}

std::string websiteHost()
{
    const auto site = Url::parse(Updater::website);
    return site && site->host ? *site->host : std::string(Updater::website);
}

} // namespace quarn::UpdatesTexts
