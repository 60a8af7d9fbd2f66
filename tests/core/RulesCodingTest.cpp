/*
 * Tests RulesCoding, which decodes JSON text into a RulesFile, encodes a RulesFile into one fixed
 * pretty-printed JSON form, and reports errors by their place in the document or by the line of
 * broken text. The decoded and failure helpers record a test failure when decode gives the other
 * outcome. They then return an empty value, so the test goes on and fails on its comparisons
 * instead of stopping. The cases cover defaults for missing or null keys, path-style messages,
 * line numbers for syntax and UTF-8 errors, canonical key order and byte-identical round trips.
 */
#include "core/RulesCoding.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

RulesFile decoded(std::string_view json)
{
    auto result = RulesCoding::decode(json);
    EXPECT_TRUE(result) << json << "\n" << (result ? "" : result.error().message);
    return result ? *result : RulesFile{};
}

RulesFileError failure(std::string_view json)
{
    const auto result = RulesCoding::decode(json);
    EXPECT_FALSE(result) << json;
    return result ? RulesFileError{} : result.error();
}

TEST(RulesCodingTest, MissingKeysTakeDefaults)
{
    // An empty object gives version 1, the Target::safari() fallback, cleaning on and no rules; a
    // bare rule gets id "", source "*", match any, enabled, bringForward and no new window.
    EXPECT_EQ(decoded("{}"), (RulesFile{1, Target::safari(), true, {}}));

    const auto file = decoded(R"({"rules": [{"open": {"app": "org.example.Browser"}}]})");
    ASSERT_EQ(file.rules.size(), 1u);
    EXPECT_EQ(
        file.rules[0], (Rule{"", "*", Match::any(), Target{"org.example.Browser", std::nullopt}, true, true, false}));

    // null counts as missing; "values" means nothing for "any".
    const auto nulls = decoded(R"({"version": null, "fallback": null, "cleanLinks": null, "rules": [
        {"id": null, "from": null, "match": null, "enabled": null, "bringForward": null, "newWindow": null,
         "open": {"app": "a", "profile": null}},
        {"open": {"app": "b"}, "match": {"kind": "domains"}},
        {"open": {"app": "c"}, "match": {"kind": "any", "values": ["x.example"]}},
        {"open": {"app": "d", "extra": 1}, "match": {"kind": "patterns", "values": ["*.example/a"]}, "unknown": true}
    ], "comment": "ignored"})");
    ASSERT_EQ(nulls.rules.size(), 4u);
    EXPECT_EQ(nulls.version, 1);
    EXPECT_EQ(nulls.fallback, Target::safari());
    EXPECT_TRUE(nulls.cleanLinks);
    EXPECT_EQ(nulls.rules[0], (Rule{"", "*", Match::any(), Target{"a", std::nullopt}, true, true, false}));
    EXPECT_EQ(nulls.rules[1].match, Match::domains({}));
    EXPECT_EQ(nulls.rules[2].match, Match::any());
    EXPECT_EQ(nulls.rules[3].match, Match::patterns({"*.example/a"}));

    // Another version is read and kept, not refused.
    EXPECT_EQ(decoded(R"({"version": 7})").version, 7);
    // A whole-valued float is accepted as an integer.
    EXPECT_EQ(decoded(R"({"version": 2.0})").version, 2);
}

TEST(RulesCodingTest, ErrorsSayWhere)
{
    // A rule's position is 1-based as "Rule N", nested keys follow in order separated by commas,
    // and array positions appear as 1-based "item N"; these structural errors carry no line.
    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"rules": [{"from": "*"}]})", "Rule 1 is missing “open”"},
        {R"({"rules": [{"open": {"app": "a"}}, {"open": {"profile": "p"}}]})", "Rule 2, open is missing “app”"},
        {R"({"fallback": {}})", "fallback is missing “app”"},
        {R"({"rules": [{"open": {"app": "a"}, "match": {}}]})", "Rule 1, match is missing “kind”"},
        {R"({"rules": [{"open": {"app": "a"}, "match": {"kind": "Any"}}]})",
            "Rule 1, match, kind: kind must be any, domains or patterns, not Any"},
        {R"({"rules": [{"open": {"app": "a"}, "match": {"kind": "domains", "values": ["a", "b", 3]}}]})",
            "Rule 1, match, values, item 3: expected a string but found a number"},
        {R"({"rules": [{"open": {"app": "a"}, "enabled": "yes"}]})",
            "Rule 1, enabled: expected a boolean but found a string"},
        {R"({"version": "1"})", "version: expected an integer but found a string"},
        {R"({"version": 1.5})", "version: the number 1.5 is not an integer"},
        {R"({"rules": {}})", "rules: expected an array but found an object"},
        {R"({"rules": [{"open": null}]})", "Rule 1, open: expected a value but found null"},
        {R"({"rules": [{"open": {"app": "a"}}, 5]})", "Rule 2: expected an object but found a number"},
        {R"([])", "The file: expected an object but found an array"},
        {R"("text")", "The file: expected an object but found a string"},
    };
    for (const auto& c : cases) {
        const auto error = failure(c.json);
        EXPECT_EQ(error.message, c.message) << c.json;
        EXPECT_EQ(error.line, std::nullopt) << c.json;
    }
}

