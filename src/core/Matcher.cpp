#include "core/Matcher.h"

#include "core/Text.h"
#include "core/Url.h"

namespace quarn::Matcher {

namespace {

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool isAscii(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// In ASCII text every byte is one user-perceived character, except that
// CR LF is a single one. Such text needs neither ICU's lower-casing nor its
// character breaks.
bool bytesAreCharacters(std::string_view text)
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\r')
            return false;
    }
    return true;
}

std::string asciiLowercased(std::string_view text)
{
    std::string out(text);
    for (auto& c : out)
        c = asciiLower(c);
    return out;
}

// The wildcard walk over two sequences of characters. A "*" that has been
// seen absorbs one more target character each time the rest fails, so the
// walk never needs more than the last "*".
template <typename IsStar, typename Same>
bool walk(std::size_t patternLength, std::size_t targetLength, IsStar isStar, Same same)
{
    std::size_t p = 0;
    std::size_t t = 0;
    std::optional<std::size_t> star;
    std::size_t absorbedUpTo = 0;
    while (t < targetLength) {
        if (p == patternLength)
            return true;
        if (isStar(p)) {
            star = p;
            absorbedUpTo = t;
            ++p;
        } else if (same(p, t)) {
            ++p;
            ++t;
        } else if (star) {
            p = *star + 1;
            t = ++absorbedUpTo;
        } else {
            return false;
        }
    }
    for (; p < patternLength; ++p) {
        if (!isStar(p))
            return false;
    }
    return true;
}

// `pattern` of single-byte characters against a lower-cased target of
// single-byte characters.
bool walkBytes(std::string_view pattern, std::string_view lowerTarget)
{
    return walk(
        pattern.size(), lowerTarget.size(), [&](std::size_t p) { return pattern[p] == '*'; },
        [&](std::size_t p, std::size_t t) { return asciiLower(pattern[p]) == lowerTarget[t]; });
}

bool walkCharacters(std::string_view pattern, const std::vector<std::string>& targetCharacters)
{
    const auto patternCharacters = Text::characters(Text::lowercased(pattern));
    return walk(
        patternCharacters.size(), targetCharacters.size(), [&](std::size_t p) { return patternCharacters[p] == "*"; },
        [&](std::size_t p, std::size_t t) { return patternCharacters[p] == targetCharacters[t]; });
}

std::string_view trimmedEntry(std::string_view entry)
{
    const auto isTrimmed = [](char c) { return c == '.' || c == ' '; };
    while (!entry.empty() && isTrimmed(entry.front()))
        entry.remove_prefix(1);
    while (!entry.empty() && isTrimmed(entry.back()))
        entry.remove_suffix(1);
    return entry;
}

// True when the lower-cased `host` is `entry` or lies under it. `entry` is
// lower-cased here when `lowerEntry` is true, and already otherwise.
bool hostUnder(std::string_view host, std::string_view entry, bool lowerEntry)
{
    if (host.size() < entry.size())
        return false;
    const std::size_t offset = host.size() - entry.size();
    if (offset > 0 && host[offset - 1] != '.')
        return false;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        if (host[offset + i] != (lowerEntry ? asciiLower(entry[i]) : entry[i]))
            return false;
    }
    return true;
}

// Plain ASCII, the form of nearly every host and entry: lower-casing is all
// comparableDomain() would do to it.
bool isPlainAscii(std::string_view text)
{
    return isAscii(text) && text.find('%') == std::string_view::npos;
}

bool domainTakes(std::string_view host, std::string_view rawEntry)
{
    // Lower-casing never makes or removes a "." or a blank, so trimming first
    // gives the same entry as trimming the lower-cased text.
    const auto entry = trimmedEntry(rawEntry);
    if (entry.empty())
        return false;
    if (isPlainAscii(entry))
        return hostUnder(host, entry, true);
    // The ASCII form may end in a dot that was a full stop of another script.
    const std::string comparable = comparableDomain(entry);
    const auto trimmed = trimmedEntry(comparable);
    return !trimmed.empty() && hostUnder(host, trimmed, false);
}

