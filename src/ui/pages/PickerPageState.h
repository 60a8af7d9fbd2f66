#pragma once

// What the Picker page decides, apart from its widgets: its settings as the
// user defaults hold them (a missing or unknown text reads as the default),
// the triggers and placements it offers on the desktop it runs on and what
// it says of them, and the entries its preview shows.

#include "app/Preferences.h"
#include "platform/DesktopSession.h"
#include "ui/picker/PickerEntries.h"

#include <optional>
#include <string>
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

// What the trigger means, under its pop-up, where held keys can be read.
std::string_view triggerNote(PickerTrigger trigger);
// What it means on a desktop that lets held keys be read as `heldKeys` says.
std::string triggerNote(PickerTrigger trigger, DesktopSession::HeldKeys heldKeys);
// The triggers the pop-up lists: every one where a held key can be seen, at
// least in some apps; elsewhere those that wait for no key, and the stored
// one whatever it is, so that the list shows what is stored.
std::vector<PickerTrigger> triggerChoices(PickerTrigger stored, DesktopSession::HeldKeys heldKeys);
// What the trigger does there: a key that cannot be seen never shows the
// picker. The preview acts this out.
PickerTrigger effectiveTrigger(PickerTrigger trigger, DesktopSession::HeldKeys heldKeys);

// What the "Shows up" row offers where `placement` says who places the
// picker: a choice where the program places it, else only what the desktop
// does, and a note where the desktop has a say.
struct PlacementOffer {
    bool choosable = true;
    std::string label; // of the closed pop-up
    std::optional<std::string> note;

    bool operator==(const PlacementOffer&) const = default;
};
PlacementOffer placementOffer(PickerPlacement stored, DesktopSession::Placement placement);

// The entries the preview shows: the shown browsers whose profiles can be
// read and the system's browser; all shown entries when fewer than two
// of those are left.
std::vector<PickerEntry> previewEntries(const std::vector<PickerEntryItem>& all);

} // namespace PickerPageTexts
} // namespace quarn
