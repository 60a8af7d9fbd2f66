#pragma once

// Everything an AppModel needs, on a throwaway machine: the real installed
// applications of that machine, and fakes for time, settings, the log, file
// events, notifications, the default-browser register, the workspace, the
// desktop services and the windows. The program's own bundle is Quarn.app
// in the machine's Applications folder.

#include "app/AppModel.h"
#include "app/Launcher.h"
#include "app/Problems.h"
#include "platform/MainBundle.h"
#include "platform/Platform.h"
#include "platform/linux/LinuxApps.h"
#include "support/FakeDefaults.h"
#include "support/FakeDesktop.h"
#include "support/FakeFileEvents.h"
#include "support/FakeKeyboard.h"
#include "support/FakeNotifications.h"
#include "support/FakeSystem.h"
#include "support/FakeTime.h"
#include "support/FakeWindows.h"
#include "support/RecordingLog.h"
#include "support/ThrowawayMachine.h"

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace quarn {

inline void PrintTo(const Problem& problem, std::ostream* out)
{
    *out << problem.id();
    if (problem.kind == Problem::Kind::rulesError)
        *out << " \"" << problem.value << "\"";
}

} // namespace quarn

namespace quarn::test {

// Processes whose ordinary running applications the test lists.
class FakeRunningApps : public FakeProcesses {
public:
    std::vector<RunningApplication> regular;
    std::vector<RunningApplication> regularApplications() const override { return regular; }
};

// A workspace that also records the settings pages and files it was asked to show.
class RecordingWorkspace : public FakeWorkspace {
public:
    std::vector<std::string> settingsOpened;
    std::vector<std::string> revealed;
    void openSystemSettings(const std::string& address) override { settingsOpened.push_back(address); }
    void revealFile(const std::string& path) override { revealed.push_back(path); }
};

class ModelHarness {
public:
    static constexpr const char* bundleID = "app.quarn.Quarn";

    ModelHarness();
    ModelHarness(const ModelHarness&) = delete;
    ModelHarness& operator=(const ModelHarness&) = delete;

    // A new model on this machine, not started.
    std::unique_ptr<AppModel> makeModel();

    // The program's folders: rules.json's, and that of the counts and the journal.
    std::filesystem::path configFolder() const;
    std::filesystem::path stateFolder() const;
    std::filesystem::path rulesPath() const;
    // Writes a file into one of the program's folders, making the folder.
    void writeInConfig(const std::string& name, const std::string& content) const;
    void writeInState(const std::string& name, const std::string& content) const;
    void writeRules(const std::string& content) const { writeInConfig("rules.json", content); }
    // "~/Library/Application Support", where browsers' profile stores are
    // looked for last, and a file written there.
    std::filesystem::path appSupport() const;
    void writeInAppSupport(const std::string& relative, const std::string& content) const;

    // Makes web links go to this program (both schemes), or to another app.
    void setDefaultBrowser(bool isDefault);
    // An app that opens http and https links.
    std::filesystem::path makeBrowser(
        const std::string& name, const std::string& identifier, const std::filesystem::path& folder = {}) const;

    ThrowawayMachine machine;
    std::filesystem::path quarnBundle;
    MainBundle mainBundle;
    FakeClock clock;
    FakeScheduler scheduler{&clock};
    InlineExecutor executor;
    FakeDefaults defaults;
    RecordingLog log;
    FakeKeyboard keyboard;
    FakeFileEvents fileEvents;
    FakeNotifications notifications;
    LinuxApps apps;
    FakeRunningApps processes;
    FakeLaunchServices launchServices{&apps};
    RecordingWorkspace workspace;
    FakeLoginItem loginItem;
    FakeSystemEvents systemEvents;
    FakeFilePanels filePanels;
    Platform platform;
    std::unique_ptr<Launcher> launcher;
    Notifier notifier;
    FakeWindows windows;
};

} // namespace quarn::test
