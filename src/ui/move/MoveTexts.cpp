#include "ui/move/MoveTexts.h"

#include <filesystem>

namespace quarn {

namespace fs = std::filesystem;

QString MoveTexts::shown(const std::string& path, const std::string& home)
{
    const fs::path full = fs::path(path).lexically_normal();
    const fs::path base = fs::path(home).lexically_normal();
    if (!home.empty() && base.is_absolute()) {
        const fs::path inside = full.lexically_relative(base);
        if (!inside.empty() && *inside.begin() != "..") {
            if (inside == ".")
                return QStringLiteral("~");
            return QStringLiteral("~/") + QString::fromStdString(inside.string());
        }
    }
    return QString::fromStdString(full.string());
}

MoveTexts MoveTexts::of(const MoveState::Kind& kind, const std::optional<std::string>& error,
    const std::string& installFolder, const std::string& home)
{
    MoveTexts texts;
    if (kind.is == MoveState::Kind::Case::alreadyThere) {
        const QString folder = shown(fs::path(kind.url).parent_path().string(), home);
        texts.title = QStringLiteral("Quarn is already in Applications");
        texts.body = QStringLiteral("The copy in your Applications folder (%1) is open or newer than this one, so "
                                    "Quarn won’t replace it. Use that one instead.")
                         .arg(folder);
        texts.note = QStringLiteral("Open That One quits this copy and switches to the one in Applications.");
        texts.primary = QStringLiteral("Open That One");
    } else {
        texts.title = QStringLiteral("Move Quarn to Applications?");
        texts.body = QStringLiteral("Quarn runs from your Applications folder (%1). From there it can stay your "
                                    "default browser and keep itself up to date.")
                         .arg(shown(installFolder, home));
        texts.note = QStringLiteral("Quarn moves itself, then opens again from there.");
        texts.primary = QStringLiteral("Move to Applications");
    }
    if (error) {
        texts.note = QString::fromStdString(*error);
        texts.noteIsError = true;
    }
    return texts;
}

} // namespace quarn
