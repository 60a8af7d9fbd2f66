#pragma once

// The messages of the link socket, between `Quarn URL...` and the running
// instance. Plain C++ and nothing else, so the launcher can share it without
// loading Qt.
//
// A request, from the launcher:
//
//     quarn 2\n                     greeting with the protocol version
//     token <length>\n<bytes>       the launcher's XDG_ACTIVATION_TOKEN
//     startup-id <length>\n<bytes>  the launcher's DESKTOP_STARTUP_ID
//     url <length>\n<bytes>         a link's text as it was given, any bytes
//     reopen\n                      the program was opened again without links
//     end\n                         the request is complete
//
// The token and the startup id are each there at most once, before any
// item; a request without them is sent as version 1, where they have no
// place, which every instance reads (one older than version 2 refuses the
// lines it does not know, so those requests are sent again as version 1).
// Then any number of url and reopen items (at most `maxItems`, the request
// at most `maxRequestLength` bytes), in the order to handle them. The
// answer, as soon as the instance has read the whole request and its links
// (it handles the items afterwards, in order): "ok\n" when it took them all
// and sees nothing in their way; "refused <position>...\n" when the links
// at these positions (counted from 1, in ascending order) will not be
// opened, each position followed by why: nothing when its text cannot be
// read as a link, ":too-long" when the link is longer than a browser can be
// started with (neither is taken, the others are), ":no-browser" when no
// app is installed that a link could open in (the link is taken all the
// same, and journalled as not opened); a request it cannot read, whose
// version it does not speak or that is too large: "error <reason>\n", and
// nothing was taken. After the answer the instance closes the connection.

#include "platform/Activation.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn::LinkMessages {

// A request that carries an activation; one without is of `plainVersion`.
constexpr int version = 2;
constexpr int plainVersion = 1;
// Longer than any argument the kernel passes to a program (128 KiB).
constexpr std::size_t maxURLLength = 1 << 20;
// Far beyond any batch of links a user opens at once, and small enough that
// one sender cannot keep the instance busy for long.
constexpr std::size_t maxRequestLength = 4 << 20;
constexpr std::size_t maxItems = 4096;
// Far longer than the tokens desktops hand out, which are identifiers.
constexpr std::size_t maxTokenLength = 4096;
constexpr std::string_view okAnswer = "ok\n";
// The reason an instance gives for a version it does not read.
constexpr std::string_view unsupportedVersion = "unsupported version";

struct Item {
    enum class Kind { url, reopen };

    Kind kind = Kind::url;
    std::string text{}; // the link's text, for url

    bool operator==(const Item&) const = default;

    static Item url(std::string text) { return {Kind::url, std::move(text)}; }
    static Item reopen() { return {Kind::reopen, {}}; }
};

// The whole request for these items, greeting and end included: version 1
// without an activation (or with one too long to send), else version 2.
std::string encode(const std::vector<Item>& items, const Activation& activation = {});
// "error <reason>\n"; line breaks in the reason become spaces.
std::string errorAnswer(std::string_view reason);

// A link of a request that will not be opened, and why.
struct Refused {
    enum class Why {
        notALink, // its text cannot be read as a link: not taken
        tooLong, // longer than a browser can be started with: not taken
        noBrowser, // no app is installed to open it in: taken, and journalled as not opened
    };

    std::size_t position = 0; // in the request, from 0
    Why why = Why::notALink;

    bool operator==(const Refused&) const = default;
};
// "refused ...\n" for these links of the request (ascending positions);
// "ok\n" for none.
std::string refusedAnswer(const std::vector<Refused>& refused);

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
    // What the sender's start let it bring forward, handed on with the
    // request; a token or startup id holding a NUL byte is none.
    const Activation& activation() const { return m_activation; }
    // Hands the items over; the reader keeps none.
    std::vector<Item> takeItems();
    // Why the request is invalid.
    const std::string& error() const { return m_error; }
    // The memory the request takes so far, in bytes: its items and their
    // texts (a link's whole length as soon as its header is read), the
    // activation and the unfinished header line. An invalid request takes none.
    std::size_t heldBytes() const;

private:
    Status fail(std::string reason);
    // Takes a whole header line, its line feed left off.
    void takeLine(std::string_view line);
    // Takes the header of the token or the startup id, before any item.
    void takeActivationLine(std::string_view line, std::optional<std::string>& value, std::string_view name);
    // The bytes of a length the line announces go to `text`, kept whole.
    void expect(std::string& text, std::size_t length);

    Status m_status = Status::incomplete;
    std::string m_line; // a header line whose line feed has not come yet
    std::size_t m_received = 0;
    int m_version = 0; // none until the greeting is read
    std::string* m_payload = nullptr; // where the bytes an item header announced go
    std::size_t m_payloadLeft = 0; // how many of them are still to come
    Activation m_activation;
    std::vector<Item> m_items;
    std::size_t m_textBytes = 0; // what the items' texts take beyond the items
    std::string m_error;
};

// Reads the instance's answer: none while it is incomplete (no line feed
// yet). `ok` when the request was taken, all of it but the links of
// `refused` that were not; otherwise the reason.
struct Answer {
    bool ok = false;
    std::string reason{};
    std::vector<Refused> refused{};
};
std::optional<Answer> readAnswer(std::string_view bytes);

// A text as a message on a terminal shows it: at most about `limit` bytes
// of it ("…" marks a cut), with control characters and bytes that are not
// UTF-8 written as escapes (\n, \x1B), so that no text can steer the terminal.
std::string printable(std::string_view text, std::size_t limit = 300);

} // namespace quarn::LinkMessages
