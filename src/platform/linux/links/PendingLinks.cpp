#include "platform/linux/links/PendingLinks.h"

#include "core/JsonText.h"
#include "platform/FileIO.h"

#include <QByteArrayView>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace quarn {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string encode(const PendingLinks::Entry& entry)
{
    // The keys in the order a document would have them.
    std::string line = "{\"id\":";
    JsonText::appendNumber(line, entry.id);
    line += ",\"sender\":";
    JsonText::appendNumber(line, std::int64_t(entry.link.sender));
    if (entry.link.source) {
        line += ",\"source\":";
        JsonText::appendString(line, *entry.link.source);
    }
    line += ",\"t\":";
    JsonText::appendNumber(line, secondsSince1970(entry.at));
    line += ",\"text\":";
    JsonText::appendString(line, entry.link.text);
    line += "}\n";
    return line;
}

std::string idLine(std::string_view key, std::uint64_t id)
{
    std::string line = "{\"";
    line += key;
    line += "\":";
    JsonText::appendNumber(line, id);
    line += "}\n";
    return line;
}

std::string doneLine(std::uint64_t id)
{
    return idLine("done", id);
}

std::string askingLine(std::uint64_t id)
{
    return idLine("asking", id);
}

// Up to `size` bytes from `offset` on.
std::string readAt(int fd, off_t offset, off_t size)
{
    std::string bytes(std::size_t(std::max<off_t>(size, 0)), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t count = pread(fd, bytes.data() + got, bytes.size() - got, offset + off_t(got));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        got += std::size_t(count);
    }
    bytes.resize(got);
    return bytes;
}

// Far from where any earlier run's ids are: each run starts at a random
// place below 2^52, and no run comes near using up the room before the next.
std::uint64_t randomStart()
{
    std::random_device device;
    const std::uint64_t high = device();
    const std::uint64_t low = device();
    return ((high << 32 | low) >> 12) + 1;
}

// `line` with the words some JSON writers put for numbers no JSON holds
// (NaN, Infinity, -Infinity) outside its strings read as null; none when it
// has none of them. Such a line is no JSON, yet no torn one either.
std::optional<std::string> withNonFiniteAsNull(std::string_view line)
{
    static constexpr std::string_view words[] = {"NaN", "Infinity", "-Infinity"};
    std::string result;
    bool found = false;
    bool inString = false;
    for (std::size_t at = 0; at < line.size();) {
        const char c = line[at];
        if (inString) {
            if (c == '\\' && at + 1 < line.size()) {
                result.append(line.substr(at, 2));
                at += 2;
                continue;
            }
            inString = c != '"';
        } else if (c == '"') {
            inString = true;
        } else {
            const auto word = std::find_if(std::begin(words), std::end(words),
                [&](std::string_view candidate) { return line.substr(at).starts_with(candidate); });
            if (word != std::end(words)) {
                result += "null";
                at += word->size();
                found = true;
                continue;
            }
        }
        result += c;
        ++at;
    }
    if (!found)
        return std::nullopt;
    return result;
}

std::optional<std::uint64_t> idIn(const json& value, const char* key)
{
    const auto found = value.find(key);
    if (found == value.end() || !found->is_number_unsigned())
        return std::nullopt;
    return found->get<std::uint64_t>();
}

} // namespace

PendingLinks::Left::Left(int fd, off_t size, dev_t device, ino_t inode)
    : m_fd(fd)
    , m_size(size)
    , m_device(device)
    , m_inode(inode)
{
}

PendingLinks::Left::~Left()
{
    if (m_fd >= 0)
        close(m_fd);
}

