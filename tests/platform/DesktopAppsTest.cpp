#include "platform/linux/xdg/DesktopApps.h"
#include "support/DesktopEntries.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

namespace quarn {
namespace {

class DesktopAppsTest : public ::testing::Test {
protected:
    std::vector<DesktopApp> scan() const
    {
        return DesktopApps::scan(DesktopApps::folders(), DesktopEntry::localeNames());
    }

    test::ThrowawayMachine machine;
    test::DesktopEntries desktop{machine};
};

TEST_F(DesktopAppsTest, ReadsTheEntriesOfRealBrowsers)
{
    const auto chromium = desktop.install("chromium.desktop", machine.dataDir());
    const auto firefoxESR = desktop.install("firefox-esr.desktop", machine.dataDir());
    const auto flatpak = desktop.install("org.mozilla.firefox.desktop", desktop.flatpakExports());
    const fs::path usr = desktop.usr();

    const auto apps = scan();
    ASSERT_EQ(apps.size(), 3u);
    // By the folders' order: Flatpak's exports come first in $XDG_DATA_DIRS.
    EXPECT_EQ(apps[0],
        (DesktopApp{
            .desktopID = "org.mozilla.firefox.desktop",
            .identifier = "org.mozilla.firefox",
            .file = flatpak,
            .name = "Firefox",
            .genericName = "Webbrowser", // GenericName[de]
            .keywords = {"web", "browser", "internet"},
            .schemes = {"http", "https"},
            .command = {{(usr / "bin/flatpak").string(), "run", "--branch=stable", "--arch=x86_64", "--command=firefox",
                            "--file-forwarding", "org.mozilla.firefox", "@@u"},
                {"@@"}, true}, // the Firefox family takes several links, though its entry says %u
            .flatpakID = "org.mozilla.firefox",
            .webBrowser = true, // Categories=Network;WebBrowser;
        }));
    EXPECT_EQ(apps[1],
        (DesktopApp{
            .desktopID = "chromium.desktop",
            .identifier = "org.chromium.Chromium",
            .file = chromium,
            .name = "Chromium-Webbrowser", // Name[de]
            .genericName = "Webbrowser",
            .keywords = {"browser"},
            .schemes = {"http", "https"},
            .icon = usr / "share/icons/hicolor/128x128/apps/chromium.png",
            .command = {{(usr / "bin/chromium").string()}, {}, true}, // %U: several links in one start
            .programs = {usr / "bin/chromium", usr / "lib/chromium/chromium"},
            .webBrowser = true,
        }));
    EXPECT_EQ(apps[2],
        (DesktopApp{
            .desktopID = "firefox-esr.desktop",
            .identifier = "org.mozilla.firefox",
            .file = firefoxESR,
            .name = "Firefox ESR",
            .genericName = "Webbrowser",
            .schemes = {"http", "https"},
            .command = {{(usr / "lib/firefox-esr/firefox-esr").string()}, {}, true},
            .programs = {usr / "lib/firefox-esr/firefox-esr"},
            .webBrowser = true,
        }));

    // Called through the link in /usr/bin, the program is still the one it leads to.
    const auto linked = machine.installDesktopEntry(
        "firefox-esr.desktop", "[Desktop Entry]\nType=Application\nName=Firefox ESR\nExec=firefox-esr %u\n");
    EXPECT_EQ(scan()[0].command.head, std::vector<std::string>{(usr / "bin/firefox-esr").string()});
    EXPECT_EQ(scan()[0].programs, std::vector<fs::path>{usr / "lib/firefox-esr/firefox-esr"});
    EXPECT_EQ(scan()[0].file, linked);
    EXPECT_TRUE(scan()[0].command.several);
}

TEST_F(DesktopAppsTest, OnlyTheFirefoxFamilyTakesSeveralLinksWhereItsEntrySaysOne)
{
    struct Case {
        const char* desktopID;
        const char* exec;
        bool several;
    };
    const Case cases[] = {
        {"firefox.desktop", "firefox-esr %u", true},
        {"firefox-esr.desktop", "firefox-esr %u", true},
        {"firefox-esr.desktop", "firefox-esr", true}, // links go at the end
        {"org.mozilla.firefox.desktop", "firefox-esr %u", true},
        {"other.desktop", "firefox-esr %u", false}, // the program alone tells nothing
        {"other.desktop", "firefox-esr %U", true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.desktopID) + ": " + each.exec);
        const auto file = machine.installDesktopEntry(
            each.desktopID, std::string("[Desktop Entry]\nType=Application\nName=B\nExec=") + each.exec + "\n");
        const auto apps = scan();
        ASSERT_EQ(apps.size(), 1u);
        EXPECT_EQ(apps[0].command.several, each.several);
        fs::remove(file);
    }
}

TEST_F(DesktopAppsTest, TheFirstEntryOfEachDesktopIDCountsUnlessHiddenOrNotInstalled)
{
    const auto entry = [](const std::string& more, const std::string& name = "App") {
        return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=flatpak run %u\n" + more;
    };
    // The user's entries come first and stand for the system's of the same id.
    machine.installDesktopEntry("mine.desktop", entry("", "Mine"));
    machine.installDesktopEntry("mine.desktop", entry("", "System's"), machine.dataDir());
    machine.installDesktopEntry("hidden.desktop", entry("Hidden=true\n"));
    machine.installDesktopEntry("hidden.desktop", entry(""), machine.dataDir());
    // Menus leave these out, but they are apps.
    machine.installDesktopEntry("nodisplay.desktop", entry("NoDisplay=true\n"), machine.dataDir());
    machine.installDesktopEntry("tryexec.desktop", entry("TryExec=flatpak\n"), machine.dataDir());
    machine.installDesktopEntry("kde4/sub.desktop", entry(""), machine.dataDir());
    // Of one id in one folder, the entry at its top comes first.
    machine.installDesktopEntry("kde4-sub.desktop", entry("", "Top"), machine.dataDir());
    // An entry may be a link to one elsewhere; a link to nothing is none.
    const fs::path elsewhere = machine.scratch() / "elsewhere.desktop";
    {
        std::ofstream(elsewhere) << entry("", "Linked");
    }
    fs::create_symlink(elsewhere, machine.dataDir() / "applications/linked.desktop");
    fs::create_symlink(machine.scratch() / "nothing", machine.dataDir() / "applications/dangling.desktop");
    // Not (or no longer) installed, no application, or a registered bundle.
    machine.installDesktopEntry("gone.desktop", entry("TryExec=/opt/gone/app\n"), machine.dataDir());
    machine.installDesktopEntry(
        "noprogram.desktop", "[Desktop Entry]\nType=Application\nName=X\nExec=no-such-program %u\n", machine.dataDir());
    machine.installDesktopEntry(
        "badquote.desktop", "[Desktop Entry]\nType=Application\nName=X\nExec=\"flatpak %u\n", machine.dataDir());
    machine.installDesktopEntry("latin1.desktop", entry("", "Caf\xe9"));
    machine.installDesktopEntry("caf\xe9.desktop", entry(""));
    machine.installDesktopEntry("link.desktop", "[Desktop Entry]\nType=Link\nName=X\nURL=https://example.com/\n");
    machine.installDesktopEntry("bundle.desktop", entry("X-Quarn-Bundle=/Applications/Some.app\n"));
    // The entry's own folder is no entry.
    fs::create_directories(machine.dataDir() / "applications/folder.desktop");

    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& app : scan())
        found.emplace_back(app.desktopID, app.name);
    EXPECT_EQ(found,
        (std::vector<std::pair<std::string, std::string>>{
            {"mine.desktop", "Mine"},
            {"kde4-sub.desktop", "Top"},
            {"linked.desktop", "Linked"},
            {"nodisplay.desktop", "App"},
            {"tryexec.desktop", "App"},
        }));
}

