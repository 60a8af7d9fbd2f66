#include "platform/linux/xdg/LinuxLoginItem.h"
#include "platform/linux/xdg/DesktopEntry.h"
#include "support/DiskFiles.h"
#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace quarn {
namespace {

using test::readFile;

class LinuxLoginItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every character the Exec rules treat specially, and blanks.
        bundleLocation = machine.makeApp({.name = "My \"Quarn\" $HOME `x` 100% back\\slash",
            .identifier = "app.quarn.Quarn",
            .executable = "Quarn"});
        bundle = MainBundle{.identifier = "app.quarn.Quarn", .location = bundleLocation.string()};
    }

    fs::path entry() const { return machine.configHome() / "autostart" / "app.quarn.Quarn.desktop"; }
    void writeEntry(const std::string& text) const
    {
        fs::create_directories(entry().parent_path());
        std::ofstream(entry(), std::ios::binary) << text;
    }
    // The Exec line of ours: the executable, and the argument that tells it
    // the start is the login's.
    std::string ourExec() const { return olderExec(" --at-login"); }
    // As versions before that argument wrote it, followed by `arguments`.
    std::string olderExec(const std::string& arguments = "") const
    {
        return "Exec="
            + DesktopEntry::escapeValue(
                DesktopEntry::quoteArgument((bundleLocation / "Contents" / "MacOS" / "Quarn").string()))
            + arguments + "\n";
    }

    test::ThrowawayMachine machine;
    fs::path bundleLocation;
    MainBundle bundle;
};

TEST_F(LinuxLoginItemTest, EnablingWritesAnAutostartEntryThatRunsTheBundle)
{
    const test::UsualFileModeMask mask;
    LinuxLoginItem item(bundle);
    EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(item.setEnabled(true), std::nullopt);
    EXPECT_TRUE(item.isEnabled());

    // The Exec line as a desktop must read it: the path in double quotes with
    // " ` $ \ escaped by a backslash and % doubled, then every backslash
    // doubled again as the value's own escape.
    const std::string executable = (bundleLocation / "Contents/MacOS/Quarn").string();
    std::string quoted;
    for (const char c : executable) {
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        if (c == '\\')
            quoted += "\\\\\\";
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    const std::string text = readFile(entry());
    EXPECT_TRUE(text.starts_with("[Desktop Entry]\n")) << text;
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos) << text;
    // Started at login, the program shows nothing.
    EXPECT_NE(text.find("\nExec=\"" + quoted + "\" --at-login\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nName="), std::string::npos) << text;
    EXPECT_EQ(text.find("Hidden"), std::string::npos) << text;
    EXPECT_EQ(test::modeOf(entry()), fs::perms(0644)); // the desktop's file, as its others

    // Enabling again leaves one entry; disabling removes it, twice is fine.
    EXPECT_EQ(item.setEnabled(true), std::nullopt);
    EXPECT_EQ(std::distance(fs::directory_iterator(entry().parent_path()), fs::directory_iterator()), 1);
    EXPECT_EQ(item.setEnabled(false), std::nullopt);
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(item.setEnabled(false), std::nullopt);
}

TEST_F(LinuxLoginItemTest, WithoutXdgConfigHomeTheEntryGoesToTheHomeConfigFolder)
{
    machine.setEnv("XDG_CONFIG_HOME", std::nullopt);
    machine.setEnv("HOME", machine.scratch().string());
    LinuxLoginItem item(bundle);
    EXPECT_EQ(item.setEnabled(true), std::nullopt);
    EXPECT_TRUE(fs::exists(machine.scratch() / ".config/autostart/app.quarn.Quarn.desktop"));
    EXPECT_TRUE(item.isEnabled());
}