bool matchTakes(const Match& match, const Subject& subject)
{
    switch (match.kind) {
    case Match::Kind::any:
        return true;
    case Match::Kind::patterns:
        for (const auto& pattern : match.values) {
            if (subject.targetFits(pattern))
                return true;
        }
        return false;
    case Match::Kind::domains: {
        const auto& host = subject.domainHost();
        if (!host)
            return false;
        for (const auto& entry : match.values) {
            if (domainTakes(*host, entry))
                return true;
        }
        return false;
    }
    }
    return false;
}

// A domain written with the root's final "." ("example.com.") names the
// same site as without it, and browsers visit the same one: rules see the
// host without it.
std::string_view siteHost(std::string_view host)
{
    if (host.ends_with('.'))
        host.remove_suffix(1);
    return host;
}

bool fromFits(const Rule& rule, const Subject& subject)
{
    return rule.from == Rule::anyApp || subject.sourceID() == rule.from;
}

} // namespace

const std::optional<std::string>& Subject::domainHost() const
{
    if (!m_host) {
        if (m_url.host)
            m_host.emplace(comparableDomain(siteHost(*m_url.host)));
        else
            m_host.emplace(std::nullopt);
    }
    return *m_host;
}

const std::string& Subject::target() const
{
    if (!m_target)
        m_target = matchTarget(m_url);
    return *m_target;
}

bool Subject::targetFits(std::string_view pattern) const
{
    if (!m_lowerTarget) {
        const auto& raw = target();
        if (bytesAreCharacters(raw)) {
            m_lowerTarget = asciiLowercased(raw);
        } else {
            m_lowerTarget = Text::lowercased(raw);
            m_targetCharacters = Text::characters(*m_lowerTarget);
        }
    }
    if (!m_targetCharacters && bytesAreCharacters(pattern))
        return walkBytes(pattern, *m_lowerTarget);
    if (!m_targetCharacters)
        m_targetCharacters = Text::characters(*m_lowerTarget);
    return walkCharacters(pattern, *m_targetCharacters);
}

Verdict check(const Rule& rule, const Source& source, const Url& url)
{
    return check(rule, Subject(source, url));
}

Verdict check(const Rule& rule, const Subject& subject)
{
    if (!rule.enabled)
        return Verdict::off();
    if (!fromFits(rule, subject))
        return Verdict::notFrom(rule.from);
    return matchTakes(rule.match, subject) ? Verdict::match() : Verdict::notMatched();
}

bool takes(const Rule& rule, const Subject& subject)
{
    return rule.enabled && fromFits(rule, subject) && matchTakes(rule.match, subject);
}

std::string comparableDomain(std::string_view name)
{
    if (isPlainAscii(name))
        return asciiLowercased(name);
    std::optional<std::string> decoded;
    if (name.find('%') != std::string_view::npos)
        decoded = percentDecode(name);
    const std::string_view unicode = decoded ? std::string_view(*decoded) : name;
    if (!isAscii(unicode)) {
        if (auto ascii = Text::asciiDomain(unicode))
            return std::move(*ascii);
    }
    return Text::lowercased(name);
}

std::string matchTarget(const Url& url)
{
    std::string target;
    if (url.host)
        target = Text::lowercased(siteHost(*url.host));
    if (const auto port = url.portNumber()) {
        target += ':';
        target += std::to_string(*port);
    }
    target += url.path;
    return target;
}

bool wildcard(std::string_view pattern, std::string_view target)
{
    if (bytesAreCharacters(pattern) && bytesAreCharacters(target))
        return walkBytes(pattern, asciiLowercased(target));
    return walkCharacters(pattern, Text::characters(Text::lowercased(target)));
}

} // namespace quarn::Matcher
