#include "ui/picker/PickerEntries.h"

#include "app/Preferences.h"
#include "platform/UserDefaults.h"

#include <algorithm>
#include <cstddef>
#include <unordered_set>

namespace quarn {

std::string PickerEntry::key() const
{
    return target.profile ? target.app + "/" + *target.profile : target.app;
}

namespace PickerEntries {

std::vector<std::string> keys(std::string_view text)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end > start)
            pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::vector<PickerEntryItem> list(const std::vector<BrowserApp>& browsers, const ProfilesByBrowser& profiles,
    std::string_view hidden, std::string_view order)
{
    const auto hiddenKeys = keys(hidden);
    const std::unordered_set<std::string> hiddenSet(hiddenKeys.begin(), hiddenKeys.end());
    const auto orderKeys = keys(order);

    std::vector<PickerEntryItem> items;
    const auto add = [&](PickerEntry entry) {
        std::string key = entry.key();
        const bool shown = !hiddenSet.contains(key);
        items.push_back({std::move(entry), std::move(key), shown});
    };
    for (const BrowserApp& browser : browsers) {
        const auto found = profiles.find(browser.id);
        if (found != profiles.end() && !found->second.empty()) {
            for (const BrowserProfile& profile : found->second)
                add({Target{browser.id, profile.id}, browser.name, profile.name});
        } else {
            add({Target{browser.id, std::nullopt}, browser.name, browser.isWebBrowser() ? "Last used profile" : "App"});
        }
    }

    // Listed keys by their place in the order (a repeated key counts at its
    // first place); the rest after them, in the model's order.
    std::vector<std::size_t> ranks;
    ranks.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto listed = std::find(orderKeys.begin(), orderKeys.end(), items[i].key);
        ranks.push_back(
            listed != orderKeys.end() ? static_cast<std::size_t>(listed - orderKeys.begin()) : orderKeys.size() + i);
    }
    std::vector<std::size_t> positions(items.size());
    for (std::size_t i = 0; i < positions.size(); ++i)
        positions[i] = i;
    std::stable_sort(
        positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) { return ranks[a] < ranks[b]; });
    std::vector<PickerEntryItem> sorted;
    sorted.reserve(items.size());
    for (std::size_t position : positions)
        sorted.push_back(std::move(items[position]));
    return sorted;
}

std::vector<PickerEntryItem> all(const AppModel& model)
{
    const UserDefaults& defaults = *model.platform().defaults;
    return list(model.browsers(), model.profiles(), defaults.text(std::string(PickerKeys::hidden)).value_or(""),
        defaults.text(std::string(PickerKeys::order)).value_or(""));
}

std::vector<PickerEntry> shown(const AppModel& model)
{
    std::vector<PickerEntry> entries;
    for (PickerEntryItem& item : all(model)) {
        if (item.shown)
            entries.push_back(std::move(item.entry));
    }
    return entries;
}

std::optional<std::size_t> routeRow(
    const std::vector<PickerEntry>& entries, const Target& wanted, const ProfilesByBrowser& profiles)
{
    const auto at = [&](const Target& target) -> std::optional<std::size_t> {
        const auto found = std::find_if(
            entries.begin(), entries.end(), [&](const PickerEntry& entry) { return entry.target == target; });
        return found == entries.end() ? std::nullopt : std::optional(std::size_t(found - entries.begin()));
    };
    if (const auto exact = at(wanted))
        return exact;
    if (wanted.profile)
        return std::nullopt;
    // Started without a profile, the browser opens its default one.
    const auto list = profiles.find(wanted.app);
    if (list == profiles.end())
        return std::nullopt;
    const auto opened = std::find_if(
        list->second.begin(), list->second.end(), [](const BrowserProfile& profile) { return profile.isDefault; });
    if (opened == list->second.end())
        return std::nullopt;
    return at(Target{wanted.app, opened->id});
}

std::vector<PickerEntry> withRouteRow(
    std::vector<PickerEntry> entries, const Target& wanted, const ProfilesByBrowser& profiles)
{
    if (wanted.profile || routeRow(entries, wanted, profiles))
        return entries;
    const auto first = std::find_if(
        entries.begin(), entries.end(), [&](const PickerEntry& entry) { return entry.target.app == wanted.app; });
    if (first == entries.end())
        return entries;
    PickerEntry itself{Target{wanted.app, std::nullopt}, first->name, "Last used profile"};
    entries.insert(first, std::move(itself));
    return entries;
}

} // namespace PickerEntries

} // namespace quarn
