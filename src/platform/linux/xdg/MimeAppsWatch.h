#pragma once

// Follows the files that decide the desktop's default applications, so that
// a default changed by the desktop's settings, xdg-settings or an editor is
// noticed on any session: each mimeapps.list (the desktop's own ones
// included) and Xfce helpers.rc that LinuxLaunchServices reads. A list
// written in place, made,
// replaced or removed, and a folder of them made, moved or removed, is told
// `settleDelay` after the first change of a burst, once for the burst, so
// that a tool writing a list in steps is read when it is done. A folder
// that is not there is awaited in the nearest folder above it that is.

#include "platform/FileEvents.h"
#include "platform/Scheduler.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quarn {

class MimeAppsWatch {
public:
    static constexpr Scheduler::Duration settleDelay = std::chrono::milliseconds(200);

    // Watches `lists` (LinuxLaunchServices::defaultsFiles() in the program)
    // from now on; `onChange` runs on the main thread after a change. Made on
    // the main thread; the events and the scheduler must outlive it.
    MimeAppsWatch(FileEvents& fileEvents, Scheduler& scheduler, const std::vector<std::filesystem::path>& lists,
        std::function<void()> onChange);
    ~MimeAppsWatch();
    MimeAppsWatch(const MimeAppsWatch&) = delete;
    MimeAppsWatch& operator=(const MimeAppsWatch&) = delete;

private:
    // Watches what is there now: each folder of lists, or the folder above
    // that it would appear in, and each list in it.
    void arm();
    void changed();

    FileEvents& m_fileEvents;
    Scheduler& m_scheduler;
    std::function<void()> m_onChange;
    // The names of the lists by their folder.
    std::map<std::filesystem::path, std::set<std::string>> m_lists;
    std::vector<std::unique_ptr<FileEvents::Watch>> m_watches;
    Scheduler::Handle m_pending;
};

} // namespace quarn
