#include "core/UpdateFeed.h"

#include <cctype>
#include <gtest/gtest.h>

namespace quarn {
namespace {

const std::string digest(64, 'a');

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return text;
}

UpdateFeed feed(
    const std::string& url, std::string sha256 = digest, std::string minimum = "15.0", std::int64_t build = 101)
{
    return {"1.4.2", build, *Url::parse(url), std::move(sha256), std::move(minimum)};
}

TEST(UpdateFeedTest, FetchesFromTheReleaseHost)
{
    EXPECT_FALSE(UpdateFeed::host().empty());
    EXPECT_EQ(UpdateFeed::host(), [] {
        std::string lower = UpdateFeed::host();
        for (char& c : lower)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return lower;
    }());
    EXPECT_EQ(UpdateFeed::feedURL().text(), "https://" + UpdateFeed::host() + "/updates.json");
}

TEST(UpdateFeedTest, TrustsOnlyHttpsZipsOnTheReleaseHost)
{
    const std::string host = UpdateFeed::host();
    const struct {
        std::string url;
        bool trusted;
    } cases[] = {
        {"https://" + host + "/releases/Quarn-1.4.2.zip", true}, {"HTTPS://" + upper(host) + "/Quarn.zip", true},
        {"https://" + host + ":443/Quarn.zip", true}, {"https://" + host + "/Quarn.zip?sig=1#top", true},
        {"https://" + host + "/Quarn%2Ezip", true}, // the path is compared decoded
        {"http://" + host + "/Quarn.zip", false}, {"https://other.example/Quarn.zip", false},
        {"https://" + host + ".evil.example/Quarn.zip", false}, {"https://" + host + ":8443/Quarn.zip", false},
        {"https://user@" + host + "/Quarn.zip", false}, {"https://@" + host + "/Quarn.zip", false},
        {"https://:pw@" + host + "/Quarn.zip", false}, {"https://" + host + "/Quarn.ZIP", false},
        {"https://" + host + "/Quarn.dmg", false}, {"https://" + host + "/Quarn.dmg?x=.zip", false},
        {"https://" + host + "/Quarn%FF.zip", false}, // the path doesn't decode
        {"https:/" + host + "/Quarn.zip", false}, // no host at all
    };
    for (const auto& c : cases)
        EXPECT_EQ(feed(c.url).isTrusted(), c.trusted) << c.url;
}

TEST(UpdateFeedTest, TrustsOnlyFullDigests)
{
    const std::string url = "https://" + UpdateFeed::host() + "/Quarn.zip";
    const struct {
        std::string sha256;
        bool trusted;
    } cases[] = {
        {digest, true},
        {std::string(64, 'F'), true},
        {"0123456789abcdefABCDEF0123456789abcdef0123456789abcdef0123456789", true},
        {std::string(63, 'a'), false},
        {std::string(65, 'a'), false},
        {std::string(63, 'a') + "g", false},
        {std::string(63, 'a') + " ", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(feed(url, c.sha256).isTrusted(), c.trusted) << c.sha256;
}

TEST(UpdateFeedTest, ReadsSystemVersions)
{
    const struct {
        const char* text;
        std::optional<SystemVersion> version;
    } cases[] = {
        {"15", SystemVersion{15, 0, 0}},
        {"15.2", SystemVersion{15, 2, 0}},
        {"15.2.1", SystemVersion{15, 2, 1}},
        {"+15", SystemVersion{15, 0, 0}},
        {"-0", SystemVersion{0, 0, 0}},
        {"015.02", SystemVersion{15, 2, 0}},
        {"9223372036854775807", SystemVersion{9223372036854775807, 0, 0}},
        {"9223372036854775808", std::nullopt},
        {"15.2.1.4", std::nullopt},
        {"", std::nullopt},
        {"15.", std::nullopt},
        {".15", std::nullopt},
        {"15..1", std::nullopt},
        {"15a", std::nullopt},
        {"15.x", std::nullopt},
        {"15 .1", std::nullopt},
        {" 15", std::nullopt},
        {"-1", std::nullopt},
        {"+-1", std::nullopt},
        {"++1", std::nullopt},
        {"+", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdateFeed::parseVersion(c.text), c.version) << c.text;
}

TEST(UpdateFeedTest, JudgesTheFeedAgainstTheRunningCopy)
{
    using Verdict = UpdateFeed::Verdict;
    const std::string good = "https://" + UpdateFeed::host() + "/Quarn.zip";
    const struct {
        UpdateFeed feed;
        std::int64_t running;
        SystemVersion system;
        Verdict verdict;
    } cases[] = {
        {feed(good, digest, "15.2", 100), 100, {15, 2, 0}, Verdict::current},
        {feed(good, digest, "15.2", 99), 100, {15, 2, 0}, Verdict::current},
        {feed(good, digest, "99", 100), 100, {15, 2, 0}, Verdict::current}, // not newer comes first
        {feed(good, digest, "15.2", 101), 100, {15, 1, 9}, Verdict::needsNewerSystem},
        {feed(good, digest, "15.2", 101), 100, {15, 2, 0}, Verdict::update},
        {feed(good, digest, "15.0.9", 101), 100, {15, 1, 0}, Verdict::update},
        {feed(good, digest, "15.0.9", 101), 100, {15, 0, 8}, Verdict::needsNewerSystem},
        {feed(good, digest, "15.x", 101), 100, {15, 2, 0}, Verdict::untrusted},
        {feed(good, digest, "15.x", 99), 100, {15, 2, 0}, Verdict::untrusted},
        {feed("http://" + UpdateFeed::host() + "/Quarn.zip", digest, "15", 101), 100, {15, 2, 0}, Verdict::untrusted},
        {feed(good, "abc", "15", 101), 100, {15, 2, 0}, Verdict::untrusted},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.feed.verdict(c.running, c.system), c.verdict) << c.feed.encode();
        EXPECT_EQ(c.feed.isUpdate(c.running, c.system), c.verdict == Verdict::update);
    }
}

TEST(UpdateFeedTest, ReadsAndWritesTheFeed)
{
    const std::string url = "https://" + UpdateFeed::host() + "/Quarn-1.4.2.zip";
    const std::string json = R"({"build":142,"minimumSystemVersion":"15.0","notes":"Faster.","sha256":")" + digest
        + R"(","url":")" + url + R"(","version":"1.4.2"})";
    auto decoded = UpdateFeed::decode(json);
    ASSERT_TRUE(decoded) << decoded.error();
    UpdateFeed expected = feed(url, digest, "15.0", 142);
    expected.notes = "Faster.";
    EXPECT_EQ(*decoded, expected);
    EXPECT_EQ(decoded->encode(), json);

