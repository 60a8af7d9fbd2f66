#include "ui/move/MoveTexts.h"

namespace quarn {

MoveTexts MoveTexts::of(const MoveState::Kind& kind, const std::optional<std::string>& error)
{
    MoveTexts texts;
    if (kind.is == MoveState::Kind::Case::alreadyThere) {
        texts.title = QStringLiteral("Quarn is already in Applications");
        texts.body = QStringLiteral("The copy in your Applications folder is open or newer than this one, so Quarn "
                                    "won’t replace it. Use that one instead.");
        texts.note = QStringLiteral("Open That One quits this copy and switches to the one in Applications.");
        texts.primary = QStringLiteral("Open That One");
    } else {
        texts.title = QStringLiteral("Move Quarn to Applications?");
        texts.body = QStringLiteral("Quarn runs from your Applications folder. From there it can stay your default "
                                    "browser and keep itself up to date.");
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
