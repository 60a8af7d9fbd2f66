#pragma once

// The user's routing rules as values: where a link opens, where it came from,
// which links a rule takes, one rule and the whole rules document.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

// Where a link opens: a browser's or app's bundle identifier and, optionally,
// one of its profiles. No profile means the browser's own choice; an empty
// profile is a profile.
struct Target {
    std::string app;
    std::optional<std::string> profile;

    bool operator==(const Target&) const = default;

    static Target safari();
};

// Where a link came from: an app's bundle identifier, or unknown.
class Source {
public:
    enum class Kind { app, unknown };

    static Source app(std::string bundleID) { return Source(Kind::app, std::move(bundleID)); }
    static Source unknown() { return Source(Kind::unknown, {}); }

    Kind kind() const { return m_kind; }
    // The identifier of an `app` source; none for `unknown`.
    std::optional<std::string> bundleID() const;

    bool operator==(const Source&) const = default;

private:
    Source(Kind kind, std::string id)
        : m_kind(kind)
        , m_id(std::move(id))
    {
    }

    Kind m_kind;
    std::string m_id; // empty for unknown
};

// Which links a rule takes: every link, a list of domain names or a list of
// wildcard patterns. The list is empty for `any`.
struct Match {
    enum class Kind { domains, patterns, any };

    Kind kind = Kind::any;
    std::vector<std::string> values;

    bool operator==(const Match&) const = default;

    static Match any() { return {}; }
    static Match domains(std::vector<std::string> list) { return {Kind::domains, std::move(list)}; }
    static Match patterns(std::vector<std::string> list) { return {Kind::patterns, std::move(list)}; }
};

struct Rule {
    std::string id; // a UUID text when the program made the rule; may be empty in a hand-edited file
    std::string from; // a bundle identifier, or anyApp
    Match match;
    Target open;
    bool enabled = true;
    bool bringForward = true;
    bool newWindow = false;

    bool operator==(const Rule&) const = default;

    // "*": the rule applies to links from every app, unknown sources included.
    static const std::string anyApp;
};

struct RulesFile {
    std::int64_t version = currentVersion; // read and written, never compared
    Target fallback = Target::safari();
    bool cleanLinks = true;
    std::vector<Rule> rules; // checked top to bottom

    bool operator==(const RulesFile&) const = default;

    static constexpr std::int64_t currentVersion = 1;

    // Gives every rule whose id is the empty text a new random UUID; true
    // when at least one id was given. Ids of blanks and repeated ids stay.
    bool fillMissingIDs();
};

} // namespace quarn

template <> struct std::hash<quarn::Target> {
    std::size_t operator()(const quarn::Target& target) const noexcept;
};

template <> struct std::hash<quarn::Source> {
    std::size_t operator()(const quarn::Source& source) const noexcept;
};