TEST(RulesCodingTest, BrokenTextGivesItsLine)
{
    EXPECT_EQ(failure("{\n  \"rules\": [\n    {,\n  ]\n}"), (RulesFileError{3, "Not valid JSON"}));
    EXPECT_EQ(failure("").message, "Not valid JSON");
    EXPECT_EQ(failure("{} trailing").message, "Not valid JSON");
    // Bytes that are not UTF-8 are refused where they enter, with their line.
    EXPECT_EQ(failure("{\n\"fallback\": {\"app\": \"a\xff\"}}"), (RulesFileError{2, "Not valid UTF-8 text"}));
    EXPECT_EQ(failure("{\"fallback\": {\"app\": \"\xed\xa0\x80\"}}").message, "Not valid UTF-8 text");
}

TEST(RulesCodingTest, FindsLineNumbersInMessages)
{
    EXPECT_EQ(RulesCoding::lineNumber("parse error at line 12, column 3"), 12);
    // A "line" not followed by digits is skipped, and the search goes on.
    EXPECT_EQ(RulesCoding::lineNumber("at line x, then line 4"), 4);
    EXPECT_EQ(RulesCoding::lineNumber("no number here"), std::nullopt);
    // A number too large to hold gives no line rather than a wrapped value.
    EXPECT_EQ(RulesCoding::lineNumber("line 99999999999999999999999"), std::nullopt);
    EXPECT_EQ(RulesCoding::place({}), "The file");
    // Index 1 under rules becomes "Rule 2", and index 0 under values becomes "item 1".
    EXPECT_EQ(RulesCoding::place(
                  {std::string("rules"), std::size_t(1), std::string("match"), std::string("values"), std::size_t(0)}),
        "Rule 2, match, values, item 1");
    EXPECT_EQ(RulesCoding::place({std::string("rules")}), "rules");
}

RulesFile sample()
{
    RulesFile file;
    file.version = 1;
    file.fallback = Target{"org.example.Browser", "Profile 1"};
    file.cleanLinks = false;
    // Covers a set profile, an empty-string profile, an empty pattern list, a disabled rule and an
    // any match.
    file.rules = {
        Rule{"A1", "org.example.Chat", Match::domains({"docs.example.com", "wiki.example/team"}),
            Target{"org.example.Browser", "Default"}, true, false, true},
        Rule{"B2", "*", Match::patterns({}), Target::safari(), false, true, false},
        Rule{"C3", "*", Match::any(), Target{"org.example.Other", ""}, true, true, false},
    };
    return file;
}

TEST(RulesCodingTest, WritesTheCanonicalForm)
{
    const auto bytes = RulesCoding::encode(sample());
    ASSERT_TRUE(bytes);
    // Keys are sorted at every level with two-space indentation; a missing profile is omitted, but
    // an empty one is written; any has no values key, while empty patterns write [].
    EXPECT_EQ(*bytes, R"({
  "cleanLinks": false,
  "fallback": {
    "app": "org.example.Browser",
    "profile": "Profile 1"
  },
  "rules": [
    {
      "bringForward": false,
      "enabled": true,
      "from": "org.example.Chat",
      "id": "A1",
      "match": {
        "kind": "domains",
        "values": [
          "docs.example.com",
          "wiki.example/team"
        ]
      },
      "newWindow": true,
      "open": {
        "app": "org.example.Browser",
        "profile": "Default"
      }
    },
    {
      "bringForward": true,
      "enabled": false,
      "from": "*",
      "id": "B2",
      "match": {
        "kind": "patterns",
        "values": []
      },
      "newWindow": false,
      "open": {
        "app": "com.apple.Safari"
      }
    },
    {
      "bringForward": true,
      "enabled": true,
      "from": "*",
      "id": "C3",
      "match": {
        "kind": "any"
      },
      "newWindow": false,
      "open": {
        "app": "org.example.Other",
        "profile": ""
      }
    }
  ],
  "version": 1
})");
}

TEST(RulesCodingTest, RoundTripsToTheSameBytes)
{
    auto file = sample();
    // Non-ASCII text, a quote, a backslash and a tab must all survive encode, decode and encode
    // again unchanged.
    file.rules[0].open.app = "org.example.Bröwser \"quoted\" \\ tab\t";
    file.version = 3;
    const auto first = RulesCoding::encode(file);
    ASSERT_TRUE(first);
    const auto read = RulesCoding::decode(*first);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, file);
    EXPECT_EQ(RulesCoding::encode(*read), first);
    EXPECT_NE(first->find("Bröwser"), std::string::npos); // UTF-8 as is, not escaped

    // A document read with values for "any" loses them when written again.
    const auto any
        = RulesCoding::decode(R"({"rules": [{"open": {"app": "a"}, "match": {"kind": "any", "values": ["x"]}}]})");
    ASSERT_TRUE(any);
    EXPECT_EQ(RulesCoding::encode(*any)->find("\"x\""), std::string::npos);
}

TEST(RulesCodingTest, RefusesToWriteTextThatIsNotUtf8)
{
    auto file = sample();
    // Encoding refuses the whole file when any string is not valid UTF-8.
    file.rules[1].from = "bad\xc3";
    EXPECT_EQ(RulesCoding::encode(file), std::nullopt);
}

} // namespace
} // namespace quarn
