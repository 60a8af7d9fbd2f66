#pragma once

// Installed applications on Linux: the bundles in the application folders
// (see BundleFiles::applicationFolders), then those registered with Launch
// Services through a desktop entry of ours in $XDG_DATA_HOME/applications,
// then the applications of the desktop (DesktopApps), each through a bundle
// made for it (DesktopAppBundles). Of the apps with one identifier the
// first counts: a bundle before a desktop entry.
//
// "com.apple.Safari", where no app has that identifier, stands for the
// system's own browser: the desktop's default for web links from before
// this program took over, else the first installed of Firefox ESR, Firefox,
// Chromium and Chrome, else any other app for https but this program. It
// is that browser's bundle with the identifier "com.apple.Safari".
//
// The apps are read once into an index in memory. Given a file-events
// service, the index watches the folders apps are installed in and is read
// again when something in them comes or goes, refreshDelay after the first
// change told of; without one nothing would tell it, so every call reads
// the folders afresh.

#include "platform/Apps.h"
#include "platform/FileEvents.h"
#include "platform/Scheduler.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace quarn {

class LinuxApps : public Apps {
public:
    // Made on the main thread, where the watches deliver their events and
    // `scheduler` runs the readings they call for (without one, each change
    // is read at once). `bundleID` names the program's folder for the
    // bundles it makes (DesktopAppBundles::folder).
    explicit LinuxApps(FileEvents* fileEvents = nullptr, std::string bundleID = QUARN_BUNDLE_ID,
        Scheduler* scheduler = nullptr, QObject* parent = nullptr);
    ~LinuxApps() override;

    // How long after the first change of a burst the apps are read again.
    static constexpr Scheduler::Duration refreshDelay = std::chrono::milliseconds(200);

    std::optional<BundleInfo> bundleAt(const std::string& location) const override;
    std::optional<BundleInfo> appWithBundleID(const std::string& bundleID) const override;
    std::vector<BundleInfo> appsForScheme(const std::string& scheme) const override;
    // In search order. A desktop app counts when one of its entries shows in
    // the desktop's menus (is not NoDisplay); a bundle always does.
    std::vector<BundleInfo> installedApps() const override;

    // The app whose processes run `program` (an absolute path with every
    // link followed): a desktop app whose command runs it.
    std::optional<BundleInfo> appRunning(const std::filesystem::path& program) const;
    // The desktop app that starts the Flatpak app with this id, or the snap
    // with this name.
    std::optional<BundleInfo> flatpakApp(const std::string& appID) const;
    std::optional<BundleInfo> snapApp(const std::string& name) const;

    // Where the desktop id of the browser that was the default before this
    // program comes from (none when it was never recorded): the record
    // LinuxLaunchServices keeps, unless a test says otherwise.
    using DesktopIDSource = std::function<std::optional<std::string>()>;
    void setPreviousDefaultBrowser(DesktopIDSource source);

    static constexpr const char* safariID = "com.apple.Safari";

private:
    struct Index;

    // The index now: the kept one, or a fresh one when nothing keeps it.
    std::shared_ptr<const Index> index() const;
    std::shared_ptr<const Index> read() const;
    std::optional<BundleInfo> systemBrowser(const Index& index) const;
    // Reads the apps again and tells when they changed.
    void refresh();
    // What to watch so that no change to the installed apps goes unseen.
    struct Watched {
        bool itself = false; // a change of the path is a change of the apps
        std::vector<std::filesystem::path> awaited{}; // missing folders this path is the nearest ancestor of
    };
    // Watches the paths of `wanted`, keeping the watches that still follow their path.
    void watch(std::map<std::filesystem::path, Watched> wanted);
    void changed(const std::filesystem::path& path);

    FileEvents* m_fileEvents;
    Scheduler* m_scheduler;
    std::string m_bundleID;
    DesktopIDSource m_previousDefault;
    mutable std::mutex m_readMutex; // one reading at a time: it writes the bundles it makes
    mutable std::mutex m_mutex;
    std::shared_ptr<const Index> m_index; // none when nothing keeps it
    std::map<std::filesystem::path, Watched> m_watched;
    std::map<std::filesystem::path, std::unique_ptr<FileEvents::Watch>> m_watches;
    Scheduler::Handle m_pendingRefresh;
};

} // namespace quarn
