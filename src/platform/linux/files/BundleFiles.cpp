#include "platform/linux/files/BundleFiles.h"
#include "platform/StreamFile.h"

#include <plist/plist.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace quarn::BundleFiles {
namespace {

// The binary form: "bplist00", the objects, a table of their offsets and a
// 32-byte trailer that says how wide offsets and references are, how many
// objects there are, which one is the top and where the table starts.
class BinaryShape {
public:
    explicit BinaryShape(std::string_view bytes)
        : m_data(reinterpret_cast<const unsigned char*>(bytes.data()))
        , m_size(bytes.size())
    {
    }

    bool withinBounds()
    {
        constexpr std::size_t headerSize = 8;
        constexpr std::size_t trailerSize = 32;
        if (m_size < headerSize + trailerSize)
            return false;
        const unsigned char* trailer = m_data + m_size - trailerSize;
        m_offsetSize = trailer[6];
        m_referenceSize = trailer[7];
        const std::uint64_t count = number(trailer + 8, 8);
        m_top = number(trailer + 16, 8);
        m_table = number(trailer + 24, 8);
        const std::size_t tableEnd = m_size - trailerSize;
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_referenceSize < 1 || m_referenceSize > 8)
            return false;
        if (m_table < headerSize || m_table > tableEnd || count == 0 || m_top >= count)
            return false;
        // More objects than values allowed cannot all be real.
        if (count > (tableEnd - m_table) / m_offsetSize || count > maxPlistValues)
            return false;
        m_count = count;
        return measure();
    }

    // The file as the library may read it, once withinBounds() said yes; none
    // when it may read the file as it is. The library hands out a text
    // holding a NUL cut short (ASCII ones silently), and a key so cut
    // claims its whole length to whatever copies it. So an entry whose key
    // holds a NUL is left out of its dictionary, and a text holding a NUL
    // becomes the text of one NUL, which every reader refuses as it is.
    std::optional<std::string> withoutNulTexts() const
    {
        if (m_nulTexts.empty())
            return std::nullopt;
        std::string file(reinterpret_cast<const char*>(m_data), std::size_t(m_table));
        std::vector<std::uint64_t> offsets(static_cast<std::size_t>(m_count));
        for (std::uint64_t object = 0; object < m_count; ++object)
            offsets[std::size_t(object)] = number(m_data + m_table + object * m_offsetSize, m_offsetSize);
        // A UTF-16 text of one unit, U+0000.
        static constexpr char nulText[]{'\x61', '\0', '\0'};
        for (const std::uint64_t object : m_nulTexts) {
            offsets[std::size_t(object)] = file.size();
            file.append(nulText, sizeof nulText);
        }
        for (const std::uint64_t dictionary : m_nulKeyDictionaries) {
            const auto frame = *open(dictionary);
            const std::uint64_t entries = frame.count / 2;
            std::string keys;
            std::string values;
            std::uint64_t kept = 0;
            for (std::uint64_t i = 0; i < entries; ++i) {
                if (m_holdsNul[std::size_t(reference(frame, i))])
                    continue;
                keys.append(
                    reinterpret_cast<const char*>(m_data + frame.references + i * m_referenceSize), m_referenceSize);
                values.append(
                    reinterpret_cast<const char*>(m_data + frame.references + (entries + i) * m_referenceSize),
                    m_referenceSize);
                ++kept;
            }
            offsets[std::size_t(dictionary)] = file.size();
            if (kept < 0xf) {
                file += char(0xd0 | kept);
            } else {
                file += "\xdf\x13";
                appendNumber(file, kept, 8);
            }
            file += keys + values;
        }
        const std::uint64_t table = file.size();
        for (const std::uint64_t offset : offsets)
            appendNumber(file, offset, 8);
        file.append(6, '\0');
        file += char(8);
        file += char(m_referenceSize);
        appendNumber(file, m_count, 8);
        appendNumber(file, m_top, 8);
        appendNumber(file, table, 8);
        return file;
    }

private:
    // Per object: how deep its containers nest, and how many values and how
    // many bytes of text and data it becomes once every reference is copied;
    // filled as they are measured.
    static constexpr std::uint16_t unmeasured = 0xffff;
    static constexpr std::uint16_t measuring = 0xfffe;

