#include "platform/FileIO.h"

#include "platform/ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <limits>
#include <string_view>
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

void sayNotRegular(Log* log, const fs::path& path)
{
    if (!log)
        return;
    std::error_code error;
    const char* what = "not a regular file";
    switch (fs::status(path, error).type()) {
    case fs::file_type::fifo:
        what = "a named pipe, not a regular file";
        break;
    case fs::file_type::character:
    case fs::file_type::block:
        what = "a device, not a regular file";
        break;
    case fs::file_type::socket:
        what = "a socket, not a regular file";
        break;
    case fs::file_type::directory:
        what = "a folder, not a regular file";
        break;
    default:
        break;
    }
    Logger(log, "files")
        .error("Left %{public}s alone: it is %{public}s", {ProgramFolders::shown(path, ProgramFolders::home()), what});
}

std::optional<std::string> readAll(const fs::path& path, Log* log)
{
    FileFailure failure = FileFailure::failed;
    auto bytes = readStream(path, std::numeric_limits<std::size_t>::max() - 1, &failure);
    if (!bytes && failure == FileFailure::notRegular)
        sayNotRegular(log, path);
    return bytes;
}

std::optional<QByteArray> readBytes(const fs::path& path, Log* log)
{
    const auto bytes = readAll(path, log);
    if (!bytes)
        return std::nullopt;
    return QByteArray::fromStdString(*bytes);
}

std::optional<FileFailure> append(const fs::path& path, QByteArrayView bytes, Log* log)
{
    const auto failure = appendStream(path, std::string_view(bytes.data(), std::size_t(bytes.size())));
    if (failure == FileFailure::notRegular)
        sayNotRegular(log, path);
    return failure;
}

std::optional<FileFailure> append(Appender& file, QByteArrayView bytes, Log* log, std::uintmax_t* size)
{
    const auto failure = file.append(std::string_view(bytes.data(), std::size_t(bytes.size())), size);
    if (failure == FileFailure::notRegular)
        sayNotRegular(log, file.path());
    return failure;
}

bool makeFolders(const fs::path& folder, bool ownerOnly, std::error_code* why)
{
    // The missing ones, outermost first. Each is made with its mode at
    // once, so none is ever open to others; whatever the umask allows,
    // no other user may ever add to one or take from it.
    std::vector<fs::path> missing;
    std::error_code error;
    for (fs::path at = folder; !at.empty() && !fs::exists(at, error); at = at.parent_path()) {
        missing.push_back(at);
        if (at == at.parent_path())
            break;
    }
    constexpr auto ownerAll = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    constexpr auto readable
        = ownerAll | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        errno = 0;
        // Made meanwhile by someone else is as good.
        if (!QDir().mkdir(qPath(*it), ownerOnly ? ownerAll : readable)) {
            const int failure = errno; // the mkdir's
            if (!fs::is_directory(*it, error)) {
                if (why)
                    *why = std::error_code(failure ? failure : EIO, std::system_category());
                return false;
            }
        }
    }
    if (fs::is_directory(folder, error))
        return true;
    if (why)
        *why = std::make_error_code(std::errc::not_a_directory); // something else stands there
    return false;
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
    // A new file of the desktop's gets what the umask lets it have, but
    // never may another user write to it: the desktop runs what its entries
    // say. One that was there keeps what it had, but that.
    constexpr auto othersWrite = QFileDevice::WriteGroup | QFileDevice::WriteOther;
    const auto permissions
        = options.ownerOnly ? QFileDevice::ReadOwner | QFileDevice::WriteOwner : file.permissions() & ~othersWrite;
    if ((permissions != file.permissions() && !file.setPermissions(permissions))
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
