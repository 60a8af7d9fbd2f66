/*
 * Checks the table of known browsers, the round trip between BrowserFamily and its raw text, and
 * ProfileParser's reading of two profile stores: Chromium's JSON Local State and Firefox's
 * profiles.ini. Each case compares a whole expected profile list. Each profile holds an id, a
 * display name and a flag for the profile the browser opens, so order and the flag both count.
 * Firefox cases also pass a FirefoxInstalls value: its first member acts as this installation's
 * key, its second as the keys of the other installations present.
 */
#include "core/Browsers.h"
#include "core/ProfileLaunch.h"

#include "support/CorePrinters.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

using Profiles = std::vector<BrowserProfile>;

// Each browser's info.key must appear in both folder tables, so a new browser needs an entry in
// each; the map key always equals the bundle ID.
TEST(BrowsersTest, KnowsTenBrowsersEachWithAStoreFolder)
{
    const auto& known = Browsers::known();
    EXPECT_EQ(known.size(), 10u);
    EXPECT_FALSE(known.contains("com.apple.Safari"));
    for (const auto& [id, info] : known) {
        EXPECT_EQ(info.bundleID, id);
        EXPECT_TRUE(ProfileLaunch::folders().contains(info.key)) << id;
        EXPECT_TRUE(ProfileLaunch::linuxFolders().contains(info.key)) << id;
    }
    EXPECT_EQ(known.at("com.brave.Browser"), (BrowserInfo{"com.brave.Browser", BrowserFamily::chromium, "brave"}));
    // The three Firefox builds share the key "firefox", so one folder entry serves all of them.
    for (const char* id : {"org.mozilla.firefox", "org.mozilla.firefoxdeveloperedition", "org.mozilla.nightly"})
        EXPECT_EQ(known.at(id), (BrowserInfo{id, BrowserFamily::firefox, "firefox"}));
}

// rawValue and browserFamily must round-trip; parsing is exact, so a capitalised name or empty
// text gives nullopt.
TEST(BrowsersTest, FamilyRawValues)
{
    for (const auto family : {BrowserFamily::chromium, BrowserFamily::firefox})
        EXPECT_EQ(browserFamily(rawValue(family)), family);
    EXPECT_EQ(browserFamily("Chromium"), std::nullopt);
    EXPECT_EQ(browserFamily(""), std::nullopt);
}

TEST(ProfileParserTest, ChromiumStoreOfAnotherShapeGivesNone)
{
    const char* cases[] = {
        "", "not json", "[]", "\"profile\"", "{}", R"({"profile": []})", R"({"profile": {}})",
        R"({"profile": {"info_cache": "Default"}})", R"({"profile": {"info_cache": [{"name": "Work"}]}})",
        R"({"profile": {"info_cache": {}}, )", // cut short
        "{\"profile\": {\"info_cache\": {\"Default\": {\"name\": \"W\xff\"}}}}", // not UTF-8
        R"({"profile": {"info_cache": {"Default": {"name": "\ud800"}}}})", // a lone surrogate
    };
    for (const char* text : cases)
        EXPECT_EQ(ProfileParser::chromium(text), std::nullopt) << text;
}

