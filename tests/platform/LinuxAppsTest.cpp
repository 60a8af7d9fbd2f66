#include "platform/linux/LinuxApps.h"
#include "platform/linux/LinuxWorkspace.h"
#include "platform/linux/TimerScheduler.h"
#include "platform/linux/files/BundleFiles.h"
#include "platform/linux/files/LinuxFileEvents.h"
#include "platform/linux/files/LinuxMainBundle.h"
#include "platform/linux/xdg/LinuxLaunchServices.h"
#include "support/BinaryPlist.h"
#include "support/DescriptorsUsedUp.h"
#include "support/DesktopEntries.h"
#include "support/DiskFiles.h"
#include "support/FakeFileEvents.h"
#include "support/FakeTime.h"
#include "support/HeldExecutor.h"
#include "support/QtApp.h"
#include "support/RecordingLog.h"
#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::TestApp;
using test::ThrowawayMachine;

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

TEST_F(LinuxAppsTest, KeepsItsIndexUntilTheFoldersChange)
{
    machine.makeApp({.name = "Mail", .identifier = "com.example.mail"});
    test::FakeFileEvents events;
    LinuxApps kept(&events);
    int notices = 0;
    QObject::connect(&kept, &Apps::installedAppsChanged, [&] { ++notices; });
    ASSERT_TRUE(kept.appWithBundleID("com.example.mail"));

    // Nothing is read again until the folder tells of a change.
    const auto browser = machine.makeApp({.name = "Browser", .identifier = "com.example.browser"});
    EXPECT_EQ(kept.appWithBundleID("com.example.browser"), std::nullopt);
    EXPECT_EQ(events.fire(machine.applications(), FileEvents::written), 1);
    EXPECT_EQ(kept.appWithBundleID("com.example.browser")->location, browser.string());
    EXPECT_EQ(notices, 1);

    // A change that changes no app is no news.
    fs::create_directories(machine.scratch() / "unrelated");
    events.fire(machine.applications(), FileEvents::written);
    EXPECT_EQ(notices, 1);
}

TEST_F(LinuxAppsTest, WatchesEachRealFolderOnce)
{
    machine.installDesktopEntry(
        "org.example.Editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/true %F\n");
    const auto applications = machine.dataHome() / "applications";
    fs::create_directories(applications / "kde/deep");
    fs::create_directory_symlink(".", applications / "a");
    fs::create_directory_symlink(".", applications / "b");
    fs::create_directory_symlink("../..", applications / "kde/deep/up");
    // Through the data folder the loop reaches the bundles made for the
    // desktop's apps, which the program itself writes.
    fs::create_directory_symlink("..", applications / "data");
    fs::create_directory_symlink(".", machine.applications() / "again");

    test::FakeFileEvents events;
    test::FakeScheduler scheduler;
    LinuxApps kept(&events, "app.quarn.Quarn", &scheduler);
    ASSERT_TRUE(kept.appWithBundleID("org.example.Editor"));
    // Read again, now that the bundles are there.
    events.fire(applications, FileEvents::written);
    scheduler.advance(LinuxApps::refreshDelay);
    for (const auto& folder : {applications, applications / "kde", applications / "kde/deep", applications / "data",
             applications / "data/app.quarn.Quarn", machine.applications()})
        EXPECT_EQ(events.watchCount(folder), 1) << folder;
    for (const auto& link : {applications / "a", applications / "b", applications / "a/kde",
             applications / "kde/deep/up", applications / "data/applications", machine.applications() / "again"})
        EXPECT_EQ(events.watchCount(link), 0) << link;
    const auto made = applications / "data/app.quarn.Quarn/Desktop Apps";
    for (const auto& folder : {made, made / "org.example.Editor.app", made / "org.example.Editor.app/Contents"})
        EXPECT_EQ(events.watchCount(folder), 0) << folder;
}

TEST_F(LinuxAppsTest, ABurstOfChangesIsReadOnce)
{
    const auto entry = [&](const std::string& name, const fs::path& dataDir = {}) {
        machine.installDesktopEntry("org.example." + name + ".desktop",
            "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true %F\n", dataDir);
    };
    entry("Editor");
    fs::create_directories(machine.dataDir() / "applications");
    test::FakeFileEvents events;
    test::FakeScheduler scheduler;
    LinuxApps kept(&events, "app.quarn.Quarn", &scheduler);
    int notices = 0;
    QObject::connect(&kept, &Apps::installedAppsChanged, [&] { ++notices; });

    // Three folders tell of changes, one after the other.
    entry("Mail");
    EXPECT_EQ(events.fire(machine.dataHome() / "applications", FileEvents::written), 1);
    machine.makeApp({.name = "Browser", .identifier = "com.example.browser"});
    EXPECT_EQ(events.fire(machine.applications(), FileEvents::written), 1);
    scheduler.advance(LinuxApps::refreshDelay / 2);
    entry("Notes", machine.dataDir());
    EXPECT_EQ(events.fire(machine.dataDir() / "applications", FileEvents::written), 1);
    EXPECT_EQ(kept.appWithBundleID("com.example.browser"), std::nullopt);
    EXPECT_EQ(notices, 0);

    scheduler.advance(LinuxApps::refreshDelay / 2);
    for (const char* id : {"org.example.Mail", "com.example.browser", "org.example.Notes"})
        EXPECT_TRUE(kept.appWithBundleID(id)) << id;
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(scheduler.pending(), 0u);

    // The next change is a burst of its own.
    fs::remove(machine.dataDir() / "applications/org.example.Notes.desktop");
    events.fire(machine.dataDir() / "applications", FileEvents::written);
    scheduler.advance(LinuxApps::refreshDelay);
    EXPECT_EQ(kept.appWithBundleID("org.example.Notes"), std::nullopt);
    EXPECT_EQ(notices, 2);
}

