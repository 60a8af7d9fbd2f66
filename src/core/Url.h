#pragma once

// A link as written. Every component keeps its raw text, so a parsed link
// rebuilds byte for byte: nothing is normalised (no default ports dropped,
// no case changes, no re-encoding). Decoding is on request. Links that come
// in are read as browsers read them first (UrlStandard), and every link
// browsers write parses.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

// One item of a query, split at "&" and at the first "=".
struct QueryItem {
    std::string name; // percent-encoded, as written
    std::optional<std::string> value; // as written; none when the item has no "="

    bool operator==(const QueryItem&) const = default;
};

struct Url {
    std::string scheme; // as written, letter case kept
    // The authority's parts are present only when the link has "//" after the
    // scheme; `user` and `password` are absent when not written and empty when
    // written empty ("@host", "user:@host").
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<std::string> host; // percent-encoded; empty for "file:///x"
    std::optional<std::string> port; // the digits after ":" as written, possibly none ("host:")
    std::string path; // percent-encoded, as written
    // Absent when there is no "?"; an empty list for a bare "?".
    std::optional<std::vector<QueryItem>> query;
    std::optional<std::string> fragment; // as written, without "#"

    bool operator==(const Url&) const = default;

    // The link when `text` has the syntax of an absolute URI, or is a link
    // as browsers write it: a scheme, and in each part only the printable
    // ASCII characters the URI syntax allows there or browsers leave there
    // as they are ("#" in a fragment, "|", "^", "{", "`" in a query, a "%"
    // that starts no escape, a space inside an opaque path). A port must be
    // at most 65535.
    static std::optional<Url> parse(std::string_view text);

    // The link written out again; equal to the parsed text for a parsed link.
    std::string text() const;

    // The port as a number; none when no digits were written.
    std::optional<int> portNumber() const;

    // The scheme in lower case.
    std::string lowercaseScheme() const;

    // Decoded forms: percent-escapes resolved ("+" stays "+"); none when the
    // result is not valid UTF-8.
    std::optional<std::string> decodedHost() const;
    std::optional<std::string> decodedPath() const;

    // The query as written, without "?"; none when the link has no query.
    std::optional<std::string> queryText() const;
};

// Resolves percent-escapes; a "%" that starts none stays, as browsers
// decode. None when the result is not valid UTF-8.
std::optional<std::string> percentDecode(std::string_view text);

} // namespace quarn
