#include "platform/linux/LinuxApps.h"
#include "platform/linux/BundleFiles.h"
#include "platform/linux/LinuxLaunchServices.h"
#include "platform/linux/LinuxMainBundle.h"
#include "support/BinaryPlist.h"
#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::TestApp;

class LinuxAppsTest : public ::testing::Test {
protected:
    // A bundle in the scratch folder whose Info.plist holds `info`.
    fs::path bundleWith(const std::string& name, const std::string& info) const
    {
        const auto location = machine.scratch() / (name + ".app");
        std::filesystem::create_directories(location / "Contents");
        std::ofstream(location / "Contents/Info.plist", std::ios::binary) << info;
        return location;
    }

    test::ThrowawayMachine machine;
    LinuxApps apps;
};

std::string repeated(std::string_view text, std::size_t times)
{
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// An Info.plist whose "Deep" entry is `arrays` arrays, one inside the other:
// with the dictionary around them, the file nests arrays + 1 levels.
std::string deepInfo(std::size_t arrays, bool binary)
{
    if (!binary) {
        return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
               "<string>com.example.deep</string><key>Deep</key>"
            + repeated("<array>", arrays - 1) + "<array/>" + repeated("</array>", arrays - 1) + "</dict></plist>";
    }
    test::BinaryPlist plist;
    auto inner = plist.array({});
    for (std::size_t i = 1; i < arrays; ++i)
        inner = plist.array({inner});
    const auto top = plist.dict(
        {{plist.ascii("CFBundleIdentifier"), plist.ascii("com.example.deep")}, {plist.ascii("Deep"), inner}});
    return plist.bytes(top);
}

TEST_F(LinuxAppsTest, ReadsXmlAndBinaryInfoPlists)
{
    for (const bool binary : {false, true}) {
        TestApp app{.name = binary ? "Binary" : "Xml",
            .identifier = "com.example.browser",
            .displayName = "Example Browser",
            .bundleName = "Example",
            .shortVersion = "2.1",
            .build = "2104",
            .executable = "browser",
            .schemes = {"http", "https"},
            .iconFile = "Browser.png",
            .binaryPlist = binary};
        const auto location = machine.makeApp(app);
        const BundleInfo expected{.location = location.string(),
            .identifier = "com.example.browser",
            .displayName = "Example Browser",
            .shortVersion = "2.1",
            .build = "2104",
            .executable = "browser",
            .urlSchemes = {"http", "https"},
            .iconFile = "Browser.png"};
        EXPECT_EQ(apps.bundleAt(location.string()), expected) << app.name;
        EXPECT_EQ(expected.executablePath(), (location / "Contents/MacOS/browser").string());
    }
}

TEST_F(LinuxAppsTest, DisplayNameFallsBackToBundleNameThenFolder)
{
    const struct {
        std::optional<std::string> displayName, bundleName;
        std::string shown;
    } cases[] = {
        {"Shown", "Bundle", "Shown"},
        {std::nullopt, "Bundle", "Bundle"},
        {"", "Bundle", "Bundle"},
        {std::nullopt, std::nullopt, "Folder Name"},
    };
    for (const auto& c : cases) {
        const auto location = machine.makeApp({.name = "Folder Name",
            .identifier = "com.example.x",
            .displayName = c.displayName,
            .bundleName = c.bundleName});
        EXPECT_EQ(apps.bundleAt(location.string())->displayName, c.shown);
        fs::remove_all(location);
    }
}

TEST_F(LinuxAppsTest, RefusesWhatIsNoBundle)
{
    const auto root = machine.scratch();
    fs::create_directories(root / "Empty.app");
    fs::create_directories(root / "Array.app/Contents");
    std::ofstream(root / "Array.app/Contents/Info.plist") << "<plist><array/></plist>";
    fs::create_directories(root / "Junk.app/Contents");
    std::ofstream(root / "Junk.app/Contents/Info.plist") << "not a property list";
    for (const auto* name : {"Empty.app", "Array.app", "Junk.app", "Missing.app"})
        EXPECT_EQ(apps.bundleAt((root / name).string()), std::nullopt) << name;

    // An executable or icon name that would lead out of the bundle is none.
    const auto escaping = machine.makeApp(
        {.name = "Escape", .identifier = "com.example.escape", .executable = "../../x", .iconFile = "../../icon.png"});
    EXPECT_EQ(apps.bundleAt(escaping.string())->executable, std::nullopt);
    EXPECT_EQ(apps.bundleAt(escaping.string())->iconFile, std::nullopt);
}

TEST_F(LinuxAppsTest, ATextHoldingANulCountsAsMissing)
{
    // Texts with a character beyond ASCII are stored as UTF-16, where U+0000
    // is as good a character as any.
    using namespace std::string_view_literals;
    test::BinaryPlist plist;
    const auto text = [&](std::string_view value) { return plist.ascii(value); };
    const auto withNul = [&](std::u16string_view value) { return plist.utf16(value); };
    const auto schemes = plist.array({withNul(u"ht\0tp\u00e9"sv), text("https")});
    const auto urlTypes = plist.array({plist.dict({{text("CFBundleURLSchemes"), schemes}})});
    const auto top = plist.dict({
        {text("CFBundleIdentifier"), text("com.example.nul")},
        {text("CFBundleDisplayName"), withNul(u"Caf\u00e9\0Bar"sv)},
        {text("CFBundleName"), text("Plain")},
        {text("CFBundleShortVersionString"), withNul(u"1.0\0\u00e9"sv)},
        {text("CFBundleExecutable"), withNul(u"run\0\u00e9"sv)},
        {text("CFBundleURLTypes"), urlTypes},
        {withNul(u"K\u00e9y\0"sv), text("a key no one asks for")},
    });
    const auto location = bundleWith("Odd", plist.bytes(top));
    EXPECT_EQ(apps.bundleAt(location.string()),
        (BundleInfo{.location = location.string(),
            .identifier = "com.example.nul",
            .displayName = "Plain",
            .urlSchemes = {"https"}}));
}

TEST_F(LinuxAppsTest, AnInfoPlistNestedTooDeepOrTooLargeIsNoBundle)
{
    // A few levels more than any real file would do; a hundred thousand
    // used to overflow the stack, tens of thousands to take minutes.
    const auto deepest = BundleFiles::maxPlistDepth;
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "XML");
        EXPECT_TRUE(apps.bundleAt(bundleWith("Deepest", deepInfo(deepest - 1, binary)).string()));
        EXPECT_FALSE(apps.bundleAt(bundleWith("Deeper", deepInfo(deepest, binary)).string()));
        EXPECT_FALSE(apps.bundleAt(bundleWith("Deep", deepInfo(100000, binary)).string()));
    }

    // One array referred to twice at each of 40 levels is 2^40 values once read.
    test::BinaryPlist plist;
    auto doubled = plist.array({});
    for (int i = 0; i < 40; ++i)
        doubled = plist.array({doubled, doubled});
    const auto top
        = plist.dict({{plist.ascii("CFBundleIdentifier"), plist.ascii("com.example.x")}, {plist.ascii("X"), doubled}});
    EXPECT_FALSE(apps.bundleAt(bundleWith("Doubling", plist.bytes(top)).string()));

    const std::string large = "<plist><dict><key>CFBundleIdentifier</key><string>com.example.large</string>"
                              "<key>Padding</key><string>"
        + std::string(BundleFiles::maxPlistSize, 'x') + "</string></dict></plist>";
    EXPECT_FALSE(apps.bundleAt(bundleWith("Large", large).string()));

    // The folder's other bundles are still found.
    const auto good = machine.makeApp({.name = "Good", .identifier = "com.example.good"});
    std::filesystem::rename(machine.scratch() / "Deep.app", machine.applications() / "Deep.app");
    EXPECT_EQ(apps.appWithBundleID("com.example.good")->location, good.string());
}

