/*
 * Tests the reading and rewriting of mimeapps.list-style key files. Reads look up a key's raw
 * value or its semicolon-separated list in a named group, with a shortcut for Default
 * Applications. Writes set a new default, or any group's value, while keeping the other lines.
 * Reads go both through one-off static lookups and through a Values object parsed once for many
 * lookups, and the tests require the two to agree. They also pin which lines count as setting a
 * key, and that overlong lines are passed over by reads and writes alike.
 */
#include "platform/linux/xdg/MimeAppsList.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quarn {
namespace {

TEST(MimeAppsListTest, ListsTheDefaultsOfAType)
{
    const std::string text = "[Added Associations]\n"
                             "x-scheme-handler/http=added.desktop;\n"
                             "\n"
                             "[Default Applications]\n"
                             "text/html=web.desktop\n"
                             " x-scheme-handler/http = first.desktop; second.desktop;;\n";
    // Spaces around the key and the entries are trimmed and empty entries dropped, so "
    // first.desktop; second.desktop;;" gives two names; the Added Associations line is not read as
    // a default.
    EXPECT_EQ(MimeAppsList::defaults(text, "x-scheme-handler/http"),
        (std::vector<std::string>{"first.desktop", "second.desktop"}));
    EXPECT_EQ(MimeAppsList::defaults(text, "text/html"), std::vector<std::string>{"web.desktop"});
    EXPECT_TRUE(MimeAppsList::defaults(text, "x-scheme-handler/https").empty());
    // Empty text has no groups, which gives an empty list rather than a failure.
    EXPECT_TRUE(MimeAppsList::defaults("", "x-scheme-handler/http").empty());
    EXPECT_EQ(MimeAppsList::listed(text, MimeAppsList::addedAssociations, "x-scheme-handler/http"),
        std::vector<std::string>{"added.desktop"});
    EXPECT_TRUE(MimeAppsList::listed(text, MimeAppsList::removedAssociations, "x-scheme-handler/http").empty());
}

TEST(MimeAppsListTest, SetsOneDefaultAndKeepsTheRest)
{
    // An empty file gets a new group. Text with no final line end gets one, then a blank line,
    // then the group. An existing group gets the key after its last entry, ahead of the blank
    // line. The first line setting the key is replaced in place, and every later one in a group of
    // that name is dropped, while other groups keep theirs. The written list ends with a
    // semicolon.
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"", "[Default Applications]\nx-scheme-handler/http=q.desktop;\n"},
        {"[Added Associations]\ntext/plain=e.desktop;", // no final line end
            "[Added Associations]\ntext/plain=e.desktop;\n\n[Default "
            "Applications]\nx-scheme-handler/http=q.desktop;\n"},
        {"# mine\n[Default Applications]\ntext/html=w.desktop\n\n[Added Associations]\nx=y\n",
            "# mine\n[Default Applications]\ntext/html=w.desktop\nx-scheme-handler/http=q.desktop;\n\n"
            "[Added Associations]\nx=y\n"},
        {"[Default Applications]\nx-scheme-handler/http=old.desktop;\ntext/html=w.desktop\n"
         "x-scheme-handler/http=dup.desktop\n[Added Associations]\nx-scheme-handler/http=old.desktop;\n"
         "[Default Applications]\nx-scheme-handler/http=late.desktop\nx-scheme-handler/https=s.desktop\n",
            "[Default Applications]\nx-scheme-handler/http=q.desktop;\ntext/html=w.desktop\n"
            "[Added Associations]\nx-scheme-handler/http=old.desktop;\n"
            "[Default Applications]\nx-scheme-handler/https=s.desktop\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MimeAppsList::withDefault(c.before, "x-scheme-handler/http", "q.desktop"), c.after) << c.before;
}

TEST(MimeAppsListTest, ReadsAndSetsAKeyOfAnyGroup)
{
    // KDE's kdeglobals: flags after a key leave it the same key, a locale makes another.
    const std::string text = "[General]\n"
                             "ColorScheme=BreezeDark\n"
                             "BrowserApplication[$e]= !firefox \n"
                             "BrowserApplication[de]=de.desktop\n"
                             "\n"
                             "[Other]\n"
                             "BrowserApplication=other.desktop\n";
    // The value is trimmed at both ends, and the flagged key is read as the plain one.
    EXPECT_EQ(MimeAppsList::value(text, "General", "BrowserApplication"), "!firefox");
    // A key that is only the start of another key does not match it.
    EXPECT_EQ(MimeAppsList::value(text, "General", "Browser"), std::nullopt);
    EXPECT_EQ(MimeAppsList::value(text, "KDE", "BrowserApplication"), std::nullopt);
    // A key set to nothing gives an empty string, unlike an absent key.
    EXPECT_EQ(MimeAppsList::value("[General]\nBrowserApplication=\n", "General", "BrowserApplication"), "");

    // Unlike withDefault, the value is written without a semicolon. The flagged line is replaced
    // by the plain key, while the locale line stays. A missing group is appended after a line end
    // and a blank line.
    const struct {
        std::string before;
        const char* after;
    } cases[] = {
        {"", "[General]\nBrowserApplication=q.desktop\n"},
        {text,
            "[General]\nColorScheme=BreezeDark\nBrowserApplication=q.desktop\nBrowserApplication[de]=de.desktop\n\n"
            "[Other]\nBrowserApplication=other.desktop\n"},
        {"[General]\nColorScheme=Breeze\n\n[KDE]\nwidgetStyle=Breeze\n",
            "[General]\nColorScheme=Breeze\nBrowserApplication=q.desktop\n\n[KDE]\nwidgetStyle=Breeze\n"},
        {"[KDE]\nBrowserApplication=x.desktop",
            "[KDE]\nBrowserApplication=x.desktop\n\n[General]\nBrowserApplication=q.desktop\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MimeAppsList::withValue(c.before, "General", "BrowserApplication", "q.desktop"), c.after) << c.before;
}

// A key counts only where a line of the group sets it: not in a comment,
// a value, another key ending or starting with it, another group, or before
// any group; the first line that sets it wins, groups of one name being one.
TEST(MimeAppsListTest, AKeyIsReadOnlyWhereALineOfItsGroupSetsIt)
{
    const std::string type = "x-scheme-handler/http";
    // Among the found cases, tabs and spaces around the key are trimmed, and the value is trimmed
    // at its ends, carriage return included. The rest of the value is returned raw, so "a.desktop
    // ;" keeps its inner " ;". A group with nothing in it, followed by another group, sets
    // nothing.
    const struct {
        std::string text;
        std::optional<std::string> found;
    } cases[] = {
        {type + "=before.desktop\n[Default Applications]\n", std::nullopt},
        {"[Default Applications]\n# " + type + "=c.desktop\n", std::nullopt},
        {"[Default Applications]\nother=" + type + "\n", std::nullopt},
        {"[Default Applications]\nmy-" + type + "=a.desktop\n" + type + "s=b.desktop\n", std::nullopt},
        {"[Default Applications]\n" + type + "\n", std::nullopt},
        {"[Added Associations]\n" + type + "=a.desktop\n[Default Applications]\n", std::nullopt},
        {"[Default Applications]\nx=" + type + "\n\t " + type + "\t= a.desktop ;\r\n" + type + "=b.desktop\n",
            "a.desktop ;"},
        {"[Default Applications]\ntext/html=w\n[Added Associations]\n" + type + "=a\n[Default Applications]\n" + type
                + "[$e]=b\n",
            "b"},
        {"  [Default Applications]  \r\n" + type + "=a", "a"},
        {"[Default Applications]\n[Other]\n" + type + "=a\n", std::nullopt},
    };
    // Each case goes through both the one-off lookup and Values, which must agree.
    for (const auto& c : cases) {
        EXPECT_EQ(MimeAppsList::value(c.text, MimeAppsList::defaultApplications, type), c.found) << c.text;
        EXPECT_EQ(MimeAppsList::Values(c.text).value(MimeAppsList::defaultApplications, type), c.found) << c.text;
    }
}

// A line longer than any tool writes says nothing: its key is not read,
// nor taken for a group's header, and a change leaves it as it is. The
// values read at once for many lookups are those read one by one.
TEST(MimeAppsListTest, ALineLongerThanAnyToolWritesIsPassedOver)
{
    const std::string type = "x-scheme-handler/https";
    // The list line exceeds longestLine, so it is not read.
    const std::string longList = type + "=" + std::string(MimeAppsList::longestLine, 'x') + ".desktop;\n";
    // Trimmed, this would be a valid header. Since it is passed over, the line after it still
    // belongs to the first group, which is why the only default found is second.desktop.
    const std::string longHeader = "[Default Applications]" + std::string(MimeAppsList::longestLine, ' ') + "\n";
    const std::string text = "[Default Applications]\n" + longList + "text/html=web.desktop\n" + longHeader + type
        + "=second.desktop\n[General]\nBrowserApplication[$e]=kde.desktop\n";
    EXPECT_EQ(MimeAppsList::defaults(text, type), std::vector<std::string>{"second.desktop"});
    const MimeAppsList::Values values(text);
    EXPECT_EQ(values.listed(MimeAppsList::defaultApplications, type), std::vector<std::string>{"second.desktop"});
    EXPECT_EQ(values.value(MimeAppsList::defaultApplications, "text/html"), "web.desktop");
    EXPECT_EQ(values.value("General", "BrowserApplication"), "kde.desktop");
    // text/html is set only in Default Applications, never in General.
    EXPECT_EQ(values.value("General", "text/html"), std::nullopt);

    // Only the second.desktop line is rewritten; both long lines stay byte for byte.
    const std::string written = MimeAppsList::withDefault(text, type, "quarn.desktop");
    EXPECT_EQ(written,
        "[Default Applications]\n" + longList + "text/html=web.desktop\n" + longHeader + type
            + "=quarn.desktop;\n[General]\nBrowserApplication[$e]=kde.desktop\n");
    // The written text reads back with the new default alone.
    EXPECT_EQ(MimeAppsList::defaults(written, type), std::vector<std::string>{"quarn.desktop"});
}

} // namespace
} // namespace quarn
