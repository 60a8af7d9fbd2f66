#include "ui/pages/MenuPreviewContent.h"

#include "core/Browsers.h"
#include "ui/menubar/MenuBarContent.h"
#include "ui/theme/AppTile.h"

#include <algorithm>
#include <chrono>

namespace quarn {

namespace {

MenuPreviewContent::Row example(std::string source, const char* host, std::string target)
{
    return {std::move(source), QString::fromUtf8(host), std::move(target)};
}

AnimatedValue::Time later(AnimatedValue::Time now, double seconds)
{
    return now + std::chrono::duration_cast<AnimatedValue::Time::duration>(std::chrono::duration<double>(seconds));
}

} // namespace

QString MenuPreviewContent::status(bool countInMenu, std::int64_t linksToday)
{
    // As the tray window says it while Quarn is on.
    return QString::fromStdString(MenuBarContent::status(false, true, countInMenu, linksToday, {}));
}

std::string MenuPreviewContent::exampleBrowser(const std::vector<BrowserApp>& browsers)
{
    const std::string& safari = Target::safari().app;
    for (const BrowserApp& browser : browsers) {
        if (browser.id != safari && Browsers::known().contains(browser.id))
            return browser.id;
    }
    return safari;
}

std::vector<MenuPreviewContent::Row> MenuPreviewContent::examples(const std::vector<BrowserApp>& browsers)
{
    const std::string browser = exampleBrowser(browsers);
    const std::string& safari = Target::safari().app;
    return {
        example("com.tinyspeck.slackmacgap", "fennik.slack.com", browser),
        example("com.apple.MobileSMS", "youtu.be", safari),
        example("com.apple.Terminal", "localhost:3000", browser),
        example("com.apple.mail", "docs.google.com", browser),
        example(AppTile::everythingElse, "www.theguardian.com", safari),
        example("com.apple.Notes", "github.com", browser),
        example("com.apple.iCal", "meet.google.com", browser),
        example("com.apple.MobileSMS", "www.openstreetmap.org", safari),
        example("com.apple.mail", "www.figma.com", browser),
        example("com.apple.Terminal", "127.0.0.1:8080", browser),
    };
}

MenuPreviewContent::Row MenuPreviewContent::row(const RecentLink& link)
{
    const auto source = link.source.bundleID();
    const bool hasHost = link.url.host && !link.url.host->empty();
    return {source.value_or(AppTile::everythingElse),
        QString::fromStdString(hasHost ? *link.url.host : link.url.text()), link.target.app};
}

std::vector<MenuPreviewContent::Row> MenuPreviewContent::rows(
    const std::vector<RecentLink>& links, const std::vector<BrowserApp>& browsers, std::int64_t recentCount)
{
    if (recentCount <= 0)
        return {};
    const auto count = static_cast<std::size_t>(recentCount);
    if (links.empty()) {
        auto list = examples(browsers);
        list.resize(std::min(count, list.size()));
        return list;
    }
    std::vector<Row> list;
    for (std::size_t i = 0; i < std::min(count, links.size()); ++i)
        list.push_back(row(links[i]));
    return list;
}

double MenuPreviewContent::arrivalDelay(int number)
{
    return std::max(number - 5, 0) * 0.045;
}

double MenuPreviewContent::departureDelay(int number)
{
    return std::max(9 - number, 0) * 0.025;
}

void MenuPreviewRows::set(const std::vector<MenuPreviewContent::Row>& rows, Time now, bool animated)
{
    const bool moving = animated && m_started;
    m_started = true;
    m_count = rows.size();
    for (int number = 0; number < static_cast<int>(rows.size()); ++number) {
        const auto& row = rows[static_cast<std::size_t>(number)];
        auto found = m_slots.find(number);
        if (found == m_slots.end())
            found = m_slots.emplace(number, Slot{row, AnimatedValue(moving ? 0.0 : 1.0)}).first;
        found->second.row = row;
        if (found->second.presence.target() != 1.0 || !moving) {
            if (moving)
                found->second.presence.animate(
                    1.0, MenuPreviewContent::arrival(), later(now, MenuPreviewContent::arrivalDelay(number)));
            else
                found->second.presence.jump(1.0);
        }
    }
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        if (it->first < static_cast<int>(rows.size())) {
            ++it;
            continue;
        }
        if (!moving) {
            it = m_slots.erase(it);
            continue;
        }
        if (it->second.presence.target() != 0.0)
            it->second.presence.animate(
                0.0, MenuPreviewContent::departure(), later(now, MenuPreviewContent::departureDelay(it->first)));
        ++it;
    }
}

std::vector<MenuPreviewRows::Shown> MenuPreviewRows::at(Time now) const
{
    std::vector<Shown> shown;
    for (const auto& [number, slot] : m_slots) {
        const double presence = slot.presence.value(now);
        const bool leaving = slot.presence.target() == 0.0;
        if (leaving && !slot.presence.isAnimating(now))
            continue;
        // Arriving rows come down from 8 above; leaving ones only fade.
        const double offset = leaving ? 0.0 : 8.0 * (1.0 - presence);
        shown.push_back({number, slot.row, std::clamp(presence, 0.0, 1.0), offset});
    }
    return shown;
}

bool MenuPreviewRows::isMoving(Time now) const
{
    return std::any_of(
        m_slots.begin(), m_slots.end(), [now](const auto& slot) { return slot.second.presence.isAnimating(now); });
}

} // namespace quarn
