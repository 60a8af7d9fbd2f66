/*
 * Converts browser families to and from their raw text, keeps a table of known browsers, and reads
 * the two kinds of profile store. The Chromium reader walks the JSON object profile.info_cache,
 * marks the entry whose key equals profile.last_used ("Default" when that is absent) and sorts the
 * entries by localized name. The Firefox reader splits the text into lines and groups key=value
 * pairs under bracketed sections. It then uses the Install sections to choose this installation's
 * default and to drop the defaults of other installations, and lists the Profile sections in file
 * order.
 */
#include "core/Browsers.h"

#include "core/Collation.h"
#include "core/Text.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace quarn {

std::string_view rawValue(BrowserFamily family)
{
    switch (family) {
    case BrowserFamily::chromium:
        return "chromium";
    case BrowserFamily::firefox:
        return "firefox";
    }
    return {};
}

std::optional<BrowserFamily> browserFamily(std::string_view raw)
{
    if (raw == "chromium")
        return BrowserFamily::chromium;
    if (raw == "firefox")
        return BrowserFamily::firefox;
    return std::nullopt;
}

namespace Browsers {

const std::unordered_map<std::string, BrowserInfo>& known()
{
    // Built once, on the first call; initialization of a function-local static is thread-safe in
    // C++11.
    static const std::unordered_map<std::string, BrowserInfo> table = [] {
        const BrowserInfo rows[] = {
            {"com.google.Chrome", BrowserFamily::chromium, "chrome"},
            {"com.google.Chrome.beta", BrowserFamily::chromium, "chrome-beta"},
            {"com.google.Chrome.canary", BrowserFamily::chromium, "chrome-canary"},
            {"org.chromium.Chromium", BrowserFamily::chromium, "chromium"},
            {"com.microsoft.edgemac", BrowserFamily::chromium, "edge"},
            {"com.brave.Browser", BrowserFamily::chromium, "brave"},
            {"com.vivaldi.Vivaldi", BrowserFamily::chromium, "vivaldi"},
            {"org.mozilla.firefox", BrowserFamily::firefox, "firefox"},
            {"org.mozilla.firefoxdeveloperedition", BrowserFamily::firefox, "firefox"},
            {"org.mozilla.nightly", BrowserFamily::firefox, "firefox"},
        };
        std::unordered_map<std::string, BrowserInfo> map;
        for (const auto& row : rows)
            map.emplace(row.bundleID, row);
        return map;
    }();
    return table;
}

} // namespace Browsers

namespace ProfileParser {

namespace {

using json = nlohmann::json;

bool isBlank(UChar32 c)
{
    // A tab or any Unicode space separator (Zs), such as the no-break space; line breaks are not
    // blanks here, since lines() has already cut the text at them.
    return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR;
}

// Leading and trailing spaces (of any width) and tabs removed.
std::string_view trimmed(std::string_view text)
{
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        // Decodes one code point and moves `next` past it, so `start` advances by that character's
        // byte width.
        U8_NEXT(s, next, length, c);
        if (!isBlank(c))
            break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        // Steps back one code point from `previous` but never below `start`, so the two scans
        // cannot cross.
        U8_PREV(s, start, previous, c);
        if (!isBlank(c))
            break;
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

// One bracketed section of profiles.ini. Its views point into the caller's text, which must
// outlive it; a repeated key keeps the later value.
struct Section {
    std::string_view name;
    std::map<std::string_view, std::string_view> values;

    std::optional<std::string_view> value(std::string_view key) const
    {
        const auto it = values.find(key);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    }
};

} // namespace

std::vector<std::string_view> lines(std::string_view text)
{
    // Byte by byte: in UTF-8 no newline's bytes can appear inside another character.
    std::vector<std::string_view> out;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t width = 0;
        // Bytes 0x0A to 0x0D are line feed, vertical tab, form feed and carriage return.
        if (byte >= 0x0A && byte <= 0x0D)
            width = 1;
        else if (text.substr(i, 2) == "\u0085")
            width = 2;
        else if (text.substr(i, 3) == "\u2028" || text.substr(i, 3) == "\u2029")
            width = 3;
        if (width == 0) {
            ++i;
            continue;
        }
        out.push_back(text.substr(lineStart, i - lineStart));
        i += width;
        lineStart = i;
    }
    // The last piece is always added, so empty text gives one empty piece and a trailing newline
    // gives a final empty piece.
    out.push_back(text.substr(lineStart));
    return out;
}

std::optional<std::vector<BrowserProfile>> chromium(std::string_view localState)
{
    if (!Text::isValidUtf8(localState))
        return std::nullopt;
    // With exceptions turned off, malformed JSON yields a discarded value instead of throwing.
    const json tree = json::parse(localState.begin(), localState.end(), nullptr, false);
    if (tree.is_discarded() || !tree.is_object())
        return std::nullopt;
    const auto profile = tree.find("profile");
    if (profile == tree.end() || !profile->is_object())
        return std::nullopt;
    const auto infoCache = profile->find("info_cache");
    if (infoCache == profile->end() || !infoCache->is_object())
        return std::nullopt;

    std::string lastUsed = "Default";
    if (const auto it = profile->find("last_used"); it != profile->end() && it->is_string())
        lastUsed = it->get<std::string>();

    std::vector<BrowserProfile> profiles;
    for (const auto& [id, info] : infoCache->items()) {
        // The id and the shown name both start as the info_cache key, and a string "name" replaces
        // the shown name. For example, with last_used "Profile 1", only the key "Profile 1" is
        // marked default.
        BrowserProfile entry{id, id, id == lastUsed};
        if (info.is_object()) {
            if (const auto name = info.find("name"); name != info.end() && name->is_string())
                entry.name = name->get<std::string>();
        }
        profiles.push_back(std::move(entry));
    }

    const Collation::LocalizedStandard byName;
    // A stable sort keeps the key order of the object among equal names; nlohmann::json iterates
    // object keys in sorted order.
    std::stable_sort(profiles.begin(), profiles.end(),
        [&](const BrowserProfile& a, const BrowserProfile& b) { return byName(a.name, b.name); });
    return profiles;
}

std::vector<BrowserProfile> firefox(std::string_view profilesINI, const FirefoxInstalls& installs)
{
    // Far beyond any real store, and beyond what the trimming's indices hold.
    if (profilesINI.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())
        || !Text::isValidUtf8(profilesINI))
        return {};

