#include "ui/picker/PickerContent.h"

#include "ui/theme/Theme.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using LinkText = PickerContent::LinkText;

Url link(const std::string& text)
{
    return *Url::parse(text);
}

PickerEntry entry(const std::string& app, std::optional<std::string> profile, const std::string& name = "B")
{
    return {Target{app, std::move(profile)}, name, "sub"};
}

PickerContent::Inputs oneLink()
{
    return {
        .links = {link("https://news.example.com/a/b")},
        .source = "com.example.chat",
        .sourceName = "Chat",
        .entries = {entry("com.example.one", std::nullopt)},
    };
}

TEST(PickerContentTest, TheHeaderNamesTheSourceAndTheLink)
{
    // One link shows its port and query; a line of a batch only the host
    // and the path.
    struct Case {
        std::string link;
        LinkText single;
        LinkText batchLine;
    };
    const std::vector<Case> cases{
        {"https://news.example.com/a/b", {"news.example.com", "/a/b"}, {"news.example.com", "/a/b"}},
        {"https://blog.example.org:8080/post/quarn?ref=chat", {"blog.example.org:8080", "/post/quarn?ref=chat"},
            {"blog.example.org", "/post/quarn"}},
        {"https://h.example:8443/p%20q?x=1&y=%C3%A9#frag", {"h.example:8443", "/p q?x=1&y=é"}, {"h.example", "/p q"}},
        {"http://h.example:/p", {"h.example", "/p"}, {"h.example", "/p"}}, // no digits: no port
        {"https://xn--bcher-kva.example/", {"bücher.example", "/"}, {"bücher.example", "/"}},
        {"mailto:someone@example.com", {"", "someone@example.com"}, {"", "someone@example.com"}},
        {"file:///tmp/x?y", {"", "/tmp/x?y"}, {"", "/tmp/x"}},
    };
    for (const Case& c : cases) {
        auto one = oneLink();
        one.links = {link(c.link)};
        EXPECT_EQ(PickerContent::make(one).single, c.single) << c.link;
        auto batch = oneLink();
        batch.links = {link(c.link), link("https://other.example/")};
        const auto lines = PickerContent::make(batch).batchLinks;
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.batchLine) << c.link;
    }

    const auto content = PickerContent::make(oneLink());
    EXPECT_EQ(content.sourceTile, "com.example.chat");
    EXPECT_EQ(content.sourceLine, "From Chat");
    EXPECT_EQ(content.single, (LinkText{"news.example.com", "/a/b"}));
    EXPECT_TRUE(content.batchLinks.empty());

    auto unknown = oneLink();
    unknown.source = std::nullopt;
    unknown.sourceName = std::nullopt;
    const auto fromNowhere = PickerContent::make(unknown);
    EXPECT_EQ(fromNowhere.sourceTile, "quarn.everything-else");
    EXPECT_EQ(fromNowhere.sourceLine, "From an unknown app");
}

TEST(PickerContentTest, ABatchListsItsFirstFourLinks)
{
    auto inputs = oneLink();
    inputs.links.clear();
    for (int i = 1; i <= 6; ++i)
        inputs.links.push_back(link("https://s" + std::to_string(i) + ".example/p" + std::to_string(i)));
    const auto content = PickerContent::make(inputs);
    EXPECT_FALSE(content.single);
    EXPECT_EQ(content.batchTitle, "6 links at once");
    EXPECT_EQ(content.batchLinks,
        (std::vector<LinkText>{
            {"s1.example", "/p1"}, {"s2.example", "/p2"}, {"s3.example", "/p3"}, {"s4.example", "/p4"}}));
    EXPECT_EQ(content.batchCaption, "Picked once for all of them. They open in the order they came.");
}

