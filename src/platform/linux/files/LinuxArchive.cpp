/*
 * Unpacks zip archives into a folder and writes zip archives to an open descriptor, both through
 * libarchive. extractZip creates the destination and makes both paths absolute, then runs
 * extractHere on a thread that has its own working folder, set to the destination, so relative
 * entry paths land there without moving the working folder of the rest of the process. extractHere
 * stops at the first entry that is not a file, folder or link, or is a link reaching outside the
 * folder. writeZip adds the entries in order, all with one modification time, and stops at the
 * first that fails.
 */
#include "platform/Archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sched.h>
#include <unistd.h>

#include <memory>
#include <string_view>
#include <thread>

namespace fs = std::filesystem;

namespace quarn::Archive {
namespace {

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

// libarchive refuses paths holding "..", writing through an existing link and absolute paths;
// entries keep their stored modification times.
constexpr int secureOptions = ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS
    | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS | ARCHIVE_EXTRACT_TIME;

// Whether a link at `path` (relative to the folder) pointing at `target`
// stays inside the folder.
bool linkStaysInside(std::string_view path, std::string_view target)
{
    if (target.empty() || target.front() == '/')
        return false;
    // Counts the folders above the link. For "a/b/l" to "../../x", depth starts at 2, goes 1, 0,
    // then 1 for "x": allowed. "../../../x" reaches -1 and is refused.
    long depth = 0; // of the folder holding the link
    for (const auto& part : fs::path(path).parent_path()) {
        if (!part.empty() && part != ".")
            ++depth;
    }
    for (const auto& part : fs::path(target)) {
        if (part.empty() || part == ".")
            continue;
        depth += part == ".." ? -1 : 1;
        // Checked after every step, not only at the end: a link "l" at the top pointing to
        // "../top/x" ends at depth 1 but passes above the folder on the way, so it is refused.
        if (depth < 0)
            return false;
    }
    return true;
}

bool copyData(archive* reader, archive* writer)
{
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    while (true) {
        // Each block is written at the offset it was read from, so gaps the reader skips stay gaps
        // in the written file.
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return true;
        if (status != ARCHIVE_OK || archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
            return false;
    }
}

// Unpacks with the working folder set to `destination`: libarchive's checks
// against absolute paths and ".." hold only for paths relative to it.
bool extractHere(const fs::path& archivePath)
{
    Reader reader(archive_read_new(), archive_read_free);
    Writer writer(archive_write_disk_new(), archive_write_free);
    if (!reader || !writer)
        return false;
    archive_read_support_format_zip(reader.get());
    archive_write_disk_set_options(writer.get(), secureOptions);
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 1 << 16) != ARCHIVE_OK)
        return false;

    while (true) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            return false;
        const auto type = archive_entry_filetype(entry);
        // Any other kind of entry, such as a device or a pipe, fails the whole unpacking rather
        // than being skipped.
        if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
            return false;
        if (type == AE_IFLNK) {
            const char* path = archive_entry_pathname(entry);
            const char* target = archive_entry_symlink(entry);
            if (!path || !target || !linkStaysInside(path, target))
                return false;
        }
        // Masking with 0777 drops the setuid, setgid and sticky bits before the entry is written.
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return false;
        if (type == AE_IFREG && !copyData(reader.get(), writer.get()))
            return false;
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return false;
    }
    // A failure while closing the writer also counts as a failed unpacking.
    return archive_write_close(writer.get()) == ARCHIVE_OK;
}

} // namespace

bool extractZip(const fs::path& archivePath, const fs::path& destination)
{
    std::error_code error;
    fs::create_directories(destination, error);
    const fs::path source = fs::absolute(archivePath, error);
    const fs::path into = fs::absolute(destination, error);
    if (error)
        return false;
    // The working folder is shared by every thread of the process; a thread
    // of its own that no longer shares it may change it safely.
    bool done = false;
    std::thread worker([&] {
        // When unshare or chdir fails, nothing is unpacked and done stays false.
        if (::unshare(CLONE_FS) != 0 || ::chdir(into.c_str()) != 0)
            return;
        done = extractHere(source);
    });
    // Joining before reading done, because the thread writes done and reads into and source
    // through references.
    worker.join();
    return done;
}

namespace {

struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

bool addEntry(archive* zip, const ZipEntry& item, std::int64_t modifiedSeconds)
{
    const std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
    if (!entry)
        return false;
    archive_entry_set_pathname(entry.get(), item.name.c_str());
    archive_entry_set_filetype(entry.get(), item.isFolder ? AE_IFDIR : AE_IFREG);
    // Owner-only permissions: 0700 for folders, 0600 for files.
    archive_entry_set_perm(entry.get(), item.isFolder ? 0700 : 0600);
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.isFolder ? 0 : item.bytes.size()));
    archive_entry_set_mtime(entry.get(), static_cast<time_t>(modifiedSeconds), 0);
    if (archive_write_header(zip, entry.get()) != ARCHIVE_OK)
        return false;
    // A folder or an empty file is complete once its header is written.
    if (item.isFolder || item.bytes.empty())
        return true;
    // Counts as written only when one call takes the whole buffer.
    return archive_write_data(zip, item.bytes.data(), item.bytes.size())
        == static_cast<la_ssize_t>(item.bytes.size());
}

} // namespace

bool writeZip(int descriptor, const std::vector<ZipEntry>& entries, std::int64_t modifiedSeconds)
{
    const Writer writer(archive_write_new(), &archive_write_free);
    bool written = writer && archive_write_set_format_zip(writer.get()) == ARCHIVE_OK
        && archive_write_open_fd(writer.get(), descriptor) == ARCHIVE_OK;
    for (std::size_t i = 0; written && i < entries.size(); ++i)
        written = addEntry(writer.get(), entries[i], modifiedSeconds);
    // Closing writes the archive's directory at its end.
    return written && archive_write_close(writer.get()) == ARCHIVE_OK;
}

} // namespace quarn::Archive