    std::vector<Section> sections;
    for (const auto rawLine : lines(profilesINI)) {
        const auto line = trimmed(rawLine);
        // A trimmed line wrapped in brackets opens a section; "[]" opens one with an empty name.
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        const auto equals = line.find('=');
        // Lines without '=' and pairs before the first section are ignored. Only the first '='
        // splits, so a value may itself contain '=', and spaces around the '=' stay in the key and
        // the value.
        if (equals == std::string_view::npos || sections.empty())
            continue;
        sections.back().values.insert_or_assign(line.substr(0, equals), line.substr(equals + 1));
    }

    const auto installSection = [&](std::string_view key) -> const Section* {
        const auto found = std::find_if(sections.begin(), sections.end(),
            [&](const Section& s) { return s.name.starts_with("Install") && s.name.substr(7) == key; });
        return found == sections.end() ? nullptr : &*found;
    };
    // Any Install section at all switches default marking from "Default=1" to the own
    // installation's choice.
    const bool hasInstalls
        = std::any_of(sections.begin(), sections.end(), [](const Section& s) { return s.name.starts_with("Install"); });
    std::optional<std::string_view> installDefault;
    if (installs.own) {
        if (const Section* own = installSection(*installs.own))
            installDefault = own->value("Default");
    }
    std::vector<std::string_view> othersDefaults;
    for (const auto& other : installs.others) {
        if (other == installs.own)
            continue;
        if (const Section* section = installSection(other)) {
            // A default equal to the own installation's is kept, so a profile that both
            // installations use as default stays listed.
            if (const auto path = section->value("Default"); path && path != installDefault)
                othersDefaults.push_back(*path);
        }
    }

    std::vector<BrowserProfile> profiles;
    for (const auto& section : sections) {
        if (!section.name.starts_with("Profile"))
            continue;
        const auto name = section.value("Name");
        if (!name)
            continue;
        const auto path = section.value("Path");
        // A profile that is another installation's default is dropped; a section without Path is
        // never dropped here.
        if (path && std::find(othersDefaults.begin(), othersDefaults.end(), *path) != othersDefaults.end())
            continue;
        // With Install sections, a profile is default only when its Path equals the own
        // installation's Default, so with no own default none is marked. Without Install sections,
        // its own Default value must be exactly "1".
        const bool isDefault = hasInstalls ? installDefault && path == installDefault : section.value("Default") == "1";
        profiles.push_back({std::string(*name), std::string(*name), isDefault});
    }
    return profiles;
}

} // namespace ProfileParser
} // namespace quarn
