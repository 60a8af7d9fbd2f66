/*
 * Holds the apps the chooser offers, the subset that matches the query, and the position the user
 * is at. The constructor sorts m_all once and then calls setQuery(""), so shown() starts as every
 * app and the first one is current. setQuery rebuilds m_shown from m_all and tries to keep the app
 * that was chosen before. setCurrent and move change only m_current, always within m_shown, and
 * chosen reads m_shown through it.
 */
#include "ui/AppChoices.h"

#include "app/AppLookup.h"
#include "core/Ascii.h"
#include "core/Collation.h"
#include "core/Text.h"
#include "platform/Apps.h"
#include "platform/MainBundle.h"
#include "platform/Platform.h"

#include <algorithm>

namespace quarn {
namespace {

bool isThisProgram(const std::string& identifier, const Platform& platform)
{
    // Matches the release identifier, any debug identifier, and the identifier of the running
    // bundle when the platform has one.
    return identifier == MainBundle::releaseIdentifier || MainBundle::isDebugIdentifier(identifier)
        || (platform.mainBundle && platform.mainBundle->identifier == identifier);
}

std::vector<AppChoice> offered(const Platform& platform)
{
    std::vector<AppChoice> apps;
    if (!platform.apps)
        return apps;
    for (const auto& app : platform.apps->installedApps()) {
        // An app with no identifier is skipped, because every choice is keyed by its identifier.
        if (!app.identifier || isThisProgram(*app.identifier, platform))
            continue;
        apps.push_back(
            {*app.identifier, appName(platform, *app.identifier), app.location, app.genericName, app.keywords});
    }
    return apps;
}

} // namespace

AppChoices::AppChoices(const Platform& platform)
    : AppChoices(offered(platform))
{
}

AppChoices::AppChoices(std::vector<AppChoice> apps)
    : m_all(std::move(apps))
{
    // Two apps may carry one name; the identifier keeps their order the same
    // on every showing.
    const Collation::LocalizedStandard order;
    std::sort(m_all.begin(), m_all.end(), [&](const AppChoice& a, const AppChoice& b) {
        const int byName = order.compare(a.name, b.name);
        // Ties on the localized name fall back to a plain byte comparison of identifiers. For
        // example, two apps named "Editor" with the identifiers a.x and b.y always come out as
        // a.x, then b.y.
        return byName != 0 ? byName < 0 : a.identifier < b.identifier;
    });
    setQuery("");
}

void AppChoices::setQuery(std::string_view text)
{
    // The previous choice is captured before m_shown is replaced. Later it is found again by
    // comparing whole values, field by field.
    const auto was = chosen();
    m_query = std::string(text);
    // Matching lowercases both the query and each field and looks for a substring. For example, "
    // Web " becomes "web", which matches the generic name "Web Browser".
    const std::string wanted = Text::lowercased(Ascii::trimmed(text));
    m_shown.clear();
    const auto holds
        = [&wanted](const std::string& field) { return Text::lowercased(field).find(wanted) != std::string::npos; };
    for (const auto& app : m_all) {
        if (wanted.empty() || holds(app.name) || holds(app.identifier) || (app.genericName && holds(*app.genericName))
            || std::any_of(app.keywords.begin(), app.keywords.end(), holds))
            m_shown.push_back(app);
    }
    // The reset comes before the early return, so current stays none whenever nothing shows.
    m_current.reset();
    if (m_shown.empty())
        return;
    m_current = 0;
    if (was) {
        const auto still = std::find(m_shown.begin(), m_shown.end(), *was);
        if (still != m_shown.end())
            m_current = static_cast<std::size_t>(still - m_shown.begin());
    }
}

void AppChoices::setCurrent(std::size_t position)
{
    if (position < m_shown.size())
        m_current = position;
}

void AppChoices::move(int by)
{
    if (!m_current)
        return;
    const auto last = static_cast<long>(m_shown.size()) - 1;
    // Signed arithmetic keeps upward moves from wrapping, and clamping stops at either end. For
    // example, with 5 rows shown and current at 3, +10 gives 4 and -10 gives 0.
    m_current = static_cast<std::size_t>(std::clamp(static_cast<long>(*m_current) + by, 0L, last));
}

std::optional<AppChoice> AppChoices::chosen() const
{
    if (!m_current)
        return std::nullopt;
    return m_shown[*m_current];
}

} // namespace quarn
