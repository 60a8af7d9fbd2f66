#include "platform/linux/files/OldPlaces.h"

#include "platform/FileIO.h"
#include "platform/MainBundle.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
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
    // is missing. True when it was moved. A file that is `own`, one the
    // program itself writes, becomes readable and writable by its owner
    // only, as the program writes them; where it is a link, so does the file
    // it leads to when that moved here too, and only then: a file elsewhere
    // is the user's.
    bool move(const fs::path& from, const fs::path& to, bool own)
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
        if (!moved)
            return false;
        m_logger.notice("Moved %{public}s to %{public}s", {shown(from), shown(to)});
        std::error_code error;
        m_moved.push_back(fs::weakly_canonical(to.parent_path(), error) / to.filename());
        if (own)
            makePrivate(to);
        return true;
    }

    // Where the things that were in `folder` (which is about to move) are
    // once this move is over: whereNow() tells where a link into it leads then.
    // `destination` gives the new place of an item of the folder by its name.
    void movingFolder(const fs::path& folder, std::function<fs::path(const std::string&)> destination)
    {
        std::error_code error;
        m_folder = folder.empty() ? fs::path() : fs::weakly_canonical(folder, error);
        m_destination = std::move(destination);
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

    // `path` as the system follows it, as far as it is there.
    static fs::path followed(const fs::path& path)
    {
        std::error_code error;
        fs::path result = fs::weakly_canonical(path, error);
        return error ? path.lexically_normal() : result;
    }

    // What a link to `led` (a full path, followed as the system does) leads
    // to once this move is over: the new place of what it led to, when that
    // was in the folder that moves, moves with it, or has moved already.
    fs::path whereNow(const fs::path& led) const
    {
        if (m_folder.empty())
            return led;
        const fs::path inside = led.lexically_relative(m_folder);
        if (inside.empty() || *inside.begin() == "." || *inside.begin() == "..")
            return led;
        const std::string name = inside.begin()->string();
        const fs::path there = m_destination(name);
        const auto type = typeOf(m_folder / name);
        // Gone from the folder: moved (or never there, as the target of a
        // link to nothing). A link that still waits moves when its place is free.
        const bool moves = type == fs::file_type::not_found
            || (type == fs::file_type::symlink && typeOf(there) == fs::file_type::not_found);
        if (!moves)
            return led;
        fs::path now = there;
        for (auto part = std::next(inside.begin()); part != inside.end(); ++part)
            now /= *part;
        return now;
    }

    // A link keeps leading where it led. Its text stays where it still leads
    // there from the new place (a relative link to a file beside it that
    // moves with it); else the link is made anew with the full path of what
    // it led to, where that is after this move. So no link leads into an
    // old folder that is then removed.
    bool moveLink(const fs::path& from, const fs::path& to)
    {
        std::error_code error;
        const fs::path text = fs::read_symlink(from, error);
        if (error) {
            failed(from, to, error.message());
            return false;
        }
        const fs::path led = followed(text.is_absolute() ? text : from.parent_path() / text);
        const fs::path now = whereNow(led);
        const bool textHolds = text.is_absolute() ? now == led : followed(to.parent_path() / text) == followed(now);
        if (textHolds && renameWithoutReplacing(from, to))
            return true;
        if (textHolds && errno != EXDEV) {
            failed(from, to, std::strerror(errno));
            return false;
        }
        fs::create_symlink(textHolds ? text : now, to, error);
        if (error) {
            failed(from, to, error.message());
            return false;
        }
        fs::remove(from, error);
        return true;
    }

    // Takes from a moved file of the program's whatever its group and others
    // could do with it (mode 0600).
    void makePrivate(const fs::path& moved)
    {
        std::error_code error;
        fs::path file = moved;
        if (typeOf(moved) == fs::file_type::symlink) {
            file = fs::canonical(moved, error);
            if (error || !movedHere(file))
                return;
        }
        if (typeOf(file) != fs::file_type::regular)
            return;
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, error);
        if (error)
            m_logger.error("Couldn’t make %{public}s private: %{public}s", {shown(file), error.message()});
    }

    // Whether `path` (a full path) is an item this move brought over, or lies in one.
    bool movedHere(const fs::path& path) const
    {
        return std::any_of(m_moved.begin(), m_moved.end(), [&](const fs::path& moved) {
            const fs::path inside = path.lexically_relative(moved);
            return !inside.empty() && *inside.begin() != "..";
        });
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
    // The full paths of what this move brought over.
    std::vector<fs::path> m_moved;
    // The folder that moves, as a full path, and the new place of each of
    // its items by name; none outside it.
    fs::path m_folder;
    std::function<fs::path(const std::string&)> m_destination;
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
        const auto destination = [&folders](const std::string& name) {
            return (isStateFile(name) ? folders.state : folders.config) / name;
        };
        const auto own = [](const std::string& name) { return name == "rules.json" || isStateFile(name); };
        mover.movingFolder(oldFolder, destination);
        // Links last: what one leads to in the folder has moved by then,
        // and the link is made to lead to its new place.
        const auto names = namesIn(oldFolder);
        for (const bool links : {false, true}) {
            for (const auto& name : names) {
                if ((typeOf(oldFolder / name) == fs::file_type::symlink) == links)
                    mover.move(oldFolder / name, destination(name), own(name));
            }
        }
        mover.movingFolder({}, {});
        if (mover.removeIfEmpty(oldFolder) && mover.removeIfEmpty(support))
            libraryEmptied = true;
    } else if (type == fs::file_type::symlink) {
        // Kept elsewhere by the user, who may keep it in step with other
        // machines: the rules stay there, the program's state comes home.
        mover.link(oldFolder / "rules.json", folders.config / "rules.json");
        for (const auto& name : namesIn(oldFolder)) {
            if (isStateFile(name))
                mover.move(oldFolder / name, folders.state / name, true);
        }
    }

    // The preferences, and those an earlier start could not read and set aside.
    const std::string id(bundleID);
    const std::string aside = id + ".unreadable-";
    bool preferencesMoved = false;
    for (const auto& name : namesIn(preferences)) {
        if (name == id + ".plist")
            preferencesMoved |= mover.move(preferences / name, folders.config / "preferences.plist", true);
        else if (name.starts_with(aside) && name.ends_with(".plist"))
            preferencesMoved
                |= mover.move(preferences / name, folders.config / ("preferences" + name.substr(id.size())), true);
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
            mover.move(oldRecord / name, shared / name, true);
        mover.removeIfEmpty(oldRecord);
    }
}

} // namespace quarn::OldPlaces
