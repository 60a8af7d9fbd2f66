#pragma once

// Whole-file reads and writes through Qt, written once for every file the
// program keeps (rules, counts, journal, settings, desktop entries). File
// names are bytes on disk; Qt reads them as UTF-8.
//
// FileIO::readStream (StreamFile.h) reads a whole file without Qt.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>

namespace quarn::FileIO {

// A path as Qt names it, and back.
QString qPath(const std::filesystem::path& path);
std::filesystem::path stdPath(const QString& path);

// The whole file; none when it cannot be opened or read (a folder in its
// place included).
std::optional<QByteArray> readBytes(const std::filesystem::path& path);
std::optional<std::string> readAll(const std::filesystem::path& path);

struct AtomicWrite {
    // Makes the missing folders above the file first; the write fails when
    // they cannot be made.
    bool makeFolder = false;
    // The new file is readable and writable by its owner only.
    bool ownerOnly = false;
    // When given, receives Qt's description of the step that failed.
    QString* error = nullptr;
};

// Replaces the file at `path` with `bytes` once all of them are written
// (QSaveFile), so a failed write leaves the old file whole. False when
// nothing was replaced.
bool writeAtomically(const std::filesystem::path& path, QByteArrayView bytes, const AtomicWrite& options = {});

enum class Existing { replace, keep };

// Writes `bytes` as the whole file at `path` through a temporary file beside
// it, renamed into place. For files that hold the user's links: the file is
// readable by its owner only from its first byte on (temporary files are made
// that way). A missing folder is not made: the write is simply dropped. With
// `keep`, a file that appeared at `path` meanwhile is left alone and nothing
// is written. False when nothing was written.
bool writePrivately(const std::filesystem::path& path, QByteArrayView bytes, Existing existing = Existing::replace);

} // namespace quarn::FileIO