TEST_F(LinuxAppsTest, TheBundlesItMakesNeverCallForAReading)
{
    // A link back to the data folder leads to where the bundles are made.
    const auto applications = machine.dataHome() / "applications";
    fs::create_directories(applications);
    fs::create_directory_symlink("..", applications / "data");
    machine.installDesktopEntry("org.example.Editor.desktop",
        "[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/true %U\nMimeType=x-scheme-handler/https;\n");
    test::coreApplication();
    LinuxFileEvents events;
    test::FakeScheduler scheduler;
    const auto quiet = [&] {
        // The events of what was written have a bounded time to arrive.
        test::processEventsUntil([&] { return scheduler.pending() > 0; }, std::chrono::milliseconds(300));
        return scheduler.pending() == 0;
    };

    LinuxApps kept(&events, "app.quarn.Quarn", &scheduler);
    ASSERT_TRUE(kept.appWithBundleID("org.example.Editor"));
    EXPECT_TRUE(quiet());

    // A changed entry rewrites its bundle.
    machine.installDesktopEntry("org.example.Editor.desktop",
        "[Desktop Entry]\nType=Application\nName=Writer\nExec=/bin/true %U\nMimeType=x-scheme-handler/https;\n");
    EXPECT_FALSE(quiet());
    scheduler.advance(LinuxApps::refreshDelay);
    EXPECT_EQ(kept.appWithBundleID("org.example.Editor")->displayName, "Writer");
    EXPECT_EQ(
        BundleFiles::read(machine.dataHome() / "app.quarn.Quarn/Desktop Apps/org.example.Editor.app")->displayName,
        "Writer");
    EXPECT_TRUE(quiet());
}

// A reading that runs out of descriptors would take the folders it cannot
// open for empty: every desktop app, and the bundles made for them, gone.
TEST_F(LinuxAppsTest, AReadingShortOfDescriptorsKeepsTheAppsAndIsTriedAgain)
{
    const auto entry = [&](const std::string& name) {
        machine.installDesktopEntry("org.example." + name + ".desktop",
            "[Desktop Entry]\nType=Application\nName=" + name
                + "\nExec=/bin/true %u\n"
                  "MimeType=x-scheme-handler/https;\n");
    };
    entry("Browser");
    machine.makeApp({.name = "Mail", .identifier = "com.example.mail"});
    test::FakeFileEvents events;
    test::FakeScheduler scheduler;
    test::RecordingLog log;
    LinuxApps kept(&events, "app.quarn.Quarn", &scheduler, nullptr, &log);
    int notices = 0;
    QObject::connect(&kept, &Apps::installedAppsChanged, [&] { ++notices; });
    const auto made = machine.dataHome() / "app.quarn.Quarn/Desktop Apps/org.example.Browser.app";
    ASSERT_EQ(kept.appWithBundleID("org.example.Browser")->location, made.string());

    entry("Notes");
    for (int reading = 0; reading < 2; ++reading) {
        const test::DescriptorsUsedUp used;
        if (reading == 0) {
            EXPECT_EQ(events.fire(machine.dataHome() / "applications", FileEvents::written), 1);
            scheduler.advance(LinuxApps::refreshDelay);
        } else {
            scheduler.advance(LinuxApps::retryDelay);
        }
    }
    for (const char* id : {"org.example.Browser", "com.example.mail"})
        EXPECT_TRUE(kept.appWithBundleID(id)) << id;
    EXPECT_EQ(kept.appsForScheme("https").size(), 1u);
    EXPECT_TRUE(fs::exists(made / "Contents/Info.plist"));
    EXPECT_EQ(kept.appWithBundleID("org.example.Notes"), std::nullopt);
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(log.messages(),
        std::vector<std::string>{"Can’t read the apps: Too many open files; the apps stay as they were read before, "
                                 "and are read again in 1 s"});

    // Each try waits twice as long as the one before.
    scheduler.advance(2 * LinuxApps::retryDelay - std::chrono::milliseconds(1));
    EXPECT_EQ(kept.appWithBundleID("org.example.Notes"), std::nullopt);
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(kept.appWithBundleID("org.example.Notes"));
    EXPECT_TRUE(kept.appWithBundleID("org.example.Browser"));
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(log.messages().back(), "Apps read again after 2 failed readings");
    EXPECT_EQ(scheduler.pending(), 0u);
}

