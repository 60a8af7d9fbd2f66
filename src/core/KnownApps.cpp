/*
 * Turns app kinds and starter groups into their raw text and titles, looks up the header's tables
 * of known names and Linux desktop ids, guesses a kind from a profile's name, and builds the
 * first-run starter suggestions. `suggestions` finds the first profile of each kind through
 * `KnownApps::kind`, picks a fallback browser, and then walks the app tables in the order of
 * allStarterGroups, so its output is already grouped.
 */
#include "core/KnownApps.h"

#include "core/Text.h"

#include <algorithm>
#include <map>

namespace quarn {

std::string_view rawValue(AppKind kind)
{
    switch (kind) {
    case AppKind::work:
        return "work";
    case AppKind::personal:
        return "personal";
    case AppKind::developer:
        return "developer";
    }
    // Reached only for a value outside the enumerators.
    return {};
}

// Reverses rawValue by trying each kind in turn; the comparison is exact, so "Work" gives none.
std::optional<AppKind> appKind(std::string_view raw)
{
    for (const auto kind : {AppKind::work, AppKind::personal, AppKind::developer}) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

namespace KnownApps {

std::optional<std::string_view> name(std::string_view identifier)
{
    // A linear search in which the first matching row wins.
    for (const auto& row : names) {
        if (row.identifier == identifier)
            return row.name;
    }
    return std::nullopt;
}

// For example, "firefox_firefox" gives "org.mozilla.firefox", while an id with no row, such as
// "org.gnome.Epiphany", comes back unchanged.
std::string identifierForDesktopID(std::string_view desktopID)
{
    for (const auto& row : linuxDesktopIDs) {
        if (row.desktopID == desktopID)
            return std::string(row.identifier);
    }
    return std::string(desktopID);
}

} // namespace KnownApps

std::string_view rawValue(StarterGroup group)
{
    switch (group) {
    case StarterGroup::work:
        return "work";
    case StarterGroup::sites:
        return "sites";
    case StarterGroup::developer:
        return "developer";
    case StarterGroup::either:
        return "either";
    case StarterGroup::personal:
        return "personal";
    }
    return {};
}

std::string_view title(StarterGroup group)
{
    switch (group) {
    case StarterGroup::work:
        return "Work apps";
    case StarterGroup::sites:
        return "Apps that open their own links";
    case StarterGroup::developer:
        return "Developer tools";
    case StarterGroup::either:
        return "Work or personal";
    case StarterGroup::personal:
        return "Personal";
    }
    return {};
}

namespace KnownApps {

const std::unordered_map<std::string, AppKind>& kinds()
{
    // Built once, on the first call. insert_or_assign lets a later table overwrite an earlier one,
    // and the order work, personal, either, developer is what makes the either apps count as
    // personal.
    static const std::unordered_map<std::string, AppKind> table = [] {
        std::unordered_map<std::string, AppKind> map;
        const auto insert = [&](const auto& apps, AppKind kind) {
            for (const auto app : apps)
                map.insert_or_assign(std::string(app), kind);
        };
        insert(work, AppKind::work);
        insert(personal, AppKind::personal);
        insert(either, AppKind::personal);
        insert(developer, AppKind::developer);
        return map;
    }();
    return table;
}

std::optional<AppKind> kind(std::string_view profileName)
{
    // The order of the checks decides overlaps: "Home Office" contains "office" and is work before
    // "home" is tried, and "Dev Work" is work too. "Me" must match the whole name, because as a
    // substring it would also match "home" and "company". "test" is a substring check, so "Latest"
    // counts as developer.
    const std::string name = Text::lowercased(profileName);
    const auto containsAny = [&](std::initializer_list<std::string_view> words) {
        return std::any_of(
            words.begin(), words.end(), [&](std::string_view word) { return name.find(word) != std::string::npos; });
    };
    if (containsAny({"work", "office", "company", "job", "\u5de5\u4f5c", "\u516c\u53f8"}))
        return AppKind::work;
    if (containsAny({"personal", "home", "private", "\u500b\u4eba", "\u79c1\u4eba", "\u4e2a\u4eba"}))
        return AppKind::personal;
    if (name == "me")
        return AppKind::personal;
    if (containsAny({"dev", "test", "staging", "\u958b\u767c"}))
        return AppKind::developer;
    return std::nullopt;
}

} // namespace KnownApps

namespace Starter {

namespace {

// The first profile whose name suggests a kind, with its browser.
struct KindProfile {
    AppKind kind;
    std::string browser;
    std::string id;

    Target target() const { return {browser, id}; }
    // The kind its name suggests: the row beside it names the profile itself.
    std::string why() const
    {
        switch (kind) {
        case AppKind::work:
            return "Work profile";
        case AppKind::personal:
            return "Personal profile";
        // Developer falls through to the return below the switch.
        case AppKind::developer:
            break;
        }
        return "Dev profile";
    }
};

// The id is "starter-" followed by the suffix, for example "starter-figma.com".
Rule starterRule(std::string idSuffix, std::string from, Match match, Target open)
{
    return Rule{"starter-" + idSuffix, std::move(from), std::move(match), std::move(open), true, true, false};
}

} // namespace

std::vector<Suggestion> suggestions(
    const std::set<std::string>& installed, const ProfilesByBrowser& profiles, const std::vector<std::string>& browsers)
{
    // try_emplace keeps only the first profile found for each kind, in the order `profiles` is
    // walked.
    std::map<AppKind, KindProfile> byKind;
    for (const auto& [browser, list] : profiles) {
        for (const auto& profile : list) {
            if (const auto kind = KnownApps::kind(profile.name))
                byKind.try_emplace(*kind, KindProfile{*kind, browser, profile.id});
        }
    }
    const auto kindProfile = [&](AppKind kind) -> const KindProfile* {
        const auto it = byKind.find(kind);
        return it == byKind.end() ? nullptr : &it->second;
    };
    const KindProfile* workProfile = kindProfile(AppKind::work);
    const KindProfile* personalProfile = kindProfile(AppKind::personal);
    const KindProfile* developerProfile = kindProfile(AppKind::developer);

    // The first browser of `profiles`, or else the first installed browser that is not Safari.
    // When neither exists, the work and either suggestions that would need it are left out.
    std::optional<std::string> plainBrowser;
    if (!profiles.empty()) {
        plainBrowser = profiles.begin()->first;
    } else {
        const auto it = std::find_if(
            browsers.begin(), browsers.end(), [](const std::string& id) { return id != Target::safari().app; });
        if (it != browsers.end())
            plainBrowser = *it;
    }

    const auto isInstalled = [&](std::string_view app) { return installed.contains(std::string(app)); };
    std::vector<Suggestion> out;

    // An installed work app opens its links in the work profile, ticked. Without one it goes to
    // the plain browser, unticked. Without either, it gets no suggestion.
    for (const auto app : KnownApps::work) {
        if (!isInstalled(app))
            continue;
        if (workProfile) {
            out.push_back({{starterRule(std::string(app), std::string(app), Match::any(), workProfile->target())},
                workProfile->why(), true, StarterGroup::work});
        } else if (plainBrowser) {
            out.push_back(
                {{starterRule(std::string(app), std::string(app), Match::any(), Target{*plainBrowser, std::nullopt})},
                    "Keeps work apart", false, StarterGroup::work});
        }
    }

    // A site rule applies to links from any app that match the domain, and it opens them in the
    // site's own app, ticked.
    for (const auto& row : KnownApps::site) {
        if (!isInstalled(row.app))
            continue;
        out.push_back({{starterRule(std::string(row.domain), Rule::anyApp, Match::domains({std::string(row.domain)}),
                           Target{std::string(row.app), std::nullopt})},
            "App installed", true, StarterGroup::sites});
    }

    std::vector<std::string> tools;
    for (const auto app : KnownApps::developer) {
        if (isInstalled(app))
            tools.emplace_back(app);
    }
    if (!tools.empty() && (developerProfile || plainBrowser)) {
        const Target target = developerProfile ? developerProfile->target() : Target{*plainBrowser, std::nullopt};
        Suggestion suggestion{
            {}, developerProfile ? developerProfile->why() : "Dev tools", true, StarterGroup::developer};
        for (const auto& tool : tools)
            suggestion.rules.push_back(
                starterRule(tool, tool, Match::patterns({"localhost:*", "127.0.0.1:*"}), target));
        out.push_back(std::move(suggestion));
    }

    // Apps used either way go to the work profile, or else the plain browser, unticked, since the
    // user has to choose.
    if (workProfile || plainBrowser) {
        const Target target = workProfile ? workProfile->target() : Target{*plainBrowser, std::nullopt};
        for (const auto app : KnownApps::either) {
            if (isInstalled(app))
                out.push_back({{starterRule(std::string(app), std::string(app), Match::any(), target)},
                    "Work or personal?", false, StarterGroup::either});
        }
    }

    // Personal apps are suggested only when a personal profile exists; there is no fallback
    // browser for them.
    if (personalProfile) {
        for (const auto app : KnownApps::personal) {
            if (isInstalled(app))
                out.push_back(
                    {{starterRule(std::string(app), std::string(app), Match::any(), personalProfile->target())},
                        personalProfile->why(), true, StarterGroup::personal});
        }
    }
    return out;
}

} // namespace Starter
} // namespace quarn