TEST(ProfileParserTest, ChromiumProfiles)
{
    const struct {
        const char* localState;
        // An empty info_cache gives an empty list, not nullopt. Each id is the info_cache key, and
        // the name is the text "name" member or else the key. The flag goes to a text last_used,
        // else to "Default"; with last_used "x", which names no profile, none is marked.
        Profiles expected;
    } cases[] = {
        {R"({"profile": {"info_cache": {}}})", {}},
        // Without last_used, "Default" is the profile the browser opens.
        {R"({"profile": {"info_cache": {"Profile 2": {"name": "Work"}, "Default": {"name": "Person 1"}}}})",
            {{"Default", "Person 1", true}, {"Profile 2", "Work", false}}},
        {R"({"profile": {"last_used": "Profile 2",
                         "info_cache": {"Default": {"name": "Person 1"}, "Profile 2": {"name": "Work"}}}})",
            {{"Default", "Person 1", false}, {"Profile 2", "Work", true}}},
        // A last_used that is no text counts as missing.
        {R"({"profile": {"last_used": 2, "info_cache": {"Default": {}, "Profile 2": {}}}})",
            {{"Default", "Default", true}, {"Profile 2", "Profile 2", false}}},
        // Names fall back to the folder name.
        {R"({"profile": {"last_used": "x", "info_cache": {"A": 1, "B": {"name": 7}, "C": {"name": null}}}})",
            {{"A", "A", false}, {"B", "B", false}, {"C", "C", false}}},
        // Sorted by name for people: numbers by value, letters without regard to case.
        {R"({"profile": {"info_cache": {"p10": {"name": "Profile 10"}, "p9": {"name": "Profile 9"},
                                        "x": {"name": "zeta"}, "y": {"name": "Alpha"}}}})",
            {{"y", "Alpha", false}, {"p9", "Profile 9", false}, {"p10", "Profile 10", false}, {"x", "zeta", false}}},
        // Unknown members of the store are none of our business.
        {R"({"browser": {}, "profile": {"info_cache": {"Default": {"name": "Me", "avatar": 3}}, "other": 1}})",
            {{"Default", "Me", true}}},
    };
    // Sorting example: "Profile 9" precedes "Profile 10" because digit runs compare by value, and
    // "Alpha" precedes "zeta" whatever the letter case.
    for (const auto& c : cases)
        EXPECT_EQ(ProfileParser::chromium(c.localState), c.expected) << c.localState;
}