TEST_F(LinuxAppsTest, AReadingOwedIsReadAtOnceWhenAskedForAndThoseWaitingAreToldWhenItIsDone)
{
    const auto entry = [&](const std::string& name) {
        machine.installDesktopEntry("org.example." + name + ".desktop",
            "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true %u\n");
    };
    entry("Browser");
    test::FakeFileEvents events;
    test::FakeScheduler scheduler;
    test::HeldExecutor reader;
    LinuxApps kept(&events, "app.quarn.Quarn", &scheduler, &reader);
    reader.runHeld();
    reader.runHeld();
    int told = 0;
    const auto tell = [&] { ++told; };
    EXPECT_FALSE(kept.readingOwed());
    kept.whenRead(tell);
    EXPECT_EQ(told, 1);

    // A change told of is owed until it is read: asked for, it is read now,
    // not when its burst is over, and once for all who wait.
    entry("Notes");
    events.fire(machine.dataHome() / "applications", FileEvents::written);
    EXPECT_TRUE(kept.readingOwed());
    kept.whenRead(tell);
    kept.whenRead(tell);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(reader.held.size(), 1u);
    reader.runHeld();
    EXPECT_EQ(told, 3);
    EXPECT_FALSE(kept.readingOwed());
    EXPECT_TRUE(kept.appWithBundleID("org.example.Notes"));

    // A reading that fails leaves it owed, and those waiting go on with the
    // apps as they were; once descriptors are back, the next to ask has the
    // apps read at once rather than at the next try.
    entry("Mail");
    {
        const test::DescriptorsUsedUp used;
        events.fire(machine.dataHome() / "applications", FileEvents::written);
        kept.whenRead(tell);
    }
    EXPECT_EQ(told, 4);
    EXPECT_TRUE(kept.readingOwed());
    EXPECT_EQ(kept.appWithBundleID("org.example.Mail"), std::nullopt);
    kept.whenRead(tell);
    reader.runHeld();
    EXPECT_EQ(told, 5);
    EXPECT_FALSE(kept.readingOwed());
    EXPECT_TRUE(kept.appWithBundleID("org.example.Mail"));
}

TEST_F(LinuxAppsTest, WatchesAtMostSoManyFoldersTheShallowOnesFirst)
{
    // Twice as many folders as may be watched, half of them one further down.
    const auto applications = machine.dataHome() / "applications";
    const std::size_t pairs = LinuxApps::maxWatches;
    for (std::size_t i = 0; i < pairs; ++i)
        fs::create_directories(applications / ("kde" + std::to_string(i)) / "deep");
    test::FakeFileEvents events;
    test::RecordingLog log;
    LinuxApps kept(&events, "app.quarn.Quarn", nullptr, nullptr, &log);

    std::size_t shallow = 0;
    std::size_t deep = 0;
    for (std::size_t i = 0; i < pairs; ++i) {
        shallow += events.watchCount(applications / ("kde" + std::to_string(i)));
        deep += events.watchCount(applications / ("kde" + std::to_string(i)) / "deep");
    }
    EXPECT_EQ(events.watchCount(applications), 1);
    EXPECT_EQ(events.watchCount(machine.applications()), 1);
    EXPECT_GT(shallow, LinuxApps::maxWatches - 16);
    EXPECT_EQ(deep, 0u);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.messages()[0].starts_with("Watching 256 of ")) << log.messages()[0];

    // A change in a folder past them shows with the next reading.
    machine.installDesktopEntry("kde" + std::to_string(pairs - 1) + "/deep/org.example.Deep.desktop",
        "[Desktop Entry]\nType=Application\nName=Deep\nExec=/bin/true\n");
    EXPECT_EQ(kept.appWithBundleID("kde" + std::to_string(pairs - 1) + "-deep-org.example.Deep"), std::nullopt);
    events.fire(applications, FileEvents::written);
    EXPECT_TRUE(kept.appWithBundleID("kde" + std::to_string(pairs - 1) + "-deep-org.example.Deep"));
}

