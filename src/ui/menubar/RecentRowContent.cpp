#include "ui/menubar/RecentRowContent.h"

#include "core/UrlDisplay.h"
#include "ui/theme/AppTile.h"

#include <QDateTime>

namespace quarn {

RecentRowContent::LinkText RecentRowContent::linkText(const Url& url)
{
    std::string host = UrlDisplay::host(url.host.value_or(""));
    if (const auto port = url.portNumber())
        host += ":" + std::to_string(*port);
    return {QString::fromStdString(host), QString::fromStdString(UrlDisplay::path(url.path))};
}

std::string RecentRowContent::captionText(const std::string& targetLabel, bool picked, const Decision::Reason& reason)
{
    if (picked)
        return targetLabel + ", picked by hand";
    switch (reason.kind) {
    case Decision::Reason::Kind::rule:
        return targetLabel + ", by rule " + std::to_string(reason.index + 1);
    case Decision::Reason::Kind::fallback:
        return targetLabel + ", because no rule matched";
    case Decision::Reason::Kind::paused:
        return targetLabel + ", while paused";
    case Decision::Reason::Kind::loopGuard:
        return targetLabel + ", sent back by that browser";
    }
    return targetLabel;
}

std::string RecentRowContent::captionText(const std::string& targetLabel, bool picked, const Decision::Reason& reason,
    const std::optional<RecentLink::NotOpened>& notOpened)
{
    const std::string routed = captionText(targetLabel, picked, reason);
    if (!notOpened)
        return routed;
    switch (*notOpened) {
    case RecentLink::NotOpened::pickerClosed:
        return routed + ", but not opened: the picker was closed without a choice";
    case RecentLink::NotOpened::pickerReplaced:
        return routed + ", but not opened: a later link’s picker took its place";
    case RecentLink::NotOpened::nothingTookIt:
        return routed + ", but not opened: no browser took it";
    case RecentLink::NotOpened::noBrowser:
        return routed + ", but not opened: no web browser is installed";
    }
    return routed;
}

QString RecentRowContent::timeText(Date at, const QLocale& locale, const QTimeZone& zone)
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
    const QTime time = QDateTime::fromMSecsSinceEpoch(milliseconds, zone).time();
    // The C locale's short form alone has seconds: hours and minutes, as every other's.
    if (locale.language() == QLocale::C)
        return locale.toString(time, QStringLiteral("HH:mm"));
    return locale.toString(time, QLocale::ShortFormat);
}

std::vector<RecentRowContent::ReopenItem> RecentRowContent::reopenItems(const std::vector<PickerEntry>& entries)
{
    std::vector<ReopenItem> items;
    for (const PickerEntry& entry : entries) {
        std::string title = entry.name;
        if (entry.target.profile)
            title += " · " + entry.sub;
        items.push_back({QString::fromStdString(title), entry.target});
    }
    return items;
}

RecentRowContent RecentRowContent::of(
    const AppModel& model, const RecentLink& link, const QLocale& locale, const QTimeZone& zone)
{
    return {
        .sourceTile = link.source.bundleID().value_or(AppTile::everythingElse),
        .link = linkText(link.url),
        .targetTile = link.target.app,
        .notOpened = link.notOpened.has_value(),
        .time = timeText(link.at, locale, zone),
        .caption = captionText(model.targetLabel(link.target), link.picked, link.reason, link.notOpened),
    };
}

void OpenRow::toggle(const std::string& linkID)
{
    if (m_id == linkID)
        m_id.reset();
    else
        m_id = linkID;
}

} // namespace quarn
