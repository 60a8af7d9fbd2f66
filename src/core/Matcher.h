#pragma once

// Tests one rule against one link and says why it does or does not take it.

#include "core/RulesFile.h"
#include "core/Url.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// What a rule said about a link.
struct Verdict {
    enum class Kind { notFrom, match, off, notMatched };

    Kind kind = Kind::notMatched;
    std::string from; // the rule's `from`, for notFrom only

    bool operator==(const Verdict&) const = default;

    static Verdict notFrom(std::string from) { return {Kind::notFrom, std::move(from)}; }
    static Verdict match() { return {Kind::match, {}}; }
    static Verdict off() { return {Kind::off, {}}; }
    static Verdict notMatched() { return {Kind::notMatched, {}}; }
};

namespace Matcher {

// A link from a source, about to be tested against many rules: its host in
// the form domains are compared in and its match target are worked out
// once, when a rule first needs them. It refers to the link, which must
// outlive it.
class Subject {
public:
    Subject(const Source& source, const Url& url)
        : m_sourceID(source.bundleID())
        , m_url(url)
    {
    }
    Subject(const Source&, Url&&) = delete;

    // The source's bundle identifier; none for an unknown source.
    const std::optional<std::string>& sourceID() const { return m_sourceID; }
    // The host as domain entries are compared with it (comparableDomain,
    // without a final "."); none without a host.
    const std::optional<std::string>& domainHost() const;
    // matchTarget(url()).
    const std::string& target() const;
    // wildcard(pattern, target()), with the target prepared only once.
    bool targetFits(std::string_view pattern) const;

private:
    std::optional<std::string> m_sourceID;
    const Url& m_url;
    mutable std::optional<std::optional<std::string>> m_host;
    mutable std::optional<std::string> m_target;
    // The target as the wildcard compares it: lower-cased, and split into
    // characters unless every byte is one.
    mutable std::optional<std::string> m_lowerTarget;
    mutable std::optional<std::vector<std::string>> m_targetCharacters;
};

// The verdict of `rule` on `url` from `source`; the link is taken as given
// (the caller unwraps and cleans it).
Verdict check(const Rule& rule, const Source& source, const Url& url);
Verdict check(const Rule& rule, const Subject& subject);

// True when check() would say `match`; for callers that need no more.
bool takes(const Rule& rule, const Subject& subject);

// A domain name in the one form in which hosts and domain entries are
// compared: lower-cased, and a name with letters beyond ASCII (written as
// such or percent-encoded) in its ASCII form, so that "bücher.de" and
// "xn--bcher-kva.de" are the same domain. Other text stays as written
// (escapes of ASCII characters are not resolved); a name that is no valid
// international domain name is only lower-cased.
std::string comparableDomain(std::string_view name);

// What patterns are tested against: the lower-cased host as written (less a
// final "."), ":" and the port in decimal when one is written, then the path
// as written.
std::string matchTarget(const Url& url);

// True when `pattern` takes a leading part of `target`, ignoring letter case
// and comparing user-perceived characters; "*" stands for any run of them.
bool wildcard(std::string_view pattern, std::string_view target);

} // namespace Matcher
} // namespace quarn
