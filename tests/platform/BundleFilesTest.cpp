#include "platform/linux/files/BundleFiles.h"
#include "support/BinaryPlist.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn {
namespace {

using namespace std::string_view_literals;
using test::BinaryPlist;

// A dictionary of `entries` keys, as XML.
std::string xmlDictionary(std::size_t entries)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (std::size_t i = 0; i < entries; ++i)
        xml += "\t<key>key" + std::to_string(i) + "</key>\n\t<string>value</string>\n";
    return xml + "</dict>\n</plist>\n";
}

// A text of `escapes` "&amp;" and then `length` letters, as XML.
std::string escapedText(std::size_t escapes, std::size_t length)
{
    std::string text;
    for (std::size_t i = 0; i < escapes; ++i)
        text += "&amp;";
    return "<plist><string>" + text + std::string(length, 'x') + "</string></plist>";
}

// `levels` dictionaries, each holding the one before under two keys: a few
// bytes a level, twice the values per level once every reference is copied.
std::string doubling(int levels)
{
    BinaryPlist plist;
    const auto left = plist.ascii("l");
    const auto right = plist.ascii("r");
    auto doubled = plist.dict({});
    for (int i = 0; i < levels; ++i)
        doubled = plist.dict({{left, doubled}, {right, doubled}});
    return plist.bytes(doubled);
}

// One text of `size` bytes, referred to `times` times from an array.
std::string sharedText(std::size_t size, std::size_t times)
{
    BinaryPlist plist;
    const auto text = plist.ascii(std::string(size, 'x'));
    return plist.bytes(plist.array(std::vector<BinaryPlist::Object>(times, text)));
}

TEST(BundleFilesTest, RefusesWhatGrowsBeyondTheBoundsOnceRead)
{
    // Each would have cost the library seconds, and some hundreds of
    // megabytes, from a few hundred bytes (references) or a few megabytes
    // (keys, escapes).
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {"dictionaries doubling over 18 levels", doubling(18)},
        {"over the values allowed after 12 levels", doubling(12)},
        {"300,000 keys", xmlDictionary(300000)},
        {"more keys than values allowed", xmlDictionary(BundleFiles::maxPlistValues / 2)},
        {"a text that, referred to twice, is more than a file may hold",
            sharedText(BundleFiles::maxPlistSize / 2 + 1, 2)},
        {"a text referred to more often than values are allowed", sharedText(1, BundleFiles::maxPlistValues)},
        {"more escapes than allowed", escapedText(BundleFiles::maxPlistEscapes + 1, 0)},
        {"larger than a file may be",
            "<plist><string>" + std::string(BundleFiles::maxPlistSize, 'x') + "</string></plist>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(BundleFiles::withinPlistBounds(c.bytes));
        EXPECT_FALSE(BundleFiles::parsePlist(c.bytes));
    }
}

TEST(BundleFilesTest, ReadsWhatStaysWithinTheBounds)
{
    // The largest of each shape; bench/PlistBench.cpp says what they cost.
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases{
        {"doubling over 11 levels", doubling(11)},
        {"as many keys as values allowed", xmlDictionary(BundleFiles::maxPlistValues / 2 - 1)},
        {"a text referred to twice", sharedText(BundleFiles::maxPlistSize / 2 - 64, 2)},
        {"a text referred to as often as values are allowed", sharedText(1, BundleFiles::maxPlistValues - 1)},
        {"as many escapes as allowed, before a long text",
            escapedText(BundleFiles::maxPlistEscapes, BundleFiles::maxPlistSize - 6 * BundleFiles::maxPlistEscapes)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(BundleFiles::withinPlistBounds(c.bytes));
        EXPECT_TRUE(BundleFiles::parsePlist(c.bytes));
    }
    const auto shared = BundleFiles::parsePlist(sharedText(3, 500));
    const auto items = BundleFiles::plistItems(shared.get());
    ASSERT_EQ(items.size(), 500u);
    EXPECT_EQ(BundleFiles::plistText(items.front()), "xxx");
    EXPECT_EQ(BundleFiles::plistText(items.back()), "xxx");
}

class BundleFilesInfoTest : public ::testing::Test {
protected:
    std::optional<BundleInfo> bundleWith(const std::string& infoPlist) const
    {
        const auto location = dir.path() / "Odd.app";
        dir.write("Odd.app/Contents/Info.plist", infoPlist);
        return BundleFiles::read(location);
    }

    test::TempDir dir;
};

TEST_F(BundleFilesInfoTest, AKeyOrTextHoldingANulCountsForNothing)
{
    // The library reads an ASCII text up to its first NUL, so these would
    // pass for the keys and values they begin with.
    for (const int width : {1, 4}) {
        SCOPED_TRACE(width);
        BinaryPlist plist(2, width);
        const auto top = plist.dict({
            {plist.ascii("CFBundleIdentifier\0.x"sv), plist.ascii("com.example.impostor")},
            {plist.ascii("CFBundleName"), plist.ascii("Plain\0Text"sv)},
            {plist.utf16(u"CFBundleExecutable\0\u00e9"sv), plist.ascii("impostor")},
            {plist.ascii("CFBundleExecutable"), plist.ascii("run")},
            {plist.ascii("QuarnCommand"), plist.array({plist.ascii("/bin/tool"), plist.ascii("--a\0--b"sv)})},
        });
        EXPECT_EQ(bundleWith(plist.bytes(top)),
            (BundleInfo{.location = (dir.path() / "Odd.app").string(), .displayName = "Odd", .executable = "run"}));
    }
}

TEST(BundleFilesTest, AnXmlFileHoldingANulIsRefused)
{
    for (const auto xml : {"<plist><dict><key>a\0b</key><string>x</string></dict></plist>"sv,
             "<plist><dict><key>a</key><string>x<![CDATA[\0]]>y</string></dict></plist>"sv}) {
        EXPECT_FALSE(BundleFiles::parsePlist(xml));
    }
}

} // namespace
} // namespace quarn
