#pragma once

// The browsers whose profiles the program can list and open, and the two
// readers of their profile stores: "Local State" (JSON) for the Chromium
// family and "profiles.ini" for the Firefox family.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quarn {

// Which profile store a browser keeps and which launch options it takes.
enum class BrowserFamily { chromium, firefox };

std::string_view rawValue(BrowserFamily family);
// The family with this raw text ("chromium", "firefox"); none for any other.
std::optional<BrowserFamily> browserFamily(std::string_view raw);

struct BrowserInfo {
    std::string bundleID;
    BrowserFamily family = BrowserFamily::chromium;
    // The browser's profile-store folder in ProfileLaunch::folders(). Browsers
    // sharing a key share one store and one profile list.
    std::string key;

    bool operator==(const BrowserInfo&) const = default;
};

struct BrowserProfile {
    // What a launch needs to choose the profile: the profile's folder name in
    // the Chromium family, the profile's name in the Firefox family.
    std::string id;
    std::string name; // shown to the user
    // The profile the browser opens when started without one.
    bool isDefault = false;

    bool operator==(const BrowserProfile&) const = default;
};

// The installations of the Firefox family that share a "profiles.ini", by
// their keys (FirefoxInstall::key): the reading browser's own, when known,
// and those of the family's other browsers on this machine.
struct FirefoxInstalls {
    std::optional<std::string> own{};
    std::vector<std::string> others{};

    bool operator==(const FirefoxInstalls&) const = default;
};

// Profile lists by browser bundle identifier, in code-point order of the
// identifiers.
using ProfilesByBrowser = std::map<std::string, std::vector<BrowserProfile>>;

namespace Browsers {

// The ten known browsers by bundle identifier. Any other browser (Safari
// among them) has no readable profiles and opens without profile arguments.
const std::unordered_map<std::string, BrowserInfo>& known();

} // namespace Browsers

namespace ProfileParser {

// The profiles of a "Local State" file, sorted by name for the user's
// locale; none when the bytes are not valid UTF-8 JSON of the expected shape.
std::optional<std::vector<BrowserProfile>> chromium(std::string_view localState);

// The profiles of a "profiles.ini" text in file order, as the installation
// `installs.own` sees them. Its default is the one its own "Install"
// section names; where the store has Install sections but none of its own
// (or its key is unknown), the browser makes or picks its profile itself
// and none is marked. A store without Install sections marks the profile
// with "Default=1". The default profile of another installation on this
// machine is that installation's and is not listed. Text that is not valid
// UTF-8 lists no profiles.
std::vector<BrowserProfile> firefox(std::string_view profilesINI, const FirefoxInstalls& installs = {});

// The UTF-8 text cut at every newline character (line feed, carriage return,
// vertical tab, form feed, next line, line and paragraph separators). A
// CRLF pair leaves an empty piece between its two breaks.
std::vector<std::string_view> lines(std::string_view text);

} // namespace ProfileParser
} // namespace quarn
