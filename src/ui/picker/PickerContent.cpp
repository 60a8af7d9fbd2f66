#include "ui/picker/PickerContent.h"

#include "app/AppLookup.h"
#include "app/AppModel.h"
#include "app/Preferences.h"
#include "core/UrlDisplay.h"
#include "ui/picker/PickerState.h"
#include "ui/theme/AppTile.h"
#include "ui/theme/Theme.h"

#include <algorithm>
#include <cstddef>

namespace quarn {

namespace {

constexpr std::size_t batchLinesShown = 4;
constexpr std::size_t keyCapsShown = 9;

QString text(const std::string& value)
{
    return QString::fromStdString(value);
}

} // namespace

PickerContent::LinkText PickerContent::linkText(const Url& url)
{
    std::string host = UrlDisplay::host(url.host.value_or(""));
    if (const auto port = url.portNumber())
        host += ":" + std::to_string(*port);
    std::string path = UrlDisplay::path(url.path);
    if (const auto query = url.queryText())
        path += "?" + UrlDisplay::path(*query);
    return {text(host), text(path)};
}

PickerContent::LinkText PickerContent::batchLinkText(const Url& url)
{
    return {text(UrlDisplay::host(url.host.value_or(""))), text(UrlDisplay::path(url.path))};
}

DynamicColor PickerContent::profileColor(const ProfilesByBrowser& profiles, const Target& target)
{
    const auto list = profiles.find(target.app);
    if (list == profiles.end() || !target.profile)
        return Theme::faint;
    const auto& found = list->second;
    const auto profile = std::find_if(
        found.begin(), found.end(), [&](const BrowserProfile& each) { return each.id == *target.profile; });
    if (profile == found.end())
        return Theme::faint;
    if (QString::fromStdString(profile->name).toLower().contains(QStringLiteral("guest")))
        return Theme::faint;
    return Theme::profileColors[static_cast<std::size_t>(profile - found.begin()) % Theme::profileColors.size()];
}

PickerContent PickerContent::make(const Inputs& inputs)
{
    PickerContent content;
    content.sourceTile = inputs.source.value_or(AppTile::everythingElse);
    content.sourceLine = inputs.source ? QStringLiteral("From ") + text(inputs.sourceName.value_or(*inputs.source))
                                       : QStringLiteral("From an unknown app");

    if (inputs.links.size() == 1) {
        content.single = linkText(inputs.links.front());
    } else {
        content.batchTitle = QStringLiteral("%1 links at once").arg(inputs.links.size());
        for (std::size_t i = 0; i < std::min(inputs.links.size(), batchLinesShown); ++i)
            content.batchLinks.push_back(batchLinkText(inputs.links[i]));
        content.batchCaption = QStringLiteral("Picked once for all of them. They open in the order they came.");
    }

    // The badge goes where Return would open what the rule does.
    const auto routed = inputs.suggested && inputs.ruleIndex
        ? PickerEntries::routeRow(inputs.entries, *inputs.suggested, inputs.profiles)
        : std::nullopt;
    for (std::size_t i = 0; i < inputs.entries.size(); ++i) {
        const PickerEntry& entry = inputs.entries[i];
        Row row{.app = entry.target.app, .name = text(entry.name), .sub = text(entry.sub)};
        if (entry.target.profile)
            row.dot = profileColor(inputs.profiles, entry.target);
        if (routed == i)
            row.badge = QStringLiteral("Rule %1").arg(*inputs.ruleIndex + 1);
        if (i < keyCapsShown)
            row.keyCap = QString::number(i + 1);
        content.rows.push_back(std::move(row));
    }

    content.offersOpen = !inputs.entries.empty();
    if (inputs.entries.empty() && inputs.noBrowser)
        content.emptyNote
            = QStringLiteral("No web browser is installed, so this has nowhere to open. Once you install one, it shows "
                             "here.");

    // A rule needs the source app and the link's host.
    const Url* first = inputs.links.empty() ? nullptr : &inputs.links.front();
    const bool hasHost = first && first->host && !first->host->empty();
    if (inputs.offersRule && inputs.source && hasHost) {
        const QString app = text(inputs.sourceName.value_or(*inputs.source));
        if (inputs.links.size() == 1)
            content.remember = Remember{QStringLiteral("Remember for this site"),
                QStringLiteral("Always open ") + text(*first->host) + QStringLiteral(" from ") + app
                    + QStringLiteral(" in the one you pick")};
        else
            content.remember = Remember{QStringLiteral("Remember for this app"),
                QStringLiteral("Always open links from ") + app + QStringLiteral(" in the one you pick")};
    }
    return content;
}

PickerContent PickerContent::of(const PickerState& state)
{
    const AppModel& model = state.model();
    Inputs inputs{
        .links = state.links(),
        .source = state.source(),
        .sourceName = std::nullopt,
        .entries = state.entries(),
        .profiles = model.profiles(),
        // The rows list the browser the system browser's stand-in stands for.
        .suggested
        = state.suggested() ? std::optional(throughStandIn(model.platform(), *state.suggested())) : std::nullopt,
        .ruleIndex = state.ruleIndex(),
        .offersRule = switchOn(*model.platform().defaults, PickerKeys::offersRule),
        .noBrowser = model.browsers().empty(),
    };
    if (state.source())
        inputs.sourceName = appName(model.platform(), *state.source());
    return make(inputs);
}

} // namespace quarn
