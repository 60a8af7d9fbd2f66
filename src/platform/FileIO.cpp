#include "platform/FileIO.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <system_error>
#include <vector>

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

bool makeFolders(const fs::path& folder, bool ownerOnly)
{
    if (!ownerOnly)
        return QDir().mkpath(qPath(folder));
    // The missing ones, outermost first. Each is made with its mode at
    // once, so none is ever open to others.
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path at = folder; !at.empty() && !fs::exists(at, error); at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.parent_path())
            break;
    }
    constexpr auto ownerAll = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // Made meanwhile by someone else is as good.
        if (!QDir().mkdir(qPath(*it), ownerAll) && !fs::is_directory(*it, error))
            return false;
    }
    return fs::is_directory(folder, error);
}

bool makePrivateFolder(const fs::path& folder)
{
    if (!makeFolders(folder, true))
        return false;
    std::error_code error;
    const auto status = fs::symlink_status(folder, error);
    constexpr auto others = fs::perms::group_all | fs::perms::others_all;
    if (!error && status.type() == fs::file_type::directory && (status.permissions() & others) != fs::perms::none)
        fs::permissions(folder, others, fs::perm_options::remove, error);
    return true;
}

bool writeAtomically(const fs::path& path, QByteArrayView bytes, const AtomicWrite& options)
{
    if (options.makeFolder && !makeFolders(path.parent_path(), options.ownerOnly))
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
