#pragma once

// The text of a mimeapps.list file (freedesktop MIME applications
// associations), or of the older defaults.list and mimeinfo.cache that share
// its form: which desktop entries are the defaults for a type, and changing
// that one entry while keeping the rest of the file as it was. The keys and
// values of any file of that form (KDE's kdeglobals among them) are read
// and changed the same way.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarn::MimeAppsList {

// The groups of the file.
inline constexpr std::string_view defaultApplications = "Default Applications";
inline constexpr std::string_view addedAssociations = "Added Associations";
inline constexpr std::string_view removedAssociations = "Removed Associations";
// The one group of mimeinfo.cache, the index update-desktop-database writes
// of the types each folder's entries declare.
inline constexpr std::string_view mimeCache = "MIME Cache";

// A line longer than this is of no tool's making, and says nothing a
// reading takes in: reading skips it (a change keeps it as it is). A desktop
// file ID is at most 255 bytes; a list of them, a few hundred at most.
inline constexpr std::size_t longestLine = 64 * 1024;

// The desktop file IDs listed for `mimeType` in `group` (its first line for
// the type), in order.
std::vector<std::string> listed(std::string_view text, std::string_view group, std::string_view mimeType);

// The desktop file IDs listed for `mimeType` under [Default Applications],
// in order.
std::vector<std::string> defaults(std::string_view text, std::string_view mimeType);

// `text` with `desktopID` as the only default for `mimeType`. Other lines,
// groups and comments stay as they were; the group is added when missing.
std::string withDefault(std::string_view text, std::string_view mimeType, std::string_view desktopID);

// The value of `key` in `group`, trimmed (the first line for the key); none
// when the group does not hold it. A key written with KDE's flags
// ("BrowserApplication[$e]") is that key; one with a locale ("Name[de]") is
// another.
std::optional<std::string> value(std::string_view text, std::string_view group, std::string_view key);

// A file's text kept for the many lookups of one default: what value() and
// listed() would find in it. Its groups are found once; a lookup reads only
// the lines of the groups it asks for, and of those only the lines that
// hold the key it asks for.
class Values {
public:
    explicit Values(std::string_view text);
    // The same, keeping `text` itself rather than a copy.
    explicit Values(std::string&& text);

    std::optional<std::string> value(std::string_view group, std::string_view key) const;
    std::vector<std::string> listed(std::string_view group, std::string_view mimeType) const;

    // Where a group's header line is in the text: its first byte, the byte
    // after it, and its text trimmed.
    struct Header {
        std::size_t start = 0;
        std::size_t end = 0;
        std::string_view text;
    };

private:
    // The text, shared by copies, so that the headers' texts stay valid.
    std::shared_ptr<const std::string> m_text;
    std::vector<Header> m_headers;
};

// Whether `line` is a group header or a line whose key begins with
// `keyPrefix` ("x-scheme-handler/"): a text of only such lines, in order,
// answers every lookup of a key with that beginning as the whole text does.
// Only the line's first character that is no blank and those after it that
// the beginning needs are looked at.
bool isHeaderOrKeyFrom(std::string_view line, std::string_view keyPrefix);

// `text` with `key` in `group` set to `value`: the first line for the key in
// the first such group takes the new value, every other line for it in a
// group of that name goes, and the rest stays as it was; the key is added
// at the end of that group, or in a new group at the end of the text.
std::string withValue(std::string_view text, std::string_view group, std::string_view key, std::string_view value);

} // namespace quarn::MimeAppsList