TEST_F(DesktopAppsTest, AnEntryWithANulInAValueItUsesIsLeftOut)
{
    using namespace std::string_literals;
    // The first occurrence of a key counts: each case's line comes before
    // the plain ones.
    const auto entry = [](const std::string& line) {
        return "[Desktop Entry]\n" + line
            + "\nType=Application\nName=App\nExec=flatpak run %u\n"
              "MimeType=x-scheme-handler/https;\nIcon=chromium\n";
    };
    // What follows the NUL would be lost: "flatpak\0x" runs flatpak.
    machine.installDesktopEntry("exec.desktop", entry("Exec=flatpak\0--evil %u"s));
    machine.installDesktopEntry("tryexec.desktop", entry("TryExec=flatpak\0x"s));
    machine.installDesktopEntry("name.desktop", entry("Name=Ap\0p"s));
    machine.installDesktopEntry("german.desktop", entry("Name[de]=Ap\0p"s));
    machine.installDesktopEntry("mime.desktop", entry("MimeType=x-scheme-handler/ht\0tp;"s));
    machine.installDesktopEntry("icon.desktop", entry("Icon=chromium\0x"s));
    // Values the program never reads are no matter.
    machine.installDesktopEntry("comment.desktop", entry("Comment=a\0b"s));
    machine.installDesktopEntry("french.desktop", entry("Name[fr]=Ap\0p"s));

    std::vector<std::string> found;
    for (const auto& app : scan())
        found.push_back(app.desktopID);
    EXPECT_EQ(found, (std::vector<std::string>{"comment.desktop", "french.desktop"}));
}

