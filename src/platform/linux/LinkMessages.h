#pragma once

// The messages of the link socket, between `Quarn URL...` and the running
// instance. Plain C++ and nothing else, so the launcher can share it without
// loading Qt.
//
// A request, from the launcher:
//
//     quarn 1\n                  greeting with the protocol version
//     url <length>\n<bytes>      a link's text as it was given, any bytes
//     reopen\n                   the program was opened again without links
//     end\n                      the request is complete
//
// with any number of url and reopen items, in the order to handle them. The
// answer, as soon as the instance has read the whole request (it handles the
// items afterwards, in order): "ok\n"; a request it cannot read or whose
// version it does not speak: "error <reason>\n". After the answer the
// instance closes the connection.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::LinkMessages {

constexpr int version = 1;
// Longer than any argument the kernel passes to a program (128 KiB).
constexpr std::size_t maxURLLength = 1 << 20;
constexpr std::size_t maxRequestLength = 16 << 20;
constexpr std::string_view okAnswer = "ok\n";

struct Item {
    enum class Kind { url, reopen };

    Kind kind = Kind::url;
    std::string text{}; // the link's text, for url

    bool operator==(const Item&) const = default;

    static Item url(std::string text) { return {Kind::url, std::move(text)}; }
    static Item reopen() { return {Kind::reopen, {}}; }
};

// The whole request for these items, greeting and end included.
std::string encode(const std::vector<Item>& items);
// "error <reason>\n"; line breaks in the reason become spaces.
std::string errorAnswer(std::string_view reason);

// Reads a request as its bytes arrive.
class RequestReader {
public:
    enum class Status { incomplete, complete, invalid };

    // Adds the next bytes. Once the request is complete or invalid, the
    // status stays as it is; bytes after "end\n" make it invalid.
    Status feed(std::string_view bytes);

    Status status() const { return m_status; }
    // The items so far; all of them once complete.
    const std::vector<Item>& items() const { return m_items; }
    // Why the request is invalid.
    const std::string& error() const { return m_error; }

private:
    Status fail(std::string reason);
    // Takes what the buffer holds; false when it needs more bytes.
    bool step();

    Status m_status = Status::incomplete;
    std::string m_buffer;
    std::size_t m_received = 0;
    bool m_greeted = false;
    std::optional<std::size_t> m_urlLength; // a url item's bytes are awaited
    std::vector<Item> m_items;
    std::string m_error;
};

// Reads the instance's answer: none while it is incomplete (no line feed
// yet); true for "ok", false with the reason for anything else.
struct Answer {
    bool ok = false;
    std::string reason{};
};
std::optional<Answer> readAnswer(std::string_view bytes);

} // namespace quarn::LinkMessages