PendingLinks::Left::Left(Left&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_size(other.m_size)
    , m_device(other.m_device)
    , m_inode(other.m_inode)
{
}

PendingLinks::PendingLinks(const fs::path& folder, Logger log)
    : m_folder(folder)
    , m_file(folder / fileName)
    , m_log(std::move(log))
    , m_nextID(randomStart())
    , m_appender(m_file, FileIO::Appender::Missing::madePrivately)
{
}

PendingLinks::~PendingLinks()
{
    const bool opened = m_appender.isOpen();
    m_appender.close();
    // What this run wrote says only that its links were settled.
    if (opened && m_waiting.empty() && !m_takingOver) {
        std::error_code ignored;
        fs::remove(m_file, ignored);
    }
}

std::optional<PendingLinks::Left> PendingLinks::openLeft()
{
    const std::lock_guard lock(m_mutex);
    // Never blocks: a FIFO opens at once, and is no regular file.
    const int fd = open(m_file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        switch (error) {
        case ENOENT:
            break;
        case ELOOP:
            setAside("it is a symbolic link");
            break;
        // What stands there can't be opened as a file of this user's (a
        // socket, a device without its driver, a file not readable by
        // them): left there, it would keep every later run from keeping
        // its links too.
        case ENXIO:
        case ENODEV:
        case EACCES:
        case EPERM:
        case EISDIR:
            setAside(std::string("it can’t be opened: ") + std::strerror(error));
            break;
        default:
            // A passing shortage (of descriptors, of memory): it stays for
            // the next start.
            m_log.error("Couldn’t read the links an earlier run left in %{public}s: %{public}s",
                {m_file.string(), std::strerror(error)});
            break;
        }
        return std::nullopt;
    }
    struct stat status { };
    if (fstat(fd, &status) != 0) {
        m_log.error("Couldn’t read the links an earlier run left in %{public}s: %{public}s",
            {m_file.string(), std::strerror(errno)});
        close(fd);
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        close(fd);
        setAside("it is not a regular file");
        return std::nullopt;
    }
    if (status.st_size > maxFileSize) {
        close(fd);
        setAside("it holds " + std::to_string(status.st_size) + " bytes, more than any run leaves");
        return std::nullopt;
    }
    if (status.st_nlink > 1) {
        // Its other name may be anyone's file (the user's notes): nothing
        // in it is this program's to open. That name keeps what it held.
        close(fd);
        std::error_code error;
        fs::remove(m_file, error);
        m_log.error("Didn’t take over the links an earlier run left in %{public}s: it had another name too (a hard "
                    "link), which keeps what it held; %{public}s",
            {m_file.string(),
                error ? "couldn’t remove this name: " + error.message() : std::string("removed this name")});
        return std::nullopt;
    }
    m_takingOver = true;
    return Left(fd, status.st_size, status.st_dev, status.st_ino);
}

std::vector<PendingLinks::Entry> PendingLinks::read(Left& left)
{
    const std::string bytes = readAt(left.m_fd, 0, left.m_size);
    std::vector<Entry> entries;
    std::unordered_map<std::uint64_t, std::size_t> positions;
    std::vector<bool> settled;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string_view line(bytes.data() + start, end - start);
        start = end + 1;
        // A line the dying process did not finish is no entry.
        json value = json::parse(line.begin(), line.end(), nullptr, false);
        if (value.is_discarded()) {
            if (const auto readable = withNonFiniteAsNull(line))
                value = json::parse(*readable, nullptr, false);
        }
        if (!value.is_object())
            continue;
        if (const auto done = idIn(value, "done")) {
            if (const auto found = positions.find(*done); found != positions.end())
                settled[found->second] = true;
            continue;
        }
        if (const auto asking = idIn(value, "asking")) {
            if (const auto found = positions.find(*asking); found != positions.end())
                entries[found->second].asking = true;
            continue;
        }
        const auto id = idIn(value, "id");
        const auto text = value.find("text");
        if (!id || positions.contains(*id) || text == value.end() || !text->is_string())
            continue;
        // A time no date can hold, or none (no number, no "t"), is no time
        // this program wrote: the link is taken as answered for long ago,
        // never as recent, and is there to be said as not opened.
        const auto t = value.find("t");
        const Date at
            = t != value.end() && t->is_number() ? dateIfRepresentable(t->get<double>()).value_or(Date{}) : Date{};
        Entry entry{.id = *id, .at = at, .link = {}};
        entry.link.text = text->get<std::string>();
        if (const auto sender = value.find("sender"); sender != value.end() && sender->is_number_integer())
            entry.link.sender = sender->get<ProcessID>();
        if (const auto source = value.find("source"); source != value.end() && source->is_string())
            entry.link.source = source->get<std::string>();
        positions.emplace(entry.id, entries.size());
        entries.push_back(std::move(entry));
        settled.push_back(false);
    }
    std::vector<Entry> waiting;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!settled[i])
            waiting.push_back(std::move(entries[i]));
    }
    return waiting;
}

