#include "platform/linux/links/LinkText.h"

#include "core/Url.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
        {"https://example.com/a/../b/./c", "https://example.com/a/../b/./c"},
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
        {"https://example.com/{}|\"^<>`", "https://example.com/%7B%7D%7C%22%5E%3C%3E%60"},
        {"https://example.com/?x={}|\"^\\<>`", "https://example.com/?x=%7B%7D%7C%22%5E%5C%3C%3E%60"},
        {"https://example.com/100%zz?p=%#%z", "https://example.com/100%25zz?p=%25#%25z"},
        {"https://example.com/a#b#c", "https://example.com/a#b%23c"},
        {"https://user:pa ss@example.com/", "https://user:pa%20ss@example.com/"},
        {"https://[::1]/a b", "https://[::1]/a%20b"},
        // Tabs and line breaks go wherever they are: a long link wrapped.
        {"https://example.com/a\nb", "https://example.com/ab"},
        {"https://example.com/long/pa\r\nth?q=a\tb#fr\nag", "https://example.com/long/path?q=ab#frag"},
        {"https://exam\nple.com/a b", "https://example.com/a%20b"},
        {"ht\ntps://example.com/", "https://example.com/"},
        // Backslashes are slashes in a web link, up to its query.
        {"https://example.com\\a", "https://example.com/a"},
        {"https://example.com/a\\b", "https://example.com/a/b"},
        {"https:\\\\example.com\\a\\b?c\\d#e\\f", "https://example.com/a/b?c%5Cd#e%5Cf"},
        {"https:/\\example.com/a", "https://example.com/a"},
        {"http://example.com\\..\\a b", "http://example.com/a%20b"},
        // What a text needs reading for, the rest is read as browsers read it.
        {"HTTPS://User:@Example.COM:0443/./a/../b c", "https://User@example.com/b%20c"},
        {"http://0x7F.1:80/a b", "http://127.0.0.1/a%20b"},
        {"http://[0:0::1]:8080/a b", "http://[::1]:8080/a%20b"},
        // C0 controls and spaces around the text go; a link inside stays as it is.
        {"  https://example.com/%41 \n", "https://example.com/%41"},
        {"\thttps://example.com/a b\r\n", "https://example.com/a%20b"},
        {std::string("\0\x1b https://example.com/A\x7f\x1f \r", 28), "https://example.com/A%7F"},
        {"https://example.com/a\xc2\xa0", "https://example.com/a%C2%A0"},
        // Not links.
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"not a link", std::nullopt},
        {"example.com/a", std::nullopt},
        {"https://bad host.example/", std::nullopt},
        {"https://example.com:99999/", std::nullopt},
        {"https://example.com:80a/", std::nullopt},
        {"https:// /a", std::nullopt},
        {"https://exa%mple.com/a b", std::nullopt},
        {"https://1.2.3.256/a b", std::nullopt},
        {"https://[::1/a b", std::nullopt},
        {"\xff://x", std::nullopt},
        {"https://example.com/\xc3", std::nullopt},
        {"https://example.com/\xed\xa0\x80", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinkText::read(c.text), c.link) << ::testing::PrintToString(c.text);
}

TEST(LinkTextTest, LinksLongerThanABrowserCanBeStartedWithAreRefused)
{
    using LinkText::maxLinkLength;
    // Compared by length, so that a failure does not print them whole.
    const auto lengthRead
        = [](const std::string& text, LinkText::Refusal* why = nullptr) -> std::optional<std::size_t> {
        if (const auto link = LinkText::read(text, why))
            return link->size();
        return std::nullopt;
    };
    const std::string start = "https://example.com/";

    // As long as a link can be, already or once read.
    const std::string longest = start + std::string(maxLinkLength - start.size(), 'a');
    EXPECT_TRUE(LinkText::read(longest) == longest);
    EXPECT_TRUE(LinkText::read("  " + longest + "\n") == longest);
    EXPECT_EQ(lengthRead(start + " " + std::string(maxLinkLength - start.size() - 3, 'a')), maxLinkLength);

    // A byte longer, already or once read; 44,000 "ü" are 264 KB encoded.
    std::string umlauts = start;
    for (int i = 0; i < 44'000; ++i)
        umlauts += "ü";
    EXPECT_EQ(LinkText::browsersReading(umlauts)->size(), start.size() + 44'000 * 6);
    for (const auto& text :
        {longest + "a", start + " " + std::string(maxLinkLength - start.size() - 2, 'a'), umlauts}) {
        LinkText::Refusal why = LinkText::Refusal::notALink;
        EXPECT_EQ(lengthRead(text, &why), std::nullopt) << text.substr(0, 40);
        EXPECT_EQ(why, LinkText::Refusal::tooLong) << text.substr(0, 40);
    }

    // What is no link at all says so, however long.
    LinkText::Refusal why = LinkText::Refusal::tooLong;
    EXPECT_EQ(lengthRead("https://exa mple.com/" + std::string(200'000, 'a'), &why), std::nullopt);
    EXPECT_EQ(why, LinkText::Refusal::notALink);
}

std::optional<std::string> optionalText(const QJsonValue& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toString().toStdString();
}

// The web platform's own test data for reading links: what a browser opens
// for a text (or that it refuses it), and what the intake gives instead where
// it differs on purpose, with the reason.
TEST(LinkTextTest, WebLinksAreReadAsBrowsersReadThemSaveTheListedDifferences)
{
    QFile file(QStringLiteral(QUARN_TEST_SOURCE_DIR "/tests/platform/links/urltestdata.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonObject data = QJsonDocument::fromJson(file.readAll(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject reasons = data[QStringLiteral("reasons")].toObject();
    const QJsonArray cases = data[QStringLiteral("cases")].toArray();
    ASSERT_FALSE(cases.isEmpty());

    for (const auto& entry : cases) {
        const QJsonObject c = entry.toObject();
        const std::string input = c[QStringLiteral("input")].toString().toStdString();
        SCOPED_TRACE(::testing::PrintToString(input));
        const std::optional<std::string> href = c[QStringLiteral("failure")].toBool()
            ? std::nullopt
            : std::optional(c[QStringLiteral("href")].toString().toStdString());

        // Browsers' reading, where the link may hold what browsers leave as it is.
        std::optional<std::string> reading = href;
        if (c.contains(QStringLiteral("ours"))) {
            reading = optionalText(c[QStringLiteral("ours")]);
            EXPECT_NE(reading, href) << "no longer a difference";
            EXPECT_TRUE(reasons.contains(c[QStringLiteral("why")].toString()));
        }
        EXPECT_EQ(LinkText::browsersReading(input), reading);

        // The link handed on, which is the text itself when it already is one.
        std::optional<std::string> link = reading;
        if (c.contains(QStringLiteral("kept"))) {
            link = c[QStringLiteral("kept")].toString().toStdString();
            EXPECT_NE(link, reading) << "no longer a difference";
            EXPECT_TRUE(Url::parse(*link));
        }
        EXPECT_EQ(LinkText::read(input), link);
    }
}

} // namespace
} // namespace quarn
