#include "platform/linux/MimeAppsList.h"

#include <optional>

namespace quarn::MimeAppsList {
namespace {

constexpr std::string_view defaultsGroup = "[Default Applications]";

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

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
    const auto text = trimmed(line);
    return !text.empty() && text.front() == '[';
}

std::optional<std::string_view> keyOf(std::string_view line)
{
    const auto text = trimmed(line);
    if (text.empty() || text.front() == '#' || text.front() == '[')
        return std::nullopt;
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    return trimmed(text.substr(0, equals));
}

} // namespace

std::vector<std::string> listed(std::string_view text, std::string_view group, std::string_view mimeType)
{
    const std::string header = "[" + std::string(group) + "]";
    bool inGroup = false;
    for (const auto line : linesOf(text)) {
        if (isGroupHeader(line)) {
            inGroup = trimmed(line) == header;
            continue;
        }
        if (!inGroup || keyOf(line) != mimeType)
            continue;
        std::string_view value = trimmed(line);
        value = value.substr(value.find('=') + 1);
        std::vector<std::string> ids;
        while (!value.empty()) {
            const auto semicolon = value.find(';');
            if (const auto id = trimmed(value.substr(0, semicolon)); !id.empty())
                ids.emplace_back(id);
            value = semicolon == std::string_view::npos ? std::string_view() : value.substr(semicolon + 1);
        }
        return ids;
    }
    return {};
}

std::vector<std::string> defaults(std::string_view text, std::string_view mimeType)
{
    return listed(text, defaultApplications, mimeType);
}

std::string withDefault(std::string_view text, std::string_view mimeType, std::string_view desktopID)
{
    const std::string entry = std::string(mimeType) + "=" + std::string(desktopID) + ";\n";
    const auto lines = linesOf(text);

    // The new line takes the place of the first old one in the first
    // [Default Applications] group, else follows that group's last line.
    std::optional<std::size_t> header, lastContent, replaced;
    bool inFirstGroup = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isGroupHeader(lines[i])) {
            inFirstGroup = !header && trimmed(lines[i]) == defaultsGroup;
            if (inFirstGroup)
                header = lastContent = i;
            continue;
        }
        if (!inFirstGroup)
            continue;
        if (!trimmed(lines[i]).empty())
            lastContent = i;
        if (!replaced && keyOf(lines[i]) == mimeType)
            replaced = i;
    }

    std::string out;
    out.reserve(text.size() + entry.size() + defaultsGroup.size() + 2);
    bool inGroup = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isGroupHeader(lines[i]))
            inGroup = trimmed(lines[i]) == defaultsGroup;
        // Every other copy of the key, in any [Default Applications] group,
        // would compete with the new one.
        if (inGroup && keyOf(lines[i]) == mimeType) {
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
        out += defaultsGroup;
        out += '\n';
        out += entry;
    }
    return out;
}

} // namespace quarn::MimeAppsList
