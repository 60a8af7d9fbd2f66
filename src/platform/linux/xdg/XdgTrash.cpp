#include "platform/linux/xdg/XdgTrash.h"

#include "platform/FileIO.h"
#include "platform/linux/xdg/XdgPaths.h"

#include <QDateTime>
#include <QFile>
#include <QUrl>

#include <cstdio>
#include <system_error>

namespace fs = std::filesystem;

namespace quarn {
namespace {

// Names tried for one item before giving up: the name itself, then the
// name with a number, as Qt numbers the items it trashes.
constexpr int namesTried = 10000;

std::string trashedName(const std::string& name, int counter)
{
    if (counter == 0)
        return name;
    char number[8];
    std::snprintf(number, sizeof number, "-%04d", counter);
    return name + number;
}

// A symbolic link goes to the Trash itself, whether it leads anywhere or
// not: Qt's trashing looks at what a link leads to, and fails on one that
// leads nowhere. It goes to the user's own Trash, renamed there: links to
// be trashed lie in the user's home, as ~/Applications does.
std::optional<std::string> trashLink(const fs::path& item)
{
    std::error_code error;
    const fs::path source = fs::absolute(item, error).lexically_normal();
    if (error)
        return error.message();
    const fs::path trash = XdgPaths::dataHome() / "Trash";
    const fs::path files = trash / "files";
    const fs::path info = trash / "info";
    // The Trash holds what the user threw away: theirs alone.
    if (!FileIO::makeFolders(trash.parent_path(), false) || !FileIO::makeFolders(files, true)
        || !FileIO::makeFolders(info, true))
        return "couldn’t make the Trash at " + trash.string();

    const QByteArray record = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(FileIO::qPath(source), "/")
        + "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + "\n";
    const std::string name = source.filename().string();
    for (int counter = 0; counter < namesTried; ++counter) {
        const std::string trashed = trashedName(name, counter);
        if (fs::symlink_status(files / trashed, error).type() != fs::file_type::not_found)
            continue;
        // The info file claims the name: it is made only where none is.
        const fs::path infoPath = info / (trashed + ".trashinfo");
        QFile infoFile(FileIO::qPath(infoPath));
        if (!infoFile.open(
                QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            if (fs::symlink_status(infoPath, error).type() != fs::file_type::not_found)
                continue;
            return infoFile.errorString().toStdString();
        }
        const bool written = infoFile.write(record) == record.size() && infoFile.flush();
        const std::string writeError = infoFile.errorString().toStdString();
        infoFile.close();
        if (written)
            fs::rename(source, files / trashed, error);
        if (!written || error) {
            const std::string description = written ? error.message() : writeError;
            fs::remove(infoPath, error);
            return description;
        }
        return std::nullopt;
    }
    return std::string("couldn’t move it to the Trash");
}

} // namespace

std::optional<std::string> XdgTrash::moveToTrash(const std::filesystem::path& item)
{
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(item, error)))
        return trashLink(item);
    QFile file(FileIO::qPath(item));
    if (file.moveToTrash())
        return std::nullopt;
    const QString description = file.errorString();
    if (description.isEmpty() || description == QStringLiteral("Unknown error"))
        return std::string("couldn’t move it to the Trash");
    return description.toStdString();
}

} // namespace quarn
