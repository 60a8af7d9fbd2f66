/*
 * Tests LinuxLaunchServices against throwaway home and system folders. Registering a bundle writes
 * its desktop entry. Lookups follow the desktop's order of mimeapps lists, indexes and entries.
 * Setting a default rewrites the user's list and every file the desktop reads before it, and a
 * record keeps the browser that was the default before this program took over. Fixture tests share
 * one machine and one services object, while table-driven tests build a ThrowawayMachine per case
 * and call the static lookups after setting that box up. The last test runs the desktop's real
 * openers on a display of its own.
 */
#include "platform/linux/xdg/LinuxLaunchServices.h"
#include "platform/linux/xdg/DesktopEntry.h"
#include "support/BusSignalRecorder.h"
#include "support/DiskFiles.h"
#include "support/PrivateBus.h"
#include "support/QtApp.h"
#include "support/RecordingLog.h"
#include "support/ThrowawayMachine.h"
#include "support/VirtualDisplay.h"

#include <QByteArrayList>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>

namespace fs = std::filesystem;

namespace quarn {
namespace {

// Reads the whole file as bytes; a file that does not exist gives an empty string, which the tests
// take to mean "no such file" (as in the `after` tables and in askedOfSettingsTool).
std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Creates missing parent folders so cases can name deep paths, then truncates and rewrites the
// file in place, keeping its inode; AChangedListIsReadAgain relies on that to tell an in-place
// change from a replacement.
void writeFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// What this process has read from files so far, in bytes (all its threads).
long long bytesRead()
{
    // The rchar line counts bytes that passed through read calls, whether or not they came from
    // the page cache, so a second parse of a cached list still shows up in the count.
    std::ifstream io("/proc/self/io");
    for (std::string line; std::getline(io, line);) {
        if (line.starts_with("rchar:"))
            return std::stoll(line.substr(6));
    }
    // -1 when the kernel gives no rchar line; the caller asserts it is non-negative, so such a
    // machine fails the test rather than passing it vacuously.
    return -1;
}

// The file's modification time moved back by `age`, as for a file the
// desktop wrote that long ago.
void age(const fs::path& file, std::chrono::seconds age)
{
    // Lists written a moment before they are read are read again at the next lookup, so tests that
    // expect a cached list age it first to make it look settled.
    fs::last_write_time(file, fs::file_time_type::clock::now() - age);
}

// Debian's entries, cut to the keys that matter here.
const char* const firefoxEsrEntry = "[Desktop Entry]\nName=Firefox ESR\nExec=/usr/lib/firefox-esr/firefox-esr %u\n"
                                    "Type=Application\nIcon=firefox-esr\nMimeType=text/html;text/xml;"
                                    "application/xhtml+xml;x-scheme-handler/http;x-scheme-handler/https;\n";
// Both entries claim http and https, and "chromium.desktop" sorts before "firefox-esr.desktop",
// which is why the desktop's order by name picks chromiumEntry when no list or index decides.
const char* const chromiumEntry = "[Desktop Entry]\nName=Chromium Web Browser\nExec=/usr/bin/chromium %U\n"
                                  "Type=Application\nIcon=chromium\nMimeType=text/html;text/xml;"
                                  "application/xhtml_xml;x-scheme-handler/http;x-scheme-handler/https;\n";

// Members are built in declaration order, so the machine and its folders exist before `services`;
// each test gets a fresh pair, and the constructor's fake settings tool is in place before any
// test body runs.
class LinuxLaunchServicesTest : public ::testing::Test {
protected:
    // The fake tool answers nothing by default, so a test only sees its answers when it installs a
    // body of its own.
    LinuxLaunchServicesTest()
    {
        // The desktop's settings tool, answering nothing unless a test says otherwise.
        fakeSettingsTool("exit 1\n");
        const char* path = std::getenv("PATH");
        // Putting scratch/bin first makes the fake xdg-settings shadow the real one; with no PATH
        // set, the usual system folders follow it so other programs are still found.
        machine.setEnv("PATH", (machine.scratch() / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"));
    }

    // The user's own list in the config home, the one that setting a default rewrites.
    fs::path mimeApps() const { return machine.configHome() / "mimeapps.list"; }
    // The system data folder's applications directory, where the tests install the entries of
    // other browsers.
    fs::path systemApplications() const { return machine.dataDir() / "applications"; }

    // Writes a shell script that appends its arguments as one line to scratch/asked and then runs
    // `body`; the path is shell-quoted because scratch paths may hold spaces or quotes.
    void fakeSettingsTool(const std::string& body) const
    {
        machine.writeExecutable(machine.scratch() / "bin/xdg-settings",
            "#!/bin/sh\nprintf '%s\\n' \"$*\" >> " + test::shellQuoted((machine.scratch() / "asked").string()) + "\n"
                + body);
    }
    // Empty until the fake tool has run at least once, so an empty string proves nothing asked it.
    std::string askedOfSettingsTool() const { return contentOf(machine.scratch() / "asked"); }

    test::ThrowawayMachine machine;
    LinuxLaunchServices services;
};

// Checks the exact text of a registered entry, then that registering again leaves an unchanged
// file in place and rewrites a changed one.
TEST_F(LinuxLaunchServicesTest, RegisteringWritesTheBundlesDesktopEntry)
{
    // A folder name with a percent sign, double quotes, a dollar sign and spaces, each of which
    // needs escaping in an Exec line.
    const fs::path folder = machine.scratch() / "50% \"odd\" $folder";
    // "HTTPS" is expected in lower case in MimeType, and "bad;one", which would split the list, is
    // left out of it.
    const auto bundle = machine.makeApp({.name = "Quarn",
                                            .identifier = "app.quarn.Quarn",
                                            .displayName = "Quarn",
                                            .schemes = {"http", "HTTPS", "bad;one"}},
        folder);
    ASSERT_TRUE(services.registerBundle(bundle.string()));
    // The expected Exec value: the absolute program path in double quotes with "%" doubled and
    // each `"` and `$` preceded by two backslashes in the file text, then the single-link field
    // %u. Writing "/" plus relative_path spells the absolute path without its root name.
    const std::string exec = R"("/)" + machine.scratch().relative_path().string()
        + R"(/50%% \\"odd\\" \\$folder/Quarn.app/Contents/MacOS/Quarn" %u)";
    // The whole file is compared, so key order, the GenericName and Categories lines, and the
    // X-Quarn-Bundle key that records the bundle's path are all part of what is checked.
    EXPECT_EQ(contentOf(machine.dataHome() / "applications/app.quarn.Quarn.desktop"),
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Quarn\n"
        "GenericName=Link Router\n"
        "Exec="
            + exec
            + "\n"
              "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n"
              "Categories=Network;WebBrowser;\n"
              "StartupNotify=true\n"
              "StartupWMClass=app.quarn.Quarn\n"
              "X-Quarn-Bundle="
            + bundle.string() + "\n");

    // Registering again with nothing changed leaves the file as it is (the
    // program registers at every start); a change replaces it.
    const fs::path entry = machine.dataHome() / "applications/app.quarn.Quarn.desktop";
    // Returns inode 0 when stat fails, so a missing entry after re-registration would not compare
    // equal to the one first written.
    const auto inode = [&entry] {
        struct stat status { };
        return ::stat(entry.c_str(), &status) == 0 ? status.st_ino : ino_t(0);
    };
    // A file replaced through a new file and a rename would get a new inode; an equal inode shows
    // the unchanged registration did not replace it.
    const ino_t written = inode();
    ASSERT_TRUE(services.registerBundle(bundle.string()));
    EXPECT_EQ(inode(), written);
    // Rebuilding the bundle in the same folder with another display name (and no schemes) must
    // make the next registration rewrite the entry.
    machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .displayName = "Renamed"}, folder);
    ASSERT_TRUE(services.registerBundle(bundle.string()));
    EXPECT_NE(contentOf(machine.dataHome() / "applications/app.quarn.Quarn.desktop").find("Name=Renamed\n"),
        std::string::npos);
}

