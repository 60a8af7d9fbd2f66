#include "core/KnownApps.h"

#include "support/CorePrinters.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

const char* const chrome = "com.google.Chrome";
const char* const brave = "com.brave.Browser";
const char* const firefox = "org.mozilla.firefox";
const char* const safari = "com.apple.Safari";
const char* const slack = "com.tinyspeck.slackmacgap";
const char* const messages = "com.apple.MobileSMS";
const char* const discord = "com.hnc.Discord";
const char* const figma = "com.figma.Desktop";
const char* const terminal = "com.apple.Terminal";
const char* const vscode = "com.microsoft.VSCode";
const char* const xcode = "com.apple.dt.Xcode";

Rule starter(const std::string& from, Match match, Target open, std::string idSuffix = {})
{
    return {
        "starter-" + (idSuffix.empty() ? from : idSuffix), from, std::move(match), std::move(open), true, true, false};
}

Rule anyLink(const std::string& from, Target open)
{
    return starter(from, Match::any(), std::move(open));
}

Rule localhost(const std::string& from, Target open)
{
    return starter(from, Match::patterns({"localhost:*", "127.0.0.1:*"}), std::move(open));
}

const Target figmaSite{figma, std::nullopt};
const Rule figmaRule = starter("*", Match::domains({"figma.com"}), figmaSite, "figma.com");

TEST(KnownAppsTest, Tables)
{
    EXPECT_EQ(KnownApps::kinds().size(), 61u);
    EXPECT_EQ(KnownApps::kinds().at(slack), AppKind::work);
    EXPECT_EQ(KnownApps::kinds().at(discord), AppKind::personal); // used either way
    EXPECT_EQ(KnownApps::kinds().at(messages), AppKind::personal);
    EXPECT_EQ(KnownApps::kinds().at("com.DanPristupov.Fork"), AppKind::developer);
    for (const auto kind : {AppKind::work, AppKind::personal, AppKind::developer})
        EXPECT_EQ(appKind(rawValue(kind)), kind);
    EXPECT_EQ(appKind("Work"), std::nullopt);

    const std::pair<StarterGroup, const char*> titles[] = {
        {StarterGroup::work, "Work apps"},
        {StarterGroup::sites, "Apps that open their own links"},
        {StarterGroup::developer, "Developer tools"},
        {StarterGroup::either, "Work or personal"},
        {StarterGroup::personal, "Personal"},
    };
    ASSERT_EQ(allStarterGroups.size(), std::size(titles));
    for (std::size_t i = 0; i < allStarterGroups.size(); ++i) {
        EXPECT_EQ(allStarterGroups[i], titles[i].first);
        EXPECT_EQ(title(titles[i].first), titles[i].second);
    }
}

TEST(KnownAppsTest, LinuxDesktopIDsLeadToKnownIdentifiers)
{
    const struct {
        const char* desktopID;
        const char* identifier;
    } cases[] = {
        {"chromium", "org.chromium.Chromium"}, {"firefox-esr", firefox},
        {"org.mozilla.firefox", firefox}, // Flatpak's id is the identifier already
        {"google-chrome-unstable", "com.google.Chrome.canary"}, {"thunderbird", "org.mozilla.thunderbird"},
        {"org.telegram.desktop", "ru.keepcoder.Telegram"}, {"vim", "vim"},
        {"Firefox-ESR", "Firefox-ESR"}, // ids are case-sensitive
    };
    for (const auto& c : cases)
        EXPECT_EQ(KnownApps::identifierForDesktopID(c.desktopID), c.identifier) << c.desktopID;

    // Every row leads to an app the browser table or the starter tables know.
    std::set<std::string_view> desktopIDs;
    for (const auto& row : KnownApps::linuxDesktopIDs) {
        EXPECT_TRUE(Browsers::known().contains(std::string(row.identifier))
            || KnownApps::kinds().contains(std::string(row.identifier)))
            << row.desktopID;
        EXPECT_NE(row.desktopID, row.identifier);
        EXPECT_TRUE(desktopIDs.insert(row.desktopID).second) << row.desktopID << " is listed twice";
    }
}

// Every known app and browser has a name to go by while it is not installed.
TEST(KnownAppsTest, EveryKnownAppHasAName)
{
    EXPECT_EQ(KnownApps::name("com.tinyspeck.slackmacgap"), "Slack");
    EXPECT_EQ(KnownApps::name("com.example.unknown"), std::nullopt);
    for (const auto& [identifier, kind] : KnownApps::kinds())
        EXPECT_NE(KnownApps::name(identifier), std::nullopt) << identifier;
    for (const auto& [identifier, info] : Browsers::known())
        EXPECT_NE(KnownApps::name(identifier), std::nullopt) << identifier;
    std::set<std::string_view> identifiers;
    for (const auto& row : KnownApps::names)
        EXPECT_TRUE(identifiers.insert(row.identifier).second) << row.identifier << " is named twice";
}

