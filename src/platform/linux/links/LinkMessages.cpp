/*
 * Builds and reads the messages of the link socket. `encode` writes a whole request at once.
 * `RequestReader::feed` splits arriving bytes into header lines and payload bytes: a partial line
 * waits in `m_line`, and `expect` sends the announced payload bytes straight into their string.
 * `takeLine` and `takeActivationLine` check each header in order, and `fail` drops everything the
 * reader holds and makes the invalid state stick. `refusedAnswer` and `readAnswer` share
 * `refusalSuffixes`, so the suffixes written and read stay the same, and `printable` escapes text
 * for a terminal.
 */
#include "platform/linux/links/LinkMessages.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace quarn::LinkMessages {
namespace {

// Header lines are short; a longer one is not ours.
constexpr std::size_t maxLineLength = 64;

// Accepts 1 to 9 decimal digits with no leading zero, so "0" passes but "007" does not. Nine
// digits keep the value below 10^9, so it cannot overflow, and callers check their own upper
// bounds.
std::optional<std::size_t> parseLength(std::string_view digits)
{
    if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits.front() == '0'))
        return std::nullopt;
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end check refuses trailing non-digits: for "12x", from_chars reads 12 but stops at 'x'.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// The length of the well-formed UTF-8 sequence `text` starts with; 0 when it
// starts with none (a stray byte, an overlong form, a surrogate, past U+10FFFF).
std::size_t utf8SequenceLength(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    // The second-byte range shuts out overlong forms (E0 needs A0..BF, F0 needs 90..BF),
    // surrogates (ED allows only 80..9F) and code points past U+10FFFF (F4 allows only 80..8F).
    // Leads C0, C1 and F5..FF fall through to 0. Example: E2 82 AC gives 3.
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else
        return 0;
    // A sequence cut short by the end of `text` gives 0, so the caller escapes its lead byte
    // alone.
    if (text.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (at(i) < 0x80 || at(i) > 0xBF)
            return 0;
    }
    return length;
}

// What a string takes beyond itself: nothing while it is short enough to
// be kept inside.
std::size_t heapBytes(const std::string& text)
{
    // A capacity no larger than a default-constructed string's counts as fitting inside the
    // string. A larger one counts as a separate block, plus one byte for the terminating NUL.
    return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

} // namespace

std::string encode(const std::vector<Item>& items, const Activation& activation)
{
    // One the instance would refuse is not sent: the links go without it.
    const auto sendable = [](const std::optional<std::string>& value) {
        // A missing, empty or too-long value is dropped, so a 5000-byte token sends the request
        // without it.
        return value && !value->empty() && value->size() <= maxTokenLength ? value : std::nullopt;
    };
    const auto token = sendable(activation.token);
    const auto startupID = sendable(activation.startupID);
    const bool plain = !token && !startupID;
    // Version 1 is used only when neither value is sent, so an instance that does not know the
    // token lines still reads the request.
    std::string request = "quarn " + std::to_string(plain ? plainVersion : version) + "\n";
    if (token)
        request += "token " + std::to_string(token->size()) + "\n" + *token;
    if (startupID)
        request += "startup-id " + std::to_string(startupID->size()) + "\n" + *startupID;
    for (const auto& item : items) {
        switch (item.kind) {
        case Item::Kind::url:
            // The length is in bytes. The text follows with no line feed, and the next header
            // starts right after its last byte.
            request += "url " + std::to_string(item.text.size()) + "\n";
            request += item.text;
            break;
        case Item::Kind::reopen:
            request += "reopen\n";
            break;
        }
    }
    return request + "end\n";
}

std::string errorAnswer(std::string_view reason)
{
    std::string answer = "error ";
    for (const char c : reason)
        answer += (c == '\n' || c == '\r') ? ' ' : c;
    return answer + "\n";
}

namespace {

// What follows a position in the answer, by why its link is not opened.
constexpr struct {
    Refused::Why why;
    std::string_view suffix;
} refusalSuffixes[] = {
    {Refused::Why::notALink, ""},
    {Refused::Why::tooLong, ":too-long"},
    {Refused::Why::noBrowser, ":no-browser"},
};

} // namespace

std::string refusedAnswer(const std::vector<Refused>& refused)
{
    if (refused.empty())
        return std::string(okAnswer);
    std::string answer = "refused";
    for (const auto& each : refused) {
        // Positions go out counted from 1. For example, {0, tooLong} and {2, notALink} give
        // "refused 1:too-long 3\n"; notALink adds no suffix.
        answer += " " + std::to_string(each.position + 1);
        for (const auto& [why, suffix] : refusalSuffixes) {
            if (why == each.why)
                answer += suffix;
        }
    }
    return answer + "\n";
}

