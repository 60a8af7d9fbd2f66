/*
 * Reads the mount table file anew on each call and parses its volumes.
 */
#include "platform/linux/files/MountTableVolumes.h"

#include "core/InstallLocation.h"
#include "platform/StreamFile.h"

namespace quarn {

MountTableVolumes::MountTableVolumes(std::filesystem::path table)
    : m_table(std::move(table))
{
}

std::vector<MountedVolume> MountTableVolumes::volumes() const
{
    const auto table = FileIO::readStream(m_table);
    // An unreadable table gives no volumes.
    if (!table)
        return {};
    return DiskImages::volumesInMountTable(*table);
}

} // namespace quarn
