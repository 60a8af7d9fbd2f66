#include "platform/linux/OldPlaces.h"

#include "platform/FileIO.h"
#include "platform/MainBundle.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace quarn::OldPlaces {
namespace {

// What the program keeps for itself, and the temporary files of their
// writes: they go to the state folder, everything else of the old folder
// to the configuration folder.
bool isStateFile(const std::string& name)
{
    for (const char* own : {"counts.json", "quarn-log.jsonl", "pending-links.jsonl"}) {
        if (name.starts_with(own))
            return true;
    }
    return false;
}

fs::file_type typeOf(const fs::path& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type();
}

// The names in `folder`, in order; none when it cannot be read.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool renameWithoutReplacing(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot promise it: look first. This process is
    // the one instance, so nothing of ours comes in between.
    if (typeOf(to) != fs::file_type::not_found) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

class Mover {
public:
    Mover(const fs::path& home, Log* log)
        : m_home(home)
        , m_logger(log, "files")
    {
    }

    std::string shown(const fs::path& path) const { return ProgramFolders::shown(path, m_home); }

    // Moves the item at `from` to `to`, making the folder of `to` when it
    // is missing. True when it was moved.
    bool move(const fs::path& from, const fs::path& to)
    {
        const auto type = typeOf(from);
        if (type == fs::file_type::not_found || type == fs::file_type::none)
            return false;
        if (typeOf(to) != fs::file_type::not_found) {
            std::error_code error;
            // Where the new place leads to the old file already, both are one.
            if (!fs::equivalent(from, to, error) || error)
                m_logger.error("Left %{public}s where it is: %{public}s is there already", {shown(from), shown(to)});
            return false;
        }
        if (!FileIO::makePrivateFolder(to.parent_path())) {
            failed(from, to, "its folder couldn’t be made");
            return false;
        }
        const bool moved = type == fs::file_type::symlink ? moveLink(from, to) : moveItem(from, to);
        if (moved)
            m_logger.notice("Moved %{public}s to %{public}s", {shown(from), shown(to)});
        return moved;
    }

    // Makes `to` a link to the file `from` leads to.
    bool link(const fs::path& from, const fs::path& to)
    {
        std::error_code error;
        if (!fs::exists(from, error))
            return false;
        if (typeOf(to) != fs::file_type::not_found) {
            if (!fs::equivalent(from, to, error) || error)
                m_logger.error("Left %{public}s where it is: %{public}s is there already", {shown(from), shown(to)});
            return false;
        }
        const fs::path target = fs::canonical(from, error);
        if (error) {
            failed(from, to, error.message());
            return false;
        }
        if (!FileIO::makePrivateFolder(to.parent_path())) {
            failed(from, to, "its folder couldn’t be made");
            return false;
        }
        fs::create_symlink(target, to, error);
        if (error) {
            failed(from, to, error.message());
            return false;
        }
        m_logger.notice(
            "Linked %{public}s to %{public}s, where %{public}s leads", {shown(to), shown(target), shown(from)});
        return true;
    }

    // Removes `folder` when it is a folder (not a link to one) and empty.
    bool removeIfEmpty(const fs::path& folder)
    {
        if (typeOf(folder) != fs::file_type::directory)
            return false;
        std::error_code error;
        if (!fs::is_empty(folder, error) || error)
            return false;
        // A folder that filled meanwhile is not removed: the system refuses.
        if (!fs::remove(folder, error))
            return false;
        m_logger.notice("Removed the emptied folder %{public}s", {shown(folder)});
        return true;
    }

private:
    void failed(const fs::path& from, const fs::path& to, const std::string& why) const
    {
        m_logger.error(
            "Couldn’t move %{public}s to %{public}s (%{public}s): it stays where it is", {shown(from), shown(to), why});
    }

