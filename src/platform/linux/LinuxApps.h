#pragma once

// Installed applications on Linux: the bundles in the application folders
// (see BundleFiles::applicationFolders), then those registered with Launch
// Services through a desktop entry of ours in $XDG_DATA_HOME/applications.
//
// They are read once into an index in memory. Given a file-events service,
// the index watches the folders apps are installed in and is read again
// when something in them comes or goes; without one nothing would tell it,
// so every call reads the folders afresh.

#include "platform/Apps.h"
#include "platform/FileEvents.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace quarn {

class LinuxApps : public Apps {
public:
    // Made on the main thread, where the watches deliver their events.
    explicit LinuxApps(FileEvents* fileEvents = nullptr, QObject* parent = nullptr);
    ~LinuxApps() override;

    std::optional<BundleInfo> bundleAt(const std::string& location) const override;
    std::optional<BundleInfo> appWithBundleID(const std::string& bundleID) const override;
    std::vector<BundleInfo> appsForScheme(const std::string& scheme) const override;

private:
    struct Index;

    // The index now: the kept one, or a fresh one when nothing keeps it.
    std::shared_ptr<const Index> index() const;
    static std::shared_ptr<const Index> read();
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
    mutable std::mutex m_mutex;
    std::shared_ptr<const Index> m_index; // none when nothing keeps it
    std::map<std::filesystem::path, Watched> m_watched;
    std::map<std::filesystem::path, std::unique_ptr<FileEvents::Watch>> m_watches;
};

} // namespace quarn
