#include "platform/linux/xdg/MimeAppsList.h"
#include "core/Ascii.h"

#include <string.h>

#include <functional>
#include <utility>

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

// Whether a line's key `found` is `key`: KDE writes flags after a key
// ("[$e]" to expand it, "[$i]" to lock it), which leave it the same key.
bool isKey(std::string_view found, std::string_view key)
{
    if (!found.starts_with(key))
        return false;
    const auto flags = found.substr(key.size());
    return flags.empty() || (flags.starts_with("[$") && flags.ends_with(']'));
}

bool setsKey(std::string_view line, std::string_view key)
{
    const auto found = keyOf(line);
    return found && isKey(*found, key);
}

using Header = Values::Header;

// The length of the line of `text` that starts at `start`, its line feed included.
std::size_t lineLength(std::string_view text, std::size_t start)
{
    const auto end = text.find('\n', start);
    return (end == std::string_view::npos ? text.size() : end + 1) - start;
}

// The group headers of `text` in order: the lines whose first character
// that is no blank is "[", but those longer than longestLine. Only the
// lines holding a "[" are looked at, each once.
std::vector<Header> headersIn(std::string_view text)
{
    std::vector<Header> headers;
    std::size_t from = 0;
    while (from < text.size()) {
        const auto bracket = text.find('[', from);
        if (bracket == std::string_view::npos)
            break;
        const auto newline = text.rfind('\n', bracket);
        const std::size_t start = newline == std::string_view::npos ? 0 : newline + 1;
        const std::size_t length = lineLength(text, start);
        const auto line = text.substr(start, length);
        if (length <= longestLine && isGroupHeader(line))
            headers.push_back({start, start + length, Ascii::trimmed(line, blanks)});
        from = start + length;
    }
    return headers;
}

// What value() finds, in `text` whose headers are `headers`: in each group
// of that name, in order, each line holding `key` is looked at, until one
// sets it.
std::optional<std::string_view> find(
    std::string_view text, const std::vector<Header>& headers, std::string_view group, std::string_view key)
{
    const std::string header = headerOf(group);
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (headers[i].text != header)
            continue;
        const std::size_t end = i + 1 < headers.size() ? headers[i + 1].start : text.size();
        const auto lines = text.substr(0, end);
        std::size_t from = headers[i].end;
        while (from < lines.size()) {
            // The C library's search, far quicker than a walk line by line.
            const void* found = ::memmem(lines.data() + from, lines.size() - from, key.data(), key.size());
            if (!found)
                break;
            const auto at = std::size_t(static_cast<const char*>(found) - lines.data());
            const auto newline = lines.rfind('\n', at);
            const std::size_t start = newline == std::string_view::npos ? 0 : newline + 1;
            const std::size_t length = lineLength(lines, start);
            const auto line = lines.substr(start, length);
            if (length <= longestLine) {
                if (const auto setKey = keyOf(line); setKey && isKey(*setKey, key)) {
                    const std::string_view set = Ascii::trimmed(line, blanks);
                    return Ascii::trimmed(set.substr(set.find('=') + 1), blanks);
                }
            }
            from = start + length;
        }
    }
    return std::nullopt;
}

std::vector<std::string> idsIn(std::string_view list)
{
    std::vector<std::string> ids;
    std::string_view rest = list;
    while (!rest.empty()) {
        const auto semicolon = rest.find(';');
        if (const auto id = Ascii::trimmed(rest.substr(0, semicolon), blanks); !id.empty())
            ids.emplace_back(id);
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
    }
    return ids;
}

} // namespace

std::optional<std::string> value(std::string_view text, std::string_view group, std::string_view key)
{
    const auto found = find(text, headersIn(text), group, key);
    return found ? std::optional<std::string>(*found) : std::nullopt;
}

Values::Values(std::string_view text)
    : m_text(std::make_shared<const std::string>(text))
    , m_headers(headersIn(*m_text))
{
}

Values::Values(std::string&& text)
    : m_text(std::make_shared<const std::string>(std::move(text)))
    , m_headers(headersIn(*m_text))
{
}

std::optional<std::string> Values::value(std::string_view group, std::string_view key) const
{
    const auto found = find(*m_text, m_headers, group, key);
    return found ? std::optional<std::string>(*found) : std::nullopt;
}

std::vector<std::string> Values::listed(std::string_view group, std::string_view mimeType) const
{
    const auto list = value(group, mimeType);
    return list ? idsIn(*list) : std::vector<std::string>();
}

std::vector<std::string> listed(std::string_view text, std::string_view group, std::string_view mimeType)
{
    const auto list = value(text, group, mimeType);
    return list ? idsIn(*list) : std::vector<std::string>();
}

std::vector<std::string> defaults(std::string_view text, std::string_view mimeType)
{
    return listed(text, defaultApplications, mimeType);
}

bool isHeaderOrKeyFrom(std::string_view line, std::string_view keyPrefix)
{
    std::size_t first = 0;
    while (first < line.size() && blanks.find(line[first]) != std::string_view::npos)
        ++first;
    const auto rest = line.substr(first);
    return rest.starts_with('[') || rest.starts_with(keyPrefix);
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
    // of that name, else follows that group's last line. A line longer than
    // any a reading takes in is kept as it is, and means nothing here either.
    const auto isLong = [&](std::size_t i) { return lines[i].size() > longestLine; };
    std::optional<std::size_t> header, lastContent, replaced;
    bool inFirstGroup = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isLong(i)) {
            if (inFirstGroup)
                lastContent = i;
            continue;
        }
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
        if (!isLong(i) && isGroupHeader(lines[i]))
            inGroup = Ascii::trimmed(lines[i], blanks) == groupHeader;
        // Every other copy of the key, in any group of that name, would
        // compete with the new one.
        if (!isLong(i) && inGroup && setsKey(lines[i], key)) {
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