    const auto plain = UpdateFeed::decode(R"({"version":"1","build":1,"url":"https://h/x.zip","sha256":"",)"
                                          R"("minimumSystemVersion":"15","notes":null,"extra":[1]})");
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(plain->notes, std::nullopt);
    EXPECT_EQ(plain->encode().find("notes"), std::string::npos);
}

TEST(UpdateFeedTest, RefusesFeedsItCannotRead)
{
    const std::string rest = R"("url":"https://h/x.zip","sha256":"","minimumSystemVersion":"15")";
    const struct {
        std::string json;
        const char* error;
    } cases[] = {
        {"<html>", "the update feed isn’t valid JSON"},
        {"[1]", "the update feed isn’t a JSON object"},
        {R"({"build":1,)" + rest + "}", "the update feed has no “version”"},
        {R"({"version":"1",)" + rest + "}", "the update feed has no “build”"},
        {R"({"version":"1","build":"1",)" + rest + "}", "the update feed’s “build” isn’t a whole number"},
        {R"({"version":"1","build":1.5,)" + rest + "}", "the update feed’s “build” isn’t a whole number"},
        {R"({"version":"1","build":9223372036854775808,)" + rest + "}",
            "the update feed’s “build” isn’t a whole number"},
        {R"({"version":1,"build":1,)" + rest + "}", "the update feed’s “version” isn’t a text"},
        {R"({"version":"1","build":1,"url":"not a link","sha256":"","minimumSystemVersion":"15"})",
            "the update feed’s “url” isn’t a valid link"},
        {R"({"version":"1","build":1,"url":"https://h/x.zip","sha256":""})",
            "the update feed has no “minimumSystemVersion”"},
        {R"({"version":"1","build":1,"notes":5,)" + rest + "}", "the update feed’s “notes” isn’t a text"},
    };
    for (const auto& c : cases) {
        const auto decoded = UpdateFeed::decode(c.json);
        ASSERT_FALSE(decoded) << c.json;
        EXPECT_EQ(decoded.error(), c.error);
    }
}

} // namespace
} // namespace quarn
