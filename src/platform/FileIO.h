#pragma once

// Whole-file reads and writes through Qt, written once for every file the
// program keeps (rules, counts, journal, settings, desktop entries). File
// names are bytes on disk; Qt reads them as UTF-8.
//
// FileIO::readStream (StreamFile.h) reads a whole file without Qt.

#include "platform/Log.h"
#include "platform/StreamFile.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace quarn::FileIO {

// A path as Qt names it, and back.
QString qPath(const std::filesystem::path& path);
std::filesystem::path stdPath(const QString& path);

// The whole file; none when it cannot be opened or read, or is not a
// regular file (a link is followed to one). A named pipe, a device, a
// socket or a folder in its place is refused at once, never waited on, and
// said in `log`.
std::optional<QByteArray> readBytes(const std::filesystem::path& path, Log* log = nullptr);
std::optional<std::string> readAll(const std::filesystem::path& path, Log* log = nullptr);

// Says in `log` that the file at `path` was left alone for not being a
// regular file, and what it is instead (a link is followed).
void sayNotRegular(Log* log, const std::filesystem::path& path);

// Adds `bytes` at the end of the regular file at `path`, which must be there
// already (appendStream() in StreamFile.h); a file that is not a regular one
// is refused at once, as by readBytes(), and said in `log`. None when all of
// them were written, else why not.
std::optional<FileFailure> append(const std::filesystem::path& path, QByteArrayView bytes, Log* log = nullptr);
// The same through a file kept open; `size` as Appender::append gives it.
std::optional<FileFailure> append(
    Appender& file, QByteArrayView bytes, Log* log = nullptr, std::uintmax_t* size = nullptr);

struct AtomicWrite {
    // Makes the missing folders above the file first (owner only, as the
    // file); the write fails when they cannot be made.
    bool makeFolder = false;
    // The file is readable and writable by its owner only, also when the
    // file it replaces was not: every file of the program's own is private.
    // The desktop's files (desktop entries, the list of default apps) are
    // written with this off: they keep the permissions they had, and a new
    // one gets the usual ones, so that the desktop can read them; but
    // neither is ever writable by others, whatever the umask (0644 at most).
    // Folders made for them are 0755 at most.
    bool ownerOnly = true;
    // When given, receives Qt's description of the step that failed.
    QString* error = nullptr;
};

// Replaces the file at `path` with `bytes` once all of them are written
// (QSaveFile), so a failed write leaves the old file whole. False when
// nothing was replaced.
bool writeAtomically(const std::filesystem::path& path, QByteArrayView bytes, const AtomicWrite& options = {});

// Makes `folder` and the folders above it that are missing. With
// `ownerOnly` those it makes are for their owner only, else 0755 at most:
// never open to others' writes, whatever the umask. False when `folder` is
// not a folder afterwards; `why`, when given, then says why not.
bool makeFolders(const std::filesystem::path& folder, bool ownerOnly, std::error_code* why = nullptr);

// Makes the program's own folder at `folder` (and the missing ones above
// it) for its owner only, and takes from a folder already there whatever
// its group and others may do. A link in its place, and what it leads to,
// are left as they are: where the folder lives is then the user's choice.
// False when `folder` is not a folder afterwards.
bool makePrivateFolder(const std::filesystem::path& folder);

enum class Existing { replace, keep };

// Writes `bytes` as the whole file at `path` through a temporary file beside
// it, renamed into place. For files that hold the user's links: the file is
// readable by its owner only from its first byte on (temporary files are made
// that way). A missing folder is not made: the write is simply dropped. With
// `keep`, a file that appeared at `path` meanwhile is left alone and nothing
// is written. False when nothing was written.
bool writePrivately(const std::filesystem::path& path, QByteArrayView bytes, Existing existing = Existing::replace);

} // namespace quarn::FileIO