TEST_F(LinuxAppsTest, FindsAppsInTheApplicationFoldersThenRegisteredOnes)
{
    const auto first = machine.makeApp({.name = "Mail", .identifier = "com.example.mail", .schemes = {"mailto"}});
    machine.makeApp({.name = "Mail Copy", .identifier = "com.example.mail"}, machine.homeApplications());
    const auto system
        = machine.makeApp({.name = "Notes", .identifier = "com.example.notes"}, machine.systemApplications());
    const auto home = machine.makeApp(
        {.name = "Browser", .identifier = "com.example.browser", .schemes = {"HTTP"}}, machine.homeApplications());
    const auto utility
        = machine.makeApp({.name = "Terminal", .identifier = "com.example.terminal", .schemes = {"http"}},
            machine.applications() / "Utilities");
    const auto elsewhere
        = machine.makeApp({.name = "Portable", .identifier = "com.example.portable"}, machine.scratch());

    EXPECT_EQ(apps.appWithBundleID("com.example.mail")->location, first.string());
    EXPECT_EQ(apps.appWithBundleID("com.example.notes")->location, system.string());
    EXPECT_EQ(apps.appWithBundleID("com.example.browser")->location, home.string());
    EXPECT_EQ(apps.appWithBundleID("com.example.terminal")->location, utility.string());
    EXPECT_EQ(apps.appWithBundleID("com.example.portable"), std::nullopt);
    EXPECT_EQ(apps.appWithBundleID(""), std::nullopt);

    LinuxLaunchServices services;
    ASSERT_TRUE(services.registerBundle(elsewhere.string()));
    EXPECT_EQ(apps.appWithBundleID("com.example.portable")->location, elsewhere.string());

    std::vector<std::string> handlers;
    for (const auto& app : apps.appsForScheme("http"))
        handlers.push_back(*app.identifier);
    EXPECT_EQ(handlers, (std::vector<std::string>{"com.example.terminal", "com.example.browser"}));
}

TEST_F(LinuxAppsTest, ApplicationFoldersFollowTheEnvironment)
{
    machine.setEnv("QUARN_SYSTEM_ROOT", std::nullopt);
    machine.setEnv("HOME", "/home/someone");
    EXPECT_EQ(BundleFiles::applicationFolders(),
        (std::vector<fs::path>{"/Applications", "/System/Applications", "/home/someone/Applications"}));
}

TEST_F(LinuxAppsTest, MainBundleIsTheBundleAroundTheExecutable)
{
    const auto location = machine.makeApp(
        {.name = "Quarn", .identifier = "app.quarn.Quarn.debug", .shortVersion = "1.4", .build = "140"});
    const auto main = LinuxMainBundle::read(location / "Contents/MacOS/Quarn");
    EXPECT_EQ(main,
        (MainBundle{.identifier = "app.quarn.Quarn.debug",
            .location = location.string(),
            .shortVersion = "1.4",
            .build = "140"}));
    EXPECT_TRUE(main.isDebug());
    EXPECT_FALSE((MainBundle{.identifier = "app.quarn.Quarn"}).isDebug());

    // The test program lies in no bundle.
    EXPECT_EQ(LinuxMainBundle::read(), MainBundle{});
}

} // namespace
} // namespace quarn
