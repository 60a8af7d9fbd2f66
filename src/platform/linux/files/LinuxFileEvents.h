#pragma once

// File events from inotify. All watches share one inotify instance, opened
// with the first watch: the system allows each user only a few instances
// (128 on Debian), and every program of the user draws on them. The kernel
// gives two watches of one object the same watch descriptor, so the events
// of a descriptor are handed to each of its watches, filtered by what each
// asked for; a watch that is cancelled or has ended hears nothing more.

#include "platform/FileEvents.h"
#include "platform/Log.h"

#include <memory>

namespace quarn {

class LinuxFileEvents : public FileEvents {
public:
    // `log` hears of watches the system refuses.
    explicit LinuxFileEvents(Log* log = nullptr);
    ~LinuxFileEvents() override;
    LinuxFileEvents(const LinuxFileEvents&) = delete;
    LinuxFileEvents& operator=(const LinuxFileEvents&) = delete;

    std::unique_ptr<Watch> watch(const std::filesystem::path& path, Events events, Handler handler) override;
    std::unique_ptr<Watch> watchFolder(
        const std::filesystem::path& path, Events events, FolderHandler handler) override;

private:
    class Instance;
    class FileWatch;

    std::unique_ptr<Watch> open(
        const std::filesystem::path& path, Events events, bool foldersOnly, FolderHandler handler);
    // The shared instance, opened when there is none yet; none when the
    // system refuses one.
    std::shared_ptr<Instance> instance();

    Logger m_log;
    // Watches keep it too, so it outlives this object while any is open.
    std::shared_ptr<Instance> m_instance;
};

} // namespace quarn
