#include "core/LinkCleaner.h"
#include "support/CoreFixtures.h"

#include <gtest/gtest.h>

#include <cctype>

namespace quarn {
namespace {

using test::link;

// `text` as a query value: everything but unreserved characters escaped.
std::string encoded(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    return out;
}

TEST(LinkCleanerTest, UnwrapsKnownRedirectors)
{
    const struct {
        const char* name;
        std::string url;
        const char* inner; // nullptr: not unwrapped
        const char* wrapper;
    } cases[] = {
        {"search redirect", "https://www.google.com/url?sa=t&q=https://example.com/a&usg=x", "https://example.com/a",
            "www.google.com"},
        {"search redirect without www", "https://google.com/url?url=https://example.com/", "https://example.com/",
            "google.com"},
        {"encoded parameter", "https://www.google.com/url?q=" + encoded("https://example.com/a?b=1&c=%20#top"),
            "https://example.com/a?b=1&c=%20#top", "www.google.com"},
        {"q wins over url", "https://www.google.com/url?url=https://b.example/&q=https://a.example/",
            "https://a.example/", "www.google.com"},
        {"first item of a name", "https://www.google.com/url?q=https://a.example/&q=https://b.example/",
            "https://a.example/", "www.google.com"},
        {"q without = falls to url", "https://www.google.com/url?q&url=https://example.com/", "https://example.com/",
            "www.google.com"},
        {"empty q is chosen and fails", "https://www.google.com/url?q=&url=https://example.com/", nullptr, nullptr},
        {"search term q is chosen and fails", "https://www.google.com/url?q=cats&url=https://example.com/", nullptr,
            nullptr},
        {"names are case-sensitive", "https://www.google.com/url?Q=https://example.com/", nullptr, nullptr},
        {"upper-case wrapper host", "https://WWW.Google.COM/url?q=https://example.com/", "https://example.com/",
            "www.google.com"},
        // The inner link as browsers read it: the host they visit.
        {"upper-case inner scheme", "https://www.google.com/url?q=HTTP://Example.com", "http://example.com/",
            "www.google.com"},
        {"inner host written another way", "https://www.google.com/url?q=" + encoded("http://0x7f.1/a/../b?c#d"),
            "http://127.0.0.1/b?c#d", "www.google.com"},
        {"inner host browsers refuse", "https://www.google.com/url?q=http://256.256.256.256/", nullptr, nullptr},
        {"search page is no redirect", "https://www.google.com/search?q=https://example.com/", nullptr, nullptr},
        {"path compared exactly", "https://www.google.com/URL?q=https://example.com/", nullptr, nullptr},
        {"decoded path", "https://www.google.com/%75rl?q=https://example.com/", "https://example.com/",
            "www.google.com"},
        {"other search host", "https://images.google.com/url?q=https://example.com/", nullptr, nullptr},
        {"chat redirect", "https://slack-redir.net/link?url=" + encoded("https://example.com/x"),
            "https://example.com/x", "slack-redir.net"},
        {"inner mail link", "https://slack-redir.net/link?url=mailto:someone@example.com", nullptr, nullptr},
        {"inner link without scheme", "https://slack-redir.net/link?url=example.com", nullptr, nullptr},
        {"inner text that is no link", "https://slack-redir.net/link?url=https://exa%20mple.com/", nullptr, nullptr},
        {"inner file link", "https://slack-redir.net/link?url=file:///etc/passwd", nullptr, nullptr},
        {"link shim", "https://l.facebook.com/l.php?u=https://example.com/a+b&h=x", "https://example.com/a+b",
            "l.facebook.com"},
        {"mobile link shim", "https://lm.facebook.com/l.php?u=https://example.com/", "https://example.com/",
            "lm.facebook.com"},
        {"link shim host, other path", "https://l.facebook.com/other?u=https://example.com/", nullptr, nullptr},
        {"photo shim, any path", "https://l.instagram.com/?u=https://example.com/", "https://example.com/",
            "l.instagram.com"},
        {"scanner",
            "https://eur01.safelinks.protection.outlook.com/?url=" + encoded("https://example.com/") + "&data=1",
            "https://example.com/", "eur01.safelinks.protection.outlook.com"},
        {"scanner domain itself", "https://safelinks.protection.outlook.com/?url=https://example.com/", nullptr,
            nullptr},
        {"scanner look-alike", "https://evilsafelinks.protection.outlook.com/?url=https://example.com/", nullptr,
            nullptr},
        {"no host", "mailto:someone@example.com?url=https://example.com/", nullptr, nullptr},
        {"no query", "https://www.google.com/url", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto given = link(c.url);
        const auto result = LinkCleaner::unwrap(given);
        if (c.inner) {
            EXPECT_EQ(result.url.text(), c.inner) << c.name;
            EXPECT_EQ(result.wrapper, c.wrapper) << c.name;
        } else {
            EXPECT_EQ(result.url, given) << c.name;
            EXPECT_EQ(result.wrapper, std::nullopt) << c.name;
        }
    }
}

TEST(LinkCleanerTest, UnwrapsUpToThreeLayersAndReportsTheOutermost)
{
    const std::string inner = "https://example.com/page?id=7";
    const auto search = "https://www.google.com/url?q=" + encoded(inner);
    const auto scanner = "https://nam12.safelinks.protection.outlook.com/?url=" + encoded(search);
    const auto result = LinkCleaner::unwrap(link(scanner));
    EXPECT_EQ(result.url.text(), inner);
    EXPECT_EQ(result.wrapper, "nam12.safelinks.protection.outlook.com");

    const auto chat = "https://slack-redir.net/link?url=" + encoded(scanner);
    const auto shim = "https://l.facebook.com/l.php?u=" + encoded(chat);
    const auto deepest = LinkCleaner::unwrap(link(shim));
    EXPECT_EQ(deepest.url.text(), search); // the fourth wrapper stays
    EXPECT_EQ(deepest.wrapper, "l.facebook.com");

    // A layer that cannot be opened leaves the layer around it in place.
    const auto broken = "https://slack-redir.net/link?url=" + encoded("https://www.google.com/url?q=cats");
    EXPECT_EQ(LinkCleaner::unwrap(link(broken)).url.text(), "https://www.google.com/url?q=cats");
}

TEST(LinkCleanerTest, StripsTrackingParametersAndKeepsTheRestAsWritten)
{
    const struct {
        const char* url;
        const char* cleaned;
    } cases[] = {
        {"https://example.com/p?utm_source=news&id=7&fbclid=abc#frag", "https://example.com/p?id=7#frag"},
        {"https://example.com/p?utm_source=news&fbclid=abc#top", "https://example.com/p#top"},
        {"https://example.com/?gclid", "https://example.com/"},
        {"https://example.com/?UTM_Medium=a&FBCLID=b&keep=1", "https://example.com/?keep=1"},
        {"https://example.com/?utm=1&xutm_a=2&utm_=3&a_utm_b=4", "https://example.com/?utm=1&xutm_a=2&a_utm_b=4"},
        {"https://example.com/?%75tm_source=1&utm_source=2", "https://example.com/?%75tm_source=1"},
        {"HTTPS://User@Example.COM:0443/A%2fB/../c?a=%20+b&gclid=1&a=2&&flag&a=2#F%20",
            "HTTPS://User@Example.COM:0443/A%2fB/../c?a=%20+b&a=2&&flag&a=2#F%20"},
        {"https://example.com/?mc_cid=1&mc_eid=2&_hsenc=3&_hsmi=4&mkt_tok=5&q=x", "https://example.com/?q=x"},
        {"mailto:someone@example.com?subject=hi&utm_campaign=x", "mailto:someone@example.com?subject=hi"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkCleaner::stripTracking(link(c.url)).text(), c.cleaned) << c.url;

    // Every listed name goes, whatever its case.
    EXPECT_EQ(LinkCleaner::trackingNames().size(), 17u);
    for (const auto& name : LinkCleaner::trackingNames()) {
        std::string upper = name;
        for (auto& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const auto url = link("https://example.com/?a=1&" + name + "=x&" + upper + "=y");
        EXPECT_EQ(LinkCleaner::stripTracking(url).text(), "https://example.com/?a=1") << name;
    }
}

TEST(LinkCleanerTest, LeavesLinksWithoutTrackingAlone)
{
    for (const char* text : {"https://example.com/", "https://example.com/?", "https://example.com/?b=2&a=1&&c=",
             "https://example.com/?=x&utm#utm_source=frag", "https://example.com/utm_source?x=%2F"}) {
        const auto url = link(text);
        EXPECT_EQ(LinkCleaner::stripTracking(url), url) << text;
        EXPECT_EQ(LinkCleaner::stripTracking(url).text(), text);
    }
}

TEST(LinkCleanerTest, RecognisesScannerHostsAndRedirectorPaths)
{
    EXPECT_TRUE(LinkCleaner::isScanner("eur01.safelinks.protection.outlook.com"));
    EXPECT_TRUE(LinkCleaner::isScanner("EUR01.SafeLinks.Protection.Outlook.com"));
    EXPECT_FALSE(LinkCleaner::isScanner("safelinks.protection.outlook.com"));
    EXPECT_FALSE(LinkCleaner::isScanner("www.google.com"));

    using Names = std::vector<std::string>;
    EXPECT_EQ(LinkCleaner::wrapperParams("www.google.com", "/url"), (Names{"q", "url"}));
    EXPECT_EQ(LinkCleaner::wrapperParams("x.safelinks.protection.outlook.com", "/any"), (Names{"url"}));
    EXPECT_EQ(LinkCleaner::wrapperParams("l.instagram.com", ""), (Names{"u"}));
    EXPECT_EQ(LinkCleaner::wrapperParams("www.google.com", "/url/"), std::nullopt);
    EXPECT_EQ(LinkCleaner::wrapperParams("example.com", "/url"), std::nullopt);
}

} // namespace
} // namespace quarn
