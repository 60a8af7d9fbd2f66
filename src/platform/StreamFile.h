#pragma once

// Reading and appending to files without Qt: for code that must load no Qt
// (the open helper shares the bundle reader), for files under /proc and
// /sys, whose reported size says nothing of what they hold, and under
// FileIO's reads and appends of the program's own files.
//
// Only a regular file is read or appended to (a link is followed to one). A
// named pipe, a device, a socket or a folder in its place is refused the
// moment it is opened, never waited on: opening a named pipe waits for a
// partner at its other end, which may never come.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace quarn::FileIO {

// Why a file was not read or appended to.
enum class FileFailure {
    missing, // nothing at the path, or a link that leads nowhere
    notRegular, // a named pipe, a device, a socket or a folder
    linked, // a regular file with other names too (hard links): what is added would show under them
    symbolicLink, // a symbolic link in its place, where links are not followed
    failed, // not allowed, or the read or write failed
};

// The file's first `limit` bytes and one more, so that a caller can tell a
// file over its limit; read in pieces, so a small file costs only its size.
// None when it cannot be opened, is not a regular file, or a read fails (a
// process's file under /proc fails once the process is gone); `failure`,
// when given, then says why.
std::optional<std::string> readStream(
    const std::filesystem::path& path, std::size_t limit, FileFailure* failure = nullptr);

// What an open `descriptor` gives up to its end: its first `limit` bytes
// and one more at most, as readStream reads. None when a read fails (errno
// says why). The descriptor stays open.
std::optional<std::string> readDescriptor(int descriptor, std::size_t limit);

// The file's text without its lines longer than `longestLine` bytes (line
// feed included), read in pieces, so that such a line is never held whole:
// for files read for a few short lines, that anyone may swell. None as for
// readStream.
std::optional<std::string> readShortLines(
    const std::filesystem::path& path, std::size_t longestLine, FileFailure* failure = nullptr);
// The same, of those lines only the ones `keep` says (each with its line
// feed, but the last line of a file without one).
std::optional<std::string> readShortLines(const std::filesystem::path& path, std::size_t longestLine,
    const std::function<bool(std::string_view line)>& keep, FileFailure* failure = nullptr);

// The whole file, read to its end; none when it cannot be opened, is not a
// regular file, or a read fails.
inline std::optional<std::string> readStream(const std::filesystem::path& path)
{
    return readStream(path, std::numeric_limits<std::size_t>::max() - 1);
}

// Adds `bytes` at the end of the regular file at `path` in one write, which
// lands after whatever other writers appended meanwhile. The file is never
// made here. None when all of them were written, else why not (a write cut
// short leaves what it wrote).
std::optional<FileFailure> appendStream(const std::filesystem::path& path, std::string_view bytes);

// Makes `folder` and the missing folders above it, for their owner only
// (0700, whatever the umask). False, with errno set, when one cannot be
// made. (FileIO::makeFolders does as much through Qt.)
bool makePrivateFolders(const std::filesystem::path& folder);

// appendStream for a file that gets one line after another: the file is
// kept open from the first append on, and opened again when it was removed
// or replaced meanwhile (by a rename onto its path). Each append lands whole
// or not at all: a write cut short (a full disk) is taken back, so no line
// is left half written to run into the next. A file with another name
// besides its own (a hard link) is never added to: what it holds would
// show under that name, which may be anyone's to read. Not for several
// threads at once.
class Appender {
public:
    // What an append does where no file is: adds nothing (as appendStream),
    // or makes it as a private file of the program's: readable and writable
    // by its owner only, in folders made for the owner only where they are
    // missing, and never through a link in its place.
    enum class Missing { stays, madePrivately };
    // What an append does with a file whose last line has no line feed,
    // found when it opens the file: adds after it, or cuts that line off
    // first (what a process that died or a machine that stopped in the
    // middle of a write leaves; it would swallow the next line).
    enum class Tail { kept, tornCut };
    // Whether a symbolic link in the file's place is followed to the file
    // it leads to, or refused (symbolicLink): where it leads may be a file
    // anyone can read. Where a missing file is made privately, a link is
    // always refused.
    enum class Links { followed, refused };

    explicit Appender(std::filesystem::path path, Missing missing = Missing::stays, Tail tail = Tail::kept,
        Links links = Links::followed);
    ~Appender();
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    // As appendStream; `size`, when given, receives the file's size after
    // the write when all of it was written. On a failure, error() says why.
    std::optional<FileFailure> append(std::string_view bytes, std::uintmax_t* size = nullptr);
    // The errno of the latest failed append (0 when it had none, as for a
    // file that is not a regular one or has other names).
    int error() const { return m_error; }
    // Empties the file kept open; false when none is, or it cannot be.
    bool empty();
    // Whether a file is kept open.
    bool isOpen() const { return m_descriptor >= 0; }
    // Lets go of the file: the next append opens whatever is at the path.
    void close();

    const std::filesystem::path& path() const { return m_path; }

private:
    std::optional<FileFailure> failure(FileFailure why, int error);

    std::filesystem::path m_path;
    Missing m_missing;
    Tail m_tail;
    Links m_links;
    int m_descriptor = -1;
    int m_error = 0;
};

} // namespace quarn::FileIO
