#include "platform/linux/XdgTrash.h"

#include "platform/FileIO.h"

#include <QFile>

namespace quarn {

std::optional<std::string> XdgTrash::moveToTrash(const std::filesystem::path& item)
{
    QFile file(FileIO::qPath(item));
    if (file.moveToTrash())
        return std::nullopt;
    const QString description = file.errorString();
    if (description.isEmpty() || description == QStringLiteral("Unknown error"))
        return std::string("couldn’t move it to the Trash");
    return description.toStdString();
}

} // namespace quarn
