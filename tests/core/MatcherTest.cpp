#include "core/Matcher.h"
#include "support/CoreFixtures.h"
#include "support/CorePrinters.h"

#include <gtest/gtest.h>

namespace quarn {

namespace {

using test::link;
using test::rule;

TEST(MatcherTest, DisabledAndSourceComeBeforeTheMatch)
{
    const struct {
        const char* name;
        Rule rule;
        Source source;
        Verdict expected;
    } cases[] = {
        {"disabled rule for another app", rule("com.other", Match::any(), false), Source::app("com.mail"),
            Verdict::off()},
        {"disabled rule that would match", rule("*", Match::any(), false), Source::app("com.mail"), Verdict::off()},
        {"any app takes an unknown source", rule("*", Match::any()), Source::unknown(), Verdict::match()},
        {"named app refuses an unknown source", rule("com.mail", Match::any()), Source::unknown(),
            Verdict::notFrom("com.mail")},
        {"named app refuses another app", rule("com.mail", Match::any()), Source::app("com.chat"),
            Verdict::notFrom("com.mail")},
        {"from is case-sensitive", rule("com.mail", Match::any()), Source::app("com.Mail"),
            Verdict::notFrom("com.mail")},
        {"named app takes its own links", rule("com.mail", Match::any()), Source::app("com.mail"), Verdict::match()},
        {"a star inside from is no wildcard", rule("com.*", Match::any()), Source::app("com.mail"),
            Verdict::notFrom("com.*")},
        {"source checked before the match", rule("com.mail", Match::domains({"nowhere.example"})),
            Source::app("com.chat"), Verdict::notFrom("com.mail")},
    };
    const auto url = link("https://example.com/");
    for (const auto& c : cases)
        EXPECT_EQ(Matcher::check(c.rule, c.source, url), c.expected) << c.name;
}

TEST(MatcherTest, DomainsTakeTheHostAndWhatLiesUnderIt)
{
    const struct {
        std::vector<std::string> entries;
        const char* url;
        bool takes;
    } cases[] = {
        {{"example.com"}, "https://example.com/", true},
        {{"example.com"}, "https://www.example.com/a?b#c", true},
        {{"example.com"}, "https://a.b.example.com:8443/", true},
        {{"example.com"}, "https://WWW.Example.COM/", true},
        {{"example.com"}, "https://notexample.com/", false},
        {{"example.com"}, "https://example.com.evil.test/", false},
        {{"example.com"}, "https://example.org/example.com", false},
        {{"www.example.com"}, "https://example.com/", false},
        {{"EXAMPLE.Com"}, "https://www.example.com/", true},
        {{".example.com"}, "https://www.example.com/", true},
        {{"example.com."}, "https://example.com/", true},
        {{"  example.com . "}, "https://www.example.com/", true},
        {{" .example.com"}, "https://notexample.com/", false},
        {{"exa mple.com"}, "https://example.com/", false}, // blanks in the middle stay
        {{"...", " . "}, "https://example.com/", false},
        {{"...", "example.com"}, "https://example.com/", true},
        {{"", "example.com"}, "https://example.com/", true},
        {{"other.test", "example.com"}, "https://www.example.com/", true},
        {{"*.example.com"}, "https://www.example.com/", false}, // "*" is no wildcard here
        {{"*.example.com"}, "https://*.example.com/", true},
        {{"example.com"}, "https://ex%61mple.com/", false}, // the host as written
        {{"ex%61mple.com"}, "https://www.ex%61mple.com/", true},
        {{"example.com"}, "mailto:someone@example.com", false},
        {{}, "https://example.com/", false},
        // A host with the root's final "." is the same site.
        {{"example.com"}, "https://example.com./", true},
        {{"example.com"}, "https://www.example.com.:8443/", true},
        {{"example.com."}, "https://example.com./", true},
        {{"example.com"}, "https://example.com../", false},
        {{"com"}, "https://example.com./", true},
    };
    for (const auto& c : cases) {
        const auto verdict = Matcher::check(rule("*", Match::domains(c.entries)), Source::unknown(), link(c.url));
        EXPECT_EQ(verdict, c.takes ? Verdict::match() : Verdict::notMatched()) << c.url;
    }

    // Parsed links keep hosts in ASCII, but a link made in code may not:
    // both sides are then lower-cased as Unicode text.
    auto url = link("https://placeholder/");
    url.host = "WWW.\xC3\x89XAMPLE.com";
    EXPECT_EQ(
        Matcher::check(rule("*", Match::domains({"\xC3\xA9xample.COM"})), Source::unknown(), url), Verdict::match());
    EXPECT_EQ(
        Matcher::check(rule("*", Match::domains({"\xC3\x89XAMPLE.com"})), Source::unknown(), url), Verdict::match());
}

// A domain typed in its own script and a host in ASCII form (as links
// arrive), or the other way round, are the same domain.
TEST(MatcherTest, InternationalDomainsMatchInEitherForm)
{
    const struct {
        std::vector<std::string> entries;
        const char* url;
        bool takes;
    } cases[] = {
        {{"bücher.de"}, "https://xn--bcher-kva.de/", true}, {{"bücher.de"}, "https://shop.xn--bcher-kva.de/x", true},
        {{"BÜCHER.DE"}, "https://XN--BCHER-KVA.DE/", true}, {{" .bücher.de. "}, "https://www.xn--bcher-kva.de/", true},
        {{"bücher。de"}, "https://xn--bcher-kva.de/", true}, // an ideographic full stop
        {{"bücher.de"}, "https://axn--bcher-kva.de/", false},
        {{"bücher.de"}, "https://xn--bcher-kva.de.evil.test/", false}, {{"bücher.de"}, "https://bucher.de/", false},
        {{"bücherei.de", "bücher.de"}, "https://xn--bcher-kva.de/", true},
        {{"faß.de"}, "https://xn--fa-hia.de/", true}, // as browsers read it, "ß" stays
        {{"faß.de"}, "https://fass.de/", false},
        {{"xn--bcher-kva.de"}, "https://www.b%C3%BCcher.de/", true}, // the host percent-encoded
        {{"bücher.de"}, "https://B%C3%9CCHER.de/", true},
        {{"b%c3%bccher.de"}, "https://xn--bcher-kva.de/", true}, // a pasted link's host
    };
    for (const auto& c : cases) {
        const auto verdict = Matcher::check(rule("*", Match::domains(c.entries)), Source::unknown(), link(c.url));
        EXPECT_EQ(verdict, c.takes ? Verdict::match() : Verdict::notMatched()) << c.entries.front() << " " << c.url;
    }

    // A host in its own script, as a link made in code may have it.
    auto url = link("https://placeholder/");
    url.host = "Shop.Bücher.de";
    for (const char* entry : {"xn--bcher-kva.de", "bücher.de", "BÜCHER.de"})
        EXPECT_EQ(Matcher::check(rule("*", Match::domains({entry})), Source::unknown(), url), Verdict::match())
            << entry;
    EXPECT_EQ(Matcher::comparableDomain("Shop.Bücher.de"), "shop.xn--bcher-kva.de");
    EXPECT_EQ(Matcher::comparableDomain("Ex%61mple.COM"), "ex%61mple.com"); // ASCII escapes stay as written
}

TEST(MatcherTest, AnyTakesEveryLinkAndEmptyListsNone)
{
    for (const char* text : {"https://example.com/", "mailto:someone@example.com", "about:blank"}) {
        const auto url = link(text);
        EXPECT_EQ(Matcher::check(rule("*", Match::any()), Source::unknown(), url), Verdict::match()) << text;
        EXPECT_EQ(Matcher::check(rule("*", Match::domains({})), Source::unknown(), url), Verdict::notMatched());
        EXPECT_EQ(Matcher::check(rule("*", Match::patterns({})), Source::unknown(), url), Verdict::notMatched());
    }
}

TEST(MatcherTest, MatchTargetIsHostPortAndPathAsWritten)
{
    const struct {
        const char* url;
        const char* target;
    } cases[] = {
        {"https://Example.COM/Path/Is/Kept", "example.com/Path/Is/Kept"},
        {"https://example.com", "example.com"},
        {"https://example.com/", "example.com/"},
        {"https://example.com:8443/x", "example.com:8443/x"},
        {"https://example.com:443/", "example.com:443/"}, // a default port written out still counts
        {"http://example.com:0080/", "example.com:80/"},
        {"https://example.com:/x", "example.com/x"}, // ":" without digits names no port
        {"https://user:secret@example.com/a%20b/%7E?q=1#frag", "example.com/a%20b/%7E"},
        {"https://EX%41MPLE.com/", "ex%41mple.com/"},
        {"https://Example.com./a", "example.com/a"}, // less the root's final "."
        {"https://example.com.:8443/", "example.com:8443/"},
        {"http://[::1]:8080/x", "[::1]:8080/x"},
        {"mailto:someone@example.com?subject=hi", "someone@example.com"},
        {"file:///tmp/x", "/tmp/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Matcher::matchTarget(link(c.url)), c.target) << c.url;
}

TEST(MatcherTest, WildcardTakesALeadingPartOfTheTarget)
{
    const struct {
        const char* pattern;
        const char* target;
        bool takes;
    } cases[] = {
        // Without "*" a pattern is a prefix.
        {"example.com", "example.com", true},
        {"example.com", "example.com/any/path", true},
        {"example.com/path", "example.com/", false},
        {"localhost:80", "localhost:8080/", true},
        {"example.com", "www.example.com/", false},
        // A trailing "*" may take nothing.
        {"example.com/*", "example.com/", true},
        {"example.com*", "example.com", true},
        {"example.com/**", "example.com/", true},
        // "*" then one character: that character anywhere.
        {"*z", "abzcd", true},
        {"*z", "abcd", false},
        {"*/docs", "example.com/a/docs/x", true},
        // "*" between two characters takes any run between them.
        {"a*c", "ac", true},
        {"a*c", "abbbcde", true},
        {"a*c", "abbb", false},
        {"*.example.com", "www.example.com/x", true},
        {"*.example.com", "example.com/", false},
        {"*:8080/", "localhost:8080/x", true},
        {"*:8080/", "localhost/x", false},
        // The walk must retry after a false start.
        {"*ab", "aab", true},
        {"a*ab", "axaab", true},
        {"*aab", "aaab", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        // Letter case on either side.
        {"EXAMPLE.com/A", "example.COM/a/b", true},
        // Empty texts.
        {"", "", true},
        {"", "example.com/", true},
        {"*", "", true},
        {"**", "", true},
        {"*", "example.com/", true},
        {"a", "", false},
        // Characters, not bytes: a letter with a combining mark is one character.
        {"e", "e\xCC\x81x", false},
        {"e\xCC\x81", "e\xCC\x81x", true},
        {"*x", "e\xCC\x81x", true},
        {"\xC3\x89*", "\xC3\xA9t\xC3\xA9", true}, // upper-case E with acute
        {"\xE2\x84\xAA", "k", true}, // the Kelvin sign lower-cases to "k"
        {"a\r", "a\r\n", false}, // CR LF is a single character
        {"a\r\n", "a\r\nb", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Matcher::wildcard(c.pattern, c.target), c.takes) << c.pattern << " / " << c.target;
}

TEST(MatcherTest, PatternsAreTestedAgainstTheMatchTarget)
{
    const struct {
        std::vector<std::string> patterns;
        const char* url;
        bool takes;
    } cases[] = {
        {{"*.example.com"}, "https://docs.example.com/guide?x=1", true},
        {{"*.example.com"}, "https://example.com/", false},
        {{"example.com/Docs"}, "https://EXAMPLE.com/docs/a", true},
        {{"localhost:3000"}, "http://localhost:3000/app", true},
        {{"localhost:3000"}, "http://localhost/app", false},
        {{"example.com:443"}, "https://example.com/", false},
        {{"example.com/p?x"}, "https://example.com/p?x=1", false}, // no query in the target
        {{"https://example.com"}, "https://example.com/", false}, // no scheme either
        {{"other.test", "*/report"}, "https://example.com/report", true},
        {{"other.test", "nowhere.test"}, "https://example.com/", false},
        {{"\xE2\x84\xAA"
          "ey.example"},
            "https://KEY.example/", true}, // Kelvin sign
        {{"\xE2\x84\xAA"
          "nown.test",
             "key.example"},
            "https://key.example/", true},
        {{"\xE2\x84\xAA"
          "nown.test",
             "unknown.test"},
            "https://key.example/", false},
        {{"*"}, "mailto:someone@example.com", true},
        {{"someone@"}, "mailto:someone@example.com", true},
    };
    for (const auto& c : cases) {
        const auto verdict = Matcher::check(rule("*", Match::patterns(c.patterns)), Source::unknown(), link(c.url));
        EXPECT_EQ(verdict, c.takes ? Verdict::match() : Verdict::notMatched()) << c.url;
    }
}

} // namespace
} // namespace quarn
