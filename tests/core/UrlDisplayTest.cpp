#include "core/UrlDisplay.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(UrlDisplayTest, HostsShowInUnicodeWhereEachLabelIsOfOneScript)
{
    const struct {
        const char* host;
        const char* shown;
    } cases[] = {
        {"xn--bcher-kva.example", "bücher.example"},
        {"www.xn--strae-oqa.de", "www.straße.de"},
        {"xn--v8j0cwa6g1563acvb2w6i.jp", "日本語ひらがな.jp"}, // Han with kana
        {"xn--e1afmkfd.xn--p1ai", "пример.рф"},
        {"xn--mgbh0fb.xn--kgbechtv", "مثال.إختبار"},
        {"xn--1--7lc2f.example", "м1-я.example"}, // digits and hyphens go with any script
        // Latin and Cyrillic in one label: a look-alike stays ASCII, the
        // other labels show.
        {"xn--pypal-4ve.xn--bcher-kva.com", "xn--pypal-4ve.bücher.com"},
        {"xn--ls8h.la", "xn--ls8h.la"}, // a symbol
        {"xn--a-ugn.example", "xn--a-ugn.example"}, // an invisible joiner
        {"xn--zz.example", "xn--zz.example"}, // no Punycode
        {"xn--example-.com", "xn--example-.com"}, // ASCII only
        {"example.com", "example.com"},
        {"127.0.0.1", "127.0.0.1"},
        {"[::1]", "[::1]"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlDisplay::host(c.host), c.shown) << c.host;
}

TEST(UrlDisplayTest, EscapesOfTextAreDecodedUnlessTheyWouldReadAsSomethingElse)
{
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"/p%C3%A4th/%E2%82%AC", "/päth/€"},
        {"/a%20b%20c", "/a b c"},
        {"/%41%7e%2D", "/A~-"},
        {"/%F0%9F%98%80", "/😀"},
        {"/%e6%97%a5", "/日"}, // lower-case hexadecimal
        // Delimiters, controls and invisible or look-alike spacing stay.
        {"/a%2Fb%3Fc%23d%25e%5Cf%26", "/a%2Fb%3Fc%23d%25e%5Cf%26"},
        {"/%00%0A%7F%C2%85", "/%00%0A%7F%C2%85"},
        {"/%E2%80%AEevil%E2%80%8B", "/%E2%80%AEevil%E2%80%8B"}, // right-to-left override, zero-width space
        {"/%C2%A0%E3%80%80%E2%80%A8", "/%C2%A0%E3%80%80%E2%80%A8"}, // no-break, ideographic, line separator
        // What is no UTF-8 stays as written, and so does the rest of it.
        {"/%C3", "/%C3"},
        {"/%C3%28", "/%C3("},
        {"/%E2%82", "/%E2%82"},
        {"/%C0%AF", "/%C0%AF"}, // an overlong "/"
        {"/%ED%A0%80", "/%ED%A0%80"}, // a surrogate
        {"/%FF%C3%A4", "/%FFä"},
        {"/%zz%4", "/%zz%4"},
        {"/%", "/%"},
        {"", ""},
        {"/ä plain", "/ä plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlDisplay::path(c.text), c.shown) << c.text;
}

} // namespace
} // namespace quarn
