#include "platform/linux/links/LinkText.h"

#include "core/UrlStandard.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(LinkTextTest, TextsBecomeTheLinksBrowsersMakeOfThem)
{
    const struct {
        std::string text;
        std::optional<std::string> link;
    } cases[] = {
        // A host written another way is the host the browser visits, so a
        // rule for it takes the link.
        {"http://127.1/", "http://127.0.0.1/"},
        {"http://0x7f.1/", "http://127.0.0.1/"},
        {"http://0177.0.0.1/", "http://127.0.0.1/"},
        {"http://2130706433/", "http://127.0.0.1/"},
        {"http://0x7F.0x0.0x0.0x1/", "http://127.0.0.1/"},
        {"http://127.0.0.1./", "http://127.0.0.1/"},
        {"https://ex%61mple.com/", "https://example.com/"},
        {"https://%65xample.com/", "https://example.com/"},
        {"HTTPS://User:@Example.COM:0443/./a/../b c", "https://User@example.com/b%20c"},
        // What the browser itself keeps stays as it is.
        {"https://example.com/#a#b", "https://example.com/#a#b"},
        {"https://example.com/%zz/%4", "https://example.com/%zz/%4"},
        {"https://a b:c%d@example.com/", "https://a%20b:c%d@example.com/"},
        {"https://example.com/x?y\\z#f\\g", "https://example.com/x?y\\z#f\\g"},
        {"file:\\\\host\\share\\f.txt", "file://host/share/f.txt"},
        {"https://example.com/?a=`b`", "https://example.com/?a=`b`"},
        {"data:text/html,<h1>hi</h1>", "data:text/html,<h1>hi</h1>"},
        {"foo:bar baz", "foo:bar baz"},
        // As Linux apps write them: non-ASCII, spaces, a wrapped line.
        {"https://bücher.example/straße?q=ü", "https://xn--bcher-kva.example/stra%C3%9Fe?q=%C3%BC"},
        {"  https://example.com/long/pa\r\nth a\n", "https://example.com/long/path%20a"},
        {"https://example.com/a\xc2\xa0", "https://example.com/a%C2%A0"},
        // Not links, as browsers refuse them.
        {"http://256.256.256.256/", std::nullopt},
        {"http://1.2.3.4.5/", std::nullopt},
        {"https://bad host.example/", std::nullopt},
        {"https://example.com:99999/", std::nullopt},
        {"not a link", std::nullopt},
        {"", std::nullopt},
        {"\xff://x", std::nullopt},
        {"https://example.com/\xed\xa0\x80", std::nullopt},
    };
    for (const auto& c : cases) {
        LinkText::Refusal why = LinkText::Refusal::tooLong;
        EXPECT_EQ(LinkText::read(c.text, &why), c.link) << ::testing::PrintToString(c.text);
        if (!c.link) {
            EXPECT_EQ(why, LinkText::Refusal::notALink) << ::testing::PrintToString(c.text);
        }
    }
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
    EXPECT_EQ(UrlStandard::href(umlauts)->size(), start.size() + 44'000 * 6);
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

// The web platform's own test data for reading links: what a browser opens
// for a text, or that it refuses it.
TEST(LinkTextTest, WebLinksAreReadAsBrowsersReadThem)
{
    QFile file(QStringLiteral(QUARN_TEST_SOURCE_DIR "/tests/platform/links/urltestdata.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonObject data = QJsonDocument::fromJson(file.readAll(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonArray cases = data[QStringLiteral("cases")].toArray();
    ASSERT_FALSE(cases.isEmpty());

    for (const auto& entry : cases) {
        const QJsonObject c = entry.toObject();
        const std::string input = c[QStringLiteral("input")].toString().toStdString();
        SCOPED_TRACE(::testing::PrintToString(input));
        const std::optional<std::string> href = c[QStringLiteral("failure")].toBool()
            ? std::nullopt
            : std::optional(c[QStringLiteral("href")].toString().toStdString());
        EXPECT_EQ(LinkText::read(input), href);
    }
}

} // namespace
} // namespace quarn