TEST(ProfileParserTest, FirefoxProfiles)
{
    // Firefox ESR from Debian's package and another Firefox sharing one store.
    const std::string esr = "3B6073811A6ABF12";
    const std::string other = "4F96D1932A9F858E";
    // Both Install sections come before the profiles and each names a profile by its Path, so the
    // cases below show that where a section stands does not matter.
    const char* const sharedStore = "[Profile2]\nName=Work\nIsRelative=1\nPath=k2x8wq1d.Work\n\n"
                                    "[Profile1]\nName=default-esr\nIsRelative=1\nPath=4da250xk.default-esr\n\n"
                                    "[Profile0]\nName=Personal\nIsRelative=1\nPath=p3rs0nal.p\nDefault=1\n\n"
                                    "[Install4F96D1932A9F858E]\nDefault=k2x8wq1d.Work\nLocked=1\n\n"
                                    "[Install3B6073811A6ABF12]\nDefault=4da250xk.default-esr\nLocked=1\n";
    const struct {
        const char* name;
        // Lines are trimmed, but keys and values keep inner spaces; a header is a bracketed line,
        // and only headers starting with "Profile" open a profile.
        const char* ini;
        // Both id and name come from the Name key; a Profile section without Name is dropped,
        // though an empty Name is kept.
        Profiles expected;
        // Left empty, no key counts as this installation's own. In the shared store that leaves
        // every profile unmarked, even Profile0 with Default=1: the cases show Default=1 marking
        // only in files with no Install section.
        FirefoxInstalls installs{};
    } cases[] = {
        {"no sections", "Name=Work\nDefault=1\n", {}},
        {"only an install section", "[Install4F96D1932A9F858E]\nDefault=Profiles/abc.default-release\n", {}},
        {"empty text", "", {}},
        {"default marked by the profile",
            "[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=Personal\nPath=a\nDefault=1\n\n"
            "[Profile1]\nName=Work\nPath=b\n",
            {{"Personal", "Personal", true}, {"Work", "Work", false}}},
        {"the install default beats Default=1",
            "[Profile0]\nName=Old\nPath=Profiles/old\nDefault=1\n[Profile1]\nName=Current\n"
            "Path=Profiles/abc.default-release\n[InstallABC]\nDefault=Profiles/abc.default-release\n",
            {{"Old", "Old", false}, {"Current", "Current", true}}, {"ABC"}},
        // Two installations, another one's section first: each opens its own
        // default, and the other's default is not offered in this one.
        {"the own install section, wherever it stands", sharedStore,
            {{"default-esr", "default-esr", true}, {"Personal", "Personal", false}}, {esr, {other}}},
        {"the other installation sees its own", sharedStore, {{"Work", "Work", true}, {"Personal", "Personal", false}},
            {other, {esr}}},
        // A section of an installation that is gone leaves its profile to all.
        {"a section of no installation here", sharedStore,
            {{"Work", "Work", false}, {"default-esr", "default-esr", true}, {"Personal", "Personal", false}},
            {esr, {}}},
        // Without a section of its own the browser makes or picks a profile
        // itself: none is marked, so the link opens without one.
        {"no section of its own", sharedStore, {{"Personal", "Personal", false}}, {"ABC", {other, esr}}},
        {"its own key unknown", sharedStore,
            {{"Work", "Work", false}, {"default-esr", "default-esr", false}, {"Personal", "Personal", false}}},
        {"its own section without a default",
            "[InstallA]\nLocked=1\n[InstallB]\nDefault=Profiles/b\n[Profile0]\nName=B\nPath=Profiles/b\n"
            "[Profile1]\nName=One\nPath=Profiles/one\nDefault=1\n",
            {{"B", "B", false}, {"One", "One", false}}, {"A"}},
        {"an install default matches Path exactly",
            "[Install1]\nDefault=Profiles/x\n[Profile0]\nName=NoPath\nDefault=1\n[Profile1]\nName=X\nPath=Profiles/X\n",
            {{"NoPath", "NoPath", false}, {"X", "X", false}}, {"1"}},
        {"lines are trimmed, keys and values are not",
            "[Profile0]\n \t Name=Work \t\n[Profile1]\nName = Spaced\n[Profile2]\nName= Padded\n",
            {{"Work", "Work", false}, {" Padded", " Padded", false}}},
        {"CRLF line endings", "[Profile0]\r\nName=Work\r\nDefault=1\r\n\r\n[Profile1]\r\nName=Home\r\n",
            {{"Work", "Work", true}, {"Home", "Home", false}}},
        {"values before the first section are ignored", "Name=Stray\nDefault=1\n[Profile0]\nPath=p\n", {}},
        {"repeated sections stay apart, later keys replace earlier ones",
            "[Profile0]\nName=A\nName=B\n[Profile0]\nName=B\n[Profile0]\nPath=none\n",
            {{"B", "B", false}, {"B", "B", false}}},
        {"section names are case-sensitive prefixes",
            "[profile0]\nName=Lower\n[Profiles]\nName=Plural\n[]\nName=Empty\n[Profile9]\nName=\n",
            {{"Plural", "Plural", false}, {"", "", false}}},
        {"no comment syntax, and a lone bracket is no header", "[Profile0]\n;Name=Commented\n[\nName=Work\n",
            {{"Work", "Work", false}}},
        {"a line without = is skipped", "[Profile0]\nName\nName=Real\n", {{"Real", "Real", false}}},
        {"not UTF-8", "[Profile0]\nName=W\xff\n", {}},
    };
    // A profile named as Default by an Install section whose key is among the other installations
    // is left out. The own section's Default marks its profile, matching Path exactly, so
    // "Profiles/x" misses "Profiles/X".
    for (const auto& c : cases)
        EXPECT_EQ(ProfileParser::firefox(c.ini, c.installs), c.expected) << c.name;
}

TEST(ProfileParserTest, LinesBreakAtEveryNewline)
{
    // CR and LF each break, so CRLF gives an empty line between "a" and "b"; U+2028 and U+0085
    // break too.
    EXPECT_EQ(
        ProfileParser::lines("a\r\nb\rc\u2028d\u0085e"), (std::vector<std::string_view>{"a", "", "b", "c", "d", "e"}));
    // Empty text still gives one empty line.
    EXPECT_EQ(ProfileParser::lines(""), (std::vector<std::string_view>{""}));
}

} // namespace
} // namespace quarn
