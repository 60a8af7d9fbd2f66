#include "platform/linux/LinkMessages.h"

#include <charconv>

namespace quarn::LinkMessages {
namespace {

// Header lines are short; a longer one is not ours.
constexpr std::size_t maxLineLength = 64;

std::optional<std::size_t> parseLength(std::string_view digits)
{
    if (digits.empty() || digits.size() > 9 || (digits.size() > 1 && digits.front() == '0'))
        return std::nullopt;
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace

std::string encode(const std::vector<Item>& items)
{
    std::string request = "quarn " + std::to_string(version) + "\n";
    for (const auto& item : items) {
        switch (item.kind) {
        case Item::Kind::url:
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

RequestReader::Status RequestReader::fail(std::string reason)
{
    m_status = Status::invalid;
    m_error = std::move(reason);
    m_buffer.clear();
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
    if (m_received > maxRequestLength)
        return fail("request too long");
    m_buffer.append(bytes);
    while (m_status == Status::incomplete && step()) { }
    if (m_status == Status::complete && !m_buffer.empty())
        return fail("data after the end of the request");
    return m_status;
}

bool RequestReader::step()
{
    if (m_urlLength) {
        if (m_buffer.size() < *m_urlLength)
            return false;
        m_items.push_back(Item::url(m_buffer.substr(0, *m_urlLength)));
        m_buffer.erase(0, *m_urlLength);
        m_urlLength.reset();
        return true;
    }

    const auto lineEnd = m_buffer.find('\n');
    if (lineEnd == std::string::npos) {
        if (m_buffer.size() > maxLineLength)
            fail("header line too long");
        return false;
    }
    if (lineEnd > maxLineLength) {
        fail("header line too long");
        return false;
    }
    const std::string line = m_buffer.substr(0, lineEnd);
    m_buffer.erase(0, lineEnd + 1);

    if (!m_greeted) {
        if (!line.starts_with("quarn ")) {
            fail("not a request");
            return false;
        }
        if (line != "quarn " + std::to_string(version)) {
            fail("unsupported version");
            return false;
        }
        m_greeted = true;
        return true;
    }
    if (line == "end") {
        m_status = Status::complete;
        return false;
    }
    if (line == "reopen") {
        m_items.push_back(Item::reopen());
        return true;
    }
    if (line.starts_with("url ")) {
        const auto length = parseLength(std::string_view(line).substr(4));
        if (!length) {
            fail("bad url length");
            return false;
        }
        if (*length > maxURLLength) {
            fail("url too long");
            return false;
        }
        m_urlLength = *length;
        return true;
    }
    fail("unknown item");
    return false;
}

std::optional<Answer> readAnswer(std::string_view bytes)
{
    const auto lineEnd = bytes.find('\n');
    if (lineEnd == std::string_view::npos)
        return std::nullopt;
    const auto line = bytes.substr(0, lineEnd);
    if (line == "ok")
        return Answer{true, {}};
    if (line.starts_with("error "))
        return Answer{false, std::string(line.substr(6))};
    return Answer{false, "unreadable answer"};
}

} // namespace quarn::LinkMessages
