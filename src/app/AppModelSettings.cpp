#include "app/AppModel.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>

#include <chrono>
#include <string>
#include <system_error>

namespace quarn {

namespace {

namespace fs = std::filesystem;

// counts.json is written this long after the last counted link, so a burst
// of links gives one write.
constexpr Scheduler::Duration countsSaveDelay = std::chrono::seconds(2);

QString qPath(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// Replaces the file at `path` with `bytes` through a temporary file beside
// it. The counts name the user's rules and when links came, so the file is
// readable by its owner only from its first byte on (temporary files are made
// that way). A missing folder is not made: the write is simply dropped.
void replacePrivately(const fs::path& path, const std::string& bytes)
{
    QTemporaryFile temporary(qPath(path) + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        return;
    const auto size = static_cast<qint64>(bytes.size());
    if (temporary.write(bytes.data(), size) != size || !temporary.flush())
        return;
    const fs::path temporaryPath = QFile::encodeName(temporary.fileName()).toStdString();
    temporary.close();
    std::error_code error;
    fs::rename(temporaryPath, path, error);
    if (!error)
        temporary.setAutoRemove(false); // its name now belongs to counts.json
}

} // namespace

void AppModel::saveCounts()
{
    replacePrivately(countsURL(), m_counts.encode());
}

void AppModel::scheduleCountsSave()
{
    if (m_countsSave)
        m_countsSave->cancel();
    const QPointer<AppModel> weak(this);
    m_countsSave = m_platform.scheduler->after(countsSaveDelay, [weak] {
        if (weak)
            weak->saveCounts();
    });
}

void AppModel::flushCounts()
{
    // A save scheduled in this run, pending or done, means there are counts
    // of this run to keep; without one counts.json is left as it was read.
    if (!m_countsSave)
        return;
    m_countsSave->cancel();
    saveCounts();
}

} // namespace quarn
