#include "platform/linux/LinkText.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(LinkTextTest, TextsAreReadAsABrowsersAddressBarReadsThem)
{
    const struct {
        std::string text;
        std::optional<std::string> link;
    } cases[] = {
        // Links already: byte for byte, whatever a normaliser would change.
        {"https://example.com/a?b=1#c", "https://example.com/a?b=1#c"},
        {"HTTPS://Example.COM:443/%41%7e?q=%2F", "HTTPS://Example.COM:443/%41%7e?q=%2F"},
        {"https://xn--bcher-kva.example/", "https://xn--bcher-kva.example/"},
        {"mailto:someone@example.com", "mailto:someone@example.com"},
        // Non-ASCII: the host through IDNA, the rest as UTF-8 escapes.
        {"https://bücher.example/straße", "https://xn--bcher-kva.example/stra%C3%9Fe"},
        {"https://de.wikipedia.org/wiki/Straße", "https://de.wikipedia.org/wiki/Stra%C3%9Fe"},
        {"https://example.com/?q=ü", "https://example.com/?q=%C3%BC"},
        {"https://example.com/#Überblick", "https://example.com/#%C3%9Cberblick"},
        {"https://例え.jp/", "https://xn--r8jz45g.jp/"},
        {"https://Bücher.example/", "https://xn--bcher-kva.example/"},
        {"http://例え.jp:8080/パス?キー=値",
            "http://xn--r8jz45g.jp:8080/%E3%83%91%E3%82%B9?%E3%82%AD%E3%83%BC=%E5%80%A4"},
        // Characters a link must encode.
        {"https://example.com/a b?c d#e f", "https://example.com/a%20b?c%20d#e%20f"},
        {"https://example.com/{}|\"^\\<>`", "https://example.com/%7B%7D%7C%22%5E%5C%3C%3E%60"},
        {"https://example.com/?x={}|\"^\\<>`", "https://example.com/?x=%7B%7D%7C%22%5E%5C%3C%3E%60"},
        {"https://example.com/100%zz?p=%#%z", "https://example.com/100%25zz?p=%25#%25z"},
        {"https://example.com/a#b#c", "https://example.com/a#b%23c"},
        {"https://user:pa ss@example.com/", "https://user:pa%20ss@example.com/"},
        {"https://[::1]/a b", "https://[::1]/a%20b"},
        // Surrounding white space goes; a link inside stays as it is.
        {"  https://example.com/%41 \n", "https://example.com/%41"},
        {"\thttps://example.com/a b\r\n", "https://example.com/a%20b"},
        // Not links.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"not a link", std::nullopt},
        {"example.com/a", std::nullopt},
        {"https://bad host.example/", std::nullopt},
        {"https://example.com:99999/", std::nullopt},
        {"\xff://x", std::nullopt},
        {"https://example.com/\xc3", std::nullopt},
        {"https://example.com/\xed\xa0\x80", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkText::read(c.text), c.link) << c.text;
}

} // namespace
} // namespace quarn
