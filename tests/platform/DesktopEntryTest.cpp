/*
 * Checks the desktop-entry helpers case by case. Writing an Exec argument quotes it and then
 * escapes the string. Reading a file keeps the keys of the [Desktop Entry] group with string
 * escapes undone, and parseExec then undoes the quoting to split Exec around the link's place. The
 * locale cases set the environment, then check the list of locale names and the value picked for
 * it.
 */
#include "platform/linux/xdg/DesktopEntry.h"
#include "support/TempDir.h"
#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(DesktopEntryTest, QuotesExecArgumentsThatNeedItThenEscapesTheValue)
{
    const struct {
        const char* argument;
        const char* written; // as it stands in the file
    } cases[] = {
        {"/opt/Browser.app/Contents/MacOS/browser", "/opt/Browser.app/Contents/MacOS/browser"},
        {"/opt/100%.app/x", "/opt/100%%.app/x"},
        {"", R"("")"},
        {"/a'b", R"("/a'b")"},
        {"/a(b)", "\"/a(b)\""},
        {"/Apps/My Browser.app/x", R"("/Apps/My Browser.app/x")"},
        {R"(/a "b" `c` $d)", R"("/a \\"b\\" \\`c\\` \\$d")"},
        {R"(/back\slash)", R"("/back\\\\slash")"},
        {"/line\nbreak\ttab", R"("/line\nbreak\ttab")"},
    };
    for (const auto& c : cases) {
        // There are two layers here: quoting adds a backslash before quote, backtick, dollar and
        // backslash, and escapeValue then doubles each backslash. So one backslash in the argument
        // becomes four in the file, and a newline or tab becomes \n or \t.
        const auto written = DesktopEntry::escapeValue(DesktopEntry::quoteArgument(c.argument));
        EXPECT_EQ(written, c.written) << c.argument;
        // The round trip gives back exactly the quoted argument for every case.
        EXPECT_EQ(DesktopEntry::unescapeValue(written), DesktopEntry::quoteArgument(c.argument));
    }
    // A leading space is written as \s.
    EXPECT_EQ(DesktopEntry::escapeValue(" Lead"), "\\sLead");
    // An escape the reader does not know, such as \q, stays as written.
    EXPECT_EQ(DesktopEntry::unescapeValue("\\sLead\\q"), " Lead\\q");
}

TEST(DesktopEntryTest, ReadsOnlyTheDesktopEntryGroup)
{
    test::TempDir dir;
    // The blanks around = and after the value are dropped. A repeated key keeps its first value,
    // and keys under other groups, such as a Desktop Action, are not read.
    const auto file = dir.write("x.desktop",
        "# comment\n"
        "[Desktop Entry]\n"
        "Name = Some\\sApp \n"
        "Name=Second\n"
        "Exec=\"/x y\" %u\n"
        "[Desktop Action New]\n"
        "Exec=other\n");
    const auto keys = DesktopEntry::read(file);
    ASSERT_TRUE(keys);
    EXPECT_EQ(*keys, (std::map<std::string, std::string>{{"Name", "Some App"}, {"Exec", "\"/x y\" %u"}}));
    // A missing file gives nullopt rather than an empty map.
    EXPECT_EQ(DesktopEntry::read(dir.path() / "missing.desktop"), std::nullopt);
}

TEST(DesktopEntryTest, SplitsExecIntoACommandWithThePlaceOfTheLink)
{
    using Command = DesktopEntry::Command;
    const struct {
        const char* exec; // as read, string escapes undone
        // A Command holds the arguments before the link, those after it, and whether several links
        // may go in one start. It is nullopt when Exec yields no program.
        std::optional<Command> command;
    } cases[] = {
        // %U takes several links in one start; the other codes one.
        {"/usr/bin/chromium %U", Command{{"/usr/bin/chromium"}, {}, true}},
        {"/usr/lib/firefox-esr/firefox-esr %u", Command{{"/usr/lib/firefox-esr/firefox-esr"}, {}}},
        {"/usr/bin/flatpak run --branch=stable --command=firefox --file-forwarding org.mozilla.firefox @@u %u @@",
            Command{{"/usr/bin/flatpak", "run", "--branch=stable", "--command=firefox", "--file-forwarding",
                        "org.mozilla.firefox", "@@u"},
                {"@@"}}},
        // Quoting and the escapes inside quotes; several blanks are one.
        {R"("/opt/My App/run"  --title "say \"hi\" \`now\` \$HOME \\ done" %F)",
            Command{{"/opt/My App/run", "--title", R"(say "hi" `now` $HOME \ done)"}, {}}},
        {R"(app "" %f)", Command{{"app", ""}, {}}},
        // Only the first link code places the link; the others, and every
        // other code, are dropped with the argument they made up.
        {"app --name %c %i %k --a %U --b %u -- %%d", Command{{"app", "--name", "--a"}, {"--b", "--", "%d"}, true}},
        {"app --a %u --b %U", Command{{"app", "--a"}, {"--b"}, false}},
        {"app --name \"%c\" %u", Command{{"app", "--name"}, {}}},
        {"app --url=%u --new", Command{{"app"}, {"--new"}}},
        {"app 100%% %", Command{{"app", "100%"}, {}}},
        // Without a link code the link comes last.
        {"/usr/bin/thunderbird -compose", Command{{"/usr/bin/thunderbird", "-compose"}, {}}},
        {"\"/opt/open quote %u", std::nullopt},
        {"%u", std::nullopt},
        {"  ", std::nullopt},
        {"\"\" %u", std::nullopt},
    };
    // The nullopt cases are an unclosed quote, a program that is only a link code, blanks alone,
    // and an empty quoted program.
    for (const auto& c : cases)
        EXPECT_EQ(DesktopEntry::parseExec(c.exec), c.command) << c.exec;

    // Read from a file, where a backslash is itself escaped first: four
    // make one in a quoted argument.
    test::TempDir dir;
    // After the file's string escapes are undone, "\\\\" is two backslashes and Exec unquoting
    // makes them one. Likewise "\\$x" becomes \$ and then $.
    const auto keys = DesktopEntry::read(dir.write("x.desktop", R"([Desktop Entry]
Exec="/a\\\\b" "\\$x"
)"));
    EXPECT_EQ(DesktopEntry::parseExec(keys->at("Exec")), (Command{{"/a\\b", "$x"}, {}}));
}

TEST(DesktopEntryTest, LocalizedValuesFollowTheLocale)
{
    const std::map<std::string, std::string> keys{
        {"Name", "Web Browser"},
        {"Name[de]", "Webbrowser"},
        {"Name[pt_BR]", "Navegador (Brasil)"},
        {"Name[pt]", "Navegador"},
        {"Name[sr@latin]", "Pregledač"},
    };
    const struct {
        std::optional<std::string> language, all, messages, lang;
        std::vector<std::string> names;
        std::string name;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, "de_DE.UTF-8", {"de_DE", "de"}, "Webbrowser"},
        {std::nullopt, std::nullopt, "pt_BR.UTF-8", "de_DE.UTF-8", {"pt_BR", "pt"}, "Navegador (Brasil)"},
        {std::nullopt, "pt_PT.UTF-8", "de_DE", std::nullopt, {"pt_PT", "pt"}, "Navegador"},
        {std::nullopt, std::nullopt, std::nullopt, "sr_RS.UTF-8@latin", {"sr_RS@latin", "sr_RS", "sr@latin", "sr"},
            "Pregledač"},
        {"fr:de", std::nullopt, std::nullopt, "en_US.UTF-8", {"fr", "de", "en_US", "en"}, "Webbrowser"},
        {"de", std::nullopt, std::nullopt, "C.UTF-8", {}, "Web Browser"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, "Web Browser"},
    };
    test::ThrowawayMachine machine;
    for (const auto& c : cases) {
        machine.setEnv("LANGUAGE", c.language);
        machine.setEnv("LC_ALL", c.all);
        machine.setEnv("LC_MESSAGES", c.messages);
        machine.setEnv("LANG", c.lang);
        // LC_ALL, then LC_MESSAGES, then LANG gives the locale. Its encoding is dropped, and it is
        // listed with and without country and modifier. For example, sr_RS.UTF-8@latin gives
        // sr_RS@latin, sr_RS, sr@latin and sr. The colon list in LANGUAGE goes first, but a C
        // locale gives no names, LANGUAGE included.
        const auto names = DesktopEntry::localeNames();
        EXPECT_EQ(names, c.names) << c.lang.value_or("-");
        // Name[x] is tried for each name in order before the plain key. With fr:de there is no
        // Name[fr], so Name[de] wins.
        EXPECT_EQ(DesktopEntry::localized(keys, "Name", names), c.name);
    }
    // With neither a localized nor a plain key, nothing is found.
    EXPECT_EQ(DesktopEntry::localized(keys, "Icon", {"de"}), std::nullopt);
}

TEST(DesktopEntryTest, ListsAndDesktopIDs)
{
    // Empty items are dropped, and \; keeps a semicolon inside an item.
    EXPECT_EQ(DesktopEntry::list("text/html;x-scheme-handler/http;;a\\;b;"),
        (std::vector<std::string>{"text/html", "x-scheme-handler/http", "a;b"}));
    // Each / of the relative path becomes -.
    EXPECT_EQ(DesktopEntry::desktopID("kde4/konsole.desktop"), "kde4-konsole.desktop");
    EXPECT_EQ(DesktopEntry::desktopID("firefox-esr.desktop"), "firefox-esr.desktop");
}

} // namespace
} // namespace quarn
