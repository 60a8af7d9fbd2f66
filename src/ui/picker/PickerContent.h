#pragma once

// What the picker card says and marks, worked out from the picker's state:
// the source line, the link or the batch in the header, each row's texts,
// profile dot, rule badge and key cap, and the footer's remember box and
// hints. The card only draws it.

#include "core/Browsers.h"
#include "core/RulesFile.h"
#include "core/Url.h"
#include "ui/picker/PickerEntries.h"
#include "ui/theme/Color.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace quarn {

class PickerState;

struct PickerContent {
    // A link of the header: its host (with ":" and the port when it names
    // one) and its path (with "?" and the query when it has one), as
    // browsers show them (UrlDisplay).
    struct LinkText {
        QString host;
        QString path;

        bool operator==(const LinkText&) const = default;
    };

    struct Row {
        std::string app; // the tile's identifier
        QString name;
        QString sub;
        std::optional<DynamicColor> dot{}; // profile entries only
        std::optional<QString> badge{}; // "Rule 2" on the suggested entry
        std::optional<QString> keyCap{}; // "1" to "9" on the first nine rows

        bool operator==(const Row&) const = default;
    };

    struct Remember {
        QString label;
        QString tooltip;

        bool operator==(const Remember&) const = default;
    };

    // What the content is made from; `sourceName` is the source app's name,
    // none when the source is unknown; `suggested` is the target as the rows
    // list it (the system browser's stand-in as the browser it stands for),
    // whose row (PickerEntries::routeRow) carries the rule's badge.
    struct Inputs {
        std::vector<Url> links{};
        std::optional<std::string> source{};
        std::optional<std::string> sourceName{};
        std::vector<PickerEntry> entries{};
        ProfilesByBrowser profiles{};
        std::optional<Target> suggested{};
        std::optional<int> ruleIndex{};
        bool offersRule = true;
        // No web browser is installed at all.
        bool noBrowser = false;
    };

    // Stands for an unknown source on the tile.
    std::string sourceTile;
    QString sourceLine;
    // One link: its texts; several: none, and the batch texts below.
    std::optional<LinkText> single;
    QString batchTitle; // "3 links at once"
    std::vector<LinkText> batchLinks; // the first four, host and path alone
    QString batchCaption;
    std::vector<Row> rows;
    // Where the rows would be, when there are none because no browser is
    // installed: why nothing can be picked.
    std::optional<QString> emptyNote;
    // Whether the footer offers "Open": only while there is a row to open.
    bool offersOpen = true;
    std::optional<Remember> remember;

    static PickerContent make(const Inputs& inputs);
    // The same for a picker's state, with the app's name looked up and the
    // switch read from its model's user defaults.
    static PickerContent of(const PickerState& state);

    // The link's host (and port) and path (and query), as the header shows them.
    static LinkText linkText(const Url& url);
    // A line of the batch's list: the host and the path alone, so that the
    // four lines stay short enough to tell the links apart.
    static LinkText batchLinkText(const Url& url);
    // The colour of a profile's dot: by the profile's place in its browser's
    // list, faint for a guest profile or a profile not in the list.
    static DynamicColor profileColor(const ProfilesByBrowser& profiles, const Target& target);

    bool operator==(const PickerContent&) const = default;
};

} // namespace quarn
