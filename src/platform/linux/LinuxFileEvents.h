#pragma once

// File events from inotify. Each watch has an inotify instance of its own,
// so two watches on one object never share (and never cancel) a kernel
// watch.

#include "platform/FileEvents.h"

namespace quarn {

class LinuxFileEvents : public FileEvents {
public:
    std::unique_ptr<Watch> watch(const std::filesystem::path& path, Events events, Handler handler) override;
};

} // namespace quarn
