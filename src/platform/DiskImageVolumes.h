#pragma once

// The volumes mounted on this machine that the program may run from, as it
// looks for the one it runs from: disk images, which it may eject once it
// has copied itself off one, and the user's removable media and partitions,
// which it never ejects.

#include "core/InstallLocation.h"

#include <vector>

namespace quarn {

class DiskImageVolumes {
public:
    virtual ~DiskImageVolumes() = default;

    // The volumes mounted now, in the order the system lists them; empty
    // when that cannot be read. Safe to call from any thread.
    virtual std::vector<MountedVolume> volumes() const = 0;
};

} // namespace quarn
