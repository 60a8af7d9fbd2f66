#include "platform/linux/files/OldPlaces.h"

#include "platform/FileIO.h"
#include "platform/MainBundle.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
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

// The bytes of the record of a move under way: each copy made whole on
// another file system, its old place and its new one, each path ended by
// a NUL (a file name may hold a line feed, never a NUL).
std::string recordText(const std::vector<std::pair<fs::path, fs::path>>& copies)
{
    std::string text;
    for (const auto& [from, to] : copies) {
        text += from.string();
        text += '\0';
        text += to.string();
        text += '\0';
    }
    return text;
}

std::vector<std::pair<fs::path, fs::path>> recordedCopies(std::string_view text)
{
    std::vector<std::pair<fs::path, fs::path>> copies;
    std::vector<std::string_view> paths;
    while (!text.empty()) {
        const auto end = text.find('\0');
        if (end == std::string_view::npos)
            break; // cut short by a kill: the copy it named never took its place
        paths.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    for (std::size_t i = 0; i + 1 < paths.size(); i += 2)
        copies.emplace_back(fs::path(paths[i]), fs::path(paths[i + 1]));
    return copies;
}

// Whether `path` is a full path inside `folder` and not `folder` itself.
bool isInside(const fs::path& path, const fs::path& folder)
{
    if (!path.is_absolute() || path != path.lexically_normal())
        return false;
    const fs::path inside = path.lexically_relative(folder);
    return !inside.empty() && *inside.begin() != "." && *inside.begin() != "..";
}

// Whether the regular files `a` and `b` hold the same bytes.
bool sameBytes(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    const auto size = fs::file_size(a, error);
    if (error || size != fs::file_size(b, error) || error)
        return false;
    const auto first = FileIO::readStream(a);
    const auto second = first ? FileIO::readStream(b) : std::nullopt;
    return first && second && *first == *second;
}

class Mover {
public:
    // `record`: the file that says a move is under way while it is, so that
    // a move cut short (the program killed) is finished at the next start.
    Mover(const fs::path& home, const fs::path& record, Log* log)
        : m_home(home)
        , m_record(record)
        , m_logger(log, "files")
    {
    }

    // Whether an earlier start's move was cut short: the record is there.
    // The old copies of what it had moved whole to another file system are
    // removed, as far as they are still the same as the new ones.
    bool finishEarlierMove(const std::vector<fs::path>& oldPlaces, const std::vector<fs::path>& newPlaces)
    {
        removeUnfinishedRecords();
        if (typeOf(m_record) != fs::file_type::regular)
            return false;
        m_recording = true;
        const auto text = FileIO::readStream(m_record, std::size_t(1) << 20);
        const auto within = [](const fs::path& path, const std::vector<fs::path>& folders) {
            return std::any_of(folders.begin(), folders.end(), [&](const fs::path& f) { return isInside(path, f); });
        };
        for (const auto& [from, to] : recordedCopies(text.value_or(std::string()))) {
            // A copy that never took its new place is made again.
            if (!within(from, oldPlaces) || !within(to, newPlaces) || typeOf(to) == fs::file_type::not_found
                || typeOf(from) == fs::file_type::not_found)
                continue;
            if (removeCopied(from, to))
                m_logger.notice("Removed %{public}s, moved to %{public}s before", {shown(from), shown(to)});
        }
        return true;
    }

    // A start killed while writing the record leaves its temporary file
    // beside it (the record's name and six characters): never read, it goes.
    void removeUnfinishedRecords() const
    {
        const std::string prefix = m_record.filename().string() + ".";
        std::error_code error;
        for (fs::directory_iterator it(m_record.parent_path(), error), end; !error && it != end; it.increment(error)) {
            const std::string name = it->path().filename().string();
            if (name.size() == prefix.size() + 6 && name.starts_with(prefix)
                && typeOf(it->path()) == fs::file_type::regular) {
                std::error_code ignored;
                fs::remove(it->path(), ignored);
            }
        }
    }

    // The move is over: nothing is left to finish at the next start.
    void finish()
    {
        std::error_code error;
        if (m_recording)
            fs::remove(m_record, error);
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
        if (!startRecord()) {
            failed(from, to, "the move couldn’t be recorded");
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
    // Made before the first change, so that a start cut short anywhere in
    // the move leaves it.
    bool startRecord() { return m_recording || (m_recording = writeRecord()); }

    bool writeRecord()
    {
        if (!FileIO::makePrivateFolder(m_record.parent_path()))
            return false;
        const std::string text = recordText(m_copies);
        return FileIO::writeAtomically(m_record, QByteArrayView(text.data(), qsizetype(text.size())));
    }

    // Says in the record that `to` is a whole copy of `from`, before it
    // takes its place and the old one goes.
    bool recordCopy(const fs::path& from, const fs::path& to)
    {
        std::error_code error;
        m_copies.emplace_back(fs::absolute(from, error).lexically_normal(), fs::absolute(to, error).lexically_normal());
        if (writeRecord())
            return true;
        m_copies.pop_back();
        return false;
    }

    // Removes what is left at `from` of an item copied whole to `to` as far
    // as it is the same there: a file with the same bytes, a link leading
    // the same way, a folder emptied so. Anything else stays, as the user's.
    // Whether `from` is gone.
    static bool removeCopied(const fs::path& from, const fs::path& to)
    {
        std::error_code error;
        const auto type = typeOf(from);
        bool same = false;
        if (type == fs::file_type::directory) {
            if (typeOf(to) != fs::file_type::directory)
                return false;
            for (const auto& name : namesIn(from))
                removeCopied(from / name, to / name);
            same = fs::is_empty(from, error) && !error;
        } else if (type == fs::file_type::symlink) {
            same = typeOf(to) == fs::file_type::symlink
                && (fs::read_symlink(from, error) == fs::read_symlink(to, error) || fs::equivalent(from, to, error));
        } else if (type == fs::file_type::regular) {
            same = typeOf(to) == fs::file_type::regular && sameBytes(from, to);
        }
        return same && fs::remove(from, error);
    }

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
        if (!recordCopy(from, to)) {
            failed(from, to, "the move couldn’t be recorded");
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
        if (!error && !recordCopy(from, to)) {
            fs::remove_all(copy, error);
            failed(from, to, "the move couldn’t be recorded");
            return false;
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
    fs::path m_record;
    Logger m_logger;
    bool m_recording = false;
    // The items copied whole to another file system so far.
    std::vector<std::pair<fs::path, fs::path>> m_copies;
    // The full paths of what this move brought over.
    std::vector<fs::path> m_moved;
    // The folder that moves, as a full path, and the new place of each of
    // its items by name; none outside it.
    fs::path m_folder;
    std::function<fs::path(const std::string&)> m_destination;
};

// In the state folder while a move is under way.
constexpr const char* recordName = ".moving-old-places";

// The old program folder's name for the build with this identifier.
std::string_view folderName(std::string_view bundleID)
{
    return MainBundle::isDebugIdentifier(bundleID) ? "Quarn Debug" : "Quarn";
}

} // namespace

void moveOver(std::string_view bundleID, const fs::path& home, const fs::path& configHome,
    const ProgramFolders& folders, Log* log)
{
    Mover mover(home, folders.state / recordName, log);
    const fs::path library = home / "Library";
    const fs::path support = library / "Application Support";
    const fs::path preferences = library / "Preferences";
    const fs::path oldFolder = support / folderName(bundleID);
    const fs::path oldRecord = configHome / std::string(MainBundle::releaseIdentifier);
    const fs::path shared = configHome / ProgramFolders::name(MainBundle::releaseIdentifier);
    // An earlier start cut short in the middle of this move: it is finished
    // first, and the old folders it was emptying go once they are empty.
    const bool resumed = mover.finishEarlierMove({library, oldRecord}, {folders.config, folders.state, shared});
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
    } else if (type == fs::file_type::not_found && resumed && mover.removeIfEmpty(support)) {
        libraryEmptied = true;
    }

    // The preferences, and those an earlier start could not read and set aside.
    const std::string id(bundleID);
    const std::string aside = id + ".unreadable-";
    bool preferencesMoved = resumed;
    for (const auto& name : namesIn(preferences)) {
        if (name == id + ".plist")
            preferencesMoved |= mover.move(preferences / name, folders.config / "preferences.plist", true);
        else if (name.starts_with(aside) && name.ends_with(".plist"))
            preferencesMoved
                |= mover.move(preferences / name, folders.config / ("preferences" + name.substr(id.size())), true);
    }
    if (preferencesMoved && mover.removeIfEmpty(preferences))
        libraryEmptied = true;
    if (libraryEmptied || resumed)
        mover.removeIfEmpty(library);

    // The browser from before, which every build shares.
    if (typeOf(oldRecord) == fs::file_type::directory) {
        for (const auto& name : namesIn(oldRecord))
            mover.move(oldRecord / name, shared / name, true);
        mover.removeIfEmpty(oldRecord);
    }
    mover.finish();
}

} // namespace quarn::OldPlaces
