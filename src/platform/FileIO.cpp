#include "platform/FileIO.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <system_error>

namespace fs = std::filesystem;

namespace quarn::FileIO {

QString qPath(const fs::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

fs::path stdPath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

std::optional<QByteArray> readBytes(const fs::path& path)
{
    QFile file(qPath(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

std::optional<std::string> readAll(const fs::path& path)
{
    const auto bytes = readBytes(path);
    if (!bytes)
        return std::nullopt;
    return bytes->toStdString();
}

bool writeAtomically(const fs::path& path, QByteArrayView bytes, const AtomicWrite& options)
{
    if (options.makeFolder && !QDir().mkpath(qPath(path.parent_path())))
        return false;
    QSaveFile file(qPath(path));
    const auto failed = [&] {
        if (options.error)
            *options.error = file.errorString();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    if ((options.ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        || file.write(bytes.data(), bytes.size()) != bytes.size()) {
        failed();
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return failed();
    return true;
}

bool writePrivately(const fs::path& path, QByteArrayView bytes, Existing existing)
{
    QTemporaryFile temporary(qPath(path) + QStringLiteral(".XXXXXX"));
    if (!temporary.open())
        return false;
    if (temporary.write(bytes.data(), bytes.size()) != bytes.size() || !temporary.flush())
        return false;
    if (existing == Existing::keep) {
        // This rename never replaces a file. Once renamed, the temporary
        // file's name is the one at `path`, which it must not remove.
        if (!temporary.rename(qPath(path)))
            return false;
        temporary.setAutoRemove(false);
        return true;
    }
    const fs::path temporaryPath = stdPath(temporary.fileName());
    temporary.close();
    std::error_code error;
    fs::rename(temporaryPath, path, error);
    if (error)
        return false;
    temporary.setAutoRemove(false); // its name now belongs to the file at `path`
    return true;
}

} // namespace quarn::FileIO