// An identifier equal to this program's, or one with a suffix such as ".debug", counts as this
// program; another bundle's entry gets none of the four menu and window keys.
TEST_F(LinuxLaunchServicesTest, ThisProgramsEntryFilesItInTheMenuAndNamesItsWindows)
{
    // The windows of each build carry its identifier as their class, which
    // is also its entry's name; other bundles' windows are their own affair.
    const struct {
        const char* identifier;
        bool own;
    } cases[] = {{"app.quarn.Quarn", true}, {"app.quarn.Quarn.debug", true}, {"com.example.mail", false}};
    for (const auto& c : cases) {
        const auto bundle = machine.makeApp({.name = c.identifier, .identifier = c.identifier});
        ASSERT_TRUE(services.registerBundle(bundle.string()));
        // The entry is looked up by identifier, so each case also checks that desktopEntryPath
        // names the file registerBundle wrote.
        const auto keys = DesktopEntry::read(LinuxLaunchServices::desktopEntryPath(c.identifier));
        ASSERT_TRUE(keys) << c.identifier;
        // An absent key gives nullopt, so a key written with an empty value would still fail the
        // `own == false` checks.
        const auto value = [&](const char* key) {
            const auto it = keys->find(key);
            return it == keys->end() ? std::optional<std::string>() : it->second;
        };
        if (c.own) {
            EXPECT_EQ(value("StartupWMClass"), c.identifier);
            EXPECT_EQ(value("GenericName"), "Link Router");
            EXPECT_EQ(value("Categories"), "Network;WebBrowser;");
            EXPECT_EQ(value("StartupNotify"), "true");
        } else {
            for (const char* key : {"StartupWMClass", "GenericName", "Categories", "StartupNotify"})
                EXPECT_EQ(value(key), std::nullopt) << key;
        }
    }
}

// The entry gets an Icon line only when the resources folder holds an SVG or PNG picture for the
// bundle's icon file. A name without an extension is matched to such a file, while an .icns file
// or no file at all leaves the line out.
TEST_F(LinuxLaunchServicesTest, TheEntryShowsTheBundlesIconWhereItIsAPicture)
{
    struct Case {
        std::string iconFile;
        std::string file; // written in Contents/Resources; empty: none
        std::string icon; // the entry's Icon, relative to Contents/Resources; empty: no Icon line
    };
    const std::vector<Case> cases{
        {"Quarn", "Quarn.svg", "Quarn.svg"},
        {"Quarn", "Quarn.png", "Quarn.png"},
        {"Quarn.png", "Quarn.png", "Quarn.png"},
        {"Quarn", "", ""},
        {"Quarn.icns", "Quarn.icns", ""},
    };
    for (const Case& c : cases) {
        const auto bundle = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .iconFile = c.iconFile});
        // makeApp may leave files in Resources; clearing the folder makes the case's file the only
        // candidate.
        fs::remove_all(bundle / "Contents/Resources");
        if (!c.file.empty())
            writeFile(bundle / "Contents/Resources" / c.file, "picture");
        // All cases reuse the same identifier, so each registration rewrites the same entry file
        // that is read next.
        ASSERT_TRUE(services.registerBundle(bundle.string()));
        const std::string entry = contentOf(machine.dataHome() / "applications/app.quarn.Quarn.desktop");
        const auto line = entry.find("\nIcon=");
        if (c.icon.empty()) {
            EXPECT_EQ(line, std::string::npos) << c.iconFile << " " << entry;
        } else {
            // The Icon value is the absolute path of the picture inside the bundle, matched as a
            // whole line.
            EXPECT_NE(
                entry.find("\nIcon=" + (bundle / "Contents/Resources" / c.icon).string() + "\n"), std::string::npos)
                << c.iconFile << " " << entry;
        }
    }
}

// A bundle without an identifier, one whose identifier climbs out of the applications folder, and
// a path with no bundle at all are each refused.
TEST_F(LinuxLaunchServicesTest, RefusesBundlesItCannotName)
{
    const auto anonymous = machine.makeApp({.name = "Anonymous"});
    const auto climbing = machine.makeApp({.name = "Climbing", .identifier = "../../escaped"});
    EXPECT_FALSE(services.registerBundle(anonymous.string()));
    EXPECT_FALSE(services.registerBundle(climbing.string()));
    EXPECT_FALSE(services.registerBundle((machine.scratch() / "None.app").string()));
    // The climbing identifier would have landed here, next to the applications folder.
    EXPECT_FALSE(fs::exists(machine.dataHome().parent_path() / "escaped.desktop"));
    // Refusals happen before anything is created, so not even the applications folder exists
    // afterwards.
    EXPECT_FALSE(fs::exists(machine.dataHome() / "applications"));
}

// defaultApplication answers only when the first installed entry listed for the scheme is a
// registered bundle's entry whose bundle still exists.
TEST_F(LinuxLaunchServicesTest, DefaultIsTheFirstInstalledEntryListed)
{
    const auto browser = machine.makeApp({.name = "Browser", .identifier = "com.example.browser", .schemes = {"http"}});
    ASSERT_TRUE(services.registerBundle(browser.string()));
    // A system entry that claims http but records no bundle.
    writeFile(machine.dataDir() / "applications/system-browser.desktop",
        "[Desktop Entry]\nExec=sys %u\nMimeType=x-scheme-handler/http;\n");

    // With no mimeapps.list nothing is the default, although an entry claiming http is installed.
    EXPECT_EQ(services.defaultApplication("http"), std::nullopt); // no mimeapps.list yet
    // Cases: an uninstalled first name is skipped; a first installed entry that is not a bundle's
    // gives no answer rather than falling through to the bundle listed after it; a line for https
    // says nothing of http; a path with "../" is not a desktop id.
    const struct {
        const char* list;
        std::optional<std::string> identifier;
    } cases[] = {
        {"[Default Applications]\nx-scheme-handler/http=gone.desktop;com.example.browser.desktop;\n",
            "com.example.browser"},
        {"[Default Applications]\nx-scheme-handler/http=system-browser.desktop;com.example.browser.desktop;\n",
            std::nullopt}, // a desktop application, not a bundle
        {"[Default Applications]\nx-scheme-handler/https=com.example.browser.desktop;\n", std::nullopt},
        {"[Default Applications]\nx-scheme-handler/http=../applications/com.example.browser.desktop;\n", std::nullopt},
    };
    for (const auto& c : cases) {
        writeFile(mimeApps(), c.list);
        // Asked with "HTTP": the scheme is matched without regard to case.
        const auto found = services.defaultApplication("HTTP");
        EXPECT_EQ(found ? found->identifier : std::nullopt, c.identifier) << c.list;
    }

    // The entry stays when the bundle goes.
    writeFile(mimeApps(), "[Default Applications]\nx-scheme-handler/http=com.example.browser.desktop;\n");
    // The entry file remains but its bundle is gone, so the listed default no longer names an
    // application.
    fs::remove_all(browser);
    EXPECT_EQ(services.defaultApplication("http"), std::nullopt);
}