    struct Frame {
        std::uint64_t object = 0;
        std::size_t references = 0; // where its references start
        std::uint64_t count = 0; // how many it has (a dictionary's keys, then its values)
        bool isDictionary = false;
        std::uint64_t next = 0; // the next one to measure
        std::size_t depth = 0;
        std::size_t values = 1;
        std::uint64_t bytes = 0;
        bool holdsNul = false; // a text holding U+0000
        bool nulKey = false; // a dictionary with a key that does
    };

    static std::uint64_t number(const unsigned char* at, std::size_t width)
    {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i)
            value = (value << 8) | at[i];
        return value;
    }

    static void appendNumber(std::string& out, std::uint64_t value, int width)
    {
        for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
            out += char((value >> shift) & 0xff);
    }

    std::uint64_t reference(const Frame& frame, std::uint64_t index) const
    {
        return number(m_data + frame.references + index * m_referenceSize, m_referenceSize);
    }

    std::optional<std::size_t> offsetOf(std::uint64_t object) const
    {
        const std::uint64_t offset = number(m_data + m_table + object * m_offsetSize, m_offsetSize);
        if (offset < 8 || offset >= m_table)
            return std::nullopt;
        return std::size_t(offset);
    }

    // The object's references when it is an array, set or dictionary; its
    // size when it is a text or data; none when it is malformed.
    std::optional<Frame> open(std::uint64_t object) const
    {
        const auto offset = offsetOf(object);
        if (!offset)
            return std::nullopt;
        const unsigned char marker = m_data[*offset];
        const unsigned kind = marker >> 4;
        const bool isDictionary = kind == 0xd;
        const bool isContainer = kind == 0xa || kind == 0xc || isDictionary;
        const bool isSized = kind == 0x4 || kind == 0x5 || kind == 0x6; // data, ASCII, UTF-16
        if (!isContainer && !isSized)
            return Frame{.object = object};
        std::size_t at = *offset + 1;
        std::uint64_t count = marker & 0xf;
        if (count == 0xf) {
            // The count follows as an integer object of 1, 2, 4 or 8 bytes.
            if (at >= m_table || m_data[at] >> 4 != 0x1 || (m_data[at] & 0xf) > 3)
                return std::nullopt;
            const std::size_t width = std::size_t(1) << (m_data[at] & 0xf);
            ++at;
            if (width > m_table - at)
                return std::nullopt;
            count = number(m_data + at, width);
            at += width;
        }
        if (isSized) {
            const std::uint64_t unit = kind == 0x6 ? 2 : 1;
            if (count > (m_table - at) / unit)
                return std::nullopt;
            Frame frame{.object = object, .bytes = count * unit};
            if (kind == 0x5)
                frame.holdsNul = std::memchr(m_data + at, '\0', std::size_t(count)) != nullptr;
            for (std::uint64_t i = 0; kind == 0x6 && i < count && !frame.holdsNul; ++i)
                frame.holdsNul = m_data[at + 2 * i] == 0 && m_data[at + 2 * i + 1] == 0;
            return frame;
        }
        // A dictionary refers to its keys, then to its values.
        const std::uint64_t room = (m_table - at) / m_referenceSize;
        if (count > (isDictionary ? room / 2 : room))
            return std::nullopt;
        return Frame{.object = object,
            .references = at,
            .count = isDictionary ? 2 * count : count,
            .isDictionary = isDictionary,
            .depth = 1};
    }

    // Walks what the top object refers to without recursion, each object
    // once: the same object reached again adds what it measured before.
    bool measure()
    {
        m_depth.assign(std::size_t(m_count), unmeasured);
        m_values.assign(std::size_t(m_count), 0);
        m_bytes.assign(std::size_t(m_count), 0);
        m_holdsNul.assign(std::size_t(m_count), false);
        std::vector<Frame> stack;
        const auto enter = [&](std::uint64_t object) {
            auto frame = open(object);
            if (!frame)
                return false;
            m_depth[std::size_t(object)] = measuring;
            if (frame->holdsNul) {
                m_holdsNul[std::size_t(object)] = true;
                m_nulTexts.push_back(object);
            }
            stack.push_back(*frame);
            // Each frame below holds a container.
            return stack.size() <= maxPlistDepth + 1;
        };
        if (!enter(m_top))
            return false;
        while (true) {
            const std::size_t level = stack.size() - 1;
            Frame& frame = stack.back();
            if (frame.next < frame.count) {
                const bool isKey = frame.isDictionary && frame.next < frame.count / 2;
                const std::uint64_t child = reference(frame, frame.next);
                ++frame.next;
                if (child >= m_count)
                    return false;
                const std::uint16_t known = m_depth[std::size_t(child)];
                if (known == measuring)
                    return false; // it contains itself
                if (known == unmeasured && !enter(child))
                    return false;
                // A text is known to hold a NUL once it is entered.
                if (isKey && m_holdsNul[std::size_t(child)])
                    stack[level].nulKey = true;
                if (known == unmeasured)
                    continue;
                frame.depth = std::max(frame.depth, std::size_t(known) + 1);
                frame.values += m_values[std::size_t(child)];
                frame.bytes += m_bytes[std::size_t(child)];
            } else {
                const std::size_t depth = frame.depth;
                const std::size_t values = frame.values;
                const std::uint64_t bytes = frame.bytes;
                if (depth > maxPlistDepth || values > maxPlistValues || bytes > maxPlistSize)
                    return false;
                m_depth[std::size_t(frame.object)] = std::uint16_t(depth);
                m_values[std::size_t(frame.object)] = std::uint32_t(values);
                m_bytes[std::size_t(frame.object)] = bytes;
                if (frame.nulKey)
                    m_nulKeyDictionaries.push_back(frame.object);
                stack.pop_back();
                if (stack.empty())
                    return true;
                Frame& parent = stack.back();
                parent.depth = std::max(parent.depth, depth + 1);
                parent.values += values;
                parent.bytes += bytes;
            }
            if (stack.back().values > maxPlistValues || stack.back().bytes > maxPlistSize)
                return false;
        }
    }

    const unsigned char* m_data;
    std::size_t m_size;
    std::size_t m_offsetSize = 0;
    std::size_t m_referenceSize = 0;
    std::uint64_t m_table = 0;
    std::uint64_t m_count = 0;
    std::uint64_t m_top = 0;
    std::vector<std::uint16_t> m_depth;
    std::vector<std::uint32_t> m_values;
    std::vector<std::uint64_t> m_bytes;
    std::vector<bool> m_holdsNul;
    std::vector<std::uint64_t> m_nulTexts;
    std::vector<std::uint64_t> m_nulKeyDictionaries;
};

