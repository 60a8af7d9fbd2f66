/*
 * Builds zip archives for tests in two steps. entriesOf reads a file tree into ZipEntry values
 * held in memory. writeZip streams any list of entries, whether read from disk or written by hand,
 * through libarchive's zip writer. Because the entries sit in a plain vector between the two
 * calls, a test can reorder, edit or forge entries before writing them.
 */
#include "support/Zip.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

namespace fs = std::filesystem;

namespace quarn::test {

std::vector<ZipEntry> entriesOf(const fs::path& base, const fs::path& item)
{
    // The item itself comes first, then everything beneath it. Paths compare element by element,
    // so sorting puts "a" before "a/b": each folder precedes its contents, and the order is the
    // same on every run.
    std::vector<fs::path> paths{item};
    for (const auto& found : fs::recursive_directory_iterator(item))
        paths.push_back(found.path());
    std::sort(paths.begin(), paths.end());

    std::vector<ZipEntry> entries;
    for (const auto& path : paths) {
        // symlink_status describes a link itself rather than its target, so links are stored as
        // links and never followed.
        const auto status = fs::symlink_status(path);
        ZipEntry entry;
        entry.path = fs::relative(path, base).generic_string();
        // Keeps the permission bits plus setuid, setgid and sticky. A file with mode 0755 is
        // stored as 0755.
        entry.mode = unsigned(status.permissions()) & 07777;
        if (fs::is_symlink(status)) {
            entry.kind = ZipEntry::Kind::link;
            // The link target is stored exactly as written, relative or absolute, without being
            // resolved.
            entry.content = fs::read_symlink(path).string();
        } else if (fs::is_directory(status)) {
            entry.kind = ZipEntry::Kind::folder;
        } else {
            // Anything that is neither a link nor a folder is read byte for byte as a file; kind
            // keeps its default, file.
            std::ifstream in(path, std::ios::binary);
            entry.content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool writeZip(const fs::path& zip, const std::vector<ZipEntry>& entries)
{
    // The unique_ptr frees the writer on every return path, including the early false returns.
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), archive_write_free);
    if (archive_write_set_format_zip(writer.get()) != ARCHIVE_OK
        || archive_write_open_filename(writer.get(), zip.c_str()) != ARCHIVE_OK)
        return false;
    for (const auto& item : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(entry.get(), item.path.c_str());
        archive_entry_set_perm(entry.get(), item.mode);
        // Every entry gets the same fixed mtime, so the archive carries no time taken from the
        // run.
        archive_entry_set_mtime(entry.get(), 1767225600, 0);
        switch (item.kind) {
        case ZipEntry::Kind::file:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            // The size must be in the header before the data is written.
            archive_entry_set_size(entry.get(), la_int64_t(item.content.size()));
            break;
        case ZipEntry::Kind::folder:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        case ZipEntry::Kind::link:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), item.content.c_str());
            break;
        case ZipEntry::Kind::device:
            // entriesOf never produces a device entry; this case is only for entries a test builds
            // by hand.
            archive_entry_set_filetype(entry.get(), AE_IFCHR);
            archive_entry_set_rdev(entry.get(), 0x0103);
            break;
        }
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK)
            return false;
        // Only files have data to write, and an empty file needs no write call. A short write
        // counts as failure.
        if (item.kind == ZipEntry::Kind::file && !item.content.empty()
            && archive_write_data(writer.get(), item.content.data(), item.content.size())
                != la_ssize_t(item.content.size()))
            return false;
    }
    // Closing finishes the archive, so its result decides success.
    return archive_write_close(writer.get()) == ARCHIVE_OK;
}

} // namespace quarn::test
