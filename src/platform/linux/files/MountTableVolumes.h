#pragma once

// The volumes of this machine, from its mount table (/proc/self/mountinfo):
// file systems mounted from a loop device (disk images), and whatever is
// mounted under /media or /run/media, where the desktop mounts removable
// media, other partitions and the images a user opens.

#include "platform/DiskImageVolumes.h"

#include <filesystem>

namespace quarn {

class MountTableVolumes : public DiskImageVolumes {
public:
    // `table` is read on every call; tests give a file of their own.
    explicit MountTableVolumes(std::filesystem::path table = "/proc/self/mountinfo");

    std::vector<MountedVolume> volumes() const override;

private:
    std::filesystem::path m_table;
};

} // namespace quarn
