#include "core/RulesFile.h"

#include <gtest/gtest.h>

#include <regex>
#include <unordered_set>

namespace quarn {
namespace {

Rule ruleWithID(std::string id)
{
    return Rule{
        std::move(id), Rule::anyApp, Match::any(), Target{"org.example.Browser", std::nullopt}, true, true, false};
}

TEST(RulesFileTest, FillsOnlyEmptyIDs)
{
    RulesFile none;
    EXPECT_FALSE(none.fillMissingIDs());
    EXPECT_EQ(none, RulesFile{});

    RulesFile file;
    file.rules = {ruleWithID(""), ruleWithID(" "), ruleWithID("same"), ruleWithID("same"), ruleWithID("")};
    const auto before = file;
    EXPECT_TRUE(file.fillMissingIDs());

    const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    EXPECT_TRUE(std::regex_match(file.rules[0].id, uuid)) << file.rules[0].id;
    EXPECT_TRUE(std::regex_match(file.rules[4].id, uuid)) << file.rules[4].id;
    EXPECT_NE(file.rules[0].id, file.rules[4].id);
    EXPECT_EQ(file.rules[1].id, " ");
    EXPECT_EQ(file.rules[2].id, "same");
    EXPECT_EQ(file.rules[3].id, "same");

    // Nothing but the ids changed.
    for (std::size_t i = 0; i < file.rules.size(); ++i) {
        auto rule = file.rules[i];
        rule.id = before.rules[i].id;
        EXPECT_EQ(rule, before.rules[i]);
    }
    EXPECT_FALSE(file.fillMissingIDs());
}

TEST(RulesFileTest, EqualityFollowsEveryField)
{
    EXPECT_EQ((Target{"com.apple.Safari", std::nullopt}), Target::safari());
    EXPECT_NE((Target{"com.apple.Safari", ""}), Target::safari());
    EXPECT_NE(Source::app("org.example.Mail"), Source::app("org.example.mail"));
    EXPECT_EQ(Source::unknown(), Source::unknown());
    EXPECT_NE(Source::app(""), Source::unknown());
    EXPECT_EQ(Source::unknown().bundleID(), std::nullopt);
    EXPECT_NE(Match::domains({}), Match::patterns({}));
    EXPECT_NE(Match::domains({"a.example", "b.example"}), Match::domains({"b.example", "a.example"}));

    RulesFile a;
    a.rules = {ruleWithID("1"), ruleWithID("2")};
    RulesFile b;
    b.rules = {ruleWithID("2"), ruleWithID("1")};
    EXPECT_NE(a, b);
}

TEST(RulesFileTest, HashesAgreeWithEquality)
{
    const std::unordered_set<Target> targets = {Target::safari(), Target{"com.apple.Safari", std::nullopt},
        Target{"com.apple.Safari", ""}, Target{"com.apple.Safari", "Work"}};
    EXPECT_EQ(targets.size(), 3u);
}

} // namespace
} // namespace quarn