TEST(KnownAppsTest, KindOfProfile)
{
    const std::pair<const char*, std::optional<AppKind>> cases[] = {
        {"Work", AppKind::work},
        {"ACME Company", AppKind::work},
        {"Homework", AppKind::work},
        {"Home Office", AppKind::work}, // work words come first
        {"\u5de5\u4f5c", AppKind::work},
        {"Personal", AppKind::personal},
        {"PRIVATE", AppKind::personal},
        {"\u4e2a\u4eba", AppKind::personal},
        {"Me", AppKind::personal},
        {"Meeting", std::nullopt},
        {"Test", AppKind::developer},
        {"Developers", AppKind::developer},
        {"Staging", AppKind::developer},
        {"Person 1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, kind] : cases)
        EXPECT_EQ(KnownApps::kind(name), kind) << name;
}

TEST(StarterTest, Suggestions)
{
    const Target chromeWork{chrome, "Profile 1"};
    const Target firefoxPersonal{firefox, "Personal"};
    const ProfilesByBrowser workAndPersonal = {
        {chrome, {{"Default", "Person 1", true}, {"Profile 1", "Work", false}}},
        {firefox, {{"Personal", "Personal", true}}},
    };

    const struct {
        const char* name;
        std::set<std::string> installed;
        ProfilesByBrowser profiles;
        std::vector<std::string> browsers;
        std::vector<Suggestion> expected;
    } cases[] = {
        {"nothing installed", {}, workAndPersonal, {chrome, firefox}, {}},
        {"work and personal profiles", {slack, messages, discord}, workAndPersonal, {safari, chrome, firefox},
            {
                {{anyLink(slack, chromeWork)}, "Work profile", true, StarterGroup::work},
                {{anyLink(discord, chromeWork)}, "Work or personal?", false, StarterGroup::either},
                {{anyLink(messages, firefoxPersonal)}, "Personal profile", true, StarterGroup::personal},
            }},
        {"no classifiable profile: the first browser with profiles by identifier", {slack, messages, discord},
            {{chrome, {{"Default", "Person 1", true}}}, {brave, {}}}, {chrome, brave},
            {
                {{anyLink(slack, {brave, std::nullopt})}, "Keeps work apart", false, StarterGroup::work},
                {{anyLink(discord, {brave, std::nullopt})}, "Work or personal?", false, StarterGroup::either},
            }},
        {"no profiles: the first browser that is not Safari", {slack}, {}, {safari, firefox, chrome},
            {{{anyLink(slack, {firefox, std::nullopt})}, "Keeps work apart", false, StarterGroup::work}}},
        {"only Safari: only sites", {slack, discord, terminal, figma}, {}, {safari},
            {{{figmaRule}, "App installed", true, StarterGroup::sites}}},
        {"the design tool is a work app and a site", {figma}, workAndPersonal, {},
            {
                {{anyLink(figma, chromeWork)}, "Work profile", true, StarterGroup::work},
                {{figmaRule}, "App installed", true, StarterGroup::sites},
            }},
        {"the first browser by identifier supplies the work profile", {slack},
            {{firefox, {{"Work", "Work", false}}}, {chrome, {{"Profile 3", "Work", false}}}}, {},
            {{{anyLink(slack, {chrome, "Profile 3"})}, "Work profile", true, StarterGroup::work}}},
        {"developer tools share one suggestion, in table order", {xcode, vscode, terminal},
            {{brave, {{"Default", "Dev", false}}}}, {},
            {{{localhost(terminal, {brave, "Default"}), localhost(vscode, {brave, "Default"}),
                  localhost(xcode, {brave, "Default"})},
                "Dev profile", true, StarterGroup::developer}}},
        {"developer tools without a developer profile use the plain browser", {vscode}, {}, {chrome},
            {{{localhost(vscode, {chrome, std::nullopt})}, "Dev tools", true, StarterGroup::developer}}},
        {"all groups in order, each reason naming the kind its profile is of",
            {messages, discord, terminal, figma, slack},
            {{chrome, {{"a", "Home", false}, {"b", "Job", false}, {"c", "test", false}}}}, {},
            {
                {{anyLink(slack, {chrome, "b"})}, "Work profile", true, StarterGroup::work},
                {{anyLink(figma, {chrome, "b"})}, "Work profile", true, StarterGroup::work},
                {{figmaRule}, "App installed", true, StarterGroup::sites},
                {{localhost(terminal, {chrome, "c"})}, "Dev profile", true, StarterGroup::developer},
                {{anyLink(discord, {chrome, "b"})}, "Work or personal?", false, StarterGroup::either},
                {{anyLink(messages, {chrome, "a"})}, "Personal profile", true, StarterGroup::personal},
            }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Starter::suggestions(c.installed, c.profiles, c.browsers), c.expected) << c.name;
}

TEST(StarterTest, SuggestionIsItsFirstRule)
{
    const auto suggestions = Starter::suggestions({vscode, terminal}, {}, {chrome});
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_EQ(suggestions[0].id(), "starter-com.apple.Terminal");
    EXPECT_EQ(suggestions[0].rule(), suggestions[0].rules[0]);
    EXPECT_EQ(suggestions[0].rules.size(), 2u);
}

} // namespace
} // namespace quarn
