#include "ui/pages/PickerPageState.h"

#include "core/Browsers.h"
#include "core/RulesFile.h"
#include "platform/UserDefaults.h"

namespace quarn::PickerPageTexts {

Settings Settings::read(const UserDefaults& defaults)
{
    return {PickerTrigger::read(defaults), PickerPlacement::read(defaults), PickerStart::read(defaults),
        switchOn(defaults, PickerKeys::offersRule), switchOn(defaults, PickerKeys::copies)};
}

std::string_view triggerNote(PickerTrigger trigger)
{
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
    case PickerTrigger::unmatched:
        return "Links no rule takes wait for you to pick. Links your rules take open as they say.";
    case PickerTrigger::never:
        return "Rules decide every link. The picker never shows.";
    }
    return {};
}

namespace {

std::string_view keyName(PickerTrigger trigger)
{
    return trigger == PickerTrigger::option ? "Alt" : "Shift";
}

} // namespace

std::string triggerNote(PickerTrigger trigger, DesktopSession::HeldKeys heldKeys)
{
    using HeldKeys = DesktopSession::HeldKeys;
    if (!trigger.isHeldKey() || heldKeys == HeldKeys::always)
        return std::string(triggerNote(trigger));
    const std::string key(keyName(trigger));
    if (heldKeys == HeldKeys::never)
        return "This desktop doesn’t let programs see which keys are held, so " + std::string(trigger.label())
            + " never shows the picker here: links open as your rules say. Choose Links no rule takes or Every link "
              "instead.";
    std::string note = "Quarn registers no shortcut. It only checks whether " + key
        + " is down when a link arrives, and this desktop lets it see that only in X11 apps, such as Chrome-based "
          "apps. Links from other apps open as your rules say.";
    if (trigger == PickerTrigger::option)
        note += " Many apps keep Alt-click for themselves: Chrome-based apps like Slack and Claude download the link "
                "instead.";
    return note;
}

std::vector<PickerTrigger> triggerChoices(PickerTrigger stored, DesktopSession::HeldKeys heldKeys)
{
    std::vector<PickerTrigger> choices;
    for (const PickerTrigger trigger : PickerTrigger::allCases()) {
        if (heldKeys != DesktopSession::HeldKeys::never || !trigger.isHeldKey() || trigger == stored)
            choices.push_back(trigger);
    }
    return choices;
}

PickerTrigger effectiveTrigger(PickerTrigger trigger, DesktopSession::HeldKeys heldKeys)
{
    return trigger.isHeldKey() && heldKeys == DesktopSession::HeldKeys::never ? PickerTrigger::never : trigger;
}

PlacementOffer placementOffer(PickerPlacement stored, DesktopSession::Placement placement)
{
    using Placement = DesktopSession::Placement;
    switch (placement) {
    case Placement::program:
        return {true, std::string(stored.label()), std::nullopt};
    case Placement::programOverX11Apps:
        if (stored == PickerPlacement::center)
            return {true, std::string(stored.label()), std::nullopt};
        return {true, std::string(stored.label()),
            "This desktop shows Quarn where the pointer is only over X11 apps, such as Chrome-based apps. For links "
            "from other apps the picker shows in the middle of the screen."};
    case Placement::centred:
        return {false, std::string(PickerPlacement(PickerPlacement::center).label()),
            "This desktop puts every new window in the middle of the screen itself, the picker too."};
    case Placement::desktop:
        return {false, "Where the desktop puts it",
            "This desktop puts new windows where it sees fit, so Quarn can’t show the picker next to the pointer."};
    }
    return {true, std::string(stored.label()), std::nullopt};
}

std::vector<PickerEntry> previewEntries(const std::vector<PickerEntryItem>& all)
{
    std::vector<PickerEntry> shown;
    std::vector<PickerEntry> browsers;
    for (const PickerEntryItem& item : all) {
        if (!item.shown)
            continue;
        shown.push_back(item.entry);
        const std::string& app = item.entry.target.app;
        if (Browsers::known().contains(app) || app == Target::safari().app)
            browsers.push_back(item.entry);
    }
    return browsers.size() < 2 ? shown : browsers;
}

} // namespace quarn::PickerPageTexts