// A first start answers before it writes any bundle, and makes bundles
// only for the apps that open web links: the others are known from the
// index alone, their icons included.
TEST_F(LinuxAppsTest, AFirstStartAnswersBeforeItMakesBundlesAndMakesThemOnlyForBrowsers)
{
    const auto entry = [&](const std::string& name, const std::string& more) {
        machine.installDesktopEntry("org.example." + name + ".desktop",
            "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true %u\n" + more);
    };
    const auto picture = machine.scratch() / "notes.png";
    fs::create_directories(picture.parent_path());
    std::ofstream(picture) << "picture";
    entry("Browser", "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n");
    entry("Notes", "Icon=" + picture.string() + "\n");
    entry("Mailer", "MimeType=x-scheme-handler/mailto;\n");
    const std::string bundleID = "app.quarn.Quarn";
    const auto made = machine.dataHome() / bundleID / "Desktop Apps";
    // What an earlier version made for an app that needs none goes.
    fs::create_directories(made / "org.example.Notes.app/Contents");
    std::ofstream(made / "org.example.Notes.app/Contents/Info.plist") << "<plist/>";

    test::FakeFileEvents events;
    test::FakeScheduler scheduler;
    test::HeldExecutor reader;
    LinuxApps kept(&events, bundleID, &scheduler, &reader);
    reader.runHeld();
    EXPECT_EQ(kept.appWithBundleID("org.example.Browser")->location, (made / "org.example.Browser.app").string());
    EXPECT_EQ(kept.appWithBundleID("org.example.Notes")->iconFile, picture.string());
    EXPECT_EQ(kept.appWithBundleID("org.example.Mailer")->urlSchemes, std::vector<std::string>{"mailto"});
    EXPECT_FALSE(fs::exists(made / "org.example.Browser.app"));

    // Once the links the program was started with are on their way.
    scheduler.advance(LinuxApps::startReadingDelay);
    reader.runHeld();
    EXPECT_EQ(test::namesIn(made), std::vector<std::string>{"org.example.Browser.app"});
    EXPECT_EQ(BundleFiles::read(made / "org.example.Browser.app")->displayName, "Browser");

    // A browser installed while it runs has its bundle once it is read.
    entry("Other", "MimeType=x-scheme-handler/https;\n");
    events.fire(machine.dataHome() / "applications", FileEvents::written);
    scheduler.advance(LinuxApps::refreshDelay);
    reader.runHeld(); // the reading
    EXPECT_TRUE(kept.appWithBundleID("org.example.Other"));
    reader.runHeld(); // the bundles
    EXPECT_EQ(test::namesIn(made), (std::vector<std::string>{"org.example.Browser.app", "org.example.Other.app"}));
    EXPECT_EQ(scheduler.pending(), 0u);
}

