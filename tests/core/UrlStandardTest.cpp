#include "core/UrlStandard.h"

#include "core/Url.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

struct Case {
    std::string text;
    std::optional<std::string> href; // none: browsers refuse it
};

void expectHrefs(const std::vector<Case>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        const auto href = UrlStandard::href(c.text);
        EXPECT_EQ(href, c.href);
        if (!href)
            continue;
        // Browsers read an href as itself, and the program reads it as a
        // link that rebuilds byte for byte.
        EXPECT_EQ(UrlStandard::href(*href), href);
        const auto url = Url::parse(*href);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->text(), *href);
    }
}

TEST(UrlStandardTest, HostsAreTheOnesBrowsersVisit)
{
    expectHrefs({
        // An IPv4 address written any way: fewer parts, octal, hexadecimal,
        // one number, a final ".".
        {"http://127.1/", "http://127.0.0.1/"},
        {"http://0x7f.1/", "http://127.0.0.1/"},
        {"http://0177.0.0.1/", "http://127.0.0.1/"},
        {"http://2130706433/", "http://127.0.0.1/"},
        {"http://0x7F.0x0.0x0.0x1/", "http://127.0.0.1/"},
        {"http://127.0.0.1./", "http://127.0.0.1/"},
        {"http://192.168.257/", "http://192.168.1.1/"},
        {"http://0x/", "http://0.0.0.0/"},
        {"http://4294967295/", "http://255.255.255.255/"},
        {"http://%30%78%37%66.1/", "http://127.0.0.1/"},
        // Escapes resolved, the ASCII form, lower case.
        {"https://ex%61mple.com/", "https://example.com/"},
        {"https://%65xample.com/", "https://example.com/"},
        {"https://EXAMPLE.com/", "https://example.com/"},
        {"https://bücher.example/", "https://xn--bcher-kva.example/"},
        {"https://%C3%BCber.example/", "https://xn--ber-goa.example/"},
        {"https://Ｅxample.com/", "https://example.com/"},
        // Capital sharp s is small sharp s, as current browsers map it, not "ss".
        {"https://STRAẞE.de/", "https://xn--strae-oqa.de/"},
        {"https://stra%E1%BA%9Ee.de/", "https://xn--strae-oqa.de/"},
        {"https://straße.de/", "https://xn--strae-oqa.de/"},
        {"https://a.b.c.XN--pokxncvks/", "https://a.b.c.xn--pokxncvks/"},
        // A domain keeps its final "."; a name that only looks like a
        // number at its end is read as an address and refused.
        {"https://example.com./", "https://example.com./"},
        {"http://192.168.257.com/", "http://192.168.257.com/"},
        {"http://0x7f.0.0.0x7g/", "http://0x7f.0.0.0x7g/"},
        // IPv6 in its shortest form.
        {"http://[0:0::1]:8080/", "http://[::1]:8080/"},
        {"http://[::127.0.0.1]/", "http://[::7f00:1]/"},
        {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
        // Refused as browsers refuse them.
        {"http://256.256.256.256/", std::nullopt},
        {"http://1.2.3.4.5/", std::nullopt},
        {"http://1.2.3.08/", std::nullopt},
        {"http://foo.09/", std::nullopt},
        {"http://4294967296/", std::nullopt},
        {"http://0x100000000/", std::nullopt},
        {"https://exa mple.com/", std::nullopt},
        {"https://exa%20mple.com/", std::nullopt},
        {"https://exa%mple.com/", std::nullopt},
        {"https://%EF%BF%BD/", std::nullopt},
        {"http://[::1/", std::nullopt},
        {"http://[1:2:3:4:5:6:7:8:9]/", std::nullopt},
        {"http://[www.example.com]/", std::nullopt},
        {"https:///", std::nullopt},
        {"https://user@/", std::nullopt},
        {"https://:443/", std::nullopt},
        // Other schemes' hosts stay as written, encoded only where they must be.
        {"foo://EX%61mple.com:99/", "foo://EX%61mple.com:99/"},
        {"foo://bücher/", "foo://b%C3%BCcher/"},
        {"foo://a\"b`{c}/", "foo://a\"b`{c}/"},
        {"foo://a^b/", std::nullopt},
    });
}

TEST(UrlStandardTest, EachPartIsEncodedWithItsOwnSetAndKeepsWhatBrowsersKeep)
{
    expectHrefs({
        // A fragment keeps "#", "\", "{", "|", "%"; a query the backtick and
        // "^"; a web link's query encodes "'", another scheme's keeps it.
        {"https://example.com/#a#b", "https://example.com/#a#b"},
        {"https://example.com/x?y\\z#f\\g", "https://example.com/x?y\\z#f\\g"},
        {"https://example.com/?a=`b`", "https://example.com/?a=`b`"},
        {"https://example.com/?x={}|\"^\\<>`'", "https://example.com/?x={}|%22^\\%3C%3E`%27"},
        {"https://example.com/#x={}|\"^\\<>`'", "https://example.com/#x={}|%22^\\%3C%3E%60'"},
        {"foo://host/?c'd", "foo://host/?c'd"},
        // A path keeps "|", "[", "]" and a stray "%", encodes "{", "^", "`".
        {"https://example.com/%zz/%4", "https://example.com/%zz/%4"},
        {"https://example.com/{}|\"^<>`[]", "https://example.com/%7B%7D|%22%5E%3C%3E%60[]"},
        {"https://example.com/a b?c d#e f", "https://example.com/a%20b?c%20d#e%20f"},
        {"https://example.com/straße?q=ü#Ü", "https://example.com/stra%C3%9Fe?q=%C3%BC#%C3%9C"},
        {"https://example.com/A%41%7e", "https://example.com/A%41%7e"},
        // Credentials: up to the last "@", the password after the first ":".
        {"https://a b:c%d@example.com/", "https://a%20b:c%d@example.com/"},
        {"https://a@b:c:d@example.com/", "https://a%40b:c%3Ad@example.com/"},
        {"https://:@example.com/", "https://example.com/"},
        {"https://user:@example.com/", "https://user@example.com/"},
        // Ports: no default port, no leading zeros, none past 65535.
        {"https://example.com:443/", "https://example.com/"},
        {"https://example.com:0080/", "https://example.com:80/"},
        {"http://example.com:/", "http://example.com/"},
        {"https://example.com:65536/", std::nullopt},
        {"https://example.com:8a/", std::nullopt},
        // Dot segments resolved, escaped ones too.
        {"https://example.com/a/../b/./c", "https://example.com/b/c"},
        {"https://example.com/a/%2e%2E/b/%2e", "https://example.com/b/"},
        {"https://example.com/..", "https://example.com/"},
    });
}

TEST(UrlStandardTest, TextsAreTidiedAsBrowsersTakeThemIn)
{
    expectHrefs({
        // C0 controls and spaces around the text go; tabs and line breaks
        // inside it go.
        {"  https://example.com/a \n", "https://example.com/a"},
        {std::string("\0\x1b https://example.com/A\x7f\x1f \r", 28), "https://example.com/A%7F"},
        {"https://exam\nple.com/long/pa\r\nth?q=a\tb", "https://example.com/long/path?q=ab"},
        {"ht\ntps://example.com/", "https://example.com/"},
        // Any slashes and backslashes after a web scheme; backslashes are
        // slashes up to the query.
        {"https:example.com", "https://example.com/"},
        {"https:\\\\example.com\\a\\b", "https://example.com/a/b"},
        {"HTTPS:////Example.COM", "https://example.com/"},
        {"http://example.com\\..\\a b", "http://example.com/a%20b"},
        // Not links.
        {"", std::nullopt},
        {"not a link", std::nullopt},
        {"example.com/a", std::nullopt},
        {"1http://example.com/", std::nullopt},
        {"https://example.com/\xc3", std::nullopt},
    });
}

TEST(UrlStandardTest, LinksOfOtherSchemesKeepTheirOpaquePathsAndFileLinksTheirHost)
{
    expectHrefs({
        {"data:text/html,<h1>hi</h1>", "data:text/html,<h1>hi</h1>"},
        {"foo:bar baz", "foo:bar baz"},
        {"foo:bar #x", "foo:bar%20#x"},
        {"mailto:Someone@Example.com?subject=a b", "mailto:Someone@Example.com?subject=a%20b"},
        {"javascript:alert(1)", "javascript:alert(1)"},
        {"foo:/a/../b\\c", "foo:/b\\c"},
        {"foo:/.//x", "foo:/.//x"},
        {"foo://", "foo://"},
        // A file link's host after two slashes or backslashes; none for
        // "localhost" or a drive letter.
        {"file:\\\\host\\share\\f.txt", "file://host/share/f.txt"},
        {"file:///etc/hosts", "file:///etc/hosts"},
        {"file:/etc/hosts", "file:///etc/hosts"},
        {"file://localhost/etc", "file:///etc"},
        {"file:c:\\x", "file:///c:/x"},
        {"file:///C|/demo/../..", "file:///C:/"},
        {"file://host:80/", std::nullopt},
    });
}

} // namespace
} // namespace quarn
