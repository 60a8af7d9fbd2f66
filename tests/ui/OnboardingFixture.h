#pragma once

// A machine for the onboarding's tests and screenshots: Chrome with a work
// and a personal profile, Firefox and Safari, and known apps of every
// starter group (a work app with a site of its own, three developer tools,
// two apps used either way, a messenger), each with an icon; a started
// model, not the default browser, with an empty rules file.

#include "platform/DesktopSession.h"
#include "support/FakeSystemInfo.h"
#include "support/ModelHarness.h"
#include "support/UiTheme.h"
#include "support/WidgetHarness.h"
#include "ui/MenuWindowFixture.h"
#include "ui/onboarding/OnboardingWindow.h"

#include <QColor>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quarn::test {

inline const std::string slackApp = "com.tinyspeck.slackmacgap";
inline const std::string figmaApp = "com.figma.Desktop";
inline const std::string discordApp = "com.hnc.Discord";
inline const std::string thunderbirdApp = "org.mozilla.thunderbird";
inline const std::string signalApp = "org.whispersystems.signal-desktop";
inline const std::vector<std::string> developerApps{"com.microsoft.VSCode", "dev.zed.Zed", "com.sublimetext.4"};

// This machine's data folders (its icon theme), read before any throwaway
// machine points them elsewhere.
inline const std::string machineDataDirs = [] {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    return dirs && *dirs ? std::string(dirs) : std::string("/usr/local/share:/usr/share");
}();

struct OnboardingMachine {
    // `known`: install the known apps; without them there is nothing to
    // suggest. `session`: the desktop session, an X11 one without it.
    explicit OnboardingMachine(Appearance appearance = Appearance::light, bool known = true, bool profiles = true,
        const DesktopSession* session = nullptr)
        : ui(appearance)
    {
        harness.platform.session = session;
        // The icon theme of this machine, but none of its applications: what
        // is installed is what the test installs.
        std::string dataDirs = harness.machine.dataDir().string();
        std::size_t index = 0;
        for (const auto& folder : QString::fromStdString(machineDataDirs).split(':', Qt::SkipEmptyParts)) {
            const std::filesystem::path icons = folder.toStdString() + "/icons";
            if (!std::filesystem::is_directory(icons))
                continue;
            const auto share = harness.machine.scratch() / ("share-" + std::to_string(index++));
            std::filesystem::create_directories(share);
            std::filesystem::create_directory_symlink(icons, share / "icons");
            dataDirs += ":" + share.string();
        }
        harness.machine.setEnv("XDG_DATA_DIRS", dataDirs);
        std::vector<MenuMachine::IconApp> apps{
            {"Google Chrome", chromeWork.app, true, QColor(0x4C, 0x8B, 0xF5), QColor(0x1A, 0x5F, 0xD0)},
            {"Firefox", firefoxBrowser.app, true, QColor(0xFF, 0x98, 0x3A), QColor(0xD3, 0x54, 0x00)},
            {"Safari", Target::safari().app, true, QColor(0x5A, 0xC8, 0xFA), QColor(0x1F, 0x9B, 0xB5)},
        };
        if (known) {
            apps.insert(apps.end(),
                {
                    {"Slack", slackApp, false, QColor(0x9B, 0x5F, 0xA8), QColor(0x4A, 0x15, 0x4B)},
                    {"Figma", figmaApp, false, QColor(0x6E, 0x6E, 0x6E), QColor(0x1E, 0x1E, 0x1E)},
                    {"Visual Studio Code", developerApps[0], false, QColor(0x3A, 0xA5, 0xF0), QColor(0x0D, 0x5F, 0xB0)},
                    {"Zed", developerApps[1], false, QColor(0x50, 0x50, 0x58), QColor(0x20, 0x20, 0x28)},
                    {"Sublime Text", developerApps[2], false, QColor(0xF8, 0x9E, 0x4A), QColor(0xC0, 0x5A, 0x10)},
                    {"Discord", discordApp, false, QColor(0x7C, 0x8A, 0xF5), QColor(0x4A, 0x55, 0xD0)},
                    {"Thunderbird", thunderbirdApp, false, QColor(0x3C, 0x8C, 0xE8), QColor(0x1A, 0x4C, 0xA0)},
                    {"Signal", signalApp, false, QColor(0x4A, 0x8A, 0xF0), QColor(0x2A, 0x5A, 0xC8)},
                });
        }
        MenuMachine::makeApps(harness, apps);
        if (profiles)
            harness.writeInAppSupport("Google/Chrome/Local State",
                R"({"profile": {"info_cache": {"Default": {"name": "Personal"}, "Profile 1": {"name": "Work"}}}})");
        harness.writeRules(R"({"version": 1, "rules": []})");
        harness.platform.systemInfo = &systemInfo;
        model = harness.makeModel();
        model->start();
    }

    // The onboarding on a 1440 by 900 screen with the pointer on it.
    std::unique_ptr<OnboardingWindow> makeWindow(SettingsWindow* settings = nullptr)
    {
        return std::make_unique<OnboardingWindow>(ui.theme, harness.defaults,
            QUARN_TEST_SOURCE_DIR "/src/resources/Quarn.svg", settings, false, [this] { return screens; });
    }

    // Lets the animations and the Scheduler's waits run out.
    void settle()
    {
        harness.scheduler.advance(std::chrono::seconds(1));
        ui.advance(std::chrono::seconds(2));
    }

    QApplication& application = widgetApplication(); // before anything draws
    ModelHarness harness;
    FakeSystemInfo systemInfo;
    UiTheme ui;
    std::unique_ptr<AppModel> model;
    ScreenLayout screens{
        .screens = {{QRect(0, 0, 1440, 900), QRect(0, 28, 1440, 872)}}, .main = 0, .pointer = {700, 400}};
};

} // namespace quarn::test
