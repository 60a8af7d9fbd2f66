#pragma once

// Prepares a link before the rules see it: removes the redirectors that
// well-known services put in front of outgoing links, and drops tracking
// parameters from the query. Nothing is fetched: unwrapping reads only the
// wrapper link's own query.

#include "core/Url.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quarn::LinkCleaner {

struct Unwrapped {
    Url url; // the innermost link found; the given link when nothing was unwrapped
    std::optional<std::string> wrapper; // lower-cased host of the outermost redirector removed

    bool operator==(const Unwrapped&) const = default;
};

// Removes up to three redirectors, each carrying an http or https link in a
// query parameter. An inner link is given as browsers read it (its href).
Unwrapped unwrap(const Url& url);

// The link without tracking parameters; the given link itself, unchanged,
// when it has none. A query left empty goes with its "?".
Url stripTracking(Url url);

// True when `host` lies under the mail link-protection scanner's domain,
// whose links must be opened as received.
bool isScanner(std::string_view host);

// For a lower-cased host and a decoded path, the query-parameter names that
// may carry the inner link, in the order to try them; none when the link is
// no known redirector.
std::optional<std::vector<std::string>> wrapperParams(std::string_view host, std::string_view path);

// The lower-cased names of tracking parameters; every name beginning with
// "utm_" counts as well.
const std::unordered_set<std::string>& trackingNames();

} // namespace quarn::LinkCleaner