// The XML form, read the way the library reads it (it would accept no more
// than this does): declarations, comments and the document type skipped;
// <array> and <dict> open a level unless written empty; the other values
// hold text (comments and CDATA sections included) up to their closing tag.
class XmlShape {
public:
    explicit XmlShape(std::string_view text)
        : m_text(text)
    {
    }

    bool withinBounds()
    {
        std::size_t depth = 0;
        std::size_t values = 0;
        while (true) {
            skipSpace();
            if (atEnd())
                return true;
            if (m_text[m_pos] != '<' || ++m_pos >= m_text.size())
                return false;
            if (m_text[m_pos] == '?') {
                if (!skipPast("?>", true))
                    return false;
                continue;
            }
            if (m_text[m_pos] == '!') {
                if (!skipSpecial())
                    return false;
                continue;
            }
            const auto tag = readTag();
            if (!tag)
                return false;
            const auto& [name, empty] = *tag;
            if (name == "plist" || name == "/plist")
                continue;
            if (name == "/array" || name == "/dict") {
                if (depth == 0)
                    return false;
                --depth;
                continue;
            }
            if (++values > maxPlistValues)
                return false;
            if (name == "array" || name == "dict") {
                if (depth + 1 > maxPlistDepth)
                    return false;
                depth += empty ? 0 : 1;
                continue;
            }
            if (!isTextValue(name))
                return false;
            if (!empty && !skipText(name))
                return false;
        }
    }

