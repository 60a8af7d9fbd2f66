// The head of the link pipeline: taking a link in, the picker hand-off and
// its answer, rules learned from picks and recent links, counting, and the
// detail lines of detailed logging.

#include "app/AppModel.h"

#include "app/AppLookup.h"
#include "app/Preferences.h"
#include "core/Calendar.h"
#include "core/LogEntry.h"
#include "core/Uuid.h"
#include "platform/Clock.h"
#include "platform/Keyboard.h"
#include "platform/MainBundle.h"
#include "platform/UserDefaults.h"
#include "platform/Workspace.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <utility>

namespace quarn {

namespace {

constexpr std::size_t recentLinksKept = 50;

// Held modifiers as the journal writes them: by the names their keys carry
// on this computer, in the order key combinations are written here.
constexpr struct {
    Modifier modifier;
    const char* glyph;
} modifierGlyphs[] = {
    {Modifier::control, "Ctrl"},
    {Modifier::option, "Alt"},
    {Modifier::shift, "Shift"},
    {Modifier::command, "Super"},
};

ModifierFlags currentModifiers(const Platform& platform)
{
    return platform.keyboard ? platform.keyboard->modifierFlags() : ModifierFlags{};
}

std::string heldGlyphs(ModifierFlags flags)
{
    std::string glyphs;
    for (const auto& entry : modifierGlyphs) {
        const auto bit = static_cast<std::uint32_t>(entry.modifier);
        if ((flags.rawValue & bit) == bit)
            glyphs += (glyphs.empty() ? "" : "+") + std::string(entry.glyph);
    }
    return glyphs;
}

// A text in double quotes as its default textual form writes it, escaping
// backslash, both quotes, the usual control characters, and any other
// ASCII control character as \u{XX}. Other characters stay as they are.
std::string quotedText(std::string_view text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
        case '\'':
        case '"':
            out += '\\';
            out += c;
            break;
        case '\0':
            out += "\\0";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                out += "\\u{";
                out += hex[byte >> 4];
                out += hex[byte & 0xF];
                out += '}';
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// A reason as journal and log lines show it: "fallback", "paused",
// "loopGuard", or "rule(index: 2, id: "…")".
std::string reasonText(const Decision::Reason& reason)
{
    switch (reason.kind) {
    case Decision::Reason::Kind::rule:
        return "rule(index: " + std::to_string(reason.index) + ", id: " + quotedText(reason.id) + ")";
    case Decision::Reason::Kind::fallback:
        return "fallback";
    case Decision::Reason::Kind::paused:
        return "paused";
    case Decision::Reason::Kind::loopGuard:
        return "loopGuard";
    }
    return {};
}

// The link's host as written; an empty host (as in "file:///x") is none.
std::optional<std::string> hostOf(const Url& url)
{
    if (!url.host || url.host->empty())
        return std::nullopt;
    return url.host;
}

std::string withoutWWW(std::string host)
{
    if (host.starts_with("www."))
        host.erase(0, 4);
    return host;
}

// The key a link routed for `reason` is counted under; none for those
// not counted.
std::optional<std::string> countKey(const Decision::Reason& reason)
{
    switch (reason.kind) {
    case Decision::Reason::Kind::paused:
    case Decision::Reason::Kind::loopGuard:
        return std::nullopt;
    case Decision::Reason::Kind::rule:
        return reason.id;
    case Decision::Reason::Kind::fallback:
        return std::string(LinkCounts::fallbackKey);
    }
    return std::nullopt;
}

std::optional<std::string> ownBundleID(const Platform& platform)
{
    return platform.mainBundle ? platform.mainBundle->identifier : std::nullopt;
}

} // namespace

void AppModel::handle(const Url& url, const Source& from, IncomingLinks::Fate fate, SharedActivation activation)
{
    const Date now = m_platform.clock->now();
    m_lastLinkAt = now;
    std::erase_if(m_recent, [&](const RecentOpen& open) { return now - open.at > Router::loopWindow; });
    const int batch = m_batcher.add(from, now);
    const bool paused = isPaused(now);
    const Decision decision = Router::decide(url, from, m_rules, paused, m_recent, now);

    logDetail([&] { return logMatchDetail(now); });

    // Read once: each reading asks the window system.
    const ModifierFlags held = currentModifiers(m_platform);
    const std::string glyphs = heldGlyphs(held);
    const std::string sourceText = from.bundleID().value_or("unknown app");
    const std::string reason = reasonText(decision.reason);
    std::string text = "Link from " + sourceText;
    if (!glyphs.empty())
        text += " holding " + glyphs;
    text += " → " + reason + " → " + loggedTarget(m_platform, decision.target);
    const std::optional<std::string> host = hostOf(decision.url);
    std::string path = decision.url.path;
    if (const auto query = decision.url.queryText(); query && isDetailedLogOn())
        path += "?" + *query;
    journal().append(LogEntry{.t = now, .text = text, .host = host, .path = path});

    m_log.notice("Link from %{public}s: %{public}s%{private}s → %{public}s → %{public}s (batch %{public}ld)",
        {sourceText, host.value_or(""), decision.url.path, reason, loggedApp(m_platform, decision.target.app), batch});
    if (decision.unwrappedFrom)
        m_log.notice("Unwrapped from %{public}s", {*decision.unwrappedFrom});

    const RecentLink recent{
        .id = Uuid::random(),
        .at = now,
        .source = from,
        .url = decision.url,
        // The browser the system browser stands for now keeps the link,
        // whichever it stands for later.
        .target = throughStandIn(m_platform, decision.target),
        .reason = decision.reason,
        .picked = false,
    };
    // Published once, the oldest already gone; the list is moved, not
    // copied, since nothing sees it between here and the publishing.
    auto links = std::move(m_recentLinks);
    links.insert(links.begin(), recent);
    if (links.size() > recentLinksKept)
        links.erase(links.begin() + static_cast<std::ptrdiff_t>(recentLinksKept), links.end());
    setRecentLinks(std::move(links));

    // Without a picker window the link cannot wait for an answer: it opens
    // as routed.
    Windows::Picker* picker = m_windows->picker;
    if (picker && (picker->isShowing(batch) || shouldShowPicker(decision, held))) {
        journal().append(LogEntry{.t = now, .text = "Picker shown"});
        // Until the user answers, a run that ends leaves the link unopened.
        fate.asking();
        readBrowsersLeft();
        const QPointer<AppModel> weak(this);
        picker->show(*this, decision.url, from.bundleID(), decision.target, ruleIndex(decision), batch,
            Windows::Picker::Completion(
                [weak, id = recent.id, from, decision, now, fate, activation](
                    std::optional<Target> chosen, bool remember) {
                    if (weak)
                        weak->pickerFinished(chosen, remember, id, from, decision, now, fate, activation);
                },
                [weak, id = recent.id, fate] {
                    fate.settled();
                    if (weak)
                        weak->pickerReplaced(id);
                }));
        return;
    }
    const Calendar& calendar = linkCalendar();
    countToday(now, calendar);
    countLink(decision, now, calendar);
    // The links of a request come one after the other in one go.
    gatherOpens();
    openDecision(decision, from, fate, std::move(activation), recent.id);
}

bool AppModel::shouldShowPicker(const Decision& decision) const
{
    return shouldShowPicker(decision, currentModifiers(m_platform));
}

bool AppModel::shouldShowPicker(const Decision& decision, ModifierFlags flags) const
{
    using Kind = Decision::Reason::Kind;
    if (decision.reason.kind == Kind::paused || decision.reason.kind == Kind::loopGuard)
        return false;
    switch (PickerTrigger::read(*m_platform.defaults).value) {
    case PickerTrigger::option:
        return flags.contains(Modifier::option);
    case PickerTrigger::shift:
        return flags.contains(Modifier::shift);
    case PickerTrigger::always:
        return true;
    case PickerTrigger::unmatched:
        return decision.reason.kind == Kind::fallback;
    case PickerTrigger::never:
        return false;
    }
    return false;
}

std::optional<int> AppModel::ruleIndex(const Decision& decision)
{
    if (decision.reason.kind != Decision::Reason::Kind::rule)
        return std::nullopt;
    return decision.reason.index;
}

void AppModel::setRecentLinks(std::vector<RecentLink> links)
{
    publish(m_recentLinks, std::move(links), &AppModel::recentLinksChanged);
}

void AppModel::trimRecentLinks(std::size_t count)
{
    if (count == 0)
        return;
    auto links = m_recentLinks;
    links.erase(links.end() - static_cast<std::ptrdiff_t>(std::min(count, links.size())), links.end());
    setRecentLinks(std::move(links));
}

void AppModel::pickerFinished(const std::optional<Target>& target, bool remember, const std::string& recentID,
    const Source& source, const Decision& decision, Date at, const IncomingLinks::Fate& fate,
    const SharedActivation& activation)
{
    journal().append(LogEntry{
        .t = m_platform.clock->now(),
        .text = target ? "Picked " + loggedTarget(m_platform, *target)
                       : "Picker closed without a choice; the link wasn’t opened",
    });
    if (!target) {
        fate.settled();
        markNotOpened(recentID, RecentLink::NotOpened::pickerClosed);
        return;
    }

    // The recent link may have been trimmed away while the picker was open.
    const auto found = std::find_if(
        m_recentLinks.begin(), m_recentLinks.end(), [&](const RecentLink& link) { return link.id == recentID; });
    if (found != m_recentLinks.end()) {
        auto links = m_recentLinks;
        auto& link = links[static_cast<std::size_t>(found - m_recentLinks.begin())];
        link.target = *target;
        link.picked = true;
        setRecentLinks(std::move(links));
    }

    const auto host = hostOf(decision.url);
    if (remember && source.kind() == Source::Kind::app && host)
        learnRule(*source.bundleID(), *host, *target, ruleIndex(decision));

    countToday(at, linkCalendar());
    Decision picked = decision;
    picked.target = *target;
    // The picker answers for all its links in one go.
    gatherOpens();
    openDecision(picked, std::nullopt, fate, activation, recentID);
}

void AppModel::pickerReplaced(const std::string& recentID)
{
    journal().append(LogEntry{
        .t = m_platform.clock->now(),
        .text = "Picker replaced by a later link before a choice; the link wasn’t opened",
    });
    markNotOpened(recentID, RecentLink::NotOpened::pickerReplaced);
}

void AppModel::markNotOpened(const std::string& recentID, RecentLink::NotOpened why)
{
    // Gone from the list by now, or not listed at all: nothing to mark.
    const auto found = std::find_if(m_recentLinks.begin(), m_recentLinks.end(),
        [&](const RecentLink& link) { return !recentID.empty() && link.id == recentID; });
    if (found == m_recentLinks.end())
        return;
    auto links = m_recentLinks;
    links[static_cast<std::size_t>(found - m_recentLinks.begin())].notOpened = why;
    setRecentLinks(std::move(links));
}

void AppModel::learnRule(
    const std::string& source, const std::string& host, const Target& target, std::optional<int> position)
{
    insertRule(
        Rule{
            .id = Uuid::random(),
            .from = source,
            .match = Match::domains({withoutWWW(host)}),
            .open = target,
            .enabled = true,
            .bringForward = true,
            .newWindow = false,
        },
        position);
}

void AppModel::tryPicker()
{
    const auto url = Url::parse(Updater::website);
    if (!url)
        return;
    journal().append(LogEntry{.t = m_platform.clock->now(), .text = "Picker tried from the Picker page"});
    Windows::Picker* picker = m_windows->picker;
    if (!picker)
        return;
    const QPointer<AppModel> weak(this);
    picker->show(*this, *url, ownBundleID(m_platform), m_rules.fallback, std::nullopt, Windows::Picker::tryOutBatch,
        [weak, url = *url](std::optional<Target> chosen, bool) {
            if (weak && chosen)
                weak->openDecision(Decision(url, *chosen, Decision::Reason::fallback(), true, false), std::nullopt);
        });
}

void AppModel::reopen(const RecentLink& link, const Target& target)
{
    openDecision(Decision(link.url, target, Decision::Reason::fallback(), true, false), std::nullopt);
}

void AppModel::makeRule(const RecentLink& link)
{
    const auto host = hostOf(link.url);
    const Rule rule{
        .id = Uuid::random(),
        .from = link.source.bundleID().value_or(Rule::anyApp),
        .match = host ? Match::domains({withoutWWW(*host)}) : Match::any(),
        .open = link.target,
        .enabled = true,
        .bringForward = true,
        .newWindow = false,
    };
    prependRule(rule);
    // Focused even when the rules file refused it: the page then shows the error.
    setFocusRuleID(rule.id);
    if (m_windows->settings)
        m_windows->settings->show(*this, SettingsPage::rules);
}

void AppModel::open(const Url& url)
{
    AppModel* model = current();
    if (!model)
        return;
    const std::string scheme = url.lowercaseScheme();
    if (scheme == "http" || scheme == "https") {
        const auto own = ownBundleID(model->m_platform);
        model->handle(url, own ? Source::app(*own) : Source::unknown());
        return;
    }
    if (model->m_platform.workspace)
        model->m_platform.workspace->openWithDefaultApp(url.text());
}

bool AppModel::isDetailedLogOn() const
{
    const UserDefaults& defaults = *m_platform.defaults;
    switch (DetailedLog::read(defaults).value) {
    case DetailedLog::on:
        return true;
    case DetailedLog::day:
        return secondsSince1970(m_platform.clock->now()) < defaults.floating(std::string(DetailedLog::untilKey));
    case DetailedLog::off:
        return false;
    }
    return false;
}

void AppModel::logDetail(const std::function<std::string()>& make) const
{
    if (isDetailedLogOn())
        m_log.notice("Detail: %{public}s", {make()});
}

void AppModel::logIncomingEvent(std::int32_t pid, const std::optional<std::string>& source) const
{
    logDetail([&] { return "GURL from pid " + std::to_string(pid) + " → " + source.value_or("unknown app"); });
}

std::string AppModel::logMatchDetail(Date date) const
{
    std::string apps;
    for (const auto& open : m_recent)
        apps += (apps.empty() ? "" : ", ") + quotedText(open.app);
    return "Matched against " + std::to_string(m_rules.rules.size()) + " rules, paused "
        + (isPaused(date) ? "true" : "false") + ", recent [" + apps + "]";
}

void AppModel::logOpenCommand(const std::vector<std::string>& arguments) const
{
    logDetail([&] {
        // The last argument is the link, which stays out of the log.
        std::string text = "open ";
        for (std::size_t i = 0; i + 1 < arguments.size(); ++i)
            text += (i == 0 ? "" : " ") + arguments[i];
        return text;
    });
}

const Calendar& AppModel::linkCalendar()
{
    const auto now = m_platform.clock->monotonicNow();
    if (!m_linkCalendar || now - m_linkCalendarAt >= std::chrono::seconds(1)) {
        m_linkCalendar = Calendar::current();
        m_linkCalendarAt = now;
    }
    return *m_linkCalendar;
}

void AppModel::countToday(Date date, const Calendar& calendar)
{
    const Date day = calendar.startOfDay(date).value_or(date);
    std::int64_t count = m_linksToday;
    if (day != m_countedDay) {
        m_countedDay = day;
        count = 0;
    }
    publish(m_linksToday, count + 1, &AppModel::linksTodayChanged);
}

void AppModel::countLink(const Decision& decision, Date date, const Calendar& calendar)
{
    if (!CountLinks::read(*m_platform.defaults))
        return;
    const auto counted = countKey(decision.reason);
    if (!counted)
        return;
    const std::string& key = *counted;
    // Which browser a link for the system browser went to is kept with the
    // count, so that it stays with that browser when the system browser
    // changes.
    auto counts = std::move(m_counts);
    counts.add(key, date, calendar, standsFor(m_platform, decision.target.app));
    setCounts(std::move(counts));
    scheduleCountsSave();
}

void AppModel::openedInstead(
    const Decision& decision, const Target& opened, const std::string& recentID, const std::string& text)
{
    journal().append(LogEntry{.t = m_platform.clock->now(), .text = text});
    const auto found = std::find_if(m_recentLinks.begin(), m_recentLinks.end(),
        [&](const RecentLink& link) { return !recentID.empty() && link.id == recentID; });
    if (found == m_recentLinks.end())
        return;
    auto links = m_recentLinks;
    RecentLink& link = links[static_cast<std::size_t>(found - m_recentLinks.begin())];
    link.target = throughStandIn(m_platform, opened);
    const bool counted = !link.picked;
    const Date at = link.at;
    setRecentLinks(std::move(links));

    // Counted for its rule when it came (a picked link is not); it belongs
    // with the fallback's links, which is where the chart draws the browser
    // that opened it.
    const auto key = countKey(decision.reason);
    if (!counted || !key || *key == LinkCounts::fallbackKey || !CountLinks::read(*m_platform.defaults))
        return;
    const auto rule
        = std::find_if(m_rules.rules.begin(), m_rules.rules.end(), [&](const Rule& each) { return each.id == *key; });
    const Calendar& calendar = linkCalendar();
    auto counts = std::move(m_counts);
    counts.remove(
        *key, at, calendar, rule != m_rules.rules.end() ? standsFor(m_platform, rule->open.app) : std::nullopt);
    counts.add(std::string(LinkCounts::fallbackKey), at, calendar, standsFor(m_platform, opened.app));
    setCounts(std::move(counts));
    scheduleCountsSave();
}

} // namespace quarn