// A start asks whether this program is the default for http and for https,
// and registers its bundle (noting the browser from before): with a big
// list, all of that reads it once, not once a question.
TEST_F(LinuxLaunchServicesTest, AStartReadsABigListOnce)
{
    // Two lookups and one registration at start must together read the big list about once, not
    // once each.
    const auto quarn
        = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http", "https"}});
    // Registered beforehand so the entry exists, as it would after an earlier start.
    ASSERT_TRUE(services.registerBundle(quarn.string())); // the entry an earlier start wrote
    writeFile(systemApplications() / "firefox-esr.desktop", firefoxEsrEntry);
    // Each filler line is about 29 bytes (7 + 5 + 2 + 5 + 10 for five-digit numbers), so 100,000
    // of them make a list near 2.9 MB that no read can skip.
    std::string list = "[Default Applications]\n";
    for (int i = 0; i < 100'000; ++i)
        list += "text/x-" + std::to_string(i) + "=a" + std::to_string(i) + ".desktop;\n";
    // The two answers sit at the very end, so finding them means parsing the whole list.
    list += "x-scheme-handler/http=app.quarn.Quarn.desktop\nx-scheme-handler/https=app.quarn.Quarn.desktop\n";
    writeFile(mimeApps(), list);
    // Aged so the list counts as settled; a list changed just before it is read would be read
    // again at the next lookup.
    age(mimeApps(), std::chrono::hours(1));

    // rchar counts every thread of the process, so reads done off the calling thread count as
    // well.
    const long long before = bytesRead();
    ASSERT_GE(before, 0);
    for (const char* scheme : {"http", "https"}) {
        const auto found = services.defaultApplication(scheme);
        EXPECT_EQ(found ? found->identifier : std::nullopt, "app.quarn.Quarn") << scheme;
    }
    ASSERT_TRUE(services.registerBundle(quarn.string()));
    // Reading the list twice would already exceed 1.5 times its size, so this bound allows one
    // full read plus the small files that also get read.
    EXPECT_LT(bytesRead() - before, (long long)list.size() * 3 / 2);
}

// A list is read again once it changed, however the change was made; one
// changed a moment before it was read is read again at the next lookup,
// though it changed in place keeping its size and time.
TEST_F(LinuxLaunchServicesTest, AChangedListIsReadAgain)
{
    // Two installed entries claiming https with ids of the same length, so swapping the list
    // between them keeps its size.
    writeFile(systemApplications() / "aaaa.desktop", "[Desktop Entry]\nExec=a %u\nMimeType=x-scheme-handler/https;\n");
    writeFile(systemApplications() / "bbbb.desktop", "[Desktop Entry]\nExec=b %u\nMimeType=x-scheme-handler/https;\n");
    const auto listOf = [](const char* id) {
        return std::string("[Default Applications]\nx-scheme-handler/https=") + id + ".desktop\n";
    };
    const auto sameTimeAs = [](const fs::path& file, fs::file_time_type time) { fs::last_write_time(file, time); };
    const struct {
        const char* how;
        // `settled` cases age the first list so it was read long after its last change; the
        // unsettled case keeps a fresh time, and only that freshness can make the lookup read it
        // again.
        bool settled; // the list as first read changed long before
        std::function<void(const fs::path&)> change; // to name bbbb.desktop
    } cases[] = {
        {"in place, another time", true,
            [&](const fs::path& file) {
                // Rewritten in place (same inode) and given a time two hours back, unlike the
                // one-hour time it had.
                writeFile(file, listOf("bbbb"));
                age(file, std::chrono::hours(2));
            }},
        {"replaced, the same time", true,
            [&](const fs::path& file) {
                // A new file with the old time renamed over the list: size and time match, only
                // the file's identity changes.
                const auto time = fs::last_write_time(file);
                writeFile(file.string() + ".new", listOf("bbbb"));
                sameTimeAs(file.string() + ".new", time);
                fs::rename(file.string() + ".new", file);
            }},
        {"in place, the same time, a moment after the last change", false,
            [&](const fs::path& file) {
                // Same inode, same size and same time; the list is caught only because it changed
                // a moment before it was first read.
                const auto time = fs::last_write_time(file);
                writeFile(file, listOf("bbbb"));
                sameTimeAs(file, time);
            }},
    };
    for (const auto& c : cases) {
        writeFile(mimeApps(), listOf("aaaa"));
        if (c.settled)
            age(mimeApps(), std::chrono::hours(1));
        // ASSERT because this first lookup is what caches the list; without it the later lookup
        // would prove nothing.
        ASSERT_EQ(LinuxLaunchServices::defaultDesktopID("https"), "aaaa.desktop") << c.how;
        c.change(mimeApps());
        EXPECT_EQ(LinuxLaunchServices::defaultDesktopID("https"), "bbbb.desktop") << c.how;
        // A list removed after being read must give no answer, not the cached one.
        fs::remove(mimeApps());
        EXPECT_EQ(LinuxLaunchServices::defaultDesktopID("https"), std::nullopt) << c.how;
    }
}

// Setting a default replaces only the value of the scheme's line in Default Applications, adds a
// line for a new scheme at the end of that section, and keeps comments, blank lines, other keys
// and other sections as they were.
TEST_F(LinuxLaunchServicesTest, SettingTheDefaultKeepsTheRestOfTheList)
{
    const auto quarn
        = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http", "https"}});
    const std::string before = "# the user's own\n"
                               "[Default Applications]\n"
                               "text/html=other-browser.desktop\n"
                               "x-scheme-handler/http=other-browser.desktop;\n"
                               "\n"
                               "[Added Associations]\n"
                               "x-scheme-handler/http=other-browser.desktop;\n";
    writeFile(mimeApps(), before);

    ASSERT_TRUE(services.setDefaultApplication(quarn.string(), "http"));
    ASSERT_TRUE(services.setDefaultApplication(quarn.string(), "https"));
    EXPECT_EQ(contentOf(mimeApps()),
        "# the user's own\n"
        "[Default Applications]\n"
        "text/html=other-browser.desktop\n"
        "x-scheme-handler/http=app.quarn.Quarn.desktop;\n"
        "x-scheme-handler/https=app.quarn.Quarn.desktop;\n"
        "\n"
        "[Added Associations]\n"
        "x-scheme-handler/http=other-browser.desktop;\n");
    // The default's location is the bundle's path.
    EXPECT_EQ(services.defaultApplication("https")->location, quarn.string());
    // Setting a default also installs the bundle's entry, which the list now names.
    EXPECT_TRUE(fs::exists(machine.dataHome() / "applications/app.quarn.Quarn.desktop"));
}

// With XDG_CONFIG_HOME unset and a relative XDG_DATA_HOME, which counts as unset, the list and
// entry go to ~/.config and ~/.local/share.
TEST_F(LinuxLaunchServicesTest, UsesTheHomeFoldersWithoutXdgVariables)
{
    const auto quarn = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http"}});
    machine.setEnv("XDG_CONFIG_HOME", std::nullopt);
    machine.setEnv("XDG_DATA_HOME", "relative/is/ignored");
    ASSERT_TRUE(services.setDefaultApplication(quarn.string(), "http"));
    EXPECT_TRUE(fs::exists(machine.home() / ".config/mimeapps.list"));
    EXPECT_TRUE(fs::exists(machine.home() / ".local/share/applications/app.quarn.Quarn.desktop"));
}

// A file where the config folder should be makes writing the list fail, and the call reports it.
TEST_F(LinuxLaunchServicesTest, ReportsAListItCannotWrite)
{
    const auto quarn = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http"}});
    // A file where the configuration folder should be.
    writeFile(machine.scratch() / "config", "");
    machine.setEnv("XDG_CONFIG_HOME", (machine.scratch() / "config").string());
    EXPECT_FALSE(services.setDefaultApplication(quarn.string(), "http"));
    // A scheme with spaces is refused; the answer is false either way here, since the list cannot
    // be written.
    EXPECT_FALSE(services.setDefaultApplication(quarn.string(), "not a scheme"));
}

// What the desktop reads before ~/.config/mimeapps.list: its own list in
// that folder, and for KDE's programs the browser kdeglobals names.
TEST_F(LinuxLaunchServicesTest, MakingTheDefaultCorrectsWhatOutranksTheList)
{
    // quarnToo is `firefox` with just the two scheme values changed; text/html keeps its browser.
    const std::string firefox = "[Default Applications]\nx-scheme-handler/http=firefox-esr.desktop;\n"
                                "x-scheme-handler/https=firefox-esr.desktop;\ntext/html=firefox-esr.desktop\n";
    const std::string quarnToo = "[Default Applications]\nx-scheme-handler/http=app.quarn.Quarn.desktop;\n"
                                 "x-scheme-handler/https=app.quarn.Quarn.desktop;\ntext/html=firefox-esr.desktop\n";
    const std::string textOnly = "[Default Applications]\ntext/html=firefox-esr.desktop\n";
    // The kdeglobals texts differ only in BrowserApplication, so every other key and section must
    // survive the rewrite.
    const std::string kdeFirefox = "[General]\nColorScheme=BreezeDark\nBrowserApplication=firefox-esr.desktop\n\n"
                                   "[KDE]\nwidgetStyle=Breeze\n";
    const std::string kdeQuarn = "[General]\nColorScheme=BreezeDark\nBrowserApplication=app.quarn.Quarn.desktop\n\n"
                                 "[KDE]\nwidgetStyle=Breeze\n";
    const std::string kdeOther = "[General]\nColorScheme=Breeze\n";
    const std::string kdeOtherQuarn = "[General]\nColorScheme=Breeze\nBrowserApplication=app.quarn.Quarn.desktop\n";
    using Files = std::vector<std::pair<std::string, std::string>>; // name in ~/.config, text
    // Cases: the current desktop's own lists, under each name in XDG_CURRENT_DESKTOP, are
    // corrected when they name a browser for the scheme; lists of other desktops and lists naming
    // no browser are not. kdeglobals gains or changes BrowserApplication on KDE, and also on
    // another desktop when it already names a browser.
    const struct {
        const char* what;
        std::optional<std::string> desktops; // $XDG_CURRENT_DESKTOP
        Files before;
        Files after; // an empty text: no such file
    } cases[] = {
        {"GNOME's own list naming another browser", "GNOME", {{"gnome-mimeapps.list", firefox}},
            {{"gnome-mimeapps.list", quarnToo}, {"kdeglobals", ""}}},
        {"each name of the desktop", "ubuntu:GNOME",
            {{"ubuntu-mimeapps.list", firefox}, {"gnome-mimeapps.list", firefox}},
            {{"ubuntu-mimeapps.list", quarnToo}, {"gnome-mimeapps.list", quarnToo}}},
        {"a desktop list naming no browser", "GNOME", {{"gnome-mimeapps.list", textOnly}},
            {{"gnome-mimeapps.list", textOnly}}},
        {"another desktop's list", "GNOME", {{"kde-mimeapps.list", firefox}}, {{"kde-mimeapps.list", firefox}}},
        {"KDE's list and its browser", "KDE", {{"kde-mimeapps.list", firefox}, {"kdeglobals", kdeFirefox}},
            {{"kde-mimeapps.list", quarnToo}, {"kdeglobals", kdeQuarn}}},
        {"KDE naming no browser yet", "KDE", {{"kdeglobals", kdeOther}}, {{"kdeglobals", kdeOtherQuarn}}},
        {"KDE without its settings file", "KDE", {},
            {{"kdeglobals", "[General]\nBrowserApplication=app.quarn.Quarn.desktop\n"}}},
        {"KDE's browser read on another desktop", "GNOME", {{"kdeglobals", kdeFirefox}}, {{"kdeglobals", kdeQuarn}}},
        {"KDE's settings naming no browser on another desktop", std::nullopt, {{"kdeglobals", kdeOther}},
            {{"kdeglobals", kdeOther}}},
    };
    for (const auto& c : cases) {
        // A box per case; the fixture's `services` is used against it, so its paths come from the
        // box's environment at the time of each call.
        test::ThrowawayMachine box;
        box.setEnv("XDG_CURRENT_DESKTOP", c.desktops);
        const auto quarn
            = box.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http", "https"}});
        writeFile(box.dataDir() / "applications/firefox-esr.desktop", firefoxEsrEntry);
        // The system's lists come after the user's: they stay as they are.
        writeFile(box.root() / "etc/xdg/gnome-mimeapps.list", firefox);
        for (const auto& [name, text] : c.before)
            writeFile(box.configHome() / name, text);

        // Both schemes are set, because the lists are only rewritten to quarnToo once both scheme
        // lines have changed.
        EXPECT_TRUE(services.setDefaultApplication(quarn.string(), "http")) << c.what;
        EXPECT_TRUE(services.setDefaultApplication(quarn.string(), "https")) << c.what;
        // An empty expected text means the file must not exist; the GNOME case thereby checks that
        // no kdeglobals is created there.
        for (const auto& [name, text] : c.after)
            EXPECT_EQ(contentOf(box.configHome() / name), text) << c.what << ": " << name;
        EXPECT_EQ(contentOf(box.root() / "etc/xdg/gnome-mimeapps.list"), firefox) << c.what;
        // Whatever was corrected, the resulting lookup must name this program for both schemes.
        EXPECT_EQ(LinuxLaunchServices::defaultDesktopID("http"), "app.quarn.Quarn.desktop") << c.what;
        EXPECT_EQ(LinuxLaunchServices::defaultDesktopID("https"), "app.quarn.Quarn.desktop") << c.what;
    }

    // A list the desktop reads first that cannot be read is left alone, and
    // the default is not taken.
    const auto quarn = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"https"}});
    machine.setEnv("XDG_CURRENT_DESKTOP", "GNOME");
    // A folder where GNOME's own list would be cannot be read, so the default must not be taken,
    // and the folder stays.
    fs::create_directories(machine.configHome() / "gnome-mimeapps.list");
    EXPECT_FALSE(services.setDefaultApplication(quarn.string(), "https"));
    EXPECT_TRUE(fs::is_directory(machine.configHome() / "gnome-mimeapps.list"));
}

