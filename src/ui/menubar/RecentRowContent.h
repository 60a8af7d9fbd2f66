#pragma once

// What a row of the tray window's recent links shows, apart from its
// widgets: the source and target tiles, the link's host and path, the time
// it came, and the open row's caption (where the link went and why) and
// its "Open again in…" items; and which row is open, one at a time.

#include "app/AppModel.h"
#include "core/RulesFile.h"
#include "core/Url.h"
#include "ui/picker/PickerEntries.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <string>
#include <vector>

namespace quarn {

struct RecentRowContent {
    // The link as the line shows it: the host (with ":" and the port when
    // the link names one) and the path, as browsers show them
    // (UrlDisplay); no scheme, user, query or fragment.
    struct LinkText {
        QString host; // empty for a link without host
        QString path;

        bool operator==(const LinkText&) const = default;
    };

    // An item of the "Open again in…" menu.
    struct ReopenItem {
        QString title; // the entry's name, then " · " and its sub for a profile
        Target target;

        bool operator==(const ReopenItem&) const = default;
    };

    std::string sourceTile; // the source app, or the everything-else tile for an unknown source
    LinkText link;
    std::string targetTile;
    // The link never opened: no arrow leads to the target, and the caption says why.
    bool notOpened = false;
    QString time;
    std::string caption;

    static LinkText linkText(const Url& url);
    // The target's label and why the link went there: picked by hand, by
    // rule N (counted from 1), because no rule matched, while paused, or
    // sent back by that browser.
    static std::string captionText(const std::string& targetLabel, bool picked, const Decision::Reason& reason);
    // The same, then why the link did not open, where it did not.
    static std::string captionText(const std::string& targetLabel, bool picked, const Decision::Reason& reason,
        const std::optional<RecentLink::NotOpened>& notOpened);
    // The time of day of `at` in `zone`, in the locale's short form: hours
    // and minutes.
    static QString timeText(Date at, const QLocale& locale, const QTimeZone& zone);
    // One item per picker entry, in the picker's order.
    static std::vector<ReopenItem> reopenItems(const std::vector<PickerEntry>& entries);

    // The row of `link` for the model, with times in `locale` and `zone`.
    static RecentRowContent of(
        const AppModel& model, const RecentLink& link, const QLocale& locale, const QTimeZone& zone);

    bool operator==(const RecentRowContent&) const = default;
};

// Which recent row is open: none, or the one of the link with this id.
// Clicking a row opens it and closes any other; clicking the open row
// closes it. Nothing else changes it, so a row that leaves the list keeps
// its open state for when it comes back.
class OpenRow {
public:
    const std::optional<std::string>& id() const { return m_id; }
    bool isOpen(const std::string& linkID) const { return m_id == linkID; }
    void toggle(const std::string& linkID);

private:
    std::optional<std::string> m_id;
};

} // namespace quarn