    // Where each entry of the dictionary at the top begins and ends, from
    // its key to the end of its value, in order; none when the text is no
    // such property list, as far as its structure tells. Any size: nothing
    // is counted.
    std::optional<std::vector<std::string_view>> topEntries()
    {
        m_counting = false;
        std::vector<std::string_view> entries;
        std::size_t depth = 0; // of arrays and dictionaries, the top dictionary's included
        bool rootSeen = false;
        std::optional<std::size_t> entryStart;
        const auto endEntry = [&] {
            entries.push_back(m_text.substr(*entryStart, m_pos - *entryStart));
            entryStart.reset();
        };
        while (true) {
            skipSpace();
            if (atEnd())
                return rootSeen && depth == 0 ? std::optional(entries) : std::nullopt;
            const std::size_t tagStart = m_pos;
            if (m_text[m_pos] != '<' || ++m_pos >= m_text.size())
                return std::nullopt;
            if (m_text[m_pos] == '?') {
                if (!skipPast("?>", true))
                    return std::nullopt;
                continue;
            }
            if (m_text[m_pos] == '!') {
                if (!skipSpecial())
                    return std::nullopt;
                continue;
            }
            const auto tag = readTag();
            if (!tag)
                return std::nullopt;
            const auto& [name, empty] = *tag;
            if (name == "plist" || name == "/plist")
                continue;
            if (name == "/array" || name == "/dict") {
                if (depth == 0)
                    return std::nullopt;
                --depth;
                if (depth == 1 && entryStart)
                    endEntry();
                continue;
            }
            if (depth == 0) {
                if (name != "dict" || rootSeen)
                    return std::nullopt;
                rootSeen = true;
                depth = empty ? 0 : 1;
                continue;
            }
            const bool container = name == "array" || name == "dict";
            if (!container && !isTextValue(name))
                return std::nullopt;
            if (depth == 1) {
                // A key, then its value.
                if ((name == "key") == entryStart.has_value())
                    return std::nullopt;
                if (name == "key")
                    entryStart = tagStart;
            }
            if (container) {
                if (!empty)
                    ++depth;
                else if (depth == 1)
                    endEntry();
                continue;
            }
            if (!empty && !skipText(name))
                return std::nullopt;
            if (depth == 1 && name != "key")
                endEntry();
        }
    }

private:
    static bool isTextValue(std::string_view name)
    {
        constexpr std::string_view withText[]{"key", "string", "data", "date", "integer", "real", "true", "false"};
        return std::find(std::begin(withText), std::end(withText), name) != std::end(withText);
    }

    bool atEnd() const { return m_pos >= m_text.size(); }
    bool at(std::string_view what) const { return m_text.substr(m_pos).starts_with(what); }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void skipSpace()
    {
        while (!atEnd() && isSpace(m_text[m_pos]))
            ++m_pos;
    }

    // Past the next `marker`, stepping over quoted text when `quotes` is set.
    bool skipPast(std::string_view marker, bool quotes)
    {
        while (!atEnd() && !at(marker)) {
            if (quotes && m_text[m_pos] == '"') {
                const auto close = m_text.find('"', m_pos + 1);
                if (close == std::string_view::npos)
                    return false;
                m_pos = close;
            }
            ++m_pos;
        }
        if (atEnd())
            return false;
        m_pos += marker.size();
        return true;
    }

    // After "<!": a comment or the document type.
    bool skipSpecial()
    {
        if (at("!--")) {
            m_pos += 3;
            return skipPast("-->", false);
        }
        if (!at("!DOCTYPE"))
            return false;
        m_pos += 8;
        while (!atEnd()) {
            if (m_text[m_pos] == '"') {
                const auto close = m_text.find('"', m_pos + 1);
                if (close == std::string_view::npos)
                    return false;
                m_pos = close + 1;
            } else if (m_text[m_pos] == '[') {
                return skipPast("]>", true);
            } else if (m_text[m_pos] == '>') {
                ++m_pos;
                return true;
            } else {
                ++m_pos;
            }
        }
        return false;
    }