TEST_F(DesktopAppsTest, EachRealFolderIsReadOnceHoweverLinksLeadBackToIt)
{
    const std::string entry = "[Desktop Entry]\nType=Application\nName=App\nExec=flatpak %u\n";
    const auto applications = machine.installDesktopEntry("top.desktop", entry).parent_path();
    machine.installDesktopEntry("kde/deep/low.desktop", entry);
    fs::create_directory_symlink(".", applications / "a");
    fs::create_directory_symlink(".", applications / "b");
    fs::create_directory_symlink("../..", applications / "kde/deep/up");
    // A folder elsewhere that two links lead to is read as the first of
    // them, in name order, depth first.
    const auto shared = machine.scratch() / "shared";
    fs::create_directories(shared);
    std::ofstream(shared / "shared.desktop") << entry;
    fs::create_directory_symlink(shared, applications / "x");
    fs::create_directory_symlink(shared, applications / "kde/y");

    std::vector<std::string> found;
    for (const auto& app : scan())
        found.push_back(app.desktopID);
    EXPECT_EQ(found, (std::vector<std::string>{"kde-deep-low.desktop", "kde-y-shared.desktop", "top.desktop"}));
}

TEST_F(DesktopAppsTest, WrapperScriptsLeadToTheirProgram)
{
    const fs::path usr = desktop.usr();
    const auto thunderbird = machine.writeRecordingProgram(usr / "lib/thunderbird/thunderbird-bin");
    fs::create_symlink("thunderbird-bin", usr / "lib/thunderbird/thunderbird");
    const struct {
        std::string script;
        std::optional<fs::path> target;
    } cases[] = {
        // Debian's Thunderbird wrapper, in short.
        {"#!/bin/bash\nMOZ_APP_NAME=thunderbird\nMOZ_APP_LAUNCHER=$(command -v \"$0\")\nMOZ_LIBDIR=" + usr.string()
                + "/lib/${MOZ_APP_NAME}\n  output_debug \"call\"\n    exec \"${MOZ_LIBDIR}\"/\"${MOZ_APP_NAME}\" "
                  "\"${TB_ARGS[@]}\"\n",
            thunderbird},
        {"#!/bin/sh\nexport DIR='" + usr.string() + "/lib/thunderbird'\nexec $DIR/thunderbird-bin \"$@\"\n",
            thunderbird},
        // Variables it cannot know, programs that are not there, no script.
        {"#!/bin/sh\nexec $HOME/app \"$@\"\n", std::nullopt},
        {"#!/bin/sh\nDIR=$(dirname \"$0\")\nexec $DIR/thunderbird-bin\n", std::nullopt},
        {"#!/bin/sh\nexec /opt/missing/app\n", std::nullopt},
        {"#!/bin/sh\n" + usr.string() + "/lib/thunderbird/thunderbird-bin\n", std::nullopt},
        {"exec /bin/true\n", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto script = machine.writeExecutable(machine.scratch() / "wrapper", c.script);
        EXPECT_EQ(DesktopApps::wrapperTarget(script), c.target) << c.script;
    }

    // The program env starts is the app's; shells and launchers run any app,
    // so a process of theirs tells nothing.
    machine.installDesktopEntry(
        "env.desktop", "[Desktop Entry]\nType=Application\nName=Env\nExec=env MOZ_X=1 firefox-esr %u\n");
    machine.installDesktopEntry("shell.desktop", "[Desktop Entry]\nType=Application\nName=Sh\nExec=sh -c true\n");
    const auto apps = scan();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0].programs, std::vector<fs::path>{usr / "lib/firefox-esr/firefox-esr"});
    EXPECT_TRUE(apps[1].programs.empty());
}

