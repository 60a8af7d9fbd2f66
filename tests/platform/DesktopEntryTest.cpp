#include "platform/linux/DesktopEntry.h"
#include "support/TempDir.h"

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
        const auto written = DesktopEntry::escapeValue(DesktopEntry::quoteArgument(c.argument));
        EXPECT_EQ(written, c.written) << c.argument;
        EXPECT_EQ(DesktopEntry::unescapeValue(written), DesktopEntry::quoteArgument(c.argument));
    }
    EXPECT_EQ(DesktopEntry::escapeValue(" Lead"), "\\sLead");
    EXPECT_EQ(DesktopEntry::unescapeValue("\\sLead\\q"), " Lead\\q");
}

TEST(DesktopEntryTest, ReadsOnlyTheDesktopEntryGroup)
{
    test::TempDir dir;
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
    EXPECT_EQ(DesktopEntry::read(dir.path() / "missing.desktop"), std::nullopt);
}

} // namespace
} // namespace quarn