    // After "<": the tag's name and whether it is written empty, past its ">".
    std::optional<std::pair<std::string_view, bool>> readTag()
    {
        const std::size_t start = m_pos;
        while (!atEnd() && !isSpace(m_text[m_pos]) && m_text[m_pos] != '<' && m_text[m_pos] != '>')
            ++m_pos;
        std::string_view name = m_text.substr(start, m_pos - start);
        while (!atEnd() && m_text[m_pos] != '<' && m_text[m_pos] != '>') {
            if (m_text[m_pos] == '"') {
                const auto close = m_text.find('"', m_pos + 1);
                if (close == std::string_view::npos)
                    return std::nullopt;
                m_pos = close;
            }
            ++m_pos;
        }
        if (atEnd() || m_text[m_pos] != '>')
            return std::nullopt;
        const bool empty = m_text[m_pos - 1] == '/';
        if (empty && name.ends_with('/'))
            name.remove_suffix(1);
        ++m_pos;
        return std::pair(name, empty);
    }

    // A value's text, past its closing tag.
    bool skipText(std::string_view name)
    {
        while (true) {
            const auto open = m_text.find('<', m_pos);
            if (open == std::string_view::npos || open + 1 >= m_text.size())
                return false;
            if (m_counting) {
                m_escapes += std::size_t(std::count(m_text.begin() + m_pos, m_text.begin() + open, '&'));
                if (m_escapes > maxPlistEscapes)
                    return false;
            }
            m_pos = open + 1;
            if (at("!--")) {
                m_pos += 3;
                if (!skipPast("-->", false))
                    return false;
            } else if (at("![CDATA[")) {
                m_pos += 8;
                if (!skipPast("]]>", false))
                    return false;
            } else if (at("/")) {
                break;
            } else {
                return false;
            }
        }
        ++m_pos;
        if (!at(name))
            return false;
        m_pos += name.size();
        skipSpace();
        if (atEnd() || m_text[m_pos] != '>')
            return false;
        ++m_pos;
        return true;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_escapes = 0;
    bool m_counting = true;
};

std::optional<std::string> stringValue(plist_t node)
{
    return plistText(node);
}

std::optional<std::string> stringFor(plist_t dict, const char* key)
{
    return stringValue(plist_dict_get_item(dict, key));
}

// An empty name would show as nothing at all, so it counts as missing.
std::optional<std::string> nameFor(plist_t dict, const char* key)
{
    auto value = stringFor(dict, key);
    if (value && value->empty())
        return std::nullopt;
    return value;
}

std::vector<std::string> urlSchemes(plist_t dict)
{
    std::vector<std::string> schemes;
    const plist_t types = plist_dict_get_item(dict, "CFBundleURLTypes");
    if (!types || plist_get_node_type(types) != PLIST_ARRAY)
        return schemes;
    for (const plist_t type : plistItems(types)) {
        if (plist_get_node_type(type) != PLIST_DICT)
            continue;
        const plist_t list = plist_dict_get_item(type, "CFBundleURLSchemes");
        if (!list || plist_get_node_type(list) != PLIST_ARRAY)
            continue;
        for (const plist_t item : plistItems(list)) {
            if (auto scheme = stringValue(item); scheme && !scheme->empty())
                schemes.push_back(std::move(*scheme));
        }
    }
    return schemes;
}

// A flag that is true only where it is written as true.
bool flagFor(plist_t dict, const char* key)
{
    const plist_t node = plist_dict_get_item(dict, key);
    std::uint8_t value = 0;
    if (node && plist_get_node_type(node) == PLIST_BOOLEAN)
        plist_get_bool_val(node, &value);
    return value != 0;
}

std::vector<std::string> strings(plist_t dict, const char* key)
{
    std::vector<std::string> values;
    const plist_t list = plist_dict_get_item(dict, key);
    if (!list || plist_get_node_type(list) != PLIST_ARRAY)
        return values;
    for (const plist_t item : plistItems(list)) {
        auto value = stringValue(item);
        if (!value)
            return {};
        values.push_back(std::move(*value));
    }
    return values;
}

std::string folderName(const fs::path& location)
{
    std::string name = location.filename().string();
    if (name.ends_with(".app"))
        name.resize(name.size() - 4);
    return name;
}

fs::path withoutTrailingSeparator(const fs::path& path)
{
    fs::path normal = path.lexically_normal();
    if (!normal.has_filename() && normal.has_relative_path())
        normal = normal.parent_path();
    return normal;
}

void collect(const fs::path& folder, int depth, std::vector<BundleInfo>& found)
{
    std::error_code error;
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path());
    ReadFailures::note(folder, error);
    std::sort(entries.begin(), entries.end());
    for (const auto& entry : entries) {
        const std::string name = entry.filename().string();
        if (name.starts_with(".") || !fs::is_directory(entry, error))
            continue;
        if (name.ends_with(".app")) {
            if (auto bundle = read(entry))
                found.push_back(std::move(*bundle));
        } else if (depth > 0) {
            collect(entry, depth - 1, found);
        }
    }
}

