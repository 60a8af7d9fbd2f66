#pragma once

// The mounted disk images of this machine, as the program looks for the one
// it runs from: their volumes' mount points.

#include <string>
#include <vector>

namespace quarn {

class DiskImageVolumes {
public:
    virtual ~DiskImageVolumes() = default;

    // The mount points of the disk images and removable media mounted now,
    // in the order the system lists them; empty when that cannot be read.
    // Safe to call from any thread.
    virtual std::vector<std::string> mountPoints() const = 0;
};

} // namespace quarn