TEST_F(DesktopAppsTest, ThousandsOfEntriesAreEachReadOnceInTheirOrder)
{
    // Enough entries to be read a block at a time by several threads, whose
    // programs are each found anew: wrapper scripts of a few programs.
    const fs::path bin = machine.scratch() / "bin";
    std::vector<std::vector<fs::path>> programs;
    for (int k = 0; k < 40; ++k) {
        const auto real = machine.writeExecutable(machine.scratch() / "lib" / ("real" + std::to_string(k)),
            "\x7f"
            "ELF");
        const auto wrapper = machine.writeExecutable(
            bin / ("prog" + std::to_string(k)), "#!/bin/sh\nexec " + real.string() + " \"$@\"\n");
        programs.push_back({fs::canonical(wrapper), fs::canonical(real)});
    }
    const auto entry = [&](int i, const std::string& name, const std::string& more = {}) {
        return "[Desktop Entry]\nType=Application\nName=" + name
            + "\nExec=" + (bin / ("prog" + std::to_string(i % 40))).string() + " %u\n" + more;
    };
    constexpr int count = 2600;
    std::vector<std::pair<std::string, std::string>> expected;
    std::vector<std::pair<std::string, std::string>> system;
    for (int i = 0; i < count; ++i) {
        char id[32];
        std::snprintf(id, sizeof id, "app%04d.desktop", i);
        const std::string name = "App " + std::to_string(i);
        // The user's own entry of an id stands for the system's.
        if (i % 10 == 0) {
            machine.installDesktopEntry(id, entry(i, "Mine " + std::to_string(i)));
            expected.emplace_back(id, "Mine " + std::to_string(i));
        }
        machine.installDesktopEntry(id, entry(i, name, i % 13 == 1 ? "Hidden=true\n" : ""), machine.dataDir());
        if (i % 10 != 0 && i % 13 != 1)
            system.emplace_back(id, name);
    }
    expected.insert(expected.end(), system.begin(), system.end());

    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& app : scan()) {
        found.emplace_back(app.desktopID, app.name);
        const int i = std::stoi(app.desktopID.substr(3, 4));
        EXPECT_EQ(app.programs, programs[std::size_t(i % 40)]) << app.desktopID;
    }
    EXPECT_EQ(found, expected);

    // Told to stop, it hands on no more.
    std::vector<std::string> first;
    DesktopApps::scan(DesktopApps::folders(), DesktopEntry::localeNames(), {}, [&](DesktopApp&& app) {
        first.push_back(app.desktopID);
        return first.size() < 1500;
    });
    ASSERT_EQ(first.size(), 1500u);
    EXPECT_EQ(first.back(), expected[1499].first);
}

} // namespace
} // namespace quarn
