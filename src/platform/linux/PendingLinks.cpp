#include "platform/linux/PendingLinks.h"

#include "platform/FileIO.h"

#include <QList>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>

namespace quarn {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string encode(const PendingLinks::Entry& entry)
{
    json line = {
        {"id", entry.id},
        {"t", secondsSince1970(entry.at)},
        {"text", entry.link.text},
        {"sender", entry.link.sender},
    };
    if (entry.link.source)
        line["source"] = *entry.link.source;
    return line.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string doneLine(std::uint64_t id)
{
    return json{{"done", id}}.dump() + "\n";
}

// Folders missing on the way are made private, as the program's folder is.
bool makeFolder(const fs::path& folder)
{
    fs::path path;
    for (const auto& part : folder) {
        path /= part;
        if (mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

} // namespace

PendingLinks::PendingLinks(const fs::path& folder)
    : m_folder(folder)
    , m_file(folder / fileName)
{
}

std::vector<PendingLinks::Entry> PendingLinks::takeOver()
{
    const auto bytes = FileIO::readBytes(m_file);
    if (!bytes)
        return {};
    std::map<std::uint64_t, Entry> waiting;
    std::uint64_t last = 0;
    for (const QByteArray& line : bytes->split('\n')) {
        // A line the dying process did not finish is no entry.
        const json value = json::parse(line.constBegin(), line.constEnd(), nullptr, false);
        if (!value.is_object())
            continue;
        if (const auto done = value.find("done"); done != value.end() && done->is_number_unsigned()) {
            waiting.erase(done->get<std::uint64_t>());
            continue;
        }
        const auto id = value.find("id");
        const auto t = value.find("t");
        const auto text = value.find("text");
        if (id == value.end() || !id->is_number_unsigned() || t == value.end() || !t->is_number() || text == value.end()
            || !text->is_string())
            continue;
        Entry entry{.id = id->get<std::uint64_t>(), .at = dateFromSeconds1970(t->get<double>()), .link = {}};
        entry.link.text = text->get<std::string>();
        if (const auto sender = value.find("sender"); sender != value.end() && sender->is_number_integer())
            entry.link.sender = sender->get<ProcessID>();
        if (const auto source = value.find("source"); source != value.end() && source->is_string())
            entry.link.source = source->get<std::string>();
        last = std::max(last, entry.id);
        waiting[entry.id] = std::move(entry);
    }

    std::vector<Entry> entries;
    std::string kept;
    for (auto& [id, entry] : waiting) {
        kept += encode(entry);
        m_waiting.insert(id);
        entries.push_back(std::move(entry));
    }
    m_nextID = last + 1;
    if (entries.empty()) {
        std::error_code ignored;
        fs::remove(m_file, ignored);
    } else {
        // Only what still waits, so the file does not grow from run to run.
        FileIO::writePrivately(m_file, QByteArrayView(kept.data(), qsizetype(kept.size())));
    }
    return entries;
}

std::vector<PendingLinks::Entry> PendingLinks::add(const std::vector<IncomingLinks::Link>& links, Date at, bool* kept)
{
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

void PendingLinks::handled(const std::vector<std::uint64_t>& ids)
{
    std::string lines;
    for (const std::uint64_t id : ids) {
        if (m_waiting.erase(id))
            lines += doneLine(id);
    }
    if (lines.empty())
        return;
    if (m_waiting.empty()) {
        std::error_code ignored;
        fs::remove(m_file, ignored);
        return;
    }
    append(lines);
}

bool PendingLinks::append(const std::string& lines)
{
    if (!makeFolder(m_folder))
        return false;
    const int fd = open(m_file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    std::size_t written = 0;
    while (written < lines.size()) {
        const ssize_t count = write(fd, lines.data() + written, lines.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        written += std::size_t(count);
    }
    close(fd);
    return written == lines.size();
}

} // namespace quarn
