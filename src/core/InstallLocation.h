#pragma once

// Where the running copy of the program sits on disk, and what follows from
// it for the offer to move it into Applications; the disk images it may have
// come from; and whether a copy already installed wins over this one.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarn {

struct InstallLocation {
    enum class Kind {
        volume, // on a mounted disk image, removable medium or partition; `mountPath` is where it is mounted
        applications, // inside the system's or the user's Applications folder
        translocated, // inside a path the system's app translocation made
        elsewhere,
    };

    Kind kind = Kind::elsewhere;
    std::string mountPath; // only for `volume`, in its own letter case

    bool operator==(const InstallLocation&) const = default;

    static InstallLocation volume(std::string mountPath) { return {Kind::volume, std::move(mountPath)}; }
    static InstallLocation applications() { return {Kind::applications, {}}; }
    static InstallLocation translocated() { return {Kind::translocated, {}}; }
    static InstallLocation elsewhere() { return {Kind::elsewhere, {}}; }

    // The location of the application bundle at `path`, for the user whose
    // home folder is `home` (which also stands for a leading "~"). Letter
    // case is ignored.
    static InstallLocation of(std::string_view path, std::string_view home);
    // The same on a machine whose system folders lie under `root` ("/" on
    // a real one) and where `volumes` are the mount points of disk images,
    // removable media and other partitions the user mounted
    // (DiskImages::volumesInMountTable). Inside one of them (the deepest) a
    // bundle is on that volume, unless it is in Applications; the form
    // "/Volumes/<name>" counts as before. Mount points are compared as
    // written: this system's paths are case-sensitive.
    static InstallLocation of(
        std::string_view path, std::string_view home, std::string_view root, const std::vector<std::string>& volumes);

    // Everywhere but in Applications the program offers to move there.
    bool asksToMove() const { return kind != Kind::applications; }
    // From a translocated copy or a volume, "moving" copies instead.
    bool copiesInstead() const { return kind == Kind::translocated || kind == Kind::volume; }

    // Where the user's Not Now is remembered: "AppTranslocation" for a
    // translocated copy (its path changes every run), else the standardised
    // path, so that two writings of one path share one answer.
    static std::string notNowKey(std::string_view path, std::string_view home);

    // The path with a leading "~" expanded to `home`, empty and "."
    // components dropped, ".." resolved in an absolute path and no trailing
    // "/".
    static std::string standardized(std::string_view path, std::string_view home);
};

// A file system mounted where a copy of the program may be run from and
// left behind: a disk image, a removable medium, another partition.
struct MountedVolume {
    std::string mountPoint;
    // Mounted from a disk image (a loop device): the program that ran from
    // it may eject it. Any other volume is the user's drive, never ejected.
    bool diskImage = false;

    bool operator==(const MountedVolume&) const = default;
};

namespace DiskImages {

// The mount points under "/Volumes/" of the attached disk images, in the
// order of the property list that "hdiutil info" printed (duplicates kept).
// Unreadable or unexpected input gives none.
std::vector<std::string> volumes(std::string_view hdiutilInfo);

// The volumes of this system's mount table (the text of
// /proc/self/mountinfo), in the table's order: file systems mounted from a
// loop device (disk images, wherever they are mounted) and those mounted
// anywhere under "/media" or "/run/media" (where the desktop mounts
// removable media, other partitions and the images a user opens). The
// table's escapes (\040 for a space and the like) are decoded; malformed
// lines are skipped.
std::vector<MountedVolume> volumesInMountTable(std::string_view mountInfo);

// The mount points of `volumes`, in their order.
std::vector<std::string> mountPoints(const std::vector<MountedVolume>& volumes);

} // namespace DiskImages

namespace InstalledCopy {

// True when an installed copy stays in place rather than being replaced:
// when it is running, or when the replacing build is lower than its own.
bool keeps(bool running, std::int64_t build, std::int64_t over);

} // namespace InstalledCopy

} // namespace quarn