// On KDE, a change to BrowserApplication is followed by a ConfigChanged signal for /kdeglobals on
// the bus given to the services; a call that leaves the browser as it was sends none.
TEST_F(LinuxLaunchServicesTest, TellsKdesRunningProgramsOfTheBrowserItNames)
{
    test::coreApplication();
    // A private bus keeps the signals away from any real session; without one the test is skipped,
    // not failed.
    const test::PrivateBus bus;
    if (!bus.problem().empty())
        GTEST_SKIP() << "No message bus for the test: " << bus.problem();
    using Changes = QHash<QString, QByteArrayList>;
    // The recorder has its own named connection, so it receives the signal as another program on
    // the bus would.
    const test::BusSignalRecorder notices(
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("quarn-test-kde-program")),
        QStringLiteral("org.kde.kconfig.notify"), QStringLiteral("ConfigChanged"));
    ASSERT_TRUE(notices.isListening());
    LinuxLaunchServices announcing(
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("quarn-test-launch-services")));
    const auto quarn
        = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http", "https"}});
    machine.setEnv("XDG_CURRENT_DESKTOP", "KDE");

    ASSERT_TRUE(announcing.setDefaultApplication(quarn.string(), "http"));
    // The http call already named this program in kdeglobals, so this call changes nothing and
    // must send no signal.
    ASSERT_TRUE(announcing.setDefaultApplication(quarn.string(), "https")); // named already: nothing to tell
    ASSERT_TRUE(test::processEventsUntil([&] { return !notices.heard.empty(); }));
    const QDBusMessage& notice = notices.heard.front();
    EXPECT_EQ(notice.path(), QStringLiteral("/kdeglobals"));
    // The signature is a map from group name to a list of key names as byte arrays.
    EXPECT_EQ(notice.signature(), QStringLiteral("a{saay}"));
    Changes changes;
    // Demarshals the first argument into the map the next line compares.
    notice.arguments().value(0).value<QDBusArgument>() >> changes;
    EXPECT_EQ(changes, (Changes{{QStringLiteral("General"), {"BrowserApplication"}}}));
    // The one notice for the one change: one for the next change comes after it.
    writeFile(machine.configHome() / "kdeglobals", "[General]\nBrowserApplication=firefox-esr.desktop\n");
    ASSERT_TRUE(announcing.setDefaultApplication(quarn.string(), "https"));
    ASSERT_TRUE(test::processEventsUntil([&] { return notices.heard.size() > 1; }));
    // Exactly two signals: one from the http call and one from this last change, so the earlier
    // https call sent nothing.
    EXPECT_EQ(notices.heard.size(), 2u);
    // Releases the named connections so their names are free for later tests in the same process.
    QDBusConnection::disconnectFromBus(QStringLiteral("quarn-test-kde-program"));
    QDBusConnection::disconnectFromBus(QStringLiteral("quarn-test-launch-services"));
}

