#pragma once

// What the Picker page decides, apart from its widgets: its settings as the
// user defaults hold them (a missing or unknown text reads as the default),
// the note under the trigger, and the entries its preview shows.

#include "app/Preferences.h"
#include "ui/picker/PickerEntries.h"

#include <string_view>
#include <vector>

namespace quarn {

class UserDefaults;

namespace PickerPageTexts {

inline constexpr std::string_view title = "Picker";
inline constexpr std::string_view subtitle = "Choose a browser yourself, one link at a time";

inline constexpr std::string_view triggerSection = "Show the picker";
inline constexpr std::string_view triggerRow = "Show it";
inline constexpr std::string_view placeSection = "Where and what";
inline constexpr std::string_view placementRow = "Shows up";
inline constexpr std::string_view startRow = "Picked to start with";
inline constexpr std::string_view offersRuleRow = "Offer to make a rule after picking";
inline constexpr std::string_view copiesRow = "Let Ctrl+C copy the link instead";
inline constexpr std::string_view previewSection = "Preview";
inline constexpr std::string_view orderSection = "In the picker, in this order";

// The page's settings, read afresh from the user defaults.
struct Settings {
    PickerTrigger trigger;
    PickerPlacement placement;
    PickerStart start;
    bool offersRule = true;
    bool copies = true;

    static Settings read(const UserDefaults& defaults);

    bool operator==(const Settings&) const = default;
};

// What the page hands its preview: the entries to list and the settings
// the mock picker follows ("pickerStart" is not among them).
struct PreviewInputs {
    std::vector<PickerEntry> entries;
    PickerTrigger trigger;
    PickerPlacement placement;
    bool offersRule = true;
    bool copies = true;

    bool operator==(const PreviewInputs&) const = default;
};

// What the trigger means, under its pop-up.
std::string_view triggerNote(PickerTrigger trigger);

// The entries the preview shows: the shown browsers whose profiles can be
// read and the system's browser; all shown entries when fewer than two
// of those are left.
std::vector<PickerEntry> previewEntries(const std::vector<PickerEntryItem>& all);

} // namespace PickerPageTexts
} // namespace quarn
