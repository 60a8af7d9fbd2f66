#pragma once

// The rows a picker offers: each installed browser, or each of its profiles
// when its profiles are known, in the user's order ("pickerOrder") and
// without the ones the user hid ("pickerHidden"). The menu's "Open again
// in…" list and the settings pages list the same entries.

#include "app/AppModel.h"
#include "core/RulesFile.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

struct PickerEntry {
    Target target;
    std::string name; // the browser's display name, the same for all its profiles
    std::string sub; // the profile's name, "Last used profile" or "App"

    // What the user's lists name the entry by: the bundle identifier, with
    // "/" and the profile identifier for a profile.
    std::string key() const;

    bool operator==(const PickerEntry&) const = default;
};

// One entry of the full list, hidden ones included.
struct PickerEntryItem {
    PickerEntry entry;
    std::string key;
    bool shown = true;

    bool operator==(const PickerEntryItem&) const = default;
};

namespace PickerEntries {

// The keys of a "pickerHidden" or "pickerOrder" text: split at line feeds,
// empty pieces dropped.
std::vector<std::string> keys(std::string_view text);

// Every entry of `browsers` (in their order, a browser's profiles in the
// order of `profiles`), marked shown unless its key is among `hidden`, then
// sorted: the keys of `order` first, in that order, every other entry after
// them in the browsers' order.
std::vector<PickerEntryItem> list(const std::vector<BrowserApp>& browsers, const ProfilesByBrowser& profiles,
    std::string_view hidden, std::string_view order);

// The same for the model's browsers and profiles and the user's lists, read
// afresh on every call.
std::vector<PickerEntryItem> all(const AppModel& model);
// The shown entries of all(), in its order.
std::vector<PickerEntry> shown(const AppModel& model);

// The row of `entries` that opens what a route to `wanted` opens: the row
// of that very target; for a browser routed to without a profile whose
// rows are its profiles, the row of the profile it opens when started
// without one (the default of `profiles`). None when no row does.
std::optional<std::size_t> routeRow(
    const std::vector<PickerEntry>& entries, const Target& wanted, const ProfilesByBrowser& profiles);

// `entries` with a row for the browser of `wanted` itself, without a
// profile ("Last used profile"), put before its first row, where `wanted`
// names no profile, no row opens what it opens (routeRow) and the browser
// is offered through its profiles, none of them its default; otherwise
// `entries` as they are.
std::vector<PickerEntry> withRouteRow(
    std::vector<PickerEntry> entries, const Target& wanted, const ProfilesByBrowser& profiles);

} // namespace PickerEntries

} // namespace quarn