// The innermost ReadFailures of this thread.
thread_local ReadFailures* currentFailures = nullptr;

} // namespace

ReadFailures::ReadFailures()
    : m_outer(std::exchange(currentFailures, this))
{
}

ReadFailures::~ReadFailures()
{
    currentFailures = m_outer;
}

bool ReadFailures::isFailure(std::error_code error)
{
    if (!error)
        return false;
    if (error.category() != std::generic_category() && error.category() != std::system_category())
        return false;
    switch (error.value()) {
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case ENOBUFS:
    case EAGAIN:
    case EINTR:
    case EIO:
    case ENOSPC:
    case EDQUOT:
        return true;
    default:
        return false;
    }
}

void ReadFailures::note(const fs::path& path, std::error_code error)
{
    if (!isFailure(error))
        return;
    note(Failure{path, error.message()});
}

void ReadFailures::note(const Failure& failure)
{
    for (ReadFailures* failures = currentFailures; failures; failures = failures->m_outer) {
        if (!failures->m_first)
            failures->m_first = failure;
    }
}

std::optional<std::string> readFile(const fs::path& path, std::size_t limit)
{
    return readFileAt(AT_FDCWD, path.native(), path, limit);
}

std::optional<std::string> readFileAt(int folder, const std::string& name, const fs::path& path, std::size_t limit)
{
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ReadFailures::note(path, std::error_code(errno, std::generic_category()));
        return std::nullopt;
    }
    auto content = FileIO::readDescriptor(fd, limit);
    if (!content)
        ReadFailures::note(path, std::error_code(errno, std::generic_category()));
    ::close(fd);
    return content;
}

std::optional<BundleInfo> read(const fs::path& location)
{
    std::error_code error;
    if (!fs::is_directory(location, error))
        return std::nullopt;
    const auto content = readFile(location / "Contents" / "Info.plist", maxPlistSize);
    if (!content)
        return std::nullopt;
    const Plist holder = parsePlist(*content);
    const plist_t root = holder.get();
    if (!root || plist_get_node_type(root) != PLIST_DICT)
        return std::nullopt;

    BundleInfo info;
    info.location = withoutTrailingSeparator(location).string();
    info.identifier = stringFor(root, "CFBundleIdentifier");
    info.displayName = nameFor(root, "CFBundleDisplayName")
                           .value_or(nameFor(root, "CFBundleName").value_or(folderName(info.location)));
    info.shortVersion = stringFor(root, "CFBundleShortVersionString");
    info.build = stringFor(root, "CFBundleVersion");
    // The executable's name comes from a file anyone may have written: it must
    // not lead out of Contents/MacOS.
    if (auto executable = stringFor(root, "CFBundleExecutable"); executable && isPlainFileName(*executable))
        info.executable = std::move(executable);
    info.urlSchemes = urlSchemes(root);
    // Like the executable, the icon must stay inside the bundle.
    if (auto icon = stringFor(root, "CFBundleIconFile"); icon && isPlainFileName(*icon))
        info.iconFile = std::move(icon);
    // A command needs its program, an absolute path.
    if (auto command = strings(root, "QuarnCommand"); !command.empty() && command.front().starts_with("/")) {
        info.command = std::move(command);
        info.commandTail = strings(root, "QuarnCommandTail");
        info.takesSeveral = flagFor(root, "QuarnCommandTakesSeveral");
    }
    return info;
}

