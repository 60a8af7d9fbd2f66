#include "ui/menubar/MenuWindowWatcher.h"

#include "app/AppModel.h"
#include "platform/Clock.h"

namespace quarn::MenuWindowWatcher {

Opening opening(bool optionClickPauses, ModifierFlags held, bool paused)
{
    if (!optionClickPauses || !held.contains(Modifier::option))
        return {};
    return {PauseCommand::toggle(paused), false};
}

bool menuOpened(AppModel& model, const MenuBarSettings& settings, ModifierFlags held)
{
    model.checkDefault();
    const Opening result = opening(settings.optionClickPauses, held, model.isPaused(model.platform().clock->now()));
    if (result.pause)
        result.pause->apply(model);
    return result.staysOnScreen;
}

} // namespace quarn::MenuWindowWatcher