TEST(PickerContentTest, RowsCarryDotsBadgesAndKeyCaps)
{
    PickerContent::Inputs inputs = oneLink();
    inputs.entries.clear();
    for (int i = 0; i < 10; ++i)
        inputs.entries.push_back(entry("com.example.b" + std::to_string(i), std::nullopt));
    inputs.suggested = Target{"com.example.b3", std::nullopt};
    inputs.ruleIndex = 1;
    auto content = PickerContent::make(inputs);
    ASSERT_EQ(content.rows.size(), 10u);
    EXPECT_EQ(content.rows[0].keyCap, QString("1"));
    EXPECT_EQ(content.rows[8].keyCap, QString("9"));
    EXPECT_FALSE(content.rows[9].keyCap);
    for (std::size_t i = 0; i < content.rows.size(); ++i)
        EXPECT_EQ(content.rows[i].badge, i == 3 ? std::optional<QString>("Rule 2") : std::nullopt) << i;
    EXPECT_FALSE(content.rows[3].dot);

    // No rule behind the suggestion (the try-out), or a suggestion no row
    // matches (a profile it lacks): no badge anywhere.
    inputs.ruleIndex = std::nullopt;
    for (const auto& row : PickerContent::make(inputs).rows)
        EXPECT_FALSE(row.badge);
    inputs.ruleIndex = 0;
    inputs.suggested = Target{"com.example.b3", "Work"};
    for (const auto& row : PickerContent::make(inputs).rows)
        EXPECT_FALSE(row.badge);
}

TEST(PickerContentTest, ProfileDotsFollowTheProfilesPlaces)
{
    const ProfilesByBrowser profiles{{"com.google.Chrome",
        {{"Default", "Me"}, {"P1", "Work"}, {"P2", "Guest Profile"}, {"P3", "Side"}, {"P4", "Fifth"},
            {"P5", "my GUEST"}}}};
    struct Case {
        std::optional<std::string> profile;
        DynamicColor color;
    };
    const std::vector<Case> cases{
        {"Default", Theme::profileColors[0]}, {"P1", Theme::profileColors[1]}, {"P2", Theme::faint}, // a guest
        {"P3", Theme::profileColors[0]}, // the fourth repeats the first
        {"P4", Theme::profileColors[1]}, {"P5", Theme::faint}, {"P9", Theme::faint}, // not in the list
    };
    for (const Case& c : cases)
        EXPECT_EQ(PickerContent::profileColor(profiles, {"com.google.Chrome", c.profile}), c.color) << *c.profile;
    EXPECT_EQ(PickerContent::profileColor(profiles, {"org.other", "Default"}), Theme::faint);

    auto inputs = oneLink();
    inputs.profiles = profiles;
    inputs.entries = {entry("com.google.Chrome", "P1"), entry("com.example.x", std::nullopt)};
    const auto content = PickerContent::make(inputs);
    EXPECT_EQ(content.rows[0].dot, Theme::profileColors[1]);
    EXPECT_FALSE(content.rows[1].dot);
}

TEST(PickerContentTest, TheRememberBoxNeedsTheOfferASourceAndAHost)
{
    auto inputs = oneLink();
    auto content = PickerContent::make(inputs);
    ASSERT_TRUE(content.remember);
    EXPECT_EQ(content.remember->label, "Remember for this site");
    EXPECT_EQ(content.remember->tooltip, "Always open news.example.com from Chat in the one you pick");

    inputs.links.push_back(link("https://other.example/"));
    content = PickerContent::make(inputs);
    ASSERT_TRUE(content.remember);
    EXPECT_EQ(content.remember->label, "Remember for this app");
    EXPECT_EQ(content.remember->tooltip, "Always open links from Chat in the one you pick");

    struct Case {
        const char* what;
        bool offers;
        std::optional<std::string> source;
        std::string link;
    };
    const std::vector<Case> hidden{
        {"turned off", false, "com.example.chat", "https://a.example/"},
        {"no source", true, std::nullopt, "https://a.example/"},
        {"no host", true, "com.example.chat", "mailto:a@example.com"},
        {"empty host", true, "com.example.chat", "file:///tmp/x"},
    };
    for (const Case& c : hidden) {
        auto each = oneLink();
        each.offersRule = c.offers;
        each.source = c.source;
        each.links = {link(c.link)};
        EXPECT_FALSE(PickerContent::make(each).remember) << c.what;
    }
}

// Open is offered only where there is a row to open: with no browser, or
// every one hidden, there is none.
TEST(PickerContentTest, OpenIsOfferedOnlyWithARowToOpen)
{
    EXPECT_TRUE(PickerContent::make(oneLink()).offersOpen);
    for (const bool noBrowser : {true, false}) {
        auto none = oneLink();
        none.entries.clear();
        none.noBrowser = noBrowser;
        const auto content = PickerContent::make(none);
        EXPECT_FALSE(content.offersOpen) << noBrowser;
        EXPECT_EQ(content.emptyNote.has_value(), noBrowser);
    }
}

} // namespace
} // namespace quarn