std::vector<fs::path> applicationFolders()
{
    const char* rootVariable = std::getenv("QUARN_SYSTEM_ROOT");
    const fs::path root = rootVariable && *rootVariable ? fs::path(rootVariable) : fs::path("/");
    std::vector<fs::path> folders{root / "Applications", root / "System" / "Applications"};
    if (const char* home = std::getenv("HOME"); home && *home)
        folders.push_back(fs::path(home) / "Applications");
    return folders;
}

std::vector<BundleInfo> bundlesIn(const fs::path& folder)
{
    std::vector<BundleInfo> found;
    collect(folder, 1, found);
    return found;
}

std::optional<BundleInfo> find(std::string_view identifier)
{
    if (identifier.empty())
        return std::nullopt;
    for (const auto& folder : applicationFolders()) {
        for (auto& bundle : bundlesIn(folder)) {
            if (bundle.identifier == identifier)
                return std::move(bundle);
        }
    }
    return std::nullopt;
}

std::optional<fs::path> enclosingBundle(const fs::path& path)
{
    // Most programs are in no bundle: no name on their path ends so.
    if (path.native().find(".app") == std::string::npos)
        return std::nullopt;
    for (fs::path current = withoutTrailingSeparator(path); current.has_filename(); current = current.parent_path()) {
        if (current.filename().string().ends_with(".app"))
            return current;
        if (current == current.parent_path())
            break;
    }
    return std::nullopt;
}

bool isPlainFileName(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

void PlistFree::operator()(void* node) const
{
    plist_free(static_cast<plist_t>(node));
}

namespace {

bool isBinary(std::string_view bytes)
{
    return plist_is_binary(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// No XML document holds a NUL, and the library would read a text holding
// one as if it ended there.
bool xmlWithinBounds(std::string_view bytes)
{
    return bytes.find('\0') == std::string_view::npos && XmlShape(bytes).withinBounds();
}

} // namespace

bool withinPlistBounds(std::string_view bytes)
{
    if (bytes.size() > maxPlistSize)
        return false;
    return isBinary(bytes) ? BinaryShape(bytes).withinBounds() : xmlWithinBounds(bytes);
}

Plist parsePlist(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > maxPlistSize)
        return nullptr;
    std::optional<std::string> cleaned;
    if (isBinary(bytes)) {
        BinaryShape shape(bytes);
        if (!shape.withinBounds())
            return nullptr;
        cleaned = shape.withoutNulTexts();
    } else if (!xmlWithinBounds(bytes)) {
        return nullptr;
    }
    const std::string_view read = cleaned ? std::string_view(*cleaned) : bytes;
    plist_t root = nullptr;
    plist_from_memory(read.data(), static_cast<uint32_t>(read.size()), &root);
    return Plist(root);
}

std::optional<std::vector<std::string_view>> plistDictionaryEntries(std::string_view bytes)
{
    if (isBinary(bytes) || bytes.find('\0') != std::string_view::npos)
        return std::nullopt;
    return XmlShape(bytes).topEntries();
}

std::vector<void*> plistItems(void* node)
{
    std::vector<void*> items;
    if (!node || plist_get_node_type(node) != PLIST_ARRAY)
        return items;
    plist_array_iter iterator = nullptr;
    plist_array_new_iter(node, &iterator);
    while (true) {
        plist_t item = nullptr;
        plist_array_next_item(node, iterator, &item);
        if (!item)
            break;
        items.push_back(item);
    }
    std::free(iterator);
    return items;
}

std::optional<std::string> plistText(void* node)
{
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    std::uint64_t length = 0;
    const char* text = plist_get_string_ptr(node, &length);
    if (!text || std::memchr(text, '\0', std::size_t(length)))
        return std::nullopt;
    return std::string(text, std::size_t(length));
}

} // namespace quarn::BundleFiles