// Assigning fresh empty objects frees their memory, unlike clear, so heldBytes of an invalid
// reader is 0. Clearing `m_payload` stops any further write into an item's text.
RequestReader::Status RequestReader::fail(std::string reason)
{
    m_status = Status::invalid;
    m_error = std::move(reason);
    // Let go, not just emptied.
    m_line = std::string();
    m_items = std::vector<Item>();
    m_activation = {};
    m_payload = nullptr;
    m_textBytes = 0;
    return m_status;
}

RequestReader::Status RequestReader::feed(std::string_view bytes)
{
    if (m_status == Status::invalid)
        return m_status;
    if (m_status == Status::complete) {
        if (!bytes.empty())
            fail("data after the end of the request");
        return m_status;
    }
    m_received += bytes.size();
    // The total is checked before any parsing, so the chunk that crosses the limit fails the
    // request even if its first bytes were valid. The shift by 20 turns the byte limit into 4 for
    // the message.
    if (m_received > maxRequestLength)
        return fail("request too long: at most " + std::to_string(maxRequestLength >> 20) + " MiB");
    while (!bytes.empty() && m_status == Status::incomplete) {
        // Payload bytes skip line parsing, so a link's text may hold line feeds.
        if (m_payloadLeft > 0) {
            const std::size_t count = std::min(m_payloadLeft, bytes.size());
            m_payload->append(bytes.substr(0, count));
            bytes.remove_prefix(count);
            m_payloadLeft -= count;
            continue;
        }
        const std::size_t lineEnd = bytes.find('\n');
        const std::string_view part = bytes.substr(0, lineEnd);
        // Checking before appending keeps a header at most 64 bytes, even when it arrives split
        // over several feeds.
        if (m_line.size() + part.size() > maxLineLength)
            return fail("header line too long");
        if (lineEnd == std::string_view::npos) {
            m_line.append(part);
            return m_status;
        }
        bytes.remove_prefix(lineEnd + 1);
        // With nothing buffered, the line is taken straight from the input without a copy.
        if (m_line.empty()) {
            takeLine(part);
            continue;
        }
        m_line.append(part);
        // exchange empties `m_line` before takeLine runs, so the next line starts fresh. The
        // moved-out string lives until the end of the full expression.
        takeLine(std::exchange(m_line, {}));
    }
    // Bytes after "end\n" in the same chunk make the request invalid, just as they do in a later
    // feed.
    if (m_status == Status::complete && !bytes.empty())
        return fail("data after the end of the request");
    return m_status;
}

void RequestReader::takeLine(std::string_view line)
{
    // The first line must match a greeting exactly: "hello" is not a request, and "quarn 3" or
    // "quarn 02" is an unsupported version.
    if (m_version == 0) {
        if (!line.starts_with("quarn "))
            fail("not a request");
        else if (line == "quarn " + std::to_string(version))
            m_version = version;
        else if (line == "quarn " + std::to_string(plainVersion))
            m_version = plainVersion;
        else
            fail(std::string(unsupportedVersion));
        return;
    }
    if (line == "end") {
        // The tokens go into a browser's environment, where a NUL would cut
        // them short: one holding it is no token a desktop gave, and the
        // links go without it, as they would without any.
        for (auto* value : {&m_activation.token, &m_activation.startupID}) {
            if (*value && (*value)->find('\0') != std::string::npos)
                value->reset();
        }
        m_status = Status::complete;
        return;
    }
    // Activation lines exist only from version 2 on. In a version 1 request, "token 5" falls
    // through to "unknown item".
    if (m_version >= version && line.starts_with("token ")) {
        takeActivationLine(line, m_activation.token, "token");
        return;
    }
    if (m_version >= version && line.starts_with("startup-id ")) {
        takeActivationLine(line, m_activation.startupID, "startup id");
        return;
    }
    const bool isURL = line.starts_with("url ");
    // The check comes before the push, so the 4097th item fails and at most `maxItems` are held.
    if ((line == "reopen" || isURL) && m_items.size() == maxItems) {
        fail("too many links: at most " + std::to_string(maxItems) + " in one request");
        return;
    }
    if (line == "reopen") {
        m_items.push_back(Item::reopen());
        return;
    }
    if (!isURL) {
        fail("unknown item");
        return;
    }
    const auto length = parseLength(line.substr(4));
    if (!length) {
        fail("bad url length");
        return;
    }
    if (*length > maxURLLength) {
        fail("url too long");
        return;
    }
    // `m_payload` will point into `m_items`. feed sends every announced byte there before reading
    // another header, so no later push_back moves the vector while the pointer is in use.
    m_items.push_back(Item::url({}));
    expect(m_items.back().text, *length);
}

