/*
 * Reads the Picker page's settings from the user defaults, gives the note shown under the trigger
 * pop-up, and picks which entries the preview lists.
 */
#include "ui/pages/PickerPageState.h"

#include "core/Browsers.h"
#include "core/RulesFile.h"
#include "platform/UserDefaults.h"

namespace quarn::PickerPageTexts {

// The three choices read themselves from the defaults; the two switches are read with switchOn
// under their own keys.
Settings Settings::read(const UserDefaults& defaults)
{
    return {PickerTrigger::read(defaults), PickerPlacement::read(defaults), PickerStart::read(defaults),
        switchOn(defaults, PickerKeys::offersRule), switchOn(defaults, PickerKeys::copies)};
}

std::string_view triggerNote(PickerTrigger trigger)
{
    // A trigger value without a case of its own here falls through to the empty view at the end.
    switch (trigger.value) {
    case PickerTrigger::option:
        return "Quarn registers no shortcut. It only checks whether Alt is down when a link arrives. Many apps keep "
               "Alt-click for themselves: Chrome-based apps like Slack and Claude download the link instead.";
    case PickerTrigger::shift:
        return "Quarn registers no shortcut. It only checks whether Shift is down when a link arrives, so your "
               "desktop’s shortcuts and other hotkeys are never touched. Shift-click works in your mail app, Slack, "
               "Claude and most other apps.";
    case PickerTrigger::always:
        return "Every link waits for you to pick. Rules only decide which one is picked to start with.";
    case PickerTrigger::never:
        return "Rules decide every link. The picker never shows.";
    }
    return {};
}

std::vector<PickerEntry> previewEntries(const std::vector<PickerEntryItem>& all)
{
    std::vector<PickerEntry> shown;
    std::vector<PickerEntry> browsers;
    // Order follows `all`; hidden items are skipped and every shown one is kept in `shown`, and
    // browsers are also collected in `browsers`.
    for (const PickerEntryItem& item : all) {
        if (!item.shown)
            continue;
        shown.push_back(item.entry);
        const std::string& app = item.entry.target.app;
        // A browser here is an app among the known browsers or Safari's app.
        if (Browsers::known().contains(app) || app == Target::safari().app)
            browsers.push_back(item.entry);
    }
    // With Firefox, Safari and a mail app shown, two browsers remain and only they are listed;
    // with only Firefox and the mail app, one remains and both shown entries are listed.
    return browsers.size() < 2 ? shown : browsers;
}

} // namespace quarn::PickerPageTexts
