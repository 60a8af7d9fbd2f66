#include "platform/StreamFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

namespace quarn::FileIO {
namespace {

FileFailure failureOf(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return FileFailure::missing;
    case ENXIO: // a named pipe without a reader, a socket, a device without its driver
    case EISDIR:
        return FileFailure::notRegular;
    default:
        return FileFailure::failed;
    }
}

// The descriptor of the regular file at `path`, opened with `flags` (and
// made with `mode` when they say so), or -1 with `failure` set. O_NONBLOCK
// makes the open of a named pipe return at once instead of waiting for the
// other end; on a regular file it changes nothing. O_NOCTTY keeps a
// terminal in the file's place from becoming the process's.
int openRegular(
    const std::filesystem::path& path, int flags, FileFailure& failure, mode_t mode = 0, int* error = nullptr)
{
    int descriptor = -1;
    do
        descriptor = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, mode);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        if (error)
            *error = errno;
        failure = failureOf(errno);
        return -1;
    }
    struct stat status { };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        if (error)
            *error = S_ISREG(status.st_mode) ? errno : 0;
        failure = S_ISREG(status.st_mode) ? FileFailure::failed : FileFailure::notRegular;
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Cuts off the last line of the file open at `descriptor` (`size` bytes)
// when it has no line feed; false when that cannot be done. Read back from
// the end, so a whole file costs one byte.
bool cutTornTail(int descriptor, off_t size)
{
    char piece[4096];
    for (off_t end = size; end > 0;) {
        const off_t start = std::max<off_t>(0, end - off_t(sizeof piece));
        const auto wanted = std::size_t(end - start);
        ssize_t count = -1;
        do
            count = ::pread(descriptor, piece, wanted, start);
        while (count < 0 && errno == EINTR);
        if (count != ssize_t(wanted)) {
            // Shorter than it was a moment ago: no errno says so.
            if (count >= 0)
                errno = EIO;
            return false;
        }
        for (std::size_t at = wanted; at > 0; --at) {
            if (piece[at - 1] == '\n')
                return end == size && at == wanted ? true : ::ftruncate(descriptor, start + off_t(at)) == 0;
        }
        end = start;
    }
    return size == 0 || ::ftruncate(descriptor, 0) == 0;
}

} // namespace

