#include "platform/linux/LinuxLaunchServices.h"
#include "support/ThrowawayMachine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace quarn {
namespace {

std::string contentOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class LinuxLaunchServicesTest : public ::testing::Test {
protected:
    fs::path mimeApps() const { return machine.configHome() / "mimeapps.list"; }

    test::ThrowawayMachine machine;
    LinuxLaunchServices services;
};

TEST_F(LinuxLaunchServicesTest, RegisteringWritesTheBundlesDesktopEntry)
{
    const fs::path folder = machine.scratch() / "50% \"odd\" $folder";
    const auto bundle = machine.makeApp({.name = "Quarn",
                                            .identifier = "app.quarn.Quarn",
                                            .displayName = "Quarn",
                                            .schemes = {"http", "HTTPS", "bad;one"}},
        folder);
    ASSERT_TRUE(services.registerBundle(bundle.string()));
    const std::string exec = R"("/)" + machine.scratch().relative_path().string()
        + R"(/50%% \\"odd\\" \\$folder/Quarn.app/Contents/MacOS/Quarn" %u)";
    EXPECT_EQ(contentOf(machine.dataHome() / "applications/app.quarn.Quarn.desktop"),
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Quarn\n"
        "Exec="
            + exec
            + "\n"
              "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n"
              "X-Quarn-Bundle="
            + bundle.string() + "\n");

    // Registering again replaces the entry.
    machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .displayName = "Renamed"}, folder);
    ASSERT_TRUE(services.registerBundle(bundle.string()));
    EXPECT_NE(contentOf(machine.dataHome() / "applications/app.quarn.Quarn.desktop").find("Name=Renamed\n"),
        std::string::npos);
}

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
        fs::remove_all(bundle / "Contents/Resources");
        if (!c.file.empty())
            writeFile(bundle / "Contents/Resources" / c.file, "picture");
        ASSERT_TRUE(services.registerBundle(bundle.string()));
        const std::string entry = contentOf(machine.dataHome() / "applications/app.quarn.Quarn.desktop");
        const auto line = entry.find("\nIcon=");
        if (c.icon.empty()) {
            EXPECT_EQ(line, std::string::npos) << c.iconFile << " " << entry;
        } else {
            EXPECT_NE(
                entry.find("\nIcon=" + (bundle / "Contents/Resources" / c.icon).string() + "\n"), std::string::npos)
                << c.iconFile << " " << entry;
        }
    }
}

TEST_F(LinuxLaunchServicesTest, RefusesBundlesItCannotName)
{
    const auto anonymous = machine.makeApp({.name = "Anonymous"});
    const auto climbing = machine.makeApp({.name = "Climbing", .identifier = "../../escaped"});
    EXPECT_FALSE(services.registerBundle(anonymous.string()));
    EXPECT_FALSE(services.registerBundle(climbing.string()));
    EXPECT_FALSE(services.registerBundle((machine.scratch() / "None.app").string()));
    EXPECT_FALSE(fs::exists(machine.dataHome().parent_path() / "escaped.desktop"));
    EXPECT_FALSE(fs::exists(machine.dataHome() / "applications"));
}

TEST_F(LinuxLaunchServicesTest, DefaultIsTheFirstInstalledEntryListed)
{
    const auto browser = machine.makeApp({.name = "Browser", .identifier = "com.example.browser", .schemes = {"http"}});
    ASSERT_TRUE(services.registerBundle(browser.string()));
    writeFile(machine.dataDir() / "applications/system-browser.desktop", "[Desktop Entry]\nExec=sys %u\n");

    EXPECT_EQ(services.defaultApplication("http"), std::nullopt); // no mimeapps.list yet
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
        const auto found = services.defaultApplication("HTTP");
        EXPECT_EQ(found ? found->identifier : std::nullopt, c.identifier) << c.list;
    }

    // The entry stays when the bundle goes.
    writeFile(mimeApps(), "[Default Applications]\nx-scheme-handler/http=com.example.browser.desktop;\n");
    fs::remove_all(browser);
    EXPECT_EQ(services.defaultApplication("http"), std::nullopt);
}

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
    EXPECT_EQ(services.defaultApplication("https")->location, quarn.string());
    EXPECT_TRUE(fs::exists(machine.dataHome() / "applications/app.quarn.Quarn.desktop"));
}

TEST_F(LinuxLaunchServicesTest, UsesTheHomeFoldersWithoutXdgVariables)
{
    const auto quarn = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http"}});
    machine.setEnv("XDG_CONFIG_HOME", std::nullopt);
    machine.setEnv("XDG_DATA_HOME", "relative/is/ignored");
    ASSERT_TRUE(services.setDefaultApplication(quarn.string(), "http"));
    EXPECT_TRUE(fs::exists(machine.home() / ".config/mimeapps.list"));
    EXPECT_TRUE(fs::exists(machine.home() / ".local/share/applications/app.quarn.Quarn.desktop"));
}

TEST_F(LinuxLaunchServicesTest, ReportsAListItCannotWrite)
{
    const auto quarn = machine.makeApp({.name = "Quarn", .identifier = "app.quarn.Quarn", .schemes = {"http"}});
    // A file where the configuration folder should be.
    writeFile(machine.scratch() / "config", "");
    machine.setEnv("XDG_CONFIG_HOME", (machine.scratch() / "config").string());
    EXPECT_FALSE(services.setDefaultApplication(quarn.string(), "http"));
    EXPECT_FALSE(services.setDefaultApplication(quarn.string(), "not a scheme"));
}

} // namespace
} // namespace quarn
