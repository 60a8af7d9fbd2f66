#include "platform/linux/xdg/MimeAppsList.h"
#include "core/Ascii.h"

namespace quarn::MimeAppsList {
namespace {

// What a line of the file has around its values.
constexpr std::string_view blanks = " \t\r\n";

// Lines with their line ends, so that the file can be put back together as it was.
std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto length = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

bool isGroupHeader(std::string_view line)
{
    const auto text = Ascii::trimmed(line, blanks);
    return !text.empty() && text.front() == '[';
}

std::string headerOf(std::string_view group)
{
    return "[" + std::string(group) + "]";
}

std::optional<std::string_view> keyOf(std::string_view line)
{
    const auto text = Ascii::trimmed(line, blanks);
    if (text.empty() || text.front() == '#' || text.front() == '[')
        return std::nullopt;
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return Ascii::trimmed(text.substr(0, equals), blanks);
}

// Whether the line sets `key`: KDE writes flags after a key ("[$e]" to
// expand it, "[$i]" to lock it), which leave it the same key.
bool setsKey(std::string_view line, std::string_view key)
{
    const auto found = keyOf(line);
    if (!found || !found->starts_with(key))
        return false;
    const auto flags = found->substr(key.size());
    return flags.empty() || (flags.starts_with("[$") && flags.ends_with(']'));
}

} // namespace

std::optional<std::string> value(std::string_view text, std::string_view group, std::string_view key)
{
    const std::string header = headerOf(group);
    bool inGroup = false;
    for (const auto line : linesOf(text)) {
        if (isGroupHeader(line)) {
            inGroup = Ascii::trimmed(line, blanks) == header;
            continue;
        }
        if (inGroup && setsKey(line, key)) {
            const std::string_view set = Ascii::trimmed(line, blanks);
            return std::string(Ascii::trimmed(set.substr(set.find('=') + 1), blanks));
        }
    }
    return std::nullopt;
}

std::vector<std::string> listed(std::string_view text, std::string_view group, std::string_view mimeType)
{
    const auto list = value(text, group, mimeType);
    std::vector<std::string> ids;
    std::string_view rest = list ? std::string_view(*list) : std::string_view();
    while (!rest.empty()) {
        const auto semicolon = rest.find(';');
        if (const auto id = Ascii::trimmed(rest.substr(0, semicolon), blanks); !id.empty())
            ids.emplace_back(id);
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    }
    return ids;
}

std::vector<std::string> defaults(std::string_view text, std::string_view mimeType)
{
    return listed(text, defaultApplications, mimeType);
}

std::string withDefault(std::string_view text, std::string_view mimeType, std::string_view desktopID)
{
    return withValue(text, defaultApplications, mimeType, std::string(desktopID) + ";");
}

std::string withValue(std::string_view text, std::string_view group, std::string_view key, std::string_view value)
{
    const std::string groupHeader = headerOf(group);
    const std::string entry = std::string(key) + "=" + std::string(value) + "\n";
    const auto lines = linesOf(text);

    // The new line takes the place of the first old one in the first group
    // of that name, else follows that group's last line.
    std::optional<std::size_t> header, lastContent, replaced;
    bool inFirstGroup = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isGroupHeader(lines[i])) {
            inFirstGroup = !header && Ascii::trimmed(lines[i], blanks) == groupHeader;
            if (inFirstGroup)
                header = lastContent = i;
            continue;
        }
        if (!inFirstGroup)
            continue;
        if (!Ascii::trimmed(lines[i], blanks).empty())
            lastContent = i;
        if (!replaced && setsKey(lines[i], key))
            replaced = i;
    }

    std::string out;
    out.reserve(text.size() + entry.size() + groupHeader.size() + 2);
    bool inGroup = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isGroupHeader(lines[i]))
            inGroup = Ascii::trimmed(lines[i], blanks) == groupHeader;
        // Every other copy of the key, in any group of that name, would
        // compete with the new one.
        if (inGroup && setsKey(lines[i], key)) {
            if (replaced == i)
                out += entry;
            continue;
        }
        out += lines[i];
        if (!replaced && lastContent == i) {
            if (!out.ends_with('\n'))
                out += '\n';
            out += entry;
        }
    }
    if (!header) {
        if (!out.empty() && !out.ends_with('\n'))
            out += '\n';
        if (!out.empty())
            out += '\n';
        out += groupHeader;
        out += '\n';
        out += entry;
    }
    return out;
}

} // namespace quarn::MimeAppsList
