#include "core/Url.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(UrlTest, RebuildsLinksByteForByte)
{
    const char* links[] = {
        "https://example.com",
        "HTTPS://Example.COM/Path",
        "http://example.com:80/",
        "http://example.com:/x",
        "https://user:pass@example.com:8443/a/./b/../c?x=1&y=&z#frag",
        "https://@example.com/",
        "https://user:@example.com/",
        "https://example.com/?",
        "https://example.com/?&&a",
        "https://example.com/%7e/%7E?q=a+b%20c",
        "file:///etc/hosts",
        "mailto:someone@example.com?subject=hi",
        "about:blank",
        "http://[::1]:8080/x",
        "https://example.com/#",
        "x-custom+scheme.v1:opaque/path:with@colons",
        // What browsers write as it is: "#" in a fragment, a "%" that starts
        // no escape, "|", "[", "]", "\\" in a path, "`", "{", "^" in a query,
        // a space inside an opaque path, a host other schemes keep.
        "https://example.com/#a#b",
        "https://example.com/%zz/%4|[]?%?`{}|^\\#%\\{}",
        "https://a%20b:c%d@example.com/",
        "foo://a\"b`{c}/x\\y",
        "foo:bar baz?q",
        "data:text/html,<h1>hi</h1>",
        "foo:/.//x",
    };
    for (const char* text : links) {
        const auto url = Url::parse(text);
        ASSERT_TRUE(url) << text;
        EXPECT_EQ(url->text(), text);
    }
}

TEST(UrlTest, KeepsComponentsAsWritten)
{
    const auto url = Url::parse("HTTP://u:p@Host.Example:0080/A%2fB?a=1&b&c=&a=2#F");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "HTTP");
    EXPECT_EQ(url->lowercaseScheme(), "http");
    EXPECT_EQ(url->user, "u");
    EXPECT_EQ(url->password, "p");
    EXPECT_EQ(url->host, "Host.Example");
    EXPECT_EQ(url->port, "0080");
    EXPECT_EQ(url->portNumber(), 80);
    EXPECT_EQ(url->path, "/A%2fB");
    EXPECT_EQ(url->decodedPath(), "/A/B");
    const std::vector<QueryItem> items = {{"a", "1"}, {"b", std::nullopt}, {"c", ""}, {"a", "2"}};
    EXPECT_EQ(url->query, items);
    EXPECT_EQ(url->fragment, "F");
}

TEST(UrlTest, TellsAbsentFromEmpty)
{
    const auto plain = Url::parse("https://example.com/x");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->user);
    EXPECT_FALSE(plain->password);
    EXPECT_FALSE(plain->port);
    EXPECT_FALSE(plain->query);
    EXPECT_FALSE(plain->fragment);

    const auto empty = Url::parse("https://@example.com:/x?#");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->user, "");
    EXPECT_FALSE(empty->password);
    EXPECT_EQ(empty->port, "");
    EXPECT_FALSE(empty->portNumber());
    EXPECT_EQ(empty->query, std::vector<QueryItem>{});
    EXPECT_EQ(empty->fragment, "");

    const auto noAuthority = Url::parse("mailto:a@b.example");
    ASSERT_TRUE(noAuthority);
    EXPECT_FALSE(noAuthority->host);
    EXPECT_EQ(noAuthority->path, "a@b.example");

    const auto emptyHost = Url::parse("file:///tmp");
    ASSERT_TRUE(emptyHost);
    EXPECT_EQ(emptyHost->host, "");
    EXPECT_EQ(emptyHost->path, "/tmp");
}

TEST(UrlTest, RefusesTextsThatAreNotUrls)
{
    const char* texts[] = {
        "",
        "example.com/path", // no scheme
        "/relative/path",
        "://example.com",
        "1http://example.com", // scheme must start with a letter
        "ht tp://example.com",
        "https://example.com/a b",
        " https://example.com",
        "https://example.com/\xC3\xA9", // non-ASCII must be escaped
        "https://exa mple.com/",
        "https://example.com:80a/",
        "https://example.com:65536/",
        "https://example.com/?a=<b>",
        "https://example.com/\"quoted\"",
        "https://example.com/a^b",
        "https://example.com/#a`b",
        "https://exa|mple.com/",
        "foo:bar ",
        "foo:bar ?q",
        "https://[::1/",
        "search term",
    };
    for (const char* text : texts)
        EXPECT_FALSE(Url::parse(text)) << text;
}

TEST(UrlTest, RebuildsAfterChangingTheQuery)
{
    auto url = Url::parse("https://example.com/p?a=1&b=2#top");
    ASSERT_TRUE(url);
    url->query = std::vector<QueryItem>{{"b", "2"}};
    EXPECT_EQ(url->text(), "https://example.com/p?b=2#top");
    url->query.reset();
    EXPECT_EQ(url->text(), "https://example.com/p#top");
}

TEST(UrlTest, DecodesOnRequest)
{
    EXPECT_EQ(percentDecode("a%20b+c"), "a b+c");
    EXPECT_EQ(percentDecode("%C3%A9"), "\xC3\xA9");
    EXPECT_FALSE(percentDecode("%C3")); // not UTF-8 once decoded
    EXPECT_EQ(percentDecode("%G1%4%"), "%G1%4%"); // as browsers decode
    EXPECT_EQ(percentDecode(""), "");
}

} // namespace
} // namespace quarn
