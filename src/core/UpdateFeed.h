#pragma once

// The update feed: the small JSON document at /updates.json on the release
// host that names the newest release. Nothing in a feed is used before it
// passes the trust test.

#include "core/Expected.h"
#include "core/Url.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// An operating-system version: major, minor and patch.
struct SystemVersion {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;

    auto operator<=>(const SystemVersion&) const = default;
};

struct UpdateFeed {
    std::string version; // shown to the user, such as "1.4.2"
    std::int64_t build = 0; // compared with the running build
    Url url; // the archive: a zip holding the application bundle
    std::string sha256; // the archive's digest, 64 hexadecimal digits
    std::string minimumSystemVersion; // "15", "15.2" or "15.2.1"
    std::optional<std::string> notes = {}; // none by default

    bool operator==(const UpdateFeed&) const = default;

    enum class Verdict {
        update, // offer the update
        current, // the running build is as new or newer
        needsNewerSystem, // the running system is older than the update needs
        untrusted, // the feed fails the trust test, or its minimum system can't be read
    };

    // The release host, lower case: the one host the program fetches from.
    static const std::string& host();
    // https://<host>/updates.json
    static const Url& feedURL();

    // True when the feed may be acted on: an https link to a ".zip" path on
    // the release host (port absent or 443, no user or password) and a
    // digest of 64 hexadecimal digits.
    bool isTrusted() const;

    // What to do with this feed on a running build and system.
    Verdict verdict(std::int64_t runningBuild, SystemVersion system) const;
    bool isUpdate(std::int64_t runningBuild, SystemVersion system) const;

    // "major[.minor[.patch]]" with whole numbers of 0 or more; missing parts
    // are 0. None when the text has another form.
    static std::optional<SystemVersion> parseVersion(std::string_view text);

    // The feed from its JSON, or the description of why it can't be read.
    // "version", "build", "url", "sha256" and "minimumSystemVersion" are
    // required; "notes" may be missing or null; other keys are ignored.
    static Expected<UpdateFeed, std::string> decode(std::string_view bytes);
    // Compact JSON with the same keys; "notes" only when present.
    std::string encode() const;
};

} // namespace quarn