TEST_F(LinuxLoginItemTest, EntriesSwitchedOffOrOfAnotherCopyReadAsDisabled)
{
    const std::string head = "[Desktop Entry]\nType=Application\nName=Quarn\n";
    const struct {
        const char* what;
        std::string text;
        bool enabled;
    } cases[] = {
        {"ours", head + ourExec(), true},
        {"ours, enabled spelt out", head + ourExec() + "Hidden=false\nX-GNOME-Autostart-enabled=true\n", true},
        {"hidden by the user", head + ourExec() + "Hidden=true\n", false},
        {"switched off in the desktop's settings", head + ourExec() + "X-GNOME-Autostart-enabled=false\n", false},
        {"another copy", head + "Exec=\"/opt/Old/Quarn.app/Contents/MacOS/Quarn\"\n", false},
        {"our program with other arguments", head + olderExec(" --x"), false},
        {"no Exec", head, false},
        {"Exec in another group", "[Other]\n" + ourExec(), false},
    };
    LinuxLoginItem item(bundle);
    for (const auto& c : cases) {
        writeEntry(c.text);
        EXPECT_EQ(item.isEnabled(), c.enabled) << c.what;
    }

    // Enabling takes the entry over whatever it held.
    writeEntry(head + "Exec=\"/opt/Old/Quarn.app/Contents/MacOS/Quarn\"\nHidden=true\n");
    EXPECT_EQ(item.setEnabled(true), std::nullopt);
    EXPECT_TRUE(item.isEnabled());
    // Disabling removes an entry of another copy too: the user asked for
    // the program not to start.
    writeEntry(head + "Exec=\"/opt/Old/Quarn.app/Contents/MacOS/Quarn\"\n");
    EXPECT_EQ(item.setEnabled(false), std::nullopt);
    EXPECT_FALSE(fs::exists(entry()));
}

// An entry an earlier version wrote starts the program without the
// argument, which would show its settings window at every login: it counts
// as on, and is written again as this version writes it.
TEST_F(LinuxLoginItemTest, AnEntryOfAnEarlierVersionIsBroughtUpToDate)
{
    const std::string head = "[Desktop Entry]\nType=Application\nName=Quarn\n";
    LinuxLoginItem item(bundle);
    writeEntry(head + olderExec());
    EXPECT_TRUE(item.isEnabled());
    EXPECT_NE(readFile(entry()).find(ourExec()), std::string::npos) << readFile(entry());
    EXPECT_TRUE(item.isEnabled());

    // One the user switched off stays as it is.
    writeEntry(head + olderExec() + "Hidden=true\n");
    EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(readFile(entry()), head + olderExec() + "Hidden=true\n");
}

TEST_F(LinuxLoginItemTest, FailuresComeBackAsDescriptions)
{
    LinuxLoginItem item(bundle);

    // A folder where the entry must go.
    fs::create_directories(entry() / "inside");
    auto error = item.setEnabled(true);
    ASSERT_TRUE(error);
    EXPECT_NE(error->find(entry().string()), std::string::npos) << *error;
    EXPECT_TRUE(item.setEnabled(false).has_value());
    EXPECT_FALSE(item.isEnabled());
    fs::remove_all(entry());

    // A file where the autostart folder must go.
    fs::remove_all(entry().parent_path());
    std::ofstream(entry().parent_path()) << "not a folder";
    EXPECT_TRUE(item.setEnabled(true).has_value());
    EXPECT_FALSE(item.isEnabled());
    fs::remove(entry().parent_path());

    // A program that runs outside a bundle cannot be started at login.
    const MainBundle loose{.identifier = "app.quarn.Quarn"};
    LinuxLoginItem outside(loose);
    EXPECT_TRUE(outside.setEnabled(true).has_value());
    EXPECT_FALSE(outside.isEnabled());
    EXPECT_FALSE(fs::exists(entry()));

    // An identifier that is no file name names no entry.
    const MainBundle odd{.identifier = "../escape", .location = bundleLocation.string()};
    LinuxLoginItem oddItem(odd);
    EXPECT_TRUE(oddItem.setEnabled(true).has_value());
    EXPECT_FALSE(fs::exists(machine.configHome() / "escape.desktop"));
}

} // namespace
} // namespace quarn
