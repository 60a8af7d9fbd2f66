#pragma once

// What the Menu bar page's preview of the tray menu shows, apart from its
// widget: the header's status line, the recent rows (the user's own links,
// or ten examples while there are none yet, never the two mixed) cut to
// the chosen number, and when each row comes and goes as that number
// changes (MenuPreviewRows, in virtual time on the theme's clock).

#include "app/AppModel.h"
#include "platform/Clock.h"
#include "ui/theme/Animation.h"

#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quarn {

struct MenuPreviewContent {
    // One recent row: where the link came from ("quarn.everything-else"
    // for an unknown app), what it shows of the link, where it went.
    struct Row {
        std::string source;
        QString host;
        std::string target;

        bool operator==(const Row&) const = default;
    };

    // The header's second line.
    static QString status(bool countInMenu, std::int64_t linksToday);
    // The first known browser other than Safari, by name; else Safari.
    static std::string exampleBrowser(const std::vector<BrowserApp>& browsers);
    // The ten rows shown while the user has no links of their own.
    static std::vector<Row> examples(const std::vector<BrowserApp>& browsers);
    // A row of the user's own link: its host as written, or the whole link
    // when it has none.
    static Row row(const RecentLink& link);
    // The rows of the menu: the first `recentCount` of the user's links, or
    // of the examples while there are none.
    static std::vector<Row> rows(
        const std::vector<RecentLink>& links, const std::vector<BrowserApp>& browsers, std::int64_t recentCount);
    // Whether the menu has a recent section at all.
    static bool hasRecent(std::int64_t recentCount) { return recentCount >= 1; }
    // The caption under the examples.
    static bool showsCaption(const std::vector<RecentLink>& links, std::int64_t recentCount)
    {
        return hasRecent(recentCount) && links.empty();
    }

    // Rows are known by their number: one that comes slides down into place
    // as it fades in, rows past the fifth one after another; one that goes
    // fades out, the last row first.
    static Animation arrival() { return Animation::spring(0.3, 0.85); }
    static Animation departure() { return Animation::easeOut(0.12); }
    static double arrivalDelay(int number);
    static double departureDelay(int number);
};

// The rows being drawn, each with how much of it shows: rows that left stay
// until they have faded out.
class MenuPreviewRows {
public:
    using Time = Clock::Monotonic;

    struct Shown {
        int number = 0;
        MenuPreviewContent::Row row;
        double presence = 1.0; // 0 to 1
        double offset = 0.0; // points above its place while it arrives

        bool operator==(const Shown&) const = default;
    };

    // The rows to show from `now` on. The first call takes them at once.
    void set(const std::vector<MenuPreviewContent::Row>& rows, Time now, bool animated = true);
    std::vector<Shown> at(Time now) const;
    bool isMoving(Time now) const;
    // How many rows are meant to show.
    std::size_t count() const { return m_count; }

private:
    struct Slot {
        MenuPreviewContent::Row row;
        AnimatedValue presence;
    };

    std::map<int, Slot> m_slots;
    std::size_t m_count = 0;
    bool m_started = false;
};

} // namespace quarn
