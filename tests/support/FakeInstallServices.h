#pragma once

// Fakes of the platform services the move into Applications uses: mounted
// volumes, running copies, the Trash and extended attributes. Tables the
// test fills in, and records of what was asked.

#include "platform/DiskImageVolumes.h"
#include "platform/ExtendedAttributes.h"
#include "platform/RunningCopies.h"
#include "platform/Trash.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarn::test {

class FakeDiskImageVolumes : public DiskImageVolumes {
public:
    std::vector<MountedVolume> mounts;
    mutable int reads = 0;

    std::vector<MountedVolume> volumes() const override
    {
        ++reads;
        return mounts;
    }
};

// A disk image mounted at `path`, and a drive of the user's.
inline MountedVolume diskImage(const std::filesystem::path& path)
{
    return {.mountPoint = path.string(), .diskImage = true};
}
inline MountedVolume drive(const std::filesystem::path& path)
{
    return {.mountPoint = path.string(), .diskImage = false};
}

// Lists the applications in `running` that have the identifier asked for.
class FakeRunningCopies : public RunningCopies {
public:
    std::vector<RunningApplication> running;

    std::vector<RunningApplication> withBundleIdentifier(const std::string& identifier) const override
    {
        std::vector<RunningApplication> found;
        for (const auto& app : running) {
            if (!identifier.empty() && app.bundleIdentifier == identifier)
                found.push_back(app);
        }
        return found;
    }
};

// Moves items into `folder` (numbered when a name is taken), or fails with
// `failure` when it is set.
class FakeTrash : public Trash {
public:
    explicit FakeTrash(std::filesystem::path into)
        : folder(std::move(into))
    {
    }

    std::filesystem::path folder;
    std::optional<std::string> failure;
    std::vector<std::filesystem::path> trashed; // where each item came from

    std::optional<std::string> moveToTrash(const std::filesystem::path& item) override
    {
        if (failure)
            return failure;
        std::filesystem::create_directories(folder);
        std::filesystem::path place = folder / item.filename();
        for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(place)); ++n)
            place = folder / (item.filename().string() + " " + std::to_string(n));
        std::error_code error;
        std::filesystem::rename(item, place, error);
        if (error)
            return error.message();
        trashed.push_back(item);
        return std::nullopt;
    }
};

class FakeExtendedAttributes : public ExtendedAttributes {
public:
    std::vector<std::pair<std::filesystem::path, std::string>> removals; // item, name

    void removeRecursively(const std::filesystem::path& item, const std::string& name) override
    {
        removals.emplace_back(item, name);
    }
};

} // namespace quarn::test
