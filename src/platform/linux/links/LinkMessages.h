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
// with any number of url and reopen items (at most `maxItems`, the request
// at most `maxRequestLength` bytes), in the order to handle them. The
// answer, as soon as the instance has read the whole request and its links
// (it handles the items afterwards, in order): "ok\n" when it took them all;
// "refused <position>...\n" when the items at these positions (counted
// from 1, in ascending order) cannot be read as links and were not taken,
// the others were; a request it cannot read, whose version it does not
// speak or that is too large: "error <reason>\n", and nothing was taken.
// After the answer the instance closes the connection.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::LinkMessages {

constexpr int version = 1;
// Longer than any argument the kernel passes to a program (128 KiB).
constexpr std::size_t maxURLLength = 1 << 20;
// Far beyond any batch of links a user opens at once, and small enough that
// one sender cannot keep the instance busy for long.
constexpr std::size_t maxRequestLength = 4 << 20;
constexpr std::size_t maxItems = 4096;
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
// "refused ...\n" for the items at these positions of the request (from 0,
// ascending); "ok\n" for none.
std::string refusedAnswer(const std::vector<std::size_t>& positions);

// Reads a request as its bytes arrive. Each byte is looked at once, and a
// link's bytes go straight to its text: what the reader holds is the items
// read so far, their texts and at most one unfinished header line.
class RequestReader {
public:
    enum class Status { incomplete, complete, invalid };

    // Adds the next bytes. Once the request is complete or invalid, the
    // status stays as it is; bytes after "end\n" make it invalid.
    Status feed(std::string_view bytes);

    Status status() const { return m_status; }
    // The items so far; all of them once complete.
    const std::vector<Item>& items() const { return m_items; }
    // Hands the items over; the reader keeps none.
    std::vector<Item> takeItems();
    // Why the request is invalid.
    const std::string& error() const { return m_error; }
    // The memory the request takes so far, in bytes: its items and their
    // texts (a link's whole length as soon as its header is read), and the
    // unfinished header line. An invalid request takes none.
    std::size_t heldBytes() const;

private:
    Status fail(std::string reason);
    // Takes a whole header line, its line feed left off.
    void takeLine(std::string_view line);

    Status m_status = Status::incomplete;
    std::string m_line; // a header line whose line feed has not come yet
    std::size_t m_received = 0;
    bool m_greeted = false;
    std::size_t m_urlLeft = 0; // the bytes of the last url item still to come
    std::vector<Item> m_items;
    std::size_t m_textBytes = 0; // what the items' texts take beyond the items
    std::string m_error;
};

// Reads the instance's answer: none while it is incomplete (no line feed
// yet). `ok` when the request was taken, all of it but the items at the
// positions of `refused` (from 0); otherwise the reason.
struct Answer {
    bool ok = false;
    std::string reason{};
    std::vector<std::size_t> refused{};
};
std::optional<Answer> readAnswer(std::string_view bytes);

// A text as a message on a terminal shows it: at most about `limit` bytes
// of it ("…" marks a cut), with control characters and bytes that are not
// UTF-8 written as escapes (\n, \x1B), so that no text can steer the terminal.
std::string printable(std::string_view text, std::size_t limit = 300);

} // namespace quarn::LinkMessages