// Each case places lists and entries in four folders and expects the first usable default in the
// desktop's order of precedence for https.
TEST_F(LinuxLaunchServicesTest, DefaultFollowsTheDesktopsPrecedence)
{
    // Indices into `folders`: the user's config, the system config, then the user's and the
    // system's applications folders.
    enum Folder { configHome, configDir, dataHome, dataDir };
    const struct {
        const char* what;
        std::optional<std::string> desktops; // $XDG_CURRENT_DESKTOP
        std::vector<std::tuple<Folder, std::string, std::string>> files;
        // The cases cover config before data, user before system, a desktop's own list before the
        // plain one, skipped entries that are gone, hidden, missing their TryExec program or not
        // claiming the type, and associations added or removed in a folder, which only count for
        // entries in that folder or ranked below it.
        std::optional<std::string> expected;
    } cases[] = {
        {"the distribution's list", std::nullopt, {{dataDir, "mimeapps.list", "a"}}, "a.desktop"},
        {"a desktop's own list, by each of its names", "X-Custom:GNOME",
            {{dataDir, "mimeapps.list", "a"}, {dataDir, "gnome-mimeapps.list", "b"}}, "b.desktop"},
        {"another desktop's list", "KDE", {{dataDir, "mimeapps.list", "a"}, {dataDir, "gnome-mimeapps.list", "b"}},
            "a.desktop"},
        {"configuration before data", std::nullopt,
            {{dataHome, "mimeapps.list", "a"}, {dataDir, "mimeapps.list", "b"}, {configDir, "mimeapps.list", "c"}},
            "c.desktop"},
        {"the user's before the system's", std::nullopt,
            {{configDir, "mimeapps.list", "c"}, {configHome, "mimeapps.list", "b"}}, "b.desktop"},
        {"the user's desktop list first", "GNOME",
            {{configHome, "mimeapps.list", "a"}, {configHome, "gnome-mimeapps.list", "b"}}, "b.desktop"},
        {"entries that are not installed pass the turn", std::nullopt,
            {{configHome, "mimeapps.list", "gone;hidden;missing-tryexec;unrelated;../a"},
                {configDir, "mimeapps.list", "c"}},
            "c.desktop"},
        {"a removed association", std::nullopt,
            {{configHome, "mimeapps.list", "[Removed Associations]\nx-scheme-handler/https=a.desktop;\n"},
                {dataDir, "mimeapps.list", "a;b"}},
            "b.desktop"},
        {"an added association", std::nullopt,
            {{configDir, "mimeapps.list", "[Added Associations]\nx-scheme-handler/https=unrelated.desktop;\n"},
                {configHome, "mimeapps.list", "unrelated;c"}},
            "unrelated.desktop"},
        // Associations changed in a folder hold for the entries of that folder and later ones only.
        {"a removal after the entry's folder", std::nullopt,
            {{dataHome, "user.desktop", "[Desktop Entry]\nMimeType=x-scheme-handler/https;\n"},
                {dataDir, "mimeapps.list", "[Removed Associations]\nx-scheme-handler/https=user.desktop;\n"},
                {configHome, "mimeapps.list", "user"}},
            "user.desktop"},
        {"an addition after the entry's folder", std::nullopt,
            {{dataHome, "plain.desktop", "[Desktop Entry]\nExec=plain\n"},
                {dataDir, "mimeapps.list", "[Added Associations]\nx-scheme-handler/https=plain.desktop;\n"},
                {configHome, "mimeapps.list", "plain;a"}},
            "a.desktop"},
        {"an entry in a subfolder", std::nullopt,
            {{dataDir, "vendor/browser.desktop", "[Desktop Entry]\nMimeType=x-scheme-handler/HTTPS\n"},
                {configHome, "mimeapps.list", "vendor-browser"}},
            "vendor-browser.desktop"},
        {"a hidden entry hides the system's", std::nullopt,
            {{dataHome, "a.desktop", "[Desktop Entry]\nHidden=true\n"}, {configHome, "mimeapps.list", "a;b"}},
            "b.desktop"},
        {"no list", std::nullopt, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        test::ThrowawayMachine box;
        box.setEnv("XDG_CURRENT_DESKTOP", c.desktops);
        // Lists in the data folders live inside their applications subfolder, which is why the
        // last two entries append "applications".
        const fs::path folders[] = {
            box.configHome(), box.root() / "etc/xdg", box.dataHome() / "applications", box.dataDir() / "applications"};
        const std::string type = "x-scheme-handler/https";
        // a, b and c are installed in the system folder and claim https, so any of them can be the
        // default unless a case hides or disassociates it.
        for (const char* id : {"a", "b", "c"})
            writeFile(folders[dataDir] / (std::string(id) + ".desktop"),
                "[Desktop Entry]\nExec=" + std::string(id) + " %u\nMimeType=text/html;" + type + ";\n");
        // An entry marked Hidden counts as not installed, though it claims the type.
        writeFile(folders[dataDir] / "hidden.desktop", "[Desktop Entry]\nHidden=true\nMimeType=" + type + "\n");
        // TryExec names a program that does not exist, so this entry counts as not installed.
        writeFile(folders[dataDir] / "missing-tryexec.desktop",
            "[Desktop Entry]\nTryExec=/no/such/program\nMimeType=" + type + "\n");
        // Claims only text/plain: it can be the default for https only through an added
        // association.
        writeFile(folders[dataDir] / "unrelated.desktop", "[Desktop Entry]\nMimeType=text/plain;\n");
        for (const auto& [folder, name, text] : c.files) {
            std::string content = text;
            // A list text not starting with "[" is shorthand for default names, expanded here into
            // a Default Applications line.
            if (name.ends_with("mimeapps.list") && !text.starts_with('[')) {
                // Names of defaults, "a;b" standing for "a.desktop;b.desktop;".
                content = "[Default Applications]\n" + type + "=";
                // "a;b" gives start 0, end 1, "a.desktop;", then start 2, end 3 (clamped from
                // npos), "b.desktop;", then start 4 stops the loop; `<=` keeps the last piece.
                for (std::size_t start = 0; start <= text.size();) {
                    const auto end = std::min(text.find(';', start), text.size());
                    content += text.substr(start, end - start) + ".desktop;";
                    start = end + 1;
                }
                content += "\n";
            }
            writeFile(folders[folder] / name, content);
        }
        // Asked with "HTTPS" to check the type is matched without regard to case.
        EXPECT_EQ(LinuxLaunchServices::defaultDesktopID("HTTPS"), c.expected) << c.what;
    }
}

// Setting the http or https default records the browser that was the default before, unless the
// default already is a build of this program; other schemes record nothing.
TEST_F(LinuxLaunchServicesTest, RemembersTheDefaultBrowserFromBeforeTakingOver)
{
    const auto quarn
        = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http", "https"}});
    const auto debug
        = machine.makeApp({.name = "Quarn Debug", .identifier = "app.quarn.Quarn.debug", .schemes = {"http", "https"}});
    writeFile(systemApplications() / "firefox-esr.desktop", firefoxEsrEntry);
    writeFile(systemApplications() / "chromium.desktop", chromiumEntry);
    // No record exists yet, so there is nothing to report.
    EXPECT_EQ(LinuxLaunchServices::previousDefaultBrowser(), std::nullopt);

    // The desktop's own list wins over the plain one, as the desktop reads them.
    machine.setEnv("XDG_CURRENT_DESKTOP", "GNOME");
    // On GNOME, gnome-mimeapps.list outranks mimeapps.list, so chromium is the browser being
    // replaced here, not the one the plain list names.
    writeFile(machine.configHome() / "gnome-mimeapps.list",
        "[Default Applications]\nx-scheme-handler/https=chromium.desktop\n");
    writeFile(mimeApps(), "[Default Applications]\nx-scheme-handler/https=firefox-esr.desktop\n");
    ASSERT_TRUE(services.setDefaultApplication(quarn.string(), "http"));
    ASSERT_TRUE(services.setDefaultApplication(quarn.string(), "https"));
    EXPECT_EQ(LinuxLaunchServices::previousDefaultBrowser(), "chromium.desktop");

    // Once this program is the default, claiming again (by this build or
    // another) keeps the record.
    fs::remove(machine.configHome() / "gnome-mimeapps.list");
    ASSERT_EQ(LinuxLaunchServices::defaultDesktopID("https"), "app.quarn.Quarn.desktop");
    // The debug build taking over from the release build must not record the release build as the
    // browser from before.
    ASSERT_TRUE(services.setDefaultApplication(debug.string(), "https"));
    ASSERT_EQ(LinuxLaunchServices::defaultDesktopID("https"), "app.quarn.Quarn.debug.desktop");
    ASSERT_TRUE(services.setDefaultApplication(quarn.string(), "https"));
    EXPECT_EQ(LinuxLaunchServices::previousDefaultBrowser(), "chromium.desktop");
    // Nothing along this path ran the settings tool.
    EXPECT_EQ(askedOfSettingsTool(), "");

    // Another browser made the default since is the one remembered next; other schemes record nothing.
    writeFile(mimeApps(), "[Default Applications]\nx-scheme-handler/https=firefox-esr.desktop\n");
    // A mailto default leaves the browser record as it was.
    ASSERT_TRUE(services.setDefaultApplication(quarn.string(), "mailto"));
    EXPECT_EQ(LinuxLaunchServices::previousDefaultBrowser(), "chromium.desktop");
    ASSERT_TRUE(services.setDefaultApplication(quarn.string(), "HTTP"));
    // "HTTP" counts as http, so the browser made the default since then is recorded.
    EXPECT_EQ(LinuxLaunchServices::previousDefaultBrowser(), "firefox-esr.desktop");
    // The record holds a desktop id and a newline.
    EXPECT_EQ(contentOf(LinuxLaunchServices::previousDefaultPath()), "firefox-esr.desktop\n");
    EXPECT_EQ(LinuxLaunchServices::previousDefaultPath(), machine.configHome() / "quarn" / "previous-default-browser");
}

// The entry and the list keep modes the desktop can read, and the list keeps the 0640 it had,
// while the record file is 0600 in a 0700 folder.
TEST_F(LinuxLaunchServicesTest, TheDesktopsFilesStayReadableAndTheRecordIsPrivate)
{
    const test::UsualFileModeMask mask;
    const auto quarn
        = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http", "https"}});
    writeFile(systemApplications() / "chromium.desktop", chromiumEntry);
    writeFile(mimeApps(), "[Default Applications]\nx-scheme-handler/https=chromium.desktop\n");
    // A mode the user chose, which rewriting the list must keep.
    fs::permissions(mimeApps(), fs::perms(0640), fs::perm_options::replace);
    ASSERT_TRUE(services.setDefaultApplication(quarn.string(), "https"));

    // The desktop reads its entries and its list as it always did.
    EXPECT_EQ(test::modeOf(machine.dataHome() / "applications/app.quarn.Quarn.desktop"), fs::perms(0644));
    EXPECT_EQ(test::modeOf(mimeApps()), fs::perms(0640));
    // The record is the program's own.
    EXPECT_EQ(test::modeOf(LinuxLaunchServices::previousDefaultPath()), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(test::modeOf(LinuxLaunchServices::previousDefaultPath().parent_path()), fs::perms::owner_all);
}

// Whatever the umask: the desktop runs the entry's Exec for every web link,
// so no other user may write to it, nor to the folder made for it. An entry
// an earlier run made open to their writes is closed to them.
TEST_F(LinuxLaunchServicesTest, NoOtherUserMayWriteTheEntryWhateverTheUmask)
{
    // The mask argument here is 0, and the modes are still expected to deny writes to everyone but
    // the owner.
    const test::UsualFileModeMask open(0);
    const auto quarn
        = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http", "https"}});
    const auto entry = LinuxLaunchServices::desktopEntryPath("app.quarn.Quarn");
    // The applications folder is removed so registration must create it, giving a folder mode to
    // check.
    fs::remove_all(entry.parent_path());
    ASSERT_TRUE(services.registerBundle(quarn.string()));
    EXPECT_EQ(test::modeOf(entry), fs::perms(0644));
    EXPECT_EQ(test::modeOf(entry.parent_path()), fs::perms(0755));
    ASSERT_TRUE(services.setDefaultApplication(quarn.string(), "https"));
    EXPECT_EQ(test::modeOf(mimeApps()), fs::perms(0644));

    // An entry left open to everyone's writes; registering again narrows it to 0644, though its
    // content is unchanged.
    fs::permissions(entry, fs::perms(0666), fs::perm_options::replace);
    ASSERT_TRUE(services.registerBundle(quarn.string()));
    EXPECT_EQ(test::modeOf(entry), fs::perms(0644));
}

// A named pipe, a device, a socket or a folder in the place of the record
// of the browser from before is left alone, and the log says so.
TEST_F(LinuxLaunchServicesTest, ARecordThatIsNoFileIsLeftAloneAndSaidSo)
{
    const auto quarn
        = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http", "https"}});
    writeFile(systemApplications() / "chromium.desktop", chromiumEntry);
    // Written as ~/.config/quarn/previous-default-browser in the log line below.
    const auto record = LinuxLaunchServices::previousDefaultPath();
    const struct {
        const char* what;
        std::function<void()> make;
        fs::file_type type;
        const char* said;
    } cases[] = {
        {"a named pipe", [&] { ASSERT_EQ(mkfifo(record.c_str(), 0600), 0); }, fs::file_type::fifo,
            "a named pipe, not a regular file"},
        {"a folder", [&] { fs::create_directory(record); }, fs::file_type::directory, "a folder, not a regular file"},
        {"a socket", [&] { ASSERT_TRUE(test::makeSocketFile(record)); }, fs::file_type::socket,
            "a socket, not a regular file"},
        // A device of its own, in the test's folder (only root may make one).
        {"a device",
            [&] {
                // Making a character device usually needs root; without it a symbolic link to
                // /dev/null takes its place.
                if (mknod(record.c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                    fs::create_symlink("/dev/null", record);
            },
            fs::file_type::unknown, "a device, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(record);
        fs::create_directories(record.parent_path());
        c.make();
        // symlink_status does not follow links, so the link fallback is seen as a link, not as the
        // device it points to.
        const auto type = fs::symlink_status(record).type();
        test::RecordingLog log;
        // A services object with an empty bus connection and a recording log, so the log lines can
        // be compared exactly.
        LinuxLaunchServices logged(QDBusConnection(QString()), &log);
        ASSERT_TRUE(logged.registerBundle(quarn.string()));
        // The record must be of the same type after registration as before it, whatever it was.
        EXPECT_EQ(fs::symlink_status(record).type(), type);
        if (c.type != fs::file_type::unknown) {
            EXPECT_EQ(type, c.type);
        }
        EXPECT_EQ(LinuxLaunchServices::previousDefaultBrowser(), std::nullopt);
        // The same line is expected for the link fallback as for a real device.
        const std::vector<test::RecordingLog::Line> said{{LogLevel::error, "files",
            "Left ~/.config/quarn/previous-default-browser alone: it is " + std::string(c.said)}};
        EXPECT_EQ(log.lines(), said);
    }
}

// A fresh home: the desktop sends web links to Chromium by its own order of
// preference (no list names a default), and its settings tool answers with
// this program as soon as this program's entry is installed.
TEST_F(LinuxLaunchServicesTest, RemembersTheDesktopsBrowserThoughItsOwnEntryWouldAnswer)
{
    // With no list naming a default, the record comes from the desktop's own order, which picks
    // chromium by name; the fake settings tool would name this program once its entry exists.
    const auto quarn
        = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http", "https"}});
    writeFile(systemApplications() / "firefox-esr.desktop", firefoxEsrEntry);
    writeFile(systemApplications() / "chromium.desktop", chromiumEntry);
    // The fake tool's answer depends on whether this program's entry exists, so asking it at the
    // wrong moment would record this program as the browser from before.
    fakeSettingsTool("if [ -e " + test::shellQuoted(LinuxLaunchServices::desktopEntryPath("app.quarn.Quarn").string())
        + " ]; then echo app.quarn.Quarn.desktop; else echo chromium.desktop; fi\n");

    // At start, registering the program's entry.
    ASSERT_TRUE(services.registerBundle(quarn.string()));
    EXPECT_EQ(LinuxLaunchServices::previousDefaultBrowser(), "chromium.desktop");

    // Without the record, setting the default must work out chromium again.
    fs::remove(LinuxLaunchServices::previousDefaultPath());
    ASSERT_TRUE(services.setDefaultApplication(quarn.string(), "http"));
    ASSERT_TRUE(services.setDefaultApplication(quarn.string(), "https"));
    EXPECT_EQ(LinuxLaunchServices::previousDefaultBrowser(), "chromium.desktop");
    ASSERT_EQ(LinuxLaunchServices::defaultDesktopID("https"), "app.quarn.Quarn.desktop");
    // Nothing on the way waits for the desktop's settings tool.
    EXPECT_EQ(askedOfSettingsTool(), "");

    // Started again as the default: the record stays.
    ASSERT_TRUE(services.registerBundle(quarn.string()));
    EXPECT_EQ(LinuxLaunchServices::previousDefaultBrowser(), "chromium.desktop");

    // A record that is not a desktop id is none.
    writeFile(LinuxLaunchServices::previousDefaultPath(), "firefox esr\n");
    EXPECT_EQ(LinuxLaunchServices::previousDefaultBrowser(), std::nullopt);
}

// With no list naming a default, the browser from before comes from the desktop's own order,
// starting with the distribution's defaults.list and the menu's or system's index. After those
// come the highest InitialPreference, then entry names, and last the distribution's x-www-browser
// link; builds of this program and hidden entries never count.
TEST_F(LinuxLaunchServicesTest, TheDesktopsOwnOrderNamesTheBrowserNoListNames)
{
    enum Folder { configHome, dataHome, dataDir, scratch };
    const struct {
        const char* what;
        bool browsers; // the entries of Chromium and Firefox ESR are installed
        std::vector<std::tuple<Folder, std::string, std::string>> files;
        std::optional<std::string> menuPrefix; // $XDG_MENU_PREFIX
        std::optional<std::string> expected;
    } cases[] = {
        {"the first of the entries alike, by name", true, {}, std::nullopt, "chromium.desktop"},
        {"the system's index", true,
            {{dataDir, "mimeinfo.cache",
                "[MIME Cache]\nx-scheme-handler/https=gone.desktop;firefox-esr.desktop;chromium.desktop;\n"}},
            std::nullopt, "firefox-esr.desktop"},
        {"the system's defaults before its index", true,
            {{dataDir, "mimeinfo.cache", "[MIME Cache]\nx-scheme-handler/https=firefox-esr.desktop;\n"},
                {dataDir, "defaults.list", "[Default Applications]\nx-scheme-handler/https=chromium.desktop\n"}},
            std::nullopt, "chromium.desktop"},
        {"the menu's own index first", true,
            {{dataDir, "mimeinfo.cache", "[MIME Cache]\nx-scheme-handler/https=chromium.desktop;\n"},
                {dataDir, "gnome-mimeinfo.cache", "[MIME Cache]\nx-scheme-handler/https=firefox-esr.desktop;\n"}},
            "gnome-", "firefox-esr.desktop"},
        {"the home's index naming this program first", true,
            {{dataHome, "mimeinfo.cache",
                 "[MIME Cache]\nx-scheme-handler/https=app.quarn.Quarn.desktop;app.quarn.Quarn.debug.desktop;"
                 "firefox-esr.desktop;\n"},
                {dataHome, "app.quarn.Quarn.debug.desktop",
                    "[Desktop Entry]\nExec=quarn %u\nMimeType=x-scheme-handler/https;\n"}},
            std::nullopt, "firefox-esr.desktop"},
        {"a list naming this program first", true,
            {{configHome, "mimeapps.list",
                "[Default Applications]\nx-scheme-handler/https=app.quarn.Quarn.desktop;firefox-esr.desktop;\n"}},
            std::nullopt, "firefox-esr.desktop"},
        {"the highest initial preference", true,
            {{dataDir, "vendor/zeta.desktop",
                "[Desktop Entry]\nExec=zeta %u\nInitialPreference=5\nMimeType=x-scheme-handler/https;\n"}},
            std::nullopt, "vendor-zeta.desktop"},
        {"a hidden entry hides the system's", true, {{dataHome, "chromium.desktop", "[Desktop Entry]\nHidden=true\n"}},
            std::nullopt, "firefox-esr.desktop"},
        {"the distribution's chosen browser where no entry takes web links", false,
            {{dataDir, "text-browser.desktop", "[Desktop Entry]\nExec=text-browser %u\nMimeType=text/html;\n"},
                {scratch, "browsers/text-browser", ""}},
            std::nullopt, "text-browser.desktop"},
        {"nothing takes web links", false, {{dataDir, "editor.desktop", "[Desktop Entry]\nExec=vi %f\n"}}, std::nullopt,
            std::nullopt},
    };
    for (const auto& c : cases) {
        test::ThrowawayMachine box;
        // XDG_MENU_PREFIX chooses a prefixed index such as gnome-mimeinfo.cache ahead of the plain
        // one.
        box.setEnv("XDG_MENU_PREFIX", c.menuPrefix);
        // The programs of this box only: the machine's own x-www-browser stays out.
        const fs::path bin = box.scratch() / "bin";
        // PATH holds only the box's own programs, so the machine's real x-www-browser cannot
        // answer.
        box.setEnv("PATH", bin.string());
        const auto quarn
            = box.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http", "https"}});
        if (c.browsers) {
            writeFile(box.dataDir() / "applications/firefox-esr.desktop", firefoxEsrEntry);
            writeFile(box.dataDir() / "applications/chromium.desktop", chromiumEntry);
        }
        const fs::path folders[]
            = {box.configHome(), box.dataHome() / "applications", box.dataDir() / "applications", box.scratch()};
        for (const auto& [folder, name, text] : c.files) {
            if (folder == scratch) {
                // A program, reached through Debian's alternative link.
                const auto program = box.writeExecutable(folders[folder] / name, "#!/bin/sh\n");
                fs::create_directories(bin);
                fs::create_symlink(program, bin / "text-browser");
                fs::create_symlink(bin / "text-browser", bin / "x-www-browser");
                continue;
            }
            writeFile(folders[folder] / name, text);
        }
        // A fresh services object registers, which records the browser from before for this box.
        ASSERT_TRUE(LinuxLaunchServices().registerBundle(quarn.string())) << c.what;
        EXPECT_EQ(LinuxLaunchServices::previousDefaultBrowser(), c.expected) << c.what;
    }
}

// On Xfce, setting the default also writes Xfce's web browser choice and a helper for this
// program, and this program counts as the default only while that choice and helper are in place.
// On other desktops Xfce's files are neither written nor read.
TEST_F(LinuxLaunchServicesTest, OnXfceTheDefaultIsXfcesPreferredBrowserToo)
{
    const auto quarn
        = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http", "https"}});
    const fs::path userChoice = machine.configHome() / "xfce4/helpers.rc";
    const fs::path helper = machine.dataHome() / "xfce4/helpers/app.quarn.Quarn.desktop";
    const auto makeDefault = [&] {
        return services.setDefaultApplication(quarn.string(), "http")
            && services.setDefaultApplication(quarn.string(), "https");
    };
    // Elsewhere Xfce's files are none of this program's business.
    machine.setEnv("XDG_CURRENT_DESKTOP", "GNOME");
    ASSERT_TRUE(makeDefault());
    // Neither Xfce folder is created on GNOME.
    EXPECT_FALSE(fs::exists(machine.configHome() / "xfce4"));
    EXPECT_FALSE(fs::exists(machine.dataHome() / "xfce4"));

    // On Xfce the lists alone leave most links with Debian's choice.
    machine.setEnv("XDG_CURRENT_DESKTOP", "XFCE");
    writeFile(
        machine.root() / "etc/xdg/xfce4/helpers.rc", "WebBrowser=debian-sensible-browser\nMailReader=thunderbird\n");
    // The user's choice has other keys and a later section that also sets WebBrowser; only the
    // top-level WebBrowser is expected to change.
    writeFile(userChoice, "TerminalEmulator=xfce4-terminal\nWebBrowser=firefox\n [Later]\nWebBrowser=kept\n");
    // Xfce's user choice names another helper, so even an eligible list answer would not make this
    // program the default.
    EXPECT_EQ(services.defaultApplication("https"), std::nullopt);

    ASSERT_TRUE(makeDefault());
    EXPECT_EQ(contentOf(userChoice),
        "TerminalEmulator=xfce4-terminal\nWebBrowser=app.quarn.Quarn\n [Later]\nWebBrowser=kept\n");
    const auto keys = DesktopEntry::read(helper);
    ASSERT_TRUE(keys);
    // Commands name the program in single quotes; the parameter form adds the link in double
    // quotes.
    const std::string program = "'" + (quarn / "Contents/MacOS/Quarn").string() + "'";
    EXPECT_EQ(keys->at("Type"), "X-XFCE-Helper");
    EXPECT_EQ(keys->at("X-XFCE-Category"), "WebBrowser");
    EXPECT_EQ(keys->at("X-XFCE-Commands"), program + ";");
    EXPECT_EQ(keys->at("X-XFCE-CommandsWithParameter"), program + " \"%s\";");
    EXPECT_EQ(keys->at("Name"), "Quarn");
    ASSERT_TRUE(services.defaultApplication("https"));
    EXPECT_EQ(services.defaultApplication("https")->identifier, "app.quarn.Quarn");
    EXPECT_EQ(services.defaultApplication("http")->identifier, "app.quarn.Quarn");

    // Xfce's choice changed back, or left to the system's: not the default.
    const struct {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"another helper chosen", [&] { writeFile(userChoice, "WebBrowser=firefox\n"); }},
        {"the user's choice gone", [&] { fs::remove(userChoice); }},
        {"the helper gone", [&] { fs::remove(helper); }},
        {"a helper of the same name that is not this program's",
            [&] { writeFile(helper, "[Desktop Entry]\nType=X-XFCE-Helper\nX-XFCE-Commands=firefox;\n"); }},
    };
    for (const auto& c : changes) {
        // Each case first makes this program the default again, so only the change decides the
        // outcome.
        ASSERT_TRUE(makeDefault()) << c.what;
        ASSERT_TRUE(services.defaultApplication("https")) << c.what;
        c.change();
        EXPECT_EQ(services.defaultApplication("https"), std::nullopt) << c.what;
        EXPECT_EQ(services.defaultApplication("http"), std::nullopt) << c.what;
    }
}

// On Xfce the browser from before is the application that Xfce's chosen helper ends up running.
// The choice resolves through the helper's binaries, through sensible-browser to $BROWSER or
// x-www-browser, or falls back to the lists when the helper is this program's own or missing.
TEST_F(LinuxLaunchServicesTest, OnXfceTheBrowserFromBeforeIsTheOneXfcesHelperStarts)
{
    const struct {
        const char* what;
        const char* desktop;
        std::optional<std::string> userChoice; // WebBrowser of the user's helpers.rc
        bool browserVariable; // $BROWSER names Chromium's program
        // Chromium's index rank makes it the lists' choice, so any other expected id must have
        // come from Xfce's helper.
        std::string expected;
    } cases[] = {
        {"Debian's sensible-browser, handing links to x-www-browser", "XFCE", std::nullopt, false,
            "firefox-esr.desktop"},
        {"Debian's sensible-browser, handing links to $BROWSER", "XFCE", std::nullopt, true, "chromium.desktop"},
        {"a helper named as an application", "XFCE", "chromium", false, "chromium.desktop"},
        {"a helper whose program an application runs", "XFCE", "firefox", false, "firefox-esr.desktop"},
        {"this program's own helper: the lists' choice", "XFCE", "app.quarn.Quarn", false, "chromium.desktop"},
        {"a helper that is not there: the lists' choice", "XFCE", "gone", false, "chromium.desktop"},
        {"not on Xfce", "GNOME", std::nullopt, false, "chromium.desktop"},
    };
    for (const auto& c : cases) {
        test::ThrowawayMachine box;
        box.setEnv("XDG_CURRENT_DESKTOP", c.desktop);
        const fs::path bin = box.scratch() / "bin";
        box.setEnv("PATH", bin.string());
        const auto quarn
            = box.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http", "https"}});
        // The browsers' programs, and Debian's links to them.
        const auto firefox = box.writeExecutable(box.scratch() / "lib/firefox-esr", "#!/bin/sh\n");
        const auto chromium = box.writeExecutable(box.scratch() / "lib/chromium", "#!/bin/sh\n");
        box.writeExecutable(bin / "sensible-browser", "#!/bin/sh\n");
        fs::create_symlink(firefox, bin / "firefox");
        fs::create_symlink(bin / "firefox", bin / "x-www-browser");
        // $BROWSER names Chromium's program only in the case that tests it; otherwise it is unset.
        box.setEnv("BROWSER", c.browserVariable ? std::optional(chromium.string()) : std::nullopt);
        const fs::path applications = box.dataDir() / "applications";
        // Both entries run programs by absolute path, so the helper's binary is matched to an
        // entry through the program it runs.
        writeFile(applications / "firefox-esr.desktop",
            "[Desktop Entry]\nType=Application\nExec=" + firefox.string() + " %u\nMimeType=x-scheme-handler/https;\n");
        writeFile(applications / "chromium.desktop",
            "[Desktop Entry]\nType=Application\nExec=" + chromium.string() + " %U\nMimeType=x-scheme-handler/https;\n");
        writeFile(applications / "mimeinfo.cache",
            "[MIME Cache]\nx-scheme-handler/https=chromium.desktop;firefox-esr.desktop;\n");
        // Xfce's helpers, as Debian ships them.
        const fs::path helpers = box.dataDir() / "xfce4/helpers";
        writeFile(helpers / "debian-sensible-browser.desktop",
            "[Desktop Entry]\nType=X-XFCE-Helper\nX-XFCE-Binaries=sensible-browser;\nX-XFCE-Category=WebBrowser\n"
            "X-XFCE-Commands=%B;\nX-XFCE-CommandsWithParameter=%B \"%s\";\n");
        writeFile(helpers / "firefox.desktop",
            "[Desktop Entry]\nType=X-XFCE-Helper\nX-XFCE-Binaries=firefox;firefox-gtk2;\n"
            "X-XFCE-Category=WebBrowser\nX-XFCE-Commands=%B;\nX-XFCE-CommandsWithParameter=%B \"%s\";\n");
        writeFile(helpers / "chromium.desktop",
            "[Desktop Entry]\nType=X-XFCE-Helper\nX-XFCE-Binaries=chromium;\nX-XFCE-Category=WebBrowser\n"
            "X-XFCE-Commands=%B;\nX-XFCE-CommandsWithParameter=%B \"%s\";\n");
        // A helper for this program that records its bundle, so a user choice naming it must not
        // count as the browser from before.
        writeFile(helpers / "app.quarn.Quarn.desktop",
            "[Desktop Entry]\nType=X-XFCE-Helper\nX-XFCE-Commands=quarn;\nX-Quarn-Bundle=" + quarn.string() + "\n");
        // The system-wide choice, used when the user's helpers.rc has no WebBrowser.
        writeFile(box.root() / "etc/xdg/xfce4/helpers.rc", "WebBrowser=debian-sensible-browser\n");
        if (c.userChoice)
            writeFile(box.configHome() / "xfce4/helpers.rc", "WebBrowser=" + *c.userChoice + "\n");

        ASSERT_TRUE(LinuxLaunchServices().registerBundle(quarn.string())) << c.what;
        EXPECT_EQ(LinuxLaunchServices::previousDefaultBrowser(), c.expected) << c.what;
    }
}

// Debian's xdg tools and Xfce's own openers, run for real on a display of the
// test's own with Debian's helpers and their choice among them.
TEST(LinuxLaunchServicesOnXfceTest, EveryWayXfceOpensALinkReachesTheDefault)
{
    // Skipped unless every tool used below is installed.
    for (const char* tool : {"xdg-open", "xdg-settings", "exo-open", "xfce4-mime-helper", "gio", "sensible-browser"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed";
    }
    test::coreApplication();
    const test::VirtualDisplay display;
    if (!display.problem().empty())
        GTEST_SKIP() << "No X server for the test: " << display.problem();
    test::ThrowawayMachine machine;
    machine.setEnv("DISPLAY", display.name());
    machine.setEnv("WAYLAND_DISPLAY", std::nullopt);
    machine.setEnv("XDG_CURRENT_DESKTOP", "XFCE");
    // The box's folders come first so its entries and lists outrank the machine's, which stay
    // after them.
    machine.setEnv("XDG_DATA_DIRS", machine.dataDir().string() + ":/usr/share");
    machine.setEnv("XDG_CONFIG_DIRS", (machine.root() / "etc/xdg").string() + ":/etc/xdg");
    // A bus address whose socket does not exist, so the tools reach no session bus.
    machine.setEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (machine.scratch() / "no-bus").string());
    machine.setEnv("NO_AT_BRIDGE", "1");
    // The browser Debian's sensible-browser hands links to, shown in no list.
    const auto browser = machine.writeRecordingProgram(machine.scratch() / "webby");
    machine.setEnv("BROWSER", browser.string());
    machine.installDesktopEntry(
        "webby.desktop", "[Desktop Entry]\nType=Application\nName=Webby\nExec=" + browser.string() + " %u\n");
    const auto quarn
        = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http", "https"}});

    // Runs a command, waits at most the bound for a hang, and returns its trimmed standard output.
    const auto run = [](const std::vector<std::string>& command) {
        QProcess process;
        QStringList arguments;
        for (std::size_t i = 1; i < command.size(); ++i)
            arguments << QString::fromStdString(command[i]);
        process.start(QString::fromStdString(command.front()), arguments);
        process.waitForFinished(test::hangBoundMs);
        return process.readAllStandardOutput().trimmed().toStdString();
    };
    using Receipt = std::pair<std::string, std::vector<std::string>>; // who got what
    const std::pair<std::string, fs::path> receivers[] = {{"Quarn", quarn}, {"Webby", browser}};
    // Clears both receivers' records, runs the command, then polls until one of them records a
    // start, returning who got what.
    const auto received = [&](const std::vector<std::string>& command) {
        for (const auto& receiver : receivers)
            fs::remove(test::ThrowawayMachine::recordPath(receiver.second));
        run(command);
        Receipt receipt;
        test::processEventsUntil([&] {
            for (const auto& [name, receiver] : receivers) {
                if (const auto record = test::ThrowawayMachine::record(receiver))
                    receipt = {name, record->arguments};
            }
            return !receipt.first.empty();
        });
        return receipt;
    };
    // The percent-encoded quotes check that every opener passes the link through unchanged.
    const std::string link = "https://example.org/a?q=%22b%22";
    const Receipt toQuarn{"Quarn", {link}}, toWebby{"Webby", {link}};

    // Before: Xfce's own choice, Debian's sensible-browser, and that is
    // the browser from before.
    EXPECT_EQ(run({"xdg-settings", "get", "default-web-browser"}), "debian-sensible-browser.desktop");
    // Before the takeover, opening a link reaches the browser sensible-browser hands links to
    // through $BROWSER.
    EXPECT_EQ(received({"exo-open", link}), toWebby);
    LinuxLaunchServices services;
    ASSERT_TRUE(services.registerBundle(quarn.string()));
    // That browser, found through $BROWSER, is the one recorded from before.
    EXPECT_EQ(LinuxLaunchServices::previousDefaultBrowser(), "webby.desktop");

    ASSERT_TRUE(services.setDefaultApplication(quarn.string(), "http"));
    ASSERT_TRUE(services.setDefaultApplication(quarn.string(), "https"));
    EXPECT_EQ(run({"xdg-settings", "get", "default-web-browser"}), "app.quarn.Quarn.desktop");
    // xdg-settings also confirms the default when asked to check it.
    EXPECT_EQ(run({"xdg-settings", "check", "default-web-browser", "app.quarn.Quarn.desktop"}), "yes");
    const fs::path linkFile = machine.scratch() / "link.desktop";
    // A Link entry, opened by exo-open as a file manager would open it.
    writeFile(linkFile, "[Desktop Entry]\nType=Link\nName=Link\nURL=" + link + "\n");
    const struct {
        const char* what;
        std::vector<std::string> command;
    } openers[] = {
        {"xdg-open", {"xdg-open", link}},
        {"exo-open", {"exo-open", link}},
        {"the menu's web browser", {"exo-open", "--launch", "WebBrowser", link}},
        {"Xfce's helper", {"xfce4-mime-helper", "--launch", "WebBrowser", link}},
        {"a link file of the file manager", {"exo-open", linkFile.string()}},
        {"GIO's callers", {"gio", "open", link}},
    };
    for (const auto& opener : openers)
        EXPECT_EQ(received(opener.command), toQuarn) << opener.what;
    // xdg-open's way on the other desktops it knows that can be tried here.
    for (const char* desktop : {"GNOME", "MATE", "X-Cinnamon", "LXDE", "LXQt", "X-Generic"}) {
        machine.setEnv("XDG_CURRENT_DESKTOP", desktop);
        ASSERT_TRUE(services.setDefaultApplication(quarn.string(), "https"));
        EXPECT_EQ(received({"xdg-open", link}), toQuarn) << desktop;
    }
    // Back on Xfce so xdg-settings below sets Xfce's choice.
    machine.setEnv("XDG_CURRENT_DESKTOP", "XFCE");

    // Another browser chosen the way Xfce's tools choose it.
    run({"xdg-settings", "set", "default-web-browser", "webby.desktop"});
    EXPECT_EQ(services.defaultApplication("https"), std::nullopt);
    EXPECT_EQ(received({"xdg-open", link}), toWebby);
}

} // namespace
} // namespace quarn