void PendingLinks::adopt(const Left& left, const std::vector<Entry>& entries)
{
    const std::lock_guard lock(m_mutex);
    std::string kept;
    for (const auto& entry : entries) {
        kept += encode(entry);
        if (entry.asking)
            kept += askingLine(entry.id);
        m_waiting.insert(entry.id);
    }
    // What this run kept since the file was opened follows, as it is.
    if (const int fd = open(m_file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
        struct stat status { };
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
            const bool same = status.st_dev == left.m_device && status.st_ino == left.m_inode;
            const off_t from = same ? std::min(left.m_size, status.st_size) : 0;
            kept += readAt(fd, from, status.st_size - from);
        }
        close(fd);
    }
    m_takingOver = false;
    // The file is replaced or removed: what comes next goes to the new one.
    m_appender.close();
    if (m_waiting.empty()) {
        std::error_code ignored;
        fs::remove(m_file, ignored);
        return;
    }
    // Only what still waits, so the file does not grow from run to run.
    FileIO::writePrivately(m_file, QByteArrayView(kept.data(), qsizetype(kept.size())));
}

std::vector<PendingLinks::Entry> PendingLinks::takeOver()
{
    auto left = openLeft();
    if (!left)
        return {};
    auto entries = read(*left);
    adopt(*left, entries);
    return entries;
}

std::vector<PendingLinks::Entry> PendingLinks::add(const std::vector<IncomingLinks::Link>& links, Date at, bool* kept)
{
    const std::lock_guard lock(m_mutex);
    std::vector<Entry> entries;
    std::string lines;
    for (const auto& link : links) {
        entries.push_back({.id = m_nextID++, .at = at, .link = link});
        lines += encode(entries.back());
        m_waiting.insert(entries.back().id);
    }
    const bool written = lines.empty() || append(lines);
    if (kept)
        *kept = written;
    return entries;
}

void PendingLinks::asking(std::uint64_t id)
{
    const std::lock_guard lock(m_mutex);
    if (m_waiting.contains(id))
        append(askingLine(id));
}

void PendingLinks::handled(const std::vector<std::uint64_t>& ids)
{
    const std::lock_guard lock(m_mutex);
    std::string lines;
    for (const std::uint64_t id : ids) {
        if (m_waiting.erase(id))
            lines += doneLine(id);
    }
    if (lines.empty())
        return;
    // Emptied, the file says as much as with these lines: nothing waits.
    if (m_waiting.empty() && !m_takingOver && m_size > emptiedPast && m_appender.empty()) {
        m_size = 0;
        return;
    }
    append(lines);
}

bool PendingLinks::append(const std::string& lines)
{
    std::uintmax_t size = 0;
    auto failure = m_appender.append(lines, &size);
    if (failure == FileIO::FileFailure::linked) {
        // Whoever may read its other name would read the links. That one
        // keeps what it held; the links still waiting are handled all the
        // same, only what this run kept of them before is not in the new file.
        m_log.error("Started %{public}s anew: it had another name too (a hard link), which keeps what it held",
            {m_file.string()});
        std::error_code ignored;
        fs::remove(m_file, ignored);
        failure = m_appender.append(lines, &size);
    }
    if (failure)
        return false;
    m_size = off_t(size);
    return true;
}

void PendingLinks::setAside(const std::string& why)
{
    const fs::path aside = m_folder / setAsideName;
    m_appender.close();
    if (std::rename(m_file.c_str(), aside.c_str()) == 0) {
        m_log.error("Didn’t take over the links an earlier run left in %{public}s: %{public}s; set aside as %{public}s",
            {m_file.string(), why, aside.string()});
        return;
    }
    m_log.error("Didn’t take over the links an earlier run left in %{public}s: %{public}s, and couldn’t set it "
                "aside: %{public}s",
        {m_file.string(), why, std::strerror(errno)});
}

} // namespace quarn