    // A link keeps leading where it led: one with a relative target is made
    // anew with the full path of what it led to.
    bool moveLink(const fs::path& from, const fs::path& to)
    {
        std::error_code error;
        fs::path target = fs::read_symlink(from, error);
        if (error) {
            failed(from, to, error.message());
            return false;
        }
        if (target.is_absolute() && renameWithoutReplacing(from, to))
            return true;
        if (target.is_absolute() && errno != EXDEV) {
            failed(from, to, std::strerror(errno));
            return false;
        }
        if (target.is_relative()) {
            const fs::path joined = from.parent_path() / target;
            target = fs::weakly_canonical(joined, error);
            if (error)
                target = joined.lexically_normal();
        }
        fs::create_symlink(target, to, error);
        if (error) {
            failed(from, to, error.message());
            return false;
        }
        fs::remove(from, error);
        return true;
    }

    bool moveItem(const fs::path& from, const fs::path& to)
    {
        if (renameWithoutReplacing(from, to))
            return true;
        if (errno != EXDEV) {
            failed(from, to, std::strerror(errno));
            return false;
        }
        // Another file system: a whole copy under a name of its own first,
        // so that an interrupted copy never takes the new place, then the
        // old one goes.
        const fs::path copy = to.parent_path() / ("." + to.filename().string() + ".moving");
        std::error_code error;
        fs::remove_all(copy, error);
        fs::copy(from, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
        if (!error) {
            std::error_code ignored;
            if (const auto modified = fs::last_write_time(from, ignored); !ignored)
                fs::last_write_time(copy, modified, ignored);
        }
        if (error || !renameWithoutReplacing(copy, to)) {
            const std::string why = error ? error.message() : std::strerror(errno);
            fs::remove_all(copy, error);
            failed(from, to, why);
            return false;
        }
        fs::remove_all(from, error);
        return true;
    }

    fs::path m_home;
    Logger m_logger;
};

// The old program folder's name for the build with this identifier.
std::string_view folderName(std::string_view bundleID)
{
    return MainBundle::isDebugIdentifier(bundleID) ? "Quarn Debug" : "Quarn";
}

} // namespace

void moveOver(std::string_view bundleID, const fs::path& home, const fs::path& configHome,
    const ProgramFolders& folders, Log* log)
{
    Mover mover(home, log);
    const fs::path library = home / "Library";
    const fs::path support = library / "Application Support";
    const fs::path preferences = library / "Preferences";
    const fs::path oldFolder = support / folderName(bundleID);
    bool libraryEmptied = false;

    // The program's folder.
    if (const auto type = typeOf(oldFolder); type == fs::file_type::directory) {
        for (const auto& name : namesIn(oldFolder))
            mover.move(oldFolder / name, (isStateFile(name) ? folders.state : folders.config) / name);
        if (mover.removeIfEmpty(oldFolder) && mover.removeIfEmpty(support))
            libraryEmptied = true;
    } else if (type == fs::file_type::symlink) {
        // Kept elsewhere by the user, who may keep it in step with other
        // machines: the rules stay there, the program's state comes home.
        mover.link(oldFolder / "rules.json", folders.config / "rules.json");
        for (const auto& name : namesIn(oldFolder)) {
            if (isStateFile(name))
                mover.move(oldFolder / name, folders.state / name);
        }
    }

    // The preferences, and those an earlier start could not read and set aside.
    const std::string id(bundleID);
    const std::string aside = id + ".unreadable-";
    bool preferencesMoved = false;
    for (const auto& name : namesIn(preferences)) {
        if (name == id + ".plist")
            preferencesMoved |= mover.move(preferences / name, folders.config / "preferences.plist");
        else if (name.starts_with(aside) && name.ends_with(".plist"))
            preferencesMoved
                |= mover.move(preferences / name, folders.config / ("preferences" + name.substr(id.size())));
    }
    if (preferencesMoved && mover.removeIfEmpty(preferences))
        libraryEmptied = true;
    if (libraryEmptied)
        mover.removeIfEmpty(library);

    // The browser from before, which every build shares.
    const fs::path oldRecord = configHome / std::string(MainBundle::releaseIdentifier);
    if (typeOf(oldRecord) == fs::file_type::directory) {
        const fs::path shared = configHome / ProgramFolders::name(MainBundle::releaseIdentifier);
        for (const auto& name : namesIn(oldRecord))
            mover.move(oldRecord / name, shared / name);
        mover.removeIfEmpty(oldRecord);
    }
}

} // namespace quarn::OldPlaces
