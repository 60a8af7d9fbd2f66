#pragma once

// What the import sheet decides, apart from its widgets: its texts, the
// choice each missing app, profile or source app has (the user's, else a
// default worked out afresh on every read), the menu of choices, and the
// resolutions an import hands to the model. One state per pending import.

#include "app/AppModel.h"
#include "core/ImportMatcher.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// One entry of a gap's choice menu.
struct ImportMenuItem {
    enum class Kind { target, keepUnused, divider, leaveOff };

    Kind kind = Kind::target;
    std::optional<Target> target{}; // `target` items only
    std::string title{};

    bool operator==(const ImportMenuItem&) const = default;
};

// What a gap's menu button shows for its choice: an app with the target's
// text, or one of the two plain texts.
struct ImportChoiceLabel {
    enum class Kind { target, keepUnused, leaveOff };

    Kind kind = Kind::target;
    std::string text;
    std::string app; // `target` only: whose icon is shown

    bool operator==(const ImportChoiceLabel&) const = default;
};

class ImportSheetState {
public:
    static constexpr std::string_view title = "Match your rules to this computer";
    static constexpr std::string_view note = "The other rules found everything they need on this computer.";
    static constexpr std::string_view cancel = "Cancel";
    static constexpr std::string_view keepUnused = "Keep, unused";
    static constexpr std::string_view leaveOff = "Leave them off";

    explicit ImportSheetState(PendingImport pending);

    const PendingImport& pending() const { return m_pending; }

    // "R rules · G need a choice", with no singular form.
    std::string headerLine() const;
    // "Import R Rules"; "Import 1 Rule" for one.
    std::string importTitle() const;
    static std::string gapMessage(const ImportGap& gap, const Platform& platform);
    // The gap's rules, counted from 1: "Rule 4", "Rules 1, 4, 7".
    static std::string rulesLine(const ImportGap& gap);

    // The choice for `gap`: the one made, else its default: the rules'
    // current fallback for a missing app, the same browser without a
    // profile for a missing profile, kept unused for a missing source. A
    // target with no app means kept unused; none means left off.
    std::optional<Target> choice(const ImportGap& gap, const Target& fallback) const;
    void choose(const ImportGap& gap, std::optional<Target> choice);
    // The choices made, by gap key; never the defaults.
    const ImportChoices& made() const { return m_made; }

    // The menu of `gap`: every installed browser followed by its profiles
    // (a missing source instead offers only to keep its rules unused), a
    // divider, and leaving the rules off.
    static std::vector<ImportMenuItem> menu(const ImportGap& gap, const AppModel& model);
    static ImportChoiceLabel label(const std::optional<Target>& choice, const AppModel& model);

    // What the model applies: each gap's choice by its key, except those
    // kept unused, which change nothing and so are left out.
    ImportChoices resolutions(const Target& fallback) const;

private:
    PendingImport m_pending;
    ImportChoices m_made;
};

} // namespace quarn
