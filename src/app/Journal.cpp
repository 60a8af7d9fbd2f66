#include "app/Journal.h"

#include "core/Text.h"
#include "platform/FileIO.h"
#include "platform/ProgramFolders.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace quarn {

namespace fs = std::filesystem;

Journal::Journal(const fs::path& directory, Log* log)
    : m_url(directory / "quarn-log.jsonl")
    , m_log(log)
    , m_file(m_url, FileIO::Appender::Missing::stays, FileIO::Appender::Tail::tornCut, FileIO::Appender::Links::refused)
{
}

void Journal::append(const LogEntry& entry)
{
    std::string line = entry.encode();
    line += '\n';
    const QByteArray bytes = QByteArray::fromStdString(line);

    // Never waits: a named pipe or a device in the journal's place is
    // refused at once (and said in the log), and the entry is lost.
    std::uintmax_t size = 0;
    auto failure = FileIO::append(m_file, bytes, m_log, &size);
    std::error_code error;
    if (failure == FileIO::FileFailure::linked) {
        // Whoever may read the other name would read the user's links.
        // That file stays as it is, with what it holds.
        Logger(m_log, "files")
            .error("Started a new journal: %{public}s was a file with another name too (a hard link), which "
                   "keeps what it held",
                {ProgramFolders::shown(m_url, ProgramFolders::home())});
        fs::remove(m_url, error);
        failure = FileIO::FileFailure::missing;
    } else if (failure == FileIO::FileFailure::symbolicLink) {
        // Where it leads may be anyone's to read (the user's notes). The
        // link is put out of the way, what it leads to stays as it is.
        const fs::path aside = m_url.parent_path() / setAsideName;
        fs::rename(m_url, aside, error);
        if (error) {
            failed(error.value());
            return;
        }
        Logger(m_log, "files")
            .error("Started a new journal: %{public}s was a symbolic link, set aside as %{public}s; what it leads to "
                   "keeps what it held",
                {ProgramFolders::shown(m_url, ProgramFolders::home()),
                    ProgramFolders::shown(aside, ProgramFolders::home())});
        failure = FileIO::FileFailure::missing;
    }
    if (failure) {
        const auto status = fs::symlink_status(m_url, error);
        if (failure != FileIO::FileFailure::missing || status.type() != fs::file_type::not_found) {
            // There but not writable: its history is kept, this entry is
            // lost. (Something else than a file is said by the append.)
            if (failure != FileIO::FileFailure::notRegular)
                failed(m_file.error());
            return;
        }
        // A missing journal is made whole, never by an append. It holds the
        // user's links: owner only from its first byte. A journal another
        // write made meanwhile is kept.
        errno = 0;
        if (FileIO::writePrivately(m_url, bytes, FileIO::Existing::keep))
            written();
        else
            failed(errno);
        return;
    }
    written();
    if (size > sizeLimit)
        trim();
}

void Journal::failed(int error)
{
    ++m_lost;
    if (m_failure)
        return; // said when it began
    m_failure = error ? std::strerror(error) : "the file can’t be written";
    Logger(m_log, "files")
        .error("Couldn’t write the journal %{public}s: %{public}s. Links are still handled; the journal misses "
               "them until it can be written again",
            {ProgramFolders::shown(m_url, ProgramFolders::home()), *m_failure});
    if (onFailure)
        onFailure(m_failure);
}

void Journal::written()
{
    if (!m_failure)
        return;
    Logger(m_log, "files")
        .notice("The journal %{public}s is written again; it misses %ld entries",
            {ProgramFolders::shown(m_url, ProgramFolders::home()), std::exchange(m_lost, 0)});
    m_failure.reset();
    if (onFailure)
        onFailure(m_failure);
}

void Journal::trim()
{
    const auto bytes = FileIO::readBytes(m_url, m_log);
    if (!bytes)
        return;
    const qsizetype size = bytes->size();
    qsizetype start = std::max<qsizetype>(0, size - static_cast<qsizetype>(keptSize));
    const qsizetype lineFeed = bytes->indexOf('\n', start);
    if (lineFeed >= 0 && bytes->indexOf('\n', lineFeed + 1) < 0) {
        // The tail's only line feed ends the newest entry, which begins
        // before the tail: that entry is kept whole, longer as it is.
        start = lineFeed > 0 ? bytes->lastIndexOf('\n', lineFeed - 1) + 1 : 0;
    } else if (lineFeed >= 0) {
        // The first line of the tail is dropped even when it happens to be
        // whole: what is kept then always starts at the start of an entry.
        start = lineFeed + 1;
    }
    FileIO::writePrivately(m_url, QByteArrayView(*bytes).sliced(start));
    m_file.close();
}

void Journal::clear()
{
    m_file.close();
    std::error_code ignored;
    fs::remove(m_url, ignored);
}

std::vector<LogEntry> Journal::entries(Date since) const
{
    const auto bytes = FileIO::readBytes(m_url, m_log);
    if (!bytes)
        return {};
    const std::string_view text(bytes->constData(), static_cast<std::size_t>(bytes->size()));
    if (!Text::isValidUtf8(text))
        return {};

    std::vector<LogEntry> result;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const auto line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        auto entry = LogEntry::decode(line);
        if (entry && entry->t >= since)
            result.push_back(std::move(*entry));
    }
    return result;
}

} // namespace quarn