void RequestReader::takeActivationLine(std::string_view line, std::optional<std::string>& value, std::string_view name)
{
    const std::string what(name);
    if (!m_items.empty()) {
        fail(what + " after the items");
        return;
    }
    if (value) {
        fail(what + " given twice");
        return;
    }
    // An empty one would be none: the launcher sends none then.
    const auto length = parseLength(line.substr(line.find(' ') + 1));
    // A length of zero is refused, because encode never sends an empty value.
    if (!length || *length == 0) {
        fail("bad " + what + " length");
        return;
    }
    if (*length > maxTokenLength) {
        fail(what + " too long");
        return;
    }
    // emplace makes the optional hold an empty string that receives the bytes. A second line of
    // the same name then meets the "given twice" check.
    expect(value.emplace(), *length);
}

void RequestReader::expect(std::string& text, std::size_t length)
{
    // Its whole length at once: no copy as it grows, and what the request
    // will take is known as soon as it is announced.
    text.reserve(length);
    // Measured after reserve, so the announced length counts at once: a 1000-byte link adds 1001.
    m_textBytes += heapBytes(text);
    m_payload = &text;
    m_payloadLeft = length;
}

std::vector<Item> RequestReader::takeItems()
{
    // The texts leave with the items, so their bytes no longer count.
    m_textBytes = 0;
    return std::exchange(m_items, {});
}

std::size_t RequestReader::heldBytes() const
{
    // Counts the vector's capacity, not its size. Token and startup id bytes are counted too,
    // through expect.
    return m_items.capacity() * sizeof(Item) + m_textBytes + heapBytes(m_line);
}

std::optional<Answer> readAnswer(std::string_view bytes)
{
    // Nothing is read until a line feed arrives, and bytes after the first line are ignored.
    const auto lineEnd = bytes.find('\n');
    if (lineEnd == std::string_view::npos)
        return std::nullopt;
    const auto line = bytes.substr(0, lineEnd);
    if (line == "ok")
        return Answer{true, {}, {}};
    if (line.starts_with("error "))
        return Answer{false, std::string(line.substr(6)), {}};
    // Each entry is a position plus an optional suffix, which keeps its colon and is matched
    // against the table; an empty suffix means notALink. Positions must be nonzero and strictly
    // ascending. "refused 2:no-browser 5" gives {1, noBrowser} and {4, notALink}. A trailing space
    // leaves an empty entry, and that is unreadable.
    if (line.starts_with("refused ")) {
        Answer answer{true, {}, {}};
        auto rest = line.substr(8);
        while (true) {
            const auto space = rest.find(' ');
            const auto item = rest.substr(0, space);
            const auto colon = item.find(':');
            const auto position = parseLength(item.substr(0, colon));
            const auto suffix = colon == std::string_view::npos ? std::string_view() : item.substr(colon);
            const auto known = std::find_if(std::begin(refusalSuffixes), std::end(refusalSuffixes),
                [&](const auto& each) { return each.suffix == suffix; });
            if (!position || *position == 0 || known == std::end(refusalSuffixes)
                || (!answer.refused.empty() && *position <= answer.refused.back().position + 1))
                return Answer{false, "unreadable answer", {}};
            answer.refused.push_back({*position - 1, known->why});
            if (space == std::string_view::npos)
                return answer;
            rest = rest.substr(space + 1);
        }
    }
    return Answer{false, "unreadable answer", {}};
}

std::string printable(std::string_view text, std::size_t limit)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        // The limit is checked before each piece, so the output can pass `limit` by one piece
        // before "…" is added.
        if (out.size() >= limit)
            return out + "…";
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = utf8SequenceLength(text.substr(i));
        // C2 followed by a byte below A0 is a C1 control (U+0080..U+009F), so it is escaped rather
        // than copied. Since length > 1, the byte after it exists.
        if (length > 1 && !(byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        ++i;
        switch (byte) {
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        default:
            break;
        }
        // Here length is 1 only for ASCII, so this passes printable ASCII except DEL.
        if (length == 1 && byte >= 0x20 && byte != 0x7F) {
            out += char(byte);
            continue;
        }
        // A control character (C1 ones as their UTF-8 bytes) or no UTF-8 at all.
        if (length == 2) {
            out += "\\xC2\\x";
            out += hex[static_cast<unsigned char>(text[i]) >> 4];
            out += hex[static_cast<unsigned char>(text[i]) & 0xF];
            ++i;
            continue;
        }
        out += "\\x";
        out += hex[byte >> 4];
        out += hex[byte & 0xF];
    }
    return out;
}

} // namespace quarn::LinkMessages