// Thousands of desktop entries: a start answers from the index the run
// before kept, and reads them all again without keeping anyone waiting.
TEST_F(LinuxAppsTest, AStartAnswersFromTheIndexOfTheRunBefore)
{
    const auto applications = machine.dataDir() / "applications";
    fs::create_directories(applications);
    const auto writeEntry = [&](int i, const std::string& name) {
        std::ofstream(applications / ("org.example.App" + std::to_string(i) + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=/bin/true --app " << i << " %u\n"
            << (i % 1000 == 0 ? "MimeType=x-scheme-handler/https;\n" : "");
    };
    constexpr int count = 2000;
    for (int i = 0; i < count; ++i)
        writeEntry(i, "App " + std::to_string(i));
    const std::string bundleID = "app.quarn.Quarn";
    {
        test::FakeFileEvents events;
        LinuxApps before(&events, bundleID);
        ASSERT_TRUE(before.appWithBundleID("org.example.App1999"));
    }
    ASSERT_TRUE(fs::is_regular_file(LinuxApps::indexFile(bundleID)));
    // Rewritten in place: its folder stays as it was.
    writeEntry(7, "Seven");

    test::FakeFileEvents events;
    test::FakeScheduler scheduler;
    test::HeldExecutor reader;
    LinuxApps next(&events, bundleID, &scheduler, &reader);
    int notices = 0;
    QObject::connect(&next, &Apps::installedAppsChanged, [&] { ++notices; });
    ASSERT_EQ(reader.held.size(), 2u); // the index file's reading, then the apps'
    const auto made = machine.dataHome() / bundleID / "Desktop Apps";
    EXPECT_EQ(next.appWithBundleID("org.example.App1999")->location, (made / "org.example.App1999.app").string());
    EXPECT_EQ(next.appWithBundleID("org.example.App7")->displayName, "App 7");
    EXPECT_EQ(next.appsForScheme("https").size(), 2u);
    EXPECT_EQ(next.installedApps().size(), std::size_t(count));
    EXPECT_EQ(next.appRunning(fs::canonical("/bin/true"))->identifier, "org.example.App0");

    // The apps are read again once the start is over, and what changed
    // meanwhile is told.
    reader.runHeld();
    EXPECT_EQ(next.appWithBundleID("org.example.App7")->displayName, "App 7");
    scheduler.advance(LinuxApps::startReadingDelay);
    reader.runHeld();
    EXPECT_EQ(next.appWithBundleID("org.example.App7")->displayName, "Seven");
    EXPECT_EQ(notices, 1);

    // An entry added while the program did not run changes its folder: the
    // next start reads the apps before it answers.
    writeEntry(count, "New");
    test::HeldExecutor laterReader;
    LinuxApps later(&events, bundleID, &scheduler, &laterReader);
    EXPECT_EQ(later.appWithBundleID("org.example.App2000")->displayName, "New");
    EXPECT_EQ(later.appWithBundleID("org.example.App7")->displayName, "Seven");
    laterReader.runHeld();
}

TEST_F(LinuxAppsTest, AnIndexFileThatDoesNotReadWholeIsNoAnswer)
{
    const auto entry = [&](const std::string& name) {
        machine.installDesktopEntry(
            "org.example.Editor.desktop", "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true\n");
    };
    entry("Editor");
    const std::string bundleID = "app.quarn.Quarn";
    const auto file = LinuxApps::indexFile(bundleID);
    const auto put = [](const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    };
    test::FakeFileEvents events;
    LinuxApps(&events, bundleID);
    const std::string good = test::readFile(file);
    ASSERT_FALSE(good.empty());
    const auto entryFile = machine.dataHome() / "applications/org.example.Editor.desktop";
    const auto entryTime = fs::last_write_time(entryFile.parent_path());
    entry("Renamed");
    // Put in place anew, but its folder as it was: only a reading tells.
    fs::last_write_time(entryFile.parent_path(), entryTime);

    const struct {
        const char* what;
        std::function<void()> make;
        const char* name;
    } cases[] = {
        {"whole", [&] { put(file, good); }, "Editor"},
        {"cut short", [&] { put(file, good.substr(0, good.size() - 40)); }, "Renamed"},
        {"longer", [&] { put(file, good + "1 "); }, "Renamed"},
        {"of numbers too large", [&] { put(file, good.substr(0, good.size() / 2) + "99999999999999999999 "); },
            "Renamed"},
        {"a link to a whole one",
            [&] {
                put(machine.scratch() / "index", good);
                fs::create_symlink(machine.scratch() / "index", file);
            },
            "Renamed"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, "Renamed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        fs::remove(machine.scratch() / "index");
        c.make();
        test::HeldExecutor reader;
        test::FakeScheduler scheduler;
        LinuxApps next(&events, bundleID, &scheduler, &reader);
        EXPECT_EQ(next.appWithBundleID("org.example.Editor")->displayName, c.name);
    }
}

// Something other than a file of its own in the index's place (a folder, a
// link to elsewhere, a named pipe, a socket) is neither read nor written
// over, and the log says so, once a run.
TEST_F(LinuxAppsTest, AnIndexThatIsNoFileOfItsOwnIsLeftAloneAndSaidSo)
{
    machine.installDesktopEntry(
        "org.example.Editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/true\n");
    const std::string bundleID = "app.quarn.Quarn";
    const auto file = LinuxApps::indexFile(bundleID);
    const auto elsewhere = machine.scratch() / "index";
    const struct {
        const char* what;
        std::function<void()> make;
        fs::file_type type;
        std::string said;
    } cases[] = {
        {"a folder", [&] { fs::create_directories(file / "inside"); }, fs::file_type::directory,
            "a folder, not a regular file"},
        {"a link", [&] { fs::create_symlink(elsewhere, file); }, fs::file_type::symlink,
            "a symbolic link, not a regular file"},
        {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, fs::file_type::fifo,
            "a named pipe, not a regular file"},
        {"a socket", [&] { ASSERT_TRUE(test::makeSocketFile(file)); }, fs::file_type::socket,
            "a socket, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file);
        fs::remove(elsewhere);
        fs::create_directories(file.parent_path());
        c.make();
        test::RecordingLog log;
        test::FakeFileEvents events;
        test::FakeScheduler scheduler;
        {
            LinuxApps logged(&events, bundleID, &scheduler, nullptr, &log);
            EXPECT_EQ(logged.appWithBundleID("org.example.Editor")->displayName, "Editor");
            scheduler.advance(std::chrono::seconds(5)); // the reading after the start
        }
        EXPECT_EQ(fs::symlink_status(file).type(), c.type);
        EXPECT_FALSE(fs::exists(elsewhere));
        const std::vector<test::RecordingLog::Line> said{
            {LogLevel::error, "files", "Left ~/.cache/quarn/apps-index alone: it is " + c.said}};
        EXPECT_EQ(log.lines(), said);
    }
}

TEST_F(LinuxAppsTest, SeesAppsInstalledAndRemovedWhileRunning)
{
    test::coreApplication();
    LinuxFileEvents events;
    TimerScheduler scheduler;
    LinuxApps kept(&events, "app.quarn.Quarn", &scheduler);
    int notices = 0;
    QObject::connect(&kept, &Apps::installedAppsChanged, [&] { ++notices; });
    const auto installed = [&](const std::string& id) {
        return test::processEventsUntil([&] { return kept.appWithBundleID(id).has_value(); });
    };
    // Lets the notices of what was done so far arrive, so the next step is seen apart.
    const auto settle = [] { test::processEventsUntil([] { return false; }, std::chrono::milliseconds(100)); };

    // Moved into place whole, as an installer does.
    const auto browser = machine.makeApp({.name = "Browser", .identifier = "com.example.browser"}, machine.scratch());
    fs::rename(browser, machine.applications() / "Browser.app");
    EXPECT_TRUE(installed("com.example.browser"));
    EXPECT_EQ(notices, 1);

    // Made in place: the folder shows before its Info.plist does.
    fs::create_directories(machine.applications() / "Utilities" / "Notes.app");
    settle();
    machine.makeApp({.name = "Notes", .identifier = "com.example.notes"}, machine.applications() / "Utilities");
    EXPECT_TRUE(installed("com.example.notes"));

    // In a folder that did not exist when the index was made.
    fs::remove_all(machine.homeApplications());
    settle();
    machine.makeApp({.name = "Chat", .identifier = "com.example.chat"}, machine.homeApplications());
    EXPECT_TRUE(installed("com.example.chat"));

    fs::remove_all(machine.applications() / "Browser.app");
    EXPECT_TRUE(test::processEventsUntil([&] { return !kept.appWithBundleID("com.example.browser"); }));
    EXPECT_EQ(kept.appWithBundleID("com.example.notes")->displayName, "Notes");

    // The desktop's apps come and go with their entries.
    const auto entry = machine.installDesktopEntry("org.example.Editor.desktop",
        "[Desktop Entry]\nType=Application\nName=Editor\nExec=/bin/true %F\n", machine.dataDir());
    EXPECT_TRUE(installed("org.example.Editor"));
    fs::remove(entry);
    EXPECT_TRUE(test::processEventsUntil([&] { return !kept.appWithBundleID("org.example.Editor"); }));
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

class LinuxDesktopAppsTest : public ::testing::Test {
protected:
    fs::path madeFolder() const { return machine.dataHome() / "app.quarn.Quarn/Desktop Apps"; }

    test::ThrowawayMachine machine;
    test::DesktopEntries desktop{machine};
    LinuxApps apps{nullptr, "app.quarn.Quarn"};
};

TEST_F(LinuxDesktopAppsTest, DesktopAppsAreAppsThroughBundlesMadeForThem)
{
    desktop.installBrowsers();
    const auto location = madeFolder() / "org.chromium.Chromium.app";
    const BundleInfo chromium{
        .location = location.string(),
        .identifier = "org.chromium.Chromium",
        .displayName = "Chromium-Webbrowser",
        .executable = "chromium",
        .urlSchemes = {"http", "https"},
        .iconFile = "Icon.png",
        .command = {(desktop.usr() / "bin/chromium").string()},
        .takesSeveral = true, // its entry's %U
    };
    // The words the app is found by come from its entry, kept with the app
    // in memory, and so does the picture of its icon; its Info.plist says
    // the rest.
    const auto icon = desktop.usr() / "share/icons/hicolor/128x128/apps/chromium.png";
    BundleInfo found = chromium;
    found.genericName = "Webbrowser";
    found.keywords = {"browser"};
    found.webBrowser = true;
    found.iconFile = icon.string();
    EXPECT_EQ(apps.appWithBundleID("org.chromium.Chromium"), found);
    EXPECT_EQ(BundleFiles::read(location), chromium);
    EXPECT_EQ(fs::read_symlink(location / "Contents/Resources/Icon.png"), icon);

    // Firefox ESR and Flatpak's Firefox are both Firefox: the entry of the
    // folder that comes first is.
    const auto firefox = apps.appWithBundleID("org.mozilla.firefox");
    ASSERT_TRUE(firefox);
    EXPECT_EQ(firefox->displayName, "Firefox");
    EXPECT_EQ(firefox->command.front(), desktop.flatpak().string());
    std::vector<std::string> browsers;
    for (const auto& app : apps.appsForScheme("https"))
        browsers.push_back(*app.identifier);
    EXPECT_EQ(browsers, (std::vector<std::string>{"org.mozilla.firefox", "org.chromium.Chromium"}));

    // A bundle comes before an entry with its identifier; the program's own
    // registration is its bundle, no app of the desktop.
    const auto bundle = machine.makeApp({.name = "Chromium", .identifier = "org.chromium.Chromium"});
    const auto quarn = machine.makeApp(
        {.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http", "https"}}, machine.scratch());
    ASSERT_TRUE(LinuxLaunchServices().registerBundle(quarn.string()));
    EXPECT_EQ(apps.appWithBundleID("org.chromium.Chromium")->location, bundle.string());
    EXPECT_EQ(apps.appWithBundleID("app.quarn.Quarn")->location, quarn.string());
    EXPECT_EQ(test::namesIn(madeFolder()), std::vector<std::string>{"org.mozilla.firefox.app"});

    // An entry that goes takes its app along.
    fs::remove(desktop.flatpakExports() / "applications/org.mozilla.firefox.desktop");
    EXPECT_EQ(apps.appWithBundleID("org.mozilla.firefox")->displayName, "Firefox ESR");
    fs::remove(machine.dataDir() / "applications/firefox-esr.desktop");
    EXPECT_EQ(apps.appWithBundleID("org.mozilla.firefox"), std::nullopt);
    EXPECT_TRUE(test::namesIn(madeFolder()).empty());
}

// The workspace runs the command a bundle holds: whatever the umask, the
// bundles made for the desktop's apps, and the folders they are in, are
// their user's alone. An earlier run's folder open to others is closed.
TEST_F(LinuxDesktopAppsTest, TheBundlesMadeAreTheUsersAloneWhateverTheUmask)
{
    desktop.installBrowsers();
    const test::UsualFileModeMask open(0);
    const auto own = madeFolder().parent_path();
    fs::create_directories(own);
    fs::permissions(own, fs::perms::all);
    test::FakeFileEvents events;
    LinuxApps watching(&events, "app.quarn.Quarn");
    ASSERT_TRUE(watching.appWithBundleID("org.chromium.Chromium"));

    const auto bundle = madeFolder() / "org.chromium.Chromium.app";
    for (const auto& folder :
        {own, madeFolder(), bundle, bundle / "Contents", bundle / "Contents/MacOS", bundle / "Contents/Resources"})
        EXPECT_EQ(test::modeOf(folder), fs::perms::owner_all) << folder;
    EXPECT_EQ(test::modeOf(bundle / "Contents/Info.plist"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(test::modeOf(bundle / "Contents/MacOS/chromium"), fs::perms::owner_all);
}

TEST_F(LinuxDesktopAppsTest, ADesktopAppStartsWithItsCommand)
{
    desktop.installBrowsers();
    const auto chromium = apps.appWithBundleID("org.chromium.Chromium")->location;
    const auto firefox = apps.appWithBundleID("org.mozilla.firefox")->location;

    LinuxWorkspace workspace;
    ASSERT_TRUE(workspace.openWithApp("https://example.com/a b", chromium, true));
    auto record = ThrowawayMachine::waitForRecord(desktop.chromium());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, std::vector<std::string>{"https://example.com/a b"});

    // Several links in one start, in their order, where the entry takes them (%U).
    fs::remove(ThrowawayMachine::recordPath(desktop.chromium()));
    ASSERT_TRUE(workspace.openAllWithApp({"https://example.com/2", "https://example.com/1"}, chromium, true));
    record = ThrowawayMachine::waitForRecord(desktop.chromium());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, (std::vector<std::string>{"https://example.com/2", "https://example.com/1"}));
    // So does the Firefox family, though its entry says %u.
    ASSERT_TRUE(apps.appWithBundleID("org.mozilla.firefox")->takesSeveral);
    ASSERT_TRUE(workspace.openAllWithApp({"https://example.com/2", "https://example.com/1"}, firefox, true));
    record = ThrowawayMachine::waitForRecord(desktop.flatpak());
    ASSERT_TRUE(record);
    const std::vector<std::string> flatpakRun{
        "run", "--branch=stable", "--arch=x86_64", "--command=firefox", "--file-forwarding", "org.mozilla.firefox"};
    const auto withLinks = [&](std::vector<std::string> links) {
        auto arguments = flatpakRun;
        arguments.push_back("@@u");
        arguments.insert(arguments.end(), links.begin(), links.end());
        arguments.push_back("@@");
        return arguments;
    };
    EXPECT_EQ(record->arguments, withLinks({"https://example.com/2", "https://example.com/1"}));

    // The link goes where the entry's field code is.
    fs::remove(ThrowawayMachine::recordPath(desktop.flatpak()));
    ASSERT_TRUE(workspace.openWithApp("https://example.com/", firefox, true));
    record = ThrowawayMachine::waitForRecord(desktop.flatpak());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, withLinks({"https://example.com/"}));

    // Its executable, run the plain way, runs the same command.
    fs::remove(ThrowawayMachine::recordPath(desktop.flatpak()));
    const std::string program = (fs::path(firefox) / "Contents/MacOS/org.mozilla.firefox").string();
    std::vector<std::string> arguments{program, "-P", "it's \"Work\"", "$HOME"};
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    waitpid(pid, nullptr, 0);
    record = ThrowawayMachine::waitForRecord(desktop.flatpak());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments,
        (std::vector<std::string>{"run", "--branch=stable", "--arch=x86_64", "--command=firefox", "--file-forwarding",
            "org.mozilla.firefox", "@@u", "-P", "it's \"Work\"", "$HOME", "@@"}));
}

TEST_F(LinuxDesktopAppsTest, SafariStandsForTheSystemsBrowser)
{
    std::optional<std::string> previous;
    apps.setPreviousDefaultBrowser([&] { return previous; });
    const auto safari = [&]() -> std::optional<std::pair<std::string, std::string>> {
        const auto app = apps.appWithBundleID("com.apple.Safari");
        if (!app)
            return std::nullopt;
        EXPECT_EQ(app->identifier, "com.apple.Safari");
        return std::pair(app->displayName, app->location);
    };
    using Shown = std::optional<std::pair<std::string, std::string>>;
    EXPECT_EQ(safari(), std::nullopt);

    // Any app for https will do, but this program.
    const auto quarn = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn.debug", .schemes = {"https"}});
    EXPECT_EQ(safari(), std::nullopt);
    machine.installDesktopEntry("org.example.Browser.desktop",
        "[Desktop Entry]\nType=Application\nName=Example\nExec=flatpak %u\nMimeType=x-scheme-handler/https;\n");
    const auto example = (madeFolder() / "org.example.Browser.app").string();
    EXPECT_EQ(safari(), Shown({"Example", example}));
    // One that says it is a web browser before one that only takes the links.
    machine.installDesktopEntry("org.example.Web.desktop",
        "[Desktop Entry]\nType=Application\nName=Web\nExec=flatpak %u\nMimeType=x-scheme-handler/https;\n"
        "Categories=Network;WebBrowser;\n");
    EXPECT_EQ(safari(), Shown({"Web", (madeFolder() / "org.example.Web.app").string()}));
    std::filesystem::remove(machine.dataHome() / "applications/org.example.Web.desktop");
    EXPECT_EQ(safari(), Shown({"Example", example}));

    // The first installed of Firefox ESR, Firefox, Chromium and Chrome goes first.
    desktop.install("chromium.desktop", machine.dataDir());
    const auto chromium = (madeFolder() / "org.chromium.Chromium.app").string();
    EXPECT_EQ(safari(), Shown({"Chromium-Webbrowser", chromium}));
    desktop.install("firefox-esr.desktop", machine.dataDir());
    const auto firefox = (madeFolder() / "org.mozilla.firefox.app").string();
    EXPECT_EQ(safari(), Shown({"Firefox ESR", firefox}));

    // Before them, the browser that was the default before this program.
    previous = "chromium.desktop";
    EXPECT_EQ(safari(), Shown({"Chromium-Webbrowser", chromium}));
    previous = "org.example.Browser.desktop";
    EXPECT_EQ(safari(), Shown({"Example", example}));
    for (const char* gone : {"uninstalled.desktop", "app.quarn.Quarn.debug.desktop"}) {
        previous = gone;
        EXPECT_EQ(safari(), Shown({"Firefox ESR", firefox})) << gone;
    }
    ASSERT_TRUE(LinuxLaunchServices().registerBundle(quarn.string()));
    EXPECT_EQ(safari(), Shown({"Firefox ESR", firefox}));

    // By default, the one recorded when this program made itself the default.
    fs::create_directories(LinuxLaunchServices::previousDefaultPath().parent_path());
    std::ofstream(LinuxLaunchServices::previousDefaultPath()) << "chromium.desktop\n";
    EXPECT_EQ(LinuxApps(nullptr, "app.quarn.Quarn").appWithBundleID("com.apple.Safari")->location, chromium);

    // A real app with the identifier is itself.
    const auto real = machine.makeApp({.name = "Safari", .identifier = "com.apple.Safari"});
    EXPECT_EQ(safari(), Shown({"Safari", real.string()}));
}

TEST_F(LinuxDesktopAppsTest, TheAppsToChooseFromAreThoseOfTheMenus)
{
    desktop.installBrowsers();
    machine.makeApp({.name = "Mail", .identifier = "com.example.mail"});
    machine.makeApp({.name = "Mail Copy", .identifier = "com.example.mail"}, machine.homeApplications());
    machine.makeApp({.name = "Nameless"});
    const auto quarn = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn"}, machine.scratch());
    ASSERT_TRUE(LinuxLaunchServices().registerBundle(quarn.string()));
    // A handler the desktop keeps out of its menus is no app to pick, unless
    // another entry of the same app shows there.
    machine.installDesktopEntry("org.example.Opener.desktop",
        "[Desktop Entry]\nType=Application\nName=Opener\nExec=/bin/true %u\nNoDisplay=true\n");
    machine.installDesktopEntry("org.example.Viewer.desktop",
        "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/bin/true %f\nNoDisplay=false\n");
    machine.installDesktopEntry("chromium-browser.desktop",
        "[Desktop Entry]\nType=Application\nName=Chromium handler\nExec=/bin/true %u\nNoDisplay=true\n",
        machine.dataDir());

    std::map<std::string, std::string> chosen; // identifier, location
    std::vector<std::pair<std::string, std::string>> named; // identifier, display name
    for (const auto& app : apps.installedApps()) {
        ASSERT_TRUE(app.identifier);
        EXPECT_TRUE(chosen.emplace(*app.identifier, app.location).second) << *app.identifier << " twice";
        EXPECT_EQ(apps.appWithBundleID(*app.identifier), app);
        named.emplace_back(*app.identifier, app.displayName);
    }
    // Their names, without making their bundles, are the same apps'.
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& app : apps.installedAppNames())
        names.emplace_back(app.identifier, app.displayName);
    EXPECT_EQ(names, named);
    EXPECT_EQ(chosen,
        (std::map<std::string, std::string>{
            {"app.quarn.Quarn", quarn.string()},
            {"com.example.mail", (machine.applications() / "Mail.app").string()},
            {"org.chromium.Chromium", (madeFolder() / "org.chromium.Chromium.app").string()},
            {"org.example.Viewer", (madeFolder() / "org.example.Viewer.app").string()},
            {"org.mozilla.firefox", (madeFolder() / "org.mozilla.firefox.app").string()},
        }));
    // The hidden one is still an app that opens what it is asked to.
    EXPECT_TRUE(apps.appWithBundleID("org.example.Opener"));
}

} // namespace
} // namespace quarn
