#include "ui/ProgramImages.h"

#include "platform/MainBundle.h"

#include <QFileInfo>

namespace quarn::ProgramImages {

QString file(const MainBundle* bundle, const QString& name)
{
    if (!bundle || !bundle->location || name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    const QString resources = QString::fromStdString(*bundle->location) + QStringLiteral("/Contents/Resources/");
    for (const char* extension : {".svg", ".png"}) {
        const QFileInfo candidate(resources + name + QLatin1String(extension));
        if (candidate.isFile())
            return candidate.filePath();
    }
    return {};
}

} // namespace quarn::ProgramImages
