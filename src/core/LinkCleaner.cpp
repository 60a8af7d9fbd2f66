#include "core/LinkCleaner.h"

#include "core/Text.h"
#include "core/UrlStandard.h"

#include <algorithm>
#include <array>

namespace quarn::LinkCleaner {

namespace {

struct Redirector {
    enum class HostTest { endsWith, equals };

    HostTest hostTest;
    std::string_view host;
    std::optional<std::string_view> path; // none: any path
    std::vector<std::string> params;
};

constexpr std::string_view scannerSuffix = ".safelinks.protection.outlook.com";

// Tried in order; the first row that fits decides. The scanner comes first so
// that its links are always recognised as such.
const std::array<Redirector, 7> redirectors = {{
    {Redirector::HostTest::endsWith, scannerSuffix, std::nullopt, {"url"}},
    {Redirector::HostTest::equals, "google.com", "/url", {"q", "url"}},
    {Redirector::HostTest::equals, "www.google.com", "/url", {"q", "url"}},
    {Redirector::HostTest::equals, "slack-redir.net", "/link", {"url"}},
    {Redirector::HostTest::equals, "l.facebook.com", "/l.php", {"u"}},
    {Redirector::HostTest::equals, "lm.facebook.com", "/l.php", {"u"}},
    {Redirector::HostTest::equals, "l.instagram.com", std::nullopt, {"u"}},
}};

// A quick test on the host alone, so that ordinary links are not decoded
// further.
bool mayBeRedirector(std::string_view host)
{
    return std::any_of(redirectors.begin(), redirectors.end(), [&](const Redirector& row) {
        return row.hostTest == Redirector::HostTest::endsWith ? host.ends_with(row.host) : host == row.host;
    });
}

// The decoded value of the first of `names` whose first item, decoded name
// compared exactly, has a value. An item without "=" has none; so has one
// whose value does not decode.
std::optional<std::string> carriedValue(const Url& url, const std::vector<std::string>& names)
{
    if (!url.query)
        return std::nullopt;
    for (const auto& name : names) {
        for (const auto& item : *url.query) {
            if (percentDecode(item.name) != name)
                continue;
            if (!item.value)
                break;
            if (auto value = percentDecode(*item.value))
                return value;
            break;
        }
    }
    return std::nullopt;
}

bool isTracking(std::string_view name)
{
    const auto lower = Text::lowercased(name);
    return lower.starts_with("utm_") || trackingNames().contains(lower);
}

} // namespace

bool isScanner(std::string_view host)
{
    return Text::lowercased(host).ends_with(scannerSuffix);
}

std::optional<std::vector<std::string>> wrapperParams(std::string_view host, std::string_view path)
{
    for (const auto& row : redirectors) {
        const bool hostFits
            = row.hostTest == Redirector::HostTest::endsWith ? host.ends_with(row.host) : host == row.host;
        if (!hostFits || (row.path && path != *row.path))
            continue;
        return row.params;
    }
    return std::nullopt;
}

const std::unordered_set<std::string>& trackingNames()
{
    static const std::unordered_set<std::string> names = {
        "fbclid",
        "gclid",
        "dclid",
        "gbraid",
        "wbraid",
        "msclkid",
        "yclid",
        "twclid",
        "igshid",
        "mc_cid",
        "mc_eid",
        "_hsenc",
        "_hsmi",
        "mkt_tok",
        "oly_anon_id",
        "oly_enc_id",
        "vero_id",
    };
    return names;
}

Unwrapped unwrap(const Url& url)
{
    Unwrapped result{url, std::nullopt};
    for (int pass = 0; pass < 3; ++pass) {
        const Url& current = result.url;
        if (!current.host)
            break;
        const auto decodedHost = current.decodedHost();
        if (!decodedHost)
            break;
        auto host = Text::lowercased(*decodedHost);
        if (!mayBeRedirector(host))
            break;
        // A path that does not decode holds a "%", so it names no redirector path.
        const auto path = current.decodedPath().value_or(current.path);
        const auto names = wrapperParams(host, path);
        if (!names || names->empty())
            break;
        const auto value = carriedValue(current, *names);
        if (!value)
            break;
        if (!Url::parse(*value))
            break;
        // As the browser will read it, so that the rules see the host it
        // visits ("http://0x7f.1/" is 127.0.0.1).
        const auto href = UrlStandard::href(*value);
        auto inner = href ? Url::parse(*href) : std::nullopt;
        if (!inner)
            break;
        const auto scheme = inner->lowercaseScheme();
        if (scheme != "http" && scheme != "https")
            break;
        if (!result.wrapper)
            result.wrapper = std::move(host);
        result.url = std::move(*inner);
    }
    return result;
}

Url stripTracking(Url url)
{
    if (!url.query)
        return url;
    auto& items = *url.query;
    const auto firstTracking
        = std::find_if(items.begin(), items.end(), [](const QueryItem& item) { return isTracking(item.name); });
    if (firstTracking == items.end())
        return url;
    items.erase(std::remove_if(firstTracking, items.end(), [](const QueryItem& item) { return isTracking(item.name); }),
        items.end());
    if (items.empty())
        url.query.reset();
    return url;
}

} // namespace quarn::LinkCleaner