// Folders missing on the way are made for their owner only, as the
// program's folder is. (FileIO::makeFolders does as much through Qt, which
// the programs built with this file go without.)
bool makePrivateFolders(const std::filesystem::path& folder)
{
    std::filesystem::path path;
    for (const auto& part : folder) {
        path /= part;
        if (::mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

std::optional<std::string> readDescriptor(int descriptor, std::size_t limit)
{
    std::string content;
    char piece[64 * 1024];
    while (content.size() <= limit) {
        const std::size_t wanted = std::min(sizeof piece, limit + 1 - content.size());
        const ssize_t count = ::read(descriptor, piece, wanted);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        content.append(piece, std::size_t(count));
    }
    return content;
}

std::optional<std::string> readStream(const std::filesystem::path& path, std::size_t limit, FileFailure* failure)
{
    FileFailure why = FileFailure::failed;
    const int descriptor = openRegular(path, O_RDONLY, why);
    if (descriptor < 0) {
        if (failure)
            *failure = why;
        return std::nullopt;
    }
    auto content = readDescriptor(descriptor, limit);
    ::close(descriptor);
    if (!content && failure)
        *failure = FileFailure::failed;
    return content;
}

std::optional<std::string> readShortLines(
    const std::filesystem::path& path, std::size_t longestLine, FileFailure* failure)
{
    return readShortLines(path, longestLine, {}, failure);
}

std::optional<std::string> readShortLines(const std::filesystem::path& path, std::size_t longestLine,
    const std::function<bool(std::string_view line)>& keep, FileFailure* failure)
{
    FileFailure why = FileFailure::failed;
    const int descriptor = openRegular(path, O_RDONLY, why);
    if (descriptor < 0) {
        if (failure)
            *failure = why;
        return std::nullopt;
    }
    const auto kept = [&](std::string_view line) { return line.size() <= longestLine && (!keep || keep(line)); };
    std::string text;
    // Made once as large as the file, not grown by copies, where all of it
    // may be kept: a copy into new memory costs a page fault a page.
    if (struct stat status{}; !keep && ::fstat(descriptor, &status) == 0 && status.st_size > 0)
        text.reserve(std::min(std::size_t(status.st_size), std::size_t(64) << 20));
    // The file goes through one piece of memory: the lines kept are copied
    // out of it a run at a time, and a line too long is never held whole.
    std::string line; // begun in an earlier piece
    bool skipping = false; // over the rest of a line too long
    char piece[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(descriptor, piece, sizeof piece);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            ::close(descriptor);
            if (failure)
                *failure = FileFailure::failed;
            return std::nullopt;
        }
        if (count == 0)
            break;
        std::string_view rest(piece, std::size_t(count));
        if (skipping || !line.empty()) {
            const auto end = rest.find('\n');
            const auto length = end == std::string_view::npos ? rest.size() : end + 1;
            if (skipping) {
                skipping = end == std::string_view::npos;
            } else if (line.size() + length > longestLine) {
                line.clear();
                skipping = end == std::string_view::npos;
            } else {
                line.append(rest.data(), length);
                if (end != std::string_view::npos) {
                    if (kept(line))
                        text += line;
                    line.clear();
                }
            }
            rest.remove_prefix(length);
        }
        // The whole lines of the piece, each end found by the C library's search.
        std::size_t run = 0; // where the run of lines kept began
        std::size_t at = 0;
        while (const void* newline = std::memchr(rest.data() + at, '\n', rest.size() - at)) {
            const std::size_t end = std::size_t(static_cast<const char*>(newline) - rest.data()) + 1;
            if (!kept(rest.substr(at, end - at))) {
                text.append(rest.data() + run, at - run);
                run = end;
            }
            at = end;
        }
        text.append(rest.data() + run, at - run);
        if (at < rest.size()) {
            if (rest.size() - at > longestLine)
                skipping = true;
            else
                line.assign(rest.substr(at));
        }
    }
    ::close(descriptor);
    // The last line, without a line end.
    if (!line.empty() && kept(line))
        text += line;
    return text;
}

std::optional<FileFailure> appendStream(const std::filesystem::path& path, std::string_view bytes)
{
    Appender appender(path);
    return appender.append(bytes);
}

Appender::Appender(std::filesystem::path path, Missing missing, Tail tail, Links links)
    : m_path(std::move(path))
    , m_missing(missing)
    , m_tail(tail)
    , m_links(links)
{
}

Appender::~Appender()
{
    close();
}

void Appender::close()
{
    if (m_descriptor >= 0)
        ::close(std::exchange(m_descriptor, -1));
}

bool Appender::empty()
{
    return m_descriptor >= 0 && ::ftruncate(m_descriptor, 0) == 0;
}

std::optional<FileFailure> Appender::failure(FileFailure why, int error)
{
    close();
    m_error = error;
    return why;
}

std::optional<FileFailure> Appender::append(std::string_view bytes, std::uintmax_t* size)
{
    // Removed or replaced since: the file at the path is the one to add to.
    struct stat status { };
    if (m_descriptor >= 0 && (::fstat(m_descriptor, &status) != 0 || status.st_nlink == 0))
        close();
    if (m_descriptor < 0) {
        FileFailure why = FileFailure::failed;
        int error = 0;
        // A torn line is read back to be found.
        const int access = m_tail == Tail::tornCut ? O_RDWR : O_WRONLY;
        const bool refusingLinks = m_links == Links::refused || m_missing == Missing::madePrivately;
        if (m_missing == Missing::stays) {
            m_descriptor = openRegular(m_path, access | O_APPEND | (refusingLinks ? O_NOFOLLOW : 0), why, 0, &error);
        } else {
            const auto openIt = [&] {
                return openRegular(m_path, access | O_APPEND | O_CREAT | O_NOFOLLOW, why, S_IRUSR | S_IWUSR, &error);
            };
            // The folder is there but for the first line in a new home: it
            // is made, for its owner only, when the file cannot be for want
            // of it.
            m_descriptor = openIt();
            if (m_descriptor < 0 && why == FileFailure::missing && makePrivateFolders(m_path.parent_path()))
                m_descriptor = openIt();
        }
        if (m_descriptor < 0) {
            // O_NOFOLLOW's refusal of a link in the file's place.
            if (error == ELOOP && refusingLinks)
                why = FileFailure::symbolicLink;
            return failure(why, error);
        }
        if (::fstat(m_descriptor, &status) != 0)
            return failure(FileFailure::failed, errno);
        if (m_tail == Tail::tornCut && status.st_nlink <= 1) {
            if (!cutTornTail(m_descriptor, status.st_size) || ::fstat(m_descriptor, &status) != 0)
                return failure(FileFailure::failed, errno);
        }
    }
    // Checked at every append: a name can be added while the file is open.
    if (status.st_nlink > 1)
        return failure(FileFailure::linked, 0);
    std::size_t written = 0;
    int error = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(m_descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            error = count < 0 ? errno : EIO;
            break;
        }
        written += std::size_t(count);
    }
    if (written < bytes.size()) {
        // What did land is taken back: a line cut short would run into the
        // next one. Giving back space wants none; should it fail all the
        // same, the error told is the write's.
        const bool takenBack = written == 0 || ::ftruncate(m_descriptor, status.st_size) == 0;
        static_cast<void>(takenBack);
        return failure(FileFailure::failed, error);
    }
    m_error = 0;
    if (size)
        *size = std::uintmax_t(status.st_size) + written;
    return std::nullopt;
}

} // namespace quarn::FileIO
